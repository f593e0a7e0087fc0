#include "game/items/hat_function.h"

#include <cmath>
#include <cstring>

#include "engine/core/mersenne_twister.h"
#include "engine/core/service_messages.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "game/items/item_function.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/affix_trigger_event.h"
#include "game/modules/combat_random.h"
#include "game/modules/player_data_base.h"

namespace {

// Handles of the live hat functions; a handle is never given twice in a process.
struct HatHandleEntry {
    uint64_t handle;
    HatFunction* function;
};

// Lives as long as the process: the game's screens are static objects whose items (and their
// hat functions) may be destroyed at exit after a static list here would have been.
Array<HatHandleEntry>& HatHandles() {
    static Array<HatHandleEntry>* entries = new Array<HatHandleEntry>();
    return *entries;
}

uint64_t NewHatHandle() {
    static uint64_t next = 1;
    return next++;
}

Array<HatFunction*>& Prototypes() {
    static Array<HatFunction*> prototypes;
    return prototypes;
}

float CombatRoll() { return DRI_UnitFloatFromOutput(GetCombatRandomGenerator().Next()); }

// Tilt spins 20 + 10u each, then the turn spin 2 + 8u.
void DrawSpins(SOActor* skull) {
    skull->angular_velocity[0] = 20.0f + 10.0f * CombatRoll();
    skull->angular_velocity[1] = 20.0f + 10.0f * CombatRoll();
    skull->angular_velocity[2] = 2.0f + 8.0f * CombatRoll();
}

void StopSkull(SOActor* skull) {
    for (int i = 0; i < 3; i++) skull->linear_velocity[i] = skull->angular_velocity[i] = 0.0f;
}

}  // namespace

SkullHatState* GetSkullHatState(const SOActor* skull) {
    if (SOActor::GetActorKind(skull) != ACTOR_KIND_THROWN_SKULL) return nullptr;
    return dynamic_cast<SkullHatState*>(skull->GetAIState());
}

void SetSkullBeacon(SkullHatState* state, SOActor* skull) {
    if (state) state->beacon = true;
    if (skull) skull->PlayAnimation("beacon");
}

HatFunction::HatFunction() : handle(NewHatHandle()) { HatHandles().Add(HatHandleEntry{handle, this}); }

HatFunction::HatFunction(const HatFunction& other)
    : owner(other.owner),
      target_point(other.target_point),
      recalled(other.recalled),
      max_hits(other.max_hits),
      id(other.id),
      handle(NewHatHandle()) {
    HatHandles().Add(HatHandleEntry{handle, this});
}

HatFunction::~HatFunction() {
    Array<HatHandleEntry>& entries = HatHandles();
    for (int i = 0; i < entries.Count(); i++) {
        if (entries[i].function != this) continue;
        entries.RemoveAt(i);
        break;
    }
}

HatFunction* HatFunction::FromHandle(uint64_t handle) {
    if (handle == 0) return nullptr;
    for (const HatHandleEntry& entry : HatHandles()) {
        if (entry.handle == handle) return entry.function;
    }
    return nullptr;
}

void HatFunction::ForgetSkulls() {
    handle = NewHatHandle();
    for (HatHandleEntry& entry : HatHandles()) {
        if (entry.function == this) entry.handle = handle;
    }
}

void HatFunction::OnThrown(SOActor* thrower, SOActor* skull) {
    GiveInitialSpin(thrower, skull);
    recalled = false;
}

bool HatFunction::CanHit(SOActor* skull, SOActor* other) {
    if (!other) return false;
    const int32_t kind = SOActor::GetActorKind(other);
    if (kind == ACTOR_KIND_PLAYER || kind == ACTOR_KIND_PROJECTILE) return false;
    const SkullHatState* state = GetSkullHatState(skull);
    if (kind == ACTOR_KIND_UNIT && state && state->enemy_hits + state->other_hits > 0) {
        return !other->HasActorFlag(ACTOR_FLAG_STATIC);
    }
    return true;
}

void HatFunction::OnHit(SOActor* skull, HatContact* contact) {
    if (!skull || !contact || HasReachedMaxHits(skull)) return;
    SOActor* root = SOActor::GetRootOwner(skull);
    if (owner && contact->other && root && root != skull && SOActor::GetActorKind(contact->other) == ACTOR_KIND_UNIT) {
        const float* at = skull->transform.position;
        // The owner's SKULL_HIT_ENEMY affixes: the player attacks, its skull deals.
        owner->TriggerAttackAffixesForTarget(root, contact->other, vec3_t{at[0], at[1], at[2]});
    }
    const float* v = skull->linear_velocity;
    Rebound(skull, vec3_t{v[0], v[1], v[2]});
}

void HatFunction::OnGroundHit(SOActor* skull) {
    SkullHatState* state = GetSkullHatState(skull);
    if (!state) return;
    if (state->bounces > 3) {
        StopSkull(skull);
        skull->SetActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY, false);
        SetSkullBeacon(state, skull);
        return;
    }
    for (float& spin : skull->angular_velocity) spin *= 0.5f;
    skull->linear_velocity[0] *= 0.5f;
    skull->linear_velocity[1] *= 0.5f;
    skull->linear_velocity[2] = static_cast<float>(state->bounces * 150 - 450) * 0.5f;
}

bool HatFunction::HasReachedMaxHits(const SOActor* skull) const {
    const SkullHatState* state = GetSkullHatState(skull);
    return !state || state->enemy_hits + state->other_hits >= max_hits;
}

void HatFunction::GiveInitialSpin(SOActor*, SOActor* skull) {
    if (!skull) return;
    const vec3_t forward = skull->transform.GetXAxis();
    const float speed = skull->attributes.max_move_speed;
    skull->linear_velocity[0] = forward.x * speed;
    skull->linear_velocity[1] = forward.y * speed;
    skull->linear_velocity[2] = forward.z * speed;
    DrawSpins(skull);
}

void HatFunction::Rebound(SOActor* skull, const vec3_t& velocity) {
    if (!skull) return;
    skull->SetActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY, true);
    const float length = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    // A skull that stands still has no way back to rebound along: it only goes up.
    skull->linear_velocity[0] = length > 0.0f ? -180.0f * velocity.x / length : 0.0f;
    skull->linear_velocity[1] = length > 0.0f ? -180.0f * velocity.y / length : 0.0f;
    skull->linear_velocity[2] = -162.0f;
    skull->attributes.friction = 0.25f;
    const float* spin = skull->angular_velocity;
    if (spin[0] == 0.0f && spin[1] == 0.0f && spin[2] == 0.0f) DrawSpins(skull);
    for (float& s : skull->angular_velocity) s *= -0.5f;
}

void HatFunction::TriggerSkullHitAnything(SOActor* skull, SOActor* other) {
    if (!skull) return;
    SOActor* root = SOActor::GetRootOwner(skull);
    PlayerDataBase* data = root && root != skull ? FindActorPlayerData(root) : nullptr;
    if (!data) return;
    AffixTriggerEvent event;
    event.kind = TRIGGER_SKULL_HIT_ANYTHING;
    event.actor = root;
    event.alternative_dealer = skull;
    if (other) event.targets.Add(other);
    const float* at = skull->transform.position;
    event.position = vec3_t{at[0], at[1], at[2]};
    data->TriggerAffixes(event);
}

void HatFunction::LobToTarget(SOActor* thrower, SOActor* skull) {
    if (!skull) return;
    SOActor* from = thrower ? thrower : skull;
    const float* at = skull->transform.position;
    if (target_point.x == 0.0f && target_point.y == 0.0f && target_point.z == 0.0f) {
        const vec3_t forward = from->transform.GetXAxis();
        target_point = vec3_t{at[0] + forward.x * 200.0f, at[1] + forward.y * 200.0f, at[2] + forward.z * 200.0f};
    }
    const float dx = target_point.x - from->transform.position[0];
    const float dy = target_point.y - from->transform.position[1];
    const float distance = std::sqrt(dx * dx + dy * dy);
    const float speed = distance > 200.0f ? distance - 200.0f + 600.0f : 600.0f;
    skull->SetBallisticVelocityTowards(target_point, speed);
    target_point = vec3_t{0, 0, 0};
    for (float& spin : skull->angular_velocity) spin = -(2.0f + 8.0f * CombatRoll());
}

void HatFunctionManager::Init() {
    Clear();
    RegisterHatFunctionKinds();
}

bool HatFunctionManager::Register(const char* id, Factory factory) {
    if (!id || !*id || !factory) return false;
    for (const HatFunction* prototype : Prototypes()) {
        if (std::strcmp(prototype->id.c_str(), id) == 0) return false;
    }
    HatFunction* prototype = factory();
    if (!prototype) return false;
    prototype->id = id;
    Prototypes().Add(prototype);
    return true;
}

HatFunction* HatFunctionManager::Get(const char* id) {
    Array<HatFunction*>& prototypes = Prototypes();
    for (const HatFunction* prototype : prototypes) {
        if (id && std::strcmp(prototype->id.c_str(), id) == 0) return prototype->Clone();
    }
    SERVICE_POPUP(1, "No hat function found with id %s. Add to HatFunctionManager::Init()", id ? id : "(null)");
    return prototypes.Count() > 0 ? prototypes[0]->Clone() : nullptr;
}

int32_t HatFunctionManager::Count() { return Prototypes().Count(); }

const HatFunction* HatFunctionManager::GetPrototype(int32_t index) {
    const Array<HatFunction*>& prototypes = Prototypes();
    return index >= 0 && index < prototypes.Count() ? prototypes[index] : nullptr;
}

void HatFunctionManager::Clear() {
    Array<HatFunction*>& prototypes = Prototypes();
    for (HatFunction* prototype : prototypes) delete prototype;
    prototypes.Clear();
}
