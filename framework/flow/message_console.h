// The framework's on-screen console of short timed messages (warnings, editor notices): shown
// at the top of the screen, faded out at their end and removed; a repeat refreshes its line.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "engine/core/string.h"

struct CobaltfernConsoleMessage {
    int level = 0;          // 1 marks a warning (drawn yellow)
    String text;
    int start_time = 0;     // DR_GetTime milliseconds
    int duration = 0;       // milliseconds; not positive: not logged, gone at the next update
};

class CobaltfernConsole {
public:
    CobaltfernConsole() = default;
    ~CobaltfernConsole();
    CobaltfernConsole(const CobaltfernConsole&) = delete;
    CobaltfernConsole& operator=(const CobaltfernConsole&) = delete;

    // Messages shown at once, the newest ones.
    static const int kDrawnMessages = 10;
    // Messages a new text is compared with, the newest ones.
    static const int kComparedMessages = 4;

    void Initialize();
    // Main thread: deletes the messages, stops taking new ones and destroys the lock, so that
    // nothing locks it after the engine's mutexes are gone. Initialize starts it again.
    void Shutdown();
    // Any thread. Null while not initialised. A text equal to one of the newest four
    // messages restarts that message (keeping the longer duration) and returns it.
    CobaltfernConsoleMessage* AddMessage(int level, const char* text, float seconds);
    // Formats into 2048 bytes and adds the text for 5 seconds.
    void Printf(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Adds the text for 5 seconds.
    void AddText(int level, const char* text);
    // Main thread: removes the expired messages.
    void Update();
    // Main thread: draws the newest messages.
    void Draw();

    bool enabled = false;
    Array<CobaltfernConsoleMessage*> messages;  // oldest first, owned
    dr_mutex_t* lock = nullptr;                 // "CF_Console"
};
