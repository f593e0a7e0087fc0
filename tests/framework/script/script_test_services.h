// Services-table stand-ins shared by the scripting tests: in-memory script files and
// recorded popups and log lines, installed over a table the engine filled.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/services_table.h"

namespace script_test {

struct Message {
    int level;
    std::string text;
};

struct Services {
    std::map<std::string, std::string> files;  // path -> content
    std::map<std::string, int> opens;          // path -> open attempts
    std::vector<Message> popups;
    std::vector<Message> logs;

    int CountPopupsContaining(const char* text) const {
        int count = 0;
        for (const Message& popup : popups) count += popup.text.find(text) != std::string::npos;
        return count;
    }
};

inline Services& Current() {
    static Services services;
    return services;
}

struct MemoryFile {
    std::string data;
    size_t position;
};

inline std::string Format(const char* format, va_list arguments) {
    char buffer[8192];
    vsnprintf(buffer, sizeof(buffer), format, arguments);
    return buffer;
}

inline int RecordPopup(int level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Current().popups.push_back({level, Format(format, arguments)});
    va_end(arguments);
    return 1;
}

inline int RecordLog(int level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Current().logs.push_back({level, Format(format, arguments)});
    va_end(arguments);
    return 1;
}

inline dr_file_t* OpenFile(const char* path, const char* mode) {
    Current().opens[path]++;
    auto found = Current().files.find(path);
    if (mode[0] != 'r' || found == Current().files.end()) return nullptr;
    return reinterpret_cast<dr_file_t*>(new MemoryFile{found->second, 0});
}

inline size_t ReadFile(void* destination, size_t count, dr_file_t* file) {
    MemoryFile* memory = reinterpret_cast<MemoryFile*>(file);
    size_t left = memory->data.size() - memory->position;
    if (count > left) count = left;
    memcpy(destination, memory->data.data() + memory->position, count);
    memory->position += count;
    return count;
}

inline bool FileExists(const char* path) { return Current().files.count(path) != 0; }

inline void CloseFile(dr_file_t* file) { delete reinterpret_cast<MemoryFile*>(file); }

// Fills table with the engine's services, then puts the in-memory files and the
// recorders in place; fs must outlive the table. Clears what earlier tests left.
inline void Install(dr_api_t* table, dr_file_system_api_t* fs) {
    Current() = Services();
    DRI_FillServicesTable(table);
    table->DR_Popup = RecordPopup;
    table->DR_Log = RecordLog;
    *fs = *table->fs;
    fs->DR_FileSystem_OpenFile = OpenFile;
    fs->DR_FileSystem_ReadFile = ReadFile;
    fs->DR_FileSystem_CloseFile = CloseFile;
    fs->DR_FileSystem_FileExists = FileExists;
    table->fs = fs;
}

}  // namespace script_test
