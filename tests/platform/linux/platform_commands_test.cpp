// The platform's string commands on Linux (DRI_PlatformCommands, declared in platform.h).
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/log_file.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"
#include "platform/platform.h"

namespace {

std::string Reply(const char* reply) { return reply ? reply : "<null>"; }

// An environment variable set or removed for one test, restored afterwards.
class ScopedEnv {
public:
    explicit ScopedEnv(const char* name) : name_(name) {
        const char* value = getenv(name);
        had_value_ = value != nullptr;
        if (value) value_ = value;
    }
    ~ScopedEnv() {
        if (had_value_) setenv(name_, value_.c_str(), 1);
        else unsetenv(name_);
    }
    void Set(const char* value) {
        if (value) setenv(name_, value, 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    bool had_value_ = false;
    std::string value_;
};

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs with logging on (lines echo to stderr), developer mode and every level kept.
class PlatformCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        dr = nullptr;
        DRI_Engine.developer_mode = true;
        DRI_Engine.console = true;
        DRI_Engine.logging = false;
        DRI_Engine.logging_verbose_level = 0;
        testing::internal::CaptureStderr();
        DRI_StartLogging(&DRI_LogState);
        testing::internal::GetCapturedStderr();
    }

    void TearDown() override {
        DRI_StopLogging(&DRI_LogState);
        DRI_Engine.developer_mode = false;
        DRI_Engine.console = false;
        DRI_DestroyMutexes();
        DRI_ShutdownThreadRegistry();
        DRI_LogState.mutex = nullptr;
    }

    static std::string CallCapturing(const char* command, const char* parameter, std::string* log) {
        testing::internal::CaptureStderr();
        const std::string reply = Reply(DRI_PlatformCommands(command, parameter));
        *log = testing::internal::GetCapturedStderr();
        return reply;
    }
};

TEST_F(PlatformCommandsTest, FixedAnswers) {
    struct Row {
        const char* command;
        const char* parameter;
        const char* expected;
    } rows[] = {
        {nullptr, nullptr, "<null>"},
        {"NoSuchCommand", nullptr, "<null>"},
        {"FACEBOOK_GetStatus", nullptr, "FB_STATE_DISABLED"},
        {"EVERYPLAY_IsAvailable", nullptr, "NO"},
        {"BeginKeyboardInput", nullptr, "OK"},
        {"IPHONE_BeginKeyboardInput", nullptr, "OK"},
        {"EndKeyboardInput", nullptr, "OK"},
        {"IPHONE_EndKeyboardInput", nullptr, "OK"},
        {"IPHONE_Vibration", nullptr, "OK"},
        {"GamepadDiscoveryStop", nullptr, "<null>"},
        {"IPHONE_ComposeMailSupported", nullptr, "<null>"},
        {"SetRenderFrameInterval", "2", "<null>"},  // no window
        {"SetRenderFrameIntervalNow", nullptr, "<null>"},
        {"EditValue: Component Text", "current", "<null>"},
        {"EditCode: Script run on actor enter", "function f() {}", "<null>"},
        {"SelectValue: Mode", "A,B,C", "<null>"},
        {"EditValue:", nullptr, "<null>"},
        {"openurl", "https://example.com", "<null>"},  // names are compared exactly
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Reply(DRI_PlatformCommands(row.command, row.parameter)), row.expected)
            << (row.command ? row.command : "<null>");
    }
}

TEST_F(PlatformCommandsTest, UnavailableServicesSayWhy) {
    struct Row {
        const char* command;
        const char* parameter;
        const char* expected;
        const char* line;
    } rows[] = {
        {"OpenStoreWithAppId", "12345;x", "<null>",
         "[WARNING] Add DR_IOS_STOREKIT flag and StoreKIT FW to open apps on top of apps."},
        {"GetDeviceUID", nullptr, "0000",
         "[WARNING] Reading UDID has been removed as Apple deprecated the interface. Will need to figure out a new "
         "way to generate this."},
        {"IPHONE_GetDeviceUID", nullptr, "0000", "[WARNING] Reading UDID has been removed"},
        {"RequestRateApp", nullptr, "<null>", "[WARNING] There is no store review on this platform."},
        {"FB_PostMessage", "hello", "<null>",
         "[WARNING] Old facebook extension 'FB_PostMessage' is deprecated. Use extension 'Facebook_Post' with parms "
         "'<message>;<url>;<image>' instead."},
        {"FB_", nullptr, "<null>", "[WARNING] Old facebook extension 'FB_' is deprecated."},
    };
    for (const Row& row : rows) {
        std::string log;
        EXPECT_EQ(CallCapturing(row.command, row.parameter, &log), row.expected) << row.command;
        EXPECT_NE(log.find(row.line), std::string::npos) << row.command << "\n" << log;
    }
}

// The only test that asks for social services, so the one report falls into it.
TEST_F(PlatformCommandsTest, SocialServicesAreUnavailableAndSaidSoOnce) {
    const char* commands[] = {"Twitter_IsAvailable", "Facebook_IsAvailable", "SinaWeibo_IsAvailable",
                              "Twitter_IsAvailable"};
    std::string all;
    for (const char* command : commands) {
        std::string log;
        EXPECT_EQ(CallCapturing(command, nullptr, &log), "<null>") << command;
        all += log;
    }
    size_t count = 0;
    const std::string line = "[WARNING] Social services are not available on this platform.";
    for (size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1)) count++;
    EXPECT_EQ(count, 1u) << all;
}

TEST_F(PlatformCommandsTest, LocaleLanguageAndRegion) {
    ScopedEnv language("LANGUAGE"), lc_all("LC_ALL"), lc_messages("LC_MESSAGES"), lang("LANG");
    const std::string long_locale = std::string(36, 'a') + "_US";
    struct Row {
        const char* language;
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        const char* locale;
        const char* language_code;
        const char* region;
    } rows[] = {
        {nullptr, nullptr, nullptr, "en_US.UTF-8", "en_US", "en", "US"},
        {nullptr, nullptr, nullptr, "pt_BR.UTF-8", "pt_BR", "pt-BR", "BR"},
        {nullptr, nullptr, nullptr, "pt_PT.UTF-8", "pt_PT", "pt", "PT"},
        {nullptr, nullptr, nullptr, "zh_TW.UTF-8", "zh_TW", "zh-CN", "TW"},
        {"zh-Hant", nullptr, nullptr, "en_US.UTF-8", "zh-Hant", "zh-CN", "??"},
        {nullptr, nullptr, nullptr, "de_DE@euro", "de_DE", "de", "DE"},
        {nullptr, nullptr, nullptr, "fi", "fi", "fi", "??"},
        {nullptr, nullptr, nullptr, "C.UTF-8", "??", "", "??"},
        {nullptr, nullptr, nullptr, "POSIX", "??", "", "??"},
        {nullptr, nullptr, nullptr, nullptr, "??", "", "??"},
        {nullptr, "fr_CA.UTF-8", "it_IT.UTF-8", "en_US.UTF-8", "fr_CA", "fr", "CA"},
        {nullptr, nullptr, "it_IT.UTF-8", "en_US.UTF-8", "it_IT", "it", "IT"},
        {"sv_SE:en", nullptr, nullptr, "en_US.UTF-8", "sv_SE", "sv", "SE"},
        {"", nullptr, nullptr, "ja_JP.UTF-8", "ja_JP", "ja", "JP"},
        {nullptr, nullptr, nullptr, long_locale.c_str(), "??", "", "US"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lang ? row.lang : "<unset>");
        language.Set(row.language);
        lc_all.Set(row.lc_all);
        lc_messages.Set(row.lc_messages);
        lang.Set(row.lang);
        EXPECT_EQ(Reply(DRI_PlatformCommands("GetLocale", nullptr)), row.locale);
        EXPECT_EQ(Reply(DRI_PlatformCommands("IPHONE_GetLocale", nullptr)), row.locale);
        EXPECT_EQ(Reply(DRI_PlatformCommands("GetLanguage", nullptr)), row.language_code);
        EXPECT_EQ(Reply(DRI_PlatformCommands("GetRegion", nullptr)), row.region);
        EXPECT_EQ(Reply(DRI_PlatformCommands("IPHONE_GetRegion", nullptr)), row.region);
    }
}

TEST_F(PlatformCommandsTest, LocaleReplyStaysUntilTheNextCall) {
    ScopedEnv language("LANGUAGE"), lc_all("LC_ALL"), lc_messages("LC_MESSAGES"), lang("LANG");
    language.Set(nullptr);
    lc_all.Set(nullptr);
    lc_messages.Set(nullptr);
    lang.Set("en_GB.UTF-8");
    const char* locale = DRI_PlatformCommands("GetLocale", nullptr);
    ASSERT_NE(locale, nullptr);
    lang.Set("nl_NL.UTF-8");
    EXPECT_EQ(Reply(DRI_PlatformCommands("GetRegion", nullptr)), "NL");
    EXPECT_EQ(Reply(DRI_PlatformCommands("GetLanguage", nullptr)), "nl");
    EXPECT_STREQ(locale, "en_GB");
    EXPECT_EQ(Reply(DRI_PlatformCommands("GetLocale", nullptr)), "nl_NL");
}

TEST_F(PlatformCommandsTest, LogEventValidation) {
    struct Row {
        const char* text;
        bool valid;
    } rows[] = {
        {"level_up,score,100", true},
        {"start", true},
        {"a,b,c,d,e", true},
        {"level_up,score", false},
        {"", false},
        {nullptr, false},
        {",score,1", false},
        {"a,b,c,d", false},
    };
    const char* commands[] = {"LogEvent", "LogImportantEvent"};
    for (const char* command : commands) {
        for (const Row& row : rows) {
            std::string log;
            EXPECT_EQ(CallCapturing(command, row.text, &log), "<null>");
            const std::string line = std::string("FlurryLogEvent input '") + (row.text ? row.text : "") + "' not valid.";
            EXPECT_EQ(log.find(line) != std::string::npos, !row.valid) << command << " " << (row.text ? row.text : "")
                                                                        << "\n" << log;
            if (row.valid) {
                EXPECT_EQ(log, "");
            }
        }
    }
}

TEST_F(PlatformCommandsTest, SocialPostsSplitTheirFields) {
    const std::string longest(127, 'm');
    const std::string too_long(128, 'm');
    struct Row {
        const char* command;
        std::string parameter;
        std::string line;
    } rows[] = {
        {"Twitter_Post", "Hi;;", "Posting to Twitter is not available on this platform (message 'Hi', url none, image none)."},
        {"Twitter_Post", "Hi;https://x.io;pic.png",
         "Posting to Twitter is not available on this platform (message 'Hi', url 'https://x.io', image 'pic.png')."},
        {"Facebook_Post", "Hi;abc;img.png",
         "Posting to Facebook is not available on this platform (message 'Hi', url none, image 'img.png')."},
        {"SinaWeibo_Post", "Hi;http://a.b;x.y",
         "Posting to SinaWeibo is not available on this platform (message 'Hi', url 'http://a.b', image none)."},
        {"Twitter_Post", "just text", "(message 'just text', url none, image none)."},
        {"Twitter_Post", "a;http://one.io;one.png;extra", "(message 'a', url 'http://one.io', image 'one.png')."},
        {"Twitter_Post", longest + ";" + too_long + ";" + longest,
         "(message '" + longest + "', url none, image '" + longest + "')."},
        {"Twitter_Post", too_long, "(message '', url none, image none)."},
    };
    for (const Row& row : rows) {
        std::string log;
        EXPECT_EQ(CallCapturing(row.command, row.parameter.c_str(), &log), "OK") << row.parameter;
        EXPECT_NE(log.find(row.line), std::string::npos) << row.parameter << "\n" << log;
    }
    std::string log;
    EXPECT_EQ(CallCapturing("Twitter_Post", nullptr, &log), "OK");
    EXPECT_NE(log.find("(message '', url none, image none)."), std::string::npos) << log;
}

TEST_F(PlatformCommandsTest, AccelerometerRateIsClamped) {
    struct Row {
        const char* parameter;
        int rate;
    } rows[] = {{"0", 1}, {"1000", 400}, {nullptr, 100}, {"50", 50}, {"-5", 1}, {"400", 400}, {"1", 1}};
    const char* commands[] = {"IOS_StartAccelerometer", "IPHONE_StartAccelerometer"};
    for (const char* command : commands) {
        for (const Row& row : rows) {
            std::string log;
            EXPECT_EQ(CallCapturing(command, row.parameter, &log), "<null>");
            const std::string line =
                "There is no accelerometer on this platform; it is not started at " + std::to_string(row.rate) + " Hz.";
            EXPECT_NE(log.find(line), std::string::npos) << (row.parameter ? row.parameter : "<null>") << "\n" << log;
        }
    }
}

// ---- URLs and mail ----

// Puts a stand-in opener first on PATH that records how many arguments it got and the
// first one; each start is then waited for.
class OpenerTest : public PlatformCommandsTest {
protected:
    void SetUp() override {
        PlatformCommandsTest::SetUp();
        char pattern[] = "/tmp/platform_commands_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        const std::string script = directory_ + "/xdg-open";
        std::ofstream file(script);
        file << "#!/bin/sh\nprintf '%s' \"$#\" > '" << directory_ << "/count'\nprintf '%s' \"$1\" > '" << directory_
             << "/argument'\n";
        file.close();
        ASSERT_EQ(chmod(script.c_str(), 0755), 0);
        path_.reset(new ScopedEnv("PATH"));
        path_->Set(directory_.c_str());
    }
    void TearDown() override {
        path_.reset();
        unlink((directory_ + "/xdg-open").c_str());
        unlink((directory_ + "/count").c_str());
        unlink((directory_ + "/argument").c_str());
        rmdir(directory_.c_str());
        PlatformCommandsTest::TearDown();
    }

    // Waits for the opener started last; false when none was started.
    bool WaitForOpener() {
        int status = 0;
        return waitpid(-1, &status, 0) > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // True when no opener was started since the last wait.
    bool NoOpenerStarted() { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

    std::string Count() { return ReadFile(directory_ + "/count"); }
    std::string Argument() { return ReadFile(directory_ + "/argument"); }

    std::string directory_;
    std::unique_ptr<ScopedEnv> path_;
};

TEST_F(OpenerTest, WebAddressesReachTheOpenerAsOneArgument) {
    const char* urls[] = {
        "https://example.com/",
        "http://example.com/a b;c&d=$(id)`uname`'\"|e>f",
        "HTTPS://EXAMPLE.COM/upper",
    };
    const char* commands[] = {"OpenURL", "IPHONE_OpenURL"};
    for (const char* command : commands) {
        for (const char* url : urls) {
            EXPECT_EQ(Reply(DRI_PlatformCommands(command, url)), "OK") << url;
            ASSERT_TRUE(WaitForOpener()) << url;
            EXPECT_EQ(Count(), "1");
            EXPECT_EQ(Argument(), url);
        }
    }
}

TEST_F(OpenerTest, MailtoTextsGoToTheMailHandler) {
    const char* text = "mailto:someone@example.com?subject=Hi&body=Hello&x=1";
    EXPECT_EQ(Reply(DRI_PlatformCommands("OpenURL", text)), "OK");
    ASSERT_TRUE(WaitForOpener());
    EXPECT_EQ(Argument(), text);
    EXPECT_EQ(DRI_PlatformCommands("ComposeMail", text), nullptr);
    ASSERT_TRUE(WaitForOpener());
    EXPECT_EQ(Argument(), text);
    EXPECT_EQ(DRI_PlatformCommands("IPHONE_ComposeMail", "mailto:a@b.c"), nullptr);
    ASSERT_TRUE(WaitForOpener());
    EXPECT_EQ(Argument(), "mailto:a@b.c");
}

TEST_F(OpenerTest, OtherSchemesAreNotOpened) {
    struct Row {
        const char* command;
        const char* text;
    } rows[] = {
        {"OpenURL", "file:///etc/passwd"},
        {"OpenURL", "javascript:alert(1)"},
        {"OpenURL", "ftp://example.com/"},
        {"OpenURL", "-h"},
        {"OpenURL", "/usr/bin/xterm"},
        {"OpenURL", "https://example.com/\nsecond line"},
        {"OpenURL", "http://example.com/\x7f"},
        {"OpenURL", ""},
        {"ComposeMail", "https://example.com/"},
        {"ComposeMail", "mailto:a@b.c\r\nBcc: x@y.z"},
        {"ComposeMail", nullptr},
    };
    for (const Row& row : rows) {
        std::string log;
        EXPECT_EQ(CallCapturing(row.command, row.text, &log), "<null>") << row.text;
        if (row.text) {
            EXPECT_NE(log.find("[WARNING] Unable to"), std::string::npos) << log;
        }
        EXPECT_TRUE(NoOpenerStarted()) << row.text;
    }
    EXPECT_EQ(DRI_PlatformCommands("OpenURL", nullptr), nullptr);
    EXPECT_TRUE(NoOpenerStarted());
}

// A folder of the player's own reaches the opener as its native path, one argument however odd
// its name; anything but an existing docs:// or user:// folder is refused with a log line.
TEST_F(OpenerTest, APlayersFolderReachesTheOpenerByItsNativePath) {
    const std::string docs = directory_ + "/docs", odd = "Gloomkin Mods/it's a $(mod) `x`; y";
    ASSERT_EQ(mkdir(docs.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((docs + "/Gloomkin Mods").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((docs + "/" + odd).c_str(), 0755), 0);
    std::ofstream((docs + "/Gloomkin Mods/mod-info.xml")) << "<root/>";
    const String saved_docs = DRI_BasePaths[DRI_SCHEME_DOCS], saved_user = DRI_BasePaths[DRI_SCHEME_USER];
    DRI_BasePaths[DRI_SCHEME_DOCS] = (docs + "/").c_str();
    DRI_BasePaths[DRI_SCHEME_USER] = (docs + "/").c_str();

    const struct {
        const char* folder;
        std::string native;
    } opened[] = {
        {"docs://Gloomkin Mods", docs + "/Gloomkin Mods"},
        {"docs://Gloomkin Mods/it's a $(mod) `x`; y/", docs + "/" + odd + "/"},
        {"user://Gloomkin Mods", docs + "/Gloomkin Mods"},
    };
    for (const auto& row : opened) {
        EXPECT_EQ(Reply(DRI_PlatformCommands("OpenFolder", row.folder)), "OK") << row.folder;
        ASSERT_TRUE(WaitForOpener()) << row.folder;
        EXPECT_EQ(Count(), "1");
        EXPECT_EQ(Argument(), row.native);
    }
    const char* refused[] = {
        "docs://Gloomkin Mods/mod-info.xml",  // a file
        "docs://Gloomkin Mods/missing",       "docs://Gloomkin Mods/../Gloomkin Mods", "res://scripts",
        "/tmp",                               "-h",  "docs://Gloomkin Mods\nx",        "",
    };
    for (const char* folder : refused) {
        std::string log;
        EXPECT_EQ(CallCapturing("OpenFolder", folder, &log), "<null>") << folder;
        EXPECT_NE(log.find("[WARNING] Unable to open folder"), std::string::npos) << log;
        EXPECT_TRUE(NoOpenerStarted()) << folder;
    }
    EXPECT_EQ(DRI_PlatformCommands("OpenFolder", nullptr), nullptr);
    DRI_BasePaths[DRI_SCHEME_DOCS] = "";
    EXPECT_EQ(DRI_PlatformCommands("OpenFolder", "docs://Gloomkin Mods"), nullptr) << "no documents folder";
    EXPECT_TRUE(NoOpenerStarted());

    DRI_BasePaths[DRI_SCHEME_DOCS] = saved_docs;
    DRI_BasePaths[DRI_SCHEME_USER] = saved_user;
    for (const std::string& path : {docs + "/" + odd, docs + "/Gloomkin Mods", docs}) {
        unlink((path + "/mod-info.xml").c_str());
        rmdir(path.c_str());
    }
}

TEST_F(OpenerTest, AMissingOpenerIsReported) {
    unlink((directory_ + "/xdg-open").c_str());
    std::string log;
    EXPECT_EQ(CallCapturing("OpenURL", "https://example.com/", &log), "<null>");
    EXPECT_NE(log.find("[WARNING] Unable to open URL 'https://example.com/': xdg-open could not be started"),
              std::string::npos)
        << log;
    EXPECT_TRUE(NoOpenerStarted());
}

// ---- SDL ----

TEST_F(PlatformCommandsTest, ClipboardAndIdleTimerNeedTheVideoSubsystem) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    std::string log;
    EXPECT_EQ(CallCapturing("Clipboard_SetText", "text", &log), "<null>");
    EXPECT_NE(log.find("[WARNING] The clipboard needs the video subsystem on the main thread."), std::string::npos);
    EXPECT_EQ(DRI_PlatformCommands("Clipboard_GetText", nullptr), nullptr);
    EXPECT_EQ(CallCapturing("DisableIdleTimer", nullptr, &log), "<null>");
    EXPECT_NE(log.find("[WARNING] The idle timer needs the video subsystem on the main thread."), std::string::npos);
}

class VideoTest : public PlatformCommandsTest {
protected:
    void SetUp() override {
        PlatformCommandsTest::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        PlatformCommandsTest::TearDown();
    }
};

TEST_F(VideoTest, ClipboardRoundTrip) {
    EXPECT_EQ(Reply(DRI_PlatformCommands("Clipboard_SetText", "first text")), "OK");
    const char* first = DRI_PlatformCommands("Clipboard_GetText", nullptr);
    EXPECT_EQ(Reply(first), "first text");
    EXPECT_EQ(Reply(DRI_PlatformCommands("Clipboard_SetText", "a longer second text, past the inline size")), "OK");
    EXPECT_STREQ(first, "first text");  // valid until the next Clipboard_GetText
    EXPECT_EQ(Reply(DRI_PlatformCommands("Clipboard_GetText", nullptr)), "a longer second text, past the inline size");
    EXPECT_EQ(Reply(DRI_PlatformCommands("Clipboard_SetText", "")), "OK");
    EXPECT_EQ(DRI_PlatformCommands("Clipboard_GetText", nullptr), nullptr);
    EXPECT_EQ(Reply(DRI_PlatformCommands("Clipboard_SetText", nullptr)), "OK");
    EXPECT_EQ(DRI_PlatformCommands("Clipboard_GetText", nullptr), nullptr);
}

TEST_F(VideoTest, ClipboardIsRefusedOffTheMainThread) {
    ASSERT_EQ(Reply(DRI_PlatformCommands("Clipboard_SetText", "main")), "OK");
    std::string set_reply, get_reply;
    std::thread other([&] {
        set_reply = Reply(DRI_PlatformCommands("Clipboard_SetText", "other"));
        get_reply = Reply(DRI_PlatformCommands("Clipboard_GetText", nullptr));
    });
    other.join();
    EXPECT_EQ(set_reply, "<null>");
    EXPECT_EQ(get_reply, "<null>");
    EXPECT_EQ(Reply(DRI_PlatformCommands("Clipboard_GetText", nullptr)), "main");
}

TEST_F(VideoTest, IdleTimerSwitchesTheScreenSaver) {
    const char* disable[] = {"DisableIdleTimer", "IPHONE_DisableIdleTimer"};
    const char* enable[] = {"EnableIdleTimer", "IPHONE_EnableIdleTimer"};
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(DRI_PlatformCommands(disable[i], nullptr), nullptr);
        EXPECT_FALSE(SDL_IsScreenSaverEnabled()) << disable[i];
        EXPECT_EQ(DRI_PlatformCommands(enable[i], nullptr), nullptr);
        EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << enable[i];
    }
}

}  // namespace
