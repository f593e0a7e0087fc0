// What the timeline asks of the games, whose manager sits in the framework's start-up: starting
// an event's game at a level, and saving the game's place in the timeline. The game manager
// fills the record when it is linked in; an empty slot acts as if no game were registered.
#pragma once

struct TimelineGames {
    // Makes the named game the active one and starts the level; false when no game has that
    // name (the caller reports it).
    bool (*start_level)(const char* game, const char* level);
    // With an active game: the timeline's place at the event goes into the current profile.
    void (*save_state)(const char* event_name);
};

// The process's one record, zeroed until the game manager fills it.
inline TimelineGames& GetTimelineGames() {
    static TimelineGames games{};
    return games;
}
