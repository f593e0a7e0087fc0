// Tests of the Linux platform functions: device facts, directories, language,
// randomness and the message box.
#include "platform/linux/linux_platform.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Saves the environment variables and options a test changes; restores them after.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = getenv(name);
            saved_.push_back({name, value != nullptr, value ? value : ""});
        }
        saved_options_ = DRI_LinuxOptions;
        DRI_LinuxOptions = LinuxOptions();
    }
    void TearDown() override {
        for (const Saved& s : saved_) {
            if (s.set) setenv(s.name, s.value.c_str(), 1);
            else unsetenv(s.name);
        }
        DRI_LinuxOptions = saved_options_;
        DRI_PlatformSetNoPopups(false);
    }
    static void SetOrUnset(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }

private:
    struct Saved {
        const char* name;
        bool set;
        std::string value;
    };
    static constexpr const char* kNames[] = {"XDG_DATA_HOME", "HOME", "LANGUAGE", "LC_ALL",
                                             "LC_MESSAGES", "LANG"};
    std::vector<Saved> saved_;
    LinuxOptions saved_options_;
};

// ---- Device information ----

TEST_F(PlatformTest, DeviceInfoAnswersUnameFactsForEachName) {
    struct utsname facts;
    ASSERT_EQ(0, uname(&facts));
    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {
        {"SystemName", "Linux"},
        {"systemname", "Linux"},
        {"SYSTEMNAME", "Linux"},
        {"SystemVersion", facts.release},
        {"Model", facts.machine},
        {"model", facts.machine},
        {"Name", facts.nodename},
        {"Nope", "UNKNOWN"},
        {"", "UNKNOWN"},
        {"SystemNameX", "UNKNOWN"},
        {nullptr, "UNKNOWN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        char buffer[256];
        memset(buffer, 'x', sizeof(buffer));
        int length = DRI_PlatformGetDeviceInfo(buffer, sizeof(buffer), c.name);
        EXPECT_EQ(c.expected, buffer);
        EXPECT_EQ((int)c.expected.size(), length);
    }
}

TEST_F(PlatformTest, DeviceInfoCutsTextThatDoesNotFit) {
    struct Case {
        int size;
        const char* name;
        const char* expected;
    } cases[] = {
        {6, "SystemName", "Linux"},  // 5 bytes fit in 6
        {5, "SystemName", "Lin"},    // longer keeps size - 2 bytes
        {2, "SystemName", ""},
        {1, "SystemName", ""},
        {8, "Nope", "UNKNOWN"},
        {7, "Nope", "UNKNO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char buffer[16];
        memset(buffer, 'x', sizeof(buffer));
        int length = DRI_PlatformGetDeviceInfo(buffer, c.size, c.name);
        EXPECT_STREQ(c.expected, buffer);
        EXPECT_EQ((int)strlen(c.expected), length);
        EXPECT_EQ('x', buffer[c.size]) << "wrote past the buffer";
    }
}

TEST_F(PlatformTest, DeviceInfoWithoutBufferAnswersZero) {
    char buffer[4] = "abc";
    EXPECT_EQ(0, DRI_PlatformGetDeviceInfo(nullptr, 16, "SystemName"));
    EXPECT_EQ(0, DRI_PlatformGetDeviceInfo(buffer, 0, "SystemName"));
    EXPECT_EQ(0, DRI_PlatformGetDeviceInfo(buffer, -3, "SystemName"));
    EXPECT_STREQ("abc", buffer);
}

TEST_F(PlatformTest, TabletOnlyWhenTheOptionSaysSo) {
    EXPECT_FALSE(DRI_PlatformIsTablet());
    DRI_LinuxOptions.tablet = true;
    EXPECT_TRUE(DRI_PlatformIsTablet());
}

// ---- Directories ----

TEST_F(PlatformTest, BundleDirectoryComesFromTheOption) {
    DRI_LinuxOptions.res_dir = "/opt/game/res";
    char buffer[260];
    EXPECT_EQ(13, DRI_GetBundleDirectory(buffer, sizeof(buffer)));
    EXPECT_STREQ("/opt/game/res", buffer);
}

TEST_F(PlatformTest, BundleDirectoryDefaultsToResBesideTheExecutable) {
    char buffer[4096];
    int length = DRI_GetBundleDirectory(buffer, sizeof(buffer));
    ASSERT_GT(length, 4);
    EXPECT_EQ(length, (int)strlen(buffer));
    std::string path = buffer;
    ASSERT_EQ("/res", path.substr(path.size() - 4));
    ASSERT_EQ('/', path[0]);

    // The folder before "/res" holds this very executable.
    char executable[4096];
    ssize_t n = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    ASSERT_GT(n, 0);
    executable[n] = '\0';
    std::string name = strrchr(executable, '/');
    struct stat beside, self;
    ASSERT_EQ(0, stat((path.substr(0, path.size() - 4) + name).c_str(), &beside));
    ASSERT_EQ(0, stat("/proc/self/exe", &self));
    EXPECT_EQ(self.st_ino, beside.st_ino);
    EXPECT_EQ(self.st_dev, beside.st_dev);
}

TEST_F(PlatformTest, DocumentsDirectoryFromOptionThenEnvironment) {
    struct Case {
        const char* option;
        const char* xdg_data_home;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/tmp/user", "/xdg/data", "/home/kim", "/tmp/user"},
        {nullptr, "/xdg/data", "/home/kim", "/xdg/data"},
        {nullptr, nullptr, "/home/kim", "/home/kim/.local/share"},
        {nullptr, "", "/home/kim", "/home/kim/.local/share"},
        {nullptr, "relative/data", "/home/kim", "/home/kim/.local/share"},
        {nullptr, nullptr, "/home/kim/", "/home/kim/.local/share"},
        {nullptr, nullptr, "/", "/.local/share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        DRI_LinuxOptions.user_dir = c.option;
        SetOrUnset("XDG_DATA_HOME", c.xdg_data_home);
        SetOrUnset("HOME", c.home);
        char buffer[260];
        memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ((int)strlen(c.expected), DRI_GetDocumentsDirectory(buffer, sizeof(buffer)));
        EXPECT_STREQ(c.expected, buffer);
    }
}

TEST_F(PlatformTest, DocumentsDirectoryWithoutHomeUsesTheUserDatabase) {
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    char buffer[4096];
    int length = DRI_GetDocumentsDirectory(buffer, sizeof(buffer));
    // Either the account's home directory or nothing at all; never a relative path.
    if (length > 0) {
        EXPECT_EQ('/', buffer[0]);
        EXPECT_NE(nullptr, strstr(buffer, "/.local/share"));
    } else {
        EXPECT_STREQ("", buffer);
    }
}

// A path fits when it has at most size - 1 bytes; a longer one is refused whole.
TEST_F(PlatformTest, DirectoryPathExactlyFillingTheBufferFitsOneMoreIsRefused) {
    const int size = 260;
    std::string fits = "/" + std::string(size - 2, 'a');  // size - 1 bytes
    std::string too_long = fits + "b";                  // size bytes
    struct Case {
        const std::string* path;
        int expected_length;
    } cases[] = {{&fits, size - 1}, {&too_long, 0}};

    for (int which = 0; which < 2; which++) {
        for (const Case& c : cases) {
            SCOPED_TRACE(which == 0 ? "bundle" : "documents");
            SCOPED_TRACE(c.path->size());
            DRI_LinuxOptions.res_dir = c.path->c_str();
            DRI_LinuxOptions.user_dir = c.path->c_str();
            char buffer[size + 1];
            memset(buffer, 'x', sizeof(buffer));
            int length = which == 0 ? DRI_GetBundleDirectory(buffer, size)
                                    : DRI_GetDocumentsDirectory(buffer, size);
            EXPECT_EQ(c.expected_length, length);
            EXPECT_EQ(c.expected_length ? *c.path : std::string(), buffer);
            EXPECT_EQ('x', buffer[size]) << "wrote past the buffer";
        }
    }
}

TEST_F(PlatformTest, DocumentsDirectoryFromEnvironmentIsRefusedWhenTooLong) {
    std::string home = "/" + std::string(300, 'h');
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    char buffer[260];
    EXPECT_EQ(0, DRI_GetDocumentsDirectory(buffer, sizeof(buffer)));
    EXPECT_STREQ("", buffer);
}

TEST_F(PlatformTest, DirectoriesWithoutBufferAnswerZero) {
    DRI_LinuxOptions.res_dir = "/r";
    DRI_LinuxOptions.user_dir = "/u";
    char buffer[4] = "abc";
    EXPECT_EQ(0, DRI_GetBundleDirectory(nullptr, 260));
    EXPECT_EQ(0, DRI_GetDocumentsDirectory(nullptr, 260));
    EXPECT_EQ(0, DRI_GetBundleDirectory(buffer, 0));
    EXPECT_EQ(0, DRI_GetDocumentsDirectory(buffer, 0));
    EXPECT_STREQ("abc", buffer);
}

// ---- Preferred language ----

TEST_F(PlatformTest, PreferredLanguageReducedToItsCode) {
    struct Case {
        const char* language;
        const char* lc_all;
        const char* lang;
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", "en"},
        {nullptr, nullptr, "pt_BR.UTF-8", "pt-BR"},
        {nullptr, nullptr, "pt_PT.UTF-8", "pt"},
        {nullptr, nullptr, "zh_TW.UTF-8", "zh-CN"},
        {nullptr, nullptr, "de_DE@euro", "de"},
        {nullptr, nullptr, "fi", "fi"},
        {nullptr, nullptr, "C.UTF-8", ""},
        {nullptr, nullptr, "POSIX", ""},
        {nullptr, nullptr, nullptr, ""},
        {nullptr, "fr_CA.UTF-8", "en_US.UTF-8", "fr"},
        {"sv:en", "fr_CA.UTF-8", "en_US.UTF-8", "sv"},
        {"pt_BR:en", nullptr, "en_US.UTF-8", "pt-BR"},
        {"", nullptr, "ja_JP.UTF-8", "ja"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        SetOrUnset("LANGUAGE", c.language);
        SetOrUnset("LC_ALL", c.lc_all);
        unsetenv("LC_MESSAGES");
        SetOrUnset("LANG", c.lang);
        char buffer[32];
        memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ((int)strlen(c.expected), DRI_GetPreferredLanguage(buffer, sizeof(buffer)));
        EXPECT_STREQ(c.expected, buffer);
    }
}

TEST_F(PlatformTest, PreferredLanguageThatDoesNotFitIsEmpty) {
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "pt_BR.UTF-8", 1);
    char buffer[8];
    EXPECT_EQ(5, DRI_GetPreferredLanguage(buffer, 6));
    EXPECT_STREQ("pt-BR", buffer);
    EXPECT_EQ(0, DRI_GetPreferredLanguage(buffer, 5));
    EXPECT_STREQ("", buffer);
}

// ---- Random numbers ----

TEST_F(PlatformTest, RandomNumbersDiffer) {
    uint64_t first = DR_GetRandomNumber();
    uint64_t second = DR_GetRandomNumber();
    EXPECT_NE(first, second);
    EXPECT_FALSE(first == 0 && second == 0);
}

// ---- Message box ----

TEST_F(PlatformTest, MessageBoxWritesTitleAndTextAndAnswersContinue) {
    struct Case {
        int kind;
        const char* text;
        const char* expected;
    } cases[] = {
        {1, "Disk almost full", "[Warning] Disk almost full\n"},
        {2, "Cannot load level\n", "[Error] Cannot load level\n"},
        {0, "Saved", "[Info] Saved\n"},
        {7, "Saved", "[Info] Saved\n"},
        {-1, "", "[Info] \n"},
        {2, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ::testing::internal::CaptureStderr();
        int result = DRI_PlatformMessageBox(c.kind, 3, c.text);
        EXPECT_EQ(c.expected, ::testing::internal::GetCapturedStderr());
        EXPECT_EQ(4, result);
    }
}

TEST_F(PlatformTest, MessageBoxSilentWhenPopupsAreOff) {
    DRI_PlatformSetNoPopups(true);
    EXPECT_TRUE(DRI_PlatformGetNoPopups());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(4, DRI_PlatformMessageBox(2, 1, "hidden"));
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    DRI_PlatformSetNoPopups(false);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(4, DRI_PlatformMessageBox(2, 1, "shown"));
    EXPECT_EQ("[Error] shown\n", ::testing::internal::GetCapturedStderr());
}

}  // namespace
