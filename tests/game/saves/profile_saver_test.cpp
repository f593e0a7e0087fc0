// The profile saver on the real save mount: collapsing of repeated paths, folder deletes, the
// cloud, writing with and without the thread, retries after failures, packets held during a
// load, and the backup pairs kept of the previous profile.
#include "game/saves/profile_saver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/threading.h"
#include "tests/game/saves/saves_test_support.h"

namespace {

using fs_test::Exists;
using fs_test::ReadNative;
using fs_test::WriteNative;
using saves_test::BackupName;
using saves_test::BufferOf;
using saves_test::ContainerBytes;
using saves_test::ProfileText;
using saves_test::TimeActiveOf;
using test_support::CountTexts;

// Failures to inject, each counting down once per failed call; and the paths opened for
// writing, in order.
int g_failing_mounts = 0;
int g_failing_opens = 0;
int g_short_writes = 0;
std::vector<std::string> g_writes;

bool FlakyMount(const char* kind, int mode) {
    if (g_failing_mounts > 0) {
        g_failing_mounts--;
        return false;
    }
    return DR_FileSystem_Mount(kind, mode);
}

dr_file_t* RecordingOpen(const char* path, const char* mode) {
    if (mode && mode[0] == 'w' && strstr(path, "/profile-") == nullptr) {
        if (g_failing_opens > 0) {
            g_failing_opens--;
            return nullptr;
        }
        g_writes.push_back(path);
    }
    return DR_FileSystem_OpenFile(path, mode);
}

size_t FlakyWrite(const void* source, size_t count, dr_file_t* file) {
    if (g_short_writes > 0 && count > 1) {
        g_short_writes--;
        return DR_FileSystem_WriteFile(source, count / 2, file);
    }
    return DR_FileSystem_WriteFile(source, count, file);
}

class ProfileSaverTest : public saves_test::SavesTest {
protected:
    void SetUp() override {
        saves_test::SavesTest::SetUp();
        g_failing_mounts = g_failing_opens = g_short_writes = 0;
        g_writes.clear();
        dr_file_system_api_t* fs = engine_->Patch(&dr_api_t::fs);
        fs->DR_FileSystem_Mount = FlakyMount;
        fs->DR_FileSystem_OpenFile = RecordingOpen;
        fs->DR_FileSystem_WriteFile = FlakyWrite;
        load_save = dr->threading->DR_Threading_CreateMutex("ProfileLoadSave");
    }
    void TearDown() override {
        if (saver) saver->Shutdown();
        saver.reset();
        dr->threading->DR_Threading_DestroyMutex(load_save);
        saves_test::SavesTest::TearDown();
    }

    // A new saver; without threads unless threaded is asked for.
    void StartSaver(bool threaded, bool cloud = false) {
        if (!threaded) saves_test::Features().insert("NO_MULTITHREADED_SAVING");
        if (saver) saver->Shutdown();
        saver = std::make_unique<ProfileSaver>();
        saver->Init(load_save, cloud);
    }

    void SaveFile(int32_t slot, const char* name, const std::string& bytes) {
        saver->LockPackets();
        Queue(slot, name, bytes);
        saver->Flush();
    }
    void Queue(int32_t slot, const char* name, const std::string& bytes) {
        if (slot < 0) {
            saver->QueueGlobalFile(name, BufferOf(bytes), SAVE_PACKET_WRITE_FILE);
        } else {
            saver->QueueProfileFile(slot, name, BufferOf(bytes), SAVE_PACKET_WRITE_FILE);
        }
    }
    // One save point of a slot as the manager makes it: the profile text, then its binary file.
    void SaveProfile(int32_t slot, uint32_t time_active) {
        saver->LockPackets();
        Queue(slot, "profile.xml", ProfileText(time_active));
        Queue(slot, "profile.bin", ContainerBytes({{"A&n&k", std::to_string(time_active)}}));
        saver->Flush();
    }

    dr_mutex_t* load_save = nullptr;
    std::unique_ptr<ProfileSaver> saver;
};

struct QueueCase {
    const char* name;
    std::vector<std::pair<int32_t, std::pair<const char*, const char*>>> queued;  // slot, name, content
    std::vector<std::string> written;  // paths, in the order they reach the disk
};

TEST_F(ProfileSaverTest, LastRequestForAPathWinsAndTakesTheLastPlace) {
    const QueueCase cases[] = {
        {"same path twice", {{-1, {"a.txt", "1"}}, {-1, {"b.txt", "2"}}, {-1, {"a.txt", "3"}}},
         {"save://b.txt", "save://a.txt"}},
        {"profile text after its binary file",
         {{1, {"profile.xml", "x1"}}, {1, {"profile.bin", "b"}}, {-1, {"index.xml", "i"}}},
         {"save://1/profile.bin", "save://index.xml", "save://1/profile.xml"}},
        {"slot text twice", {{1, {"profile.xml", "x1"}}, {1, {"profile.bin", "b"}}, {1, {"profile.xml", "x2"}}},
         {"save://1/profile.bin", "save://1/profile.xml"}},
    };
    StartSaver(false);
    for (const QueueCase& row : cases) {
        SCOPED_TRACE(row.name);
        g_writes.clear();
        saver->LockPackets();
        for (const auto& entry : row.queued) Queue(entry.first, entry.second.first, entry.second.second);
        EXPECT_TRUE(saver->Flush());
        EXPECT_EQ(row.written, g_writes);
        // Each path holds its last content.
        for (const auto& entry : row.queued) {
            std::string last;
            for (const auto& other : row.queued) {
                if (other.first == entry.first && strcmp(other.second.first, entry.second.first) == 0) {
                    last = other.second.second;
                }
            }
            const std::string path =
                save + (entry.first < 0 ? "" : "/" + std::to_string(entry.first)) + "/" + entry.second.first;
            EXPECT_EQ(last, ReadNative(path));
        }
    }
    saver->LockPackets();
    EXPECT_FALSE(saver->Flush());
}

TEST_F(ProfileSaverTest, DeletedSlotIsRecreatedByALaterSaveOfTheSameBatch) {
    StartSaver(false);
    const std::string folder = SlotFolder(2);
    WriteNative(folder + "/profile.xml", "old");
    WriteNative(folder + "/profile.bin", "old bin");
    saver->LockPackets();
    saver->QueueProfileFile(2, "profile.xml", nullptr, SAVE_PACKET_REMOVE_FILE);
    saver->QueueProfileFile(2, "profile.bin", nullptr, SAVE_PACKET_REMOVE_FILE);
    saver->QueueDeleteFolder(2);
    saver->QueueDeleteFolder(2);
    EXPECT_EQ(3, saver->GetPendingCount());
    Queue(2, "profile.xml", "fresh");
    EXPECT_TRUE(saver->Flush());
    EXPECT_EQ("fresh", ReadNative(folder + "/profile.xml"));
    EXPECT_FALSE(Exists(folder + "/profile.bin"));

    // Deleted alone, the folder goes.
    saver->LockPackets();
    saver->QueueProfileFile(2, "profile.xml", nullptr, SAVE_PACKET_REMOVE_FILE);
    saver->QueueDeleteFolder(2);
    saver->Flush();
    EXPECT_FALSE(Exists(folder));
}

TEST_F(ProfileSaverTest, WithTheCloudOnlyWritesLeaveAndNoFileIsTouched) {
    StartSaver(false, true);
    const std::string folder = SlotFolder(0);
    WriteNative(folder + "/profile.bin", "kept");
    saver->LockPackets();
    Queue(0, "profile.xml", "text");
    saver->QueueProfileFile(0, "profile.bin", nullptr, SAVE_PACKET_REMOVE_FILE);
    saver->QueueDeleteFolder(0);
    Queue(-1, "index.xml", "index");
    EXPECT_TRUE(saver->Flush());
    const std::map<std::string, std::string> expected = {{"save://0/profile.xml", "text"},
                                                         {"save://index.xml", "index"}};
    EXPECT_EQ(expected, saves_test::Cloud());
    EXPECT_EQ("kept", ReadNative(folder + "/profile.bin"));
    EXPECT_FALSE(Exists(folder + "/profile.xml"));
    EXPECT_FALSE(Exists(save + "/index.xml"));
}

TEST_F(ProfileSaverTest, WithoutThreadsTheFilesAreWrittenBeforeFlushReturns) {
    for (const char* feature : {"NO_MULTITHREADED_SAVING", "NO_MULTITHREADED_LOADING"}) {
        SCOPED_TRACE(feature);
        saves_test::Features().clear();
        saves_test::Features().insert(feature);
        saver.reset();
        saver = std::make_unique<ProfileSaver>();
        saver->Init(load_save, false);
        SaveFile(-1, "index.xml", feature);
        EXPECT_EQ(feature, ReadNative(save + "/index.xml"));
        EXPECT_EQ(0, CountTexts("Saved profiles in a separate thread in 0 ms."));
        saver->Shutdown();
    }
}

TEST_F(ProfileSaverTest, ASaverWithoutItsLockWritesBeforeFlushReturns) {
    // Never initialised: no packet lock to share the queues with a writer thread.
    saver = std::make_unique<ProfileSaver>();
    SaveFile(-1, "index.xml", "inline");
    EXPECT_EQ("inline", ReadNative(save + "/index.xml"));
    EXPECT_EQ(0, CountTexts("Saved profiles in a separate thread in 0 ms."));
}

TEST_F(ProfileSaverTest, TheThreadGathersABatchAndShutdownWaitsForIt) {
    StartSaver(true);
    SaveFile(-1, "index.xml", "first");
    SaveFile(0, "profile.xml", "slot");
    // The thread waits a moment to gather the save point's files.
    EXPECT_FALSE(Exists(save + "/index.xml"));
    saver->Shutdown();
    EXPECT_EQ("first", ReadNative(save + "/index.xml"));
    EXPECT_EQ("slot", ReadNative(save + "/0/profile.xml"));
    int batches = 0;
    for (const test_support::RecordedMessage& message : test_support::Messages()) {
        batches += message.text.rfind("Saved profiles in a separate thread in ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(1, batches);
    saver.reset();
}

// The saver thread's gather: its steps counted (and not slept), shutdown signalled or not.
std::atomic<int> g_gather_steps{0};
std::atomic<bool> g_shutdown_signalled{false};
void CountGatherStep(int milliseconds) {
    if (milliseconds == 5) g_gather_steps++;
}
bool ShutdownSignalledFlag() { return g_shutdown_signalled.load(); }

TEST_F(ProfileSaverTest, OnceShutdownIsSignalledTheThreadWritesItsBatchWithoutGathering) {
    engine_->Set(&dr_api_t::DR_IsShutdownSignalled, ShutdownSignalledFlag);
    engine_->Patch(&dr_api_t::threading)->DR_Threading_Sleep = CountGatherStep;
    const struct {
        const char* name;
        bool signalled;
        int steps;
    } kCases[] = {{"running: 100 ms in steps of 5", false, 20}, {"shutting down", true, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        g_shutdown_signalled = c.signalled;
        g_gather_steps = 0;
        StartSaver(true);
        // One batch, queued and handed over at once.
        saver->LockPackets();
        Queue(-1, "index.xml", c.name);
        Queue(0, "profile.xml", "slot");
        saver->Flush();
        saver->Shutdown();
        EXPECT_EQ(c.name, ReadNative(save + "/index.xml"));
        EXPECT_EQ("slot", ReadNative(save + "/0/profile.xml"));
        EXPECT_EQ(c.steps, g_gather_steps.load());
    }
    g_shutdown_signalled = false;
}

struct FailureCase {
    const char* name;
    int* counter;
    const char* message;
};

TEST_F(ProfileSaverTest, AFailedWriteKeepsTheOldFileAndIsRetried) {
    const FailureCase cases[] = {
        {"mount", &g_failing_mounts, "ProfileSaver failed to mount 'save' mount point."},
        {"open", &g_failing_opens, "ProfileSaver failed to open file 'save://0/profile.xml'."},
        {"short write", &g_short_writes, "ProfileSaver failed to write to file 'save://0/profile.xml'."},
    };
    const std::string folder = SlotFolder(0);
    for (bool threaded : {false, true}) {
        for (const FailureCase& row : cases) {
            SCOPED_TRACE(std::string(row.name) + (threaded ? ", threaded" : ""));
            saves_test::Features().clear();
            StartSaver(threaded);
            WriteNative(folder + "/profile.xml", "old");
            test_support::ClearMessages();

            // Retried at the next flush.
            *row.counter = 1;
            SaveFile(0, "profile.xml", "new");
            saver->WaitForThread();
            EXPECT_EQ("old", ReadNative(folder + "/profile.xml"));
            EXPECT_EQ(1, saver->GetRetryCount());
            EXPECT_EQ(1, CountTexts(row.message));
            saver->LockPackets();
            EXPECT_TRUE(saver->Flush());
            saver->WaitForThread();
            EXPECT_EQ("new", ReadNative(folder + "/profile.xml"));
            EXPECT_EQ(0, saver->GetRetryCount());

            // A newer request for the same file wins over the one waiting for a retry.
            *row.counter = 1;
            SaveFile(0, "profile.xml", "newer");
            saver->WaitForThread();
            SaveFile(0, "profile.xml", "newest");
            saver->WaitForThread();
            EXPECT_EQ("newest", ReadNative(folder + "/profile.xml"));
            EXPECT_EQ(0, saver->GetRetryCount());

            // Shutdown tries once more.
            *row.counter = 1;
            SaveFile(0, "profile.xml", "last");
            saver->WaitForThread();
            EXPECT_EQ("newest", ReadNative(folder + "/profile.xml"));
            saver->Shutdown();
            EXPECT_EQ("last", ReadNative(folder + "/profile.xml"));
            saver.reset();
        }
    }
}

TEST_F(ProfileSaverTest, PacketsFlushedDuringALoadWaitForItsEnd) {
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "threaded" : "not threaded");
        saves_test::Features().clear();
        StartSaver(threaded);
        std::remove((save + "/index.xml").c_str());
        saver->BeginLoad();
        SaveFile(-1, "index.xml", "during the load");
        saver->WaitForThread();
        EXPECT_FALSE(Exists(save + "/index.xml"));
        EXPECT_EQ(1, saver->GetPendingCount());
        saver->EndLoad();
        saver->WaitForThread();
        EXPECT_EQ("during the load", ReadNative(save + "/index.xml"));
        EXPECT_EQ(0, saver->GetPendingCount());
    }
}

TEST_F(ProfileSaverTest, EachSaveKeepsThePreviousGoodPairAsABackup) {
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "threaded" : "not threaded");
        saves_test::Features().clear();
        saves_test::Features().insert("SAVEGAME_BACKUPS");
        StartSaver(threaded);
        const std::string folder = SlotFolder(3);
        std::filesystem::remove_all(folder);
        fs_test::MakeDirectories(folder);
        for (uint32_t time : {100u, 200u, 300u}) {
            SaveProfile(3, time);
            saver->WaitForThread();
        }
        EXPECT_EQ(300, TimeActiveOf(ReadNative(folder + "/profile.xml")));
        EXPECT_EQ(100, TimeActiveOf(ReadNative(folder + "/" + BackupName(0, "xml"))));
        EXPECT_EQ(200, TimeActiveOf(ReadNative(folder + "/" + BackupName(1, "xml"))));
        EXPECT_EQ(ContainerBytes({{"A&n&k", "100"}}), ReadNative(folder + "/" + BackupName(0, "bin")));
        EXPECT_EQ(ContainerBytes({{"A&n&k", "200"}}), ReadNative(folder + "/" + BackupName(1, "bin")));
        EXPECT_FALSE(Exists(folder + "/" + BackupName(2, "xml")));
    }
}

struct BackupCase {
    const char* name;
    std::string profile;        // the pair on disk before the save
    std::vector<long> backups;  // time active of backups 00..09; -1 damaged, -2 none
    int replaced;               // the backup that now holds the old profile, -1 none
};

TEST_F(ProfileSaverTest, TheBackupWithTheLeastPlayTimeMakesRoom) {
    saves_test::Features().insert("SAVEGAME_BACKUPS");
    const BackupCase cases[] = {
        {"least play time, lower number on a tie", ProfileText(500), {50, 10, 70, 10, 80, 90, 60, 40, 30, 20}, 1},
        {"a free number first", ProfileText(500), {50, 10, -2, 10, 80, 90, 60, 40, 30, 20}, 2},
        {"a damaged backup next", ProfileText(500), {50, 10, 70, 10, 80, -1, 60, 40, 30, 20}, 5},
        {"the same play time is the same state", ProfileText(80), {50, 10, 70, 10, 80, 90, 60, 40, 30, 20}, 4},
        {"a damaged profile is not kept", "<?xml broken", {50, 10, 70, 10, 80, 90, 60, 40, 30, 20}, -1},
    };
    StartSaver(false);
    for (const BackupCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string folder = SlotFolder(0);
        std::filesystem::remove_all(folder);
        fs_test::MakeDirectories(folder);
        WriteNative(folder + "/profile.xml", row.profile);
        for (int number = 0; number < 10; number++) {
            const long time = row.backups[static_cast<size_t>(number)];
            if (time == -2) continue;
            WriteNative(folder + "/" + BackupName(number, "xml"),
                        time < 0 ? std::string("<?xml broken") : ProfileText(static_cast<uint32_t>(time)));
        }
        SaveProfile(0, 1000);
        EXPECT_EQ(1000, TimeActiveOf(ReadNative(folder + "/profile.xml")));
        for (int number = 0; number < 10; number++) {
            const long before = row.backups[static_cast<size_t>(number)];
            const long expected = number == row.replaced ? TimeActiveOf(row.profile) : before == -2 ? -1 : before;
            EXPECT_EQ(expected, TimeActiveOf(ReadNative(folder + "/" + BackupName(number, "xml")))) << number;
        }
    }
}

}  // namespace
