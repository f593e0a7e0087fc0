// The rectangle and marker components against a recording graphics table: their layout under
// scales and scale types, SetSize, the colour, alpha, blend and filter a rectangle draws with,
// the scissor rectangle a marker pushes and pops, their property entries, copies and clones;
// and the text and state of the stand-in button, checkbox and edit box.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_marker.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_comp_rectangle.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_editbox.h"
#include "tests/support/test_engine.h"

namespace ui_comp_rectangle_test {

using test_support::GraphicsCall;
using test_support::GraphicsCalls;

void RecordFilterMode(int mode) { test_support::RecordGraphicsCall("SetFilterMode", {static_cast<float>(mode)}); }
void RecordPushScissor(int x, int y, int width, int height) {
    test_support::RecordGraphicsCall("PushScissorRectangle", {static_cast<float>(x), static_cast<float>(y),
                                                              static_cast<float>(width), static_cast<float>(height)});
}
void RecordPopScissor() { test_support::RecordGraphicsCall("PopScissorRectangle", {}); }
void IgnoreDepthDefault(const float*) {}
void IgnoreWorldPush(const dr_matrix4_t*) {}
void IgnoreWorldPop() {}

// Services with recording graphics, a virtual screen of the reference size and the property
// lists built.
class RectangleTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        graphics_ = engine_.RecordGraphics();
        graphics_->DR_Graphics_SetFilterMode = RecordFilterMode;
        graphics_->DR_Graphics_PushScissorRectangle = RecordPushScissor;
        graphics_->DR_Graphics_PopScissorRectangle = RecordPopScissor;
        if (!graphics_->DR_Graphics_PushWorldTransform) graphics_->DR_Graphics_PushWorldTransform = IgnoreWorldPush;
        if (!graphics_->DR_Graphics_PopWorldTransform) graphics_->DR_Graphics_PopWorldTransform = IgnoreWorldPop;
        if (!graphics_->DR_Graphics_SetDepthDefault) graphics_->DR_Graphics_SetDepthDefault = IgnoreDepthDefault;
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        ScreenManager::Instance().resize_mode = false;
        RegisterUICompPropertyBuilders();
        UICompPropertyRegistry::Build();
    }
    void TearDown() override {
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        ScreenManager::Instance().resize_mode = false;
        UICompPropertyRegistry::Clear();
    }

    test_support::TestEngine engine_;
    dr_graphics_api_t* graphics_ = nullptr;
};

// ---- Layout

TEST_F(RectangleTest, LayoutFollowsSizeScaleAndScaleType) {
    struct Case {
        const char* what;
        float rect_width, rect_height, scale;
        int32_t scale_type;
        int virtual_width, virtual_height;
        float width, height, width_before, height_before;
    } cases[] = {
        {"actual size", 100, 50, 1, UI_SCALE_ACTUAL_SIZE, 800, 600, 100, 50, 100, 50},
        {"width 0 lays out as 16", 0, 50, 1, UI_SCALE_ACTUAL_SIZE, 800, 600, 16, 50, 0, 50},
        {"height 0 lays out as 16", 30, 0, 1, UI_SCALE_ACTUAL_SIZE, 800, 600, 30, 16, 30, 0},
        {"both 0 at scale 2: 16 times the final scale", 0, 0, 2, UI_SCALE_ACTUAL_SIZE, 800, 600, 32, 32, 0, 0},
        {"scale 2 gives four times the size", 100, 50, 2, UI_SCALE_ACTUAL_SIZE, 800, 600, 400, 200, 100, 50},
        {"relative to a screen twice the reference", 100, 50, 1, UI_SCALE_RELATIVE_TO_SCREEN_SIZE, 1600, 1200, 200,
         100, 100, 50},
        {"relative to screen size takes the smaller factor", 100, 50, 1, UI_SCALE_RELATIVE_TO_SCREEN_SIZE, 1600, 900,
         150, 75, 100, 50},
        {"relative to screen width", 100, 50, 1, UI_SCALE_RELATIVE_TO_SCREEN_WIDTH, 1600, 900, 200, 100, 100, 50},
        {"fit inside screen", 100, 50, 1, UI_SCALE_FIT_INSIDE_SCREEN, 800, 600, 800, 400, 100, 50},
        {"fit to cover screen", 100, 50, 1, UI_SCALE_FIT_TO_COVER_SCREEN, 800, 600, 1200, 600, 100, 50},
        {"stretch covers the screen", 100, 50, 1, UI_SCALE_STRETCH_TO_COVER_SCREEN, 1024, 768, 1024, 768, 1024, 768},
        {"stretch at scale 2 halves the sizes before scaling", 100, 50, 2, UI_SCALE_STRETCH_TO_COVER_SCREEN, 1024,
         768, 1024, 768, 512, 384},
        {"stretch at scale 0 keeps finite sizes", 100, 50, 0, UI_SCALE_STRETCH_TO_COVER_SCREEN, 1024, 768, 1024, 768,
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenManager::Instance().SetVirtualScreenSize(c.virtual_width, c.virtual_height);
        UICompRectangle rect;
        rect.rectangle_width = c.rect_width;
        rect.rectangle_height = c.rect_height;
        rect.scale = c.scale;
        rect.scale_type = c.scale_type;
        rect.UpdateLayout();
        EXPECT_FLOAT_EQ(c.width, rect.width);
        EXPECT_FLOAT_EQ(c.height, rect.height);
        EXPECT_FLOAT_EQ(c.width_before, rect.width_before_scaling);
        EXPECT_FLOAT_EQ(c.height_before, rect.height_before_scaling);
    }
}

TEST_F(RectangleTest, ParentScaleCountsOnlyWhileInherited) {
    struct Case {
        bool inherit_scale;
        float width;
    } cases[] = {{true, 300}, {false, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inherit_scale ? "inherited" : "not inherited");
        UICompRectangle parent, child;
        parent.scale = 3;
        parent.scale_type = UI_SCALE_ACTUAL_SIZE;
        parent.rectangle_width = parent.rectangle_height = 10;
        child.scale_type = UI_SCALE_ACTUAL_SIZE;
        child.rectangle_width = 100;
        child.rectangle_height = 20;
        child.inherit_scale = c.inherit_scale;
        child.SetParent(&parent);
        child.UpdateLayout();
        EXPECT_FLOAT_EQ(c.width, child.width);
        EXPECT_FLOAT_EQ(100, child.width_before_scaling);
        child.SetParent(nullptr);
    }
}

TEST_F(RectangleTest, SetSizeChangesOnlyPositiveSides) {
    struct Case {
        float new_width, new_height, width, height;
    } cases[] = {
        {0, 50, 100, 50},
        {30, 0, 30, 40},
        {-5, -1, 100, 40},
        {12.5f, 60, 12.5f, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.new_width) + " x " + std::to_string(c.new_height));
        for (int kind : {UICOMP_RECTANGLE, UICOMP_MARKER}) {
            UIComp* comp = UIComp::CreateOfType(kind);
            comp->scale_type = UI_SCALE_ACTUAL_SIZE;
            comp->SetSize(100, 40);
            comp->relayout = false;
            comp->SetSize(c.new_width, c.new_height);
            // The layout follows at once and the component is marked for the next draw.
            EXPECT_FLOAT_EQ(c.width, comp->width_before_scaling) << UIComp::GetTypeName(kind);
            EXPECT_FLOAT_EQ(c.height, comp->height_before_scaling) << UIComp::GetTypeName(kind);
            EXPECT_FLOAT_EQ(c.width, comp->width) << UIComp::GetTypeName(kind);
            EXPECT_TRUE(comp->relayout) << UIComp::GetTypeName(kind);
            delete comp;
        }
    }
}

// ---- Drawing

TEST_F(RectangleTest, DrawsWithFinalAlphaAndPremultipliedColour) {
    struct Case {
        const char* what;
        float color[4];
        int32_t blend;
        float parent_alpha;
        bool parent_visible;
        float rect_width;
        // Expected: nothing at all, or this colour and alpha, and whether the rectangle is drawn.
        bool draws_state;
        float red, green, blue, alpha;
        bool draws_rect;
    } cases[] = {
        {"normal under a half-faded parent", {1, 0.5f, 0.25f, 1}, UI_BLEND_NORMAL, 0.5f, true, 100, true, 1, 0.5f,
         0.25f, 0.5f, true},
        {"multiply halves the colour too", {1, 0.5f, 0.25f, 1}, UI_BLEND_MULTIPLY, 0.5f, true, 100, true, 0.5f,
         0.25f, 0.125f, 0.5f, true},
        {"multiply 2x premultiplies", {1, 1, 1, 0.5f}, UI_BLEND_MULTIPLY_2X, 0.5f, true, 100, true, 0.25f, 0.25f,
         0.25f, 0.25f, true},
        {"multiply add premultiplies", {0.8f, 0.4f, 0, 1}, UI_BLEND_MULTIPLY_ADD, 0.5f, true, 100, true, 0.4f, 0.2f,
         0, 0.5f, true},
        {"mix add premultiplies", {1, 1, 1, 1}, UI_BLEND_MIX_ADD, 0.25f, true, 100, true, 0.25f, 0.25f, 0.25f, 0.25f,
         true},
        {"additive keeps the colour", {1, 1, 1, 1}, UI_BLEND_ADDITIVE, 0.25f, true, 100, true, 1, 1, 1, 0.25f, true},
        {"subtractive keeps the colour", {0.5f, 1, 1, 1}, UI_BLEND_SUBTRACTIVE, 0.5f, true, 100, true, 0.5f, 1, 1,
         0.5f, true},
        {"own alpha times the parent's", {1, 1, 1, 0.5f}, UI_BLEND_NORMAL, 0.5f, true, 100, true, 1, 1, 1, 0.25f,
         true},
        {"a fully faded parent draws nothing", {1, 1, 1, 1}, UI_BLEND_NORMAL, 0, true, 100, false, 0, 0, 0, 0, false},
        {"a hidden parent draws nothing", {1, 1, 1, 1}, UI_BLEND_NORMAL, 1, false, 100, false, 0, 0, 0, 0, false},
        {"negative colour alpha draws nothing", {1, 1, 1, -1}, UI_BLEND_NORMAL, 1, true, 100, false, 0, 0, 0, 0,
         false},
        {"width 0 sets the state but draws no rectangle", {1, 1, 1, 1}, UI_BLEND_NORMAL, 1, true, 0, true, 1, 1, 1, 1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompRectangle parent, rect;
        parent.alpha = c.parent_alpha;
        parent.SetVisible(c.parent_visible);
        rect.SetParent(&parent);
        for (int k = 0; k < 4; k++) rect.color[k] = c.color[k];
        rect.blend_mode = c.blend;
        rect.pixel_filter = UI_FILTER_POINT;
        rect.scale_type = UI_SCALE_ACTUAL_SIZE;
        rect.rectangle_width = c.rect_width;
        rect.rectangle_height = 40;
        rect.UpdateLayout();
        test_support::ClearGraphicsCalls();
        rect.Draw();
        rect.SetParent(nullptr);
        const std::vector<GraphicsCall> calls = GraphicsCalls();
        if (!c.draws_state) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        std::vector<std::string> names;
        for (const GraphicsCall& call : calls) names.push_back(call.name);
        std::vector<std::string> expected_names = {"SetColor", "SetAlpha", "SetBlend", "SetFilterMode"};
        if (c.draws_rect) expected_names.push_back("DrawRect");
        ASSERT_EQ(expected_names, names);
        EXPECT_NEAR(c.red, calls[0].values[0], 1e-6);
        EXPECT_NEAR(c.green, calls[0].values[1], 1e-6);
        EXPECT_NEAR(c.blue, calls[0].values[2], 1e-6);
        EXPECT_NEAR(c.alpha, calls[1].values[0], 1e-6);
        EXPECT_EQ(static_cast<float>(c.blend), calls[2].values[0]);
        EXPECT_EQ(static_cast<float>(UI_FILTER_POINT), calls[3].values[0]);
        if (c.draws_rect) {
            EXPECT_EQ((std::vector<float>{0, 0, c.rect_width, 40}), calls[4].values);
        }
    }
}

TEST_F(RectangleTest, DrawnRectangleIsTheSizeBeforeScaling) {
    // Scale 2: "width" is four times the rectangle width, while the rectangle drawn in the
    // component's space is the rectangle width, which the transform doubles.
    UICompRectangle rect;
    rect.rectangle_width = 50;
    rect.rectangle_height = 20;
    rect.scale = 2;
    rect.scale_type = UI_SCALE_ACTUAL_SIZE;
    rect.UpdateLayout();
    rect.Draw();
    const std::vector<GraphicsCall> rects = GraphicsCalls("DrawRect");
    ASSERT_EQ(1u, rects.size());
    EXPECT_EQ((std::vector<float>{0, 0, 50, 20}), rects[0].values);
    EXPECT_FLOAT_EQ(200, rect.width);
}

// ---- Marker

TEST_F(RectangleTest, MarkerLayoutScalesTheAreaOnce) {
    struct Case {
        const char* what;
        float area_width, area_height, scale;
        int32_t scale_type;
        int virtual_width, virtual_height;
        float width, height, width_before, height_before;
    } cases[] = {
        {"default area", 64, 64, 1, UI_SCALE_RELATIVE_TO_SCREEN_SIZE, 800, 600, 64, 64, 64, 64},
        {"scale 2 doubles", 100, 50, 2, UI_SCALE_ACTUAL_SIZE, 800, 600, 200, 100, 100, 50},
        {"relative to a screen twice the reference", 100, 50, 1, UI_SCALE_RELATIVE_TO_SCREEN_SIZE, 1600, 1200, 200,
         100, 100, 50},
        {"fit inside screen", 100, 50, 1, UI_SCALE_FIT_INSIDE_SCREEN, 800, 600, 800, 400, 100, 50},
        {"stretch at scale 2", 100, 50, 2, UI_SCALE_STRETCH_TO_COVER_SCREEN, 1000, 500, 1000, 500, 500, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenManager::Instance().SetVirtualScreenSize(c.virtual_width, c.virtual_height);
        UICompMarker marker;
        marker.area_width = c.area_width;
        marker.area_height = c.area_height;
        marker.scale = c.scale;
        marker.scale_type = c.scale_type;
        marker.UpdateLayout();
        EXPECT_FLOAT_EQ(c.width, marker.width);
        EXPECT_FLOAT_EQ(c.height, marker.height);
        EXPECT_FLOAT_EQ(c.width_before, marker.width_before_scaling);
        EXPECT_FLOAT_EQ(c.height_before, marker.height_before_scaling);
    }
}

TEST_F(RectangleTest, MarkerPushesItsAreaAndPops) {
    struct Case {
        const char* what;
        bool enables, disables;
        float x, y;  // position at the root of an 800 x 600 screen
        int32_t align;
        std::vector<std::string> calls;
        std::vector<float> pushed;
    } cases[] = {
        {"opens at its top-left", true, false, 0.25f, 0.5f, 0, {"PushScissorRectangle"}, {200, 300, 100, 50}},
        {"centred alignment moves the top-left", true, false, 0.25f, 0.5f, UI_ALIGN_HCENTER | UI_ALIGN_VCENTER,
         {"PushScissorRectangle"}, {150, 275, 100, 50}},
        {"right and bottom alignment", true, false, 0.25f, 0.5f, UI_ALIGN_RIGHT | UI_ALIGN_BOTTOM,
         {"PushScissorRectangle"}, {100, 250, 100, 50}},
        {"fractions are cut towards zero", true, false, 0.2509f, 0.50099f, 0, {"PushScissorRectangle"},
         {200, 300, 100, 50}},
        {"closes", false, true, 0.25f, 0.5f, 0, {"PopScissorRectangle"}, {}},
        {"both flags push and at once pop", true, true, 0.25f, 0.5f, 0, {"PushScissorRectangle", "PopScissorRectangle"},
         {200, 300, 100, 50}},
        {"neither flag draws nothing", false, false, 0.25f, 0.5f, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompMarker marker;
        marker.enables_scissor = c.enables;
        marker.disables_scissor = c.disables;
        marker.position_x = c.x;
        marker.position_y = c.y;
        marker.align = c.align;
        marker.scale_type = UI_SCALE_ACTUAL_SIZE;
        marker.SetSize(100, 50);
        test_support::ClearGraphicsCalls();
        marker.Draw();
        std::vector<std::string> names;
        for (const GraphicsCall& call : GraphicsCalls()) names.push_back(call.name);
        EXPECT_EQ(c.calls, names);
        if (!c.pushed.empty()) {
            const std::vector<GraphicsCall> pushes = GraphicsCalls("PushScissorRectangle");
            ASSERT_EQ(1u, pushes.size());
            EXPECT_EQ(c.pushed, pushes[0].values);
        }
    }
}

TEST_F(RectangleTest, MarkerScissorValuesAreCutTowardsZero) {
    struct Case {
        const char* what;
        float left, top, area_width, area_height;  // pixels on an 800 x 600 screen
        std::vector<float> pushed;
    } cases[] = {
        // Truncation gives 0 and -10, not the floor's -1 and -11.
        {"negative fractions", -0.6f, -10.6f, 100.9f, 50.9f, {0, -10, 100, 50}},
        // Sizes beyond the int range are held at its end rather than converted undefined.
        {"beyond the int range", 0, 0, 1e12f, 3e9f,
         {0, 0, static_cast<float>(INT32_MAX), static_cast<float>(INT32_MAX)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompMarker marker;
        marker.enables_scissor = true;
        marker.position_x = c.left / 800.0f;
        marker.position_y = c.top / 600.0f;
        marker.scale_type = UI_SCALE_ACTUAL_SIZE;
        marker.SetSize(c.area_width, c.area_height);
        test_support::ClearGraphicsCalls();
        marker.Draw();
        const std::vector<GraphicsCall> pushes = GraphicsCalls("PushScissorRectangle");
        ASSERT_EQ(1u, pushes.size());
        EXPECT_EQ(c.pushed, pushes[0].values);
    }
}

TEST_F(RectangleTest, MarkerFollowsTheVirtualScreenOnlyInResizeMode) {
    struct Case {
        bool resize_mode;
        float pushed_width, pushed_height;
    } cases[] = {{false, 800, 600}, {true, 1000, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resize_mode ? "resize mode" : "normal");
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        UICompMarker marker;
        marker.enables_scissor = true;
        marker.scale_type = UI_SCALE_STRETCH_TO_COVER_SCREEN;
        marker.UpdateLayout();
        ScreenManager::Instance().SetVirtualScreenSize(1000, 500);
        ScreenManager::Instance().resize_mode = c.resize_mode;
        test_support::ClearGraphicsCalls();
        marker.Draw();
        ScreenManager::Instance().resize_mode = false;
        const std::vector<GraphicsCall> pushes = GraphicsCalls("PushScissorRectangle");
        ASSERT_EQ(1u, pushes.size());
        EXPECT_EQ((std::vector<float>{0, 0, c.pushed_width, c.pushed_height}), pushes[0].values);
    }
}

// ---- Properties, copies and clones

TEST_F(RectangleTest, OwnPropertiesFollowTheCommonOnes) {
    struct Entry {
        const char* name;
        int32_t kind;
    };
    struct Case {
        int32_t type;
        std::vector<Entry> entries;
    } cases[] = {
        {UICOMP_RECTANGLE, {{"rectangle.width", UIVALUE_KIND_FLOAT}, {"rectangle.height", UIVALUE_KIND_FLOAT}}},
        {UICOMP_MARKER,
         {{"marker.area_width", UIVALUE_KIND_FLOAT},
          {"marker.area_height", UIVALUE_KIND_FLOAT},
          {"marker.enables_scissor_rectangle", UIVALUE_KIND_BOOLEAN},
          {"marker.disables_scissor_rectangle", UIVALUE_KIND_BOOLEAN}}},
    };
    UICompPropertyList common;
    UICompPropertyRegistry::AppendCommonEntries(&common);
    const int common_count = common.Count();
    for (int i = 0; i < common.Count(); i++) delete common[i].descriptor;
    for (const Case& c : cases) {
        SCOPED_TRACE(UIComp::GetTypeName(c.type));
        const UICompPropertyList* list = UICompPropertyRegistry::GetList(c.type);
        ASSERT_NE(nullptr, list);
        ASSERT_EQ(common_count + static_cast<int>(c.entries.size()), list->Count());
        for (size_t i = 0; i < c.entries.size(); i++) {
            const UICompPropertyEntry& entry = (*list)[common_count + static_cast<int>(i)];
            EXPECT_STREQ(c.entries[i].name, entry.name);
            EXPECT_EQ(c.entries[i].kind, entry.descriptor->kind) << entry.name;
            EXPECT_EQ(UIVALUE_SAVED, entry.descriptor->flags) << entry.name;
        }
    }
}

TEST_F(RectangleTest, PropertiesByNameReachTheFields) {
    UICompRectangle rect;
    rect.SetPropertyValueFromString("rectangle.width", "120");
    rect.SetPropertyValueFromString("rectangle.height", "7.5");
    EXPECT_FLOAT_EQ(120, rect.rectangle_width);
    EXPECT_FLOAT_EQ(7.5f, rect.rectangle_height);
    UICompMarker marker;
    EXPECT_STREQ("64", marker.GetPropertyValueAsString("marker.area_width").c_str());
    marker.SetPropertyValueFromString("marker.area_height", "32");
    marker.SetPropertyValueFromString("marker.enables_scissor_rectangle", "true");
    EXPECT_FLOAT_EQ(32, marker.area_height);
    EXPECT_TRUE(marker.enables_scissor);
    EXPECT_FALSE(marker.disables_scissor);
    EXPECT_TRUE(test_support::RecordedMessageList().empty());
}

TEST_F(RectangleTest, DefaultsAreNonInteractive) {
    UICompRectangle rect;
    UICompMarker marker;
    EXPECT_EQ(UICOMP_RECTANGLE, rect.type);
    EXPECT_FALSE(rect.interactive);
    EXPECT_EQ(0, rect.rectangle_width);
    EXPECT_EQ(0, rect.rectangle_height);
    EXPECT_EQ(UICOMP_MARKER, marker.type);
    EXPECT_FALSE(marker.interactive);
    EXPECT_EQ(64, marker.area_width);
    EXPECT_EQ(64, marker.area_height);
    EXPECT_FALSE(marker.enables_scissor);
    EXPECT_FALSE(marker.disables_scissor);
    EXPECT_TRUE(rect.IsDrawnWithTransform());
    EXPECT_FALSE(marker.IsDrawnWithTransform());
}

TEST_F(RectangleTest, CopiesTakeSizesAndClonesAlsoTakeScissorFlags) {
    UICompMarker source;
    source.name = "source";
    source.area_width = 120;
    source.area_height = 30;
    source.enables_scissor = true;
    source.disables_scissor = true;
    source.scale_type = UI_SCALE_ACTUAL_SIZE;

    UICompMarker copy;
    ASSERT_TRUE(copy.CopyValues(&source));
    EXPECT_EQ(&source, copy.template_comp);
    EXPECT_FLOAT_EQ(120, copy.area_width);
    EXPECT_FLOAT_EQ(30, copy.area_height);
    EXPECT_FLOAT_EQ(120, copy.width);  // the layout followed
    EXPECT_FALSE(copy.enables_scissor);
    EXPECT_FALSE(copy.disables_scissor);

    UICompMarker parent;
    source.SetParent(&parent);
    UIComp* clone = source.Clone("clone");
    ASSERT_NE(nullptr, clone);
    UICompMarker* marker_clone = dynamic_cast<UICompMarker*>(clone);
    ASSERT_NE(nullptr, marker_clone);
    EXPECT_STREQ("clone", clone->name.c_str());
    EXPECT_EQ(UICOMP_MARKER, clone->type);
    EXPECT_EQ(&parent, clone->parent);
    EXPECT_EQ(nullptr, clone->template_comp);  // the source's own template
    EXPECT_FLOAT_EQ(120, marker_clone->area_width);
    EXPECT_TRUE(marker_clone->enables_scissor);
    EXPECT_TRUE(marker_clone->disables_scissor);
    clone->SetParent(nullptr);
    source.SetParent(nullptr);
    delete clone;

    UICompRectangle rect_source, rect_template;
    rect_source.name = "rect";
    rect_source.rectangle_width = 40;
    rect_source.rectangle_height = 10;
    rect_source.template_comp = &rect_template;
    UIComp* rect_clone = rect_source.Clone("rect_clone");
    ASSERT_NE(nullptr, dynamic_cast<UICompRectangle*>(rect_clone));
    EXPECT_FLOAT_EQ(40, static_cast<UICompRectangle*>(rect_clone)->rectangle_width);
    EXPECT_FLOAT_EQ(10, static_cast<UICompRectangle*>(rect_clone)->rectangle_height);
    EXPECT_EQ(&rect_template, rect_clone->template_comp);
    EXPECT_EQ(nullptr, rect_clone->parent);
    delete rect_clone;
}

TEST_F(RectangleTest, CopyFromAnotherKindChangesNothing) {
    UICompRectangle rect;
    rect.rectangle_width = 5;
    UICompMarker marker;
    marker.area_width = 77;
    EXPECT_FALSE(rect.CopyValues(&marker));
    EXPECT_FALSE(marker.CopyValues(&rect));
    EXPECT_FLOAT_EQ(5, rect.rectangle_width);
    EXPECT_FLOAT_EQ(77, marker.area_width);
    EXPECT_EQ(nullptr, rect.template_comp);
    EXPECT_EQ(nullptr, marker.template_comp);
}

// ---- Stand-ins

TEST_F(RectangleTest, StandInsFormatTextAndCopyTextAndState) {
    UICompButton button;
    button.SetText("%s %d", "Level", 3);
    EXPECT_STREQ("Level 3", button.text.c_str());
    const std::string long_text(5000, 'x');
    button.SetText("%s!", long_text.c_str());
    EXPECT_EQ(long_text + "!", button.text.c_str());
    UICompButton button_copy;
    ASSERT_TRUE(button_copy.CopyValues(&button));
    EXPECT_EQ(long_text + "!", button_copy.text.c_str());

    UICompCheckbox checkbox;
    checkbox.SetText("%.1f%%", 12.5);
    checkbox.state = 1;
    checkbox.alpha = 0.5f;
    UICompCheckbox checkbox_copy;
    ASSERT_TRUE(checkbox_copy.CopyValues(&checkbox));
    EXPECT_STREQ("12.5%", checkbox_copy.text.c_str());
    EXPECT_EQ(1, checkbox_copy.state);
    EXPECT_FLOAT_EQ(0.5f, checkbox_copy.alpha);  // the base copy ran first

    UICompEditbox editbox;
    editbox.SetText("name");
    UICompEditbox editbox_copy;
    ASSERT_TRUE(editbox_copy.CopyValues(&editbox));
    EXPECT_STREQ("name", editbox_copy.text.c_str());

    // Another kind changes nothing.
    EXPECT_FALSE(editbox_copy.CopyValues(&button));
    EXPECT_STREQ("name", editbox_copy.text.c_str());
    EXPECT_FALSE(checkbox_copy.CopyValues(&editbox));
    EXPECT_EQ(1, checkbox_copy.state);
}

}  // namespace ui_comp_rectangle_test
