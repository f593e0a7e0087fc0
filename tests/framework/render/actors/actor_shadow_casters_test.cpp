// The actors a directional light's shadow pass queues as casters, on a headless stage of
// actors filed in the spatial index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/models/model.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/actors/actor_shadows.h"
#include "framework/stage/objects/so_light.h"
#include "tests/framework/physics/physics_stage_fixture.h"

namespace {

class ShadowCasterTest : public physics_test::PhysicsStageTest {
protected:
    void SetUp() override {
        PhysicsStageTest::SetUp();
        CobaltfernFramework::Instance().setting_handles[SETTING_dynamic_actors_cast_shadows] = &dynamic_;
        StageObjectCreateInfo info;
        info.type = SO_TYPE_LIGHT;
        sun_ = static_cast<SOLight*>(stage_.CreateStageObject(info));
        sun_->light_type = LIGHT_TYPE_DIRECTIONAL;
        sun_->shadow_method = SHADOW_METHOD_SHADOW_MAP;
        // The shadow volume: x 0..400, y 0..400, z -100..100 mapped onto -1..1, -1..1, 0..1.
        const float box[6] = {0, 0, -100, 400, 400, 100};
        memcpy(sun_->shadow_box, box, sizeof box);
        const float m[16] = {1 / 200.0f, 0, 0, -1, 0, 1 / 200.0f, 0, -1, 0, 0, 1 / 200.0f, 0.5f, 0, 0, 0, 1};
        memcpy(sun_->shadow_view_projection, m, sizeof m);
    }
    void TearDown() override {
        sun_->depth_buckets.FreeBuckets();
        CobaltfernFramework::Instance().setting_handles[SETTING_dynamic_actors_cast_shadows] = nullptr;
        PhysicsStageTest::TearDown();
    }
    SOActor* Caster(uint32_t flags, float x, bool with_model = true) {
        SOActor* actor = At(BoxType("caster" + std::to_string(count_++) + ".xml", 20), flags, x, 200, 0);
        actor->model_renderable.model = with_model ? &model_ : nullptr;
        actor->SetFlag(SO_FLAG_ENABLED | SO_FLAG_VISIBLE, true);
        return actor;
    }

    KeyValueBoolean dynamic_{"dynamic_actors_cast_shadows"};
    SOLight* sun_ = nullptr;
    Model model_{"models/caster.model"};
    int count_ = 0;
};

TEST_F(ShadowCasterTest, TheActorsInTheShadowVolumeThatCanCastAreQueued) {
    const struct {
        const char* name;
        uint32_t flags;
        float x;
        bool model, visible, dynamic_setting;
        int queued;
    } cases[] = {
        {"static", physics_test::kWall, 200, true, true, false, 1},
        {"mover with dynamic casters", physics_test::kMover, 200, true, true, true, 1},
        {"mover without dynamic casters", physics_test::kMover, 200, true, true, false, 0},
        {"no model", physics_test::kWall, 200, false, true, true, 0},
        {"hidden", physics_test::kWall, 200, true, false, true, 0},
        {"editor only", physics_test::kWall | ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR, 200, true, true, true, 0},
        {"outside the volume", physics_test::kWall, 700, true, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dynamic_.value = c.dynamic_setting;
        SOActor* actor = Caster(c.flags, c.x, c.model);
        if (!c.visible) actor->SetFlag(SO_FLAG_VISIBLE, false);
        EXPECT_EQ(QueueActorShadowCasters(sun_), c.queued);
        actor->model_renderable.model = nullptr;
        stage_.DeleteStageObject(actor);
    }
    // A zero shadow box queues nothing.
    SOActor* actor = Caster(physics_test::kWall, 200);
    memset(sun_->shadow_box, 0, sizeof sun_->shadow_box);
    EXPECT_EQ(QueueActorShadowCasters(sun_), 0);
    actor->model_renderable.model = nullptr;
}

}  // namespace

namespace {

class LightReachTest : public physics_test::PhysicsStageTest {
protected:
    // A mover of the given type at (130, 300) carrying a light of radius 150.
    SOActor* CarrierWithTorch(ActorType* type) {
        SOActor* carrier = At(type, physics_test::kMover, 130, 300);
        StageObjectCreateInfo info;
        info.type = SO_TYPE_LIGHT;
        info.parent = carrier;
        SOLight* torch = static_cast<SOLight*>(stage_.CreateStageObject(info));
        EXPECT_NE(torch, nullptr);
        if (!torch) return carrier;
        stage_.FinishStageObjectCreation(torch, true);
        torch->SetRadius(150.0f);
        return carrier;
    }
};

// A light's relight marks the actors its sphere reaches, and only those.
TEST_F(LightReachTest, ARelightMarksTheActorsInTheLightsSphere) {
    ActorType* box = BoxType("box.xml", 20);
    const struct {
        float x;
        bool marked;
    } cases[] = {{300, true}, {390, true}, {480, false}};
    std::vector<SOActor*> actors;
    for (const auto& c : cases) {
        SOActor* actor = At(box, physics_test::kMover, c.x, 300);
        actor->lights_dirty = false;
        actor->renderer_dirty = false;
        actors.push_back(actor);
    }
    const float centre[3] = {300, 300, -10};
    EXPECT_EQ(RelightActorsInSphere(&stage_, centre, 100.0f), 2);
    for (size_t i = 0; i < actors.size(); i++) {
        EXPECT_EQ(actors[i]->lights_dirty, cases[i].marked) << cases[i].x;
        EXPECT_EQ(actors[i]->renderer_dirty, cases[i].marked) << cases[i].x;
    }
}

// The physics step's actor-moved notification: an actor carrying a light leaves its old place
// in one step, and the actors its light reached there gather their lights again.
TEST_F(LightReachTest, AnActorCarryingALightRelightsWhereItWas) {
    ActorType* box = BoxType("box.xml", 20);
    SOActor* carrier = CarrierWithTorch(box);
    ASSERT_FALSE(HasFailure());
    SOActor* left_behind = At(box, physics_test::kMover, 100, 400);
    SOActor* out_of_reach = At(box, physics_test::kMover, 400, 420);
    for (SOActor* actor : {left_behind, out_of_reach}) actor->lights_dirty = false;
    carrier->linear_velocity[0] = 34200.0f;  // 570 units in the step
    Step({carrier});
    ASSERT_NEAR(X(carrier), 700.0f, 0.5f);
    EXPECT_TRUE(left_behind->lights_dirty);
    EXPECT_FALSE(out_of_reach->lights_dirty);
}

// And where it arrives: the actors its light reaches at its new place gather their lights and
// redo their render data, the carrier with them, those beyond the light's reach do not.
TEST_F(LightReachTest, AnActorCarryingALightRelightsWhereItArrives) {
    stage_.game_started = true;  // a light relights where it goes once the game is under way
    ActorType* box = BoxType("box.xml", 20);
    SOActor* carrier = CarrierWithTorch(box);
    ASSERT_FALSE(HasFailure());
    const struct {
        float x, y;
        bool marked;
    } cases[] = {{700, 420, true}, {820, 300, true}, {700, 520, false}, {1000, 300, false}};
    std::vector<SOActor*> around;
    for (const auto& c : cases) around.push_back(At(box, physics_test::kMover, c.x, c.y));
    for (SOActor* actor : around) actor->lights_dirty = actor->renderer_dirty = false;
    carrier->lights_dirty = carrier->renderer_dirty = false;
    carrier->linear_velocity[0] = 34200.0f;  // 570 units in the step
    Step({carrier});
    ASSERT_NEAR(X(carrier), 700.0f, 0.5f);
    EXPECT_TRUE(carrier->lights_dirty);
    EXPECT_TRUE(carrier->renderer_dirty);
    for (size_t i = 0; i < around.size(); i++) {
        EXPECT_EQ(around[i]->lights_dirty, cases[i].marked) << cases[i].x << " " << cases[i].y;
        EXPECT_EQ(around[i]->renderer_dirty, cases[i].marked) << cases[i].x << " " << cases[i].y;
    }
}

}  // namespace
