// Logging, debug prints and popups: every part of the engine and the program reports
// through these services. Lines are numbered, kept in a bounded ring and echoed to stderr.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

struct dr_mutex_t;
struct dr_font_t;

// Log levels: 0 info (no tag), 1 "WARNING", 2 "ERROR", 3 "SYSTEM"; 4 to 7 are tagged
// "UNKNOWN". The writer works on the low 16 bits of a level and stores and counts a level
// whose low 16 bits are above 7 as 2.
enum { DR_LOG_LEVEL_COUNT = 8 };

// Popup button sets: 0 plain, 1 "OK", 2 "OK_CANCEL", 3 "YES_NO_CANCEL",
// 4 "CANCEL_TRY_CONTINUE". Popup results: 0 dropped by the level filter, 1 "OK",
// 2 "CANCEL", 3 "TRY_AGAIN", 4 "CONTINUE", 5 "YES", 6 "NO".
enum {
    DR_POPUP_NONE = 0,
    DR_POPUP_OK = 1,
    DR_POPUP_CANCEL = 2,
    DR_POPUP_TRY_AGAIN = 3,
    DR_POPUP_CONTINUE = 4,
    DR_POPUP_YES = 5,
    DR_POPUP_NO = 6,
};

// DRI_Popup flag: show the popup even outside developer mode.
enum { DRI_POPUP_FLAG_ALWAYS_SHOW = 1 };

// The ring holds at most this many entries; the oldest make way for an overflow marker.
enum { DRI_LOG_RING_SIZE = 8192 };

// Longest single line text a multi-line text is split into; longer pieces are skipped.
enum { DRI_LOG_MAX_LINE = 4095 };

// One line of the log ring. Both texts belong to the ring (malloc'd; null when their
// allocation failed, thread_name null for the overflow marker).
struct dr_log_entry_t {
    uint8_t level;       // 0..7, after the level rule
    int32_t number;      // message number; 0 only for the overflow marker "..."
    uint64_t date;       // packed local date and time, as DR_GetLocalDateTime's date word
    uint64_t day_info;   // weekday in bits 0-31, day of the year in bits 32-47
    char* text;          // "[TAG] text" for levels 1 to 3, the text itself otherwise
    char* thread_name;   // "MAIN" for the unnamed main thread, "UNKNOWN" without a record
};

// An entry the console completes typed commands from.
struct dr_autocompletion_entry_t {
    String text;
    String description;
};

// The one log and console state record shared by logging, the log file and the console.
// Lock order: the core mutex PRINT before the state mutex "DR_CONSOLE".
struct dr_log_state_t {
    std::atomic<uint8_t> enabled{0};  // set when logging starts; while clear nothing is stored
    int32_t scroll_offset = 0;        // lines the console view is scrolled back; 0 follows the newest
    int32_t message_counter = 0;      // lines stored so far
    uint8_t log_file = 0;             // lines are also appended to log_file_path
    char log_file_path[512] = {};
    int32_t level_counters[DR_LOG_LEVEL_COUNT] = {};  // every line written, stored or not
    int16_t stored_minimum = 0;       // lines below this level are counted, not stored
    Array<dr_log_entry_t> entries;    // the ring, oldest first
    dr_mutex_t* mutex = nullptr;      // "DR_CONSOLE": counters, message counter, ring, scroll offset

    // The developer console's fields.
    uint8_t console_ctrl_held = 0;       // the Ctrl key is down
    uint8_t console_open = 0;
    float console_open_progress = 0.0f;  // 0 closed .. 1 fully open
    uint8_t console_overlay = 0;         // stays open at half height
    dr_font_t* console_font = nullptr;   // chosen on the first draw
    uint8_t console_toggle_key = 0;
    char console_input[512] = {};        // the input line, at most 511 characters
    int32_t console_cursor = 0;          // 0 .. input length
    Array<char*> console_history;        // owned texts, oldest first
    int32_t console_history_index = 0;
    uint8_t console_history_browsing = 0;  // the last history entry holds the line being typed
    float console_caret_phase = 0.0f;      // 0 .. 1
    Array<dr_autocompletion_entry_t> autocompletions;  // in registration order
    String console_suggestions;          // shown under the input line

    // At process end: switches logging off, so that lines written during exit are dropped,
    // and frees the texts the ring and the history own.
    ~dr_log_state_t();
};

// The engine's one log state.
extern dr_log_state_t DRI_LogState;

// Writes one log line at the level unless the level is below the minimum log level.
// Returns the length of the formatted text (before it is cut to 4095 characters), or 0
// when the line is dropped.
int DR_Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A level-0 line written only in developer mode with a minimum log level of 0 or less;
// returns its length, or 0 when dropped.
int DR_DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A plain popup: DRI_Popup(level, 0, text, 0). Returns the popup result.
int DR_Popup(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Logs "[POPUP] <text>" at the level and shows the text in a platform message box:
// at once on the main thread, at the next frame for any other thread. Only in developer
// mode, unless flags has DRI_POPUP_FLAG_ALWAYS_SHOW, and never with NO_POPUPS. A plain
// popup (button set 0) whose text was already shown returns 1 and shows nothing.
// Returns 0 when the level is below the minimum log level, else the popup result
// (4 when nothing was shown or the popup was queued).
int DRI_Popup(int level, int button_set, const char* text, int flags);

// While a capture is set, the text of the first popup raised on the main thread is kept in
// *first, whatever the level and the popup settings (the popup itself goes on as usual);
// null ends the capture. Lets a reader that reports through popups before logging starts
// name what went wrong.
void DRI_CapturePopups(String* first);

// Shows the popups other threads queued, in the order raised. Main thread, once a frame.
void DRI_ShowQueuedPopups();

// The log line writer: splits multi-line text into lines, counts each line at its level,
// stores it in the ring and appends it to the log file and stderr. Does nothing until
// logging is enabled.
void DRI_WriteLogLine(dr_log_state_t* state, int level, const char* text);

// One line as the log file and stderr get it, without the line break:
// "%.4d: [%.2d:%.2d.%.2d] [%s]> [%s] %s" (number, hour, minute, second, thread name, tag,
// text); the thread part is left out for a null thread name and the tag part for level 0.
// The date word is packed as DR_GetLocalDateTime's; level is 0..7.
String DRI_FormatLogLine(int number, uint64_t date, const char* thread_name, int level, const char* text);
