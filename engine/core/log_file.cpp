// Starting and stopping logging, the log file's name and banner, and the run summary.
#include "engine/core/log_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/file_text.h"
#include "engine/core/program.h"
#include "engine/core/root_services.h"
#include "engine/core/threading.h"

dr_string_list_t* (*DRI_OpenFilePathsSource)() = nullptr;

namespace {

// The engine core's build number, printed in the banner.
constexpr int kCoreBuildNumber = 1000;

// Repeated dated names get "-1" to "-99".
constexpr int kMaxLogFileRepeat = 99;

bool FeatureExists(const char* token) {
    return dr && dr->DR_ProductFeatureExists && dr->DR_ProductFeatureExists(token);
}

// The descriptor's id with every blank replaced by '-'. The id field need not be
// terminated, so at most its size is read.
String LogBaseName() {
    const dr_program_t* program = DRI_Program ? DRI_Program : &DRI_ConfiguredProgram;
    char id[sizeof program->id + 1];
    const size_t length = strnlen(program->id, sizeof program->id);
    memcpy(id, program->id, length);
    id[length] = '\0';
    String name(id);
    name.Replace(" ", "-");
    return name;
}

bool FileExists(const String& path) {
    return dr && dr->fs && dr->fs->DR_FileSystem_FileExists(path.c_str());
}

}  // namespace

String DRI_MakeLogFileNameForDate(uint64_t date) {
    const String base = LogBaseName();
    const char* scheme = FeatureExists("LOGS_IN_WORKING_DIR") ? "res" : "logs";
    if (!DRI_Engine.developer_mode || FeatureExists("FIXED_LOGNAME")) {
        return String::Format("%s://%s.log", scheme, base.c_str());
    }
    const int year = static_cast<int>(date & 0xFFFF);
    const int month = static_cast<int>((date >> 16) & 0xFF);
    const int day = static_cast<int>((date >> 24) & 0xFF);
    const int hour = static_cast<int>((date >> 32) & 0xFF);
    const int minute = static_cast<int>((date >> 40) & 0xFF);
    String path = String::Format("%s://%s-%.4d-%.2d-%.2d-%.2d-%.2d.log", scheme, base.c_str(), year, month, day,
                                 hour, minute);
    if (!FileExists(path)) return path;
    for (int repeat = 1; repeat <= kMaxLogFileRepeat; repeat++) {
        path = String::Format("%s://%s-%.4d-%.2d-%.2d-%.2d-%.2d-%d.log", scheme, base.c_str(), year, month, day,
                              hour, minute, repeat);
        if (!FileExists(path)) return path;
    }
    // All taken: the last one is used again.
    return path;
}

String DRI_MakeLogFileName() { return DRI_MakeLogFileNameForDate(DR_GetLocalDateTime().date); }

String DRI_LogFileBanner() {
    String banner = String::Format("Drabex DR (API %.2d.%.2d.%.2d + core %.4d, built %s %s)\n",
                                   static_cast<int>(DR_INTERFACE_VERSION_MAJOR),
                                   static_cast<int>(DR_INTERFACE_VERSION_MINOR),
                                   static_cast<int>(DR_INTERFACE_VERSION_PATCH), kCoreBuildNumber, __DATE__,
                                   __TIME__);
    banner.AppendFormat("%s\n", "----------------------------------------------------------------");
    return banner;
}

int DRI_StartLogging(dr_log_state_t* state) {
    if (!state) return 1;
    if (DRI_Engine.developer_mode) {
        state->console_toggle_key = static_cast<uint8_t>(DRI_Engine.console_toggle_key);
        state->console_overlay = FeatureExists("CONSOLE_OVERLAY") ? 1 : 0;
    }
    state->mutex = DR_Threading_CreateMutex("DR_CONSOLE");
    state->log_file_path[0] = '\0';
    state->enabled.store(0);
    state->console_open = 0;
    state->console_input[0] = '\0';
    state->console_cursor = 0;
    state->console_suggestions = "";
    state->scroll_offset = 0;
    state->stored_minimum = static_cast<int16_t>(DRI_Engine.logging_verbose_level);

    if (!DRI_Engine.console) return 1;
    // Without its lock the ring cannot be shared between threads.
    if (!state->mutex) return 1;

    state->log_file = DRI_Engine.logging ? 1 : 0;
    if (state->log_file) {
        const String path = DRI_MakeLogFileName();
        dr_file_t* file = nullptr;
        // A path that does not fit the state is refused rather than cut.
        if (dr && dr->fs && path.Length() < static_cast<int>(sizeof state->log_file_path)) {
            file = dr->fs->DR_FileSystem_OpenFile(path.c_str(), "w");
        }
        if (!file) {
            state->log_file = 0;
            // Logging stays off, so this line is not stored; say it on the terminal.
            DR_Log(1, "Unable to allocate file for the logs.\n");
            fprintf(stderr, "Unable to allocate file for the logs.\n");
            return 1;
        }
        const String banner = DRI_LogFileBanner();
        FilePrintf(file, "%s", banner.c_str());
        dr->fs->DR_FileSystem_CloseFile(file);
        memcpy(state->log_file_path, path.c_str(), static_cast<size_t>(path.Length()) + 1);
    }

    state->enabled.store(1, std::memory_order_release);
    const uint64_t date = DR_GetLocalDateTime().date;
    DR_DebugPrint("Logging started on %.2d-%.2d-%.2d.", static_cast<int>(date & 0xFFFF),
                  static_cast<int>((date >> 16) & 0xFF), static_cast<int>((date >> 24) & 0xFF));
    return 1;
}

void DRI_WriteLogSummary(dr_log_state_t* state) {
    if (!state || !state->enabled.load(std::memory_order_acquire)) return;
    DR_Threading_LockMutex(state->mutex);
    const int errors = state->level_counters[2];
    const int warnings = state->level_counters[1];
    const int infos = state->level_counters[0];
    DR_Threading_UnlockMutex(state->mutex);
    DR_DebugPrint("ORMEL log: %d errors, %d warnings, %d infos.", errors, warnings, infos);

    // The list is copied under its lock and reported after, so that no file-system or
    // log lock is taken while CORE_VARIABLE is held.
    DRI_LockCoreMutex(DRI_CORE_MUTEX_CORE_VARIABLE);
    dr_string_list_t* open_files = DRI_OpenFilePathsSource ? DRI_OpenFilePathsSource() : nullptr;
    DRI_UnlockCoreMutex(DRI_CORE_MUTEX_CORE_VARIABLE);
    const int count = open_files ? open_files->count : 0;
    DR_DebugPrint("%d files left open..", count);
    for (int i = 0; i < count; i++) {
        DR_Log(1, "File '%s' left open.", open_files->items[i] ? open_files->items[i] : "");
    }
    DR_ReleaseStringList(open_files);
}

void DRI_StopLogging(dr_log_state_t* state) {
    if (!state) return;
    DR_Threading_LockMutex(state->mutex);
    for (dr_log_entry_t& entry : state->entries) {
        free(entry.text);
        free(entry.thread_name);
        entry.text = nullptr;
        entry.thread_name = nullptr;
    }
    state->entries.Clear();
    state->console_open = 0;
    state->enabled.store(0, std::memory_order_release);
    DR_Threading_UnlockMutex(state->mutex);
}
