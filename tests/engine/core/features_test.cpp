#include "engine/core/features.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "platform/platform.h"
#include "tests/support/test_engine.h"

namespace {

std::string Text(const char* text) { return text ? text : "<null>"; }

char* Copy(const char* text) { return text ? strdup(text) : nullptr; }

class FeaturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        DRI_FreeProductFeatures();
        DRI_ConfiguredProgram = dr_program_t{};
        DRI_Engine.autoscale = false;
        DRI_PlatformSetNoPopups(false);
    }

    void TearDown() override {
        DRI_FreeProductFeatures();
        DRI_ConfiguredProgram = dr_program_t{};
        DRI_Engine.autoscale = false;
        dr = nullptr;
    }

    static void SetLists(const char* program, const char* variant, const char* command_line) {
        DRI_FreeProductFeatures();
        DRI_ProductFeatures.program = Copy(program);
        DRI_ProductFeatures.variant = Copy(variant);
        DRI_ProductFeatures.command_line = Copy(command_line);
    }
};

TEST_F(FeaturesTest, TokenIsFoundOnlyAsAWholeToken) {
    struct Row {
        const char* list;
        const char* token;
        bool found;
    };
    const Row rows[] = {
        {"A;DEBUG B", "DEBUG", true},
        {"DEBUG_DRAW", "DEBUG", false},
        {"DEBUG_DRAW,DEBUG", "DEBUG", true},
        {"XDEBUG,DEBUG_X", "DEBUG", false},
        {"AUTOSCALE,AUTOSCALE_RETAIN_ASPECT_RATIO", "AUTOSCALE", true},
        {"AUTOSCALE,AUTOSCALE_RETAIN_ASPECT_RATIO", "AUTOSCALE_RETAIN_ASPECT_RATIO", true},
        {"AUTOSCALE,AUTOSCALE_RETAIN_ASPECT_RATIO", "RETAIN_ASPECT_RATIO", false},
        {"SHOW_FPS", "SHOW_FPS", true},
        {" SHOW_FPS ", "SHOW_FPS", true},
        {"show_fps", "SHOW_FPS", false},
        {"A,,B", "", false},
        {"A,,B", nullptr, false},
        {"A,B", "A,B", true},
        {"", "A", false},
        {nullptr, "A", false},
    };
    for (const Row& row : rows) {
        SetLists(row.list, nullptr, nullptr);
        EXPECT_EQ(DRI_ProductFeatureExists(row.token), row.found) << Text(row.list) << " / " << Text(row.token);
        EXPECT_EQ(DR_ProductFeatureExists(row.token), row.found) << Text(row.list) << " / " << Text(row.token);
    }
}

TEST_F(FeaturesTest, EveryListIsSearched) {
    SetLists("A", "B", "C");
    EXPECT_TRUE(DRI_ProductFeatureExists("A"));
    EXPECT_TRUE(DRI_ProductFeatureExists("B"));
    EXPECT_TRUE(DRI_ProductFeatureExists("C"));
    EXPECT_FALSE(DRI_ProductFeatureExists("D"));
}

TEST_F(FeaturesTest, ServicesTableSlotAnswersFromTheLists) {
    test_support::TestEngine engine;
    SetLists("NO_SOUND", nullptr, nullptr);
    EXPECT_TRUE(dr->DR_ProductFeatureExists("NO_SOUND"));
    EXPECT_FALSE(dr->DR_ProductFeatureExists("SHOW_FPS"));
}

TEST_F(FeaturesTest, AddFeaturesAppendsCommaSeparatedTokens) {
    struct Row {
        const char* first;
        const char* second;
        int list;
        const char* program;
        const char* command_line;
        const char* variant;
    };
    const std::string long_token(512, 'L');
    const std::string fitting_token(511, 'F');
    const std::string with_long = "A," + long_token + ",B";
    const std::string with_fitting = "A," + fitting_token;
    const Row rows[] = {
        {"A,B", "C", DRI_FEATURE_LIST_PROGRAM, "A,B,C", "", ""},
        {"A", "B", DRI_FEATURE_LIST_PROGRAM_DEVELOPER, "A,B", "", ""},
        {"A", "B", DRI_FEATURE_LIST_COMMAND_LINE, "", "A,B", ""},
        {"A", "B", DRI_FEATURE_LIST_VARIANT, "", "", "A,B"},
        {"A,,B", nullptr, DRI_FEATURE_LIST_PROGRAM, "A,,B", "", ""},
        {"A,B,", "C", DRI_FEATURE_LIST_PROGRAM, "A,B,C", "", ""},
        {",A", nullptr, DRI_FEATURE_LIST_PROGRAM, "A", "", ""},
        {nullptr, "A", DRI_FEATURE_LIST_PROGRAM, "A", "", ""},
        {"", "A", DRI_FEATURE_LIST_PROGRAM, "A", "", ""},
        {with_long.c_str(), nullptr, DRI_FEATURE_LIST_PROGRAM, "A", "", ""},
        {with_fitting.c_str(), nullptr, DRI_FEATURE_LIST_PROGRAM, with_fitting.c_str(), "", ""},
        {"A", nullptr, 7, "", "", ""},
    };
    for (const Row& row : rows) {
        dr_feature_lists_t lists{};
        DRI_AddFeatures(&lists, row.first, row.list);
        DRI_AddFeatures(&lists, row.second, row.list);
        EXPECT_STREQ(lists.program.c_str(), row.program) << Text(row.first).substr(0, 20);
        EXPECT_STREQ(lists.command_line.c_str(), row.command_line) << Text(row.first).substr(0, 20);
        EXPECT_STREQ(lists.variant.c_str(), row.variant) << Text(row.first).substr(0, 20);
        DRI_ReleaseFeatureLists(&lists);
    }
}

TEST_F(FeaturesTest, CommandLineGivesTheFeaturesAndTheLaunchUri) {
    struct Row {
        const char* command_line;
        const char* list;  // null: absent
        const char* launch_uri;
    };
    const std::string long_word = "gloomkin --features " + std::string(512, 'W');
    const Row rows[] = {
        {"gloomkin --features SHOW_FPS,NO_SOUND", "SHOW_FPS,NO_SOUND", ""},
        {"gloomkin --features=SHOW_FPS", "", ""},
        {"gloomkin --features=SHOW_FPS NO_SOUND", "NO_SOUND", ""},
        {"gloomkin --features", "", ""},
        {"gloomkin --features  SHOW_FPS", "", ""},
        {long_word.c_str(), "", ""},
        {"gloomkin --size 640x480", nullptr, ""},
        {"gloomkin --launch-uri gloomkin://quest/3 --headless", nullptr, "gloomkin://quest/3"},
        {"gloomkin --launch-uri", nullptr, ""},
        {"--features A --launch-uri U", "A", "U"},
        {nullptr, nullptr, ""},
    };
    for (const Row& row : rows) {
        DRI_FreeProductFeatures();
        DRI_ReadCommandLineOptions(row.command_line);
        EXPECT_EQ(Text(DRI_ProductFeatures.command_line), Text(row.list)) << Text(row.command_line).substr(0, 40);
        EXPECT_STREQ(DRI_LaunchUri.c_str(), row.launch_uri) << Text(row.command_line).substr(0, 40);
    }
    DRI_FreeProductFeatures();
    DRI_ReadCommandLineOptions("gloomkin --features SHOW_FPS,NO_SOUND");
    EXPECT_TRUE(DRI_ProductFeatureExists("SHOW_FPS"));
    EXPECT_TRUE(DRI_ProductFeatureExists("NO_SOUND"));
    DRI_ReadCommandLineOptions("gloomkin --features=SHOW_FPS");
    EXPECT_FALSE(DRI_ProductFeatureExists("SHOW_FPS"));
}

TEST_F(FeaturesTest, PlatformsAddTheirOwnFeaturesAndForbidAnalyst) {
    struct Row {
        const char* variant;
        const char* features;
        bool forbids;
    };
    const Row rows[] = {
        {"PS4", "HIDE_ACHIEVEMENT_NOTIFICATIONS,NO_EXTERNAL_LINKS,SEND_ACHIEVEMENTS_MULTIPLE_TIMES,TROPHIES", true},
        {"PS5", "HIDE_ACHIEVEMENT_NOTIFICATIONS,NO_EXTERNAL_LINKS,SEND_ACHIEVEMENTS_MULTIPLE_TIMES,TROPHIES", true},
        {"SWITCH", "NO_EXTERNAL_LINKS", true},
        {"WINDOWS_GAME_CORE", "ACCOUNT_MANAGEMENT,ACCOUNT_MANAGEMENT_NO_INTERACTION,NO_EXTERNAL_LINKS", true},
        {"XBOX_ONE_GAME_CORE", "ACCOUNT_MANAGEMENT,HIDE_ACHIEVEMENT_NOTIFICATIONS,NO_EXTERNAL_LINKS", true},
        {"XBOX_SERIES_X", "ACCOUNT_MANAGEMENT,HIDE_ACHIEVEMENT_NOTIFICATIONS,NO_EXTERNAL_LINKS", true},
        {"IOS", "", false},
        {"SWITCH/LARGE", "", false},
        {"XBOX_ONE", "", false},
    };
    for (const Row& row : rows) {
        dr_feature_lists_t lists{};
        DRI_AddPlatformFeatures(&lists, row.variant);
        EXPECT_STREQ(lists.variant.c_str(), row.features) << row.variant;
        EXPECT_EQ(lists.forbidden != nullptr, row.forbids) << row.variant;
        EXPECT_EQ(lists.forbidden_count, row.forbids ? 1 : 0) << row.variant;
        if (row.forbids) {
            EXPECT_EQ(lists.forbidden[0], DRI_FEATURE_ANALYST);
        }

        lists.validate = true;
        DRI_AddFeatures(&lists, "ANALYST", DRI_FEATURE_LIST_VARIANT);
        testing::internal::CaptureStderr();
        DRI_ReleaseFeatureLists(&lists);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  row.forbids ? "[Error] Feature 'ANALYST' is forbidden on target platform.\n" : "")
            << row.variant;
    }
}

TEST_F(FeaturesTest, ValidationReportsAnalystAtApplicationLevelAndKeepsTheLists) {
    dr_feature_lists_t lists{};
    lists.validate = true;
    DRI_AddFeatures(&lists, "SHOW_FPS,ANALYST,ANALYST_X", DRI_FEATURE_LIST_PROGRAM);
    DRI_AddFeatures(&lists, "ANALYST", DRI_FEATURE_LIST_COMMAND_LINE);
    DRI_AddFeatures(&lists, "ANALYST,TROPHIES", DRI_FEATURE_LIST_VARIANT);
    testing::internal::CaptureStderr();
    DRI_ValidateFeatureList(lists.program.c_str(), DRI_FEATURE_LEVEL_APPLICATION, nullptr, 0);
    EXPECT_STREQ(lists.program.c_str(), "SHOW_FPS,ANALYST,ANALYST_X");
    DRI_ReleaseFeatureLists(&lists);
    const std::string boxes = testing::internal::GetCapturedStderr();
    const std::string message =
        "[Error] Feature 'ANALYST' is forbidden at application level, specify it at variant level instead.\n";
    EXPECT_EQ(boxes, message + message + message);  // the direct call, the program list, the command line
    EXPECT_TRUE(lists.program.IsEmpty());
    EXPECT_FALSE(lists.validate);
}

TEST_F(FeaturesTest, ValidationIsSilentWithPopupsOffOrWithoutDeveloperMode) {
    dr_feature_lists_t lists{};
    DRI_AddFeatures(&lists, "ANALYST", DRI_FEATURE_LIST_PROGRAM);
    testing::internal::CaptureStderr();
    DRI_ReleaseFeatureLists(&lists);
    lists.validate = true;
    DRI_AddFeatures(&lists, "ANALYST", DRI_FEATURE_LIST_PROGRAM);
    DRI_PlatformSetNoPopups(true);
    DRI_ReleaseFeatureLists(&lists);
    DRI_PlatformSetNoPopups(false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(FeaturesTest, StartupFeaturesSetTheDescriptorAndEngineFlags) {
    struct Row {
        const char* list;
        bool multi_touch;
        bool no_sound;
        bool autoscale;
    };
    const Row rows[] = {
        {"MULTITOUCH", true, false, false},          {"MULTIMOUSE,NO_SOUND", true, true, false},
        {"AUTOSCALE_RETAIN_ASPECT_RATIO", false, false, false}, {"AUTOSCALE", false, false, true},
        {"", false, false, false},
    };
    for (const Row& row : rows) {
        DRI_ConfiguredProgram = dr_program_t{};
        SetLists(nullptr, row.list, nullptr);
        DRI_ReadStartupFeatures();
        EXPECT_EQ(DRI_ConfiguredProgram.parameters.multi_touch, row.multi_touch ? 1 : 0) << row.list;
        EXPECT_EQ(DRI_FeatureFlags.multi_touch, row.multi_touch) << row.list;
        EXPECT_EQ(DRI_ConfiguredProgram.parameters.no_sound, row.no_sound ? 1 : 0) << row.list;
        EXPECT_EQ(DRI_FeatureFlags.no_sound, row.no_sound) << row.list;
        EXPECT_EQ(DRI_Engine.autoscale, row.autoscale) << row.list;
    }
}

TEST_F(FeaturesTest, ResourceAndDebugFeaturesSetTheirFlags) {
    SetLists("PRINT_REFERENCE_COUNT_CHANGES", nullptr, "SHOW_FPS,DEBUG_DRAW_BLACK_SCREEN_INSTEAD_OF_PROGRAM");
    DRI_FeatureFlags.show_fps_counter = 12;
    DRI_ReadResourceFeatures();
    DRI_ReadDebugFeatures();
    EXPECT_TRUE(DRI_FeatureFlags.print_reference_count_changes);
    EXPECT_FALSE(DRI_FeatureFlags.hide_cursor);
    EXPECT_TRUE(DRI_FeatureFlags.reference_counting);
    EXPECT_TRUE(DRI_FeatureFlags.show_fps);
    EXPECT_EQ(DRI_FeatureFlags.show_fps_counter, 0);
    EXPECT_FALSE(DRI_FeatureFlags.debug_draw_time_delta_test);
    EXPECT_TRUE(DRI_FeatureFlags.debug_draw_black_screen);

    SetLists("HIDE_CURSOR,DISABLE_REFERENCE_COUNTING,DEBUG_DRAW_TIME_DELTA_TEST", nullptr, nullptr);
    DRI_ReadResourceFeatures();
    DRI_ReadDebugFeatures();
    EXPECT_FALSE(DRI_FeatureFlags.print_reference_count_changes);
    EXPECT_TRUE(DRI_FeatureFlags.hide_cursor);
    EXPECT_FALSE(DRI_FeatureFlags.reference_counting);
    EXPECT_FALSE(DRI_FeatureFlags.show_fps);
    EXPECT_TRUE(DRI_FeatureFlags.debug_draw_time_delta_test);
    EXPECT_FALSE(DRI_FeatureFlags.debug_draw_black_screen);
}

TEST_F(FeaturesTest, FeaturesTextJoinsTheNonEmptyLists) {
    struct Row {
        const char* program;
        const char* variant;
        const char* command_line;
        const char* text;
    };
    const Row rows[] = {
        {"A,B", "C", "D", "A,B,C,D"}, {"", "C", nullptr, "C"}, {nullptr, nullptr, "D", "D"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Row& row : rows) {
        SetLists(row.program, row.variant, row.command_line);
        EXPECT_STREQ(DRI_GetProductFeaturesText().c_str(), row.text);
    }
}

}  // namespace
