#include "game/ai/player_ai_services.h"

#include "game/modules/gloomkin_game.h"

void InstallPlayerAIServices(GloomkinGameServices*) {}

void RemovePlayerAIServices(GloomkinGameServices* services) {
    services->get_player_ai_flags = nullptr;
    services->set_player_birth_flag = nullptr;
    services->set_player_blocking_flag = nullptr;
}
