#include "game/ai/player_ai_services.h"

#include "engine/core/cached_cast.h"
#include "framework/actors/so_actor.h"
#include "game/ai/actor_ai_player.h"
#include "game/ai/actor_ai_thrown_skull.h"
#include "game/ai/player_game_stand_in.h"
#include "game/modules/gloomkin_game.h"

namespace {

// The player's birth flag is the AI's birth_pending; its blocking flag is celebrating; its
// charge is how far the COMPLETE hold has come (the only charge a player holds). A player of the
// game's alternative player type, which ignores the player's actions, is out of play.
bool GetFlags(SOActor* player, PlayerAIFlags* flags) {
    const PlayerAIState* state = GetPlayerAIState(player);
    if (!state || !flags) return false;
    flags->birth = state->birth_pending;
    flags->blocking = state->celebrating;
    flags->inactive = IsAlternativePlayerType(player);
    // Read for each player by every unit that looks for one: the cast is kept per AI class.
    const ActorAIPlayer* ai = CachedDowncast<ActorAIPlayer>(player->GetAI());
    flags->charge_fraction = ai && ai->complete_hold_duration > 0.0f
                                 ? ai->complete_hold_time / ai->complete_hold_duration
                                 : 0.0f;
    return true;
}

// GetFlags' birth or blocking, without the flags the controllable test does not read.
bool IsHeld(SOActor* player) {
    const PlayerAIState* state = GetPlayerAIState(player);
    return state && (state->birth_pending || state->celebrating);
}

// The player's dash charges (its maximum) and how many whole ones are ready.
bool GetDashCharges(SOActor* player, int32_t* count, int32_t* available) {
    PlayerAIState* state = GetPlayerAIState(player);
    if (!state || !count || !available) return false;
    *count = state->GetMaxDashCharges(player);
    const int32_t ready = static_cast<int32_t>(state->dash_charges);
    *available = ready < 0 ? 0 : ready > *count ? *count : ready;
    return *count > 0;
}

// A thrown skull shows its owner's marker while it rests as a beacon, as strong as its recall
// progress.
bool GetSkullMarker(SOActor* skull, SOActor** owner, float* value) {
    const SkullAIState* state = GetSkullAIState(skull);
    if (!state || !state->beacon || !owner || !value) return false;
    StageObject* object = static_cast<StageObject*>(skull->owner.Get());
    *owner = object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
    *value = state->beacon_level;
    return true;
}

// The scripted path the player walks while its AI follows one and has not reached its end.
void GetPathPoints(SOActor* player, Array<vec3_t>* points) {
    if (!points) return;
    points->Clear();
    const ActorAIPlayer* ai = player ? dynamic_cast<const ActorAIPlayer*>(player->GetAI()) : nullptr;
    if (!ai || !ai->follow_path || ai->path_follower.finished) return;
    for (const vec3_t& point : ai->path_follower.points) points->Add(point);
}

void SetBirthFlag(SOActor* player, bool on) {
    if (PlayerAIState* state = GetPlayerAIState(player)) state->birth_pending = on;
}

void SetBlockingFlag(SOActor* player, bool on) {
    if (PlayerAIState* state = GetPlayerAIState(player)) state->celebrating = on;
}

}  // namespace

void InstallPlayerAIServices(GloomkinGameServices* services) {
    services->get_player_ai_flags = GetFlags;
    services->is_player_held = IsHeld;
    services->get_player_path_points = GetPathPoints;
    services->get_dash_charges = GetDashCharges;
    services->get_skull_marker = GetSkullMarker;
    services->set_player_birth_flag = SetBirthFlag;
    services->set_player_blocking_flag = SetBlockingFlag;
}

void RemovePlayerAIServices(GloomkinGameServices* services) {
    services->get_player_ai_flags = nullptr;
    services->is_player_held = nullptr;
    services->get_player_path_points = nullptr;
    services->get_dash_charges = nullptr;
    services->get_skull_marker = nullptr;
    services->set_player_birth_flag = nullptr;
    services->set_player_blocking_flag = nullptr;
}
