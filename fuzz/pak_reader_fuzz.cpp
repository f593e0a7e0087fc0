// Fuzz target for the package reader: any bytes given as a package file must be refused or
// read into a directory whose every entry lies inside the file and reads back exactly.
//
// The engine's log stays quiet while it runs.
// Seeds are small packages written by the package tests (PAK_SEED_DIR=fuzz/pak_reader_seeds).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/string.h"
#include "engine/data/pak_file.h"
#include "fuzz/input_file.h"
#include "engine/data/pak_package.h"



namespace {

using fuzz_support::InputFile;

// Reads the entry through an entry file and checks every byte against the input.
void ReadEntryBack(const uint8_t* data, size_t size, const DRFileSystem::PAKEntry& entry) {
    DRFileSystem::PAKFile file(new InputFile(data, size), 0, entry.data_offset, entry.data_size);
    if (DRFileSystem::SeekFileTo(file.package_file, entry.data_offset) != 0) abort();
    uint8_t buffer[4096];
    int64_t done = 0;
    while (size_t got = file.Read(buffer, sizeof(buffer))) {
        if (memcmp(buffer, data + entry.data_offset + done, got) != 0) abort();
        done += static_cast<int64_t>(got);
    }
    if (done != static_cast<int64_t>(entry.data_size) || file.GetPosition() != done) abort();
    if (entry.data_size > 0) {
        if (file.Seek(-1, 2) != 0 || file.Read(buffer, 2) != 1) abort();
        if (buffer[0] != data[entry.data_offset + entry.data_size - 1]) abort();
    }
    if (file.Seek(-1, 0) == 0) abort();  // before the entry's first byte
}

void ListDirectoryOf(const DRFileSystem::PAKPackage& package, const DRFileSystem::PAKEntry& entry, bool recursive) {
    const char* name = entry.folded_name.c_str();
    const char* slash = strrchr(name, '/');
    if (!slash) return;
    const String directory = String(name).Substring(0, static_cast<int>(slash - name));
    Array<String> wildcards;
    wildcards.Add(String("*"));
    wildcards.Add(String("*.xml"));
    Array<String> results;
    package.ListEntries(directory.c_str(), "res://p/", wildcards, recursive, &results);
    for (const String& result : results) {
        if (strncmp(result.c_str(), "res://p/", 8) != 0) abort();
    }
}

}  // namespace

// Runs once before the first input: the engine's own log and popups stay quiet.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DRI_Engine.logging_verbose_level = 100;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputFile file(data, size);
    DRFileSystem::PAKPackage package;
    if (!DRFileSystem::ReadPAK("fuzz.pak", &file, &package)) return 0;

    for (int i = 0; i < package.Count(); i++) {
        const DRFileSystem::PAKEntry& entry = package.entries[i];
        // The reader's promise: every entry it keeps lies inside the file.
        if (static_cast<uint64_t>(entry.data_offset) + entry.data_size > size) abort();
        if (package.FindEntry(entry.folded_name.c_str()) != &entry) abort();
        if (strcmp(DRFileSystem::FoldPAKName(entry.name.c_str()).c_str(), entry.folded_name.c_str()) != 0) abort();
        ReadEntryBack(data, size, entry);
        if (i < 8) ListDirectoryOf(package, entry, i % 2 == 0);
    }
    return 0;
}
