#include "game/ai/heavy_attack_stand_ins.h"

#include "framework/screens/screen_manager.h"
#include "game/modules/gloomkin_game.h"

namespace {

Array<uint64_t>& Channels() { return GloomkinGame::Instance().looping_sounds; }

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
