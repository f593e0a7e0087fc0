// What the framework asks of the game's achievement and leaderboards managers, which live above
// the framework: the game fills the slots where it installs its saves; an empty slot does nothing.
#pragma once

struct dr_event_t;

struct AchievementServices {
    // Once per frame from the screen manager, with the frame's seconds: the notifications run.
    void (*update_notifications)(float seconds);
    // After the screens, outside edit mode: the current notification draws.
    void (*draw_notification)();
    // Platform events (kinds 17 to 20 and 63): true when the achievement manager took it.
    bool (*handle_achievement_event)(const dr_event_t* event);
    // The same events after the achievement manager: true when a leaderboard cache took it.
    bool (*handle_leaderboards_event)(const dr_event_t* event);
    // The "Loading" screen logged the profile in: every achievement is reported again.
    void (*sync_all_achievements)();
    // The string collection: the achievement texts join the new-strings table.
    void (*collect_texts)();
};

// The process's one record, zeroed until the game fills it.
inline AchievementServices& GetAchievementServices() {
    static AchievementServices services{};
    return services;
}
