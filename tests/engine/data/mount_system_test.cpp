// Tests of the save mount: writes stay in memory until unmount, reach the disk whole,
// and a failed write leaves the old save file intact.
#include "engine/data/mount_system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <dirent.h>

#include <string>
#include <vector>

#include "tests/engine/data/file_system_test_support.h"

namespace {

using fs_test::Exists;
using fs_test::ReadNative;
using fs_test::ReadVirtual;
using fs_test::WriteNative;
using fs_test::WriteVirtual;

class SaveMountTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        ASSERT_TRUE(DR_FileSystem_Mount("save", 0));
        save = user + "/save";
    }

    DRFileSystem::MountSystem* Mount() {
        return static_cast<DRFileSystem::MountSystem*>(DRI_FileSystems[DRI_SCHEME_SAVE]);
    }

    std::vector<std::string> SaveDirectoryNames() {
        std::vector<std::string> names;
        DIR* directory = opendir(save.c_str());
        if (!directory) return names;
        while (struct dirent* entry = readdir(directory)) {
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        }
        closedir(directory);
        return names;
    }

    std::string save;
};

TEST_F(SaveMountTest, DataReachesTheDiskOnlyAtUnmount) {
    WriteNative(save + "/p.xml", "old profile");
    dr_file_t* file = DR_FileSystem_OpenFile("save://p.xml", "w");
    ASSERT_NE(nullptr, file);
    // Opening for writing leaves the disk alone.
    EXPECT_EQ("old profile", ReadNative(save + "/p.xml"));
    EXPECT_EQ(11u, DR_FileSystem_WriteFile("new profile", 11, file));
    DR_FileSystem_CloseFile(file);
    EXPECT_EQ("old profile", ReadNative(save + "/p.xml"));
    // Reads see the disk until then.
    EXPECT_EQ("old profile", ReadVirtual("save://p.xml"));
    EXPECT_EQ(1, Mount()->PendingCount());

    DR_FileSystem_Unmount("save");
    EXPECT_EQ("new profile", ReadNative(save + "/p.xml"));
    EXPECT_EQ(0, Mount()->PendingCount());
    EXPECT_EQ((std::vector<std::string>{"p.xml"}), SaveDirectoryNames());
}

TEST_F(SaveMountTest, NotMountedMeansNothingWorks) {
    DR_FileSystem_Unmount("save");
    WriteNative(save + "/p.xml", "x");
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("save://p.xml", "r"));
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("save://p.xml", "w"));
    EXPECT_FALSE(DR_FileSystem_FileExists("save://p.xml"));
    EXPECT_FALSE(DR_FileSystem_DeleteFile("save://p.xml"));
    EXPECT_FALSE(DR_FileSystem_CreateDirectory("save://sub"));
    EXPECT_EQ("x", ReadNative(save + "/p.xml"));
}

TEST_F(SaveMountTest, AppendContinuesThePendingContent) {
    WriteNative(save + "/log.txt", "disk;");
    ASSERT_TRUE(WriteVirtual("save://log.txt", "one;", "a"));
    ASSERT_TRUE(WriteVirtual("save://log.txt", "two;", "a"));
    EXPECT_EQ("disk;", ReadNative(save + "/log.txt"));
    DR_FileSystem_Unmount("save");
    EXPECT_EQ("disk;one;two;", ReadNative(save + "/log.txt"));
}

TEST_F(SaveMountTest, TheLastWriteOfAPathWins) {
    ASSERT_TRUE(WriteVirtual("save://p.xml", "first"));
    ASSERT_TRUE(WriteVirtual("save://p.xml", "second"));
    EXPECT_EQ(1, Mount()->PendingCount());
    DR_FileSystem_Unmount("save");
    EXPECT_EQ("second", ReadNative(save + "/p.xml"));
}

TEST_F(SaveMountTest, DeletingAPendingFileHolds) {
    ASSERT_TRUE(WriteVirtual("save://gone.xml", "data"));
    EXPECT_TRUE(DR_FileSystem_DeleteFile("save://gone.xml"));
    DR_FileSystem_Unmount("save");
    EXPECT_FALSE(Exists(save + "/gone.xml"));
}

TEST_F(SaveMountTest, MissingDirectoryFailsAtOpen) {
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("save://nodir/p.xml", "w"));
    ASSERT_TRUE(DR_FileSystem_CreateDirectory("save://dir"));
    EXPECT_TRUE(WriteVirtual("save://dir/p.xml", "p"));
    DR_FileSystem_Unmount("save");
    EXPECT_EQ("p", ReadNative(save + "/dir/p.xml"));
}

TEST_F(SaveMountTest, FailedWriteLeavesTheOldFileIntact) {
    WriteNative(save + "/p.xml", "old profile");
    std::string big(64 * 1024, 'n');
    ASSERT_TRUE(WriteVirtual("save://p.xml", big));

    // Files may not grow past 1 KiB while unmounting: the new content cannot be written.
    struct rlimit saved_limit;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved_limit));
    struct rlimit small_limit = saved_limit;
    small_limit.rlim_cur = 1024;
    void (*saved_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small_limit));
    bool written = Mount()->Unmount(DRI_SCHEME_SAVE);
    setrlimit(RLIMIT_FSIZE, &saved_limit);
    signal(SIGXFSZ, saved_handler);

    EXPECT_FALSE(written);
    EXPECT_EQ("old profile", ReadNative(save + "/p.xml"));
    // No half-written file is left beside it, and the data is still pending.
    EXPECT_EQ((std::vector<std::string>{"p.xml"}), SaveDirectoryNames());
    EXPECT_EQ(1, Mount()->PendingCount());

    // Shutdown tries again and, with room on the disk, saves it.
    DRI_ShutdownFileSystem();
    EXPECT_EQ(big, ReadNative(save + "/p.xml"));
}

TEST_F(SaveMountTest, ShutdownWritesPendingFiles) {
    ASSERT_TRUE(WriteVirtual("save://a.xml", "a"));
    ASSERT_TRUE(WriteVirtual("save://b.xml", "b"));
    DRI_ShutdownFileSystem();
    EXPECT_EQ("a", ReadNative(save + "/a.xml"));
    EXPECT_EQ("b", ReadNative(save + "/b.xml"));
}

TEST_F(SaveMountTest, OpenFilesAreNotCommittedHalfWritten) {
    WriteNative(save + "/p.xml", "old");
    dr_file_t* file = DR_FileSystem_OpenFile("save://p.xml", "w");
    ASSERT_NE(nullptr, file);
    DR_FileSystem_WriteFile("half", 4, file);
    EXPECT_FALSE(Mount()->Unmount(DRI_SCHEME_SAVE));
    EXPECT_EQ("old", ReadNative(save + "/p.xml"));
    DR_FileSystem_WriteFile(" done", 5, file);
    DR_FileSystem_CloseFile(file);
    ASSERT_TRUE(DR_FileSystem_Mount("save", 0));
    DR_FileSystem_Unmount("save");
    EXPECT_EQ("half done", ReadNative(save + "/p.xml"));
}

TEST_F(SaveMountTest, ReplacedFileKeepsItsPermissions) {
    WriteNative(save + "/p.xml", "old");
    ASSERT_EQ(0, chmod((save + "/p.xml").c_str(), 0640));
    ASSERT_TRUE(WriteVirtual("save://p.xml", "new"));
    DR_FileSystem_Unmount("save");
    struct stat status;
    ASSERT_EQ(0, stat((save + "/p.xml").c_str(), &status));
    EXPECT_EQ(0640u, status.st_mode & 0777);
}

}  // namespace
