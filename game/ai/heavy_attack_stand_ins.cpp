#include "game/ai/heavy_attack_stand_ins.h"

#include <cstdio>
#include <string>

#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/combat_rules_stand_in.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/stage.h"
#include "game/modules/gloomkin_game.h"

namespace {

Array<uint64_t>& Channels() { return GloomkinGame::Instance().looping_sounds; }

std::string Name(const SOActor* actor) { return actor ? std::string(actor->id.c_str()) : std::string("none"); }

}  // namespace

void HeavySoundChannels::Register(uint64_t channel) {
    if (channel && !IsRegistered(channel)) GloomkinGame::Instance().AddLoopingSound(channel);
}

void HeavySoundChannels::Unregister(uint64_t channel) {
    while (IsRegistered(channel)) GloomkinGame::Instance().RemoveLoopingSound(channel);
}

bool HeavySoundChannels::IsRegistered(uint64_t channel) {
    for (uint64_t registered : Channels()) {
        if (registered == channel) return true;
    }
    return false;
}

void HeavySoundChannels::Clear() { Channels().Clear(); }

bool& HeavyAutoPathFlag() { return GloomkinGame::Instance().auto_path; }

float HeavyEffectTime() { return static_cast<float>(static_cast<double>(ScreenManager::Instance().ui_time) / 1000.0); }

void HeavyApplyNoDodgeDamage(SOActor* dealer, SOActor* target, int32_t damage_type, float amount) {
    if (!target) return;
    char text[64];
    snprintf(text, sizeof text, " %d %g", damage_type, amount);
    GetCombatCalls().push_back("no_dodge_damage " + Name(dealer) + " " + Name(target) + text);
    Stage* stage = target->stage;
    if (!stage) return;
    DamageInfo damage;
    damage.time = static_cast<int32_t>(stage->GetTimeMilliseconds());
    damage.damage_type = damage_type;
    damage.amount = amount;
    damage.no_dodge = 1;
    damage.target.Set(target);
    damage.dealer.Set(dealer);
    stage->ApplyDamage(&damage);
}
