// Tests of the --log copy: what goes to stderr while the copy runs lands in the file too.
#include "platform/linux/log_copy.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

std::string ReadFile(const std::string& path) {
    std::string text;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return text;
    char buffer[1024];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, n);
    fclose(file);
    return text;
}

class LogCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        char directory[] = "/tmp/gloomkin-log-copy-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(directory));
        directory_ = directory;
        path_ = directory_ + "/copy.log";
    }
    void TearDown() override {
        DRI_StopLogCopy();
        unlink(path_.c_str());
        rmdir(directory_.c_str());
    }
    std::string directory_, path_;
};

TEST_F(LogCopyTest, CopiesStderrWhileRunningAndRestoresIt) {
    FILE* before = stderr;
    // The file is truncated on start.
    FILE* old = fopen(path_.c_str(), "w");
    fputs("old text\n", old);
    fclose(old);

    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(DRI_StartLogCopy(path_.c_str()));
    EXPECT_NE(before, stderr);
    fprintf(stderr, "0001: [10:00.00] first line\n");
    fputs("second line without a break", stderr);
    fprintf(stderr, "\nthird %d\n", 3);
    EXPECT_TRUE(DRI_StopLogCopy());
    EXPECT_EQ(before, stderr);
    fprintf(stderr, "after the copy\n");
    std::string terminal = ::testing::internal::GetCapturedStderr();

    const std::string expected = "0001: [10:00.00] first line\nsecond line without a break\nthird 3\n";
    EXPECT_EQ(expected, ReadFile(path_));
    EXPECT_EQ(expected + "after the copy\n", terminal);
    EXPECT_TRUE(DRI_StopLogCopy());  // nothing running: nothing to do
}

// Lines written by several threads each arrive whole.
TEST_F(LogCopyTest, LinesFromSeveralThreadsStayWhole) {
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(DRI_StartLogCopy(path_.c_str()));
    auto writer = [](char letter) {
        const std::string line = std::string(8, letter) + "\n";
        for (int i = 0; i < 200; i++) fputs(line.c_str(), stderr);
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    EXPECT_TRUE(DRI_StopLogCopy());
    ::testing::internal::GetCapturedStderr();
    std::string text = ReadFile(path_);
    ASSERT_EQ(400u * 9, text.size());
    for (size_t line = 0; line < 400; line++) {
        const char* at = text.c_str() + line * 9;
        EXPECT_TRUE(strncmp(at, "aaaaaaaa\n", 9) == 0 || strncmp(at, "bbbbbbbb\n", 9) == 0) << line;
    }
}

TEST_F(LogCopyTest, UncreatableFileLeavesStderrAlone) {
    FILE* before = stderr;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(DRI_StartLogCopy((directory_ + "/missing/copy.log").c_str()));
    EXPECT_EQ(before, stderr);
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("cannot create the log file"));
}

}  // namespace
