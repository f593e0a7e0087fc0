// The parts of a stage that the framework's higher areas provide: its renderer and global
// particle system, its physics, collision queries, spatial database, query service and path
// finding, its running interactions and the machine of its miscellaneous scripts. One maker,
// installed by the framework, builds them with every stage and plays their part in its life,
// its update, its objects' comings and goings and its drawing.
#pragma once

#include <cstdint>

#include "engine/core/array.h"

class SOActor;
class SOCamera;
class Stage;
class StageObject;

// Each call is made at one point of the stage's life, in the stage's own order; the parts
// are the stage's public pointers, which the maker fills and empties.
class StageParts {
public:
    virtual ~StageParts() = default;
    // At the end of the stage's construction and at the start of its destruction.
    virtual void Create(Stage* stage) = 0;
    virtual void Destroy(Stage* stage) = 0;
    // Initialize, before the delegate hears of the stage: the renderer and the collision
    // queries are bound to it.
    virtual void OnInitializeStart(Stage* stage) = 0;
    // Initialize, after the delegate: the interactions are bound, the miscellaneous scripts'
    // machine is made and the global particles are cleared.
    virtual void OnInitialized(Stage* stage) = 0;
    // Initialize, once the grid exists: a new physics and a new spatial database.
    virtual void OnGridBuilt(Stage* stage) = 0;
    // Free, before the delegate hears of it: the running interactions end.
    virtual void OnFreeStart(Stage* stage) = 0;
    // Free, after the delegate: the query results and the renderer's hold on the stage go.
    virtual void OnFreed(Stage* stage) = 0;
    // Free, once every object is deleted: the spatial database and the physics are deleted,
    // the collision queries shut down, the path finding cleared and the machine destroyed.
    virtual void OnObjectsFreed(Stage* stage) = 0;
    // The camera the renderer draws through; Get gives null without a renderer.
    virtual void SetRenderCamera(Stage* stage, SOCamera* camera) = 0;
    virtual const SOCamera* GetRenderCamera(Stage* stage) = 0;

    // ---- The stage's update. ----
    // Before an update's steps: the roadmaps' upkeep.
    virtual void OnUpdateStart(Stage* stage) = 0;
    // Each step, after the actors' own updates: the physics moves the actors of the list.
    virtual void MoveActors(Stage* stage, Array<SOActor*>& actors, float step_length) = 0;
    // While the stage updates interactions: each step after the deferred deletions, the
    // running interactions; once after an update's steps, the scan around the players' actors.
    virtual void UpdateInteractions(Stage* stage, float step_length) = 0;
    virtual void UpdateInteractionPlayers(Stage* stage) = 0;
    // The frame's upkeep with the time simulated: the global particles, before the emitters;
    // after the chunk streaming, the objects' renderers.
    virtual void UpdateParticles(Stage* stage, float simulated_time) = 0;
    virtual void UpdateRenderers(Stage* stage, float simulated_time) = 0;
    // The shader effects' environment from the stage's: its sky reflection as their global
    // environment map, its fog (when enabled) as their global fog.
    virtual void ApplyEnvironment(Stage* stage) = 0;
    // The game starts (before the delegate hears of it): a multichunk stage's default roadmap.
    virtual void OnStartGame(Stage* stage) = 0;

    // ---- Chunk streaming. ----
    // On a chunk loader thread, the living actors among a chunk's created objects get their
    // matrices and collider bounds current and the scripts of the interactions they run by
    // themselves (on game start, on interval, on create) compiled ahead of their first use.
    virtual void PrepareChunkActors(Stage* stage, const Array<StageObject*>& created) = 0;
    // A chunk (its grid column and row) has read its objects, on a chunk loader thread or on
    // the main thread: the roadmaps take the living actors among the created objects.
    virtual void OnChunkLoaded(Stage* stage, int32_t column, int32_t row, const Array<StageObject*>& created) = 0;
    // A chunk is freed: the roadmaps let go of its part.
    virtual void OnChunkUnloaded(Stage* stage, int32_t column, int32_t row) = 0;

    // ---- Stage files. ----
    // Runs the script at the path, already checked, that builds the stage, in a machine of its
    // own; true when it ran.
    virtual bool RunStageBuildScript(Stage* stage, const char* path) = 0;
    // After a load: the AI of every actor hears that the stage was loaded.
    virtual void OnStageLoaded(Stage* stage) = 0;

    // ---- The stage's objects in the spatial database and the renderer. ----
    // A newly registered object enters the spatial database (unless it is in it already).
    virtual void OnObjectFinalized(Stage* stage, StageObject* object) = 0;
    // An object being unregistered leaves it.
    virtual void OnObjectUnregistered(Stage* stage, StageObject* object) = 0;
    // An object whose transform changed: its entry follows.
    virtual void OnObjectMoved(Stage* stage, StageObject* object) = 0;
    // A registered actor about to be deleted while the stage is not being freed: the renderer
    // lets go of it.
    virtual void OnActorDeleted(Stage* stage, StageObject* actor) = 0;

    // ---- Drawing. ----
    // The stage's first draw readies the renderers before the chunks in view are loaded.
    virtual void PrimeRenderers(Stage* stage) = 0;
    // The objects the renderer's camera sees, gathered and drawn.
    virtual void RenderFrame(Stage* stage) = 0;
    // The actors within the sphere take their light anew.
    virtual void RelightActorsInSphere(Stage* stage, const float* centre, float radius) = 0;
};

// The maker every stage uses from its construction on; null (the start): stages have none of
// the parts.
void SetStageParts(StageParts* parts);
StageParts* GetStageParts();
