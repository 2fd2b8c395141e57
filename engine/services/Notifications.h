#pragma once
// Notifications: the device's local notification service. The game registers
// a channel, schedules notifications on it for a time, asks how a scheduled
// one is doing and cancels them:
//
//     auto& n = eng::Notifications::Main();
//     n.RegisterNotificationChannel(channel);
//     int id = n.SendNotification(reminder, channel.id);
//     if (n.CheckScheduleStatus(id) == eng::NotificationStatus::Scheduled) ...
//
// SqliteNotifications is the desktop service: channels and notifications live
// in notifications.db in the data directory. A desktop has no tray that shows
// them while the game is closed, so the app delivers the ones that came due
// at its next start (DeliverDue): it shows them, and they count as displayed.
// Until the app installs a service, Main() is one in memory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/DateTime.h"

struct sqlite3;

namespace eng {

enum class NotificationImportance : int { None = 0, Low = 2, Default = 3, High = 4 };
enum class LockScreenVisibility : int { Secret = -1, Private = 0, Public = 1 };
enum class NotificationStatus : int { Unavailable = -1, Unknown = 0, Scheduled = 1, Delivered = 2 };

struct NotificationChannel {
    std::string id, name, description;
    NotificationImportance importance = NotificationImportance::Default;
    bool canBypassDnd = false, canShowBadge = false, enableLights = false, enableVibration = false;
    std::vector<int64_t> vibrationPattern;  // milliseconds; empty for none
    LockScreenVisibility lockScreenVisibility = LockScreenVisibility::Private;
};

struct Notification {
    // Texts read back from the store are cut to this many bytes, at a
    // character's boundary: one line of a toast holds far fewer, and a
    // damaged or hostile store must not make each frame draw kilobytes.
    static constexpr size_t kMaxTextBytes = 256;
    std::string title, text;
    std::string smallIcon, largeIcon;  // icon resources of the application
    DateTime fireTime;                 // the device's local time it is due
    TimeSpan repeatInterval;           // zero: once
    std::string group, sortKey, intentData;
    int number = 0;
    bool autoCancel = false;
};

// A repeating notification's next showing after `now` (the same one, due at
// its first repeat after now); none when it does not repeat or that time
// would fall past the year 9999.
std::optional<Notification> NextRepeat(const Notification& n, const DateTime& now);

class Notifications {
public:
    virtual ~Notifications() = default;
    // Removes the notifications already shown; scheduled ones stay.
    virtual void CancelAllDisplayedNotifications() = 0;
    // Adds or replaces the channel with this id.
    virtual void RegisterNotificationChannel(const NotificationChannel& channel) = 0;
    // Schedules `n` on a registered channel; its id, or -1 when it was refused.
    virtual int SendNotification(const Notification& n, std::string_view channelId) = 0;
    virtual NotificationStatus CheckScheduleStatus(int id) = 0;
    // Removes every notification, scheduled and shown.
    virtual void CancelAllNotifications() = 0;

    static Notifications& Main();
    static void SetMain(Notifications* service);  // not owned; null restores the in-memory one
};

class SqliteNotifications final : public Notifications {
public:
    struct Stored {
        int id = 0;
        std::string channelId;
        Notification notification;
        NotificationStatus status = NotificationStatus::Scheduled;
    };

    SqliteNotifications() = default;
    ~SqliteNotifications() override;
    SqliteNotifications(const SqliteNotifications&) = delete;
    SqliteNotifications& operator=(const SqliteNotifications&) = delete;

    // Opens DIR/notifications.db (created when missing); an empty dir keeps
    // everything in memory. A damaged file (not a database, cut short, a
    // folder) is moved aside to notifications.db.corrupt-<time> with a warning
    // and a fresh store starts. False with a message when the file is unusable.
    // The first write that fails is reported once; later ones are quiet.
    bool Open(const std::string& dir, std::string* error = nullptr);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }

    void CancelAllDisplayedNotifications() override;
    void RegisterNotificationChannel(const NotificationChannel& channel) override;
    int SendNotification(const Notification& n, std::string_view channelId) override;
    NotificationStatus CheckScheduleStatus(int id) override;
    void CancelAllNotifications() override;

    // Marks every scheduled notification due at `now` as displayed and returns
    // them, oldest first. One that repeats is scheduled again for its next time
    // after `now`.
    std::vector<Stored> DeliverDue(const DateTime& now);
    // Every stored notification, by id (tests, diagnostics).
    std::vector<Stored> All() const;
    std::vector<NotificationChannel> Channels() const;

private:
    int TryOpen(const std::string& file, std::string* error);  // an SQLite result code
    bool Exec(const char* sql) const;
    void ReportFailure(const char* what) const;
    sqlite3* db_ = nullptr;
    std::string path_;
    mutable bool writeFailureReported_ = false;
};

}  // namespace eng
