#include "framework/flow/framework_stage_parts.h"

#include "framework/actors/actor_interaction.h"
#include "framework/actors/interaction_instances.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/physics_implementation.h"
#include "framework/physics/roadmaps/grid_pathfinder.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/physics/spatial/spatial_database_reference.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/particles/particle_system.h"
#include "framework/render/shader_effect.h"
#include "framework/render/stage_renderer.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_parts.h"

namespace {

// The living actors among a chunk's created objects.
Array<SOActor*> LivingActors(const Array<StageObject*>& created) {
    Array<SOActor*> actors;
    for (StageObject* object : created) {
        const bool alive = object && object->serial != 0;
        if (alive && object->IsType(SO_TYPE_ACTOR)) actors.Add(static_cast<SOActor*>(object));
    }
    return actors;
}

class FrameworkStageParts final : public StageParts {
public:
    void Create(Stage* stage) override {
        stage->renderer = new StageRenderer();
        stage->renderer->SetStage(stage);
        stage->grid_pathfinder = new GridPathfinder();
        stage->roadmaps = new RoadmapManager();
        stage->query_service = new StageQueryService(stage);
        stage->interaction_instances = new ActorInteractionInstanceManager();
        // The global particle system: particles spawned into the stage by anyone.
        stage->particle_system = new ParticleSystem();
        stage->particle_system->Init(4096, 256, 64);
    }

    void Destroy(Stage* stage) override {
        delete stage->roadmaps;
        stage->roadmaps = nullptr;
        delete stage->grid_pathfinder;
        stage->grid_pathfinder = nullptr;
        delete stage->spatial_database;
        stage->spatial_database = nullptr;
        delete stage->physics;
        stage->physics = nullptr;
        delete stage->collision_detection;
        stage->collision_detection = nullptr;
        delete stage->query_service;
        stage->query_service = nullptr;
        delete stage->renderer;
        stage->renderer = nullptr;
        delete stage->interaction_instances;
        stage->interaction_instances = nullptr;
        if (stage->misc_script_vm) SquirrelManager::Instance().DestroyVM(stage->misc_script_vm);
        stage->misc_script_vm = nullptr;
        delete stage->particle_system;
        stage->particle_system = nullptr;
    }

    void OnInitializeStart(Stage* stage) override {
        if (stage->renderer) stage->renderer->SetStage(stage);
        // The collision queries with their debug drawer.
        if (!stage->collision_detection) {
            stage->collision_detection = new BulletCollisionDetection();
        } else {
            stage->collision_detection->Initialize();
        }
    }

    void OnInitialized(Stage* stage) override {
        if (stage->interaction_instances) stage->interaction_instances->SetStage(stage);
        stage->misc_script_vm = SquirrelManager::Instance().CreateVM("Stage_misc_scripts");
        if (stage->particle_system) stage->particle_system->Clear();
    }

    void OnGridBuilt(Stage* stage) override {
        // The physics is told its stage before the spatial database starts.
        delete stage->physics;
        stage->physics = new PhysicsImplementationBullet();
        stage->physics->SetStage(stage);
        FrameworkServices& framework = FrameworkServices::Instance();
        const bool reference = framework.GetSettingHandle(SETTING_use_reference_spatial_database) &&
                               framework.GetSettingBoolean(SETTING_use_reference_spatial_database);
        delete stage->spatial_database;
        stage->spatial_database = reference
                                      ? static_cast<SpatialDatabase*>(new SpatialDatabaseReferenceImplementation())
                                      : new SpatialDatabaseImplementation();
        stage->spatial_database->Initialize(stage);
    }

    void OnFreeStart(Stage* stage) override {
        if (stage->interaction_instances) stage->interaction_instances->Clear();
    }

    void OnFreed(Stage* stage) override {
        if (stage->query_service) stage->query_service->ReleaseAllResultArrays();
        if (stage->renderer) stage->renderer->Release();
    }

    void OnObjectsFreed(Stage* stage) override {
        if (stage->spatial_database) stage->spatial_database->Free();
        delete stage->spatial_database;
        stage->spatial_database = nullptr;
        if (stage->physics) stage->physics->ClearStage();
        delete stage->physics;
        stage->physics = nullptr;
        if (stage->collision_detection) stage->collision_detection->Shutdown();
        if (stage->grid_pathfinder) stage->grid_pathfinder->Clear();
        if (stage->roadmaps) stage->roadmaps->Clear();
        if (stage->misc_script_vm) SquirrelManager::Instance().DestroyVM(stage->misc_script_vm);
        stage->misc_script_vm = nullptr;
    }

    void SetRenderCamera(Stage* stage, SOCamera* camera) override {
        if (stage->renderer) stage->renderer->camera = camera;
    }

    const SOCamera* GetRenderCamera(Stage* stage) override {
        return stage->renderer ? stage->renderer->camera : nullptr;
    }

    void OnUpdateStart(Stage* stage) override {
        if (stage->roadmaps) stage->roadmaps->Update();
    }

    void MoveActors(Stage* stage, Array<SOActor*>& actors, float step_length) override {
        if (stage->physics) stage->physics->UpdateActors(actors, step_length);
    }

    void UpdateInteractions(Stage* stage, float step_length) override {
        if (stage->interaction_instances) stage->interaction_instances->Update(step_length);
    }

    void UpdateInteractionPlayers(Stage* stage) override {
        if (stage->interaction_instances) stage->interaction_instances->UpdatePlayers();
    }

    void UpdateParticles(Stage* stage, float simulated_time) override {
        if (stage->particle_system) stage->particle_system->Update(simulated_time);
    }

    void UpdateRenderers(Stage* stage, float simulated_time) override {
        if (stage->renderer) stage->renderer->UpdateStageObjectRenderers(simulated_time);
    }

    void ApplyEnvironment(Stage* stage) override {
        ShaderEffectRegistry& effects = ShaderEffectRegistry::Instance();
        effects.global_textures[2] = stage->sky_reflection;  // the environment map
        if (stage->fog.enabled) {
            for (int i = 0; i < 4; i++) effects.fog_color[i] = stage->fog.color[i];
            effects.fog_range_density[0] = stage->fog.range_start;
            effects.fog_range_density[1] = stage->fog.range_end;
        } else {
            effects.fog_color[3] = 0.0f;
        }
    }

    void OnStartGame(Stage* stage) override {
        const bool multichunk = stage->chunks_x > 1 || stage->chunks_y > 1;
        if (stage->roadmaps && multichunk) stage->roadmaps->CreateDefaultRoadmap(stage);
    }

    void PrepareChunkActors(Stage*, const Array<StageObject*>& created) override {
        for (SOActor* actor : LivingActors(created)) {
            actor->transform.UpdateMatrices();
            actor->UpdateColliderBounds();
            for (ActorInteraction* interaction : actor->interactions) {
                if (!interaction || !interaction->enabled) continue;
                const int32_t trigger = interaction->trigger;
                if (trigger == INTERACTION_TRIGGER_ON_GAME_START || trigger == INTERACTION_TRIGGER_ON_INTERVAL ||
                    trigger == INTERACTION_TRIGGER_ON_CREATE) {
                    interaction->GetScriptVM();
                }
            }
        }
    }

    void OnChunkLoaded(Stage* stage, int32_t column, int32_t row, const Array<StageObject*>& created) override {
        if (!stage->roadmaps) return;
        Array<SOActor*> actors = LivingActors(created);
        stage->roadmaps->OnChunkLoaded(column, row, &actors);
    }

    void OnChunkUnloaded(Stage* stage, int32_t column, int32_t row) override {
        if (stage->roadmaps) stage->roadmaps->OnChunkUnloaded(column, row);
    }

    bool RunStageBuildScript(Stage*, const char* path) override {
        SquirrelManager& scripts = SquirrelManager::Instance();
        HSQUIRRELVM vm = scripts.CreateVM("Stage::Load");
        const bool ran = vm && scripts.ExecFile(vm, path);
        if (vm) scripts.DestroyVM(vm);
        return ran;
    }

    void OnStageLoaded(Stage* stage) override {
        for (int i = 0; i < stage->type_lists[SO_TYPE_ACTOR].Count(); i++) {
            SOActor* actor = static_cast<SOActor*>(stage->type_lists[SO_TYPE_ACTOR][i]);
            if (actor && actor->serial != 0 && actor->GetAI()) actor->GetAI()->OnStageLoaded(actor);
        }
    }

    void OnObjectFinalized(Stage* stage, StageObject* object) override {
        if (stage->spatial_database && !object->spatial_link) stage->spatial_database->Add(object);
    }

    void OnObjectUnregistered(Stage* stage, StageObject* object) override {
        if (stage->spatial_database) stage->spatial_database->Remove(object);
    }

    void OnObjectMoved(Stage* stage, StageObject* object) override {
        if (stage->spatial_database && object->spatial_link) stage->spatial_database->Update(object);
    }

    void OnActorDeleted(Stage* stage, StageObject* actor) override {
        if (stage->renderer) stage->renderer->OnStageObjectDeleted(actor);
    }

    void PrimeRenderers(Stage* stage) override {
        if (stage->renderer) stage->renderer->PrimeRenderers();
    }

    void RenderFrame(Stage* stage) override {
        if (!stage->renderer) return;
        stage->renderer->GatherVisibleObjects();
        stage->renderer->Render();
    }

    void RelightActorsInSphere(Stage* stage, const float* centre, float radius) override {
        ::RelightActorsInSphere(stage, centre, radius);
    }
};

}  // namespace

StageParts& GetFrameworkStageParts() {
    // Never destroyed: a stage may outlive the other statics of the program.
    static FrameworkStageParts* const parts = new FrameworkStageParts();
    return *parts;
}
