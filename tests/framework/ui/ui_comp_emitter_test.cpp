// The emitter component on a real particle system: spawning at its interval (at most once per
// update, the clock keeping the excess), the initial simulation, spawning at a screen point,
// copies, and an emitter in a screen updated by the screen manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/services/bitmap.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_system.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/screen_template.h"
#include "framework/ui/ui_comp_emitter.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"

namespace ui_comp_emitter_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
// Two still bitmap particles per spawn that live ten seconds.
const char* const kSparkleEffect =
    PROLOG
    "<root><array id=\"DEFAULT\"><node class=\"BITMAP\" bitmaps=\"particles/dot.png\" number_of_particles=\"2\" "
    "age_to_die=\"10\" move_speed=\"0\" gravity_multiplier=\"0\" /></array></root>";

dr_bitmap_t g_dot = {};
dr_bitmap_t* LoadDot(const char*, int) { return &g_dot; }
void ReleaseNothing(dr_bitmap_t*) {}

// The ages of the live bitmap particles, oldest first.
std::vector<float> Ages(const ParticleSystem* system) {
    std::vector<float> ages;
    if (!system->bitmap_pool) return ages;
    for (const Particle* particle = system->bitmap_pool->live_head; particle; particle = particle->next) {
        ages.push_back(particle->age);
    }
    std::sort(ages.rbegin(), ages.rend());
    return ages;
}
const char* const kTemplates = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";
const char* const kSparklesUI =
    PROLOG
    "<root><array id=\"COMPONENTS\">"
    "<node name=\"emitter\" type=\"EMITTER\" position.x=\"0.5\" position.y=\"0.5\" emitter.effect=\"fx/sparkle.xml\" "
    "emitter.emitting=\"true\" emitter.time_interval=\"0.25\" emitter.play_sounds=\"false\" />"
    "<node name=\"hidden\" type=\"EMITTER\" visible=\"false\" emitter.effect=\"fx/sparkle.xml\" "
    "emitter.emitting=\"true\" emitter.time_interval=\"0.25\" />"
    "</array></root>";

class UICompEmitterTest : public testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        services_.graphics->DR_Graphics_LoadBitmap = LoadDot;
        services_.graphics->DR_Graphics_ReleaseBitmap = ReleaseNothing;
        ui_test::UIServices::Files()["fx/sparkle.xml"] = kSparkleEffect;
        services_.StartScreenManager(kTemplates);
        effect_ = ParticleEffectManager::GetEffect("fx/sparkle.xml");
    }
    void TearDown() override {
        ScreenManager& manager = ScreenManager::Instance();
        manager.PopAllScreens(false);
        manager.screen_stack.Clear();
        // Deletes the screens made from UI files.
        Screen::UnloadAllScreens();
        ParticleEffectManager::Clear();
        services_.Stop();
    }

    ui_test::UIServices services_;
    ParticleEffect* effect_ = nullptr;
    ScreenTemplate* screen_ = nullptr;
};

TEST_F(UICompEmitterTest, SpawnsAtMostOncePerUpdateAndTheClockKeepsTheExcess) {
    struct Case {
        const char* what;
        float interval;
        bool emitting, active;
        std::vector<float> steps;
        // The age of each spawn's particles at the end, oldest first: a spawn starts as old as
        // the clock's excess and ages with the later updates.
        std::vector<float> ages;
        float clock_after;
    } cases[] = {
        {"one interval per update", 0.5f, true, true, {0.5f, 0.5f}, {0.5f, 0.0f}, 0.0f},
        {"twice the interval: one spawn, then the kept interval spawns again", 0.5f, true, true, {1.0f, 0.0f, 0.0f},
         {0.5f, 0.0f}, 0.0f},
        {"part of an interval waits", 0.5f, true, true, {0.3f, 0.3f, 0.3f}, {0.4f}, 0.4f},
        {"interval 0 spawns nothing", 0.0f, true, true, {1.0f, 1.0f}, {}, 0.0f},
        {"not emitting", 0.5f, false, true, {1.0f}, {}, 0.0f},
        {"inactive", 0.5f, true, false, {1.0f}, {}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompEmitter emitter;
        emitter.SetEffect(effect_);
        emitter.time_interval = c.interval;
        emitter.emitting = c.emitting;
        emitter.active = c.active;
        emitter.play_sounds = false;
        for (float dt : c.steps) {
            const int before = emitter.particles->GetParticleCount();
            emitter.Update(dt);
            EXPECT_LE(emitter.particles->GetParticleCount() - before, 2);
        }
        const std::vector<float> ages = Ages(emitter.particles);
        ASSERT_EQ(2 * c.ages.size(), ages.size());
        for (size_t i = 0; i < ages.size(); i++) EXPECT_NEAR(c.ages[i / 2], ages[i], 1e-5f) << i;
        EXPECT_NEAR(c.clock_after, emitter.emission_clock, 1e-6f);
    }
}

TEST_F(UICompEmitterTest, LiveParticlesAgeAndDieWhenEmittingStops) {
    UICompEmitter emitter;
    emitter.SetEffect(effect_);
    emitter.time_interval = 1.0f;
    emitter.emitting = true;
    emitter.Update(1.0f);
    ASSERT_EQ(2, emitter.particles->GetParticleCount());
    emitter.emitting = false;
    emitter.Update(9.0f);
    EXPECT_EQ(2, emitter.particles->GetParticleCount());
    EXPECT_NEAR(9.0f, Ages(emitter.particles)[0], 1e-5f);
    emitter.Update(1.5f);
    EXPECT_EQ(0, emitter.particles->GetParticleCount());
}

TEST_F(UICompEmitterTest, InitialSimulationRunsAheadInSteps) {
    struct Case {
        float seconds;
        int steps;
    } cases[] = {{0.0f, 0}, {-1.0f, 0}, {0.05f, 1}, {0.12f, 3}, {0.5f, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        UICompEmitter emitter;
        emitter.effect = effect_;
        emitter.emitting = true;
        emitter.time_interval = 0.1f;
        emitter.initial_simulation_time = c.seconds;
        emitter.Refresh();
        // A spawn every second step; the first spawn's particles aged by the steps after it.
        EXPECT_EQ(2 * (c.steps / 2), emitter.particles->GetParticleCount());
        if (c.steps >= 2) {
            EXPECT_NEAR(0.05f * (c.steps - 2), Ages(emitter.particles)[0], 1e-5f);
        }
    }
}

TEST_F(UICompEmitterTest, SpawnAtAScreenPointGrowsSmallPoolsOnce) {
    UICompEmitter emitter;
    emitter.position_x = 0.25f;
    emitter.position_y = 0.5f;
    emitter.scale = 2.0f;
    emitter.scale_type = UI_SCALE_ACTUAL_SIZE;
    emitter.Refresh();
    emitter.UpdatePlacement();
    float left = 0.0f, top = 0.0f;
    emitter.GetTopLeft(&left, &top);
    const float s = emitter.final_scale;
    ASSERT_GT(s, 0.0f);

    ASSERT_EQ(128, emitter.particles->GetPoolCapacity(PARTICLE_CLASS_BITMAP));
    emitter.SpawnEffectAt(effect_, left + 10.0f, top + 4.0f, true, static_cast<float>(M_PI), 0.25f, 3.0f);
    EXPECT_EQ(1024, emitter.particles->GetPoolCapacity(PARTICLE_CLASS_BITMAP));
    ASSERT_EQ(2, emitter.particles->GetParticleCount());
    for (const Particle* particle = emitter.particles->bitmap_pool->live_head; particle; particle = particle->next) {
        // In the component's unscaled coordinates, three times as large, turned half a circle,
        // and as old as the start time offset.
        EXPECT_FLOAT_EQ(10.0f / s, particle->position[0]);
        EXPECT_FLOAT_EQ(4.0f / s, particle->position[1]);
        EXPECT_FLOAT_EQ(0.0f, particle->position[2]);
        EXPECT_FLOAT_EQ(3.0f, particle->scale);
        EXPECT_NEAR(static_cast<float>(M_PI), std::fabs(particle->rotation[2]), 1e-4f);
        EXPECT_FLOAT_EQ(-0.25f, particle->age);
    }

    // The pools are big enough now: the live particles stay.
    emitter.SpawnEffectAt(effect_, left, top, true, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(4, emitter.particles->GetParticleCount());
    EXPECT_EQ(1024, emitter.particles->GetPoolCapacity(PARTICLE_CLASS_BITMAP));
}

TEST_F(UICompEmitterTest, CopiesTakeTheEffectButNotEmitting) {
    UICompEmitter source;
    source.effect = effect_;
    source.emitting = true;
    source.time_interval = 0.3f;
    source.initial_simulation_time = 0.0f;
    source.play_sounds = false;
    std::unique_ptr<UIComp> clone(source.Clone("copy"));
    UICompEmitter* copy = dynamic_cast<UICompEmitter*>(clone.get());
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(source.particles, copy->particles);
    EXPECT_EQ(effect_, copy->effect);
    EXPECT_EQ(0.3f, copy->time_interval);
    EXPECT_FALSE(copy->play_sounds);
    EXPECT_FALSE(copy->emitting);
    EXPECT_EQ(128, copy->particles->GetPoolCapacity(PARTICLE_CLASS_BITMAP));
    EXPECT_EQ(0, copy->particles->on_stage);
    copy->Update(1.0f);
    EXPECT_EQ(0, copy->particles->GetParticleCount());
}

TEST_F(UICompEmitterTest, EmitterInAScreenSpawnsOncePerManagerUpdate) {
    ui_test::UIServices::Files()["ui/sparkles.xml"] = kSparklesUI;
    screen_ = new ScreenTemplate;
    screen_->SetName("Sparkles");
    screen_->SetUIFile("ui/sparkles.xml");
    ASSERT_TRUE(Screen::Preload(screen_));
    UICompEmitter* emitter = screen_->GetComp<UICompEmitter>("emitter");
    UICompEmitter* hidden = screen_->GetComp<UICompEmitter>("hidden");
    ASSERT_NE(nullptr, emitter);
    ASSERT_NE(nullptr, hidden);
    EXPECT_EQ(effect_, emitter->effect);
    EXPECT_EQ("fx/sparkle.xml", std::string(emitter->GetPropertyValueAsString("emitter.effect").c_str()));

    ScreenManager::Instance().PushScreen(screen_, 0);
    for (int frame = 0; frame < 3; frame++) ScreenManager::Instance().UpdateScreens(0.6f);
    // 1.8 s at an interval of 0.25 s: one spawn per update, the rest kept on the clock.
    EXPECT_EQ(3 * 2, emitter->particles->GetParticleCount());
    EXPECT_NEAR(1.05f, emitter->emission_clock, 1e-5f);
    // A hidden emitter neither simulates nor spawns.
    EXPECT_EQ(0, hidden->particles->GetParticleCount());
}

}  // namespace ui_comp_emitter_test
