// DR_CopyFile on the real file system: whole files of any size are copied, and a copy that
// cannot be made is reported and leaves the destination as it was.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/data/file_system_test_support.h"

namespace {

using fs_test::ReadNative;
using fs_test::WriteNative;
using test_support::CountTexts;

class CopyFileTest : public fs_test::FileSystemTest {};

TEST_F(CopyFileTest, CopiesWholeFilesOfAnySize) {
    for (size_t size : {0u, 1u, 4095u, 4096u, 4097u, 20000u}) {
        SCOPED_TRACE(size);
        std::string content(size, '\0');
        for (size_t i = 0; i < size; i++) content[i] = static_cast<char>(i * 7 + size);
        WriteNative(user + "/source.bin", content);
        WriteNative(user + "/target.bin", "older and longer content than some sources");
        EXPECT_TRUE(dr->fs->DR_CopyFile("user://source.bin", "user://target.bin"));
        EXPECT_EQ(content, ReadNative(user + "/target.bin"));
    }
}

TEST_F(CopyFileTest, TheSaveMountWritesTheCopyAtUnmount) {
    fs_test::MakeDirectories(user + "/save");
    WriteNative(user + "/save/a.xml", "backup");
    WriteNative(user + "/save/b.xml", "damaged");
    ASSERT_TRUE(DR_FileSystem_Mount("save", 0));
    EXPECT_TRUE(dr->fs->DR_CopyFile("save://a.xml", "save://b.xml"));
    EXPECT_EQ("damaged", ReadNative(user + "/save/b.xml"));
    DR_FileSystem_Unmount("save");
    EXPECT_EQ("backup", ReadNative(user + "/save/b.xml"));
}

struct FailedCopy {
    const char* name;
    const char* source;
    const char* destination;
    const char* message;
};

TEST_F(CopyFileTest, AFailedCopyIsReportedAndKeepsTheDestination) {
    WriteNative(user + "/source.bin", std::string(100000, 'n'));
    WriteNative(res + "/kept.bin", "resource");
    const FailedCopy cases[] = {
        {"missing source", "user://missing.bin", "user://target.bin",
         "DR_CopyFile: Unable to open file 'user://missing.bin' for reading."},
        {"read-only destination", "user://source.bin", "res://kept.bin",
         "DR_CopyFile: Unable to open file 'res://kept.bin' for writing."},
        {"full disk", "user://source.bin", "user://target.bin",
         "DR_CopyFile: Unable to copy 'user://source.bin' to 'user://target.bin'."},
    };
    for (const FailedCopy& row : cases) {
        SCOPED_TRACE(row.name);
        WriteNative(user + "/target.bin", "previous");
        test_support::ClearMessages();
        bool copied;
        {
            // Room for the old target's size only.
            fs_test::FileSizeLimit limit(4096);
            copied = dr->fs->DR_CopyFile(row.source, row.destination);
        }
        EXPECT_FALSE(copied);
        EXPECT_EQ(1, CountTexts(row.message));
        EXPECT_EQ("previous", ReadNative(user + "/target.bin"));
        EXPECT_EQ("resource", ReadNative(res + "/kept.bin"));
    }
}

}  // namespace
