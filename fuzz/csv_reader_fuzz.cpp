// Fuzz target for the CSV reader: any bytes as a ';'-separated file must give a header and
// fields that fit the caller's buffer, read to an end, without touching memory outside the
// file or the buffers.
//
// The engine's log stays quiet while it runs.
// The first byte sets the field buffer's size, the second the byte after which reads fail
// (0: never); the rest is the file. Seeds: small tables in fuzz/csv_reader_seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/data/csv_reader.h"
#include "engine/data/file_system.h"


namespace {

// The one open file: the input's bytes, exactly sized, and where reading stands.
struct MemoryFile {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    size_t fail_after = 0;  // reads of bytes at or past this fail; 0: never
    bool open = false;
    dr_file_t handle{};
};
MemoryFile file;

dr_file_t* OpenFile(const char*, const char* mode) {
    if (file.open || !mode || strcmp(mode, "r") != 0) abort();
    file.open = true;
    file.position = 0;
    file.handle.size = static_cast<int64_t>(file.size);
    return &file.handle;
}

void CloseFile(dr_file_t* handle) {
    if (handle != &file.handle || !file.open) abort();
    file.open = false;
}

size_t ReadFile(void* destination, size_t byte_count, dr_file_t* handle) {
    if (handle != &file.handle || !file.open) abort();
    size_t count = 0;
    while (count < byte_count && file.position < file.size) {
        if (file.fail_after > 0 && file.position >= file.fail_after) break;
        static_cast<uint8_t*>(destination)[count++] = file.data[file.position++];
    }
    return count;
}

int SeekFile(dr_file_t* handle, int32_t offset, int origin) {
    if (handle != &file.handle || origin != 0 || offset < 0 || static_cast<size_t>(offset) > file.size) abort();
    file.position = static_cast<size_t>(offset);
    return 0;
}

int64_t GetFilePosition(dr_file_t* handle) {
    if (handle != &file.handle) abort();
    return static_cast<int64_t>(file.position);
}

dr_api_t* MemoryServices() {
    static dr_file_system_api_t files = [] {
        dr_file_system_api_t table{};
        table.DR_FileSystem_OpenFile = OpenFile;
        table.DR_FileSystem_CloseFile = CloseFile;
        table.DR_FileSystem_ReadFile = ReadFile;
        table.DR_FileSystem_SeekFile = SeekFile;
        table.DR_FileSystem_GetFilePosition = GetFilePosition;
        return table;
    }();
    static dr_api_t services = [] {
        dr_api_t table{};
        table.fs = &files;
        return table;
    }();
    return &services;
}

}  // namespace

// Runs once before the first input: the engine's own log and popups stay quiet.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DRI_Engine.logging_verbose_level = 100;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 20)) return 0;
    dr = MemoryServices();
    const int max = 1 + data[0] % 80;
    uint8_t* text = static_cast<uint8_t*>(malloc(size - 2 > 0 ? size - 2 : 1));
    char* field = static_cast<char*>(malloc(static_cast<size_t>(max) + 1));
    if (!text || !field) abort();
    if (size > 2) memcpy(text, data + 2, size - 2);
    file.data = text;
    file.size = size - 2;
    file.fail_after = data[1];

    {
        CSVReader reader;
        if (reader.Open("res://fuzz.csv")) {
            const int columns = reader.GetColumnCount();
            if (columns < 0 || reader.GetColumnName(-1) || reader.GetColumnName(columns)) abort();
            for (int i = 0; i < columns; i++) {
                const char* name = reader.GetColumnName(i);
                if (!name || strlen(name) > static_cast<size_t>(CSVReader::kMaxColumnName)) abort();
            }
            // As the database loader reads: rows of fields until the end.
            while (columns > 0 && !reader.IsAtEnd()) {
                for (int column = 0; column < columns; column++) {
                    const char* got = reader.ReadField(field, max);
                    if (got && (got != field || strlen(field) > static_cast<size_t>(max))) abort();
                }
            }
        }
    }
    if (file.open) abort();  // the reader closes what it opened
    free(field);
    free(text);
    return 0;
}
