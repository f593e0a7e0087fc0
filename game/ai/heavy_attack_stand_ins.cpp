#include "game/ai/heavy_attack_stand_ins.h"

#include <cstdio>
#include <string>

#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/combat_rules_stand_in.h"
#include "framework/stage/stage.h"
#include "game/modules/gloomkin_game.h"

namespace {

Array<uint64_t>& Channels() {
    static Array<uint64_t> channels;
    return channels;
}

std::string Name(const SOActor* actor) { return actor ? std::string(actor->id.c_str()) : std::string("none"); }

}  // namespace

void HeavySoundChannels::Register(uint64_t channel) {
    if (channel && !IsRegistered(channel)) Channels().Add(channel);
}

void HeavySoundChannels::Unregister(uint64_t channel) {
    Array<uint64_t>& channels = Channels();
    for (int i = channels.Count() - 1; i >= 0; i--) {
        if (channels[i] == channel) channels.RemoveAt(i);
    }
}

bool HeavySoundChannels::IsRegistered(uint64_t channel) {
    for (uint64_t registered : Channels()) {
        if (registered == channel) return true;
    }
    return false;
}

void HeavySoundChannels::Clear() { Channels().Clear(); }

bool& HeavyAutoPathFlag() { return GloomkinGame::Instance().auto_path; }

float HeavyEffectTime(const Stage* stage) {
    return stage ? static_cast<float>(stage->GetTimeMilliseconds()) * 0.001f : 0.0f;
}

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
