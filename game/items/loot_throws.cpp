// Loot throws: the direction with its random spread and the power of a throw out of a source,
// the queued spawns of coins and bloodstones released one after another during the stage
// update, and actors dropped at once.
#include <cmath>
#include <cstdlib>

#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/gameplay_random.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/items/loot_module.h"

namespace {

const float kTwoPi = 6.28318530717958647692f;
// A stage position below this height lies under the ground plane (up is negative z).
const float kBelowGroundZ = 1.0f;
const float kCellSize = 60.0f;
// Spread (tangent) of a throw, and of one back toward solid ground.
const float kSpread = 0.3f;
const float kSpreadToGround = 0.1f;
const float kPowerPerUnit = 0.011f;
const float kMinAimedPower = 0.5f;
const float kMaxAimedPower = 1.5f;
const float kShortThrowPower = 0.05f;
const float kBallisticSpeed = 1000.0f;

// The play generator's uniform value, GameplayRand() / 2147483647.
float SystemUnit() { return static_cast<float>(GameplayRand()) / 2147483647.0f; }

vec3_t PositionOf(const SOActor* actor) {
    const float* p = actor->transform.stage_position;
    return vec3_t{p[0], p[1], p[2]};
}

bool HasGroundTile(const StageCell* cell) { return cell && cell->tile_type; }

StageCell* CellUnder(const SOActor* actor) {
    if (!actor->stage) return nullptr;
    const vec3_t p = PositionOf(actor);
    return actor->stage->GetCellAtPosition(p.x, p.y);
}

// The nearest cell with a ground tile when the cell under the actor has none; null when it has
// one, or when none is near.
StageCell* GroundCellToReturnTo(const SOActor* actor) {
    StageCell* cell = CellUnder(actor);
    if (!cell || HasGroundTile(cell)) return nullptr;
    return actor->stage->FindNearestCellWithGroundTile(cell);
}

float DistanceXY(const vec3_t& a, float x, float y) { return std::hypot(x - a.x, y - a.y); }

float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

void Normalise(float d[2]) {
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    if (length <= 0.0f) return;
    d[0] /= length;
    d[1] /= length;
}

const KeyValueStore* TypeValues(const SOActor* actor) {
    return actor->actor_type ? &actor->actor_type->custom_key_values : nullptr;
}

vec3_t ThrowImpulse(const float direction[2], float power) {
    return vec3_t{direction[0] * 200.0f * power, direction[1] * 200.0f * power, -540.0f * power};
}

}  // namespace

void GloomkinModuleLoot::SetSpawner(SOActor* actor, SOActor* spawner) {
    if (actor) actor->spawner.Set(spawner);
}

SOActor* GloomkinModuleLoot::GetSpawner(const SOActor* actor) { return actor ? GetActor(actor->spawner) : nullptr; }

void GloomkinModuleLoot::QueueThrow(SOActor* source, SOActor* target, ActorType* actor_type, float delay) {
    if (!source || !source->stage) return;
    PendingLootThrow record;
    record.stage = source->stage;
    record.delay = delay;
    record.actor_type = actor_type;
    record.position = PositionOf(source);
    record.spawner.Set(source);
    if (record.position.z > kBelowGroundZ) {
        // Below the ground plane: the loot appears on the nearest ground instead of flying.
        StageCell* cell = source->stage->GetCellAtPosition(record.position.x, record.position.y);
        if (!HasGroundTile(cell)) cell = source->stage->FindNearestCellWithGroundTile(cell);
        const float angle = Roll() * kTwoPi;
        const float radius = Roll() * 0.3f;
        // With no ground cell near, the loot appears at the source itself.
        if (cell) {
            record.position = vec3_t{cell->centre[0] + std::cos(angle) * radius * kCellSize,
                                     cell->centre[1] + std::sin(angle) * radius * kCellSize, cell->GetCentreHeight()};
        }
    } else {
        GetThrowDirection(source, target, record.direction);
        record.power = GetThrowPower(source, target);
        record.position.z = -source->height;
    }
    pending_throws.Add(record);
}

void GloomkinModuleLoot::UpdatePendingThrows(float seconds) {
    for (int i = pending_throws.Count() - 1; i >= 0; i--) {
        // A release may start actor hooks that change the list.
        if (i >= pending_throws.Count()) continue;
        pending_throws[i].delay -= seconds;
        if (pending_throws[i].delay <= 0.0f) ReleasePendingThrow(i);
    }
}

void GloomkinModuleLoot::ReleasePendingThrow(int index) {
    if (index < 0 || index >= pending_throws.Count()) return;
    // Taken out first: creating the actor runs hooks that may queue further throws.
    const PendingLootThrow record = pending_throws[index];
    pending_throws.RemoveAt(index);
    if (!record.stage) return;
    SOActor* actor = record.stage->CreateActor(record.actor_type, record.position, 0.0f);
    if (!actor) return;
    SetSpawner(actor, GetActor(record.spawner));
    if (record.direction[0] != 0.0f || record.direction[1] != 0.0f) {
        actor->AddLinearVelocityImpulse(ThrowImpulse(record.direction, record.power));
    }
}

void GloomkinModuleLoot::GetThrowDirection(SOActor* source, SOActor* target, float out[2]) {
    out[0] = out[1] = 0.0f;
    if (!source) return;
    const vec3_t from = PositionOf(source);
    const StageCell* ground = GroundCellToReturnTo(source);
    const KeyValueStore* values = TypeValues(source);
    float d[2];
    float spread = kSpread;
    if (values && values->GetKeyValueBoolean("throw_forward", false)) {
        const vec3_t axis = source->transform.GetXAxis();
        d[0] = axis.x;
        d[1] = axis.y;
    } else if (ground) {
        d[0] = ground->centre[0] - from.x;
        d[1] = ground->centre[1] - from.y;
        spread = kSpreadToGround;
    } else if (target && target != source) {
        const vec3_t to = PositionOf(target);
        d[0] = to.x - from.x;
        d[1] = to.y - from.y;
    } else {
        const float angle = kTwoPi * SystemUnit();
        d[0] = std::cos(angle);
        d[1] = std::sin(angle);
    }
    Normalise(d);
    const float tangent = SystemUnit() * 2.0f * spread - spread;
    out[0] = d[0] - d[1] * tangent;
    out[1] = d[1] + d[0] * tangent;
    Normalise(out);
}

float GloomkinModuleLoot::GetThrowPower(SOActor* source, SOActor* target) {
    if (source && SOActor::GetActorKind(source) == ACTOR_KIND_UNIT) {
        const vec3_t from = PositionOf(source);
        const StageCell* cell = CellUnder(source);
        if (cell && !HasGroundTile(cell)) {
            if (const StageCell* ground = GroundCellToReturnTo(source)) {
                return Clamp(DistanceXY(from, ground->centre[0], ground->centre[1]) * kPowerPerUnit, kMinAimedPower,
                             kMaxAimedPower);
            }
        } else if (cell && cell->tile_type->tags.ContainsTag(kShortThrowTag)) {
            return kShortThrowPower;
        } else if (!cell && target) {
            const vec3_t to = PositionOf(target);
            return Clamp(DistanceXY(from, to.x, to.y) * kPowerPerUnit, kMinAimedPower, kMaxAimedPower);
        }
    }
    const KeyValueStore* values = source ? TypeValues(source) : nullptr;
    const float power = values ? values->GetKeyValueFloat("throw_power", 1.0f) : 1.0f;
    return power * (0.9f + 0.2f * SystemUnit());
}

void GloomkinModuleLoot::ThrowActor(SOActor* actor, SOActor* source, SOActor* target) {
    if (!actor || !source) return;
    float direction[2];
    GetThrowDirection(source, target, direction);
    if (std::fabs(direction[0]) < 1e-6f && std::fabs(direction[1]) < 1e-6f) return;
    actor->AddLinearVelocityImpulse(ThrowImpulse(direction, GetThrowPower(source, nullptr)));
}

void GloomkinModuleLoot::DropActors(ActorType* actor_type, SOActor* source, SOActor* target, int32_t count) {
    if (!source || !source->stage) return;
    for (int32_t i = 0; i < count; i++) {
        SOActor* actor = source->stage->CreateActor(actor_type, PositionOf(source), 0.0f);
        if (!actor) continue;
        SetSpawner(actor, source);
        if (HasGroundTile(CellUnder(source)) || !target) {
            ThrowActor(actor, source, target);
        } else {
            // Off the ground with a target: the actor flies onto the target.
            actor->SetBallisticVelocityTowards(PositionOf(target), kBallisticSpeed);
        }
    }
}

void GloomkinModuleLoot::DiscardPendingThrows(Stage* stage) {
    for (int i = pending_throws.Count() - 1; i >= 0; i--) {
        if (pending_throws[i].stage == stage) pending_throws.RemoveAt(i);
    }
}
