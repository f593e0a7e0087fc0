// Tests of the Linux command-line options and the engine's command-line text.
#include "platform/linux/linux_options.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

struct ParseResult {
    bool ok;
    LinuxOptions options;
};

ParseResult Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "gloomkin");
    ParseResult result;
    memset(&result.options, 0x55, sizeof(result.options));  // the parser must clear it
    result.ok = DRI_ParseLinuxOptions((int)args.size(), const_cast<char**>(args.data()), &result.options);
    return result;
}

std::string Text(const char* text) { return text ? text : "(null)"; }

std::string Line(const std::vector<const char*>& args) {
    std::string line;
    for (const char* a : args) line += std::string(a) + " ";
    return line;
}

TEST(LinuxOptionsTest, ParsesEachTextAndFlagOption) {
    struct Case {
        std::vector<const char*> args;
        const char* res_dir;
        const char* user_dir;
        const char* features;
        const char* screenshot;
        const char* log;
        bool tablet;
        bool headless;
    } cases[] = {
        {{}, nullptr, nullptr, nullptr, nullptr, nullptr, false, false},
        {{"--res", "/r"}, "/r", nullptr, nullptr, nullptr, nullptr, false, false},
        {{"--user", "/u"}, nullptr, "/u", nullptr, nullptr, nullptr, false, false},
        {{"--features", "SHOW_FPS,NO_SOUND"}, nullptr, nullptr, "SHOW_FPS,NO_SOUND", nullptr, nullptr, false,
         false},
        {{"--screenshot", "s.png"}, nullptr, nullptr, nullptr, "s.png", nullptr, false, false},
        {{"--log", "g.log"}, nullptr, nullptr, nullptr, nullptr, "g.log", false, false},
        {{"--tablet"}, nullptr, nullptr, nullptr, nullptr, nullptr, true, false},
        {{"--headless"}, nullptr, nullptr, nullptr, nullptr, nullptr, false, true},
        {{"--headless", "--screenshot", "/tmp/a.png", "--log", "/tmp/a.log", "--tablet", "--res", "res",
          "--user", "u", "--features", "A"},
         "res", "u", "A", "/tmp/a.png", "/tmp/a.log", true, true},
        {{"--screenshot", "s.JPG"}, nullptr, nullptr, nullptr, "s.JPG", nullptr, false, false},
        {{"--screenshot", "out/s.jpeg"}, nullptr, nullptr, nullptr, "out/s.jpeg", nullptr, false, false},
        // A repeated option keeps its last value.
        {{"--res", "a", "--res", "b"}, "b", nullptr, nullptr, nullptr, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Line(c.args));
        ParseResult r = Parse(c.args);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(Text(c.res_dir), Text(r.options.res_dir));
        EXPECT_EQ(Text(c.user_dir), Text(r.options.user_dir));
        EXPECT_EQ(Text(c.features), Text(r.options.features));
        EXPECT_EQ(Text(c.screenshot), Text(r.options.screenshot));
        EXPECT_EQ(Text(c.log), Text(r.options.log));
        EXPECT_EQ(c.tablet, r.options.tablet);
        EXPECT_EQ(c.headless, r.options.headless);
        EXPECT_EQ(0, r.options.frames);
        EXPECT_EQ(0.0, r.options.dt);
        EXPECT_EQ(0.0, r.options.timeout);
        EXPECT_EQ(0, r.options.width);
        EXPECT_EQ(0, r.options.height);
        EXPECT_FALSE(r.options.help);
        EXPECT_FALSE(r.options.version);
        EXPECT_EQ("(null)", Text(r.options.launch_uri));
    }
}

// The answering options and the engine's own --launch-uri.
TEST(LinuxOptionsTest, ParsesHelpVersionAndLaunchUri) {
    struct Case {
        std::vector<const char*> args;
        bool help, version;
        const char* launch_uri;
    } cases[] = {
        {{"--help"}, true, false, nullptr},
        {{"-h", "--headless"}, true, false, nullptr},
        {{"--version"}, false, true, nullptr},
        {{"--launch-uri", "x://y", "--version"}, false, true, "x://y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Line(c.args));
        ParseResult r = Parse(c.args);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(c.help, r.options.help);
        EXPECT_EQ(c.version, r.options.version);
        EXPECT_EQ(Text(c.launch_uri), Text(r.options.launch_uri));
    }
}

// --until-menu is a flag of its own beside the others; it takes no value.
TEST(LinuxOptionsTest, ParsesUntilMenu) {
    struct Case {
        std::vector<const char*> args;
        bool ok, until_menu;
        int frames;
    } cases[] = {
        {{}, true, false, 0},
        {{"--until-menu"}, true, true, 0},
        {{"--headless", "--until-menu", "--frames", "7"}, true, true, 7},
        {{"--until-menu", "1"}, false, true, 0},
        {{"--until-menus"}, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Line(c.args));
        ParseResult r = Parse(c.args);
        EXPECT_EQ(c.ok, r.ok);
        if (!c.ok) continue;
        EXPECT_EQ(c.until_menu, r.options.until_menu);
        EXPECT_EQ(c.frames, r.options.frames);
    }
}

TEST(LinuxOptionsTest, ScreenshotFormatFollowsTheExtension) {
    struct Case {
        const char* path;
        dr_screenshot_format_t format;
    } cases[] = {
        {"a.png", DRI_SCREENSHOT_PNG},   {"dir/A.PNG", DRI_SCREENSHOT_PNG}, {"a.jpg", DRI_SCREENSHOT_JPEG},
        {"a.JPeG", DRI_SCREENSHOT_JPEG}, {"a.gif", DRI_SCREENSHOT_NONE},    {"png", DRI_SCREENSHOT_NONE},
        {"a.png.txt", DRI_SCREENSHOT_NONE}, {"x.png/shot", DRI_SCREENSHOT_NONE}, {"", DRI_SCREENSHOT_NONE},
        {nullptr, DRI_SCREENSHOT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.path));
        EXPECT_EQ(c.format, DRI_ScreenshotFormat(c.path));
    }
}

// A --features list may name only the features the program reads; the message names the first
// unknown one.
TEST(LinuxOptionsTest, FeatureListsNameOnlyKnownFeatures) {
    const char* const known[] = {"SHOW_FPS", "NO_SOUND", "GAMEPADS"};
    struct Case {
        const char* list;
        bool ok;
        const char* unknown;
    } cases[] = {
        {nullptr, true, nullptr},
        {"", true, nullptr},
        {"SHOW_FPS", true, nullptr},
        {"SHOW_FPS,NO_SOUND;GAMEPADS", true, nullptr},
        {",SHOW_FPS,,", true, nullptr},
        {"NOT_A_FEATURE", false, "'NOT_A_FEATURE'"},
        {"SHOW_FPS,SHOW", false, "'SHOW'"},
        {"SHOW_FPSX", false, "'SHOW_FPSX'"},
        {"show_fps", false, "'show_fps'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.list));
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(c.ok, DRI_CheckLinuxFeatures(c.list, known, 3));
        const std::string message = ::testing::internal::GetCapturedStderr();
        if (c.unknown) {
            EXPECT_NE(std::string::npos, message.find(c.unknown)) << message;
        } else {
            EXPECT_EQ("", message);
        }
    }
}

TEST(LinuxOptionsTest, ParsesEachNumericOption) {
    struct Case {
        std::vector<const char*> args;
        int frames;
        double dt;
        double timeout;
        int width, height;
    } cases[] = {
        {{"--frames", "10"}, 10, 0, 0, 0, 0},
        {{"--frames", "1000000000"}, 1000000000, 0, 0, 0, 0},
        {{"--dt", "0.02"}, 0, 0.02, 0, 0, 0},
        {{"--dt", "1"}, 0, 1.0, 0, 0, 0},
        {{"--dt", ".5"}, 0, 0.5, 0, 0, 0},
        {{"--timeout", "30"}, 0, 0, 30.0, 0, 0},
        {{"--timeout", "0.25"}, 0, 0, 0.25, 0, 0},
        {{"--size", "640x480"}, 0, 0, 0, 640, 480},
        {{"--size", "1x16384"}, 0, 0, 0, 1, 16384},
        {{"--frames", "1", "--frames", "2"}, 2, 0, 0, 0, 0},
        {{"--size", "8x8", "--dt", "0.1", "--timeout", "5", "--frames", "3"}, 3, 0.1, 5.0, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Line(c.args));
        ParseResult r = Parse(c.args);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(c.frames, r.options.frames);
        EXPECT_DOUBLE_EQ(c.dt, r.options.dt);
        EXPECT_DOUBLE_EQ(c.timeout, r.options.timeout);
        EXPECT_EQ(c.width, r.options.width);
        EXPECT_EQ(c.height, r.options.height);
    }
}

TEST(LinuxOptionsTest, RefusesMissingOrBadValues) {
    std::vector<std::vector<const char*>> cases = {
        {"--res"}, {"--user"}, {"--screenshot"}, {"--log"}, {"--features"}, {"--frames"}, {"--dt"},
        {"--timeout"}, {"--size"}, {"--log", ""}, {"--headless", "--frames"},
        {"--frames", "ten"}, {"--frames", "-1"}, {"--frames", "+5"}, {"--frames", " 5"}, {"--frames", "5x"},
        {"--frames", "1000000001"}, {"--frames", "99999999999999999999"},
        {"--dt", "0"}, {"--dt", "0.0"}, {"--dt", "-0.1"}, {"--dt", "1.5"}, {"--dt", "1e-2"}, {"--dt", "nan"},
        {"--dt", "inf"}, {"--dt", "."}, {"--dt", "0.1.2"}, {"--dt", "0x10"},
        {"--timeout", "0"}, {"--timeout", "1000001"}, {"--timeout", "-3"}, {"--timeout", "5s"},
        {"--size", "640"}, {"--size", "640x"}, {"--size", "x480"}, {"--size", "640X480"}, {"--size", "0x480"},
        {"--size", "640x0"}, {"--size", "16385x10"}, {"--size", "-640x480"}, {"--size", "640x480x2"},
        {"--size", "64 x48"}, {"--frames", "0"},
        // Anything that is no option of the shell is refused.
        {"--res-dir", "/r"}, {"stray"}, {"-x"}, {"--HELP"}, {"--launch-uri"},
        {"--screenshot", "s.gif"}, {"--screenshot", "png"}, {"--screenshot", "s.png.bak"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(Line(args));
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Parse(args).ok);
        EXPECT_NE("", ::testing::internal::GetCapturedStderr());
    }
}

TEST(LinuxOptionsTest, CommandLineTextJoinsEveryArgumentWithBlanks) {
    struct Case {
        std::vector<const char*> args;
        const char* expected;
    } cases[] = {
        {{"gloomkin"}, "gloomkin"},
        {{"gloomkin", "--features", "SHOW_FPS,NO_SOUND", "--launch-uri", "x://y"},
         "gloomkin --features SHOW_FPS,NO_SOUND --launch-uri x://y"},
        {{"./build/gloomkin", "--headless", ""}, "./build/gloomkin --headless "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        char* text = DRI_JoinCommandLine((int)c.args.size(), const_cast<char**>(c.args.data()));
        ASSERT_NE(nullptr, text);
        EXPECT_STREQ(c.expected, text);
        free(text);
    }
    EXPECT_EQ(nullptr, DRI_JoinCommandLine(0, nullptr));
}

}  // namespace
