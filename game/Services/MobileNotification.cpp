/*
 * Schedules one reminder through the device's notification service each time Start runs. Start
 * clears the displayed notifications, registers the channel the reminder is posted to, sends it
 * and then asks for its status. Channel and Reminder only build the values it passes on.
 */
#include "game/Services/MobileNotification.h"

#include "engine/platform/DateTime.h"

eng::NotificationChannel MobileNotification::Channel() {
    eng::NotificationChannel c;
    c.id = kChannelId;
    c.name = "Notifications Channel";
    c.description = "Reminder notifications";
    c.importance = eng::NotificationImportance::Default;
    c.canBypassDnd = c.canShowBadge = c.enableLights = c.enableVibration = false;
    c.lockScreenVisibility = eng::LockScreenVisibility::Private;
    return c;
}

eng::Notification MobileNotification::Reminder(const eng::DateTime& now) {
    eng::Notification n;
    n.title = "Hey! You have rewards!";
    n.text = "Comeback to get 500 coins free now";
    n.smallIcon = "icon_0";
    n.largeIcon = "icon_1";
    // A start at 09:00 gives a fire time of 21:00.
    n.fireTime = now.Add(eng::TimeSpan::FromHours(kDelayHours));
    return n;
}

void MobileNotification::Start() {
    eng::Notifications& service = eng::Notifications::Main();
    service.CancelAllDisplayedNotifications();
    service.RegisterNotificationChannel(Channel());
    const eng::Notification reminder = Reminder(eng::DeviceClock::Now());
    const int id = service.SendNotification(reminder, kChannelId);
    // Scheduled as asked: clear the reminders of earlier starts and keep this
    // one alone. A service that cannot tell keeps them all.
    if (service.CheckScheduleStatus(id) == eng::NotificationStatus::Scheduled) {
        // This cancels the reminder just sent along with the older ones, which is why it is sent
        // again right after.
        service.CancelAllNotifications();
        service.SendNotification(reminder, kChannelId);
    }
}
