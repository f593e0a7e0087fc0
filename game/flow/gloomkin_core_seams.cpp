#include "game/flow/gloomkin_core_seams.h"

#include <algorithm>

#include "engine/data/command_words.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/interaction_instances.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/stage.h"
#include "game/ai/actor_ai_player.h"
#include "game/ai/ai_debug_drawing.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_type.h"
#include "game/levelgen/level_generator.h"
#include "game/modules/actor_cache_module.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/player_data.h"

namespace {

GloomkinGame& Core() { return GloomkinGame::Instance(); }

// The core's player slots, never more than the player manager holds.
int SlotCount() { return std::max(0, std::min(Core().players.count, static_cast<int32_t>(PlayerManager::kMaxPlayers))); }

SOActor* SlotPlayer(int slot) { return slot >= 0 && slot < SlotCount() ? Core().players.GetPlayer(slot) : nullptr; }

GloomkinCoreCameraHost g_camera_host;
GloomkinMarkerActorSource g_marker_source;
GloomkinCrashInfoSource g_crash_source;

// An actor got a status effect: the game core tells the actor cache and the tutorials.
void OnGloomkinStatusEffectAdded(SOActor* actor, const StatusEffectType* type) {
    Core().OnStatusEffectAdded(actor, type);
}

}  // namespace

SOMarker* GetGloomkinPlayerStartMarker(Stage* stage, int slot) {
    return LevelGenerator::Get().GetPlayerStartMarker(stage, slot);
}

// ---- The camera's host. ----

int GloomkinCoreCameraHost::GetPlayerCount() { return SlotCount(); }

SOActor* GloomkinCoreCameraHost::GetPlayer(int index) { return SlotPlayer(index); }

bool GloomkinCoreCameraHost::IsRevivePending(SOActor* player) {
    const uint16_t revive = GetCommandWordId(kPlayerCommandRevive);
    return player && revive != 0 && player->HasPendingCommandWord(revive);
}

StageObject* GloomkinCoreCameraHost::GetPlayerStartMarker(Stage* stage, int slot) {
    return GetGloomkinPlayerStartMarker(stage, slot);
}

void GloomkinCoreCameraHost::GetRemoteTargets(SOActor* player, Array<GameCameraRemoteTargets>* out) {
    const PlayerAIState* state = GetPlayerAIState(player);
    if (!state || !out) return;
    for (const PlayerRemoteInfo& info : state->remote_infos) {
        GameCameraRemoteTargets entry;
        entry.objects = info.objects;
        entry.progress = info.age;
        out->Add(entry);
    }
}

void GloomkinCoreCameraHost::GetInteractions(SOActor* player, Array<GameCameraInteraction>* out) {
    const ActorInteractionInstanceManager* instances =
        player && player->stage ? player->stage->GetInteractionInstances() : nullptr;
    if (!instances || !out) return;
    Array<ActorInteractionInstance*>* active = instances->GetInstancesOfActivator(player);
    for (ActorInteractionInstance* instance : *active) {
        GameCameraInteraction interaction;
        interaction.owner = instance->GetOwner();
        interaction.elapsed = instance->GetElapsedSeconds(false);
        out->Add(interaction);
    }
    delete active;
}

// ---- The markers' players. ----

void GloomkinMarkerActorSource::GetPlayerActors(Stage* stage, Array<MarkerActor>* out) {
    for (int slot = 0; out && slot < SlotCount(); slot++) {
        SOActor* player = SlotPlayer(slot);
        if (!player || (stage && player->stage != stage)) continue;
        MarkerActor record;
        if (Describe(player, &record)) out->Add(record);
    }
}

// ---- The crash report's players. ----

int GloomkinCrashInfoSource::GetPlayerCount() const { return SlotCount(); }

bool GloomkinCrashInfoSource::GetPlayer(int index, CrashInfoPlayer* player) const {
    const SOActor* actor = SlotPlayer(index);
    if (!actor || !player) return false;
    *player = CrashInfoPlayer();
    for (int k = 0; k < 3; k++) player->position[k] = actor->transform.stage_position[k];
    const PlayerData* data = GetActorPlayerData(actor);
    if (!data) return true;
    for (const GXItemAffix* perk : data->inventory.perks) {
        if (perk->affix_type) player->perk_ids.Add(String(perk->GetTypeId()));
    }
    for (const GXItem* item : data->inventory.GetEquippedItems()) {
        CrashInfoItem record;
        if (item->item_type) record.type_id = item->item_type->id;
        for (const GXItemAffix* affix : item->affixes) {
            if (affix->affix_type) record.affix_ids.Add(String(affix->GetTypeId()));
        }
        player->items.Add(record);
    }
    return true;
}

// ---- The combat services' player slots. ----

bool GetGloomkinAutoPathDirection(SOActor* actor, vec3_t* out) {
    if (!Core().auto_path || !actor || !out) return false;
    ActorAIPlayer* ai = dynamic_cast<ActorAIPlayer*>(actor->GetAI());
    if (!ai) return false;
    *out = ai->path_follower.UpdateFollowTarget(actor);
    return true;
}

vec3_t GetGloomkinPlayerAimDirection(SOActor* actor) {
    const PlayerData* data = GetPlayerDataOf(actor);
    if (!data) return vec3_t{0, 0, 0};
    const dr_vector2_t aim = GetPlayerAimDirection(data->slot, true, actor);
    return vec3_t{aim.x, aim.y, 0.0f};
}

int32_t GetGloomkinPlayerCount() { return SlotCount(); }

float GetGloomkinPlayerKeyValueFloat(SOActor* player, const char* key, float default_value) {
    const PlayerData* data = GetActorPlayerData(player);
    return data ? data->stat_modifiers.GetKeyValueFloat(key, default_value) : default_value;
}

bool GloomkinPlayerHasCapability(SOActor* player, int32_t capability) {
    const PlayerData* data = GetActorPlayerData(player);
    return data && data->HasCapability(capability);
}

float GetGloomkinPlayerMaxHitPoints(SOActor* player) {
    const PlayerData* data = GetActorPlayerData(player);
    return data ? data->GetMaxHitPoints() : player->attributes.max_hit_points;
}

float GetGloomkinPlayerBaseMaxHitPoints(SOActor* player) {
    const PlayerData* data = GetActorPlayerData(player);
    if (!data) return player->attributes.max_hit_points;
    int32_t rounded = 0;
    float raw = 0.0f;
    data->GetBaseMaxHitPoints(&rounded, &raw);
    return raw;
}

void GloomkinPlayerShieldAbsorbed(SOActor* player, float amount) {
    if (PlayerData* data = GetActorPlayerData(player)) data->inventory.AbsorbDamage(amount);
}

float GetGloomkinPlayerVisibility(SOActor* player) { return Core().players.GetBirthFade(player); }

// ---- Installing. ----

void InstallGloomkinCoreSeams() {
    CombatServices& combat = GetCombatServices();
    combat.get_auto_path_direction = GetGloomkinAutoPathDirection;
    combat.get_player_aim_direction = GetGloomkinPlayerAimDirection;
    combat.player_count = GetGloomkinPlayerCount;
    combat.player_visibility = GetGloomkinPlayerVisibility;
    combat.player_key_value_float = GetGloomkinPlayerKeyValueFloat;
    combat.player_has_capability = GloomkinPlayerHasCapability;
    combat.player_max_hit_points = GetGloomkinPlayerMaxHitPoints;
    combat.player_base_max_hit_points = GetGloomkinPlayerBaseMaxHitPoints;
    combat.player_shield_absorbed = GloomkinPlayerShieldAbsorbed;
    combat.pop_notification = PopActorNotification;
    combat.on_status_effect_added = OnGloomkinStatusEffectAdded;
    Core().camera.camera.SetHost(&g_camera_host);
    SOMarker::SetActorSource(&g_marker_source);
    CrashInfo::Instance().SetSource(&g_crash_source);
}

void RemoveGloomkinCoreSeams() {
    CombatServices& combat = GetCombatServices();
    combat.get_auto_path_direction = nullptr;
    combat.get_player_aim_direction = nullptr;
    combat.player_count = nullptr;
    combat.player_visibility = nullptr;
    combat.player_key_value_float = nullptr;
    combat.player_has_capability = nullptr;
    combat.player_max_hit_points = nullptr;
    combat.player_base_max_hit_points = nullptr;
    combat.player_shield_absorbed = nullptr;
    combat.pop_notification = nullptr;
    combat.on_status_effect_added = nullptr;
    Core().camera.camera.SetHost(&Core().camera.host);
    SOMarker::SetActorSource(nullptr);
    CrashInfo::Instance().SetSource(nullptr);
}
