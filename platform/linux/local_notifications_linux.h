// Local notifications of this platform: there is no system scheduler to hand them to, so
// they are kept in a list by id and logged; the first notification of an id stays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio_input_services/platform_services/platform_implementations.h"

class LocalNotificationsLinux : public NotificationImplementation {
public:
    struct Scheduled {
        std::string id;
        std::string body;
        std::string action;
        int64_t fire_time;  // seconds since the epoch
    };

    const char* GetDisplayName() const override { return "LocalNotifications"; }
    void RegisterForNotifications() override;
    // Clears the badge count and every kept notification.
    void RemoveAllLocalNotifications() override;
    // A negative delay counts as 0; a second notification of a kept id is refused.
    void SetLocalNotification(const char* id, const char* body, const char* action, int seconds) override;

    const std::vector<Scheduled>& GetScheduled() const { return scheduled_; }
    int GetBadgeNumber() const { return badge_number_; }

private:
    std::vector<Scheduled> scheduled_;
    int badge_number_ = 0;
};
