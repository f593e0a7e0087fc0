// Animation controllers: the registry, scaling, movement-driven walk and strafe choice, the
// twin-stick legs, bone scales, bitmap sequences and death debris.
#include "framework/render/actor_renderer.h"
#include "framework/render/renderables.h"
#include "framework/actors/animation_controllers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/models/model.h"
#include "engine/graphics/models/skeleton.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_animation.h"
#include "framework/physics/physics_materials.h"
#include "framework/render/particles/particle_effect.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/render/particles/particle_system.h"
#include "tests/framework/actors/actor_stage_fixture.h"
#include "tools/modelgen/model_fixtures.h"

namespace actor_test {
namespace {

constexpr float kPi = 3.14159265358979323846f;

class AnimationControllerTest : public ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        ActorAnimationController::RegisterFrameworkControllers();
        ActorAnimationController::RegisterGameControllers();
        type_ = Type("controlled.xml");
        type_->render_scale = 2.0f;
    }
    void TearDown() override {
        type_->model = nullptr;
        ActorStageTest::TearDown();
        ActorAnimationController::ClearRegistry();
    }

    ActorAnimation* Define(const char* id, const char* controller, float length = 1.0f) {
        ActorAnimation* animation = new ActorAnimation();
        animation->id = id;
        animation->forced_length = length;
        animation->wrap_mode = ACTOR_ANIMATION_LOOP;
        animation->fade_in_duration = 0.0f;
        animation->fade_out_duration = 0.0f;
        animation->controller = controller ? ActorAnimationController::GetController(controller) : nullptr;
        animation->Initialise(nullptr);
        type_->animations.Add(animation);
        return animation;
    }

    // Moves the actor from the origin by (dx, dy) since the previous frame.
    static void Moved(SOActor* actor, float dx, float dy) {
        actor->previous_transform.stage_position[0] = 0.0f;
        actor->previous_transform.stage_position[1] = 0.0f;
        actor->transform.stage_position[0] = dx;
        actor->transform.stage_position[1] = dy;
    }

    ActorType* type_ = nullptr;
    Model model_;  // the test's own model; outlives the actors that draw it
};

TEST_F(AnimationControllerTest, TheGamesKindsFollowTheFrameworksAndTheFirstOfANameWins) {
    std::vector<std::string> names;
    for (int i = 0; i < ActorAnimationController::GetControllerCount(); i++) {
        names.push_back(ActorAnimationController::GetControllerByIndex(i)->name.c_str());
    }
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(std::vector<std::string>(names.begin() + 11, names.end()),
              (std::vector<std::string>{"BitmapSequence", "Prop", "PropReversed", "EnemyMoveWithPause"}));
    EXPECT_EQ(ActorAnimationController::GetControllerByIndex(-1), nullptr);
    EXPECT_EQ(ActorAnimationController::GetControllerByIndex(15), nullptr);
    ActorAnimationController* first = ActorAnimationController::GetController("ScaleUp");
    ActorAnimationController::Register(new ActorAnimationControllerScaleUp());
    EXPECT_EQ(ActorAnimationController::GetController("ScaleUp"), first);
    EXPECT_EQ(ActorAnimationController::GetController(nullptr), nullptr);
    EXPECT_EQ(LogCount("Unknown SOActor Animation Controller '(null)'."), 1);
}

TEST_F(AnimationControllerTest, ValidationWarnsOfWhatAKindNeeds) {
    Define("bare", "Playback");
    Define("no_bitmaps", "BitmapSequence");
    Define("scaled", "ScaleUp");
    Define("plain", nullptr);
    ActorAnimationList::ValidateControllers(type_->animations);
    EXPECT_EQ(LogCount("AnimationController 'Playback' requires skeleton animation for animation 'bare'."), 1);
    EXPECT_EQ(LogCount("AnimationController 'BitmapSequence' requires bitmap sequences for animation 'no_bitmaps'."), 1);
    EXPECT_EQ(LogCount("requires"), 2);
    // "Playback" on a type that is not drawn skinned warns when a track starts.
    SOActor* actor = Spawn(type_);
    actor->PlayAnimation("bare");
    EXPECT_EQ(LogCount("renderer should be set to ModelSkinned to playback skeleton animations (anim id 'bare')."), 1);
}

TEST_F(AnimationControllerTest, ScaleUpAndScaleDownFollowThePosition) {
    Define("up", "ScaleUp");
    Define("down", "ScaleDown");
    Define("instant", "ScaleUp", 0.0f);
    SOActor* actor = Spawn(type_);
    ActorAnimationTrack* up = actor->PlayAnimation("up");
    EXPECT_FLOAT_EQ(actor->render_scale, 2.0f * 0.001f);
    up->position = 0.5f;
    up->controller->Apply(up);
    EXPECT_FLOAT_EQ(actor->render_scale, 2.0f * std::sin(kPi / 4.0f));
    // Within 0.000001 of the current scale: not applied again.
    actor->animation_pending_update = false;
    up->controller->Apply(up);
    EXPECT_FALSE(actor->animation_pending_update);
    actor->StopAllAnimations();
    EXPECT_FLOAT_EQ(actor->render_scale, 2.0f);

    ActorAnimationTrack* instant = actor->PlayAnimation("instant");
    instant->controller->Apply(instant);
    EXPECT_FLOAT_EQ(actor->render_scale, 2.0f);
    actor->StopAllAnimations();

    ActorAnimationTrack* down = actor->PlayAnimation("down");
    EXPECT_FLOAT_EQ(actor->render_scale, 2.0f);
    down->position = 0.5f;
    down->controller->Apply(down);
    EXPECT_FLOAT_EQ(actor->render_scale, 2.0f * (1.0f - std::cos(kPi / 4.0f)));
    actor->StopAllAnimations();
    EXPECT_FLOAT_EQ(actor->render_scale, 2.0f * 0.001f);
}

TEST_F(AnimationControllerTest, EnemyMoveFadesInAboveTenUnitsASecondOnly) {
    Define("move", "EnemyMove");
    Define("pause", "EnemyMoveWithPause");
    SOActor* actor = Spawn(type_);
    ActorAnimationTrack* track = actor->PlayAnimation("move");
    const struct {
        float distance;
        float dt;
        float before;
        float after;
    } cases[] = {
        {0.1f, 0.01f, 0.5f, 0.4f},   // exactly 10 a second: fades out
        {1.1f, 0.1f, 0.5f, 1.0f},    // faster: fades in up to the fade weight
        {0.5f, 0.1f, 0.7f, 0.0f},    // slow: fades out, not below 0
        {100.0f, 0.0f, 0.3f, 0.3f},  // dt 0: nothing changes
    };
    for (const auto& c : cases) {
        Moved(actor, c.distance, 0.0f);
        track->blend_weight = c.before;
        track->controller->Update(track, c.dt);
        EXPECT_NEAR(track->blend_weight, c.after, 1e-5f) << c.distance << " " << c.dt;
    }
    // Turning counts as moving for the kind with pause.
    ActorAnimationTrack* pause = actor->PlayAnimation("pause");
    Moved(actor, 0.0f, 0.0f);
    actor->previous_transform.angles[2] = 0.0f;
    actor->transform.angles[2] = 0.1f;
    pause->blend_weight = 0.0f;
    pause->controller->Update(pause, 0.1f);
    EXPECT_NEAR(pause->blend_weight, 0.5f, 1e-5f);
}

TEST_F(AnimationControllerTest, EnemyMoveWithStrafeChoosesByHeadingWithHysteresis) {
    Define("walk", nullptr);
    Define("strafe_left", nullptr);
    Define("strafe_right", nullptr);
    Define("legs", "EnemyMoveWithStrafe");
    SOActor* actor = Spawn(type_);
    ActorAnimationTrack* track = actor->PlayAnimation("legs");
    const struct {
        float heading;  // actor angle minus movement direction
        const char* previous;
        const char* chosen;
    } cases[] = {
        {1.5f, "walk", "strafe_left"},     {-1.5f, "walk", "strafe_right"}, {0.3f, "strafe_left", "walk"},
        {0.7f, "strafe_left", "strafe_left"}, {-0.7f, "walk", "walk"},     {2.3f, "walk", "walk"},
        {2.3f, "strafe_right", "strafe_right"}, {3.0f, "strafe_left", "walk"},
    };
    for (const auto& c : cases) {
        actor->transform.angles[2] = 0.0f;
        Moved(actor, std::cos(-c.heading), std::sin(-c.heading));
        track->sub_animation = type_->FindAnimation(c.previous);
        track->blend_weight = 0.5f;
        track->controller->Update(track, 0.1f);
        EXPECT_STREQ(track->sub_animation->id.c_str(), c.chosen) << c.heading << " " << c.previous;
        const bool kept = std::string(c.previous) == c.chosen;
        EXPECT_NEAR(track->blend_weight, kept ? 0.6f : 0.0f, 1e-5f) << c.heading;
    }
    // Slow: walk; dt 0: the weight drops to 0.
    Moved(actor, 0.1f, 0.0f);
    track->sub_animation = type_->FindAnimation("strafe_left");
    track->controller->Update(track, 0.1f);
    EXPECT_STREQ(track->sub_animation->id.c_str(), "walk");
    track->blend_weight = 0.8f;
    track->controller->Update(track, 0.0f);
    EXPECT_FLOAT_EQ(track->blend_weight, 0.0f);
}

TEST_F(AnimationControllerTest, TwinStickLegsTakeTheOffsetOfTheAimRelativeToTheBody) {
    for (const char* id : {"walk_forward", "walk_backward", "strafe_left", "strafe_right"}) Define(id, nullptr);
    Define("twin", "HumanoidTwinStick");
    SOActor* actor = Spawn(type_);
    ActorAnimationTrack* track = actor->PlayAnimation("twin");
    const struct {
        float aim;
        float offset;
        const char* legs;
    } cases[] = {
        {0.2f, 0.0f, "walk_forward"},
        {kPi, kPi, "walk_backward"},
        {-kPi / 2.0f, -kPi / 2.0f, "strafe_right"},
        {kPi / 2.0f, kPi / 2.0f, "strafe_left"},
    };
    for (const auto& c : cases) {
        actor->transform.angles[2] = 0.0f;
        actor->attributes.target_angle = c.aim;
        track->controller->Update(track, 0.1f);
        EXPECT_FLOAT_EQ(track->leg_offset, c.offset) << c.aim;
        EXPECT_STREQ(track->sub_animation->id.c_str(), c.legs) << c.aim;
    }
    EXPECT_NEAR(WrapAnimationAngle(3.0f * kPi / 2.0f), -kPi / 2.0f, 1e-3f);
    EXPECT_NEAR(WrapAnimationAngle(-3.0f * kPi / 2.0f), kPi / 2.0f, 1e-3f);
}

TEST_F(AnimationControllerTest, BoneScalesSetOnTheBottomTrackAndMultiplyAbove) {
    Model& model = model_;
    model.skeleton = new Skeleton("two");
    for (const char* name : {"root", "head"}) {
        SkeletonBone* bone = new SkeletonBone();
        bone->name = name;
        for (int k = 0; k < 4; k++) bone->rest[k * 5] = bone->inverse_rest[k * 5] = 1.0f;
        model.skeleton->bones.Add(bone);
    }
    model.skeleton->ResolveParents();
    GetActorRendererRegistry().Register(new ActorRendererModelSkinned());
    type_->model = &model;
    type_->renderer = GetActorRendererRegistry().Get("ModelSkinned");
    Define("big_head", "BoneScales")->key_values.SetKeyValueFloat("head", 2.0f);
    Define("small", "BoneScales")->key_values.SetKeyValueFloat("root", 0.5f);
    SOActor* actor = Spawn(type_);
    ASSERT_NE(actor->GetPose(), nullptr);
    actor->PlayAnimation("big_head");
    actor->PlayAnimation("small");
    actor->ApplyAnimationTracks();
    EXPECT_FLOAT_EQ(actor->GetPose()->bones[0]->scale, 0.5f);
    EXPECT_FLOAT_EQ(actor->GetPose()->bones[1]->scale, 2.0f);
    actor->ApplyAnimationTracks();
    EXPECT_FLOAT_EQ(actor->GetPose()->bones[0]->scale, 0.5f);
    actor->StopAllAnimations();
}

// A walk at full weight that keys every bone leaves nothing of the idle under it in the pose; a
// walk frame that leaves a bone out leaves that bone to the idle, and a walk below full weight
// blends over it.
TEST_F(AnimationControllerTest, AWalkAtFullWeightSetsThePoseOverTheIdle) {
    model_fixtures::BuildSkinnedStrip(&model_);
    GetActorRendererRegistry().Register(new ActorRendererModelSkinned());
    type_->model = &model_;
    type_->renderer = GetActorRendererRegistry().Get("ModelSkinned");
    ActorAnimation* idle = Define("idle", "Playback");
    ActorAnimation* walk = Define("walk", "EnemyMove");
    idle->skeleton_animation = new SkeletonAnimation;
    model_fixtures::BuildStripAnimation(idle->skeleton_animation);
    walk->skeleton_animation = new SkeletonAnimation;
    model_fixtures::BuildStripAnimation(walk->skeleton_animation);
    for (SkeletonAnimationFrame* frame : walk->skeleton_animation->frames) {
        frame->keys[0].position[1] = 2.0f;
        frame->keys[1].scale = 1.5f;
    }
    idle->skeleton_animation->BindToSkeleton(model_.skeleton);
    walk->skeleton_animation->BindToSkeleton(model_.skeleton);
    SOActor* actor = Spawn(type_);
    ASSERT_NE(actor->GetPose(), nullptr);
    actor->PlayAnimation("idle");
    actor->PlayAnimation("walk");
    ASSERT_EQ(2, actor->animation_tracks.Count());
    const struct {
        float position;
        float walk_weight;
        bool walk_keys_tip;  // in frame 1
    } cases[] = {
        {0.3f, 1.0f, true},
        {0.3f, 1.0f, false},
        {0.6f, 1.0f, false},  // frame 2 keys the tip again
        {0.3f, 0.5f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " " << c.walk_weight << " " << c.walk_keys_tip);
        walk->skeleton_animation->frames[1]->keys[1].bone_index = c.walk_keys_tip ? 1 : -1;
        for (ActorAnimationTrack& track : actor->animation_tracks) track.position = c.position;
        actor->animation_tracks[1].blend_weight = c.walk_weight;
        // The pose the two tracks give applied in turn, from a pose that held other values.
        SkeletonPose* expected = SkeletonPose::Create(model_.skeleton);
        expected->ApplyAnimation(idle->skeleton_animation, ACTOR_ANIMATION_LOOP, c.position);
        expected->BlendAnimation(walk->skeleton_animation, ACTOR_ANIMATION_LOOP, c.position, c.walk_weight);
        for (SkeletonPoseBone* bone : actor->GetPose()->bones) {
            bone->position[2] = 7.0f;
            bone->rotation[0] = 0.6f, bone->rotation[3] = 0.8f;
            bone->scale = 3.0f;
        }
        actor->ApplyAnimationTracks();
        for (int i = 0; i < expected->bones.Count(); i++) {
            const SkeletonPoseBone* bone = actor->GetPose()->bones[i];
            EXPECT_EQ(0, memcmp(expected->bones[i]->position, bone->position, sizeof bone->position)) << i;
            EXPECT_EQ(0, memcmp(expected->bones[i]->rotation, bone->rotation, sizeof bone->rotation)) << i;
            EXPECT_EQ(expected->bones[i]->scale, bone->scale) << i;
        }
        delete expected;
    }
    actor->StopAllAnimations();
}

TEST_F(AnimationControllerTest, ABitmapSequenceEndingHandsTheBitmapsToTheNextTrackDown) {
    dr_bitmap_t a{}, b{}, c{};
    a.frame_count = b.frame_count = c.frame_count = 4;
    a.frames_per_second = b.frames_per_second = c.frames_per_second = 8.0f;
    ActorAnimation* first = Define("first", "BitmapSequence", 0.0f);
    first->bitmap_sequence_a = &a;
    first->Initialise(nullptr);
    EXPECT_FLOAT_EQ(first->length, 0.5f);
    ActorAnimation* second = Define("second", "BitmapSequence", 0.0f);
    second->bitmap_sequence_b = &b;
    second->Initialise(nullptr);
    ActorAnimation* lone = Define("lone", "BitmapSequence", 0.0f);
    lone->bitmap_sequence_a = &c;
    lone->Initialise(nullptr);
    Define("none", "BitmapSequence");
    EXPECT_FALSE(ActorAnimationController::GetController("BitmapSequence")->ValidateAnimation(type_->FindAnimation("none")));

    SOActor* actor = Spawn(type_);
    actor->PlayAnimation("first");
    actor->PlayAnimation("second");
    EXPECT_EQ(actor->bitmap_sequence_a, &a);
    EXPECT_EQ(actor->bitmap_sequence_b, &b);
    actor->StopAnimationWithFade("second", 0.0f);
    actor->UpdateAnimations(0.0f);
    EXPECT_EQ(actor->bitmap_sequence_a, &a);
    EXPECT_EQ(actor->bitmap_sequence_b, nullptr);
    actor->StopAllAnimations();
    // Nothing else with bitmaps: the actor keeps them.
    actor->PlayAnimation("lone");
    actor->StopAllAnimations();
    EXPECT_EQ(actor->bitmap_sequence_a, &c);
}

TEST_F(AnimationControllerTest, DeathDebrisCountsFollowTheModelSize) {
    PhysicsMaterial stone("STONE");
    stone.effect_on_death = DotEffect();
    PhysicsMaterial* material = &stone;
    Define("die", "PhysicsMaterialBasedDeath");
    Model& cube = model_;
    for (int k = 0; k < 3; k++) {
        cube.bounds_min[k] = -7.5f;
        cube.bounds_max[k] = 7.5f;
    }
    const struct {
        Model* model;
        uint32_t flags;
        int spawns;
    } cases[] = {
        {&cube, ACTOR_FLAG_ALIVE, 3},
        {nullptr, ACTOR_FLAG_ALIVE, 10},
        {&cube, ACTOR_FLAG_ALIVE | ACTOR_FLAG_SKIP_DEATH_EFFECTS, 0},
    };
    for (const auto& c : cases) {
        type_->model = c.model;
        SOActor* actor = Spawn(type_, c.flags);
        actor->attributes.physics_material = material;
        stage_.particle_system->Clear();
        actor->PlayAnimation("die");
        // One particle per spawn of the one-particle effect, in the active stage's system.
        EXPECT_EQ(stage_.particle_system->GetParticleCount(), c.spawns) << c.spawns;
        actor->StopAllAnimations();
        actor->attributes.physics_material = nullptr;
        stage_.DeleteStageObject(actor);
    }
}

}  // namespace
}  // namespace actor_test
