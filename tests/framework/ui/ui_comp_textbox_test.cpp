// The text box component measured with the engine's own text layout and a small hand-built
// font, drawing recorded: its layout with and without wrapping, fit-inside scaling, anchors,
// the shadow, SetSize, texts kept as given through re-application and copies, the shown text
// (localize, mapped ids, the Latin-1 letters), the developer report of dynamic texts, the
// shader slots and the property entries.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/threading.h"
#include "engine/startup/services_table.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/fonts/text_layout.h"
#include "framework/render/shader_effect_image.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"
#include "tests/engine/graphics/fonts/test_font.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/test_engine.h"
#include "tests/framework/ui/ui_test_services.h"

namespace ui_comp_textbox_test {

using test_support::GraphicsCall;
using test_support::GraphicsCalls;

// What one DrawText saw: the point, the text and the text state at the time.
struct DrawnText {
    float x, y;
    std::string text;
    float scale_x, scale_y, wrap;
    int32_t align;
    float r, g, b, a;
};
std::vector<DrawnText> g_drawn;
float g_color[4] = {1, 1, 1, 1};
std::vector<std::pair<std::string, dr_shader_t*>> g_shader_calls;
bool g_developer_mode = false;

float RecordDrawText(dr_font_t*, const float* x, const float* y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = test_support::FormatMessage(format, args);
    va_end(args);
    const dr_thread_state_t* state = DRI_GetTextState();
    g_drawn.push_back({*x, *y, text, state->text_scale_x, state->text_scale_y, state->text_wrap_width,
                       state->text_align_flags, g_color[0], g_color[1], g_color[2], g_color[3]});
    return 0.0f;
}
void RecordSetColor(const float* r, const float* g, const float* b) {
    g_color[0] = *r;
    g_color[1] = *g;
    g_color[2] = *b;
}
void RecordSetAlpha(const float* a) { g_color[3] = *a; }
void IgnoreBlend(int) {}
void IgnoreFilter(int) {}
void RecordSetShader(dr_shader_t* shader) { g_shader_calls.push_back({"SetShader", shader}); }
void RecordSetSecondaryShader(dr_shader_t* shader) { g_shader_calls.push_back({"SetSecondaryShader", shader}); }
bool DeveloperMode() { return g_developer_mode; }

class TextboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        engine_.Set(&dr_api_t::DR_IsDeveloperModeEnabled, DeveloperMode);
        graphics_ = engine_.Fake(&dr_api_t::graphics);
        DRI_FillTextSlots(graphics_);
        graphics_->DR_Graphics_DrawText = RecordDrawText;
        graphics_->DR_Graphics_SetColor = RecordSetColor;
        graphics_->DR_Graphics_SetAlpha = RecordSetAlpha;
        graphics_->DR_Graphics_SetBlend = IgnoreBlend;
        graphics_->DR_Graphics_SetFilterMode = IgnoreFilter;
        graphics_->DR_Graphics_SetShader = RecordSetShader;
        graphics_->DR_Graphics_SetSecondaryShader = RecordSetSecondaryShader;
        dr_thread_state_t* state = DRI_GetTextState();
        const int32_t number = state->number;
        *state = dr_thread_state_t{};
        state->number = number;
        state->text_scale_x = state->text_scale_y = 1.0f;
        g_drawn.clear();
        g_shader_calls.clear();
        g_developer_mode = false;
        for (float& channel : g_color) channel = 1.0f;
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        ScreenManager::Instance().edit_mode = false;
        RegisterUICompPropertyBuilders();
        UICompPropertyRegistry::Build();
    }
    void TearDown() override {
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        ScreenManager::Instance().edit_mode = false;
        UICompPropertyRegistry::Clear();
        ShaderEffectRegistry::Instance().Shutdown();
    }

    // A text box at actual size with the test font, not localized unless asked.
    UICompTextbox* NewTextbox(dr_font_t* with_font = nullptr) {
        UICompTextbox* box = new UICompTextbox;
        box->scale_type = UI_SCALE_ACTUAL_SIZE;
        box->localize = false;
        box->font = with_font ? with_font : latin1_.get();
        return box;
    }

    static int Popups(const std::string& text) {
        int count = 0;
        for (const test_support::RecordedMessage& message : test_support::Messages())
            if (message.text.find(text) != std::string::npos) count++;
        return count;
    }

    test_support::TestEngine engine_;
    dr_graphics_api_t* graphics_ = nullptr;
    test_support::TestFont latin1_{false};
    test_support::TestFont utf8_{true};
};

// Twelve words of five letters: 12 x 30 + 11 spaces of 4 = 404 units on one line; a wrap
// width of 190 takes five words a line (166 units; six would need 200), so three lines.
const char* const kTwelveWords = "abcde abcde abcde abcde abcde abcde abcde abcde abcde abcde abcde abcde";

// ---- Layout

TEST_F(TextboxTest, LayoutMeasuresTheShownText) {
    const float line = test_support::kLineHeight;
    struct Case {
        const char* what;
        const char* text;
        int32_t textbox_width;
        bool fit_inside;
        bool with_font;
        float width, height;
    } cases[] = {
        {"no wrapping: one line as wide as the text", kTwelveWords, 0, false, true, 404, line},
        {"wrap width 190: three lines, as wide as the wrap width", kTwelveWords, 190, false, true, 190, 3 * line},
        {"fit inside: one line at the box width", kTwelveWords, 100, true, true, 100, line},
        {"no text: 16 by 16", "", 0, false, true, 16, 16},
        {"no font: 16 by 16", kTwelveWords, 200, false, false, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompTextbox* box = NewTextbox();
        if (!c.with_font) box->font = nullptr;
        box->textbox_width = c.textbox_width;
        box->fit_inside_textbox = c.fit_inside;
        box->SetText("%s", c.text);
        box->UpdateLayout();
        EXPECT_FLOAT_EQ(c.width, box->width_before_scaling);
        EXPECT_FLOAT_EQ(c.height, box->height_before_scaling);
        EXPECT_FLOAT_EQ(c.width, box->width);
        delete box;
    }
    // The text state is left as components expect it.
    const dr_thread_state_t* state = DRI_GetTextState();
    EXPECT_FLOAT_EQ((float)DRI_TEXT_NO_WRAP, state->text_wrap_width);
    EXPECT_FLOAT_EQ(1.0f, state->text_scale_x);
}

TEST_F(TextboxTest, PlaceholderFontLaysOutNothing) {
    dr_font_t placeholder = *latin1_.get();
    placeholder.name = const_cast<char*>("!NONE");
    UICompTextbox* box = NewTextbox(&placeholder);
    box->SetText("abc");
    box->UpdateLayout();
    EXPECT_FLOAT_EQ(16, box->width_before_scaling);
    EXPECT_FLOAT_EQ(16, box->height_before_scaling);
    delete box;
}

TEST_F(TextboxTest, NullFormatEmptiesTheText) {
    UICompTextbox* box = NewTextbox();
    box->localize = false;
    box->SetText("\xC4pple");
    ASSERT_TRUE(box->non_ascii);
    box->SetText(nullptr);
    EXPECT_TRUE(box->text.IsEmpty());
    EXPECT_STREQ("", box->GetShownText());
    EXPECT_FALSE(box->non_ascii);
    EXPECT_FLOAT_EQ(16, box->width_before_scaling);
    EXPECT_FLOAT_EQ(16, box->height_before_scaling);
    delete box;
}

TEST_F(TextboxTest, LongTextsAreFormattedWhole) {
    UICompTextbox* box = NewTextbox();
    const std::string long_text(5000, 'a');
    box->SetText("%s", long_text.c_str());
    EXPECT_EQ(5000, box->text.Length());
    // Appended parts are cut at 4095 characters; the text before them is kept whole.
    box->AppendText("%s", long_text.c_str());
    EXPECT_EQ(5000 + 4095, box->text.Length());
    UICompTextbox* empty = NewTextbox();
    empty->AppendText("%d apples", 3);
    EXPECT_STREQ("3 apples", empty->text.c_str());
    empty->AppendText(" and %s", "pears");
    EXPECT_STREQ("3 apples and pears", empty->text.c_str());
    delete empty;
    delete box;
}

TEST_F(TextboxTest, SetSizeSetsTheWrapWidthAtLeastTen) {
    struct Case {
        float new_width;
        int32_t textbox_width;
    } cases[] = {{5, 10}, {10, 10}, {250.7f, 250}, {0, 120}, {-3, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.new_width));
        UICompTextbox* box = NewTextbox();
        box->textbox_width = 120;
        box->SetText("abc");
        box->relayout = false;
        box->SetSize(c.new_width, 77);
        EXPECT_EQ(c.textbox_width, box->textbox_width);
        EXPECT_FLOAT_EQ((float)c.textbox_width, box->width_before_scaling);
        EXPECT_STREQ("abc", box->text.c_str());
        EXPECT_TRUE(box->relayout);
        EXPECT_TRUE(box->CanResizeWidth());
        EXPECT_FALSE(box->CanResizeHeight());
        delete box;
    }
}

// ---- Texts with backslashes

TEST_F(TextboxTest, BackslashTextsSurviveSetSizeAndCopies) {
    const char* const texts[] = {"C:\\new\\table", "a\\\\b", "line\\n", "\\"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        UICompTextbox* box = NewTextbox();
        box->SetText("%s", text);
        EXPECT_STREQ(text, box->text.c_str());
        box->SetSize(50, 0);
        box->SetSize(0, 0);
        EXPECT_STREQ(text, box->text.c_str());
        EXPECT_STREQ(text, box->GetShownText());

        UICompTextbox* copy = NewTextbox();
        copy->SetText("old");
        ASSERT_TRUE(copy->CopyValues(box));
        EXPECT_STREQ(text, copy->text.c_str());
        EXPECT_STREQ(text, copy->GetShownText());
        // Copying again (the text now re-applied from a copy of a copy) changes nothing.
        ASSERT_TRUE(box->CopyValues(copy));
        EXPECT_STREQ(text, box->text.c_str());
        delete copy;
        delete box;
    }
}

TEST_F(TextboxTest, EscapesAreResolvedOnlyWhereTextsEnter) {
    struct Case {
        const char* what;
        bool from_file;
        const char* given;
        const char* text;
    } cases[] = {
        {"script and designer text resolves escapes", false, "a\\tb", "a\tb"},
        {"file text is already resolved and kept", true, "a\\tb", "a\\tb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompTextbox* box = NewTextbox();
        const UICompPropertyEntry* entry = UICompPropertyRegistry::Find(UICOMP_TEXTBOX, "textbox.text");
        ASSERT_NE(nullptr, entry);
        if (c.from_file) entry->descriptor->SetFromFileText(box, c.given);
        else entry->descriptor->SetFromString(box, c.given);
        box->Refresh();
        box->SetSize(40, 0);
        EXPECT_STREQ(c.text, box->text.c_str());
        EXPECT_STREQ(c.text, box->GetShownText());
        delete box;
    }
}

// ---- Shown text

TEST_F(TextboxTest, ShownTextConvertsLatin1LettersOnlyForUnlocalizedUtf8Text) {
    struct Case {
        const char* what;
        bool localize, utf8_font, convert;
        const char* text;
        const char* shown;
        bool non_ascii;
        int reports;
    } cases[] = {
        {"all six letters convert", false, true, true, "\xC4\xC5\xD6 \xE4\xE5\xF6", "\xC3\x84\xC3\x85\xC3\x96 \xC3\xA4\xC3\xA5\xC3\xB6",
         true, 0},
        {"other high bytes stay", false, true, true, "caf\xE9 \xE4", "caf\xE9 \xC3\xA4", true, 0},
        {"not while localized; the reference text is reported", true, true, true, "\xE4pple", "\xE4pple", true, 1},
        {"not for a Latin-1 font", false, false, true, "\xE4pple", "\xE4pple", true, 0},
        {"not when switched off", false, true, false, "\xE4pple", "\xE4pple", true, 0},
        {"pure ASCII is left alone", false, true, true, "apple", "apple", false, 0},
        {"localized ASCII is not reported", true, true, true, "apple", "apple", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::ClearMessages();
        UICompTextbox* box = NewTextbox(c.utf8_font ? utf8_.get() : latin1_.get());
        box->name = "label";
        box->localize = c.localize;
        box->convert_latin1_to_utf8 = c.convert;
        box->SetText("%s", c.text);
        EXPECT_STREQ(c.text, box->text.c_str());
        EXPECT_STREQ(c.shown, box->GetShownText());
        EXPECT_EQ(c.non_ascii, box->non_ascii);
        EXPECT_EQ(c.reports, Popups("Non ascii characters in reference text! Do not use them if you localize the string."));
        delete box;
    }
}

TEST_F(TextboxTest, MappedTextStopsSavingDynamicContent) {
    UICompTextbox* box = NewTextbox();
    box->text_is_mapped = true;
    ASSERT_TRUE(box->save_dynamic_content_to_ui_xml);
    box->SetText("menu_start");
    EXPECT_STREQ("menu_start", box->GetShownText());
    EXPECT_FALSE(box->save_dynamic_content_to_ui_xml);
    delete box;
}

TEST_F(TextboxTest, DynamicTextOfALocalizedFileComponentIsReportedToDevelopers) {
    struct Case {
        const char* what;
        bool loaded_from_file, developer, localize, edit_mode, font;
        int reports;
    } cases[] = {
        {"all conditions", true, true, true, false, true, 1},
        {"not loaded from a file", false, true, true, false, true, 0},
        {"not in developer mode", true, false, true, false, true, 0},
        {"not localized", true, true, false, false, true, 0},
        {"in the designer's edit mode", true, true, true, true, true, 0},
        {"without a font", true, true, true, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::ClearMessages();
        g_developer_mode = c.developer;
        ScreenManager::Instance().edit_mode = c.edit_mode;
        UICompTextbox* box = NewTextbox();
        if (!c.font) box->font = nullptr;
        box->name = "score";
        box->loaded_from_file = c.loaded_from_file;
        box->localize = c.localize;
        box->SetText("%d points", 12);
        EXPECT_EQ(c.reports, Popups("Setting dynamic text '12 points' for localizable component '/score'"));
        delete box;
    }
}

// ---- Drawing

TEST_F(TextboxTest, FitInsideScalesDownOnlyTooWideTexts) {
    struct Case {
        const char* what;
        int32_t textbox_width;
        float scale;
    } cases[] = {
        {"twice as wide as the box: half scale", 15, 0.5f},
        {"narrower than the box: scale 1", 60, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_drawn.clear();
        UICompTextbox* box = NewTextbox();
        box->fit_inside_textbox = true;
        box->textbox_width = c.textbox_width;
        box->SetText("abcde");  // 30 units
        box->Draw();
        ASSERT_EQ(1u, g_drawn.size());
        EXPECT_FLOAT_EQ(c.scale, g_drawn[0].scale_x);
        EXPECT_FLOAT_EQ(c.scale, g_drawn[0].scale_y);
        EXPECT_FLOAT_EQ((float)DRI_TEXT_NO_WRAP, g_drawn[0].wrap);
        delete box;
    }
    EXPECT_FLOAT_EQ(1.0f, DRI_GetTextState()->text_scale_x);
}

TEST_F(TextboxTest, AnchorFollowsTheTextAlignment) {
    // The box is 200 wide (wrap width) and one line (12) high.
    struct Case {
        const char* what;
        int32_t align;
        float x, y;
    } cases[] = {
        {"none: top left", 0, 0, 0},
        {"HCENTER: half the width", UI_ALIGN_HCENTER, 100, 0},
        {"RIGHT: the whole width", UI_ALIGN_RIGHT, 200, 0},
        {"RIGHT and HCENTER: one and a half widths", UI_ALIGN_RIGHT | UI_ALIGN_HCENTER, 300, 0},
        {"VCENTER: half the height", UI_ALIGN_VCENTER, 0, 6},
        {"BOTTOM and VCENTER: one and a half heights", UI_ALIGN_BOTTOM | UI_ALIGN_VCENTER, 0, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_drawn.clear();
        UICompTextbox* box = NewTextbox();
        box->textbox_width = 200;
        box->text_align = c.align;
        box->SetText("abc");
        box->Draw();
        ASSERT_EQ(1u, g_drawn.size());
        EXPECT_FLOAT_EQ(c.x, g_drawn[0].x);
        EXPECT_FLOAT_EQ(c.y, g_drawn[0].y);
        EXPECT_EQ(c.align, g_drawn[0].align);
        EXPECT_FLOAT_EQ(200.0f, g_drawn[0].wrap);
        delete box;
    }
    // Alignment and wrapping are reset after drawing.
    EXPECT_EQ(0, DRI_GetTextState()->text_align_flags);
    EXPECT_FLOAT_EQ((float)DRI_TEXT_NO_WRAP, DRI_GetTextState()->text_wrap_width);
}

TEST_F(TextboxTest, ShadowDrawsTheTextWithoutColourRunsFirst) {
    struct Case {
        const char* what;
        float offset_x, offset_y;
        const char* text;
        std::vector<std::string> drawn;
    } cases[] = {
        {"offset 0.0005 draws no shadow", 0.0005f, 0.0f, "abc", {"abc"}},
        {"offset (2, 3) draws a shadow", 2.0f, 3.0f, "abc", {"abc", "abc"}},
        {"colour runs are left out of the shadow", 2.0f, 3.0f, "|#ff0000|red|#ffffff| text",
         {"red text", "|#ff0000|red|#ffffff| text"}},
        {"an unclosed run ends the shadow's text", 2.0f, 3.0f, "ab|#ff00", {"ab", "ab|#ff00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_drawn.clear();
        UICompTextbox* box = NewTextbox();
        box->color[0] = 0.2f;
        box->color[1] = 0.4f;
        box->color[2] = 0.6f;
        box->color[3] = 0.8f;
        box->shadow_alpha = 0.5f;
        box->shadow_offset[0] = c.offset_x;
        box->shadow_offset[1] = c.offset_y;
        box->SetText("%s", c.text);
        box->Draw();
        ASSERT_EQ(c.drawn.size(), g_drawn.size());
        for (size_t i = 0; i < c.drawn.size(); i++) EXPECT_EQ(c.drawn[i], g_drawn[i].text);
        const DrawnText& text = g_drawn.back();
        EXPECT_FLOAT_EQ(0, text.x);
        EXPECT_FLOAT_EQ(0.2f, text.r);
        EXPECT_FLOAT_EQ(0.6f, text.b);
        EXPECT_FLOAT_EQ(0.8f, text.a);
        if (c.drawn.size() == 2) {
            const DrawnText& shadow = g_drawn[0];
            EXPECT_FLOAT_EQ(c.offset_x, shadow.x);
            EXPECT_FLOAT_EQ(c.offset_y, shadow.y);
            EXPECT_FLOAT_EQ(0.0f, shadow.r);
            EXPECT_FLOAT_EQ(0.0f, shadow.g);
            EXPECT_FLOAT_EQ(0.0f, shadow.b);
            EXPECT_FLOAT_EQ(0.4f, shadow.a);
        }
        delete box;
    }
}

TEST_F(TextboxTest, NothingIsDrawnWithoutFontTextOrAlpha) {
    struct Case {
        const char* what;
        bool font;
        const char* text;
        float alpha;
    } cases[] = {{"no font", false, "abc", 1}, {"no text", true, "", 1}, {"alpha 0", true, "abc", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_drawn.clear();
        UICompTextbox* box = NewTextbox();
        if (!c.font) box->font = nullptr;
        box->alpha = c.alpha;
        box->SetText("%s", c.text);
        box->Draw();
        EXPECT_TRUE(g_drawn.empty());
        delete box;
    }
}

TEST_F(TextboxTest, ShaderEffectUsesTheSecondSlotForFontsWithTheirOwnShader) {
    dr_shader_t* effect_shader = reinterpret_cast<dr_shader_t*>(0x1000);
    ShaderEffect* effect = new ShaderEffectUI(nullptr, nullptr);
    effect->name = "glow";
    effect->name_hash = ShaderEffect::HashName(effect->name.c_str());
    ShaderEffectRegistry::Instance().Add(effect);
    effect->shader = effect_shader;  // a stand-in handle: set after Add, which reads real shaders
    dr_font_t distance_font = *latin1_.get();
    distance_font.flags |= DRI_FONT_DISTANCE_FIELD;
    typedef std::vector<std::pair<std::string, dr_shader_t*>> Calls;
    struct Case {
        const char* what;
        dr_font_t* font;
        Calls calls;
    } cases[] = {
        {"plain font: the effect binds, the end resets the first slot", latin1_.get(),
         {{"SetShader", effect_shader}, {"SetShader", nullptr}}},
        {"distance-field font: the effect goes to the second slot", &distance_font,
         {{"SetShader", effect_shader}, {"SetShader", nullptr}, {"SetSecondaryShader", effect_shader},
          {"SetSecondaryShader", nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_shader_calls.clear();
        UICompTextbox* box = NewTextbox(c.font);
        box->shader_effect = effect;
        box->SetText("abc");
        box->Draw();
        EXPECT_EQ(c.calls, g_shader_calls);
        delete box;
    }
}

// ---- Copies, clones and properties

TEST_F(TextboxTest, CopyTakesLayoutValuesButNotJustifyMappingOrConversion) {
    UICompTextbox* source = NewTextbox(utf8_.get());
    source->textbox_width = 150;
    source->text_align = UI_ALIGN_HCENTER;
    source->shadow_offset[0] = 1.5f;
    source->shadow_offset[1] = 2.5f;
    source->shadow_alpha = 0.3f;
    source->fit_inside_textbox = true;
    source->text_horizontal_spacing = 1.0f;
    source->text_vertical_spacing = 2.0f;
    source->text_justify = true;
    source->convert_latin1_to_utf8 = true;
    source->SetText("hello");
    source->text_is_mapped = true;

    UICompTextbox* copy = NewTextbox();
    ASSERT_TRUE(copy->CopyValues(source));
    EXPECT_EQ(utf8_.get(), copy->font);
    EXPECT_STREQ("hello", copy->text.c_str());
    EXPECT_EQ(150, copy->textbox_width);
    EXPECT_EQ(UI_ALIGN_HCENTER, copy->text_align);
    EXPECT_FLOAT_EQ(1.5f, copy->shadow_offset[0]);
    EXPECT_FLOAT_EQ(2.5f, copy->shadow_offset[1]);
    EXPECT_FLOAT_EQ(0.3f, copy->shadow_alpha);
    EXPECT_TRUE(copy->fit_inside_textbox);
    EXPECT_FLOAT_EQ(1.0f, copy->text_horizontal_spacing);
    EXPECT_FLOAT_EQ(2.0f, copy->text_vertical_spacing);
    EXPECT_FALSE(copy->text_justify);
    EXPECT_FALSE(copy->text_is_mapped);
    EXPECT_FALSE(copy->convert_latin1_to_utf8);
    EXPECT_FLOAT_EQ(150, copy->width_before_scaling);

    // A template without text empties the copy's text.
    UICompTextbox* blank = NewTextbox();
    ASSERT_TRUE(copy->CopyValues(blank));
    EXPECT_TRUE(copy->text.IsEmpty());
    EXPECT_STREQ("", copy->GetShownText());
    delete blank;
    delete copy;
    delete source;
}

TEST_F(TextboxTest, CloneIsATextboxWithTheSourcesValues) {
    UICompTextbox* holder = NewTextbox();
    UICompTextbox* source = NewTextbox();
    source->name = "title";
    source->textbox_width = 90;
    source->SetText("abc");
    source->SetParent(holder);
    UIComp* clone = source->Clone("title_copy");
    ASSERT_NE(nullptr, clone);
    ASSERT_EQ(UICOMP_TEXTBOX, clone->type);
    UICompTextbox* box = static_cast<UICompTextbox*>(clone);
    EXPECT_STREQ("title_copy", box->name.c_str());
    EXPECT_STREQ("abc", box->text.c_str());
    EXPECT_EQ(90, box->textbox_width);
    EXPECT_FALSE(box->interactive);
    EXPECT_FALSE(box->active);
    // The clone sits beside its source.
    EXPECT_EQ(holder, box->parent);
    EXPECT_EQ(2, holder->children.Count());
    box->SetParent(nullptr);
    source->SetParent(nullptr);
    delete clone;
    delete source;
    delete holder;
}

TEST_F(TextboxTest, PropertiesFollowTheCommonOnes) {
    const int32_t S = UIVALUE_SAVED, R = UIVALUE_NEEDS_REFRESH;
    struct Row {
        const char* name;
        int32_t kind;
        int32_t flags;
    } rows[] = {
        {"textbox.font", UIVALUE_KIND_FONT, S},
        {"textbox.convert_latin1_to_utf8", UIVALUE_KIND_BOOLEAN, S},
        {"textbox.fit_inside_textbox", UIVALUE_KIND_BOOLEAN, S},
        {"textbox.textbox_width", UIVALUE_KIND_INTEGER, S},
        {"textbox.text_horizontal_spacing", UIVALUE_KIND_FLOAT, S | R},
        {"textbox.text_vertical_spacing", UIVALUE_KIND_FLOAT, S | R},
        {"textbox.text", UIVALUE_KIND_STRING, S | R | UIVALUE_DYNAMIC},
        {"textbox.text_is_mapped", UIVALUE_KIND_BOOLEAN, S | R},
        {"textbox.text_align", UIVALUE_KIND_FLAGS, S},
        {"textbox.text_justify", UIVALUE_KIND_BOOLEAN, S},
        {"textbox.shadow_alpha", UIVALUE_KIND_FLOAT, S},
        {"textbox.shadow_offset", UIVALUE_KIND_FLOAT2, S},
    };
    const UICompPropertyList* list = UICompPropertyRegistry::GetList(UICOMP_TEXTBOX);
    ASSERT_NE(nullptr, list);
    const int count = (int)(sizeof rows / sizeof rows[0]);
    ASSERT_EQ(61 + count, list->count);
    for (int i = 0; i < count; i++) {
        const UICompPropertyEntry& entry = list->items[61 + i];
        EXPECT_STREQ(rows[i].name, entry.name);
        EXPECT_EQ(rows[i].kind, entry.descriptor->kind) << rows[i].name;
        EXPECT_EQ(rows[i].flags, entry.descriptor->flags) << rows[i].name;
    }
    UICompTextbox* box = NewTextbox();
    box->name = "label";
    box->SetPropertyValueFromString("textbox.text_align", "HCENTER,RIGHT");
    EXPECT_EQ(UI_ALIGN_HCENTER | UI_ALIGN_RIGHT, box->text_align);
    EXPECT_STREQ("RIGHT,HCENTER", box->GetPropertyValueAsString("textbox.text_align").c_str());
    box->SetPropertyValueFromString("textbox.shadow_offset", "1.5,-2");
    EXPECT_STREQ("1.5,-2", box->GetPropertyValueAsString("textbox.shadow_offset").c_str());
    delete box;
}

// ---- UI files

// The whole services table with the recording graphics and memory files, the scripting and the
// screen manager started with a template file of one text box template.
class TextboxFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        services_.StartScreenManager(
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
            "<root><array id=\"COMPONENTS\">"
            "<node name=\"DefaultTextbox\" type=\"TEXTBOX\" />"
            "<node name=\"PathLabel\" type=\"TEXTBOX\" textbox.text=\"D:\\\\saves\\\\n1\" />"
            "</array></root>\n");
        test_support::ClearMessages();
    }
    void TearDown() override { services_.Stop(); }

    ui_test::UIServices services_;
};

TEST_F(TextboxFileTest, BackslashTextsRoundTripThroughResizingAndSaving) {
    struct Case {
        const char* what;
        const char* attribute;  // as written in the file
        const char* text;       // as the component holds it
    } cases[] = {
        {"a path", "C:\\\\new\\\\table", "C:\\new\\table"},
        {"a backslash before n", "line\\\\n", "line\\n"},
        {"a real line break", "two\\nlines", "two\nlines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = std::string("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                                             "<root><array id=\"COMPONENTS\"><node name=\"label\" type=\"TEXTBOX\" "
                                             "textbox.text=\"") +
                                 c.attribute + "\" /></array></root>\n";
        UISet set("ui/paths.xml");
        ASSERT_TRUE(set.LoadFromMemory(file.c_str()));
        UICompTextbox* label = static_cast<UICompTextbox*>(set.FindComponent("label"));
        ASSERT_NE(nullptr, label);
        EXPECT_STREQ(c.text, label->text.c_str());
        label->SetSize(120, 0);
        label->Refresh();
        EXPECT_STREQ(c.text, label->text.c_str());
        const std::string written = set.WriteXml().c_str();
        EXPECT_NE(std::string::npos, written.find(std::string("textbox.text=\"") + c.attribute + "\""));
    }
}

TEST_F(TextboxFileTest, ATemplatesBackslashTextReachesItsCopiesUnchanged) {
    UISet set("ui/copies.xml");
    ASSERT_TRUE(set.LoadFromMemory("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                                   "<root><array id=\"COMPONENTS\">"
                                   "<node name=\"a\" type=\"TEXTBOX\" inherit=\"PathLabel\" />"
                                   "</array></root>\n"));
    UICompTextbox* copy = static_cast<UICompTextbox*>(set.FindComponent("a"));
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("D:\\saves\\n1", copy->text.c_str());
    copy->ApplyTemplate("PathLabel");
    EXPECT_STREQ("D:\\saves\\n1", copy->text.c_str());
    EXPECT_STREQ("D:\\saves\\n1", copy->GetShownText());
}

}  // namespace ui_comp_textbox_test
