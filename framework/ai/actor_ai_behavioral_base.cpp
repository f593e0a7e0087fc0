#include "framework/ai/actor_ai_behavioral_base.h"

#include <algorithm>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/ai_behavior.h"
#include "framework/ai/ai_behavior_base.h"
#include "framework/ai/ai_state.h"
#include "framework/services/framework_services.h"
#include "framework/services/game_settings.h"
#include "framework/stage/stage.h"

namespace {

int BehaviorCount(const SOActor* actor) { return actor ? actor->attributes.behaviors.Count() : 0; }

}  // namespace

ActorAIBehavioralBase::ActorAIBehavioralBase(const char* ai_name) : ActorAIBase(ai_name) {}

ActorAIBehavioralBase::ActorAIBehavioralBase(const ActorAIBehavioralBase& other)
    : ActorAIBase(other), slot_count(other.slot_count), steering_off(other.steering_off) {
    for (int i = 0; i < other.slot_count && i < kMaxBehaviorSlots; i++) slots[i] = other.slots[i];
}

int ActorAIBehavioralBase::FindBehaviorIndex(const SOActor* actor, const char* behavior_name) {
    if (!behavior_name) return -1;
    for (int i = 0; i < BehaviorCount(actor); i++) {
        const AIBehavior* behavior = actor->attributes.behaviors[i];
        if (behavior && strcmp(behavior->GetName(), behavior_name) == 0) return i;
    }
    return -1;
}

AIBehavior* ActorAIBehavioralBase::FindBehaviorByName(const SOActor* actor, const char* behavior_name) {
    const int index = FindBehaviorIndex(actor, behavior_name);
    return index >= 0 ? actor->attributes.behaviors[index] : nullptr;
}

int ActorAIBehavioralBase::SlottedCount(const SOActor* actor) const {
    return std::min(std::min(BehaviorCount(actor), kMaxBehaviorSlots), static_cast<int>(slot_count));
}

void ActorAIBehavioralBase::ResolveBehavior(int index, AIBehavior* behavior) {
    ResolvedBehavior& slot = resolved[index];
    AIBehaviorBase* game = dynamic_cast<AIBehaviorBase*>(behavior);
    slot.behavior = behavior;
    slot.game = game;
    slot.flags = behavior ? behavior->flags : 0;
    slot.required_states = game ? game->required_states : 0;
    slot.forbidden_states = game ? game->forbidden_states : 0;
    slot.masks_decide = game && game->KeepsBaseAllowedRule() && game->required_status_effects.Count() == 0 ? 1 : 0;
}

void ActorAIBehavioralBase::ForgetResolvedBehaviors() {
    for (ResolvedBehavior& slot : resolved) slot = ResolvedBehavior();
    resolved_masks_generation = AIBehaviorBase::GetStateMasksGeneration();
}

AIBehaviorBase* ActorAIBehavioralBase::GameBehaviorAt(const SOActor* actor, int index) {
    if (index < 0 || index >= kMaxBehaviorSlots || index >= BehaviorCount(actor)) return nullptr;
    AIBehavior* behavior = actor->attributes.behaviors[index];
    if (resolved[index].behavior != behavior) ResolveBehavior(index, behavior);
    return resolved[index].game;
}

void ActorAIBehavioralBase::SetBehaviorEnabled(SOActor* actor, int index, bool enabled) {
    if (index < 0 || index >= kMaxBehaviorSlots) return;
    const bool was_enabled = slots[index].enabled != 0;
    slots[index].enabled = enabled ? 1 : 0;
    if (was_enabled && !enabled && index < BehaviorCount(actor)) {
        if (AIBehaviorBase* behavior = GameBehaviorAt(actor, index)) behavior->OnDisabled(actor);
    }
}

void ActorAIBehavioralBase::EnableAllowedBehaviors(SOActor* actor, int32_t state_bits) {
    // Asked on every think of every unit: the slots' casts and masks are read here, not the
    // behaviours. Whether the actor has status effects is asked once, and again after a
    // behaviour's own code ran (its IsAllowed or OnDisabled), which may change them.
    if (resolved_masks_generation != AIBehaviorBase::GetStateMasksGeneration()) ForgetResolvedBehaviors();
    const int count = SlottedCount(actor);
    int without_effects = -1;  // not asked yet
    for (int i = 0; i < count; i++) {
        // A hook may have shortened the list since the count was taken: a slot past it holds
        // no behaviour and is enabled, as GameBehaviorAt answers.
        bool enabled = true;
        if (i < actor->attributes.behaviors.Count()) {
            AIBehavior* behavior = actor->attributes.behaviors[i];
            if (resolved[i].behavior != behavior) ResolveBehavior(i, behavior);
            const ResolvedBehavior& slot = resolved[i];
            if (slot.masks_decide && without_effects < 0) {
                const GloomkinAIState* state = GetState(actor);
                without_effects = !state || state->status_effects.Count() == 0 ? 1 : 0;
            }
            if (slot.masks_decide && without_effects) {
                enabled = (slot.required_states & ~state_bits) == 0 && (state_bits & slot.forbidden_states) == 0;
            } else if (slot.game) {
                enabled = slot.game->IsAllowed(actor, state_bits);
                without_effects = -1;
            }
        }
        if (enabled || !slots[i].enabled) {
            slots[i].enabled = enabled ? 1 : 0;
        } else {
            SetBehaviorEnabled(actor, i, false);
            without_effects = -1;
        }
    }
}

void ActorAIBehavioralBase::SetBehaviorEnabledByName(SOActor* actor, const char* behavior_name, bool enabled) {
    const int index = FindBehaviorIndex(actor, behavior_name);
    if (index >= 0) SetBehaviorEnabled(actor, index, enabled);
}

void ActorAIBehavioralBase::SetAllBehaviorsEnabled(SOActor* actor, bool enabled) {
    for (int i = 0; i < slot_count && i < kMaxBehaviorSlots; i++) SetBehaviorEnabled(actor, i, enabled);
}

void ActorAIBehavioralBase::OnAllocateActor(SOActor* actor) {
    ActorAIBase::OnAllocateActor(actor);
    const int count = std::min(BehaviorCount(actor), kMaxBehaviorSlots);
    for (int i = 0; i < count; i++) actor->attributes.behaviors[i]->OnAllocateActor(actor);
}

void ActorAIBehavioralBase::OnGameStart(SOActor* actor) {
    ActorAIBase::OnGameStart(actor);
    steering_off = 0;
    ActorType* type = actor->actor_type;
    const float type_aggro = type ? type->attributes.aggro_radius : actor->attributes.aggro_radius;
    const float type_range = type ? type->attributes.range : actor->attributes.range;
    actor->attributes.aggro_radius = actor->key_values.GetKeyValueFloat("aggro_radius", type_aggro);
    actor->attributes.range = actor->key_values.GetKeyValueFloat("range", type_range);
    const int count = BehaviorCount(actor);
    if (count > kMaxBehaviorSlots) {
        FrameworkServices::Instance().PrintWarning("too many behaviors, not using all. ActorType: %s",
                                                     type ? type->display_name.c_str() : "");
    }
    for (int i = 0; i < std::min(count, kMaxBehaviorSlots); i++) {
        AIBehavior* behavior = actor->attributes.behaviors[i];
        if (slot_count <= kMaxBehaviorSlots - 1) {
            AIBehaviorSlot slot;
            slot.interval = behavior->think_interval;
            slots[slot_count++] = slot;
        }
        behavior->OnGameStart(actor);
    }
}

void ActorAIBehavioralBase::OnThink(SOActor* actor, ActorIntent* intent, float frame_time) {
    ActorAIBase::OnThink(actor, intent, frame_time);
    if (!actor->stage || actor->attributes.hit_points <= 0.0f || actor->stage->preview) return;
    if (dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled()) {
        SettingsCache* cache = GameSettings::Instance().GetSettingsCache();
        const int count = std::min(BehaviorCount(actor), kMaxBehaviorSlots);
        for (int i = 0; cache && i < count; i++) {
            const bool on = cache->behavior_switches.GetKeyValueBoolean(actor->attributes.behaviors[i]->GetName(), true);
            slots[i].enabled = slots[i].enabled && on ? 1 : 0;
        }
    }
    RunBehaviors(actor, intent, frame_time);
}

void ActorAIBehavioralBase::RunBehaviors(SOActor* actor, ActorIntent* intent, float frame_time) {
    // The previous transform is not kept aside around the thinks: no behaviour writes it (only
    // the stage's step, a type change and an actor's creation do).
    const int count = SlottedCount(actor);
    for (int i = 0; i < count; i++) {
        const AIBehaviorSlot& slot = slots[i];
        if (!slot.enabled) continue;
        AIBehavior* behavior = actor->attributes.behaviors[i];
        const bool due = slot.interval <= 0.0f ||
                         (actor->stage && actor->stage->HasIntervalElapsed(slot.interval, slot.interval * actor->random_phase));
        if (due) behavior->Think(actor, frame_time);
        if (!steering_off && (BehaviorFlagsAt(i, behavior) & AI_BEHAVIOR_STEERING) && intent) {
            const vec3_t steering = behavior->GetSteering(actor);
            intent->direction[0] += slot.weight * steering.x;
            intent->direction[1] += slot.weight * steering.y;
            intent->direction[2] += slot.weight * steering.z;
        }
    }
}

void ActorAIBehavioralBase::OnCommand(SOActor* actor, Command* command) {
    ActorAIBase::OnCommand(actor, command);
    if (!actor || !command) return;
    const char* word = GetCommandWordName(command->command_word);
    if (word && CommandWordNameIs(word, "adjust_ai_behavior")) {
        const int index = FindBehaviorIndex(actor, command->text.c_str());
        if (index >= 0 && index < SlottedCount(actor)) {
            slots[index].enabled = command->boolean_value ? 1 : 0;
            slots[index].weight = command->float_value;
            return;
        }
    }
    const int count = SlottedCount(actor);
    for (int i = 0; i < count; i++) {
        AIBehavior* behavior = actor->attributes.behaviors[i];
        if (slots[i].enabled && (BehaviorFlagsAt(i, behavior) & AI_BEHAVIOR_RECEIVES_COMMANDS)) {
            behavior->OnCommand(actor, command);
        }
    }
}

void ActorAIBehavioralBase::OnCollision(SOActor* actor, PhysicsContact* contact) {
    const int count = SlottedCount(actor);
    for (int i = 0; i < count; i++) {
        if (slots[i].enabled) actor->attributes.behaviors[i]->OnCollision(actor, contact);
    }
}

void ActorAIBehavioralBase::OnTakeDamage(DamageInfo* damage) {
    ActorAIBase::OnTakeDamage(damage);
    if (!damage) return;
    StageObject* object = static_cast<StageObject*>(damage->target.Get());
    if (!object || object->type != SO_TYPE_ACTOR) return;
    SOActor* target = static_cast<SOActor*>(object);
    const int count = SlottedCount(target);
    for (int i = 0; i < count; i++) {
        if (slots[i].enabled) target->attributes.behaviors[i]->OnTakeDamage(damage);
    }
}

void ActorAIBehavioralBase::OnDeathStart(SOActor* actor) {
    ActorAIBase::OnDeathStart(actor);
    const int count = SlottedCount(actor);
    for (int i = 0; i < count; i++) {
        if (slots[i].enabled) actor->attributes.behaviors[i]->OnDeathStart(actor);
    }
}

void ActorAIBehavioralBase::DrawEffects(SOActor* actor) {
    if (!actor->stage || actor->stage->stage_editor_open) return;
    const int count = SlottedCount(actor);
    for (int i = 0; i < count; i++) {
        AIBehaviorBase* behavior = GameBehaviorAt(actor, i);
        if (slots[i].enabled && behavior) behavior->DrawEffects(actor);
    }
}

void ActorAIBehavioralBase::DrawLayer(SOActor* actor, int32_t pass, int32_t argument) {
    if (!actor->stage || actor->stage->stage_editor_open) return;
    const int count = SlottedCount(actor);
    for (int i = 0; i < count; i++) {
        AIBehaviorBase* behavior = GameBehaviorAt(actor, i);
        if (slots[i].enabled && behavior) behavior->DrawLayer(actor, pass, argument);
    }
}
