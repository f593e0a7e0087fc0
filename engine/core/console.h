// The developer console: a panel over the screen that shows the log ring, edits and sends
// command lines to the program, keeps their history and completes them from a registry.
#pragma once

#include "engine/core/dr_event.h"
#include "engine/core/log.h"
#include "engine/core/string.h"

// Key codes the console reacts to.
enum {
    DRI_CONSOLE_KEY_BACKSPACE = 8,
    DRI_CONSOLE_KEY_TAB = 9,
    DRI_CONSOLE_KEY_ENTER = 13,
    DRI_CONSOLE_KEY_LINE_FEED = 10,  // the Enter character of input layers that send a line feed
    DRI_CONSOLE_KEY_CTRL = 17,
    DRI_CONSOLE_KEY_PAGE_UP = 33,
    DRI_CONSOLE_KEY_PAGE_DOWN = 34,
    DRI_CONSOLE_KEY_END = 35,
    DRI_CONSOLE_KEY_HOME = 36,
    DRI_CONSOLE_KEY_LEFT = 37,
    DRI_CONSOLE_KEY_UP = 38,
    DRI_CONSOLE_KEY_RIGHT = 39,
    DRI_CONSOLE_KEY_DOWN = 40,
    DRI_CONSOLE_KEY_DELETE = 46,
    DRI_CONSOLE_KEY_C = 67,
    DRI_CONSOLE_KEY_V = 86,
};

// The longest input line, without its terminating zero.
enum { DRI_CONSOLE_INPUT_MAX = 511 };

// The root service: registers a completion entry in the engine's log state.
void DR_AddAutocompletion(const char* text, const char* description);

// Registers a completion entry (description may be null). A null text is ignored; a text
// that is not a valid path gets a warning popup; a text that the lookup already finds (an
// entry starting with it, ignoring case, or containing it) is not added again.
// Returns true when the entry was added.
bool DRI_AddAutocompletionEntry(const char* text, const char* description);

// The first entry, in registration order, at least as long as text and starting with it
// (ASCII case ignored); failing that, the first that contains it (case-sensitive). An empty
// text finds the first non-empty entry. The entry's text is copied to *found (emptied when
// none); returns whether one was found.
bool DRI_FindAutocompletion(const char* text, String* found);

// Whether needle occurs in haystack, ASCII case ignored (each cut to 4095 characters).
bool DRI_TextContainsNoCase(const char* haystack, const char* needle);

// Rebuilds the suggestion line shown under the input from the registry.
void DRI_UpdateConsoleSuggestions(dr_log_state_t* state);

// Handles one event while the console is open; non-zero when the event is consumed.
// Does nothing (returns 0) unless logging is enabled and developer mode is on.
int DRI_ConsoleHandleEvent(dr_log_state_t* state, dr_event_t* event);

// The ring index of the log line drawn at screen row y, or -1 for none.
int DRI_ConsoleLineAt(dr_log_state_t* state, int y);

// Once a frame before drawing: slides the panel open or closed at 4 per second and
// advances the caret's blink phase by dt seconds.
void DRI_AdvanceConsole(dr_log_state_t* state, float dt);

// Draws the panel through dr->graphics, when enabled, in developer mode and not closed.
void DRI_DrawConsole(dr_log_state_t* state);
