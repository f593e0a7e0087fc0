#include "game/ai/actor_ai_thrown_skull.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/data/command_words.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/collider_model.h"
#include "framework/physics/physics_implementation.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/stage.h"
#include "game/ai/actor_ai_player.h"

namespace {

SOActor* ActorOf(dr_stage_object_t* object) {
    StageObject* stage_object = static_cast<StageObject*>(object);
    return stage_object && stage_object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(stage_object) : nullptr;
}

bool IsLiving(const SOActor* actor) {
    return actor && actor->stage && actor->serial != 0 && actor->attributes.hit_points > 0.0f;
}

bool HasTag(const SOActor* actor, const char* tag) {
    return actor->tags.ContainsTag(tag) || (actor->actor_type && actor->actor_type->tags.ContainsTag(tag));
}

// A raised rising bridge blocks the way with a collider model of its own.
const char* const kRisingBridgeBlockedModel = "models/terrain-undervault-rising-bridge-collider-blocked.model";

// The segment (stage space) against the static actor's collider model in the actor's own
// space; a rising bridge tagged DOOR_OPEN is tested against its blocked collider model.
bool SegmentHitsStaticModel(const SOActor* other, const vec3_t& from, const vec3_t& to) {
    const float* world = other->transform.world_matrix;
    const float* inverse = other->transform.GetInverseWorldMatrix();
    if (HasTag(other, "RISING_BRIDGE") && HasTag(other, "DOOR_OPEN")) {
        Model* model = ModelManager::GetModel(kRisingBridgeBlockedModel);
        if (!model) return false;
        ColliderModel blocked;
        blocked.type = ColliderModel::TYPE_MESH;
        blocked.model = model;
        const bool hit = blocked.IntersectSegmentWorld(nullptr, nullptr, from, to, world, inverse);
        blocked.model = nullptr;
        ModelManager::ReleaseModel(model);
        return hit;
    }
    const ColliderModel* collider = other->collider_bounds.collider
                                        ? other->collider_bounds.collider
                                        : (other->actor_type ? &other->actor_type->collider : nullptr);
    return collider && collider->IntersectSegmentWorld(nullptr, nullptr, from, to, world, inverse);
}

// A cell whose ground tile has a ground model to stand on (holes and water draw none).
}  // namespace

SkullAIState* GetSkullAIState(const SOActor* actor) {
    if (SOActor::GetActorKind(actor) != ACTOR_KIND_THROWN_SKULL) return nullptr;
    return dynamic_cast<SkullAIState*>(actor->ai_state);
}

void ActorAIThrownSkull::OnAllocateActor(SOActor* actor) {
    delete actor->ai_state;
    actor->ai_state = new SkullAIState();
    actor->KeepAwake(99999.0f);
}

void ActorAIThrownSkull::OnDeallocateActor(SOActor* actor) {
    delete actor->ai_state;
    actor->ai_state = nullptr;
}

bool ActorAIThrownSkull::CanCollideWith(SOActor* actor, SOActor* other) {
    HatFunction* hat = GetHatFunction();
    return hat && hat->CanHit(actor, other);
}

void ActorAIThrownSkull::OnCommand(SOActor* actor, Command* command) {
    if (!IsCommandWord(command, "set_skull_projectile_values")) return;
    // Only the native handle field names the hat function; scripts and the text and binary
    // forms of commands never carry it, and a handle of no live hat function names none.
    hat_function = HatFunction::FromHandle(command->reserved) ? command->reserved : 0;
    SkullAIState* state = GetSkullAIState(actor);
    if (!state) return;
    const KeyValueStore* values = command->parameters;
    state->item_level = values ? values->GetKeyValueInteger("item_level", 1) : 1;
    state->damage = values ? values->GetKeyValueFloat("damage", 0.0f) : 0.0f;
    state->knockback = values ? values->GetKeyValueFloat("knockback", 0.0f) : 0.0f;
    state->stagger = values ? values->GetKeyValueFloat("stagger", 0.0f) : 0.0f;
}

void ActorAIThrownSkull::OnThink(SOActor* actor, ActorIntent* intent, float dt) {
    if (!actor || !intent) return;
    intent->direction[0] = intent->direction[1] = 0.0f;
    for (int i = 0; i < 3; i++) actor->transform.angles[i] += actor->angular_velocity[i] * dt;
    // Fallen far below the ground: it stops there.
    if (actor->transform.position[2] > 100000.0f) {
        actor->SetActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY, false);
        for (float& v : actor->linear_velocity) v = 0.0f;
    }
    HatFunction* hat = GetHatFunction();
    SkullAIState* state = GetSkullAIState(actor);
    if (!hat || !state) return;
    hat->Update(actor, dt);
    // The hat function may have been deleted by what it did this frame.
    hat = GetHatFunction();
    if (!hat) return;
    if (state->beacon) {
        state->beacon_level += hat->recalled ? -3.0f * dt : dt;
        state->beacon_level = std::max(0.0f, std::min(1.0f, state->beacon_level));
        Roll(actor);
        SOActor* owner = ActorOf(actor->owner.Get());
        if (!IsLiving(owner) || IsPlayersLevelEnding()) {
            actor->StopAnimationWithFade("beacon", 0.1f);
        } else if (!actor->FindPlayingAnimation("beacon")) {
            actor->PlayAnimation("beacon");
        }
    } else {
        state->beacon_level = 0.0f;
    }
    TestLanding(actor);
}

void ActorAIThrownSkull::Roll(SOActor* actor) {
    SOActor* owner = ActorOf(actor->owner.Get());
    if (!IsLiving(owner)) {
        for (float& v : actor->linear_velocity) v = 0.0f;
        return;
    }
    PlayerData* data = GetPlayerDataOf(owner);
    const float roll = data ? data->stat_modifiers.GetKeyValueFloat("skull_roll", 0.0f) : 0.0f;
    if (roll < 0.000001f) return;
    const float dx = owner->transform.position[0] - actor->transform.position[0];
    const float dy = owner->transform.position[1] - actor->transform.position[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f)) return;
    actor->linear_velocity[0] = roll * dx / length;
    actor->linear_velocity[1] = roll * dy / length;
    actor->linear_velocity[2] = 0.0f;
}

void ActorAIThrownSkull::TestLanding(SOActor* actor) {
    const float x = actor->transform.position[0];
    const float y = actor->transform.position[1];
    const float z = actor->transform.position[2];
    const float sphere = actor->collider_bounds.bounding_radius;
    if (!(z < 10.0f) || !(z >= -0.9f * sphere) || !(actor->linear_velocity[2] > 0.0f)) return;
    Stage* stage = actor->stage;
    if (!stage) return;
    const vec3_t point = {x, y, 0.0f};
    if (!(stage->GetGroundZAtPosition(vec3_t{x, y, z}, 10000.0f) < 10.0f)) return;
    const vec3_t down = {0.0f, 0.0f, -1.0f};
    if (!CellHasGround(stage->GetCellAtPosition(x, y))) {
        OnGroundContact(actor, down);
        return;
    }
    // Static models under the skull (bridges, platforms) count as ground too: a segment from
    // z = -25 to z = 5 through the point, in each one's own space, against its collider model.
    const vec3_t from = {x, y, -25.0f}, to = {x, y, 5.0f};
    for (int i = 0; i < stage->GetNumActors(); i++) {
        SOActor* other = stage->GetActorByIndex(i);
        if (!other || other == actor || !other->HasActorFlag(ACTOR_FLAG_STATIC)) continue;
        if (other->HasActorFlag(ACTOR_FLAG_FRIEND_OR_FOE)) continue;
        const float dx = point.x - other->bounds[0], dy = point.y - other->bounds[1], dz = point.z - other->bounds[2];
        const float reach = other->bounds[3] + 5.0f;
        if (dx * dx + dy * dy + dz * dz > reach * reach) continue;
        if (SegmentHitsStaticModel(other, from, to)) {
            OnGroundContact(actor, down);
            return;
        }
    }
}

void ActorAIThrownSkull::OnCollision(SOActor* actor, PhysicsContact* contact) {
    if (!actor || !contact) return;
    SkullAIState* state = GetSkullAIState(actor);
    if (!state) return;
    SOActor* struck = contact->actor == actor ? contact->other : contact->actor;
    const int32_t kind = SOActor::GetActorKind(struck);
    if (kind == ACTOR_KIND_COLLECTIBLE || kind == ACTOR_KIND_BREAKABLE || (struck && HasTag(struck, "WATERPLANE"))) {
        contact->block = false;
    }
    if (HatFunction* hat = GetHatFunction()) {
        if (hat->recalled) {
            contact->block = false;
            return;
        }
        if (!contact->block) return;
        HatContact hit;
        hit.other = struck;
        hit.velocity = vec3_t{actor->linear_velocity[0], actor->linear_velocity[1], actor->linear_velocity[2]};
        hit.normal[0] = contact->contact_normal[0];
        hit.normal[1] = contact->contact_normal[1];
        hat->OnHit(actor, &hit);
        contact->block = hit.counts_as_hit;
        if (!contact->block) return;
        // The hat function may have been deleted by what its contact did.
        hat = GetHatFunction();
        if (hat && !hat->HasReachedMaxHits(actor)) hat->TriggerSkullHitAnything(actor, struck);
    } else if (!contact->block) {
        return;
    }
    if (kind == ACTOR_KIND_UNIT) state->enemy_hits++;
    else state->other_hits++;
    // A flying skull passes through what it counted.
    if (!state->beacon) contact->block = false;
}

void ActorAIThrownSkull::OnGroundContact(SOActor* actor, const vec3_t&) {
    SkullAIState* state = GetSkullAIState(actor);
    if (!state || state->beacon) return;
    HatFunction* hat = GetHatFunction();
    if (hat && !hat->recalled && !hat->HasReachedMaxHits(actor)) hat->TriggerSkullHitAnything(actor, nullptr);
    if (actor->linear_velocity[2] > 25.0f) actor->PlayAnimation("hit_ground");
    // The hat function may have been deleted by what the trigger did.
    if ((hat = GetHatFunction())) hat->OnGroundHit(actor);
    state->bounces++;
}

void ActorAIThrownSkull::TurnTowardsIntent(SOActor* actor, ActorIntent* intent, float) {
    if (HatFunction* hat = GetHatFunction()) hat->UpdateFacing(actor, intent);
}
