// The colour picker in process on its own UI file: the hex text the sliders give (truncated,
// six digits at alpha 1), typed hex and comma codes applied while the box is held, the green
// tint while typing, the live target following every frame, revert restoring it without an
// answer, the "%.2f" answer to the screen below, and the panel offset with its reset.
#include "framework/editor/screen_color_picker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_slider.h"
#include "tests/framework/editor/editor_project_files.h"
#include "tests/framework/ui/ui_test_services.h"

namespace screen_color_picker_test {

using Lines = std::vector<std::string>;

using editor_test::Development;
using editor_test::ReadProjectFile;

Lines& Log() {
    static Lines log;
    return log;
}

class Receiver : public Screen {
public:
    Receiver() { SetName("ColorCaller"); }
    void OnScreenMessage(const char* key, const char* value) override {
        Log().push_back(std::string(key) + "=" + (value ? value : "(null)"));
    }
};

const char* const kSliders[4] = {"SliderRed", "SliderGreen", "SliderBlue", "SliderAlpha"};

class ScreenColorPickerTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, Development);
        Log().clear();
        ui_test::UIServices::Files()["editor/ui/ColorPicker.xml"] = ReadProjectFile("res/editor/ui/ColorPicker.xml");
        services_.StartScreenManager(ReadProjectFile("res/ui/templates.xml").c_str());
        picker_ = std::make_unique<ScreenColorPicker>();
        receiver_ = std::make_unique<Receiver>();
        ASSERT_TRUE(Screen::Preload(picker_.get()));
        ASSERT_FALSE(picker_->disabled);
        ASSERT_TRUE(Screen::Preload(receiver_.get()));
        for (const char* name : {"Title", "SliderRed", "SliderGreen", "SliderBlue", "SliderAlpha", "HexCode",
                                 "PreviewColor", "panel", "Revert", "Select"}) {
            ASSERT_NE(picker_->GetComp(name), nullptr) << name;
        }
        manager().PushScreen(receiver_.get());
        for (ScreenPointer& pointer : manager().pointers) pointer = ScreenPointer();
    }

    void TearDown() override {
        manager().PopAllScreens(false);
        manager().screen_stack.Clear();
        ScreenColorPicker::Close();
        picker_.reset();
        receiver_.reset();
        services_.Stop();
        Log().clear();
    }

    static ScreenManager& manager() { return ScreenManager::Instance(); }

    UICompSlider* Slider(int i) const { return picker_->GetComp<UICompSlider>(kSliders[i]); }
    UICompEditbox* Hex() const { return picker_->GetComp<UICompEditbox>("HexCode"); }
    void HoldHex(bool on) {
        manager().pointers[0].active = on;
        manager().pointers[0].pressed = on ? Hex() : nullptr;
    }
    void FinishLeaving() {
        ASSERT_TRUE(picker_->leaving);
        manager().PopScreen(picker_.get(), false);
    }
    void ExpectColor(const float* actual, float r, float g, float b, float a) const {
        const float expected[4] = {r, g, b, a};
        for (int i = 0; i < 4; i++) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "component " << i;
    }

    ui_test::UIServices services_;
    std::unique_ptr<ScreenColorPicker> picker_;
    std::unique_ptr<Receiver> receiver_;
};

TEST(ColorPickerTextTest, TheHexTextTruncatesAndDropsAnOpaqueAlpha) {
    const struct {
        float rgba[4];
        const char* text;
    } cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, "ff7f00"},
        {{1.0f, 0.5f, 0.0f, 0.5f}, "ff7f007f"},
        {{0.0f, 0.0f, 0.0f, 0.0f}, "00000000"},
        {{0.2f, 0.4f, 0.6f, 0.8f}, "336699cc"},
        {{1.0f, 1.0f, 1.0f, 0.9999999f}, "ffffff"},
    };
    for (const auto& c : cases) EXPECT_STREQ(ColorPickerHexText(c.rgba).c_str(), c.text);
}

TEST(ColorPickerTextTest, TypedCodesNeedSixCharactersAndCommasReadFloats) {
    const struct {
        const char* text;
        bool applied;
        float rgba[4];
    } cases[] = {
        {"#00ff00", true, {0.0f, 1.0f, 0.0f, 1.0f}},
        {"00ff0080", true, {0.0f, 1.0f, 0.0f, 128.0f / 255.0f}},
        {"0.1,0.2,0.3,0.4", true, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"#00ff0", false, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"##ff", false, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        float rgba[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        EXPECT_EQ(ColorPickerParseText(c.text, rgba), c.applied) << c.text;
        for (int i = 0; i < 4; i++) EXPECT_NEAR(rgba[i], c.rgba[i], 1e-5f) << c.text << " " << i;
    }
}

TEST(ColorPickerTextTest, InitialColorsAndOffsetsReadTheirParts) {
    const std::string long_part(64, '5');
    const struct {
        const char* text;
        float rgba[4];
    } initial[] = {
        {nullptr, {1, 1, 1, 1}},
        {"0.1,0.2,0.3,0.4", {0.1f, 0.2f, 0.3f, 0.4f}},
        {"0.5", {0.5f, 1, 1, 1}},
        {"0.5,,0.25", {0.5f, 0, 0.25f, 1}},
        {"0.5,", {0.5f, 0, 0, 0}},
    };
    for (const auto& c : initial) {
        float rgba[4] = {9, 9, 9, 9};
        ColorPickerParseInitial(c.text, rgba);
        for (int i = 0; i < 4; i++) EXPECT_NEAR(rgba[i], c.rgba[i], 1e-6f) << (c.text ? c.text : "null") << " " << i;
    }
    float rgba[4];
    ColorPickerParseInitial((long_part + ",0.5").c_str(), rgba);
    EXPECT_FLOAT_EQ(rgba[0], 1.0f);
    EXPECT_FLOAT_EQ(rgba[1], 0.5f);
    const struct {
        std::string text;
        float x, y;
    } offsets[] = {
        {"-0.25,0", -0.25f, 0.0f}, {"-0.22,0.1", -0.22f, 0.1f}, {"0.3", 0.3f, 0.0f}, {long_part + ",0.5", 0.0f, 0.5f},
        {"", 0.0f, 0.0f},
    };
    for (const auto& c : offsets) {
        float x = 9, y = 9;
        ColorPickerParseOffset(c.text.c_str(), &x, &y);
        EXPECT_FLOAT_EQ(x, c.x) << c.text;
        EXPECT_FLOAT_EQ(y, c.y) << c.text;
    }
}

TEST_F(ScreenColorPickerTest, TheSlidersDriveTheLiveTargetAndSelectAnswersBelow) {
    float target[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    ScreenColorPicker::Show("Pick Color", nullptr, "color", target, target);
    ASSERT_EQ(manager().GetScreenFromTop(0), picker_.get());
    EXPECT_STREQ(manager().GetCompText(picker_->GetComp("Title"), "").c_str(), "Pick Color");
    EXPECT_STREQ(Hex()->text.c_str(), "ff7f00");
    EXPECT_TRUE(ScreenColorPicker::GetRequest().shown);
    Slider(0)->SetValue(0.25f);
    picker_->OnUpdate(0.0f);
    ExpectColor(target, 0.25f, 0.5f, 0.0f, 1.0f);
    ExpectColor(picker_->GetComp("PreviewColor")->color, 0.25f, 0.5f, 0.0f, 1.0f);
    EXPECT_STREQ(Hex()->text.c_str(), "3f7f00");
    Slider(3)->SetValue(0.5f);
    picker_->OnUpdate(0.0f);
    EXPECT_STREQ(Hex()->text.c_str(), "3f7f007f");
    picker_->OnClick(picker_->GetComp("Select"));
    ASSERT_NO_FATAL_FAILURE(FinishLeaving());
    EXPECT_EQ(Log(), (Lines{"color=0.25,0.50,0.00,0.50"}));
    EXPECT_FALSE(ScreenColorPicker::GetRequest().shown);
    // The picker holds the target no longer.
    picker_->OnUpdate(0.0f);
    ExpectColor(target, 0.25f, 0.5f, 0.0f, 0.5f);
}

TEST_F(ScreenColorPickerTest, RevertAndBackRestoreTheCallersColourAndAnswerNothing) {
    for (const char* how : {"Revert", "back"}) {
        float target[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        ScreenColorPicker::Show("Pick Color", nullptr, "color", target, target);
        Slider(1)->SetValue(0.9f);
        picker_->OnUpdate(0.0f);
        ExpectColor(target, 0.1f, 0.9f, 0.3f, 0.4f);
        if (strcmp(how, "back") == 0) {
            picker_->OnBackAction();
        } else {
            picker_->OnClick(picker_->GetComp(how));
        }
        ASSERT_NO_FATAL_FAILURE(FinishLeaving()) << how;
        ExpectColor(target, 0.1f, 0.2f, 0.3f, 0.4f);
        EXPECT_TRUE(Log().empty()) << how;
        manager().screen_stack.Clear();
        manager().PushScreen(receiver_.get());
    }
}

TEST_F(ScreenColorPickerTest, TypedCodesApplyWhileTheBoxIsHeldAndTintItGreen) {
    float target[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    ScreenColorPicker::Show("Pick Color", nullptr, "color", target, target);
    HoldHex(true);
    const float green_tint[4] = {0.2f, 1.0f, 0.3f, 1.0f};
    const struct {
        const char* text;
        float rgba[4];
    } cases[] = {
        {"#00ff0", {1, 1, 1, 1}},
        {"#00ff00", {0, 1, 0, 1}},
        {"0.1,0.2,0.3,0.4", {0.1f, 0.2f, 0.3f, 0.4f}},
    };
    for (const auto& c : cases) {
        Hex()->SetText("%s", c.text);
        picker_->OnEditboxKey(Hex(), 'x');
        ExpectColor(Hex()->color, green_tint[0], green_tint[1], green_tint[2], green_tint[3]);
        picker_->OnUpdate(0.0f);
        ExpectColor(target, c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]);
        for (int i = 0; i < 4; i++) EXPECT_NEAR(Slider(i)->value, c.rgba[i], 1e-5f) << c.text;
        // The typed text stays while the box is held.
        EXPECT_STREQ(Hex()->text.c_str(), c.text);
    }
    picker_->OnEditboxKey(Hex(), 13);
    ExpectColor(Hex()->color, 1, 1, 1, 1);
    picker_->OnEditboxKey(Hex(), 'y');
    HoldHex(false);
    picker_->OnUpdate(0.0f);
    EXPECT_STREQ(Hex()->text.c_str(), "19334c66");
    ExpectColor(Hex()->color, 1, 1, 1, 1);
}

TEST_F(ScreenColorPickerTest, ThePanelOffsetLastsUntilThePickerLeaves) {
    ScreenColorPicker::Show("Pick Color", nullptr, "color", nullptr, nullptr);
    manager().SendScreenMessage(picker_.get(), "PanelOffset", "-0.25,0");
    UIComp* panel = picker_->GetComp("panel");
    EXPECT_FLOAT_EQ(panel->position_offset_x, -0.25f);
    EXPECT_FLOAT_EQ(panel->position_offset_y, 0.0f);
    picker_->OnClick(picker_->GetComp("Select"));
    ASSERT_NO_FATAL_FAILURE(FinishLeaving());
    EXPECT_FLOAT_EQ(panel->position_offset_x, 0.0f);
    EXPECT_EQ(Log(), (Lines{"color=1.00,1.00,1.00,1.00"}));
}

TEST_F(ScreenColorPickerTest, ChoosingAnswersAtOnce) {
    float target[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ScreenColorPicker::Show("Pick Color", nullptr, "EditColor", target, target);
    const float chosen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    ScreenColorPicker::Choose(chosen);
    EXPECT_EQ(Log(), (Lines{"EditColor=0.00,1.00,0.00,1.00"}));
    ExpectColor(target, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_FALSE(manager().IsScreenInStack(picker_.get()));
}

}  // namespace screen_color_picker_test
