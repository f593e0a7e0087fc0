// The log line writer behind DR_Log, DR_DebugPrint and DR_Popup, the log ring, and the
// popups with their queue for threads other than the main thread.
#include "engine/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/file_text.h"
#include "engine/core/threading.h"
#include "platform/platform.h"

dr_log_state_t DRI_LogState{};

namespace {

// Formatting buffer of DR_Log, DR_DebugPrint and DR_Popup; longer text is cut.
constexpr int kFormatBufferSize = 4096;

// A popup raised on a thread other than the main thread, shown at the next frame.
struct dr_queued_popup_t {
    String text;
    int level;
    int button_set;
};

// Both guarded by the core mutex PRINT.
Array<String> shown_popup_texts;          // every plain popup shown or queued in this run
String* popup_capture = nullptr;          // main thread only; see DRI_CapturePopups
Array<dr_queued_popup_t> popup_queue;     // in the order raised

// Set while this thread appends a line to the log file. A line the file system logs
// meanwhile (say, about the log file itself) is stored but not appended, so a failing
// log file cannot make the writer call itself without end.
thread_local bool appending_to_log_file = false;

// The writer's level rule: the low 16 bits, and above 7 counts as 2. A negative level
// has low bits above 7, so it counts as 2 as well.
int NormaliseLevel(int level) {
    const int low = level & 0xFFFF;
    return low > 7 ? 2 : low;
}

// The name of levels 1 to 3 in ring texts and file lines; "UNKNOWN" for 4 to 7.
const char* LevelTag(int level) {
    switch (level) {
        case 1: return "WARNING";
        case 2: return "ERROR";
        case 3: return "SYSTEM";
        default: return "UNKNOWN";
    }
}

// A malloc'd copy; null when the text is null or memory ran out.
char* CopyText(const char* text) {
    return text ? strdup(text) : nullptr;
}

void FreeEntry(dr_log_entry_t* entry) {
    free(entry->text);
    free(entry->thread_name);
    entry->text = nullptr;
    entry->thread_name = nullptr;
}

// Writes every non-empty piece between line breaks as its own line.
void WriteLogPieces(dr_log_state_t* state, int level, const char* text) {
    char piece[DRI_LOG_MAX_LINE + 1];
    const char* start = text;
    for (;;) {
        const char* end = strchr(start, '\n');
        const size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
        if (length > 0 && length <= DRI_LOG_MAX_LINE) {
            memcpy(piece, start, length);
            piece[length] = '\0';
            DRI_WriteLogLine(state, level, piece);
        }
        if (!end) break;
        start = end + 1;
    }
}

// Drops the two oldest entries and puts the overflow marker in front, leaving the ring
// one entry shorter. Runs under the state mutex.
void TrimRing(dr_log_state_t* state, const dr_date_time_t& now) {
    Array<dr_log_entry_t>& ring = state->entries;
    FreeEntry(&ring[0]);
    FreeEntry(&ring[1]);
    for (int i = 2; i < ring.Count(); i++) ring[i - 1] = ring[i];
    ring.count--;
    dr_log_entry_t marker{};
    marker.level = 3;
    marker.number = 0;
    marker.date = now.date;
    marker.day_info = now.day_info;
    marker.text = CopyText("...");
    marker.thread_name = nullptr;
    ring[0] = marker;
}

// Appends one line to the log file: open for appending, write, flush, close.
void AppendToLogFile(const char* path, const String& line) {
    if (!dr || !dr->fs || appending_to_log_file) return;
    appending_to_log_file = true;
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path, "a");
    if (file) {
        FilePrintf(file, "%s", line.c_str());
        if (line.IsEmpty() || line.c_str()[line.Length() - 1] != '\n') FilePrintf(file, "\n");
        dr->fs->DR_FileSystem_FlushFile(file);
        dr->fs->DR_FileSystem_CloseFile(file);
    }
    appending_to_log_file = false;
}

void EchoToStderr(const String& line) {
    const char* newline = !line.IsEmpty() && line.c_str()[line.Length() - 1] == '\n' ? "" : "\n";
    fprintf(stderr, "%s%s", line.c_str(), newline);
    fflush(stderr);
}

// Formats under PRINT into the fixed buffer and hands the text to the writer.
int LogFormatted(int level, const char* format, va_list args) {
    char text[kFormatBufferSize];
    DRI_LockCoreMutex(DRI_CORE_MUTEX_PRINT);
    int length = vsnprintf(text, sizeof text, format, args);
    DRI_UnlockCoreMutex(DRI_CORE_MUTEX_PRINT);
    if (length < 0) text[0] = '\0';
    DRI_WriteLogLine(&DRI_LogState, static_cast<int16_t>(level), text);
    return length;
}

bool FeatureExists(const char* token) {
    return dr && dr->DR_ProductFeatureExists && dr->DR_ProductFeatureExists(token);
}

}  // namespace

dr_log_state_t::~dr_log_state_t() {
    enabled.store(0);
    for (dr_log_entry_t& entry : entries) FreeEntry(&entry);
    entries.Clear();
    for (char* text : console_history) free(text);
    console_history.Clear();
}

String DRI_FormatLogLine(int number, uint64_t date, const char* thread_name, int level, const char* text) {
    const int hour = static_cast<int>((date >> 32) & 0xFF);
    const int minute = static_cast<int>((date >> 40) & 0xFF);
    const int second = static_cast<int>((date >> 48) & 0xFF);
    if (!text) text = "";
    if (thread_name) {
        if (level == 0) {
            return String::Format("%.4d: [%.2d:%.2d.%.2d] [%s]> %s", number, hour, minute, second, thread_name,
                                  text);
        }
        return String::Format("%.4d: [%.2d:%.2d.%.2d] [%s]> [%s] %s", number, hour, minute, second, thread_name,
                              LevelTag(level), text);
    }
    if (level == 0) return String::Format("%.4d: [%.2d:%.2d.%.2d] %s", number, hour, minute, second, text);
    return String::Format("%.4d: [%.2d:%.2d.%.2d] [%s] %s", number, hour, minute, second, LevelTag(level), text);
}

void DRI_WriteLogLine(dr_log_state_t* state, int level, const char* text) {
    if (!state || !state->enabled.load(std::memory_order_acquire)) return;
    if (text && text[0] && strchr(text, '\n')) {
        WriteLogPieces(state, level, text);
        return;
    }

    // Looked up before the state mutex is taken: the thread listing logs while it holds the
    // registry's lock, so taking that lock under the state mutex could deadlock.
    const dr_thread_record_t* record = DRI_GetCurrentThreadRecord();
    const bool named = record && record->name;  // only a registered name goes to the file line
    const String thread_name(record ? (record->name ? record->name : "MAIN") : "UNKNOWN");

    dr_mutex_t* mutex = state->mutex;
    DR_Threading_LockMutex(mutex);
    // Logging may have stopped while this thread waited for the lock.
    if (!state->enabled.load(std::memory_order_relaxed)) {
        DR_Threading_UnlockMutex(mutex);
        return;
    }
    level = NormaliseLevel(level);
    state->level_counters[level]++;
    if (level < state->stored_minimum || !text || !text[0]) {
        DR_Threading_UnlockMutex(mutex);
        return;
    }

    const int number = ++state->message_counter;
    const dr_date_time_t now = DR_GetLocalDateTime();
    dr_log_entry_t entry{};
    entry.level = static_cast<uint8_t>(level);
    entry.number = number;
    entry.date = now.date;
    entry.day_info = now.day_info;
    if (level >= 1 && level <= 3) {
        entry.text = CopyText(String::Format("[%s] %s", LevelTag(level), text).c_str());
    } else {
        entry.text = CopyText(text);
    }
    entry.thread_name = CopyText(thread_name.c_str());
    state->entries.Add(entry);
    if (state->entries.Count() > DRI_LOG_RING_SIZE) TrimRing(state, now);
    // Keep a scrolled-back console showing the same lines.
    if (state->scroll_offset >= 1) state->scroll_offset++;
    const bool to_file = state->log_file != 0;
    DR_Threading_UnlockMutex(mutex);

    // The file gets the caller's text, not the ring text.
    const String line = DRI_FormatLogLine(number, now.date, named ? thread_name.c_str() : nullptr, level, text);
    EchoToStderr(line);
    if (to_file) AppendToLogFile(state->log_file_path, line);
}

int DR_Log(int level, const char* format, ...) {
    if (level < DRI_Engine.logging_verbose_level || !format) return 0;
    va_list args;
    va_start(args, format);
    const int length = LogFormatted(level, format, args);
    va_end(args);
    return length;
}

void DRI_ReportArrayAllocationFailure(int capacity, int element_size) {
    DR_Log(2, "Array: cannot allocate %d elements of %d bytes.", capacity, element_size);
}

int DR_DebugPrint(const char* format, ...) {
    if (!DRI_Engine.developer_mode || DRI_Engine.logging_verbose_level > 0 || !format) return 0;
    va_list args;
    va_start(args, format);
    const int length = LogFormatted(0, format, args);
    va_end(args);
    return length;
}

int DR_Popup(int level, const char* format, ...) {
    char text[kFormatBufferSize];
    text[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        if (vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
        va_end(args);
    }
    return DRI_Popup(level, 0, text, 0);
}

void DRI_CapturePopups(String* first) {
    if (first) first->Assign(nullptr);
    popup_capture = first;
}

int DRI_Popup(int level, int button_set, const char* text, int flags) {
    if (!text) text = "";
    if (popup_capture && popup_capture->IsEmpty() && DR_Threading_IsMainThread()) popup_capture->Assign(text);
    if (level < DRI_Engine.logging_verbose_level) return DR_POPUP_NONE;
    DRI_WriteLogLine(&DRI_LogState, level, String::Format("[POPUP] %s", text).c_str());

    // Read before taking PRINT: the feature lookup may log.
    const bool popups_off = DRI_PlatformGetNoPopups() || FeatureExists("NO_POPUPS");
    DRI_LockCoreMutex(DRI_CORE_MUTEX_PRINT);
    if (popups_off || (!DRI_Engine.developer_mode && !(flags & DRI_POPUP_FLAG_ALWAYS_SHOW))) {
        DRI_UnlockCoreMutex(DRI_CORE_MUTEX_PRINT);
        return DR_POPUP_CONTINUE;
    }
    if (button_set == 0) {
        for (const String& shown : shown_popup_texts) {
            if (strcmp(shown.c_str(), text) == 0) {
                DRI_UnlockCoreMutex(DRI_CORE_MUTEX_PRINT);
                return DR_POPUP_OK;
            }
        }
        shown_popup_texts.Add(String(text));
    }
    if (DR_Threading_IsMainThread()) {
        DRI_UnlockCoreMutex(DRI_CORE_MUTEX_PRINT);
        return DRI_PlatformMessageBox(level, button_set, text);
    }
    dr_queued_popup_t popup;
    popup.text = text;
    popup.level = level;
    popup.button_set = button_set;
    popup_queue.Add(popup);
    DRI_UnlockCoreMutex(DRI_CORE_MUTEX_PRINT);
    return DR_POPUP_CONTINUE;
}

void DRI_ShowQueuedPopups() {
    // Take the whole queue, so that popups raised while these are shown wait for the
    // next frame.
    Array<dr_queued_popup_t> taken;
    DRI_LockCoreMutex(DRI_CORE_MUTEX_PRINT);
    taken.Swap(popup_queue);
    DRI_UnlockCoreMutex(DRI_CORE_MUTEX_PRINT);
    for (const dr_queued_popup_t& popup : taken) {
        DRI_PlatformMessageBox(popup.level, popup.button_set, popup.text.c_str());
    }
}
