// The emitter component: spawning at its interval (at most once per update, the clock keeping
// the excess), the initial simulation, spawning at a screen point, copies, and an emitter in a
// screen updated by the screen manager.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/render/particle_effect_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/screen_template.h"
#include "framework/ui/ui_comp_emitter.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"

namespace ui_comp_emitter_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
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
        std::vector<float> offsets;  // start time offsets of the spawns, in order
        float clock_after;
    } cases[] = {
        {"one interval per update", 0.5f, true, true, {0.5f, 0.5f}, {0.0f, 0.0f}, 0.0f},
        {"twice the interval: one spawn, then the kept interval spawns again", 0.5f, true, true, {1.0f, 0.0f, 0.0f},
         {-0.5f, 0.0f}, 0.0f},
        {"part of an interval waits", 0.5f, true, true, {0.3f, 0.3f, 0.3f}, {-0.1f}, 0.4f},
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
        float total = 0.0f;
        for (float dt : c.steps) {
            const int before = emitter.particles->spawns.Count();
            emitter.Update(dt);
            EXPECT_LE(emitter.particles->spawns.Count() - before, 1);
            total += dt;
        }
        // The particles advance whether or not anything spawns.
        EXPECT_FLOAT_EQ(total, emitter.particles->simulated_seconds);
        ASSERT_EQ(static_cast<int>(c.offsets.size()), emitter.particles->spawns.Count());
        for (size_t i = 0; i < c.offsets.size(); i++) {
            const ParticleSpawnRecord& spawn = emitter.particles->spawns[static_cast<int>(i)];
            EXPECT_NEAR(c.offsets[i], spawn.start_time_offset, 1e-6f);
            EXPECT_EQ(effect_, spawn.effect);
            EXPECT_EQ(emitter.particles, spawn.target);
            EXPECT_FALSE(spawn.play_sounds);
            EXPECT_EQ(0.0f, spawn.position[0] + spawn.position[1] + spawn.position[2]);
            EXPECT_EQ(1.0f, spawn.orientation[0]);
        }
        EXPECT_NEAR(c.clock_after, emitter.emission_clock, 1e-6f);
    }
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
        EXPECT_NEAR(0.05f * c.steps, emitter.particles->simulated_seconds, 1e-5f);
        EXPECT_EQ(c.steps / 2, emitter.particles->spawns.Count());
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

    emitter.SpawnEffectAt(effect_, left + 10.0f, top + 4.0f, true, static_cast<float>(M_PI), 0.25f, 3.0f);
    ASSERT_EQ(1, emitter.particles->spawns.Count());
    EXPECT_EQ(1024, emitter.particles->bitmap_pool_size);
    EXPECT_EQ(1, emitter.particles->live_effects);
    const ParticleSpawnRecord& spawn = emitter.particles->spawns[0];
    EXPECT_FLOAT_EQ(10.0f / s, spawn.position[0]);
    EXPECT_FLOAT_EQ(4.0f / s, spawn.position[1]);
    EXPECT_NEAR(0.0f, spawn.orientation[0], 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, spawn.orientation[3]);
    EXPECT_EQ(3.0f, spawn.factor);
    EXPECT_EQ(1.0f, spawn.second_factor);
    EXPECT_EQ(0.25f, spawn.start_time_offset);
    EXPECT_TRUE(spawn.play_sounds);

    // The pools are big enough now: the live particles stay; sounds need both flags.
    emitter.play_sounds = false;
    emitter.SpawnEffectAt(effect_, left, top, true, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(2, emitter.particles->live_effects);
    EXPECT_FALSE(emitter.particles->spawns[1].play_sounds);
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
    EXPECT_EQ(128, copy->particles->bitmap_pool_size);
    copy->Update(1.0f);
    EXPECT_EQ(0, copy->particles->spawns.Count());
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
    EXPECT_EQ(3, emitter->particles->spawns.Count());
    EXPECT_NEAR(1.05f, emitter->emission_clock, 1e-5f);
    EXPECT_FALSE(emitter->particles->spawns[0].play_sounds);
    // A hidden emitter neither simulates nor spawns.
    EXPECT_EQ(0, hidden->particles->spawns.Count());
    EXPECT_EQ(0.0f, hidden->particles->simulated_seconds);
}

}  // namespace ui_comp_emitter_test
