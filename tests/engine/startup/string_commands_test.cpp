#include "engine/startup/string_commands.h"

#include "engine/core/console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio_input_services/audio/sound_registry.h"
#include "engine/core/clock.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/core/features.h"
#include "engine/core/log.h"
#include "engine/core/log_file.h"
#include "engine/startup/program_config.h"
#include "engine/core/root_services.h"
#include "engine/startup/services_table.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"
#include "engine/graphics/fonts/font_registry.h"
#include "platform/platform.h"
#include "tests/support/test_engine.h"

namespace {

// Files the fake file system holds: path -> size.
std::map<std::string, int64_t> g_file_sizes;
std::vector<std::string> g_opened_paths;
std::set<std::string> g_features;
std::map<std::string, std::string> g_program_parameters;
std::vector<dr_event_t> g_program_events;

dr_file_t* FakeOpenFile(const char* path, const char* mode) {
    g_opened_paths.push_back(std::string(path) + " " + mode);
    auto found = g_file_sizes.find(path);
    if (found == g_file_sizes.end()) return nullptr;
    return new dr_file_t{nullptr, found->second, nullptr};
}
void FakeCloseFile(dr_file_t* file) { delete file; }
bool FakeFeatureExists(const char* token) { return g_features.count(token) > 0; }
const char* FakeGetProgramParameter(const char* name) {
    auto found = g_program_parameters.find(name ? name : "");
    return found == g_program_parameters.end() ? nullptr : found->second.c_str();
}
int RecordEvent(dr_event_t* event) {
    g_program_events.push_back(*event);
    return 1;
}

size_t CountOccurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) count++;
    return count;
}

std::string Reply(const char* reply) { return reply ? reply : "<null>"; }

// Runs with logging on (lines echo to stderr), developer mode, every level kept, a fake
// file system and configuration, and no program loaded.
class StringCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        engine_.emplace();
        engine_->Set(&dr_api_t::DR_ProductFeatureExists, FakeFeatureExists)
            .Set(&dr_api_t::DR_GetProgramParameter, FakeGetProgramParameter);
        dr_file_system_api_t* fs = engine_->Fake(&dr_api_t::fs);
        fs->DR_FileSystem_OpenFile = FakeOpenFile;
        fs->DR_FileSystem_CloseFile = FakeCloseFile;
        g_file_sizes.clear();
        g_opened_paths.clear();
        g_features.clear();
        g_program_parameters.clear();
        g_program_events.clear();

        saved_info_ = DRI_PlatformInfo;
        DRI_Engine.developer_mode = true;
        DRI_Engine.console = true;
        DRI_Engine.logging = false;
        DRI_Engine.logging_verbose_level = 0;
        DRI_Engine.overlay_zoom = 1.0f;
        DRI_Engine.overlay_zoom_offset_x = 0;
        DRI_Engine.overlay_zoom_offset_y = 0;
        DRI_Engine.allow_all_resolutions = false;
        DRI_Program = nullptr;
        program_ = dr_program_t{};
        strcpy(program_.id, "demo-program");
        program_.HandleEvent = RecordEvent;
        testing::internal::CaptureStderr();
        DRI_StartLogging(&DRI_LogState);
        testing::internal::GetCapturedStderr();
    }

    void TearDown() override {
        DRI_StopLogging(&DRI_LogState);
        DRI_Program = nullptr;
        DRI_PlatformInfo = saved_info_;
        DRI_Engine.developer_mode = false;
        DRI_Engine.console = false;
        DRI_Engine.running = false;
        DRI_Engine.logging_verbose_level = 0;
        DRI_Engine.overlay_zoom = 1.0f;
        DRI_Engine.display_info = dr_display_info_t{};
        DRI_Engine.allow_all_resolutions = false;
        engine_.reset();
        DRI_DestroyMutexes();
        DRI_ShutdownThreadRegistry();
        DRI_LogState.mutex = nullptr;
    }

    // Calls a command and returns its reply text together with what was written to stderr.
    static std::string CallCapturing(const char* command, const char* parameter, std::string* log) {
        testing::internal::CaptureStderr();
        const std::string reply = Reply(DR_Call(command, parameter));
        *log = testing::internal::GetCapturedStderr();
        return reply;
    }

    void LoadProgram(bool developer_flag) {
        program_.parameters.developer_mode = developer_flag ? 1 : 0;
        DRI_Program = &program_;
    }

    std::optional<test_support::TestEngine> engine_;
    dr_program_t program_;
    dr_platform_info_t saved_info_;
};

// ---- Dispatch ----

TEST_F(StringCommandsTest, CommandsNobodyAnswersGiveNull) {
    struct Row {
        const char* command;
        const char* parameter;
    } rows[] = {
        {nullptr, nullptr},
        {nullptr, "DeviceModel"},
        {"NoSuchCommand", nullptr},
        {"NoSuchCommand", "x"},
        {"", nullptr},
        {"PlatformInfo", nullptr},
        {"PlatformInfo", "NoSuchFact"},
        {"ProgramInfo", nullptr},
        {"ProgramInfo", "NoSuchFact"},
        {"platforminfo", "OS"},  // names are compared exactly
        {"Renderer", "SupportedResolutions"},  // no renderer implementation
        {"Renderer", "EyeMode"},
        {"Renderer", "MaximumTextureSize"},
        {"SwitchProgramBasePath", "/tmp"},
        {"SwitchUserDataPath", "/tmp"},
        {"Console_AddCommand", "quit"},
        {"Cache", "ReloadResources"},
        {"GameCustomDialogSend", "a;b;c;d"},  // no program loaded
        {"Facebook_IsAvailable", nullptr},     // no program loaded
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DR_Call(row.command, row.parameter), nullptr)
            << (row.command ? row.command : "<null>") << " / " << (row.parameter ? row.parameter : "<null>");
    }
    EXPECT_TRUE(g_opened_paths.empty());
}

TEST_F(StringCommandsTest, ConsoleAddCommandRegistersACompletion) {
    EXPECT_EQ(DR_Call("Console_AddCommand", "spawn_enemies"), nullptr);
    String found;
    EXPECT_TRUE(DRI_FindAutocompletion("spawn_en", &found));
    EXPECT_STREQ(found.c_str(), "spawn_enemies");
}

TEST_F(StringCommandsTest, TheServicesTableOffersDRCall) {
    test_support::TestEngine whole;
    whole.Fill(DRI_FillServicesTable);
    EXPECT_EQ(whole.table()->DR_Call, &DR_Call);
}

TEST_F(StringCommandsTest, PlatformCommandsAnswerThroughDRCall) {
    EXPECT_EQ(Reply(DR_Call("FACEBOOK_GetStatus", nullptr)), "FB_STATE_DISABLED");
    EXPECT_EQ(Reply(DR_Call("EVERYPLAY_IsAvailable", nullptr)), "NO");
}

// ---- Platform information ----

TEST_F(StringCommandsTest, PlatformInfoAnswersTheStoredFacts) {
    DRI_PlatformInfo = dr_platform_info_t{};
    DRI_PlatformInfo.platform_id = 3;
    DRI_PlatformInfo.screen_size_id = 2;
    DRI_PlatformInfo.desktop_width = 2560;
    DRI_PlatformInfo.desktop_height = -1440;
    strcpy(DRI_PlatformInfo.device_model, "x86_64");
    strcpy(DRI_PlatformInfo.os, "Linux 6.1.0");
    strcpy(DRI_PlatformInfo.unique_id, "0000");
    strcpy(DRI_PlatformInfo.cpu_desc, "Test CPU");
    strcpy(DRI_PlatformInfo.gpu_desc, "Test GPU");
    struct Row {
        const char* parameter;
        const char* expected;
    } rows[] = {
        {"DeviceModel", "x86_64"}, {"OS", "Linux 6.1.0"},     {"UniqueId", "0000"},
        {"GPUDesc", "Test GPU"},   {"CPUDesc", "Test CPU"},   {"DesktopWidth", "2560"},
        {"DesktopHeight", "-1440"}, {"PlatformId", "IOS"},    {"ScreenSizeId", "LARGE"},
    };
    for (const Row& row : rows) EXPECT_EQ(Reply(DR_Call("PlatformInfo", row.parameter)), row.expected) << row.parameter;
}

TEST_F(StringCommandsTest, PlatformAndScreenSizeNames) {
    const char* expected[] = {
        "UNKNOWN", "WINDOWS", "MAC", "IOS", "UNKNOWN", "ANDROID", "UNKNOWN", "WEBOS", "QNX", "PS3", "PS_VITA",
        "PS4", "LINUX", "WINDOWS_RT", "WINDOWS_PHONE", "FLASH", "TIZEN", "XBOX_ONE", "APPLE_TV", "ANDROID_TV",
        "SWITCH", "WINDOWS_GAME_CORE", "XBOX_ONE_GAME_CORE", "XBOX_SERIES_X", "PS5", "UNKNOWN",
    };
    for (int id = 0; id < static_cast<int>(sizeof(expected) / sizeof(expected[0])); id++) {
        DRI_PlatformInfo.platform_id = id;
        EXPECT_EQ(Reply(DR_Call("PlatformInfo", "PlatformId")), expected[id]) << id;
    }
    const int outside[] = {-1, 1000};
    for (int id : outside) {
        DRI_PlatformInfo.platform_id = id;
        EXPECT_EQ(Reply(DR_Call("PlatformInfo", "PlatformId")), "UNKNOWN") << id;
    }

    struct Row {
        int id;
        const char* name;
    } sizes[] = {{0, "SMALL"}, {1, "MEDIUM"}, {2, "LARGE"}, {3, "SMALL"}, {-1, "SMALL"}};
    for (const Row& row : sizes) {
        DRI_PlatformInfo.screen_size_id = row.id;
        EXPECT_EQ(Reply(DR_Call("PlatformInfo", "ScreenSizeId")), row.name) << row.id;
    }
}

TEST_F(StringCommandsTest, RemovedPlatformFactsRaiseAWarningPopup) {
    const char* removed[] = {"OSMajor", "OSMinor", "OrmelImp"};
    for (const char* parameter : removed) {
        std::string log;
        EXPECT_EQ(CallCapturing("PlatformInfo", parameter, &log), "<null>");
        const std::string message = std::string("PlatformInfo.") + parameter + " is removed.";
        EXPECT_NE(log.find("[WARNING] [POPUP] " + message), std::string::npos) << log;
        EXPECT_NE(log.find("[Warning] " + message), std::string::npos) << log;  // the message box
    }
}

// ---- Reply ownership ----

TEST_F(StringCommandsTest, AReplyStaysValidUntilTheSameCommandIsCalledAgain) {
    DRI_PlatformInfo.desktop_width = 1920;
    DRI_PlatformInfo.desktop_height = 1080;
    const char* width = DR_Call("PlatformInfo", "DesktopWidth");
    ASSERT_NE(width, nullptr);
    DRI_PlatformInfo.desktop_width = 800;
    // Other commands, and other parameters of the same command, leave it alone.
    EXPECT_EQ(Reply(DR_Call("PlatformInfo", "DesktopHeight")), "1080");
    DR_Call("GetDate", nullptr);
    DR_Call("GetTimeStamp", nullptr);
    DR_Call("GetOverlayZoom", nullptr);
    EXPECT_STREQ(width, "1920");
    // Another thread asking the same command gets its own reply.
    std::string other_thread_reply;
    std::thread other([&] { other_thread_reply = Reply(DR_Call("PlatformInfo", "DesktopWidth")); });
    other.join();
    EXPECT_EQ(other_thread_reply, "800");
    EXPECT_STREQ(width, "1920");
    // The next call of the same command replaces it.
    EXPECT_EQ(Reply(DR_Call("PlatformInfo", "DesktopWidth")), "800");
}

// ---- Program facts ----

TEST_F(StringCommandsTest, ProgramIdAndProductValues) {
    EXPECT_EQ(Reply(DR_Call("ProgramInfo", "ProgramId")), "null");
    LoadProgram(false);
    EXPECT_EQ(Reply(DR_Call("ProgramInfo", "ProgramId")), "demo-program");

    g_program_parameters["game_center_id"] = "grp.demo";
    EXPECT_EQ(Reply(DR_Call("GetProductValue", "game_center_id")), "grp.demo");
    EXPECT_EQ(DR_Call("GetProductValue", "missing"), nullptr);
    EXPECT_EQ(DR_Call("GetProductValue", nullptr), nullptr);
    dr->DR_GetProgramParameter = nullptr;
    EXPECT_EQ(DR_Call("GetProductValue", "game_center_id"), nullptr);
}

TEST_F(StringCommandsTest, FeatureListsJoinedWithoutEmptyOnes) {
    char program[] = "DEVELOPER_MODE,AUTOSCALE";
    char variant[] = "NO_EXTERNAL_LINKS";
    char command_line[] = "SHOW_FPS";
    char empty[] = "";
    struct Row {
        char* program;
        char* variant;
        char* command_line;
        const char* expected;
    } rows[] = {
        {nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, command_line, "SHOW_FPS"},
        {empty, empty, command_line, "SHOW_FPS"},
        {program, nullptr, command_line, "DEVELOPER_MODE,AUTOSCALE,SHOW_FPS"},
        {program, variant, command_line, "DEVELOPER_MODE,AUTOSCALE,NO_EXTERNAL_LINKS,SHOW_FPS"},
        {program, variant, empty, "DEVELOPER_MODE,AUTOSCALE,NO_EXTERNAL_LINKS"},
    };
    const dr_product_features_t saved = DRI_ProductFeatures;
    for (const Row& row : rows) {
        DRI_ProductFeatures = dr_product_features_t{row.program, row.variant, row.command_line};
        EXPECT_EQ(Reply(DR_Call("ProgramInfo", "Features")), row.expected);
    }
    DRI_ProductFeatures = saved;
}

TEST_F(StringCommandsTest, ControlInterfacesAsConfigured) {
    const String saved = DRI_ProgramConfig.control_interfaces;
    DRI_ProgramConfig.control_interfaces = "TOUCH,GAMEPAD";
    const char* reply = DR_Call("ProgramInfo", "ControlInterfaces");
    EXPECT_EQ(Reply(reply), "TOUCH,GAMEPAD");
    DRI_ProgramConfig.control_interfaces = "a much longer text that replaces the configured one";
    EXPECT_STREQ(reply, "TOUCH,GAMEPAD");  // the reply is the engine's copy
    DRI_ProgramConfig.control_interfaces = saved;
}

// ---- Dates ----

TEST_F(StringCommandsTest, DateAndTimeStampFormats) {
    const uint64_t before = DR_GetLocalDateTime().date;
    const std::string date = Reply(DR_Call("GetDate", nullptr));
    const std::string stamp = Reply(DR_Call("GetTimeStamp", nullptr));
    const uint64_t after = DR_GetLocalDateTime().date;
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d{4}-\d\d-\d\d)"))) << date;
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d\d-\d\d:\d\d-\d\d)"))) << stamp;
    auto format = [](uint64_t word) {
        char text[32];
        snprintf(text, sizeof text, "%d-%.2d-%.2d:%.2d-%.2d", static_cast<int>(word & 0xFFFF),
                 static_cast<int>((word >> 16) & 0xFF), static_cast<int>((word >> 24) & 0xFF),
                 static_cast<int>((word >> 32) & 0xFF), static_cast<int>((word >> 40) & 0xFF));
        return std::string(text);
    };
    EXPECT_TRUE(stamp == format(before) || stamp == format(after)) << stamp;
    EXPECT_EQ(date, stamp.substr(0, date.size()));
}

// ---- Popups ----

TEST_F(StringCommandsTest, ShowPopupAnswersTheResultName) {
    struct Row {
        const char* parameter;
        int verbose_level;
        bool developer_mode;
        const char* expected;
        const char* shown;  // the message box's line, or null when nothing is shown
    } rows[] = {
        {"OK_CANCEL,Save the game?", 0, true, "CONTINUE", "[Info] Save the game?"},
        {"YES_NO_CANCEL,Quit now?", 0, true, "CONTINUE", "[Info] Quit now?"},
        {"OK,Text with, a comma", 0, true, "CONTINUE", "[Info] Text with, a comma"},
        {"OK_CANCEL,Filtered question", 1, true, "<null>", nullptr},
        {"OK_CANCEL,Not in developer mode", 0, false, "CONTINUE", nullptr},
        {"X,One-letter name", 0, true, "<null>", nullptr},
        {",No name", 0, true, "<null>", nullptr},
        {"OK", 0, true, "<null>", nullptr},
    };
    for (const Row& row : rows) {
        DRI_Engine.logging_verbose_level = row.verbose_level;
        DRI_Engine.developer_mode = row.developer_mode;
        std::string log;
        EXPECT_EQ(CallCapturing("ShowPopup", row.parameter, &log), row.expected) << row.parameter;
        if (row.shown) {
            EXPECT_NE(log.find(row.shown), std::string::npos) << row.parameter << "\n" << log;
        } else {
            EXPECT_EQ(log.find("[Info]"), std::string::npos) << row.parameter << "\n" << log;
        }
    }
    DRI_Engine.logging_verbose_level = 0;
    DRI_Engine.developer_mode = true;
    EXPECT_EQ(DR_Call("ShowPopup", nullptr), nullptr);
}

TEST_F(StringCommandsTest, ShowPopupButtonSetNameLengthLimits) {
    const std::string longest(511, 'N');
    EXPECT_EQ(Reply(DR_Call("ShowPopup", (longest + ",Long name").c_str())), "CONTINUE");
    const std::string too_long(512, 'N');
    EXPECT_EQ(DR_Call("ShowPopup", (too_long + ",Too long name").c_str()), nullptr);
    EXPECT_EQ(Reply(DR_Call("ShowPopup", "NN,Short name")), "CONTINUE");
}

TEST_F(StringCommandsTest, UnknownButtonSetShowsAPlainPopupOnce) {
    std::string log;
    EXPECT_EQ(CallCapturing("ShowPopup", "PLAIN,Shown once only", &log), "CONTINUE");
    EXPECT_EQ(CountOccurrences(log, "[Info] Shown once only"), 1u) << log;
    EXPECT_EQ(CallCapturing("ShowPopup", "PLAIN,Shown once only", &log), "OK");
    EXPECT_EQ(CountOccurrences(log, "[Info]"), 0u) << log;
}

TEST_F(StringCommandsTest, KeyboardInputThroughUIIsUnimplemented) {
    const char* parameters[] = {"BeginKeyboardInput", "EndKeyboardInput"};
    for (const char* parameter : parameters) {
        std::string log;
        EXPECT_EQ(CallCapturing("UI", parameter, &log), "<null>");
        EXPECT_NE(log.find("[WARNING] [POPUP] Unimplemented."), std::string::npos) << log;
    }
    std::string log;
    EXPECT_EQ(CallCapturing("UI", "Other", &log), "<null>");
    EXPECT_EQ(log, "");
}

// ---- Extension test commands ----

TEST_F(StringCommandsTest, SocialAvailabilityIsFakedForExtensionTests) {
    struct Row {
        bool program;
        bool developer_flag;
        bool test_extensions;
        const char* expected;
    } rows[] = {
        {false, false, true, "<null>"},
        {true, false, false, "<null>"},
        {true, true, false, "YES"},
        {true, false, true, "YES"},
    };
    const char* commands[] = {"Facebook_IsAvailable", "Twitter_IsAvailable", "_SinaWeibo_IsAvailable"};
    for (const Row& row : rows) {
        g_features.clear();
        if (row.test_extensions) g_features.insert("TEST_EXTENSIONS");
        DRI_Program = nullptr;
        if (row.program) LoadProgram(row.developer_flag);
        for (const char* command : commands) {
            EXPECT_EQ(Reply(DR_Call(command, nullptr)), row.expected)
                << command << " program=" << row.program << " developer=" << row.developer_flag;
        }
        // The platform's own service name is not faked.
        EXPECT_EQ(DR_Call("SinaWeibo_IsAvailable", nullptr), nullptr);
    }
}

TEST_F(StringCommandsTest, CustomDialogShowsTheFieldsAndReportsSendOk) {
    LoadProgram(true);
    DRI_Engine.running = true;
    g_file_sizes["big.png"] = 162817;
    g_file_sizes["edge.png"] = 162816;
    const std::string long_field(1023, 'L');
    const std::string longest_field(1022, 'K');
    struct Row {
        std::string parameter;
        bool too_large;
        std::string shown;  // the fields as the popup shows them
        const char* opened;  // the image path opened, or null
    } rows[] = {
        {"name;detail;Hello;big.png", true,
         "User message: 'Hello'\nData name: 'name'\nData detail: 'detail'\nImage file name: 'big.png'", "big.png r"},
        {"name;detail;At the limit;edge.png", false,
         "User message: 'At the limit'\nData name: 'name'\nData detail: 'detail'\nImage file name: 'edge.png'",
         "edge.png r"},
        {"name;;Missing file;missing.png", false,
         "User message: 'Missing file'\nData name: 'name'\nData detail: ''\nImage file name: 'missing.png'",
         "missing.png r"},
        {"only name", false, "User message: ''\nData name: 'only name'\nData detail: ''\nImage file name: ''", nullptr},
        {long_field + ";" + longest_field + ";m;", false,
         "User message: 'm'\nData name: ''\nData detail: '" + longest_field + "'\nImage file name: ''", nullptr},
    };
    for (const Row& row : rows) {
        g_opened_paths.clear();
        g_program_events.clear();
        std::string log;
        EXPECT_EQ(CallCapturing("GameCustomDialogSend", row.parameter.c_str(), &log), "<null>");
        EXPECT_EQ(log.find("is too large! It can be max 160KB.") != std::string::npos, row.too_large) << log;
        EXPECT_NE(log.find(row.shown), std::string::npos) << log;
        EXPECT_TRUE(std::regex_search(log, std::regex(R"(\[Info\] Game Alert #\d+)"))) << log;
        if (row.opened) {
            ASSERT_EQ(g_opened_paths.size(), 1u);
            EXPECT_EQ(g_opened_paths[0], row.opened);
        } else {
            EXPECT_TRUE(g_opened_paths.empty());
        }
        DRI_PumpEvents();
        ASSERT_EQ(g_program_events.size(), 1u);
        EXPECT_EQ(g_program_events[0].type, DR_EVENT_NOTIFICATION);
        EXPECT_STREQ(g_program_events[0].notification.key, "SEND_OK");
        EXPECT_EQ(g_program_events[0].notification.value, nullptr);
    }
}

TEST_F(StringCommandsTest, CustomDialogAlertsAreNumberedInTurn) {
    LoadProgram(true);
    std::string first_log, second_log;
    CallCapturing("GameCustomDialogSend", "a;b;first;", &first_log);
    CallCapturing("GameCustomDialogSend", "a;b;second;", &second_log);
    std::smatch first, second;
    ASSERT_TRUE(std::regex_search(first_log, first, std::regex(R"(\[Info\] Game Alert #(\d+))")));
    ASSERT_TRUE(std::regex_search(second_log, second, std::regex(R"(\[Info\] Game Alert #(\d+))")));
    EXPECT_EQ(std::stoi(second[1]), std::stoi(first[1]) + 1);
    DRI_PumpEvents();
}

// ---- Engine settings ----

TEST_F(StringCommandsTest, AllowAllResolutionsHack) {
    EXPECT_EQ(DR_Call("Hacks", "Other"), nullptr);
    EXPECT_FALSE(DRI_Engine.allow_all_resolutions);
    EXPECT_EQ(DR_Call("Hacks", "AllowAllResolutions"), nullptr);
    EXPECT_TRUE(DRI_Engine.allow_all_resolutions);
}

TEST_F(StringCommandsTest, OverlayZoomCentresTheZoomedOverlay) {
    struct Row {
        int reference_width, reference_height;  // the program's natural orientation
        int native_orientation;
        const char* zoom;
        const char* reply;
        int offset_x, offset_y;
    } rows[] = {
        {1280, 720, 4, "2", "2", -640, -360},      // landscape program, landscape screen
        {1280, 720, 4, "0.5", "0.5", 320, 180},
        {720, 1280, 4, "0.5", "0.5", 180, 320},    // portrait program: the sides are swapped
        {1280, 720, 1, "0.75", "0.75", 90, 160},
        {1280, 720, 4, nullptr, "1", 0, 0},        // no parameter resets the zoom
        {1280, 720, 4, "1.5x", "1.5", -320, -180},  // read as far as it is a number
    };
    DRI_Engine.display_info.width = 1280;
    DRI_Engine.display_info.height = 720;
    LoadProgram(false);
    for (const Row& row : rows) {
        program_.parameters.reference_width = row.reference_width;
        program_.parameters.reference_height = row.reference_height;
        DRI_Engine.display_info.native_orientation = row.native_orientation;
        EXPECT_EQ(DR_Call("SetOverlayZoom", row.zoom), nullptr);
        EXPECT_EQ(Reply(DR_Call("GetOverlayZoom", nullptr)), row.reply);
        EXPECT_EQ(DRI_Engine.overlay_zoom_offset_x, row.offset_x) << (row.zoom ? row.zoom : "<null>");
        EXPECT_EQ(DRI_Engine.overlay_zoom_offset_y, row.offset_y) << (row.zoom ? row.zoom : "<null>");
    }
}

// ---- Resources ----

// Every line appears in the log, each after the one before it.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found + line.size();
    }
}

TEST_F(StringCommandsTest, MemoryEstimatesAreStoredAsKeyStates) {
    for (int key = 2000; key <= 2005; key++) DR_SetKeyStatei(key, 7);
    EXPECT_EQ(DR_Call("RefreshMemUsageEstimates", ""), nullptr);
    const int keys[] = {2000, 2001, 2002, 2004, 2005};
    for (int key : keys) EXPECT_EQ(DR_GetKeyStatei(key), 0) << key;
    EXPECT_EQ(DR_GetKeyStatei(2003), 7);  // not an estimate
    DR_SetKeyStatei(2003, 0);
}

TEST_F(StringCommandsTest, ResourceListingWithoutResources) {
    std::string log;
    EXPECT_EQ(CallCapturing("ListResourceUsage", nullptr, &log), "<null>");
    const std::string state_size = [] {
        char text[64];
        snprintf(text, sizeof text, "ORMEL state size is %.1fKB.", sizeof(DRI_Engine) / 1024.0);
        return std::string(text);
    }();
    const std::vector<std::string> expected_in_order = {
        "[SYSTEM] Listing Resource Usage.",
        "Bitmaps:",
        "Sounds:",
        "Fonts:",
        "[SYSTEM] Total 0.0MB allocated for bitmaps in (system+gpu) memory.",
        "[SYSTEM] Total 0.0MB allocated for sounds in system memory.",
        "[SYSTEM] Total 0.0MB allocated for fonts in (system+gpu) memory.",
        "[SYSTEM] Total 0.0KB allocated for all resources.",
        "[SYSTEM] " + state_size,
        "TOP0 Memory Hogs",
    };
    ExpectInOrder(log, expected_in_order);
}

TEST_F(StringCommandsTest, ResourceListingNamesEverySoundAndFont) {
    DRI_Engine.developer_mode = true;
    int nothing = 0;
    dr_sound_t* sound = DR_Audio_GetSoundWithCacheMode("sfx/quiet", nothing);  // registered, not loaded
    ASSERT_NE(sound, nullptr);
    dr_font_t* font = DR_Graphics_LoadFont("!NONE");
    ASSERT_NE(font, nullptr);
    std::string log;
    EXPECT_EQ(CallCapturing("ListResourceUsage", nullptr, &log), "<null>");
    const std::vector<std::string> expected_in_order = {
        "Sounds:", "Sound #000 'sfx/quiet' refc=0 sysmem=0.0KB", "Fonts:", "Font #000 '!NONE' refc=1 gpumem=0.0KB ",
        "TOP2 Memory Hogs",
    };
    ExpectInOrder(log, expected_in_order);
    DR_Graphics_ReleaseFont(font);
    DRI_SOUNDS_ResetSounds();
    DRI_Engine.developer_mode = false;
}

TEST_F(StringCommandsTest, MemoryHogsLargestFirst) {
    Array<dr_resource_usage_t> usage;
    usage.Add({"small.png", "GFX", 1048576, 64, 32});
    usage.Add({"theme.ogg", "SND", 3 * 1048576, 0, 0});
    usage.Add({"console.mft", "FNT", 524288, 0, 0});
    usage.Add({"atlas.png", "GFX", 8 * 1048576, 2048, 1024});
    usage.Add({"music.ogg", "SND", 0, 0, 0});
    testing::internal::CaptureStderr();
    DRI_LogMemoryHogs(&usage);
    const std::string log = testing::internal::GetCapturedStderr();
    const char* expected_in_order[] = {
        "TOP5 Memory Hogs",
        "#001 GFX 8.0MB 2048x1024 atlas.png",
        "#002 SND 3.0MB theme.ogg",
        "#003 GFX 1.0MB 64x32 small.png",
        "#004 FNT 0.5MB console.mft",
        "#005 SND 0.0MB music.ogg",
    };
    size_t at = 0;
    for (const char* line : expected_in_order) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found;
    }
    EXPECT_STREQ(usage[0].name, "atlas.png");
    EXPECT_STREQ(usage[4].name, "music.ogg");
}

TEST_F(StringCommandsTest, MemoryHogsNameAtMostEighty) {
    Array<dr_resource_usage_t> usage;
    for (uint32_t i = 0; i < 100; i++) usage.Add({"r", "GFX", i * 1000u, 0, 0});
    testing::internal::CaptureStderr();
    DRI_LogMemoryHogs(&usage);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("TOP80 Memory Hogs"), std::string::npos);
    EXPECT_NE(log.find("#080 GFX"), std::string::npos);
    EXPECT_EQ(log.find("#081 GFX"), std::string::npos);
    for (int i = 0; i < 100; i++) EXPECT_EQ(usage[i].bytes, (99u - static_cast<uint32_t>(i)) * 1000u) << i;
}

// ---- System information text ----

TEST_F(StringCommandsTest, SystemInfoText) {
    struct Row {
        const char* cpu;
        const char* gpu;
        uint64_t memory;
        const char* memory_text;
    } rows[] = {
        {"", "", 0, "Unknown"},
        {"Test CPU", "Test GPU", 1, "1 GB"},
        {"Test CPU", "", uint64_t(1) << 30, "1 GB"},
        {"", "Test GPU", (uint64_t(1) << 30) + 1, "2 GB"},
        {"Test CPU", "Test GPU", UINT64_MAX, "17179869184 GB"},
    };
    for (const Row& row : rows) {
        DRI_PlatformInfo = dr_platform_info_t{};
        strcpy(DRI_PlatformInfo.cpu_desc, row.cpu);
        strcpy(DRI_PlatformInfo.gpu_desc, row.gpu);
        strcpy(DRI_PlatformInfo.os, "Linux 6.1.0");
        DRI_PlatformInfo.memory_bytes = row.memory;
        DRI_BuildSystemInfoText();
        const std::string expected = std::string("CPU: ") + (row.cpu[0] ? row.cpu : "Unknown") +
                                     "\nGPU: " + (row.gpu[0] ? row.gpu : "Unknown") + "\nMemory: " +
                                     row.memory_text + "\nOS: Linux 6.1.0\nDisplays: Unknown";
        EXPECT_EQ(std::string(DR_GetPlatformInfoText()), expected);
    }
    DRI_SystemInfoText = "";
}

}  // namespace
