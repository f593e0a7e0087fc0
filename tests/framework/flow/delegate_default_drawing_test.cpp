#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/render/shader_effect.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/performance_camera.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace {

class PlainDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Plain"; }
};

std::vector<std::string> g_calls;
int g_lines = 0;
void Clear(float r, float g, float b, float, float) {
    g_calls.push_back("Clear " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b));
}
void ClearDepth(float) { g_calls.push_back("ClearDepth"); }
void DrawLine(const float*, const float*, const float*, const float*) { g_lines++; }
void DrawRect(const float*, const float*, const float*, const float*) { g_calls.push_back("DrawRect"); }
void SetColor(const float*, const float*, const float*) {}
void SetAlpha(const float*) {}
void SetDepthDefault(const float*) {}
float g_red = 1.0f;
void SetRedOnly(const float* red, const float*, const float*) { g_red = *red; }
dr_color_t GetColor() { return dr_color_t{g_red, 0.0f, 0.0f, 1.0f}; }
void DrawBitmapRS(dr_bitmap_t*, const float* x, const float* y, const float*, const float* scale) {
    g_calls.push_back("Symbol " + std::to_string(static_cast<int>(*x)) + "," + std::to_string(static_cast<int>(*y)) +
                      " x" + std::to_string(*scale).substr(0, 4) + " red " + std::to_string(g_red).substr(0, 4));
}

class DelegateDrawingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DRI_InitThreading(); }
    void SetUp() override {
        engine_.RecordMessages();
        dr_graphics_api_t* graphics = engine_.Fake(&dr_api_t::graphics);
        graphics->DR_Graphics_Clear = Clear;
        graphics->DR_Graphics_ClearDepth = ClearDepth;
        graphics->DR_Graphics_DrawLine = DrawLine;
        graphics->DR_Graphics_DrawRect = DrawRect;
        graphics->DR_Graphics_SetColor = SetColor;
        graphics->DR_Graphics_SetAlpha = SetAlpha;
        graphics->DR_Graphics_SetDepthDefault = SetDepthDefault;
        g_calls.clear();
        g_lines = 0;
        stage_.Initialize(16, 10, false, 2);
    }
    void TearDown() override {
        stage_.Free();
        CobaltfernFramework::Instance().setting_handles[SETTING_render_all_stage_chunks] = nullptr;
    }
    // The camera at eye looking at target (its position follows the stage's placement).
    void Aim(SOCamera* camera, const vec3_t& eye, const vec3_t& target, const vec3_t& up) {
        stage_.SetStageObjectPosition(camera, eye);
        camera->LookAt(eye, target, up);
    }
    StageObject* Create(int32_t type, float x, float y) {
        StageObjectCreateInfo info;
        info.type = type;
        info.position[0] = x;
        info.position[1] = y;
        StageObject* object = stage_.CreateStageObject(info);
        stage_.FinishStageObjectCreation(object, true);
        return object;
    }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    PlainDelegate delegate_;
    Stage stage_;
};

TEST_F(DelegateDrawingTest, TheClearColourIsTheFogColourTimesItsIntensityWhenFogIsOn) {
    delegate_.SetupStageLighting(nullptr, nullptr);
    stage_.fog.enabled = true;
    const float fog[4] = {0.5f, 1.0f, 0.25f, 0.5f};
    for (int i = 0; i < 4; i++) stage_.fog.color[i] = fog[i];
    delegate_.SetupStageLighting(&stage_, nullptr);
    stage_.fog.enabled = false;
    delegate_.SetupStageLighting(&stage_, nullptr);
    EXPECT_EQ((std::vector<std::string>{"ClearDepth", "Clear 0.250000 0.500000 0.125000",
                                        "Clear 0.000000 0.000000 0.000000"}),
              g_calls);
}

TEST_F(DelegateDrawingTest, ChunksFartherThanSixThousandUnitsAreNotDrawn) {
    SOCamera* camera = stage_.active_camera;
    ASSERT_NE(nullptr, camera);
    StageChunk* chunk = stage_.GetChunk(0);
    Aim(camera, vec3_t{480.0f, 300.0f, -1600.0f}, vec3_t{480.0f, 300.0f, 0.0f}, vec3_t{0.0f, -1.0f, 0.0f});
    EXPECT_TRUE(delegate_.IsChunkVisible(chunk, camera));
    Aim(camera, vec3_t{480.0f, 300.0f, -6100.0f}, vec3_t{480.0f, 300.0f, 0.0f}, vec3_t{0.0f, -1.0f, 0.0f});
    EXPECT_FALSE(delegate_.IsChunkVisible(chunk, camera));
    // Looking away: outside the frustum.
    Aim(camera, vec3_t{480.0f, 300.0f, -1600.0f}, vec3_t{480.0f, 300.0f, -3000.0f}, vec3_t{0.0f, -1.0f, 0.0f});
    EXPECT_FALSE(delegate_.IsChunkVisible(chunk, camera));
    KeyValueStore settings;
    CobaltfernFramework::Instance().setting_handles[SETTING_render_all_stage_chunks] =
        settings.SetKeyValueBoolean("render_all_stage_chunks", true);
    EXPECT_TRUE(delegate_.IsChunkVisible(chunk, camera));
    CobaltfernFramework::Instance().setting_handles[SETTING_render_all_stage_chunks] = nullptr;
}

TEST_F(DelegateDrawingTest, TheEditorFogFadesOutBetweenHeightsFourAndSevenThousand) {
    stage_.stage_editor_open = true;
    float* fog = ShaderEffectRegistry::Instance().fog_color;
    struct Case {
        float height, factor;
    } cases[] = {{-3000.0f, 1.0f}, {-4000.0f, 1.0f}, {-5500.0f, 0.5f}, {-7000.0f, 0.0f}, {-9000.0f, 0.0f}};
    for (const Case& c : cases) {
        Aim(stage_.active_camera, vec3_t{0.0f, 0.0f, c.height}, vec3_t{0.0f, 100.0f, 0.0f},
                                     vec3_t{0.0f, 0.0f, -1.0f});
        fog[3] = 0.8f;
        EXPECT_FLOAT_EQ(c.factor, delegate_.GetFogFactor(&stage_)) << c.height;
        EXPECT_FLOAT_EQ(0.8f * c.factor, fog[3]);
    }
    // A running game in the editor keeps its fog.
    stage_.game_started = true;
    fog[3] = 0.8f;
    EXPECT_FLOAT_EQ(1.0f, delegate_.GetFogFactor(&stage_));
    EXPECT_FLOAT_EQ(0.8f, fog[3]);
    fog[3] = 1.0f;
}

TEST_F(DelegateDrawingTest, EditorCirclesUseAtMostFiveHundredTwelveSegments) {
    EXPECT_EQ(512, EditorCircleSegments(2000.0f));
    EXPECT_EQ(110, EditorCircleSegments(200.0f));
    SOLight* light = static_cast<SOLight*>(Create(SO_TYPE_LIGHT, 100.0f, 100.0f));
    light->SetRadius(2000.0f);
    delegate_.DrawStageObjectInEditor(light, false);
    EXPECT_EQ(0, g_lines);
    EXPECT_EQ(std::vector<std::string>{"DrawRect"}, g_calls);
    delegate_.DrawStageObjectInEditor(light, true);
    EXPECT_EQ(512, g_lines);
    g_lines = 0;
    delegate_.DrawStageObjectInEditor(stage_.active_camera, true);
    EXPECT_EQ(18, g_lines);
}

// With the editor's pictures loaded each kind's symbol is drawn over its dot at 0.75 size; a
// dark light gets a black backing at 0.7 first; kinds without a picture draw only the dot.
TEST_F(DelegateDrawingTest, TheEditorsSymbolsAreDrawnOverTheDotsWithABackingForDarkLights) {
    dr_graphics_api_t* graphics = dr->graphics;
    graphics->DR_Graphics_DrawBitmapRS = DrawBitmapRS;
    graphics->DR_Graphics_SetColor = SetRedOnly;
    graphics->DR_Graphics_GetColor = GetColor;
    dr_bitmap_t light_symbol = {}, marker_symbol = {};
    GetEditorSymbols()[SO_TYPE_LIGHT] = &light_symbol;
    GetEditorSymbols()[SO_TYPE_MARKER] = &marker_symbol;
    SOLight* bright = static_cast<SOLight*>(Create(SO_TYPE_LIGHT, 100.0f, 120.0f));
    bright->SetColor(1.0f, 1.0f, 0.5f);
    SOLight* dark = static_cast<SOLight*>(Create(SO_TYPE_LIGHT, 200.0f, 220.0f));
    dark->SetColor(0.3f, 0.1f, 0.1f);
    StageObject* marker = Create(SO_TYPE_MARKER, 300.0f, 320.0f);
    StageObject* source = Create(SO_TYPE_SOUND_SOURCE, 400.0f, 420.0f);
    for (StageObject* object : {static_cast<StageObject*>(bright), static_cast<StageObject*>(dark), marker, source}) {
        delegate_.DrawStageObjectInEditor(object, false);
    }
    const std::vector<std::string> expected = {
        "DrawRect", "Symbol 100,120 x0.75 red 1.00",
        "DrawRect", "Symbol 200,220 x0.70 red 0.00", "Symbol 200,220 x0.75 red 1.00",
        "DrawRect", "Symbol 300,320 x0.75 red 1.00",
        "DrawRect",
    };
    EXPECT_EQ(expected, g_calls);
    for (int type = 0; type < 8; type++) GetEditorSymbols()[type] = nullptr;
}

// The performance measurement's camera sweeps the stage from 1500 units up, across every 5
// seconds and along every 20; a stage's own "TEST_CAMERA" is measured from its fixed view.
TEST_F(DelegateDrawingTest, ThePerformanceCameraSweepsTheStageUnlessItHasATestCamera) {
    SOCamera* camera = stage_.active_camera;
    ASSERT_NE(camera, nullptr);
    const struct {
        uint32_t time;
        float x, y;
    } rows[] = {{0, 480.0f, 590.0f}, {1250, 816.0f, 605.98f}, {5000, 480.0f, 800.0f}};
    for (const auto& row : rows) {
        stage_.stage_time = row.time;
        DrivePerformanceCamera(&stage_);
        const vec3_t at = camera->GetPosition();
        EXPECT_NEAR(at.y, row.y, 0.05f) << row.time;
        EXPECT_NEAR(at.x, row.x, 0.05f) << row.time;
        EXPECT_FLOAT_EQ(at.z, -1500.0f);
    }
    SOCamera* fixed = static_cast<SOCamera*>(Create(SO_TYPE_CAMERA, 123.0f, 45.0f));
    fixed->id = "TEST_CAMERA";
    stage_.SetStageObjectPosition(fixed, vec3_t{123.0f, 45.0f, -700.0f});
    stage_.stage_time = 1250;
    DrivePerformanceCamera(&stage_);
    EXPECT_FLOAT_EQ(camera->GetPosition().x, 123.0f);
    EXPECT_FLOAT_EQ(camera->GetPosition().z, -700.0f);
}

// The temperature grid's colours: blue when cold, through green to yellow at 0, red when hot.
TEST_F(DelegateDrawingTest, TheTemperatureGridRunsFromBlueThroughGreenToRed) {
    const struct {
        float temperature, red, green, blue;
    } rows[] = {
        {-40.0f, 0.0f, 0.0f, 1.0f}, {-20.0f, 0.0f, 0.0f, 1.0f}, {-10.0f, 0.0f, 0.5f, 0.5f}, {0.0f, 1.0f, 1.0f, 0.0f},
        {10.0f, 1.0f, 0.5f, 0.0f},  {20.0f, 1.0f, 0.0f, 0.0f},  {35.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const auto& row : rows) {
        const TemperatureColour colour = GetTemperatureColour(row.temperature);
        EXPECT_FLOAT_EQ(colour.red, row.red) << row.temperature;
        EXPECT_FLOAT_EQ(colour.green, row.green) << row.temperature;
        EXPECT_FLOAT_EQ(colour.blue, row.blue) << row.temperature;
    }
}

}  // namespace
