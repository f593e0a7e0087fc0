// Actor shadows, the bitmap renderers and the floating text's visibility against a recording
// graphics table, a small flat stage and hand-made actors and types.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/data/data_exports.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/actors/actor_model_renderable.h"
#include "framework/render/actors/actor_renderers_bitmap.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/render/actors/actor_shadows.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/render/stage_renderer.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "tests/framework/render/render_test_graphics.h"
#include "tests/support/stage_object_pools.h"

namespace {

class ActorDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        graphics_ = render_test::Install(engine_);
        engine_.RecordMessages();
        stage_.Initialize(4, 4, false, 2);
        for (float& c : stage_.ambient_light) c = 1.0f;
        camera_.LookAt(vec3_t{0, 0, -100}, vec3_t{0, 0, 0}, vec3_t{0, -1, 0});
        renderer_.SetStage(&stage_);
        renderer_.camera = &camera_;
        shadow_ = render_test::MakeBitmap(20, 10);
        sprite_ = render_test::MakeBitmap(16, 32);
        type_.shadow_bitmap = &shadow_;
        actor_.type = SO_TYPE_ACTOR;
        actor_.stage = &stage_;
        actor_.actor_type = &type_;
        actor_.render_scale = 1.0f;
        actor_.state = ACTOR_STATE_ALIVE;
        actor_.state_key = 1.0f;
        actor_.transform.scale = 1.0f;
        Place(90, 90, -10);
    }
    void TearDown() override {
        actor_.actor_type = nullptr;
        actor_.stage = nullptr;
        renderer_.SetStage(nullptr);
        stage_.Free();
    }
    void Place(float x, float y, float z) {
        float* m = actor_.transform.world_matrix;
        const float identity[16] = {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
        memcpy(m, identity, sizeof identity);
        actor_.transform.position[0] = actor_.transform.stage_position[0] = x;
        actor_.transform.position[1] = actor_.transform.stage_position[1] = y;
        actor_.transform.position[2] = actor_.transform.stage_position[2] = z;
        actor_.shadow_bake_pending = true;
    }
    // The shadow quads of this frame.
    int ShadowQuads() const { return renderer_.quad_batchers[0].GetQuadCount(); }
    const QuadVertex* FirstShadowQuad() const {
        const QuadBatch* batch = renderer_.quad_batchers[0].batches[BLEND_NORMAL][0];
        return batch->quads[0].vertices;
    }

    test_support::TestEngine engine_;
    dr_graphics_api_t* graphics_ = nullptr;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
    SOCamera camera_;
    StageRenderer renderer_;
    dr_bitmap_t shadow_{};
    dr_bitmap_t sprite_{};
    ActorType type_{"actors/drawn.xml"};
    SOActor actor_;
    ActorRenderer base_{"Plain", ACTOR_RENDERER_NONE};
};

TEST(CookieShadowShape, FadesAndGrowsWithHeight) {
    const struct {
        float d;
        float size, alpha;
    } cases[] = {{0, 2, 0.5f}, {27.5f, 2.25f, 0.25f}, {55, 2.5f, 0}, {56, 0, 0}};
    for (const auto& c : cases) {
        const CookieShadowShape shape = ComputeCookieShadowShape(c.d, 1.0f, 1.0f, 2.0f, 0.5f);
        EXPECT_NEAR(shape.alpha, c.alpha, 1e-5) << c.d;
        if (c.alpha > 0) {
            EXPECT_NEAR(shape.size, c.size, 1e-5) << c.d;
        }
    }
    const struct {
        float v, strength;
    } bones[] = {{-3, 0.9f}, {-5, 0.9f}, {-25, 0.5f}, {-50, 0}, {-2000, 0}, {4, 0.9f}};
    for (const auto& b : bones) EXPECT_NEAR(ComputeBoneShadowStrength(b.v), b.strength, 1e-5) << b.v;
}

TEST_F(ActorDrawingTest, TheCookieQuadLiesUnderTheActorWithItsPackedColour) {
    base_.DrawShadow(&actor_, &renderer_);
    ASSERT_EQ(ShadowQuads(), 1);
    const QuadVertex* q = FirstShadowQuad();
    // 10 units up: f = 45/55; size = (10/55 x 0.25 + 1) x 1; alpha = f.
    const float f = 1.0f - 10.0f / 55.0f, size = (1.0f - f) * 0.25f + 1.0f;
    EXPECT_NEAR(q[0].x, 90 - 10 * size, 1e-3);
    EXPECT_NEAR(q[0].y, 90 - 5 * size, 1e-3);
    EXPECT_NEAR(q[3].x, 90 + 10 * size, 1e-3);
    EXPECT_FLOAT_EQ(q[0].z, 0.0f);
    EXPECT_EQ(q[0].color, PackQuadColor(1, 1, 1, f));
    EXPECT_FALSE(actor_.shadow_bake_pending);
    // The stored quad is drawn again without a rebuild.
    renderer_.ResetFrameLists();
    Place(90, 90, -100);
    actor_.shadow_bake_pending = false;
    base_.DrawShadow(&actor_, &renderer_);
    EXPECT_EQ(ShadowQuads(), 1);
}

TEST_F(ActorDrawingTest, NoShadowHighUpForPropsOrWithoutTheCookieMethod) {
    const struct {
        const char* name;
        float z;
        uint32_t flags;
        int method;
    } cases[] = {{"56 up", -56, 0, ACTOR_SHADOW_COOKIE},
                 {"prop", -10, ACTOR_FLAG_PROP, ACTOR_SHADOW_COOKIE},
                 {"none", -10, 0, ACTOR_SHADOW_NONE},
                 {"wrap", -10, 0, ACTOR_SHADOW_WRAP_ON_SURFACE}};
    for (const auto& c : cases) {
        renderer_.ResetFrameLists();
        Place(90, 90, c.z);
        actor_.attributes.actor_flags = c.flags;
        type_.shadow_method = c.method;
        base_.DrawShadow(&actor_, &renderer_);
        EXPECT_EQ(ShadowQuads(), 0) << c.name;
    }
}

TEST_F(ActorDrawingTest, BirthGrowsAndDeathFadesTheShadow) {
    Place(90, 90, 0);
    const struct {
        const char* name;
        int state;
        float progress;
        bool delete_after_death;
        float size, alpha;
    } cases[] = {{"birth 0.25", ACTOR_STATE_BIRTH, 0.25f, false, 0.5f, 1.0f},
                 {"birth 0.5", ACTOR_STATE_BIRTH, 0.5f, false, 1.0f, 1.0f},
                 {"death first half", ACTOR_STATE_DYING, 0.5f, true, 1.0f, 1.0f},
                 {"death fading", ACTOR_STATE_DYING, 0.75f, true, 1.0f, 0.5f},
                 {"death kept", ACTOR_STATE_DYING, 0.75f, false, 1.0f, 1.0f}};
    for (const auto& c : cases) {
        renderer_.ResetFrameLists();
        actor_.state = c.state;
        actor_.state_key = c.progress;
        actor_.attributes.actor_flags = c.delete_after_death ? static_cast<uint32_t>(ACTOR_FLAG_DELETE_ACTOR_AFTER_DEATH) : 0u;
        base_.DrawShadow(&actor_, &renderer_);
        ASSERT_EQ(ShadowQuads(), 1) << c.name;
        const QuadVertex* q = FirstShadowQuad();
        EXPECT_NEAR(q[3].x - q[0].x, 20 * c.size, 1e-3) << c.name;
        EXPECT_EQ(q[0].color >> 24, static_cast<uint32_t>(c.alpha * 255.0f)) << c.name;
        // A birth keeps the quad rebuilding; a death marks it again each frame.
        EXPECT_EQ(actor_.shadow_bake_pending, c.state == ACTOR_STATE_BIRTH) << c.name;
    }
}

TEST_F(ActorDrawingTest, StaticShadowsBakeFlatOrWrappedAndTheTerrainTakesThem) {
    actor_.attributes.actor_flags = ACTOR_FLAG_STATIC;
    for (int i = 0; i < 9; i++) stage_.GetCell(1, 1)->vertices[i].z = -2.0f * static_cast<float>(i % 3);
    const struct {
        int method;
        float z;
        unsigned int vertices;
    } cases[] = {{ACTOR_SHADOW_COOKIE, 0, 4}, {ACTOR_SHADOW_WRAP_ON_SURFACE, 0, 16}, {ACTOR_SHADOW_COOKIE, -200, 0}};
    for (const auto& c : cases) {
        type_.shadow_method = c.method;
        actor_.static_shadow_mesh.Clear();
        Place(90, 90, c.z);
        actor_.shadow_bake_pending = false;
        base_.BakeStaticShadow(&actor_);
        EXPECT_EQ(actor_.static_shadow_mesh.vertex_count, c.vertices) << c.method << " " << c.z;
        EXPECT_FALSE(actor_.shadow_bake_pending);
    }
    // Ground that is not loaded defers a wrapped bake.
    type_.shadow_method = ACTOR_SHADOW_WRAP_ON_SURFACE;
    stage_.GetChunk(0)->loaded = false;
    base_.BakeStaticShadow(&actor_);
    EXPECT_TRUE(actor_.static_shadow_retry);
    EXPECT_TRUE(actor_.shadow_bake_pending);
    stage_.GetChunk(0)->loaded = true;

    type_.shadow_method = ACTOR_SHADOW_COOKIE;
    Place(90, 90, 0);
    base_.BakeStaticShadow(&actor_);
    ASSERT_EQ(actor_.static_shadow_mesh.index_count, 6);
    // The baked mesh goes to the static shadow list instead of the quad batcher.
    base_.DrawShadow(&actor_, &renderer_);
    EXPECT_EQ(renderer_.static_shadow_meshes.Count(), 1);
    EXPECT_EQ(ShadowQuads(), 0);
    MeshBuffer terrain;
    ASSERT_TRUE(TakeActorShadowIntoTerrain(&actor_, &terrain, nullptr));
    ASSERT_TRUE(TakeActorShadowIntoTerrain(&actor_, &terrain, nullptr));
    EXPECT_EQ(terrain.vertex_count, 8u);
    EXPECT_EQ(terrain.index_data[6], 4);  // the second mesh's indices follow the first's vertices
    EXPECT_TRUE(actor_.terrain_shadow);
    renderer_.ResetFrameLists();
    base_.DrawShadow(&actor_, &renderer_);
    EXPECT_EQ(renderer_.static_shadow_meshes.Count(), 0);
    terrain.Clear();
    actor_.static_shadow_mesh.Clear();
}

TEST(BitmapFrames, ProgressPicksTheFrame) {
    dr_bitmap_t frames[8] = {};
    dr_bitmap_t sequence = {};
    sequence.frames = frames;
    sequence.frame_count = 8;
    EXPECT_EQ(SelectBitmapFrame(&sequence, 0.5f), &frames[4]);
    EXPECT_EQ(SelectBitmapFrame(&sequence, 1.0f), &frames[0]);
    EXPECT_EQ(SelectBitmapFrame(&sequence, 0.99f), &frames[7]);
    dr_bitmap_t single = {};
    EXPECT_EQ(SelectBitmapFrame(&single, 0.5f), &single);
}

TEST_F(ActorDrawingTest, UnitSpritesGrowFlipAndFlash) {
    ActorRendererBitmapBillboardUnit unit;
    type_.shadow_bitmap = nullptr;
    actor_.bitmap_sequence_a = &sprite_;
    // Birth at 0.25: half size at half alpha.
    actor_.state = ACTOR_STATE_BIRTH;
    actor_.state_key = 0.25f;
    unit.Render(&actor_, &renderer_);
    ASSERT_EQ(renderer_.sorted_quads.Count(), 1);
    const QuadVertex* q = renderer_.sorted_quads.quads[0].vertices;
    const vec3_t r = camera_.GetRightAxis();
    EXPECT_NEAR((q[1].x - q[0].x) * r.x + (q[1].y - q[0].y) * r.y + (q[1].z - q[0].z) * r.z, 8.0f, 0.1f);
    EXPECT_EQ(q[0].color >> 24, 127u);

    actor_.state = ACTOR_STATE_ALIVE;
    const struct {
        float velocity;
        int facing;
    } moves[] = {{-0.1f, 1}, {-0.2f, -1}, {0.1f, -1}, {0.2f, 1}};
    for (const auto& m : moves) {
        renderer_.ResetFrameLists();
        actor_.linear_velocity[0] = m.velocity;
        unit.Render(&actor_, &renderer_);
        EXPECT_EQ(actor_.sprite_facing, m.facing) << m.velocity;
        EXPECT_FLOAT_EQ(renderer_.sorted_quads.quads[0].vertices[0].u, m.facing < 0 ? 1.0f : 0.0f) << m.velocity;
    }

    stage_.stage_time = 5000;
    const struct {
        int32_t hit;
        int flashes;
        uint32_t alpha;
    } hits[] = {{5000, 1, 255}, {4850, 1, 127}, {4700, 0, 0}, {-10000, 0, 0}};
    for (const auto& h : hits) {
        renderer_.ResetFrameLists();
        actor_.last_damage.time = h.hit;
        unit.Render(&actor_, &renderer_);
        QuadBatcher* flash = renderer_.GetQuadBatcherForLayer(-100);
        ASSERT_EQ(flash->GetQuadCount(), h.flashes) << h.hit;
        if (!h.flashes) continue;
        const QuadBatch* batch = flash->batches[BLEND_ADDITIVE][0];
        EXPECT_EQ(batch->quads[0].vertices[0].color, h.alpha << 24 | 0xFFFFFFu) << h.hit;
    }
    actor_.bitmap_sequence_a = nullptr;
}

TEST(FloatingTextControlTypes, RequiredAndRestrictedLists) {
    const std::string long_item(1023, 'G');
    const struct {
        const char* required;
        const char* restricted;
        int type;
        bool shown;
    } cases[] = {
        {"GAMEPAD,TOUCH", "", ControllerButtons::WASDMOUSE, false},
        {"GAMEPAD,TOUCH", "", ControllerButtons::GAMEPAD, true},
        {"", "TOUCH", ControllerButtons::WASDMOUSE, true},
        {"", "TOUCH", ControllerButtons::TOUCH, false},
        {"", "", ControllerButtons::TOUCH, true},
        // An over-long item counts as empty, which maps to "no control type".
        {long_item.c_str(), "", ControllerButtons::CONTROL_TYPE_NONE, true},
        {long_item.c_str(), "", ControllerButtons::GAMEPAD, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ActorRendererFloatingText::IsShownToControlType(c.required, c.restricted, c.type), c.shown)
            << c.required << " / " << c.restricted << " / " << c.type;
    }
}

void RecordLine3D(const dr_batch_vertex_t* line) {
    test_support::RecordGraphicsCall("DrawLine3D", {line[0].x, line[0].y, line[0].z, line[1].x, line[1].y, line[1].z});
}
void IgnoreBitmapRS(dr_bitmap_t*, const float*, const float*, const float*, const float*) {}

// A preview draws the type's collider outline exactly when asked to: the plain renderer under
// its name and the bitmap renderer under its bitmaps.
TEST_F(ActorDrawingTest, PreviewsDrawTheColliderOutlineWhenAsked) {
    graphics_->DR_Graphics_DrawLine3D = RecordLine3D;
    if (!graphics_->DR_Graphics_DrawBitmapRS) graphics_->DR_Graphics_DrawBitmapRS = IgnoreBitmapRS;
    const float centre[3] = {0, 0, 0};
    type_.collider.SetCylinder(centre, 20.0f, 40.0f);
    type_.initial_bitmap_a = &sprite_;
    ActorRendererBitmap bitmap;
    const struct {
        ActorRenderer* renderer;
        bool draw_collider;
    } cases[] = {{&base_, false}, {&base_, true}, {&bitmap, false}, {&bitmap, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.renderer->id.c_str()) + (c.draw_collider ? " with collider" : ""));
        test_support::ClearGraphicsCalls();
        c.renderer->DrawPreview(&type_, c.draw_collider, 64.0f);
        const std::vector<test_support::GraphicsCall> lines = test_support::GraphicsCalls("DrawLine3D");
        if (!c.draw_collider) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        // Two circles of radius 20 and four vertical lines: every point lies 20 from the axis.
        ASSERT_GT(lines.size(), 4u);
        for (const test_support::GraphicsCall& line : lines) {
            EXPECT_NEAR(std::hypot(line.values[0], line.values[1]), 20.0f, 0.5f);
            EXPECT_NEAR(std::hypot(line.values[3], line.values[4]), 20.0f, 0.5f);
        }
    }
    type_.initial_bitmap_a = nullptr;
}

// The program's light hooks read the main stage: its directional lights (the shadow list) go
// into an actor's light set with their shadow maps, and shadow maps are wanted while its first
// global light is shadow-mapped and shadows are drawn.
TEST_F(ActorDrawingTest, ActorsTakeTheMainStagesDirectionalLightsAndShadowMaps) {
    KeyValueBoolean draw_shadows("draw_shadows");
    draw_shadows.value = true;
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    framework.setting_handles[SETTING_draw_shadows] = &draw_shadows;
    // The shadow list holds handles, which resolve through the stage's data exports.
    FillStageDataExports(&DRI_DataExports);
    StageObjectCreateInfo info;
    info.type = SO_TYPE_LIGHT;
    SOLight* sun = static_cast<SOLight*>(stage_.CreateStageObject(info));
    SOLight* lamp = static_cast<SOLight*>(stage_.CreateStageObject(info));  // a point light: not global
    ASSERT_TRUE(sun && lamp);
    sun->light_type = LIGHT_TYPE_DIRECTIONAL;
    sun->SetColor(1.0f, 0.5f, 0.25f);
    sun->SetIntensity(2.0f);
    stage_.FinishStageObjectCreation(sun, true);
    stage_.FinishStageObjectCreation(lamp, true);
    ASSERT_EQ(stage_.GetFirstShadowLight(), sun);
    dr_bitmap_t depth = render_test::MakeBitmap(32, 32);
    const struct {
        const char* name;
        bool active, enabled, shadow_mapped;
        int directional;
        bool shadows_wanted;
    } cases[] = {
        {"no main stage", false, true, true, 0, false},
        {"sun switched off", true, false, true, 0, false},
        {"plain sun", true, true, false, 1, false},
        {"shadow-mapped sun", true, true, true, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage::SetActive(c.active ? &stage_ : nullptr);
        sun->SetFlag(SO_FLAG_ENABLED, c.enabled);
        sun->shadow_method = c.shadow_mapped ? SHADOW_METHOD_SHADOW_MAP : SHADOW_METHOD_NO_SHADOWS;
        sun->shadow_map = c.shadow_mapped ? &depth : nullptr;
        StageLightSet set;
        ASSERT_NE(g_actor_light_set_directionals, nullptr);
        g_actor_light_set_directionals(&set);
        ASSERT_EQ(set.directional_count, c.directional);
        EXPECT_EQ(g_actor_shadow_maps_wanted(), c.shadows_wanted);
        if (c.directional == 0) continue;
        EXPECT_FLOAT_EQ(set.directional[0].color[0], 2.0f);  // colour x intensity
        EXPECT_FLOAT_EQ(set.directional[0].color[1], 1.0f);
        EXPECT_EQ(set.directional[0].shadow_map, c.shadow_mapped ? &depth : nullptr);
    }
    sun->shadow_map = nullptr;
    Stage::SetActive(nullptr);
    framework.setting_handles[SETTING_draw_shadows] = nullptr;
    ClearStageDataExports(&DRI_DataExports);
}

// An actor's debug text is drawn at its position while it has one.
TEST_F(ActorDrawingTest, TheDebugTextIsDrawnOnlyWhenTheActorHasOne) {
    for (const char* text : {"", "Too many lights (9)"}) {
        SCOPED_TRACE(text);
        test_support::ClearGraphicsCalls();
        actor_.debug_message = text;
        base_.DrawDebugText(&actor_);
        const std::vector<std::string> drawn = test_support::DrawnTexts();
        if (!*text) {
            EXPECT_TRUE(drawn.empty());
            continue;
        }
        ASSERT_EQ(drawn, std::vector<std::string>{text});
        const std::vector<test_support::GraphicsCall> calls = test_support::GraphicsCalls("DrawText");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_FLOAT_EQ(calls[0].values[0], 90.0f);
        EXPECT_FLOAT_EQ(calls[0].values[1], 90.0f);
    }
    actor_.debug_message = "";
}

// A sprite unit's walk phase runs with its horizontal speed and wraps; a standing unit keeps it.
TEST_F(ActorDrawingTest, AUnitsWalkPhaseFollowsItsSpeed) {
    ActorRendererBitmapBillboardUnit unit;
    const struct {
        float start, vx, vy, vz, dt, expected;
    } cases[] = {
        {0.0f, 300, 400, 0, 0.1f, 0.25f},    // 500 units/s for 0.1 s
        {0.9f, 0, 500, 0, 0.1f, 0.15f},      // wraps
        {0.4f, 0, 0, 900, 1.0f, 0.4f},       // falling only: no step
        {0.4f, 0, 0, 0, 1.0f, 0.4f},
    };
    for (const auto& c : cases) {
        actor_.walk_phase = c.start;
        actor_.linear_velocity[0] = c.vx, actor_.linear_velocity[1] = c.vy, actor_.linear_velocity[2] = c.vz;
        unit.Animate(&actor_, c.dt);
        EXPECT_NEAR(actor_.walk_phase, c.expected, 1e-5) << c.start << " " << c.vx << " " << c.vy;
    }
    actor_.linear_velocity[0] = actor_.linear_velocity[1] = actor_.linear_velocity[2] = 0.0f;
    actor_.walk_phase = 0.0f;
}

TEST(RenderBounds, MultiplierAndMerge) {
    ActorRenderBounds b = {{0, 0, 0}, 5, {-5, -5, -5}, {5, 5, 5}};
    ScaleRenderBounds(&b, 2.0f);
    EXPECT_FLOAT_EQ(b.radius, 10.0f);
    EXPECT_FLOAT_EQ(b.box_max[0] - b.box_min[0], 30.0f);
    const struct {
        const char* name;
        ActorRenderBounds a, b;
        float centre_x, radius;
    } cases[] = {
        {"apart", {{0, 0, 0}, 1, {}, {}}, {{10, 0, 0}, 1, {}, {}}, 5, 6},
        {"inside", {{0, 0, 0}, 10, {}, {}}, {{2, 0, 0}, 1, {}, {}}, 0, 10},
        {"holds", {{2, 0, 0}, 1, {}, {}}, {{0, 0, 0}, 10, {}, {}}, 0, 10},
        {"same centre", {{0, 0, 0}, 1, {}, {}}, {{0, 0, 0}, 3, {}, {}}, 0, 3},
    };
    for (const auto& c : cases) {
        ActorRenderBounds merged = c.a;
        MergeRenderBounds(&merged, c.b);
        EXPECT_NEAR(merged.centre[0], c.centre_x, 1e-5) << c.name;
        EXPECT_NEAR(merged.radius, c.radius, 1e-5) << c.name;
    }
    EXPECT_EQ(TextureSlotFromWord("diffuse", 7), 1);
    EXPECT_EQ(TextureSlotFromWord("custom", 6), 6);
    EXPECT_EQ(TextureSlotFromWord("unknown", 7), 0);
}

}  // namespace
