// Tests of package files: the directory reader on bytes in memory, and packages below the
// resource directory answering lookups, reads and listings of the native file system.
#include "engine/data/pak_system.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/data/file_system.h"
#include "engine/data/pak_file.h"
#include "engine/data/pak_package.h"
#include "engine/data/posix_system.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using fs_test::ReadNative;
using fs_test::ReadVirtual;
using fs_test::WriteNative;

// ---- A package writer for the tests ----

struct PakItem {
    std::string name;
    std::string data;
    uint32_t modification_time = 0;
    uint32_t reserved = 0;
};

struct PakImage {
    std::string bytes;
    size_t directory_offset = 0;
    std::vector<size_t> field_positions;  // each entry's data offset field
};

void PutU32(std::string* bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) (*bytes)[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
}

void AppendU32(std::string* bytes, uint32_t value) {
    bytes->append(4, '\0');
    PutU32(bytes, bytes->size() - 4, value);
}

// Header, the entries' data in order, then the directory; the total size is the image's.
PakImage WritePak(const std::vector<PakItem>& items) {
    PakImage image;
    image.bytes.assign("PAK\0V11\0", 8);
    image.bytes.append(8, '\0');
    std::vector<uint32_t> offsets;
    for (const PakItem& item : items) {
        offsets.push_back(static_cast<uint32_t>(image.bytes.size()));
        image.bytes += item.data;
    }
    image.directory_offset = image.bytes.size();
    AppendU32(&image.bytes, static_cast<uint32_t>(items.size()));
    for (size_t i = 0; i < items.size(); i++) {
        image.bytes += items[i].name;
        image.bytes += '\0';
        image.field_positions.push_back(image.bytes.size());
        AppendU32(&image.bytes, offsets[i]);
        AppendU32(&image.bytes, static_cast<uint32_t>(items[i].data.size()));
        AppendU32(&image.bytes, items[i].modification_time);
        AppendU32(&image.bytes, items[i].reserved);
    }
    PutU32(&image.bytes, 8, static_cast<uint32_t>(image.directory_offset));
    PutU32(&image.bytes, 12, static_cast<uint32_t>(image.bytes.size()));
    return image;
}

// ---- Log lines ----

// Captures the log lines written while alive (developer mode on, so debug prints count).
class LogCapture : public test_support::LogCapture {
public:
    LogCapture() : test_support::LogCapture(true) {}

    // Lines that mention the package reader, other than the "Opening PAK" progress line.
    std::vector<std::string> ReaderComplaints() const {
        std::vector<std::string> complaints;
        for (const std::string& text : Lines()) {
            if (text.find("ReadPAK") != std::string::npos) complaints.push_back(text);
        }
        return complaints;
    }
};

const char kTooLongName[] = "[WARNING] File System ReadPAK: PAK has a file with too long name.";

// ---- The reader on bytes in memory ----

// A read-only file over bytes, positioned like a native stream: seeking past the end is
// allowed and reads there give nothing.
class BytesFile : public DRFileSystem::File {
public:
    explicit BytesFile(std::string bytes, int64_t claimed_size = -1)
        : File(0, false, claimed_size >= 0 ? claimed_size : static_cast<int64_t>(bytes.size())),
          bytes_(std::move(bytes)) {}
    int Flush() override { return 0; }
    int GetNativeHandle(int64_t*) override { return -1; }
    int64_t GetPosition() override { return position_; }
    size_t Read(void* destination, size_t count) override {
        if (position_ >= static_cast<int64_t>(bytes_.size())) return 0;
        size_t left = bytes_.size() - static_cast<size_t>(position_);
        if (count > left) count = left;
        memcpy(destination, bytes_.data() + position_, count);
        position_ += static_cast<int64_t>(count);
        return count;
    }
    int Seek(int32_t offset, int origin) override {
        int64_t base = origin == 0 ? 0 : origin == 1 ? position_ : static_cast<int64_t>(bytes_.size());
        if (origin < 0 || origin > 2 || base + offset < 0) return -1;
        position_ = base + offset;
        return 0;
    }
    size_t Write(const void*, size_t) override { return 0; }

private:
    std::string bytes_;
    int64_t position_ = 0;
};

class PakReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DRI_InitThreading(); }
};

TEST_F(PakReaderTest, EntriesKeepTheirFieldsAndAreFoundByFoldedName) {
    PakItem item{"Maps/Level1.XML", "<map/>", 1700000000u, 0xdeadbeefu};
    const PakImage image = WritePak({item, {"sound.ogg", "OggS", 5u, 0u}});
    BytesFile file(image.bytes);
    DRFileSystem::PAKPackage package;
    ASSERT_TRUE(DRFileSystem::ReadPAK("p.pak", &file, &package));
    ASSERT_EQ(2, package.Count());
    const DRFileSystem::PAKEntry* entry = package.FindEntry("maps/level1.xml");
    ASSERT_NE(nullptr, entry);
    EXPECT_STREQ("Maps/Level1.XML", entry->name.c_str());
    EXPECT_EQ(16u, entry->data_offset);
    EXPECT_EQ(6u, entry->data_size);
    EXPECT_EQ(1700000000u, entry->modification_time);
    EXPECT_EQ(0xdeadbeefu, entry->reserved);
    // Lookups take folded names only.
    EXPECT_EQ(nullptr, package.FindEntry("Maps/Level1.XML"));
    EXPECT_NE(nullptr, package.FindEntry("sound.ogg"));
}

TEST_F(PakReaderTest, TheFirstOfTwoEntriesWithTheSameFoldedNameCounts) {
    const PakImage image = WritePak({{"Data/A.txt", "first"}, {"data/a.TXT", "second"}});
    BytesFile file(image.bytes);
    DRFileSystem::PAKPackage package;
    ASSERT_TRUE(DRFileSystem::ReadPAK("p.pak", &file, &package));
    ASSERT_EQ(1, package.Count());
    const DRFileSystem::PAKEntry* entry = package.FindEntry("data/a.txt");
    ASSERT_NE(nullptr, entry);
    EXPECT_STREQ("Data/A.txt", entry->name.c_str());
    EXPECT_EQ(5u, entry->data_size);
}

TEST_F(PakReaderTest, NameLengthLimit) {
    struct Case {
        size_t length;
        bool readable;
    };
    const Case cases[] = {{509, true}, {510, true}, {511, false}, {600, false}};
    for (const Case& c : cases) {
        const std::string name(c.length, 'n');
        const PakImage image = WritePak({{"a", "x"}, {name, "y"}});
        BytesFile file(image.bytes);
        DRFileSystem::PAKPackage package;
        LogCapture log;
        EXPECT_EQ(c.readable, DRFileSystem::ReadPAK("p.pak", &file, &package)) << c.length;
        if (c.readable) {
            EXPECT_NE(nullptr, package.FindEntry(name.c_str())) << c.length;
        }
        EXPECT_EQ(c.readable ? 0 : 1, log.Count(kTooLongName)) << c.length;
    }
}

TEST_F(PakReaderTest, ManyEntriesAreAllFound) {
    std::vector<PakItem> items;
    for (int i = 0; i < 3000; i++) items.push_back({"Dir" + std::to_string(i % 7) + "/File" + std::to_string(i), "d"});
    const PakImage image = WritePak(items);
    BytesFile file(image.bytes);
    DRFileSystem::PAKPackage package;
    ASSERT_TRUE(DRFileSystem::ReadPAK("p.pak", &file, &package));
    ASSERT_EQ(3000, package.Count());
    for (int i = 0; i < 3000; i++) {
        const std::string folded = "dir" + std::to_string(i % 7) + "/file" + std::to_string(i);
        const DRFileSystem::PAKEntry* entry = package.FindEntry(folded.c_str());
        ASSERT_NE(nullptr, entry) << folded;
        EXPECT_EQ(folded, DRFileSystem::FoldPAKName(entry->name.c_str()).c_str());
    }
    EXPECT_EQ(nullptr, package.FindEntry("dir0/file3000"));
}

TEST_F(PakReaderTest, ADirectoryLongerThanOneReadBlockIsReadWhole) {
    std::vector<PakItem> items;
    for (int i = 0; i < 1500; i++) {
        items.push_back({"dir/" + std::string(static_cast<size_t>(60 + i % 90), 'n') + "/" + std::to_string(i),
                         "data " + std::to_string(i), static_cast<uint32_t>(i), static_cast<uint32_t>(3 * i)});
    }
    const PakImage image = WritePak(items);
    ASSERT_GT(image.bytes.size() - image.directory_offset, 2u * 64 * 1024);
    BytesFile file(image.bytes);
    DRFileSystem::PAKPackage package;
    ASSERT_TRUE(DRFileSystem::ReadPAK("p.pak", &file, &package));
    ASSERT_EQ(1500, package.Count());
    for (int i = 0; i < 1500; i++) {
        const DRFileSystem::PAKEntry& entry = package.entries[i];
        const PakItem& item = items[static_cast<size_t>(i)];
        ASSERT_EQ(item.name, entry.name.c_str()) << i;
        EXPECT_EQ(item.data, image.bytes.substr(entry.data_offset, entry.data_size)) << i;
        EXPECT_EQ(item.modification_time, entry.modification_time) << i;
        EXPECT_EQ(item.reserved, entry.reserved) << i;
    }

    // The same directory cut short anywhere in its last entry is refused.
    for (size_t cut : {1u, 5u, 17u, 40u}) {
        BytesFile short_file(image.bytes.substr(0, image.bytes.size() - cut), static_cast<int64_t>(image.bytes.size()));
        DRFileSystem::PAKPackage cut_package;
        EXPECT_FALSE(DRFileSystem::ReadPAK("p.pak", &short_file, &cut_package)) << cut;
    }
}

// A file that only keeps a position, as large as a package can be.
class PositionOnlyFile : public DRFileSystem::File {
public:
    PositionOnlyFile() : File(0, false, 0xffffffffll) {}
    int Flush() override { return 0; }
    int GetNativeHandle(int64_t*) override { return -1; }
    int64_t GetPosition() override { return position; }
    size_t Read(void*, size_t) override { return 0; }
    int Seek(int32_t offset, int origin) override {
        if (origin == 0) position = offset;
        else if (origin == 1) position += offset;
        else return -1;
        return 0;
    }
    size_t Write(const void*, size_t) override { return 0; }
    int64_t position = 0;
};

TEST_F(PakReaderTest, PositionsBeyondTheSigned32BitRangeAreReached) {
    const int64_t positions[] = {0, 0x7ffffffell, 0x7fffffffll, 0x80000000ll, 0xfffffff0ll, 0x1fffffffell};
    for (int64_t position : positions) {
        PositionOnlyFile file;
        ASSERT_EQ(0, DRFileSystem::SeekFileTo(&file, position)) << position;
        EXPECT_EQ(position, file.position);
    }
    PositionOnlyFile file;
    EXPECT_NE(0, DRFileSystem::SeekFileTo(&file, -1));
}

// Damaged packages, made from one good image. Each must be refused as a whole, and those
// whose numbers point outside the file say so.
struct Damage {
    const char* what;
    void (*apply)(PakImage* image);
    const char* complaint;  // the reader's log line, or null when it stays quiet
};

const Damage kDamages[] = {
    {"wrong magic", [](PakImage* i) { i->bytes[2] = 'C'; }, nullptr},
    {"version V10", [](PakImage* i) { i->bytes[6] = '0'; }, nullptr},
    {"total size one more", [](PakImage* i) { PutU32(&i->bytes, 12, static_cast<uint32_t>(i->bytes.size() + 1)); },
     nullptr},
    {"total size one less", [](PakImage* i) { PutU32(&i->bytes, 12, static_cast<uint32_t>(i->bytes.size() - 1)); },
     nullptr},
    {"header cut short", [](PakImage* i) { i->bytes.resize(12); }, nullptr},
    {"truncated file", [](PakImage* i) { i->bytes.resize(i->bytes.size() - 5); }, nullptr},
    {"truncated directory with a matching total size",
     [](PakImage* i) {
         i->bytes.resize(i->bytes.size() - 5);
         PutU32(&i->bytes, 12, static_cast<uint32_t>(i->bytes.size()));
     },
     nullptr},
    {"directory offset past the end",
     [](PakImage* i) { PutU32(&i->bytes, 8, static_cast<uint32_t>(i->bytes.size() + 100)); },
     "[WARNING] File System ReadPAK: PAK 'p.pak' has its directory outside the file."},
    {"directory offset leaves no room for the count",
     [](PakImage* i) { PutU32(&i->bytes, 8, static_cast<uint32_t>(i->bytes.size() - 3)); },
     "[WARNING] File System ReadPAK: PAK 'p.pak' has its directory outside the file."},
    {"directory offset near 4 GB", [](PakImage* i) { PutU32(&i->bytes, 8, 0xfffffffeu); },
     "[WARNING] File System ReadPAK: PAK 'p.pak' has its directory outside the file."},
    {"count too large", [](PakImage* i) { PutU32(&i->bytes, i->directory_offset, 1000); },
     "[WARNING] File System ReadPAK: PAK 'p.pak' lists 1000 entries, more than its directory can hold."},
    {"count at the signed maximum", [](PakImage* i) { PutU32(&i->bytes, i->directory_offset, 0x7fffffffu); },
     "[WARNING] File System ReadPAK: PAK 'p.pak' lists 2147483647 entries, more than its directory can hold."},
    {"data offset past the end",
     [](PakImage* i) { PutU32(&i->bytes, i->field_positions[1], static_cast<uint32_t>(i->bytes.size() + 1)); },
     "[WARNING] File System ReadPAK: PAK 'p.pak' has an entry 'b.txt' whose data lies outside the file."},
    {"data size past the end",
     [](PakImage* i) { PutU32(&i->bytes, i->field_positions[1] + 4, static_cast<uint32_t>(i->bytes.size())); },
     "[WARNING] File System ReadPAK: PAK 'p.pak' has an entry 'b.txt' whose data lies outside the file."},
    {"offset and size that wrap around in 32 bits",
     [](PakImage* i) {
         PutU32(&i->bytes, i->field_positions[0], 0xfffffff0u);
         PutU32(&i->bytes, i->field_positions[0] + 4, 0x20u);
     },
     "[WARNING] File System ReadPAK: PAK 'p.pak' has an entry 'a.txt' whose data lies outside the file."},
    {"name too long",
     [](PakImage* i) { *i = WritePak({{"a.txt", "packed a"}, {std::string(511, 'b'), "packed b"}}); },
     kTooLongName},
};

PakImage GoodImage() { return WritePak({{"a.txt", "packed a"}, {"b.txt", "packed b"}}); }

TEST_F(PakReaderTest, DamagedPackagesAreRefused) {
    for (const Damage& damage : kDamages) {
        PakImage image = GoodImage();
        damage.apply(&image);
        BytesFile file(image.bytes);
        DRFileSystem::PAKPackage package;
        LogCapture log;
        EXPECT_FALSE(DRFileSystem::ReadPAK("p.pak", &file, &package)) << damage.what;
        EXPECT_EQ(1, log.Count("Opening PAK 'p.pak'...")) << damage.what;
        const std::vector<std::string> complaints = log.ReaderComplaints();
        if (damage.complaint) {
            ASSERT_EQ(1u, complaints.size()) << damage.what;
            EXPECT_EQ(damage.complaint, complaints[0]) << damage.what;
        } else {
            EXPECT_TRUE(complaints.empty()) << damage.what << ": " << (complaints.empty() ? "" : complaints[0]);
        }
    }
}

TEST_F(PakReaderTest, CountOfZeroOrLessGivesAnEmptyPackage) {
    const uint32_t counts[] = {0u, 0xffffffffu, 0x80000000u};
    for (uint32_t count : counts) {
        PakImage image = GoodImage();
        PutU32(&image.bytes, image.directory_offset, count);
        BytesFile file(image.bytes);
        DRFileSystem::PAKPackage package;
        EXPECT_TRUE(DRFileSystem::ReadPAK("p.pak", &file, &package)) << count;
        EXPECT_EQ(0, package.Count()) << count;
    }
}

TEST_F(PakReaderTest, TheSizeComparedIsTheFilesRealSize) {
    // A file object that claims another size than the bytes present is refused.
    const PakImage image = GoodImage();
    BytesFile file(image.bytes, static_cast<int64_t>(image.bytes.size()) + 1);
    DRFileSystem::PAKPackage package;
    EXPECT_FALSE(DRFileSystem::ReadPAK("p.pak", &file, &package));
}

// The fuzz target's seeds: a few good and damaged packages. Written to the directory
// named by PAK_SEED_DIR when it is set.
TEST_F(PakReaderTest, FuzzSeedsReadAsIntended) {
    struct Seed {
        const char* file_name;
        PakImage image;
        bool readable;
    };
    std::vector<Seed> seeds;
    seeds.push_back({"two_entries.pak", GoodImage(), true});
    seeds.push_back({"nested.pak",
                     WritePak({{"Stages/A.xml", "<a/>", 1u, 0u},
                               {"stages/old/b.xml", "<b/>", 2u, 3u},
                               {"stages2/c.xml", "<c/>"},
                               {"STAGES/a.XML", "dup"}}),
                     true});
    seeds.push_back({"empty.pak", WritePak({}), true});
    PakImage bad_offset = GoodImage();
    PutU32(&bad_offset.bytes, bad_offset.field_positions[1], 0x7fffffffu);
    seeds.push_back({"bad_offset.pak", bad_offset, false});
    PakImage bad_count = GoodImage();
    PutU32(&bad_count.bytes, bad_count.directory_offset, 3u);
    seeds.push_back({"bad_count.pak", bad_count, false});

    const char* directory = getenv("PAK_SEED_DIR");
    for (const Seed& seed : seeds) {
        BytesFile file(seed.image.bytes);
        DRFileSystem::PAKPackage package;
        LogCapture log;
        EXPECT_EQ(seed.readable, DRFileSystem::ReadPAK("p.pak", &file, &package)) << seed.file_name;
        if (directory) WriteNative(std::string(directory) + "/" + seed.file_name, seed.image.bytes);
    }
}

// ---- Packages in the native file system ----

class PakSystemTest : public fs_test::FileSystemTest {
protected:
    void WritePackage(const std::string& name, const std::vector<PakItem>& items) {
        WriteNative(res + "/" + name, WritePak(items).bytes);
    }

    // Puts a new file in the package's place; handles open on the old one keep reading it.
    void ReplacePackage(const std::string& name, const std::vector<PakItem>& items) {
        const std::string fresh = res + "/" + name + ".new";
        WriteNative(fresh, WritePak(items).bytes);
        ASSERT_EQ(0, rename(fresh.c_str(), (res + "/" + name).c_str()));
    }

    DRFileSystem::POSIXSystem* Native() { return static_cast<DRFileSystem::POSIXSystem*>(DRI_FileSystems[0]); }

    // The package listing of the native system, whatever the platform adds to it.
    std::vector<std::string> ListPackage(const char* virtual_directory, const std::string& native_directory,
                                         const char* wildcards, bool recursive) {
        Array<String> pieces;
        EXPECT_TRUE(DRI_SplitWildcards(wildcards, &pieces));
        Array<String> results;
        Native()->POSIXSystem::FindFiles(0, virtual_directory, native_directory.c_str(), pieces, recursive, &results);
        std::vector<std::string> texts;
        for (const String& text : results) texts.push_back(text.c_str());
        std::sort(texts.begin(), texts.end());
        return texts;
    }
};

TEST_F(PakSystemTest, LookupsFindEntriesByFoldedNameAndFallBackToLooseFiles) {
    WritePackage("data.pak", {{"a.xml", "packed a"},
                              {"Stages/A.xml", "packed stage"},
                              {"Data/A.txt", "first"},
                              {"data/a.TXT", "second"},
                              {"inner.pak", "not a package"}});
    fs_test::MakeDirectories(res + "/data");
    WriteNative(res + "/data/loose.xml", "loose");
    WriteNative(res + "/data/a.xml", "loose a");
    WriteNative(res + "/top.xml", "top");
    WriteNative(res + "/data/inner.pak", "inner on disk");

    struct Case {
        const char* path;
        const char* content;  // "<null>" when it does not open
        bool exists;
    };
    const Case cases[] = {
        {"res://data/a.xml", "packed a", true},              // the package comes before the disk
        {"res://data/stages/a.xml", "packed stage", true},   // names are folded
        {"res://data/STAGES/A.XML", "packed stage", true},
        {"res://data/data/a.txt", "first", true},            // the first of two equal names
        {"res://data/loose.xml", "loose", true},             // not in the package: the disk
        {"res://data/missing.xml", "<null>", false},
        {"res://top.xml", "top", true},                      // directly below the base: never a package
        {"res://data.pak", nullptr, true},                   // the package itself is a plain file
        {"res://data/inner.pak", "inner on disk", true},     // packages hold no packages
        {"res://Data/a.xml", "<null>", false},               // the package's own name is not folded
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.exists, DR_FileSystem_FileExists(c.path)) << c.path;
        if (c.content) {
            EXPECT_EQ(c.content, ReadVirtual(c.path)) << c.path;
        }
    }
    EXPECT_EQ(ReadNative(res + "/data.pak"), ReadVirtual("res://data.pak"));
}

TEST_F(PakSystemTest, FileInformationOfAnEntry) {
    WritePackage("data.pak", {{"a.xml", "12345", 1234567u, 9u}});
    dr_file_info_t info;
    info.size = -1;
    info.status_change_time = 11;
    info.modification_time = -1;
    info.access_time = 33;
    ASSERT_TRUE(DR_FileSystem_GetFileInfo("res://data/A.xml", &info));
    EXPECT_EQ(5, info.size);
    EXPECT_EQ(1234567, info.modification_time);
    // The other fields are left as they were.
    EXPECT_EQ(11, info.status_change_time);
    EXPECT_EQ(33, info.access_time);
    EXPECT_FALSE(DR_FileSystem_GetFileInfo("res://data/b.xml", &info));
}

TEST_F(PakSystemTest, AnEntryReadsLikeAFileOfItsOwn) {
    WritePackage("data.pak", {{"first.bin", "AAAA"}, {"text.txt", "0123456789"}, {"last.bin", "ZZZZ"}});
    dr_file_t* file = DR_FileSystem_OpenFile("res://data/text.txt", "rb");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(10, file->size);
    EXPECT_EQ(DRI_FILE_FLAG_PACKAGE_ENTRY, file->file->flags);
    EXPECT_FALSE(file->file->writable);
    EXPECT_EQ(0, DR_FileSystem_GetFilePosition(file));

    char buffer[32] = {};
    // A read asking for more stops at the entry's end, not at the next entry's bytes.
    EXPECT_EQ(10u, DR_FileSystem_ReadFile(buffer, sizeof(buffer), file));
    EXPECT_EQ("0123456789", std::string(buffer, 10));
    EXPECT_EQ(0u, DR_FileSystem_ReadFile(buffer, sizeof(buffer), file));

    struct Move {
        int32_t offset;
        int origin;
        int result;
        int64_t position;
        const char* next_bytes;
    };
    const Move moves[] = {
        {0, 2, 0, 10, ""},     // the end of the entry
        {-3, 2, 0, 7, "789"},  // counted back from the entry's end
        {2, 0, 0, 2, "234"},   // from the entry's start
        {1, 1, 0, 6, "6789"},  // from the position after the last read (5)
        {-1, 0, -1, 10, ""},   // before the entry: refused, the position stays
        {-11, 1, -1, 10, ""},
        {5, 2, 0, 15, ""},     // past the end: nothing to read
    };
    for (const Move& m : moves) {
        EXPECT_EQ(m.result, DR_FileSystem_SeekFile(file, m.offset, m.origin)) << m.offset << "/" << m.origin;
        EXPECT_EQ(m.position, DR_FileSystem_GetFilePosition(file)) << m.offset << "/" << m.origin;
        const size_t expected = strlen(m.next_bytes);
        memset(buffer, 0, sizeof(buffer));
        ASSERT_EQ(expected, DR_FileSystem_ReadFile(buffer, expected == 0 ? 1 : expected, file));
        EXPECT_EQ(m.next_bytes, std::string(buffer, expected));
    }
    EXPECT_EQ(0u, DR_FileSystem_WriteFile("x", 1, file));
    EXPECT_EQ(0, DR_FileSystem_FlushFile(file));
    int64_t offset = 100;
    EXPECT_EQ(-1, file->file->GetNativeHandle(&offset));
    EXPECT_EQ(100 + 16 + 4, offset);
    DR_FileSystem_CloseFile(file);
}

TEST_F(PakSystemTest, OpenEntriesReadThroughHandlesOfTheirOwn) {
    WritePackage("data.pak", {{"a.txt", "aaaa"}, {"b.txt", "bbbb"}});
    dr_file_t* a = DR_FileSystem_OpenFile("res://data/a.txt", "r");
    dr_file_t* b = DR_FileSystem_OpenFile("res://data/b.txt", "r");
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    char buffer[2];
    ASSERT_EQ(2u, DR_FileSystem_ReadFile(buffer, 2, a));
    ASSERT_EQ(2u, DR_FileSystem_ReadFile(buffer, 2, b));
    EXPECT_EQ("bb", std::string(buffer, 2));
    ASSERT_EQ(2u, DR_FileSystem_ReadFile(buffer, 2, a));
    EXPECT_EQ("aa", std::string(buffer, 2));
    DR_FileSystem_CloseFile(a);
    // Entries outlive the registry: shutting the file system down closes the packages.
    DRI_ShutdownFileSystem();
    ASSERT_EQ(2u, DR_FileSystem_ReadFile(buffer, 2, b));
    EXPECT_EQ("bb", std::string(buffer, 2));
    DR_FileSystem_CloseFile(b);
    ASSERT_TRUE(DRI_InitFileSystem());
}

// Several threads read entries of one package at once, each with its own position.
struct EntryReaders {
    std::vector<PakItem> items;
    std::atomic<int> finished{0};
    std::atomic<int> wrong{0};
};

void ReadEveryEntry(void* data) {
    EntryReaders* readers = static_cast<EntryReaders*>(data);
    for (int round = 0; round < 10; round++) {
        for (const PakItem& item : readers->items) {
            dr_file_t* file = DR_FileSystem_OpenFile(("res://data/" + item.name).c_str(), "rb");
            if (!file) {
                readers->wrong++;
                continue;
            }
            std::string content;
            char chunk[61];
            while (size_t got = DR_FileSystem_ReadFile(chunk, sizeof(chunk), file)) content.append(chunk, got);
            if (content != item.data) readers->wrong++;
            DR_FileSystem_CloseFile(file);
        }
    }
    readers->finished++;
}

TEST_F(PakSystemTest, EntriesOfOnePackageReadFromSeveralThreadsAtOnce) {
    EntryReaders readers;
    for (int i = 0; i < 48; i++) {
        readers.items.push_back({"e" + std::to_string(i) + ".txt",
                                 std::string(static_cast<size_t>(50 + i * 97), static_cast<char>('a' + i % 26)) +
                                     std::to_string(i)});
    }
    WritePackage("data.pak", readers.items);
    const int kThreads = 4;
    for (int t = 0; t < kThreads; t++) {
        ASSERT_NE(0, DR_Threading_CreateThread(("pak reader " + std::to_string(t)).c_str(), ReadEveryEntry, &readers, 0));
    }
    for (int waited = 0; readers.finished < kThreads && waited < 60000; waited += 5) DR_Threading_Sleep(5);
    ASSERT_EQ(kThreads, readers.finished.load());
    EXPECT_EQ(0, readers.wrong.load());
}

TEST_F(PakSystemTest, OnlyReadsLookInsidePackages) {
    // The documents scheme takes packages too; a write there goes to the disk, and reads
    // keep finding the package's entry first.
    fs_test::MakeDirectories(user + "/documents/notes");
    WriteNative(user + "/documents/notes.pak", WritePak({{"n.txt", "packed note"}}).bytes);
    EXPECT_EQ("packed note", ReadVirtual("docs://notes/n.txt"));
    EXPECT_TRUE(fs_test::WriteVirtual("docs://notes/n.txt", "written"));
    EXPECT_EQ("written", ReadNative(user + "/documents/notes/n.txt"));
    EXPECT_EQ("packed note", ReadVirtual("docs://notes/n.txt"));
}

TEST_F(PakSystemTest, SchemesWithoutPackagesNeverConsultThem) {
    fs_test::MakeDirectories(user + "/logs");
    WriteNative(user + "/logs/old.pak", WritePak({{"run.txt", "packed"}}).bytes);
    WriteNative(user + "/old.pak", WritePak({{"x.txt", "packed"}}).bytes);
    LogCapture log;
    EXPECT_FALSE(DR_FileSystem_FileExists("logs://old/run.txt"));
    EXPECT_EQ("<null>", ReadVirtual("user://old/x.txt"));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PakSystemTest, RelativePathsReachEntriesThroughTheSearchPaths) {
    WritePackage("data-hd.pak", {{"gfx/Logo.png", "hd logo"}});
    fs_test::MakeDirectories(res + "/data/gfx");
    WriteNative(res + "/data/gfx/logo.png", "sd logo");
    DR_FileSystem_AddSearchPath("res://data", true);
    EXPECT_EQ("sd logo", ReadVirtual("gfx/logo.png"));
    DR_FileSystem_AddSearchPath("res://data-hd", true);
    EXPECT_TRUE(DR_FileSystem_FileExists("gfx/logo.png"));
    EXPECT_EQ("hd logo", ReadVirtual("gfx/logo.png"));
    EXPECT_EQ("hd logo", ReadVirtual("gfx/LOGO.png"));
    dr_file_info_t info = {};
    ASSERT_TRUE(DR_FileSystem_GetFileInfo("gfx/logo.png", &info));
    EXPECT_EQ(7, info.size);
    EXPECT_STREQ("res://data-hd/gfx/logo.png", DRI_GetPath("gfx/logo.png", true));
}

TEST_F(PakSystemTest, Listing) {
    WritePackage("data.pak", {{"stages/a.xml", "a"},
                              {"stages/old/b.xml", "b"},
                              {"stages/Old/Deep/C.XML", "c"},
                              {"stages/readme.txt", "r"},
                              {"stages2/d.xml", "d"},
                              {"top.xml", "t"},
                              {"Data/A.txt", "1"},
                              {"data/a.TXT", "2"}});
    const std::string stages = res + "/data/stages";
    struct Case {
        const char* virtual_directory;
        std::string native_directory;
        const char* wildcards;
        bool recursive;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"res://data/stages/", stages, "*.xml", false, {"res://data/stages/a.xml"}},
        {"res://data/stages/",
         stages,
         "*.xml",
         true,
         {"res://data/stages/a.xml", "res://data/stages/old/b.xml"}},
        {"res://data/stages/",
         stages,
         "*",
         true,
         {"res://data/stages/Old/Deep/C.XML", "res://data/stages/a.xml", "res://data/stages/old/b.xml",
          "res://data/stages/readme.txt"}},
        {"res://data/stages/", stages, "*.XML;*.txt", true, {"res://data/stages/Old/Deep/C.XML",
                                                             "res://data/stages/readme.txt"}},
        {"res://data/stages/", stages, "old/*", true, {"res://data/stages/old/b.xml"}},
        // Relative directories list entry names as they are.
        {"stages/", stages, "*.xml", false, {"stages/a.xml"}},
        // The package's own top lists nothing.
        {"res://data/", res + "/data", "*", true, {}},
        // The directory is folded; the results keep the entries' letters.
        {"res://data/DATA/", res + "/data/DATA", "*", false, {"res://data/Data/A.txt"}},
        {"res://data/nothing/", res + "/data/nothing", "*", true, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, ListPackage(c.virtual_directory, c.native_directory, c.wildcards, c.recursive))
            << c.virtual_directory << " " << c.wildcards << (c.recursive ? " recursive" : "");
    }
}

TEST_F(PakSystemTest, DamagedPackagesLeaveTheLooseFilesInUse) {
    fs_test::MakeDirectories(res + "/data");
    WriteNative(res + "/data/a.txt", "loose a");
    for (const Damage& damage : kDamages) {
        PakImage image = GoodImage();
        damage.apply(&image);
        WriteNative(res + "/data.pak", image.bytes);
        LogCapture log;
        EXPECT_EQ("loose a", ReadVirtual("res://data/a.txt")) << damage.what;
        EXPECT_FALSE(DR_FileSystem_FileExists("res://data/b.txt")) << damage.what;
        // Nothing is remembered: each request reads the package again.
        const std::string opening = "Opening PAK '" + res + "/data.pak'...";
        EXPECT_EQ(2, log.Count(opening)) << damage.what;
    }
    // Once repaired, the package is used.
    WriteNative(res + "/data.pak", GoodImage().bytes);
    EXPECT_EQ("packed a", ReadVirtual("res://data/a.txt"));
    EXPECT_EQ("packed b", ReadVirtual("res://data/b.txt"));
}

TEST_F(PakSystemTest, APackageIsReadOnceAndKept) {
    WritePackage("data.pak", {{"a.txt", "packed a"}});
    LogCapture log;
    const std::string opening = "Opening PAK '" + res + "/data.pak'...";
    EXPECT_EQ("packed a", ReadVirtual("res://data/a.txt"));
    EXPECT_TRUE(DR_FileSystem_FileExists("res://data/a.txt"));
    EXPECT_FALSE(DR_FileSystem_FileExists("res://data/b.txt"));
    EXPECT_EQ(1, log.Count(opening));
    // A package replaced while registered is not read again.
    ReplacePackage("data.pak", {{"b.txt", "new b"}});
    EXPECT_TRUE(DR_FileSystem_FileExists("res://data/a.txt"));
    EXPECT_FALSE(DR_FileSystem_FileExists("res://data/b.txt"));
    EXPECT_EQ(1, log.Count(opening));
}

TEST_F(PakSystemTest, AnEmptyPackageIsKeptAndAnswersEveryLookupAsAbsent) {
    WritePackage("data.pak", {});
    fs_test::MakeDirectories(res + "/data");
    WriteNative(res + "/data/a.txt", "loose a");
    LogCapture log;
    EXPECT_EQ("loose a", ReadVirtual("res://data/a.txt"));
    EXPECT_EQ("loose a", ReadVirtual("res://data/a.txt"));
    EXPECT_EQ(1, log.Count("Opening PAK '" + res + "/data.pak'..."));
}

TEST_F(PakSystemTest, AMissingPackageFileIsLookedForAgainEachTime) {
    fs_test::MakeDirectories(res + "/data");
    WriteNative(res + "/data/a.txt", "loose a");
    LogCapture log;
    EXPECT_EQ("loose a", ReadVirtual("res://data/a.txt"));
    EXPECT_TRUE(log.Lines().empty());
    WritePackage("data.pak", {{"a.txt", "packed a"}});
    EXPECT_EQ("packed a", ReadVirtual("res://data/a.txt"));
}

TEST_F(PakSystemTest, PackagePathAndEntryNameOfNativePaths) {
    struct Case {
        std::string native_path;
        std::string package_path;
        std::string entry_name;
    };
    const Case cases[] = {
        {res + "/data/stages/a.xml", res + "/data.pak", "stages/a.xml"},
        {res + "/data/Stages/A.xml", res + "/data.pak", "stages/a.xml"},
        {res + "/d/x", res + "/d.pak", "x"},
        {res + "/data/stages", res + "/data.pak", "stages"},
        {res + "/top.xml", "", ""},
        {res + "/data", "", ""},
        {res, "", ""},
        {res + "x/data/a.xml", "", ""},  // a sibling of the base, not below it
        {"/elsewhere/data/a.xml", "", ""},
    };
    for (const Case& c : cases) {
        const String package_path = Native()->GetPackagePath(0, c.native_path.c_str());
        EXPECT_EQ(c.package_path, package_path.c_str()) << c.native_path;
        if (!c.package_path.empty()) {
            EXPECT_EQ(c.entry_name,
                      DRFileSystem::PAKSystem::GetEntryName(package_path.c_str(), c.native_path.c_str()).c_str())
                << c.native_path;
        }
    }
}

TEST_F(PakSystemTest, MountingReadsAPackageNowAndUnmountingForgetsIt) {
    WritePackage("data-hd.pak", {{"a.txt", "first"}});
    LogCapture log;
    const std::string opening = "Opening PAK '" + res + "/data-hd.pak'...";
    EXPECT_TRUE(DRI_MountPackage("data-hd"));
    EXPECT_TRUE(DRI_MountPackage("data-hd"));
    EXPECT_EQ(1, log.Count(opening));
    EXPECT_EQ("first", ReadVirtual("res://data-hd/a.txt"));
    EXPECT_EQ(1, log.Count(opening));

    dr_file_t* open_entry = DR_FileSystem_OpenFile("res://data-hd/a.txt", "r");
    ASSERT_NE(nullptr, open_entry);
    ReplacePackage("data-hd.pak", {{"b.txt", "second"}});
    // The registered directory stays until the package is unmounted.
    EXPECT_TRUE(DR_FileSystem_FileExists("res://data-hd/a.txt"));
    EXPECT_FALSE(DR_FileSystem_FileExists("res://data-hd/b.txt"));
    EXPECT_TRUE(DRI_UnmountPackage("data-hd"));
    EXPECT_FALSE(DRI_UnmountPackage("data-hd"));
    EXPECT_EQ("second", ReadVirtual("res://data-hd/b.txt"));
    EXPECT_FALSE(DR_FileSystem_FileExists("res://data-hd/a.txt"));
    EXPECT_EQ(2, log.Count(opening));
    // An entry opened before keeps reading its own handle.
    char buffer[8] = {};
    ASSERT_EQ(5u, DR_FileSystem_ReadFile(buffer, sizeof(buffer), open_entry));
    EXPECT_EQ("first", std::string(buffer, 5));
    DR_FileSystem_CloseFile(open_entry);

    const char* refused[] = {"missing", "", "../up", "a//b", nullptr};
    for (const char* name : refused) EXPECT_FALSE(DRI_MountPackage(name)) << (name ? name : "null");
    WriteNative(res + "/broken.pak", "PAK");
    EXPECT_FALSE(DRI_MountPackage("broken"));
}

}  // namespace
