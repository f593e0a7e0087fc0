// Resolution choice at start-up, the supported-size test and reinitialisation: requests,
// their refusal, the quick switch and the full re-creation of the window and renderer, and
// what the program is told. The window is the platform's headless window.
#include "engine/startup/reinitialize.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/startup/engine_startup.h"
#include "engine/core/engine_state.h"
#include "engine/core/features.h"
#include "engine/audio_input_services/audio/sound_channels.h"
#include "engine/audio_input_services/audio/sound_installation.h"
#include "engine/startup/main_frame.h"
#include "engine/startup/resolutions.h"
#include "engine/startup/services_table.h"
#include "engine/core/threading.h"
#include "platform/linux/linux_window.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/recording_sound.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::ClearMessages;
using test_support::NumberedLines;

std::set<std::string> features;
// What the program was told: "11 phase 0 full 0", "12 1024x768", "16".
std::vector<std::string> events;

bool FeatureListed(const char* token) { return features.count(token) > 0; }

int Count(const std::string& line) { return test_support::CountLines(line); }

// Counts lines that begin with the text.
int CountStarting(const std::string& start) {
    int count = 0;
    for (const std::string& text : NumberedLines()) count += text.compare(0, start.size(), start) == 0;
    return count;
}

// A rendering context whose answers the test sets.
class FakeContext : public ContextImplementation {
public:
    int ApplyDisplayParameters(const dr_parameters_t* parameters) override {
        applied.push_back(*parameters);
        return apply_result;
    }
    uint32_t GetDefaultFramebuffer() override { return 0; }
    int GetNumDisplays() override { return 2; }
    void GetDesktopSize(int display, int* width, int* height) override {
        desktop_displays.push_back(display);
        *width = desktop_width;
        *height = desktop_height;
    }
    void* GetFunction(const char*) override { return nullptr; }
    void GetSupportedResolutions(int display, Array<dr_resolution_t>* list) override {
        mode_displays.push_back(display);
        for (const dr_resolution_t& mode : modes) list->Add(mode);
    }
    bool Create(void*, const dr_parameters_t*, int) override { return true; }
    void OnFunctionsLoaded(const dr_parameters_t*) override {}
    bool IsResolutionSupported(int width, int height) override {
        tested.push_back({width, height});
        return supports;
    }
    void SetSwapInterval(int) override {}
    void Release() override {}
    void SwapBuffers() override {}

    int apply_result = 0;
    bool supports = false;
    int desktop_width = 0;
    int desktop_height = 0;
    std::vector<dr_resolution_t> modes;
    std::vector<dr_parameters_t> applied;
    std::vector<int> mode_displays;
    std::vector<int> desktop_displays;
    std::vector<dr_resolution_t> tested;
};

FakeContext* context = nullptr;

// A renderer whose start the test decides.
bool renderer_starts = true;
int renderer_starts_count = 0;
int renderer_stops = 0;
// Set: the start rolls the display parameters back to this size, as a failed start does.
dr_parameters_t* renderer_rolls_back_to = nullptr;
bool StartRenderer() {
    renderer_starts_count++;
    if (renderer_starts && renderer_rolls_back_to) DRI_Engine.current_parameters = *renderer_rolls_back_to;
    return renderer_starts;
}
void StopRenderer() { renderer_stops++; }
void Nothing() {}
void NoDepths(dr_render_stack_depths_t* depths) { *depths = dr_render_stack_depths_t{}; }
int NoQueues(int) { return 0; }
const dr_renderer_operations_t kRenderer = {StartRenderer, StopRenderer, Nothing, Nothing, NoDepths, NoQueues, Nothing, false};

// The program: records the events it is handed; its parameter check may change its size.
dr_program_t program;
int check_width = 0;  // the size the program asks for in the parameter check (0: none)
int check_height = 0;
int HandleEvent(dr_event_t* event) {
    if (event->type == DR_EVENT_REINITIALIZE) {
        events.push_back("11 phase " + std::to_string(event->reinitialize.phase) + " full " +
                         std::to_string(event->reinitialize.full));
    } else if (event->type == DR_EVENT_SCREEN_SIZE) {
        events.push_back("12 " + std::to_string(event->screen_size.width) + "x" +
                         std::to_string(event->screen_size.height));
    } else if (event->type == DR_EVENT_PARAMETERS_CHECK) {
        events.push_back("16");
        EXPECT_EQ(&program.parameters, event->parameters_check.parameters);
        EXPECT_EQ(dr, event->parameters_check.api);
        if (check_width) {
            event->parameters_check.parameters->width = check_width;
            event->parameters_check.parameters->height = check_height;
        }
    }
    return 0;
}

// A sound implementation that notes what it is given.
test_support::RecordingSound recording_sound;
SoundImplementation* CreateSound() { return &recording_sound; }
void ReleaseSound() { recording_sound.calls.push_back("Release"); }
const dr_sound_platform_t kSoundPlatform = {CreateSound, ReleaseSound};

dr_parameters_t Parameters(int width, int height, int windowed) {
    dr_parameters_t parameters = program.parameters;
    parameters.width = width;
    parameters.height = height;
    parameters.windowed = static_cast<uint8_t>(windowed);
    return parameters;
}

class ReinitializeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_TRUE(DRI_OpenLinuxWindow(true, 64, 48, "reinitialize test"));
    }
    static void TearDownTestSuite() {
        DRI_CloseLinuxWindow();
        SDL_Quit();
    }

    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        engine_.emplace();
        engine_->Fill(DRI_FillServicesTable).RecordMessages().Set(&dr_api_t::DR_ProductFeatureExists, FeatureListed);
        features.clear();
        events.clear();
        recording_sound.calls.clear();
        context = &context_;
        DRI_RenderingContext = &context_;
        DRI_RendererOperations = &kRenderer;
        renderer_starts = true;
        renderer_starts_count = 0;
        renderer_stops = 0;
        check_width = check_height = 0;

        program = dr_program_t{};
        program.interface_version = DR_INTERFACE_VERSION;
        program.HandleEvent = HandleEvent;
        program.parameters.reference_width = 1280;
        program.parameters.reference_height = 720;
        program.parameters.width = 1280;
        program.parameters.height = 720;
        program.parameters.windowed = 1;
        DRI_Program = &program;

        dr_engine_state_t& engine = DRI_Engine;
        engine.running = true;  // the input filter hands events on only while running
        engine.developer_mode = false;
        engine.autoscale = false;
        engine.shutdown_signalled = false;
        engine.allow_all_resolutions = false;
        engine.overlay_zoom = 1.0f;
        engine.display_info = dr_display_info_t{};
        engine.display_info.width = 1280;
        engine.display_info.height = 720;
        engine.display_info.native_orientation = DRI_ORIENTATION_LANDSCAPE_LEFT;
        engine.display_info.desktop_width = 1920;
        engine.display_info.desktop_height = 1080;
        engine.current_parameters = program.parameters;
        engine.requested_parameters = program.parameters;
        DRI_Reinit = dr_reinit_state_t{};
        DRI_ExternalWindow = false;
        DRI_Startup.developer_windowed = true;
        DRI_SetSupportedResolutionText("1920x1080,1280x720");
    }

    void TearDown() override {
        DRI_SetSoundPlatform(nullptr);
        DRI_SOUNDS_ReleaseImplementation();  // back to the null implementation
        DRI_SOUNDS_ResetAudioState();
        DRI_FeatureFlags.no_sound = false;
        DRI_FreeSupportedResolutionText();
        DRI_RenderingContext = nullptr;
        DRI_RendererOperations = nullptr;
        DRI_Program = nullptr;
        DRI_ExternalWindow = false;
        DRI_Engine.running = false;
        DRI_Engine.renderer_ready = false;
        DRI_Engine.shutdown_signalled = false;
        DRI_Engine.allow_all_resolutions = false;
        DRI_Reinit = dr_reinit_state_t{};
        engine_.reset();
    }

    bool Request(int width, int height, int windowed) {
        const dr_parameters_t parameters = Parameters(width, height, windowed);
        return DR_ReinitializeWithParameters(&parameters);
    }

    // The frame that takes the request, then the frame that applies it.
    void RunTwoFrames() {
        DRI_TakeReinitRequest();
        DRI_ApplyPendingReinit();
    }

    std::optional<test_support::TestEngine> engine_;
    FakeContext context_;
};

// --- The supported-size test ---

TEST_F(ReinitializeTest, SupportedSizeTest) {
    struct Case {
        const char* name;
        int width, height;
        bool windowed;
        int desktop_width, desktop_height;
        bool context_lists;                  // the context keeps a mode list ...
        std::vector<dr_resolution_t> modes;  // ... with these modes
        bool context_supports;               // otherwise its own answer
        bool renderer;                       // a renderer implementation exists
        bool supported;
        bool context_asked;
    } cases[] = {
        {"no width", 0, 720, false, 1920, 1080, false, {}, true, true, false, false},
        {"no height", 1280, 0, true, 1920, 1080, false, {}, true, true, false, false},
        {"full screen at the desktop size", 1920, 1080, false, 1920, 1080, false, {}, false, true, true, false},
        {"windowed within the desktop", 1920, 1080, true, 1920, 1080, false, {}, false, true, true, false},
        {"windowed wider than the desktop", 1921, 1080, true, 1920, 1080, false, {}, true, true, false, false},
        {"windowed without a desktop size", 800, 600, true, 0, 0, false, {}, true, true, true, true},
        {"full screen in the mode list", 1280, 720, false, 1920, 1080, true, {{1024, 768}, {1280, 720}}, false,
         true, true, true},
        {"full screen not in the mode list", 1280, 800, false, 1920, 1080, true, {{1280, 720}}, true, true,
         false, true},
        {"full screen, the context says no", 1280, 720, false, 1920, 1080, false, {}, false, true, false, true},
        {"no renderer implementation", 1280, 720, false, 1920, 1080, false, {}, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessages();
        context_.tested.clear();
        context_.mode_displays.clear();
        DRI_Engine.display_info.desktop_width = c.desktop_width;
        DRI_Engine.display_info.desktop_height = c.desktop_height;
        context_.lists_resolutions = c.context_lists;
        context_.modes = c.modes;
        context_.supports = c.context_supports;
        DRI_RendererOperations = c.renderer ? &kRenderer : nullptr;
        EXPECT_EQ(c.supported, DRI_IsResolutionSupported(1, c.width, c.height, c.windowed));
        EXPECT_EQ(c.context_asked, !context_.tested.empty() || !context_.mode_displays.empty());
        if (c.context_lists && c.context_asked) {
            EXPECT_EQ(std::vector<int>{1}, context_.mode_displays);
        }
        const std::string line = "log 3: Requested resolution " + std::to_string(c.width) + "x" +
                                 std::to_string(c.height) + " (windowed=" + (c.windowed ? "1" : "0") +
                                 ") is supported.";
        EXPECT_EQ(c.supported && c.context_asked ? 1 : 0, Count(line));
    }
}

// --- The choice at start-up ---

TEST_F(ReinitializeTest, StartUpChoice) {
    struct Case {
        const char* name;
        bool free_resolution;
        bool developer_mode;
        int program_width, program_height;  // after the program's parameter check
        uint8_t windowed;
        bool resolution_text;
        int expected_width, expected_height;
        uint8_t expected_windowed;
        const char* debug_line;  // a debug print the choice makes, or null
    } cases[] = {
        {"the display size is chosen", false, false, 800, 600, 1, true, 1280, 720, 1,
         "debug: Selected resolution 1280x720."},
        {"the program's supported size with FREE_RESOLUTION", true, false, 800, 600, 1, true, 800, 600, 1,
         "debug: Checking if program selected resolution (800x600 windowed) is supported by device."},
        {"an unsupported program size falls back to the display", true, false, 2560, 1440, 1, true, 1280, 720, 1,
         "debug: Resolution is not supported, falling back to autoselected resolution for this run."},
        {"without a supported resolution text the program's size stays", false, false, 800, 600, 1, false, 800,
         600, 1, nullptr},
        {"developer mode runs windowed", false, true, 800, 600, 0, true, 1280, 720, 1,
         "debug: Selecting optimal resolution for windowed."},
        {"full screen outside developer mode", false, false, 800, 600, 0, true, 1280, 720, 0,
         "debug: Selecting optimal resolution for fullscreen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessages();
        events.clear();
        features.clear();
        if (c.free_resolution) features.insert("FREE_RESOLUTION");
        DRI_Engine.developer_mode = c.developer_mode;
        DRI_SetSupportedResolutionText(c.resolution_text ? "1920x1080,1280x720" : nullptr);
        program.parameters.width = 1024;
        program.parameters.height = 768;
        program.parameters.windowed = c.windowed;
        check_width = c.program_width;
        check_height = c.program_height;
        DRI_ChooseResolution();
        EXPECT_EQ(std::vector<std::string>{"16"}, events);
        EXPECT_EQ(1, Count("log 3: Checking parameters with the program before video init."));
        const dr_engine_state_t& engine = DRI_Engine;
        EXPECT_EQ(c.expected_width, program.parameters.width);
        EXPECT_EQ(c.expected_height, program.parameters.height);
        EXPECT_EQ(c.expected_windowed, program.parameters.windowed);
        for (const dr_parameters_t* parameters : {&engine.requested_parameters, &engine.current_parameters}) {
            EXPECT_EQ(c.expected_width, parameters->width);
            EXPECT_EQ(c.expected_height, parameters->height);
            EXPECT_EQ(c.expected_windowed, parameters->windowed);
        }
        if (c.debug_line) {
            EXPECT_EQ(1, Count(c.debug_line));
        }
    }
}

TEST_F(ReinitializeTest, StartUpChoiceRebuildsTheListForAnotherDisplay) {
    context_.lists_resolutions = true;
    context_.modes = {{3840, 2160}};
    program.parameters.display_index = 1;
    DRI_ChooseResolution();
    EXPECT_EQ(std::vector<int>{1}, context_.mode_displays);
    EXPECT_EQ(1, DRI_GetSupportedResolutionDisplayIndex());
    EXPECT_EQ(0, std::string(DRI_GetSupportedResolutionText()).find("3840x2160,"));
}

// --- Requests ---

TEST_F(ReinitializeTest, RequestsAreRefusedSilentlyWithoutProgramRendererOrWhilePending) {
    struct Case {
        const char* name;
        bool program;
        bool renderer;
        bool pending;
        bool null_record;
    } cases[] = {
        {"no program", false, true, false, false},
        {"no renderer implementation", true, false, false, false},
        {"a request is pending", true, true, true, false},
        {"no parameter record", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessages();
        DRI_Program = c.program ? &program : nullptr;
        DRI_RendererOperations = c.renderer ? &kRenderer : nullptr;
        DRI_Reinit.pending = c.pending;
        const dr_parameters_t parameters = Parameters(1280, 720, 1);
        EXPECT_FALSE(DR_ReinitializeWithParameters(c.null_record ? nullptr : &parameters));
        EXPECT_TRUE(NumberedLines().empty()) << NumberedLines()[0];
        EXPECT_FALSE(DRI_Reinit.requested);
    }
}

TEST_F(ReinitializeTest, SecondRequestIsRefusedWhileOneIsPending) {
    EXPECT_TRUE(Request(0, 0, 1));
    EXPECT_TRUE(DRI_Reinit.requested);
    DRI_TakeReinitRequest();
    EXPECT_TRUE(DRI_Reinit.pending);
    EXPECT_FALSE(DRI_Reinit.requested);
    EXPECT_EQ(std::vector<std::string>{"11 phase 0 full 0"}, events);
    ClearMessages();
    EXPECT_FALSE(Request(0, 0, 1));
    EXPECT_TRUE(NumberedLines().empty());
    DRI_ApplyPendingReinit();
    EXPECT_FALSE(DRI_Reinit.pending);
    EXPECT_TRUE(Request(0, 0, 1)) << "once applied, the next request is taken";
}

TEST_F(ReinitializeTest, RequestEqualToTheCurrentParametersChangesNothingWhenApplied) {
    EXPECT_TRUE(Request(0, 0, 1));  // the display size, 1280 x 720, which runs now
    EXPECT_EQ(1, Count("log 3: Attempting to reinitialize with parameters: 0x0 windowed=1"));
    RunTwoFrames();
    EXPECT_EQ(std::vector<std::string>{"11 phase 0 full 0"}, events);
    EXPECT_EQ(0, CountStarting("log 3: Applying ReInit"));
    EXPECT_TRUE(context_.applied.empty());
    EXPECT_FALSE(DRI_Reinit.pending);
}

TEST_F(ReinitializeTest, PlatformOwnedWindowIsNeverReinitialized) {
    DRI_ExternalWindow = true;
    features.insert("FREE_RESOLUTION");
    context_.supports = true;
    EXPECT_TRUE(Request(1024, 768, 1));
    RunTwoFrames();
    EXPECT_EQ(std::vector<std::string>{"11 phase 0 full 0"}, events);
    EXPECT_TRUE(context_.applied.empty());
    EXPECT_FALSE(DRI_Reinit.pending);
    EXPECT_EQ(1280, program.parameters.width);
}

// The window system changes the platform's window: the program runs at the new size through
// the quick switch, without the context touching the window again.
TEST_F(ReinitializeTest, WindowChangedByTheWindowSystemIsTakenAsAResolutionChange) {
    struct Case {
        const char* name;
        int width, height;
        bool windowed;
        bool changed;
    } cases[] = {
        {"a bigger window", 1600, 900, true, true},
        {"a portrait window", 720, 1280, true, true},
        {"the whole screen", 1920, 1080, false, true},
        {"the size it runs at", 1280, 720, true, false},
        {"no size", 0, 720, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessages();
        events.clear();
        context_.applied.clear();
        DRI_ExternalWindow = true;
        DRI_Engine.display_info.fixed_resolution = 1;  // the window's size, as a desktop reports it
        DRI_Engine.display_info.width = 1280;
        DRI_Engine.display_info.height = 720;
        DRI_Engine.current_parameters = program.parameters = Parameters(1280, 720, 1);
        DRI_Engine.requested_parameters = program.parameters;
        DRI_WindowChanged(c.width, c.height, c.windowed);
        RunTwoFrames();
        EXPECT_TRUE(context_.applied.empty());
        EXPECT_FALSE(DRI_Reinit.pending || DRI_Reinit.requested || DRI_Reinit.window_changed);
        if (c.changed) {
            EXPECT_EQ(c.width, program.parameters.width);
            EXPECT_EQ(c.height, program.parameters.height);
            EXPECT_EQ(c.windowed ? 1 : 0, program.parameters.windowed);
            EXPECT_EQ(c.width, DRI_Engine.current_parameters.width);
            // The program is drawn centred on the window, not on the display it had before.
            EXPECT_EQ(c.width, DRI_Engine.display_info.width);
            EXPECT_EQ(c.height, DRI_Engine.display_info.height);
            const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
            EXPECT_EQ((std::vector<std::string>{"11 phase 0 full 0", "11 phase 1 full 0", "12 " + size}), events);
        } else {
            EXPECT_EQ(1280, program.parameters.width);
            EXPECT_TRUE(events.empty());
        }
    }
}

// A change of the window while the program's own request waits replaces that request.
TEST_F(ReinitializeTest, WindowChangeWhileARequestIsPendingIsAppliedInItsPlace) {
    DRI_ExternalWindow = true;
    features.insert("FREE_RESOLUTION");
    context_.supports = true;
    EXPECT_TRUE(Request(1024, 768, 1));
    DRI_TakeReinitRequest();
    DRI_WindowChanged(1600, 900, true);
    DRI_ApplyPendingReinit();
    EXPECT_TRUE(context_.applied.empty());
    EXPECT_EQ(1600, program.parameters.width);
    EXPECT_EQ(900, program.parameters.height);
    EXPECT_EQ((std::vector<std::string>{"11 phase 0 full 0", "11 phase 1 full 0", "12 1600x900"}), events);
}

TEST_F(ReinitializeTest, SmallFullScreenRequestIsAppliedWindowed) {
    features.insert("FREE_RESOLUTION");
    context_.lists_resolutions = true;
    context_.modes = {{600, 400}, {1280, 720}};
    EXPECT_TRUE(Request(600, 400, 0));
    EXPECT_EQ(1, Count("debug: Resolution 600x400 is supported by device."));
    EXPECT_EQ(0, DRI_Engine.requested_parameters.windowed) << "accepted as asked";
    RunTwoFrames();
    EXPECT_EQ(1, Count("log 3: Applying ReInit: 1280x720 (w) -> 600x400 (w) display index 0"));
    ASSERT_EQ(1u, context_.applied.size());
    EXPECT_EQ(1, context_.applied[0].windowed);
    EXPECT_EQ(600, context_.applied[0].width);
    EXPECT_EQ(600, program.parameters.width);
    EXPECT_EQ(400, program.parameters.height);
    EXPECT_EQ(1, program.parameters.windowed);
    EXPECT_EQ(600, DRI_Engine.current_parameters.width);
    EXPECT_EQ(1, DRI_Engine.current_parameters.windowed);
    EXPECT_EQ((std::vector<std::string>{"11 phase 0 full 0", "11 phase 1 full 0", "12 600x400"}), events);
}

TEST_F(ReinitializeTest, UnsupportedRequestIsRefusedAndCancelsTheEarlierOne) {
    features.insert("FREE_RESOLUTION");
    context_.lists_resolutions = true;
    context_.modes = {{1024, 768}};
    DRI_Engine.display_info.desktop_width = 0;  // every size goes to the context
    DRI_Engine.display_info.desktop_height = 0;
    EXPECT_TRUE(Request(1024, 768, 0));
    EXPECT_TRUE(DRI_Reinit.requested);

    context_.modes = {};  // nothing is available any more, not even the display size
    ClearMessages();
    EXPECT_FALSE(Request(2048, 1536, 0));
    EXPECT_EQ(1, Count("debug: Resolution 1280x720 not available."));
    EXPECT_EQ(1, Count("log 1: Requested resolution 1280x720 (windowed=1) not available."));
    const dr_parameters_t& requested = DRI_Engine.requested_parameters;
    EXPECT_EQ(1280, requested.width);
    EXPECT_EQ(720, requested.height);
    EXPECT_EQ(1, requested.windowed);
    EXPECT_FALSE(DRI_Reinit.requested) << "the earlier request is cancelled too";
    RunTwoFrames();
    EXPECT_TRUE(events.empty());
}

TEST_F(ReinitializeTest, LaterOfTwoAcceptedRequestsIsApplied) {
    features.insert("FREE_RESOLUTION");
    context_.supports = true;
    DRI_Engine.display_info.desktop_width = 0;
    DRI_Engine.display_info.desktop_height = 0;
    EXPECT_TRUE(Request(1024, 768, 1));
    EXPECT_TRUE(Request(800, 600, 1));
    RunTwoFrames();
    EXPECT_EQ(1, Count("log 3: Applying ReInit: 1280x720 (w) -> 800x600 (w) display index 0"));
    EXPECT_EQ(800, program.parameters.width);
}

TEST_F(ReinitializeTest, UnsupportedFullScreenSizeIsTriedWindowed) {
    features.insert("FREE_RESOLUTION");
    context_.lists_resolutions = true;
    context_.modes = {};
    // Full screen at 1600 x 900 is not a mode; windowed the display size fits the desktop.
    EXPECT_TRUE(Request(1600, 900, 0));
    EXPECT_EQ(1, Count("debug: Resolution 1280x720 not available."));
    EXPECT_EQ(1, DRI_Engine.requested_parameters.windowed);
    EXPECT_EQ(1280, DRI_Engine.requested_parameters.width);
}

TEST_F(ReinitializeTest, RequestWithoutSupportedResolutionTextFailsWithoutMessage) {
    DRI_SetSupportedResolutionText(nullptr);
    EXPECT_FALSE(Request(1024, 768, 0));
    EXPECT_EQ(0, CountStarting("log 1:"));
    EXPECT_EQ(1024, DRI_Engine.requested_parameters.width) << "the caller's record stays requested";
    EXPECT_EQ(0, DRI_Engine.requested_parameters.windowed);
    EXPECT_FALSE(DRI_Reinit.requested);
}

TEST_F(ReinitializeTest, AllowAllResolutionsAcceptsAnyWindowedSize) {
    DRI_Engine.allow_all_resolutions = true;
    EXPECT_TRUE(Request(333, 222, 1));
    EXPECT_EQ(1, Count("log 3: Allowing all resolutions."));
    EXPECT_TRUE(context_.tested.empty());
    ClearMessages();
    DRI_Reinit.requested = false;
    context_.modes = {};
    context_.lists_resolutions = true;
    DRI_Engine.display_info.desktop_width = 0;
    DRI_Engine.display_info.desktop_height = 0;
    EXPECT_FALSE(Request(333, 222, 0)) << "full screen is still tested";
    EXPECT_EQ(0, Count("log 3: Allowing all resolutions."));
}

TEST_F(ReinitializeTest, RequestWithoutSizeTakesTheDisplaySize) {
    context_.supports = true;
    EXPECT_TRUE(Request(0, 0, 0));
    EXPECT_EQ(2, Count("debug: Selecting optimal resolution for fullscreen."));
    EXPECT_EQ(2, Count("debug: Desktop size 1920x1080."));
    EXPECT_EQ(1, Count("debug: Selected resolution 1280x720"));
    EXPECT_EQ(1280, DRI_Engine.requested_parameters.width);
    EXPECT_EQ(720, DRI_Engine.requested_parameters.height);
}

// --- Applying ---

TEST_F(ReinitializeTest, QuickSwitchOrFullRecreation) {
    struct Case {
        const char* name;
        int apply_result;  // the context's mode switch: 0 succeeds
        bool force_full;
        bool full;
    } cases[] = {
        {"the context switches", 0, false, false},
        {"the context cannot switch", 1, false, true},
        {"a full re-creation is forced", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessages();
        events.clear();
        context_.applied.clear();
        context_.apply_result = c.apply_result;
        renderer_starts_count = renderer_stops = 0;
        DRI_Engine.renderer_ready = true;
        DRI_Engine.current_parameters = program.parameters = Parameters(1280, 720, 1);
        DRI_Engine.requested_parameters = Parameters(1024, 768, 1);
        DRI_Engine.requested_parameters.display_index = 1;
        DRI_Reinitialize(c.force_full);
        EXPECT_EQ(c.force_full ? 0u : 1u, context_.applied.size());
        EXPECT_EQ(c.full ? 1 : 0, Count("log 3: Unable to do quick reinit. Doing full shutdown and init."));
        EXPECT_EQ(c.full ? 1 : 0, renderer_stops);
        EXPECT_EQ(c.full ? 1 : 0, renderer_starts_count);
        EXPECT_EQ(1024, program.parameters.width);
        EXPECT_EQ(768, program.parameters.height);
        EXPECT_EQ(1, program.parameters.display_index);
        EXPECT_EQ(1024, DRI_Engine.current_parameters.width);
        EXPECT_EQ((std::vector<std::string>{c.full ? "11 phase 1 full 1" : "11 phase 1 full 0", "12 1024x768"}),
                  events);
        EXPECT_FALSE(DRI_Engine.shutdown_signalled.load());
    }
}

TEST_F(ReinitializeTest, QuickSwitchMovesTheDisplaySizeUnlessTheDisplayIsFixed) {
    for (uint8_t fixed : {0, 1}) {
        SCOPED_TRACE(fixed);
        DRI_Engine.display_info.fixed_resolution = fixed;
        DRI_Engine.display_info.width = 1280;
        DRI_Engine.display_info.height = 720;
        DRI_Engine.display_info.desktop_width = 1920;
        DRI_Engine.display_info.desktop_height = 1080;
        context_.desktop_width = 2560;
        context_.desktop_height = 1440;
        DRI_Engine.requested_parameters = Parameters(1024, 768, 1);
        DRI_Reinitialize(false);
        EXPECT_EQ(fixed ? 1280 : 1024, DRI_Engine.display_info.width);
        EXPECT_EQ(fixed ? 1920 : 2560, DRI_Engine.display_info.desktop_width);
        if (!fixed) {
            EXPECT_EQ(1024, DRI_Startup.override_width);
            EXPECT_EQ(768, DRI_Startup.override_height);
        }
    }
}

TEST_F(ReinitializeTest, FailedRecreationStopsTheRunWithoutSuccessEvents) {
    struct Case {
        const char* name;
        bool window;
        bool renderer;
    } cases[] = {
        {"the window cannot be re-created", false, true},
        {"the renderer cannot be started again", true, false},
        {"both come back", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessages();
        events.clear();
        DRI_Engine.shutdown_signalled = false;
        program.parameters.quit = 0;
        context_.apply_result = 1;
        renderer_starts = c.renderer;
        SDL_Window* window = DRI_LinuxWindow.window;
        if (!c.window) DRI_LinuxWindow.window = nullptr;  // the platform has no window to give
        DRI_Engine.requested_parameters = Parameters(1024, 768, 1);
        DRI_Reinitialize(false);
        DRI_LinuxWindow.window = window;
        const bool fails = !c.window || !c.renderer;
        EXPECT_EQ(fails ? 1 : 0, Count("popup 2: Reinitialization failed. Please restart the application."));
        EXPECT_EQ(fails, DRI_Engine.shutdown_signalled.load());
        EXPECT_EQ(0, program.parameters.quit) << "the program's quit flag is left alone";
        if (fails) {
            EXPECT_TRUE(events.empty()) << events[0];
        } else {
            EXPECT_EQ((std::vector<std::string>{"11 phase 1 full 1", "12 1024x768"}), events);
        }
    }
}

TEST_F(ReinitializeTest, ARendererStartThatRolledBackGivesTheProgramTheSizeItRunsAt) {
    context_.apply_result = 1;  // no quick switch
    dr_parameters_t previous = Parameters(1280, 720, 1);
    DRI_Engine.current_parameters = program.parameters = previous;
    DRI_Engine.requested_parameters = Parameters(1024, 768, 0);
    renderer_rolls_back_to = &previous;
    DRI_Reinitialize(false);
    renderer_rolls_back_to = nullptr;
    EXPECT_EQ(1280, program.parameters.width);
    EXPECT_EQ(720, program.parameters.height);
    EXPECT_EQ(1, program.parameters.windowed);
    EXPECT_EQ((std::vector<std::string>{"11 phase 1 full 1", "12 1280x720"}), events);
}

TEST_F(ReinitializeTest, ReinitializationClearsKeysAndPointerButtons) {
    int32_t* keys = DRI_Engine.key_states;
    for (int key : {1, 65, 255, 256, 509, 510, 517, 518}) keys[key] = 3;
    DRI_Engine.requested_parameters = Parameters(1024, 768, 1);
    DRI_Reinitialize(false);
    for (int key : {1, 65, 255, 510, 517}) EXPECT_EQ(0, keys[key]) << key;
    for (int key : {256, 509, 518}) EXPECT_EQ(3, keys[key]) << key;
    for (int key : {256, 509, 518}) keys[key] = 0;
}

TEST_F(ReinitializeTest, SoundFollowsTheNewParameters) {
    DRI_SetSoundPlatform(&kSoundPlatform);
    ASSERT_TRUE(DRI_SOUNDS_InstallImplementation(false));
    DR_Audio_SetGlobalVolume(0.5f);
    recording_sound.calls.clear();
    DRI_Engine.requested_parameters = Parameters(1024, 768, 1);
    DRI_Reinitialize(false);
    EXPECT_EQ((std::vector<std::string>{"Reinitialize 1024x768", "SetGlobalVolume 0.5"}), recording_sound.calls);

    // A full re-creation replaces the implementation and reloads the sounds.
    recording_sound.calls.clear();
    DRI_Engine.requested_parameters = Parameters(1280, 720, 1);
    DRI_Reinitialize(true);
    EXPECT_EQ((std::vector<std::string>{"Shutdown", "Release", "Initialize 1280x720", "SetGlobalVolume 0.5"}),
              recording_sound.calls);
    EXPECT_EQ(&recording_sound, DRI_SOUNDS_GetImplementation());
}

TEST_F(ReinitializeTest, PendingRequestRestartsSoundThatWasOffWithoutNoSound) {
    struct Case {
        const char* name;
        bool no_sound_feature;
        bool platform_sound;
        int restarts;
        uint8_t program_no_sound;
    } cases[] = {
        {"sound comes back", false, true, 1, 0},
        {"no sound is available", false, false, 1, 1},
        {"NO_SOUND keeps it off", true, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        features.clear();
        if (c.no_sound_feature) features.insert("NO_SOUND");
        DRI_SetSoundPlatform(c.platform_sound ? &kSoundPlatform : nullptr);
        recording_sound.calls.clear();
        ClearMessages();
        program.parameters.no_sound = 1;
        DRI_Engine.current_parameters = Parameters(1280, 720, 1);
        DRI_Engine.current_parameters.no_sound = 1;
        DRI_Engine.requested_parameters = DRI_Engine.current_parameters;
        DRI_Reinit.pending = true;
        DRI_ApplyPendingReinit();
        int initializations = 0;
        for (const std::string& call : recording_sound.calls) initializations += call.rfind("Initialize", 0) == 0;
        EXPECT_EQ(c.platform_sound && c.restarts ? 1 : 0, initializations);
        EXPECT_EQ(c.restarts && !c.platform_sound ? 1 : 0, Count("log 1: No Sound Implementation available."));
        EXPECT_EQ(c.program_no_sound, program.parameters.no_sound);
        DRI_SetSoundPlatform(nullptr);
        DRI_SOUNDS_ReleaseImplementation();
    }
}

}  // namespace
