// The actor type collider properties screen in process: the kinds' typed values and what they
// derive, shown values not rounded by being read back, the automatic sizing per kind from the
// model's box, the fallback cylinder, moving onto the ground, the outlines (rectangle, slice,
// enclosing hull), the in-place shape resize and the preview's wireframe lines.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/dr_event.h"
#include "engine/graphics/models/model.h"
#include "framework/actors/actor_type.h"
#include "framework/editor/screen_actor_type_collider_properties.h"
#include "framework/physics/collider_model.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/stage/debug_helpers.h"
#include "framework/ui/ui_comp_editbox.h"
#include "tests/framework/editor/listed_actor_types_cleanup.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"

namespace {

const char* const kTypeFile = "actors/test/rigid.xml";

// A box model between the corners, its twelve triangles in one surface.
Model* NewBoxModel(const float* lo, const float* hi) {
    Model* model = new Model("models/test/box.model");
    ModelSurface* surface = new ModelSurface();
    surface->Allocate(8, 36);
    for (int v = 0; v < 8; v++) {
        surface->positions[3 * v + 0] = (v & 1) ? hi[0] : lo[0];
        surface->positions[3 * v + 1] = (v & 2) ? hi[1] : lo[1];
        surface->positions[3 * v + 2] = (v & 4) ? hi[2] : lo[2];
    }
    const uint16_t faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                   {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    memcpy(surface->indices, faces, sizeof faces);
    surface->model = model;
    model->surfaces.Add(surface);
    for (int k = 0; k < 3; k++) {
        model->bounds_min[k] = surface->bounds_min[k] = lo[k];
        model->bounds_max[k] = surface->bounds_max[k] = hi[k];
    }
    return model;
}

TEST(ActorTypeColliderWireframe, ThreeLinesPerTriangleOfSmallSurfacesOnly) {
    struct Case {
        int index_count;
        int lines;
    } cases[] = {{2, 0}, {3, 3}, {3000, 3000}, {3003, 0}};
    for (const Case& c : cases) {
        Model model("models/test/strip.model");
        ModelSurface* surface = new ModelSurface();
        surface->Allocate(3, c.index_count);
        const float corners[9] = {0, 0, 0, 10, 0, 0, 0, 10, -5};
        memcpy(surface->positions, corners, sizeof corners);
        for (int i = 0; i < c.index_count; i++) surface->indices[i] = static_cast<uint16_t>(i % 3);
        model.surfaces.Add(surface);
        DebugHelperList list;
        list.Append(new DebugHelperPoint(0, 0, 0));
        const float world[16] = {1, 0, 0, 100, 0, 1, 0, 200, 0, 0, 1, 0, 0, 0, 0, 1};
        AddModelWireframeLines(&model, world, &list);
        ASSERT_EQ(list.Count(), c.lines) << c.index_count;
        if (c.lines == 3) {
            const DebugHelperLine* last = static_cast<const DebugHelperLine*>(list.Get(2));
            EXPECT_FLOAT_EQ(last->from[0], 100.0f);
            EXPECT_FLOAT_EQ(last->from[1], 210.0f);
            EXPECT_FLOAT_EQ(last->from[2], -5.0f);
            EXPECT_FLOAT_EQ(last->to[1], 200.0f);
            EXPECT_EQ(last->expiry_ms, 0) << "no lifetime";
        }
    }
}

class ActorTypeColliderPropertiesTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(800, 600));
        screen_ = std::make_unique<ScreenActorTypeColliderProperties>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        ASSERT_FALSE(screen_->disabled);
        screen_->OnScreenMessage("SetActorType", kTypeFile);
        type_ = screen_->actor_type;
        ASSERT_NE(type_, nullptr);
        type_->collider.type = ColliderModel::TYPE_NONE;
        type_->collider.model = nullptr;
    }
    void TearDown() override {
        PopScreens();
        screen_.reset();
        ScreenEditorValueSelector::Close();
        ScreenFilePicker::Close();
        if (type_) {
            type_->collider.Destroy();
            type_->collider.Initialize();
            delete type_->model;
            type_->model = nullptr;
        }
        stage_editor_test::ReleaseListedActorTypes();
        CloseEditor();
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/ActorTypeColliderProperties.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/ActorTypeColliderProperties.xml");
    }
    void Open() {
        manager().PushScreen(screen_.get());
        screen_->transition_phase = 1.0f;
    }
    // The type's model: x -10..10, y -20..20, z -100..0.
    void GiveModel() {
        const float lo[3] = {-10, -20, -100}, hi[3] = {10, 20, 0};
        type_->model = NewBoxModel(lo, hi);
    }
    void Kind(const char* name) {
        screen_->OnScreenMessage("SelectedColliderType", name);
        ASSERT_STREQ(ColliderTypeName(type_->collider.type), name);
    }
    std::string Text(const char* name) const { return manager().GetCompText(screen_->GetComp(name), "<none>").c_str(); }
    void Type(const char* name, const char* text) { manager().SetCompText(screen_->GetComp(name), "%s", text); }
    bool Shown(const char* name) const {
        const UIComp* comp = screen_->GetComp(name);
        return comp && comp->visible;
    }
    void Click(const char* name) {
        UIComp* comp = screen_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        screen_->OnClick(comp);
    }
    void PressEnter() {
        dr_event_t enter = {};
        enter.key.type = DR_EVENT_KEY_DOWN;
        enter.key.key = 13;
        screen_->OnEvent(&enter);
    }
    ColliderModel& C() { return type_->collider; }

    ActorType* type_ = nullptr;
    std::unique_ptr<ScreenActorTypeColliderProperties> screen_;
};

TEST_F(ActorTypeColliderPropertiesTest, KindSelectorAndPanels) {
    EXPECT_EQ(Text("MESH_edge_list_slice_generation_z"), "-20");
    Open();
    Click("ColliderType");
    const ScreenEditorValueSelectorRequest& request = ScreenEditorValueSelector::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(request.title.c_str(), "Select ColliderType");
    EXPECT_STREQ(request.reply_key.c_str(), "SelectedColliderType");
    ASSERT_EQ(request.values.Count(), 7);
    EXPECT_STREQ(request.values[0].c_str(), "NONE");
    EXPECT_STREQ(request.values[6].c_str(), "CONVEX_HULL");
    EXPECT_STREQ(request.selected_value.c_str(), "NONE");
    EXPECT_FALSE(request.select_none_shown);
    for (const char* kind : {"SPHERE", "CYLINDER", "MESH", "CAPSULE", "BOX", "CONVEX_HULL"}) {
        C().type = ParseColliderType(kind);
        screen_->RefreshUI();
        EXPECT_EQ(Text("ColliderType"), kind);
        for (const char* other : {"SPHERE", "CYLINDER", "MESH", "CAPSULE", "BOX", "CONVEX_HULL"}) {
            EXPECT_EQ(Shown((std::string("Properties_") + other).c_str()), strcmp(kind, other) == 0) << kind << other;
        }
    }
    C().type = 42;
    screen_->RefreshUI();
    EXPECT_EQ(Text("ColliderType"), "NULL");
}

TEST_F(ActorTypeColliderPropertiesTest, ChoosingAKindSizesItFromTheModelBox) {
    GiveModel();
    Open();
    Kind("SPHERE");
    EXPECT_FLOAT_EQ(C().sphere_radius, 50.0f);
    EXPECT_FLOAT_EQ(C().size[2], 100.0f);
    EXPECT_FLOAT_EQ(C().sphere_offset[2], -50.0f);
    EXPECT_EQ(C().model, type_->model) << "the collider takes the renderer model";
    Kind("CYLINDER");
    EXPECT_FLOAT_EQ(C().radius_xy, 10.0f);
    EXPECT_FLOAT_EQ(C().min_z, -100.0f);
    EXPECT_FLOAT_EQ(C().max_z, 0.0f);
    EXPECT_EQ(C().cylinder_offset[2], 0.0f);
    EXPECT_EQ(Text("CYLINDER_radius_xy"), "10");
    Kind("CAPSULE");
    EXPECT_FLOAT_EQ(C().size[0], 20.0f);
    EXPECT_FLOAT_EQ(C().size[2], 100.0f);
    EXPECT_EQ(Text("CAPSULE_radius_xy"), "10");
    EXPECT_EQ(Text("CAPSULE_height"), "80");
    Kind("BOX");
    EXPECT_FLOAT_EQ(C().size[1], 40.0f);
    EXPECT_FLOAT_EQ(C().offset[2], -50.0f);
    EXPECT_EQ(Text("BOX_offset_z"), "-50");
    Kind("CONVEX_HULL");
    EXPECT_EQ(C().offset[2], 0.0f);
    EXPECT_EQ(Text("CONVEX_HULL_SetMeshColliderModel"), "models/test/box.model");
    Kind("MESH");
    EXPECT_EQ(C().outline.edges.Count(), 4) << "the box cut 20 above the ground";
    EXPECT_EQ(Text("MESH_EdgeListDetails"), "4 edges");
    // Automatic detection from NONE makes a mesh sliced at -20.
    C().type = ColliderModel::TYPE_NONE;
    C().outline.Clear();
    Click("AutoDetectColliderProperties");
    EXPECT_EQ(C().type, ColliderModel::TYPE_MESH);
    EXPECT_EQ(C().outline.edges.Count(), 4);
}

TEST_F(ActorTypeColliderPropertiesTest, WithoutModelTheFallbackCylinderOrOnlyTheKind) {
    Open();
    C().min_z = -7;
    C().max_z = 3;
    Click("AutoDetectColliderProperties");
    EXPECT_EQ(C().type, ColliderModel::TYPE_CYLINDER);
    EXPECT_FLOAT_EQ(C().min_z, -120.0f);
    EXPECT_FLOAT_EQ(C().radius_xy, 30.0f);
    EXPECT_FLOAT_EQ(C().max_z, 3.0f) << "the other values stay";
    C().size[0] = 11;
    Kind("BOX");
    EXPECT_FLOAT_EQ(C().size[0], 11.0f);
    EXPECT_FLOAT_EQ(C().min_z, -120.0f);
}

TEST_F(ActorTypeColliderPropertiesTest, TypedValuesDeriveSizesAndShownValuesAreNotRounded) {
    Open();
    struct Case {
        const char* kind;
        std::vector<std::pair<const char*, const char*>> typed;
        float size[3];
        std::vector<std::pair<const char*, const char*>> shown;
    } cases[] = {
        {"CAPSULE", {{"CAPSULE_radius_xy", "32"}, {"CAPSULE_height", "100"}}, {64, 64, 164},
         {{"CAPSULE_radius_xy", "32"}, {"CAPSULE_height", "100"}}},
        {"CYLINDER",
         {{"CYLINDER_min_z", "-60"}, {"CYLINDER_max_z", "0"}, {"CYLINDER_radius_xy", "5"}},
         {10, 10, 60},
         {}},
        {"CYLINDER", {{"CYLINDER_min_z", "0"}, {"CYLINDER_max_z", "-60"}}, {10, 10, 60}, {}},
        {"SPHERE", {{"SPHERE_radius", "8"}, {"SPHERE_offset_z", "-8"}}, {16, 16, 16}, {{"SPHERE_radius", "8"}}},
        {"BOX",
         {{"BOX_size_x", "12"}, {"BOX_size_y", "14"}, {"BOX_size_z", "16"}},
         {12, 14, 16},
         {{"BOX_size_y", "14"}}},
    };
    for (const Case& c : cases) {
        C().type = ParseColliderType(c.kind);
        C().CreateShape();
        screen_->RefreshUI();
        for (const auto& field : c.typed) Type(field.first, field.second);
        PressEnter();
        screen_->RefreshUI();
        for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(C().size[k], c.size[k]) << c.kind << " axis " << k;
        for (const auto& field : c.shown) EXPECT_EQ(Text(field.first), field.second) << c.kind;
    }
    // The box's shape was resized in place.
    ASSERT_NE(C().shape, nullptr);
    const btBoxShape* box = static_cast<const btBoxShape*>(C().shape);
    EXPECT_NEAR(box->getImplicitShapeDimensions().y(), 7.0f, 1e-4);

    // A value with more digits than the fields show survives a press anywhere.
    C().size[0] = 12.345678f;
    C().offset[1] = 0.000123456f;
    screen_->RefreshUI();
    EXPECT_EQ(Text("BOX_size_x"), "12.35");
    dr_event_t press = {};
    press.pointer.type = DR_EVENT_POINTER_DOWN;
    screen_->OnEvent(&press);
    EXPECT_EQ(C().size[0], 12.345678f);
    EXPECT_EQ(C().offset[1], 0.000123456f);
    // A typed field is tinted until applied; then it is read.
    UIComp* field = screen_->GetComp("BOX_size_x");
    screen_->OnEditboxKey(reinterpret_cast<UICompEditbox*>(field), '7');
    EXPECT_FLOAT_EQ(field->color[0], 0.2f);
    Type("BOX_size_x", "17");
    screen_->OnEditboxKey(reinterpret_cast<UICompEditbox*>(field), 13);
    EXPECT_FLOAT_EQ(C().size[0], 17.0f);
    EXPECT_FLOAT_EQ(field->color[0], 1.0f);
}

TEST_F(ActorTypeColliderPropertiesTest, MoveToGroundPerKind) {
    Open();
    C().type = ColliderModel::TYPE_BOX;
    C().size[2] = 60;
    C().offset[2] = 12;
    Click("BOX_MoveToGround");
    EXPECT_FLOAT_EQ(C().offset[2], -30.0f);
    EXPECT_EQ(Text("BOX_offset_z"), "-30");
    C().type = ColliderModel::TYPE_CYLINDER;
    C().min_z = 5;
    C().max_z = 9;
    Click("CYLINDER_MoveToGround");
    EXPECT_FLOAT_EQ(C().min_z, -60.0f);
    EXPECT_FLOAT_EQ(C().max_z, 0.0f);
    C().type = ColliderModel::TYPE_SPHERE;
    C().size[2] = 20;
    screen_->MoveToGround();
    EXPECT_FLOAT_EQ(C().sphere_offset[2], -10.0f);
}

TEST_F(ActorTypeColliderPropertiesTest, OutlinesFromRectangleSliceAndEnclosingHull) {
    Open();
    C().type = ColliderModel::TYPE_MESH;
    C().outline.min_z = -40;
    C().outline.max_z = 0;
    screen_->RefreshUI();
    Type("MESH_rectangle_width", "50");
    Type("MESH_rectangle_height", "30");
    Type("MESH_rectangle_offset_x", "5");
    Click("GenerateEdgeListFromRectangle");
    EXPECT_EQ(C().outline.edges.Count(), 4);
    EXPECT_EQ(Text("MESH_EdgeListDetails"), "4 edges");
    float bounds[6];
    C().outline.GetBounds(bounds);
    EXPECT_FLOAT_EQ(bounds[0], -20.0f);
    EXPECT_FLOAT_EQ(bounds[3], 30.0f);
    EXPECT_FLOAT_EQ(bounds[4], 15.0f);
    EXPECT_FLOAT_EQ(C().offset[2], -20.0f);

    // Without a model, slicing takes the bitmap's size.
    C().outline.Clear();
    Click("GenerateEdgeListBySlicing");
    EXPECT_EQ(C().outline.edges.Count(), 0) << "neither model nor bitmap";

    GiveModel();
    Click("GenerateEdgeListBySlicing");
    EXPECT_EQ(C().outline.edges.Count(), 4);
    EXPECT_EQ(C().model, type_->model);
    Click("GenerateEdgeListToEncloseModel");
    C().outline.UpdateConvexity();
    EXPECT_TRUE(C().outline.is_convex);
    C().outline.GetBounds(bounds);
    EXPECT_NEAR(bounds[0], -10.0f, 0.02);
    EXPECT_NEAR(bounds[4], 20.0f, 0.02);
    // An outline with a notch is reduced to its hull.
    C().outline.AddEdge(-5, 0, 0, 3);
    C().outline.AddEdge(0, 3, 5, 0);
    Click("SimplifyEdgeListToConvexHull");
    C().outline.UpdateConvexity();
    EXPECT_TRUE(C().outline.is_convex);
    EXPECT_EQ(Text("MESH_EdgeListDetails"), String::Format("%d edges", C().outline.edges.Count()).c_str());
    // Kinds without an outline are left alone.
    C().type = ColliderModel::TYPE_BOX;
    const int edges = C().outline.edges.Count();
    Click("GenerateEdgeListFromRectangle");
    Click("GenerateEdgeListBySlicing");
    EXPECT_EQ(C().outline.edges.Count(), edges);
}

TEST_F(ActorTypeColliderPropertiesTest, ModelPickerAnswers) {
    GiveModel();
    Open();
    Click("MESH_SetMeshColliderModel");
    const ScreenFilePickerRequest& request = ScreenFilePicker::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(request.search_folder.c_str(), "models/");
    EXPECT_STREQ(request.search_wildcard.c_str(), "*.model");
    EXPECT_STREQ(request.reply_key.c_str(), "MESH_SetMeshColliderModel");
    EXPECT_TRUE(request.enable_select_none);
    screen_->OnScreenMessage("MESH_SetMeshColliderModel", "");
    EXPECT_EQ(C().model, type_->model) << "select-none: the renderer model";
    EXPECT_EQ(Text("MESH_SetMeshColliderModel"), "models/test/box.model");
}

}  // namespace
