// What the framework asks of the game's news feed, which lives above the framework: the game
// fills the slots where it starts the feed; an empty slot does nothing (there is no news).
#pragma once

struct NewsServices {
    // Once per frame from the screen manager, once every screen is preloaded, with the frame's
    // seconds: the feed's minute timer runs.
    void (*update)(float seconds);
    // The application became active again: the feed checks for news.
    void (*check_on_activate)();
    // Before a timeline transition to a named event: whether an item waits to be shown.
    bool (*is_ready_to_show)();
    // Shows the waiting item when it allows the event ("Before_" + the event's name).
    void (*show_for_event)(const char* event_name);
};

// The process's one record, zeroed until the game fills it.
inline NewsServices& GetNewsServices() {
    static NewsServices services{};
    return services;
}
