// Framework start-up and shutdown: the steps in order, the damage types, a quit during
// start-up and the teardown of what it built, the mods step, the settings-file check, the
// loader-thread wait, and the game manager's registry.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/engine_state.h"
#include "engine/core/program.h"
#include "engine/data/command_words.h"
#include "engine/data/data_manager.h"
#include "engine/data/data_exports.h"
#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"
#include "engine/data/search_paths.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/actors/actor_ai.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/framework_delegates.h"
#include "framework/flow/game_manager.h"
#include "framework/physics/physics_materials.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/damage_types.h"
#include "framework/services/program_info.h"
#include "framework/stage/stage.h"
#include "framework/script/squirrel_manager.h"
#include "platform/linux/linux_options.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recorded_messages.h"

namespace framework_startup_test {

using test_support::MessageKind;

const char* const kTemplates =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"COMPONENTS\"></array></root>";

// An AI class that notes when it is asked to load its assets.
class AssetNotingAI : public ActorAI {
public:
    AssetNotingAI() : ActorAI("AssetNoting") {}
    ActorAI* Clone() const override { return new AssetNotingAI(*this); }
    void LoadAssets() override { test_support::RecordNote("AssetNoting LoadAssets"); }
};

// What the delegates were asked, in order, as notes among the framework's debug prints.
class RecordingDelegate : public CobaltfernDelegate {
public:
    explicit RecordingDelegate(const char* name, dr_program_t* quit_in_script_functions = nullptr)
        : name_(name), quit_program_(quit_in_script_functions) {}
    ~RecordingDelegate() override { test_support::RecordNote(std::string("deleted ") + name_); }
    const char* GetName() override { return name_; }
    void RegisterScriptFunctions() override {
        Note("RegisterScriptFunctions");
        if (quit_program_) quit_program_->parameters.quit = 1;
    }
    void RegisterControllerButtons() override { Note("RegisterControllerButtons"); }
    void RegisterCommandWords() override { Note("RegisterCommandWords"); }
    void RegisterAIClasses() override { ActorAI::RegisterActorAI(new AssetNotingAI()); }
    void LoadAssets() override { Note("LoadAssets"); }
    void InitGame() override { Note("InitGame"); }
    void RefreshUI() override { Note("RefreshUI"); }
    void ShutdownGame() override { Note("ShutdownGame"); }

private:
    void Note(const char* hook) { test_support::RecordNote(std::string(name_) + " " + hook); }
    const char* name_;
    dr_program_t* quit_program_;
};

// The engine's own file system on fresh temporary res and user directories, in the engine's
// table in place of the in-memory files until Close: the steps that mount search paths need
// the real resolution of relative paths through them.
class RealFiles {
public:
    void Open(test_support::TestEngine& engine) {
        char pattern[] = "/tmp/framework-startup-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        base_ = pattern;
        res_ = base_ + "/res";
        user_ = base_ + "/user";
        ASSERT_EQ(0, system(("mkdir -p '" + res_ + "' '" + user_ + "'").c_str()));
        saved_options_ = DRI_LinuxOptions;
        saved_configured_ = DRI_ConfiguredProgram;
        DRI_LinuxOptions.res_dir = res_.c_str();
        DRI_LinuxOptions.user_dir = user_.c_str();
        snprintf(DRI_ConfiguredProgram.developer_name, sizeof DRI_ConfiguredProgram.developer_name, "dev");
        snprintf(DRI_ConfiguredProgram.user_dir_name, sizeof DRI_ConfiguredProgram.user_dir_name, "game");
        table_ = engine.table();
        memory_fs_ = table_->fs;
        engine.With(&dr_api_t::fs, DRI_FillFileSystemTable);
        open_ = true;
        ASSERT_TRUE(DRI_InitFileSystem());
        DRI_InitUserDirectories();
        DR_FileSystem_AddSearchPath("res://", false);
    }
    void Close() {
        if (!open_) return;
        open_ = false;
        DRI_ShutdownFileSystem();
        DR_FileSystem_RemoveSearchPath("res://");
        table_->fs = memory_fs_;
        DRI_LinuxOptions = saved_options_;
        DRI_ConfiguredProgram = saved_configured_;
        ASSERT_EQ(0, system(("rm -rf '" + base_ + "'").c_str()));
    }
    // A file below res/ ("res://" path without the scheme) or the documents ("docs://" path).
    void Write(const std::string& path, const std::string& text) const {
        const bool docs = path.rfind("docs://", 0) == 0;
        const std::string native = docs ? std::string(ConvertPathToNativePath(DRI_SCHEME_DOCS, path.c_str()).c_str())
                                         : res_ + "/" + path;
        ASSERT_EQ(0, system(("mkdir -p '" + native.substr(0, native.rfind('/')) + "'").c_str()));
        std::ofstream(native) << text;
    }
    // The text of a file as the program reads it (a relative path through the search paths).
    static std::optional<std::string> Read(const char* path) {
        dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path, "r");
        if (!file) return std::nullopt;
        std::string text;
        char buffer[256];
        for (size_t n; (n = dr->fs->DR_FileSystem_ReadFile(buffer, sizeof buffer, file)) > 0;) text.append(buffer, n);
        dr->fs->DR_FileSystem_CloseFile(file);
        return text;
    }
    static std::vector<std::string> SearchPaths() {
        std::vector<std::string> paths;
        dr_string_list_t* list = dr->fs->DR_FileSystem_GetSearchPaths();
        for (int i = 0; list && i < list->count; i++) paths.push_back(list->items[i]);
        if (list) dr->DR_ReleaseStringList(list);
        return paths;
    }

private:
    std::string base_, res_, user_;
    LinuxOptions saved_options_;
    dr_program_t saved_configured_{};
    dr_api_t* table_ = nullptr;
    dr_file_system_api_t* memory_fs_ = nullptr;
    bool open_ = false;
};

bool g_mods_feature = false;
bool OnlyModsFeature(const char* token) { return g_mods_feature && token && strcmp(token, "MODS") == 0; }

}  // namespace framework_startup_test

// Until the framework's own delegates are linked in, named delegates stand in for them; the
// real ones (same names) take their place when present.
__attribute__((weak)) CobaltfernDelegate* CreateEditorDelegate() {
    return new framework_startup_test::RecordingDelegate("Editor");
}
__attribute__((weak)) CobaltfernDelegate* CreatePerformanceMeasurementDelegate() {
    return new framework_startup_test::RecordingDelegate("PerformanceMeasurement");
}

namespace framework_startup_test {

// The engine services live for the whole suite: the framework is a static object, and its
// asset manager keeps the engine's "AssetManager" mutex from its first use on.
class FrameworkStartupTest : public testing::Test {
public:
    static void SetUpTestSuite() {
        services_ = new ui_test::UIServices();
        services_->Start();
        services_->StartScreenManager(kTemplates);
    }

    static void TearDownTestSuite() {
        services_->Stop();
        delete services_;
        services_ = nullptr;
    }

    void SetUp() override {
        test_support::ClearMessages();
        saved_program_ = DRI_Program;
        DRI_Program = &program_;
    }

    void TearDown() override {
        ShutdownFramework();
        DRI_Program = saved_program_;
    }

    // Shuts the framework down and forgets what its start-up read, so that it can start again.
    static void ShutdownFramework() {
        fw().Shutdown();
        // The program's data manager keeps what start-up read from this test's files.
        for (const char* name : {"cobaltfern.xml", "screen-filters.xml", PhysicsMaterial::kDatabaseName}) {
            DataManager::GetProgramInstance().UnloadDatabaseByName(name);
        }
        ClearCommandWords();
    }

    static CobaltfernFramework& fw() { return CobaltfernFramework::Instance(); }

    // The debug prints and notes, in order.
    static std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (const test_support::RecordedMessage& m : test_support::Messages()) {
            if (m.kind != MessageKind::kDebugPrint && m.kind != MessageKind::kNote) continue;
            // The stage's initialise counter is process-wide: left out.
            if (m.text.rfind("Stage::Initialize #", 0) == 0) {
                lines.push_back("Stage::Initialize" + m.text.substr(m.text.find(':', 18) + 1));
                continue;
            }
            lines.push_back(m.text);
        }
        return lines;
    }
    static bool Contains(const std::vector<std::string>& lines, const std::string& line) {
        for (const std::string& l : lines) {
            if (l == line) return true;
        }
        return false;
    }
    // The wanted lines appear in this order (others may come between).
    static void ExpectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
        size_t next = 0;
        for (const std::string& line : lines) {
            if (next < wanted.size() && line == wanted[next]) next++;
        }
        EXPECT_EQ(next, wanted.size()) << "missing or out of order: " << (next < wanted.size() ? wanted[next] : "");
    }
    static std::string Empty(const char* step) { return std::string("Start-up step '") + step + "' has nothing to build yet."; }

    static ui_test::UIServices* services_;
    dr_program_t program_{};
    dr_program_t* saved_program_ = nullptr;
};

ui_test::UIServices* FrameworkStartupTest::services_ = nullptr;

TEST_F(FrameworkStartupTest, StepsRunInOrderAndTheGameComesUpLast) {
    RecordingDelegate* game = new RecordingDelegate("Gloomkin");
    fw().AddDelegate(game);
    ui_test::UIServices::Files()[PhysicsMaterial::kDatabaseName] =
        "<?xml version=\"1.0\"?>\n<root><array id=\"STONE\"></array></root>";
    DataManager::GetProgramInstance().UnloadDatabaseByName(PhysicsMaterial::kDatabaseName);
    fw().Initialize();
    ASSERT_TRUE(fw().initialised);
    ExpectInOrder(Lines(), {
        "Cobaltfern version 3.15.1.",
        "Loading decal tile types..",
        "0 decal types loaded.",
        "1 physics materials loaded.",
        "Loading ground tile types..",
        "Gloomkin RegisterScriptFunctions",
        "Gloomkin RegisterControllerButtons",
        "Gloomkin RegisterCommandWords",
        Empty("tilesets"),
        "Stage::Initialize 0x0",
        "Loading Game 'Stage'..",
        "Gloomkin InitGame",
        "Gloomkin RefreshUI",
    });
    // The game's delegate first and active, then the framework's own.
    const Array<CobaltfernDelegate*>& delegates = fw().GetDelegates();
    ASSERT_EQ(delegates.Count(), 3);
    EXPECT_STREQ(delegates[1]->GetName(), "Editor");
    EXPECT_STREQ(delegates[2]->GetName(), "PerformanceMeasurement");
    EXPECT_EQ(fw().GetActiveDelegate(), game);
    EXPECT_NE(fw().general_vm, nullptr);
    ASSERT_NE(GameManager::Instance().GetActiveGame(), nullptr);
    EXPECT_STREQ(GameManager::Instance().GetActiveGame()->GetName(), "Stage");
    // The pools and the main stage, 16 x 10 cells in one chunk, published as the active stage.
    EXPECT_NE(fw().stage_object_allocator, nullptr);
    ASSERT_NE(fw().main_stage, nullptr);
    EXPECT_EQ(Stage::GetActive(), fw().main_stage);
    EXPECT_TRUE(fw().main_stage->initialised);
    EXPECT_EQ(fw().main_stage->width, 16);
    EXPECT_EQ(fw().main_stage->height, 10);
    EXPECT_EQ(fw().main_stage->GetChunkCount(), 1);
    EXPECT_EQ(fw().main_stage->initialise_mode, 2);
    // The controller buttons ask the main stage whether its game runs.
    const controller_buttons_hooks_t& buttons = ControllerButtons::Global().GetHooks();
    ASSERT_NE(buttons.IsGameStarted, nullptr);
    EXPECT_FALSE(buttons.IsGameStarted());
    fw().main_stage->game_started = true;
    EXPECT_TRUE(buttons.IsGameStarted());
    fw().main_stage->game_started = false;
    // They also know the program's control interfaces, so the keyboard reaches player 0.
    ASSERT_NE(buttons.HasControlInterface, nullptr);
    ProgramInfo::SetControlInterfacesForTesting(1u << PROGRAM_INTERFACE_KEYBOARD);
    EXPECT_TRUE(buttons.HasControlInterface(PROGRAM_INTERFACE_KEYBOARD));
    EXPECT_FALSE(buttons.HasControlInterface(PROGRAM_INTERFACE_GAMEPAD));
    ProgramInfo::SetControlInterfacesForTesting(0);

    // Model key values reach the model manager from start-up on.
    ASSERT_NE(DRI_DataExports.FindOrAddModel, nullptr);
    EXPECT_EQ(DRI_DataExports.FindOrAddModel("models/startup-test.model"),
              ModelManager::FindOrAddModel("models/startup-test.model"));
    EXPECT_STREQ(DRI_DataExports.GetModelName(DRI_DataExports.FindOrAddModel("models/startup-test.model")),
                 "models/startup-test.model");
    ModelManager::FreeAll();  // the program's managers free the models at their shutdown

    fw().LoadEngineAssets();
    // The AI classes load their assets before the delegates load theirs.
    ExpectInOrder(Lines(), {"Loading engine assets...", "AssetNoting LoadAssets", "Gloomkin LoadAssets"});
    EXPECT_TRUE(fw().assets_loaded);

    // A second call does nothing.
    test_support::ClearMessages();
    fw().Initialize();
    EXPECT_FALSE(Contains(Lines(), "Cobaltfern version 3.15.1."));

    test_support::ClearMessages();
    fw().Shutdown();
    ExpectInOrder(Lines(), {"Gloomkin ShutdownGame", "Unloading Game 'Stage'..", "deleted Gloomkin"});
    EXPECT_FALSE(fw().initialised);
    EXPECT_EQ(fw().GetDelegates().Count(), 0);
    EXPECT_EQ(fw().general_vm, nullptr);
    EXPECT_EQ(GameManager::Instance().GetActiveGame(), nullptr);
    EXPECT_TRUE(Contains(Lines(), "Freeing stage 16x10."));
    EXPECT_EQ(fw().main_stage, nullptr);
    EXPECT_EQ(Stage::GetActive(), nullptr);
    EXPECT_EQ(fw().stage_object_allocator, nullptr);
    EXPECT_EQ(PhysicsMaterial::GetCount(), 0);
    EXPECT_EQ(DRI_DataExports.FindOrAddModel, nullptr);
}

// The tilesets object: loaded once the factories are registered, before the main stage is set
// up; freed at shutdown after the delegates and the actor types are gone.
TEST_F(FrameworkStartupTest, TheTilesetsLoadAfterTheFactoriesAndGoAtShutdown) {
    WallTileAssemblerHooks& hooks = GetWallTileAssemblerHooks();
    const WallTileAssemblerHooks saved = hooks;
    hooks.load = [] { test_support::RecordNote("tilesets loaded"); };
    hooks.release = [] { test_support::RecordNote("tilesets released"); };
    fw().AddDelegate(new RecordingDelegate("Gloomkin"));
    fw().Initialize();
    ASSERT_TRUE(fw().initialised);
    ExpectInOrder(Lines(), {"Gloomkin RegisterCommandWords", "tilesets loaded", "Stage::Initialize 0x0"});
    EXPECT_FALSE(Contains(Lines(), Empty("tilesets")));
    test_support::ClearMessages();
    fw().Shutdown();
    ExpectInOrder(Lines(), {"Gloomkin ShutdownGame", "deleted Gloomkin", "tilesets released"});
    hooks = saved;
}

// With the product feature, start-up mounts the mods the player enabled before the program's
// own files, and runs none of their scripts (they run once the menus are up); without it,
// nothing of the mods folder is mounted. Shutdown takes the mods' search paths away.
TEST_F(FrameworkStartupTest, TheModsStepMountsOnlyEnabledModsFirstAndRunsNoModScript) {
    const std::string mods = "docs://Gloomkin Mods/";
    const std::string enabled = mods + "enabled", disabled = mods + "disabled";
    struct Case {
        bool feature;
        std::vector<std::string> search_paths;
        const char* shared;  // what "shared.txt" reads as
        bool enabled_only_readable;
    };
    const Case cases[] = {
        {true, {enabled + "/", "res://"}, "from the enabled mod", true},
        {false, {"res://"}, "from res", false},
    };
    snprintf(program_.id, sizeof program_.id, "gloomkin");
    snprintf(program_.title, sizeof program_.title, "Gloomkin");
    // The suite's engine gets its feature test back however the cases end.
    struct Features {
        explicit Features(test_support::TestEngine& e) : engine(e), saved(dr->DR_ProductFeatureExists) {
            engine.Set(&dr_api_t::DR_ProductFeatureExists, OnlyModsFeature);
        }
        ~Features() {
            g_mods_feature = false;
            engine.Set(&dr_api_t::DR_ProductFeatureExists, saved);
        }
        test_support::TestEngine& engine;
        bool (*saved)(const char*);
    } features(*services_->engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feature ? "MODS" : "no MODS");
        // The framework goes down on the real files, and they go before the next case.
        struct Files : RealFiles {
            ~Files() {
                ShutdownFramework();
                Close();
            }
        } files;
        files.Open(*services_->engine);
        ASSERT_FALSE(HasFatalFailure());
        files.Write("shared.txt", "from res");
        for (const std::string& folder : {enabled, disabled}) {
            const std::string name = folder.substr(mods.size());
            files.Write(folder + "/mod-info.xml",
                        "<?xml version=\"1.0\"?>\n<root><array id=\"INFO\">"
                        "<node id=\"title\" value=\"" + name + "\"/>"
                        "<node id=\"mod_version\" value=\"1.0.0\"/>"
                        "<node id=\"required_program_id\" value=\"gloomkin\"/>"
                        "<node id=\"required_mod_api_version\" value=\"1\"/>"
                        "<node id=\"tags\" value=\"GAMEPLAY\"/></array></root>\n");
            files.Write(folder + "/shared.txt", "from the " + name + " mod");
            files.Write(folder + "/" + name + "-only.txt", name);
            files.Write(folder + "/mod-autoexec.nut", "function ModScriptRan_" + name + "() {}\n");
        }
        files.Write(mods + "active-mods.xml",
                    "<?xml version=\"1.0\"?>\n<root><array id=\"MODS\">"
                    "<node id=\"" + enabled + "\" enabled=\"true\"/>"
                    "<node id=\"" + disabled + "\" enabled=\"false\"/></array></root>\n");
        g_mods_feature = c.feature;
        test_support::ClearMessages();

        fw().Initialize();
        ASSERT_TRUE(fw().initialised);
        EXPECT_EQ(c.search_paths, RealFiles::SearchPaths());
        EXPECT_EQ(std::optional<std::string>(c.shared), RealFiles::Read("shared.txt"));
        EXPECT_EQ(c.enabled_only_readable, RealFiles::Read("enabled-only.txt").has_value());
        EXPECT_EQ(std::nullopt, RealFiles::Read("disabled-only.txt"));
        // No mod script ran, in any script machine.
        for (const std::string& text : test_support::Texts()) {
            EXPECT_EQ(text.find("mod script"), std::string::npos) << text;
        }
        for (HSQUIRRELVM vm : {SquirrelManager::Instance().GetMainVM(), fw().general_vm}) {
            for (const char* function : {"ModScriptRan_enabled", "ModScriptRan_disabled"}) {
                EXPECT_FALSE(vm && SquirrelManager::Instance().HasFunction(vm, function)) << function;
            }
        }

        ShutdownFramework();
        EXPECT_EQ(std::vector<std::string>{"res://"}, RealFiles::SearchPaths());
    }
}

TEST_F(FrameworkStartupTest, DamageTypesStartWithUnspecified) {
    fw().RegisterDamageTypes();
    fw().RegisterDamageTypes();  // rebuilt, not appended
    const char* const expected[] = {"UNSPECIFIED", "FIRE",     "POISON",   "ACID",        "NECROTIC",
                                    "LIGHTNING",   "COLD",     "BIOBURST", "PSYCHIC",     "PIERCING",
                                    "SLASHING",    "BLUDGEONING", "RADIANT"};
    ASSERT_EQ(GetDamageTypeCount(), 13);
    for (int id = 0; id < 13; id++) EXPECT_STREQ(GetDamageTypeName(id), expected[id]) << id;
    EXPECT_EQ(GetDamageTypeName(13), nullptr);
    EXPECT_EQ(FindDamageType("RADIANT"), 12);
    EXPECT_EQ(FindDamageType(nullptr), -1);
}

// Quit while the script families register: the rest of start-up is skipped, and shutdown
// still releases everything built so far (LeakSanitizer checks the rest).
TEST_F(FrameworkStartupTest, QuitDuringStartUpSkipsTheRestAndShutdownReleasesWhatWasBuilt) {
    fw().AddDelegate(new RecordingDelegate("Gloomkin", &program_));
    fw().Initialize();
    EXPECT_FALSE(fw().initialised);
    const std::vector<std::string> lines = Lines();
    EXPECT_TRUE(Contains(lines, "Gloomkin RegisterScriptFunctions"));
    for (const std::string& skipped : {std::string("Gloomkin RegisterControllerButtons"),
                                       std::string("Gloomkin InitGame")}) {
        EXPECT_FALSE(Contains(lines, skipped)) << skipped;
    }
    // The main stage exists but was never initialised.
    ASSERT_NE(fw().main_stage, nullptr);
    EXPECT_FALSE(fw().main_stage->initialised);
    // The framework's own delegates were asked no more once the flag was set.
    EXPECT_FALSE(Contains(lines, "Editor RegisterScriptFunctions"));
    fw().assets_loaded = false;
    fw().LoadEngineAssets();
    EXPECT_FALSE(fw().assets_loaded);
    SQVM* vm = fw().general_vm;
    ASSERT_NE(vm, nullptr);
    ASSERT_NE(fw().task_queue.lock, nullptr);

    test_support::ClearMessages();
    fw().Shutdown();
    const std::vector<std::string> after = Lines();
    EXPECT_FALSE(Contains(after, "Gloomkin ShutdownGame"));  // its game never came up
    ExpectInOrder(after, {"deleted Gloomkin", "deleted Editor", "deleted PerformanceMeasurement"});
    EXPECT_FALSE(SquirrelManager::Instance().IsVMAlive(vm));
    EXPECT_EQ(fw().GetDelegates().Count(), 0);
    EXPECT_EQ(fw().GetSettingHandle(EngineSetting(0)), nullptr);
    EXPECT_EQ(fw().startup_built, 0u);
    EXPECT_EQ(fw().main_stage, nullptr);
    EXPECT_FALSE(Contains(after, "Freeing stage 0x0."));
}

// Shutdown waits until the loader thread marked itself finished.
TEST_F(FrameworkStartupTest, ShutdownWaitsForTheLoaderThread) {
    std::atomic<bool> release{false};
    fw().MarkLoaderThreadStarted();
    std::thread loader([&] {
        while (!release.load()) std::this_thread::yield();
        test_support::RecordNote("loader done");
        fw().MarkLoaderThreadFinished();
    });
    std::thread shutdown([&] {
        fw().Shutdown();
        test_support::RecordNote("shutdown done");
    });
    release.store(true);
    shutdown.join();
    loader.join();
    ExpectInOrder(Lines(), {"loader done", "shutdown done"});
}

TEST_F(FrameworkStartupTest, MissingSettingsFileShowsThePopupAndFails) {
    struct Case {
        bool cobaltfern, friend_groups, present;
    };
    const Case cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases) {
        ui_test::UIServices::Files().erase("cobaltfern.xml");
        ui_test::UIServices::Files().erase("friend-groups.xml");
        if (c.cobaltfern) ui_test::UIServices::Files()["cobaltfern.xml"] = "<root/>";
        if (c.friend_groups) ui_test::UIServices::Files()["friend-groups.xml"] = "<root/>";
        test_support::ClearMessages();
        EXPECT_EQ(c.present, CobaltfernFramework::CheckSettingsFiles());
        const std::vector<test_support::RecordedMessage> popups = test_support::Messages(MessageKind::kPopup);
        if (c.present) {
            EXPECT_TRUE(popups.empty());
            continue;
        }
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0].level, 2);
        EXPECT_EQ(popups[0].text,
                  "Cobaltfern engine files not present. You are likely missing some files from the game installation "
                  "folder.\n\nGame will now exit.");
    }
}

TEST(GameManagerTest, SetActiveGameFindsStageLoadsOnceAndRefusesUnknownNames) {
    GameManager& manager = GameManager::Instance();
    test_support::ClearMessages();
    dr_api_t table{};
    test_support::InstallRecorders(&table);
    dr_api_t* saved = dr;
    dr = &table;
    ASSERT_GE(GameManager::GetImplementationCount(), 1);
    EXPECT_STREQ(GameManager::GetImplementation(0)->GetName(), "Stage");

    struct Case {
        const char* name;
        bool found;
        const char* log;  // level-1 log line, or null
    };
    const Case cases[] = {
        {"Stage", true, nullptr},
        {"!default", true, nullptr},
        {"stage", false, "GameManager::SetActiveGame - Unknown game imp name 'stage'"},
        {nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        test_support::ClearMessages();
        EXPECT_EQ(manager.SetActiveGame(c.name), c.found) << (c.name ? c.name : "(null)");
        if (c.found) {
            ASSERT_NE(manager.GetActiveGame(), nullptr);
            EXPECT_STREQ(manager.GetActiveGame()->GetName(), "Stage");
        } else {
            EXPECT_EQ(manager.GetActiveGame(), nullptr);
        }
        const std::vector<test_support::RecordedMessage> logs = test_support::Messages(MessageKind::kLog);
        if (c.log) {
            ASSERT_EQ(logs.size(), 1u);
            EXPECT_EQ(logs[0].level, 1);
            EXPECT_EQ(logs[0].text, c.log);
        } else {
            EXPECT_TRUE(logs.empty());
        }
    }
    // Loaded once only: the second selection printed no "Loading Game".
    EXPECT_TRUE(manager.IsLoaded(0));
    test_support::ClearMessages();
    manager.SetActiveGame("Stage");
    for (const test_support::RecordedMessage& m : test_support::Messages()) EXPECT_NE(m.text, "Loading Game 'Stage'..");
    // Unloaded, the next selection loads it again (and the next test starts with it unloaded).
    manager.Unload(manager.GetActiveGame());
    EXPECT_FALSE(manager.IsLoaded(0));
    manager.SetActiveGame(nullptr);
    dr = saved;
}

}  // namespace framework_startup_test
