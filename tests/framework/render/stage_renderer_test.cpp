// The stage renderer against a recording graphics table: the layer thresholds, each pass's
// render states, what a frame draws and when, the frame counter, the shared depth buffer and
// the renderables and "Missing" that fill its collections.
#include "framework/render/stage_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/data/key_value_store.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/actor_renderer.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/render/renderables.h"
#include "framework/stage/stage.h"
#include "framework/stage/objects/so_light.h"
#include "tests/framework/render/render_test_graphics.h"
#include "tests/support/graphics_recorder.h"

namespace {

// Puts one quad into each layered batcher, one sorted quad and one world text.
class FillingCluster : public RenderableCluster {
public:
    using RenderableCluster::RenderableCluster;
    void PrepareFrame() override {
        const float white[4] = {1, 1, 1, 1};
        for (float layer : {0.0f, -50.0f, -200.0f}) {
            renderer->GetQuadBatcherForLayer(layer)->AddRotatedQuad(&bitmap, 0, 0, 0, 0, 1, BLEND_NORMAL, white);
        }
        renderer->quad_batchers[1].AddRotatedQuad(&bitmap, 0, 0, 0, 0, 1, BLEND_REPLACE, white);
        QuadVertex v[4];
        BuildRotatedQuad(v, &bitmap, 0, 0, 0, 0, 1, white);
        renderer->sorted_quads.Add(&bitmap, v, BLEND_NORMAL);
        renderer->world_texts.AddText(0, 0, 0, 0, 1, nullptr, "label", white, BLEND_NORMAL);
    }
    dr_bitmap_t bitmap = render_test::MakeBitmap(8, 8);
};

dr_bitmap_t* CreateBitmap(const char*, const dr_bitmap_params_t* params) {
    static dr_bitmap_t bitmap;
    bitmap = dr_bitmap_t{};
    bitmap.width = params->width;
    bitmap.height = params->height;
    test_support::RecordGraphicsCall("CreateBitmap", {float(params->format), float(params->render_target)});
    return &bitmap;
}
void ResizeBitmap(dr_bitmap_t* bitmap, int width, int height) {
    bitmap->width = width;
    bitmap->height = height;
    test_support::RecordGraphicsCall("ResizeBitmap", {float(width), float(height)});
}

class StageRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        graphics_ = render_test::Install(engine_);
        graphics_->DR_Graphics_CreateBitmap = CreateBitmap;
        graphics_->DR_Graphics_ResizeBitmap = ResizeBitmap;
        engine_.RecordMessages();
        for (EngineSetting setting : {SETTING_rendering_enabled, SETTING_draw_ground, SETTING_draw_actors,
                                      SETTING_draw_shadows}) {
            Set(setting, settings_.SetKeyValueBoolean(GetEngineSettingKey(setting), true));
        }
        camera_.LookAt(vec3_t{0, 0, -100}, vec3_t{0, 0, 0}, vec3_t{0, -1, 0});
        renderer_.SetStage(&stage_);
        renderer_.camera = &camera_;
    }
    void TearDown() override {
        for (EngineSetting setting : overridden_) CobaltfernFramework::Instance().setting_handles[setting] = nullptr;
    }
    void Set(EngineSetting setting, KeyValue* value) {
        CobaltfernFramework::Instance().setting_handles[setting] = value;
        overridden_.push_back(setting);
    }
    // The (state, value) pairs set, in order.
    static std::vector<std::pair<int, int>> RenderStates() {
        std::vector<std::pair<int, int>> states;
        for (const test_support::GraphicsCall& call : test_support::GraphicsCalls("SetRenderState")) {
            states.emplace_back(static_cast<int>(call.values[0]), static_cast<int>(call.values[1]));
        }
        return states;
    }

    test_support::TestEngine engine_;
    dr_graphics_api_t* graphics_ = nullptr;
    KeyValueStore settings_;
    std::vector<EngineSetting> overridden_;
    Stage stage_;
    SOCamera camera_;
    StageRenderer renderer_;
};

TEST_F(StageRendererTest, LayersChooseTheQuadBatcher) {
    const struct {
        float layer;
        int batcher;
    } cases[] = {{-200, 3}, {-110.5f, 3}, {-110, 2}, {-10.5f, 2}, {-10, 1}, {0, 1}, {50, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(renderer_.GetQuadBatcherForLayer(c.layer), &renderer_.quad_batchers[c.batcher]) << c.layer;
    }
}

TEST_F(StageRendererTest, EachPassSetsItsRenderStates) {
    const struct {
        int pass;
        std::vector<std::pair<int, int>> states;
        int blend;  // the last blend set
        int projections;
    } cases[] = {
        {1, {{1, 2}, {2, 1}, {3, 3}, {4, 1}}, BLEND_REPLACE, 1},
        {2, {{1, 0}, {2, 1}, {3, 3}, {4, 0}}, BLEND_NORMAL, 1},
        {3, {{2, 1}, {3, 3}, {4, 0}}, BLEND_NORMAL, 1},
        {4, {{2, 0}, {4, 0}}, BLEND_NORMAL, 0},
    };
    for (const auto& c : cases) {
        test_support::ClearGraphicsCalls();
        renderer_.BeginPass(c.pass);
        EXPECT_EQ(RenderStates(), c.states) << c.pass;
        const std::vector<test_support::GraphicsCall> blends = test_support::GraphicsCalls("SetBlend");
        ASSERT_FALSE(blends.empty());
        EXPECT_EQ(static_cast<int>(blends.back().values[0]), c.blend) << c.pass;
        EXPECT_EQ(test_support::GraphicsCalls("PushProjection").size(), static_cast<size_t>(c.projections)) << c.pass;
        EXPECT_EQ(test_support::GraphicsCalls("SetTextureFilter").size(), c.pass == 1 ? 4u : 0u);
        EXPECT_EQ(test_support::GraphicsCalls("SetFilterMode").size(), c.pass == 4 ? 1u : 0u);
        renderer_.EndPass(c.pass);
        EXPECT_EQ(test_support::GraphicsCalls("PopProjection").size(), static_cast<size_t>(c.projections)) << c.pass;
    }
}

TEST_F(StageRendererTest, TheTransparentCollectionsDrawAtTheEndOfPassesTwoAndThree) {
    FillingCluster* filler = new FillingCluster(&renderer_);
    renderer_.clusters.Add(filler);
    EXPECT_TRUE(renderer_.IsAwaitingFirstFrame());
    renderer_.Render();
    EXPECT_FALSE(renderer_.IsAwaitingFirstFrame());
    EXPECT_EQ(renderer_.frame_counter, 1001);
    // Three layered quads and one sorted quad, twice; the REPLACE quad never.
    EXPECT_EQ(test_support::GraphicsCalls("DrawBitmapQuad").size(), 8u);
    EXPECT_EQ(test_support::DrawnTexts(), (std::vector<std::string>{"label", "label"}));
    // The next frame starts from empty collections.
    test_support::ClearGraphicsCalls();
    renderer_.clusters.RemoveAt(renderer_.clusters.Count() - 1);
    delete filler;
    renderer_.Render();
    EXPECT_TRUE(test_support::GraphicsCalls("DrawBitmapQuad").empty());
    // Binding the stage again waits for a first frame again.
    renderer_.SetStage(&stage_);
    EXPECT_TRUE(renderer_.IsAwaitingFirstFrame());
}

TEST_F(StageRendererTest, WithRenderingDisabledAFrameDoesNothing) {
    static_cast<KeyValueBoolean*>(CobaltfernFramework::Instance().setting_handles[SETTING_rendering_enabled])->value =
        false;
    renderer_.Render();
    EXPECT_TRUE(renderer_.IsAwaitingFirstFrame());
    EXPECT_TRUE(test_support::GraphicsCalls().empty());
}

TEST_F(StageRendererTest, WithoutVisibleThingsTheShadowBoundsAreTheDefaultBox) {
    renderer_.GatherVisibleObjects();
    renderer_.Render();
    const float expected[6] = {-100, -100, -100, 100, 100, 100};
    for (int i = 0; i < 6; i++) EXPECT_EQ(renderer_.shadow_bounds[i], expected[i]);
}

// An actor seen for the first time refreshes its renderer; later frames only count.
TEST_F(StageRendererTest, AnActorsFirstVisibleFrameRefreshesItsRenderer) {
    SOActor actor;
    actor.type = SO_TYPE_ACTOR;
    actor.serial = 1;
    actor.stage = &stage_;
    const struct {
        int frames_before;
        bool refreshed;
    } cases[] = {{0, true}, {1, false}, {41, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames_before);
        actor.visible_frames = c.frames_before;
        actor.renderer_dirty = false;
        renderer_.visible_objects[SO_TYPE_ACTOR].Clear();
        renderer_.visible_objects[SO_TYPE_ACTOR].Add(&actor);
        renderer_.Render();
        EXPECT_EQ(actor.renderer_dirty, c.refreshed);
        EXPECT_EQ(actor.visible_frames, c.frames_before + 1);
    }
    renderer_.visible_objects[SO_TYPE_ACTOR].Clear();
    actor.serial = 0;
    actor.stage = nullptr;
}

void RecordLine3D(const dr_batch_vertex_t*) { test_support::RecordGraphicsCall("DrawLine3D", {}); }

// With "draw_colliders" on, the debug pass outlines the collider of every visible actor in view.
TEST_F(StageRendererTest, TheDebugPassOutlinesTheCollidersOfVisibleActors) {
    graphics_->DR_Graphics_DrawLine3D = RecordLine3D;
    camera_.SetPerspective(1.0f, 1000.0f, 1.0f, 1.0f);
    KeyValue* draw = settings_.SetKeyValueBoolean(GetEngineSettingKey(SETTING_draw_colliders), false);
    Set(SETTING_draw_colliders, draw);
    ActorType type("actors/outlined.xml");
    const float centre[3] = {0, 0, 0};
    type.collider.SetCylinder(centre, 10.0f, 20.0f);
    SOActor actor;
    actor.type = SO_TYPE_ACTOR;
    actor.serial = 1;
    actor.stage = &stage_;
    actor.actor_type = &type;
    actor.bounds[3] = 20.0f;
    const struct {
        bool setting;
        float x;  // where the actor stands
        bool outlined;
    } cases[] = {{false, 0, false}, {true, 0, true}, {true, 100000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.setting) + " at " + std::to_string(c.x));
        static_cast<KeyValueBoolean*>(draw)->value = c.setting;
        actor.bounds[0] = c.x;
        renderer_.visible_objects[SO_TYPE_ACTOR].Clear();
        renderer_.visible_objects[SO_TYPE_ACTOR].Add(&actor);
        test_support::ClearGraphicsCalls();
        renderer_.Render();
        EXPECT_EQ(!test_support::GraphicsCalls("DrawLine3D").empty(), c.outlined);
    }
    renderer_.visible_objects[SO_TYPE_ACTOR].Clear();
    actor.actor_type = nullptr;
    actor.serial = 0;
    actor.stage = nullptr;
}

void RecordLine(const float* x0, const float* y0, const float* x1, const float* y1) {
    test_support::RecordGraphicsCall("DrawLine", {*x0, *y0, *x1, *y1});
}
void RecordBitmapRS(dr_bitmap_t*, const float* x, const float* y, const float* angle, const float* scale) {
    test_support::RecordGraphicsCall("DrawBitmapRS", {*x, *y, *angle, *scale});
}

// With "draw_velocity_vectors" on a moving actor shows a tenth of a second of its travel; with
// "visualize_shadow_maps" on a shadow-mapped light shows its map, 120 units wide, once plain
// and twenty times multiplied; with both off neither is drawn.
TEST_F(StageRendererTest, TheDebugPassesShowVelocitiesAndShadowMaps) {
    graphics_->DR_Graphics_DrawLine = RecordLine;
    graphics_->DR_Graphics_DrawBitmapRS = RecordBitmapRS;
    camera_.SetPerspective(1.0f, 1000.0f, 1.0f, 1.0f);
    // A store of their own: a store moves its values as it grows.
    KeyValueStore velocity_setting, map_setting;
    KeyValue* velocities = velocity_setting.SetKeyValueBoolean(GetEngineSettingKey(SETTING_draw_velocity_vectors), false);
    KeyValue* maps = map_setting.SetKeyValueBoolean(GetEngineSettingKey(SETTING_visualize_shadow_maps), false);
    Set(SETTING_draw_velocity_vectors, velocities);
    Set(SETTING_visualize_shadow_maps, maps);
    SOActor actor;
    actor.type = SO_TYPE_ACTOR;
    actor.serial = 1;
    actor.stage = &stage_;
    actor.transform.stage_position[0] = 30.0f;
    actor.transform.stage_position[1] = 40.0f;
    actor.linear_velocity[0] = 100.0f;
    actor.linear_velocity[1] = -50.0f;
    SOLight light;
    light.type = SO_TYPE_LIGHT;
    light.serial = 1;
    light.stage = &stage_;
    light.flags |= SO_FLAG_ENABLED;
    light.shadow_method = SHADOW_METHOD_SHADOW_MAP;
    dr_bitmap_t map = render_test::MakeBitmap(240, 240);
    light.shadow_map = &map;
    light.transform.position[0] = light.transform.stage_position[0] = 300.0f;
    light.transform.position[1] = light.transform.stage_position[1] = 200.0f;
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        static_cast<KeyValueBoolean*>(velocities)->value = on;
        static_cast<KeyValueBoolean*>(maps)->value = on;
        renderer_.visible_objects[SO_TYPE_ACTOR].Clear();
        renderer_.visible_objects[SO_TYPE_ACTOR].Add(&actor);
        renderer_.visible_objects[SO_TYPE_LIGHT].Clear();
        renderer_.visible_objects[SO_TYPE_LIGHT].Add(&light);
        test_support::ClearGraphicsCalls();
        renderer_.Render();
        const std::vector<test_support::GraphicsCall> lines = test_support::GraphicsCalls("DrawLine");
        const std::vector<test_support::GraphicsCall> images = test_support::GraphicsCalls("DrawBitmapRS");
        if (!on) {
            EXPECT_TRUE(lines.empty());
            EXPECT_TRUE(images.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].values, (std::vector<float>{30.0f, 40.0f, 40.0f, 35.0f}));
        ASSERT_EQ(images.size(), 21u);
        EXPECT_EQ(images[0].values, (std::vector<float>{300.0f, 200.0f, 0.0f, 0.5f}));
    }
    renderer_.visible_objects[SO_TYPE_ACTOR].Clear();
    renderer_.visible_objects[SO_TYPE_LIGHT].Clear();
    light.shadow_map = nullptr;
    actor.serial = 0;
    light.serial = 0;
    actor.stage = nullptr;
    light.stage = nullptr;
}

TEST_F(StageRendererTest, TheSharedDepthBufferIsResizedNotDuplicated) {
    dr_bitmap_t* first = renderer_.GetSharedDepthBuffer(256, 128);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(renderer_.GetSharedDepthBuffer(256, 128), first);
    EXPECT_EQ(renderer_.GetSharedDepthBuffer(512, 512), first);
    EXPECT_EQ(test_support::GraphicsCalls("CreateBitmap").size(), 1u);
    const std::vector<test_support::GraphicsCall> resized = test_support::GraphicsCalls("ResizeBitmap");
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0].values, (std::vector<float>{512, 512}));
    EXPECT_EQ(first->width, 512);
}

TEST(RenderablePulseTest, GlowAndMissingPulseOverOneSecond) {
    const struct {
        double seconds;
        float glow;
        float missing;
    } cases[] = {{0.0, 1.0f, 1.265f}, {3.0, 1.0f, 1.265f}, {0.5, 0.0f, 0.935f}, {7.5, 0.0f, 0.935f}, {0.25, 0.5f, 1.1f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(GlowPulse(c.seconds), c.glow, 1e-5) << c.seconds;
        EXPECT_NEAR(MissingTextPulse(c.seconds), c.missing, 1e-5) << c.seconds;
    }
}

class RenderableTest : public StageRendererTest {
protected:
    void SetUp() override {
        StageRendererTest::SetUp();
        actor_.type = SO_TYPE_ACTOR;
        actor_.collider_bounds.centre[0] = 100;
        actor_.collider_bounds.centre[1] = 200;
        actor_.collider_bounds.centre[2] = -30;
        actor_.collider_bounds.half_height = 30;
        actor_.attributes.max_hit_points = 10;
    }
    SOActor actor_;
};

TEST_F(RenderableTest, TheHealthBarShowsBetweenZeroAndFullHealth) {
    StageObjectRenderableHealthBar bar;
    const vec3_t r = camera_.GetRightAxis();
    const vec3_t up = camera_.GetUpAxis();
    const struct {
        float hit_points;
        bool shown;
    } cases[] = {{10, false}, {0, false}, {-1, false}, {5, true}};
    for (const auto& c : cases) {
        renderer_.ResetFrameLists();
        actor_.attributes.hit_points = c.hit_points;
        bar.Render(&renderer_, &actor_);
        QuadBatcher& batcher = renderer_.quad_batchers[3];
        EXPECT_EQ(batcher.GetQuadCount(), c.shown ? 2 : 0) << c.hit_points;
        if (!c.shown) continue;
        ASSERT_EQ(batcher.batches[BLEND_NORMAL].Count(), 1);
        const QuadBatch* batch = batcher.batches[BLEND_NORMAL][0];
        EXPECT_EQ(batch->bitmap, nullptr);
        // Origin P: 15 units left of the centre and 10 above the collider's top.
        const float p[3] = {100 - 15 * r.x, 200 - 15 * r.y, -30 - 40 - 15 * r.z};
        const QuadVertex* background = batch->quads[0].vertices;
        const QuadVertex* fill = batch->quads[1].vertices;
        EXPECT_NEAR(fill[0].x, p[0], 1e-3);
        EXPECT_NEAR(fill[0].y, p[1], 1e-3);
        EXPECT_NEAR(fill[0].z, p[2], 1e-3);
        // Half health: 15 units of red along the right axis, 4 down the screen.
        EXPECT_NEAR(fill[3].x, p[0] + 15 * r.x - 4 * up.x, 1e-3);
        EXPECT_NEAR(fill[3].z, p[2] + 15 * r.z - 4 * up.z, 1e-3);
        EXPECT_EQ(fill[0].color, 0xFFE50000u);
        // The background: one unit around, 32 x 6.
        EXPECT_NEAR(background[0].x, p[0] - r.x + up.x, 1e-3);
        EXPECT_NEAR(background[3].x, p[0] - r.x + up.x + 32 * r.x - 6 * up.x, 1e-3);
        EXPECT_EQ(background[0].color, 0xB2000000u);
    }
    EXPECT_TRUE(bar.AppliesToType(SO_TYPE_ACTOR));
    for (int type : {SO_TYPE_LIGHT, SO_TYPE_MARKER, SO_TYPE_DECAL, SO_TYPE_CAMERA}) EXPECT_FALSE(bar.AppliesToType(type));
}

TEST_F(RenderableTest, TheTextRenderableCopiesTheKeyValueAndMissingDrawsItsWord) {
    StageObjectRenderableText text;
    text.Render(&renderer_, &actor_);
    EXPECT_EQ(renderer_.world_texts.Count(), 0);
    actor_.key_values.SetKeyValueString("text", "Hello");
    text.Render(&renderer_, &actor_);
    actor_.key_values.SetKeyValueString("text", "Changed");
    ASSERT_EQ(renderer_.world_texts.copied.Count(), 1);
    EXPECT_STREQ(renderer_.world_texts.copied[0].text, "Hello");

    ActorRendererMissing missing;
    actor_.transform.stage_position[2] = -5;
    missing.Render(&actor_, &renderer_);
    ASSERT_EQ(renderer_.world_texts.borrowed.Count(), 1);
    const WorldText& word = renderer_.world_texts.borrowed[0];
    EXPECT_STREQ(word.text, "MISSING!");
    EXPECT_EQ(word.z, -35.0f);
    EXPECT_EQ(word.colour[0], 1.0f);
    EXPECT_EQ(word.colour[1], 0.1f);
    EXPECT_EQ(word.blend_mode, BLEND_NORMAL);
    EXPECT_TRUE(renderer_.quad_batchers[0].GetQuadCount() == 0);
}

}  // namespace
