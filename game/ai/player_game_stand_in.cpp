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

PlayerHudStandIn& PlayerHudStandIn::Get() {
    static PlayerHudStandIn hud;
    return hud;
}

void PlayerHudStandIn::OnPlayerAction(SOActor*, int32_t action) {
    calls.push_back("hub_action " + std::to_string(action));
}

void PlayerHudStandIn::OpenMap() { calls.push_back("open_map"); }

void PlayerHudStandIn::AddMinimapMarker(SOActor* actor, const float*) {
    calls.push_back(std::string("minimap_marker ") + (actor ? actor->id.c_str() : ""));
}

PlayerAlternativeTypeStandIn& PlayerAlternativeTypeStandIn::Get() {
    static PlayerAlternativeTypeStandIn alternative;
    return alternative;
}

bool PlayerAlternativeTypeStandIn::IsAlternativePlayerType(const SOActor* player) const {
    if (!player || !player->actor_type || alternative_player_type.IsEmpty()) return false;
    return strcmp(player->actor_type->GetFileName(), alternative_player_type.c_str()) == 0;
}
