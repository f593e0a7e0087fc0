// The fog screen in-process on a real stage and screen manager under the stage editor: entry
// fills the components from the stage's fog, every frame after the transition applies them to
// the stage (the preview is live), the colour code box reads typed codes while pressed and
// shows the colour otherwise, "Cancel" restores the fog of the entry exactly, "OK" keeps the
// edit, leaving asks the editor for an undo step either way, and "PanelOffset" moves the panel.
#include "framework/editor/screen_stage_editor_fog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_slider.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"

namespace screen_stage_editor_fog_test {

const int kWidth = 800;
const int kHeight = 600;
const char* const kSliders[4] = {"Fog_color_r", "Fog_color_g", "Fog_color_b", "Fog_color_a"};

StageFog Fog(bool enabled, float r, float g, float b, float a, float start, float end) {
    StageFog fog;
    fog.enabled = enabled;
    fog.color[0] = r;
    fog.color[1] = g;
    fog.color[2] = b;
    fog.color[3] = a;
    fog.range_start = start;
    fog.range_end = end;
    return fog;
}

void ExpectSameFog(const StageFog& actual, const StageFog& expected) {
    EXPECT_EQ(actual.enabled, expected.enabled);
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(actual.color[i], expected.color[i]) << "colour " << i;
    EXPECT_FLOAT_EQ(actual.range_start, expected.range_start);
    EXPECT_FLOAT_EQ(actual.range_end, expected.range_end);
}

class ScreenStageEditorFogTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(kWidth, kHeight));
        fog_screen_ = std::make_unique<ScreenStageEditorFog>();
        ASSERT_TRUE(Screen::Preload(fog_screen_.get()));
        ASSERT_FALSE(fog_screen_->disabled);
        for (const char* name :
             {"Fog_is_enabled", "Fog_color_r", "Fog_color_g", "Fog_color_b", "Fog_color_a", "Fog_range_start",
              "Fog_range_end", "HexCode", "PreviewColor", "panel", "OK", "Cancel"}) {
            ASSERT_NE(fog_screen_->GetComp(name), nullptr) << name;
        }
        stage_.Initialize(16, 16, false, 2);
        stage_.SetFog(entry_fog_);
    }

    void TearDown() override {
        PopScreens();
        fog_screen_.reset();
        CloseEditor();
    }

    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/StageEditorFog.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/StageEditorFog.xml");
    }

    // The fog screen pushed and fully shown (the editor answers its message from off the stack).
    void Open() {
        manager().PushScreen(fog_screen_.get());
        ASSERT_EQ(manager().GetScreenFromTop(0), fog_screen_.get());
        fog_screen_->transition_phase = 1.0f;
    }
    // The leave the deferred pop started, finished.
    void FinishLeaving() {
        ASSERT_TRUE(fog_screen_->leaving);
        manager().PopScreen(fog_screen_.get(), false);
    }
    void Frame() { fog_screen_->OnUpdate(0.0f); }

    UICompSlider* Slider(int i) const { return fog_screen_->GetComp<UICompSlider>(kSliders[i]); }
    UICompEditbox* Box(const char* name) const { return fog_screen_->GetComp<UICompEditbox>(name); }
    UICompCheckbox* Enabled() const { return fog_screen_->GetComp<UICompCheckbox>("Fog_is_enabled"); }
    void PressHexBox(bool on) {
        manager().pointers[0].active = true;
        manager().pointers[0].pressed = on ? fog_screen_->GetComp("HexCode") : nullptr;
    }
    void ExpectSliders(float r, float g, float b, float a) const {
        const float expected[4] = {r, g, b, a};
        for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(Slider(i)->value, expected[i]) << kSliders[i];
    }

    const StageFog entry_fog_ = Fog(true, 0.2f, 0.4f, 0.6f, 0.8f, 150.25f, 3210.75f);
    std::unique_ptr<ScreenStageEditorFog> fog_screen_;
};

TEST(FogColourTextTest, TheCodeHasSixDigitsForAnOpaqueColourAndEightOtherwise) {
    const struct {
        float colour[4];
        const char* text;
    } cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, "ff7f00"},
        {{1.0f, 1.0f, 1.0f, 0.5f}, "ffffff7f"},
        {{0.2f, 0.4f, 0.6f, 0.8f}, "336699cc"},
        {{0.0f, 0.0f, 0.0f, 0.0f}, "00000000"},
        {{2.0f, -0.5f, 1e30f, 0.5f}, "ff00ff7f"},
    };
    for (const auto& c : cases) EXPECT_STREQ(FormatFogColourHex(c.colour).c_str(), c.text);
}

TEST_F(ScreenStageEditorFogTest, EnteringShowsTheStagesFog) {
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_NE(Enabled()->state, 0);
    ExpectSliders(0.2f, 0.4f, 0.6f, 0.8f);
    EXPECT_STREQ(Box("Fog_range_start")->text.c_str(), "150");
    EXPECT_STREQ(Box("Fog_range_end")->text.c_str(), "3211");
    EXPECT_STREQ(Box("HexCode")->text.c_str(), "336699cc");
    EXPECT_EQ(fog_screen_->stage, &stage_);
}

TEST_F(ScreenStageEditorFogTest, TheComponentsAreAppliedToTheStageEveryFrameOnceShown) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Enabled()->state = 0;
    Slider(0)->SetValue(1.0f);
    Slider(3)->SetValue(1.0f);
    Box("Fog_range_start")->SetText("250");
    Box("Fog_range_end")->SetText("%s", "");

    // Still fading in: the stage keeps its fog.
    fog_screen_->transition_phase = 0.5f;
    Frame();
    ExpectSameFog(stage_.fog, entry_fog_);

    fog_screen_->transition_phase = 1.0f;
    Frame();
    ExpectSameFog(stage_.fog, Fog(false, 1.0f, 0.4f, 0.6f, 1.0f, 250.0f, 5000.0f));
    EXPECT_STREQ(Box("HexCode")->text.c_str(), "ff6699");
    const UIComp* swatch = fog_screen_->GetComp("PreviewColor");
    EXPECT_FLOAT_EQ(swatch->color[0], 1.0f);
    EXPECT_FLOAT_EQ(swatch->color[1], 0.4f);
    EXPECT_FLOAT_EQ(swatch->color[2], 0.6f);

    // An empty start reads 100.
    Box("Fog_range_start")->SetText("%s", "");
    Frame();
    EXPECT_FLOAT_EQ(stage_.fog.range_start, 100.0f);
}

TEST_F(ScreenStageEditorFogTest, ATypedCodeSetsTheSlidersWhileTheBoxIsPressed) {
    const struct {
        const char* typed;
        float colour[4];
    } cases[] = {
        {"#ff8000", {1.0f, 128.0f / 255.0f, 0.0f, 1.0f}},
        {"ff000080", {1.0f, 0.0f, 0.0f, 128.0f / 255.0f}},
        {"1,0,0.5", {1.0f, 0.0f, 0.5f, 1.0f}},
        {"0.5,0.25,1,0.5", {0.5f, 0.25f, 1.0f, 0.5f}},
        // Five characters or fewer (any '#' not counted) change nothing.
        {"1,0,0", {0.2f, 0.4f, 0.6f, 0.8f}},
        {"#ff80", {0.2f, 0.4f, 0.6f, 0.8f}},
        {"##ff80#", {0.2f, 0.4f, 0.6f, 0.8f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        PopScreens();
        stage_.SetFog(entry_fog_);
        ASSERT_NO_FATAL_FAILURE(Open());
        PressHexBox(true);
        Box("HexCode")->SetText("%s", c.typed);
        Frame();
        ExpectSliders(c.colour[0], c.colour[1], c.colour[2], c.colour[3]);
        for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(stage_.fog.color[i], c.colour[i]);
        // While pressed the box keeps what was typed.
        EXPECT_STREQ(Box("HexCode")->text.c_str(), c.typed);
        PressHexBox(false);
    }
    // Let go, the box shows the colour's code again.
    PopScreens();
    ASSERT_NO_FATAL_FAILURE(Open());
    PressHexBox(true);
    Box("HexCode")->SetText("#ff8000");
    Frame();
    PressHexBox(false);
    Frame();
    EXPECT_STREQ(Box("HexCode")->text.c_str(), "ff8000");
}

TEST_F(ScreenStageEditorFogTest, CancelRestoresTheFogOfTheEntryExactlyAndLeavingPushesUndo) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Frame();
    // The boxes show whole numbers: a frame already rounded the range.
    EXPECT_FLOAT_EQ(stage_.fog.range_start, 150.0f);
    Enabled()->state = 0;
    Slider(2)->SetValue(0.0f);
    Box("Fog_range_end")->SetText("9000");
    Frame();
    const int undo_steps = Undo().GetCount();

    EXPECT_TRUE(fog_screen_->OnClick(fog_screen_->GetComp("Cancel")));
    ExpectSameFog(stage_.fog, entry_fog_);
    ExpectSliders(0.2f, 0.4f, 0.6f, 0.8f);
    EXPECT_NE(Enabled()->state, 0);
    EXPECT_FLOAT_EQ(fog_screen_->GetComp("PreviewColor")->color[2], 0.6f);
    ASSERT_NO_FATAL_FAILURE(FinishLeaving());
    ExpectSameFog(stage_.fog, entry_fog_);
    EXPECT_EQ(Undo().GetCount(), undo_steps + 1);
}

TEST_F(ScreenStageEditorFogTest, OkKeepsTheEditAndLeavingPushesUndo) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Slider(1)->SetValue(1.0f);
    Frame();
    const int undo_steps = Undo().GetCount();
    EXPECT_TRUE(fog_screen_->OnClick(fog_screen_->GetComp("OK")));
    ASSERT_NO_FATAL_FAILURE(FinishLeaving());
    EXPECT_FLOAT_EQ(stage_.fog.color[1], 1.0f);
    EXPECT_EQ(Undo().GetCount(), undo_steps + 1);
}

TEST_F(ScreenStageEditorFogTest, PanelOffsetMovesThePanel) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string long_part(64, '4');
    const struct {
        std::string text;
        float x, y;
    } cases[] = {
        {"10,20", 10.0f, 20.0f}, {"0.25,-0.5", 0.25f, -0.5f},    {"7", 7.0f, 0.0f},
        {"1,2,3", 1.0f, 2.0f},   {long_part + ",3", 0.0f, 3.0f}, {"3," + long_part, 3.0f, 0.0f},
    };
    UIComp* panel = fog_screen_->GetComp("panel");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        manager().SendScreenMessage(fog_screen_.get(), "PanelOffset", c.text.c_str());
        EXPECT_FLOAT_EQ(panel->position_offset_x, c.x);
        EXPECT_FLOAT_EQ(panel->position_offset_y, c.y);
    }
}

}  // namespace screen_stage_editor_fog_test
