#include "engine/audio_input_services/platform_services/platform_service_commands.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio_input_services/platform_services/extension_module.h"

namespace {

constexpr size_t kGameCenterFieldLimit = 2047;
constexpr size_t kNotificationFieldLimit = 1023;
constexpr int kDefaultNotificationSeconds = 5;

bool Is(const char* text, const char* expected) { return text && strcmp(text, expected) == 0; }

// A field of a separated list: missing (or longer than the limit) counts as absent.
struct Field {
    bool present = false;
    std::string text;
    const char* get() const { return present ? text.c_str() : nullptr; }
};

void SplitFields(const char* text, char separator, size_t limit, Field* fields, int count) {
    const char* at = text;
    for (int i = 0; i < count && at; i++) {
        const char* end = strchr(at, separator);
        const size_t length = end ? static_cast<size_t>(end - at) : strlen(at);
        if (length <= limit) {
            fields[i].present = true;
            fields[i].text.assign(at, length);
        }
        at = end ? end + 1 : nullptr;
    }
}

int ReadInt(const Field& field, int fallback) {
    return field.present ? static_cast<int>(strtol(field.text.c_str(), nullptr, 10)) : fallback;
}

}  // namespace

const char* DRI_HandleGameCenterCommand(const char* command, const char* parameter) {
    if (!Is(command, "GameCenter") || !dr->DR_ProductFeatureExists("GAME_CENTER")) return nullptr;
    AchievementImplementation* achievements = DRI_GetAchievementImplementation();
    LeaderboardsImplementation* leaderboards = DRI_GetLeaderboardsImplementation();
    if (!achievements && !leaderboards) return nullptr;
    Field fields[3];
    SplitFields(parameter, ',', kGameCenterFieldLimit, fields, 3);
    const char* sub = fields[0].get();
    if (Is(sub, "IsAvailable")) return "YES";
    if (achievements && achievements->IsAvailable()) {
        if (Is(sub, "UnlockAchievement")) {
            dr->achievements->DR_Achievements_UnlockAchievement(0, fields[1].get());
            return "OK";
        }
        if (Is(sub, "SetAchievementProgress")) {
            const int percent = ReadInt(fields[2], -1);
            if (percent < 0) return nullptr;
            dr->achievements->DR_Achievements_SetAchievementProgress(0, fields[1].get(), static_cast<float>(percent));
            return "OK";
        }
        if (Is(sub, "ShowAchievements")) {
            if (dr->achievements->DR_Achievements_CanShowAchievements()) dr->achievements->DR_Achievements_ShowAchievements(0);
            return "OK";
        }
    }
    if (leaderboards && leaderboards->IsAvailable()) {
        if (Is(sub, "SubmitScore")) {
            dr_leaderboard_score_t score{};
            score.points = ReadInt(fields[2], 0);
            dr->leaderboards->DR_Leaderboards_SubmitScore(0, &score, fields[1].get());
            return "OK";
        }
        if (Is(sub, "ShowLeaderboards")) {
            dr->leaderboards->DR_Leaderboards_ShowLeaderboards(0, fields[1].get());
            return "OK";
        }
    }
    return nullptr;
}

const char* DRI_HandleNotificationCommand(const char* command, const char* parameter) {
    if (NotificationImplementation* notifications = DRI_GetNotificationImplementation()) {
        if (Is(command, "SetLocalNotification")) {
            Field fields[4];
            SplitFields(parameter, ';', kNotificationFieldLimit, fields, 4);
            const int seconds = ReadInt(fields[3], kDefaultNotificationSeconds);
            notifications->SetLocalNotification(fields[0].get(), fields[1].get(), fields[2].get(), seconds);
        } else if (Is(command, "RemoveAllLocalNotifications")) {
            notifications->RemoveAllLocalNotifications();
        }
    }
    return DRI_HandleExtensionModuleCommand(command, parameter);
}
