// A child process saves one profile in a loop through the real saver and save mount and is
// killed at random moments; after each kill the profile on disk is a whole save (the one
// before or a newer one) and its binary file is whole and of that save or a later one (each
// file is replaced on its own, the binary file first); the backups stay, each one whole.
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

// Several disk blocks each, so that a kill can land inside a file's write.
std::string TextOf(uint32_t generation) { return ProfileText(generation, std::to_string(generation) + ";", 1500); }
std::string BinaryOf(uint32_t generation) {
    return ContainerBytes({{"A&n&k", std::to_string(generation) + ":" + std::string(12000, 'a' + generation % 26)}});
}

// The generation of a whole binary file, -1 for anything else.
long GenerationOfBinary(const std::string& bytes) {
    const size_t at = bytes.find("A&n&k");
    if (at == std::string::npos || at + 10 > bytes.size()) return -1;
    const long generation = strtol(bytes.c_str() + at + 10, nullptr, 10);
    return generation > 0 && BinaryOf(static_cast<uint32_t>(generation)) == bytes ? generation : -1;
}

// One save point, as the profile manager queues it.
void Save(ProfileSaver* saver, uint32_t generation) {
    saver->LockPackets();
    saver->QueueProfileFile(0, "profile.xml", BufferOf(TextOf(generation)), SAVE_PACKET_WRITE_FILE);
    saver->QueueProfileFile(0, "profile.bin", BufferOf(BinaryOf(generation)), SAVE_PACKET_WRITE_FILE);
    saver->Flush();
}

// The child: saves generation after generation until it is killed.
[[noreturn]] void SaveForever(dr_mutex_t* load_save, uint32_t first, int started) {
    ProfileSaver saver;
    saver.Init(load_save, false);
    // The parent's clock starts after the first save point: the first one after a fork is
    // slow while the copied memory is touched for the first time.
    Save(&saver, first++);
    const char running = 1;
    if (write(started, &running, 1) != 1) _exit(1);
    for (uint32_t generation = first;; generation++) Save(&saver, generation);
}

class ProfileSaverCrashTest : public saves_test::SavesTest {};

TEST_F(ProfileSaverCrashTest, AKilledSaveLeavesAWholeProfileAndItsBackups) {
    saves_test::Features().insert("SAVEGAME_BACKUPS");
    dr_mutex_t* load_save = dr->threading->DR_Threading_CreateMutex("ProfileLoadSave");
    const std::string folder = SlotFolder(0);
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    // Two whole saves first: a profile and one backup pair.
    saves_test::Features().insert("NO_MULTITHREADED_SAVING");
    {
        ProfileSaver saver;
        saver.Init(load_save, false);
        Save(&saver, 1);
        Save(&saver, 2);
        saver.Shutdown();
    }
    uint32_t newest = 2;  // the generation on disk after the last kill
    int backups = 1;
    for (int round = 0; round < 10; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool threaded = round % 2 == 1;
        saves_test::Features().erase("NO_MULTITHREADED_SAVING");
        if (!threaded) saves_test::Features().insert("NO_MULTITHREADED_SAVING");
        int started[2];
        ASSERT_EQ(0, pipe(started));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) SaveForever(load_save, newest + 1, started[1]);
        close(started[1]);
        char running = 0;
        EXPECT_EQ(1, read(started[0], &running, 1));
        close(started[0]);
        usleep(static_cast<useconds_t>(random() % 250000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status));

        // The profile is one whole save, never older than before.
        const std::string text = ReadNative(folder + "/profile.xml");
        const long generation = TimeActiveOf(text);
        ASSERT_GE(generation, static_cast<long>(newest));
        ASSERT_TRUE(TextOf(static_cast<uint32_t>(generation)) == text);
        // Its binary file is written first: whole, of the same save or a later one.
        EXPECT_GE(GenerationOfBinary(ReadNative(folder + "/profile.bin")), generation);
        newest = static_cast<uint32_t>(generation);

        // Every backup is a whole earlier pair; at most the one being replaced is missing.
        int found = 0;
        for (int number = 0; number < 10; number++) {
            const std::string backup = ReadNative(folder + "/" + BackupName(number, "xml"));
            if (backup == "<missing>") continue;
            const long time = TimeActiveOf(backup);
            ASSERT_GT(time, 0) << number;
            EXPECT_LT(time, generation + 1) << number;
            EXPECT_TRUE(TextOf(static_cast<uint32_t>(time)) == backup) << number;
            // A copy of the profile pair, so its binary file may be newer as well.
            EXPECT_GE(GenerationOfBinary(ReadNative(folder + "/" + BackupName(number, "bin"))), time) << number;
            found++;
        }
        EXPECT_GE(found, backups - 1);
        backups = found > backups ? found : backups;
    }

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
    // The children's saves did reach the disk.
    EXPECT_GT(newest, 2u);
    dr->threading->DR_Threading_DestroyMutex(load_save);
}

}  // namespace
