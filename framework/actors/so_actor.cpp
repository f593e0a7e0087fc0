// The actor's own operations: type application, allocation and deallocation, creation and
// game start, commands, death start, awake and sleep, thinking, motion, bounds and debug text.
// Where the stage object base names an operation differently: the base's UpdateTransform is
// the actor's world-matrix recomputation, and the base's OnTransformChanged is the actor's
// transform upkeep (matrices, children, render data, bounds, chunk).
#include "framework/actors/so_actor.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/clamped_int.h"
#include "engine/core/dr_api.h"
#include "engine/core/geometry.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/actor_type_cache.h"
#include "framework/actors/actor_ai.h"
#include "framework/actors/ai_behavior.h"
#include "framework/actors/stage_marker_actor_source.h"
#include "framework/physics/physics_implementation.h"
#include "framework/actors/actor_renderer.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/factories.h"
#include "framework/services/frame_counters.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/chunks/terrain_chunk.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"

namespace {

// The stage's object pools build their actors as this kind, and markers ask the stage's own
// actor source about them; both registered before any stage exists.
[[maybe_unused]] const bool kActorKindRegistered =
    (RegisterStageObjectKind(SO_TYPE_ACTOR, StageObjectKindOf<SOActor>()),
     SOMarker::SetStageActorSource(GetStageMarkerActorSource()), true);

CobaltfernDelegate* ActiveDelegate() { return FrameworkServices::Instance().GetActiveDelegate(); }

// The first set bit's name is looked for in this order.
const uint32_t kFlagNameOrder[] = {
    ACTOR_FLAG_PROJECTILE, ACTOR_FLAG_STATIC, ACTOR_FLAG_FRIEND_OR_FOE, ACTOR_FLAG_PERMANENT,
    ACTOR_FLAG_SOLID, ACTOR_FLAG_IGNORE_GROUND_COLLISIONS, ACTOR_FLAG_SEETHROUGH,
};

int BitIndex(uint32_t bit) {
    int index = 0;
    while (bit > 1) {
        bit >>= 1;
        index++;
    }
    return index;
}

bool TypeIsUsable(const ActorType* type) {
    return type && type->ai && type->renderer && !type->file_name.IsEmpty();
}

}  // namespace

int64_t GetActorTypeThinkNanoseconds(int type_index) {
    const Array<int64_t>& times = GetFrameCounters().on_think_ns;
    return type_index >= 0 && type_index < times.Count() ? times[type_index] : 0;
}

void ResetActorTypeThinkNanoseconds() {
    Array<int64_t>& times = GetFrameCounters().on_think_ns;
    for (int i = 0; i < times.Count(); i++) times[i] = 0;
}

vec3_t GetStageGravity(const Stage* stage) { return stage ? stage->gravity : vec3_t{0.0f, 0.0f, 2520.0f}; }

void KillActor(Stage* stage, SOActor* actor) {
    if (stage) stage->KillActor(actor);
}

// ---- Construction. ----

SOActor::SOActor() {
    type = SO_TYPE_ACTOR;
    animation_tracks.shrink = true;
    actions.shrink = true;
}

// Types, AI and behaviours were let go by Release; an actor still in use when the pools are
// torn down only forgets them (the type may be gone already), so nothing shared is freed twice.
SOActor::~SOActor() {
    for (ActorInteraction* interaction : interactions) delete interaction;
    interactions.Clear();
    DeleteAllActions();
    attributes.behaviors.Clear();
    animation_tracks.Clear();
    ReleaseRenderData();
}

// ---- Flags. ----

uint32_t SOActor::ActorFlagsFromString(const char* text) { return ::ActorFlagsFromString(text); }

String SOActor::ActorFlagsToString(uint32_t flags) {
    char text[640];
    ::ActorFlagsToString(flags, text, sizeof text);
    return String(text);
}

const char* SOActor::GetActorFlagName(uint32_t bits) {
    for (uint32_t bit : kFlagNameOrder) {
        if (bits & bit) return GetActorFlagBitName(BitIndex(bit));
    }
    for (int index = 7; index < 30; index++) {
        if (bits & (1u << index)) {
            if (const char* name = GetActorFlagBitName(index)) return name;
        }
    }
    return nullptr;
}

void SOActor::SetActorFlag(uint32_t flag, bool on) {
    attributes.actor_flags = on ? (attributes.actor_flags | flag) : (attributes.actor_flags & ~flag);
}

// ---- Time. ----

int64_t SOActor::Now() const { return stage ? static_cast<int64_t>(stage->GetTimeMilliseconds()) : 0; }

float SOActor::GetAge() const {
    return static_cast<float>(Now() - static_cast<int64_t>(creation_time)) * 0.001f;
}

bool SOActor::HasIntervalElapsed(float period_seconds) const {
    return stage && stage->HasIntervalElapsed(period_seconds, period_seconds * random_phase);
}

// ---- Type. ----

void SOActor::ReleaseAI() {
    if (ai && !ai->IsShared()) delete ai;
    ai = nullptr;
}

void SOActor::ReleaseBehaviors() {
    for (AIBehavior* behavior : attributes.behaviors) {
        if (behavior && !behavior->IsStateless()) delete behavior;
    }
    attributes.behaviors.Clear();
}

namespace {

std::atomic<uint32_t> phase_seed{0x5bd1e995u};

// A well-spread 32-bit value of the seed, the id and the value's index.
uint32_t PhaseMix(uint32_t seed, uint32_t id, uint32_t index) {
    uint64_t z = (static_cast<uint64_t>(seed) << 32 | id) + 0x9e3779b97f4a7c15ull * (index + 1u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

}  // namespace

void SOActor::SetPhaseSeed(uint32_t seed) { phase_seed.store(seed, std::memory_order_relaxed); }

void SOActor::SetActorType(ActorType* new_type, uint32_t initial_flags) {
    SetFlag(SO_FLAG_VISIBLE, true);
    owner.Set(nullptr);
    time_scale = 1.0f;
    transform.scale = new_type ? new_type->attributes.initial_scale : 1.0f;
    transform.UpdateMatrices();
    previous_transform = transform;

    // Three values of the id's mix, not draws of a shared generator: the loading thread sets
    // types while other threads draw.
    const uint32_t seed = phase_seed.load(std::memory_order_relaxed);
    random_phase = static_cast<float>(PhaseMix(seed, puid, 0u) >> 8) / 16777216.0f;
    const uint32_t a = PhaseMix(seed, puid, 1u), b = PhaseMix(seed, puid, 2u);
    think_phase = (b % 65535u) | ((a % 65535u) << 16);

    attributes.actor_flags = 0;
    for (int i = 0; i < 3; i++) linear_velocity[i] = angular_velocity[i] = 0.0f;
    attributes.actor_flags = initial_flags;

    ApplyActorType(new_type);

    if (TypeIsUsable(new_type)) {
        attributes.hit_points = attributes.max_hit_points;
        attributes.target = ActorAttributesHandle();
        attributes.target_angle = transform.GetAngle();
        transform.scale = attributes.initial_scale;
        transform.UpdateMatrices();
        ai->OnAllocateActor(this);
        state = HasActorFlag(ACTOR_FLAG_PERMANENT) ? ACTOR_STATE_ALIVE : ACTOR_STATE_BIRTH;
        state_key = 0.0f;
    }
}

void SOActor::ApplyActorType(ActorType* new_type) {
    RemoveAllInteractions();
    // The old type, its AI and behaviours are let go exactly once.
    if (actor_type) ReleaseRenderData();
    ReleaseAI();
    ReleaseBehaviors();
    if (actor_type) ActorTypeCache::Instance().ReleaseActorType(actor_type);

    actor_type = new_type;
    renderables.Clear();
    // A hook that waited for the stage's registration belonged to the AI just let go.
    allocation_script_pending = false;
    if (!new_type) return;
    ActorTypeCache::Instance().AcquireActorType(new_type);
    if (!TypeIsUsable(new_type)) return;

    if (new_type->copy_key_values_to_actor_on_allocate) key_values.MergeFrom(&new_type->custom_key_values);
    collider_bounds.collider = &new_type->collider;
    collider.collider = &new_type->collider;

    if (new_type->ai->IsShared()) {
        ai = new_type->ai;
    } else {
        ai = new_type->ai->Clone();
        ai->OnCloned();
    }

    const uint32_t flags_before = attributes.actor_flags;
    attributes.CopyFrom(new_type->attributes, false);
    attributes.actor_flags |= flags_before;

    tags = new_type->tags;
    bitmap_sequence_a = new_type->initial_bitmap_a;
    bitmap_sequence_b = new_type->initial_bitmap_b;
    render_scale = new_type->render_scale;
    for (int i = 0; i < 3; i++) render_offset[i] = new_type->render_offset[i];
    const float s = render_scale;
    if (std::fabs(s - 1.0f) >= 1e-6f || render_offset[0] != 0.0f || render_offset[1] != 0.0f ||
        render_offset[2] != 0.0f) {
        const float matrix[16] = {s, 0, 0, render_offset[0], 0, s, 0, render_offset[1],
                                  0, 0, s, render_offset[2], 0, 0, 0, 1};
        memcpy(model_offset_matrix, matrix, sizeof matrix);
        has_model_offset = true;
    } else {
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        memcpy(model_offset_matrix, identity, sizeof identity);
        has_model_offset = false;
    }

    shadow_bake_pending = true;
    shadow_baked = false;
    renderer_bake_flag = true;

    for (AIBehavior* behavior : new_type->attributes.behaviors) {
        if (!behavior) continue;
        if (behavior->IsStateless()) {
            attributes.behaviors.Add(behavior);
        } else {
            AIBehavior* copy = behavior->Clone();
            copy->OnCloned();
            attributes.behaviors.Add(copy);
        }
    }

    CreateRenderData();
    shadow_bone = new_type->shadow_bone_id.IsEmpty() ? -1 : FindBoneIndex(new_type->shadow_bone_id.c_str());

    RemoveAllProps();
    ai->AddTypeProps(this);
    // The type's renderables draw with the actor; its interactions are copied.
    renderables.Clear();
    for (StageObjectRenderable* renderable : new_type->renderables) renderables.Add(renderable);
    CopyInteractionsFrom(new_type->interactions, true);
}

void SOActor::ReapplyActorType(ActorType* new_type) {
    if (stage && stage->initialised && stage->game_started) return;
    ApplyActorType(new_type);
    OnTransformChanged();
}

// ---- Render data: the model renderable, bound by the type's renderer. ----

void SOActor::CreateRenderData() {
    ReleaseRenderData();
    if (!actor_type || !actor_type->renderer) return;
    actor_type->renderer->AttachActor(this);
    if (model_renderable.model) {
        render_instance = &model_renderable.instance;
        animation_pose = model_renderable.pose;
    }
}

void SOActor::ReleaseRenderData() {
    if (render_instance == &model_renderable.instance) {
        if (animation_pose == model_renderable.pose) animation_pose = nullptr;
        render_instance = nullptr;
    }
    model_renderable.Clear();
    delete render_instance;
    render_instance = nullptr;
    delete animation_pose;
    animation_pose = nullptr;
    static_shadow_mesh.Clear();
    static_shadow_material = nullptr;
    static_shadow_retry = false;
    shadow_visible = false;
    terrain_shadow = false;
    lights_dirty = true;
}

void SOActor::SetRendererDirty() {
    renderer_dirty = true;
    for (ActorProp* prop : props) {
        if (prop->actor) prop->actor->SetRendererDirty();
    }
}

void SOActor::RefreshRenderer() {
    OnTransformChanged();
    SetRendererDirty();
    UpdatePose();
    renderer_dirty = true;
    shadow_bake_pending = true;
    if (actor_type && actor_type->renderer) {
        actor_type->renderer->UpdateRenderBounds(this);
        actor_type->renderer->ApplyMaterialOverrides(this);
    }
    for (ActorProp* prop : props) {
        if (prop->actor) prop->actor->RefreshRenderer();
    }
}

void SOActor::ReleaseStaticCacheEntry() {
    // A chunk's terrain bakes the models of its static actors (its static render cache); an
    // actor that may be in that bake and moves, dies or is deleted marks the chunk for a new one.
    if (HasActorFlag(ACTOR_FLAG_STATIC) && actor_type && actor_type->allow_static_caching && stage) {
        if (StageChunk* chunk = GetChunk()) chunk->MarkDirty(CHUNK_DIRTY_TERRAIN);
    }
    static_cache_entry = nullptr;
    static_cache_index = -1;
}

// ---- Pool life. ----

void SOActor::Reset() {
    StageObject::Reset();
    actor_type = nullptr;
    ai = nullptr;
    allocation_script_pending = false;
    // The attributes (actor flags, hit points, ...) of the actor the slot held last go too: an
    // actor taken without a type starts from the defaults.
    ReleaseBehaviors();
    attributes.Reset();
    renderer_dirty = true;
    static_cache_entry = nullptr;
    static_cache_index = -1;
    visual_bounds = ActorVisualBounds();
    renderer_bake_flag = false;
    think_count = 0;
    intent.Clear();
    standing_on.Set(nullptr);
    on_ground = false;
    standing_on_material = nullptr;
    // A slot that last held a dying actor hands out a newborn one.
    state = ACTOR_STATE_BIRTH;
    state_key = 0.0f;
    death_time = 0;
    death_mode = 0;
    death_mode_time = 0;
    death_slide_done = false;
    awake_index = -1;
    awake_until = -10000;
    last_damage.Reset();
    stunned = false;
    move_speed = move_speed_target = 0.0f;
    collider_bounds = ColliderBounds();
    collider.Reset();
    // The drawing state of a fresh actor.
    shadow_visible = false;
    terrain_shadow = false;
    static_shadow_retry = false;
    merged_into_terrain = false;
    depth_terrain_chunk = depth_terrain_index = -1;
    ground_refresh_pending = initial_ground = ground_placed = false;
    ground_height = 0.0f;
    ground_normal[0] = ground_normal[1] = 0.0f;
    ground_normal[2] = -1.0f;
    lights_dirty = true;
    visible_frames = 0;
    walk_phase = 0.0f;
    wall_cull_alpha = 1.0f;
    sprite_facing = 1;
}

void SOActor::Release() {
    serial = 0;
    StageObject::Release();
    if (ai) ai->OnDeallocateActor(this);
    ai_state = nullptr;
    DeleteAllActions();
    intent.Clear();
    debug_message = "";
    RemoveAllProps();
    ReleaseSwitchedColliderModel();
    // The tracks go without end hooks: the actor leaves the stage.
    animation_tracks.Clear();
    ReleaseRenderData();
    damage_redirect.Set(nullptr);
    spawner.Set(nullptr);
    ReleaseLocalParticleSystems();
    collider.Free();
    ApplyActorType(nullptr);
}

bool SOActor::IsSaved() const {
    return HasFlag(SO_FLAG_SAVED) && serial != 0 && attributes.hit_points > 0.0f && HasActorFlag(ACTOR_FLAG_PERMANENT);
}

void SOActor::CopyFrom(const StageObject* other_object) {
    StageObject::CopyFrom(other_object);
    if (!other_object || other_object->type != SO_TYPE_ACTOR) return;
    const SOActor* other = static_cast<const SOActor*>(other_object);
    if (other->actor_type == actor_type) {
        attributes.actor_flags = other->attributes.actor_flags;
    } else {
        // The old AI lets go of its per-actor data; SetActorType then exchanges type, AI and
        // behaviours once, deleting an own AI clone.
        if (ai) ai->OnDeallocateActor(this);
        ai_state = nullptr;
        RemoveAllProps();
        SetActorType(other->actor_type, other->attributes.actor_flags);
    }
    tags = other->tags;
    StageObjectTransform* parent_link = transform.parent_transform;
    transform = other->transform;
    transform.parent_transform = parent_link;
    state = other->state;
    state_key = other->state_key;
    RemoveAllInteractions();
    CopyInteractionsFrom(other->interactions, false);
}

// ---- Creation and game. ----

void SOActor::OnFinalizeCreation() {
    // The stage registers an actor just before this: its handle is usable from here on.
    if (ai) ai->OnActorRegistered(this);
    if (serial == 0) return;
    previous_transform = transform;
    SetAwake(GetThinkInterval() > 0 || state == ACTOR_STATE_BIRTH);
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnActorSpawned(this);
    if (serial == 0) return;
    UpdateColliderBounds();
    UpdateTransform();
    for (int i = 0; i < 3; i++) creation_position[i] = transform.stage_position[i];
    UpdateBounds();
    // The renderer's refresh once the render bounds are known (material overrides).
    if (actor_type && actor_type->renderer) actor_type->renderer->RefreshActor(this);
    if (actor_type) {
        for (int i = 0; i < actor_type->animations.Count(); i++) {
            const ActorAnimation* animation = actor_type->animations[i];
            if (!animation->play_on_create) continue;
            const String id = animation->id;
            PlayAnimationWithDelayPlaybackSpeedAndPosition(id.c_str(), animation->play_on_create_delay, 1.0f, 0.0f);
            if (serial == 0 || !actor_type) return;
        }
    }
    EnsureGroundDecal(false);
    if (serial == 0) return;
    RunCreateInteractions();
}

void SOActor::OnGameStart() {
    JoinAwakeListIfEligible();
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnActorGameStart(this);
    if (serial == 0) return;
    if (ai) ai->OnGameStart(this);
    if (serial == 0) return;
    renderer_dirty = true;
    if (actor_type && actor_type->renderer) {
        actor_type->renderer->ApplyMaterialOverrides(this);
        actor_type->renderer->OnGameStart(this);
    }
    RunGameStartInteractions();
    if (serial == 0) return;
    UpdatePose();
    for (ActorProp* prop : props) {
        if (prop->actor && !prop->actor->HasFlag(SO_FLAG_GAME_STARTED)) prop->actor->OnGameStart();
    }
    SetFlag(SO_FLAG_GAME_STARTED, true);
}

void SOActor::OnGameEnd() {
    if (ai) ai->OnGameEnd(this);
}

void SOActor::OnStageStartGame() {
    if (ai) ai->OnStageStartGame(this);
}

// ---- Commands and forwarded calls. ----

void SOActor::HandleCommand(Command* command) {
    if (CobaltfernDelegate* delegate = ActiveDelegate()) {
        if (delegate->ProcessActorCommand(this, command)) return;
    }
    if (serial == 0) return;
    HandleActionQueueCommand(command);
    RunCommandInteractions(command);
    if (serial == 0) return;
    if (ai) ai->OnCommand(this, command);
    if (serial == 0) return;
    if (HasActorFlag(ACTOR_FLAG_SEND_COMMANDS_TO_PROPS)) {
        for (int i = 0; i < props.Count() && serial != 0; i++) {
            if (props[i]->actor) props[i]->actor->HandleCommand(command);
        }
    }
}

void SOActor::ClearInfoRecord(StageObjectInfoRecord* record) {
    if (ai) ai->ForwardStageObjectCall(record, nullptr);
    for (ActorProp* prop : props) {
        if (prop->actor) prop->actor->ClearInfoRecord(record);
    }
}

SOActor* GetActor(const StageObjectHandle& handle) { return GetStageObjectOfKind<SOActor>(handle, SO_TYPE_ACTOR); }

bool SOActor::IsListedInChunk() const { return !HasActorFlag(ACTOR_FLAG_PROP); }

bool SOActor::MatchesKindSearchText(const char* text) const {
    const ActorType* actor_type = GetActorType();
    if (!actor_type) return false;
    if (strstr(actor_type->file_name.c_str(), text) || strstr(actor_type->display_name.c_str(), text)) return true;
    return strstr(text, "missing") && strcmp(actor_type->file_name.c_str(), "Missing") == 0;
}

// ---- Death. ----

void SOActor::StartDying() {
    RunDeathStartInteractions();
    death_time = Now();
    intent.direction[0] = intent.direction[1] = intent.direction[2] = 0.0f;
    state = ACTOR_STATE_DYING;
    state_key = 0.0f;
    if (ai) ai->OnDeathStart(this);
    ReleaseStaticCacheEntry();
    if (shadow_baked) {
        if (StageChunk* chunk = GetChunk()) chunk->MarkDirty(8);
    }
}

void SOActor::RefreshPoseNow() {
    UpdatePose();
    OnTransformChanged();
    if (shadow_baked) {
        if (StageChunk* chunk = GetChunk()) chunk->MarkDirty(8);
    }
}

void SOActor::SettleCorpse() {
    RefreshRenderer();
    if (stage) {
        const vec3_t at = {transform.stage_position[0], transform.stage_position[1], transform.stage_position[2]};
        stage->MarkTerrainDirtyAtPosition(at, 8);
    }
}

// ---- Ground placement. ----

bool SOActor::AsksForGroundPlacement() const {
    return actor_type && actor_type->renderer && actor_type->renderer->type == ACTOR_RENDERER_MODEL_SKINNED;
}

bool SOActor::PassesGroundPlacementTest() const {
    const float x = transform.stage_position[0], y = transform.stage_position[1];
    if (!stage || GetParent() || !stage->IsPositionInsideStage(x, y)) return false;
    const StageChunk* chunk = stage->GetChunkAtPosition(x, y);
    if (!chunk || !chunk->cells_ready) return false;
    const int cell_x = static_cast<int>(x / 60.0f), cell_y = static_cast<int>(y / 60.0f);
    const TerrainChunk* terrain = chunk->GetTerrainChunkHoldingCell(cell_x, cell_y);
    return terrain && terrain->IsReadyToBuild();
}

void SOActor::RefreshGround() {
    if (!HasActorFlag(ACTOR_FLAG_STATIC) || !AsksForGroundPlacement()) return;
    if (!initial_ground || !ground_refresh_pending || !PassesGroundPlacementTest()) return;
    initial_ground = false;
    actor_type->renderer->PlaceOnGround(this);
}

// ---- Awake and sleep. ----

bool SOActor::IsChunkLoaded() const {
    const StageChunk* chunk = GetChunk();
    return chunk && chunk->IsLoaded();
}

void SOActor::KeepAwake(float seconds) {
    const int64_t now = Now();
    if (awake_index < 0) {
        if (stage && IsChunkLoaded() && HasFlag(SO_FLAG_ACTIVE) && !HasActorFlag(ACTOR_FLAG_PROP)) {
            stage->AddToAwakeList(this);
        }
        awake_until = now;
        SetFlag(SO_FLAG_AWAKE, true);
    }
    const int64_t until = now + static_cast<int64_t>(seconds * 1000.0f);
    if (until > awake_until) awake_until = until;
}

void SOActor::SetAwake(bool awake) {
    if (awake) {
        if (awake_index >= 0) return;
        if (stage && IsChunkLoaded() && HasFlag(SO_FLAG_ACTIVE) && !HasActorFlag(ACTOR_FLAG_PROP)) {
            stage->AddToAwakeList(this);
        }
        awake_until = Now();
        SetFlag(SO_FLAG_AWAKE, true);
        return;
    }
    if (awake_index < 0) return;
    if (!HasActorFlag(ACTOR_FLAG_PROP) && IsChunkLoaded() && HasFlag(SO_FLAG_ACTIVE) && HasFlag(SO_FLAG_AWAKE)) {
        if (stage) stage->RemoveFromAwakeList(this);
    }
    awake_until = -5000;
    SetFlag(SO_FLAG_AWAKE, false);
}

void SOActor::JoinAwakeListIfEligible() {
    if (!HasFlag(SO_FLAG_AWAKE) || !HasFlag(SO_FLAG_ACTIVE) || awake_index >= 0) return;
    if (HasActorFlag(ACTOR_FLAG_PROP)) return;
    if (stage && (IsGlobal() || IsChunkLoaded())) stage->AddToAwakeList(this);
}

bool SOActor::MayFallAsleep(int64_t frame_clock) {
    if (awake_until >= Now()) return false;
    if (ai && !ai->MayIdle()) return false;
    const int64_t delay = attributes.time_awake_after_leaving_view_ms;
    if (delay < 0 || frame_clock - awake_until <= delay) return false;
    return !(ai && ai->KeepsActive(this));
}

// ---- Motion. ----

vec3_t SOActor::SetBallisticVelocityTowards(const vec3_t& target, float speed) {
    // In double: the high arc's fourth powers lose the landing point in float.
    const vec3_t gravity = GetStageGravity(stage);
    const double g = std::sqrt(static_cast<double>(gravity.x) * gravity.x + static_cast<double>(gravity.y) * gravity.y +
                               static_cast<double>(gravity.z) * gravity.z) *
                     attributes.gravity_multiplier;
    const float* p = transform.stage_position;
    const double v = speed;
    const double dx = static_cast<double>(target.x) - p[0];
    const double dy = static_cast<double>(target.y) - p[1];
    const double d = std::sqrt(dx * dx + dy * dy);
    const double theta = std::atan2(dy, dx);
    const double h = static_cast<double>(target.z) - p[2];
    const double v2 = v * v;
    double k = v2 * v2 - g * (g * d * d - 2.0 * h * v2);
    if (k < 0.0) k = 0.0;
    const double phi = std::atan2(v2 + std::sqrt(k), g * d);
    linear_velocity[0] = static_cast<float>(std::cos(theta) * std::cos(phi) * v);
    linear_velocity[1] = static_cast<float>(std::sin(theta) * std::cos(phi) * v);
    linear_velocity[2] = static_cast<float>(-std::sin(phi) * v);
    return vec3_t{linear_velocity[0], linear_velocity[1], linear_velocity[2]};
}

// ---- Thinking. ----

int32_t SOActor::GetThinkInterval() { return ai ? ai->GetThinkInterval() : 0; }

bool SOActor::IsThinkStep(uint32_t step_counter) {
    const int32_t n = GetThinkInterval();
    if (n <= 0) return false;
    const uint32_t interval = static_cast<uint32_t>(n);
    return step_counter % interval == think_phase % interval;
}

void SOActor::PrepareFirstThink() {
    // The physics finds what the actor starts on: the ground under it, its parent or an actor
    // it stands on; one placed at least a unit above the ground starts in the air.
    standing_on.Set(nullptr);
    if (stage && stage->physics) stage->physics->PlaceActorOnGround(this);
    if (ai) ai->OnFirstThink(this);
}

void SOActor::Think(float dt) {
    think_count++;
    // Within the stage's think pass the think starts at the reading that ended the think before
    // it, when there was one, and hands its own end to the next; a think nested in this one (a
    // prop's) reads its own start.
    Stage* on = stage;
    const bool clock = dr && dr->DR_GetTimeNanoseconds;
    const int64_t handed = on ? on->think_clock_ns : 0;
    if (handed != 0) on->think_clock_ns = -1;
    int64_t started = handed > 0 ? handed : 0;
    if (handed <= 0 && clock) started = dr->DR_GetTimeNanoseconds();
    const float scaled = dt * time_scale;
    if (ai) ai->OnThink(this, &intent, scaled);
    if (actions.Count() > 0 && serial != 0) UpdateActionQueue(scaled);
    for (int i = 0; i < props.Count() && serial != 0; i++) {
        if (props[i]->actor) props[i]->actor->Think(scaled);
    }
    RunIntervalInteractions();
    const int64_t ended = clock ? dr->DR_GetTimeNanoseconds() : 0;
    if (actor_type && actor_type->index >= 0) GetFrameCounters().AddThink(actor_type->index, ended - started);
    if (handed != 0) on->think_clock_ns = ended > 0 ? ended : -1;
}

// ---- Static render cache queries and the shadow. ----

bool SOActor::IsStaticCacheCandidate() const {
    if (!HasActorFlag(ACTOR_FLAG_STATIC) || !actor_type || !actor_type->allow_static_caching) return false;
    if (HasActorFlag(ACTOR_FLAG_DELETE_ACTOR_AFTER_DEATH) && state == ACTOR_STATE_DYING) return false;
    return HasFlag(SO_FLAG_ENABLED) && !HasActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR);
}

bool SOActor::CanBeStaticallyCached() const {
    if (!HasActorFlag(ACTOR_FLAG_STATIC) || !actor_type) return false;
    if (!actor_type->allow_static_caching || !actor_type->cast_shadows) return false;
    if (attributes.hit_points != attributes.max_hit_points) return false;
    return HasFlag(SO_FLAG_ENABLED) && !HasActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR) && !HasActorFlag(ACTOR_FLAG_PROP);
}

bool SOActor::IsShadowAreaLoaded() const {
    if (!actor_type || actor_type->shadow_method != ACTOR_SHADOW_WRAP_ON_SURFACE) return true;
    const dr_bitmap_t* shadow = actor_type->shadow_bitmap;
    if (!shadow || !stage) return false;
    const float a = transform.GetStageAngle();
    const float c = std::cos(a), s = std::sin(a);
    const float cx = transform.stage_position[0] + c * actor_type->shadow_offset_x - s * actor_type->shadow_offset_y;
    const float cy = transform.stage_position[1] + s * actor_type->shadow_offset_x + c * actor_type->shadow_offset_y;
    const float stage_scale = transform.GetStageScale();
    const float w = static_cast<float>(shadow->width) * stage_scale * actor_type->shadow_scale;
    const float h = static_cast<float>(shadow->height) * stage_scale * actor_type->shadow_scale;
    const float half_x = 0.5f * (std::fabs(c * w) + std::fabs(s * h));
    const float half_y = 0.5f * (std::fabs(s * w) + std::fabs(c * h));
    const float cell = static_cast<float>(kStageCellSize);
    // An area that is not finite is never loaded. Cells beyond the stage belong to its edge
    // chunks, so the walk is held to the stage's cells before the conversion.
    if (!std::isfinite(cx - half_x) || !std::isfinite(cx + half_x) || !std::isfinite(cy - half_y) ||
        !std::isfinite(cy + half_y) || stage->width <= 0 || stage->height <= 0) {
        return false;
    }
    const int last_x = stage->width - 1, last_y = stage->height - 1;
    const int x0 = ClampToInt(std::floor((cx - half_x) / cell), 0, last_x);
    const int x1 = ClampToInt(std::floor((cx + half_x) / cell), 0, last_x);
    const int y0 = ClampToInt(std::floor((cy - half_y) / cell), 0, last_y);
    const int y1 = ClampToInt(std::floor((cy + half_y) / cell), 0, last_y);
    for (int y = y0; y <= y1; y++) {
        for (int x = x0; x <= x1; x++) {
            const StageChunk* chunk = stage->GetChunkAtPosition((static_cast<float>(x) + 0.5f) * cell,
                                                                (static_cast<float>(y) + 0.5f) * cell);
            if (!chunk || !chunk->IsLoaded()) return false;
        }
    }
    return true;
}

void SOActor::TryBakeShadow() {
    if (!HasActorFlag(ACTOR_FLAG_STATIC) || !actor_type || !actor_type->allow_static_caching) return;
    if (!shadow_bake_pending || !IsShadowAreaLoaded()) return;
    shadow_bake_pending = false;
    renderer_bake_flag = false;
    if (actor_type->renderer) actor_type->renderer->BakeStaticShadow(this);
}

// ---- Visuals, pose and drawing. ----

void SOActor::UpdateVisuals(StageRenderer* renderer, float frame_time) {
    if (!actor_type) return;
    const int64_t now = Now();
    if (now > awake_until && GetThinkInterval() >= 1) awake_until = now;
    UpdateAnimationControllers(frame_time);
    // The pose this frame is drawn in: the playing clips applied, the matrices and the props. An
    // actor without clips keeps the pose it was given.
    if (animation_tracks.Count() > 0) UpdatePose();
    TryBakeShadow();
    // The renderer's per-frame update: lights when they changed, its animation step, then the
    // renderable.
    if (ActorRenderer* drawer = actor_type->renderer) {
        if (lights_dirty) {
            lights_dirty = false;
            drawer->UpdateLights(this);
        }
        drawer->Animate(this, frame_time);
        drawer->UpdateRenderable(this);
    }
    for (ActorProp* prop : props) {
        if (prop->actor) prop->actor->UpdateVisuals(renderer, frame_time);
    }
    UpdateLocalParticleSystems(frame_time);
}

void SOActor::UpdatePose() {
    if (!actor_type) return;
    ApplyAnimationTracks();
    if (animation_pose && animation_pose->changed) {
        // The drawn pose is brought up to date through its renderable, which marks it done, so
        // that the bounds and the draw after this do not compute it again.
        if (animation_pose == model_renderable.pose) model_renderable.UpdatePoseMatrices();
        else animation_pose->CalculateMatrices(nullptr);
    }
    if (renderer_dirty) {
        if (actor_type->renderer) actor_type->renderer->UpdateRenderBounds(this);
        renderer_dirty = false;
    }
    for (ActorProp* prop : props) prop->UpdateTransform();
}

void SOActor::DrawRenderables(StageRenderer* renderer) {
    StageObject::DrawRenderables(renderer);
    if (HasActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR) && !(stage && stage->stage_editor_open)) return;
    DrawLocalParticleSystems(renderer);
    if (actor_type && actor_type->renderer) actor_type->renderer->Render(this, renderer);
    for (ActorProp* prop : props) {
        if (prop->actor && prop->actor->HasFlag(SO_FLAG_ENABLED)) prop->actor->DrawRenderables(renderer);
    }
}

// ---- Transform and bounds. ----

void SOActor::OnTransformChanged() {
    if (!stage || !stage->initialised || serial == 0) return;
    renderer_dirty = true;
    shadow_bake_pending = true;
    lights_dirty = true;
    UpdateTransform();
    for (StageObject* child : children) child->OnTransformChanged();
    UpdateBounds();
    StageObject* root = GetRoot();
    SetChunk(stage->GetChunkIndexAtPosition(root->transform.stage_position[0], root->transform.stage_position[1]));
    ReleaseStaticCacheEntry();
}

// OnTransformChanged tells the children whenever it gets past its first test; it marks the
// actor's lights and renderer dirty, all a relight marks on an actor without props.
bool SOActor::ChildrenToldOfTransform() const {
    return stage && stage->initialised && serial != 0 && props.Count() == 0 && lights_dirty && renderer_dirty;
}

void SOActor::UpdateColliderBounds() {
    if (!actor_type) return;
    actor_type->collider.GetBounds(&collider_bounds);
    collider_bounds.collider = &actor_type->collider;
    if (HasActorFlag(ACTOR_FLAG_STATIC)) {
        collider_bounds.Transform(transform.world_matrix);
    } else {
        collider_bounds.PlaceAt(transform.stage_position, transform.GetStageScale());
    }
    if (collider.collision_object) {
        ColliderActor placed;
        for (int i = 0; i < 3; i++) {
            placed.stage_position[i] = transform.stage_position[i];
            placed.angles[i] = transform.angles[i];
        }
        placed.scale = transform.GetStageScale();
        placed.has_parent = parent != nullptr;
        memcpy(placed.world_matrix, transform.world_matrix, sizeof placed.world_matrix);
        collider.Update(placed);
    }
}

const ColliderModel* SOActor::GetTypeCollider() const { return actor_type ? &actor_type->collider : nullptr; }

void SOActor::UpdateBounds() {
    if (!actor_type) return;
    UpdateColliderBounds();
    const ColliderBounds& b = collider_bounds;
    for (int i = 0; i < 3; i++) {
        bounds[i] = b.centre[i];
        bounds[4 + i] = b.centre[i] - b.half_extents[i];
        bounds[7 + i] = b.centre[i] + b.half_extents[i];
    }
    bounds[3] = b.bounding_radius;
    // The renderer places the model and gives the visual bounds; they widen the object's box.
    if (actor_type->renderer) actor_type->renderer->UpdateRenderBounds(this);
    for (int i = 0; i < 3; i++) {
        if (visual_bounds.min[i] < bounds[4 + i]) bounds[4 + i] = visual_bounds.min[i];
        if (visual_bounds.max[i] > bounds[7 + i]) bounds[7 + i] = visual_bounds.max[i];
    }
    NoteSpatialFieldsChanged();
}

void SOActor::OnChunkChanged(int32_t previous_chunk_index) {
    if (!HasActorFlag(ACTOR_FLAG_STATIC) || !stage) return;
    if (!shadow_bake_pending && !renderer_bake_flag) return;
    if (previous_chunk_index >= 0) {
        if (StageChunk* old_chunk = stage->GetChunk(previous_chunk_index)) old_chunk->MarkDirty(8);
    }
    if (StageChunk* chunk = GetChunk()) chunk->MarkDirty(8);
}

// ---- Texts. ----

String SOActor::GetDescription() const {
    String text = StageObject::GetDescription();
    text.AppendFormat(" type='%s'", actor_type ? actor_type->file_name.c_str() : "null");
    return text;
}

String SOActor::GetDebugDescription() const {
    String text = StageObject::GetDebugDescription();
    text.AppendFormat(" type='%s'", actor_type ? actor_type->file_name.c_str() : "null");
    return text;
}

String SOActor::GetDebugInfo(bool keep_newlines) const {
    String text = StageObject::GetDebugInfo(true);
    text.AppendFormat("Actor_state=%d:akey=%g\n", state, static_cast<double>(state_key));
    text.AppendFormat("Awake_index=%d\n", awake_index);
    text.AppendFormat("Owner_puid=%d\n", static_cast<int>(owner.puid));
    text.AppendFormat("linear_velocity=(%.2f, %.2f, %.2f)\n", linear_velocity[0], linear_velocity[1], linear_velocity[2]);
    text.AppendFormat("angular_velocity=(%.2f, %.2f, %.2f)\n", angular_velocity[0], angular_velocity[1],
                      angular_velocity[2]);
    text.AppendFormat("num_decals=%d\n", 0);
    text.AppendFormat("Last damage info: %s\n", last_damage.ToString().c_str());
    KeyValueStore* store = attributes.ToKeyValueStore();
    if (store) {
        text.AppendFormat("%s", store->ToDebugString("Attributes").c_str());
        delete store;
    }
    text.Replace(",", ", ");
    if (!keep_newlines) text.Replace("\n", " ");
    return text;
}
