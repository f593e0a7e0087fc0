// A package file's directory: the entries that stand in for the loose files below one
// resource directory, read once from the file and looked up by case-folded name.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/file_system_backends.h"

namespace DRFileSystem {

// Package file layout. All numbers are 32-bit little-endian, unsigned except the entry
// count; offsets count from the start of the file.
//   0  magic 'P' 'A' 'K' 0        4  version 'V' '1' '1' 0
//   8  directory offset           12 total size of the package file in bytes
//   directory offset: entry count (signed; 0 or less means none), then the entries:
//   name (bytes up to and including a zero byte, at most 510 characters), data offset,
//   data size, modification time (seconds since 1970-01-01 UTC), reserved.
enum {
    DRI_PAK_HEADER_SIZE = 16,
    DRI_PAK_MAX_NAME_LENGTH = 510,
    // The bytes of the shortest directory entry: an empty name and four numbers.
    DRI_PAK_MIN_ENTRY_SIZE = 1 + 16,
};

struct PAKEntry {
    String folded_name;  // A to Z folded to a to z; the lookup key
    String name;         // as written in the package
    uint32_t data_offset = 0;
    uint32_t data_size = 0;
    uint32_t modification_time = 0;
    uint32_t reserved = 0;  // kept with the entry; the engine gives it no meaning
    uint32_t hash = 0;      // of folded_name
};

// One package: its path, the open file it was read from, and its entries.
class PAKPackage {
public:
    PAKPackage();
    PAKPackage(const PAKPackage&) = delete;
    PAKPackage& operator=(const PAKPackage&) = delete;

    // Adds the entry unless one with the same folded name is there already (the first
    // one in the directory counts); false when it was dropped.
    bool AddEntry(const PAKEntry& entry);
    // The entry of a folded name, or null.
    const PAKEntry* FindEntry(const char* folded_name) const;
    int Count() const { return entries.Count(); }

    // Appends prefix + written name of every entry below directory (a folded entry name,
    // without trailing '/') whose name relative to it the wildcard pieces match (see
    // DRI_MatchListedName), each text once, in directory order.
    void ListEntries(const char* directory, const char* prefix, const Array<String>& wildcards, bool recursive,
                     Array<String>* results) const;

    String path;         // the package file's native path
    uint32_t path_hash;  // of path
    File* file;          // the package file, kept open while registered
    // Owns file. Entries reading through it by position (when the file can, see
    // File::ReadAt) share it, so it closes when the package and the last such entry are gone.
    std::shared_ptr<File> shared_file;
    bool reads_by_position;  // the file answers File::ReadAt
    Array<PAKEntry> entries;  // in directory order

private:
    void Rehash(int bucket_count);

    Array<int32_t> buckets_;  // entry index + 1 per slot, 0 for an empty slot
};

// The engine's name hash: h = h * 37 + byte over the unsigned bytes, 32-bit wrap-around.
uint32_t PAKHashName(const char* text);

// The name with A to Z folded to a to z (nothing else changes).
String FoldPAKName(const char* name);

// Moves the file to a position counted from its start, in steps the file's 32-bit seek
// can take. 0 on success.
int SeekFileTo(File* file, int64_t position);

// Reads the header and directory of an open package file (positioned anywhere) into an
// empty package; the directory is read in large blocks, not entry by entry.
// "Opening PAK '%s'..." is printed first. False, with the package's
// entries undefined, on a short read, a wrong magic or version, a total size other than
// the file's size, or a count, offset or size that reaches outside the file (the last
// three are logged).
bool ReadPAK(const char* package_path, File* file, PAKPackage* package);

// Reads one directory entry at the file's position and leaves the position after it.
// False on a short read or a name without terminator in its first 511 bytes (logged).
bool ReadPAKEntry(File* file, PAKEntry* entry);

}  // namespace DRFileSystem
