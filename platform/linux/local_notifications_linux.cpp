#include "platform/linux/local_notifications_linux.h"

#include <ctime>

void LocalNotificationsLinux::RegisterForNotifications() {
    dr->DR_Log(3, "Local notifications registered (alert, badge and sound).");
}

void LocalNotificationsLinux::RemoveAllLocalNotifications() {
    badge_number_ = 0;
    scheduled_.clear();
}

void LocalNotificationsLinux::SetLocalNotification(const char* id, const char* body, const char* action, int seconds) {
    const std::string key = id ? id : "";
    for (const Scheduled& kept : scheduled_) {
        if (kept.id == key) {
            dr->DR_Log(2, "Local notification %s already exists: Not setting it", key.c_str());
            return;
        }
    }
    if (seconds < 0) seconds = 0;
    scheduled_.push_back(Scheduled{key, body ? body : "", action ? action : "",
                                   static_cast<int64_t>(time(nullptr)) + seconds});
    badge_number_ = 1;
    dr->DR_Log(3, "Local notification %s will fire after %d seconds", key.c_str(), seconds);
}
