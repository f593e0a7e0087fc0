// The rules of the start-up steps (identity texts, locale, orientation, autoscale, extension
// modules, the sound implementation) and of shutdown (the wait for engine threads, the
// program's Shutdown only after its Init, the release order).
#include "engine/startup/engine_startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/audio_input_services/platform_services/extension_module.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/features.h"
#include "engine/startup/main_frame.h"
#include "engine/startup/program_config.h"
#include "engine/core/program_loader.h"
#include "engine/startup/services_table.h"
#include "engine/startup/string_commands.h"
#include "engine/core/threading.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/recording_sound.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::ClearMessages;
using test_support::NumberedLines;

std::set<std::string> features;

bool FeatureListed(const char* token) { return features.count(token) > 0; }

// The language the fake string command "GetLanguage" answers (null: no answer).
const char* language = nullptr;
int language_calls = 0;
const char* FakeCall(const char* command, const char*) {
    if (command && strcmp(command, "GetLanguage") == 0) {
        language_calls++;
        return language;
    }
    return nullptr;
}

int Count(const std::string& line) { return test_support::CountLines(line); }

std::vector<std::string> Starting(const std::string& start) {
    std::vector<std::string> found;
    for (const std::string& text : NumberedLines()) {
        if (text.compare(0, start.size(), start) == 0) found.push_back(text);
    }
    return found;
}

void SetText(char* field, size_t size, const char* text) {
    memset(field, 0, size);
    strncpy(field, text, size - 1);
}

dr_program_t program;

class EngineStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        engine_.emplace();
        engine_->Fill(DRI_FillServicesTable)
            .RecordMessages()
            .Set(&dr_api_t::DR_ProductFeatureExists, FeatureListed)
            .Set(&dr_api_t::DR_Call, FakeCall);
        threading_ = engine_->Patch(&dr_api_t::threading);
        features.clear();
        language = nullptr;
        language_calls = 0;
        DRI_ConfiguredProgram = dr_program_t{};
        program = dr_program_t{};
        program.interface_version = DR_INTERFACE_VERSION;
        DRI_Program = &program;
        DRI_Engine.display_info = dr_display_info_t{};
        DRI_Startup = dr_startup_state_t{};
    }

    void TearDown() override {
        dr = engine_->table();  // shutdown cases leave it null
        DRI_ReleaseProgramConfiguration();
        DRI_SetExtensionModuleFactories(nullptr, 0);
        DRI_SetSoundPlatform(nullptr);
        DRI_SOUNDS_ReleaseImplementation();
        DRI_FeatureFlags.no_sound = false;
        DRI_Engine.autoscale = false;
        DRI_Program = nullptr;
        engine_.reset();
    }

    std::optional<test_support::TestEngine> engine_;
    dr_threading_api_t* threading_ = nullptr;  // the engine's own copy, for fakes
};

// --- Identity ---

TEST_F(EngineStartupTest, IdentityTextsForTheUserDirectories) {
    struct Case {
        const char* developer_name;
        const char* user_dir_name;
        const char* developer_text;
        const char* user_text;
    } cases[] = {
        {"Drabex Games", "My Game: 2", "Drabex Games", "My_Game__2"},
        {"", "Gloomkin", "Drabex", "Gloomkin"},
        {"Studio", "", "Studio", "unknown"},
        {"Studio", "Spiel-\xC3\x84", "Studio", "Spiel-__"},  // each byte of a non-ASCII character
        {"Studio", "a.b/c\\d_e", "Studio", "a_b_c_d_e"},
        {"../../x", "Game", ".._.._x", "Game"},  // the developer name stays one folder
        {"..", "Game", "__", "Game"},
        {"A developer name longer than thirty-one", "A directory name longer than thirty-one",
         "A developer name longer than th", "A_directory_name_longer_than_th"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user_dir_name);
        SetText(DRI_ConfiguredProgram.developer_name, sizeof(DRI_ConfiguredProgram.developer_name), c.developer_name);
        SetText(DRI_ConfiguredProgram.user_dir_name, sizeof(DRI_ConfiguredProgram.user_dir_name), c.user_dir_name);
        DRI_CheckProgramIdentity();
        EXPECT_STREQ(c.developer_text, DRI_Startup.developer_name);
        EXPECT_STREQ(c.user_text, DRI_Startup.user_directory);
        EXPECT_STREQ(c.user_dir_name, DRI_ConfiguredProgram.user_dir_name) << "the descriptor keeps its text";
    }
}

TEST_F(EngineStartupTest, EachEmptyIdentityFieldIsReportedInOrder) {
    struct Case {
        const char* name;
        bool id, title, user_dir_name, version, developer_name;  // the field is set
        std::vector<std::string> popups;
    } cases[] = {
        {"everything set", true, true, true, true, true, {}},
        {"no developer name", true, true, true, true, false,
         {"popup 1: Program doesn't have 'dr_program_t::developer_name' set, set 'prog->developer_name'"}},
        {"nothing set", false, false, false, false, false,
         {"popup 1: Program doesn't have 'dr_program_t::id' set, set 'prog->id'",
          "popup 1: Program doesn't have 'dr_program_t::title' set, set 'prog->title'",
          "popup 1: Program doesn't have 'dr_program_t::user_dir_name' set, set 'prog->user_dir_name' or "
          "'prog->title'",
          "popup 1: Program doesn't have 'dr_program_t::version' set, set 'prog->version', e.g. to \"1.0.0\"",
          "popup 1: Program doesn't have 'dr_program_t::developer_name' set, set 'prog->developer_name'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessages();
        dr_program_t& configured = DRI_ConfiguredProgram;
        SetText(configured.id, sizeof(configured.id), c.id ? "gloomkin" : "");
        SetText(configured.title, sizeof(configured.title), c.title ? "Gloomkin" : "");
        SetText(configured.user_dir_name, sizeof(configured.user_dir_name), c.user_dir_name ? "Gloomkin" : "");
        SetText(configured.version, sizeof(configured.version), c.version ? "0.1.0" : "");
        SetText(configured.developer_name, sizeof(configured.developer_name), c.developer_name ? "Studio" : "");
        DRI_CheckProgramIdentity();
        EXPECT_EQ(c.popups, NumberedLines());
    }
}

// --- Locale ---

TEST_F(EngineStartupTest, LocaleResolution) {
    struct Case {
        const char* configured;  // null: no locale configured
        const char* language;    // what "GetLanguage" answers
        const char* addon_before;
        const char* locale;      // null: none
        const char* addon_after;
        int language_calls;
        const char* line;
    } cases[] = {
        {"auto", "de", "", "de", ",data-de", 1, "log 3: Locale resolved to 'de'."},
        {"auto", "de", "data-hd", "de", "data-hd,data-de", 1, "log 3: Locale resolved to 'de'."},
        {"auto", nullptr, "", "auto", ",data-auto", 1, "log 3: Locale resolved to 'auto'."},
        {"auto", "", "", "", "", 1, "log 3: Locale not set."},
        {"fi", "de", "", "fi", ",data-fi", 0, "log 3: Locale resolved to 'fi'."},
        {"AUTO", "de", "", "AUTO", ",data-AUTO", 0, "log 3: Locale resolved to 'AUTO'."},
        {"", "de", "", "", "", 0, "log 3: Locale not set."},
        {nullptr, "de", "data-hd", nullptr, "data-hd", 0, "log 3: Locale not set."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured ? c.configured : "<none>");
        ClearMessages();
        language = c.language;
        language_calls = 0;
        DRI_ReleaseProgramConfiguration();
        DRI_ProgramConfig.locale = c.configured ? strdup(c.configured) : nullptr;
        DRI_ProgramConfig.addon_packages = c.addon_before;
        DRI_ResolveLocale();
        if (c.locale) {
            EXPECT_STREQ(c.locale, DRI_ProgramConfig.locale);
        } else {
            EXPECT_EQ(nullptr, DRI_ProgramConfig.locale);
        }
        EXPECT_EQ(DRI_ProgramConfig.locale, DRI_ConfiguredProgram.parameters.locale);
        EXPECT_EQ(DRI_ProgramConfig.locale, program.parameters.locale);
        EXPECT_STREQ(c.addon_after, DRI_ProgramConfig.addon_packages.c_str());
        EXPECT_EQ(c.language_calls, language_calls);
        EXPECT_EQ(std::vector<std::string>{c.line}, NumberedLines());
    }
}

// The platform's own answer: the environment's language, through the string commands.
TEST_F(EngineStartupTest, LocaleAutoTakesThePlatformLanguage) {
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    } saved[] = {{"LANGUAGE", "", false}, {"LC_ALL", "", false}, {"LC_MESSAGES", "", false}, {"LANG", "", false}};
    for (Saved& entry : saved) {
        const char* value = getenv(entry.name);
        entry.set = value != nullptr;
        if (value) entry.value = value;
        unsetenv(entry.name);
    }
    setenv("LANG", "de_DE.UTF-8", 1);
    engine_->Set(&dr_api_t::DR_Call, DR_Call);
    DRI_ProgramConfig.locale = strdup("auto");
    DRI_ResolveLocale();
    EXPECT_STREQ("de", DRI_ProgramConfig.locale);
    EXPECT_STREQ(",data-de", DRI_ProgramConfig.addon_packages.c_str());
    EXPECT_EQ(1, Count("log 3: Locale resolved to 'de'."));
    for (const Saved& entry : saved) {
        if (entry.set) {
            setenv(entry.name, entry.value.c_str(), 1);
        } else {
            unsetenv(entry.name);
        }
    }
}

// --- Orientation ---

TEST_F(EngineStartupTest, OrientationAndTheProgramsSize) {
    struct Case {
        const char* name;
        int reference_width, reference_height;
        int width, height;                    // the program's size before
        int display_width, display_height;
        uint8_t rotation;                     // the display-rotation flag; 2: set, on a screen that turns
        int desktop_width, desktop_height;
        int override_width, override_height;
        bool override_active;
        // Expected.
        int allowed, current, native;
        int program_width, program_height;
        int display_width_after, display_height_after;
        bool forced;                          // the "Important parameter is 0" lines
    } cases[] = {
        {"landscape program on an upright rotated display", 1280, 720, 1280, 720, 768, 1024, 2, 0, 0, 0, 0, false,
         12, 8, 1, 1024, 768, 768, 1024, false},
        {"landscape program on a landscape display", 1280, 720, 1280, 720, 1920, 1080, 2, 0, 0, 0, 0, false, 12, 8,
         4, 1920, 1080, 1920, 1080, false},
        {"portrait program on an upright display", 720, 1280, 720, 1280, 1080, 1920, 2, 0, 0, 0, 0, false, 3, 1, 1,
         1080, 1920, 1080, 1920, false},
        {"portrait program on a landscape display", 720, 1280, 720, 1280, 1920, 1080, 2, 0, 0, 0, 0, false, 3, 1,
         4, 1920, 1080, 1920, 1080, false},
        {"a landscape program in an upright window that does not turn", 1280, 720, 720, 1280, 720, 1280, 1, 0, 0,
         0, 0, false, 12, 8, 4, 720, 1280, 720, 1280, false},
        {"a portrait program in a wide window that does not turn", 720, 1280, 1280, 720, 1280, 720, 1, 0, 0, 0, 0,
         false, 3, 1, 1, 1280, 720, 1280, 720, false},
        {"no program size: the override size is forced", 1280, 720, 0, 0, 1920, 1080, 1, 0, 0, 800, 600, false,
         12, 8, 4, 1920, 1080, 1920, 1080, true},
        {"a display without size takes the override size", 1280, 720, 1280, 720, 0, 0, 1, 0, 0, 1024, 768, false,
         12, 8, 4, 1024, 768, 1024, 768, false},
        {"without rotation the display takes the program's size", 1280, 720, 800, 600, 1920, 1080, 0, 1024, 768, 0,
         0, false, 12, 8, 4, 800, 600, 800, 600, false},
        {"without rotation a portrait size is portrait", 1280, 720, 600, 800, 1920, 1080, 0, 1024, 768, 0, 0,
         false, 12, 8, 1, 600, 800, 600, 800, false},
        {"an active override replaces the program's size", 1280, 720, 800, 600, 1920, 1080, 0, 1024, 768, 640, 480,
         true, 12, 8, 4, 640, 480, 640, 480, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessages();
        program.parameters.reference_width = c.reference_width;
        program.parameters.reference_height = c.reference_height;
        program.parameters.width = c.width;
        program.parameters.height = c.height;
        dr_display_info_t& display = DRI_Engine.display_info;
        display = dr_display_info_t{};
        display.width = c.display_width;
        display.height = c.display_height;
        display.fixed_resolution = c.rotation != 0;
        display.turns_with_device = c.rotation == 2;
        display.desktop_width = c.desktop_width;
        display.desktop_height = c.desktop_height;
        DRI_Startup.override_width = c.override_width;
        DRI_Startup.override_height = c.override_height;
        DRI_Startup.override_active = c.override_active;
        DRI_SetUpOrientation();
        EXPECT_EQ(c.allowed, DRI_Engine.allowed_orientations);
        EXPECT_EQ(c.current, DRI_Engine.current_orientation);
        EXPECT_EQ(c.current, DRI_Engine.target_orientation);
        EXPECT_EQ(c.native, display.native_orientation);
        EXPECT_EQ(c.program_width, program.parameters.width);
        EXPECT_EQ(c.program_height, program.parameters.height);
        EXPECT_EQ(c.display_width_after, display.width);
        EXPECT_EQ(c.display_height_after, display.height);
        EXPECT_EQ(c.program_width, DRI_Startup.override_width);
        EXPECT_EQ(c.program_height, DRI_Startup.override_height);
        EXPECT_EQ(c.rotation || c.override_active, DRI_Startup.override_active);
        EXPECT_EQ(c.forced ? 2u : 0u, Starting("debug: Important parameter is 0").size() +
                                          Starting("debug: Parameters after override").size());
        EXPECT_EQ(1, Count(std::string("debug: Program orientation: ") + (c.current == 1 ? "PORTRAIT." : "LANDSCAPE.")));
        EXPECT_EQ(1, Count(std::string("debug: Native device screen buffer orientation: ") +
                           (c.native == 1 ? "PORTRAIT." : "LANDSCAPE.")));
    }
}

TEST_F(EngineStartupTest, OverrideLinesCarryTheSizesAndFlag) {
    program.parameters.reference_width = 1280;
    program.parameters.reference_height = 720;
    program.parameters.width = 0;
    program.parameters.height = 720;
    DRI_Engine.display_info.width = 1920;
    DRI_Engine.display_info.height = 1080;
    DRI_Engine.display_info.fixed_resolution = 1;
    DRI_Startup.override_width = 800;
    DRI_Startup.override_height = 600;
    DRI_SetUpOrientation();
    EXPECT_EQ(1, Count("debug: Important parameter is 0: width=0 height=720 override=0. Forcing override."));
    EXPECT_EQ(1, Count("debug: Parameters after override: width=800 height=600 override=0."));
}

TEST(OrientationNameTest, Names) {
    const struct {
        int code;
        const char* name;
    } cases[] = {{1, "PORTRAIT"}, {2, "PORTRAIT"}, {4, "LANDSCAPE"}, {8, "LANDSCAPE"},
                 {0, "UNKNOWN"},  {3, "UNKNOWN"},  {12, "UNKNOWN"},  {-1, "UNKNOWN"}};
    for (const auto& c : cases) EXPECT_STREQ(c.name, DRI_OrientationName(c.code)) << c.code;
}

// --- Autoscale ---

TEST_F(EngineStartupTest, Autoscale) {
    struct Case {
        const char* name;
        bool autoscale;
        int width, height;  // the program's size; the reference is 1280 x 720
        bool stays_on;
        int width_after, height_after;
        float scale;
        std::vector<std::string> lines;
    } cases[] = {
        {"off", false, 1920, 1080, false, 1920, 1080, 1.0f, {}},
        {"the sizes match", true, 1280, 720, false, 1280, 720, 1.0f,
         {"log 3: Setting up autoscaling from 1280x720 -> 1280x720.",
          "log 3: Target resolution matches source, no need for scaling."}},
        {"scaled up", true, 1920, 1080, true, 1280, 720, 1.5f,
         {"log 3: Setting up autoscaling from 1280x720 -> 1920x1080.", "log 3: Offset x=0.00 y=0.00",
          "log 3: Scale x=1.50 y=1.50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessages();
        DRI_Engine.autoscale = c.autoscale;
        DRI_Engine.overlay_zoom = 1.0f;
        program.parameters.reference_width = 1280;
        program.parameters.reference_height = 720;
        program.parameters.width = c.width;
        program.parameters.height = c.height;
        DRI_Engine.current_parameters = program.parameters;
        DRI_Engine.display_info.width = 1920;
        DRI_Engine.display_info.height = 1080;
        DRI_Engine.display_info.native_orientation = DRI_ORIENTATION_LANDSCAPE_LEFT;
        DRI_SetUpAutoscale();
        EXPECT_EQ(c.stays_on, DRI_Engine.autoscale);
        EXPECT_EQ(c.width_after, program.parameters.width);
        EXPECT_EQ(c.height_after, program.parameters.height);
        EXPECT_FLOAT_EQ(c.scale, DRI_Engine.autoscale_scale_x);
        EXPECT_FLOAT_EQ(c.scale, DRI_Engine.autoscale_scale_y);
        EXPECT_FLOAT_EQ(1.0f / c.scale, DRI_Engine.autoscale_inverse_scale_x);
        EXPECT_EQ(0.0f, DRI_Engine.autoscale_offset_x);
        EXPECT_EQ(c.lines, NumberedLines());
    }
}

// --- Extension modules ---

std::vector<std::string> module_calls;

class TestModule : public ExtensionModule {
public:
    TestModule(const char* name, bool initializes) : name_(name), initializes_(initializes) {}
    ~TestModule() override { module_calls.push_back(std::string("Delete ") + name_); }
    const char* GetName() const override { return name_; }
    bool Initialize(dr_api_t* api) override {
        module_calls.push_back(std::string("Initialize ") + name_);
        EXPECT_EQ(dr, api);
        return initializes_;
    }
    void Shutdown() override { module_calls.push_back(std::string("Shutdown ") + name_); }
    BaseImplementation* GetImplementation(int) override { return nullptr; }

private:
    const char* name_;
    bool initializes_;
};
ExtensionModule* MakePlatform() { return new TestModule("Platform", true); }
ExtensionModule* MakeFailing() { return new TestModule("Failing", false); }

TEST_F(EngineStartupTest, ExtensionModulesAreRegisteredAndAFailingOneDoesNotStopTheOthers) {
    const dr_extension_module_factory_t factories[] = {MakePlatform, MakeFailing};
    DRI_SetExtensionModuleFactories(factories, 2);
    module_calls.clear();
    DRI_InitExtensionModules();
    // The built-in local fallbacks come last, the simulation first.
    EXPECT_EQ(4, DRI_GetExtensionModuleCount());
    EXPECT_EQ((std::vector<std::string>{"Initialize Failing", "Initialize Platform"}), module_calls);
    EXPECT_EQ((std::vector<std::string>{
                  "debug: Registering extension module 'Local Fallbacks'.",
                  "debug: Registering extension module 'Platform'.",
                  "debug: Registering extension module 'Failing'.",
                  "debug: Registering extension module 'Simulation'.",
                  "log 3: Initializing extension module 'Simulation'...",
                  "log 3: Initializing extension module 'Failing'...",
                  "popup 1: Failed to initialize extension 'Failing'",
                  "log 3: Initializing extension module 'Platform'...",
                  "log 3: Initializing extension module 'Local Fallbacks'...",
              }),
              NumberedLines());
    // Shutdown shuts each down, then deletes each.
    module_calls.clear();
    DRI_Program = nullptr;
    DRI_Shutdown();
    EXPECT_EQ((std::vector<std::string>{"Shutdown Failing", "Shutdown Platform", "Delete Failing", "Delete Platform"}),
              module_calls);
    EXPECT_EQ(0, DRI_GetExtensionModuleCount());
}

TEST_F(EngineStartupTest, WithoutPlatformModulesTheBuiltInOnesAreRegistered) {
    DRI_InitExtensionModules();
    EXPECT_EQ(2, DRI_GetExtensionModuleCount());
    DRI_ShutdownExtensionModules();
}

// --- Sound ---

test_support::RecordingSound recording_sound;
bool platform_has_sound = true;
SoundImplementation* CreateSound() {
    recording_sound.calls.push_back("Create");
    return platform_has_sound ? &recording_sound : nullptr;
}
void ReleaseSound() { recording_sound.calls.push_back("Release"); }
const dr_sound_platform_t kSoundPlatform = {CreateSound, ReleaseSound};

// The calls with the parameters left out of "Initialize".
std::vector<std::string> SoundCalls() {
    std::vector<std::string> calls;
    for (const std::string& call : recording_sound.calls) {
        calls.push_back(call.compare(0, 10, "Initialize") == 0 ? "Initialize" : call);
    }
    return calls;
}

TEST_F(EngineStartupTest, SoundImplementationIsThePlatformsOrTheNullOne) {
    struct Case {
        const char* name;
        const dr_sound_platform_t* platform;
        bool has_sound;
        bool initializes;
        bool disabled;
        bool plays;
        std::vector<std::string> calls;
        const char* line;
    } cases[] = {
        {"the platform's implementation plays", &kSoundPlatform, true, true, false, true,
         {"Create", "Initialize", "SetGlobalVolume 1"}, "log 3: Sound Implementation initialized."},
        {"it cannot start and is handed back", &kSoundPlatform, true, false, false, false,
         {"Create", "Initialize", "Release"},
         "log 1: No Sound Implementation available. Null Sound Implementation used."},
        {"the platform has none", &kSoundPlatform, false, true, false, false, {"Create"},
         "log 1: No Sound Implementation available. Null Sound Implementation used."},
        {"no platform sound at all", nullptr, true, true, false, false, {},
         "log 1: No Sound Implementation available. Null Sound Implementation used."},
        {"sound is disabled", &kSoundPlatform, true, true, true, false, {},
         "log 3: Sounds disabled. Null Sound Implementation used."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DRI_SetSoundPlatform(nullptr);
        DRI_SOUNDS_ReleaseImplementation();
        ClearMessages();
        recording_sound.calls.clear();
        recording_sound.initializes = c.initializes;
        platform_has_sound = c.has_sound;
        DRI_SetSoundPlatform(c.platform);
        EXPECT_EQ(c.plays, DRI_SOUNDS_InstallImplementation(c.disabled));
        EXPECT_EQ(c.calls, SoundCalls());
        EXPECT_EQ(c.plays ? &recording_sound : DRI_SOUNDS_NullImplementation(), DRI_SOUNDS_GetImplementation());
        EXPECT_EQ(c.disabled, DRI_SOUNDS_IsDisabled());
        EXPECT_EQ(1, Count(c.line));
    }
    // Starting again shuts the playing one down and hands it back first; shutdown does the same
    // and leaves the null one.
    DRI_SetSoundPlatform(&kSoundPlatform);
    recording_sound.initializes = true;
    platform_has_sound = true;
    DRI_SOUNDS_InstallImplementation(false);
    recording_sound.calls.clear();
    DRI_SOUNDS_InstallImplementation(false);
    EXPECT_EQ((std::vector<std::string>{"Shutdown", "Release", "Create", "Initialize", "SetGlobalVolume 1"}),
              SoundCalls());
    recording_sound.calls.clear();
    ClearMessages();
    DRI_SOUNDS_ReleaseImplementation();
    EXPECT_EQ((std::vector<std::string>{"Shutdown", "Release"}), SoundCalls());
    EXPECT_EQ(1, Count("log 3: Releasing Sound Implementation."));
    EXPECT_EQ(DRI_SOUNDS_NullImplementation(), DRI_SOUNDS_GetImplementation());
}

// --- Shutdown ---

// Sleeps are counted, not slept; the stuck thread may go after a number of them.
std::atomic<int> sleeps{0};
std::atomic<int> release_after_sleeps{-1};  // -1: never
std::atomic<bool> thread_released{false};
void CountSleep(int milliseconds) {
    EXPECT_EQ(5, milliseconds);
    if (++sleeps != release_after_sleeps.load()) return;
    // The thread ends during this sleep: the next look finds it gone.
    thread_released = true;
    while (DRI_GetThreadCount() > 0) DR_Threading_Sleep(1);
}
void WaitUntilReleased(void*) {
    while (!thread_released.load()) DR_Threading_Sleep(1);
}

TEST_F(EngineStartupTest, ShutdownWaitsForThreadsAndReportsTheStuckOnes) {
    struct Case {
        const char* name;
        int release_after;  // sleeps after which the thread ends; -1: never
        int sleeps_at_least;
        int sleeps_at_most;
        bool time_out;
    } cases[] = {
        {"a thread that never ends: 12 seconds of looks", -1, 2400, 2400, true},
        {"a thread that ends while waiting", 3, 3, 3, false},
    };
    threading_->DR_Threading_Sleep = CountSleep;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessages();
        sleeps = 0;
        thread_released = false;
        release_after_sleeps = c.release_after;
        ASSERT_NE(0, DR_Threading_CreateThread("Stuck", WaitUntilReleased, nullptr, 0));
        // A thread is counted once it runs.
        for (int i = 0; i < 10000 && DRI_GetThreadCount() == 0; i++) DR_Threading_Sleep(1);
        ASSERT_EQ(1, DRI_GetThreadCount());
        const int left = DRI_WaitForEngineThreads();
        EXPECT_EQ(c.time_out ? 1 : 0, left);
        EXPECT_GE(sleeps.load(), c.sleeps_at_least);
        EXPECT_LE(sleeps.load(), c.sleeps_at_most);
        EXPECT_EQ(1, Count("log 3: Waiting for threads to exit... (1 threads)"));
        EXPECT_EQ(c.time_out ? 1 : 0, Count("log 1: Time out: 1 threads left running!"));
        EXPECT_EQ(c.time_out ? 1 : 0, Count("debug: List of threads alive:"));
        const std::vector<std::string> listed = Starting("debug: #");
        if (c.time_out) {
            ASSERT_EQ(2u, listed.size());
            EXPECT_EQ("debug: #0. '<null>' (id 1)", listed[0]) << "the main thread";
            EXPECT_EQ(0u, listed[1].find("debug: #1. 'Stuck' (id ")) << listed[1];
        } else {
            EXPECT_TRUE(listed.empty());
        }
        thread_released = true;
        while (DRI_GetThreadCount() > 0) DR_Threading_Sleep(1);
    }
}

int program_shutdowns = 0;
void ProgramShutdown() {
    program_shutdowns++;
    test_support::RecordNote("program Shutdown");
}

TEST_F(EngineStartupTest, ShutdownCallsTheProgramOnlyAfterItsInitAndReleasesInOrder) {
    for (bool initialized : {false, true}) {
        SCOPED_TRACE(initialized);
        ASSERT_TRUE(DRI_InitThreading());
        dr = engine_->table();
        ClearMessages();
        program_shutdowns = 0;
        program.Shutdown = ProgramShutdown;
        program.parameters.quit = 0;
        DRI_Program = &program;
        DRI_IncompatibleProgram = false;
        DRI_Engine.program_initialized = initialized;
        DRI_Engine.shutdown_signalled = false;
        DRI_Shutdown();
        EXPECT_EQ(initialized ? 1 : 0, program_shutdowns);
        EXPECT_FALSE(DRI_Engine.program_initialized);
        EXPECT_EQ(nullptr, DRI_Program);
        EXPECT_EQ(1, program.parameters.quit);
        EXPECT_TRUE(DRI_Engine.shutdown_signalled.load());
        EXPECT_EQ(nullptr, DRI_RendererOperations);
        std::vector<std::string> expected = {"log 3: ORMEL Shutdown.", "log 3: Waiting for threads to exit... (0 threads)"};
        if (initialized) expected.push_back("program Shutdown");
        expected.push_back("debug: Performance optimization: skipping releasing resources on exit.");
        expected.push_back("log 3: Releasing Sound Implementation.");
        expected.push_back("debug: Shutdown successful. Closing console and logging.");
        std::vector<std::string> seen;
        for (const std::string& line : NumberedLines()) {
            for (const std::string& wanted : expected) {
                if (line == wanted) seen.push_back(line);
            }
        }
        EXPECT_EQ(expected, seen);
    }
    DRI_Engine.shutdown_signalled = false;
}

TEST_F(EngineStartupTest, ShutdownBeforeTheServicesTableExistsDoesNothing) {
    dr = nullptr;
    DRI_Engine.shutdown_signalled = false;
    DRI_Shutdown();
    EXPECT_FALSE(DRI_Engine.shutdown_signalled.load());
    EXPECT_EQ(&program, DRI_Program);
}

}  // namespace
