// The players of the running game: their actors, HUD records, entry into the level, revives,
// the hand-over of hit points and items to the saved player data, and the end of the game.
#include "game/modules/player_manager.h"

#include <float.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/root_services.h"
#include "engine/core/threading.h"
#include "engine/data/command_words.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "engine/data/tags.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/interaction_instances.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/damager_thing.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/physics/roadmaps/route_cache.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/screens/screen.h"
#include "framework/services/command_words.h"
#include "framework/services/game_settings.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/level_generator.h"
#include "game/modules/affix_trigger_event.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/minimap_module.h"
#include "game/modules/player_data_base.h"
#include "game/modules/stats_module.h"
#include "game/modules/world_state_base.h"

namespace {

// The route cache a player gets: roadmap, reach and the movement after which it is refreshed.
const char* const kPlayerRoadmap = "wallcull";
const float kPlayerRouteReach = 140.0f;
const float kPlayerRouteReplanDistance = 20.0f;
const int kMaxStartItems = 50;
const int kMaxAffixKeys = 99;

// One draw in [0, 1): the generator's outputs may round to 1.
float UniformBelowOne(RandomGenerator* generator) { return std::min(generator->Uniform(), 0.99999994f); }

GloomkinGameServices* ServicesOf(GloomkinGame* game) {
    return game ? &game->services : &GloomkinGame::Instance().services;
}

bool ReadFlags(GloomkinGameServices* services, SOActor* actor, PlayerAIFlags* flags) {
    return actor && services->get_player_ai_flags && services->get_player_ai_flags(actor, flags);
}

// Living, and neither waiting for its birth nor held, and no "BIRTH" animation playing. Whether
// it is held is the AI's own held test when it has one, else read from its flags.
bool IsControllableWith(GloomkinGameServices* services, SOActor* actor) {
    if (!PlayerManager::IsLiving(actor)) return false;
    if (services->is_player_held) {
        if (services->is_player_held(actor)) return false;
    } else {
        PlayerAIFlags flags;
        if (ReadFlags(services, actor, &flags) && (flags.birth || flags.blocking)) return false;
    }
    return actor->FindPlayingAnimationByCategory("BIRTH") == nullptr;
}

// The "play_animation" command a delayed start of the animation at speed 1 waits as.
void MakeDelayedPlayCommand(Command* command, const char* animation) {
    command->InitWithCommandWord(GetFrameworkCommandWordId(CW_PLAY_ANIMATION));
    command->text.Assign(animation);
    command->float_value = 1.0f;
}

bool HasDelayedPlay(SOActor* actor, const char* animation) {
    if (!actor->stage) return false;
    Command command;
    MakeDelayedPlayCommand(&command, animation);
    return actor->stage->FindDelayedCommand(actor, &command) != nullptr;
}

// A new actor of the type at the position, turned by the angle; null when it cannot be made.
SOActor* CreateActorAt(Stage* stage, ActorType* type, const float* position, float angle) {
    StageObjectCreateInfo info;
    info.type = SO_TYPE_ACTOR;
    for (int i = 0; i < 3; i++) info.position[i] = position[i];
    SOActor* actor = static_cast<SOActor*>(stage->CreateStageObject(info));
    if (!actor) return nullptr;
    actor->SetActorType(type, ACTOR_FLAG_ALIVE);
    stage->FinishStageObjectCreation(actor, true);
    if (actor->serial == 0) return nullptr;
    stage->SetStageObjectAngle(actor, angle);
    return actor;
}

// The light each player carries: a warm point light above the actor, made its child so that it
// goes where the player goes and is deleted with it. The game settings PLAYER_LIGHT_RADIUS and
// PLAYER_LIGHT_INTENSITY change it; either at 0 leaves the player unlit.
SOLight* AttachCarriedLight(Stage* stage, SOActor* actor) {
    GameSettings& settings = GameSettings::Instance();
    const float radius = settings.GetFloat("PLAYER_LIGHT_RADIUS", 300.0f);
    const float intensity = settings.GetFloat("PLAYER_LIGHT_INTENSITY", 0.85f);
    if (!(radius > 0.0f) || !(intensity > 0.0f)) return nullptr;
    StageObjectCreateInfo info;
    info.type = SO_TYPE_LIGHT;
    info.position[2] = -90.0f;  // above the head (up is negative z), in the actor's space
    info.parent = actor;
    SOLight* light = static_cast<SOLight*>(stage->CreateStageObject(info));
    if (!light) return nullptr;
    light->light_type = LIGHT_TYPE_POINT;
    light->shadow_method = SHADOW_METHOD_NO_SHADOWS;
    light->SetColor(1.0f, 0.86f, 0.66f);
    light->SetRadius(radius);
    light->SetIntensity(intensity);
    stage->FinishStageObjectCreation(light, true);
    return light;
}

void FormatName(char* out, size_t size, const char* format, int index) { snprintf(out, size, format, index); }

bool ArrayHasInit(Profile* profile, int slot) {
    if (!profile || !profile->database) return false;
    char name[32];
    FormatName(name, sizeof name, "playerdata_%d", slot);
    const DMArray* array = profile->database->FindArray(name);
    return array && array->GetAttribute("init") != nullptr;
}

// Writes the hit points into the slot's saved "player_data" node ("%.0f").
void WriteSavedHitPoints(Profile* profile, int slot, float hit_points) {
    char name[32], value[64];
    FormatName(name, sizeof name, "playerdata_%d", slot);
    snprintf(value, sizeof value, "%.0f", hit_points);
    profile->SetValue(name, "player_data", "key.FLOAT.hit_points", value);
}

}  // namespace

// ---- Queries. ----

// Null outside the four slots, so callers may pass an index from outside.
SOActor* PlayerManager::GetPlayer(int index) const {
    return index >= 0 && index < kMaxPlayers ? GetActor(players[index]) : nullptr;
}

SOActor* PlayerManager::GetLivingPlayer(int index) const {
    SOActor* actor = GetPlayer(index);
    return IsLiving(actor) ? actor : nullptr;
}

SOActor* PlayerManager::GetControllablePlayer(int index) const {
    SOActor* actor = GetPlayer(index);
    return IsControllableHere(actor) ? actor : nullptr;
}

SOActor* PlayerManager::GetFirstLivingPlayer() const {
    for (int i = 0; i < count; i++) {
        if (SOActor* actor = GetLivingPlayer(i)) return actor;
    }
    return nullptr;
}

int32_t PlayerManager::GetPlayerIndex(const SOActor* actor) const {
    if (!actor) return -1;
    for (int i = 0; i < count; i++) {
        if (GetPlayer(i) == actor) return i;
    }
    return -1;
}

PlayerDataBase* PlayerManager::GetPlayerData(int index) const { return FindActorPlayerData(GetPlayer(index)); }

PlayerDataBase* PlayerManager::GetPlayerDataOfActor(SOActor* actor) const {
    return GetPlayerIndex(actor) >= 0 ? FindActorPlayerData(actor) : nullptr;
}

int32_t PlayerManager::GetPlayerCount() const {
    int32_t result = 0;
    for (int i = 0; i < count; i++) result += GetPlayer(i) ? 1 : 0;
    return result;
}

int32_t PlayerManager::CountControllablePlayers() const {
    int32_t result = 0;
    for (int i = 0; i < count; i++) result += GetControllablePlayer(i) ? 1 : 0;
    return result;
}

int32_t PlayerManager::CountInitialisedPlayerSlots() {
    int32_t result = 0;
    for (int i = 0; i < kMaxPlayers; i++) result += ArrayHasInit(Profile::GetCurrent(), i) ? 1 : 0;
    return result;
}

SOActor* PlayerManager::FindNearestPlayer(const vec3_t& position, bool controllable_only) const {
    SOActor* nearest = nullptr;
    float best = FLT_MAX;
    for (int i = 0; i < count; i++) {
        SOActor* actor = controllable_only ? GetControllablePlayer(i) : GetLivingPlayer(i);
        if (!actor) continue;
        const float* p = actor->transform.stage_position;
        const float dx = p[0] - position.x, dy = p[1] - position.y, dz = p[2] - position.z;
        const float distance = dx * dx + dy * dy + dz * dz;
        if (distance < best) best = distance, nearest = actor;
    }
    return nearest;
}

bool PlayerManager::HasCapability(int32_t kind) const {
    for (int i = 0; i < count; i++) {
        PlayerDataBase* data = GetPlayerData(i);
        if (data && data->HasCapability(kind)) return true;
    }
    return false;
}

bool PlayerManager::HasMasterKey() const {
    if (game && game->is_hub) return false;
    for (int i = 0; i < count; i++) {
        PlayerDataBase* data = GetLivingPlayer(i) ? GetPlayerData(i) : nullptr;
        if (data && data->HasMasterKey()) return true;
    }
    return false;
}

bool PlayerManager::IsExitAnimationRunning() const {
    for (int i = 0; i < count; i++) {
        SOActor* actor = GetPlayer(i);
        if (!actor) continue;
        if (actor->FindPlayingAnimationByCategory("victory")) return true;
        if (ActorAnimationTrack* track = actor->FindPlayingAnimation("teleport_away")) {
            if (track->animation && track->position < track->animation->length) return true;
        }
        if (HasDelayedPlay(actor, "victory_loop") || HasDelayedPlay(actor, "teleport_away")) return true;
    }
    return false;
}

bool PlayerManager::IsBusy() const {
    for (int i = 0; i < count; i++) {
        PlayerAIFlags flags;
        if (GetFlags(GetPlayer(i), &flags) && (flags.blocking || flags.charge_fraction > 0.1f)) return true;
    }
    return IsExitAnimationRunning();
}

bool PlayerManager::IsAnyPlayerUsingLevelClearPortal() const {
    ActorType* portal = game ? game->resources.actor_type_level_clear_portal : nullptr;
    if (!portal) return false;
    for (int i = 0; i < count; i++) {
        SOActor* actor = GetPlayer(i);
        ActorInteractionInstance* instance = actor ? actor->GetActiveInteractionInstance() : nullptr;
        SOActor* owner = instance ? instance->GetOwner() : nullptr;
        if (owner && owner->GetActorType() == portal) return true;
    }
    return false;
}

float PlayerManager::GetBirthFade(SOActor* player) const {
    PlayerAIFlags flags;
    const bool has_flags = GetFlags(player, &flags);
    if (has_flags && flags.birth) return 0.0f;
    float weight = 1.0f;
    if (ActorAnimationTrack* track = player ? player->FindPlayingAnimationByCategory("BIRTH") : nullptr)
        weight = track->blend_weight;
    const float charge = 8.0f * (has_flags ? flags.charge_fraction : 0.0f);
    if (charge < 0.0f) return weight;
    return weight * (1.0f - std::min(1.0f, charge));
}

bool PlayerManager::IsLiving(const SOActor* actor) {
    return actor && actor->HasFlag(SO_FLAG_ACTIVE) && actor->attributes.hit_points > 0.0f;
}

// Static, so it asks the process's game core for the player AI's flags.
bool PlayerManager::IsControllable(SOActor* actor) {
    return IsControllableWith(&GloomkinGame::Instance().services, actor);
}

// ---- Creation and binding. ----

void PlayerManager::CreatePlayers(Stage* stage) {
    for (PlayerHud& hud : huds) hud.SetPlayer(nullptr);
    game_over_state = 0;
    for (StageObjectHandle& handle : players) handle.Set(nullptr);
    if (!stage) return;
    const bool hub = stage->key_values.GetKeyValueBoolean("is_hub", false);
    for (int i = 0; i < count && i < kMaxPlayers; i++) {
        SOMarker* marker = LevelGenerator::Get().GetPlayerStartMarker(stage, i);
        CreatePlayer(stage, i, marker, hub);
    }
}

SOActor* PlayerManager::CreatePlayer(Stage* stage, int slot, SOMarker* marker, bool hub) {
    birthers[slot].Set(nullptr);
    if (marker) {
        if (KeyValueStageObjectReference* birther = marker->key_values.FindKeyValueStageObjectReference("birther"))
            birthers[slot].Set(birther->GetStageObject());
    }
    const bool crypt_start = LevelGenerator::Get().IsCryptStart(stage);
    born[slot] = hub ? birthers[slot].Get() != nullptr : crypt_start;

    float position[3] = {stage->width_units * 0.5f, stage->height_units * 0.5f, 0.0f};
    float angle = 0.0f;
    if (marker) {
        for (int k = 0; k < 3; k++) position[k] = marker->transform.stage_position[k];
        angle = marker->transform.GetStageAngle();
    }
    ActorType* type = game ? game->resources.actor_type_player : nullptr;
    SOActor* actor = type ? CreateActorAt(stage, type, position, angle) : nullptr;
    if (!actor) return nullptr;
    actor->attributes.hit_points = GameSettings::Instance().GetFloat("PLAYER_HIT_POINTS", 1.0f);
    if (marker) actor->key_values.MergeFrom(&marker->key_values);

    players[slot].Set(actor);
    AttachCarriedLight(stage, actor);
    if (PlayerDataBase* data = FindActorPlayerData(actor)) data->SetPlayer(actor, slot);
    ControllerButtons::Global().SetPlayerActor(slot, actor);

    GloomkinAIState* state =
        SOActor::HasGloomkinAIState(actor) ? static_cast<GloomkinAIState*>(actor->GetAIState()) : nullptr;
    if (state && !state->route_cache && stage->roadmaps) {
        const vec3_t from = {actor->transform.stage_position[0], actor->transform.stage_position[1],
                             actor->transform.stage_position[2]};
        state->route_cache = stage->roadmaps->CreateRouteCache(kPlayerRoadmap, from, kPlayerRouteReach);
        if (state->route_cache) state->route_cache->replan_distance = kPlayerRouteReplanDistance;
    }

    GloomkinModuleMinimap* minimap = game ? game->minimap : nullptr;
    if (marker) {
        GiveMarkerStartItems(&marker->key_values, slot);
        // Outside the hub the current biome's minimap icon of the level start marks the marker:
        // its graves variant for a crypt start.
        const Biome* biome = hub ? nullptr : GloomkinGame::GetCurrentBiome();
        dr_bitmap_t* bitmap = !biome ? nullptr : crypt_start ? biome->minimap_start_icon_graves : biome->minimap_start_icon;
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if (bitmap && minimap) minimap->AddMarker(marker, bitmap, white, false);
    }
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (PlayerDataBase* data = FindActorPlayerData(actor)) data->GetColor(color);
    if (minimap) minimap->AddMarker(actor, nullptr, color, false);
    return actor;
}

void PlayerManager::BindPlayerHuds(Stage* stage) {
    const bool hub = stage ? stage->key_values.GetKeyValueBoolean("is_hub", false) : game && game->is_hub;
    for (int i = 0; i < kMaxPlayers; i++) {
        huds[i].SetPlayer(i < count ? GetPlayerData(i) : nullptr);
        huds[i].outside_hub = !hub;
    }
}

void PlayerManager::LoadPlayers() {
    for (int i = 0; i < count; i++) {
        SOActor* actor = GetPlayer(i);
        PlayerDataBase* data = FindActorPlayerData(actor);
        if (!data) continue;
        data->LoadFromProfile(i);
        RefreshPlayerBar(actor);
    }
}

void PlayerManager::SavePlayerData() {
    for (int i = 0; i < count; i++) {
        if (PlayerDataBase* data = GetPlayerData(i)) data->SaveToProfile(i);
    }
}

void PlayerManager::ClearHandles() {
    for (int i = 0; i < kMaxPlayers; i++) {
        // The records bound to the players' data let go of it with the players.
        if (players[i].object) huds[i].SetPlayer(nullptr);
        players[i].Set(nullptr);
    }
}

void PlayerManager::SyncHud(int slot) {
    // A record bound to a player's data lets go of it once that player's actor is gone (the
    // data lives with the actor's AI, so it is gone too), and takes a new actor's data.
    if (!huds[slot].player_data || !players[slot].object) return;
    PlayerDataBase* live = FindActorPlayerData(GetPlayer(slot));
    if (live != huds[slot].player_data) huds[slot].SetPlayer(live);
}

// ---- Items. ----

void PlayerManager::GiveStartItem(const char* text, int slot) {
    // "type" or "type,level": the level is 1 without a comma or a number after it.
    const char* comma = strchr(text, ',');
    String type = comma ? String(text).Substring(0, static_cast<int>(comma - text)) : String(text);
    int32_t level = 1;
    if (comma) {
        char* end = nullptr;
        const long parsed = strtol(comma + 1, &end, 10);
        if (end != comma + 1) level = static_cast<int32_t>(parsed);
    }
    if (PlayerDataBase* data = GetPlayerData(slot)) data->GiveItem(type.c_str(), level);
}

void PlayerManager::GiveStageStartItems(KeyValueStore* values) {
    if (!values) return;
    for (int n = 0; n < kMaxStartItems; n++) {
        char key[32];
        FormatName(key, sizeof key, "startitem_%d", n);
        const KeyValueString* text = values->FindKeyValueString(key);
        if (!text) break;
        for (int i = 0; i < count; i++) GiveStartItem(values->GetKeyValueString(key, ""), i);
    }
}

void PlayerManager::GiveMarkerStartItems(KeyValueStore* values, int slot) {
    if (!values) return;
    for (int n = 0; n < kMaxStartItems; n++) {
        char key[32];
        FormatName(key, sizeof key, "startitem_%d", n);
        if (!values->FindKeyValueString(key)) break;
        GiveStartItem(values->GetKeyValueString(key, ""), slot);
    }
}

void PlayerManager::GiveDefaultItems() {
    // Item slots: 0 WEAPON, 2 HEAD, 3 BOOTS.
    const struct {
        int32_t slot;
        const char* type;
    } defaults[] = {{0, kDefaultWeaponType}, {2, kDefaultHeadType}, {3, kDefaultBootsType}};
    for (int i = 0; i < count; i++) {
        SOActor* actor = GetPlayer(i);
        PlayerDataBase* data = FindActorPlayerData(actor);
        if (!data || !actor->GetKeyValueBoolean("generate_default_items", true)) continue;
        for (const auto& d : defaults) {
            if (!data->HasItemInSlot(d.slot)) data->GiveItem(d.type, 1);
        }
        data->AttachInventoryToActor();
        data->ApplyStatsToActor();
    }
}

void PlayerManager::PrepareQuestStart() {
    EquipTrinketOnPlayers();
    for (int i = 0; i < count; i++) {
        SOActor* actor = GetPlayer(i);
        PlayerDataBase* data = FindActorPlayerData(actor);
        if (!data) continue;
        data->RestoreArmor(FLT_MAX);
        data->ApplyStatsToActor();
        RefreshPlayerBar(actor);
    }
}

void PlayerManager::EquipTrinketOnPlayers() {
    const uint16_t item_changed = GetCommandWordId(kPlayerCommandItemChanged);
    for (int i = 0; i < count && i < kMaxPlayers; i++) {
        PlayerDataBase* stored = GetStoredPlayerData(i);
        SOActor* actor = GetPlayer(i);
        PlayerDataBase* data = FindActorPlayerData(actor);
        if (!stored || !data || !data->CopyTrinketFrom(*stored)) continue;
        if (actor->stage) actor->stage->SendActorCommandWord(actor, item_changed);
    }
}

void PlayerManager::StoreEquipmentForDeath() {
    for (int i = 0; i < count && i < kMaxPlayers; i++) {
        PlayerDataBase* data = GetPlayerData(i);
        PlayerDataBase* stored = GetStoredPlayerData(i);
        if (data && stored && stored != data) stored->CopyEquipmentFrom(*data);
    }
}

void PlayerManager::CopyEquipmentToWorldState() { StoreEquipmentForDeath(); }

void PlayerManager::StoreTrinketForDeath() {
    for (int i = 0; i < count && i < kMaxPlayers; i++) {
        PlayerDataBase* data = GetPlayerData(i);
        PlayerDataBase* stored = GetStoredPlayerData(i);
        if (data && stored && stored != data) stored->CopyTrinketFrom(*data);
    }
}

void PlayerManager::ResetStoredAffixFlags() {
    for (int i = 0; i < WorldStateBase::kPlayerSlots; i++) {
        if (PlayerDataBase* stored = GetStoredPlayerData(i)) stored->ResetAffixRunState();
    }
}

void PlayerManager::ClearPlayerInventories() {
    for (int i = 0; i < count; i++) {
        if (PlayerDataBase* data = GetPlayerData(i)) data->ClearPerks();
    }
    Profile* profile = Profile::GetCurrent();
    if (!profile) return;
    for (int i = 0; i < kMaxPlayers; i++) {
        char array[32];
        FormatName(array, sizeof array, "playerdata_%d", i);
        for (int n = 0; n < kMaxAffixKeys; n++) {
            char affix[48], affix_type[48];
            FormatName(affix, sizeof affix, "key.STRING.affix_%d", n);
            FormatName(affix_type, sizeof affix_type, "key.STRING.affix_type_%d", n);
            const bool existed = profile->GetValue(array, "player_data", affix) ||
                                 profile->GetValue(array, "player_data", affix_type);
            profile->SetValue(array, "player_data", affix, nullptr);
            profile->SetValue(array, "player_data", affix_type, nullptr);
            if (!existed) break;
        }
    }
}

void PlayerManager::ClearSavedPlayerArrays() {
    Profile* profile = Profile::GetCurrent();
    if (!profile) return;
    profile->RemoveArray("PLAYERS");
    for (int i = 0; i < count; i++) {
        char name[32];
        FormatName(name, sizeof name, "playerdata_%d", i);
        profile->RemoveArray(name);
        FormatName(name, sizeof name, "inventory_items_%d", i);
        profile->RemoveArray(name);
    }
}

// ---- Affixes, perks and commands. ----

void PlayerManager::TriggerAffixes(int32_t kind, int index) {
    AffixTriggerEvent event;
    event.kind = kind;
    for (int i = 0; i < count; i++) {
        if (index >= 0 && i != index) continue;
        SOActor* actor = GetPlayer(i);
        PlayerDataBase* data = FindActorPlayerData(actor);
        if (!data) continue;
        event.actor = actor;
        data->TriggerAffixes(event);
    }
}

void PlayerManager::GiveCharacterPerk() {
    const WorldStateBase* world = (game ? *game : GloomkinGame::Instance()).world_state;
    if (!world || world->GetCharacterSeed() < 0) return;
    const String perk = world->GetCharacterPerkName();
    if (perk.IsEmpty()) return;
    Command command;
    command.InitWithCommandWord(GetCommandWordId(kPlayerCommandAddPerk));
    KeyValueStore* values = command.parameters;
    values->SetKeyValueString("type", perk.c_str());
    values->SetKeyValueInteger("level", 1);
    values->SetKeyValueInteger("rarity", 1);
    values->SetKeyValueBoolean("announce", false);
    values->SetKeyValueBoolean("character_perk", true);
    for (int i = 0; i < count; i++) {
        SOActor* actor = GetPlayer(i);
        if (actor && actor->stage) actor->stage->QueueActorCommand(actor, &command);
    }
}

void PlayerManager::SendCommandToAllPlayers() {
    const uint16_t word = GetCommandWordId(kPlayerCommandRefresh);
    for (int i = 0; i < count; i++) {
        SOActor* actor = GetPlayer(i);
        if (actor && actor->stage) actor->stage->SendActorCommandWord(actor, word);
    }
}

void PlayerManager::ApplyStatsToAll() {
    for (int i = 0; i < count; i++) {
        if (PlayerDataBase* data = GetPlayerData(i)) data->ApplyStatsToActor();
    }
}

void PlayerManager::SendPerksToScreen(Screen* screen, int index) {
    PlayerDataBase* data = screen && index >= 0 && index < kMaxPlayers ? GetPlayerData(index) : nullptr;
    if (data) data->SendPerksToScreen(screen);
}

// ---- Birth, victory and exit. ----

void PlayerManager::StartBirth(bool hub) {
    for (int i = 0; i < count && i < kMaxPlayers; i++) {
        float delay = hub ? 0.5f : UniformBelowOne(&generator);
        SOActor* birther = GetActor(birthers[i]);
        if (birther) {
            birther->KeepAwake(5.0f);
            birther->PlayAnimationWithDelayPlaybackSpeedAndPosition("open", delay, 1.0f, 0.0f);
            if (hub) delay += 0.5f;
        }
        SOActor* actor = GetPlayer(i);
        if (born[i] && actor) {
            String animation = birther && birther->actor_type
                                   ? String(birther->actor_type->custom_key_values.GetKeyValueString(
                                         "player_birth_anim", "exit_tomb"))
                                   : String("teleport");
            if (!birther && actor->stage && strstr(actor->stage->filename.c_str(), "capture_scenes"))
                animation = "";
            ActorAnimation* definition =
                actor->actor_type && !animation.IsEmpty() ? actor->actor_type->FindAnimation(animation.c_str()) : nullptr;
            if (definition) {
                actor->StopAllAnimations();
                SkeletonPose* pose = actor->GetPose();
                if (pose && definition->skeleton_animation && definition->skeleton_animation->frames.Count() > 0)
                    pose->ApplyAnimation(definition->skeleton_animation, definition->wrap_mode, 0.0f);
                actor->PlayAnimationWithDelayPlaybackSpeedAndPosition(animation.c_str(), delay, 1.0f, 0.0f);
                SetBirthFlag(actor, true);
            }
        } else if (!born[i] && !hub && game && game->resources.sound_quest_continue) {
            // The sounds are the main thread's: play started in the loading task leaves the
            // sound to the next frame.
            if (!DR_Threading_IsMainThread()) {
                continue_sound_pending = true;
            } else if (dr && dr->audio && dr->audio->DR_Audio_PlaySound) {
                dr->audio->DR_Audio_PlaySound(game->resources.sound_quest_continue, 1.0f, 0.0f, 1.0f);
            }
        }
    }
}

void PlayerManager::PlayVictoryLoop(int first) {
    for (int i = 0; i < count; i++) {
        SOActor* actor = GetLivingPlayer(i);
        if (!actor) continue;
        for (int t = actor->animation_tracks.Count() - 1; t >= 2; t--) {
            ActorAnimationTrack& track = actor->animation_tracks[t];
            track.Stop(track.fade_out_duration);
        }
        if (PlayerDataBase* data = FindActorPlayerData(actor)) data->ResetItems();
        const float r = UniformBelowOne(&generator);
        const float delay = i == first ? r * 0.1f : 0.3f + r * 0.3f;
        actor->PlayAnimationWithDelayPlaybackSpeedAndPosition("victory_loop", delay, 1.0f, 0.0f);
        SetBlockingFlag(actor, true);
    }
}

void PlayerManager::StopVictoryLoop() {
    for (int i = 0; i < count; i++) {
        SOActor* actor = GetPlayer(i);
        if (!actor) continue;
        actor->StopAnimationWithFade("victory_loop", 0.3f);
        if (actor->stage) {
            Command command;
            MakeDelayedPlayCommand(&command, "victory_loop");
            actor->stage->RemoveDelayedCommands(actor, &command);
        }
        SetBlockingFlag(actor, false);
    }
}

void PlayerManager::CollectImportantCollectibles() {
    SOActor* player = GetFirstLivingPlayer();
    Stage* stage = player ? player->stage : nullptr;
    if (!stage || !stage->query_service) return;
    Tags tags;
    tags.SetTag(TagRegistry::GetTagById("IMPORTANT_COLLECTIBLE"));
    ActorResultArray* found = stage->query_service->QueryActorsWithFlagsAndTags(0, tags);
    if (!found) return;
    Command command;
    command.InitWithCommandWord(GetCommandWordId(kPlayerCommandCollect));
    for (int i = 0; i < found->count; i++) {
        command.object.Set(found->items[i]);
        stage->QueueActorCommand(player, &command);
    }
    stage->query_service->ReleaseActorResultArray(found);
}

void PlayerManager::TeleportAway() {
    for (int i = 0; i < count; i++) {
        SOActor* actor = GetLivingPlayer(i);
        if (!actor) continue;
        for (ActorAnimationTrack& track : actor->animation_tracks) track.Stop(0.1f);
        actor->PlayAnimation("teleport_away");
    }
}

// ---- Revives and health. ----

void PlayerManager::Revive(SOActor* dead, SOActor* reviver) {
    if (!dead) return;
    float value = 1.0f;
    if (reviver) {
        PlayerDataBase* data = FindActorPlayerData(reviver);
        const float multiplier = data ? data->stat_modifiers.GetKeyValueFloat("revive_hp_mul", 1.0f) : 1.0f;
        value = std::max(1.0f, multiplier * reviver->attributes.hit_points);
    }
    if (game && game->stats) game->stats->AddReviveDone(dead, reviver);
    PlayerDataBase* dead_data = FindActorPlayerData(dead);
    const String revive_animation = dead_data ? dead_data->GetReviveAnimation() : String("");
    const char* animation = revive_animation.c_str() ? revive_animation.c_str() : "";
    Command command;
    command.InitWithCommandWord(GetCommandWordId(kPlayerCommandRevive));
    command.float_value = value;
    command.boolean_value = 1;
    command.text.Assign(animation);
    if (dead->stage) dead->stage->QueueActorCommand(dead, &command);
    float duration = 2.0f;
    if (ActorAnimation* definition = dead->actor_type && animation[0] ? dead->actor_type->FindAnimation(animation) : nullptr)
        duration += definition->length;
    Command effect;
    MakeStatusEffectCommand(&effect, reviver, "INVULNERABILITY", duration, 0.0f);
    if (dead->stage) dead->stage->QueueActorCommand(dead, &effect);
}

void PlayerManager::ReviveDeadPlayers() {
    for (int i = 0; i < count; i++) {
        SOActor* actor = GetPlayer(i);
        if (actor && (!actor->HasFlag(SO_FLAG_ACTIVE) || actor->attributes.hit_points <= 0.0f)) Revive(actor, nullptr);
    }
}

void PlayerManager::ReviveAfterVictory() {
    const float multiplier = GameSettings::Instance().GetFloat("MULTIPLAYER_VICTORY_REVIVE_HP_MUL", 1.0f);
    Profile* profile = Profile::GetCurrent();
    for (int i = 0; i < count && i < kMaxPlayers; i++) {
        SOActor* actor = GetPlayer(i);
        PlayerDataBase* data = FindActorPlayerData(actor);
        if (data) {
            data->RestoreArmor(FLT_MAX);
            data->ApplyStatsToActor();
            if (actor->attributes.hit_points <= 0.0f) {
                actor->attributes.hit_points = actor->attributes.max_hit_points * multiplier;
                RefreshPlayerBar(actor);
            }
        }
        PlayerDataBase* stored = GetStoredPlayerData(i);
        if (!stored || !profile) continue;
        char name[32];
        FormatName(name, sizeof name, "playerdata_%d", i);
        const char* saved = profile->GetValue(name, "player_data", "key.FLOAT.hit_points");
        if (!saved || atof(saved) > 0.0) continue;
        // The actor's maximum when the slot has one, else the stored record's.
        const float maximum = data ? actor->attributes.max_hit_points : stored->GetMaxHitPoints();
        WriteSavedHitPoints(profile, i, maximum * multiplier);
    }
}

void PlayerManager::RestoreAllToFullHealth() {
    Profile* profile = Profile::GetCurrent();
    for (int i = 1; i < kMaxPlayers; i++) {
        PlayerDataBase* stored = GetStoredPlayerData(i);
        if (!stored || !ArrayHasInit(profile, i)) continue;
        stored->ApplyStatsToActor();
        WriteSavedHitPoints(profile, i, stored->GetMaxHitPoints());
    }
    for (int i = 0; i < count; i++) {
        SOActor* actor = GetPlayer(i);
        if (!actor) continue;
        if (PlayerDataBase* data = FindActorPlayerData(actor)) {
            data->RestoreArmor(FLT_MAX);
            data->ApplyStatsToActor();
        }
        actor->attributes.hit_points = actor->attributes.max_hit_points;
        RefreshPlayerBar(actor);
    }
}

void PlayerManager::ResetPlayerStats() {
    for (int i = 0; i < count; i++) {
        PlayerDataBase* data = GetPlayerData(i);
        if (!data) continue;
        data->ResetStats();
        data->SaveStats(i);
    }
}

void PlayerManager::RefreshPlayerBar(SOActor* player) {
    const int index = GetPlayerIndex(player);
    if (index < 0 || index >= kMaxPlayers) return;
    SyncHud(index);
    if (!huds[index].IsBound()) return;
    huds[index].UpdateValues();
}

// ---- Each step and the end of the game. ----

void PlayerManager::Step(Stage*, float dt) {
    Screen* stage_screen = Screen::GetScreen("Stage");
    for (int i = 0; i < kMaxPlayers; i++) {
        SyncHud(i);
        huds[i].Update(dt, stage_screen);
    }
    if (!(game && game->is_hub)) CheckGameOver();
}

void PlayerManager::CheckGameOver() {
    const uint16_t revive = GetCommandWordId(kPlayerCommandRevive);
    bool any_up = false, all_settled = true;
    for (int i = 0; i < count; i++) {
        SOActor* actor = GetPlayer(i);
        if (!actor) continue;
        const bool up = IsLiving(actor) || (revive != 0 && actor->HasPendingCommandWord(revive));
        any_up = any_up || up;
        if (up || actor->FindPlayingAnimationByCategory("DEATH")) all_settled = false;
    }
    if (!any_up && game_over_state == 0) {
        game_over_state = 1;
        if (game) {
            game->exit_running = true;
            game->exit_time = 0.0f;
        }
    }
    if (all_settled && game_over_state != 2) {
        game_over_state = 2;
        if (game) game->FailQuest();
    }
}

// ---- HUD. ----

void PlayerManager::DrawPlayerHud(UIComp* comp, float alpha) {
    if (!comp) return;
    const char* name = comp->name.c_str();
    const char* underscore = strrchr(name, '_');
    if (!underscore || !underscore[1]) return;
    char* end = nullptr;
    const long slot = strtol(underscore + 1, &end, 10);
    if (*end != '\0' || slot < 0 || slot >= count || slot >= kMaxPlayers) return;
    SyncHud(static_cast<int>(slot));
    huds[slot].Draw(comp, alpha);
}

// ---- Player AI flags. ----

bool PlayerManager::GetFlags(SOActor* actor, PlayerAIFlags* flags) const {
    return ReadFlags(ServicesOf(game), actor, flags);
}

void PlayerManager::SetBirthFlag(SOActor* actor, bool on) {
    GloomkinGameServices* services = ServicesOf(game);
    if (actor && services->set_player_birth_flag) services->set_player_birth_flag(actor, on);
}

void PlayerManager::SetBlockingFlag(SOActor* actor, bool on) {
    GloomkinGameServices* services = ServicesOf(game);
    if (actor && services->set_player_blocking_flag) services->set_player_blocking_flag(actor, on);
}

bool PlayerManager::IsControllableHere(SOActor* actor) const { return IsControllableWith(ServicesOf(game), actor); }

void PlayerManager::PlayPendingSounds() {
    if (!continue_sound_pending.exchange(false) || !game || !game->resources.sound_quest_continue) return;
    if (dr && dr->audio && dr->audio->DR_Audio_PlaySound)
        dr->audio->DR_Audio_PlaySound(game->resources.sound_quest_continue, 1.0f, 0.0f, 1.0f);
}

PlayerDataBase* PlayerManager::GetStoredPlayerData(int slot) const {
    WorldStateBase* world = (game ? *game : GloomkinGame::Instance()).world_state;
    return world ? world->GetPlayerData(slot) : nullptr;
}
