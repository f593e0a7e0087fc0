// The component base class: kind names, player and control-interface acceptance, the tree
// (children in set-index order, lookups), visibility and hover animation, scale types,
// screen positions and centres, hit tests against the renderer's own projection, and the
// virtual screen's size and scale factors.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "tests/support/test_engine.h"

namespace ui_comp_test {

// Counts the layout calls the tree operations make.
class CountingComp : public UIComp {
public:
    void UpdateLayout() override { layouts++; }
    void Update(float dt) override { updated_dt = dt; }
    int layouts = 0;
    float updated_dt = -1.0f;
};

class UICompTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        ScreenManager& sm = ScreenManager::Instance();
        sm.reference_width = 800;
        sm.reference_height = 600;
        sm.SetVirtualScreenSize(800, 600);
        sm.ui_scale_modifier = 0.0f;
    }
    void TearDown() override {
        ScreenManager& sm = ScreenManager::Instance();
        sm.SetVirtualScreenSize(800, 600);
        sm.ui_scale_modifier = 0.0f;
    }
    test_support::TestEngine engine_;
};

std::vector<std::string> ChildNames(const UIComp& comp) {
    std::vector<std::string> names;
    for (const UIComp* child : comp.children) names.push_back(child->name.c_str());
    return names;
}

// ---- Kinds

TEST_F(UICompTest, KindNamesParseCaseInsensitivelyAndDisplayMixedCase) {
    struct Case {
        const char* text;
        int32_t kind;
    } cases[] = {
        {"BUTTON", UICOMP_BUTTON},         {"button", UICOMP_BUTTON},           {"NinePatch", UICOMP_NINEPATCH},
        {"codeeditor", UICOMP_CODEEDITOR}, {"ALIGNER", UICOMP_ALIGNER},         {"UNKNOWN", UICOMP_UNKNOWN},
        {"BUTTONS", UICOMP_UNKNOWN},       {"", UICOMP_UNKNOWN},                {nullptr, UICOMP_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        EXPECT_EQ(c.kind, UIComp::ParseTypeName(c.text));
    }
    EXPECT_STREQ("NinePatch", UIComp::GetTypeName(UICOMP_NINEPATCH));
    EXPECT_STREQ("DropDownList", UIComp::GetTypeName(UICOMP_DROPDOWNLIST));
    EXPECT_STREQ("Unknown", UIComp::GetTypeName(0));
    EXPECT_STREQ("Unknown", UIComp::GetTypeName(23));
    EXPECT_STREQ("Unknown", UIComp::GetTypeName(-1));
}

TEST_F(UICompTest, NameHashIsTheThirtySevenHashAndZeroForNoName) {
    UIComp comp;
    comp.UpdateNameHash();
    EXPECT_EQ(0, comp.name_hash);
    comp.name = "ab";
    comp.UpdateNameHash();
    EXPECT_EQ(97 * 37 + 98, comp.name_hash);
}

// ---- Input acceptance

TEST_F(UICompTest, AcceptsPlayerByControlMask) {
    struct Case {
        int32_t mask, player;
        bool accepted;
    } cases[] = {
        {UI_PLAYER_ANY, UI_PLAYER_1, true},    {UI_PLAYER_ANY, UI_PLAYER_4, true},
        {UI_PLAYER_ANY, UI_PLAYER_ANY, true},  {UI_PLAYER_ANY, UI_PLAYER_NONE, false},
        {UI_PLAYER_NONE, UI_PLAYER_NONE, true}, {UI_PLAYER_NONE, UI_PLAYER_1, false},
        {UI_PLAYER_NONE, UI_PLAYER_ANY, false}, {UI_PLAYER_2, UI_PLAYER_2, true},
        {UI_PLAYER_2, UI_PLAYER_3, false},      {UI_PLAYER_2, UI_PLAYER_ANY, true},
        {UI_PLAYER_2, UI_PLAYER_NONE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mask) + " / " + std::to_string(c.player));
        UIComp comp;
        comp.control_mask = c.mask;
        EXPECT_EQ(c.accepted, comp.AcceptsPlayer(c.player));
    }
}

TEST_F(UICompTest, GamepadAccessNeedsTheFlagOnEveryAncestorButTheMouseAlwaysPasses) {
    struct Case {
        bool root_flag, middle_flag, leaf_flag;
        int32_t control_interface;
        bool accessible;
    } cases[] = {
        {true, true, true, UI_CONTROL_GAMEPAD, true},    {true, false, true, UI_CONTROL_GAMEPAD, false},
        {false, true, true, UI_CONTROL_KEYBOARD, false}, {true, true, false, UI_CONTROL_TOUCH, false},
        {false, false, false, UI_CONTROL_MOUSE, true},
    };
    for (const Case& c : cases) {
        UIComp root, middle, leaf;
        middle.SetParent(&root);
        leaf.SetParent(&middle);
        root.can_be_accessed_with_gamepads = c.root_flag;
        middle.can_be_accessed_with_gamepads = c.middle_flag;
        leaf.can_be_accessed_with_gamepads = c.leaf_flag;
        EXPECT_EQ(c.accessible, leaf.IsAccessibleWith(c.control_interface));
    }
}

// ---- Tree

TEST_F(UICompTest, ChildrenStayInSetIndexOrderWhateverTheCallOrder) {
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {3, 2, 1, 0}, {2, 0, 3, 1}, {1, 3, 0, 2}};
    for (const std::vector<int>& order : orders) {
        UIComp parent;
        UIComp children[4];
        const int set_indices[4] = {4, 7, 9, 12};
        for (int i = 0; i < 4; i++) {
            children[i].set_index = set_indices[i];
            children[i].name = std::to_string(set_indices[i]).c_str();
        }
        for (int i : order) children[i].SetParent(&parent);
        EXPECT_EQ((std::vector<std::string>{"4", "7", "9", "12"}), ChildNames(parent));
    }
}

TEST_F(UICompTest, SetParentWithTheSameParentResortsAmongSiblings) {
    UIComp parent;
    UIComp a, b, c;
    a.name = "a", b.name = "b", c.name = "c";
    a.set_index = 1, b.set_index = 2, c.set_index = 3;
    a.SetParent(&parent);
    b.SetParent(&parent);
    c.SetParent(&parent);
    a.set_index = 5;  // moved to the end of the UI set
    a.SetParent(&parent);
    EXPECT_EQ((std::vector<std::string>{"b", "c", "a"}), ChildNames(parent));
    a.SetParent(nullptr);
    EXPECT_EQ((std::vector<std::string>{"b", "c"}), ChildNames(parent));
    EXPECT_EQ(nullptr, a.parent);
}

TEST_F(UICompTest, ParentChangeLaysOutOldAndNewParentAndMarksThem) {
    CountingComp old_parent, new_parent, sibling, moved;
    sibling.set_index = 1;
    moved.set_index = 2;
    sibling.SetParent(&new_parent);
    moved.SetParent(&old_parent);
    old_parent.layouts = new_parent.layouts = sibling.layouts = 0;
    old_parent.relayout = new_parent.relayout = sibling.relayout = false;
    moved.SetParent(&new_parent);
    EXPECT_EQ(1, old_parent.layouts);
    EXPECT_TRUE(old_parent.relayout);
    EXPECT_EQ(1, new_parent.layouts);
    EXPECT_TRUE(new_parent.relayout);
    EXPECT_EQ(1, sibling.layouts);
    EXPECT_TRUE(sibling.relayout);
    EXPECT_TRUE(old_parent.children.Count() == 0);
}

TEST_F(UICompTest, FindDescendantTestsEachChildBeforeItsDescendants) {
    UIComp root, first, deep, second;
    first.set_index = 1, deep.set_index = 2, second.set_index = 3;
    first.name = "first";
    deep.name = "twin";
    second.name = "twin";
    for (UIComp* comp : {&first, &deep, &second}) comp->UpdateNameHash();
    first.SetParent(&root);
    deep.SetParent(&first);
    second.SetParent(&root);
    EXPECT_EQ(&deep, root.FindDescendant("twin"));  // first's subtree comes before second
    EXPECT_EQ(&first, root.FindDescendant("first"));
    EXPECT_EQ(nullptr, root.FindDescendant("Twin"));
    EXPECT_EQ(nullptr, root.FindDescendant(nullptr));
    EXPECT_TRUE(root.IsAncestorOf(&deep));
    EXPECT_FALSE(deep.IsAncestorOf(&deep));
    EXPECT_FALSE(second.IsAncestorOf(&deep));
    first.type = UICOMP_ALIGNER;
    EXPECT_EQ(&first, deep.FindAncestorOfType(UICOMP_ALIGNER));
    EXPECT_EQ(nullptr, first.FindAncestorOfType(UICOMP_ALIGNER));
}

// ---- Visibility and animation

TEST_F(UICompTest, ShowingWithAnimationIsVisibleAtOnceAndRisesToTheEnd) {
    UIComp parent, comp;
    comp.SetParent(&parent);
    comp.SetVisible(false);
    parent.relayout = comp.relayout = false;
    comp.SetVisibleWithAnimation(true);
    EXPECT_TRUE(comp.visible);
    EXPECT_TRUE(comp.IsVisible());
    EXPECT_EQ(1, comp.visibility_animation_state);
    EXPECT_TRUE(comp.relayout);
    EXPECT_TRUE(parent.relayout);
    EXPECT_FLOAT_EQ(0.0f, comp.visibility_value);
    UICompStepAnimation(&comp, 0.2f, false, false);  // 3 per second
    EXPECT_NEAR(0.6f, comp.visibility_value, 1e-6f);
    EXPECT_EQ(1, comp.visibility_animation_state);
    UICompStepAnimation(&comp, 0.2f, false, false);
    EXPECT_EQ(0, comp.visibility_animation_state);
    EXPECT_FLOAT_EQ(1.0f, comp.visibility_value);
}

TEST_F(UICompTest, HidingIsInactiveAtOnceAndVisibleUntilTheValueReachesZero) {
    UIComp comp;
    comp.SetVisibleWithAnimation(false);
    EXPECT_TRUE(comp.visible);
    EXPECT_TRUE(comp.IsVisible());
    EXPECT_FALSE(comp.IsActive());
    EXPECT_FALSE(comp.IsInteractive());
    UICompStepAnimation(&comp, 0.25f, false, false);
    EXPECT_NEAR(0.25f, comp.visibility_value, 1e-6f);
    EXPECT_TRUE(comp.IsVisible());
    UICompStepAnimation(&comp, 0.25f, false, false);
    EXPECT_FALSE(comp.visible);
    EXPECT_EQ(0, comp.visibility_animation_state);
    EXPECT_FALSE(comp.IsVisible());
    EXPECT_FLOAT_EQ(0.0f, comp.visibility_value);
}

TEST_F(UICompTest, HidingAnInvisibleComponentKeepsStateTwoWithoutMarksAndIsNotStepped) {
    CountingComp parent, comp;
    comp.SetParent(&parent);
    comp.SetVisible(false);
    parent.relayout = comp.relayout = false;
    comp.SetVisibleWithAnimation(false);
    EXPECT_EQ(2, comp.visibility_animation_state);
    EXPECT_FALSE(comp.relayout);
    EXPECT_FALSE(parent.relayout);
    comp.hover_value = comp.press_value = 0.5f;
    UICompStepAnimation(&comp, 1.0f, true, true);
    EXPECT_EQ(2, comp.visibility_animation_state);
    EXPECT_FLOAT_EQ(0.0f, comp.hover_value);
    EXPECT_FLOAT_EQ(0.0f, comp.press_value);
    EXPECT_FLOAT_EQ(-1.0f, comp.updated_dt);  // Update not run
}

TEST_F(UICompTest, HoverAndPressFollowThePointersAndStayWithinZeroToOne) {
    struct Case {
        const char* what;
        bool interactive, hovered, pressed;
        float hover_before, press_before, dt;
        float hover_after, press_after;
    } cases[] = {
        {"hovered and pressed rise", true, true, true, 0.0f, 0.0f, 0.1f, 0.3f, 0.9f},
        {"press clamps at 1", true, true, true, 0.5f, 0.5f, 0.1f, 0.8f, 1.0f},
        {"hovered, not pressed: press falls", true, true, false, 0.5f, 1.0f, 0.1f, 0.8f, 0.1f},
        {"not hovered: both fall and clamp", true, false, true, 0.2f, 0.5f, 0.1f, 0.0f, 0.0f},
        {"not interactive: both fall", false, true, true, 1.0f, 1.0f, 0.1f, 0.7f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountingComp comp;
        comp.interactive = c.interactive;
        comp.hover_value = c.hover_before;
        comp.press_value = c.press_before;
        UICompStepAnimation(&comp, c.dt, c.hovered, c.pressed);
        EXPECT_NEAR(c.hover_after, comp.hover_value, 1e-6f);
        EXPECT_NEAR(c.press_after, comp.press_value, 1e-6f);
        EXPECT_FLOAT_EQ(c.dt, comp.updated_dt);
    }
}

TEST_F(UICompTest, VisibilityAndActivityComeFromTheAncestorsAndTheRequirements) {
    UIComp root, comp;
    comp.SetParent(&root);
    EXPECT_TRUE(comp.IsInteractive());
    root.active = false;
    EXPECT_FALSE(comp.IsActive());
    EXPECT_TRUE(comp.IsVisible());
    root.active = true;
    root.features_available = false;
    EXPECT_FALSE(comp.IsVisible());
    root.features_available = true;
    root.SetVisible(false);
    EXPECT_FALSE(comp.IsVisible());
}

TEST_F(UICompTest, FinalAlphaMultipliesAlphaAndVisibilityUpTheTree) {
    UIComp root, comp;
    comp.SetParent(&root);
    root.alpha = 0.5f;
    root.visibility_value = 0.8f;
    comp.alpha = 0.5f;
    comp.visibility_value = 0.25f;
    float own = 0.0f;
    EXPECT_NEAR(0.5f * 0.8f * 0.5f * 0.25f, comp.GetFinalAlpha(&own), 1e-7f);
    EXPECT_FLOAT_EQ(0.25f, own);
}

// ---- Scale and placement

TEST_F(UICompTest, ScaleTypeFactorPerScaleType) {
    struct Case {
        int32_t scale_type;
        int screen_w, screen_h;
        float width, height;
        float factor;
    } cases[] = {
        {UI_SCALE_UNKNOWN, 1600, 900, 100, 50, 1.0f},
        {UI_SCALE_ACTUAL_SIZE, 1600, 900, 100, 50, 1.0f},
        {UI_SCALE_FIT_INSIDE_SCREEN, 1600, 900, 100, 50, 16.0f},
        {UI_SCALE_FIT_TO_COVER_SCREEN, 1600, 900, 100, 50, 18.0f},
        {UI_SCALE_FIT_TO_SCREEN_HEIGHT, 1600, 900, 100, 50, 18.0f},
        {UI_SCALE_STRETCH_TO_COVER_SCREEN, 1600, 900, 100, 50, 1.0f},
        {UI_SCALE_RELATIVE_TO_SCREEN_WIDTH, 1600, 900, 100, 50, 2.0f},
        {UI_SCALE_RELATIVE_TO_SCREEN_HEIGHT, 1600, 900, 100, 50, 1.5f},
        {UI_SCALE_RELATIVE_TO_SCREEN_SIZE, 1600, 900, 100, 50, 1.5f},
        {UI_SCALE_RELATIVE_TO_SCREEN_SIZE, 800, 600, 100, 50, 1.0f},
        // A component without a size keeps factor 1 instead of an infinite one.
        {UI_SCALE_FIT_INSIDE_SCREEN, 800, 600, 0, 50, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale_type) + " at " + std::to_string(c.screen_w));
        ScreenManager::Instance().SetVirtualScreenSize(c.screen_w, c.screen_h);
        UIComp parent, comp;
        comp.SetParent(&parent);
        parent.own_scale = 2.0f;
        comp.scale = 1.5f;
        comp.width = c.width;
        comp.height = c.height;
        comp.scale_type = c.scale_type;
        const float final_scale = comp.UpdateScale();
        EXPECT_FLOAT_EQ(c.factor, comp.scale_type_factor);
        EXPECT_FLOAT_EQ(1.5f, comp.own_scale);
        EXPECT_FLOAT_EQ(c.factor * 1.5f * 2.0f, final_scale);
        EXPECT_FLOAT_EQ(final_scale, comp.final_scale);
    }
}

TEST_F(UICompTest, OwnScaleCarriesTheUIScaleModifierAndInheritanceCanBeCut) {
    ScreenManager::Instance().ui_scale_modifier = 0.5f;
    UIComp parent, comp;
    comp.SetParent(&parent);
    comp.ui_scale_modifier = 2.0f;
    comp.scale = 3.0f;
    comp.scale_multiplier = 0.5f;
    comp.scale_type = UI_SCALE_ACTUAL_SIZE;
    parent.own_scale = 4.0f;
    EXPECT_FLOAT_EQ(2.0f, comp.GetUIScaleFactor());
    EXPECT_FLOAT_EQ(3.0f * 0.5f * 2.0f * 4.0f, comp.UpdateScale());
    comp.inherit_scale = false;
    EXPECT_FLOAT_EQ(3.0f, comp.UpdateScale());
}

TEST_F(UICompTest, PlacementChangeMarksTheComponentAndItsDescendantsOnce) {
    UIComp parent, comp, child;
    comp.SetParent(&parent);
    child.SetParent(&comp);
    comp.UpdatePlacement();
    parent.relayout = comp.relayout = child.relayout = false;
    EXPECT_FALSE(comp.UpdatePlacement());
    comp.position_offset_x = 0.25f;
    EXPECT_TRUE(comp.UpdatePlacement());
    EXPECT_TRUE(child.relayout);
    EXPECT_FALSE(parent.relayout);
    comp.relayout = child.relayout = false;
    comp.scale = 2.0f;
    EXPECT_TRUE(comp.UpdatePlacement());
    EXPECT_FLOAT_EQ(2.0f, comp.own_scale);
}

TEST_F(UICompTest, InheritedAngleAddsTheParentsWhileInherited) {
    UIComp parent, comp;
    comp.SetParent(&parent);
    parent.angle_z = 0.5f;
    parent.angle_offset_z = 0.25f;
    comp.angle_z = 0.125f;
    EXPECT_FLOAT_EQ(0.875f, comp.GetInheritedAngle());
    comp.inherit_angle = false;
    EXPECT_FLOAT_EQ(0.125f, comp.GetInheritedAngle());
}

// ---- Screen positions

// A parent of 200 x 100 pixels at (100, 50) on the 800 x 600 screen.
void PlaceParent(UIComp* parent) {
    parent->position_x = 100.0f / 800.0f;
    parent->position_y = 50.0f / 600.0f;
    parent->width = 200.0f;
    parent->height = 100.0f;
}

TEST_F(UICompTest, HalfwayPositionWithBothCentresCentresTheComponentInItsParent) {
    UIComp parent, comp;
    PlaceParent(&parent);
    comp.SetParent(&parent);
    comp.position_x = comp.position_y = 0.5f;
    comp.width = 40.0f;
    comp.height = 20.0f;
    float x, y;
    comp.GetScreenPosition(&x, &y);
    EXPECT_FLOAT_EQ(200.0f, x);
    EXPECT_FLOAT_EQ(100.0f, y);
    comp.SetAlign(UI_ALIGN_HCENTER | UI_ALIGN_VCENTER);
    comp.GetTopLeft(&x, &y);
    EXPECT_FLOAT_EQ(180.0f, x);
    EXPECT_FLOAT_EQ(90.0f, y);
    comp.GetCenter(&x, &y);
    EXPECT_FLOAT_EQ(200.0f, x);
    EXPECT_FLOAT_EQ(100.0f, y);
    EXPECT_FLOAT_EQ(0.3f * 600.0f, comp.GetScreenDepth());
}

TEST_F(UICompTest, CentreOfARotatedComponentPerAlignment) {
    struct Case {
        int32_t align;
        float angle;
        float cx, cy;
    } cases[] = {
        // Below 1e-6 radians the unrotated formula: top-left plus half the size.
        {0, 5e-7f, 120.0f, 60.0f},
        {UI_ALIGN_RIGHT | UI_ALIGN_BOTTOM, 5e-7f, 80.0f, 40.0f},
        // A quarter turn: the width runs down the screen and the height to the left.
        {0, static_cast<float>(M_PI / 2), 90.0f, 70.0f},
        {UI_ALIGN_HCENTER, static_cast<float>(M_PI / 2), 90.0f, 50.0f},
        {UI_ALIGN_RIGHT | UI_ALIGN_BOTTOM, static_cast<float>(M_PI / 2), 110.0f, 30.0f},
        {UI_ALIGN_HCENTER | UI_ALIGN_VCENTER, static_cast<float>(M_PI / 2), 100.0f, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.align) + " at " + std::to_string(c.angle));
        UIComp comp;
        PlaceParent(&comp);
        comp.width = 40.0f;
        comp.height = 20.0f;
        comp.align = c.align;
        comp.angle_z = c.angle;
        float x, y;
        comp.GetCenter(&x, &y);
        EXPECT_NEAR(c.cx, x, 1e-4f);
        EXPECT_NEAR(c.cy, y, 1e-4f);
    }
}

TEST_F(UICompTest, ChildPositionTurnsAboutTheParentByItsInheritedAngle) {
    UIComp parent, comp;
    PlaceParent(&parent);
    parent.angle_z = static_cast<float>(M_PI / 2);
    comp.SetParent(&parent);
    comp.position_x = 0.5f;  // 100 pixels right of the parent, turned to 100 pixels down
    float x, y;
    comp.GetScreenPosition(&x, &y);
    EXPECT_NEAR(100.0f, x, 1e-4f);
    EXPECT_NEAR(150.0f, y, 1e-4f);
    comp.inherit_angle = false;
    comp.GetScreenPosition(&x, &y);
    EXPECT_NEAR(200.0f, x, 1e-4f);
    EXPECT_NEAR(50.0f, y, 1e-4f);
    float w, h;
    comp.width = 40.0f;
    comp.height = 20.0f;
    comp.inherit_angle = true;
    comp.GetRotatedExtent(&w, &h);
    EXPECT_NEAR(20.0f, w, 1e-4f);
    EXPECT_NEAR(40.0f, h, 1e-4f);
}

// ---- Hit tests

// The UI projection as the renderer builds it for an 800 x 600 target with the screen
// manager's depths, so that rays meet components where the renderer draws them.
void CaptureRendererProjection(float near_depth, float far_depth) {
    ScreenManager& sm = ScreenManager::Instance();
    const dr_matrix4_t projection =
        DRI_DefaultProjection(800.0f, 600.0f, near_depth, sm.GetDefaultDepth(), far_depth);
    sm.CaptureUIProjectionFrom(projection.m, 800, 600);
}

// Where the renderer puts a point of component space: transform, projection, window pixels.
void ProjectToWindow(const UIComp& comp, float u, float v, float* x, float* y) {
    ScreenManager& sm = ScreenManager::Instance();
    const dr_matrix4_t projection = DRI_DefaultProjection(800.0f, 600.0f, 12.5f, sm.GetDefaultDepth(), 480.0f);
    float clip[16];
    MultiplyMatrices4x4(clip, projection.m, comp.transform);
    const float p[4] = {u, v, 0.0f, 1.0f};
    float out[4];
    for (int r = 0; r < 4; r++) out[r] = clip[4 * r] * p[0] + clip[4 * r + 1] * p[1] + clip[4 * r + 2] * p[2] + clip[4 * r + 3];
    *x = (out[0] / out[3] + 1.0f) * 0.5f * 800.0f;
    *y = (1.0f - out[1] / out[3]) * 0.5f * 600.0f;
}

TEST_F(UICompTest, EyePointIsWhereEveryViewRayOfTheRendererStarts) {
    CaptureRendererProjection(12.5f, 480.0f);
    const ScreenManager& sm = ScreenManager::Instance();
    // The renderer's 2D projection looks from 8 default depths in front of the screen centre.
    EXPECT_NEAR(400.0f, sm.ui_eye[0], 1e-2f);
    EXPECT_NEAR(300.0f, sm.ui_eye[1], 1e-2f);
    EXPECT_NEAR(-8.0f * 180.0f, sm.ui_eye[2], 0.5f);
    // A window point unprojects onto the ray from the eye through that pixel at the default
    // depth.
    float world[4];
    sm.UnprojectToUI(100.0f, 50.0f, world);
    const float t = (180.0f - sm.ui_eye[2]) / (world[2] - sm.ui_eye[2]);
    EXPECT_NEAR(100.0f, sm.ui_eye[0] + t * (world[0] - sm.ui_eye[0]), 1e-2f);
    EXPECT_NEAR(50.0f, sm.ui_eye[1] + t * (world[1] - sm.ui_eye[1]), 1e-2f);
}

// The child's local coordinates of a window point worked out by hand: undo the parent's
// placement (turn a_p, scale s_p about its anchor), then the child's (translation, turn a_c,
// scale s_c).
void AnalyticLocal(float x, float y, float* u, float* v) {
    const float parent_x = 400.0f, parent_y = 300.0f, a_p = 0.5f, s_p = 2.0f;
    const float child_tx = 0.25f * 100.0f, child_ty = 0.1f * 50.0f, a_c = 0.3f, s_c = 1.5f;
    float dx = x - parent_x, dy = y - parent_y;
    float px = (cosf(a_p) * dx + sinf(a_p) * dy) / s_p;
    float py = (-sinf(a_p) * dx + cosf(a_p) * dy) / s_p;
    px -= child_tx;
    py -= child_ty;
    *u = (cosf(a_c) * px + sinf(a_c) * py) / s_c;
    *v = (-sinf(a_c) * px + cosf(a_c) * py) / s_c;
}

TEST_F(UICompTest, ContainsPointUnderARotatedScaledParentMatchesTheAnalyticAnswer) {
    CaptureRendererProjection(12.5f, 480.0f);
    UIComp parent, child;
    child.SetParent(&parent);
    parent.position_x = parent.position_y = 0.5f;
    parent.scale = 2.0f;
    parent.angle_z = 0.5f;
    parent.width_before_scaling = 100.0f;
    parent.height_before_scaling = 50.0f;
    parent.scale_type = child.scale_type = UI_SCALE_ACTUAL_SIZE;
    child.position_x = 0.25f;
    child.position_y = 0.1f;
    child.scale = 1.5f;
    child.angle_z = 0.3f;
    child.width_before_scaling = 40.0f;
    child.height_before_scaling = 20.0f;
    for (UIComp* comp : {&parent, &child}) {
        comp->UpdateScale();
        comp->UpdatePlacement();
    }
    child.UpdateTransform();
    int inside = 0, outside = 0;
    for (float y = 250.0f; y < 480.0f; y += 3.7f) {
        for (float x = 300.0f; x < 600.0f; x += 3.3f) {
            float u, v;
            AnalyticLocal(x, y, &u, &v);
            // Points within a hundredth of a pixel of an edge could go either way.
            const float margin = 0.01f;
            const bool in = u > margin && u < 40.0f - margin && v > margin && v < 20.0f - margin;
            const bool out = u < -margin || u > 40.0f + margin || v < -margin || v > 20.0f + margin;
            if (!in && !out) continue;
            ASSERT_EQ(in, child.ContainsPoint(x, y)) << x << ", " << y;
            (in ? inside : outside)++;
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 1000);
}

TEST_F(UICompTest, TiltedRaisedComponentIsHitWhereTheRendererDrawsIt) {
    CaptureRendererProjection(12.5f, 480.0f);
    UIComp comp;
    comp.position_x = 0.3f;
    comp.position_y = 0.6f;
    comp.position_z = -0.1f;
    comp.angle_y = 0.6f;
    comp.angle_x = -0.3f;
    comp.angle_z = 0.2f;
    comp.scale = 1.25f;
    comp.scale_type = UI_SCALE_ACTUAL_SIZE;
    comp.align = UI_ALIGN_HCENTER | UI_ALIGN_VCENTER;
    comp.width_before_scaling = 80.0f;
    comp.height_before_scaling = 60.0f;
    comp.UpdateScale();
    comp.UpdatePlacement();
    comp.UpdateTransform();
    struct Case {
        float u, v;
        bool hit;
    } cases[] = {
        {1, 1, true},     {79, 1, true},   {79, 59, true},   {1, 59, true},    {40, 30, true},
        {-1, 30, false},  {81, 30, false}, {40, -1, false},  {40, 61, false},  {-2, -2, false},
    };
    for (const Case& c : cases) {
        float x, y;
        ProjectToWindow(comp, c.u, c.v, &x, &y);
        EXPECT_EQ(c.hit, comp.ContainsPoint(x, y)) << c.u << ", " << c.v << " drawn at " << x << ", " << y;
    }
    // Seen from behind (turned half round about y) nothing is hit.
    comp.angle_y = static_cast<float>(M_PI);
    comp.UpdatePlacement();
    comp.UpdateTransform();
    float x, y;
    ProjectToWindow(comp, 40, 30, &x, &y);
    EXPECT_FALSE(comp.ContainsPoint(x, y));
}

TEST_F(UICompTest, ContainsPointWithRadiusWidensTheTestByTheFinalScale) {
    CaptureRendererProjection(12.5f, 480.0f);
    UIComp comp;
    comp.position_x = 0.5f;
    comp.position_y = 0.5f;
    comp.scale_type = UI_SCALE_ACTUAL_SIZE;
    comp.scale = 2.0f;
    comp.width_before_scaling = comp.height_before_scaling = 10.0f;  // 400..420 x 300..320
    comp.UpdateScale();
    comp.UpdatePlacement();
    comp.UpdateTransform();
    struct Case {
        float x, y, radius;
        bool hit;
    } cases[] = {
        {410, 310, 0, true}, {425, 310, 0, false}, {425, 310, 3, true},  // r = 2 x 3 = 6
        {427, 310, 3, false}, {395, 295, 3, true}, {393, 293, 3, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.hit, comp.ContainsPointWithRadius(c.x, c.y, c.radius)) << c.x << ", " << c.y;
    }
}

// ---- Virtual screen

TEST_F(UICompTest, VirtualScreenSizeAndScaleFactors) {
    struct Case {
        int w, h;
        int want_w, want_h;
        float minimum, x_scale, y_scale, minimum_scale, ui_scale;
    } cases[] = {
        {800, 600, 800, 600, 600, 1, 1, 1, 1},
        {10, 5000, 16, 5000, 16, 16.0f / 800, 5000.0f / 600, 16.0f / 800, 5002.0f / 600},
        {1600, 900, 1600, 900, 900, 2, 1.5f, 1.5f, 1602.0f / 800},
        {798, 600, 798, 600, 600, 798.0f / 800, 1, 798.0f / 800, 602.0f / 600},
    };
    ScreenManager& sm = ScreenManager::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        sm.SetVirtualScreenSize(c.w, c.h);
        EXPECT_EQ(c.want_w, sm.virtual_width);
        EXPECT_EQ(c.want_h, sm.virtual_height);
        EXPECT_FLOAT_EQ(c.minimum, sm.minimum_dimension);
        EXPECT_FLOAT_EQ(c.x_scale, sm.x_scale);
        EXPECT_FLOAT_EQ(c.y_scale, sm.y_scale);
        EXPECT_FLOAT_EQ(c.minimum_scale, sm.minimum_scale);
        EXPECT_FLOAT_EQ(c.ui_scale, sm.ui_scale);
    }
}

}  // namespace ui_comp_test
