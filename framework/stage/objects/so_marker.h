// A marker: an invisible trigger volume of a stage. While the game runs it notices which actors
// stand inside its collider and, as one enters or leaves, sends its command to the actor and
// runs its scripts; a marker may also carry a script file with game-start and per-step hooks.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/tags.h"
#include "framework/stage/objects/stage_object.h"

#include <squirrel.h>

// Actor flag bits a marker reads, taken from the actor's own flags.
enum MarkerActorFlag : uint32_t {
    MARKER_ACTOR_STATIC = 1u << 0,
    MARKER_ACTOR_SOLID = 1u << 1,
    MARKER_ACTOR_PROJECTILE = 1u << 2,
};

// What a marker reads of one actor: its stage object (handle, serial, tags), its
// STATIC/SOLID/PROJECTILE flags, hit points and collision cylinder in stage space.
struct MarkerActor {
    StageObject* object = nullptr;
    uint32_t actor_flags = 0;
    float hit_points = 0.0f;
    float collision_centre[3] = {0, 0, 0};
    float collision_radius = 0.0f;
    float collision_height = 0.0f;
};

// The actor queries and the actor command queue a marker uses. The stage's own answer (its
// query service, the actors' collider bounds and Stage::QueueActorCommand) is the actor area's
// StageMarkerActorSource (framework/actors/stage_marker_actor_source.h), registered with the
// actors; the program or a test may install another.
class MarkerActorSource {
public:
    virtual ~MarkerActorSource() = default;
    // Actors whose spatial entries overlap the sphere (no exact distance filter).
    virtual void QueryActorsInRadius(Stage* stage, const float* centre, float radius, Array<MarkerActor>* out) = 0;
    // The actor of every player.
    virtual void GetPlayerActors(Stage* stage, Array<MarkerActor>* out) = 0;
    // The actor record of an actor object; false when it is no actor (any more).
    virtual bool Describe(StageObject* actor, MarkerActor* out) = 0;
    // Queues the command for the actor.
    virtual void QueueActorCommand(Stage* stage, StageObject* actor, const Command& command) = 0;
};

// The marker's trigger shape in its local space, centred at its origin: a vertical cylinder
// or a box, as the stage files give it. Actors are tested against it as vertical cylinders.
struct MarkerCollider {
    // The stage files' collider kinds: 3 cylinder, 4 box.
    static constexpr int32_t kCylinder = 3;
    static constexpr int32_t kBox = 4;
    int32_t kind = kCylinder;
    float radius = 60.0f;
    float height = 10.0f;
    float box_size[3] = {10.0f, 10.0f, 10.0f};
    // Whether the vertical cylinder (centre, radius, height, local space) overlaps the shape.
    bool IntersectsCylinder(const float* centre, float other_radius, float other_height) const;
    // Radius of the sphere around the shape.
    float GetBoundingRadius() const;
};

class SOMarker : public StageObject {
public:
    // Seconds between evaluations of markers that are not evaluated every step.
    static constexpr float kEvaluationPeriod = 0.25f;
    // Bounded number of has-flags, in this order.
    enum ScriptHook { HOOK_GAME_START, HOOK_UPDATE, HOOK_ENTERS_COLLIDER, HOOK_LEAVES_COLLIDER, HOOK_ACTOR_ENTER,
                      HOOK_ACTOR_LEAVE, HOOK_COUNT };

    SOMarker();

    // Installs another actor source; null gives the markers the stage's own back.
    static void SetActorSource(MarkerActorSource* source);
    // Registers the stage's own source, the one markers use while no other is installed;
    // without it they find no actors.
    static void SetStageActorSource(MarkerActorSource* source);
    // The installed source, else the stage's own; null when neither is there.
    static MarkerActorSource* GetActorSource();

    // ---- Virtual operations. ----
    String GetDescription() const override;
    String GetDebugDescription() const override;
    String GetDebugInfo(bool keep_newlines) const override;
    void CollectLocalizedStrings() override;
    void Reset() override;
    void Release() override;
    void CopyFrom(const StageObject* other) override;
    void OnTransformChanged() override;
    void UpdateBounds() override;
    void OnGameStart() override;
    void OnGameEnd() override;
    void Update(float step_seconds) override;

    // ---- Non-virtual. ----
    void SetScriptFile(const char* file_name);
    void DestroyScriptVM();
    void BuildScriptVM();
    void SetColliderRadius(float radius);
    bool HasSomethingToDo() const;
    int GetActorsInsideCount() const { return actors_inside.Count(); }

    // ---- Fields. ----
    String marker_type;
    float collider_bounds[3 + 1] = {0, 0, 0, 0};  // centre x y z, bounding-sphere radius (stage)
    MarkerCollider collider;
    Command enter_command;
    Command leave_command;
    String enter_script;
    String leave_script;
    Tags required_tags;
    uint8_t only_players = 0;
    Array<StageObjectHandle> actors_inside;
    HSQUIRRELVM script_vm = nullptr;
    String script_file;
    uint8_t has_hook[HOOK_COUNT] = {};
    uint8_t update_every_frame = 0;

private:
    void HandleEnter(StageObject* actor);
    void HandleLeave(StageObject* actor);
    void CallHook(const char* name, StageObject* actor);
    bool IsEligible(const MarkerActor& actor) const;
    bool WasInside(const StageObject* actor) const;
    void ClearHooks();
    Array<StageObjectHandle> new_inside_;
    Array<MarkerActor> candidates_;
};
