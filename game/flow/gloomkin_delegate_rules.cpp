// The game delegate's rules for damage, interactions, deaths and collisions.
#include "game/flow/gloomkin_delegate_rules.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/data/command_words.h"
#include "engine/data/key_value.h"
#include "framework/actors/actor_animation.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/interaction_instances.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/actor_ai_base.h"
#include "framework/ai/ai_state.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/ai/actor_ai_player.h"
#include "game/flow/gloomkin_delegate.h"
#include "game/flow/hit_effect_sets.h"
#include "game/modules/gloomkin_game.h"

namespace {

bool IsPlayer(const SOActor* actor) { return actor && SOActor::GetActorKind(actor) == ACTOR_KIND_PLAYER; }

// The damage types whose hits by a player ring on the target: UNSPECIFIED, PIERCING,
// SLASHING and BLUDGEONING.
bool RingsOnHit(int32_t damage_type) {
    return damage_type == 0 || damage_type == 9 || damage_type == 10 || damage_type == 11;
}

}  // namespace

// A stage template names its "type"; outside the editor its values stay with the stage it
// was loaded for and nothing of it is merged.
void GloomkinCobaltfernDelegate::OnStageKeyValuesLoaded(Stage* stage, KeyValueStore* loaded) {
    if (stage && loaded && !stage->stage_editor_open) {
        const KeyValue* type = loaded->FindKeyValue("type");
        if (type && type->GetType() == KEY_VALUE_TYPE_STRING) return;
    }
    CobaltfernDelegate::OnStageKeyValuesLoaded(stage, loaded);
}

void GloomkinCobaltfernDelegate::OnDamage(DamageInfo* damage, float) {
    if (!damage || !RingsOnHit(damage->damage_type)) return;
    if (!IsPlayer(GetActor(damage->dealer))) return;
    SOActor* target = GetActor(damage->target);
    if (!target) return;
    if (!HitEffectSets::HasHitEffectSet(target->GetActorType())) return;
    const float size[3] = {200.0f, 200.0f, 200.0f};
    const float no_offset[3] = {0.0f, 0.0f, 0.0f};
    HitEffectSets::PlayHitEffect(target, "STEEL", size, 1.0f, no_offset);
}

// A player's speed shortens its holds. A speed that is not a positive number leaves the
// duration as it is: dividing by 0 would make the hold endless and a negative speed would
// finish it at once.
void GloomkinCobaltfernDelegate::OnInteractionStarted(Interaction* interaction) {
    if (!interaction) return;
    SOActor* player = interaction->GetActivator();
    if (!IsPlayer(player)) return;
    const ActorInteraction* definition = interaction->interaction;
    const bool revive = definition && strcmp(definition->id.c_str(), "revive") == 0;
    const PlayerData* data = GetPlayerDataOf(player);
    const float speed =
        data ? data->stat_modifiers.GetKeyValueFloat(revive ? "revive_speed" : "interaction_speed", 1.0f) : 1.0f;
    if (speed > 0.0f && std::isfinite(speed)) interaction->hold_duration /= speed;
    if (definition && definition->trigger == INTERACTION_TRIGGER_HOLD_DOWN_BUTTON) {
        Command command;
        command.InitWithCommandWord(GetCommandWordId("player_started_hold_interaction"));
        command.object.Set(player);
        GloomkinGame::Instance().OnPlayerStartedHoldInteraction(&command, player->transform.stage_position);
    }
}

ActorAnimation* GloomkinCobaltfernDelegate::GetDeathAnimation(SOActor* actor) {
    if (!IsPlayer(actor)) return CobaltfernDelegate::GetDeathAnimation(actor);
    if (actor->FindPlayingAnimationByCategory("DEATH")) return nullptr;
    const PlayerData* data = GetPlayerDataOf(actor);
    ActorType* type = actor->GetActorType();
    if (!data || !type) return nullptr;
    // The weapon's death animation ("death" without a weapon); null when the type lacks it.
    const String id = data->inventory.GetDeathAnimation();
    return id.IsEmpty() ? nullptr : type->FindAnimation(id.c_str());
}

bool GloomkinCobaltfernDelegate::AcceptInteractionTooltip(Interaction* interaction) {
    SOActor* owner = interaction ? interaction->GetOwner() : nullptr;
    const ActorInteractionInstanceManager* instances =
        owner && owner->stage ? owner->stage->GetInteractionInstances() : nullptr;
    if (!instances) return true;
    for (int i = 0; i < instances->Count(); i++) {
        const ActorInteractionInstance* other = instances->Get(i);
        if (other && other != interaction && other->active && other->GetOwner() == owner) return false;
    }
    return true;
}

float GloomkinCobaltfernDelegate::GetInteractionDistance(Interaction* interaction, SOActor* actor) {
    if (!interaction || !actor) return FLT_MAX;
    const int32_t kind = interaction->interaction ? interaction->interaction->trigger : INTERACTION_TRIGGER_NONE;
    const bool button = kind == INTERACTION_TRIGGER_PRESS_BUTTON || kind == INTERACTION_TRIGGER_HOLD_DOWN_BUTTON;
    if (button && GloomkinGame::Instance().players.IsBusy() && IsPlayer(actor)) return FLT_MAX;
    const float dx = interaction->position[0] - actor->transform.stage_position[0];
    const float dy = interaction->position[1] - actor->transform.stage_position[1];
    return std::sqrt(dx * dx + dy * dy) - actor->collider_bounds.radius_xy;
}

GloomkinCollisionReference& GetGloomkinCollisionReference() {
    static GloomkinCollisionReference reference;
    return reference;
}

bool GloomkinCanCollide(SOActor* actor, SOActor* other) {
    if (!actor || !other) return true;
    const GloomkinCollisionReference& game = GetGloomkinCollisionReference();
    const ActorFriendGroup& group = actor->attributes.friend_group;
    const bool friends = group.IsFriendOf(other->attributes.friend_group);
    if (!actor->HasActorFlag(ACTOR_FLAG_PROJECTILE)) {
        if (!group.IsFriendOf(game.friend_group) && friends) {
            return other->HasActorFlag(ACTOR_FLAG_STATIC) && other->HasActorFlag(ACTOR_FLAG_SOLID);
        }
        if (SOActor::HasGloomkinAIState(actor)) {
            ActorAIBase* ai = dynamic_cast<ActorAIBase*>(actor->GetAI());
            return ai ? ai->CanCollideWith(actor, other) : true;
        }
        return true;
    }
    if (actor->state == ACTOR_STATE_DYING) return false;
    if (other->HasActorFlag(ACTOR_FLAG_STATIC)) return true;
    if (other->HasActorFlag(ACTOR_FLAG_PROJECTILE)) return friends ? false : actor->tags.ContainsAll(game.tags);
    if (SOActor::GetActorKind(other) == ACTOR_KIND_COLLECTIBLE) return false;
    // A friend-or-foe target: a harmful projectile hits foes, a healing one friends.
    if (other->HasActorFlag(ACTOR_FLAG_FRIEND_OR_FOE)) return (actor->attributes.damage >= 0.0f) != friends;
    return true;
}
