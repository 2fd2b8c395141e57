#pragma once
// MobileNotification: keeps one reminder pending on the device. Every start
// moves it to twelve hours after that start, so a player who comes back at
// least every twelve hours never sees it; one who stays away is invited back
// for free coins. It only talks to the device's notification service.
#include "engine/core/Component.h"
#include "engine/services/Notifications.h"

class MobileNotification : public eng::Component {
public:
    static constexpr const char* kChannelId = "tarnvale_qz4";
    static constexpr double kDelayHours = 12;

    static eng::NotificationChannel Channel();
    // The reminder as it is scheduled `now`.
    static eng::Notification Reminder(const eng::DateTime& now);

    void Start() override;
};
