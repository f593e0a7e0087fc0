// The message console: timed messages expire at their end, a repeat among the newest four
// refreshes its line instead of adding one, and only the newest ten are drawn, fading out.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/threading.h"
#include "framework/flow/message_console.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/test_engine.h"

namespace message_console_test {

using Names = std::vector<std::string>;

uint32_t g_now = 0;
uint32_t FakeTime() { return g_now; }

dr_font_t* FakeGetFont(const char*) { return nullptr; }
float FakeTextHeight(dr_font_t*, const char*, ...) { return 16.0f; }

class MessageConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        g_now = 1000;
        engine_.RecordMessages().Set(&dr_api_t::DR_GetTime, FakeTime);
        dr_graphics_api_t* graphics = engine_.Fake(&dr_api_t::graphics);
        DRI_FillRecordingGraphicsTable(graphics);
        DRI_FillRecordingShapeAndTextSlots(graphics);
        graphics->DR_Graphics_GetFont = FakeGetFont;
        graphics->DR_Graphics_GetTextHeight = FakeTextHeight;
        DRI_ResetRecordingGraphics();
        console_.Initialize();
        test_support::ClearMessages();
    }

    Names Texts() const {
        Names texts;
        for (int i = 0; i < console_.messages.Count(); i++) texts.push_back(console_.messages[i]->text.c_str());
        return texts;
    }

    test_support::TestEngine engine_;
    CobaltfernConsole console_;
};

TEST_F(MessageConsoleTest, NothingIsAddedBeforeInitialize) {
    CobaltfernConsole console;
    EXPECT_EQ(console.AddMessage(1, "early", 5.0f), nullptr);
}

TEST_F(MessageConsoleTest, TimedMessagesExpireAtTheirEnd) {
    console_.AddMessage(0, "one second", 1.0f);
    console_.AddMessage(0, "gone at once", 0.0f);
    console_.Printf(1, "warning %d", 7);
    // Only messages with a positive duration are logged.
    EXPECT_EQ(test_support::LeveledTexts(test_support::MessageKind::kLog), (Names{"0 one second", "1 warning 7"}));

    struct Case {
        uint32_t now;
        Names left;
    };
    const Case cases[] = {
        {1000, {"one second", "warning 7"}},
        {1999, {"one second", "warning 7"}},
        {2000, {"warning 7"}},
        {6000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        g_now = c.now;
        console_.Update();
        EXPECT_EQ(Texts(), c.left);
    }
}

TEST_F(MessageConsoleTest, ARepeatAmongTheNewestFourRefreshesItsLine) {
    CobaltfernConsoleMessage* first = console_.AddMessage(1, "w", 5.0f);
    g_now = 4000;
    EXPECT_EQ(console_.AddMessage(1, "w", 1.0f), first);
    EXPECT_EQ(first->start_time, 4000);
    EXPECT_EQ(first->duration, 5000);  // the longer one stays
    EXPECT_EQ(console_.AddMessage(1, "w", 8.0f)->duration, 8000);
    EXPECT_EQ(test_support::CountMessagesOfKind(test_support::MessageKind::kLog), 1);

    for (const char* text : {"a", "b", "c"}) console_.AddText(0, text);
    EXPECT_EQ(console_.AddMessage(1, "w", 5.0f), first);  // fourth from the end
    console_.AddText(0, "d");
    CobaltfernConsoleMessage* again = console_.AddMessage(1, "w", 5.0f);  // fifth from the end
    EXPECT_NE(again, first);
    EXPECT_EQ(Texts(), (Names{"w", "a", "b", "c", "d", "w"}));
}

TEST_F(MessageConsoleTest, DrawsTheNewestTenOldestFirstFadingTheLastQuarterSecond) {
    for (int i = 0; i < 11; i++) console_.AddMessage(i == 10 ? 1 : 0, ("m" + std::to_string(i)).c_str(), 5.0f);
    console_.messages[9]->start_time = 1000 - 4900;  // 100 ms left of 5 s
    console_.AddMessage(0, "forever", 0.0f);         // twelfth: not positive, never fades
    DRI_ResetRecordingGraphics();

    console_.Draw();

    struct Drawn {
        std::string text;
        float x, y, blue, alpha;
    };
    std::vector<Drawn> drawn;
    float blue = -1.0f, alpha = -1.0f;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        const std::string name = call->name;
        if (name == "SetColor") blue = call->values[2];
        if (name == "SetAlpha") alpha = call->values[0];
        if (name == "DrawText") drawn.push_back({call->text, call->values[0], call->values[1], blue, alpha});
    }
    ASSERT_EQ(drawn.size(), 10u);
    const char* const texts[] = {"m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10", "forever"};
    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(drawn[i].text, texts[i]);
        EXPECT_FLOAT_EQ(drawn[i].x, 400.0f);  // centred on the 800-pixel screen
        EXPECT_FLOAT_EQ(drawn[i].y, 10.0f + 17.6f * i);
        EXPECT_FLOAT_EQ(drawn[i].blue, texts[i] == std::string("m10") ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(drawn[i].alpha, texts[i] == std::string("m9") ? 0.4f : 1.0f);
    }
    const dr_recorded_graphics_call_t* last = DRI_GetRecordedGraphicsCall(DRI_GetRecordedGraphicsCallCount() - 1);
    EXPECT_STREQ(last->name, "SetTextAlign");
    EXPECT_FLOAT_EQ(last->values[0], 0.0f);
}

}  // namespace message_console_test
