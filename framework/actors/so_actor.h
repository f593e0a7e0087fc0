// The actor stage object: one creature, projectile, pick-up, trap, wall piece or prop in a
// stage. It instantiates an actor type, holds its AI (shared or its own clone), its copy of
// the type's attributes, the movement intent its AI writes, velocities, the awake/sleep
// bookkeeping that decides whether the stage updates it, and its life state.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "framework/actors/actor_animation.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_model_renderable.h"
#include "framework/actors/actor_prop.h"
#include "framework/actors/damage_info.h"
#include "framework/physics/collider_instance.h"
#include "framework/physics/collider_model.h"
#include "framework/physics/physics_actor.h"
#include "engine/graphics/models/mesh_buffer.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/stage/objects/stage_object.h"

class ActorAI;
class ActorAction;
class ActorInteraction;
class ActorInteractionInstance;
class ActorAIState;
class GloomkinAIState;
class UnitAIState;
class ActorType;
class Model;
class ModelInstance;
class ParticleSystem;
struct ParticleEffect;
class SkeletonPose;
class Stage;
class StageRenderer;
struct dr_bitmap_t;

// The movement the AI asks for: a direction (x, y horizontal, z down) and frame parameters.
struct ActorIntent {
    float direction[3] = {0, 0, 0};
    KeyValueStore key_values;
    void Clear() {
        direction[0] = direction[1] = direction[2] = 0.0f;
        key_values.Clear();
    }
};

// A particle system that follows one of the actor's bones (-1: the actor's origin), taken from
// the particle effect manager and handed back when the actor is released. With
// ignore_bone_orientation the system keeps the bone's position but the actor's rotation.
struct ActorParticleSystem {
    ParticleSystem* system = nullptr;
    int32_t bone_index = -1;
    bool ignore_bone_orientation = false;
};

// The unnamed actor flag bit 28: the actor died quietly (its death pose shown at once, no
// death effects).
const uint32_t ACTOR_FLAG_QUIET_DEATH = 0x10000000;

// The bounds of the rendered model: centre and radius, then min and max.
struct ActorVisualBounds {
    float centre[3] = {0, 0, 0};
    float radius = 0.0f;
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
};

class SOActor : public PhysicsActor {
public:
    SOActor();
    ~SOActor() override;

    // ---- Flags. ----
    // Comma-separated flag names to bits (unknown names ignored) and back.
    static uint32_t ActorFlagsFromString(const char* text);
    static String ActorFlagsToString(uint32_t flags);
    // The name of the first set bit in the order PROJECTILE, STATIC, FRIEND_OR_FOE, PERMANENT,
    // SOLID, IGNORE_GROUND_COLLISIONS, SEETHROUGH, then 0x80 upwards; null when none is named.
    static const char* GetActorFlagName(uint32_t bits);
    void SetActorFlag(uint32_t flag, bool on);

    // ---- Creation, type and lifetime. ----
    // Applies a type to a freshly allocated actor with the initial flags added to the type's.
    void SetActorType(ActorType* new_type, uint32_t initial_flags);
    // Swaps type, AI, behaviours, attributes and render data; null releases everything.
    void ApplyActorType(ActorType* new_type);
    // ApplyActorType and the transform upkeep, for the editor: nothing once the game runs.
    void ReapplyActorType(ActorType* new_type);
    void SetRendererDirty();
    void RefreshRenderer() override;
    void ReleaseStaticCacheEntry();
    ActorAI* GetAI() const { return ai; }
    ActorAIState* GetAIState() const { return ai_state; }

    // ---- The game AI state (framework/ai/ai_state.cpp). A state of another family, or one
    // without the game tag, counts as none. ----
    static bool HasGloomkinAIState(const SOActor* actor);
    // 0 for a null actor or without a game state.
    static int32_t GetActorKind(const SOActor* actor);
    static bool HasStatusEffect(const SOActor* actor, int32_t kind);
    // The game state when it is an attacking state, else null.
    static GloomkinAIState* GetAttackingAIState(const SOActor* actor);
    // The last actor reached through the owner links (the actor itself without owner).
    static SOActor* GetRootOwner(SOActor* actor);

    // ---- Enemy units (framework/ai/unit_ai_state.cpp). ----
    // The AI state of an actor of kind UNIT, else null.
    static UnitAIState* GetUnitAIState(const SOActor* actor);

    // ---- Death. ----
    void StartDying();
    void RefreshPoseNow();
    // Refreshes the display and transform once and marks the ground under the actor for a
    // rebuild (part bit 8): the corpse lies still from now on.
    void SettleCorpse();
    // Thin members other parts call.
    void OnHitPointsChanged() {}
    bool IsStaticGeometry() const { return HasActorFlag(ACTOR_FLAG_STATIC); }
    // Places the actor on the ground once the ground under it is complete: only a STATIC actor
    // whose type's renderer is of the skinned-model kind, with both its initial ground flag and
    // its ground-refresh flag set, that passes the placement test. The initial ground flag is
    // cleared and the type's renderer places it.
    void RefreshGround() override;
    // The stage's step of the actor's life (framework/actors/stage_actor_life.cpp).
    void StepLife(Stage* on, float step_length) override;
    // Whether the ground under the actor is complete: it has no parent, stands in the stage and
    // the terrain chunk holding its cell is ready to build (its own and the touching
    // neighbours' cells are there).
    bool PassesGroundPlacementTest() const;
    // Whether the actor's type asks for ground placement (its renderer draws skinned models).
    bool AsksForGroundPlacement() const;
    bool RequestsUpdates() { return GetThinkInterval() > 0 || state == ACTOR_STATE_BIRTH; }
    bool CallsOnThink() { return GetThinkInterval() > 0; }

    // ---- Awake and sleep. ----
    // Wakes the actor when asleep and keeps it awake at least the seconds from now.
    void KeepAwake(float seconds) override;
    void SetAwake(bool awake);
    void JoinAwakeListIfEligible();
    // Whether the stage's sleep pass may drop the actor now; frame_clock is the stage clock at
    // the latest frame update.
    bool MayFallAsleep(int64_t frame_clock) override;
    bool IsChunkLoaded() const;

    // ---- Motion. ----
    // Throws the actor onto the target on the high arc at that speed.
    vec3_t SetBallisticVelocityTowards(const vec3_t& target, float speed);
    // Seconds since the stage created the actor.
    float GetAge() const;

    // ---- Thinking. ----
    // The AI's think interval; 0 without AI.
    int32_t GetThinkInterval();
    // Whether the step counter is one of this actor's think steps.
    bool IsThinkStep(uint32_t step_counter) override;
    void PrepareFirstThink() override;
    void Think(float dt) override;
    void PrefetchForCommand(int level) const override;
    // Whether the latest stage step crossed the actor's phase-shifted period boundary.
    bool HasIntervalElapsed(float period_seconds) const;

    // ---- Animation tracks (actor_animation.cpp). ----
    ActorAnimationTrack* PlayAnimation(const char* id);
    // delay > 0 queues a "play_animation" command and returns null; a negative delay starts
    // that many seconds in. Relative start is 0..1 of the length.
    ActorAnimationTrack* PlayAnimationWithDelayPlaybackSpeedAndPosition(const char* id, float delay, float speed,
                                                                        float relative_start);
    // Plays the id with delay 0 and speed 1 from the relative position.
    ActorAnimationTrack* SetAnimationToEnd(const char* id, float relative_position);
    void StopAnimation(const char* id);
    void StopAnimationWithFade(const char* id, float seconds);
    void StopAllAnimations();
    // The first track from index 0 that matches, or null. A returned track lives only until
    // the next call that plays, stops or advances animations.
    ActorAnimationTrack* FindPlayingAnimation(const char* id);
    ActorAnimationTrack* FindPlayingAnimationByDefinition(const ActorAnimation* definition);
    ActorAnimationTrack* FindPlayingAnimationByCategory(const char* category);
    ActorAnimationTrack* FindPlayingAnimationWithTag(const char* tag);
    ActorAnimationTrack* GetTopAnimationTrack();
    void UpdateAnimations(float dt);
    void FireAnimationEvent(ActorAnimationTrack* track, const ActorAnimationEvent* event);
    static void InsertAnimationTrack(Array<ActorAnimationTrack>* tracks, int index, ActorAnimationTrack&& track);
    static void RemoveAnimationTrack(Array<ActorAnimationTrack>* tracks, int index);
    // Ends the track at the index and removes it; the end hooks run after it left the array.
    void EndAndRemoveAnimationTrack(int index);
    int FindAnimationTrackIndex(uint32_t serial) const;
    // Every track's controller update, in array order (the visual update).
    void UpdateAnimationControllers(float frame_time);
    // The controllers' application from the base track up (the pose update).
    void ApplyAnimationTracks();
    Model* GetCurrentModel() const;
    SkeletonPose* GetPose() const;

    // ---- Interactions (so_actor_interactions.cpp). ----
    // The actor's own copies of its interactions, owned; instances live in the stage's manager.
    Array<ActorInteraction*> interactions;
    // Sets the interaction's owner to this actor and its type to the actor's, and appends it.
    void AddInteraction(ActorInteraction* interaction);
    // The first interaction with that id, or null.
    ActorInteraction* FindInteraction(const char* id) const;
    void SetInteractionEnabled(const char* id, bool enabled);
    // Performs the interaction of that id for the activator through its instance.
    void InteractWithInteraction(const char* id, SOActor* activator);
    // Cancels the active instances this actor activated / every instance it owns.
    void CancelInteractions();
    void CancelOwnInteractions();
    ActorInteractionInstance* GetActiveInteractionInstance() const;
    bool IsInteracting() const { return GetActiveInteractionInstance() != nullptr; }
    // The stage's manager forgets each interaction, then they are deleted.
    void RemoveAllInteractions();
    // Copies of the type's (or another actor's) interactions, without script machines.
    void CopyInteractionsFrom(const Array<ActorInteraction*>& source, bool from_type);
    // The owner-side triggers: ON_CREATE, ON_GAME_START, ON_COMMAND_WORD, ON_DEATH_START and
    // ON_INTERVAL. Each stops once the actor has been deleted.
    void RunCreateInteractions();
    void RunGameStartInteractions();
    void RunCommandInteractions(Command* command);
    void RunDeathStartInteractions();
    void RunIntervalInteractions();
    // The key values' texts and every interaction's.
    void CollectLocalizedStrings() override;

    // ---- Action queue (actor_action_queue.cpp). ----
    // The queued actions, owned; the first is the current one. Each operation sends the actor
    // a "queue_action" command through the stage's per-frame command list.
    Array<ActorAction*> actions;
    void SetLastQueuedActionAsCurrent();
    void QueueActionMove(const vec3_t& position);
    // Nothing for a null path key value.
    void QueueActionMoveAlongPath(const KeyValue* path);
    // A move to the bone's point and a turn to its heading; nothing without target or bone.
    void QueueActionMoveToBone(SOActor* target, const char* bone_id);
    // A move to the first reachable of 17 points at the distance around the target (the
    // straight one when none is), then a turn facing the target.
    void QueueActionMoveToDistanceFromActor(SOActor* target, float distance);
    void QueueActionTurn(float angle, float turn_speed_multiplier);
    void QueueActionTurnTowardsPosition(float x, float y, float turn_speed_multiplier);
    void QueueActionSnapToBone(SOActor* target, const char* bone_id);
    void QueueActionPlayAnimation(const char* id, bool wait);
    void QueueActionPlayAnimationWithParameters(const char* id, bool wait, float speed, float relative_start,
                                                float relative_wait_end);
    void QueueActionStopAnimation(const char* id, bool wait);
    void QueueActionPlayAnimationWithTransition(const char* id, const char* transition_id, bool wait);
    void QueueActionStopAnimationWithTransition(const char* id, const char* transition_id, bool wait);
    void QueueActionWait(float seconds);
    void QueueActionWaitForCommandWord(const char* command_word, const char* string_value);
    void QueueActionWaitForScript(const char* script);
    void QueueActionRunScript(const char* script);
    void QueueActionSendCommandWord(SOActor* target, const char* command_word, const char* string_value);
    void QueueActionSendCommand(SOActor* target, const Command* command, float delay);
    void QueueActionSetSolid(bool solid);
    void QueueActionSetVisible(bool visible);
    void QueueActionAnimateCamera(const char* script);
    void QueueActionClearQueue(SOActor* target);
    // From the end while the last action is clearable; a non-clearable one stops it.
    void ClearActionQueue();
    // Every action and its sub-actions, clearable or not (the actor leaves the stage).
    void DeleteAllActions();
    // A path on the actor's roadmap whose spline is clear of actors at the actor's radius.
    bool IsPointReachable(const vec3_t& point);
    // "queue_action" appends its action; any other command goes to the current action.
    void HandleActionQueueCommand(Command* command);
    // Performs the current action, and the next ones as the current one finishes.
    void UpdateActionQueue(float frame_time);

    // ---- Props (so_actor_props.cpp). ----
    // A prop actor of the type on the bone, taken from the pool; null (with a console
    // message) for a duplicate id or an unknown bone, and null for a type without AI or
    // renderer or an empty id. An exhausted pool gives a record without actor.
    ActorProp* AddPropWithId(const char* id, const char* bone_name, ActorType* prop_type, const char* handle_bone_name);
    ActorProp* GetProp(int index) const;
    ActorProp* GetPropWithId(const char* id) const;
    // Returns the prop actor (its own props and children first) to the pool and drops the record.
    void RemovePropWithId(const char* id);
    void RemoveAllProps();
    // Takes the record out and deletes it; false when it is not in the list.
    bool RemoveProp(ActorProp* prop);
    void AddTypeProps();
    // Switches the render model; a model whose skeleton does not match the current one (one
    // without, or another bone count) is refused with a warning. References stay balanced.
    void SwitchModel(Model* model);
    // Switches a MESH collider to the named model; nothing for a missing or invalid model.
    void SwitchColliderModel(const char* model_name);
    // Releases the switched collider model's reference (deallocation).
    void ReleaseSwitchedColliderModel();
    // Queues every DECAL child, the ground decal included, for deletion, last first.
    void DeleteAllDecals();
    // The type's ground decal as a ground-following child: when one exists its unfinished
    // creation is finished (not when the argument is true); otherwise one is made.
    void EnsureGroundDecal(bool finalise_existing_only);

    // ---- Local particle systems (so_actor_particles.cpp). ----
    // The system for the bone and orientation flag, made (placed on the bone) on first request.
    ParticleSystem* GetLocalParticleSystem(int32_t bone_index, bool ignore_bone_orientation);
    // Every local system placed on its bone, then advanced by dt.
    void UpdateLocalParticleSystems(float dt);
    void DrawLocalParticleSystems(StageRenderer* renderer);
    // Every local system handed back to the manager; the list is emptied.
    void ReleaseLocalParticleSystems();
    // The effect in the stage's particle system at the actor's stage position, turned by its
    // angle and owned by it (status-effect visuals); nothing without effect, stage or system.
    void SpawnEffectAtActor(ParticleEffect* effect);

    // ---- Key values with the type as fallback (so_actor_queries.cpp). ----
    // The actor's own value, else the type's custom value, else the default; a value of
    // another kind does not count (no conversion).
    bool GetKeyValueBoolean(const char* key, bool default_value) const;
    int32_t GetKeyValueInteger(const char* key, int32_t default_value) const;
    float GetKeyValueFloat(const char* key, float default_value) const;
    String GetKeyValueString(const char* key, const char* default_value) const;
    // Whether a command with the word (or equal to the command) waits in the stage's queue
    // of this step for this actor.
    bool HasPendingCommandWord(uint16_t word) const;
    bool HasPendingCommand(const Command* command) const;

    // ---- Bones, world space (so_actor_queries.cpp). ----
    // The bone's index in the pose; -1 without a pose.
    int32_t FindBoneIndex(const char* name) const;
    // Bone transforms fall back to virtual bones and then to the world matrix.
    void GetBoneTransformByIndex(int32_t index, float* out) const;
    void GetBoneTransform(const char* name, float* out) const;
    vec3_t GetBonePosition(const char* name) const;
    vec3_t GetBoneWorldPositionByIndex(int32_t index) const;
    vec3_t TransformPointByBone(const char* name, const vec3_t& point) const;
    bool HasBone(const char* name) const;
    // The "vbone_<name>" transform of the actor's key values, then of the type's; the world
    // matrix when neither has one.
    void GetVirtualBoneTransform(const char* name, float* out) const;

    // ---- Static render cache queries. ----
    bool IsStaticCacheCandidate() const;
    bool CanBeStaticallyCached() const;
    bool IsShadowAreaLoaded() const;
    void TryBakeShadow();

    // ---- Movement on roadmaps (so_actor_movement.cpp). ----
    // A path on the roadmap the type's "roadmap" key names ("walk16" without it).
    bool FindPath(const vec3_t& target, Array<vec3_t>* path, float cost_bound);
    // The type's move acceleration; a UNIT's times its AI state's speed factor.
    float GetMoveAcceleration();
    // The first playing track of the category (and the props' ones) switch to the animation
    // id; without such a track the id is played.
    void SwitchAnimationOfCategory(const char* category, const char* id);
    // The first behaviour with exactly that name; -1 for a null name or none.
    int32_t FindBehaviorIndex(const char* name) const;
    // The type's "damager_thing_size", else its "size", else 0, times the stage scale.
    float GetDamagerThingSize() const override;
    // Where a dash from the actor's position ends: options bit 0 uses the facing direction.
    // False (target = start) when it cannot advance, except a player's with "force_dash".
    bool FindDashTarget(vec3_t* start, vec3_t* target, int32_t options);
    // ---- End of movement on roadmaps. ----

    // ---- Bounds. ----
    void UpdateColliderBounds();

    // ---- The physics' view (PhysicsActor). ----
    const ColliderModel* GetTypeCollider() const override;

    // ---- StageObject operations. ----
    String GetDescription() const override;
    String GetDebugDescription() const override;
    String GetDebugInfo(bool keep_newlines) const override;
    void Reset() override;
    void Release() override;
    bool IsSaved() const override;
    void CopyFrom(const StageObject* other) override;
    void DrawRenderables(StageRenderer* renderer) override;
    void UpdateVisuals(StageRenderer* renderer, float frame_time) override;
    void OnTransformChanged() override;
    void UpdateBounds() override;
    void OnFinalizeCreation() override;
    void OnGameStart() override;
    void OnGameEnd() override;
    void OnChunkChanged(int32_t previous_chunk_index) override;
    void HandleCommand(Command* command) override;
    void ClearInfoRecord(StageObjectInfoRecord* record) override;
    // A prop is not filed in its chunk's lists.
    bool IsListedInChunk() const override;
    // The actor type's file or display name contains the text, or the text asks for "missing"
    // and the type is the stand-in for a missing one.
    bool MatchesKindSearchText(const char* text) const override;
    // The pose pass before drawing.
    void UpdatePose();
    // The stage's game start for every actor, before OnGameStart.
    void OnStageStartGame() override;

    // ---- StageActor operations. ----
    bool GetShadowBonePosition(vec3_t* position) const override;
    const Model* GetPickModel() const override { return model_renderable.model; }
    bool ChildrenToldOfTransform() const override;
    const ActorAnimation* FindTypeAnimation(const char* id) const override;
    bool CanRemoveAfterDeath() override;
    void OnRemoveDeadActor() override;
    void OnDeathFinished() override;
    void OnDeathAnimationDone() override;
    void OnDealDamage(DamageInfo* damage) override;
    void OnTakeDamage(DamageInfo* damage) override;

    // ---- Fields. ----
    // What the step's passes read of every awake actor on every step (its think, its commands,
    // its life and its visuals) comes first, after the interaction and action lists, so that
    // each pass finds it on a few lines instead of one line a field.
    ActorAI* ai = nullptr;
    ActorAIState* ai_state = nullptr;  // created and deleted by the AI
    // The render data: the model renderers' instance of the type's model (the model
    // renderable's), none for the other renderers.
    ModelInstance* render_instance = nullptr;
    int64_t awake_until = -10000;  // stage ms; signed and wide so sentinels compare soundly
    // The actor's phases, made from its persistent id and the phase seed when its type is set:
    // the same on every thread and in every run of a seed, whatever else draws meanwhile.
    float random_phase = 0.0f;
    uint32_t think_phase = 0;
    // The seed the actors' phases are made from (the game sets it at each stage's
    // load, from the stage's seed).
    static void SetPhaseSeed(uint32_t seed);
    Array<ActorProp*> props;  // owned records
    // The playing animations, bottom first; the storage halves when a quarter is in use.
    Array<ActorAnimationTrack> animation_tracks;
    // The pose of a skinned model, owned; drawn through the render instance.
    SkeletonPose* animation_pose = nullptr;
    ActorIntent intent;
    Array<ActorParticleSystem> local_particle_systems;
    bool lights_dirty = true;
    // Raised when a controller changed the render scale; the stage's next update takes it.
    bool animation_pending_update = false;
    bool renderer_dirty = true;
    uint32_t next_track_serial = 0;
    float state_key = 0.0f;
    // The rest, read by fewer passes or on fewer steps; the unit's aggro test reads the latest
    // damage's time on every think.
    DamageInfo last_damage;
    int64_t death_time = 0;
    StageObjectHandle damage_redirect;
    float render_scale = 0.0f;
    float render_offset[3] = {0, 0, 0};
    float model_offset_matrix[16] = {};
    bool has_model_offset = false;
    dr_bitmap_t* bitmap_sequence_a = nullptr;
    dr_bitmap_t* bitmap_sequence_b = nullptr;
    ActorVisualBounds visual_bounds;
    bool shadow_bake_pending = false;
    bool shadow_baked = false;
    bool renderer_bake_flag = false;  // the renderer record's bake flag
    int32_t shadow_bone = -1;
    void* static_cache_entry = nullptr;
    int32_t static_cache_index = -1;
    // The scriptable AI's allocation hook waits for the stage to register the actor, which gives
    // the actor the handle the script is told (set and cleared by that AI).
    bool allocation_script_pending = false;
    float angular_velocity[3] = {0, 0, 0};
    // The stage position once creation was finished; fired objects measure their flight from it.
    float creation_position[3] = {0, 0, 0};
    Model* switched_collider_model = nullptr;  // a switched collider model other than the type's; referenced
    // The death mode set by "death_slide_body_underground" and when it started.
    uint16_t death_mode = 0;
    int64_t death_mode_time = 0;
    // Set by the stage once the sinking body's top passed below the ground.
    bool death_slide_done = false;

    // ---- Combat state the status effects drive. ----
    bool stunned = false;  // a PREVENT_ACTION effect holds the actor
    // The actor's current movement speed and the speed it steers towards; a stun zeroes both.
    float move_speed = 0.0f;
    float move_speed_target = 0.0f;
    float height = 0.0f;  // the actor's height in units; overhead icons sit above twice it

    // ---- Actor drawing (framework/render/actors): the model renderable, the cookie shadow
    // quad and the baked static shadow mesh. The shadow's dirty flag is shadow_bake_pending. ----
    ActorModelRenderable model_renderable;
    dr_batch_vertex_t shadow_quad[4] = {};
    bool shadow_visible = false;
    MeshBuffer static_shadow_mesh;
    ModelSurfaceMaterial* static_shadow_material = nullptr;  // the stage renderer's
    bool static_shadow_retry = false;  // a ground cell the bake needed was not loaded
    // ---- Ground placement (RefreshGround). ----
    // The actor waits for its first placement on complete ground.
    bool initial_ground = false;
    // Set by the renderer's placement: the ground height and normal under the actor (up is -z).
    bool ground_placed = false;
    float ground_height = 0.0f;
    float ground_normal[3] = {0.0f, 0.0f, -1.0f};
    // Frames the stage renderer has seen the actor in; the first one refreshes its renderer.
    int32_t visible_frames = 0;
    // The sprite unit's step cycle, 0..1: its renderer advances it with the horizontal speed.
    float walk_phase = 0.0f;
    // A wall's visibility, 1 = fully visible: the game's wall culler fades the walls that hide
    // what the players must see, and the wall renderers draw with it as their alpha.
    float wall_cull_alpha = 1.0f;
    // The wall a destroyed-wall cap belongs to (set by the wall AI).
    StageObjectHandle wall_link;
    // The actor whose loot or death brought this one (set by the game's loot throws); weak.
    StageObjectHandle spawner;
    // The unit sprite's facing, -1 or +1, kept between frames.
    int8_t sprite_facing = 1;

private:
    // Deletes the actor's clones among the attributes' behaviours (the stateless ones are the
    // type's) and empties the list.
    void ReleaseBehaviors();
    // Deletes the AI when the actor owns it.
    void ReleaseAI();
    void CreateRenderData();
    void ReleaseRenderData();
    // The stage clock as a signed 64-bit number; 0 without a stage.
    int64_t Now() const;
};

// The actor type's think time in nanoseconds this frame, by the type's list index (the frame
// counters' OnThink table).
int64_t GetActorTypeThinkNanoseconds(int type_index);
void ResetActorTypeThinkNanoseconds();

// The stage's gravity vector; (0, 0, 2520) without a stage.
vec3_t GetStageGravity(const Stage* stage);

// Kills the actor through the stage (Stage::KillActor); nothing without a stage.
void KillActor(Stage* stage, SOActor* actor);

// ---- Movement on roadmaps (so_actor_movement.cpp). ----
class MersenneTwister;
struct RoutePoint2;

// What the movement helpers ask of the layers above. An empty slot gives the answer noted. The
// AI fills its two slots at start-up (InstallAIServices, framework/ai/ai_services.h).
struct ActorMovementServices {
    // The AI's shared generator; none: the movement helpers' own generator.
    MersenneTwister* (*ai_random_generator)() = nullptr;
    // A unit's speed multiplier, times its aggro speed multiplier while it is aggroed; none: 1.
    float (*unit_speed_factor)(SOActor* unit) = nullptr;
    // The player's move direction from the input (x, y, 0); none: (0, 0, 0).
    vec3_t (*player_move_direction)(SOActor* player) = nullptr;
    // The game setting DASH_RANGE; none: 90.
    float (*dash_range)() = nullptr;
};
ActorMovementServices& GetActorMovementServices();

// The route cache the actor's AI state holds, null when it has none. The AI state's code
// registers the lookup as it is loaded (framework/ai/ai_state.cpp), so it answers wherever
// game AI states exist; without a lookup no actor has a route cache.
class RouteCache;
typedef RouteCache* (*ActorRouteCacheLookup)(const SOActor* actor);
void SetActorRouteCacheLookup(ActorRouteCacheLookup lookup);
RouteCache* GetActorRouteCache(const SOActor* actor);

// A path on the named roadmap of the actor's stage; false with an empty path when none.
bool FindPathOnRoadmap(const char* roadmap, SOActor* actor, const vec3_t& target, Array<vec3_t>* path,
                       float cost_bound);
// length / interval when the animation is longer than the interval, else 1.
float GetAnimationSpeedToFit(const ActorAnimation* animation, float interval);
// The dash search along a direction among the candidate actors; target = start when it fails.
bool FindDashDestination(SOActor* actor, const vec3_t& direction, const Array<SOActor*>& candidates,
                         const vec3_t& start, vec3_t* target);
// Outside the stage, above the ground, or overlapping a candidate that is no player (the
// blocking flag set when that one carries STOP_DASH).
bool IsDashPositionBlocked(Stage* stage, const vec3_t& point, const Array<SOActor*>& candidates, float radius,
                           bool* blocking);
// A free, reachable landing in the cells around the straight target; false when none.
bool FindDashLandingNearTarget(SOActor* actor, const vec3_t& direction, const Array<SOActor*>& candidates,
                               vec3_t* landing);
// The (x, y) of every node the actor AI state's route cache reached, shuffled with GameplayRand().
void GetShuffledRouteCacheNodesFromActorAIState(SOActor* actor, Array<RoutePoint2>* nodes);
// Appends count points within 20 of the route cache's nodes (spread apart), or of the actor
// once the nodes run out.
void GetRandomPointsNearRouteCacheNodes(SOActor* actor, int count, Array<vec3_t>* points);
// Appends count points within 20 of the actor, drawn as above once the nodes run out; for an
// actor without a route cache (a player), so nothing asks for one.
void GetRandomPointsAroundActor(SOActor* actor, int count, Array<vec3_t>* points);
// ---- End of movement on roadmaps. ----
