// Particle systems without a stage: curves, pools, motion, nested effects and both draw paths
// (queued through a recording queue, immediate through recording graphics slots).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/graphics/fonts/font.h"
#include "engine/graphics/models/model.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_curves.h"
#include "framework/render/particles/particle_kinds.h"
#include "framework/render/particles/particle_system.h"
#include "tests/framework/render/particles/particle_test_support.h"
#include "tests/support/test_engine.h"

namespace {

using particle_test::RecordingQueue;
using particle_test::SizedBitmap;
using particle_test::SpawnRecorder;

const float kZero[3] = {0, 0, 0};

// An off-stage system without gravity, so motion is only what a test gives.
class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        system_.on_stage = 0;
        system_.gravity[2] = 0.0f;
        CobaltfernFramework::Instance().CreateSettings();
    }
    void TearDown() override { CobaltfernFramework::Instance().DestroySettings(); }
    Particle* Bitmap(const float* p, const float* v, float life = 10.0f, uint32_t flags = 0) {
        return system_.SpawnBitmapParticle(life, flags, &bitmap_, p, v);
    }

    test_support::TestEngine engine_;
    dr_bitmap_t bitmap_ = SizedBitmap(20, 10);
    ParticleSystem system_;
};

TEST(ParticleCurveTest, EvaluatesKeysClampedAndInterpolated) {
    FloatCurve empty;
    const FloatCurve* flash = StandardCurves::CurveFlash();
    const FloatCurve* hold = StandardCurves::CurveFadeInHoldOut();
    struct Case {
        const FloatCurve* curve;
        float t, expected;
    } cases[] = {
        {&empty, 0.5f, 0.0f},           {flash, -1.0f, 0.0f},   {flash, 0.05f, 0.5f},
        {flash, 0.1f, 1.0f},            {flash, 0.55f, 0.5f},   {flash, 2.0f, 0.0f},
        {hold, 0.5f, 1.0f},             {hold, 0.9f, 0.5f},     {StandardCurves::CurveGrow(), 0.5f, 1.25f},
        {StandardCurves::CurveOne(), 0.7f, 1.0f}, {StandardCurves::CurveRise(), 0.25f, 0.25f},
        {StandardCurves::CurveFall(), 0.25f, 0.75f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.curve->Evaluate(c.t), c.expected, 1e-5f) << c.t;
    // A curve whose first key starts late has no value before it.
    FloatCurve late{{0.5f, 3.0f}, {1.0f, 5.0f}};
    EXPECT_EQ(late.Evaluate(0.25f), 0.0f);
    ColorCurve colours;
    colours.AddKey(0, 1, 0, 0, 1);
    colours.AddKey(1, 0, 0, 1, 0);
    float rgba[4];
    colours.Evaluate(0.25f, rgba);
    EXPECT_FLOAT_EQ(rgba[0], 0.75f);
    EXPECT_FLOAT_EQ(rgba[2], 0.25f);
    EXPECT_FLOAT_EQ(rgba[3], 0.75f);
}

TEST_F(ParticleSystemTest, FullPoolRefusesSpawnsAndResizeKeepsALargeEnoughBitmapPool) {
    system_.Init(2, 1, 1);
    const float p[3] = {0, 0, 0};
    EXPECT_NE(Bitmap(p, kZero), nullptr);
    EXPECT_NE(Bitmap(p, kZero), nullptr);
    EXPECT_EQ(Bitmap(p, kZero), nullptr);
    EXPECT_EQ(system_.GetParticleCount(), 2);
    // Missing resources are refused.
    EXPECT_EQ(system_.SpawnModelParticle(1, 0, nullptr, p, kZero), nullptr);
    EXPECT_EQ(system_.SpawnTextParticle(1, 0, &DRI_DefaultFont, nullptr, p, kZero), nullptr);

    ParticlePool* bitmaps = system_.bitmap_pool;
    system_.ResizePools(1, 3, 0);
    EXPECT_EQ(system_.bitmap_pool, bitmaps);
    EXPECT_EQ(system_.GetParticleCount(), 0);
    EXPECT_EQ(system_.GetPoolCapacity(PARTICLE_CLASS_BITMAP), 2);
    EXPECT_EQ(system_.GetPoolCapacity(PARTICLE_CLASS_MODEL), 3);
    EXPECT_EQ(system_.text_pool, nullptr);
    EXPECT_EQ(system_.GetPoolCapacity(PARTICLE_CLASS_TEXT), 0);
    // Freed particles are handed out again.
    EXPECT_NE(Bitmap(p, kZero), nullptr);
    EXPECT_NE(Bitmap(p, kZero), nullptr);
    EXPECT_EQ(Bitmap(p, kZero), nullptr);
    system_.ResizePools(8, 0, 0);
    EXPECT_EQ(system_.GetPoolCapacity(PARTICLE_CLASS_BITMAP), 8);
    system_.ResizePoolsForEffect(nullptr, 1.0f);
    EXPECT_EQ(system_.bitmap_pool->live_count, 0);
    EXPECT_EQ(system_.model_pool, nullptr);
}

TEST_F(ParticleSystemTest, BoundsAndRadiusAround) {
    float box[6] = {1, 1, 1, 1, 1, 1};
    system_.GetBounds(box);
    for (float value : box) EXPECT_EQ(value, 0.0f);
    const float origin[3] = {0, 0, 0};
    system_.Init(0, 0, 0);
    EXPECT_EQ(system_.GetRadiusAround(origin), 0.0f);
    system_.Init(4, 0, 0);
    system_.on_stage = 0;
    EXPECT_EQ(system_.GetRadiusAround(origin), 1.0f);
    const float a[3] = {30, 0, 0}, b[3] = {0, -40, 0};
    Bitmap(a, kZero)->scale_curve = StandardCurves::CurveOne();  // radius 10
    Bitmap(b, kZero)->scale_curve = StandardCurves::CurveOne();
    system_.GetBounds(box);
    const float expected[6] = {-10, -50, -10, 40, 10, 10};
    for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(box[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(system_.GetRadiusAround(origin), 50.0f);
}

TEST_F(ParticleSystemTest, AgesLivesAndDefaultCurves) {
    const float v[3] = {100, 0, 0};
    Particle* waiting = Bitmap(kZero, v);
    waiting->age = -0.5f;
    Particle* plain = Bitmap(kZero, kZero, 1.0f);
    system_.Update(0.2f);
    system_.Update(0.2f);
    EXPECT_EQ(waiting->position[0], 0.0f);
    // The default curves: a fade in over the first tenth, then linearly out; scale 1 to 1.5.
    EXPECT_NEAR(plain->color[3], 1.0f - (0.4f - 0.1f) / 0.9f, 1e-4f);
    EXPECT_NEAR(plain->GetScaleFactor(), 1.0f + 0.5f * 0.4f, 1e-4f);
    system_.Update(0.2f);
    EXPECT_GT(waiting->position[0], 0.0f);

    // Immortal particles outlive their age only while their curves still show them.
    struct Case {
        uint32_t flags;
        const FloatCurve* alpha;
        const FloatCurve* scale;
        bool alive;
    } cases[] = {
        {0, StandardCurves::CurveOne(), StandardCurves::CurveOne(), false},
        {PARTICLE_IMMORTAL, StandardCurves::CurveOne(), StandardCurves::CurveOne(), true},
        {PARTICLE_IMMORTAL, StandardCurves::CurveFall(), StandardCurves::CurveOne(), false},
        {PARTICLE_IMMORTAL, StandardCurves::CurveOne(), StandardCurves::CurveFall(), false},
    };
    for (const Case& c : cases) {
        system_.Clear();
        Particle* particle = Bitmap(kZero, kZero, 0.1f, c.flags);
        particle->alpha_curve = c.alpha;
        particle->scale_curve = c.scale;
        system_.Update(0.2f);
        EXPECT_EQ(system_.GetParticleCount(), c.alive ? 1 : 0) << c.flags;
    }
}

TEST_F(ParticleSystemTest, GroundBounceOffStageAndSlowParticlesStop) {
    const float above[3] = {0, 0, 9};
    const float falling[3] = {10, 0, 100};
    Particle* bouncing = Bitmap(above, falling, 10.0f, PARTICLE_COLLIDE_TO_GROUND);
    bouncing->restitution = 0.5f;
    bouncing->angular_velocity[2] = 2.0f;
    const float below[3] = {0, 0, 50};
    const float creeping[3] = {0.1f, 0.2f, 0};
    Particle* slow = Bitmap(below, creeping, 10.0f, PARTICLE_COLLIDE_TO_GROUND);
    system_.Update(0.1f);
    // Off stage the ground is at 10.
    EXPECT_FLOAT_EQ(bouncing->position[2], 10.0f - 0.01f);
    EXPECT_FLOAT_EQ(bouncing->velocity[0], 5.0f);
    EXPECT_FLOAT_EQ(bouncing->velocity[2], -50.0f);
    EXPECT_FLOAT_EQ(bouncing->angular_velocity[2], 1.0f);
    // Too slow: stopped and not pushed out of the ground.
    EXPECT_EQ(slow->velocity[0], 0.0f);
    EXPECT_EQ(slow->position[2], 50.0f);
}

TEST_F(ParticleSystemTest, NestedEffectsReachTheSeamAndDistanceEmissionIsCapped) {
    SpawnRecorder recorder;
    const ParticleEffect death("death.xml"), collision("collision.xml"), trail("trail.xml"), timer("timer.xml");
    Particle* dying = Bitmap(kZero, kZero, 0.05f);
    dying->effect_on_death = &death;
    const float above[3] = {0, 0, 9};
    const float falling[3] = {0, 0, 100};
    Particle* hitting = Bitmap(above, falling, 10.0f, PARTICLE_COLLIDE_TO_GROUND | PARTICLE_DIE_ON_COLLISION);
    hitting->effect_on_collision = &collision;
    system_.Update(0.1f);
    ASSERT_EQ(recorder.spawns().size(), 2u);
    EXPECT_EQ(recorder.spawns()[0].effect, &collision);
    EXPECT_EQ(recorder.spawns()[1].effect, &death);
    EXPECT_EQ(recorder.spawns()[1].system, &system_);
    EXPECT_EQ(system_.GetParticleCount(), 0);

    // A tiny interval over a long jump: at most 32 spawns a step, the last at the position,
    // which becomes the new emit point; the next step starts from there.
    recorder.spawns().clear();
    const float fast[3] = {10000, 0, 0};
    Particle* streak = Bitmap(kZero, fast);
    streak->effect_emitted = &trail;
    streak->emit_distance_interval = 0.5f;
    system_.Update(0.1f);
    ASSERT_EQ(recorder.spawns().size(), 32u);
    EXPECT_FLOAT_EQ(recorder.spawns()[0].position[0], 1000.0f / 32.0f);
    EXPECT_FLOAT_EQ(recorder.spawns()[31].position[0], 1000.0f);
    EXPECT_FLOAT_EQ(streak->last_emit_position[0], 1000.0f);
    recorder.spawns().clear();
    system_.Update(0.1f);
    ASSERT_EQ(recorder.spawns().size(), 32u);
    EXPECT_FLOAT_EQ(recorder.spawns()[0].position[0], 1000.0f + 1000.0f / 32.0f);

    // Time emission: one spawn whenever the interval has passed.
    system_.Clear();
    recorder.spawns().clear();
    Particle* ticking = Bitmap(kZero, kZero);
    ticking->effect_emitted = &timer;
    ticking->emit_time_interval = 0.25f;
    for (int i = 0; i < 6; i++) system_.Update(0.1f);
    EXPECT_EQ(recorder.spawns().size(), 2u);
}

TEST_F(ParticleSystemTest, QueuedBitmapQuads) {
    const float p[3] = {100, 50, 3};
    struct Case {
        const char* name;
        uint32_t flags;
        float angle;
        float expected[4][3];
    } cases[] = {
        {"flat", 0, 0.0f, {{90, 45, 3}, {110, 45, 3}, {90, 55, 3}, {110, 55, 3}}},
        {"flat turned", 0, static_cast<float>(M_PI / 2), {{105, 40, 3}, {105, 60, 3}, {95, 40, 3}, {95, 60, 3}}},
        // Camera right (0, 1, 0), up (0, 0, -1).
        {"facing", PARTICLE_ALIGN_TO_CAMERA, 0.0f, {{100, 40, 8}, {100, 60, 8}, {100, 40, -2}, {100, 60, -2}}},
    };
    for (const Case& c : cases) {
        system_.Clear();
        RecordingQueue queue;
        queue.right[0] = 0, queue.right[1] = 1;
        queue.up[1] = 0, queue.up[2] = -1;
        Particle* particle = Bitmap(p, kZero, 10.0f, c.flags);
        particle->scale_curve = StandardCurves::CurveOne();
        particle->rotation[2] = c.angle;
        system_.Draw(&queue);
        ASSERT_EQ(queue.quads.size(), 1u) << c.name;
        EXPECT_EQ(queue.quads[0].layer_z, queue.quads[0].corners[0].z);
        for (int k = 0; k < 4; k++) {
            EXPECT_NEAR(queue.quads[0].corners[k].x, c.expected[k][0], 1e-3f) << c.name << " " << k;
            EXPECT_NEAR(queue.quads[0].corners[k].y, c.expected[k][1], 1e-3f) << c.name << " " << k;
            EXPECT_NEAR(queue.quads[0].corners[k].z, c.expected[k][2], 1e-3f) << c.name << " " << k;
        }
    }
    // A line particle that does not move collapses to its position.
    system_.Clear();
    RecordingQueue queue;
    static_cast<BitmapParticle*>(Bitmap(p, kZero))->line_length = 30.0f;
    system_.Draw(&queue);
    ASSERT_EQ(queue.quads.size(), 1u);
    for (const dr_batch_vertex_t& corner : queue.quads[0].corners) {
        EXPECT_FLOAT_EQ(corner.x, 100);
        EXPECT_FLOAT_EQ(corner.y, 50);
    }
}

TEST_F(ParticleSystemTest, QueuedDrawingOrderLightingTransformAndSwitch) {
    const float p[3] = {10, 20, 0};
    Model model;
    model.sphere_radius = 4.0f;
    dr_font_t font{};
    font.line_height = 16;
    ASSERT_NE(system_.SpawnTextParticle(1, 0, &font, "hit", p, kZero), nullptr);
    Particle* lit = Bitmap(p, kZero);
    lit->lighting_mode = Particle::GPU_LIT;
    Bitmap(p, kZero);
    ASSERT_NE(system_.SpawnModelParticle(1, 0, &model, p, kZero), nullptr);
    Bitmap(p, kZero)->age = -1.0f;  // not started: never drawn
    RecordingQueue queue;
    system_.Draw(&queue);
    EXPECT_EQ(queue.order, "mblt");
    ASSERT_EQ(queue.lit_quads.size(), 1u);
    EXPECT_FLOAT_EQ(queue.lit_quads[0][0].nz, -1.0f);
    EXPECT_EQ(queue.texts, std::vector<std::string>{"hit"});

    // Through a system transform the texts and quads are placed in the stage.
    system_.has_transform = 1;
    system_.transform[3] = 100.0f;
    RecordingQueue moved;
    system_.Draw(&moved);
    EXPECT_FLOAT_EQ(moved.text_positions[0][0], 110.0f);
    EXPECT_FLOAT_EQ(moved.quads[0].corners[0].x + moved.quads[0].corners[3].x, 2 * 110.0f);
    EXPECT_FLOAT_EQ(system_.camera_position[0], -100.0f);

    // A transform without a usable inverse suppresses the frame's drawing.
    for (float& element : system_.transform) element = 0.0f;
    RecordingQueue broken;
    broken.position[0] = 77.0f;
    system_.Draw(&broken);
    EXPECT_EQ(broken.order, "");
    EXPECT_NE(system_.camera_position[0], 77.0f);

    // With "draw_particles" off only the camera is stored.
    system_.has_transform = 0;
    CobaltfernFramework::Instance().settings.SetKeyValueBoolean("draw_particles", false);
    RecordingQueue off;
    off.position[0] = 55.0f;
    off.up[1] = -1.0f;
    system_.Draw(&off);
    EXPECT_EQ(off.order, "");
    EXPECT_EQ(system_.camera_position[0], 55.0f);
    EXPECT_EQ(system_.camera_up[1], -1.0f);
}

// Immediate drawing through recording graphics slots.
int g_quads_drawn = 0;
int g_texts_drawn = 0;
int g_transforms = 0;
void RecordQuad(dr_bitmap_t*, const dr_batch_vertex_t*) { g_quads_drawn++; }
float RecordText(dr_font_t*, const float*, const float*, const char*, ...) { return g_texts_drawn++, 0.0f; }
void RecordPush(const dr_matrix4_t*) { g_transforms++; }
void RecordPop() { g_transforms--; }
void Ignore(int) {}
void IgnoreShader(dr_shader_t*) {}
void IgnoreTransform(const float*, const float*, const float*) {}
void IgnoreAlign(const int*) {}
void IgnoreFloat(const float*) {}
void IgnoreColor(const dr_color_t*) {}

TEST_F(ParticleSystemTest, ImmediateDrawingSkipsGpuLitAndUnstartedParticles) {
    dr_graphics_api_t* g = engine_.Fake(&dr_api_t::graphics);
    g->DR_Graphics_DrawBitmapQuad = RecordQuad;
    g->DR_Graphics_DrawText = RecordText;
    g->DR_Graphics_PushWorldTransform = RecordPush;
    g->DR_Graphics_PopWorldTransform = RecordPop;
    g->DR_Graphics_SetBlend = Ignore;
    g->DR_Graphics_SetShader = IgnoreShader;
    g->DR_Graphics_SetTextTransform = IgnoreTransform;
    g->DR_Graphics_SetTextAlign = IgnoreAlign;
    g->DR_Graphics_SetDepthDefault = IgnoreFloat;
    g->DR_Graphics_SetColorWithAlpha = IgnoreColor;
    g_quads_drawn = g_texts_drawn = g_transforms = 0;
    const float p[3] = {10, 20, 0};
    Bitmap(p, kZero);
    Bitmap(p, kZero)->lighting_mode = Particle::GPU_LIT;
    Bitmap(p, kZero)->age = -0.5f;
    dr_font_t font{};
    system_.SpawnTextParticle(1, 0, &font, "x", p, kZero);
    system_.DrawUI();
    EXPECT_EQ(g_quads_drawn, 1);
    EXPECT_EQ(g_texts_drawn, 1);
    EXPECT_EQ(g_transforms, 0);
    EXPECT_EQ(system_.camera_view[2], 1.0f);
}

TEST_F(ParticleSystemTest, EachParticleIsDampedByItsOwnDampening) {
    // Runs of equal and different dampenings, walked in one update (newest first).
    const float dampenings[] = {0.0f, 0.5f, 0.5f, 0.9f, 0.5f, 1.0f, 1.0f, 0.25f, 0.0f};
    const float v[3] = {100, 0, 0};
    Particle* particles[sizeof(dampenings) / sizeof(dampenings[0])];
    int n = 0;
    for (float dampening : dampenings) {
        particles[n] = Bitmap(kZero, v);
        particles[n]->dampening = dampening;
        n++;
    }
    const float dt = 0.5f;
    system_.Update(dt);
    for (int i = 0; i < n; i++) {
        EXPECT_FLOAT_EQ(particles[i]->velocity[0], 100.0f * std::pow(dampenings[i], dt)) << i;
    }
}

TEST_F(ParticleSystemTest, AnUpdateStepsEachParticleUnderItsSystemsGravityAsItsOwnStepDoes) {
    // Twin particles in twin systems: one stepped by its system's update, one by its own step.
    struct Case {
        const char* name;
        float gravity[3];
        float multiplier;
        float dampening;
        float velocity[3];
        uint32_t flags;
    } cases[] = {
        {"falling", {0, 0, 800}, 1.0f, 1.0f, {30, -20, 0}, 0},
        {"light and damped", {0, 0, 800}, 0.25f, 0.5f, {0, 0, -300}, 0},
        {"sideways, against its own", {120, -60, 0}, -2.0f, 0.9f, {5, 5, 5}, 0},
        {"no pull, resting", {0, 0, 0}, 1.0f, 1.0f, {0.1f, 0.1f, 0.1f}, 0},
        // Off stage the ground is at 10: it is passed on the first step and bounced off.
        {"bouncing off the ground", {0, 0, 800}, 1.0f, 1.0f, {40, 0, 300}, PARTICLE_COLLIDE_TO_GROUND},
    };
    const float dt = 0.05f;
    for (const Case& c : cases) {
        ParticleSystem updated(4, 0, 0), stepped(4, 0, 0);
        ParticleSystem* systems[2] = {&updated, &stepped};
        Particle* twins[2];
        for (int k = 0; k < 2; k++) {
            systems[k]->on_stage = 0;
            for (int i = 0; i < 3; i++) systems[k]->gravity[i] = c.gravity[i];
            twins[k] = systems[k]->SpawnBitmapParticle(10.0f, c.flags, &bitmap_, kZero, c.velocity);
            ASSERT_NE(twins[k], nullptr) << c.name;
            twins[k]->gravity_multiplier = c.multiplier;
            twins[k]->dampening = c.dampening;
            twins[k]->angular_velocity[2] = 1.5f;
        }
        for (int frame = 0; frame < 3; frame++) {
            updated.Update(dt);
            ASSERT_TRUE(twins[1]->Step(dt)) << c.name;
        }
        EXPECT_EQ(memcmp(twins[0]->position, twins[1]->position, sizeof twins[0]->position), 0) << c.name;
        EXPECT_EQ(memcmp(twins[0]->velocity, twins[1]->velocity, sizeof twins[0]->velocity), 0) << c.name;
        EXPECT_EQ(memcmp(twins[0]->rotation, twins[1]->rotation, sizeof twins[0]->rotation), 0) << c.name;
        EXPECT_EQ(memcmp(twins[0]->color, twins[1]->color, sizeof twins[0]->color), 0) << c.name;
        EXPECT_EQ(twins[0]->age, twins[1]->age) << c.name;
        if (c.flags & PARTICLE_COLLIDE_TO_GROUND) {
            EXPECT_LT(twins[0]->position[2], 10.0f) << c.name;
        }
        // The pull was felt: a pulled particle's speed changed on the pulled axes.
        for (int i = 0; i < 3; i++) {
            if (c.gravity[i] != 0.0f) {
                EXPECT_NE(twins[0]->velocity[i], c.velocity[i]) << c.name << " " << i;
            }
        }
    }
}

TEST_F(ParticleSystemTest, ACrowdedPoolTakenOutOfOrderStepsEachLiveParticleOncePerUpdate) {
    // Enough live particles for the pool to keep the order of its walks; lives that end on
    // different updates and spawns between them scatter the live list over the block, and one
    // particle given back outside an update leaves the kept order behind the list.
    std::vector<Particle*> live;  // newest first, as the live list holds them
    std::vector<float> spawned_at;
    float now = 0.0f;
    const float dt = 0.1f;
    auto spawn = [&](int count) {
        for (int i = 0; i < count; i++) {
            const float life = 0.05f + 0.1f * static_cast<float>((i * 7) % 5);
            Particle* particle = Bitmap(kZero, kZero, life);
            ASSERT_NE(particle, nullptr);
            live.insert(live.begin(), particle);
            spawned_at.insert(spawned_at.begin(), now);
        }
    };
    auto update = [&]() {
        system_.Update(dt);
        now += dt;
        for (size_t i = 0; i < live.size();) {
            if (live[i]->age > live[i]->age_to_die) {
                live.erase(live.begin() + i);
                spawned_at.erase(spawned_at.begin() + i);
            } else {
                i++;
            }
        }
    };
    spawn(48);
    for (int round = 0; round < 6; round++) {
        update();
        if (round == 2) {
            system_.bitmap_pool->Release(live[live.size() / 2]);
            spawned_at.erase(spawned_at.begin() + live.size() / 2);
            live.erase(live.begin() + live.size() / 2);
        }
        spawn(16);
        // The live list is the spawns, newest first, less the ones whose lives ended, and each
        // has aged by every update since it was spawned.
        ASSERT_EQ(system_.bitmap_pool->live_count, static_cast<int32_t>(live.size())) << round;
        const Particle* walked = system_.bitmap_pool->live_head;
        for (size_t i = 0; i < live.size(); i++, walked = walked->next) {
            ASSERT_EQ(walked, live[i]) << round << " " << i;
            EXPECT_NEAR(live[i]->age, now - spawned_at[i], 1e-4f) << round << " " << i;
        }
        EXPECT_EQ(walked, nullptr);
    }
}

TEST_F(ParticleSystemTest, UpdatesCountLiveParticles) {
    const float p[3] = {0, 0, 0};
    Bitmap(p, kZero);
    Bitmap(p, kZero);
    const int64_t before = g_particles_updated;
    system_.Update(0.01f);
    EXPECT_EQ(g_particles_updated - before, 2);
}

}  // namespace
