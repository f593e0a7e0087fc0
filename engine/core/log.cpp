// The log line writer behind DR_Log, DR_DebugPrint and DR_Popup.
#include "engine/core/log.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "engine/core/clock.h"
#include "engine/core/formatted_text.h"
#include "engine/core/root_services.h"
#include "platform/platform.h"

namespace {

std::mutex log_mutex;    // orders the lines and their numbers
int message_counter = 0;  // lines written so far; guarded by log_mutex

// The tag of a normalised level, or null for untagged lines.
const char* LevelTag(int level) {
    switch (level) {
        case 1: return "WARNING";
        case 2: return "ERROR";
        case 3: return "SYSTEM";
        default: return (level >= 4 && level <= 7) ? "UNKNOWN" : nullptr;
    }
}

// Writes one numbered, time-stamped line. The main thread has no name, so the thread
// part of the line is left out.
void WriteLogLine(int level, const char* text) {
    level = static_cast<int16_t>(level);  // the writer works on the low 16 bits
    if (level > 7) level = 2;
    const uint64_t date = DR_GetLocalDateTime().date;
    const int hour = static_cast<int>((date >> 32) & 0xFF);
    const int minute = static_cast<int>((date >> 40) & 0xFF);
    const int second = static_cast<int>((date >> 48) & 0xFF);
    const char* tag = LevelTag(level);
    size_t length = 0;
    while (text[length]) length++;
    const char* line_end = (length > 0 && text[length - 1] == '\n') ? "" : "\n";

    std::lock_guard<std::mutex> lock(log_mutex);
    const int number = ++message_counter;
    if (tag) {
        fprintf(stderr, "%.4d: [%.2d:%.2d.%.2d] [%s] %s%s", number, hour, minute, second, tag, text,
                line_end);
    } else {
        fprintf(stderr, "%.4d: [%.2d:%.2d.%.2d] %s%s", number, hour, minute, second, text, line_end);
    }
    fflush(stderr);
}

}  // namespace

int DR_Log(int level, const char* format, ...) {
    if (!format) return 0;
    va_list args;
    va_start(args, format);
    FormattedText text(format, args);
    va_end(args);
    WriteLogLine(level, text.Text());
    return text.Length();
}

int DR_DebugPrint(const char* format, ...) {
    if (!format || !DR_IsDeveloperModeEnabled()) return 0;
    va_list args;
    va_start(args, format);
    FormattedText text(format, args);
    va_end(args);
    WriteLogLine(0, text.Text());
    return text.Length();
}

int DR_Popup(int level, const char* format, ...) {
    if (!format) return 0;
    va_list args;
    va_start(args, format);
    FormattedText text(format, args);
    va_end(args);
    DR_Log(level, "[POPUP] %s", text.Text());
    if (!DR_IsDeveloperModeEnabled()) return DRI_POPUP_RESULT_CONTINUE;
    return DRI_PlatformMessageBox(level, 0, text.Text());
}
