// The particle effect service as the areas below the renderer see it: the renderer's service is
// the one installed, it answers with the manager's effects and systems, and with no service
// installed every call finds, makes and does nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_system.h"
#include "framework/render/renderer_particle_effects.h"
#include "framework/services/particle_effect_service.h"
#include "tests/support/test_engine.h"

namespace {

const float kPi = 3.14159265358979f;
const float kPoint[3] = {1.0f, 2.0f, 3.0f};

class ParticleEffectServiceTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetParticleEffectService(&GetRendererParticleEffects());
        ParticleEffectManager::Clear();
    }

    test_support::TestEngine engine_;
};

TEST_F(ParticleEffectServiceTest, RendererServiceIsInstalledBeforeMain) {
    EXPECT_EQ(&ParticleEffects(), &GetRendererParticleEffects());
}

TEST_F(ParticleEffectServiceTest, EffectsAreTheManagersAndNamedBackByFile) {
    ParticleEffectService& effects = ParticleEffects();
    ParticleEffect* effect = effects.FindOrCreateEffect("fx/service-named.xml");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect, ParticleEffectManager::FindOrCreateEffect("fx/service-named.xml"));
    EXPECT_STREQ(effects.GetEffectName(effect), "fx/service-named.xml");
    struct Case {
        const char* name;
    } cases[] = {{nullptr}, {""}};
    for (const Case& c : cases) {
        EXPECT_EQ(effects.GetEffect(c.name), nullptr) << (c.name ? c.name : "null");
        EXPECT_EQ(effects.FindOrCreateEffect(c.name), nullptr) << (c.name ? c.name : "null");
    }
    EXPECT_STREQ(effects.GetEffectName(nullptr), "");
}

TEST_F(ParticleEffectServiceTest, SystemsAreMadeMovedAndGivenBack) {
    ParticleEffectService& effects = ParticleEffects();
    ParticleSystem* off_stage = effects.CreateSystem(8, 2, 1, false);
    ParticleSystem* on_stage = effects.CreateSystem(0, 0, 0, true);
    ASSERT_NE(off_stage, nullptr);
    ASSERT_NE(on_stage, nullptr);
    EXPECT_EQ(off_stage->on_stage, 0);
    EXPECT_EQ(on_stage->on_stage, 1);
    EXPECT_EQ(effects.GetBitmapPoolCapacity(off_stage), 8);
    EXPECT_EQ(effects.GetBitmapPoolCapacity(on_stage), 0);
    effects.ResizePools(on_stage, 16, 0, 0);
    EXPECT_EQ(effects.GetBitmapPoolCapacity(on_stage), 16);

    // A transform is copied and followed; none puts the particles back in stage coordinates.
    float matrix[16];
    for (int i = 0; i < 16; i++) matrix[i] = static_cast<float>(i + 1);
    effects.SetTransform(off_stage, matrix);
    EXPECT_EQ(off_stage->has_transform, 1);
    EXPECT_EQ(std::memcmp(off_stage->transform, matrix, sizeof matrix), 0);
    effects.SetTransform(off_stage, nullptr);
    EXPECT_EQ(off_stage->has_transform, 0);
    effects.SetAlpha(off_stage, 0.25f);
    EXPECT_EQ(off_stage->alpha, 0.25f);
    effects.DestroySystem(off_stage);
    effects.DestroySystem(on_stage);

    // Local pools are the manager's, counted with the others until given back.
    const int32_t before = ParticleEffectManager::GetParticleSystemCount();
    ParticleSystem* pool = effects.CreateLocalPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(ParticleEffectManager::GetParticleSystemCount(), before + 1);
    effects.DestroyLocalPool(pool);
    EXPECT_EQ(ParticleEffectManager::GetParticleSystemCount(), before);
}

// Without the renderer (and for a null system under the renderer's service) nothing is found,
// nothing is made and every query reads empty.
TEST_F(ParticleEffectServiceTest, AbsentServiceAndNullSystemsDoNothing) {
    struct Case {
        const char* label;
        bool absent;
    } cases[] = {{"no service", true}, {"renderer, null system", false}};
    for (const Case& c : cases) {
        SetParticleEffectService(c.absent ? nullptr : &GetRendererParticleEffects());
        ParticleEffectService& effects = ParticleEffects();
        if (c.absent) {
            EXPECT_EQ(effects.GetEffect("fx/absent.xml"), nullptr) << c.label;
            EXPECT_EQ(effects.FindOrCreateEffect("fx/absent.xml"), nullptr) << c.label;
            EXPECT_EQ(effects.CreateSystem(8, 8, 8, true), nullptr) << c.label;
            EXPECT_EQ(effects.CreateLocalPool(), nullptr) << c.label;
        }
        EXPECT_STREQ(effects.GetEffectName(nullptr), "") << c.label;
        effects.Update(nullptr, 0.1f);
        effects.Clear(nullptr);
        effects.ResizePools(nullptr, 4, 4, 4);
        effects.ResizePoolsForEffect(nullptr, nullptr, 0.5f);
        effects.SetAlpha(nullptr, 0.5f);
        effects.SetTransform(nullptr, nullptr);
        effects.Draw(nullptr, nullptr);
        effects.DestroySystem(nullptr);
        effects.DestroyLocalPool(nullptr);
        EXPECT_EQ(effects.GetParticleCount(nullptr), 0) << c.label;
        EXPECT_EQ(effects.GetBitmapPoolCapacity(nullptr), 0) << c.label;
        EXPECT_EQ(effects.GetRadiusAround(nullptr, kPoint), 0.0f) << c.label;
        float box[6] = {9, 9, 9, 9, 9, 9};
        effects.GetBounds(nullptr, box);
        for (float v : box) EXPECT_EQ(v, 0.0f) << c.label;
    }
}

TEST(ParticleOrientationTest, AnglesTurnAboutNegatedXAndYAndAboutZ) {
    struct Case {
        float x, y, z;
        float expected[4];  // w, x, y, z
    } cases[] = {
        {0, 0, 0, {1, 0, 0, 0}},
        {0, 0, kPi, {0, 0, 0, 1}},
        {kPi, 0, 0, {0, -1, 0, 0}},
        {0, kPi, 0, {0, 0, -1, 0}},
        {0, 0, kPi / 2, {std::cos(kPi / 4), 0, 0, std::sin(kPi / 4)}},
        // x first, then y: qx(-pi/2) qy(-pi/2).
        {kPi / 2, kPi / 2, 0, {0.5f, -0.5f, -0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        float q[4];
        ParticleOrientationFromAngles(c.x, c.y, c.z, q);
        for (int i = 0; i < 4; i++) EXPECT_NEAR(q[i], c.expected[i], 1e-5f) << c.x << " " << c.y << " " << c.z;
    }
}

}  // namespace
