#include "game/ai/player_game_stand_in.h"

#include <cmath>
#include <cstring>

#include "engine/data/command_words.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"

PlayerCheatsStandIn& PlayerCheatsStandIn::Get() {
    static PlayerCheatsStandIn cheats;
    return cheats;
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
