// Tests of the save mount: writes stay in memory until unmount, reach the disk whole,
// a failed write leaves the old save file intact, and temporaries left by killed saves go.
#include "engine/data/mount_system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <dirent.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/data/replace_temporaries.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/support/log_capture.h"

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

// A child process that runs until destroyed.
class RunningProcess {
public:
    RunningProcess() {
        int ends[2];
        if (pipe(ends) != 0) return;
        id_ = fork();
        if (id_ == 0) {
            close(ends[1]);
            char byte;
            while (read(ends[0], &byte, 1) < 0) {
            }
            _exit(0);
        }
        close(ends[0]);
        pipe_ = ends[1];
    }
    ~RunningProcess() {
        close(pipe_);
        if (id_ > 0) waitpid(id_, nullptr, 0);
    }
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;
    int Id() const { return id_; }

private:
    int id_ = -1;
    int pipe_ = -1;
};

// The id of a child process that has ended and been collected.
int EndedProcessId() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

std::string Temporary(const std::string& target, int process_id, const std::string& counter = "0") {
    return target + ".tmp-" + std::to_string(process_id) + "-" + counter;
}

// Temporaries and look-alikes in the save area and a folder below it. Which of them a
// cleaning removes, checked after it ran.
class StaleTemporariesTest : public SaveMountTest {
protected:
    struct Entry {
        std::string name;  // below the save folder
        bool removed;
    };

    void SetUp() override {
        SaveMountTest::SetUp();
        fs_test::MakeDirectories(save + "/sub");
        ASSERT_GT(running_.Id(), 0);
        ended_ = EndedProcessId();
        ASSERT_GT(ended_, 0);
        outside_ = root + "/outside.txt";
        WriteNative(outside_, "not ours");
    }

    // Creates the entries: regular files, except the names given as a folder or a link.
    void Create(const std::vector<Entry>& entries) {
        for (const Entry& entry : entries) {
            const std::string path = save + "/" + entry.name;
            if (entry.name.find("folder") != std::string::npos) {
                ASSERT_EQ(0, mkdir(path.c_str(), 0777)) << path;
            } else if (entry.name.find("link") != std::string::npos) {
                ASSERT_EQ(0, symlink(outside_.c_str(), path.c_str())) << path;
            } else {
                WriteNative(path, "partial save");
            }
        }
    }

    void ExpectRemoved(const std::vector<Entry>& entries, const char* when) {
        for (const Entry& entry : entries) {
            struct stat status;
            const bool present = lstat((save + "/" + entry.name).c_str(), &status) == 0;
            EXPECT_EQ(entry.removed, !present) << when << ": " << entry.name;
        }
        EXPECT_EQ("not ours", ReadNative(outside_));
    }

    RunningProcess running_;
    int ended_ = 0;
    std::string outside_;
};

TEST_F(StaleTemporariesTest, TheyGoWhenTheMountOpens) {
    const int own = static_cast<int>(getpid());
    const std::string ended = std::to_string(ended_);
    const std::vector<Entry> entries = {
        {Temporary("p.xml", ended_), true},
        {Temporary("p.xml", ended_, "4294967295"), true},
        {Temporary("sub/q.xml", ended_, "17"), true},
        {Temporary("a.tmp-1-2", ended_), true},
        {Temporary("p.xml", running_.Id()), false},
        {Temporary("sub/q.xml", running_.Id(), "3"), false},
        {Temporary("p.xml", own, "5"), false},
        {"p.xml.tmp-0" + ended + "-1", false},
        {"p.xml.tmp-" + ended + "-01", false},
        {"p.xml.tmp-+" + ended + "-1", false},
        {"p.xml.tmp-" + ended + "-1.bak", false},
        {"p.xml.tmp-" + ended + "-", false},
        {"p.xml.tmp-" + ended, false},
        {"p.xml.tmp-" + ended + "-4294967296", false},
        {"p.xml.tmp-0-1", false},
        {"p.xml.tmp-2147483648-1", false},
        {"p.xml.TMP-" + ended + "-1", false},
        {".tmp-" + ended + "-1", false},
        {Temporary("folder", ended_), false},
        {Temporary("link", ended_), false},
        {"p.xml", false},
    };
    DR_FileSystem_Unmount("save");
    Create(entries);
    test_support::LogCapture log;
    ASSERT_TRUE(DR_FileSystem_Mount("save", 0));
    ExpectRemoved(entries, "at mount");
    EXPECT_EQ(4, log.CountContaining("File System: removed '"));
    EXPECT_EQ(1, log.CountContaining("File System: removed '" + save + "/" + Temporary("p.xml", ended_) +
                           "', left behind by process " + ended + ", which has ended."));
}

TEST_F(StaleTemporariesTest, TheyGoAtTheNextSaveOfTheirFile) {
    // Made while mounted, so only the save itself can remove them.
    const std::vector<Entry> entries = {
        {Temporary("p.xml", ended_), true},
        {Temporary("p.xml", ended_, "9"), true},
        {Temporary("p.xml", running_.Id()), false},
        {Temporary("other.xml", ended_), false},
        {Temporary("sub/p.xml", ended_), false},
        {Temporary("xp.xml", ended_), false},
    };
    Create(entries);
    ASSERT_TRUE(WriteVirtual("save://p.xml", "saved"));
    DR_FileSystem_Unmount("save");
    EXPECT_EQ("saved", ReadNative(save + "/p.xml"));
    ExpectRemoved(entries, "at save");
}

TEST_F(StaleTemporariesTest, TemporaryNames) {
    EXPECT_STREQ("/s/p.xml.tmp-12-0", DRI_ReplaceTemporaryName("/s/p.xml", 12, 0).c_str());
    struct Case {
        const char* name;
        const char* base;
        int process_id;
    } cases[] = {
        {"p.xml.tmp-12-0", nullptr, 12},
        {"p.xml.tmp-12-0", "p.xml", 12},
        {"p.xml.tmp-12-0", "p.xm", 0},
        {"p.xml.tmp-12-0", "", 0},
        {"p.xml.tmp-2147483647-4294967295", nullptr, 2147483647},
        {"p.tmp-1-2.tmp-3-4", nullptr, 3},
        {"p.tmp-1-2.tmp-3-4", "p", 0},
        {"p.xml.tmp-12-0x", nullptr, 0},
        {"p.xml.tmp--12-0", nullptr, 0},
        {nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.process_id, DRI_ParseReplaceTemporaryName(c.name, c.base)) << (c.name ? c.name : "null");
    }
}

}  // namespace
