// The actor's own particle systems: one per bone and orientation flag, placed on the bone and
// following it each frame, handed back on release; animation events that spawn real particles
// into the stage's system or the actor's own one, with effects loaded only with the assets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/skeleton.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "framework/actors/actor_animation.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_system.h"
#include "tests/framework/actors/actor_stage_fixture.h"

namespace actor_test {
namespace {

constexpr float kHalfTurn = 1.5707963267948966f;

// A point through a row-major 4 x 4 matrix.
void Through(const float* m, float x, float y, float z, float* out) {
    for (int r = 0; r < 3; r++) out[r] = m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z + m[4 * r + 3];
}

class ActorParticlesTest : public ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        GetActorRendererRegistry().Register(new ActorRendererModelSkinned());
        model_.skeleton = new Skeleton("two");
        for (const char* name : {"root", "hand"}) {
            SkeletonBone* bone = new SkeletonBone();
            bone->name = name;
            if (std::string(name) == "hand") bone->parent_name = "root";
            for (int k = 0; k < 4; k++) bone->rest[k * 5] = bone->inverse_rest[k * 5] = 1.0f;
            model_.skeleton->bones.Add(bone);
        }
        model_.skeleton->ResolveParents();
    }
    void TearDown() override {
        // The model is the test's, not the model manager's.
        for (ActorType* type : types_) type->model = nullptr;
        ActorStageTest::TearDown();
    }

    // A skinned type of the file text's extra arrays, read with or without its assets.
    ActorType* SkinnedType(const std::string& name, const std::string& more, bool with_assets = true) {
        File(name, TypeFile("", "", more));
        ActorType* type = with_assets ? ActorType::LoadActorType(name.c_str()) : ActorType::GetActorType(name.c_str());
        if (!with_assets) type->LoadAssets(false);
        type->model = &model_;
        type->renderer = GetActorRendererRegistry().Get("ModelSkinned");
        for (ActorAnimation* animation : type->animations) animation->Initialise(&model_);
        types_.push_back(type);
        return type;
    }

    // A skinned actor turned a quarter about z whose hand is turned a quarter as well and sits
    // at (5, 0, 10) in the actor's space.
    SOActor* Holder(ActorType* type) {
        SOActor* actor = Spawn(type);
        actor->transform.SetAngle(kHalfTurn);
        actor->transform.UpdateMatrices();
        SkeletonPose* pose = actor->render_instance ? actor->render_instance->pose : nullptr;
        EXPECT_NE(pose, nullptr);
        if (!pose) return actor;
        const float hand[16] = {0, -1, 0, 5, 1, 0, 0, 0, 0, 0, 1, 10, 0, 0, 0, 1};
        for (int i = 0; i < 16; i++) {
            pose->root_transform[i] = (i % 5 == 0) ? 1.0f : 0.0f;
            pose->bones[1]->bone_matrix[i] = hand[i];
        }
        pose->changed = false;
        return actor;
    }

    static int LiveParticles(const SOActor* actor) {
        int count = 0;
        for (const ActorParticleSystem& entry : actor->local_particle_systems) {
            count += entry.system->GetParticleCount();
        }
        return count;
    }

    Model model_;
    std::vector<ActorType*> types_;
    dr_bitmap_t dot_{};
};

TEST_F(ActorParticlesTest, ALocalSystemFollowsItsBoneWithOrWithoutTheBoneRotation) {
    ActorType* type = SkinnedType("actors/holder.xml", "");
    SOActor* actor = Holder(type);
    const float* w = actor->transform.world_matrix;
    // Where the system puts its local point (1, 0, 0): through the hand (the hand's x axis is
    // the actor's y axis), or at the hand along the actor's own x axis.
    float through_hand[3], beside_hand[3];
    Through(w, 5, 1, 10, through_hand);
    Through(w, 6, 0, 10, beside_hand);
    const struct {
        bool ignore_orientation;
        const float* point;
    } cases[] = {{false, through_hand}, {true, beside_hand}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ignore_orientation);
        ParticleSystem* system = actor->GetLocalParticleSystem(1, c.ignore_orientation);
        EXPECT_EQ(actor->GetLocalParticleSystem(1, c.ignore_orientation), system);
        const float local[3] = {1, 0, 0}, still[3] = {0, 0, 0};
        system->SpawnBitmapParticle(10.0f, 0, &dot_, local, still)->gravity_multiplier = 0.0f;
        float at[3];
        system->ToStage(local, at);
        for (int k = 0; k < 3; k++) EXPECT_NEAR(at[k], c.point[k], 1e-4f) << k;
        // The actor moves: the next visual update carries the system and its particle along.
        actor->transform.position[0] += 20.0f;
        actor->transform.UpdateMatrices();
        actor->UpdateVisuals(nullptr, 0.25f);
        system->ToStage(system->bitmap_pool->live_head->position, at);
        for (int k = 0; k < 3; k++) EXPECT_NEAR(at[k], c.point[k] + (k == 0 ? 20.0f : 0.0f), 1e-3f) << k;
        EXPECT_FLOAT_EQ(system->bitmap_pool->live_head->age, 0.25f);
        actor->transform.position[0] -= 20.0f;
        actor->transform.UpdateMatrices();
    }
    // The origin's system sits on the actor; each bone and flag pair has one system.
    ParticleSystem* origin = actor->GetLocalParticleSystem(-1, false);
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(origin->transform[i], w[i]) << i;
    EXPECT_EQ(actor->local_particle_systems.Count(), 3);
}

TEST_F(ActorParticlesTest, ReleasingTheActorHandsItsSystemsBack) {
    ActorType* type = SkinnedType("actors/holder.xml", "");
    const int32_t before = ParticleEffectManager::GetParticleSystemCount();
    SOActor* actor = Holder(type);
    actor->GetLocalParticleSystem(-1, false);
    actor->GetLocalParticleSystem(1, true);
    EXPECT_EQ(ParticleEffectManager::GetParticleSystemCount(), before + 2);
    stage_.DeleteStageObject(actor);
    EXPECT_EQ(ParticleEffectManager::GetParticleSystemCount(), before);
    EXPECT_EQ(actor->local_particle_systems.Count(), 0);
}

TEST_F(ActorParticlesTest, AnimationEventsSpawnTheirEffectIntoTheStageOrTheActorOnItsBone) {
    ParticleEffect* dot = DotEffect();
    ActorType* type = SkinnedType(
        "actors/puffer.xml",
        "<array id=\"ANIMATIONS\"><node id=\"puff\" wrap_mode=\"PLAY_ONCE\" forced_animation_length_in_seconds=\"1\" "
        "event_0_trigger_time=\"0.1\" event_0_effect=\"effects/test/dot.xml\" "
        "event_1_trigger_time=\"0.2\" event_1_effect=\"effects/test/dot.xml\" event_1_bone_id=\"hand\" "
        "event_1_spawn_effect_to_local_particle_system=\"true\"/></array>");
    ASSERT_EQ(type->animations.Count(), 1);
    ASSERT_EQ(type->animations[0]->events.Count(), 2);
    EXPECT_EQ(type->animations[0]->events[0]->effect, dot);
    SOActor* actor = Holder(type);
    stage_.particle_system->Clear();
    ActorAnimationTrack* track = actor->PlayAnimation("puff");
    ASSERT_NE(track, nullptr);
    track->blend_weight = 1.0f;
    actor->UpdateAnimations(0.15f);
    EXPECT_EQ(stage_.particle_system->GetParticleCount(), 1);
    EXPECT_EQ(LiveParticles(actor), 0);
    actor->UpdateAnimations(0.1f);
    EXPECT_EQ(stage_.particle_system->GetParticleCount(), 1);
    ASSERT_EQ(actor->local_particle_systems.Count(), 1);
    EXPECT_EQ(actor->local_particle_systems[0].bone_index, 1);
    EXPECT_EQ(actor->local_particle_systems[0].system->GetParticleCount(), 1);
}

TEST_F(ActorParticlesTest, EventEffectsLoadOnlyWithTheAssets) {
    DotEffect();
    ParticleEffectManager::Clear();
    const std::string node =
        "<array id=\"ANIMATIONS\"><node id=\"puff\" event_0_trigger_time=\"0\" "
        "event_0_effect=\"effects/test/dot.xml\"/></array>";
    ActorType* data_only = SkinnedType("actors/data-only.xml", node, false);
    ParticleEffect* effect = data_only->animations[0]->events[0]->effect;
    ASSERT_NE(effect, nullptr);
    EXPECT_STREQ(effect->file_name.c_str(), "effects/test/dot.xml");
    EXPECT_EQ(effect->reference_count, 0);
    ActorType* with_assets = SkinnedType("actors/with-assets.xml", node, true);
    EXPECT_EQ(with_assets->animations[0]->events[0]->effect, effect);
    EXPECT_GT(effect->reference_count, 0);
}

}  // namespace
}  // namespace actor_test
