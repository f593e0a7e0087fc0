// The game's achievements: the definitions of "achievements/achievements.xml", the unlocks kept
// in the current profile, their reports to the platform service and the unlock notifications.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

class DMArray;
class DMDatabase;
class DMNode;
struct dr_bitmap_t;
struct dr_event_t;
struct dr_font_t;
struct dr_sound_t;

// Event 18, the result of one achievement report: the success flag in the byte after the type
// (as every event's flag) and the reported platform id, a heap text the event owns, where the
// engine's block events carry their block.
struct AchievementReportEvent {
    int32_t type;
    uint8_t success;
    const char* platform_id;
};

// One unlock on screen: slides in from the left, stays, slides out to the right.
struct AchievementNotification {
    // The definition's localised name and its icon ("icon", else "achievements/<id>.png",
    // else "!NONE"), time 0.
    void Init(const DMNode* definition, const char* id);
    // Gives back the icon's reference.
    void Release();
    // With the UI font: the panel at 90 % of the screen height, sliding in, pulsing, sliding out.
    void Draw(dr_font_t* font) const;

    String name;
    dr_bitmap_t* icon = nullptr;  // one reference held when loaded
    bool icon_referenced = false;
    float time = 0.0f;            // seconds shown
};

class AchievementManager {
public:
    // A notification leaves the queue after this many seconds, before its slide-out ends.
    static constexpr float kNotificationSeconds = 2.75f;
    static constexpr const char* kDefinitionFile = "achievements/achievements.xml";
    static constexpr const char* kArray = "ACHIEVEMENTS";

    static AchievementManager& Instance();

    // Loads the definitions; false (uninitialised) without the file or its "ACHIEVEMENTS"
    // array. Registers the four script functions under the main-thread access lock.
    bool Init();
    // Back to the zeroed start: the queue and its icons released, uninitialised.
    void Shutdown();

    // Records a new unlock in the current profile, reports it, plays the sound and queues the
    // notification; a repeat only clears the acknowledgement (and reports again with
    // SEND_ACHIEVEMENTS_MULTIPLE_TIMES).
    void UnlockAchievement(const char* id);
    // True when initialised and the current profile's "ACHIEVEMENTS" array has the node.
    bool IsAchievementUnlocked(const char* id) const;
    // The definition's "goal_amount"; 0 with the popup "Missing achievement goal value for
    // '%s'!" when uninitialised, unknown or without one.
    int32_t GetAchievementGoalAmount(const char* id) const;
    // The platform's own view when it has one, else the screen "Achievements" when registered
    // and not stacked yet.
    void ShowAchievementsView();

    // Events 17 (platform log-in) and 18 (report result): true; every other event false.
    bool HandleEvent(const dr_event_t* event);
    // Reports the profile's achievements again; with only_unacknowledged those not confirmed.
    void SyncWithPlatform(bool only_unacknowledged);

    // The first notification's time runs; it leaves after kNotificationSeconds.
    void UpdateNotifications(float seconds);
    // The first notification, when the UI font is there.
    void DrawNotification();
    // The names and descriptions of every achievement into the localisation table.
    void CollectTexts();

    // The definition node of the id (exact), or null.
    const DMNode* FindDefinition(const char* id) const;
    // The id the platform knows the definition by: the value of the platform id key, else
    // the game id.
    const char* GetPlatformId(const DMNode* definition) const;

    DMDatabase* database = nullptr;  // held by the program's DataManager
    DMArray* definitions = nullptr;
    String platform_id_key;
    bool show_notifications = false;
    dr_sound_t* unlock_sound = nullptr;
    Array<AchievementNotification*> notifications;  // owned, oldest first
    bool initialized = false;

private:
    void Report(const DMNode* definition) const;
    // The game id of a reported platform id: a definition with that id, else the first whose
    // platform id key has it; null for none.
    const char* FindIdOfPlatformId(const char* platform_id) const;
};
