// The wall culler: walls between the camera and what matters fade out and back.
// Thirty times a second it finds the walls that hide the players, their paths, the enemies they
// can reach, projectiles, tagged actors and the way ahead of moving actors, and fades each wall
// in half a second through its visibility value (1 = fully visible).
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/data/key_value_kinds.h"
#include "game/modules/gloomkin_module.h"

class GloomkinGame;

class GloomkinModuleWallCuller : public GloomkinModule {
public:
    // A wall being faded out or back in.
    struct FadedWall {
        StageObjectHandle wall;
        float fade = 0.0f;  // 0 visible .. 1 gone; fully transparent from 1/1.1 on
        bool hit = false;   // found blocking in this pass
    };

    static constexpr float kInterval = 1.0f / 30.0f;  // seconds between passes after a stage load
    static constexpr float kFadeSpeed = 2.0f;         // fade per second, both ways
    static constexpr float kWallSearchRadius = 45.0f;
    static constexpr float kMinCosine = 0.3f;           // ground-plane cosine toward the camera
    static constexpr float kReachableDistance = 400.0f;  // the players' "fly" path bound to an enemy
    static constexpr float kLookAheadSeconds = 0.4f;

    // The owner's players and services are read at each pass; null reads the process's game core.
    explicit GloomkinModuleWallCuller(GloomkinGame* owner = nullptr);

    void OnInit() override {}
    // Collects the stage's WALL actors in stage order; the pass interval becomes 1/30 s.
    void OnStageLoaded(Stage* stage) override;
    // One pass once the time since the last reaches the interval (Algorithms below).
    void OnStageUpdated(Stage* stage, float dt) override;
    // A WALL actor starts fully visible.
    void OnActorPlaced(SOActor* actor) override;

    // Switching off makes every collected wall fully visible at once; faded entries then fade
    // back without writing any visibility.
    void SetEnabled(bool on);
    bool IsEnabled() const { return enabled; }

    // Marks the WALL actors within 45 of the point that stand toward the camera (ground-plane
    // cosine at least 0.3) and nearer to it than the point.
    void FadeWallsToward(Stage* stage, const vec3_t& point);

    Array<FadedWall> faded_walls;
    Array<StageObjectHandle> watched_actors;  // rebuilt at each pass
    // Handles, not pointers: a wall destroyed during the level goes back to its pool, and its
    // place may hold another actor by the next pass.
    Array<StageObjectHandle> walls;
    float timer = 0.0f;
    float interval = 0.0f;
    bool enabled = true;

private:
    GloomkinGame& Game() const;
    void MarkWall(SOActor* wall);
    // Marks the walls hiding the players' paths and the watched actors.
    void FindBlockingWalls(Stage* stage);
    void CollectWatchedActors(Stage* stage);
    // The living players, slot order; for each, the walls hiding the path its AI follows.
    void ClearPlayersPaths(Stage* stage, Array<SOActor*>* players);
    // A UNIT neither alerted nor tagged REVENGE_TARGET is watched only when every player
    // reaches it on "fly" within 400.
    bool IsWatchedUnitSkipped(SOActor* unit, const Array<SOActor*>& players) const;
    void ClearAroundActor(Stage* stage, SOActor* actor);
    // The walls ahead of a moving, non-static actor, up to its first STATIC SOLID contact.
    void ClearAheadOfActor(Stage* stage, SOActor* actor);
    // The distance from the start to the nearest contact of the actor's collider swept to the
    // end against the STATIC SOLID actors there; FLT_MAX without one.
    float NearestContactDistance(Stage* stage, SOActor* actor, const vec3_t& from, const vec3_t& to) const;
    // The fades step by the whole time since the last pass; spent entries leave the list.
    void StepFades();
    void WriteVisibility();

    GloomkinGame* game = nullptr;
};
