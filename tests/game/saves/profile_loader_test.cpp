// The profile loader on real files: plain, compressed, damaged and missing profiles, the
// restore from the backup pairs, the cloud copy, damaged files set aside and the migration of
// the old single-file saves.
#include "game/saves/profile_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/saves/profile_manager.h"
#include "tests/game/saves/saves_test_support.h"

namespace {

using fs_test::Exists;
using fs_test::ReadNative;
using fs_test::WriteNative;
using saves_test::BackupName;
using saves_test::Compressed;
using saves_test::ContainerBytes;
using saves_test::ProfileText;
using saves_test::TimeActiveOf;
using test_support::CountTexts;

class ProfileLoaderTest : public saves_test::SavesTest {
protected:
    void SetUp() override {
        saves_test::SavesTest::SetUp();
        folder = SlotFolder(0);
        loader.Init(nullptr, false);
    }
    void TearDown() override {
        loader.End();
        saves_test::SavesTest::TearDown();
    }

    // Loads slot 0's profile inside a load; the time active of what was loaded, -1 for none.
    long LoadSlot(int32_t* result) {
        EXPECT_TRUE(loader.Begin());
        DMDatabase* database = nullptr;
        *result = loader.LoadDatabase("save://0/profile.xml", &database);
        loader.End();
        if (!database) return -1;
        const char* value = database->GetNodeValue("!INFO", "time_active", "value");
        return value ? strtol(value, nullptr, 10) : 0;
    }

    ProfileLoader loader;
    std::string folder;
};

struct RestoreCase {
    const char* name;
    const char* profile;  // null: no profile.xml
    std::vector<std::pair<int, long>> backups;  // number, time active (-1: damaged)
    bool backups_on;
    int32_t result;
    long loaded;     // time active loaded, -1 none
    int restored;    // backup number copied over the profile, -1 none
    bool trying;     // the "Trying to restore" line
    bool none_found; // the "No backup was located." line
};

TEST_F(ProfileLoaderTest, DamagedOrMissingProfilesComeBackFromTheBestUsableBackup) {
    const std::string bom = "\xEF\xBB\xBF" + ProfileText(42);
    const std::string empty_database = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<database>\n</database>\n";
    const RestoreCase cases[] = {
        {"missing, most play time wins", nullptr, {{3, 500}, {7, 900}}, true, 0, 900, 7, false, false},
        {"a tie takes the lower number", nullptr, {{5, 700}, {2, 700}}, true, 0, 700, 2, false, false},
        {"a damaged newest backup is passed over", nullptr, {{4, -1}, {6, 300}}, true, 0, 300, 6, false, false},
        {"a byte order mark is damage", bom.c_str(), {{1, 100}}, true, 0, 100, 1, true, false},
        {"no arrays and no backups", empty_database.c_str(), {}, true, 2, -1, -1, true, true},
        {"no arrays, restored", empty_database.c_str(), {{9, 10}}, true, 0, 10, 9, true, false},
        {"missing and no backups", nullptr, {}, true, 1, -1, -1, false, false},
        {"backups off: no restore", "garbage", {{1, 100}}, false, 2, -1, -1, false, false},
    };
    for (const RestoreCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(folder);
        fs_test::MakeDirectories(folder);
        saves_test::Features().clear();
        if (row.backups_on) saves_test::Features().insert("SAVEGAME_BACKUPS");
        if (row.profile) WriteNative(folder + "/profile.xml", row.profile);
        for (const auto& backup : row.backups) {
            const std::string text =
                backup.second < 0 ? std::string("<?xml broken") : ProfileText(static_cast<uint32_t>(backup.second));
            WriteNative(folder + "/" + BackupName(backup.first, "xml"), text);
            WriteNative(folder + "/" + BackupName(backup.first, "bin"),
                        ContainerBytes({{"a&b&c", "bin of " + std::to_string(backup.first)}}));
        }
        test_support::ClearMessages();
        delegate.restored = 0;

        int32_t result = -1;
        EXPECT_EQ(row.loaded, LoadSlot(&result));
        EXPECT_EQ(row.result, result);
        EXPECT_EQ(row.trying ? 1 : 0, CountTexts("Trying to restore backup for 'save://0/profile.xml'"));
        EXPECT_EQ(row.none_found ? 1 : 0, CountTexts("No backup was located."));
        EXPECT_EQ(row.restored >= 0 ? 1 : 0, delegate.restored);
        if (row.restored >= 0) {
            EXPECT_EQ(1, CountTexts("Restoring backup from 'save://0/" + BackupName(row.restored, "xml") + "'"));
            EXPECT_EQ(ReadNative(folder + "/" + BackupName(row.restored, "xml")), ReadNative(folder + "/profile.xml"));
            EXPECT_EQ(ReadNative(folder + "/" + BackupName(row.restored, "bin")), ReadNative(folder + "/profile.bin"));
        }
        // The damaged profile is kept under another name; nothing else is lost.
        const bool set_aside = row.profile && row.restored >= 0;
        EXPECT_EQ(set_aside, Exists(folder + "/profile-damaged-00.xml"));
        if (set_aside) {
            EXPECT_EQ(row.profile, ReadNative(folder + "/profile-damaged-00.xml"));
        }
        if (row.restored < 0 && row.profile) {
            EXPECT_EQ(row.profile, ReadNative(folder + "/profile.xml"));
        }
        for (const auto& backup : row.backups) EXPECT_TRUE(Exists(folder + "/" + BackupName(backup.first, "xml")));
    }
}

TEST_F(ProfileLoaderTest, PlainAndCompressedProfilesRead) {
    saves_test::Features().insert("SAVEGAME_BACKUPS");
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        const std::string text = ProfileText(1234);
        WriteNative(folder + "/profile.xml", compress ? Compressed(text) : text);
        int32_t result = -1;
        EXPECT_EQ(1234, LoadSlot(&result));
        EXPECT_EQ(PROFILE_LOAD_OK, result);
        EXPECT_EQ(0, CountTexts("Trying to restore backup for 'save://0/profile.xml'"));
    }
}

TEST_F(ProfileLoaderTest, FailuresAreLoggedWithThePath) {
    WriteNative(save + "/index.xml", "not a database");
    ASSERT_TRUE(loader.Begin());
    DMDatabase* database = reinterpret_cast<DMDatabase*>(1);
    EXPECT_EQ(PROFILE_LOAD_FAILED, loader.LoadDatabase("save://index.xml", &database));
    EXPECT_EQ(nullptr, database);
    EXPECT_EQ(1, CountTexts("ProfileLoader failed to load database 'save://index.xml'."));
    EXPECT_EQ(PROFILE_LOAD_MISSING, loader.LoadDatabase("save://1/profile.xml", &database));
    EXPECT_EQ(0, CountTexts("ProfileLoader failed to load database 'save://1/profile.xml'."));
}

struct BinaryCase {
    const char* name;
    const char* content;  // null: no file
    bool compressed_container;
    int32_t result;
    int segments;
    bool logged;
};

TEST_F(ProfileLoaderTest, BinaryValuesFileReadsWholeOrNotAtAll) {
    const BinaryCase cases[] = {
        {"missing is an empty set", nullptr, false, PROFILE_LOAD_MISSING, 0, false},
        {"plain container", "container", false, PROFILE_LOAD_OK, 2, false},
        {"compressed container", "container", true, PROFILE_LOAD_OK, 2, false},
        {"broken", "DRABEX_CONTAINER\0", false, PROFILE_LOAD_FAILED, 0, true},
    };
    for (const BinaryCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::remove((folder + "/profile.bin").c_str());
        if (row.content) {
            const bool container = std::string(row.content) == "container";
            const std::string bytes =
                container ? ContainerBytes({{"A&n&k", "12"}, {"B&n&k", "345"}}, row.compressed_container) : row.content;
            WriteNative(folder + "/profile.bin", bytes);
        }
        test_support::ClearMessages();
        ASSERT_TRUE(loader.Begin());
        BinaryContainer container;
        EXPECT_EQ(row.result, loader.LoadBinaryContainer("save://0/profile.bin", &container));
        EXPECT_EQ(row.segments, container.GetSegmentCount());
        if (row.segments) {
            const BinaryContainerSegment* segment = container.FindSegment("B&n&k");
            ASSERT_NE(nullptr, segment);
            EXPECT_EQ("345", std::string(reinterpret_cast<const char*>(segment->data), segment->data_size));
        }
        container.Close();
        loader.End();
        EXPECT_EQ(row.logged ? 1 : 0,
                  CountTexts("ProfileLoader failed to load binary container 'save://0/profile.bin'."));
    }
}

TEST_F(ProfileLoaderTest, CloudCopyComesFirstAndFallsBackToTheFile) {
    loader.Init(nullptr, true);
    WriteNative(folder + "/profile.xml", ProfileText(10));
    const struct {
        const char* name;
        std::string cloud;  // empty: nothing stored
        long loaded;
    } cases[] = {
        {"cloud copy", ProfileText(77), 77},
        {"nothing in the cloud", "", 10},
        {"cloud copy does not parse", "<<<", 10},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        saves_test::Cloud().clear();
        if (!row.cloud.empty()) saves_test::Cloud()["save://0/profile.xml"] = row.cloud;
        int32_t result = -1;
        EXPECT_EQ(row.loaded, LoadSlot(&result));
        EXPECT_EQ(PROFILE_LOAD_OK, result);
    }
}

TEST_F(ProfileLoaderTest, DamagedFilesAreSetAsideWithoutOverwritingEarlierOnes) {
    WriteNative(folder + "/" + BackupName(0, "xml"), ProfileText(5));
    for (const char* round : {"first", "second"}) {
        WriteNative(folder + "/profile.xml", std::string(round) + " xml");
        WriteNative(folder + "/profile.bin", std::string(round) + " bin");
        loader.SetDamagedFilesAside(0);
        EXPECT_FALSE(Exists(folder + "/profile.xml"));
        EXPECT_FALSE(Exists(folder + "/profile.bin"));
    }
    EXPECT_EQ("first xml", ReadNative(folder + "/profile-damaged-00.xml"));
    EXPECT_EQ("first bin", ReadNative(folder + "/profile-damaged-00.bin"));
    EXPECT_EQ("second xml", ReadNative(folder + "/profile-damaged-01.xml"));
    EXPECT_EQ("second bin", ReadNative(folder + "/profile-damaged-01.bin"));
    EXPECT_EQ(ProfileText(5), ReadNative(folder + "/" + BackupName(0, "xml")));
}

TEST_F(ProfileLoaderTest, OldSaveMigratesOnceAndOnlyIntoAFreeSlot) {
    ProfileManager& manager = ProfileManager::Instance();
    const struct {
        const char* name;
        bool slot_used;
        bool migrated;
    } cases[] = {{"free slot", false, true}, {"slot with a profile", true, false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string slot_folder = SlotFolder(1);
        std::remove((slot_folder + "/profile.xml").c_str());
        std::remove((slot_folder + "/profile.bin").c_str());
        std::remove((save + "/1.save.migrated").c_str());
        if (row.slot_used) WriteNative(slot_folder + "/profile.xml", ProfileText(999));
        const std::string old_save = ContainerBytes({{"xml", ProfileText(31)}, {"bin", "binary values"}});
        WriteNative(save + "/1.save", old_save);

        manager.loader.Init(nullptr, false);
        ASSERT_TRUE(manager.loader.Begin());
        manager.MigrateOldSave("user://save/1.save", 1);
        manager.loader.End();

        EXPECT_EQ(row.migrated ? 31 : 999, TimeActiveOf(ReadNative(slot_folder + "/profile.xml")));
        EXPECT_EQ(row.migrated ? "binary values" : "<missing>", ReadNative(slot_folder + "/profile.bin"));
        EXPECT_EQ(!row.migrated, Exists(save + "/1.save"));
        if (row.migrated) {
            EXPECT_EQ(old_save, ReadNative(save + "/1.save.migrated"));
        }
    }
    // A second start finds nothing to migrate and leaves the profile alone.
    const std::string folder1 = save + "/1";
    WriteNative(folder1 + "/profile.xml", ProfileText(32));
    ASSERT_TRUE(manager.loader.Begin());
    manager.MigrateOldSave("user://save/1.save", 1);
    manager.loader.End();
    EXPECT_EQ(32, TimeActiveOf(ReadNative(folder1 + "/profile.xml")));
}

}  // namespace
