// Particles on a stage: the ground under them, ray casts against actors with reflection, and
// the ground and actor decals they leave.
#include <gtest/gtest.h>

#include "engine/core/program.h"
#include "engine/data/data_exports.h"
#include "engine/graphics/fonts/font.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/spatial/actor_flags.h"
#include "framework/render/particles/particle_curves.h"
#include "framework/render/particles/particle_system.h"
#include "framework/render/particles/stage_particle_queue.h"
#include "framework/render/quad_batcher.h"
#include "framework/render/stage_renderer.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "tests/framework/render/particles/particle_test_support.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace {

class ParticleStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        FillStageDataExports(&DRI_DataExports);
        program_.parameters.width = 800;
        program_.parameters.height = 600;
        previous_ = DRI_Program;
        DRI_Program = &program_;
        CobaltfernFramework::Instance().CreateSettings();
        GroundTileType::DeleteAll();
        stage_.Initialize(4, 3, false, 2);
        GroundTileType* grass = GroundTileType::Create("grass");
        for (int y = 0; y < 3; y++) {
            for (int x = 0; x < 4; x++) {
                stage_.GetCell(x, y)->present = true;
                stage_.GetCell(x, y)->tile_type = grass;
            }
        }
        Stage::SetActive(&stage_);
        decal_type_ = DecalType::Create("spatter");
        decal_type_->width = decal_type_->height = 8.0f;
        system_.gravity[2] = 0.0f;
    }
    void TearDown() override {
        Stage::SetActive(nullptr);
        stage_.Free();
        DecalType::FreeAll();
        GroundTileType::DeleteAll();
        CobaltfernFramework::Instance().DestroySettings();
        DRI_Program = previous_;
        ClearStageDataExports(&DRI_DataExports);
    }
    SOActor* Actor(float x, float y) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = x, info.position[1] = y;
        SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        stage_.FinishStageObjectCreation(actor, false);
        SetActorFlags(actor, ActorFlags::ALIVE | ActorFlags::SOLID);
        actor->StageObject::UpdateBounds();
        return actor;
    }
    Particle* Spawn(const float* p, const float* v, uint32_t flags) {
        Particle* particle = system_.SpawnBitmapParticle(10.0f, flags, &bitmap_, p, v);
        particle->decal_type = decal_type_;
        particle->alpha_curve = StandardCurves::CurveOne();
        return particle;
    }
    // Decals on the stage: on actors (with a parent) and on the ground.
    void CountDecals(int* on_actors, int* on_ground) {
        *on_actors = *on_ground = 0;
        for (StageObject* object : stage_.type_lists[SO_TYPE_DECAL]) {
            if (!object || object->serial == 0) continue;
            (object->parent ? *on_actors : *on_ground) += 1;
            EXPECT_FALSE(object->IsSaved());
        }
    }

    test_support::TestEngine engine_;
    dr_program_t program_{};
    dr_program_t* previous_ = nullptr;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
    ParticleSystem system_;
    DecalType* decal_type_ = nullptr;
    dr_bitmap_t bitmap_ = particle_test::SizedBitmap(8, 8);
};

TEST_F(ParticleStageTest, BouncesOnTheStageGroundAndLeavesAGroundDecal) {
    const float p[3] = {30, 30, -5};
    const float v[3] = {10, 0, 100};
    Particle* particle = Spawn(p, v, PARTICLE_COLLIDE_TO_GROUND | PARTICLE_LEAVES_DECAL_ON_COLLISION);
    particle->restitution = 0.5f;
    system_.Update(0.1f);
    EXPECT_FLOAT_EQ(particle->position[2], -0.01f);
    EXPECT_FLOAT_EQ(particle->velocity[0], 5.0f);
    EXPECT_FLOAT_EQ(particle->velocity[2], -50.0f);
    int on_actors = 0, on_ground = 0;
    CountDecals(&on_actors, &on_ground);
    EXPECT_EQ(on_ground, 1);
    EXPECT_EQ(on_actors, 0);
}

TEST_F(ParticleStageTest, ActorHitsReflectAndLeaveActorDecalsOnlyWhenTheSettingAllows) {
    SOActor* actor = Actor(120, 30);
    struct Case {
        bool leave_actor_decals;
        int actor_decals;
    } cases[] = {{true, 1}, {false, 0}};
    for (const Case& c : cases) {
        CobaltfernFramework::Instance().settings.SetKeyValueBoolean("leave_actor_decals", c.leave_actor_decals);
        system_.Clear();
        const float from[3] = {60, 30, 0};
        const float v[3] = {1000, 0, 0};
        Particle* particle =
            Spawn(from, v, PARTICLE_COLLIDE_TO_DYNAMIC_ACTORS | PARTICLE_LEAVES_DECAL_ON_COLLISION);
        // A second one falls onto the ground: its ground decal does not depend on the setting.
        const float high[3] = {30, 90, -5};
        const float down[3] = {0, 0, 100};
        Spawn(high, down, PARTICLE_COLLIDE_TO_GROUND | PARTICLE_LEAVES_DECAL_ON_COLLISION);
        int actors_before = 0, ground_before = 0;
        CountDecals(&actors_before, &ground_before);
        system_.Update(0.1f);
        // Reflected off the actor's near side, a tenth of a unit in front of it.
        EXPECT_LT(particle->position[0], 120.0f) << c.leave_actor_decals;
        EXPECT_FLOAT_EQ(particle->velocity[0], -250.0f) << c.leave_actor_decals;
        int on_actors = 0, on_ground = 0;
        CountDecals(&on_actors, &on_ground);
        EXPECT_EQ(on_actors - actors_before, c.actor_decals) << c.leave_actor_decals;
        EXPECT_EQ(on_ground - ground_before, 1) << c.leave_actor_decals;
    }
    EXPECT_NE(actor, nullptr);
}

TEST_F(ParticleStageTest, QueuedDrawingFillsTheStageRenderersBatchersAndTexts) {
    StageRenderer* renderer = stage_.renderer;
    ASSERT_NE(renderer, nullptr);
    renderer->camera = stage_.active_camera;
    // Layers by height: above -10 the first batcher, above -110 the second, then the third.
    const float heights[3] = {0, -50, -200};
    for (float z : heights) {
        const float p[3] = {30, 30, z};
        const float still[3] = {0, 0, 0};
        Spawn(p, still, 0);
    }
    const float at[3] = {30, 30, 0};
    const float still[3] = {0, 0, 0};
    dr_font_t font{};
    ASSERT_NE(system_.SpawnTextParticle(1, 0, &font, "ouch", at, still), nullptr);
    StageParticleQueue queue(renderer);
    system_.Draw(&queue);
    EXPECT_EQ(renderer->quad_batchers[1].GetQuadCount(), 1);
    EXPECT_EQ(renderer->quad_batchers[2].GetQuadCount(), 1);
    EXPECT_EQ(renderer->quad_batchers[3].GetQuadCount(), 1);
    EXPECT_EQ(renderer->world_texts.Count(), 1);
    // The camera axes come from the renderer's camera.
    const vec3_t right = stage_.active_camera->GetRightAxis();
    EXPECT_FLOAT_EQ(system_.camera_right[0], right.x);
    EXPECT_FLOAT_EQ(system_.camera_position[2], stage_.active_camera->transform.stage_position[2]);
}

}  // namespace
