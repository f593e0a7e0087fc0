#include "engine/startup/program_config.h"

#include <gtest/gtest.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/features.h"
#include "engine/core/http_client.h"
#include "engine/startup/main_frame.h"
#include "engine/startup/services_table.h"
#include "engine/core/threading.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/data/manifest.h"
#include "platform/linux/linux_options.h"
#include "platform/platform.h"
#include "tests/project_resources.h"
#include "tests/support/log_capture.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::ClearMessages;
using test_support::Messages;
using test_support::MessageKind;
using test_support::RecordedMessage;
using test_support::Texts;

constexpr MessageKind kPopup = MessageKind::kPopup;
constexpr MessageKind kLog = MessageKind::kLog;
constexpr MessageKind kDebugPrint = MessageKind::kDebugPrint;

const char* g_language = nullptr;  // what "GetLanguage" answers
int g_language_calls = 0;

const char* FakeCall(const char* command, const char*) {
    if (command && strcmp(command, "GetLanguage") == 0) {
        g_language_calls++;
        return g_language;
    }
    return nullptr;
}

int CountPopups(const std::string& text) {
    int count = 0;
    for (const RecordedMessage& popup : Messages(kPopup)) count += popup.text == text ? 1 : 0;
    return count;
}

int CountOccurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
    return count;
}

// Database text builders.
std::string Node(const std::string& id, const std::string& attributes = "") {
    return "<node id=\"" + id + "\" " + attributes + " />\n";
}
std::string ArrayOf(const std::string& id, const std::string& nodes) {
    return "<array id=\"" + id + "\">\n" + nodes + "</array>\n";
}
std::string Database(const std::string& arrays) {
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n" + arrays + "</root>\n";
}
std::string Prog(const std::string& application, const std::string& variants,
                 const std::string& developer = "") {
    std::string parameters = Node("APPLICATION", application);
    if (!developer.empty()) parameters += Node("DEVELOPER", developer);
    return Database(ArrayOf("PARAMETERS", parameters) + ArrayOf("VARIANTS", variants));
}

std::string Text(const char* text) { return text ? text : "<null>"; }

// A fresh resource directory per test with the file system started on it, the services
// table with recorded popups, logs and debug prints, and the platform id 3 on a phone.
class ProgramConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        char pattern[] = "/tmp/config-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        root_ = pattern;
        res_ = root_ + "/res";
        const std::string documents = root_ + "/documents";
        ASSERT_EQ(0, mkdir(res_.c_str(), 0777));
        ASSERT_EQ(0, mkdir(documents.c_str(), 0777));
        documents_ = documents;
        saved_options_ = DRI_LinuxOptions;
        DRI_LinuxOptions.res_dir = res_.c_str();
        DRI_LinuxOptions.user_dir = documents_.c_str();

        engine_.emplace();
        engine_->Fill(DRI_FillServicesTable).RecordMessages().Set(&dr_api_t::DR_Call, FakeCall);
        ASSERT_TRUE(DRI_InitFileSystem());

        dr_engine_state_t& engine = DRI_Engine;
        saved_engine_ = {engine.developer_mode,        engine.console,            engine.logging,
                         engine.logging_verbose_level, engine.console_toggle_key, engine.minimum_frame_time,
                         engine.current_parameters};
        engine.developer_mode = false;
        engine.console = false;
        engine.logging = false;
        engine.logging_verbose_level = 2;
        engine.console_toggle_key = 9;
        engine.minimum_frame_time = 0;
        engine.current_parameters = dr_parameters_t{};
        DRI_ConfiguredProgram = dr_program_t{};
        DRI_Program = nullptr;
        DRI_RendererOperations = nullptr;
        DRI_PlatformInfo = dr_platform_info_t{};
        DRI_PlatformInfo.platform_id = 3;
        DRI_PlatformInfo.screen_size_id = 0;
        DRI_PlatformSetNoPopups(false);
        ClearMessages();
        g_language = nullptr;
        g_language_calls = 0;
    }

    void TearDown() override {
        DRI_ReleaseProgramConfiguration();
        DataManager::GetEngineInstance().UnloadDatabaseByName(DRI_PROGRAM_CONFIG_PATH);
        DataManager::GetEngineInstance().UnloadDatabaseByName(DRI_DEVELOPER_CONFIG_PATH);
        DRI_ShutdownFileSystem();
        dr_string_list_t* paths = DR_FileSystem_GetSearchPaths();
        for (int i = 0; paths && i < paths->count; i++) DR_FileSystem_RemoveSearchPath(paths->items[i]);
        DR_ReleaseStringList(paths);
        DRI_PlatformSetNoPopups(false);
        DRI_RendererOperations = nullptr;
        dr_engine_state_t& engine = DRI_Engine;
        engine.developer_mode = saved_engine_.developer_mode;
        engine.console = saved_engine_.console;
        engine.logging = saved_engine_.logging;
        engine.logging_verbose_level = saved_engine_.logging_verbose_level;
        engine.console_toggle_key = saved_engine_.console_toggle_key;
        engine.minimum_frame_time = saved_engine_.minimum_frame_time;
        engine.current_parameters = saved_engine_.current_parameters;
        DRI_LinuxOptions = saved_options_;
        engine_.reset();
        while (DRI_GetThreadCount() > 0) DR_Threading_Sleep(1);
        DRI_DestroyMutexes();
        DRI_ShutdownThreadRegistry();
        nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
        remove(path);
        return 0;
    }

    void WriteResource(const std::string& name, const std::string& content) {
        FILE* file = fopen((res_ + "/" + name).c_str(), "wb");
        ASSERT_NE(nullptr, file);
        fwrite(content.data(), 1, content.size(), file);
        fclose(file);
    }

    // Writes prog.xml and reads the configuration; the message boxes shown go to boxes_.
    bool Read(const std::string& prog) {
        WriteResource("prog.xml", prog);
        return ReadAgain();
    }

    bool ReadAgain() {
        DataManager::GetEngineInstance().UnloadDatabaseByName(DRI_PROGRAM_CONFIG_PATH);
        DataManager::GetEngineInstance().UnloadDatabaseByName(DRI_DEVELOPER_CONFIG_PATH);
        testing::internal::CaptureStderr();
        const bool result = DRI_ReadProgramConfiguration();
        boxes_ = testing::internal::GetCapturedStderr();
        return result;
    }

    std::string root_;
    std::string res_;
    std::string documents_;
    std::string boxes_;
    std::optional<test_support::TestEngine> engine_;
    LinuxOptions saved_options_{};
    // The engine settings the tests change, as they were before.
    struct SavedEngine {
        bool developer_mode, console, logging;
        int32_t logging_verbose_level, console_toggle_key;
        int64_t minimum_frame_time;
        dr_parameters_t current_parameters;
    } saved_engine_{};
};

TEST_F(ProgramConfigTest, ProjectConfigurationRunsOnThisPlatform) {
    const std::string prog = ProjectResource("prog.xml");
    const std::string developer = ProjectResource("developer.xml");
    ASSERT_FALSE(prog.empty());
    ASSERT_FALSE(developer.empty());
    WriteResource("developer.xml", developer);
    for (const bool tablet : {false, true}) {
        DRI_PlatformInfo.screen_size_id = tablet ? 2 : 0;
        ASSERT_TRUE(Read(prog)) << tablet;
        EXPECT_STREQ(DRI_ProgramConfig.variant_name, tablet ? "IOS/LARGE" : "IOS");
        // A desktop is played with the mouse and keyboard first, and without touch (which would
        // take the mouse's hover); a tablet by touch first.
        const std::string interfaces = DRI_ProgramConfig.control_interfaces.c_str();
        EXPECT_EQ(tablet ? "TOUCH," : "MOUSE,WASDMOUSE,", interfaces.substr(0, tablet ? 6 : 16)) << interfaces;
        EXPECT_EQ(tablet, interfaces.find("TOUCH") != std::string::npos) << interfaces;
        EXPECT_STREQ(DRI_ConfiguredProgram.id, "gloomkin");
        EXPECT_STREQ(DRI_ConfiguredProgram.title, "Gloomkin");
        EXPECT_STREQ(DRI_ConfiguredProgram.user_dir_name, "gloomkin");
        EXPECT_STRNE(DRI_ConfiguredProgram.developer_name, "");
        EXPECT_STRNE(DRI_ConfiguredProgram.version, "");
        EXPECT_EQ(DRI_ConfiguredProgram.parameters.reference_width, 1280);
        EXPECT_EQ(DRI_ConfiguredProgram.parameters.reference_height, 720);
        EXPECT_TRUE(DRI_Engine.console);
        EXPECT_TRUE(DRI_Engine.logging);
        EXPECT_FALSE(DRI_Engine.developer_mode);
        EXPECT_EQ(DRI_Engine.logging_verbose_level, 0);
        EXPECT_EQ(DRI_Engine.console_toggle_key, 9);
        EXPECT_GT(DRI_Engine.minimum_frame_time, 0);
        EXPECT_EQ(std::string(DRI_ProgramConfig.supported_resolutions).substr(0, 10),
                  tablet ? "2732x2048," : "2688x1242,");
        EXPECT_TRUE(Messages(kPopup).empty());
        EXPECT_EQ(boxes_, "");
    }
}

TEST_F(ProgramConfigTest, VariantIsChosenBySizeClassThenPlatformName) {
    struct Row {
        const char* variants;  // node ids separated by blanks
        bool tablet;
        const char* chosen;    // null: no variant fits
    };
    const Row rows[] = {
        {"IOS IOS/LARGE", true, "IOS/LARGE"},
        {"IOS IOS/LARGE", false, "IOS"},
        {"IOS/SMALL IOS", false, "IOS/SMALL"},
        {"IOS/MEDIUM IOS", true, "IOS"},
        {"ANDROID IOS", true, "IOS"},
        {"IOS/LARGE", false, nullptr},
        {"ANDROID LINUX", false, nullptr},
        {"ios", false, nullptr},
    };
    for (const Row& row : rows) {
        std::string nodes;
        std::string text = row.variants;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find(' ', start);
            if (end == std::string::npos) end = text.size();
            nodes += Node(text.substr(start, end - start), "name=\"" + text.substr(start, end - start) + "\"");
            start = end + 1;
        }
        DRI_PlatformInfo.screen_size_id = row.tablet ? 2 : 0;
        ClearMessages(kPopup);
        const bool read = Read(Prog("program_id=\"game\"", nodes));
        EXPECT_EQ(read, row.chosen != nullptr) << row.variants;
        EXPECT_EQ(Text(DRI_ProgramConfig.variant_name), Text(row.chosen)) << row.variants;
        EXPECT_EQ(DRI_ProgramConfig.no_variant, row.chosen == nullptr) << row.variants;
        if (row.chosen) {
            EXPECT_STREQ(DRI_ConfiguredProgram.title, row.chosen) << row.variants;
            EXPECT_TRUE(Messages(kPopup).empty()) << row.variants;
        }
    }
}

TEST_F(ProgramConfigTest, NoVariantForThePlatformRaisesOneErrorPopupAndReportsIt) {
    EXPECT_FALSE(Read(Prog("program_id=\"game\" features=\"SHOW_FPS\"", Node("ANDROID"))));
    ASSERT_EQ(Messages(kPopup).size(), 1u);
    EXPECT_EQ(Messages(kPopup)[0].level, 2);
    EXPECT_EQ(Messages(kPopup)[0].text,
              "No build variant found for current platform id 'IOS'.\n\nUse force_variant to use another platform "
              "for development purposes.");
    EXPECT_TRUE(DRI_ProgramConfig.no_variant);
    EXPECT_TRUE(DRI_ProgramConfig.loaded);
    EXPECT_STREQ(DRI_ConfiguredProgram.id, "game");
    EXPECT_TRUE(DRI_ProductFeatureExists("SHOW_FPS"));  // the program list was fixed before
    EXPECT_EQ(boxes_, "");
}

TEST_F(ProgramConfigTest, MissingProgXmlShowsAnErrorBoxAndKeepsTheDefaults) {
    DRI_Engine.current_parameters.command_line = "gloomkin --features SHOW_FPS";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DRI_ReadProgramConfiguration());
    const std::string boxes = testing::internal::GetCapturedStderr();
    EXPECT_EQ(boxes, "[Error] Cannot find prog.xml. It should be located in res://.\n");
    EXPECT_FALSE(DRI_ProgramConfig.loaded);
    EXPECT_FALSE(DRI_ProgramConfig.no_variant);
    EXPECT_EQ(DRI_ProgramConfig.variant_name, nullptr);
    EXPECT_EQ(DRI_ProgramConfig.supported_resolutions, nullptr);
    EXPECT_EQ(DRI_Engine.logging_verbose_level, 2);
    EXPECT_EQ(DRI_Engine.console_toggle_key, 9);
    EXPECT_TRUE(DRI_ProductFeatureExists("SHOW_FPS"));
    EXPECT_EQ(DRI_ProgramConfig.byte_order, 1234);
    EXPECT_EQ(DRI_GetProgramParameter("program_id"), nullptr);
}

TEST_F(ProgramConfigTest, UnreadableProgXmlIsFalseWithoutAMessageOfItsOwn) {
    EXPECT_FALSE(Read("<root><array id=\"PARAMETERS\">"));
    EXPECT_FALSE(DRI_ProgramConfig.loaded);
    EXPECT_EQ(CountOccurrences(boxes_, "Cannot find prog.xml"), 0);
    EXPECT_EQ(DRI_GetProgramParameter("program_id"), nullptr);
}

TEST_F(ProgramConfigTest, NoPopupsOnTheCommandLineSilencesTheMessageBoxes) {
    DRI_Engine.current_parameters.command_line = "gloomkin --features NO_POPUPS";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DRI_ReadProgramConfiguration());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(DRI_PlatformGetNoPopups());
}

TEST_F(ProgramConfigTest, NoPopupsInTheConfigurationSwitchesPopupsOffAfterReading) {
    ASSERT_TRUE(Read(Prog("features=\"NO_POPUPS\"", Node("IOS", "resolutions=\"1280x720\""))));
    // The resolutions warning came before the end of reading, so it was still shown.
    EXPECT_EQ(CountOccurrences(boxes_, "[Warning] Replace prog.xml VARIANT IOS/* resolutions parameter"), 1);
    EXPECT_TRUE(DRI_PlatformGetNoPopups());
}

TEST_F(ProgramConfigTest, FrameRateLimitBecomesTheMinimumFrameTime) {
    struct Row {
        const char* fps_limit;  // null: absent
        int64_t nanoseconds;
    };
    const Row rows[] = {
        {"0", 500000000},  {"1", 500000000},  {"2", 500000000},    {"1000", 1000000}, {"5000", 1000000},
        {"60", 16666666},  {"30", 33333333},  {"-5", 500000000},   {"fast", 500000000},
        {"99999999999999", 1000000},          {nullptr, 0},
    };
    for (const Row& row : rows) {
        DRI_Engine.minimum_frame_time = 0;
        const std::string attributes = row.fps_limit ? std::string("fps_limit=\"") + row.fps_limit + "\"" : "";
        ASSERT_TRUE(Read(Prog(attributes, Node("IOS"))));
        EXPECT_EQ(DRI_Engine.minimum_frame_time, row.nanoseconds) << Text(row.fps_limit);
    }
}

TEST_F(ProgramConfigTest, ReferenceResolutionIsWidthXHeight) {
    struct Row {
        const char* application;
        const char* variant;  // null: absent
        int width;
        int height;
    };
    const Row rows[] = {
        {"1024x768", nullptr, 1024, 768}, {"1024", nullptr, 1024, 0},     {"1024x", nullptr, 1024, 0},
        {"x768", nullptr, 0, 768},         {"1280x720x3", nullptr, 1280, 720}, {"wide", nullptr, 0, 0},
        {"1024x768", "720x1280", 720, 1280},
    };
    for (const Row& row : rows) {
        DRI_ConfiguredProgram = dr_program_t{};
        const std::string variant = row.variant ? std::string("reference_resolution=\"") + row.variant + "\"" : "";
        ASSERT_TRUE(Read(Prog(std::string("reference_resolution=\"") + row.application + "\"", Node("IOS", variant))));
        EXPECT_EQ(DRI_ConfiguredProgram.parameters.reference_width, row.width) << row.application;
        EXPECT_EQ(DRI_ConfiguredProgram.parameters.reference_height, row.height) << row.application;
    }
}

TEST_F(ProgramConfigTest, IdentityComesFromApplicationThenVariant) {
    struct Row {
        const char* application;
        const char* variant;
        const char* id;
        const char* title;
        const char* user_dir_name;
        const char* developer_name;
        const char* version;
    };
    const Row rows[] = {
        {"program_id=\"gk\" name=\"Gloom\" developer=\"Dev\" version=\"1.2.3\"", "", "gk", "Gloom", "Gloom", "Dev",
         "1.2.3"},
        {"name=\"Gloom\" user_dir_name=\"gloom-data\"", "", "", "Gloom", "gloom-data", "", ""},
        {"name=\"Gloom\"", "name=\"Gloom HD\"", "", "Gloom HD", "Gloom HD", "", ""},
        {"name=\"Gloom\" user_dir_name=\"g\"", "name=\"Gloom HD\" user_dir_name=\"hd\"", "", "Gloom HD", "hd", "",
         ""},
        {"name=\"Gloom\" user_dir_name=\"g\"", "developer=\"Other\" version=\"2.0\"", "", "Gloom", "g", "Other",
         "2.0"},
        {"program_id=\"gk\"", "program_id=\"ignored\"", "gk", "", "", "", ""},
    };
    for (const Row& row : rows) {
        DRI_ConfiguredProgram = dr_program_t{};
        ASSERT_TRUE(Read(Prog(row.application, Node("IOS", row.variant))));
        const dr_program_t& program = DRI_ConfiguredProgram;
        EXPECT_STREQ(program.id, row.id) << row.application;
        EXPECT_STREQ(program.title, row.title) << row.application;
        EXPECT_STREQ(program.user_dir_name, row.user_dir_name) << row.application;
        EXPECT_STREQ(program.developer_name, row.developer_name) << row.application;
        EXPECT_STREQ(program.version, row.version) << row.application;
    }
}

TEST_F(ProgramConfigTest, IdentityTextsLongerThanTheirFieldsAreCutInsideTheField) {
    const std::string long_id(40, 'i');
    const std::string long_version = "1.2.3.4.5.6.7.8.9";
    ASSERT_TRUE(Read(Prog("program_id=\"" + long_id + "\" version=\"" + long_version + "\" name=\"" +
                              std::string(300, 't') + "\"",
                          Node("IOS"))));
    EXPECT_EQ(std::string(DRI_ConfiguredProgram.id), long_id.substr(0, 31));
    EXPECT_EQ(std::string(DRI_ConfiguredProgram.version), long_version.substr(0, 15));
    EXPECT_EQ(std::string(DRI_ConfiguredProgram.title), std::string(127, 't'));
    EXPECT_EQ(std::string(DRI_ConfiguredProgram.user_dir_name), std::string(127, 't'));
    int warnings = 0;
    for (const RecordedMessage& line : Messages(kLog)) warnings += line.level == 1 ? 1 : 0;
    EXPECT_EQ(warnings, 3);  // id, version and title; the user directory name is the cut title
}

TEST_F(ProgramConfigTest, DeveloperFlagsAreOnWhenTheyBeginWithTOr1) {
    struct Row {
        const char* value;
        bool on;
    };
    const Row rows[] = {{"true", true}, {"1", true}, {"t", true},     {"yes", false},
                        {"0", false},   {"false", false}, {"True", false}, {"", false}};
    for (const Row& row : rows) {
        const std::string flag = std::string("=\"") + row.value + "\"";
        DRI_Engine.developer_mode = !row.on;
        DRI_Engine.console = !row.on;
        DRI_Engine.logging = !row.on;
        ASSERT_TRUE(Read(Prog("", Node("IOS"), "developer_mode" + flag + " console" + flag + " logging" + flag)));
        EXPECT_EQ(DRI_Engine.developer_mode, row.on) << row.value;
        EXPECT_EQ(DRI_Engine.console, row.on) << row.value;
        EXPECT_EQ(DRI_Engine.logging, row.on) << row.value;
        EXPECT_EQ(DRI_ProductFeatureExists("DEVELOPER_MODE"), row.on) << row.value;
    }
}

TEST_F(ProgramConfigTest, LoggingVerboseLevelIsTheFirstLevelNameFound) {
    struct Row {
        const char* value;  // null: absent
        int level;
    };
    const Row rows[] = {{"INFO", 0},          {"WARNING", 1}, {"ERROR", 2},  {"SYSTEM", 3},
                        {"WARNING ERROR", 1}, {"ERROR,INFO", 0}, {"LOUD", 0}, {"warning", 0},
                        {nullptr, 2}};
    for (const Row& row : rows) {
        DRI_Engine.logging_verbose_level = 2;
        const std::string developer =
            row.value ? std::string("logging_verbose_level=\"") + row.value + "\"" : "console=\"0\"";
        ASSERT_TRUE(Read(Prog("", Node("IOS"), developer)));
        EXPECT_EQ(DRI_Engine.logging_verbose_level, row.level) << Text(row.value);
        DRI_Engine.logging_verbose_level = 2;
    }
}

TEST_F(ProgramConfigTest, ConsoleToggleKeyIsTheKeyCodeOfItsName) {
    struct Row {
        const char* value;  // null: absent
        int code;
    };
    const Row rows[] = {{"TAB", 9},     {"ESCAPE", 27}, {"BACKSPACE", 8}, {"F", 70},  {"f", 70},
                        {"7", 55},      {"DIVIDE", 111}, {"tab", 0},      {"NOKEY", 0}, {"", 0},
                        {nullptr, 9}};
    for (const Row& row : rows) {
        DRI_Engine.console_toggle_key = 9;
        const std::string developer =
            row.value ? std::string("console_toggle_key=\"") + row.value + "\"" : "console=\"0\"";
        ASSERT_TRUE(Read(Prog("", Node("IOS"), developer)));
        EXPECT_EQ(DRI_Engine.console_toggle_key, row.code) << Text(row.value);
    }
}

TEST_F(ProgramConfigTest, DeveloperXmlReplacesTheDeveloperNodeOfProgXml) {
    const std::string prog = Prog("", Node("IOS"), "console=\"1\" logging_verbose_level=\"SYSTEM\"");
    ASSERT_TRUE(Read(prog));
    EXPECT_TRUE(DRI_Engine.console);
    EXPECT_EQ(DRI_Engine.logging_verbose_level, 3);

    // A developer.xml without a DEVELOPER node leaves prog.xml's in use.
    DRI_Engine.console = false;
    WriteResource("developer.xml", Database(ArrayOf("PARAMETERS", Node("OTHER", "console=\"0\""))));
    ASSERT_TRUE(ReadAgain());
    EXPECT_TRUE(DRI_Engine.console);

    DRI_Engine.console = false;
    DRI_Engine.logging_verbose_level = 2;
    WriteResource("developer.xml",
                  Database(ArrayOf("PARAMETERS", Node("DEVELOPER", "logging=\"1\" features=\"SHOW_FPS\""))));
    ASSERT_TRUE(ReadAgain());
    EXPECT_FALSE(DRI_Engine.console);
    EXPECT_TRUE(DRI_Engine.logging);
    EXPECT_EQ(DRI_Engine.logging_verbose_level, 2);
    EXPECT_TRUE(DRI_ProductFeatureExists("SHOW_FPS"));
}

TEST_F(ProgramConfigTest, FeatureListsAreFilledInTheirOrder) {
    ASSERT_TRUE(Read(Prog("features=\"AUTOSCALE,SHOW_INFO\"",
                          Node("IOS/SMALL", "features=\"NO_SOUND\"") + Node("IOS", "features=\"MULTITOUCH\""),
                          "developer_mode=\"1\" features=\"SHOW_FPS\"")));
    EXPECT_STREQ(DRI_ProductFeatures.program, "DEVELOPER_MODE,AUTOSCALE,SHOW_INFO,SHOW_FPS");
    EXPECT_STREQ(DRI_ProductFeatures.variant, "NO_SOUND");
    EXPECT_EQ(DRI_ProductFeatures.command_line, nullptr);
    EXPECT_FALSE(DRI_ProductFeatureExists("MULTITOUCH"));
}

TEST_F(ProgramConfigTest, ProgramListWithoutDeveloperModeHasNoDeveloperFeature) {
    ASSERT_TRUE(Read(Prog("features=\"AUTOSCALE\"", Node("IOS"), "developer_mode=\"0\" features=\"SHOW_FPS\"")));
    EXPECT_STREQ(DRI_ProductFeatures.program, "AUTOSCALE,SHOW_FPS");
    EXPECT_STREQ(DRI_ProductFeatures.variant, "");
}

TEST_F(ProgramConfigTest, AnalystIsValidatedOnlyInDeveloperMode) {
    struct Row {
        const char* application_features;
        const char* variant;
        const char* variant_features;
        bool developer_mode;
        const char* box;  // null: no box
    };
    const Row rows[] = {
        {"ANALYST", "IOS", "", true,
         "[Error] Feature 'ANALYST' is forbidden at application level, specify it at variant level instead.\n"},
        {"ANALYST", "IOS", "", false, nullptr},
        {"", "SWITCH", "ANALYST", true, "[Error] Feature 'ANALYST' is forbidden on target platform.\n"},
        {"", "IOS", "ANALYST", true, nullptr},
    };
    for (const Row& row : rows) {
        DRI_PlatformInfo.platform_id = DRI_GetPlatformIdByName(row.variant);
        DRI_Engine.developer_mode = false;
        ASSERT_TRUE(Read(Prog(std::string("features=\"") + row.application_features + "\"",
                              Node(row.variant, std::string("features=\"") + row.variant_features + "\""),
                              row.developer_mode ? "developer_mode=\"1\"" : "developer_mode=\"0\"")));
        EXPECT_EQ(boxes_, row.box ? row.box : "") << row.variant << " " << row.application_features;
    }
}

TEST_F(ProgramConfigTest, SwitchVariantListsItsOwnFeatures) {
    DRI_PlatformInfo.platform_id = 20;
    ASSERT_TRUE(Read(Prog("", Node("SWITCH", "features=\"SHOW_FPS\""))));
    EXPECT_STREQ(DRI_ProductFeatures.variant, "NO_EXTERNAL_LINKS,SHOW_FPS");
    EXPECT_TRUE(DRI_ProductFeatureExists("NO_EXTERNAL_LINKS"));
}

TEST_F(ProgramConfigTest, ProgramParameterComesFromTheVariantThenTheApplication) {
    ASSERT_TRUE(Read(Prog("program_id=\"gk\" game_center_id=\"app-gc\" opengl_version=\"2\"",
                          Node("IOS", "game_center_id=\"variant-gc\"") + Node("ANDROID", "opengl_version=\"3\""))));
    struct Row {
        const char* name;
        const char* value;  // null: none
    };
    const Row rows[] = {
        {"game_center_id", "variant-gc"}, {"opengl_version", "2"}, {"program_id", "gk"},
        {"unknown", nullptr},             {nullptr, nullptr},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Text(dr->DR_GetProgramParameter(row.name)), Text(row.value)) << Text(row.name);
    }
    EXPECT_TRUE(Messages(kPopup).empty());
}

TEST_F(ProgramConfigTest, ProgramParameterOfAMissingVariantNodeRaisesAPopupFirst) {
    ASSERT_TRUE(Read(Prog("opengl_version=\"2\"", Node("IOS"))));
    free(DRI_ProgramConfig.variant_name);
    DRI_ProgramConfig.variant_name = strdup("IOS/LARGE");
    EXPECT_EQ(Text(DRI_GetProgramParameter("opengl_version")), "2");
    ASSERT_EQ(Messages(kPopup).size(), 1u);
    EXPECT_EQ(Messages(kPopup)[0].level, 2);
    EXPECT_EQ(Messages(kPopup)[0].text, "Missing platform variant 'IOS/LARGE' in 'res://prog.xml'.");
}

TEST_F(ProgramConfigTest, TheHttpReceiveTimeOutComesFromTheConfiguration) {
    struct Row {
        const char* value;  // of http_receive_timeout; null: not given
        int milliseconds;
        bool reported;
    };
    const Row rows[] = {
        {nullptr, 30000, false}, {"2.5", 2500, false}, {"0.1", 100, false}, {"3600", 3600000, false},
        {"0", 30000, true},      {"abc", 30000, true}, {"5s", 30000, true}, {"3601", 30000, true},
    };
    for (const Row& row : rows) {
        const std::string setting = row.value ? std::string("http_receive_timeout=\"") + row.value + "\"" : "";
        ASSERT_TRUE(Read(Prog(setting, Node("IOS")))) << Text(row.value);
        test_support::LogCapture log;
        EXPECT_EQ(row.milliseconds, DRI_GetHTTPReceiveTimeout()) << Text(row.value);
        EXPECT_EQ(row.reported ? 1 : 0, log.CountContaining("Ignoring the setting http_receive_timeout='"))
            << Text(row.value);
    }
}

TEST_F(ProgramConfigTest, ProgramParameterWithoutVariantsIsNull) {
    ASSERT_TRUE(Read(Database(ArrayOf("PARAMETERS", Node("APPLICATION", "opengl_version=\"2\"")))));
    EXPECT_EQ(DRI_ProgramConfig.variant_name, nullptr);
    EXPECT_EQ(DRI_GetProgramParameter("opengl_version"), nullptr);
    EXPECT_EQ(DRI_ProgramConfig.supported_resolutions, nullptr);
    EXPECT_TRUE(DRI_ProgramConfig.music_package.IsEmpty());
    EXPECT_TRUE(Messages(kPopup).empty());
}

// A database without the node that names the program would start it under default names:
// it is refused like an unreadable file, and nothing of it is applied.
TEST_F(ProgramConfigTest, ConfigurationWithoutApplicationNodeIsRefused) {
    struct Row {
        const char* name;
        std::string prog;
        const char* box;
    } rows[] = {
        {"empty root", Database(""), "[Error] Cannot read prog.xml (res://prog.xml): it has no PARAMETERS array.\n"},
        {"variants only", Database(ArrayOf("VARIANTS", Node("IOS", "name=\"Gloom\""))),
         "[Error] Cannot read prog.xml (res://prog.xml): it has no PARAMETERS array.\n"},
        {"developer node only",
         Database(ArrayOf("PARAMETERS", Node("DEVELOPER", "console=\"1\"")) +
                  ArrayOf("VARIANTS", Node("IOS", "name=\"Gloom\""))),
         "[Error] Cannot read prog.xml (res://prog.xml): its PARAMETERS array has no APPLICATION node.\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(Read(row.prog));
        EXPECT_EQ(boxes_, row.box);
        EXPECT_TRUE(DRI_ProgramConfig.unreadable);
        EXPECT_FALSE(DRI_ProgramConfig.loaded);
        EXPECT_FALSE(DRI_Engine.console);
        EXPECT_STREQ(DRI_ConfiguredProgram.title, "");
        EXPECT_EQ(DRI_GetProgramParameter("name"), nullptr);
    }
}

TEST_F(ProgramConfigTest, LocaleAutoOfTheVariantAsksForThePlatformLanguage) {
    struct Row {
        const char* application_locale;  // null: absent
        const char* variant_locale;      // null: absent
        const char* language;            // what GetLanguage answers
        const char* locale;
        int language_calls;
    };
    const Row rows[] = {
        {nullptr, "auto", "EN-us", "en-us", 1}, {nullptr, "auto", nullptr, "auto", 1},
        {nullptr, "auto", "", "", 1},           {"auto", nullptr, "de", "auto", 0},
        {"fi", nullptr, "de", "fi", 0},         {"fi", "pt-BR", "de", "pt-BR", 0},
        {nullptr, nullptr, "de", nullptr, 0},
    };
    for (const Row& row : rows) {
        g_language = row.language;
        g_language_calls = 0;
        const std::string application =
            row.application_locale ? std::string("locale=\"") + row.application_locale + "\"" : "";
        const std::string variant = row.variant_locale ? std::string("locale=\"") + row.variant_locale + "\"" : "";
        ASSERT_TRUE(Read(Prog(application, Node("IOS", variant))));
        EXPECT_EQ(Text(DRI_ProgramConfig.locale), Text(row.locale)) << Text(row.variant_locale);
        EXPECT_EQ(DRI_ConfiguredProgram.parameters.locale, DRI_ProgramConfig.locale);
        EXPECT_EQ(g_language_calls, row.language_calls) << Text(row.variant_locale);
    }
}

TEST_F(ProgramConfigTest, SupportedResolutionsComeFromTheVariantOrThePlatformList) {
    struct Row {
        int platform;
        bool tablet;
        const char* reference;
        const char* resolutions;  // null: absent
        const char* text;
        bool warned;
    };
    const Row rows[] = {
        {3, true, "1280x720", nullptr, "2732x2048,2388x1668,2224x1668,2048x1536,1024x768", false},
        {3, true, "720x1280", "*", "2048x2732,1668x2388,1668x2224,1536x2048,768x1024", false},
        {3, false, "1280x720", nullptr,
         "2688x1242,2436x1125,2208x1242,2001x1125,1792x828,1334x750,1136x640,960x640,480x320", false},
        {3, false, "1080x1920", "*anything",
         "1242x2688,1125x2436,1242x2208,1125x2001,828x1792,750x1334,640x1136,640x960,320x480", false},
        {3, false, "1280x720", "1280x720,1920x1080", "1280x720,1920x1080", true},
        {1, false, "1280x720", "1280x720,1920x1080", "1280x720,1920x1080", false},
        {5, false, "1280x720", nullptr, "*", false},
    };
    for (const Row& row : rows) {
        DRI_PlatformInfo.platform_id = row.platform;
        DRI_PlatformInfo.screen_size_id = row.tablet ? 2 : 0;
        const std::string name = DRI_GetPlatformName(row.platform);
        std::string variant = std::string("reference_resolution=\"") + row.reference + "\"";
        if (row.resolutions) variant += std::string(" resolutions=\"") + row.resolutions + "\"";
        ClearMessages(kDebugPrint);
        ASSERT_TRUE(Read(Prog("", Node(name, variant))));
        EXPECT_EQ(Text(DRI_ProgramConfig.supported_resolutions), row.text) << name << " " << row.reference;
        EXPECT_EQ(CountOccurrences(boxes_, "[Warning] Replace prog.xml VARIANT IOS/* resolutions parameter with "
                                           "\"*\" or remove completely.\n"),
                  row.warned ? 1 : 0)
            << name;
        ASSERT_FALSE(Texts(kDebugPrint).empty());
        EXPECT_EQ(Texts(kDebugPrint).back(), std::string("Supported resolutions: '") + row.text + "'.");
    }
    // The desktop list starts with the largest mode.
    DRI_PlatformInfo.platform_id = 12;
    ASSERT_TRUE(Read(Prog("", Node("LINUX"))));
    EXPECT_EQ(std::string(DRI_ProgramConfig.supported_resolutions).substr(0, 20), "7680x4320,6400x3600,");
}

TEST_F(ProgramConfigTest, AudioPackagesFollowThePlatformStandardOrTheDeprecatedFormat) {
    struct Row {
        const char* variant;
        const char* pak;  // a package file present in res, or null
        const char* music;
        const char* sfx;
        const char* box;  // a part of the message box text, or null
    };
    const Row rows[] = {
        {"", nullptr, "", "", nullptr},
        {"", "data-music-MP3_44100.pak", "data-music-MP3_44100", "", nullptr},
        {"", "data-sfx-WAV_22050.pak", "", "data-sfx-WAV_22050", nullptr},
        {"music_format=\"MP3_44100\"", nullptr, "data-music-MP3_44100", "",
         "[Warning] prog.xml:IOS defines deprecated 'music_format' parameter 'MP3_44100'. Just remove it.\n\nThis "
         "platform always uses music format 'MP3_44100'.\n\nSee ORMEL/docs/audio-formats-per-platform.txt for more "
         "info.\n"},
        {"music_format=\"@open:OGG_44100\"", nullptr, "data-music-OGG_44100", "",
         "[Warning] prog.xml:IOS defines deprecated 'music_format' parameter '@open:OGG_44100' but the value differs "
         "from platform standard ('MP3_44100'). To fix the issue:\n1) Remove 'music_format' from prog.xml for this "
         "variant, and\n2) Add data-music-@open:OGG_44100 to addon_packages.\n\nSee "
         "ORMEL/docs/audio-formats-per-platform.txt for more info.\n"},
        {"sound_fx_format=\"WAV_22050\"", nullptr, "", "data-sfx-WAV_22050",
         "[Warning] prog.xml:IOS defines deprecated 'sound_fx_format' parameter 'WAV_22050'. Just remove it.\n\nThis "
         "platform always uses sound effect format 'WAV_22050'.\n\nSee ORMEL/docs/audio-formats-per-platform.txt for "
         "more info.\n"},
        {"sound_fx_format=\"OGG_44100\"", nullptr, "", "data-sfx-OGG_44100",
         "Add data-sfx-OGG_44100 to addon_packages."},
    };
    for (const Row& row : rows) {
        if (row.pak) WriteResource(row.pak, "PAK");
        ASSERT_TRUE(Read(Prog("", Node("IOS", row.variant))));
        EXPECT_STREQ(DRI_ProgramConfig.music_package.c_str(), row.music) << row.variant << Text(row.pak);
        EXPECT_STREQ(DRI_ProgramConfig.sfx_package.c_str(), row.sfx) << row.variant << Text(row.pak);
        if (row.box) {
            EXPECT_EQ(CountOccurrences(boxes_, row.box), 1) << boxes_;
        } else {
            EXPECT_EQ(boxes_, "");
        }
        if (row.pak) unlink((res_ + "/" + row.pak).c_str());
    }
}

TEST_F(ProgramConfigTest, DeprecatedVariantKeysAreReported) {
    ASSERT_TRUE(Read(Prog("", Node("IOS",
                                   "renderer_implementation=\"gl\" input_implementation=\"pad\" "
                                   "sound_implementation=\"al\""))));
    EXPECT_EQ(CountPopups("Deprecated 'renderer_implementation' definition in prog.xml. Remove it."), 1);
    EXPECT_EQ(CountPopups("In prog.xml parameter input_implementation is not in use: use input_implementations "
                          "instead (note the s)."),
              1);
    EXPECT_EQ(CountOccurrences(boxes_, "[Warning] Deprecated 'sound_implementation' definition in prog.xml. "
                                       "Remove it.\n"),
              1);
    EXPECT_EQ(DRI_ProgramConfig.input_implementations, nullptr);
}

TEST_F(ProgramConfigTest, InputImplementationsGetTheirLibraryEnding) {
    struct Row {
        const char* value;
        const char* text;
    };
    const Row rows[] = {{"gamepad", "gamepad.dll"}, {"gamepad.dll,touch", "gamepad.dll,touch"}};
    for (const Row& row : rows) {
        ASSERT_TRUE(Read(Prog("", Node("IOS", std::string("input_implementations=\"") + row.value +
                                                  "\" input_implementation=\"x\""))));
        EXPECT_EQ(Text(DRI_ProgramConfig.input_implementations), row.text);
        EXPECT_TRUE(Messages(kPopup).empty());
    }
}

TEST_F(ProgramConfigTest, RendererImplementationIsLoadedOnceTheVariantIsRead) {
    ASSERT_TRUE(Read(Prog("", Node("IOS"))));
    int loads = 0;
    for (const RecordedMessage& line : Messages(kLog)) loads += line.text == "Loading renderer implementation..." ? 1 : 0;
    EXPECT_EQ(loads, 1);
    EXPECT_NE(DRI_RendererOperations, nullptr);
    ClearMessages(kLog);
    ASSERT_TRUE(ReadAgain());
    for (const RecordedMessage& line : Messages(kLog)) EXPECT_NE(line.text, "Loading renderer implementation...");
}

TEST_F(ProgramConfigTest, DeveloperChecksOfTheVariantsRunOnlyInDeveloperMode) {
    const std::string variants = Node("IOS") + Node("IOS", "music_format=\"MP3_44100\"") + Node("METRO") +
                                 Node("ANDROID", "program_library=\"x\" sound_fx_format=\"y\"");
    const std::string duplicate = "There are multiple VARIANTS with id 'IOS' in prog.xml. There can be only one.";
    ASSERT_TRUE(Read(Prog("", variants, "developer_mode=\"1\"")));
    EXPECT_EQ(CountPopups(duplicate), 2);
    EXPECT_EQ(CountOccurrences(boxes_, "[Warning] Deprecated variant id METRO found in prog.xml. Replace it with "
                                       "WINDOWS_RT.\n"),
              1);
    EXPECT_EQ(CountOccurrences(boxes_, "[Warning] Deprecated parm 'music_format' in prog.xml. Remove it.\n"), 1);
    EXPECT_EQ(CountOccurrences(boxes_, "[Warning] Deprecated parm 'program_library' in prog.xml. Remove it.\n"), 1);
    EXPECT_EQ(CountOccurrences(boxes_, "[Warning] Deprecated parm 'sound_fx_format' in prog.xml. Remove it.\n"), 1);

    ClearMessages(kPopup);
    DRI_Engine.developer_mode = false;
    ASSERT_TRUE(Read(Prog("", variants, "developer_mode=\"0\"")));
    EXPECT_EQ(CountPopups(duplicate), 0);
    EXPECT_EQ(CountOccurrences(boxes_, "Deprecated variant id METRO"), 0);
    EXPECT_EQ(CountOccurrences(boxes_, "Deprecated parm"), 0);
}

TEST_F(ProgramConfigTest, PackageListsAndHeightsAreTakenFromTheNodes) {
    const std::string variant =
        "packages=\"data,data-ui\" addon_packages=\"@open:data-extra\" "
        "gfx_packages=\"data-gfx-720,data-gfx-1440\" base_package_height=\"700\"";
    const std::string prog = Prog("packages=\"data-app\"", Node("IOS", variant),
                                  "developer_mode=\"1\" developer_packages=\"data-dev\"");
    ASSERT_TRUE(Read(prog));
    const dr_program_config_t& config = DRI_ProgramConfig;
    EXPECT_STREQ(config.packages.c_str(), "data,data-ui");
    EXPECT_STREQ(config.addon_packages.c_str(), "@open:data-extra");
    EXPECT_STREQ(config.gfx_packages.c_str(), "data-gfx-720,data-gfx-1440");
    EXPECT_EQ(config.base_package_height, 700);
    EXPECT_STREQ(config.developer_packages.c_str(), "data-dev");

    DRI_Engine.developer_mode = false;
    ASSERT_TRUE(
        Read(Prog("packages=\"data-app\"", Node("IOS"), "developer_mode=\"0\" developer_packages=\"data-dev\"")));
    EXPECT_STREQ(DRI_ProgramConfig.packages.c_str(), "data-app");
    EXPECT_STREQ(DRI_ProgramConfig.developer_packages.c_str(), "");
    EXPECT_EQ(DRI_ProgramConfig.base_package_height, 0);
}

TEST_F(ProgramConfigTest, ControlInterfacesOfTheVariantReplaceTheApplications) {
    ASSERT_TRUE(Read(Prog("control_interfaces=\"TOUCH\"", Node("IOS"))));
    EXPECT_STREQ(DRI_ProgramConfig.control_interfaces.c_str(), "TOUCH");
    ASSERT_TRUE(Read(Prog("control_interfaces=\"TOUCH\"", Node("IOS", "control_interfaces=\"TOUCH,GAMEPAD\""))));
    EXPECT_STREQ(DRI_ProgramConfig.control_interfaces.c_str(), "TOUCH,GAMEPAD");
}

TEST_F(ProgramConfigTest, ManifestsOfApplicationThenVariantAreAdded) {
    const std::string manifest = Database(ArrayOf("FILES", Node("a.png", "width=\"4\"")));
    WriteResource("cfg-manifest-app.xml", manifest);
    WriteResource("cfg-manifest-variant.xml", manifest);
    const int before = DRI_Manifests.Count();
    ASSERT_TRUE(Read(Prog("manifest=\"cfg-manifest-app.xml,cfg-missing.xml,\"",
                          Node("IOS", "manifest=\"cfg-manifest-variant.xml\""))));
    ASSERT_EQ(DRI_Manifests.Count(), before + 2);
    // Newest first: the variant's manifest was added after the application's.
    EXPECT_STREQ(DRI_Manifests[0]->GetFileName(), "res://cfg-manifest-variant.xml");
    EXPECT_STREQ(DRI_Manifests[1]->GetFileName(), "res://cfg-manifest-app.xml");
    EXPECT_TRUE(Messages(kPopup).empty());
}

TEST_F(ProgramConfigTest, PlatformIdIsFoundByTheNamesLeadingCharacters) {
    struct Row {
        const char* text;
        int id;
    };
    const Row rows[] = {
        {"IOS", 3},           {"IOS/LARGE", 3},          {"ANDROID_TV", 19},     {"ANDROID", 5},
        {"ANDROID/SMALL", 5}, {"WINDOWS", 1},            {"WINDOWS_RT", 13},     {"WINDOWS_PHONE", 14},
        {"WINDOWS_GAME_CORE", 21}, {"XBOX_ONE", 17},     {"XBOX_ONE_GAME_CORE", 22}, {"XBOX_SERIES_X", 23},
        {"PS_VITA", 10},      {"PS5", 24},               {"LINUX", 12},          {"SWITCH", 20},
        {"ios", 0},           {"METRO", 0},              {"", 0},                {nullptr, 0},
    };
    for (const Row& row : rows) EXPECT_EQ(DRI_GetPlatformIdByName(row.text), row.id) << Text(row.text);
    EXPECT_STREQ(DRI_GetPlatformName(3), "IOS");
    EXPECT_STREQ(DRI_GetPlatformName(4), "UNKNOWN");
    EXPECT_STREQ(DRI_GetPlatformName(25), "UNKNOWN");
    EXPECT_STREQ(DRI_GetPlatformName(-1), "UNKNOWN");
}

TEST_F(ProgramConfigTest, DuplicateIdsAreReportedOncePerPair) {
    DMDatabase database(XML_READER_ENGINE);
    const std::string text = Database(
        ArrayOf("VARIANTS", "<node id=\"IOS\" a=\"1\" b=\"2\" a=\"3\" />\n<node id=\"IOS\" />\n<node id=\"X\" />\n") +
        ArrayOf("ALL", Node("A") + Node("A") + Node("A")));
    ASSERT_TRUE(database.LoadFromMemory(text.data(), text.size()));
    DRI_CheckDuplicateIds(database.FindArray("VARIANTS"));
    EXPECT_EQ(CountPopups("Array 'VARIANTS' contains two nodes with id 'IOS'."), 1);
    EXPECT_EQ(CountPopups("Node 'IOS' contains duplicate parameters with id 'a'."), 1);
    EXPECT_EQ(Messages(kPopup).size(), 2u);
    for (const RecordedMessage& popup : Messages(kPopup)) EXPECT_EQ(popup.level, 1);

    ClearMessages(kPopup);
    DRI_CheckDuplicateIds(database.FindArray("ALL"));
    EXPECT_EQ(CountPopups("Array 'ALL' contains two nodes with id 'A'."), 3);
    EXPECT_EQ(Messages(kPopup).size(), 3u);
}

TEST_F(ProgramConfigTest, WidthAndHeightAndIntegersParseLikeTheFileSays) {
    struct Row {
        const char* text;
        int width;
        int height;
    };
    const Row rows[] = {
        {"1920x1080", 1920, 1080}, {"1920", 1920, 0},  {" 640x 480", 640, 480}, {"-5x+7", -5, 7},
        {"axb", 0, 0},             {"", 0, 0},         {nullptr, 0, 0},
        {"2147483648x-2147483649", 2147483647, -2147483647 - 1},
    };
    for (const Row& row : rows) {
        int width = -1;
        int height = -1;
        DRI_ParseWidthAndHeight(row.text, &width, &height);
        EXPECT_EQ(width, row.width) << Text(row.text);
        EXPECT_EQ(height, row.height) << Text(row.text);
    }
    const std::string long_part = std::string(508, '0') + "1234";
    int width = -1;
    int height = -1;
    DRI_ParseWidthAndHeight((long_part + "x" + long_part).c_str(), &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    const std::string fitting_part = std::string(507, '0') + "1234";
    DRI_ParseWidthAndHeight((fitting_part + "x" + fitting_part).c_str(), &width, &height);
    EXPECT_EQ(width, 1234);
    EXPECT_EQ(height, 1234);
}

TEST_F(ProgramConfigTest, ReleaseFreesTheTextsAndClearsTheDescriptorLocale) {
    ASSERT_TRUE(Read(Prog("locale=\"fi\" features=\"SHOW_FPS\"", Node("IOS"))));
    ASSERT_NE(DRI_ConfiguredProgram.parameters.locale, nullptr);
    DRI_ReleaseProgramConfiguration();
    EXPECT_EQ(DRI_ConfiguredProgram.parameters.locale, nullptr);
    EXPECT_EQ(DRI_ProgramConfig.locale, nullptr);
    EXPECT_EQ(DRI_ProgramConfig.variant_name, nullptr);
    EXPECT_FALSE(DRI_ProductFeatureExists("SHOW_FPS"));
    EXPECT_EQ(DRI_GetProgramParameter("locale"), nullptr);
}

}  // namespace
