// The model viewer's editing in process: the tools (each keeping the view), saving in both forms
// read back equal, "save as", the all-models pass with a broken model, the viewport's matrices,
// picking, pointer, wheel and key input, lights, vertex edits, and the material controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/engine_state.h"
#include "engine/core/features.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_model_viewer.h"
#include "framework/render/shader_effect.h"
#include "framework/editor/screen_color_picker.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/support/recording_graphics.h"
#include "tests/framework/editor/screen_model_viewer_test_fixture.h"
#include "tests/support/recorded_messages.h"

namespace screen_model_viewer_edit_test {

using model_viewer_test::Answers;
using model_viewer_test::kBlock;
using model_viewer_test::kBlockXml;
using model_viewer_test::kFigure;

const int kMouseLeft = 510, kMouseRight = 511;

class ModelViewerEditTest : public model_viewer_test::ModelViewerFixture {
protected:
    void SetUp() override {
        ModelViewerFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(Open());
    }
    void TearDown() override {
        for (int key : {16, 37, 38, 39, 40, kMouseLeft, kMouseRight}) DRI_Engine.key_states[key] = 0;
        ScreenColorPicker::Close();
        ScreenEditorTagSelector::Close();
        ScreenFilePicker::Close();
        ModelViewerFixture::TearDown();
    }
    ModelSurface* Surface(int i) const { return viewer_->model->surfaces[i]; }
    std::string PopupText(const char* part) const {
        return manager().GetCompText(popup_->GetComp(part), "<none>").c_str();
    }
    static dr_event_t Pointer(int type, int x, int y, int previous_x, int previous_y) {
        dr_event_t event{};
        event.pointer.type = type;
        event.pointer.x = x, event.pointer.y = y;
        event.pointer.previous_x = previous_x, event.pointer.previous_y = previous_y;
        return event;
    }
    static dr_event_t Key(int key) {
        dr_event_t event{};
        event.key.type = DR_EVENT_KEY_DOWN;
        event.key.key = key;
        return event;
    }
    void Select(int surface, int vertex) {
        viewer_->selected_surface = surface;
        viewer_->selected_vertex = vertex;
        viewer_->RefreshVertexInfo();
    }
    // The view as the user left it: turned, panned and zoomed.
    void TurnView() {
        viewer_->rotation[2] = 1.25f;
        viewer_->pan[0] = 7.0f;
        manager().SetSliderValue(Comp("DrawScale"), 0.3f);
    }
    void ExpectViewKept() {
        EXPECT_FLOAT_EQ(viewer_->rotation[2], 1.25f);
        EXPECT_FLOAT_EQ(viewer_->pan[0], 7.0f);
        EXPECT_FLOAT_EQ(manager().GetSliderValue(Comp("DrawScale")), 0.3f);
    }
};

// Two models hold the same surfaces, materials and skeleton.
void ExpectSameModel(const Model& a, const Model& b) {
    ASSERT_EQ(a.surfaces.Count(), b.surfaces.Count());
    ASSERT_EQ(a.materials.Count(), b.materials.Count());
    for (int m = 0; m < a.materials.Count(); m++) {
        EXPECT_STREQ(a.materials[m]->name.c_str(), b.materials[m]->name.c_str());
        for (int c = 0; c < 4; c++) EXPECT_FLOAT_EQ(a.materials[m]->color[c], b.materials[m]->color[c]);
        EXPECT_EQ(a.materials[m]->blend_mode, b.materials[m]->blend_mode);
    }
    for (int s = 0; s < a.surfaces.Count(); s++) {
        const ModelSurface* x = a.surfaces[s];
        const ModelSurface* y = b.surfaces[s];
        ASSERT_EQ(x->vertex_count, y->vertex_count);
        ASSERT_EQ(x->index_count, y->index_count);
        for (int i = 0; i < 3 * x->vertex_count; i++) {
            EXPECT_FLOAT_EQ(x->positions[i], y->positions[i]);
            EXPECT_FLOAT_EQ(x->normals[i], y->normals[i]);
        }
        for (int v = 0; v < x->vertex_count; v++) EXPECT_EQ(x->colors[v], y->colors[v]);
        for (int i = 0; i < x->index_count; i++) EXPECT_EQ(x->indices[i], y->indices[i]);
        EXPECT_EQ(x->vertex_weight_count, y->vertex_weight_count);
    }
    ASSERT_EQ(a.skeleton != nullptr, b.skeleton != nullptr);
    if (a.skeleton) {
        ASSERT_EQ(a.skeleton->bones.Count(), b.skeleton->bones.Count());
        for (int i = 0; i < a.skeleton->bones.Count(); i++) {
            EXPECT_STREQ(a.skeleton->bones[i]->name.c_str(), b.skeleton->bones[i]->name.c_str());
            for (int k = 0; k < 16; k++) EXPECT_FLOAT_EQ(a.skeleton->bones[i]->rest[k], b.skeleton->bones[i]->rest[k]);
        }
    }
}

TEST(ModelViewerGeometry, ProjectionTransformAndTriangleOrder) {
    float p[16];
    model_viewer::BuildProjection(800.0f, 600.0f, p);
    EXPECT_NEAR(p[0], 1.7320509f * 0.75f, 1e-6f);
    EXPECT_NEAR(p[5], -1.7320509f, 1e-6f);
    EXPECT_NEAR(p[10], 1.00016f, 1e-5f);
    EXPECT_NEAR(p[11], -16.00256f, 1e-4f);
    EXPECT_FLOAT_EQ(p[14], 1.0f);
    EXPECT_FLOAT_EQ(p[15], 0.0f);
    // A quarter turn about Z takes x to -y (rows (cos, sin), (-sin, cos)); then scale 2 and pan.
    const float pan[3] = {1, 2, 3}, rotation[3] = {0, 0, 1.5707963f};
    float m[16];
    model_viewer::BuildModelTransform(pan, 2.0f, rotation, m);
    const float x[3] = {1, 0, 0};
    const float out[3] = {m[0] * x[0] + m[3], m[4] * x[0] + m[7], m[8] * x[0] + m[11]};
    EXPECT_NEAR(out[0], 1.0f, 1e-5f);
    EXPECT_NEAR(out[1], 0.0f, 1e-5f);
    EXPECT_NEAR(out[2], 3.0f, 1e-5f);
    const float y[3] = {0, 1, 0};
    EXPECT_NEAR(m[0] * y[0] + m[1] * y[1] + m[3], 3.0f, 1e-5f);

    ModelSurface ten;
    ten.Allocate(4, 10);
    for (int i = 0; i < 10; i++) ten.indices[i] = static_cast<uint16_t>(i % 4);
    model_viewer::ReverseTriangleOrder(&ten);
    for (int i = 0; i < 10; i++) EXPECT_EQ(ten.indices[i], i % 4) << i;
    ModelSurface six;
    six.Allocate(4, 6);
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3}, reversed[6] = {2, 1, 0, 3, 1, 2};
    memcpy(six.indices, quad, sizeof quad);
    model_viewer::ReverseTriangleOrder(&six);
    for (int i = 0; i < 6; i++) EXPECT_EQ(six.indices[i], reversed[i]) << i;
}

TEST_F(ModelViewerEditTest, GeometryToolsChangeTheModelAndKeepTheView) {
    Load(kBlock);
    Model* model = viewer_->model;
    ASSERT_NE(model, nullptr);
    TurnView();
    ASSERT_TRUE(Click("FlipNormals"));
    EXPECT_FLOAT_EQ(Surface(0)->normals[2], 1.0f);
    ExpectViewKept();
    ASSERT_TRUE(Click("ReverseTriangleOrder"));
    EXPECT_EQ(Surface(0)->indices[0], 2);
    EXPECT_EQ(Surface(0)->indices[2], 0);
    ExpectViewKept();
    ASSERT_TRUE(Click("GenerateTangentsAndBitangents"));
    EXPECT_NE(Surface(0)->tangents, nullptr);
    ExpectViewKept();
    EXPECT_EQ(viewer_->model, model);

    // Scale: a number of at least 0.00001 scales, anything else leaves the model alone.
    const struct {
        const char* answer;
        float x;
    } scales[] = {{"2", -40.0f}, {"abc", -40.0f}, {"0", -40.0f}, {"<null>", -40.0f}, {"0.5", -20.0f}};
    for (const auto& s : scales) {
        Answers().push_back(s.answer);
        ASSERT_TRUE(Click("ScaleModel"));
        EXPECT_FLOAT_EQ(Surface(0)->positions[0], s.x) << s.answer;
        EXPECT_TRUE(Answers().empty());
    }
    ExpectViewKept();
}

TEST_F(ModelViewerEditTest, OptimizeReportsAndRefreshesAChangedModel) {
    Load(kBlock);
    ASSERT_TRUE(Click("OptimizeModel"));
    EXPECT_EQ(PopupText("Title"), "Model already optimal");
    EXPECT_EQ(PopupText("Text"), kBlock);
    manager().PopAllScreens(false);
    manager().screen_stack.Clear();
    ASSERT_NO_FATAL_FAILURE(Open());
    Load(kBlock);
    // Every vertex the same: optimising merges them, and a selected vertex past the new count is
    // dropped with the instance rebuilt.
    ModelSurface* surface = Surface(0);
    for (int v = 1; v < 4; v++) {
        memcpy(surface->positions + 3 * v, surface->positions, 3 * sizeof(float));
        memcpy(surface->texture_coordinates + 2 * v, surface->texture_coordinates, 2 * sizeof(float));
    }
    Select(0, 3);
    ASSERT_TRUE(Click("OptimizeModel"));
    EXPECT_EQ(PopupText("Title"), "Model was optimized");
    EXPECT_LT(Surface(0)->vertex_count, 4);
    EXPECT_EQ(viewer_->selected_vertex, -1);
    EXPECT_EQ(viewer_->instance.record_count, 1);
}

TEST_F(ModelViewerEditTest, SaveWritesBothFormsTheReaderLoadsBackEqual) {
    for (const char* path : {kBlock, kBlockXml, kFigure}) {
        SCOPED_TRACE(path);
        Load(path);
        Answers().push_back("3");
        ASSERT_TRUE(Click("ScaleModel"));
        ASSERT_TRUE(Click("FlipNormals"));
        ui_test::UIServices::Files()[path] = "";
        ASSERT_TRUE(Click("SaveModel"));
        EXPECT_EQ(PopupText("Title"), "Save Successful");
        EXPECT_EQ(PopupText("Text"), path);
        Model read_back("read-back");
        ASSERT_TRUE(read_back.Load(path));
        ExpectSameModel(*viewer_->model, read_back);
        EXPECT_FLOAT_EQ(read_back.surfaces[0]->positions[0], viewer_->model->surfaces[0]->positions[0]);
        manager().PopAllScreens(false);
        manager().screen_stack.Clear();
        ASSERT_NO_FATAL_FAILURE(Open());
    }
    // A model whose file is not found in the search paths is not saved.
    Load(kBlock);
    ui_test::UIServices::Files().erase(kBlock);
    ASSERT_TRUE(Click("SaveModel"));
    EXPECT_EQ(PopupText("Title"), "Save Failed");
}

TEST_F(ModelViewerEditTest, SaveAsAppendsTheBinaryEnding) {
    Load(kBlock);
    const struct {
        const char* answer;
        const char* written;  // null: nothing
    } cases[] = {{"models/test/copy", "models/test/copy.model"},
                 {"models/test/copy-2.xml", "models/test/copy-2.xml"},
                 {"<null>", nullptr}};
    for (const auto& c : cases) {
        const size_t files = ui_test::UIServices::Files().size();
        Answers().push_back(c.answer);
        ASSERT_TRUE(Click("SaveModelAs"));
        if (!c.written) {
            EXPECT_EQ(ui_test::UIServices::Files().size(), files);
            continue;
        }
        Model read_back("read-back");
        ASSERT_TRUE(read_back.Load(c.written)) << c.written;
        ExpectSameModel(*viewer_->model, read_back);
    }
    bool printed = false;
    for (const std::string& text : test_support::Texts()) printed |= text.find("Selected 'models/test/copy'") == 0;
    EXPECT_TRUE(printed);
}

TEST_F(ModelViewerEditTest, LoadAndSaveAllWarnsOfABrokenModelAndRefreshesTheShownOne) {
    const char* const broken_path = "models/test/broken.model";
    ui_test::UIServices::Files()[broken_path] = "not read";
    Model* broken = ModelManager::FindOrAddModel(broken_path);
    model_viewer_test_models::BuildBroken(broken);
    broken->loaded = 1;
    ModelManager::AddModelReference(broken);
    Load(kFigure);
    Select(1, 2);
    TurnView();
    ASSERT_TRUE(Click("LoadAndSaveAllModels"));
    bool warned = false;
    for (int i = 0; i < fw().console.messages.Count(); i++) {
        warned |= strcmp(fw().console.messages[i]->text.c_str(), "Model 'models/test/broken.model' is not valid.") == 0;
    }
    EXPECT_TRUE(warned);
    EXPECT_EQ(ui_test::UIServices::Files()[broken_path], "not read");
    // The shown model went through the pass too: shown again, selection cleared, view kept.
    EXPECT_EQ(viewer_->selected_vertex, -1);
    EXPECT_EQ(viewer_->instance.model, viewer_->model);
    ExpectViewKept();
    Model read_back("read-back");
    ASSERT_TRUE(read_back.Load(kFigure));
    ExpectSameModel(*viewer_->model, read_back);
    ModelManager::ReleaseModel(broken);
}

TEST_F(ModelViewerEditTest, AVertexIsPickedWhereTheMatricesPutIt) {
    LoadPlain(kBlock);
    // Vertex 0 (-20, -20, 0) at zoom 10 / sqrt(800) x 16 = 5.657: eye space (-113.14, -113.14,
    // 400); x = (-113.14 x 1.299 / 400 + 1) x 400 = 253.0, y = (1 - 113.14 x 1.732 / 400) x 300 = 153.0.
    ScreenPointer& pointer = manager().pointers[0];
    const struct {
        float x, y;
        bool left;
        int vertex;
    } cases[] = {{253.0f, 157.5f, true, -1}, {253.0f, 153.0f, false, -1}, {254.5f, 154.0f, true, 0}};
    for (const auto& c : cases) {
        pointer.position[0] = c.x, pointer.position[1] = c.y;
        DRI_Engine.key_states[kMouseLeft] = c.left ? 1 : 0;
        viewer_->OnDrawComp(Comp("Model"));
        EXPECT_EQ(viewer_->selected_vertex, c.vertex) << c.x << "," << c.y;
    }
    EXPECT_EQ(viewer_->selected_surface, 0);
    EXPECT_EQ(Text("Vertex_index"), "Vertex #0");
    EXPECT_EQ(Text("Vertex_position"), "-20;-20;0");
    EXPECT_EQ(Text("Vertex_normal"), "0;0;-1");
    EXPECT_EQ(Text("Vertex_color"), "ffffffff");
    // The lights the frame wrote into the instance.
    const StageLightSet& lights = viewer_->instance.lighting;
    EXPECT_EQ(lights.point_count, 1);
    EXPECT_FLOAT_EQ(lights.point[0].position_radius[0], 60.0f);
    EXPECT_FLOAT_EQ(lights.point[0].position_radius[3], 500.0f);
    EXPECT_EQ(lights.directional_count, 1);
    EXPECT_FLOAT_EQ(lights.directional[0].direction[0], -1.0f);
    SetText("PointLight_intensity", "2");
    SetText("DirectionalLight_intensity", "");
    manager().SetCheckboxValue(Comp("LightingEnabledDirectional"), false);
    viewer_->OnDrawComp(Comp("Model"));
    EXPECT_FLOAT_EQ(lights.point[0].color[0], 2.0f);
    EXPECT_FLOAT_EQ(lights.directional[0].color[0], 1.0f);
    EXPECT_EQ(lights.directional_count, 0);
}

// What one frame of the viewport draws beside the model: the inspector's text for the vertex
// under the pointer, the point light's marker and, on the "Skeleton" tab, the selected bone's
// marker with its label.
TEST_F(ModelViewerEditTest, TheFrameDrawsTheInspectorTextLightMarkerAndBoneLabel) {
    DRI_FillRecordingShapeAndTextSlots(services_.graphics);
    auto texts = [] {
        std::vector<std::string> found;
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
            if (strcmp(call->name, "DrawText") == 0) found.push_back(call->text);
        }
        return found;
    };
    auto has_rect = [](float x, float y, float w, float h) {
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
            if (strcmp(call->name, "DrawRect") == 0 && std::fabs(call->values[0] - x) < 1e-3f &&
                std::fabs(call->values[1] - y) < 1e-3f && std::fabs(call->values[2] - w) < 1e-3f &&
                std::fabs(call->values[3] - h) < 1e-3f) {
                return true;
            }
        }
        return false;
    };
    LoadPlain(kBlock);
    ScreenPointer& pointer = manager().pointers[0];
    pointer.position[0] = 253.0f, pointer.position[1] = 153.0f;
    DRI_ResetRecordingGraphics();
    dr->graphics->DR_Graphics_PushProjectionTransform(nullptr);
    dr->graphics->DR_Graphics_PushViewTransform(nullptr);
    dr->graphics->DR_Graphics_PushWorldTransform(nullptr);
    viewer_->OnDrawComp(Comp("Model"));
    const std::vector<std::string> block_texts = texts();
    ASSERT_EQ(block_texts.size(), 1u);
    // The recorder keeps the text's first characters only.
    const std::string inspector = "Vertex #0: -20 -20 0\nTC 0.00 0.00\nN 0.00 0.00 -1.00\nColor R=255 G=255 B=255 A=255";
    EXPECT_EQ(block_texts[0], inspector.substr(0, DRI_RECORDING_TEXT_LENGTH));
    EXPECT_TRUE(has_rect(55.0f, -115.0f, 11.0f, 11.0f));  // the point light at (60, -110)

    Load(kFigure);
    ASSERT_TRUE(Click("Tab_Skeleton"));
    viewer_->GetComp<UICompListbox>("Bones")->SetSelectedIndex(2);
    pointer.position[0] = -100.0f;
    DRI_ResetRecordingGraphics();
    dr->graphics->DR_Graphics_PushProjectionTransform(nullptr);
    dr->graphics->DR_Graphics_PushViewTransform(nullptr);
    dr->graphics->DR_Graphics_PushWorldTransform(nullptr);
    viewer_->OnDrawComp(Comp("Model"));
    const std::vector<std::string> figure_texts = texts();
    EXPECT_NE(std::find(figure_texts.begin(), figure_texts.end(), "#2: spine"), figure_texts.end());
    EXPECT_TRUE(has_rect(-2.5f, -2.5f, 5.0f, 5.0f));  // the bone's marker square
    // Off the "Skeleton" tab no bone is selected and no label drawn.
    ASSERT_TRUE(Click("Tab_File"));
    DRI_ResetRecordingGraphics();
    dr->graphics->DR_Graphics_PushProjectionTransform(nullptr);
    dr->graphics->DR_Graphics_PushViewTransform(nullptr);
    dr->graphics->DR_Graphics_PushWorldTransform(nullptr);
    viewer_->OnDrawComp(Comp("Model"));
    EXPECT_TRUE(texts().empty());
}

TEST_F(ModelViewerEditTest, PointerWheelAndKeysMoveTheViewAndTheLight) {
    Load(kBlock);
    // A drawn frame places the components where the pointer finds them.
    const dr_matrix4_t ui = DRI_DefaultProjection(800.0f, 600.0f, 12.5f, manager().GetDefaultDepth(), 480.0f);
    manager().CaptureUIProjectionFrom(ui.m, 800, 600);
    viewer_->OnDraw();
    UIComp* area = Comp("Model");
    ScreenPointer& pointer = manager().pointers[0];
    pointer.hovered = area;
    pointer.still_time = 0.0f;
    manager().SetSliderValue(Comp("DrawScale"), 0.5f);
    dr_event_t wheel{};
    wheel.pointer.type = DR_EVENT_MOUSE_WHEEL;
    wheel.pointer.wheel_delta = 120;
    viewer_->OnEvent(&wheel);
    EXPECT_NEAR(manager().GetSliderValue(Comp("DrawScale")), 0.515f, 1e-6f);
    manager().SetSliderValue(Comp("DrawScale"), 0.995f);
    wheel.pointer.wheel_delta = 240;
    viewer_->OnEvent(&wheel);
    EXPECT_FLOAT_EQ(manager().GetSliderValue(Comp("DrawScale")), 1.0f);

    // A model is first shown framed: turned and panned from there.
    const float start_rotation[3] = {viewer_->rotation[0], viewer_->rotation[1], viewer_->rotation[2]};
    const float start_pan[3] = {viewer_->pan[0], viewer_->pan[1], viewer_->pan[2]};
    DRI_Engine.key_states[kMouseLeft] = 1;
    dr_event_t drag = Pointer(DR_EVENT_POINTER_MOVE, 300, 310, 250, 300);
    viewer_->OnEvent(&drag);
    EXPECT_NEAR(viewer_->rotation[2] - start_rotation[2], 1.0f, 1e-5f);
    EXPECT_NEAR(viewer_->rotation[0] - start_rotation[0], -0.2f, 1e-5f);
    DRI_Engine.key_states[kMouseLeft] = 0;
    DRI_Engine.key_states[kMouseRight] = 1;
    viewer_->OnEvent(&drag);
    EXPECT_NEAR(viewer_->pan[0] - start_pan[0], 50.0f, 1e-4f);
    EXPECT_NEAR(viewer_->pan[1] - start_pan[1], 10.0f, 1e-4f);
    dr_event_t outside = Pointer(DR_EVENT_POINTER_MOVE, -40, 300, -90, 300);  // off the viewport
    viewer_->OnEvent(&outside);
    EXPECT_NEAR(viewer_->pan[0] - start_pan[0], 50.0f, 1e-4f);
    DRI_Engine.key_states[kMouseRight] = 0;

    const float start[3] = {60.0f, -110.0f, -138.0f};
    const struct {
        int key;
        bool shift;
        int axis;
        float moved;
    } keys[] = {{37, false, 0, -50}, {39, false, 0, 50}, {38, false, 1, -50},
                {40, false, 1, 50},  {38, true, 2, 50},  {40, true, 2, -50}};
    for (const auto& k : keys) {
        memcpy(viewer_->point_light_position, start, sizeof start);
        DRI_Engine.key_states[16] = k.shift ? 1 : 0;
        DRI_Engine.key_states[k.key] = 1;
        viewer_->OnUpdate(0.5f);
        DRI_Engine.key_states[k.key] = 0;
        for (int a = 0; a < 3; a++) {
            EXPECT_NEAR(viewer_->point_light_position[a], start[a] + (a == k.axis ? k.moved : 0.0f), 1e-4f)
                << "key " << k.key << " shift " << k.shift << " axis " << a;
        }
    }
    DRI_Engine.key_states[16] = 0;

    TurnView();
    dr_event_t f5 = Key(116);
    viewer_->OnEvent(&f5);
    ExpectViewKept();
    EXPECT_EQ(viewer_->instance.model, viewer_->model);
}

TEST_F(ModelViewerEditTest, VertexEditsApplyOnEnter) {
    Load(kBlock);
    Select(0, 1);
    const struct {
        const char* box;
        const char* text;
        const char* shown;
    } edits[] = {{"Vertex_position", "1;2", "1;2;0"},
                 {"Vertex_normal", "0;1;0", "0;1;0"},
                 {"Vertex_color", "00ff0080", "00ff0080"},
                 {"Vertex_color", "abc", "00ff0080"},
                 {"Vertex_color", "#102030", "102030ff"}};
    for (const auto& e : edits) {
        UIComp* box = Comp(e.box);
        SetText(e.box, e.text);
        viewer_->OnEditboxKey(static_cast<UICompEditbox*>(box), 'x');
        EXPECT_FLOAT_EQ(box->color[0], 0.2f);
        manager().SetKeyboardFocusComp(box);
        dr_event_t enter = Key(13);
        viewer_->OnEvent(&enter);
        EXPECT_EQ(Text(e.box), e.shown) << e.box << " " << e.text;
        EXPECT_FLOAT_EQ(box->color[0], 1.0f);
        EXPECT_EQ(viewer_->selected_vertex, 1);
    }
    EXPECT_FLOAT_EQ(Surface(0)->positions[3], 1.0f);
    EXPECT_FLOAT_EQ(Surface(0)->positions[5], 0.0f);
    EXPECT_EQ(Surface(0)->colors[1], 0xFF102030u);
    EXPECT_FLOAT_EQ(Surface(0)->normals[4], 1.0f);
    manager().SetKeyboardFocusComp(nullptr);

    Select(0, 3);
    ASSERT_TRUE(Click("Vertex_next"));
    EXPECT_EQ(Text("Vertex_index"), "Vertex");
    EXPECT_EQ(Text("Vertex_position"), "");
    EXPECT_EQ(Text("Vertex_color"), "");
    ASSERT_TRUE(Click("Vertex_prev"));
    EXPECT_EQ(Text("Vertex_index"), "Vertex #3");
}

TEST_F(ModelViewerEditTest, LightAndFogControls) {
    const struct {
        const char* button;
        const char* title;
        float* target;
    } pickers[] = {{"AmbientLightColor", "Select Ambient Light Color", viewer_->ambient_light_color},
                   {"PointLightColor", "Point Light Color", viewer_->point_light_color},
                   {"DirectionalLightColor", "Directional Light Color", viewer_->directional_light_color},
                   {"BackgroundColor", "Select BackgroundColor", viewer_->background_color},
                   {"Scene_fog_color", "Fog Color", ShaderEffectRegistry::Instance().fog_color}};
    for (const auto& p : pickers) {
        ASSERT_TRUE(Click(p.button));
        const ScreenColorPickerRequest& request = ScreenColorPicker::GetRequest();
        EXPECT_STREQ(request.title.c_str(), p.title);
        EXPECT_STREQ(request.reply_key.c_str(), p.button);
        EXPECT_EQ(request.edited_color, p.target);
        ScreenColorPicker::Close();
        viewer_->OnScreenMessage(p.button, "0.10,0.20,0.30,0.40");
        EXPECT_FLOAT_EQ(p.target[1], 0.2f) << p.button;
        EXPECT_FLOAT_EQ(p.target[3], 0.4f) << p.button;
    }
    SetText("Scene_fog_range", "120..900");
    ASSERT_TRUE(Click("Scene_fog_range"));
    EXPECT_FLOAT_EQ(ShaderEffectRegistry::Instance().fog_range_density[0], 120.0f);
    EXPECT_FLOAT_EQ(ShaderEffectRegistry::Instance().fog_range_density[1], 900.0f);
    viewer_->OnEnter();
    EXPECT_EQ(Text("Scene_fog_range"), "120..900");
    EXPECT_FLOAT_EQ(ShaderEffectRegistry::Instance().fog_color[3], 0.0f);
    SetText("PointLight_radius", "");
    viewer_->OnUpdate(0.0f);
    EXPECT_FLOAT_EQ(viewer_->point_light_radius, 500.0f);
    SetText("PointLight_radius", "250");
    viewer_->OnUpdate(0.0f);
    EXPECT_FLOAT_EQ(viewer_->point_light_radius, 250.0f);
}

TEST_F(ModelViewerEditTest, MaterialModesShininessAndTextures) {
    Load(kFigure);
    ASSERT_TRUE(Click("Tab_Materials"));
    ModelSurfaceMaterial* body = viewer_->model->materials[0];
    EXPECT_EQ(viewer_->GetSelectedMaterial(), body);
    EXPECT_EQ(Text("Material_resolved_shader_effect"), "NONE");
    EXPECT_EQ(Text("Material_tags"), "(NONE)");
    manager().SetSliderValue(Comp("Material_specular_shininess"), 0.5f);
    ASSERT_TRUE(Click("Material_specular_shininess"));
    EXPECT_FLOAT_EQ(body->specular_power, 256.001f);
    body->specular_power = 600.0f;
    viewer_->RefreshModelDetails();
    EXPECT_FLOAT_EQ(manager().GetSliderValue(Comp("Material_specular_shininess")), 1.0f);

    UICompDropDownList* blend = viewer_->GetComp<UICompDropDownList>("BlendMode");
    ASSERT_NE(blend, nullptr);
    ASSERT_EQ(blend->GetLineCount(), 9);
    EXPECT_STREQ(blend->GetLine(6)->text.c_str(), "MULTIPLY_2X");
    blend->SetSelectedIndex(6);
    ASSERT_TRUE(Click("BlendMode"));
    EXPECT_EQ(body->blend_mode, 6);
    UICompDropDownList* render = viewer_->GetComp<UICompDropDownList>("RenderMode");
    ASSERT_EQ(render->GetLineCount(), 2);
    render->SetSelectedIndex(1);
    ASSERT_TRUE(Click("RenderMode"));
    EXPECT_EQ(body->render_mode, 1);
    viewer_->RefreshModelDetails();
    EXPECT_EQ(viewer_->GetComp<UICompDropDownList>("BlendMode")->GetSelectedIndex(), 6);

    // Textures: the diffuse slot takes the bitmap's alpha flag, the shared empty name slots 0 and
    // 6 with a reference each, so that freeing the model gives back what the slots hold.
    ui_test::UIServices::Files()["models/textures/skin.png"] =
        stage_editor_test::ReadProjectFile("res/models/test/viewer-checker.png");
    const bool counting = DRI_FeatureFlags.reference_counting;
    DRI_FeatureFlags.reference_counting = true;
    viewer_->OnScreenMessage("SetTexture_Diffuse", "models/textures/skin.png");
    dr_bitmap_t* skin = body->textures[1].bitmap;
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(body->has_alpha);
    EXPECT_EQ(Text("SetTexture_Diffuse"), "... /skin.png");
    const int references = skin->references;
    viewer_->OnScreenMessage("SetTexture_", "models/textures/skin.png");
    EXPECT_EQ(body->textures[0].bitmap, skin);
    EXPECT_EQ(body->textures[6].bitmap, skin);
    EXPECT_EQ(skin->references, references + 2);
    ASSERT_TRUE(Click("RemoveTexture_Diffuse"));
    EXPECT_EQ(body->textures[1].bitmap, nullptr);
    EXPECT_FALSE(body->has_alpha);
    EXPECT_EQ(Text("SetTexture_Diffuse"), "Browse...");
    EXPECT_EQ(skin->references, references + 1);
    ASSERT_TRUE(Click("RemoveTexture_"));
    EXPECT_EQ(body->textures[0].bitmap, nullptr);
    EXPECT_EQ(body->textures[6].bitmap, nullptr);
    EXPECT_EQ(skin->references, references - 1);
    DRI_FeatureFlags.reference_counting = counting;
    ASSERT_TRUE(Click("SetTexture_Glow"));
    const ScreenFilePickerRequest& picker = ScreenFilePicker::GetRequest();
    EXPECT_STREQ(picker.search_folder.c_str(), "models/textures");
    EXPECT_STREQ(picker.search_wildcard.c_str(), "*.png;*.jpg");
    EXPECT_STREQ(picker.reply_key.c_str(), "SetTexture_Glow");

    // A remembered line index past the lines of a model with fewer materials selects material 0.
    viewer_->GetComp<UICompDropDownList>("Materials")->SetSelectedIndex(1);
    EXPECT_STREQ(viewer_->GetSelectedMaterial()->name.c_str(), "visor");
    Load(kBlock);
    EXPECT_STREQ(viewer_->GetSelectedMaterial()->name.c_str(), "block");
}

// The material colour's live preview shows on every surface drawn with the material (the figure's
// "legs" and "torso" share "body"); the reply sets the material and every record follows it.
TEST_F(ModelViewerEditTest, MaterialColourPreviewsOnEverySurfaceOfTheMaterial) {
    Load(kFigure);
    ModelSurfaceMaterial* body = viewer_->model->materials[0];
    ASSERT_TRUE(Click("MaterialColor"));
    const ScreenColorPickerRequest& request = ScreenColorPicker::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(request.title.c_str(), "Material Color");
    EXPECT_FLOAT_EQ(request.initial_color[0], 0.8f);
    ASSERT_NE(request.edited_color, nullptr);
    const float red[4] = {1, 0, 0, 1};
    memcpy(request.edited_color, red, sizeof red);
    viewer_->OnUpdate(0.0f);
    const ModelInstance& instance = viewer_->instance;
    ASSERT_EQ(instance.record_count, 3);
    for (int i = 0; i < 3; i++) {
        const bool body_surface = instance.records[i].surface->material == body;
        EXPECT_FLOAT_EQ(instance.records[i].color[0], body_surface ? 1.0f : 0.3f) << i;
        EXPECT_FLOAT_EQ(instance.records[i].color[1], body_surface ? 0.0f : 0.5f) << i;
    }
    EXPECT_FLOAT_EQ(body->color[0], 0.8f);  // the material changes only with the reply
    ScreenColorPicker::Close();
    viewer_->OnScreenMessage("MaterialColor", "0.00,1.00,0.00,1.00");
    EXPECT_FLOAT_EQ(body->color[1], 1.0f);
    for (int i = 0; i < 2; i++) EXPECT_FLOAT_EQ(instance.records[i].color[1], 1.0f) << i;

    ASSERT_TRUE(Click("Material_specular_color"));
    EXPECT_STREQ(ScreenColorPicker::GetRequest().reply_key.c_str(), "MaterialSpecularColor");
    EXPECT_EQ(ScreenColorPicker::GetRequest().edited_color, body->specular);
    viewer_->OnScreenMessage("MaterialSpecularColor", "0.50,0.25,0.00,1.00");
    EXPECT_FLOAT_EQ(body->specular[1], 0.25f);
}

TEST_F(ModelViewerEditTest, TwoSidedFromTagsWhenTheViewerIsTopAgain) {
    Load(kFigure);
    ModelSurfaceMaterial* body = viewer_->model->materials[0];
    const struct {
        const char* tag;
        bool removed;
    } cases[] = {{"TWO_SIDED", true}, {"SOFT_TWO_SIDED_EDGE", false}};
    for (const auto& c : cases) {
        body->two_sided = false;
        body->tags.Clear();
        ASSERT_TRUE(Click("Material_tags"));
        const ScreenEditorTagSelectorRequest& request = ScreenEditorTagSelector::GetRequest();
        ASSERT_TRUE(request.shown);
        EXPECT_STREQ(request.title.c_str(), "Material Tags");
        ASSERT_EQ(request.tags, &body->tags);
        request.tags->AddTag(c.tag);
        ScreenEditorTagSelector::Close();
        viewer_->OnBecameTop();
        EXPECT_TRUE(body->two_sided) << c.tag;
        EXPECT_EQ(strstr(body->tags.ToString().c_str(), c.tag) != nullptr, !c.removed) << c.tag;
    }
    // Without a model no material control opens anything.
    viewer_->SetModel(nullptr);
    ASSERT_TRUE(Click("MaterialColor"));
    EXPECT_FALSE(ScreenColorPicker::GetRequest().shown);
}

}  // namespace screen_model_viewer_edit_test
