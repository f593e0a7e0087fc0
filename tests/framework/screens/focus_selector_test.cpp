// The focus selector frames and the manager's focus highlight, against the recording graphics
// with bitmap drawing and lines noted: the pass a frame is drawn in around its component, what
// the plain frame draws for each kind, exchanging the selector, and the fade after the cursor
// has left.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/ui_comp_selector.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recording_graphics.h"

namespace focus_selector_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

const char* const kTemplates = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";

using Lines = std::vector<std::string>;

Lines& Log() {
    static Lines log;
    return log;
}

// Fake bitmaps by name; the corner picture's texture is switched per case.
struct FakeBitmap {
    explicit FakeBitmap(const char* bitmap_name, int w = 32, int h = 16) : text(bitmap_name) {
        record.name = const_cast<char*>(text.c_str());
        record.width = w;
        record.height = h;
        record.has_texture = 1;
    }
    std::string text;
    dr_bitmap_t record{};
};
std::map<std::string, FakeBitmap*> g_bitmaps;
int g_releases = 0;

dr_bitmap_t* GetBitmap(const char* name) {
    auto found = g_bitmaps.find(name ? name : "");
    return found == g_bitmaps.end() ? nullptr : &found->second->record;
}
void ReleaseBitmap(dr_bitmap_t*) { g_releases++; }

// "name" with "+" when drawn additively, the position (moved by the world transform, which
// the components keep at the identity) and the angle, scale and alpha.
void DrawBitmapRS(dr_bitmap_t* bitmap, const float* x, const float* y, const float* angle, const float* scale) {
    const dr_recording_graphics_state_t* state = DRI_GetRecordingGraphicsState();
    const dr_matrix4_t& world = state->world[state->world_top];
    char line[160];
    snprintf(line, sizeof(line), "%s%s %.2f,%.2f a%.2f s%.3f alpha%.2f", bitmap->name,
             state->blend == UI_BLEND_ADDITIVE ? "+" : "", *x + world.m[3], *y + world.m[7], *angle, *scale,
             state->color.a);
    Log().push_back(line);
}
void DrawLine(const float* x0, const float* y0, const float* x1, const float* y1) {
    char line[96];
    snprintf(line, sizeof(line), "line %.0f,%.0f-%.0f,%.0f", *x0, *y0, *x1, *y1);
    Log().push_back(line);
}

// A component that notes its draw.
class NotedComp : public UIComp {
public:
    explicit NotedComp(int32_t kind) { type = kind; }
    void Draw() override { Log().push_back("component"); }
};

// Notes every call the manager makes.
class RecordingSelector : public UICompSelector {
public:
    explicit RecordingSelector(const char* selector_name) : UICompSelector(selector_name) {}
    ~RecordingSelector() override { Log().push_back(name.c_str() + std::string(" deleted")); }
    void OnInstalled() override {
        const bool installed = ScreenManager::Instance().selector == this;
        Log().push_back(name.c_str() + std::string(installed ? " installed" : " installed early"));
    }
    void OnUninstalled() override { Log().push_back(name.c_str() + std::string(" uninstalled")); }
    void Draw(UIComp*, int32_t draw_pass, ScreenPointer* slot, float alpha) override {
        char line[64];
        snprintf(line, sizeof(line), "draw %d slot%d %.2f", draw_pass,
                 (int)(slot - ScreenManager::Instance().pointers), alpha);
        Log().push_back(line);
    }
    void OnArrive(UIComp*) override { Log().push_back("arrive"); }
    void OnDepart(UIComp*) override { Log().push_back("depart"); }
};

class FocusSelectorTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        services_.graphics->DR_Graphics_GetBitmap = GetBitmap;
        services_.graphics->DR_Graphics_ReleaseBitmap = ReleaseBitmap;
        services_.graphics->DR_Graphics_DrawBitmapRS = DrawBitmapRS;
        services_.graphics->DR_Graphics_DrawLine = DrawLine;
        g_bitmaps = {{"frame", &frame_}, {"idle", &idle_}, {"ui/gfx/selector-corner.png", &corner_},
                     {"ui/gfx/bracket.png", &bracket_}};
        g_releases = 0;
        services_.StartScreenManager(kTemplates);
        // The renderer's base entry of the world stack, which the frames push onto.
        if (DRI_GetRecordingGraphicsState()->world_top < 0) services_.graphics->DR_Graphics_PushWorldTransform(nullptr);
        ui_test::UIServices::Files()["ui/Focus.xml"] = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";
        screen_.SetName("Focus");
        ASSERT_TRUE(screen_.LoadUI("ui"));
        ScreenManager& sm = ScreenManager::Instance();
        for (ScreenPointer& pointer : sm.pointers) pointer = ScreenPointer();
        sm.phase = 0.0f;
        Log().clear();
    }

    void TearDown() override {
        ScreenManager& sm = ScreenManager::Instance();
        for (ScreenPointer& pointer : sm.pointers) pointer = ScreenPointer();
        sm.focus_highlight_alpha = 0.0f;
        sm.pointer_count = 1;
        sm.ui_time = 0;
        services_.Stop();
        g_bitmaps.clear();
    }

    // A component of the kind in the screen's UI set, 40 x 20, interactive and fully shown.
    template <typename T>
    T* Add(T* comp) {
        comp->name = "framed";
        comp->UpdateNameHash();
        comp->width = comp->width_before_scaling = 40.0f;
        comp->height = comp->height_before_scaling = 20.0f;
        comp->final_scale = 1.0f;
        for (int k = 0; k < 16; k++) comp->transform[k] = (k % 5 == 0) ? 1.0f : 0.0f;
        comp->hover_value = 1.0f;
        comp->interactive = comp->visible = comp->active = true;
        screen_.ui_set->AddComponent(comp);
        comp->screen = &screen_;
        EXPECT_TRUE(comp->IsInteractive());
        return comp;
    }

    // Slot 1 as a gamepad cursor resting on comp for a while, the highlight fully shown.
    static void RestCursorOn(UIComp* comp) {
        ScreenManager& sm = ScreenManager::Instance();
        sm.pointer_count = 2;
        ScreenPointer& slot = sm.pointers[1];
        slot.active = slot.selector = true;
        slot.player = 4;
        slot.shown_time = 1.0f;
        slot.hovered = comp;
        sm.focus_highlight_alpha = 1.0f;
    }

    ui_test::UIServices services_;
    Screen screen_;
    FakeBitmap frame_{"frame"}, idle_{"idle"}, corner_{"corner", 8, 8}, bracket_{"bracket", 16, 16};
};

TEST_F(FocusSelectorTest, TheFrameIsDrawnInTheComponentsPassOnly) {
    struct Case {
        int32_t frame_pass;
        Lines expected;
    };
    const Case cases[] = {
        {0, {"frame+ 20.00,10.00 a0.00 s1.000 alpha1.00", "component"}},
        {1, {"component", "frame+ 20.00,10.00 a0.00 s1.000 alpha1.00"}},
    };
    ScreenManager& sm = ScreenManager::Instance();
    ASSERT_NE(sm.selector, nullptr);
    EXPECT_STREQ(sm.selector->name.c_str(), "Default");
    for (const Case& c : cases) {
        NotedComp* comp = Add(new NotedComp(UICOMP_IMAGE));
        comp->selection_frame_pass = c.frame_pass;
        comp->bm_selector = &frame_.record;
        RestCursorOn(comp);
        Log().clear();
        screen_.DrawComponent(comp, false, true);
        EXPECT_EQ(Log(), c.expected) << "pass " << c.frame_pass;
        // Without the highlight argument the screen asks for no frame.
        Log().clear();
        screen_.DrawComponent(comp, false, false);
        EXPECT_EQ(Log(), Lines{"component"});
    }
}

TEST_F(FocusSelectorTest, ThePlainFrameDrawsTheSelectorBitmapElseCornersElseAGlow) {
    enum Corner { kAbsent, kTextured, kNoTexture };
    struct Case {
        const char* what;
        int32_t kind;
        bool selector_bitmap;
        Corner corner;
        Lines expected;
    };
    const Case cases[] = {
        {"a text box without a corner picture", UICOMP_TEXTBOX, false, kAbsent, {}},
        {"the frame bitmap of a button, additive, nothing else", UICOMP_BUTTON, true, kTextured,
         {"frame+ 20.00,10.00 a0.00 s1.000 alpha0.50"}},
        {"corners close in with the hover value", UICOMP_TEXTBOX, false, kTextured,
         {"corner -1.00,-0.50 a0.00 s1.050 alpha0.50", "corner 41.00,-0.50 a1.57 s1.050 alpha0.50",
          "corner 41.00,20.50 a-3.14 s1.050 alpha0.50", "corner -1.00,20.50 a-1.57 s1.050 alpha0.50"}},
        {"an outline when the corner picture has no texture", UICOMP_TEXTBOX, false, kNoTexture,
         {"line 0,0-40,0", "line 40,0-40,20", "line 40,20-0,20", "line 0,20-0,0"}},
        // At phase 0 the offsets are 3 (cos i, sin i) for i = 0..3.
        {"a faint glow of the button's bitmap circling its centre", UICOMP_BUTTON, false, kAbsent,
         {"idle+ 23.00,10.00 a0.00 s1.037 alpha0.10", "idle+ 21.62,12.52 a0.00 s1.037 alpha0.10",
          "idle+ 18.75,12.73 a0.00 s1.037 alpha0.10", "idle+ 17.03,10.42 a0.00 s1.037 alpha0.10"}},
    };
    for (const Case& c : cases) {
        ui_test::UIServices::Files().erase("ui/gfx/selector-corner.png");
        if (c.corner != kAbsent) ui_test::UIServices::Files()["ui/gfx/selector-corner.png"] = "corner";
        corner_.record.has_texture = c.corner == kTextured;
        UIComp* comp;
        if (c.kind == UICOMP_BUTTON) {
            UICompButton* button = Add(new UICompButton);
            button->bm_idle = &idle_.record;
            comp = button;
        } else {
            comp = Add(new NotedComp(c.kind));
        }
        comp->hover_value = 0.5f;
        comp->bm_selector = c.selector_bitmap ? &frame_.record : nullptr;
        UICompSelector selector("Default");
        ScreenPointer slot;
        Log().clear();
        selector.Draw(comp, comp->selection_frame_pass, &slot, 0.5f);
        EXPECT_EQ(Log(), c.expected) << c.what;
        EXPECT_EQ(DRI_GetRecordingGraphicsState()->blend, UI_BLEND_NORMAL) << c.what;
        EXPECT_EQ(DRI_GetRecordingGraphicsState()->world_top, 0) << c.what;
    }
}

TEST_F(FocusSelectorTest, TheBracketsFrameButtonsAtTheFourCornersAndNothingElse) {
    BracketUICompSelector* brackets = new BracketUICompSelector("bracket");
    ScreenManager::Instance().SetSelector(brackets);
    UICompButton* button = Add(new UICompButton);
    button->scale = 2.0f;
    UIComp* text = Add(new NotedComp(UICOMP_TEXTBOX));
    ScreenPointer slot;
    Log().clear();
    brackets->Draw(button, 1, &slot, 1.0f);
    // At phase 0 the brackets sit (cos 0.9 / 15 + 0.8) x 12 = 10.10 units inside each corner.
    EXPECT_EQ(Log(), (Lines{"bracket 10.10,10.10 a3.14 s0.500 alpha1.00", "bracket 29.90,10.10 a4.71 s0.500 alpha1.00",
                            "bracket 29.90,9.90 a6.28 s0.500 alpha1.00", "bracket 10.10,9.90 a1.57 s0.500 alpha1.00"}));
    Log().clear();
    brackets->Draw(button, 0, &slot, 1.0f);
    brackets->Draw(text, 1, &slot, 1.0f);
    EXPECT_TRUE(Log().empty());
    // Exchanging it releases its bitmap.
    ScreenManager::Instance().SetSelector(new UICompSelector("Default"));
    EXPECT_EQ(g_releases, 1);
}

TEST_F(FocusSelectorTest, ExchangingTheSelectorUninstallsBeforeDeletingAndInstallsAfter) {
    ScreenManager& sm = ScreenManager::Instance();
    sm.SetSelector(new RecordingSelector("first"));
    sm.SetSelector(new RecordingSelector("second"));
    EXPECT_EQ(Log(), (Lines{"first installed", "first uninstalled", "first deleted", "second installed"}));
    EXPECT_STREQ(sm.selector->name.c_str(), "second");
    // Installing the present selector again keeps it.
    Log().clear();
    sm.SetSelector(sm.selector);
    EXPECT_TRUE(Log().empty());
    // The manager's shutdown deletes it (the fixture's Stop runs it).
    sm.Shutdown();
    EXPECT_EQ(Log(), Lines{"second deleted"});
    EXPECT_EQ(sm.selector, nullptr);
    sm.Init(800, 600);
    EXPECT_STREQ(sm.selector->name.c_str(), "Default");
}

TEST_F(FocusSelectorTest, TheFrameFadesAfterTheCursorLeftAndDepartsOnce) {
    ScreenManager& sm = ScreenManager::Instance();
    sm.SetSelector(new RecordingSelector("rec"));
    UIComp* comp = Add(new NotedComp(UICOMP_BUTTON));
    RestCursorOn(comp);
    sm.pointers[1].shown_time = 0.1f;  // the cursor is still fading in: 0.3
    comp->hover_value = 0.1f;          // and the component's hover ramp is half way: 0.5
    sm.ui_time = 1000;
    Log().clear();
    auto both_passes = [&] {
        sm.DrawFocusHighlight(comp, 0);
        sm.DrawFocusHighlight(comp, 1);
    };
    both_passes();
    EXPECT_EQ(Log(), (Lines{"arrive", "draw 0 slot1 0.15", "draw 1 slot1 0.15"}));
    EXPECT_EQ(comp->last_focus_time, 1000);

    struct Step {
        int64_t ui_time;
        Lines expected;
    };
    const Step steps[] = {
        {1150, {"draw 0 slot1 0.50", "draw 1 slot1 0.50"}},  // half of the 0.3 s fade
        {1300, {"depart"}},                                  // the fade has ended
        {1400, {}},                                          // and stays ended
    };
    sm.pointers[1].hovered = nullptr;
    for (const Step& step : steps) {
        sm.ui_time = step.ui_time;
        Log().clear();
        both_passes();
        EXPECT_EQ(Log(), step.expected) << "at " << step.ui_time;
    }
    EXPECT_EQ(comp->highlight_slot, nullptr);

    // A component of no screen gets nothing.
    sm.pointers[1].hovered = comp;
    comp->screen = nullptr;
    Log().clear();
    both_passes();
    EXPECT_TRUE(Log().empty());
    comp->screen = &screen_;
}

}  // namespace focus_selector_test
