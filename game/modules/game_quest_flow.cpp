// The game core's quest start, level clear and quest outcomes: how a quest begins, continues
// and ends, the level-clear and victory sequences and the return to the hub.
#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "engine/data/tags.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/physics/roadmaps/route_cache.h"
#include "framework/services/game_settings.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/level_generator.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/gameplay_random.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/modules/achievements_module.h"
#include "game/modules/challenge_module.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "game/modules/hub_manager_module.h"
#include "game/modules/localized_format.h"
#include "game/modules/minimap_module.h"
#include "game/modules/player_data_base.h"
#include "game/modules/world_gen_module.h"
#include "game/modules/world_state_base.h"

namespace {

const char kHubStage[] = "stages/handmade/hub.xml";
const float kTwoPi = 6.28318530718f;
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

bool HasTag(const SOActor* actor, const char* name) {
    const int tag = TagRegistry::FindTagId(name);
    return actor && tag >= 0 && actor->tags.HasTag(tag);
}

// The actors of the stage carrying the tag, in the stage's order (no flag filter).
void QueryTagged(Stage* stage, const char* tag, Array<SOActor*>* actors) {
    actors->Clear();
    if (!stage || !stage->query_service) return;
    Tags tags;
    tags.AddTag(tag);
    ActorResultArray* found = stage->query_service->QueryActorsWithFlagsAndTags(0, tags);
    for (int i = 0; found && i < found->count; i++) actors->Add(found->items[i]);
    stage->query_service->ReleaseActorResultArray(found);
}

float Uniform01() { return static_cast<float>(GameplayRand()) / (static_cast<float>(RAND_MAX) + 1.0f); }

// A route node fit for the reward: on low ground at its cell's centre, with room for it.
bool IsRewardPointFree(Stage* stage, const RoutePoint2& node) {
    const StageCell* cell = stage->GetCellAtPosition(node.x, node.y);
    if (!cell) return false;
    const vec3_t centre = {cell->centre[0], cell->centre[1], cell->centre[2]};
    if (stage->GetGroundZAtPosition(centre, 10.0f) > 1.0f) return false;
    const float dx = node.x - centre.x, dy = node.y - centre.y;
    if (dx * dx + dy * dy > 1.0f) return false;
    const vec3_t at = {node.x, node.y, 0.0f};
    return stage->IsPathClearOfActors(at, at, 0, nullptr, 0, 0, 8.0f, 0.0f);
}

// The key ring into the profile; with lose_keys its non-persistent keys go first.
void SaveKeyRing(bool lose_keys) {
    const GloomkinGameServices& services = GloomkinGame::Instance().services;
    if (services.save_key_ring) services.save_key_ring(lose_keys);
}

const char kCreditsScreen[] = "Credits";

void PushUnlessInStack(const char* name) {
    ScreenManager& screens = ScreenManager::Instance();
    if (!name || !name[0] || screens.IsNamedScreenInStack(name)) return;
    screens.PushScreenByName(name, 0);
}

}  // namespace

// ---- Quest start. ----

void GloomkinGame::StartStoryOrHub() {
    Profile* profile = Profile::GetCurrent();
    if (profile && profile->IsAcknowledged("story_seen", "StoryBegin")) {
        if (!LevelFlow::IsTutorialDone()) {
            StartFirstQuest();
        } else {
            ReturnToHub(false);
        }
        return;
    }
    if (profile) profile->SetAcknowledged("story_seen", "StoryBegin", true);
    ScreenManager::Instance().TransitionToScreen("StoryBegin");
}

Quest* GloomkinGame::ChooseFirstQuest(const Array<Quest*>& quests) {
    Quest* chosen = nullptr;
    for (Quest* quest : quests) {
        if (!quest) continue;
        if (strcmp(quest->id.c_str(), "TUTORIAL") == 0) return quest;
        if (!chosen || quest->GetBaseDifficulty() < chosen->GetBaseDifficulty() ||
            (quest->GetBaseDifficulty() == chosen->GetBaseDifficulty() && quest->GetLength() < chosen->GetLength())) {
            chosen = quest;
        }
    }
    return chosen;
}

namespace {

const char kTutorialQuestId[] = "TUTORIAL";
const char kTutorialQuestBiome[] = "dungeon";

// The tutorial quest of the world, added from the dungeon biome's node "tutorial_quest" (a
// static quest's form) when the world has none; null without the node or the world.
Quest* FindOrAddTutorialQuest(WorldStateBase* world, GloomkinModuleWorldGen* world_gen) {
    if (!world) return nullptr;
    if (Quest* quest = world->FindQuestById(kTutorialQuestId)) return quest;
    const Biome* biome = BiomeDatabase::GetBiome(kTutorialQuestBiome);
    DataManager& data = DataManager::GetProgramInstance();
    const DMArray* array = biome && world_gen ? data.GetArray(biome->file.c_str(), "tutorial_quest") : nullptr;
    const DMNode* node = array && array->GetNodeCount() > 0 ? array->GetNodeAt(0) : nullptr;
    if (!node) {
        if (dr && dr->DR_Log) dr->DR_Log(1, "The dungeon biome has no tutorial quest; the first quest is another.");
        return nullptr;
    }
    Quest* quest = world_gen->CreateStaticQuest(node);
    world->AddQuest(quest);
    return quest;
}

}  // namespace

void GloomkinGame::StartFirstQuest() {
    // A new game's first quest is the tutorial until it is done.
    if (world_state && !LevelFlow::IsTutorialDone()) FindOrAddTutorialQuest(world_state, world_gen);
    Quest* quest = world_state ? ChooseFirstQuest(world_state->GetQuests()) : nullptr;
    ResetPlayerControlDevices();
    players.count = 1;
    // The first quest is played with the first character (its perk and full hit points).
    if (world_state) world_state->SetCharacterSeed(0);
    if (quest) quest->started = true;
    level_flow.SetQuest(quest);
    level_flow.ResetLevels();
    level_flow.StartLevel();
    CallHook(&GloomkinModule::OnQuestStarted, quest);
}

void GloomkinGame::StartQuest(Quest* quest) {
    level_flow.SetQuest(quest);
    level_flow.ResetLevels();
    level_flow.StartLevel();
    CallHook(&GloomkinModule::OnQuestStarted, quest);
}

namespace {

void TeleportAwayBeforeQuest(GloomkinGame* game) {
    if (game->hub_manager) game->hub_manager->PlayFriendAnimation("teleport_away", 0.3f);
    if (SOActor* player = game->players.GetPlayer(0)) {
        player->PlayAnimationWithDelayPlaybackSpeedAndPosition("teleport_away", 0.8f, 1.0f, 0.0f);
    }
}

}  // namespace

void GloomkinGame::StartQuestDelayed(Quest* quest, int32_t player_total) {
    TeleportAwayBeforeQuest(this);
    start_timer = 1.5f;
    pending_quest = quest;
    pending_player_count = player_total;
}

void GloomkinGame::ContinueQuestDelayed(Quest* quest, int32_t player_total) {
    TeleportAwayBeforeQuest(this);
    continue_timer = 1.5f;
    pending_quest = quest;
    pending_player_count = player_total;
}

void GloomkinGame::ContinueSavedQuestNow() {
    quest_started_here = true;
    if (!level_flow.ContinueSavedQuest()) {
        ReturnToHub(false);
        return;
    }
    level_flow.StartLevel();
    if (achievements) achievements->LoadRunStatus();
}

void GloomkinGame::RunPendingQuestTimers(float dt) {
    if (return_to_hub) {
        pause_requested = false;
        if (!players.IsExitAnimationRunning()) {
            return_to_hub = false;
            LoadHub();
        }
    }
    if (!pending_quest) return;
    pause_requested = false;
    loadout_request = -1;
    if (continue_timer > 0.0f) {
        continue_timer -= dt;
        if (continue_timer > 0.0f) return;
        continue_timer = -1.0f;
        players.SetCount(pending_player_count);
        quest_started_here = true;
        pending_quest = nullptr;
        if (!level_flow.ContinueSavedQuest()) {
            ReturnToHub(false);
            return;
        }
        level_flow.StartLevel();
        if (achievements) achievements->LoadRunStatus();
    } else if (start_timer > 0.0f) {
        start_timer -= dt;
        if (start_timer > 0.0f) return;
        start_timer = -1.0f;
        Quest* quest = pending_quest;
        pending_quest = nullptr;
        players.SetCount(pending_player_count);
        quest->started = true;
        level_flow.SetQuest(quest);
        level_flow.ResetLevels();
        level_flow.StartLevel();
        CallHook(&GloomkinModule::OnQuestStarted, quest);
    }
}

// ---- The hub. ----

void GloomkinGame::ReturnToHub(bool teleport) {
    if (teleport) {
        exit_running = true;
        exit_time = 0.0f;
        players.TeleportAway();
        return_to_hub = true;
        return;
    }
    LoadHub();
}

void GloomkinGame::LoadHub() {
    if (achievements) achievements->CheckNewGame();
    ResetPlayerControlDevices();
    CobaltfernFramework::Instance().LoadStageWithLoadingScreen(kHubStage);
}

void GloomkinGame::OpenLoadout(int32_t index) {
    if (index < 0 || index >= kMaxPlayers || !players.GetPlayer(index)) return;
    // The big map closes and the map's frame, tip and ring vanish at once.
    if (minimap) {
        minimap->map_open = false;
        minimap->HideHud();
    }
    ScreenManager& screens = ScreenManager::Instance();
    const Biome* biome = GetCurrentBiome();
    screens.SendScreenMessageByName("Loadout", "biome", biome ? biome->id.c_str() : "dungeon");
    screens.SendScreenMessageByName("Loadout", "modify", "false");
    screens.SendScreenMessageByName("Loadout", "in_game", is_hub ? "false" : "true");
    screens.SendScreenMessageByNameFormat("Loadout", "set_player_index", "%d", static_cast<int>(index));
    screens.PushScreenByName("Loadout", 0);
}

// ---- Exits, deaths and the level clear. ----

void GloomkinGame::OnPlayerUsedExit(SOActor* exit) {
    if (resources.sound_level_exit) AudioManager::Get().PlaySound(resources.sound_level_exit, 1.0f, 0.0f, 1.0f);
    level_flow.SignalLevelComplete(exit, 0);
}

void GloomkinGame::OnActorKilled(SOActor* actor) {
    level_flow.CheckTargetKilled(actor);
    CallHook(&GloomkinModule::OnActorKilled, actor);
}

bool GloomkinGame::HasOtherLivingUnit(Stage* stage, const SOActor* actor) const {
    Array<SOActor*> units;
    CachedActorsOfKind(stage, ACTOR_KIND_UNIT, &units);
    for (SOActor* unit : units) {
        if (unit != actor && unit->state != ACTOR_STATE_DYING) return true;
    }
    return false;
}

void GloomkinGame::OnActorDeathAnimationFinished(SOActor* actor) {
    Stage* stage = actor ? actor->stage : nullptr;
    if (stage && stage->roadmaps && HasTag(actor, "ROADMAP_VOLATILE")) {
        const float* at = actor->transform.stage_position;
        stage->roadmaps->UpdateRoadmapsAroundPoint(vec3_t{at[0], at[1], at[2]}, actor->bounds[3], false);
    }
    CallHook(&GloomkinModule::OnActorDeathFinished, actor);
    if (level_cleared || is_hub || HasOtherLivingUnit(stage, actor)) return;
    if (challenge && challenge->HoldsLevelOpen()) return;
    level_cleared = true;
    RunLevelClearCheck(actor);
}

void GloomkinGame::RunLevelClearCheck(SOActor* actor) {
    if (level_flow.tutorial) return;
    const LevelInstructions& level = LevelGenerator::Get().current;
    if (level.CountPrefabLocations(TIP_TYPE_BOSS) > 0 || level.CountPrefabLocations(TIP_TYPE_REVENGE_TARGET) > 0) return;
    SOActor* killer = actor ? GetActor(actor->last_damage.dealer) : nullptr;
    SOActor* credited = killer ? SOActor::GetRootOwner(killer) : nullptr;
    if (SOActor::GetActorKind(credited) != ACTOR_KIND_PLAYER) credited = players.GetFirstLivingPlayer();
    if (credited) RunLevelClearSequence(credited);
    players.TriggerAffixes(kAffixTriggerLevelCleared, -1);
}

void GloomkinGame::SendTrapsOff(Stage* stage) {
    // Before the game's command words are registered there is no word to send.
    if (!stage || trap_off_command_word == 0) return;
    Array<SOActor*> traps;
    CachedActorsOfKind(stage, ACTOR_KIND_TRAP, &traps);
    for (SOActor* trap : traps) stage->SendActorCommandWord(trap, trap_off_command_word);
}

void GloomkinGame::RunLevelClearSequence(SOActor* player) {
    Stage* stage = player->stage;
    Announce(4, LocalizationManager::GetTextById("ANNOUNCE_LEVEL_CLEAR").c_str(), "", 0, -1, 4.0f);
    hazards_active = false;
    SendTrapsOff(stage);
    if (!stage) return;

    Array<RoutePoint2> nodes;
    nodes.SetCapacity(64);
    GetShuffledRouteCacheNodesFromActorAIState(player, &nodes);
    while (nodes.Count() > 0 && !IsRewardPointFree(stage, nodes[0])) nodes.RemoveAt(0);

    const float* at = player->transform.stage_position;
    const vec3_t reward = nodes.Count() > 0 ? vec3_t{nodes[0].x, nodes[0].y, 0.0f} : vec3_t{at[0], at[1], at[2]};
    stage->CreateActor(resources.actor_type_urn_blue, reward, Uniform01() * kTwoPi);

    Array<SOActor*> exits;
    QueryTagged(stage, "EXIT", &exits);
    for (int i = 0; i < exits.Count(); i++) {
        vec3_t point;
        if (i + 1 < nodes.Count()) {
            point = vec3_t{nodes[i + 1].x, nodes[i + 1].y, 0.0f};
        } else {
            const float direction = Uniform01() * kTwoPi;
            point = vec3_t{at[0] + 10.0f * cosf(direction), at[1] + 10.0f * sinf(direction), at[2]};
        }
        SOActor* portal = stage->CreateActor(resources.actor_type_level_clear_portal, point, Uniform01() * kTwoPi);
        if (!portal) continue;
        portal->key_values.SetKeyValueStageObjectReference("target", exits[i]);
        if (minimap) minimap->AddMarker(portal, nullptr, kWhite, false);
    }
}

// ---- The target kill and the victory. ----

void GloomkinGame::OnTargetKilled(SOActor* target) {
    if (!target) return;
    const char* name = target->key_values.GetKeyValueString("name", "--");
    const String title = FormatLocalized("ANNOUNCE_TARGET_KILLED", "s", name ? name : "--");
    Announce(2, title.c_str(), "", 0, -1, 2.0f);
    AudioManager::Get().PlayMusicByName("music/hub-theme");
    wave_time = 0.0f;
    for (int i = 0; i < 3; i++) wave_centre[i] = target->transform.stage_position[i];
    SOActor* killer = GetActor(target->last_damage.dealer);
    wave_dealer.Set(killer ? SOActor::GetRootOwner(killer) : nullptr);
    victory_armed = true;
    hazards_active = false;
    SendTrapsOff(target->stage);
}

namespace {

void WakeCollectibles(Stage* stage) {
    Array<SOActor*> collectibles;
    GloomkinGame::GetActorsOfKind(stage, ACTOR_KIND_COLLECTIBLE, &collectibles);
    for (SOActor* collectible : collectibles) collectible->KeepAwake(5.0f);
}

}  // namespace

void GloomkinGame::StartVictoryLoop(int32_t first) {
    if (!victory_armed) return;
    if (victory_loop_count < 1) players.PlayVictoryLoop(first);
    victory_loop_count++;
    KeepCollectiblesAwake();
}

void GloomkinGame::KeepCollectiblesAwake() { WakeCollectibles(Stage::GetActive()); }

void GloomkinGame::EndVictoryLoop() {
    if (!victory_armed) return;
    const int32_t before = victory_loop_count;
    victory_loop_count--;
    if (before <= 1) {
        victory_loop_count = 0;
        players.StopVictoryLoop();
    }
}

void GloomkinGame::FinishVictory() {
    if (!victory_armed) return;
    players.CollectImportantCollectibles();
    exit_running = true;
    exit_time = 0.0f;
    victory_armed = false;
    players.TeleportAway();
    level_flow.SignalLevelComplete(nullptr, 0);
}

// ---- Level and quest outcomes. ----

void GloomkinGame::CompleteLevel(Stage* stage, int32_t exit_index) {
    CallHook(&GloomkinModule::OnLevelExit, stage, 0, exit_index);
    level_flow.OnLevelCompleted(stage);
    SaveKeyRing(false);
    level_flow.SaveCurrentQuest();
    // The run flags go with the saved quest, so a continued quest restores the flags of its
    // own run rather than those some earlier run left in the profile.
    if (achievements) achievements->SaveRunStatus();
    players.SavePlayerData();
    ProfileServicesSaveProfiles();
    level_flow.StartLevel();
}

void GloomkinGame::CompleteQuest(Quest* quest, int32_t exit_index) {
    if (Profile* profile = Profile::GetCurrent()) profile->SetAcknowledged("players", "after_victory", true);
    SaveKeyRing(true);
    players.StoreEquipmentForDeath();
    players.ResetStoredAffixFlags();
    CallHook(&GloomkinModule::OnQuestCompleted, quest, exit_index);
    // The victory screen takes the run's figures (and the quest) before they are reset.
    if (Screen::FindScreen("QuestComplete")) {
        ScreenManager::Instance().SendScreenMessageByName("QuestComplete", "get_stats", "");
    }
    players.ResetPlayerStats();
    // The level just played decides: EndQuest leaves the flags as they are.
    const bool tutorial = level_flow.previous_tutorial;
    level_flow.EndQuest();
    if (tutorial) {
        LoadHub();
    } else if (quest) {
        // The credits as a quest's end screen roll at the end of the game: leaving them goes to
        // the hub, as the level is over.
        if (strcmp(quest->complete_screen.c_str(), kCreditsScreen) == 0) {
            ScreenManager::Instance().SendScreenMessageByName(kCreditsScreen, "mode", "endgame");
        }
        PushUnlessInStack(quest->complete_screen.c_str());
    }
}

void GloomkinGame::FailQuest() {
    ScreenManager& screens = ScreenManager::Instance();
    screens.SendScreenMessageByNameFormat("SkeletonSelect", "num_players", "%d", static_cast<int>(players.count));
    SaveKeyRing(true);
    if (GameSettings::Instance().GetBool("KEEP_ITEMS_AFTER_DEATH", false)) {
        players.StoreEquipmentForDeath();
    } else {
        players.StoreTrinketForDeath();
    }
    players.ResetStoredAffixFlags();
    CallHook(&GloomkinModule::OnQuestFailed);
    players.ResetPlayerStats();
    if (level_flow.current_quest) {
        screens.SendScreenPointer(Screen::GetScreen("Fail"), "failed_quest", level_flow.current_quest);
    }
    PushUnlessInStack("Fail");
    level_flow.EndQuest();
}

// ---- Players' hit points, armour, blood stones and perks. ----

void GloomkinGame::HealAllPlayers(float amount) {
    for (int slot = 0; slot < kMaxPlayers; slot++) {
        if (SOActor* player = players.GetPlayer(slot)) {
            PlayerDataBase* data = players.GetPlayerData(slot);
            if (data) data->ApplyStatsToActor();
            if (player->stage) player->stage->HealActor(player, player, amount);
            if (data) data->SaveToProfile(slot);
            continue;
        }
        Profile* profile = Profile::GetCurrent();
        if (!profile) continue;
        const String array = String::Format("playerdata_%d", slot);
        float hit_points = 0.0f;
        if (const char* value = profile->GetValue(array.c_str(), "player_data", "key.FLOAT.hit_points")) {
            hit_points = static_cast<float>(atof(value));
        } else {
            DMArray* copy = profile->CopyArray(array.c_str());
            if (!copy) {
                const GloomkinSettingsCache* cache =
                    dynamic_cast<const GloomkinSettingsCache*>(GameSettings::Instance().GetSettingsCache());
                hit_points = cache ? cache->player_hit_points : GloomkinSettingsCache().player_hit_points;
            }
            delete copy;
        }
        const String text = String::Format("%.0f", hit_points + amount);
        profile->SetValue(array.c_str(), "player_data", "key.FLOAT.hit_points", text.c_str());
    }
    if (world_state) world_state->HealSavedHitPoints(amount);
}

void GloomkinGame::SpendBloodStones(SOActor* payer, int32_t amount) {
    // A PLAYER payer's player data pays first with the blood stones it carries; the world
    // state's BLOODSTONE currency pays the rest.
    PlayerDataBase* data = SOActor::GetActorKind(payer) == ACTOR_KIND_PLAYER ? FindActorPlayerData(payer) : nullptr;
    const int32_t carried = data ? std::max(0, std::min(amount, data->GetBloodStones())) : 0;
    if (carried > 0) data->SpendBloodStones(carried);
    if (amount - carried > 0 && world_state) world_state->SpendBloodStones(amount - carried);
}

void GloomkinGame::OpenCharacterPerkChanger(SOActor* altar, SOActor* player) {
    ScreenManager& screens = ScreenManager::Instance();
    Screen* changer = Screen::GetScreen("CharacterPerkChanger");
    screens.SendScreenPointer(changer, "altar", altar);
    screens.SendScreenPointer(changer, "player", player);
    screens.PushScreen(changer, 0);
}

void GloomkinGame::SaveRunAchievementState() {
    if (achievements) achievements->SaveRunStatus();
}

void GloomkinGame::RestoreAllArmor() {
    for (int slot = 0; slot < players.count && slot < kMaxPlayers; slot++) {
        SOActor* player = players.GetPlayer(slot);
        PlayerDataBase* data = player ? players.GetPlayerData(slot) : nullptr;
        if (!data) continue;
        data->RestoreArmor(FLT_MAX);
        data->ApplyStatsToActor();
    }
}

void GloomkinGame::AnnouncePerkPicked(const char* affix_type_id, int32_t level, int32_t rarity) {
    // The perk type's localised name (with its icon) and description for the level and rarity;
    // without the items' answer, the localised text of the type's id and no description.
    String name, description;
    if (!services.describe_perk || !services.describe_perk(affix_type_id, level, rarity, &name, &description)) {
        name = LocalizationManager::GetTextById(affix_type_id ? affix_type_id : "");
        description = "";
    }
    const String title = FormatLocalized("ANNOUNCE_PICK_PERK", "s", name.c_str());
    Announce(6, title.c_str(), description.c_str(), 0, -1, 4.0f);
}

void GloomkinGame::Announce(int32_t kind, const char* title, const char* text, int32_t flags, int32_t player, float duration) {
    // The banners have no use for the flags; a player slot shows its own buttons in the texts.
    (void)flags;
    announcements.Add(kind, title, text, nullptr, player >= 0 ? players.GetPlayer(player) : nullptr, duration);
}
