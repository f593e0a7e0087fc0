#include "game/modules/gloomkin_game.h"

#include <float.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "engine/data/command_words.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/profile.h"
#include "framework/render/particles/damage_effects.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/damager_thing.h"
#include "framework/render/particles/blood_particle_maker.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/virtual_controls.h"
#include "framework/services/program_info.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_aligner.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/level_generator.h"
#include "game/modules/level_generation_startup.h"
#include "game/modules/localized_format.h"
#include "game/modules/loot_base.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_modules.h"
#include "game/modules/hit_feedback_hooks.h"
#include "game/modules/world_state_base.h"
#include "tools/debug/ai_player.h"
#include "tools/debug/crash_info.h"

namespace {

// Built when the program is loaded; its destruction is registered for the process's exit.
GloomkinGame game;

}  // namespace

GloomkinGame& GloomkinGame::Instance() { return game; }

template <typename M, typename... Args>
M* GloomkinGame::AddModule(M** slot, Args... args) {
    M* module = new M(args...);
    *slot = module;
    modules.Add(module);
    return module;
}

GloomkinGame::GloomkinGame() {
    int* ids[kButtonCount] = {
        &g_game_buttons.move,     &g_game_buttons.up,          &g_game_buttons.down,      &g_game_buttons.left,
        &g_game_buttons.right,    &g_game_buttons.use,         &g_game_buttons.dash,      &g_game_buttons.attack_1,
        &g_game_buttons.attack_2, &g_game_buttons.attack_3,    &g_game_buttons.pause,     &g_game_buttons.map,
        &g_game_buttons.overlay_map, &g_game_buttons.inventory, &g_game_buttons.complete, &g_game_buttons.report_issue,
    };
    for (int i = 0; i < kButtonCount; i++) button_ids[i] = ids[i];
    button_id_count = kButtonCount;
    players.game = this;
    level_flow.game = this;
    hud.game = this;
    looping_sounds.shrink = true;

    AddModule(&stats, this);
    AddModule(&wall_culler, this);
    AddModule(&actor_cache, this);
    // The world state's place stays empty until the program installs the module.
    modules.Add(nullptr);
    AddModule(&world_gen, this);
    AddModule(&minimap, this);
    // So does the loot's.
    modules.Add(nullptr);
    AddModule(&story_util);
    AddModule(&story_gen);
    AddModule(&challenge, this);
    AddModule(&fog_of_war, this);
    AddModule(&hub_manager, this);
    AddModule(&achievements, this);
    AddModule(&quest_structure, this);
    // The character-name generator's generator is made here, between the quest structure and
    // the new-game module; it receives no hooks.
    name_generator = new RandomGenerator;
    AddModule(&new_game);
    AddModule(&tutorial_manager, this);
    AddModule(&vibrator);
}

GloomkinGame::~GloomkinGame() {
    for (int i = 0; i < modules.Count(); i++) delete modules[i];
    modules.Clear();
    world_state = nullptr;
    loot = nullptr;
    delete name_generator;
    name_generator = nullptr;
}

template <typename M>
void GloomkinGame::ReplaceModule(M** slot, int index, M* module) {
    if (module == *slot) return;
    std::lock_guard<std::mutex> hold(modules_lock);
    M* previous = *slot;
    *slot = nullptr;
    modules[index] = nullptr;
    delete previous;
    *slot = module;
    modules[index] = module;
}

void GloomkinGame::SetWorldState(WorldStateBase* module) { ReplaceModule(&world_state, kWorldStateIndex, module); }

void GloomkinGame::SetLoot(LootBase* module) { ReplaceModule(&loot, kLootIndex, module); }

int32_t GloomkinGame::GetNewGameLevel() const { return world_state ? world_state->GetNewGameLevel() : 0; }

// ---- Operations with a module hook. ----

void GloomkinGame::OnProfileCreated() {
    // A new profile starts without the players' saved loadouts.
    if (Profile* profile = Profile::GetCurrent()) {
        for (int slot = 0; slot < PlayerManager::kMaxPlayers; slot++) {
            char name[32];
            snprintf(name, sizeof name, "player_saved_loadout_%d", slot);
            profile->RemoveArray(name);
        }
    }
    CallHook(&GloomkinModule::OnProfileCreated);
}

void GloomkinGame::OnProfileActivated(KeyValueStore* values) {
    // With SYNC_ACHIEVEMENTS_ON_LOGIN every unlocked achievement of the profile is reported to the
    // platform again. (The world state's log-in hook below reads the world, the saved loadouts
    // included, from the profile.)
    if (services.sync_achievements && ProgramInfo::ProductFeatureExists("SYNC_ACHIEVEMENTS_ON_LOGIN")) {
        services.sync_achievements();
    }
    if (services.clear_key_ring) services.clear_key_ring();
    if (services.upgrade_item_uids) services.upgrade_item_uids();
    ScreenManager& screens = ScreenManager::Instance();
    screens.SendScreenMessageByName("Background", "refresh", "");
    // The device mapping hears of the log-in (the program always has it; a game core run
    // without the game's screens has none to tell).
    if (Screen::FindScreen("MultiplayerMapping")) {
        screens.SendScreenMessageByName("MultiplayerMapping", "on_profile_login", "");
    }
    players.ClearHandles();
    level_flow.ClearQuest();
    const bool tutorial_done = LevelFlow::IsTutorialDone();
    if (GetNewGameLevel() == 0 && dr && dr->statistics && dr->statistics->DR_Statistics_SendEvent) {
        dr->statistics->DR_Statistics_SendEvent(-1, 0, tutorial_done ? "GameProgressResume" : "GameProgressStart",
                                                nullptr);
    }
    CallHook(&GloomkinModule::OnProfileSelected, values);
}

void GloomkinGame::StartGame(Stage* stage) {
    SetCrashContext("init game");
    skull_throw_enabled = !level_flow.tutorial;
    // The automatic test player sets the new level up afresh.
    if (AIPlayer* automatic = AIPlayerManager::Instance().FindByName("GX_AI")) automatic->OnLevelStart();
    CreateRoadmaps(stage);
    victory_loop_count = 0;
    is_hub = stage && stage->key_values.GetKeyValueBoolean("is_hub", false);
    if (stage && !is_hub && ProgramInfo::ProductFeatureExists("BOOSTED_AMBIENT_LIGHT")) BoostAmbientLight(stage);
    StartPlayers(stage);
    if (services.find_item_type) {
        stats->AddFoundItemType(services.find_item_type(PlayerManager::kDefaultWeaponType));
        stats->AddFoundItemType(services.find_item_type(PlayerManager::kDefaultHeadType));
    }
    attack_telegraphs.Init();
    announcements.Init();
    notifications.SetFont(resources.font_small);
    ReadTimeScaleGraph(stage);
    CallHook(&GloomkinModule::OnGameStart, stage);
    SetCrashContext("playing");
}

void GloomkinGame::StartPlayers(Stage* stage) {
    players.CreatePlayers(stage);
    players.BindPlayerHuds(stage);
    players.LoadPlayers();
    if (!HasSelectedCharacter() && (is_hub || IsDeveloperMode())) {
        if (SOActor* first = players.GetPlayer(0)) {
            first->attributes.hit_points = first->attributes.max_hit_points;
            players.SavePlayerData();
        }
    }
    if (services.load_key_ring) services.load_key_ring(is_hub);
    if (is_hub) {
        Profile* profile = Profile::GetCurrent();
        if (profile && profile->IsAcknowledged("players", "after_victory")) {
            profile->SetAcknowledged("players", "after_victory", false);
            players.ReviveAfterVictory();
            players.SavePlayerData();
        }
    } else {
        if (stage) players.GiveStageStartItems(&stage->key_values);
        players.GiveDefaultItems();
        if (LevelGenerator::Get().current.node_index <= 0 && !quest_started_here && !level_flow.previous_tutorial) {
            players.PrepareQuestStart();
            players.TriggerAffixes(kAffixTriggerQuestStart, -1);
        }
        if (level_flow.tutorial) {
            if (SOActor* first = players.GetPlayer(0)) first->attributes.hit_points = first->attributes.max_hit_points;
        }
        players.TriggerAffixes(kAffixTriggerLevelStart, -1);
    }
    players.GiveCharacterPerk();
    players.StartBirth(is_hub);
}

void GloomkinGame::OnStageScreenHook(Screen* screen) {
    CallHook(&GloomkinModule::OnStageScreenUILoaded, screen);
}

void GloomkinGame::OnStageScreenUpdated(Stage* stage, float dt) {
    RunPendingQuestTimers(dt);
    if (pause_requested) {
        // The big map closes first; outside the hub the map's frame, tip and ring vanish at once.
        if (minimap) {
            minimap->map_open = false;
            if (!is_hub) minimap->HideHud();
        }
        ScreenManager& screens = ScreenManager::Instance();
        screens.SendScreenMessageByName("PauseMenu", "in_hub", is_hub ? "1" : "0");
        if (Screen* pause = Screen::GetScreen("PauseMenu")) screens.PushScreen(pause, 0);
        pause_requested = false;
        loadout_request = -1;
    } else if (loadout_request >= 0) {
        OpenLoadout(loadout_request);
        loadout_request = -1;
    }
    // The banners wait while the camera shows a taunt; the floating texts go on.
    if (camera.camera.GetFocusTime() <= 0.01f) announcements.Update(dt);
    notifications.Update(dt);
    enemy_bars.Update(stage, dt);
    boss_bars.Update(stage, dt);
    CallHook(&GloomkinModule::OnStageUpdated, stage, dt);
}

void GloomkinGame::OnStageUpdate(Stage* stage, float dt) {
    if (wave_time >= 0.0f) wave_time += 0.7f * dt;
    if (exit_running) exit_time += dt;
    players.Step(stage, dt);
    // The attack telegraphs step before the damager things, the player's pending damage numbers
    // and the HUD's clock (the skull marker's pulse, the aiming ring's turn) after them.
    attack_telegraphs.Update(dt);
    // The live damager things age and tick with the stage's steps (so with its time scale).
    DamagerThingManager::Update(dt);
    DamageEffects::GetMaker().UpdateDamageNumbers(dt);
    hud.AdvanceClock(dt);
    if (wave_time >= 0.0f && stage) RunKillWave(stage);
    CallHook(&GloomkinModule::OnStageUpdate, stage, dt);
}

void GloomkinGame::Init() {
    // The camera reads its settings.
    camera.OnGameStart();
    taunts.Load();
    // The particle maker's damage numbers and hit overlay go through the notifications and camera.
    InstallHitFeedbackHooks();
    level_flow.FillHealingBag();
    pause_command_word = GetCommandWordId("pause_game");
    trap_off_command_word = GetCommandWordId("trap_off");
    CallHook(&GloomkinModule::OnInit);
    if (ProgramInfo::ProductFeatureExists("CRASH_CATCHER")) {
        // The crash record is the main thread's; start-up runs this on the loading thread, so the
        // record is switched on in the next frame (before the main menu asks about the last run).
        if (DR_Threading_IsMainThread()) {
            CrashInfo::Instance().Activate();
        } else {
            crash_record_pending = true;
        }
    }
}

void GloomkinGame::OnStageScreenLeft(Screen* screen, Stage* stage) {
    quest_started_here = false;
    CallHook(&GloomkinModule::OnStageLeave, screen, stage);
    if (stage) stage->Free();
    SetCrashContext("");
    for (int i = 0; i < looping_sounds.Count(); i++) {
        if (dr && dr->audio && dr->audio->DR_Audio_StopChannel) dr->audio->DR_Audio_StopChannel(looping_sounds[i]);
    }
    looping_sounds.Clear();
}

void GloomkinGame::OnStageCommand(Command* command) {
    if (!command) return;
    if (pause_command_word != 0 && command->command_word == pause_command_word) pause_requested = true;
    CallHook(&GloomkinModule::OnCommandWord, &command->command_word);
}

void GloomkinGame::OnStageScreenUpdate(Stage* stage, Screen* screen, float dt) {
    LayOutPlayerHuds(screen);
    camera.Update(stage, dt);
    if (stage) stage->SetTimeScale(freeze_time ? 0.0f : GetTimeScale(stage));
    if (UIComp* pause = screen ? screen->GetComp("Pause") : nullptr) {
        const ControllerButtons& buttons = ControllerButtons::Global();
        bool pointer_player = false;
        for (int player = 0; player < kMaxPlayers && !pointer_player; player++) {
            const int type = buttons.GetLastControlType(player);
            pointer_player = type == ControllerButtons::WASDMOUSE || type == ControllerButtons::TOUCH;
        }
        pause->SetVisible(pointer_player);
        pause->alpha = std::min(1.0f, std::max(0.0f, 1.0f - exit_time));
    }
    level_flow.AdvanceCompletionDelay(stage, dt);
    CallHook(&GloomkinModule::OnStageScreenUpdate, stage, screen, dt);
}

void GloomkinGame::Shutdown() {
    CallHook(&GloomkinModule::OnShutdown);
    hud.FreeSpriteBatch();
    UnloadBiomesAndLayouts();
    // The crash information records a clean end.
    CrashInfo::Instance().MarkCleanExit();
}

void GloomkinGame::OnInteractionEnded(Interaction* interaction) {
    CallHook(&GloomkinModule::OnInteractionDone, interaction);
}

void GloomkinGame::OnStatusEffectAdded(SOActor* actor, const StatusEffectType* type) {
    if (actor_cache) actor_cache->AddAffectedActor(actor);
    if (tutorial_manager) tutorial_manager->OnStatusEffectAdded(actor, type);
}

void GloomkinGame::Update(float* dt) {
    if (VirtualControls::IsEnabled()) {
        const Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
        const bool on_stage = top && strcmp(top->GetName(), "Stage") == 0;
        const bool map_open = minimap && minimap->IsMapOpen();
        VirtualControls::SetVisible(!map_open && on_stage && ControllerButtons::Global().IsTouchInUse(), false);
    }
    if (music_pending.exchange(false)) PlayBiomeMusic();
    players.PlayPendingSounds();
    if (crash_record_pending.exchange(false)) CrashInfo::Instance().Activate();
    if (context_pending.exchange(false)) {
        std::lock_guard<std::mutex> lock(pending_context_lock);
        CrashInfo::Instance().SetContext(pending_context.c_str());
    }
    {
        std::lock_guard<std::mutex> hold(modules_lock);
        CallHook(&GloomkinModule::OnFrame, dt);
    }
    const Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
    if (!top) return;
    CrashInfo::Instance().Update();
    const bool paused = strcmp(top->GetName(), "Stage") != 0;
    for (int i = 0; i < looping_sounds.Count(); i++) {
        if (dr && dr->audio && dr->audio->DR_Audio_SetChannelPaused) {
            dr->audio->DR_Audio_SetChannelPaused(looping_sounds[i], paused);
        }
    }
}

void GloomkinGame::RefreshUI() {
    CallHook(&GloomkinModule::OnStageScreenUIStarted);
}

void GloomkinGame::OnDamage(const DamageInfo& damage) {
    DamageInfo copy = damage;
    CallHook(&GloomkinModule::OnDamage, &copy);
}

void GloomkinGame::OnScreenEntered(Screen* screen) {
    CallHook(&GloomkinModule::OnScreenEnter, screen);
}

void GloomkinGame::OnScreenPopped(Screen* screen) {
    CallHook(&GloomkinModule::OnScreenLeave, screen);
}

// ---- Operations without a module hook. ----

Biome* GloomkinGame::GetCurrentBiome() {
    // The level's own biome answers at once; the lookup by id only once biomes are loaded.
    if (!LevelGenerator::Get().current.biome && BiomeDatabase::GetBiomeCount() == 0) return nullptr;
    return BiomeDatabase::GetCurrentBiome();
}

String GloomkinGame::GetCurrentBiomeFile() {
    const Biome* biome = GetCurrentBiome();
    return biome ? biome->file : String();
}

void GloomkinGame::OnStageInitialize(Stage*) { hud.ResetSpriteBatch(); }
void GloomkinGame::OnStageFreed(Stage*) { hud.ResetSpriteBatch(); }

// The minimap's tip is built again and the world state's current quests drop their stories, so
// the next ask writes them in the new language.
void GloomkinGame::OnLanguageChanged(const char*) {
    if (minimap) minimap->ResetTipCache();
    if (!world_state) return;
    for (Quest* quest : world_state->GetQuests()) {
        if (quest) quest->ResetStory();
    }
}

void GloomkinGame::OnAfterStartGame(Stage* stage) {
    wave_dealer.Set(nullptr);
    hazards_active = true;
    victory_armed = false;
    Array<SOActor*> units;
    CachedActorsOfKind(stage, ACTOR_KIND_UNIT, &units);
    level_cleared = units.Count() == 0;
    exit_running = false;
    exit_time = 0.0f;
    wave_time = -1.0f;
    announcements.Clear();
    if (level_flow.current_quest && !is_hub) {
        const bool challenge = LevelGenerator::Get().current.CountPrefabLocations(TIP_TYPE_CHALLENGE_LEVEL) > 0;
        const int32_t level = LevelGenerator::Get().current.node_index;
        if (challenge || level > 0) {
            const String level_text =
                FormatLocalized("ANNOUNCE_LEVEL_START", "dd", level + 1, level_flow.GetQuestLevelCount());
            if (challenge) {
                announcements.Add(1, LocalizationManager::GetTextById("ANNOUNCE_CHALLENGE").c_str(), level_text.c_str(), nullptr, nullptr, 4.0f);
            } else {
                announcements.Add(1, level_text.c_str(), "", nullptr, nullptr, 4.0f);
            }
        }
    }
    if (stage && stage->key_values.GetKeyValueBoolean("auto_path", false)) {
        SetAutoPath(true);
    } else {
        auto_path = false;
    }
    // The camera starts the level when the stage's view is first set up, on the main thread
    // (OnCameraUpdate).
}

bool GloomkinGame::IsLevelClearedOutsideHub() {
    if (!level_cleared) return false;
    Stage* stage = Stage::GetActive();
    return !(stage && stage->key_values.GetKeyValueBoolean("is_hub", false));
}

bool GloomkinGame::IsPlayerInputBlocked(SOActor* player) {
    if (start_timer >= 0.0f || continue_timer >= 0.0f) return true;
    if (player && player->stage && player->stage->freeing) return true;
    if (camera.camera.GetFocusTime() > 0.01f) return true;
    if ((hub_manager && hub_manager->IsTalking()) || (minimap && minimap->IsMapOpen())) return true;
    if (SOActor::GetActorKind(player) != ACTOR_KIND_PLAYER) return false;
    PlayerAIFlags flags;
    if (!services.get_player_ai_flags || !services.get_player_ai_flags(player, &flags)) return false;
    return flags.birth || flags.blocking;
}

void GloomkinGame::BroadcastCommandToEnemies(Stage* stage, Command* command) {
    if (!stage || !command) return;
    Array<SOActor*> units;
    CachedActorsOfKind(stage, ACTOR_KIND_UNIT, &units);
    stage->QueueActorCommandToEach(units.begin(), units.Count(), command);
}

void GloomkinGame::AddLoopingSound(uint64_t channel) { looping_sounds.Add(channel); }

void GloomkinGame::RemoveLoopingSound(uint64_t channel) { looping_sounds.Remove(channel); }

void GloomkinGame::SetCrashContext(const char* text) {
    if (DR_Threading_IsMainThread()) {
        CrashInfo::Instance().SetContext(text);
        return;
    }
    std::lock_guard<std::mutex> lock(pending_context_lock);
    pending_context = text ? text : "";
    context_pending = true;
}

float GloomkinGame::GetWaveRadius() const { return std::min(wave_time, 4.0f) * 2000.0f; }

// ---- Helpers. ----

void GloomkinGame::GetActorsOfKind(Stage* stage, int32_t kind, Array<SOActor*>* actors) {
    Instance().CachedActorsOfKind(stage, kind, actors);
}

void GloomkinGame::CachedActorsOfKind(Stage* stage, int32_t kind, Array<SOActor*>* actors) const {
    if (actor_cache && actor_cache->GetActors(stage, kind, actors)) return;
    actors->Clear();
    for (int i = 0; stage && i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (actor && SOActor::GetActorKind(actor) == kind) actors->Add(actor);
    }
}

bool GloomkinGame::IsDeveloperMode() {
    return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled();
}

void GloomkinGame::BoostAmbientLight(Stage* stage) {
    const float r = stage->ambient_light[0], g = stage->ambient_light[1], b = stage->ambient_light[2];
    const float sum = r + g + b;
    // A black ambient stays black: dividing it by its sum would give no colour at all.
    if (!(sum > 0.0f) || 1.0f / sum <= 1.0f) return;
    stage->SetAmbientLight(r / sum, g / sum, b / sum);
}

void GloomkinGame::LayOutPlayerHuds(Screen* screen) {
    UICompAligner* huds = screen ? screen->GetComp<UICompAligner>("player_huds") : nullptr;
    if (!huds) return;
    const int count = players.count;
    const float extra = ScreenManager::Instance().GetExtraWidthFactor();
    float size = 405.0f;
    if (count >= 2 && extra >= 0.0f) size += 135.0f * std::min(extra, 1.0f);
    float& area = ProgramInfo::ProductFeatureExists("VIRTUAL_CONTROLS") ? huds->area_width : huds->area_height;
    if (area == size) return;
    area = size;
    huds->UpdateLayout();
}

// The wave kills every UNIT and then every BREAKABLE actor not yet dying within its radius, from
// the wave's dealer, else the first living player, else the actor itself.
void GloomkinGame::RunKillWave(Stage* stage) {
    const float radius = GetWaveRadius();
    StageObject* credited = static_cast<StageObject*>(wave_dealer.Get());
    SOActor* dealer = credited && credited->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(credited) : nullptr;
    if (!dealer) dealer = players.GetFirstLivingPlayer();
    Array<SOActor*> reached;
    for (const int32_t kind : {ACTOR_KIND_UNIT, ACTOR_KIND_BREAKABLE}) {
        CachedActorsOfKind(stage, kind, &reached);
        for (SOActor* actor : reached) {
            if (actor->state == ACTOR_STATE_DYING) continue;
            const float dx = actor->transform.stage_position[0] - wave_centre[0];
            const float dy = actor->transform.stage_position[1] - wave_centre[1];
            if (dx * dx + dy * dy >= radius * radius) continue;
            stage->DealDamage(dealer ? dealer : actor, actor, 0, FLT_MAX);
        }
    }
}
