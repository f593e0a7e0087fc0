// The checkbox component: its size from the box and the measured text, the toggle a click
// makes before the screen's click handler runs (through the screen manager's click), the
// value through the screen manager, texts, copies and what a draw puts on screen.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/threading.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_set.h"
#include "tests/engine/graphics/fonts/test_font.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace ui_comp_checkbox_test {

// ---- Text measured by the engine's layout with the test font (letters 6 wide, lines 12).

class CheckboxLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        graphics_ = engine_.Fake(&dr_api_t::graphics);
        DRI_FillTextSlots(graphics_);
        dr_thread_state_t* state = DRI_GetTextState();
        const int32_t number = state->number;
        *state = dr_thread_state_t{};
        state->number = number;
        state->text_scale_x = state->text_scale_y = 1.0f;
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        box_.name = const_cast<char*>("box");
        box_.width = 32;
        box_.height = 32;
    }

    UICompCheckbox* NewCheckbox() {
        UICompCheckbox* checkbox = new UICompCheckbox;
        checkbox->scale_type = UI_SCALE_ACTUAL_SIZE;
        checkbox->localize = false;
        checkbox->font = font_.get();
        return checkbox;
    }

    test_support::TestEngine engine_;
    dr_graphics_api_t* graphics_ = nullptr;
    test_support::TestFont font_{false};
    dr_bitmap_t box_{};
};

TEST_F(CheckboxLayoutTest, SizeFromBoxPaddingAndText) {
    // "abcdefghij" measures 60 x 12.
    struct Case {
        const char* what;
        bool with_box;
        const char* text;
        int32_t textbox_width;
        float text_scale;
        bool with_font;
        float width, height;
    } cases[] = {
        {"box, padding 12 and text", true, "abcdefghij", 0, 1, true, 104, 32},
        {"text capped by the text box width", true, "abcdefghij", 40, 1, true, 84, 32},
        {"a wider cap leaves the text", true, "abcdefghij", 100, 1, true, 104, 32},
        {"without a box: 1 unit, padding, text", false, "abcdefghij", 0, 1, true, 73, 12},
        {"text scale 3: taller than the box", true, "abcdefghij", 0, 3, true, 224, 36},
        {"box alone", true, "", 0, 1, true, 32, 32},
        {"nothing: 1 x 1", false, "", 0, 1, true, 1, 1},
        {"no font: the text counts 0 x 0 but the padding stays", true, "abcdefghij", 0, 1, false, 44, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompCheckbox* checkbox = NewCheckbox();
        if (!c.with_font) checkbox->font = nullptr;
        if (c.with_box) checkbox->bm_idle = &box_;
        checkbox->textbox_width = c.textbox_width;
        checkbox->text_scale = c.text_scale;
        checkbox->SetText("%s", c.text);
        checkbox->UpdateLayout();
        EXPECT_FLOAT_EQ(c.width, checkbox->width_before_scaling);
        EXPECT_FLOAT_EQ(c.height, checkbox->height_before_scaling);
        EXPECT_FLOAT_EQ(c.width, checkbox->width);
        delete checkbox;
    }
    EXPECT_FLOAT_EQ(1.0f, DRI_GetTextState()->text_scale_x);
}

TEST_F(CheckboxLayoutTest, EmptyTextClearsTextAndTranslation) {
    UICompCheckbox* checkbox = NewCheckbox();
    checkbox->SetText("abc");
    ASSERT_STREQ("abc", checkbox->shown_text.c_str());
    checkbox->SetText("%s", "");
    EXPECT_EQ(nullptr, checkbox->text.text);
    EXPECT_EQ(nullptr, checkbox->shown_text.text);
    checkbox->SetText("x\\y");
    EXPECT_STREQ("x\\y", checkbox->text.c_str());  // no escape processing
    checkbox->SetText(nullptr);
    EXPECT_EQ(nullptr, checkbox->text.text);
    delete checkbox;
}

TEST_F(CheckboxLayoutTest, ToggleFlipsZeroAndAnyOtherValue) {
    struct Case {
        bool toggle;
        int32_t before;
        std::vector<int32_t> after_clicks;
    } cases[] = {
        {true, 5, {0, 1, 0}},
        {true, 0, {1, 0}},
        {true, -3, {0}},
        {false, 5, {5, 5}},
    };
    for (const Case& c : cases) {
        UICompCheckbox checkbox;
        checkbox.toggle_value_on_click = c.toggle;
        checkbox.state = c.before;
        for (int32_t expected : c.after_clicks) {
            checkbox.OnClick(nullptr);
            EXPECT_EQ(expected, checkbox.state) << c.before;
            EXPECT_EQ(c.toggle, checkbox.toggled_on_last_click);
        }
    }
}

TEST_F(CheckboxLayoutTest, CopyTakesValueToggleAndText) {
    UICompCheckbox* template_box = NewCheckbox();
    template_box->state = 1;
    template_box->toggle_value_on_click = true;
    template_box->padding_before_text = 4;
    template_box->text_scale = 2;
    template_box->SetText("abc");
    UICompCheckbox* copy = NewCheckbox();
    ASSERT_TRUE(copy->CopyValues(template_box));
    EXPECT_EQ(1, copy->state);
    EXPECT_TRUE(copy->toggle_value_on_click);
    EXPECT_STREQ("abc", copy->text.c_str());
    EXPECT_FLOAT_EQ(1 + 4 + 36, copy->width);
    UICompCheckbox* no_text = NewCheckbox();
    copy->CopyValues(no_text);
    EXPECT_EQ(nullptr, copy->text.text);
    UIComp* clone = template_box->Clone("clone");
    EXPECT_EQ(1, static_cast<UICompCheckbox*>(clone)->state);
    delete clone;
    delete no_text;
    delete copy;
    delete template_box;
}

// ---- Drawing: which bitmaps and texts go down, and where.

std::vector<std::string> g_drawn;
std::vector<float> g_text_x;
float g_wrap_at_text = -1;
void RecordDrawBitmap(dr_bitmap_t* bitmap, const float*, const float*) { g_drawn.push_back(bitmap->name); }
float RecordDrawText(dr_font_t*, const float* x, const float*, const char*, ...) {
    g_drawn.push_back("text");
    g_text_x.push_back(*x);
    g_wrap_at_text = DRI_GetTextState()->text_wrap_width;
    return 0.0f;
}
void IgnoreFloats(const float*, const float*, const float*) {}
void IgnoreFloat(const float*) {}
void IgnoreInt(int) {}

TEST_F(CheckboxLayoutTest, DrawShowsBoxMarkerAndText) {
    graphics_->DR_Graphics_DrawBitmap = RecordDrawBitmap;
    graphics_->DR_Graphics_DrawText = RecordDrawText;
    graphics_->DR_Graphics_SetColor = IgnoreFloats;
    graphics_->DR_Graphics_SetAlpha = IgnoreFloat;
    graphics_->DR_Graphics_SetBlend = IgnoreInt;
    graphics_->DR_Graphics_SetFilterMode = IgnoreInt;
    dr_bitmap_t disabled{}, marker{}, over{};
    disabled.name = const_cast<char*>("disabled");
    marker.name = const_cast<char*>("marker");
    over.name = const_cast<char*>("over");
    struct Case {
        const char* what;
        bool active, with_box, with_disabled;
        int32_t value;
        float hover;
        std::vector<std::string> drawn;
        float text_x;
    } cases[] = {
        {"active, set", true, true, true, 1, 0, {"box", "marker", "text"}, 44},
        {"active, clear, hovered", true, true, true, 0, 0.5f, {"box", "over", "text"}, 44},
        {"disabled", false, true, true, 5, 0, {"disabled", "marker", "text"}, 44},
        {"disabled without its box", false, true, false, 5, 0, {"marker", "text"}, 44},
        {"no idle box: text 1 + padding in, also with a disabled box", false, false, true, 0, 0,
         {"disabled", "text"}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompCheckbox* checkbox = NewCheckbox();
        if (c.with_box) checkbox->bm_idle = &box_;
        if (c.with_disabled) checkbox->bm_disabled = &disabled;
        checkbox->bm_marker = &marker;
        checkbox->bm_over = &over;
        checkbox->active = c.active;
        checkbox->state = c.value;
        checkbox->hover_value = c.hover;
        checkbox->textbox_width = 60;
        checkbox->SetText("abc");
        g_drawn.clear();
        g_text_x.clear();
        checkbox->Draw();
        EXPECT_EQ(c.drawn, g_drawn);
        ASSERT_EQ(1u, g_text_x.size());
        EXPECT_FLOAT_EQ(c.text_x, g_text_x[0]);
        EXPECT_FLOAT_EQ(60, g_wrap_at_text);
        delete checkbox;
    }
    EXPECT_FLOAT_EQ((float)DRI_TEXT_NO_WRAP, DRI_GetTextState()->text_wrap_width);
}

// ---- Through the screen manager: the click and the value.

const char* const kTemplates =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<root><array id=\"COMPONENTS\"></array></root>\n";

const char* const kOptions =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<root><array id=\"COMPONENTS\">\n"
    "\t<node name=\"sound_on\" type=\"CHECKBOX\" checkbox.toggle_value_on_click=\"true\" checkbox.value=\"0\" />\n"
    "\t<node name=\"fixed\" type=\"CHECKBOX\" checkbox.value=\"1\" />\n"
    "</array></root>\n";

class OptionsScreen : public Screen {
public:
    OptionsScreen() { SetName("options"); }
    bool OnClick(UIComp* comp) override {
        seen.push_back({comp->name.c_str(), ScreenManager::Instance().GetCheckboxValue(comp, false)});
        return true;
    }
    std::vector<std::pair<std::string, bool>> seen;
};

class CheckboxScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        ui_test::UIServices::Files()["ui/options.xml"] = kOptions;
        services_.StartScreenManager(kTemplates);
    }
    void TearDown() override { services_.Stop(); }
    ui_test::UIServices services_;
};

TEST_F(CheckboxScreenTest, ClickTogglesBeforeTheScreenSeesIt) {
    OptionsScreen screen;
    ASSERT_TRUE(screen.LoadUIFromFile(nullptr));
    screen.transition_phase = 1.0f;
    screen.modal = false;
    screen.leaving = false;
    ScreenManager& manager = ScreenManager::Instance();
    UICompCheckbox* sound_on = screen.GetComp<UICompCheckbox>("sound_on");
    UICompCheckbox* fixed = screen.GetComp<UICompCheckbox>("fixed");
    ASSERT_NE(nullptr, sound_on);
    ASSERT_NE(nullptr, fixed);
    EXPECT_FALSE(manager.GetCheckboxValue(sound_on, true));
    EXPECT_TRUE(manager.GetCheckboxValue(fixed, false));

    manager.ClickComp(sound_on, screen.ui_set);
    manager.ClickComp(fixed, screen.ui_set);
    manager.ClickComp(sound_on, screen.ui_set);
    const std::vector<std::pair<std::string, bool>> expected = {{"sound_on", true}, {"fixed", true}, {"sound_on", false}};
    EXPECT_EQ(expected, screen.seen);

    manager.SetCheckboxValue(fixed, false);
    EXPECT_EQ(0, fixed->state);
    EXPECT_EQ("0", std::string(manager.GetCompValueAsString(fixed, "x").c_str()));
    manager.SetCheckboxValue(fixed, true);
    EXPECT_EQ("1", std::string(manager.GetCompValueAsString(fixed, "x").c_str()));
    EXPECT_EQ("1", std::string(fixed->GetPropertyValueAsString("checkbox.value").c_str()));
}

}  // namespace ui_comp_checkbox_test
