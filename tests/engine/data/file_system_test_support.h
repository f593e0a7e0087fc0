// Shared set-up of the file-system tests: a fresh resource directory and documents
// directory per test, the file system started on them, and the reports it made.
#pragma once

#include <gtest/gtest.h>
#include <dirent.h>
#include <ftw.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"
#include "engine/data/search_paths.h"
#include "platform/linux/linux_options.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace fs_test {

// Reports the file system made during the current test, in order.
inline std::vector<std::pair<int, std::string>>& Reports() {
    static std::vector<std::pair<int, std::string>> reports;
    return reports;
}

inline void RecordReport(int level, const char* text) { Reports().push_back({level, text}); }

inline int CountReports(const std::string& text) {
    int count = 0;
    for (const auto& report : Reports()) count += report.second == text ? 1 : 0;
    return count;
}

// Texts that came through the services table (DR_Popup, DR_Log, DR_DebugPrint) are kept by
// the shared recorders (tests/support/recorded_messages.h); the file system's own reports
// are in Reports().
using test_support::RecordDebugPrint;
using test_support::RecordLog;
using test_support::RecordPopup;

inline bool DeveloperModeOff() { return false; }

inline int CountMessages(const std::string& text) { return test_support::CountTexts(text); }

// The names in a native directory, sorted, without "." and "..".
inline std::vector<std::string> DirectoryNames(const std::string& path) {
    std::vector<std::string> names;
    DIR* directory = opendir(path.c_str());
    if (!directory) return names;
    while (struct dirent* entry = readdir(directory)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
    }
    closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}

// While alive, no file of the process may grow past limit bytes: a write beyond it fails
// (SIGXFSZ is ignored meanwhile), as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &saved_limit_);
        struct rlimit small_limit = saved_limit_;
        small_limit.rlim_cur = limit;
        saved_handler_ = signal(SIGXFSZ, SIG_IGN);
        active_ = setrlimit(RLIMIT_FSIZE, &small_limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_limit_);
        signal(SIGXFSZ, saved_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Active() const { return active_; }

private:
    struct rlimit saved_limit_;
    void (*saved_handler_)(int);
    bool active_;
};

inline bool IsDirectory(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

inline bool Exists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

inline void WriteNative(const std::string& path, const std::string& content) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file) << path;
    ASSERT_EQ(content.size(), fwrite(content.data(), 1, content.size(), file));
    fclose(file);
}

inline std::string ReadNative(const std::string& path) {
    std::string content;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return "<missing>";
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) content.append(buffer, got);
    fclose(file);
    return content;
}

inline void MakeDirectories(const std::string& path) {
    std::string partial;
    for (size_t i = 0; i <= path.size(); i++) {
        if (i == path.size() || (path[i] == '/' && i > 0)) mkdir(path.substr(0, i).c_str(), 0777);
    }
}

// Reads a whole virtual file through the sub-table; "<null>" when it does not open.
inline std::string ReadVirtual(const char* path) {
    dr_file_t* file = DR_FileSystem_OpenFile(path, "rb");
    if (!file) return "<null>";
    std::string content(static_cast<size_t>(file->size), '\0');
    size_t got = content.empty() ? 0 : DR_FileSystem_ReadFile(&content[0], content.size(), file);
    content.resize(got);
    DR_FileSystem_CloseFile(file);
    return content;
}

inline bool WriteVirtual(const char* path, const std::string& content, const char* mode = "wb") {
    dr_file_t* file = DR_FileSystem_OpenFile(path, mode);
    if (!file) return false;
    size_t written = DR_FileSystem_WriteFile(content.data(), content.size(), file);
    DR_FileSystem_CloseFile(file);
    return written == content.size();
}

inline std::vector<std::string> ListToVector(dr_string_list_t* list) {
    std::vector<std::string> texts;
    if (!list) return texts;
    for (int i = 0; i < list->count; i++) texts.push_back(list->items[i]);
    DR_ReleaseStringList(list);
    return texts;
}

// Starts the file system on fresh directories: root/res is the resource directory and
// root/documents the documents directory; the program is "dev" / "game". The services
// table reaches the real file system and records its messages in Messages().
class FileSystemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool threading_started = false;
        if (!threading_started) threading_started = DRI_InitThreading();
    }

    void SetUp() override {
        char pattern[] = "/tmp/fs-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        root = pattern;
        res = root + "/res";
        documents = root + "/documents";
        user = documents + "/dev/game";
        ASSERT_EQ(0, mkdir(res.c_str(), 0777));
        ASSERT_EQ(0, mkdir(documents.c_str(), 0777));

        saved_options_ = DRI_LinuxOptions;
        DRI_LinuxOptions.res_dir = res.c_str();
        DRI_LinuxOptions.user_dir = documents.c_str();
        saved_program_ = DRI_ConfiguredProgram;
        snprintf(DRI_ConfiguredProgram.developer_name, sizeof(DRI_ConfiguredProgram.developer_name), "dev");
        snprintf(DRI_ConfiguredProgram.user_dir_name, sizeof(DRI_ConfiguredProgram.user_dir_name), "game");

        engine_.emplace();
        engine_->With(&dr_api_t::fs, DRI_FillFileSystemTable)
            .RecordMessages()
            .Set(&dr_api_t::DR_IsDeveloperModeEnabled, DeveloperModeOff);

        Reports().clear();
        DRI_FileSystemReportHook = RecordReport;
        DRI_SetOpenFileTracking(false);
        ASSERT_TRUE(DRI_InitFileSystem());
        DRI_InitUserDirectories();
        // Only what the test itself causes.
        test_support::ClearMessages();
    }

    void TearDown() override {
        DRI_SetOpenFileTracking(false);
        DRI_ShutdownFileSystem();
        for (const std::string& path : ListToVector(DR_FileSystem_GetSearchPaths())) {
            DR_FileSystem_RemoveSearchPath(path.c_str());
        }
        DRI_FileSystemReportHook = nullptr;
        engine_.reset();
        DRI_LinuxOptions = saved_options_;
        DRI_ConfiguredProgram = saved_program_;
        nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
        chmod(path, 0700);
        remove(path);
        return 0;
    }

    std::string root;
    std::string res;
    std::string documents;
    std::string user;
    // The real file system, recorded messages and developer mode off; subclasses add fakes.
    std::optional<test_support::TestEngine> engine_;

private:
    LinuxOptions saved_options_;
    dr_program_t saved_program_;
};

}  // namespace fs_test
