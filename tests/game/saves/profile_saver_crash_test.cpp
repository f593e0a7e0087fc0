// A child process saves one profile in a loop through the real saver and save mount and is
// killed at random moments; after each kill the profile on disk is a whole save (the one
// before or a newer one), its binary file belongs to it or to the save after it, and the
// backup pairs stay whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "engine/core/threading.h"
#include "game/saves/profile_loader.h"
#include "game/saves/profile_saver.h"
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

// Large enough that a save takes a while on disk.
std::string TextOf(uint32_t generation) { return ProfileText(generation, std::to_string(generation) + ";", 4000); }
std::string BinaryOf(uint32_t generation) {
    return ContainerBytes({{"A&n&k", std::string(30000, static_cast<char>('a' + generation % 26))}});
}

// The child: saves generation after generation until it is killed.
[[noreturn]] void SaveForever(dr_mutex_t* load_save, uint32_t first) {
    ProfileSaver saver;
    saver.Init(load_save, false);
    for (uint32_t generation = first;; generation++) {
        saver.LockPackets();
        saver.QueueProfileFile(0, "profile.xml", BufferOf(TextOf(generation)), SAVE_PACKET_WRITE_FILE);
        saver.QueueProfileFile(0, "profile.bin", BufferOf(BinaryOf(generation)), SAVE_PACKET_WRITE_FILE);
        saver.Flush();
    }
}

class ProfileSaverCrashTest : public saves_test::SavesTest {};

TEST_F(ProfileSaverCrashTest, AKilledSaveLeavesAWholeProfileAndItsBackups) {
    saves_test::Features().insert("SAVEGAME_BACKUPS");
    dr_mutex_t* load_save = dr->threading->DR_Threading_CreateMutex("ProfileLoadSave");
    const std::string folder = SlotFolder(0);
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    uint32_t newest = 0;  // the generation on disk after the last kill, 0 for none yet
    int backups = 0;
    for (int round = 0; round < 10; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool threaded = round % 2 == 1;
        saves_test::Features().erase("NO_MULTITHREADED_SAVING");
        if (!threaded) saves_test::Features().insert("NO_MULTITHREADED_SAVING");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) SaveForever(load_save, newest + 1);
        usleep(static_cast<useconds_t>(20000 + random() % 200000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status));

        // The profile is one whole save, never older than before.
        const std::string text = ReadNative(folder + "/profile.xml");
        if (text == "<missing>") {
            ASSERT_EQ(0u, newest);
            continue;
        }
        const long generation = TimeActiveOf(text);
        ASSERT_GE(generation, static_cast<long>(newest));
        ASSERT_EQ(TextOf(static_cast<uint32_t>(generation)), text);
        // Its binary file is written first: the same save or the one after it.
        const std::string binary = ReadNative(folder + "/profile.bin");
        EXPECT_TRUE(binary == BinaryOf(static_cast<uint32_t>(generation)) ||
                    binary == BinaryOf(static_cast<uint32_t>(generation + 1)));
        newest = static_cast<uint32_t>(generation);

        // Every backup is a whole earlier pair; at most the one being replaced is missing.
        int found = 0;
        for (int number = 0; number < 10; number++) {
            const std::string backup = ReadNative(folder + "/" + BackupName(number, "xml"));
            if (backup == "<missing>") continue;
            const long time = TimeActiveOf(backup);
            ASSERT_GT(time, 0) << number;
            EXPECT_LT(time, generation + 1) << number;
            EXPECT_EQ(TextOf(static_cast<uint32_t>(time)), backup) << number;
            EXPECT_EQ(BinaryOf(static_cast<uint32_t>(time)), ReadNative(folder + "/" + BackupName(number, "bin")))
                << number;
            found++;
        }
        EXPECT_GE(found, backups - 1);
        backups = found > backups ? found : backups;
    }
    ASSERT_GT(newest, 0u);
    ASSERT_GT(backups, 0);

    // A damaged profile comes back from the newest backup, which loads whole.
    WriteNative(folder + "/profile.xml", "torn");
    ProfileLoader loader;
    loader.Init(load_save, false);
    ASSERT_TRUE(loader.Begin());
    DMDatabase* database = nullptr;
    EXPECT_EQ(PROFILE_LOAD_OK, loader.LoadDatabase("save://0/profile.xml", &database));
    loader.End();
    ASSERT_NE(nullptr, database);
    const char* value = database->GetNodeValue("!INFO", "time_active", "value");
    ASSERT_NE(nullptr, value);
    EXPECT_LT(strtol(value, nullptr, 10), static_cast<long>(newest) + 1);
    EXPECT_EQ("torn", ReadNative(folder + "/profile-damaged-00.xml"));
    dr->threading->DR_Threading_DestroyMutex(load_save);
}

}  // namespace
