// The answers of the text prompts and the native file dialog on Linux: taken in order from the
// queue that --answer fills, none once it is empty.
#include "platform/linux/linux_prompt_answers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/file_system.h"
#include "platform/linux/linux_options.h"
#include "platform/platform.h"

namespace {

std::string Reply(const char* reply) { return reply ? reply : "<none>"; }

class LinuxPromptAnswersTest : public ::testing::Test {
protected:
    void SetUp() override { DRI_ClearPromptAnswers(); }
    void TearDown() override { DRI_ClearPromptAnswers(); }
};

TEST_F(LinuxPromptAnswersTest, PromptsAndTheFileDialogTakeTheQueuedAnswersInOrder) {
    for (const char* answer : {"12", "", "res://stages/a.xml", "3"}) DRI_QueuePromptAnswer(answer);
    struct Case {
        const char* command;  // null: the native file dialog
        const char* parameter;
        const char* reply;
    };
    const Case cases[] = {
        {"EditValue: PUID", "5", "12"},
        {"EditValue: Component Text", "current", ""},
        {nullptr, "res://", "res://stages/a.xml"},
        {"SelectValue: kind", "a,b", "3"},
        // The queue is empty: no answer, as on the target.
        {"EditValue: Jump to coordinate", "0,0", "<none>"},
        {nullptr, "res://", "<none>"},
    };
    for (const Case& c : cases) {
        const char* reply = c.command ? DRI_PlatformCommands(c.command, c.parameter)
                                      : DRI_PlatformShowNativeFileDialog(c.parameter, "*.xml", 0);
        EXPECT_EQ(Reply(reply), c.reply) << (c.command ? c.command : "file dialog");
    }
    EXPECT_EQ(DRI_GetPromptAnswerCount(), 0);
}

TEST_F(LinuxPromptAnswersTest, TheOptionKeepsEachAnswerInOrderUpToItsLimit) {
    std::vector<const char*> args = {"gloomkin", "--answer", "first", "--headless", "--answer", ""};
    LinuxOptions options;
    ASSERT_TRUE(DRI_ParseLinuxOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), &options));
    ASSERT_EQ(options.answer_count, 2);
    EXPECT_STREQ(options.answers[0], "first");
    EXPECT_STREQ(options.answers[1], "");
    EXPECT_EQ(DRI_GetPromptAnswerCount(), 0) << "parsing queues nothing; the shell does";

    std::vector<const char*> many = {"gloomkin"};
    for (int i = 0; i <= DRI_LINUX_MAX_ANSWERS; i++) {
        many.push_back("--answer");
        many.push_back("x");
    }
    EXPECT_FALSE(DRI_ParseLinuxOptions(static_cast<int>(many.size()), const_cast<char**>(many.data()), &options));
    many.resize(many.size() - 2);
    EXPECT_TRUE(DRI_ParseLinuxOptions(static_cast<int>(many.size()), const_cast<char**>(many.data()), &options));
    EXPECT_EQ(options.answer_count, DRI_LINUX_MAX_ANSWERS);
}

// The editors ask whether an answer waits before they put their own screens up.
TEST_F(LinuxPromptAnswersTest, WhetherAnAnswerWaitsIsToldWithoutTakingIt) {
    EXPECT_EQ(Reply(DRI_PlatformCommands("PromptAnswerWaiting", nullptr)), "0");
    DRI_QueuePromptAnswer("7");
    EXPECT_EQ(Reply(DRI_PlatformCommands("PromptAnswerWaiting", nullptr)), "1");
    EXPECT_EQ(DRI_GetPromptAnswerCount(), 1);
    EXPECT_EQ(Reply(DRI_PlatformCommands("EditValue: PUID", "5")), "7");
    EXPECT_EQ(Reply(DRI_PlatformCommands("PromptAnswerWaiting", nullptr)), "0");
}

TEST_F(LinuxPromptAnswersTest, TheFileSystemsDialogPassesTheAnswerOn) {
    DRI_QueuePromptAnswer("res://prefabs/pair.xml");
    EXPECT_EQ(Reply(DR_FileSystem_ShowNativeFileSelectDialog("", "*.xml", 0)), "res://prefabs/pair.xml");
}

}  // namespace
