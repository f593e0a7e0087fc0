#include "game/ai/actor_ai_breakable.h"

#include <cstring>

#include "engine/data/command_words.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/physics_implementation.h"
#include "game/items/damage_rules.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/affix_trigger_event.h"
#include "game/saves/player_data.h"

namespace {

const float kWalkOverDamage = 100.0f;

bool BreaksOnWalkOver(const SOActor* actor) {
    return actor->tags.ContainsTag("BREAK_ON_WALK_OVER") ||
           (actor->actor_type && actor->actor_type->tags.ContainsTag("BREAK_ON_WALK_OVER"));
}

// A player or unit walking over the breakable deals it the walk-over damage.
void WalkOver(SOActor* breakable, SOActor* walker) {
    const int32_t kind = SOActor::GetActorKind(walker);
    if (kind != ACTOR_KIND_PLAYER && kind != ACTOR_KIND_UNIT) return;
    if (!BreaksOnWalkOver(breakable)) return;
    DamageRules::DealDamage(walker, breakable, 0, kWalkOverDamage);
}

SOActor* ActorOf(dr_stage_object_t* object) {
    StageObject* stage_object = static_cast<StageObject*>(object);
    return stage_object && stage_object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(stage_object) : nullptr;
}

}  // namespace

void ActorAIBreakable::OnAllocateActor(SOActor* actor) {
    ActorAIBase::OnAllocateActor(actor);
    if (GloomkinAIState* state = GetState(actor)) state->actor_kind = ACTOR_KIND_BREAKABLE;
    ApplyActorClassOverride(this, actor);
}

void ActorAIBreakable::OnCollision(SOActor* actor, PhysicsContact* contact) {
    if (!actor || !contact) return;
    SOActor* other = contact->actor == actor ? contact->other : contact->actor;
    if (other && other != actor) WalkOver(actor, other);
}

void ActorAIBreakable::OnCommand(SOActor* actor, Command* command) {
    if (!actor || !command) return;
    const char* word = GetCommandWordName(command->command_word);
    if (!word || !CommandWordNameIs(word, "breakable_collision")) return;
    SOActor* dealer = ActorOf(command->object.Get());
    if (dealer) WalkOver(actor, dealer);
}

void ActorAIBreakable::OnDeathStart(SOActor* actor) {
    ActorAIBase::OnDeathStart(actor);
    if (!actor) return;
    SOActor* root = SOActor::GetRootOwner(ActorOf(actor->last_damage.dealer.Get()));
    if (SOActor::GetActorKind(root) != ACTOR_KIND_PLAYER) return;
    PlayerData* data = GetActorPlayerData(root);
    if (!data) return;
    AffixTriggerEvent event;
    event.kind = TRIGGER_BREAKABLE_BROKEN;
    event.actor = root;
    event.targets.Add(actor);
    event.position = vec3_t{actor->transform.position[0], actor->transform.position[1], actor->transform.position[2]};
    data->TriggerAffixes(event);
}
