// The parts of a stage that the framework's higher areas provide: its renderer and global
// particle system, its physics, collision queries, spatial database, query service and path
// finding, its running interactions and the machine of its miscellaneous scripts. One maker,
// installed by the framework, builds them with every stage and plays their part in its life.
#pragma once

class SOCamera;
class Stage;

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
    // The camera the renderer draws through.
    virtual void SetRenderCamera(Stage* stage, SOCamera* camera) = 0;
};

// The maker every stage uses from its construction on; null (the start): stages have none of
// the parts.
void SetStageParts(StageParts* parts);
StageParts* GetStageParts();
