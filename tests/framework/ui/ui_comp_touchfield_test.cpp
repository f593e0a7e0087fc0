// The touch field on a screen, driven by synthetic pointer events: the drag threshold over an
// interactive child, the rubber band, the fling from the value samples, the wheel animation,
// the two-finger pinch, scrolling to a screen point, the lowest-zoom guard, the hit test that
// ignores children outside a clipping field, and the scissor pushed around its children.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recording_graphics.h"

namespace ui_comp_touchfield_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
const char* const kEmptyUI = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";

std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// An interactive child covering a square of screen pixels around (cx, cy).
class SquareChild : public UIComp {
public:
    SquareChild(float x, float y, float half) : cx(x), cy(y), half_size(half) {
        type = UICOMP_BUTTON;
        name = "square";
        UpdateNameHash();
    }
    bool ContainsPoint(float x, float y) const override { return ContainsPointWithRadius(x, y, 0.0f); }
    bool ContainsPointWithRadius(float x, float y, float r) const override {
        return x >= cx - half_size - r && x <= cx + half_size + r && y >= cy - half_size - r &&
               y <= cy + half_size + r;
    }
    void GetScreenPosition(float* x, float* y) const override { *x = cx, *y = cy; }
    void OnClick(void*) override { Log().push_back("square.OnClick"); }
    float cx, cy, half_size;
};

class FieldScreen : public Screen {
public:
    FieldScreen() { SetName("FieldScreen"); }
    bool OnLoad() override { return LoadUIFromFile("ui/field.xml"); }
};

std::vector<std::vector<float>> g_scissors;
int g_scissor_pops = 0;
void RecordPushScissor(int x, int y, int w, int h) {
    g_scissors.push_back({(float)x, (float)y, (float)w, (float)h});
}
void RecordPopScissor() { g_scissor_pops++; }

// A screen with one touch field at the top-left: 200 x 100 visible, content 400 x 1000, the
// vertical axis enabled; an interactive square child at (50, 50).
class TouchFieldTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        Log().clear();
        ui_test::UIServices::Files()["ui/field.xml"] = kEmptyUI;
        services_.StartScreenManager(kEmptyUI);
        ScreenManager& sm = ScreenManager::Instance();
        for (ScreenPointer& pointer : sm.pointers) pointer = ScreenPointer();
        sm.edit_mode = false;
        screen_ = std::make_unique<FieldScreen>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        field_ = static_cast<UICompTouchField*>(UIComp::CreateOfType(UICOMP_TOUCHFIELD));
        field_->name = "field";
        field_->UpdateNameHash();
        field_->scale_type = UI_SCALE_ACTUAL_SIZE;
        field_->area_size[0] = 200.0f;
        field_->area_size[1] = 100.0f;
        field_->content_size[0] = 400.0f;
        field_->content_size[1] = 1000.0f;
        field_->axis[1].enabled = true;
        screen_->ui_set->AddComponent(field_);
        field_->screen = screen_.get();
        square_ = new SquareChild(50.0f, 50.0f, 10.0f);
        screen_->ui_set->AddComponent(square_);
        square_->screen = screen_.get();
        square_->SetParent(field_);
        Prepare();
        sm.PushScreen(screen_.get());
        screen_->transition_phase = 1.0f;
    }
    void TearDown() override {
        ScreenManager& sm = ScreenManager::Instance();
        sm.PopAllScreens(false);
        sm.screen_stack.Clear();
        for (ScreenPointer& pointer : sm.pointers) pointer = ScreenPointer();
        sm.last_pressed_comp = nullptr;
        Screen::UnloadAllScreens();
        screen_.reset();
        services_.Stop();
    }

    void Prepare() {
        field_->UpdateLayout();
        field_->UpdatePlacement();
        field_->UpdateTransform();
    }

    bool Event(int32_t type, float x, float y, int index = 0) {
        dr_event_t event = {};
        event.pointer.type = type;
        event.pointer.pointer_index = static_cast<int8_t>(index);
        event.pointer.x = static_cast<int32_t>(x);
        event.pointer.y = static_cast<int32_t>(y);
        event.pointer.button_key = 510;
        return field_->HandleEvent(&event);
    }

    ui_test::UIServices services_;
    std::unique_ptr<FieldScreen> screen_;
    UICompTouchField* field_ = nullptr;  // owned by the UI set
    SquareChild* square_ = nullptr;
};

TEST_F(TouchFieldTest, LayoutSetsVisibleSizeAndLimits) {
    EXPECT_FLOAT_EQ(field_->width_before_scaling, 200.0f);
    EXPECT_FLOAT_EQ(field_->height_before_scaling, 100.0f);
    EXPECT_FLOAT_EQ(field_->axis[0].limits[1], 200.0f);
    EXPECT_FLOAT_EQ(field_->axis[1].limits[1], 900.0f);
    field_->content_size[1] = 50.0f;  // smaller than the visible area
    field_->UpdateLayout();
    EXPECT_FLOAT_EQ(field_->axis[1].limits[0], 0.0f);
    EXPECT_FLOAT_EQ(field_->axis[1].limits[1], 0.0f);
}

TEST_F(TouchFieldTest, PressOnInteractiveChildDragsOnlyAfterTenPixels) {
    ASSERT_TRUE(Event(DR_EVENT_POINTER_DOWN, 50, 50));
    EXPECT_TRUE(field_->pressed);
    Event(DR_EVENT_POINTER_MOVE, 50, 41);  // 9 pixels: still a press on the child
    EXPECT_FALSE(field_->dragging);
    EXPECT_FLOAT_EQ(field_->axis[1].value, 0.0f);
    Event(DR_EVENT_POINTER_MOVE, 50, 40);  // 10 pixels: a drag, moving by what follows the start
    EXPECT_TRUE(field_->dragging);
    EXPECT_FLOAT_EQ(field_->axis[1].value, 1.0f);
    Event(DR_EVENT_POINTER_MOVE, 50, 20);
    EXPECT_FLOAT_EQ(field_->axis[1].value, 21.0f);
    EXPECT_TRUE(field_->axis[1].moved);
    // The moved drag takes the press away from every pointer slot.
    ScreenManager& sm = ScreenManager::Instance();
    sm.pointers[0].pressed = square_;
    field_->Update(0.016f);
    EXPECT_EQ(sm.pointers[0].pressed, &sm.placeholder_comp);
}

TEST_F(TouchFieldTest, PressOnEmptyPartDragsFromTheFirstMove) {
    ASSERT_TRUE(Event(DR_EVENT_POINTER_DOWN, 150, 50));
    Event(DR_EVENT_POINTER_MOVE, 150, 47);
    EXPECT_TRUE(field_->dragging);
    EXPECT_FLOAT_EQ(field_->axis[1].value, 3.0f);
}

TEST_F(TouchFieldTest, OnlyDragNoninteractivesRefusesPressOverChild) {
    field_->only_drag_noninteractives = true;
    EXPECT_FALSE(Event(DR_EVENT_POINTER_DOWN, 50, 50));
    EXPECT_FALSE(field_->pressed);
}

TEST_F(TouchFieldTest, InteractiveComponentOverTheFieldKeepsItFromDragging) {
    square_->SetParent(nullptr);  // no longer the field's descendant
    EXPECT_FALSE(Event(DR_EVENT_POINTER_DOWN, 50, 50));
    EXPECT_TRUE(Event(DR_EVENT_POINTER_DOWN, 150, 50));
}

TEST_F(TouchFieldTest, PressOutsideTheVisibleAreaIsNotHandled) {
    EXPECT_FALSE(Event(DR_EVENT_POINTER_DOWN, 150, 150));
}

TEST_F(TouchFieldTest, RubberBandOnDragTarget) {
    struct Case {
        float offset, value;
    } cases[] = {
        {-40.0f, -32.0f},  // 40 past the lower limit shows 32
        {-100.0f, -50.0f},
        {-300.0f, -50.0f},
        {940.0f, 932.0f},  // 40 past the upper limit (900)
        {1000.0f, 950.0f},
        {450.0f, 450.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        UICompTouchField::Axis& a = field_->axis[1];
        a.held = true;
        a.start = 0.0f;
        a.target = 0.0f;
        field_->DragAxis(&a, c.offset);
        EXPECT_FLOAT_EQ(a.value, c.value);
    }
}

TEST_F(TouchFieldTest, FreeMotionSpringsBackWithinFiftyUnits) {
    UICompTouchField::Axis& a = field_->axis[1];
    a.value = -40.0f;
    a.velocity = 0.0f;
    for (int i = 0; i < 200; i++) field_->UpdateAxis(&a, 0.016f);
    EXPECT_NEAR(a.value, 0.0f, 1e-3f);
    a.value = -45.0f;
    a.velocity = -5000.0f;  // flung far past the edge: held at 50 past it, stopped
    field_->UpdateAxis(&a, 0.01f);
    EXPECT_FLOAT_EQ(a.value, -50.0f);
    EXPECT_FLOAT_EQ(a.velocity, 0.0f);
}

TEST_F(TouchFieldTest, FlingVelocityFromTheSamples) {
    struct Case {
        const char* what;
        float last_value;  // the value at the release
        float hold_off;
        float velocity;
    } cases[] = {
        {"value moved in the last frame: newest sample", 50.0f, 0.0f, 100.0f},
        {"value unchanged: oldest of five over two steps", 40.0f, 0.0f, 200.0f},
        {"release right after a pinch: no fling", 50.0f, 0.3f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompTouchField::Axis& a = field_->axis[1];
        a.samples.Clear();
        a.velocity = 0.0f;
        a.held = true;
        a.target_applied = true;
        a.hold_off_timer = 0.0f;
        for (float v : {0.0f, 10.0f, 20.0f, 30.0f, 40.0f}) {
            a.value = v;
            field_->UpdateAxis(&a, 0.1f);
        }
        EXPECT_EQ(a.samples.Count(), 5);
        a.hold_off_timer = c.hold_off;
        a.value = c.last_value;
        field_->pressed = true;
        field_->EndDrag();
        EXPECT_FLOAT_EQ(a.velocity, c.velocity);
        EXPECT_FALSE(a.held);
        EXPECT_FALSE(field_->pressed);
    }
}

TEST_F(TouchFieldTest, WheelNotchAnimatesAHundredUnitsAndNotchesAddUp) {
    EXPECT_TRUE(field_->OnMouseWheel(10, 10, -120));
    EXPECT_TRUE(field_->axis[1].animating);
    EXPECT_FLOAT_EQ(field_->axis[1].target, 100.0f);
    for (int i = 0; i < 5; i++) field_->Update(0.05f);  // 0.25 s
    EXPECT_FALSE(field_->axis[1].animating);
    EXPECT_FLOAT_EQ(field_->axis[1].value, 100.0f);

    field_->OnMouseWheel(10, 10, -120);
    field_->Update(0.05f);
    const float during = field_->axis[1].value;
    field_->OnMouseWheel(10, 10, -120);  // restarts from the current value toward 300
    EXPECT_FLOAT_EQ(field_->axis[1].start, during);
    EXPECT_FLOAT_EQ(field_->axis[1].target, 300.0f);
    // Presses are swallowed while it runs.
    EXPECT_TRUE(Event(DR_EVENT_POINTER_DOWN, 150, 50));
    EXPECT_FALSE(field_->pressed);
    for (int i = 0; i < 6; i++) field_->Update(0.05f);
    EXPECT_FLOAT_EQ(field_->axis[1].value, 300.0f);
    // The target is held inside the limits.
    for (int i = 0; i < 10; i++) field_->OnMouseWheel(10, 10, -120);
    EXPECT_FLOAT_EQ(field_->axis[1].target, 900.0f);
}

TEST_F(TouchFieldTest, WheelDuringScrollToIsNotHandled) {
    field_->ScrollToScreenPosition(100.0f, 90.0f, 0.3f);
    ASSERT_TRUE(field_->scroll_to_animating);
    EXPECT_FALSE(field_->OnMouseWheel(10, 10, -120));
}

TEST_F(TouchFieldTest, TwoFingerPinchZoomsAndStopsAtTheHighestZoom) {
    field_->max_zoom = 2.0f;
    field_->Refresh();
    Prepare();
    ASSERT_TRUE(Event(DR_EVENT_POINTER_DOWN, 50, 50, 0));
    ASSERT_TRUE(Event(DR_EVENT_POINTER_DOWN, 150, 50, 1));
    EXPECT_TRUE(field_->pinching);
    EXPECT_FLOAT_EQ(field_->pinch_start_distance, 100.0f);
    Event(DR_EVENT_POINTER_MOVE, 250, 50, 1);  // distance 200: 1 + 100 x 0.005
    EXPECT_FLOAT_EQ(field_->zoom_target, 1.5f);
    Event(DR_EVENT_POINTER_MOVE, 450, 50, 1);  // far past the highest zoom
    for (int i = 0; i < 60; i++) field_->Update(0.016f);
    EXPECT_FLOAT_EQ(field_->zoom, 2.0f);
    EXPECT_NEAR(field_->zoom_target, 2.1f, 1e-5f);
    EXPECT_FLOAT_EQ(field_->visible_size[0], 100.0f);  // area / zoom
    // Lifting one finger ends the pinch; the target falls back to the highest zoom.
    Event(DR_EVENT_POINTER_UP, 450, 50, 1);
    EXPECT_FALSE(field_->pinching);
    for (int i = 0; i < 20; i++) field_->Update(0.016f);
    EXPECT_FLOAT_EQ(field_->zoom_target, 2.0f);
}

TEST_F(TouchFieldTest, SecondFingerDoesNothingWithoutZoomRange) {
    ASSERT_TRUE(Event(DR_EVENT_POINTER_DOWN, 50, 50, 0));
    EXPECT_TRUE(Event(DR_EVENT_POINTER_DOWN, 150, 50, 1));
    EXPECT_FALSE(field_->pinching);
    EXPECT_FALSE(field_->finger_down[1]);
}

TEST_F(TouchFieldTest, ScrollToScreenPositionAtOnce) {
    struct Case {
        const char* what;
        bool x_enabled;
        float px, py;
        float start_x, start_y;
        float value_x, value_y;
    } cases[] = {
        {"point 30 below the centre", false, 100, 80, 0, 0, 0, 30},
        {"clamped to content - visible", false, 100, 5000, 0, 0, 0, 900},
        {"clamped to 0", false, 100, -500, 0, 0, 0, 0},
        {"both axes", true, 150, 50, 0, 0, 50, 0},
        {"a disabled axis keeps its value, clamped", false, 190, 50, 500, 0, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field_->axis[0].enabled = c.x_enabled;
        field_->SetValueX(c.start_x);
        field_->SetValueY(c.start_y);
        field_->ScrollToScreenPosition(c.px, c.py, 0.0f);
        EXPECT_FALSE(field_->scroll_to_animating);
        EXPECT_FLOAT_EQ(field_->axis[0].value, c.value_x);
        EXPECT_FLOAT_EQ(field_->axis[1].value, c.value_y);
    }
}

TEST_F(TouchFieldTest, ScrollToAnimatesAndRefusesPointerEvents) {
    field_->ScrollToScreenPosition(100.0f, 250.0f, 0.3f);  // centre 50 -> 250
    ASSERT_TRUE(field_->scroll_to_animating);
    EXPECT_FALSE(Event(DR_EVENT_POINTER_DOWN, 150, 50));
    field_->Update(0.15f);
    EXPECT_FLOAT_EQ(field_->axis[1].value, 100.0f);  // half way, eased
    field_->Update(0.15f);
    EXPECT_FLOAT_EQ(field_->axis[1].value, 200.0f);
    EXPECT_FALSE(field_->scroll_to_animating);
}

TEST_F(TouchFieldTest, NonFiniteValuesAreNotStored) {
    field_->SetValueY(50.0f);
    field_->SetValueY(NAN);
    field_->SetValueX(INFINITY);
    EXPECT_FLOAT_EQ(field_->axis[1].value, 50.0f);
    EXPECT_FLOAT_EQ(field_->axis[0].value, 0.0f);
}

TEST_F(TouchFieldTest, LowestZoomOfZeroFromAUIFileIsRaised) {
    field_->SetPropertyValueFromString("touchfield.min_zoom_factor", "0");
    field_->SetPropertyValueFromString("touchfield.zoom_factor", "0");
    field_->Refresh();
    Prepare();
    EXPECT_FLOAT_EQ(field_->min_zoom, 0.01f);
    EXPECT_GE(field_->zoom, 0.01f);
    EXPECT_TRUE(std::isfinite(field_->visible_size[0]));
    EXPECT_TRUE(std::isfinite(field_->visible_size[1]));
    field_->zoom_target = 0.0f;
    field_->Update(0.016f);
    EXPECT_TRUE(std::isfinite(field_->visible_size[1]));
    EXPECT_GE(field_->zoom, 0.01f);
}

TEST_F(TouchFieldTest, ChildrenMoveWithTheScrollValue) {
    UIComp* child = UIComp::CreateOfType(UICOMP_RECTANGLE);
    child->position_x = 0.0f;
    child->position_y = 0.5f;  // 50 down in a field 100 high
    child->SetParent(field_);
    float x, y;
    child->GetScreenPosition(&x, &y);
    EXPECT_FLOAT_EQ(y, 50.0f);
    field_->SetValueY(30.0f);
    child->GetScreenPosition(&x, &y);
    EXPECT_FLOAT_EQ(y, 20.0f);
    child->SetParent(nullptr);
    delete child;
}

TEST_F(TouchFieldTest, ClippingFieldDropsChildrenOutsideItFromTheHitTest) {
    ScreenManager& sm = ScreenManager::Instance();
    square_->cx = 50.0f;
    square_->cy = 150.0f;  // below the visible area
    EXPECT_EQ(sm.FindCompAtPointer(50.0f, 150.0f, false), square_);
    field_->clip_children = true;
    EXPECT_EQ(square_->FindClippingTouchField(), field_);
    EXPECT_EQ(sm.FindCompAtPointer(50.0f, 150.0f, false), nullptr);
    square_->cy = 50.0f;
    EXPECT_EQ(sm.FindCompAtPointer(50.0f, 50.0f, false), square_);
}

TEST_F(TouchFieldTest, ContainsVisiblePointIncludesTopLeftExcludesFarEdges) {
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {{0, 0, true}, {199.5f, 99.5f, true}, {200, 50, false}, {50, 100, false}, {-0.5f, 10, false}};
    for (const Case& c : cases) EXPECT_EQ(field_->ContainsVisiblePoint(c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST_F(TouchFieldTest, ClipRectanglesOfTheFieldAndItsClippingAncestors) {
    services_.graphics->DR_Graphics_PushScissorRectangle = RecordPushScissor;
    services_.graphics->DR_Graphics_PopScissorRectangle = RecordPopScissor;
    g_scissors.clear();
    g_scissor_pops = 0;
    UICompTouchField* inner = static_cast<UICompTouchField*>(UIComp::CreateOfType(UICOMP_TOUCHFIELD));
    inner->scale_type = UI_SCALE_ACTUAL_SIZE;
    inner->area_size[0] = inner->area_size[1] = 40.0f;
    inner->position_x = 0.1f;  // 20 right
    inner->position_y = 0.2f;  // 20 down
    inner->SetParent(field_);
    inner->UpdateLayout();
    field_->clip_children = true;
    inner->PushClipRectangles();
    inner->PopClipRectangles();
    ASSERT_EQ(g_scissors.size(), 2u);
    EXPECT_EQ(g_scissors[0], (std::vector<float>{20, 20, 40, 40}));
    EXPECT_EQ(g_scissors[1], (std::vector<float>{0, 0, 200, 100}));
    EXPECT_EQ(g_scissor_pops, 2);
    inner->SetParent(nullptr);
    delete inner;
}

TEST_F(TouchFieldTest, AutomaticContentHeightFromChildren) {
    UIComp* child = UIComp::CreateOfType(UICOMP_RECTANGLE);
    child->scale_type = UI_SCALE_ACTUAL_SIZE;
    child->SetPropertyValueFromString("rectangle.width", "30");
    child->SetPropertyValueFromString("rectangle.height", "40");
    child->position_y = 3.0f;  // 300 down
    child->SetParent(field_);
    child->UpdateLayout();
    field_->automatic_content[1] = true;
    field_->SetValueY(100.0f);  // scrolling does not change the content plane
    field_->UpdateLayout();
    EXPECT_FLOAT_EQ(field_->content_size[1], 340.0f);
    child->SetParent(nullptr);
    delete child;
}

}  // namespace ui_comp_touchfield_test
