// The stage map screen in-process on a real stage and screen manager under the stage editor:
// the map's size by the stage's aspect, the camera height taken on entry, the jumps by click,
// drag, wheel and typed coordinates (each separator, missing and over-long parts), the keys
// that leave, and the drawing read back from the recording graphics: the black field, the
// chunk frames by load state and the stage camera's footprint.
#include "framework/editor/screen_stage_editor_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/recording_graphics.h"

namespace screen_stage_editor_map_test {

const int kWidth = 800;
const int kHeight = 600;
const int kKeyG = 71;
const int kKeyM = 77;

std::vector<std::string> g_calls;
const char* g_answer = nullptr;
// The questions put to the platform; whether an answer waits is not one (it is not answered).
const char* RecordCall(const char* command, const char* parameter) {
    if (strcmp(command, "PromptAnswerWaiting") == 0) return nullptr;
    g_calls.push_back(std::string(command) + "|" + (parameter ? parameter : ""));
    return strncmp(command, "EditValue:", 10) == 0 ? g_answer : nullptr;
}

// A drawn rectangle or line with the colour and alpha set when it was drawn.
struct Shape {
    std::string kind;
    float values[4];
    float colour[3];
    float alpha;
};

class ScreenStageEditorMapTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        services_.engine->Set(&dr_api_t::DR_Call, RecordCall);
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        g_calls.clear();
        g_answer = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(kWidth, kHeight));
        map_ = std::make_unique<ScreenStageEditorMap>();
        ASSERT_TRUE(Screen::Preload(map_.get()));
        ASSERT_FALSE(map_->disabled);
        ASSERT_NE(map_->GetComp("Map"), nullptr) << "the map's UI file loads";
        // The UI's projection as a frame captures it, for the hit tests of window points.
        const dr_matrix4_t projection =
            DRI_DefaultProjection(kWidth, kHeight, 12.5f, manager().GetDefaultDepth(), 480.0f);
        manager().CaptureUIProjectionFrom(projection.m, kWidth, kHeight);
    }

    void TearDown() override {
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        PopScreens();
        map_.reset();
        CloseEditor();
    }

    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/StageEditorMap.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/StageEditorMap.xml");
    }

    // The stage of that size, the camera over it at (x, y, z) looking down, the map open.
    void OpenOn(int32_t width, int32_t height, bool multichunk, const vec3_t& camera_at) {
        stage_.Initialize(width, height, multichunk, 2);
        SOCamera* camera = stage_.active_camera;
        ASSERT_NE(camera, nullptr);
        camera->SetPerspective(100.0f, 5000.0f, 1.0f, static_cast<float>(kWidth) / kHeight);
        camera->LookAt(camera_at, vec3_t{camera_at.x, camera_at.y + 1.0f, 0.0f}, vec3_t{0.0f, 0.0f, -1.0f});
        stage_.SetStageObjectPosition(camera, camera_at);
        editor_->GetCameraController().TargetStageCamera();
        manager().PushScreen(map_.get());
        ASSERT_EQ(manager().GetScreenFromTop(0), map_.get());
        Draw();
    }
    // One drawing of the map component; the shapes drawn, in order.
    std::vector<Shape> Draw() {
        DRI_ResetRecordingGraphics();
        map_->OnDrawComp(Map());
        std::vector<Shape> shapes;
        float colour[3] = {1.0f, 1.0f, 1.0f}, alpha = 1.0f;
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
            const std::string name = call->name;
            if (name == "SetColor") {
                for (int k = 0; k < 3; k++) colour[k] = call->values[k];
            } else if (name == "SetAlpha") {
                alpha = call->values[0];
            } else if (name == "DrawRect" || name == "DrawLine") {
                Shape shape{name,
                            {call->values[0], call->values[1], call->values[2], call->values[3]},
                            {colour[0], colour[1], colour[2]},
                            alpha};
                shapes.push_back(shape);
            }
        }
        return shapes;
    }
    UIComp* Map() const { return map_->GetComp("Map"); }
    // The window point of a point in the map's own space (its plane lies at the UI's default
    // depth, where window and UI points agree).
    void ScreenPoint(float local_x, float local_y, float* x, float* y) const {
        const float* m = Map()->transform;
        *x = m[0] * local_x + m[1] * local_y + m[3];
        *y = m[4] * local_x + m[5] * local_y + m[7];
    }
    // A pointer event at the map's fraction (fx, fy) of its size; whether the map consumed it.
    bool PointerAt(int32_t type, float fx, float fy) {
        float x = 0.0f, y = 0.0f;
        ScreenPoint(fx * Map()->width_before_scaling, fy * Map()->height_before_scaling, &x, &y);
        dr_event_t event;
        DR_InitEvent(&event, type);
        event.pointer.x = static_cast<int32_t>(std::lround(x));
        event.pointer.y = static_cast<int32_t>(std::lround(y));
        event.pointer.button_key = 510;
        return map_->OnEvent(&event);
    }
    bool Key(int key) {
        dr_event_t event;
        DR_InitEvent(&event, DR_EVENT_KEY_DOWN);
        event.key.key = key;
        return map_->OnEvent(&event);
    }
    bool Wheel(int delta) {
        dr_event_t event;
        DR_InitEvent(&event, DR_EVENT_MOUSE_WHEEL);
        event.pointer.wheel_delta = static_cast<int16_t>(delta);
        return map_->OnEvent(&event);
    }
    vec3_t Camera() const { return stage_.active_camera->GetPosition(); }
    void ExpectCameraAt(float x, float y, float z, float tolerance = 0.5f) const {
        const vec3_t at = Camera();
        EXPECT_NEAR(at.x, x, tolerance);
        EXPECT_NEAR(at.y, y, tolerance);
        EXPECT_NEAR(at.z, z, 0.01f);
        const vec3_t target = editor_->GetCameraController().target;
        EXPECT_NEAR(target.x, x, tolerance);
        EXPECT_NEAR(target.y, y, tolerance);
        EXPECT_NEAR(target.z, z, 0.01f);
    }
    bool Leaves() const { return map_->leaving || !manager().IsScreenInStack(map_.get()); }

    std::unique_ptr<ScreenStageEditorMap> map_;
};

TEST_F(ScreenStageEditorMapTest, TheMapTakesTheStagesAspectWithinTheReferenceScreen) {
    const float reference_w = static_cast<float>(manager().reference_width);
    const float reference_h = static_cast<float>(manager().reference_height);
    struct Case {
        int32_t width, height;
        float map_width, map_height;
    } cases[] = {
        {40, 20, 0.85f * reference_w, 0.425f * reference_w},
        {16, 16, 0.85f * reference_h, 0.85f * reference_h},
        {10, 30, 0.85f * reference_h / 3.0f, 0.85f * reference_h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        PopScreens();
        ASSERT_NO_FATAL_FAILURE(OpenOn(c.width, c.height, false, vec3_t{100.0f, 100.0f, -1600.0f}));
        EXPECT_NEAR(Map()->width_before_scaling, c.map_width, 0.01f);
        EXPECT_NEAR(Map()->height_before_scaling, c.map_height, 0.01f);
    }
}

TEST_F(ScreenStageEditorMapTest, EnteringTakesTheCameraHeightButNeverLessThan1400) {
    const struct { float z, height; } cases[] = {{-900.0f, 1400.0f}, {-3000.0f, 3000.0f}, {200.0f, 1400.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        PopScreens();
        ASSERT_NO_FATAL_FAILURE(OpenOn(40, 20, false, vec3_t{600.0f, 600.0f, c.z}));
        EXPECT_FLOAT_EQ(map_->camera_height, c.height);
    }
}

TEST_F(ScreenStageEditorMapTest, AClickOrADragOnTheMapJumpsTheCameraThere) {
    ASSERT_NO_FATAL_FAILURE(OpenOn(40, 20, false, vec3_t{600.0f, 600.0f, -3000.0f}));
    // A 2400 x 1200 stage: a quarter across and three quarters down is (600, 900).
    EXPECT_TRUE(PointerAt(DR_EVENT_POINTER_DOWN, 0.25f, 0.75f));
    ExpectCameraAt(600.0f, 900.0f, -3000.0f, 3.0f);
    // A move without a button held does nothing and is not the map's.
    EXPECT_FALSE(PointerAt(DR_EVENT_POINTER_MOVE, 0.5f, 0.5f));
    ExpectCameraAt(600.0f, 900.0f, -3000.0f, 3.0f);
    // The left or the middle button held drags the camera along.
    for (int button : {510, 512}) {
        SCOPED_TRACE(button);
        DRI_Engine.key_states[button] = 1;
        EXPECT_TRUE(PointerAt(DR_EVENT_POINTER_MOVE, 0.5f, 0.5f));
        ExpectCameraAt(1200.0f, 600.0f, -3000.0f, 3.0f);
        EXPECT_TRUE(PointerAt(DR_EVENT_POINTER_MOVE, 0.75f, 0.25f));
        ExpectCameraAt(1800.0f, 300.0f, -3000.0f, 3.0f);
        DRI_Engine.key_states[button] = 0;
    }
    // A press well off the map is taken but moves nothing.
    EXPECT_TRUE(PointerAt(DR_EVENT_POINTER_DOWN, 2.0f, 0.5f));
    ExpectCameraAt(1800.0f, 300.0f, -3000.0f, 3.0f);
    EXPECT_FALSE(Leaves());
}

TEST_F(ScreenStageEditorMapTest, TheWheelChangesTheHeightByATenthPerNotchAndIsPassedOn) {
    ASSERT_NO_FATAL_FAILURE(OpenOn(40, 20, false, vec3_t{600.0f, 500.0f, -900.0f}));
    ASSERT_FLOAT_EQ(map_->camera_height, 1400.0f);
    EXPECT_FALSE(Wheel(-120));
    EXPECT_FLOAT_EQ(map_->camera_height, 1540.0f);
    ExpectCameraAt(600.0f, 500.0f, -1540.0f);
    EXPECT_FALSE(Wheel(240));
    EXPECT_FLOAT_EQ(map_->camera_height, 1540.0f - 2.0f * 154.0f);
    ExpectCameraAt(600.0f, 500.0f, -(1540.0f - 2.0f * 154.0f));
    // Near the ground a notch is still 10 units.
    map_->camera_height = 20.0f;
    EXPECT_FALSE(Wheel(120));
    EXPECT_FLOAT_EQ(map_->camera_height, 10.0f);
}

TEST_F(ScreenStageEditorMapTest, GJumpsToTheTypedCoordinates) {
    const std::string long_part(64, '7');
    const struct {
        const char* answer;
        float x, y;
    } cases[] = {
        {"100 200", 100.0f, 200.0f}, {"100,200", 100.0f, 200.0f}, {"100;200", 100.0f, 200.0f},
        {"100", 100.0f, 500.0f},     {"100,", 100.0f, 0.0f},      {",250", 0.0f, 250.0f},
        {"1,2,3", 1.0f, 2.0f},       {"5 6;7", 5.0f, 6.0f},       {"8;9,10", 8.0f, 10.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        PopScreens();
        ASSERT_NO_FATAL_FAILURE(OpenOn(40, 20, false, vec3_t{600.0f, 500.0f, -2000.0f}));
        g_calls.clear();
        g_answer = c.answer;
        EXPECT_TRUE(Key(kKeyG));
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0], "EditValue: Jump to coordinate|600,500");
        ExpectCameraAt(c.x, c.y, -2000.0f, 0.01f);
    }
    // A part longer than 63 characters keeps the camera's value; an empty answer jumps nowhere.
    g_answer = nullptr;
    const std::string too_long_x = long_part + ",300";
    const std::string too_long_y = "300," + long_part;
    const struct {
        const char* answer;
        float x, y;
    } kept[] = {{too_long_x.c_str(), 600.0f, 300.0f},
                {too_long_y.c_str(), 300.0f, 500.0f},
                {"", 600.0f, 500.0f},
                {nullptr, 600.0f, 500.0f}};
    for (const auto& c : kept) {
        SCOPED_TRACE(c.answer ? c.answer : "(no answer)");
        PopScreens();
        ASSERT_NO_FATAL_FAILURE(OpenOn(40, 20, false, vec3_t{600.0f, 500.0f, -2000.0f}));
        g_answer = c.answer;
        EXPECT_TRUE(Key(kKeyG));
        const vec3_t at = Camera();
        EXPECT_FLOAT_EQ(at.x, c.x);
        EXPECT_FLOAT_EQ(at.y, c.y);
    }
}

TEST_F(ScreenStageEditorMapTest, MCloseAndBackLeaveAndOtherKeysAreTakenWithoutLeaving) {
    ASSERT_NO_FATAL_FAILURE(OpenOn(40, 20, false, vec3_t{600.0f, 500.0f, -2000.0f}));
    EXPECT_TRUE(Key('A'));
    EXPECT_FALSE(Leaves());
    EXPECT_FALSE(map_->OnClick(map_->GetComp("SelectCreatorScript")));
    EXPECT_FALSE(Leaves());
    EXPECT_TRUE(Key(kKeyM));
    EXPECT_TRUE(Leaves());

    PopScreens();
    ASSERT_NO_FATAL_FAILURE(OpenOn(40, 20, false, vec3_t{600.0f, 500.0f, -2000.0f}));
    EXPECT_TRUE(map_->OnClick(map_->GetComp("Close")));
    EXPECT_TRUE(Leaves());

    PopScreens();
    ASSERT_NO_FATAL_FAILURE(OpenOn(40, 20, false, vec3_t{600.0f, 500.0f, -2000.0f}));
    map_->OnBackAction();
    EXPECT_TRUE(Leaves());
}

TEST_F(ScreenStageEditorMapTest, TheDrawingShowsTheFieldTheChunkFramesByLoadStateAndTheCameraFootprint) {
    // Two chunks of 20 x 20 cells side by side, a 2400 x 1200 stage; the camera over (1200, 600).
    ASSERT_NO_FATAL_FAILURE(OpenOn(40, 20, true, vec3_t{1200.0f, 600.0f, -1500.0f}));
    ASSERT_EQ(stage_.chunks_x, 2);
    ASSERT_EQ(stage_.chunks_y, 1);
    const float w = Map()->width_before_scaling, h = Map()->height_before_scaling;
    const struct {
        bool loaded;
        int32_t state;
        uint32_t dirty;
        float colour[3];
    } cases[] = {
        {true, CHUNK_STATE_LOADED, 0u, {1.0f, 1.0f, 1.0f}},
        {true, CHUNK_STATE_LOADED, CHUNK_DIRTY_OBJECTS, {1.0f, 0.2f, 0.2f}},
        {true, CHUNK_STATE_LOADED, CHUNK_DIRTY_CELLS, {1.0f, 1.0f, 1.0f}},
        {true, CHUNK_STATE_LOAD_QUEUED, CHUNK_DIRTY_OBJECTS, {0.5f, 0.5f, 0.5f}},
        {false, CHUNK_STATE_FREED, 0u, {0.5f, 0.5f, 0.5f}},
    };
    StageChunk* right = stage_.GetChunk(1, 0);
    const bool was_loaded = right->loaded;
    const int32_t was_state = right->state;
    const uint32_t was_dirty = right->dirty;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " dirty " + std::to_string(c.dirty));
        right->loaded = c.loaded;
        right->state = c.state;
        right->dirty = c.dirty;
        const std::vector<Shape> shapes = Draw();

        // The black field over the whole map, under everything else drawn.
        int field = -1;
        for (size_t i = 0; i < shapes.size() && field < 0; i++) {
            if (shapes[i].kind == "DrawRect") field = static_cast<int>(i);
        }
        ASSERT_GE(field, 0);
        const Shape& rect = shapes[field];
        EXPECT_FLOAT_EQ(rect.values[0], 0.0f);
        EXPECT_FLOAT_EQ(rect.values[1], 0.0f);
        EXPECT_FLOAT_EQ(rect.values[2], w);
        EXPECT_FLOAT_EQ(rect.values[3], h);
        EXPECT_EQ(rect.colour[0] + rect.colour[1] + rect.colour[2], 0.0f);

        // The right chunk's frame: the line down its right edge, the map's own right edge.
        int frame_lines = 0;
        for (const Shape& s : shapes) {
            const bool right_tile = s.kind == "DrawLine" && s.values[0] > w * 0.5f && s.values[2] > w * 0.5f &&
                                    std::fabs(s.alpha - 0.5f) < 0.001f;
            if (!right_tile) continue;
            frame_lines++;
            for (int k = 0; k < 3; k++) EXPECT_NEAR(s.colour[k], c.colour[k], 0.001f);
        }
        EXPECT_EQ(frame_lines, 4) << "the right tile's frame";
    }
    right->loaded = was_loaded;
    right->state = was_state;
    right->dirty = was_dirty;

    // The footprint: four lines in its colour, closed, around the camera's point on the map.
    const std::vector<Shape> shapes = Draw();
    std::vector<Shape> footprint;
    for (const Shape& s : shapes) {
        if (s.kind == "DrawLine" && std::fabs(s.colour[0] - 0.3f) < 0.001f && std::fabs(s.colour[2] - 1.0f) < 0.001f)
            footprint.push_back(s);
    }
    ASSERT_EQ(footprint.size(), 4u);
    float centre_x = 0.0f, centre_y = 0.0f;
    for (size_t i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(footprint[i].values[2], footprint[(i + 1) % 4].values[0]);
        EXPECT_FLOAT_EQ(footprint[i].values[3], footprint[(i + 1) % 4].values[1]);
        centre_x += footprint[i].values[0] / 4.0f;
        centre_y += footprint[i].values[1] / 4.0f;
    }
    const float scale = w / 2400.0f;
    EXPECT_NEAR(centre_x, 1200.0f * scale, 2.0f);
    EXPECT_NEAR(centre_y, 600.0f * scale, 4.0f);
    // An area, not a point.
    EXPECT_GT(std::fabs(footprint[0].values[2] - footprint[0].values[0]), 100.0f * scale);
}

}  // namespace screen_stage_editor_map_test
