#include "game/ai/player_game_stand_in.h"

#include <cmath>
#include <cstring>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/data/command_words.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "game/ai/actor_ai_player.h"

namespace {

bool IsLivingInStage(const SOActor* actor) {
    return actor && actor->stage && actor->attributes.hit_points > 0.0f && actor->serial != 0;
}

// Handles of the live hat functions; a handle is never given twice in a process.
struct HatFunctionEntry {
    uint64_t handle;
    PlayerHatFunction* function;
};

Array<HatFunctionEntry>& HatFunctions() {
    static Array<HatFunctionEntry> entries;
    return entries;
}

uint64_t& NextHatHandle() {
    static uint64_t next = 1;
    return next;
}

}  // namespace

PlayerGameCoreStandIn& PlayerGameCoreStandIn::Get() {
    static PlayerGameCoreStandIn core;
    return core;
}

bool PlayerGameCoreStandIn::IsInputBlocked(SOActor* player) const {
    if (input_blocked) return true;
    const PlayerAIState* state = GetPlayerAIState(player);
    return state && (state->birth_pending || state->celebrating);
}

bool PlayerGameCoreStandIn::IsAlternativePlayerType(SOActor* player) const {
    if (!player || !player->actor_type || alternative_player_type.IsEmpty()) return false;
    return strcmp(player->actor_type->GetFileName(), alternative_player_type.c_str()) == 0;
}

PlayerRosterStandIn& PlayerRosterStandIn::Get() {
    static PlayerRosterStandIn roster;
    return roster;
}

void PlayerRosterStandIn::Add(SOActor* player) {
    if (!player) return;
    for (SOActor* known : players) {
        if (known == player) return;
    }
    // The controller player of the same index sends its button commands to this actor.
    ControllerButtons& buttons = ControllerButtons::Global();
    if (players.Count() < buttons.GetPlayerCount()) buttons.SetPlayerActor(players.Count(), player);
    players.Add(player);
}

void PlayerRosterStandIn::Remove(SOActor* player) {
    ControllerButtons& buttons = ControllerButtons::Global();
    for (int i = 0; i < buttons.GetPlayerCount(); i++) {
        if (buttons.GetPlayerActor(i) == player) buttons.SetPlayerActor(i, nullptr);
    }
    for (int i = 0; i < players.Count(); i++) {
        if (players[i] != player) continue;
        players.RemoveAt(i);
        return;
    }
}

SOActor* PlayerRosterStandIn::GetFirstLivingPlayer() const {
    for (SOActor* player : players) {
        if (IsLivingInStage(player)) return player;
    }
    return nullptr;
}

SOActor* PlayerRosterStandIn::GetNearestPlayer(float x, float y, float z) const {
    SOActor* nearest = nullptr;
    float best = 0.0f;
    for (SOActor* player : players) {
        if (!IsLivingInStage(player)) continue;
        const float dx = player->transform.position[0] - x;
        const float dy = player->transform.position[1] - y;
        const float dz = player->transform.position[2] - z;
        const float d = dx * dx + dy * dy + dz * dz;
        if (!nearest || d < best) nearest = player, best = d;
    }
    return nearest;
}

bool PlayerRosterStandIn::IsLevelEnding() const {
    if (using_level_clear_portal) return true;
    for (SOActor* player : players) {
        const PlayerAIState* state = GetPlayerAIState(player);
        if (!state) continue;
        if (state->celebrating) return true;
        const ActorAIPlayer* ai = dynamic_cast<const ActorAIPlayer*>(player->GetAI());
        if (ai && ai->complete_hold_time > ai->complete_hold_duration * 0.1f) return true;
        if (player->FindPlayingAnimation("victory")) return true;
        const ActorAnimationTrack* away = player->FindPlayingAnimation("teleport_away");
        if (away && away->GetPlaybackPosition() < away->GetLength()) return true;
    }
    return false;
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

void PlayerHudStandIn::Announce(int32_t kind, const char* title, const char* text) {
    calls.push_back("announce " + std::to_string(kind) + " " + (title ? title : "") + " " + (text ? text : ""));
}

void PlayerEquipmentStandIn::Press(int32_t action) { calls.push_back("press " + std::to_string(action)); }
void PlayerEquipmentStandIn::Release(int32_t action) { calls.push_back("release " + std::to_string(action)); }
bool PlayerEquipmentStandIn::RepeatsWhileHeld(int32_t action) const { return action >= 0 && action == repeating_action; }
void PlayerEquipmentStandIn::UpdateAim(float x, float y) {
    calls.push_back("aim " + std::to_string(static_cast<int>(std::lround(x))) + " " +
                    std::to_string(static_cast<int>(std::lround(y))));
}
void PlayerEquipmentStandIn::Reset() { calls.push_back("reset"); }
void PlayerEquipmentStandIn::Interrupt() { calls.push_back("interrupt"); }
void PlayerEquipmentStandIn::SwitchAnimations() { calls.push_back("switch_animations"); }
bool PlayerEquipmentStandIn::AllowsTurning(const char*) const { return turning_allowed; }

void PlayerDataStandIn::HandleCommand(SOActor*, Command* command) {
    const char* word = command ? GetCommandWordName(command->command_word) : nullptr;
    if (word) passed_commands.push_back(word);
}

void PlayerDataStandIn::CopyFrom(const PlayerDataStandIn& other) {
    stats.Clear();
    stats.MergeFrom(&other.stats);
    player_index = other.player_index;
    coins = other.coins;
    bloodstones = other.bloodstones;
    headless = other.headless;
    death_animation_id = other.death_animation_id;
    equipment = other.equipment;
}

PlayerHatFunction::PlayerHatFunction() : handle(NextHatHandle()++) {
    HatFunctions().Add(HatFunctionEntry{handle, this});
}

PlayerHatFunction::~PlayerHatFunction() {
    Array<HatFunctionEntry>& entries = HatFunctions();
    for (int i = 0; i < entries.Count(); i++) {
        if (entries[i].function != this) continue;
        entries.RemoveAt(i);
        break;
    }
}

PlayerHatFunction* PlayerHatFunction::FromHandle(uint64_t handle) {
    if (handle == 0) return nullptr;
    for (const HatFunctionEntry& entry : HatFunctions()) {
        if (entry.handle == handle) return entry.function;
    }
    return nullptr;
}

PlayerWorldStateStandIn& PlayerWorldStateStandIn::Get() {
    static PlayerWorldStateStandIn world;
    return world;
}

String PlayerWorldStateStandIn::UpgradeSkill(const char* id) {
    upgraded.push_back(id ? id : "");
    return String(id ? id : "");
}
