#include "game/ai/ai_behavior_explosives.h"

#include <cstring>

#include "engine/data/command_words.h"
#include "engine/data/key_value.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/damager_thing.h"
#include "framework/services/damage_types.h"
#include "framework/stage/stage.h"
#include "game/ai/blast_stand_ins.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/items/damage_rules.h"
#include "game/modules/gloomkin_game.h"

namespace {

const float kDefaultFuseLength = 2.0f;
// Proximity arming waits until the actor is this old, so a barrel spawned beside a player
// does not go off at once.
const float kProximityMinimumAge = 1.0f;

SOActor* AsActor(dr_stage_object_t* object) {
    StageObject* stage_object = static_cast<StageObject*>(object);
    return stage_object && stage_object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(stage_object) : nullptr;
}

bool IsInStage(const SOActor* actor) { return actor->stage && actor->serial != 0; }

}  // namespace

AIBehaviorExplode::AIBehaviorExplode()
    : AIBehaviorBase("Explode", AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f, 0, 0, {}, {}) {}

void AIBehaviorExplode::OnGameStart(SOActor* actor) {
    AIBehaviorBase::OnGameStart(actor);
    if (!actor) return;
    const float fuse = actor->GetKeyValueFloat("behavior_explode_fuse_length", kDefaultFuseLength);
    burn_rate = actor->attributes.max_hit_points / fuse;
    const ActorType* type = actor->actor_type;
    if (!type) return;
    const KeyValueStore& keys = type->custom_key_values;
    range = keys.GetKeyValueFloat("behavior_explode_range", 100.0f);
    damage = keys.GetKeyValueFloat("behavior_explode_damage", 100.0f);
    const int found = FindDamageType(keys.GetKeyValueString("behavior_explode_damage_type", "FIRE"));
    damage_type = found < 0 ? 0 : found;
    proximity_trigger = keys.GetKeyValueFloat("behavior_explode_player_proximity_trigger", -1.0f);
}

void AIBehaviorExplode::Arm(SOActor* actor) {
    armed = true;
    GloomkinGame::Instance().attack_telegraphs.AddExplosionRing(actor, range);
    actor->PlayAnimation("about_to_explode");
}

void AIBehaviorExplode::Think(SOActor* actor, float frame_time) {
    hit_this_frame = false;
    if (!actor) return;
    if (!armed && proximity_trigger > 0.0f && actor->GetAge() > kProximityMinimumAge) {
        const vec3_t position = UnitPosition(actor);
        const PlayerManager& players = GloomkinGame::Instance().players;
        // The first controllable player within the trigger's reach arms it; the distance is asked
        // first, so that only a player near enough is tested for control.
        for (int i = 0; i < players.count; i++) {
            SOActor* player = players.GetPlayer(i);
            if (!player) continue;
            if (UnitPlanarDistanceSquared(UnitPosition(player), position) <= proximity_trigger * proximity_trigger &&
                players.IsControllablePlayer(player)) {
                Arm(actor);
                break;
            }
        }
    }
    if (!armed || !IsInStage(actor) || !(actor->attributes.hit_points > 0.0f)) return;
    actor->attributes.hit_points -= frame_time * burn_rate;
    // A burning barrel's bar, once it shows one, follows the lost hit points.
    GloomkinGame::Instance().enemy_bars.NotifyChange(actor, 0.0f, 0, false);
    if (actor->attributes.hit_points > 0.0f) return;
    if (SOActor::GetActorKind(actor) == ACTOR_KIND_UNIT) DamageRules::OnUnitKilled(actor);
    actor->StopAllAnimations();
    actor->stage->KillActor(actor);
}

void AIBehaviorExplode::OnCommand(SOActor* actor, Command* command) {
    const char* word = command ? GetCommandWordName(command->command_word) : nullptr;
    if (!actor || !word || !CommandWordNameIs(word, "explode")) return;
    if (command->float_value > 0.0f) burn_rate = actor->attributes.max_hit_points / command->float_value;
    Arm(actor);
}

void AIBehaviorExplode::OnTakeDamage(DamageInfo* info) {
    if (!info || !(info->amount > 0.0f)) return;
    SOActor* actor = AsActor(info->target.Get());
    if (!actor) return;
    if (!armed) Arm(actor);
    if (actor->attributes.hit_points < actor->attributes.max_hit_points && !hit_this_frame) return;
    const int32_t dealer_kind = SOActor::GetActorKind(SOActor::GetRootOwner(AsActor(info->dealer.Get())));
    if (dealer_kind != ACTOR_KIND_PLAYER && dealer_kind != ACTOR_KIND_UNIT) return;
    info->amount = 1.0f;
    hit_this_frame = true;
}

void AIBehaviorExplode::OnDeathStart(SOActor* actor) {
    if (!actor) return;
    Array<int32_t> kinds;
    for (int32_t kind : {ACTOR_KIND_PLAYER, ACTOR_KIND_UNIT, ACTOR_KIND_BREAKABLE, ACTOR_KIND_EXPLOSIVE}) kinds.Add(kind);
    // The barrel itself, its owner and its root owner are spared.
    StageObject* owner = static_cast<StageObject*>(actor->owner.Get());
    SOActor* owner_actor = owner && owner->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(owner) : nullptr;
    DamagerThingManager::DamageActorsInCircle(actor, UnitPosition(actor), kinds, damage_type, range, damage,
                                              owner_actor);
}
