// The profile manager on a real save area in fresh temporary directories: first start, what a
// restart (shutdown, then start again) loads back, the index and its volume threshold, creating,
// selecting and deleting profiles with the app delegate's order of calls, the cloud reload that
// blocks saving, and the faults of storage: a damaged slot keeps its files, a save area that
// could not be mounted at load is never written over, and a profile or index that cannot be read
// is kept and never written over.
#include "game/saves/profile_manager.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_event.h"
#include "engine/data/binary_container.h"
#include "engine/data/data_manager.h"
#include "framework/services/app_delegate.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/game/saves/saves_test_support.h"

namespace {

using fs_test::DirectoryNames;
using fs_test::Exists;
using fs_test::MakeDirectories;
using fs_test::ReadNative;
using fs_test::WriteNative;

std::set<std::string>& Features() {
    static std::set<std::string> features;
    return features;
}

bool FeatureExists(const char* name) { return name && Features().count(name) > 0; }

// Mounts of "save" that fail before the real mount is reached again.
int g_failing_mounts = 0;
bool (*g_real_mount)(const char*, int) = nullptr;

bool SometimesFailingMount(const char* kind, int mode) {
    if (g_failing_mounts > 0) {
        g_failing_mounts--;
        return false;
    }
    return g_real_mount(kind, mode);
}

// The app delegate's profile calls, in order: "created 0", "activated 2", ...
class RecordingAppDelegate : public AppDelegate {
public:
    void OnProfileActivated(Profile* profile) override { Record("activated", profile); }
    void OnProfileCreated(Profile* profile) override { Record("created", profile); }

    void Record(const char* what, Profile* profile) {
        calls.push_back(std::string(what) + " " +
                        std::to_string(ProfileManager::Instance().GetProfileIndex(profile)));
    }
    std::vector<std::string> calls;
};

class ProfileManagerTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        Features().clear();
        engine_->Set(&dr_api_t::DR_ProductFeatureExists, FeatureExists);
        dr_file_system_api_t* fs = engine_->Patch(&dr_api_t::fs);
        g_real_mount = fs->DR_FileSystem_Mount;
        fs->DR_FileSystem_Mount = SometimesFailingMount;
        g_failing_mounts = 0;
        AudioManager::Get().ResetVolumes();
        save = user + "/save";
    }

    void TearDown() override {
        Manager().Shutdown();
        SetAppDelegate(nullptr);
        AudioManager::Get().ResetVolumes();
        Features().clear();
        fs_test::FileSystemTest::TearDown();
    }

    static ProfileManager& Manager() { return ProfileManager::Instance(); }

    // A start of the program as far as the profiles go.
    void Start() {
        Manager().Init();
        test_support::ClearMessages();
    }
    // Everything written reaches the disk, then the program starts again.
    void Restart() {
        Manager().Shutdown();
        Start();
    }

    bool Logged(const std::string& text) { return fs_test::CountMessages(text) > 0; }

    std::string save;
};

TEST_F(ProfileManagerTest, AFirstStartCreatesTheIndexAndSlotZeroAndWritesThem) {
    Manager().Init();
    EXPECT_TRUE(Logged("Profile index doesn't exist, creating new..."));
    Profile* profile = Manager().GetProfile(0);
    ASSERT_NE(nullptr, profile);
    EXPECT_EQ(profile, Manager().GetCurrentProfile());
    EXPECT_EQ(profile, Profile::GetCurrent());
    for (int slot = 1; slot < 4; slot++) EXPECT_EQ(nullptr, Manager().GetProfile(slot)) << slot;
    EXPECT_NE(0, profile->GetTimeCreated());

    Manager().Shutdown();
    test_support::ClearMessages();
    Manager().Init();
    EXPECT_FALSE(Logged("Profile index doesn't exist, creating new..."));
    EXPECT_TRUE(Exists(save + "/index.xml"));
    EXPECT_TRUE(Exists(save + "/0/profile.xml"));
    ASSERT_NE(nullptr, Manager().GetProfile(0));
    EXPECT_EQ(Manager().GetProfile(0), Manager().GetCurrentProfile());
    EXPECT_NE(0, Manager().GetProfile(0)->GetTimeCreated());
    EXPECT_EQ(nullptr, Manager().GetProfile(0)->GetValue("!INFO", "nothing", "value"));
}

TEST_F(ProfileManagerTest, ValuesSettingsAndTheActiveSlotComeBackAfterARestart) {
    Start();
    Manager().CreateAndSelectProfile(2);
    Profile* profile = Manager().GetProfile(2);
    ASSERT_NE(nullptr, profile);
    EXPECT_EQ(profile, Profile::GetCurrent());
    profile->SetStat("kills", 12);
    const char bytes[] = "\x00\x01\x02";
    profile->SetBinaryValue("maps", "hub", "fog", const_cast<char*>(bytes), 3, false);
    Manager().SetSetting("DISPLAY_WIDTH", "1280");
    Manager().SetGlobalValue("lang", "fr");
    Manager().SaveProfiles();

    Restart();
    profile = Manager().GetProfile(2);
    ASSERT_NE(nullptr, profile);
    EXPECT_EQ(profile, Manager().GetCurrentProfile());
    EXPECT_EQ(12, profile->GetStat("kills"));
    const ProfileBinaryValue* fog = profile->GetBinaryValue("maps", "hub", "fog");
    ASSERT_NE(nullptr, fog);
    ASSERT_NE(nullptr, fog->buffer);
    EXPECT_EQ(std::string(bytes, 3), std::string(reinterpret_cast<char*>(fog->buffer->data), 3));
    EXPECT_STREQ("1280", Manager().GetSetting("DISPLAY_WIDTH"));
    EXPECT_STREQ("fr", Manager().GetGlobalValue("lang"));
    EXPECT_NE(nullptr, Manager().GetProfile(0));
}

TEST_F(ProfileManagerTest, AnUnchangedValueWritesNothing) {
    Start();
    Profile* profile = Manager().GetCurrentProfile();
    ASSERT_NE(nullptr, profile);
    profile->SetValue("A", "n", "k", "v");
    Manager().SaveProfiles();
    EXPECT_TRUE(Logged("Saving profiles."));
    Manager().saver.WaitForThread();
    test_support::ClearMessages();

    profile->SetValue("A", "n", "k", "v");
    EXPECT_FALSE(profile->modified);
    Manager().SaveProfiles();
    // Nothing was handed to the saver: no "Saved profiles in <n> ms.".
    const std::string saved = "Saved profiles in ";
    for (const std::string& text : test_support::Texts(test_support::MessageKind::kLog)) {
        const bool flushed = text.rfind(saved, 0) == 0 && text.size() > saved.size() && isdigit(text[saved.size()]);
        EXPECT_FALSE(flushed) << text;
    }
}

TEST_F(ProfileManagerTest, TheIndexIsRewrittenOnlyForAVolumeMovedByMoreThanAStep) {
    Start();
    AudioManager& audio = AudioManager::Get();
    const float stored_music = audio.music_volume;
    ASSERT_FALSE(Manager().IsIndexModified());
    const struct {
        float music;
        bool modified;
    } rows[] = {
        {stored_music + 0.04f, false},
        {stored_music - 0.04f, false},
        {stored_music + 0.06f, true},
        {stored_music - 0.06f, true},
    };
    for (const auto& row : rows) {
        audio.music_volume = row.music;
        EXPECT_EQ(row.modified, Manager().IsIndexModified()) << row.music;
    }
    // Silence against any sound at all counts, however close.
    audio.music_volume = 0.0f;
    Manager().SaveGlobalValues();
    ASSERT_FALSE(Manager().IsIndexModified());
    audio.music_volume = 0.04f;
    EXPECT_TRUE(Manager().IsIndexModified());

    // A setting changed through the manager marks the index; the same text again does not.
    audio.music_volume = 0.0f;
    Manager().SetSetting("GAMEPAD_DEADZONE", "0.2");
    EXPECT_TRUE(Manager().IsIndexModified());
    Manager().SaveGlobalValues();
    Manager().SetSetting("GAMEPAD_DEADZONE", "0.2");
    EXPECT_FALSE(Manager().IsIndexModified());
}

TEST_F(ProfileManagerTest, DeletingTheCurrentProfileSelectsTheNextOrMakesAFreshSlotZero) {
    Start();
    Manager().CreateAndSelectProfile(2);
    ASSERT_EQ(1, Manager().SelectProfile(0));
    Manager().GetProfile(0)->SetValue("A", "n", "k", "zero");
    Manager().SaveProfiles();

    Manager().DeleteProfile(0);
    EXPECT_EQ(nullptr, Manager().GetProfile(0));
    EXPECT_EQ(Manager().GetProfile(2), Manager().GetCurrentProfile());
    EXPECT_EQ(Manager().GetProfile(2), Profile::GetCurrent());
    Manager().SaveProfiles();
    Restart();
    EXPECT_EQ(nullptr, Manager().GetProfile(0));
    EXPECT_FALSE(Exists(save + "/0"));
    EXPECT_EQ(Manager().GetProfile(2), Manager().GetCurrentProfile());

    // The only profile deleted: a fresh one in slot 0 takes its place.
    Manager().DeleteProfile(2);
    Profile* fresh = Manager().GetProfile(0);
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(fresh, Manager().GetCurrentProfile());
    EXPECT_EQ(nullptr, fresh->GetValue("A", "n", "k"));
    EXPECT_EQ(nullptr, Manager().GetProfile(2));

    // Slots out of range or empty do nothing.
    EXPECT_EQ(0, Manager().SelectProfile(4));
    EXPECT_EQ(0, Manager().SelectProfile(3));
    Manager().DeleteProfile(3);
    Manager().DeleteProfile(7);
    EXPECT_EQ(fresh, Manager().GetCurrentProfile());
}

TEST_F(ProfileManagerTest, ANeverPlayedProfileIsCreatedBeforeItLogsIn) {
    Start();
    RecordingAppDelegate app_delegate;
    SetAppDelegate(&app_delegate);
    ASSERT_EQ(0u, Manager().GetCurrentProfile()->time_active);
    Manager().SetReadyToLogInProfiles();
    EXPECT_EQ((std::vector<std::string>{"created 0", "activated 0"}), app_delegate.calls);
    EXPECT_EQ(1u, Manager().GetCurrentProfile()->time_active);

    // From now on a change of the current profile is announced, and play time counts.
    app_delegate.calls.clear();
    Manager().CreateAndSelectProfile(1);
    EXPECT_EQ((std::vector<std::string>{"created 1", "activated 1"}), app_delegate.calls);
    app_delegate.calls.clear();
    EXPECT_EQ(1, Manager().SelectProfile(1));
    EXPECT_TRUE(app_delegate.calls.empty());
    // Without the cloud a later call announces nothing.
    Manager().SetReadyToLogInProfiles();
    EXPECT_TRUE(app_delegate.calls.empty());

    // A played profile only logs in.
    Manager().Update(0.5f);
    EXPECT_EQ(500u, Manager().GetCurrentProfile()->time_active);
    Manager().GetCurrentProfile()->modified = true;
    Manager().SaveProfiles();
    SetAppDelegate(nullptr);
    Restart();
    SetAppDelegate(&app_delegate);
    Manager().SetReadyToLogInProfiles();
    EXPECT_EQ((std::vector<std::string>{"activated 1"}), app_delegate.calls);
}

TEST_F(ProfileManagerTest, ACloudChangeBlocksSavingUntilTheProfilesReload) {
    Start();
    dr_event_t event{};
    event.type = DR_EVENT_CLOUD_CHANGED;
    dr_event_t other_event{};
    other_event.type = DR_EVENT_FOCUS;
    dr_event_t flagged{};
    flagged.type = DR_EVENT_CLOUD_CHANGED;
    flagged.bytes[4] = 1;
    EXPECT_FALSE(Manager().HandleEvent(&other_event));
    EXPECT_FALSE(Manager().HandleEvent(&flagged));
    EXPECT_TRUE(Manager().HandleEvent(&event));
    EXPECT_TRUE(Manager().reload_pending);
    EXPECT_FLOAT_EQ(1.0f, Manager().cloud_indicator);

    Manager().GetCurrentProfile()->SetValue("A", "n", "k", "blocked");
    Manager().SetGlobalValue("lang", "de");
    Manager().SaveProfiles();
    Manager().SaveGlobalValues();
    EXPECT_FALSE(Logged("Saving profiles."));
    EXPECT_FALSE(Logged("Saving global values."));

    Restart();
    EXPECT_EQ(nullptr, Manager().GetCurrentProfile()->GetValue("A", "n", "k"));
    EXPECT_EQ(nullptr, Manager().GetGlobalValue("lang"));
}

TEST_F(ProfileManagerTest, PlayTimeCountsAfterLogInAndTheCloudIndicatorFades) {
    Start();
    RecordingAppDelegate app_delegate;
    SetAppDelegate(&app_delegate);
    Profile* profile = Manager().GetCurrentProfile();
    Manager().Update(1.0f);
    EXPECT_EQ(0u, profile->time_active);  // not logged in yet
    Manager().SetReadyToLogInProfiles();
    Manager().Update(0.25f);
    EXPECT_EQ(251u, profile->time_active);

    // Set by a cloud change, the indicator falls by half a unit per second, but waits at 0.5
    // while the reload is pending.
    dr_event_t event{};
    event.type = DR_EVENT_CLOUD_CHANGED;
    ASSERT_TRUE(Manager().HandleEvent(&event));
    const struct {
        float seconds;
        bool pending;
        float indicator;
    } rows[] = {{0.5f, true, 0.75f}, {0.5f, true, 0.5f}, {2.0f, true, 0.5f}, {0.5f, false, 0.25f},
                {1.0f, false, -0.25f}, {1.0f, false, -0.25f}};
    for (const auto& row : rows) {
        Manager().reload_pending = row.pending;
        Manager().Update(row.seconds);
        EXPECT_FLOAT_EQ(row.indicator, Manager().cloud_indicator);
    }
    Manager().reload_pending = false;
}

// A slot whose profile does not load is emptied in memory only: its damaged file stays on disk
// (in place or set aside under another name), so nothing of it is lost.
TEST_F(ProfileManagerTest, ASlotThatFailsToLoadKeepsItsFilesOnDisk) {
    Start();
    Manager().SaveProfiles();
    Manager().Shutdown();
    const std::string damaged = "<?xml version=\"1.0\"?><not closed";
    MakeDirectories(save + "/1");
    WriteNative(save + "/1/profile.xml", damaged);
    WriteNative(save + "/1/profile.bin", "binary values");

    Start();
    EXPECT_EQ(nullptr, Manager().GetProfile(1));
    EXPECT_NE(nullptr, Manager().GetProfile(0));
    Manager().GetProfile(0)->SetValue("A", "n", "k", "v");
    Manager().SaveProfiles();
    Manager().Shutdown();

    ASSERT_TRUE(fs_test::IsDirectory(save + "/1"));
    bool xml_kept = false;
    bool bin_kept = false;
    for (const std::string& name : DirectoryNames(save + "/1")) {
        const std::string content = ReadNative(save + "/1/" + name);
        xml_kept = xml_kept || content == damaged;
        bin_kept = bin_kept || content == "binary values";
    }
    EXPECT_TRUE(xml_kept);
    EXPECT_TRUE(bin_kept);
}

// When the save area cannot be mounted at load, slot 0 starts empty in memory; saving must not
// write that empty profile (or a fresh index) over what is on disk.
TEST_F(ProfileManagerTest, AFailedMountAtLoadWritesNothingUntilALoadSucceeds) {
    Start();
    Manager().GetCurrentProfile()->SetStat("kills", 40);
    Manager().SetSetting("DISPLAY_WIDTH", "1920");
    Manager().SaveProfiles();
    Manager().Shutdown();
    const std::string profile_on_disk = ReadNative(save + "/0/profile.xml");
    const std::string index_on_disk = ReadNative(save + "/index.xml");

    g_failing_mounts = 1;
    Start();
    ASSERT_EQ(0, g_failing_mounts);
    Profile* empty = Manager().GetProfile(0);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, empty->GetStat("kills"));
    empty->SetStat("deaths", 1);
    Manager().CreateAndSelectProfile(3);
    Manager().SaveProfiles();
    Manager().SaveGlobalValues();
    Manager().DeleteProfile(0);
    Manager().Shutdown();
    EXPECT_EQ(profile_on_disk, ReadNative(save + "/0/profile.xml"));
    EXPECT_EQ(index_on_disk, ReadNative(save + "/index.xml"));
    EXPECT_FALSE(Exists(save + "/3/profile.xml"));

    // The next load reaches the disk: the real profile is back and saving works again.
    Start();
    ASSERT_NE(nullptr, Manager().GetProfile(0));
    EXPECT_EQ(40, Manager().GetProfile(0)->GetStat("kills"));
    EXPECT_STREQ("1920", Manager().GetSetting("DISPLAY_WIDTH"));
    Manager().GetProfile(0)->SetStat("kills", 41);
    Manager().SaveProfiles();
    Restart();
    EXPECT_EQ(41, Manager().GetProfile(0)->GetStat("kills"));
}

TEST_F(ProfileManagerTest, TheExportedContainerHoldsTheSlotFiles) {
    Start();
    Manager().GetCurrentProfile()->SetBinaryValue("maps", "hub", "fog", const_cast<char*>("ab"), 2, false);
    Manager().SaveProfiles();
    Restart();
    EXPECT_EQ(nullptr, Manager().ExportProfileContainer(nullptr));
    Profile outside;
    EXPECT_EQ(nullptr, Manager().ExportProfileContainer(&outside));
    BinaryContainer* exported = Manager().ExportProfileContainer(Manager().GetProfile(0));
    ASSERT_NE(nullptr, exported);
    const BinaryContainerSegment* xml = exported->FindSegment("xml");
    const BinaryContainerSegment* bin = exported->FindSegment("bin");
    ASSERT_NE(nullptr, xml);
    ASSERT_NE(nullptr, bin);
    EXPECT_EQ(ReadNative(save + "/0/profile.xml"),
              std::string(reinterpret_cast<const char*>(xml->data), static_cast<size_t>(xml->data_size)));
    EXPECT_EQ(ReadNative(save + "/0/profile.bin"),
              std::string(reinterpret_cast<const char*>(bin->data), static_cast<size_t>(bin->data_size)));
    delete exported;
}

}  // namespace

TEST_F(ProfileManagerTest, AnIndexNamedWithoutTheSaveAreaPrefixIsWrittenUnderItsWholeName) {
    Start();
    // A name shorter than the prefix was once cut past its end.
    Manager().index->SetFileName("ix");
    Manager().SetSetting("GAMEPAD_DEADZONE", "0.3");
    Manager().SaveGlobalValues();
    Manager().Shutdown();
    EXPECT_TRUE(Exists(save + "/ix"));
}

// ---- Files that cannot be read. ----

// Runs the start and the end of the program (Init, the given play, Shutdown) in a child process
// without the superuser's right to read and change any file (when the tests run as root), so a
// file of mode 000 cannot be read and a folder of mode 0555 not changed, as for a player. What the
// load told the player is written to <root>/notice.txt and slot 0's payload to <root>/payload.txt.
// True when the child ended normally.
bool StartAndStopAsPlayer(const std::string& root, void (*play)()) {
    const pid_t child = fork();
    if (child == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct capabilities[2] = {};
        if (syscall(SYS_capget, &header, capabilities) != 0) _exit(3);
        for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
            capabilities[capability / 32].effective &= ~(1u << (capability % 32));
            capabilities[capability / 32].permitted &= ~(1u << (capability % 32));
        }
        if (syscall(SYS_capset, &header, capabilities) != 0) _exit(4);
        ProfileManager& manager = ProfileManager::Instance();
        manager.Init();
        if (play) play();
        Profile* profile = manager.GetProfile(0);
        const char* payload = profile ? profile->GetValue("DATA", "payload", "value") : nullptr;
        WriteNative(root + "/payload.txt", payload ? payload : "(none)");
        WriteNative(root + "/notice.txt", manager.last_load_notice.c_str());
        manager.Shutdown();
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

mode_t ModeOf(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// A profile or index that cannot be read is set aside under a new name when it can be and left
// untouched when it cannot; the newest good backup comes back, or the slot starts empty without
// being written over the old file; the player is told once which file it was and that it was kept.
TEST_F(ProfileManagerTest, AFileThatCannotBeReadIsKeptAndNeverWrittenOver) {
    enum Damage { kUnreadable, kFolder, kUnreadableInLockedFolder, kJunkIndex };
    struct Case {
        const char* name;
        Damage damage;
        bool backup;
        std::string payload;  // slot 0's payload after the load
        const char* kept;     // where the damaged thing is found afterwards
        const char* notice;   // a part of what the player is told
    } cases[] = {
        {"unreadable, with a backup", kUnreadable, true, "backup", "0/profile-damaged-00.xml",
         "It was kept as profile-damaged-00.xml and the backup profile-backup-00.xml was restored."},
        {"unreadable, no backup", kUnreadable, false, "(none)", "0/profile-damaged-00.xml",
         "It was kept as profile-damaged-00.xml and the slot starts empty."},
        {"a folder, with a backup", kFolder, true, "backup", "0/profile-damaged-00.xml",
         "It was kept as profile-damaged-00.xml and the backup profile-backup-00.xml was restored."},
        {"unreadable in a folder that cannot change", kUnreadableInLockedFolder, false, "(none)", "0/profile.xml",
         "could not be moved aside. It was left untouched"},
        {"a damaged index", kJunkIndex, false, "lost", "index-damaged-00.xml",
         "save://index.xml could not be read. It was kept as index-damaged-00.xml"},
    };
    const std::string lost = saves_test::ProfileText(9, "lost");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code error;
        std::filesystem::remove_all(save, error);
        MakeDirectories(save + "/0");
        Features() = {"SAVEGAME_BACKUPS"};
        if (c.backup) WriteNative(save + "/0/profile-backup-00.xml", saves_test::ProfileText(5, "backup"));
        const std::string profile = save + "/0/profile.xml";
        if (c.damage == kFolder) {
            MakeDirectories(profile);
        } else {
            WriteNative(profile, lost);
            if (c.damage != kJunkIndex) {
                ASSERT_EQ(0, chmod(profile.c_str(), 0));
            }
        }
        if (c.damage == kJunkIndex) WriteNative(save + "/index.xml", "<?xml version=\"1.0\"?><root><array");
        if (c.damage == kUnreadableInLockedFolder) {
            ASSERT_EQ(0, chmod((save + "/0").c_str(), 0555));
        }

        // Played a little: whatever the slot holds then is saved at the end.
        ASSERT_TRUE(StartAndStopAsPlayer(root, [] {
            if (Profile* current = ProfileManager::Instance().GetCurrentProfile()) current->SetStat("kills", 3);
        }));
        chmod((save + "/0").c_str(), 0755);

        EXPECT_EQ(c.payload, ReadNative(root + "/payload.txt"));
        const std::string notice = ReadNative(root + "/notice.txt");
        EXPECT_NE(std::string::npos, notice.find(c.notice)) << notice;
        // The damaged thing is kept whole, wherever it is.
        const std::string kept = save + "/" + c.kept;
        if (c.damage == kFolder) {
            EXPECT_TRUE(fs_test::IsDirectory(kept));
        } else if (c.damage == kJunkIndex) {
            EXPECT_EQ("<?xml version=\"1.0\"?><root><array", ReadNative(kept));
        } else {
            chmod(kept.c_str(), 0600);
            EXPECT_EQ(lost, ReadNative(kept));
        }
        // What is written now is the owner's to read and write.
        if (c.damage != kUnreadableInLockedFolder) {
            EXPECT_EQ(0600u, ModeOf(profile) & 0600u);
            EXPECT_NE(std::string::npos, ReadNative(profile).find("kills")) << "the play was saved";
        }
        EXPECT_NE(std::string::npos, ReadNative(save + "/index.xml").find("ACTIVE_PROFILE"));
    }
}
