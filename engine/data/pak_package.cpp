// A package file's directory: the entries that stand in for the loose files below one
// resource directory, read once from the file and looked up by case-folded name.
#include "engine/core/name_hash.h"
#include "engine/data/pak_package.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/data/path_rules.h"

namespace DRFileSystem {

namespace {

const int kFirstBucketCount = 64;
// Bytes read for a name: the longest name and its terminator.
const int kNameBufferSize = DRI_PAK_MAX_NAME_LENGTH + 1;

uint32_t ReadU32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Reads a directory from the file in blocks of kDirectoryBlockSize bytes (or what is left of
// the file), handing out its bytes in order; a whole directory of usual size is one read.
class DirectoryReader {
public:
    DirectoryReader(File* file, int64_t start, int64_t file_size)
        : file_(file), next_(start), file_size_(file_size), begin_(0), end_(0), positioned_(false),
          block_(static_cast<uint8_t*>(malloc(kDirectoryBlockSize))) {}
    ~DirectoryReader() { free(block_); }
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    // The next count bytes (count at most kNameBufferSize + 16) without passing over them;
    // null when the file ends before them.
    const uint8_t* Take(size_t count) {
        if (end_ - begin_ < count && !Fill(count)) return nullptr;
        return block_ + begin_;
    }
    // Up to count of the next bytes, however many the file still has (*got of them).
    const uint8_t* TakeUpTo(size_t count, size_t* got) {
        if (end_ - begin_ < count) Fill(count);
        *got = end_ - begin_ < count ? end_ - begin_ : count;
        return block_ + begin_;
    }
    void Skip(size_t count) { begin_ += count < end_ - begin_ ? count : end_ - begin_; }

    // One directory entry, as ReadPAKEntry reads it from the file.
    bool ReadEntry(PAKEntry* entry) {
        size_t got = 0;
        const uint8_t* name = TakeUpTo(kNameBufferSize, &got);
        if (got == 0) return false;
        const uint8_t* end = static_cast<const uint8_t*>(memchr(name, '\0', got));
        if (!end) {
            // A shorter run without terminator is a directory cut short: a plain short read.
            if (got == static_cast<size_t>(kNameBufferSize)) {
                DR_Log(1, "File System ReadPAK: PAK has a file with too long name.");
            }
            return false;
        }
        const size_t name_length = static_cast<size_t>(end - name);
        const uint8_t* bytes = Take(name_length + 1 + 16);
        if (!bytes) return false;
        const char* text = reinterpret_cast<const char*>(bytes);
        entry->name = text;
        entry->folded_name = FoldPAKName(text);
        const uint8_t* fields = bytes + name_length + 1;
        entry->data_offset = ReadU32(fields);
        entry->data_size = ReadU32(fields + 4);
        entry->modification_time = ReadU32(fields + 8);
        entry->reserved = ReadU32(fields + 12);
        entry->hash = PAKHashName(entry->folded_name.c_str());
        Skip(name_length + 1 + 16);
        return true;
    }

private:
    // Moves the unread bytes to the front and reads on until count are there or the file
    // ends. True when count bytes are there.
    bool Fill(size_t count) {
        if (!block_) return false;
        const size_t kept = end_ - begin_;
        if (kept > 0 && begin_ > 0) memmove(block_, block_ + begin_, kept);
        begin_ = 0;
        end_ = kept;
        if (!positioned_) {
            if (SeekFileTo(file_, next_) != 0) return false;
            positioned_ = true;
        }
        while (end_ < count) {
            int64_t wanted = static_cast<int64_t>(kDirectoryBlockSize - end_);
            if (wanted > file_size_ - next_) wanted = file_size_ - next_;
            // Near the file's end, the file may still give bytes its size did not count.
            if (wanted <= 0) wanted = static_cast<int64_t>(count - end_);
            const size_t read = file_->Read(block_ + end_, static_cast<size_t>(wanted));
            if (read == 0 || read > static_cast<size_t>(wanted)) break;
            end_ += read;
            next_ += static_cast<int64_t>(read);
        }
        return end_ >= count;
    }

    static const size_t kDirectoryBlockSize = 64 * 1024;

    File* file_;
    int64_t next_;  // file position of the byte after the block's last
    int64_t file_size_;
    size_t begin_;  // first unread byte of the block
    size_t end_;    // bytes in the block
    bool positioned_;
    uint8_t* block_;  // kDirectoryBlockSize bytes; null without memory
};

}  // namespace

uint32_t PAKHashName(const char* text) { return DRI_HashName(text); }

String FoldPAKName(const char* name) {
    String folded(name);
    for (char* c = folded.text; c && *c; c++) {
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    }
    return folded;
}

int SeekFileTo(File* file, int64_t position) {
    if (!file || position < 0) return -1;
    int64_t step = position < INT32_MAX ? position : INT32_MAX;
    if (file->Seek(static_cast<int32_t>(step), 0) != 0) return -1;
    for (int64_t done = step; done < position; done += step) {
        step = position - done < INT32_MAX ? position - done : INT32_MAX;
        if (file->Seek(static_cast<int32_t>(step), 1) != 0) return -1;
    }
    return 0;
}

PAKPackage::PAKPackage() : path_hash(0), file(nullptr), reads_by_position(false) {}

void PAKPackage::Rehash(int bucket_count) {
    buckets_.Clear();
    buckets_.SetCapacity(bucket_count);
    for (int i = 0; i < bucket_count; i++) buckets_.Add(0);
    const uint32_t mask = static_cast<uint32_t>(bucket_count - 1);
    for (int i = 0; i < entries.Count(); i++) {
        uint32_t slot = entries[i].hash & mask;
        while (buckets_[static_cast<int>(slot)] != 0) slot = (slot + 1) & mask;
        buckets_[static_cast<int>(slot)] = i + 1;
    }
}

const PAKEntry* PAKPackage::FindEntry(const char* folded_name) const {
    if (!folded_name || buckets_.Count() == 0) return nullptr;
    const uint32_t hash = PAKHashName(folded_name);
    const uint32_t mask = static_cast<uint32_t>(buckets_.Count() - 1);
    for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const int32_t stored = buckets_[static_cast<int>(slot)];
        if (stored == 0) return nullptr;
        const PAKEntry& entry = entries[stored - 1];
        if (entry.hash == hash && strcmp(entry.folded_name.c_str(), folded_name) == 0) return &entry;
    }
}

bool PAKPackage::AddEntry(const PAKEntry& entry) {
    if (FindEntry(entry.folded_name.c_str())) return false;
    entries.Add(entry);
    const int index = entries.Count() - 1;
    entries[index].hash = PAKHashName(entry.folded_name.c_str());
    // At most half the slots are in use, so every probe ends at an empty slot.
    if (entries.Count() * 2 > buckets_.Count()) {
        int bucket_count = buckets_.Count() > 0 ? buckets_.Count() * 2 : kFirstBucketCount;
        Rehash(bucket_count);
        return true;
    }
    const uint32_t mask = static_cast<uint32_t>(buckets_.Count() - 1);
    uint32_t slot = entries[index].hash & mask;
    while (buckets_[static_cast<int>(slot)] != 0) slot = (slot + 1) & mask;
    buckets_[static_cast<int>(slot)] = index + 1;
    return true;
}

void PAKPackage::ListEntries(const char* directory, const char* prefix, const Array<String>& wildcards,
                             bool recursive, Array<String>* results) const {
    if (!directory || !prefix || !results) return;
    const size_t directory_length = strlen(directory);
    for (const PAKEntry& entry : entries) {
        const char* folded = entry.folded_name.c_str();
        if (strncmp(folded, directory, directory_length) != 0 || folded[directory_length] != '/') continue;
        // Folding keeps every byte in place, so the written name has the same layout.
        const char* relative_name = entry.name.c_str() + directory_length + 1;
        if (!DRI_MatchListedName(relative_name, wildcards, recursive)) continue;
        DRI_AddUniquePath(results, (String(prefix) + entry.name).c_str());
    }
}

bool ReadPAKEntry(File* file, PAKEntry* entry) {
    if (!file || !entry) return false;
    const int64_t start = file->GetPosition();
    char name[kNameBufferSize];
    const size_t got = file->Read(name, sizeof(name));
    if (got == 0 || got > sizeof(name)) return false;
    const char* end = static_cast<const char*>(memchr(name, '\0', got));
    if (!end) {
        // A shorter read without terminator is a directory cut short: a plain short read.
        if (got == sizeof(name)) DR_Log(1, "File System ReadPAK: PAK has a file with too long name.");
        return false;
    }
    const int64_t name_length = end - name;
    if (SeekFileTo(file, start + name_length + 1) != 0) return false;
    uint8_t fields[16];
    if (file->Read(fields, sizeof(fields)) != sizeof(fields)) return false;
    entry->name = name;
    entry->folded_name = FoldPAKName(name);
    entry->data_offset = ReadU32(fields);
    entry->data_size = ReadU32(fields + 4);
    entry->modification_time = ReadU32(fields + 8);
    entry->reserved = ReadU32(fields + 12);
    entry->hash = PAKHashName(entry->folded_name.c_str());
    return true;
}

bool ReadPAK(const char* package_path, File* file, PAKPackage* package) {
    if (!package_path) package_path = "";
    DR_DebugPrint("Opening PAK '%s'...", package_path);
    if (!file || !package) return false;
    uint8_t header[DRI_PAK_HEADER_SIZE];
    if (SeekFileTo(file, 0) != 0 || file->Read(header, sizeof(header)) != sizeof(header)) return false;
    if (memcmp(header, "PAK\0", 4) != 0 || memcmp(header + 4, "V11\0", 4) != 0) return false;
    const uint32_t directory_offset = ReadU32(header + 8);
    const uint32_t total_size = ReadU32(header + 12);
    const int64_t file_size = file->size;
    if (static_cast<int64_t>(total_size) != file_size) return false;

    // Every number from the file is checked against the file's real size before it is
    // used, so that a damaged or hostile package cannot send a read or a seek elsewhere.
    if (static_cast<int64_t>(directory_offset) + 4 > file_size) {
        DR_Log(1, "File System ReadPAK: PAK '%s' has its directory outside the file.", package_path);
        return false;
    }
    DirectoryReader reader(file, directory_offset, file_size);
    const uint8_t* count_bytes = reader.Take(4);
    if (!count_bytes) return false;
    const int32_t count = static_cast<int32_t>(ReadU32(count_bytes));
    reader.Skip(4);
    if (count <= 0) return true;
    const int64_t directory_room = file_size - static_cast<int64_t>(directory_offset) - 4;
    if (static_cast<int64_t>(count) > directory_room / DRI_PAK_MIN_ENTRY_SIZE) {
        DR_Log(1, "File System ReadPAK: PAK '%s' lists %d entries, more than its directory can hold.", package_path,
               count);
        return false;
    }
    for (int32_t i = 0; i < count; i++) {
        PAKEntry entry;
        if (!reader.ReadEntry(&entry)) return false;
        if (static_cast<int64_t>(entry.data_offset) + static_cast<int64_t>(entry.data_size) > file_size) {
            DR_Log(1, "File System ReadPAK: PAK '%s' has an entry '%s' whose data lies outside the file.",
                   package_path, entry.name.c_str());
            return false;
        }
        package->AddEntry(entry);
    }
    return true;
}

}  // namespace DRFileSystem
