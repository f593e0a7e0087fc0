// The button component against a small bitmap fake and the engine's own text layout with a
// hand-built font: the sizing rules, the fitted and dynamic text scales, the blending of the
// looks, what a draw puts on screen in each state, the property list, texts kept as given
// through re-application and copies, and the bitmap references of the resource states.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/threading.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "tests/engine/graphics/fonts/test_font.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace ui_comp_button_test {

// ---- Fakes: bitmaps by name with reference counts, and what a draw puts down.

struct NamedBitmap {
    dr_bitmap_t record{};
    std::string name;
};
std::map<std::string, NamedBitmap*> g_bitmaps;
std::vector<std::pair<std::string, int>> g_loads;
int g_increases = 0;

struct Drawn {
    std::string what;  // bitmap name, or "text:" and the text
    float x, y, scale;
    float r, g, b, a;
};
std::vector<Drawn> g_drawn;
float g_color[4] = {1, 1, 1, 1};

dr_bitmap_t* LoadBitmap(const char* name, int cache_mode) {
    g_loads.push_back({name ? name : "", cache_mode});
    auto found = g_bitmaps.find(name ? name : "");
    if (found == g_bitmaps.end()) return nullptr;
    if (cache_mode != 0) found->second->record.references++;
    return &found->second->record;
}
void ReleaseBitmap(dr_bitmap_t* bitmap) {
    if (bitmap && bitmap->references > 0) bitmap->references--;
}
void IncreaseReferences(dr_bitmap_t* bitmap, const int* amount) {
    g_increases++;
    bitmap->references = (int16_t)(bitmap->references + *amount);
}
void DrawBitmapRS(dr_bitmap_t* bitmap, const float* x, const float* y, const float*, const float* scale) {
    g_drawn.push_back({bitmap->name, *x, *y, *scale, g_color[0], g_color[1], g_color[2], g_color[3]});
}
void DrawBitmapQuad(dr_bitmap_t* bitmap, const dr_batch_vertex_t* quad) {
    g_drawn.push_back({std::string("quad:") + bitmap->name, quad[0].x, quad[0].y, quad[3].x - quad[0].x, g_color[0],
                       g_color[1], g_color[2], g_color[3]});
}
float DrawText(dr_font_t*, const float* x, const float* y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = test_support::FormatMessage(format, args);
    va_end(args);
    g_drawn.push_back({"text:" + text, *x, *y, DRI_GetTextState()->text_scale_x, g_color[0], g_color[1], g_color[2],
                       g_color[3]});
    return 0.0f;
}
void SetColor(const float* r, const float* g, const float* b) {
    g_color[0] = *r, g_color[1] = *g, g_color[2] = *b;
}
void SetAlpha(const float* a) { g_color[3] = *a; }
dr_color_t GetColor() { return dr_color_t{g_color[0], g_color[1], g_color[2], g_color[3]}; }
float GetDepth() { return 0.5f; }
void Ignore(int) {}
void IgnoreShader(dr_shader_t*) {}

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        graphics_ = engine_.Fake(&dr_api_t::graphics);
        DRI_FillTextSlots(graphics_);
        graphics_->DR_Graphics_LoadBitmap = LoadBitmap;
        graphics_->DR_Graphics_ReleaseBitmap = ReleaseBitmap;
        graphics_->DR_Graphics_IncreaseBitmapReferenceCount = IncreaseReferences;
        graphics_->DR_Graphics_DrawBitmapRS = DrawBitmapRS;
        graphics_->DR_Graphics_DrawBitmapQuad = DrawBitmapQuad;
        graphics_->DR_Graphics_DrawText = DrawText;
        graphics_->DR_Graphics_SetColor = SetColor;
        graphics_->DR_Graphics_SetAlpha = SetAlpha;
        graphics_->DR_Graphics_GetColor = GetColor;
        graphics_->DR_Graphics_GetDepthDefault = GetDepth;
        graphics_->DR_Graphics_SetBlend = Ignore;
        graphics_->DR_Graphics_SetFilterMode = Ignore;
        graphics_->DR_Graphics_SetShader = IgnoreShader;
        dr_thread_state_t* state = DRI_GetTextState();
        const int32_t number = state->number;
        *state = dr_thread_state_t{};
        state->number = number;
        state->text_scale_x = state->text_scale_y = 1.0f;
        g_loads.clear();
        g_drawn.clear();
        g_increases = 0;
        for (float& channel : g_color) channel = 1.0f;
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        ScreenManager::Instance().edit_mode = false;
        RegisterUICompPropertyBuilders();
        UICompPropertyRegistry::Build();
    }
    void TearDown() override {
        UICompPropertyRegistry::Clear();
        for (auto& entry : g_bitmaps) delete entry.second;
        g_bitmaps.clear();
    }

    static dr_bitmap_t* Bitmap(const char* name, int width, int height, int references = 0) {
        NamedBitmap*& slot = g_bitmaps[name];
        if (!slot) slot = new NamedBitmap;
        slot->name = name;
        slot->record.name = const_cast<char*>(slot->name.c_str());
        slot->record.width = width;
        slot->record.height = height;
        slot->record.references = (int16_t)references;
        return &slot->record;
    }

    // A button at actual size with the test font, not localized.
    UICompButton* NewButton() {
        UICompButton* button = new UICompButton;
        button->scale_type = UI_SCALE_ACTUAL_SIZE;
        button->localize = false;
        button->font = font_.get();
        return button;
    }

    test_support::TestEngine engine_;
    dr_graphics_api_t* graphics_ = nullptr;
    test_support::TestFont font_{false};
};

// Letters are 6 units wide and lines 12 high: "ok" measures 12 x 12.

TEST_F(ButtonTest, SizingRules) {
    struct Case {
        const char* what;
        const char* text;  // null: no text
        const char* idle;  // idle bitmap: "big" 64 x 32, "!NONE", "flat" 0 wide
        const char* icon;  // "icon" 80 x 16, "tall" 20 x 48
        int32_t draw_mode, margin, ninepatch_width, ninepatch_height;
        bool follow_text;
        float width, height;
        int32_t written_width, written_height;
    } cases[] = {
        {"text alone: text plus 20 a side", "ok", nullptr, nullptr, UI_BUTTON_FIXED_SIZE, 0, 0, 0, false, 52, 52, 0, 0},
        {"idle bitmap: its size, whatever the text", "a long long long text", "big", nullptr, UI_BUTTON_FIXED_SIZE, 0,
         0, 0, false, 64, 32, 0, 0},
        {"icon raises each side", nullptr, "big", "icon", UI_BUTTON_FIXED_SIZE, 0, 0, 0, false, 80, 32, 0, 0},
        {"icon alone", nullptr, nullptr, "tall", UI_BUTTON_FIXED_SIZE, 0, 0, 0, false, 20, 48, 0, 0},
        {"text over a tall icon", "ok", nullptr, "tall", UI_BUTTON_FIXED_SIZE, 0, 0, 0, false, 52, 52, 0, 0},
        {"nothing at all", nullptr, nullptr, nullptr, UI_BUTTON_FIXED_SIZE, 0, 0, 0, false, 0, 0, 0, 0},
        {"a '!' bitmap does not size", "ok", "!NONE", nullptr, UI_BUTTON_FIXED_SIZE, 0, 0, 0, false, 52, 52, 0, 0},
        {"a 0-wide bitmap does not size", "ok", "flat", nullptr, UI_BUTTON_FIXED_SIZE, 0, 0, 0, false, 52, 52, 0, 0},
        {"nine-patch: at least twice the margin, written back", nullptr, "big", nullptr, UI_BUTTON_NINEPATCH, 12, 10,
         100, false, 24, 100, 24, 100},
        {"nine-patch width follows the text", "ok", "big", nullptr, UI_BUTTON_NINEPATCH, 0, 300, 40, true, 52, 40, 52,
         40},
        {"nine-patch ignores the icon", nullptr, nullptr, "icon", UI_BUTTON_NINEPATCH, 0, 30, 10, false, 30, 10, 30,
         10},
        {"nine-patch without idle bitmap grows round the text", "ok", nullptr, nullptr, UI_BUTTON_NINEPATCH, 0, 30, 10,
         false, 52, 52, 30, 10},
        // The margins a UI file can give: its integers are held within the int range.
        {"nine-patch margin at the int range's top: sizes held there", nullptr, "big", nullptr, UI_BUTTON_NINEPATCH,
         INT32_MAX, 10, 100, false, 2147483648.0f, 2147483648.0f, INT32_MAX, INT32_MAX},
        {"nine-patch margin at the int range's bottom: sizes kept", nullptr, "big", nullptr, UI_BUTTON_NINEPATCH,
         INT32_MIN, 10, 100, false, 10, 100, 10, 100},
    };
    Bitmap("big", 64, 32);
    Bitmap("!NONE", 64, 32);
    Bitmap("flat", 0, 32);
    Bitmap("icon", 80, 16);
    Bitmap("tall", 20, 48);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompButton* button = NewButton();
        button->button_draw_mode = c.draw_mode;
        button->ninepatch_margin = c.margin;
        button->ninepatch_width = c.ninepatch_width;
        button->ninepatch_height = c.ninepatch_height;
        button->adjust_ninepatch_width_based_on_text_length = c.follow_text;
        if (c.idle) button->bm_idle = &g_bitmaps[c.idle]->record;
        if (c.icon) button->bm_icon = &g_bitmaps[c.icon]->record;
        if (c.text) button->SetText("%s", c.text);
        button->UpdateLayout();
        EXPECT_FLOAT_EQ(c.width, button->width_before_scaling);
        EXPECT_FLOAT_EQ(c.height, button->height_before_scaling);
        EXPECT_FLOAT_EQ(c.width, button->width);
        if (c.draw_mode == UI_BUTTON_NINEPATCH) {
            EXPECT_EQ(c.written_width, button->ninepatch_width);
            EXPECT_EQ(c.written_height, button->ninepatch_height);
        }
        delete button;
    }
}

TEST_F(ButtonTest, NullTextKeepsTheSizeUntilTheNextLayout) {
    UICompButton* button = NewButton();
    button->SetText("ok");
    ASSERT_FLOAT_EQ(52, button->width);
    button->SetText(nullptr);
    EXPECT_EQ(nullptr, button->text.text);
    EXPECT_EQ(nullptr, button->GetShownText());
    EXPECT_FLOAT_EQ(52, button->width);
    button->UpdateLayout();
    EXPECT_FLOAT_EQ(0, button->width);
    delete button;
}

TEST_F(ButtonTest, SetSizeOnlyInNinePatchMode) {
    UICompButton* button = NewButton();
    button->ninepatch_width = 30;
    button->SetSize(120.7f, 44.2f);
    EXPECT_FALSE(button->CanResizeWidth());
    EXPECT_EQ(30, button->ninepatch_width);
    button->button_draw_mode = UI_BUTTON_NINEPATCH;
    EXPECT_TRUE(button->CanResizeWidth() && button->CanResizeHeight());
    button->SetSize(120.7f, 0.0f);
    EXPECT_EQ(120, button->ninepatch_width);
    EXPECT_EQ(0, button->ninepatch_height);
    EXPECT_FLOAT_EQ(120, button->width);
    delete button;
}

// A 70-wide idle bitmap leaves 30 units inside the paddings for a 60-unit text: the text is
// drawn at half size whether the fit is made at draw time or by the dynamic text scale, and a
// dynamic scale held at 0.75 leaves the rest to the draw-time fit.
TEST_F(ButtonTest, TextFitsThePaddedWidth) {
    struct Case {
        const char* what;
        float textbox_width, lower, upper;
        float dynamic, drawn;
    } cases[] = {
        {"fit at draw time", 0, 1, 1, 1.0f, 0.5f},
        {"dynamic scale", 2, 0.5f, 1, 0.5f, 0.5f},
        {"dynamic scale held at its lower bound", 2, 0.75f, 1, 0.75f, 0.5f},
        {"upper bound caps a growing scale", 2, 0.1f, 0.25f, 0.25f, 0.25f},
    };
    Bitmap("wide", 70, 20);
    Bitmap("narrow", 30, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompButton* button = NewButton();
        button->bm_idle = &g_bitmaps["wide"]->record;
        button->textbox_width = c.textbox_width;
        button->dynamic_text_scale_limits[0] = c.lower;
        button->dynamic_text_scale_limits[1] = c.upper;
        button->SetText("abcdefghij");
        EXPECT_FLOAT_EQ(c.dynamic, button->dynamic_text_scale);
        EXPECT_FLOAT_EQ(c.drawn, button->GetStateTextScale());
        g_drawn.clear();
        button->Draw();
        ASSERT_EQ(2u, g_drawn.size());
        EXPECT_EQ("text:abcdefghij", g_drawn[1].what);
        EXPECT_FLOAT_EQ(c.drawn, g_drawn[1].scale);
        delete button;
    }
    EXPECT_FLOAT_EQ(1.0f, DRI_GetTextState()->text_scale_x);

    // A bitmap narrower than both paddings (30 < 40) leaves no room: scale 0, never negative.
    UICompButton* narrow = NewButton();
    narrow->bm_idle = &g_bitmaps["narrow"]->record;
    narrow->SetText("abcdefghij");
    EXPECT_FLOAT_EQ(0.0f, narrow->GetStateTextScale());
    delete narrow;
}

TEST_F(ButtonTest, LooksMixByHoverThenPress) {
    struct Case {
        const char* what;
        bool active;
        float hover, press;
        float expected;
    } cases[] = {
        {"idle", true, 0, 0, 1.0f},
        {"disabled", false, 0, 0, 0.5f},
        {"half over", true, 0.5f, 0, 1.5f},
        {"fully over", true, 1, 0, 2.0f},
        {"pressed without hover changes nothing", true, 0, 1, 1.0f},
        {"over, half pressed", true, 1, 0.5f, 3.0f},
        {"over and pressed", true, 1, 1, 4.0f},
        {"disabled and half over", false, 0.5f, 0, 1.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompButton button;
        button.active = c.active;
        button.hover_value = c.hover;
        button.press_value = c.press;
        EXPECT_FLOAT_EQ(c.expected, button.BlendState(1.0f, 2.0f, 4.0f, 0.5f));
    }
}

TEST_F(ButtonTest, DrawInEachState) {
    Bitmap("idle", 64, 32);
    Bitmap("over", 64, 32);
    Bitmap("pressed", 64, 32);
    Bitmap("disabled", 64, 32);
    Bitmap("icon", 16, 16);
    struct Case {
        const char* what;
        bool active, with_disabled_bitmap, content_first;
        float hover, press, bitmap_alpha;
        std::vector<std::string> drawn;
        float text_red;  // text colour: idle 1, over 0.5, pressed 0.25, disabled 0
    } cases[] = {
        {"idle", true, true, false, 0, 0, 1, {"idle", "icon", "text:ok"}, 1.0f},
        {"over", true, true, false, 1, 0, 1, {"idle", "over", "icon", "text:ok"}, 0.5f},
        {"pressed", true, true, false, 1, 1, 1, {"idle", "over", "pressed", "icon", "text:ok"}, 0.25f},
        {"pressed with the hover gone", true, true, false, 0, 1, 1, {"idle", "icon", "text:ok"}, 1.0f},
        {"disabled", false, true, false, 0, 0, 1, {"disabled", "icon", "text:ok"}, 0.0f},
        {"disabled without its bitmap", false, false, false, 0, 0, 1, {"icon", "text:ok"}, 0.0f},
        {"bitmap alpha 0 draws nothing", true, true, false, 0, 0, 0, {}, 1.0f},
        {"bitmap alpha 0 with the content first", true, true, true, 0, 0, 0, {"icon", "text:ok"}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompButton* button = NewButton();
        button->bm_idle = &g_bitmaps["idle"]->record;
        button->bm_over = &g_bitmaps["over"]->record;
        button->bm_pressed = &g_bitmaps["pressed"]->record;
        if (c.with_disabled_bitmap) button->bm_disabled = &g_bitmaps["disabled"]->record;
        button->bm_icon = &g_bitmaps["icon"]->record;
        button->text_color_idle[0] = 1.0f;
        button->text_color_over[0] = 0.5f;
        button->text_color_pressed[0] = 0.25f;
        button->text_color_disabled[0] = 0.0f;
        button->bitmap_color_idle[3] = c.bitmap_alpha;
        button->draw_content_first = c.content_first;
        button->active = c.active;
        button->hover_value = c.hover;
        button->press_value = c.press;
        button->SetText("ok");
        g_drawn.clear();
        button->Draw();
        std::vector<std::string> drawn;
        for (const Drawn& d : g_drawn) drawn.push_back(d.what);
        EXPECT_EQ(c.drawn, drawn);
        for (const Drawn& d : g_drawn) {
            if (d.what == "text:ok") {
                EXPECT_FLOAT_EQ(c.text_red, d.r);
            }
            if (d.what == "idle") {
                EXPECT_FLOAT_EQ(32, d.x);
                EXPECT_FLOAT_EQ(16, d.y);
            }
        }
        delete button;
    }
}

TEST_F(ButtonTest, NinePatchStateBitmapShrinksAboutItsCentre) {
    Bitmap("frame", 32, 32);
    UICompButton* button = NewButton();
    button->button_draw_mode = UI_BUTTON_NINEPATCH;
    button->ninepatch_width = 100;
    button->ninepatch_height = 40;
    button->ninepatch_margin = 8;
    button->scale_idle = 0.5f;
    button->bm_idle = &g_bitmaps["frame"]->record;
    button->UpdateLayout();
    button->Draw();
    ASSERT_EQ(9u, g_drawn.size());
    // The top-left patch starts a quarter in; the top-right patch ends at 25 + 50.
    EXPECT_FLOAT_EQ(25, g_drawn[0].x);
    EXPECT_FLOAT_EQ(10, g_drawn[0].y);
    EXPECT_FLOAT_EQ(75 - 8, g_drawn[2].x);
    delete button;
}

TEST_F(ButtonTest, PropertyListInOrderWithKindsAndFlags) {
    const UICompPropertyList* list = UICompPropertyRegistry::GetList(UICOMP_BUTTON);
    ASSERT_NE(nullptr, list);
    const char* const names[] = {
        "button.font", "button.text", "button.text_shader_effect", "button.textbox_width",
        "button.text_color_idle", "button.text_color_over", "button.text_color_pressed",
        "button.text_color_disabled", "button.bitmap_color_idle", "button.bitmap_color_over",
        "button.bitmap_color_pressed", "button.bitmap_color_disabled", "button.scale_idle", "button.scale_over",
        "button.scale_pressed", "button.scale_disabled", "button.text_scale_idle", "button.text_scale_over",
        "button.text_scale_pressed", "button.text_scale_disabled", "button.dynamic_text_scale_limits",
        "button.text_offset", "button.text_align", "button.icon_shader_effect", "button.bm_icon",
        "button.bm_icon_disabled", "button.icon_color", "button.icon_offset", "button.icon_scale", "button.bm_idle",
        "button.bm_over", "button.bm_pressed", "button.bm_disabled", "button.draw_mode", "button.ninepatch_width",
        "button.ninepatch_height", "button.ninepatch_margin", "button.adjust_ninepatch_width_based_on_text_length",
        "button.text_padding_horizontal", "button.text_padding_vertical", "button.draw_content_first"};
    const int count = (int)(sizeof names / sizeof names[0]);
    ASSERT_GE(list->Count(), count);
    const int first = list->Count() - count;
    for (int i = 0; i < count; i++) {
        EXPECT_STREQ(names[i], (*list)[first + i].name) << i;
        EXPECT_TRUE((*list)[first + i].descriptor->flags & UIVALUE_SAVED) << names[i];
    }
    struct Kind {
        const char* name;
        int32_t kind, flags;
    } kinds[] = {
        {"button.font", UIVALUE_KIND_FONT, UIVALUE_SAVED},
        {"button.text", UIVALUE_KIND_STRING, UIVALUE_SAVED | UIVALUE_NEEDS_REFRESH | UIVALUE_DYNAMIC},
        {"button.text_shader_effect", UIVALUE_KIND_SHADEREFFECT, UIVALUE_SAVED},
        {"button.textbox_width", UIVALUE_KIND_FLOAT, UIVALUE_SAVED},
        {"button.text_color_over", UIVALUE_KIND_COLOR, UIVALUE_SAVED},
        {"button.dynamic_text_scale_limits", UIVALUE_KIND_FLOAT2, UIVALUE_SAVED},
        {"button.text_align", UIVALUE_KIND_FLAGS, UIVALUE_SAVED},
        {"button.bm_icon", UIVALUE_KIND_BITMAP, UIVALUE_SAVED | UIVALUE_DYNAMIC},
        {"button.bm_idle", UIVALUE_KIND_BITMAP, UIVALUE_SAVED | UIVALUE_NEEDS_REFRESH},
        {"button.draw_mode", UIVALUE_KIND_ENUMERATION, UIVALUE_SAVED},
        {"button.ninepatch_width", UIVALUE_KIND_INTEGER, UIVALUE_SAVED | UIVALUE_NEEDS_REFRESH},
        {"button.draw_content_first", UIVALUE_KIND_BOOLEAN, UIVALUE_SAVED},
    };
    for (const Kind& k : kinds) {
        const UICompPropertyEntry* entry = UICompPropertyRegistry::Find(UICOMP_BUTTON, k.name);
        ASSERT_NE(nullptr, entry) << k.name;
        EXPECT_EQ(k.kind, entry->descriptor->kind) << k.name;
        EXPECT_EQ(k.flags, entry->descriptor->flags) << k.name;
    }
    UICompButton button;
    EXPECT_EQ("VCENTER,HCENTER", std::string(button.GetPropertyValueAsString("button.text_align").c_str()));
    EXPECT_EQ("FIXED_SIZE", std::string(button.GetPropertyValueAsString("button.draw_mode").c_str()));
    EXPECT_EQ("20", std::string(button.GetPropertyValueAsString("button.text_padding_vertical").c_str()));
}

// A backslash in a text is resolved once where the text enters as typed; after that the text
// is applied again, copied and cloned as it stands.
TEST_F(ButtonTest, BackslashSurvivesReapplication) {
    UICompButton* button = NewButton();
    button->SetPropertyValueFromString("button.text", "C:\\\\games\\\\save");
    ASSERT_EQ(std::string("C:\\games\\save"), button->text.c_str());
    button->Refresh();
    struct Step {
        const char* what;
        std::string text;
    };
    std::vector<Step> steps;
    button->SetText("%s", button->text.c_str());
    steps.push_back({"SetText again", button->text.c_str()});
    UICompButton* copy = NewButton();
    ASSERT_TRUE(copy->CopyValues(button));
    steps.push_back({"copied", copy->text.c_str()});
    ASSERT_TRUE(copy->CopyValues(copy));
    steps.push_back({"copied into itself", copy->text.c_str()});
    UIComp* clone = button->Clone("clone");
    steps.push_back({"cloned", static_cast<UICompButton*>(clone)->text.c_str()});
    steps.push_back({"shown", button->GetShownText()});
    for (const Step& step : steps) EXPECT_EQ(std::string("C:\\games\\save"), step.text) << step.what;
    delete clone;
    delete copy;
    delete button;
}

TEST_F(ButtonTest, CopyKeepsTheOwnTextWhenTheTemplateHasNone) {
    UICompButton* template_button = NewButton();
    template_button->scale_over = 1.5f;
    template_button->ninepatch_margin = 6;
    UICompButton* button = NewButton();
    button->SetText("mine");
    ASSERT_TRUE(button->CopyValues(template_button));
    EXPECT_STREQ("mine", button->text.c_str());
    EXPECT_FLOAT_EQ(1.5f, button->scale_over);
    EXPECT_EQ(6, button->ninepatch_margin);
    delete button;
    delete template_button;
}

// Each set bitmap takes one reference on load; one already shared by more than 4 only has its
// count raised; the release gives every reference back.
TEST_F(ButtonTest, ResourceStatesTakeAndGiveBackOneReferenceEach) {
    UICompButton* button = NewButton();
    button->bm_idle = Bitmap("idle", 64, 32, 0);
    button->bm_over = Bitmap("over", 64, 32, 4);
    button->bm_pressed = Bitmap("pressed", 64, 32, 5);
    button->bm_icon_disabled = Bitmap("!NONE", 1, 1, 9);
    ScreenManager::Instance().bitmap_cache_mode = 4;
    button->ChangeResourceState(UI_RESOURCES_ACQUIRE);
    struct Count {
        const char* name;
        int after_acquire;
    } counts[] = {{"idle", 1}, {"over", 5}, {"pressed", 6}, {"!NONE", 10}};
    for (const Count& c : counts) EXPECT_EQ(c.after_acquire, g_bitmaps[c.name]->record.references) << c.name;
    EXPECT_EQ(2, g_increases);
    ASSERT_EQ(2u, g_loads.size());
    EXPECT_EQ((std::pair<std::string, int>{"idle", 4}), g_loads[0]);
    EXPECT_EQ((std::pair<std::string, int>{"over", 4}), g_loads[1]);
    EXPECT_FLOAT_EQ(64, button->width);  // laid out after the acquire
    button->ChangeResourceState(UI_RESOURCES_RELEASE);
    const int initial[] = {0, 4, 5, 9};
    for (int i = 0; i < 4; i++) EXPECT_EQ(initial[i], g_bitmaps[counts[i].name]->record.references) << counts[i].name;
    // Other modes do nothing.
    button->ChangeResourceState(1);
    EXPECT_EQ(0, g_bitmaps["idle"]->record.references);
    delete button;
}

}  // namespace ui_comp_button_test
