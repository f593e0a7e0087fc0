#include "game/ai/player_game_stand_in.h"

#include <cmath>
#include <cstring>

#include "engine/data/command_words.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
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

PlayerChallengeStandIn& PlayerChallengeStandIn::Get() {
    static PlayerChallengeStandIn challenge;
    return challenge;
}

PlayerBossQuestStandIn& PlayerBossQuestStandIn::Get() {
    static PlayerBossQuestStandIn boss_quest;
    return boss_quest;
}

PlayerAlternativeTypeStandIn& PlayerAlternativeTypeStandIn::Get() {
    static PlayerAlternativeTypeStandIn alternative;
    return alternative;
}

bool PlayerAlternativeTypeStandIn::IsAlternativePlayerType(const SOActor* player) const {
    if (!player || !player->actor_type || alternative_player_type.IsEmpty()) return false;
    return strcmp(player->actor_type->GetFileName(), alternative_player_type.c_str()) == 0;
}
