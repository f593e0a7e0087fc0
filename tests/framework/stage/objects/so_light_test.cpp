// Lights: names, shadow map sizes, lighting record entries, intensity changes and attenuation.
#include "framework/stage/objects/so_light.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace {

SOLight* NewLight(int32_t light_type, int32_t method) {
    SOLight* light = new SOLight();
    light->Reset();
    light->light_type = light_type;
    light->shadow_method = method;
    return light;
}

TEST(SOLightTest, TypeAndShadowMethodNamesReadAndPrint) {
    struct Case {
        const char* text;
        int32_t type;
        const char* printed;
    } types[] = {{"POINT", 1, "POINT"}, {"DIRECTIONAL", 2, "DIRECTIONAL"}, {"SPOT", 3, "SPOT"},
                 {"UNKNOWN", 0, "UNKNOWN"}, {"point", 0, "UNKNOWN"}, {nullptr, 0, "UNKNOWN"}};
    for (const Case& c : types) {
        SCOPED_TRACE(c.text ? c.text : "null");
        EXPECT_EQ(c.type, SOLight::TypeFromString(c.text));
        EXPECT_STREQ(c.printed, SOLight::TypeNameOf(c.type));
    }
    EXPECT_STREQ("UNKNOWN", SOLight::TypeNameOf(7));
    Case methods[] = {{"SHADOW_MAP", 2, "SHADOW_MAP"}, {"VERTEX_BAKED", 1, "VERTEX_BAKED"},
                      {"NO_SHADOWS", 0, "NO_SHADOWS"}, {"SOFT", 0, "NO_SHADOWS"}, {nullptr, 0, "NO_SHADOWS"}};
    for (const Case& c : methods) {
        SCOPED_TRACE(c.text ? c.text : "null");
        EXPECT_EQ(c.type, SOLight::ShadowMethodFromString(c.text));
        EXPECT_STREQ(c.printed, SOLight::ShadowMethodToString(c.type));
    }
    EXPECT_STREQ("NO_SHADOWS", SOLight::ShadowMethodToString(5));
}

TEST(SOLightTest, ShadowMapSizesArePowersOfTwoBetween32And8192) {
    struct Case {
        int32_t requested;
        float multiplier;
        int size;
    } cases[] = {{1000, 1.0f, 1024}, {9000, 1.0f, 8192}, {0, 1.0f, 32}, {1024, 1.0f, 1024}, {2048, 0.5f, 1024},
                 {1500, 0.25f, 512}, {33, 1.0f, 64},   {20, 1.0f, 32},    {-5, 1.0f, 32},    {2048, 8.0f, 8192}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.requested) + " x " + std::to_string(c.multiplier));
        EXPECT_EQ(c.size, SOLight::ComputeShadowMapSize(c.requested, c.multiplier));
    }
}

TEST(SOLightTest, DirectionalLightsFillTwoFullEntriesWithTheShadowCasterFirst) {
    SOLight* a = NewLight(LIGHT_TYPE_DIRECTIONAL, SHADOW_METHOD_NO_SHADOWS);
    SOLight* b = NewLight(LIGHT_TYPE_DIRECTIONAL, SHADOW_METHOD_NO_SHADOWS);
    SOLight* c = NewLight(LIGHT_TYPE_DIRECTIONAL, SHADOW_METHOD_NO_SHADOWS);
    SOLight* caster = NewLight(LIGHT_TYPE_DIRECTIONAL, SHADOW_METHOD_SHADOW_MAP);
    a->intensity = 1.0f;
    b->intensity = 2.0f;
    c->intensity = 3.0f;
    caster->intensity = 4.0f;
    a->direction[2] = 1.0f;
    LightingRecord record;
    a->AddToLightingRecord(&record);
    b->AddToLightingRecord(&record);
    c->AddToLightingRecord(&record);
    ASSERT_EQ(2, record.full_count);
    EXPECT_EQ(1.0f, record.full[0].intensity);
    EXPECT_EQ(2.0f, record.full[1].intensity);
    EXPECT_EQ(-1.0f, record.full[0].direction[2]);
    caster->AddToLightingRecord(&record);
    ASSERT_EQ(2, record.full_count);
    EXPECT_EQ(4.0f, record.full[0].intensity);
    EXPECT_EQ(1.0f, record.full[1].intensity);
    // Without a shadow map the shadow values stay zero.
    EXPECT_EQ(nullptr, record.full[0].shadow_map);
    EXPECT_EQ(0.0f, record.full[0].shadow_extent);
    for (SOLight* light : {a, b, c, caster}) delete light;
}

TEST(SOLightTest, PointLightsFillAtMostEightCompactEntriesAndSpotLightsNone) {
    LightingRecord record;
    SOLight* point = NewLight(LIGHT_TYPE_POINT, SHADOW_METHOD_NO_SHADOWS);
    point->SetColor(0.5f, 1.0f, 0.25f);
    point->intensity = 2.0f;
    for (int i = 0; i < 10; i++) point->AddToLightingRecord(&record);
    EXPECT_EQ(8, record.compact_count);
    EXPECT_EQ(1.0f, record.compact[7].color[0]);
    EXPECT_EQ(0.5f, record.compact[7].color[2]);
    EXPECT_EQ(200.0f, record.compact[7].radius);
    SOLight* spot = NewLight(LIGHT_TYPE_SPOT, SHADOW_METHOD_NO_SHADOWS);
    LightingRecord empty;
    spot->AddToLightingRecord(&empty);
    EXPECT_EQ(0, empty.full_count + empty.compact_count);
    delete point;
    delete spot;
}

TEST(SOLightTest, OnlyAnIntensityChangeOfAtLeastOneMillionthMarksTheLightChanged) {
    struct Case {
        float value;
        bool changed;
    } cases[] = {{1.0f, false}, {1.0000005f, false}, {1.5f, true}, {0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SOLight* light = NewLight(LIGHT_TYPE_POINT, SHADOW_METHOD_NO_SHADOWS);
        light->SetIntensity(c.value);
        EXPECT_EQ(c.changed, light->changed != 0);
        EXPECT_EQ(c.value, light->intensity);
        delete light;
    }
}

TEST(SOLightTest, AttenuationFallsLinearlyToTheRadiusAndWithTheSurfaceAngle) {
    SOLight* light = NewLight(LIGHT_TYPE_POINT, SHADOW_METHOD_NO_SHADOWS);
    light->SetRadius(100.0f);
    const float near_point[3] = {25, 0, 0}, far_point[3] = {150, 0, 0}, at[3] = {50, 0, 0};
    EXPECT_FLOAT_EQ(0.75f, light->GetAttenuationAtPoint(near_point));
    EXPECT_FLOAT_EQ(0.0f, light->GetAttenuationAtPoint(far_point));
    const float facing[3] = {-1, 0, 0}, away[3] = {1, 0, 0};
    EXPECT_FLOAT_EQ(0.5f, light->GetAttenuationAtSurface(at, facing));
    EXPECT_FLOAT_EQ(0.0f, light->GetAttenuationAtSurface(at, away));
    // Directional lights reach every box; point lights only boxes their sphere touches.
    const float box[6] = {150, -10, -10, 170, 10, 10};
    EXPECT_FALSE(light->IntersectsBox(box));
    light->light_type = LIGHT_TYPE_DIRECTIONAL;
    EXPECT_TRUE(light->IntersectsBox(box));
    delete light;
}

TEST(SOLightTest, ActorsAreLitByKindAndPointLightReach) {
    struct Case {
        const char* what;
        int32_t type;
        bool affects_static, affects_dynamic, is_static;
        float actor_x;
        bool lit;
    } cases[] = {
        {"point in reach", LIGHT_TYPE_POINT, true, true, false, 150, true},
        {"point out of reach", LIGHT_TYPE_POINT, true, true, false, 300, false},
        {"static not affected", LIGHT_TYPE_DIRECTIONAL, false, true, true, 0, false},
        {"dynamic not affected", LIGHT_TYPE_DIRECTIONAL, true, false, false, 0, false},
        {"directional far away", LIGHT_TYPE_DIRECTIONAL, true, true, false, 9000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SOLight* light = NewLight(c.type, SHADOW_METHOD_NO_SHADOWS);
        light->affects_static_actors = c.affects_static;
        light->affects_dynamic_actors = c.affects_dynamic;
        LightActorView actor;
        actor.is_static = c.is_static;
        const float box[6] = {c.actor_x, -10, -10, c.actor_x + 20, 10, 10};
        for (int i = 0; i < 6; i++) actor.box[i] = box[i];
        EXPECT_EQ(c.lit, light->AffectsActor(actor));
        light->intensity = 0.0f;
        EXPECT_FALSE(light->AffectsActor(actor));
        delete light;
    }
}

TEST(SOLightStageTest, DirectionalLightsJoinTheShadowLightListAndLeaveItWhenDeleted) {
    test_support::TestEngine engine;
    engine.RecordMessages();
    test_support::SharedStageObjects allocator;
    Stage stage;
    stage.Initialize(4, 4, false, 2);
    SOLight* lights[3];
    const int32_t types[3] = {LIGHT_TYPE_DIRECTIONAL, LIGHT_TYPE_POINT, LIGHT_TYPE_DIRECTIONAL};
    for (int i = 0; i < 3; i++) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_LIGHT;
        lights[i] = static_cast<SOLight*>(stage.CreateStageObject(info));
        lights[i]->light_type = types[i];
        stage.FinishStageObjectCreation(lights[i], false);
    }
    ASSERT_EQ(2, stage.shadow_lights.Count());
    EXPECT_EQ(lights[0], stage.shadow_lights[0].object);
    EXPECT_EQ(lights[2], stage.shadow_lights[1].object);
    stage.DeleteStageObject(lights[0]);
    ASSERT_EQ(1, stage.shadow_lights.Count());
    EXPECT_EQ(lights[2], stage.shadow_lights[0].object);
    // The light's radius and scale give its stage radius and bounds.
    lights[1]->transform.scale = 2.0f;
    lights[1]->OnTransformChanged();
    lights[1]->SetRadius(50.0f);
    EXPECT_EQ(100.0f, lights[1]->stage_radius);
    EXPECT_EQ(100.0f, lights[1]->bounds[3]);
    stage.Free();
}

}  // namespace
