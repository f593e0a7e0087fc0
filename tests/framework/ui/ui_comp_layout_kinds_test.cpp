// The aligner, nine-patch and slider components: aligner grid and stack tables, the nine-patch's
// automatic size and shrinking corners (its quads recorded), and slider values from presses,
// drags and directional input with their links to touch fields and list views; and the growth of
// a layout on a window held upright, held by what hangs from its root.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/screen_pointer.h"
#include "framework/ui/nine_patch.h"
#include "framework/ui/ui_comp_aligner.h"
#include "framework/ui/ui_comp_ninepatch.h"
#include "framework/ui/ui_comp_rectangle.h"
#include "framework/ui/ui_comp_code_editor.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_marker.h"
#include "framework/ui/ui_comp_slider.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"

namespace ui_comp_layout_kinds_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
const char* const kEmptyUI = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";

class KindsScreen : public Screen {
public:
    KindsScreen() { SetName("KindsScreen"); }
    bool OnLoad() override { return LoadUIFromFile("ui/kinds.xml"); }
    bool OnClick(UIComp* comp) override {
        clicked.push_back(comp);
        return true;
    }
    std::vector<UIComp*> clicked;  // the components that reported a click, in order
};

std::vector<std::vector<dr_batch_vertex_t>> g_quads;
void RecordQuad(dr_bitmap_t*, const dr_batch_vertex_t* quad) { g_quads.push_back({quad, quad + 4}); }
void IgnoreBitmap(dr_bitmap_t*, const float*, const float*) {}
void IgnoreBitmapRS(dr_bitmap_t*, const float*, const float*, const float*, const float*) {}
void IgnoreSubBitmap(dr_bitmap_t*, const float*, const float*, const float*, const float*, const float*,
                     const float*) {}
void IgnoreFilter(int) {}

// A screen with a UI set under a started screen manager; components are made by kind and
// added to the set. Bitmaps are records with a size and no pixels.
class LayoutKindsTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        ui_test::UIServices::Files()["ui/kinds.xml"] = kEmptyUI;
        services_.StartScreenManager(kEmptyUI);
        services_.graphics->DR_Graphics_DrawBitmapQuad = RecordQuad;
        services_.graphics->DR_Graphics_DrawBitmap = IgnoreBitmap;
        services_.graphics->DR_Graphics_DrawBitmapRS = IgnoreBitmapRS;
        services_.graphics->DR_Graphics_DrawSubBitmap = IgnoreSubBitmap;
        services_.graphics->DR_Graphics_SetFilterMode = IgnoreFilter;
        g_quads.clear();
        screen_ = std::make_unique<KindsScreen>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
    }
    void TearDown() override {
        for (ScreenPointer& pointer : ScreenManager::Instance().pointers) pointer = ScreenPointer();
        Screen::UnloadAllScreens();
        screen_.reset();
        services_.Stop();
    }

    template <typename T>
    T* Make(int32_t kind, UIComp* parent = nullptr) {
        T* comp = static_cast<T*>(UIComp::CreateOfType(kind));
        comp->scale_type = UI_SCALE_ACTUAL_SIZE;
        screen_->ui_set->AddComponent(comp);
        comp->screen = screen_.get();
        if (parent) comp->SetParent(parent);
        return comp;
    }
    UICompRectangle* Box(UIComp* parent, float w, float h) {
        UICompRectangle* box = Make<UICompRectangle>(UICOMP_RECTANGLE, parent);
        box->rectangle_width = w;
        box->rectangle_height = h;
        box->UpdateLayout();
        return box;
    }
    static dr_bitmap_t SizedBitmap(int w, int h) {
        dr_bitmap_t b{};
        b.width = b.pixel_width = w;
        b.height = b.pixel_height = h;
        return b;
    }

    ui_test::UIServices services_;
    std::unique_ptr<KindsScreen> screen_;
};

// ---- Aligner

TEST_F(LayoutKindsTest, AlignerGridTable) {
    struct Case {
        const char* what;
        int rows_fixed, columns_fixed;
        bool centre_last_row;
        int child;
        float x, y;
    } cases[] = {
        {"first cell", 0, 0, true, 0, 0.5f / 3 - 0.5f, -0.25f},
        {"last row centred, first of two", 0, 0, true, 3, 0.5f / 3 - 0.5f + 1.0f / 6, 0.25f},
        {"last row centred, second of two", 0, 0, true, 4, 1.5f / 3 - 0.5f + 1.0f / 6, 0.25f},
        {"last row not centred", 0, 0, false, 4, 1.5f / 3 - 0.5f, 0.25f},
        {"fixed rows win: 2 rows of 3", 2, 4, true, 3, 0.5f / 3 - 0.5f + 1.0f / 6, 0.25f},
        {"fixed columns 5: one row", 0, 5, true, 4, 4.5f / 5 - 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompAligner* aligner = Make<UICompAligner>(UICOMP_ALIGNER);
        aligner->area_width = 120.0f;
        aligner->area_height = 100.0f;
        aligner->fixed_num_rows = c.rows_fixed;
        aligner->fixed_num_columns = c.columns_fixed;
        aligner->center_last_row_in_grid_layout = c.centre_last_row;
        std::vector<UIComp*> kids;
        for (int i = 0; i < 5; i++) kids.push_back(Box(aligner, 30, 30));
        aligner->UpdateLayout();
        aligner->Update(0.0f);
        EXPECT_NEAR(kids[c.child]->position_x, c.x, 1e-5f);
        EXPECT_NEAR(kids[c.child]->position_y, c.y, 1e-5f);
    }
}

TEST_F(LayoutKindsTest, AlignerGridFitsEveryChildInOneRowOfAHugeOrPaddingFreeArea) {
    // Values a UI file can give: the columns that fit are beyond any int.
    const struct {
        const char* what;
        float area_width, padding;
    } cases[] = {
        {"huge area", 1.0e30f, 0.2f},
        {"padding of -1: children take no room", 120.0f, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UICompAligner* aligner = Make<UICompAligner>(UICOMP_ALIGNER);
        aligner->area_width = c.area_width;
        aligner->area_height = 100.0f;
        aligner->min_padding = c.padding;
        std::vector<UIComp*> kids;
        for (int i = 0; i < 5; i++) kids.push_back(Box(aligner, 30, 30));
        aligner->UpdateLayout();
        aligner->Update(0.0f);
        for (UIComp* kid : kids) EXPECT_FLOAT_EQ(kid->position_y, kids[0]->position_y);
    }
}

TEST_F(LayoutKindsTest, AlignerGridLeavesAnAxisThatIsOff) {
    UICompAligner* aligner = Make<UICompAligner>(UICOMP_ALIGNER);
    aligner->area_width = 120.0f;
    aligner->area_height = 100.0f;
    aligner->align_x_axis = false;
    std::vector<UIComp*> kids;
    for (int i = 0; i < 5; i++) {
        kids.push_back(Box(aligner, 30, 30));
        kids.back()->position_x = 0.125f;
    }
    aligner->UpdateLayout();
    aligner->Update(0.0f);
    for (UIComp* kid : kids) EXPECT_FLOAT_EQ(kid->position_x, 0.125f);
    EXPECT_FLOAT_EQ(kids[4]->position_y, 0.25f);
}

TEST_F(LayoutKindsTest, AlignerAutomaticGridArea) {
    UICompAligner* aligner = Make<UICompAligner>(UICOMP_ALIGNER);
    aligner->area_width = 77.0f;
    aligner->automatic_area_width = true;
    for (int i = 0; i < 5; i++) Box(aligner, 30, 30);
    aligner->UpdateLayout();
    EXPECT_FLOAT_EQ(aligner->area_width, 77.0f);  // no fixed row count: stays as set
    aligner->fixed_num_rows = 2;
    aligner->UpdateLayout();
    EXPECT_FLOAT_EQ(aligner->area_width, 30.0f * 1.2f * 3.0f);
    EXPECT_FLOAT_EQ(aligner->width_before_scaling, aligner->area_width);
}

TEST_F(LayoutKindsTest, AlignerStackTable) {
    struct Case {
        const char* what;
        bool vertical;
        int children;
        int hidden;  // index of a hidden child, or -1
        std::vector<float> along;
    } cases[] = {
        {"single child in a column is centred", true, 1, -1, {-0.1f}},
        {"single child in a row is not centred", false, 1, -1, {-0.5f}},
        {"three in a column spread over the area", true, 3, -1, {-0.5f, -0.1f, 0.3f}},
        {"a hidden child is left out", true, 3, 1, {-0.5f, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompAligner* aligner = Make<UICompAligner>(UICOMP_ALIGNER);
        aligner->layout = UICompAligner::LAYOUT_STACK;
        aligner->area_width = aligner->area_height = 100.0f;
        aligner->align_y_axis = c.vertical;
        std::vector<UIComp*> kids;
        for (int i = 0; i < c.children; i++) kids.push_back(Box(aligner, 20, 20));
        if (c.hidden >= 0) kids[c.hidden]->SetVisible(false);
        aligner->UpdateLayout();
        aligner->Update(0.0f);
        size_t k = 0;
        for (int i = 0; i < c.children; i++) {
            if (i == c.hidden) continue;
            ASSERT_LT(k, c.along.size());
            EXPECT_NEAR(c.vertical ? kids[i]->position_y : kids[i]->position_x, c.along[k], 1e-5f) << i;
            EXPECT_FLOAT_EQ(c.vertical ? kids[i]->position_x : kids[i]->position_y, 0.0f);
            k++;
        }
    }
}

// ---- Growth on a window held upright

// A layout made for a 1280x720 window grows on a window held upright as far as what hangs from
// its root still fits: a panel at a tenth of the window with a part 600 to 700 units right of its
// corner ends at the window's right edge. Laid out at one size and then at another (a resize,
// or the panel's own second measure during its layout), the part is measured as it will be laid
// out, and is laid out again at the panel's new factor.
TEST_F(LayoutKindsTest, AnUprightLayoutGrowsAsFarAsWhatHangsFromItsRootFits) {
    struct Case {
        const char* what;
        int from_w, from_h, to_w, to_h;
        float factor;
    } cases[] = {
        {"a phone", 720, 1280, 720, 1280, 648.0f / 700.0f},
        {"a large phone", 1080, 1920, 1080, 1920, 972.0f / 700.0f},
        {"a phone, then a large one", 720, 1280, 1080, 1920, 972.0f / 700.0f},
        {"a large phone, then a small one", 1080, 1920, 720, 1280, 648.0f / 700.0f},
        {"a wide window, then a phone", 1280, 720, 720, 1280, 648.0f / 700.0f},
    };
    ScreenManager& sm = ScreenManager::Instance();
    const int kept_w = sm.reference_width, kept_h = sm.reference_height;
    const int kept_virtual_w = sm.virtual_width, kept_virtual_h = sm.virtual_height;
    sm.reference_width = 1280;
    sm.reference_height = 720;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sm.SetVirtualScreenSize(c.from_w, c.from_h);
        UICompMarker* panel = Make<UICompMarker>(UICOMP_MARKER);
        UICompMarker* part = Make<UICompMarker>(UICOMP_MARKER, panel);
        for (UICompMarker* marker : {panel, part}) marker->scale_type = UI_SCALE_RELATIVE_TO_SCREEN_SIZE;
        panel->position_x = panel->position_y = 0.1f;
        panel->area_width = 200.0f;
        panel->area_height = 100.0f;
        part->position_x = 3.0f;
        part->area_width = 100.0f;
        part->area_height = 50.0f;
        panel->UpdateLayout();
        part->UpdateLayout();
        panel->relayout = part->relayout = false;
        sm.SetVirtualScreenSize(c.to_w, c.to_h);
        // As a set refreshes: the panel's scale, its layout, then the part as it is marked.
        panel->UpdateScale();
        panel->UpdateLayout();
        EXPECT_NEAR(panel->scale_type_factor, c.factor, 1e-4f);
        if (part->relayout) part->UpdateLayout();
        EXPECT_NEAR(part->scale_type_factor, c.factor, 1e-4f);
        float x = 0.0f, y = 0.0f;
        part->GetTopLeft(&x, &y);
        EXPECT_NEAR(x + part->width, static_cast<float>(c.to_w), 0.5f);
        panel->SetVisible(false);  // out of the next case's layout
    }
    sm.reference_width = kept_w;
    sm.reference_height = kept_h;
    sm.SetVirtualScreenSize(kept_virtual_w, kept_virtual_h);
}

// Two panels of one layout, side by side on a wide window, one above the other on a window held
// upright: on a nearly square upright window they grow only until they meet (their anchors are
// 940 apart and their heights 870 at factor 1), while two roots nothing hangs from grow as far as
// each fits the window.
TEST_F(LayoutKindsTest, AnUprightLayoutKeepsItsPanelsApart) {
    struct Case {
        const char* what;
        bool with_parts;
        float factor;
    } cases[] = {
        {"panels with parts", true, 940.0f / 870.0f},
        {"roots without parts", false, 900.0f / 720.0f},
    };
    ScreenManager& sm = ScreenManager::Instance();
    const int kept_w = sm.reference_width, kept_h = sm.reference_height;
    const int kept_virtual_w = sm.virtual_width, kept_virtual_h = sm.virtual_height;
    sm.reference_width = 1280;
    sm.reference_height = 720;
    sm.SetVirtualScreenSize(900, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompMarker* top = Make<UICompMarker>(UICOMP_MARKER);
        UICompMarker* bottom = Make<UICompMarker>(UICOMP_MARKER);
        top->position_x = top->position_y = 0.03f;
        top->area_width = 650.0f;
        top->area_height = 410.0f;
        bottom->SetAlign(UI_ALIGN_RIGHT | UI_ALIGN_BOTTOM);
        bottom->position_x = bottom->position_y = 0.97f;
        bottom->area_width = 410.0f;
        bottom->area_height = 460.0f;
        std::vector<UIComp*> made = {top, bottom};
        if (c.with_parts) {
            made.push_back(Make<UICompMarker>(UICOMP_MARKER, top));
            made.push_back(Make<UICompMarker>(UICOMP_MARKER, bottom));
            made[3]->position_x = made[3]->position_y = -1.0f;
        }
        for (UIComp* comp : made) comp->scale_type = UI_SCALE_RELATIVE_TO_SCREEN_SIZE;
        for (UIComp* comp : made) comp->UpdateLayout();
        top->UpdateLayout();
        EXPECT_NEAR(top->scale_type_factor, c.factor, 1e-4f);
        bottom->UpdateLayout();
        EXPECT_NEAR(bottom->scale_type_factor, c.factor, 1e-4f);
        top->SetVisible(false);  // out of the next case's layout
        bottom->SetVisible(false);
    }
    sm.reference_width = kept_w;
    sm.reference_height = kept_h;
    sm.SetVirtualScreenSize(kept_virtual_w, kept_virtual_h);
}

// ---- Nine-patch

TEST_F(LayoutKindsTest, NinePatchSizeFromRectangleOrOneWithoutBitmap) {
    dr_bitmap_t bitmap = SizedBitmap(100, 100);
    UICompNinePatch* patch = Make<UICompNinePatch>(UICOMP_NINEPATCH);
    EXPECT_FALSE(patch->interactive);
    patch->rectangle_width = 300;
    patch->rectangle_height = 40;
    patch->UpdateLayout();
    EXPECT_FLOAT_EQ(patch->width, 1.0f);
    patch->bitmap = &bitmap;
    patch->UpdateLayout();
    EXPECT_FLOAT_EQ(patch->width, 300.0f);
    EXPECT_FLOAT_EQ(patch->height, 40.0f);
    patch->bitmap = nullptr;
}

TEST_F(LayoutKindsTest, NinePatchAutomaticWidthFromChildren) {
    UICompNinePatch* patch = Make<UICompNinePatch>(UICOMP_NINEPATCH);
    patch->automatic_content_width = true;
    EXPECT_FALSE(patch->CanResizeWidth());
    EXPECT_TRUE(patch->CanResizeHeight());
    patch->UpdateLayout();
    EXPECT_EQ(patch->rectangle_width, 4 + 14);  // no visible child: the extent's floor of 4
    patch->rectangle_width = 50;
    UICompRectangle* child = Box(patch, 80, 10);
    child->position_x = 120.0f;  // a fraction of the patch's 1-unit size: 120 units right
    patch->UpdateLayout();
    EXPECT_EQ(patch->rectangle_width, 214);
    child->SetVisible(false);
    patch->UpdateLayout();
    EXPECT_EQ(patch->rectangle_width, 18);
}

TEST_F(LayoutKindsTest, NinePatchStretchesOrShrinksCorners) {
    dr_bitmap_t bitmap = SizedBitmap(100, 100);
    struct Case {
        const char* what;
        int w, h;
        float corner;   // drawn size of the top-left corner quad
        float right_x;  // right edge of the drawing
        float bottom_y;
    } cases[] = {
        {"stretched: corners at full size", 300, 40, 10, 300, 40},
        {"smaller than the corners: half size", 10, 10, 5, 10, 10},
        {"at its minimum", 20, 20, 10, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_quads.clear();
        UICompNinePatch* patch = Make<UICompNinePatch>(UICOMP_NINEPATCH);
        patch->bitmap = &bitmap;
        patch->rectangle_width = c.w;
        patch->rectangle_height = c.h;
        patch->position_x = patch->position_y = 0.0f;
        patch->UpdateLayout();
        patch->Draw();
        ASSERT_EQ(g_quads.size(), 9u);
        EXPECT_FLOAT_EQ(g_quads[0][3].x, c.corner);
        EXPECT_FLOAT_EQ(g_quads[0][3].y, c.corner);
        EXPECT_FLOAT_EQ(g_quads[8][3].x, c.right_x);
        EXPECT_FLOAT_EQ(g_quads[8][3].y, c.bottom_y);
        EXPECT_FLOAT_EQ(g_quads[8][3].u, 1.0f);
        EXPECT_EQ(g_quads[0][0].color, 0xFFFFFFFFu);
        patch->bitmap = nullptr;
    }
}

// ---- Slider

class SliderTest : public LayoutKindsTest {
public:
    void SetUp() override {
        LayoutKindsTest::SetUp();
        panel_ = SizedBitmap(200, 20);
        marker_ = SizedBitmap(10, 10);
        slider_ = Make<UICompSlider>(UICOMP_SLIDER);
        slider_->bm_panel = &panel_;
        slider_->padding_start = slider_->padding_end = 10.0f;
        Prepare();
        pointer_ = &ScreenManager::Instance().pointers[0];
        pointer_->button_down = true;
    }
    void TearDown() override {
        slider_->bm_panel = slider_->bm_marker = nullptr;
        LayoutKindsTest::TearDown();
    }
    void Prepare() {
        slider_->UpdateLayout();
        slider_->UpdatePlacement();
        slider_->UpdateTransform();
    }
    void PressAt(float x, float y) {
        pointer_->position[0] = pointer_->press_position[0] = x;
        pointer_->position[1] = pointer_->press_position[1] = y;
        slider_->OnPointerDown(pointer_);
    }

    dr_bitmap_t panel_{}, marker_{};
    UICompSlider* slider_ = nullptr;
    ScreenPointer* pointer_ = nullptr;
};

TEST_F(SliderTest, PressAwayFromTheMarkerSetsTheValueFromTheTrack) {
    ASSERT_TRUE(slider_->IsHorizontal());
    // The track runs from 10 to 190: its middle is at 100, a point 9 units further 0.55.
    PressAt(100.0f, 10.0f);
    EXPECT_FALSE(slider_->held);
    slider_->value = 0.0f;
    EXPECT_TRUE(slider_->OnDrag(pointer_, 100.0f, 10.0f));
    EXPECT_FLOAT_EQ(slider_->value, 0.5f);
    EXPECT_TRUE(slider_->OnDrag(pointer_, 109.0f, 10.0f));
    EXPECT_FLOAT_EQ(slider_->value, 0.55f);
}

// A press on the track beside the marker moves the marker and the value there at once and
// reports the change as a click; the press then drags the marker on. A press on the marker
// changes nothing.
TEST_F(SliderTest, APressOnTheTrackMovesTheMarkerThere) {
    slider_->bm_marker = &marker_;
    Prepare();
    // Shown whole, so it takes clicks without being pushed.
    screen_->transition_phase = 1.0f;
    screen_->leaving = false;
    screen_->modal = false;
    const struct {
        float x, value;
    } presses[] = {{100.0f, 0.5f}, {10.0f, 0.0f}, {190.0f, 1.0f}, {199.0f, 1.0f}, {55.0f, 0.25f}};
    for (const auto& row : presses) {
        SCOPED_TRACE(row.x);
        slider_->value = 0.75f;
        screen_->clicked.clear();
        PressAt(row.x, 10.0f);
        EXPECT_NEAR(slider_->value, row.value, 1e-5f);
        EXPECT_TRUE(slider_->held);
        EXPECT_EQ(screen_->clicked, std::vector<UIComp*>{slider_});
        float mx, my;
        slider_->GetMarkerPosition(&mx, &my);
        EXPECT_NEAR(mx, fminf(row.x, 190.0f), 1e-3f);
        slider_->OnPointerUp(pointer_);
    }
    // The same press drags on: 9 units are a twentieth of the 180-unit track.
    slider_->value = 0.0f;
    PressAt(100.0f, 10.0f);
    slider_->OnDrag(pointer_, 109.0f, 10.0f);
    EXPECT_NEAR(slider_->value, 0.55f, 1e-5f);
    slider_->OnPointerUp(pointer_);
    // On the marker: no jump, no click.
    screen_->clicked.clear();
    float mx, my;
    slider_->GetMarkerPosition(&mx, &my);
    PressAt(mx + 3.0f, my);
    EXPECT_NEAR(slider_->value, 0.55f, 1e-5f);
    EXPECT_TRUE(screen_->clicked.empty());
}

TEST_F(SliderTest, PressStepAndHeldDragOnARangeOfAHundred) {
    slider_->bm_marker = &marker_;
    slider_->max_value = 100.0f;
    slider_->value = 0.0f;
    Prepare();
    PressAt(100.0f, 10.0f);
    slider_->OnDrag(pointer_, 100.0f, 10.0f);
    EXPECT_FLOAT_EQ(slider_->value, 50.0f);
    EXPECT_TRUE(slider_->OnDirectionalInput(pointer_, 39, 0.0f));
    EXPECT_FLOAT_EQ(slider_->value, 55.0f);
    EXPECT_FALSE(slider_->OnDirectionalInput(pointer_, 38, 0.0f));  // up means nothing to a horizontal slider
    float mx, my;
    slider_->GetMarkerPosition(&mx, &my);
    EXPECT_FLOAT_EQ(mx, 109.0f);
    PressAt(mx, my);
    EXPECT_TRUE(slider_->held);
    slider_->OnDrag(pointer_, mx - 45.0f, my);  // a quarter of the 180-unit track to the left
    EXPECT_NEAR(slider_->value, 30.0f, 1e-4f);
    slider_->OnPointerUp(pointer_);
    EXPECT_FALSE(slider_->held);
}

TEST_F(SliderTest, WithoutPanelNoInput) {
    slider_->bm_panel = nullptr;
    EXPECT_FALSE(slider_->OnDirectionalInput(pointer_, 39, 0.0f));
    EXPECT_FALSE(slider_->OnDrag(pointer_, 110.0f, 10.0f));
    pointer_->button_down = false;
    EXPECT_TRUE(slider_->OnDrag(pointer_, 110.0f, 10.0f));  // a released button: handled, no change
    EXPECT_FLOAT_EQ(slider_->value, 0.5f);
}

TEST_F(SliderTest, SetValueAndRangeRepair) {
    struct Case {
        float in, out;
    } cases[] = {{0.25f, 0.25f}, {7.0f, 1.0f}, {-3.0f, 0.0f}, {NAN, 0.0f}, {INFINITY, 0.0f}};
    for (const Case& c : cases) {
        slider_->SetValue(c.in);
        EXPECT_FLOAT_EQ(slider_->value, c.out) << c.in;
    }
    slider_->min_value = 5.0f;
    slider_->max_value = 5.0f;
    slider_->Update(0.016f);
    EXPECT_FLOAT_EQ(slider_->min_value, 0.0f);
    EXPECT_FLOAT_EQ(slider_->max_value, 1.0f);
    ScreenManager& sm = ScreenManager::Instance();
    sm.SetSliderValue(slider_, 0.75f);
    EXPECT_FLOAT_EQ(sm.GetSliderValue(slider_), 0.75f);
    EXPECT_EQ(std::string(sm.GetCompValueAsString(slider_, "x").c_str()), "0.75");
}

TEST_F(SliderTest, LinkedTouchFieldFollowsAndIsScrolled) {
    dr_bitmap_t tall = SizedBitmap(20, 200);
    slider_->bm_panel = &tall;
    slider_->padding_start = slider_->padding_end = 0.0f;
    Prepare();
    ASSERT_FALSE(slider_->IsHorizontal());
    UICompTouchField* field = Make<UICompTouchField>(UICOMP_TOUCHFIELD);
    field->area_size[0] = field->area_size[1] = 100.0f;
    field->content_size[1] = 1000.0f;
    field->axis[1].enabled = true;
    field->UpdateLayout();
    field->SetValueY(450.0f);
    slider_->linked_view = field;
    slider_->Update(0.016f);
    EXPECT_FLOAT_EQ(slider_->value, 0.5f);
    EXPECT_FLOAT_EQ(slider_->GetMarkerFraction(), 0.1f);
    // A press at three quarters of the track scrolls the field there.
    PressAt(10.0f, 150.0f);
    slider_->OnDrag(pointer_, 10.0f, 150.0f);
    EXPECT_FLOAT_EQ(slider_->value, 0.75f);
    EXPECT_FLOAT_EQ(field->GetValueY(), 675.0f);
    EXPECT_FLOAT_EQ(field->axis[1].target, 675.0f);
    // Content that fits: the scroll bar nearly disappears.
    slider_->hide_full_scrollbars = true;
    field->content_size[1] = 50.0f;
    field->UpdateLayout();
    slider_->Update(0.016f);
    EXPECT_FLOAT_EQ(slider_->alpha, 0.001f);
    // Removing the field clears the link.
    slider_->OnComponentRemoved(field);
    EXPECT_EQ(slider_->linked_view, nullptr);
    EXPECT_FLOAT_EQ(slider_->GetMarkerFraction(), 0.25f);
}

TEST_F(SliderTest, LinkedListBoxFollowsAndIsScrolled) {
    // 100 lines with 10 visible rows of 10 units.
    UICompListbox* list = Make<UICompListbox>(UICOMP_LISTBOX);
    list->padding_top = list->padding_bottom = 0;
    list->content_height = 100;
    for (int i = 0; i < 100; i++) list->AddLine(nullptr, "line %d", i);
    ASSERT_EQ(list->GetVisibleRows(), 10);
    slider_->linked_view = list;
    slider_->marker_draw_mode = UICompSlider::DRAW_NINEPATCH;
    slider_->draw_mode_slider = UICompSlider::DRAW_NINEPATCH;
    slider_->ninepatch_width = 200;
    slider_->ninepatch_height = 20;
    slider_->padding_start = slider_->padding_end = 0.0f;
    Prepare();
    list->scroll_position = 45.0f;
    slider_->Update(0.016f);
    EXPECT_FLOAT_EQ(slider_->value, 0.5f);
    EXPECT_FLOAT_EQ(slider_->GetMarkerFraction(), 0.1f);  // the marker is a tenth of the track
    PressAt(180.0f, 10.0f);
    slider_->OnDrag(pointer_, 180.0f, 10.0f);
    EXPECT_FLOAT_EQ(slider_->value, 0.9f);
    EXPECT_FLOAT_EQ(list->scroll_position, 81.0f);
    slider_->linked_view = nullptr;
}

TEST_F(SliderTest, LinkedCodeEditorFollowsAndIsScrolledByColumns) {
    // Without a font ten columns fit; the longest of the lines has 40 characters.
    UICompCodeEditor* editor = Make<UICompCodeEditor>(UICOMP_CODEEDITOR);
    editor->lines.resize(3);
    editor->lines[1].text = std::string(40, 'x');
    slider_->linked_view = editor;
    slider_->marker_draw_mode = UICompSlider::DRAW_NINEPATCH;
    slider_->draw_mode_slider = UICompSlider::DRAW_NINEPATCH;
    slider_->ninepatch_width = 200;
    slider_->ninepatch_height = 20;
    slider_->padding_start = slider_->padding_end = 0.0f;
    Prepare();
    editor->first_column = 15;
    slider_->Update(0.016f);
    EXPECT_FLOAT_EQ(slider_->value, 0.5f);
    EXPECT_FLOAT_EQ(slider_->GetMarkerFraction(), 0.25f);
    // The first shown column is the whole part of the share of (total - visible + 1).
    PressAt(180.0f, 10.0f);
    slider_->OnDrag(pointer_, 180.0f, 10.0f);
    EXPECT_FLOAT_EQ(slider_->value, 0.9f);
    EXPECT_EQ(editor->first_column, 27);
    slider_->linked_view = nullptr;
}

TEST_F(SliderTest, HeldNinePatchMarkerOfAFullViewKeepsTheValue) {
    UICompTouchField* field = Make<UICompTouchField>(UICOMP_TOUCHFIELD);
    field->axis[0].enabled = true;
    field->area_size[0] = field->content_size[0] = 100.0f;
    field->UpdateLayout();
    slider_->linked_view = field;
    slider_->marker_draw_mode = UICompSlider::DRAW_NINEPATCH;
    slider_->ninepatch_width = 200;
    slider_->ninepatch_height = 20;
    slider_->bm_marker = &marker_;
    slider_->value = 0.0f;
    ASSERT_FLOAT_EQ(slider_->GetMarkerFraction(), 1.0f);
    PressAt(100.0f, 10.0f);
    ASSERT_TRUE(slider_->held);
    slider_->OnDrag(pointer_, 150.0f, 10.0f);
    EXPECT_FLOAT_EQ(slider_->value, 0.0f);
}

TEST_F(SliderTest, PressedSliderEndsTheDragOfItsTouchFieldAncestor) {
    UICompTouchField* field = Make<UICompTouchField>(UICOMP_TOUCHFIELD);
    field->axis[1].enabled = true;
    slider_->SetParent(field);
    field->pressed = true;
    field->axis[1].held = true;
    ScreenManager::Instance().pointers[0].pressed = slider_;
    ScreenManager::Instance().pointers[0].still_time = 0.0f;
    slider_->Update(0.016f);
    EXPECT_FALSE(field->pressed);
    EXPECT_FALSE(field->axis[1].held);
    ScreenManager::Instance().pointers[0].pressed = nullptr;
}

}  // namespace ui_comp_layout_kinds_test
