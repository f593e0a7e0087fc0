#include "game/ai/player_game_stand_in.h"

#include <cmath>
#include <cstring>

#include "engine/data/command_words.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/prefab_placer.h"
#include "game/modules/challenge_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"

PlayerCheats& PlayerCheats::Get() {
    static PlayerCheats cheats;
    return cheats;
}

PlayerCheats::GodModeSwitch& PlayerCheats::GodModeSwitch::operator=(bool on) {
    without_cache = on;
    if (GloomkinSettingsCache* cache = GetGloomkinSettingsCache()) cache->god_mode = on;
    return *this;
}

PlayerCheats::GodModeSwitch::operator bool() const {
    const GloomkinSettingsCache* cache = GetGloomkinSettingsCache();
    return cache ? cache->god_mode : without_cache;
}

bool IsChallengeRunningWithAltar() {
    const GloomkinModuleChallenge* challenge = GloomkinGame::Instance().challenge;
    return challenge && challenge->IsRunningWithAltar();
}

bool LevelQuestHoldsBoss() { return LevelGenerator::Get().current.CountPrefabLocations(TIP_TYPE_BOSS) > 0; }

bool IsAlternativePlayerType(const SOActor* player) {
    const ActorType* alternative = GloomkinGame::Instance().alternative_player_type;
    return player && alternative && player->actor_type == alternative;
}
