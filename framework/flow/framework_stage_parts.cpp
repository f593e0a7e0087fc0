#include "framework/flow/framework_stage_parts.h"

#include "framework/actors/interaction_instances.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/physics_implementation.h"
#include "framework/physics/roadmaps/grid_pathfinder.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/physics/spatial/spatial_database_reference.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/render/particles/particle_system.h"
#include "framework/render/stage_renderer.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_parts.h"

namespace {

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
};

}  // namespace

StageParts& GetFrameworkStageParts() {
    // Never destroyed: a stage may outlive the other statics of the program.
    static FrameworkStageParts* const parts = new FrameworkStageParts();
    return *parts;
}
