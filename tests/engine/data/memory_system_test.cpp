// Tests of files held in memory: the growth of their buffers, seeking, reopening, and
// the "mem://" scheme's one-opener rule.
#include "engine/data/memory_system.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/data/file_system_test_support.h"

namespace {

using DRFileSystem::MemoryFile;
using fs_test::CountReports;
using fs_test::ReadVirtual;
using fs_test::WriteVirtual;

TEST(MemoryFileTest, GrowthRule) {
    struct Case {
        int64_t needed;
        int64_t capacity;
    };
    const Case cases[] = {{0, 256}, {1, 256}, {255, 256}, {256, 256}, {257, 512}, {300, 512}, {512, 512}, {513, 768}};
    for (const Case& c : cases) EXPECT_EQ(c.capacity, MemoryFile::GrowthCapacity(c.needed)) << c.needed;
}

TEST(MemoryFileTest, CapacityGrowsInSteps) {
    MemoryFile file(DRI_SCHEME_MEM, true);
    std::string bytes(513, 'x');
    EXPECT_EQ(300u, file.Write(bytes.data(), 300));
    EXPECT_EQ(512, file.Capacity());
    EXPECT_EQ(300, file.GetSize());
    EXPECT_EQ(212u, file.Write(bytes.data(), 212));
    EXPECT_EQ(512, file.Capacity());
    EXPECT_EQ(1u, file.Write(bytes.data(), 1));
    EXPECT_EQ(768, file.Capacity());
    EXPECT_EQ(513, file.GetSize());
}

TEST(MemoryFileTest, ContentSurvivesGrowth) {
    MemoryFile file(DRI_SCHEME_MEM, true);
    std::string expected;
    for (int i = 0; i < 1000; i++) {
        char byte = static_cast<char>('a' + i % 26);
        ASSERT_EQ(1u, file.Write(&byte, 1));
        expected += byte;
    }
    ASSERT_EQ(1000, file.GetSize());
    EXPECT_EQ(expected, std::string(reinterpret_cast<const char*>(file.GetData()), 1000));
}

TEST(MemoryFileTest, SeekRules) {
    MemoryFile file(DRI_SCHEME_MEM, true);
    file.Write("0123456789", 10);
    struct Case {
        int32_t offset;
        int origin;
        int64_t position;
    };
    const Case cases[] = {
        {3, 0, 3},  {2, 1, 5},   {-1, 2, 9}, {-1, 0, 10}, {11, 0, 10},
        {0, 0, 0},  {-1, 1, 10}, {0, 2, 10}, {5, 2, 10},
    };
    for (const Case& c : cases) {
        file.Seek(c.offset, c.origin);
        EXPECT_EQ(c.position, file.GetPosition()) << c.offset << "/" << c.origin;
    }
    file.Seek(4, 0);
    EXPECT_EQ(-1, file.Seek(1, 7));
    EXPECT_EQ(4, file.GetPosition());
}

TEST(MemoryFileTest, ReadStopsAtTheEnd) {
    MemoryFile file(DRI_SCHEME_MEM, true);
    file.Write("abcdef", 6);
    file.Seek(4, 0);
    char buffer[8] = {};
    EXPECT_EQ(2u, file.Read(buffer, 8));
    EXPECT_EQ("ef", std::string(buffer, 2));
    EXPECT_EQ(0u, file.Read(buffer, 8));
}

TEST(MemoryFileTest, WritesInTheMiddleOverwrite) {
    MemoryFile file(DRI_SCHEME_MEM, true);
    file.Write("abcdef", 6);
    file.Seek(2, 0);
    file.Write("XY", 2);
    EXPECT_EQ(6, file.GetSize());
    EXPECT_EQ("abXYef", std::string(reinterpret_cast<const char*>(file.GetData()), 6));
}

TEST(MemoryFileTest, ReopenForEachKind) {
    MemoryFile file(DRI_SCHEME_MEM, true);
    file.Write("abc", 3);
    file.Reopen(DRI_SCHEME_MEM, DRI_FILE_KIND_READ);
    EXPECT_EQ(3, file.size);
    EXPECT_EQ(0, file.GetPosition());
    EXPECT_FALSE(file.writable);
    EXPECT_EQ(0u, file.Write("x", 1));
    file.Reopen(DRI_SCHEME_MEM, DRI_FILE_KIND_APPEND);
    EXPECT_EQ(3, file.GetPosition());
    EXPECT_TRUE(file.writable);
    file.Write("d", 1);
    EXPECT_EQ(4, file.GetSize());
    file.Reopen(DRI_SCHEME_MEM, DRI_FILE_KIND_WRITE);
    EXPECT_EQ(0, file.GetSize());
    EXPECT_EQ(0, file.size);
}

TEST(MemoryFileTest, SetDataAndLoadFromFile) {
    MemoryFile source(DRI_SCHEME_MEM, true);
    ASSERT_TRUE(source.SetData("hello", 5, true));
    EXPECT_EQ(0, source.GetPosition());
    EXPECT_EQ(256, source.Capacity());
    MemoryFile copy(DRI_SCHEME_MEM, true);
    ASSERT_TRUE(copy.LoadFromFile(&source, false));
    EXPECT_EQ(5, copy.GetSize());
    EXPECT_EQ(5, copy.GetPosition());
    EXPECT_EQ("hello", std::string(reinterpret_cast<const char*>(copy.GetData()), 5));
    // A source that gives fewer bytes than its size does not load.
    source.Seek(3, 0);
    MemoryFile short_copy(DRI_SCHEME_MEM, true);
    EXPECT_FALSE(short_copy.LoadFromFile(&source, true));
    ASSERT_TRUE(copy.SetData(nullptr, 10, false));
    EXPECT_EQ(0, copy.GetSize());
}

class MemorySchemeTest : public fs_test::FileSystemTest {};

TEST_F(MemorySchemeTest, WriteCloseReadBack) {
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("mem://a.bin", "r"));
    ASSERT_TRUE(WriteVirtual("mem://a.bin", "bytes"));
    EXPECT_TRUE(DR_FileSystem_FileExists("mem://a.bin"));
    EXPECT_EQ("bytes", ReadVirtual("mem://a.bin"));
    ASSERT_TRUE(WriteVirtual("mem://a.bin", "+more", "a"));
    EXPECT_EQ("bytes+more", ReadVirtual("mem://a.bin"));
    ASSERT_TRUE(WriteVirtual("mem://a.bin", "new"));
    EXPECT_EQ("new", ReadVirtual("mem://a.bin"));
}

TEST_F(MemorySchemeTest, OneOpenerAtATime) {
    dr_file_t* first = DR_FileSystem_OpenFile("mem://a.bin", "w");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("mem://a.bin", "r"));
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("mem://a.bin", "w"));
    DR_FileSystem_CloseFile(first);
    dr_file_t* second = DR_FileSystem_OpenFile("mem://a.bin", "r");
    EXPECT_NE(nullptr, second);
    DR_FileSystem_CloseFile(second);
}

TEST_F(MemorySchemeTest, DeleteWhileOpenKeepsTheOpenerSafe) {
    dr_file_t* file = DR_FileSystem_OpenFile("mem://a.bin", "w");
    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(DR_FileSystem_DeleteFile("mem://a.bin"));
    EXPECT_FALSE(DR_FileSystem_FileExists("mem://a.bin"));
    EXPECT_EQ(3u, DR_FileSystem_WriteFile("abc", 3, file));
    DR_FileSystem_CloseFile(file);
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("mem://a.bin", "r"));
    EXPECT_FALSE(DR_FileSystem_DeleteFile("mem://a.bin"));
}

TEST_F(MemorySchemeTest, ListingAndInformationAreReported) {
    Array<String> pieces;
    Array<String> results;
    DRI_FileSystems[DRI_SCHEME_MEM]->FindFiles(DRI_SCHEME_MEM, "mem://", "", pieces, false, &results);
    dr_file_info_t info{};
    EXPECT_FALSE(DRI_FileSystems[DRI_SCHEME_MEM]->GetFileInfo(DRI_SCHEME_MEM, "a", &info));
    EXPECT_EQ(1, CountReports("File System: FindFiles() is not implemented for files in 'mem://' on MemorySystem."));
    EXPECT_EQ(1, CountReports("File System: GetFileInfo() is not implemented for files in 'mem://' on MemorySystem."));
}

TEST(NameHashTest, HashTable) {
    EXPECT_EQ(0u, DRI_HashName(""));
    EXPECT_EQ(97u, DRI_HashName("a"));
    EXPECT_EQ(97u * 37u + 98u, DRI_HashName("ab"));
    EXPECT_EQ(0xE9u, DRI_HashName("\xe9"));
}

}  // namespace
