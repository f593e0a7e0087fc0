#include "game/ai/ai_behavior_invisibility.h"

#include <cstring>

#include "engine/data/command_words.h"
#include "engine/data/key_value_kinds.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "game/saves/player_data.h"
#include "framework/ai/unit_ai_state.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/ai/unit_stand_ins.h"
#include "game/modules/gloomkin_game.h"

namespace {

// Damage types that do not reveal: the puddles' acid and necrotic damage.
const int32_t kDamageTypeAcid = 3;
const int32_t kDamageTypeNecrotic = 4;

void Show(AIBehaviorInvisibility* behavior, SOActor* actor) {
    behavior->visibility_timer = 0.0f;
    actor->PlayAnimation("go_visible");
    behavior->visible = true;
}

}  // namespace

AIBehaviorInvisibility::AIBehaviorInvisibility()
    : AIBehaviorBase("Invisibility", AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f, 0, 0, {}, {}) {}

void AIBehaviorInvisibility::OnAllocateActor(SOActor* actor) {
    if (UnitAIState* state = SOActor::GetUnitAIState(actor)) state->AddBattleCapability(kBattleCapabilityInvisibility);
}

void AIBehaviorInvisibility::OnGameStart(SOActor* actor) {
    AIBehaviorBase::OnGameStart(actor);
    if (!actor) return;
    if (actor->tags.ContainsTag("REVENGE_TARGET") || actor->tags.ContainsTag("BOSS")) {
        visible = true;
        return;
    }
    actor->PlayAnimation("go_invisible");
    visible = false;
}

void AIBehaviorInvisibility::Think(SOActor* actor, float frame_time) {
    visibility_timer += frame_time;
    if (!actor || actor->FindPlayingAnimationByCategory("VISIBILITY_CHANGE")) return;
    bool wanted = UnitPlaysOverrideAnimation(actor);
    if (!wanted && SOActor::GetActorKind(actor) == ACTOR_KIND_UNIT) {
        const UnitAIState* state = SOActor::GetUnitAIState(actor);
        wanted = state && (state->flags & UNIT_STATE_ATTACKING);
    }
    if (wanted) {
        if (!visible) Show(this, actor);
        return;
    }
    if (visibility_timer < 1.0f || !visible) return;
    visibility_timer = 0.0f;
    actor->PlayAnimation("go_invisible");
    visible = false;
}

void AIBehaviorInvisibility::OnTakeDamage(DamageInfo* damage) {
    if (!damage) return;
    StageObject* object = static_cast<StageObject*>(damage->target.Get());
    if (!object || object->type != SO_TYPE_ACTOR) return;
    SOActor* target = static_cast<SOActor*>(object);
    if (!target->HasActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR)) return;
    if (damage->damage_type == kDamageTypeAcid || damage->damage_type == kDamageTypeNecrotic) return;
    Show(this, target);
}

bool AIBehaviorInvisibility::AnyPlayerSeesInvisible() {
    const PlayerManager& players = GloomkinGame::Instance().players;
    for (int i = 0; i < players.count; i++) {
        SOActor* player = players.GetLivingPlayer(i);
        if (!player) continue;
        const PlayerData* data = GetActorPlayerData(player);
        if (data && data->stat_modifiers.GetKeyValueBoolean("see_invisible", false)) return true;
    }
    return false;
}

void AIBehaviorInvisibility::OnCommand(SOActor* actor, Command* command) {
    const char* word = command ? GetCommandWordName(command->command_word) : nullptr;
    if (!actor || !word || !CommandWordNameIs(word, "behavior_invisible_trigger")) return;
    const bool shown = command->parameters ? command->parameters->GetKeyValueBoolean("visible", true) : true;
    if (AnyPlayerSeesInvisible()) {
        actor->SetActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR, false);
    } else {
        actor->SetActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR, !shown);
    }
}

void AIBehaviorInvisibility::OnDeathStart(SOActor* actor) {
    if (actor) actor->SetActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR, false);
}
