/*
 * Keeps notification channels and scheduled notifications in an SQLite database, on disk or in
 * memory. Open prepares the file through TryOpen and, when it is damaged, moves it aside and tries
 * once more with a fresh one. SendNotification stores a row with status 1 for a registered
 * channel; DeliverDue later collects the rows whose UTC time has come, marks them 2 and schedules
 * the next repeat through SendNotification. A channel must therefore be registered before anything
 * is sent to it. Statements go through Stmt, which finalizes them at the end of their scope.
 */
#include "engine/services/Notifications.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Web.h"

namespace eng {

namespace {

// Serves Main() until a store is installed. The empty folder name selects an in-memory database,
// so its contents end with the process.
SqliteNotifications& Fallback() {
    static SqliteNotifications s;
    if (!s.IsOpen()) s.Open("");
    return s;
}
Notifications* g_main = nullptr;

// A prepared statement that finalizes itself.
struct Stmt {
    sqlite3_stmt* st = nullptr;
    Stmt(sqlite3* db, const char* sql) {
        // A null database or a failed prepare leaves st null, which callers test through operator
        // bool.
        if (db && sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            Log::Warning("notifications: %s", sqlite3_errmsg(db));
            st = nullptr;
        }
    }
    ~Stmt() { sqlite3_finalize(st); }
    explicit operator bool() const { return st != nullptr; }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such as the result of
    // ToRoundTrip() may be gone before the step. Parameters are numbered from 1, result columns
    // from 0.
    void Text(int i, std::string_view v) { sqlite3_bind_text(st, i, v.data(), int(v.size()), SQLITE_TRANSIENT); }
    void Int(int i, int64_t v) { sqlite3_bind_int64(st, i, v); }
    // A stored text, at most `limit` bytes of it (cut before a character
    // that would not fit whole).
    std::string ColText(int i, size_t limit = Notification::kMaxTextBytes) const {
        const unsigned char* t = sqlite3_column_text(st, i);
        if (!t) return std::string();
        size_t n = size_t(sqlite3_column_bytes(st, i));
        if (n > limit) {
            // With a limit of 5 and "abcd" followed by a two-byte character, t[5] is that
            // character's second byte; n drops to 4, where the character starts, and "abcd" is
            // returned.
            n = limit;
            while (n > 0 && (t[n] & 0xC0) == 0x80) --n;  // t[n] continues the character before it
        }
        return std::string(reinterpret_cast<const char*>(t), n);
    }
    int64_t ColInt(int i) const { return sqlite3_column_int64(st, i); }
};

// ReadRow reads these columns by position, 0 to 13, so the two must change together.
constexpr const char* kSelect =
    "SELECT id, channel, title, body, small_icon, large_icon, fire_time, repeat_ticks, group_key, sort_key, "
    "intent_data, number, auto_cancel, status FROM notifications";

SqliteNotifications::Stored ReadRow(const Stmt& s) {
    SqliteNotifications::Stored r;
    r.id = int(s.ColInt(0));
    r.channelId = s.ColText(1);
    Notification& n = r.notification;
    n.title = s.ColText(2);
    n.text = s.ColText(3);
    n.smallIcon = s.ColText(4);
    n.largeIcon = s.ColText(5);
    // A text that does not parse leaves fireTime at its default instead of failing the row.
    if (auto t = DateTime::ParseRoundTrip(s.ColText(6))) n.fireTime = *t;
    n.repeatInterval.ticks = s.ColInt(7);
    n.group = s.ColText(8);
    n.sortKey = s.ColText(9);
    n.intentData = s.ColText(10);
    n.number = int(s.ColInt(11));
    n.autoCancel = s.ColInt(12) != 0;
    r.status = NotificationStatus(int(s.ColInt(13)));
    return r;
}

}  // namespace

std::optional<Notification> NextRepeat(const Notification& n, const DateTime& now) {
    // The interval comes from the store, so it may be anything an int64 holds:
    // one that lands past the year 9999 has no next time, and the arithmetic
    // is kept inside that range (both times are in it, the interval too).
    const int64_t every = n.repeatInterval.ticks;
    if (every <= 0 || every > DateTime::kMaxTicks) return std::nullopt;
    const int64_t at = n.fireTime.ticks;
    if (at < 0 || at > DateTime::kMaxTicks) return std::nullopt;
    // A notification that is not due yet counts as 0 behind, so its next time is one interval
    // after fireTime.
    const int64_t behind = std::clamp<int64_t>((now - n.fireTime).ticks, 0, DateTime::kMaxTicks);
    // Missed repeats are skipped: with an interval of 10, a fire time of 100 and now at 125,
    // behind is 25 and step 30, giving 130. At exactly 120 the result is also 130, so the next
    // time lies after now.
    const int64_t step = (behind / every + 1) * every;  // at most behind + every: no overflow
    // Compares by subtraction because at + step might exceed the range being checked.
    if (step > DateTime::kMaxTicks - at) return std::nullopt;
    Notification next = n;
    next.fireTime = n.fireTime.Add({step});
    return next;
}

Notifications& Notifications::Main() { return g_main ? *g_main : Fallback(); }
void Notifications::SetMain(Notifications* s) { g_main = s; }

SqliteNotifications::~SqliteNotifications() { Close(); }

namespace {
constexpr const char* kSetup =
    "PRAGMA synchronous=FULL;"
    "CREATE TABLE IF NOT EXISTS channels(id TEXT PRIMARY KEY, name TEXT, description TEXT, importance INTEGER,"
    " flags INTEGER, vibration TEXT, lock_screen INTEGER);"
    "CREATE TABLE IF NOT EXISTS notifications(id INTEGER PRIMARY KEY AUTOINCREMENT, channel TEXT NOT NULL,"
    " title TEXT, body TEXT, small_icon TEXT, large_icon TEXT, fire_time TEXT NOT NULL,"
    " fire_utc INTEGER NOT NULL, repeat_ticks INTEGER NOT NULL DEFAULT 0, group_key TEXT, sort_key TEXT,"
    " intent_data TEXT, number INTEGER NOT NULL DEFAULT 0, auto_cancel INTEGER NOT NULL DEFAULT 0,"
    " status INTEGER NOT NULL);";

bool IsDamaged(int rc) {
    // Extended result codes carry the primary code in their low byte, so variants of
    // SQLITE_CORRUPT match too.
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

// "ok", or what SQLite found wrong with the file.
std::string QuickCheck(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    std::string result = "cannot be checked";
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(st);
        // Only the first row is read: it is "ok" for a sound file and otherwise the first problem
        // found, which is enough for the message.
        if (rc == SQLITE_ROW) {
            if (const unsigned char* t = sqlite3_column_text(st, 0)) result = reinterpret_cast<const char*>(t);
        } else {
            result = sqlite3_errstr(rc);
        }
    }
    sqlite3_finalize(st);
    return result;
}
}  // namespace

int SqliteNotifications::TryOpen(const std::string& file, std::string* error) {
    int rc = sqlite3_open(file.c_str(), &db_);
    if (rc != SQLITE_OK) {
        // sqlite3_open normally hands back a handle even when it fails; the message is read from
        // it before Close releases it.
        if (error) *error = "cannot open " + file + ": " + sqlite3_errmsg(db_);
        Close();
        return rc;
    }
    web::WatchCommits(db_);  // in a browser, every commit is copied to IndexedDB
    // Another connection holding the lock is waited for up to 2 seconds before a statement fails
    // as busy.
    sqlite3_busy_timeout(db_, 2000);
    char* msg = nullptr;
    rc = sqlite3_exec(db_, kSetup, nullptr, nullptr, &msg);
    if (rc == SQLITE_OK && file != ":memory:") {
        // A file cut short opens and takes the set-up; the check finds it.
        const std::string check = QuickCheck(db_);
        if (check != "ok") {
            if (error) *error = "cannot read " + file + ": " + check;
            Close();
            // Reported as corruption so that Open takes the same path as for a file SQLite itself
            // rejects.
            return SQLITE_CORRUPT;
        }
    }
    if (rc != SQLITE_OK) {
        // The message is copied into the string before msg is freed.
        if (error) *error = "cannot prepare " + file + ": " + (msg ? msg : sqlite3_errstr(rc));
        sqlite3_free(msg);
        Close();
        return rc;
    }
    return SQLITE_OK;
}

bool SqliteNotifications::Open(const std::string& dir, std::string* error) {
    Close();
    writeFailureReported_ = false;
    std::string file = ":memory:";
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        file = (std::filesystem::path(dir) / "notifications.db").string();
    }
    std::error_code ec;
    std::string why;
    // A folder with the database's name is treated like a damaged file and moved aside. TryOpen is
    // not called then, so why stays empty and the warning below says "a folder".
    int rc = file != ":memory:" && std::filesystem::is_directory(file, ec) ? SQLITE_NOTADB : TryOpen(file, &why);
    if (IsDamaged(rc)) {
        // As with the profile's store: a damaged file would cost the reminders
        // of every run from now on. Keep it for whoever wants to look, start afresh.
        std::string moveWhy;
        const std::string aside = MoveAside(file, &moveWhy);
        if (aside.empty()) {
            if (error) *error = file + " is damaged and cannot be moved aside: " + moveWhy;
            return false;
        }
        Log::Warning("notifications: %s is damaged (%s); moved to %s, starting a fresh store", file.c_str(),
                     why.empty() ? "a folder" : why.c_str(), aside.c_str());
        why.clear();
        // The second attempt is the last: if the fresh file fails as well, Open returns false with
        // its reason.
        rc = TryOpen(file, &why);
    }
    if (rc != SQLITE_OK) {
        if (error) *error = why;
        return false;
    }
    path_ = file;
    return true;
}

void SqliteNotifications::Close() {
    if (db_) sqlite3_close(db_);
    // Cleared so that a second Close does nothing and later statements see a closed store.
    db_ = nullptr;
}

void SqliteNotifications::ReportFailure(const char* what) const {
    // Once: a store that cannot be written fails every write the same way.
    if (writeFailureReported_) return;
    writeFailureReported_ = true;
    Log::Warning("notifications: %s: %s; reminders are not kept", path_.c_str(), what);
}

bool SqliteNotifications::Exec(const char* sql) const {
    if (!db_) return false;
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        ReportFailure(msg ? msg : "write failed");
        sqlite3_free(msg);
        return false;
    }
    return true;
}

void SqliteNotifications::CancelAllDisplayedNotifications() {
    // Status 2 is what DeliverDue writes; rows still waiting have status 1 and stay.
    Exec("DELETE FROM notifications WHERE status = 2");
}

void SqliteNotifications::CancelAllNotifications() { Exec("DELETE FROM notifications"); }

void SqliteNotifications::RegisterNotificationChannel(const NotificationChannel& c) {
    // The id is the primary key, so registering a channel again replaces its earlier settings.
    Stmt s(db_,
           "INSERT OR REPLACE INTO channels(id, name, description, importance, flags, vibration, lock_screen)"
           " VALUES(?, ?, ?, ?, ?, ?, ?)");
    if (!s) return;
    std::ostringstream vib;
    // The pattern is stored as text, for example "0,200,100"; Channels splits it at the commas.
    for (size_t i = 0; i < c.vibrationPattern.size(); ++i) vib << (i ? "," : "") << c.vibrationPattern[i];
    // One bit per switch, read back with the same masks in Channels: badge and vibration together
    // give 2 + 8 = 10.
    const int flags = (c.canBypassDnd ? 1 : 0) | (c.canShowBadge ? 2 : 0) | (c.enableLights ? 4 : 0) |
                      (c.enableVibration ? 8 : 0);
    s.Text(1, c.id);
    s.Text(2, c.name);
    s.Text(3, c.description);
    s.Int(4, int(c.importance));
    s.Int(5, flags);
    s.Text(6, vib.str());
    s.Int(7, int(c.lockScreenVisibility));
    if (sqlite3_step(s.st) != SQLITE_DONE) ReportFailure(sqlite3_errmsg(db_));
}

int SqliteNotifications::SendNotification(const Notification& n, std::string_view channelId) {
    {
        // The lookup has its own scope, so its statement is finalized before the insert begins.
        Stmt known(db_, "SELECT 1 FROM channels WHERE id = ?");
        if (!known) return -1;
        known.Text(1, channelId);
        if (sqlite3_step(known.st) != SQLITE_ROW) return -1;  // no such channel: refused
    }
    Stmt s(db_,
           "INSERT INTO notifications(channel, title, body, small_icon, large_icon, fire_time, fire_utc,"
           " repeat_ticks, group_key, sort_key, intent_data, number, auto_cancel, status)"
           " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)");
    if (!s) return -1;
    s.Text(1, channelId);
    s.Text(2, n.title);
    s.Text(3, n.text);
    s.Text(4, n.smallIcon);
    s.Text(5, n.largeIcon);
    s.Text(6, n.fireTime.ToRoundTrip());
    // The time is stored twice: the text restores the DateTime, while the UTC ticks give
    // DeliverDue a plain number to compare and sort by.
    s.Int(7, n.fireTime.UtcTicks());
    s.Int(8, n.repeatInterval.ticks);
    s.Text(9, n.group);
    s.Text(10, n.sortKey);
    s.Text(11, n.intentData);
    s.Int(12, n.number);
    s.Int(13, n.autoCancel ? 1 : 0);
    if (sqlite3_step(s.st) != SQLITE_DONE) {
        ReportFailure(sqlite3_errmsg(db_));
        return -1;
    }
    // The row id is the notification's id. AUTOINCREMENT keeps ids of deleted rows from being
    // reused, so an old id cannot come to mean a newer notification.
    return int(sqlite3_last_insert_rowid(db_));
}

NotificationStatus SqliteNotifications::CheckScheduleStatus(int id) {
    Stmt s(db_, "SELECT status FROM notifications WHERE id = ?");
    // A query that cannot be prepared, as with a closed store, gives Unavailable; an id without a
    // row gives Unknown.
    if (!s) return NotificationStatus::Unavailable;
    s.Int(1, id);
    if (sqlite3_step(s.st) != SQLITE_ROW) return NotificationStatus::Unknown;
    return NotificationStatus(int(s.ColInt(0)));
}

std::vector<SqliteNotifications::Stored> SqliteNotifications::DeliverDue(const DateTime& now) {
    std::vector<Stored> due;
    {
        // The due rows are read completely and the statement finalized before the table is
        // changed, so repeats inserted below do not join this result. Rows with equal times come
        // in id order.
        std::string sql = std::string(kSelect) + " WHERE status = 1 AND fire_utc <= ? ORDER BY fire_utc, id";
        Stmt s(db_, sql.c_str());
        if (!s) return due;
        s.Int(1, now.UtcTicks());
        while (sqlite3_step(s.st) == SQLITE_ROW) due.push_back(ReadRow(s));
    }
    // One transaction groups the status changes with the follow-up rows and avoids a separate
    // synced commit for each statement.
    if (due.empty() || !Exec("BEGIN")) return due;
    for (Stored& d : due) {
        Stmt mark(db_, "UPDATE notifications SET status = 2 WHERE id = ?");
        mark.Int(1, d.id);
        sqlite3_step(mark.st);
        d.status = NotificationStatus::Delivered;
        // The repeat becomes a new row with its own id and status 1, while the delivered row
        // remains until it is cancelled. After a long pause this yields a single delivery and one
        // future row, not one per missed interval.
        if (auto next = NextRepeat(d.notification, now)) SendNotification(*next, d.channelId);
    }
    Exec("COMMIT");
    return due;
}

std::vector<SqliteNotifications::Stored> SqliteNotifications::All() const {
    std::vector<Stored> out;
    // Delivered rows are included as well; ids grow with each insert, so this is the order of
    // scheduling.
    std::string sql = std::string(kSelect) + " ORDER BY id";
    Stmt s(db_, sql.c_str());
    if (!s) return out;
    while (sqlite3_step(s.st) == SQLITE_ROW) out.push_back(ReadRow(s));
    return out;
}

std::vector<NotificationChannel> SqliteNotifications::Channels() const {
    std::vector<NotificationChannel> out;
    Stmt s(db_, "SELECT id, name, description, importance, flags, vibration, lock_screen FROM channels ORDER BY id");
    if (!s) return out;
    while (sqlite3_step(s.st) == SQLITE_ROW) {
        NotificationChannel c;
        c.id = s.ColText(0);
        c.name = s.ColText(1);
        c.description = s.ColText(2);
        c.importance = NotificationImportance(int(s.ColInt(3)));
        const int64_t flags = s.ColInt(4);
        c.canBypassDnd = flags & 1;
        c.canShowBadge = flags & 2;
        c.enableLights = flags & 4;
        c.enableVibration = flags & 8;
        std::istringstream vib(s.ColText(5));
        // An empty pattern produces no parts, so the channel gets an empty vector.
        for (std::string part; std::getline(vib, part, ',');)
            if (!part.empty()) c.vibrationPattern.push_back(std::strtoll(part.c_str(), nullptr, 10));
        c.lockScreenVisibility = LockScreenVisibility(int(s.ColInt(6)));
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace eng
