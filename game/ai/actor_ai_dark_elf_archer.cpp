#include "game/ai/actor_ai_dark_elf_archer.h"

#include <cstdlib>

#include "engine/data/command_words.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_behavior_base.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/services/damage_types.h"
#include "framework/stage/gameplay_random.h"
#include "framework/stage/stage.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/ai/unit_stand_ins.h"
#include "game/modules/gloomkin_game.h"

namespace {

// Players hidden behind actors with this flag still count as seen.
const uint32_t kSightFilter = 16;

float Uniform() { return UnitsUniform(UnitsGameRandom()); }

// A timer counted down by the frame time; once below 0 it rests at -1.
void CountDown(float* timer, float frame_time) {
    *timer -= frame_time;
    if (*timer < 0.0f) *timer = -1.0f;
}

}  // namespace

void SetUnitBehaviorGated(ActorAIUnit* ai, SOActor* actor, const char* behavior_name, bool condition) {
    const int index = ActorAIBehavioralBase::FindBehaviorIndex(actor, behavior_name);
    if (index < 0) return;
    const UnitAIState* state = SOActor::GetUnitAIState(actor);
    const int32_t bits = state ? static_cast<int32_t>(state->flags) : 0;
    AIBehaviorBase* behavior = ai->GameBehaviorAt(actor, index);
    const bool allowed = behavior ? behavior->IsAllowed(actor, bits) : true;
    ai->SetBehaviorEnabled(actor, index, condition && allowed);
}

// ---- The archer. ----

ActorAIDarkElfArcher::ActorAIDarkElfArcher() { name = String("DarkElfArcher"); }

String ActorAIDarkElfArcher::GetDescription() const {
    return String("Dark elf archer: shoots from range, breaks off from near players, rests between volleys.");
}

bool ActorAIDarkElfArcher::IsTagged(const SOActor* actor) {
    return actor && actor->tags.ContainsTag("REVENGE_TARGET");
}

void ActorAIDarkElfArcher::StartRest(const SOActor* actor) {
    rest_timer = 2.0f + Uniform();
    evade_cooldown = IsTagged(actor) ? 5.0f : 1.0f;
}

void ActorAIDarkElfArcher::OnTakeDamage(DamageInfo* damage) {
    ActorAIUnit::OnTakeDamage(damage);
    if (!damage) return;
    StageObject* object = static_cast<StageObject*>(damage->target.Get());
    if (!object || object->type != SO_TYPE_ACTOR) return;
    SOActor* actor = static_cast<SOActor*>(object);
    if (damage->amount >= actor->attributes.hit_points || rest_timer > 0.0f) {
        rest_timer = -1.0f;
        evade_cooldown = 2.0f + Uniform();
        scan_delay = IsTagged(actor) ? 0.0f : 3.0f;
    } else if (evade_cooldown <= 0.0f) {
        StartRest(actor);
    }
}

void ActorAIDarkElfArcher::UpdateBehaviorSelection(SOActor* actor, float frame_time) {
    ApplyBehaviorPermissions(actor);
    UnitAIState* state = SOActor::GetUnitAIState(actor);
    // Chasing far players renews the rest every frame, so the archer never shoots on the run.
    if (state && (state->flags & UNIT_STATE_CHASING)) rest_timer = 0.5f + 1.5f * Uniform();

    target_in_range = false;
    Stage* stage = actor->stage;
    if (stage && rest_timer <= frame_time && scan_delay <= 0.0f) {
        const vec3_t position = UnitPosition(actor);
        const float range_squared = actor->attributes.range * actor->attributes.range;
        const bool overridden = UnitPlaysOverrideAnimation(actor);
        const PlayerManager& players = GloomkinGame::Instance().players;
        for (int i = 0; i < players.count; i++) {
            SOActor* player = players.GetControllablePlayer(i);
            if (!player || !stage->HasLineOfSightBetweenActors(actor, player, kSightFilter)) continue;
            const float d = UnitPlanarDistanceSquared(position, UnitPosition(player));
            if (d < range_squared) target_in_range = true;
            if (!overridden && d < evade_distance_squared) {
                if (evade_cooldown <= 0.0f) StartRest(actor);
                break;
            }
        }
    }
    CountDown(&rest_timer, frame_time);
    CountDown(&evade_cooldown, frame_time);
    CountDown(&scan_delay, frame_time);

    const bool shoot = target_in_range && rest_timer <= 0.0f;
    SetGatedBehaviorEnabled(actor, "WanderAround", rest_timer > 0.0f || !target_in_range);
    SetGatedBehaviorEnabled(actor, "AttackRanged", shoot);
    SetGatedBehaviorEnabled(actor, "TurnTowardsAttackTarget", shoot);
    if (state) {
        if (shoot) {
            state->flags |= UNIT_STATE_ATTACKING;
        } else {
            state->flags &= ~UNIT_STATE_ATTACKING;
        }
    }
}

// ---- The miniboss archer. ----

ActorAIMiniBossDarkElfArcher::ActorAIMiniBossDarkElfArcher() { name = String("MinibossDarkElfArcher"); }

String ActorAIMiniBossDarkElfArcher::GetDescription() const {
    return String("Miniboss dark elf archer: an archer that swaps between arrows and ballistic bursts.");
}

void ActorAIMiniBossDarkElfArcher::OnGameStart(SOActor* actor) {
    ActorAIUnit::OnGameStart(actor);
    SetBehaviorEnabledByName(actor, "AttackBallistic", false);
    ApplyWeaponDamage(actor);
}

void ActorAIMiniBossDarkElfArcher::ApplyWeaponDamage(SOActor* actor) const {
    const KeyValueStore* keys = actor->actor_type ? &actor->actor_type->custom_key_values : nullptr;
    const char* damage_key = ballistic_mode ? "damage_ballistic" : "damage_ranged";
    const char* type_key = ballistic_mode ? "damage_type_ballistic" : "damage_type_ranged";
    actor->attributes.damage = keys ? keys->GetKeyValueFloat(damage_key, 1.0f) : 1.0f;
    const char* type_name =
        keys && keys->FindKeyValueString(type_key) ? keys->GetKeyValueString(type_key, "") : nullptr;
    const int id = FindDamageType(type_name);
    actor->attributes.damage_type = id > 0 ? id : 0;
}

void ActorAIMiniBossDarkElfArcher::UpdateBehaviorSelection(SOActor* actor, float frame_time) {
    ActorAIDarkElfArcher::UpdateBehaviorSelection(actor, frame_time);
    weapon_timer -= frame_time;
    // During an override animation the archer's gated switches stand and the swap waits.
    if (UnitPlaysOverrideAnimation(actor)) return;
    const bool resting = rest_timer > 0.0f;
    SetBehaviorEnabledByName(actor, "WanderAround", resting || !target_in_range);
    SetBehaviorEnabledByName(actor, "AttackRanged", !ballistic_mode && target_in_range && !resting);
    SetBehaviorEnabledByName(actor, "TurnTowardsAttackTarget", !ballistic_mode && target_in_range && !resting);
    SetBehaviorEnabledByName(actor, "AttackBallistic", ballistic_mode && !resting);
    if (weapon_timer >= 0.0f) return;
    ballistic_mode = !ballistic_mode;
    if (ballistic_mode) {
        weapon_timer = 0.5f;
        // The ballistic behaviour fires its first burst at once on this word.
        if (actor->stage) actor->stage->SendActorCommandWord(actor, GetCommandWordId("ballistic_attack"));
    } else {
        weapon_timer = 3.0f + 2.0f * static_cast<float>(GameplayRand()) / 2147483647.0f;
    }
    ApplyWeaponDamage(actor);
}
