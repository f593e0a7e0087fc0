#include "game/flow/gloomkin_delegate.h"
#include "game/flow/gloomkin_delegate_rules.h"

#include "game/modules/game_camera_core.h"

#include <cstring>

#include "framework/actors/animation_controllers.h"

#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/roadmaps/grid_pathfinder.h"
#include "framework/render/actors/actor_renderers_bitmap.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/script/roadmap_script_functions.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/actor_ai_base.h"
#include "framework/ai/damager_thing.h"
#include "framework/render/stage_renderer.h"
#include "framework/services/game_settings.h"
#include "framework/services/program_info.h"
#include "framework/stage/stage.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/virtual_controls.h"
#include "framework/ui/ui_comp.h"
#include "game/flow/game_camera_editor.h"
#include "tools/debug/ai_player.h"
#include "game/ai/gloomkin_ai_classes.h"
#include "game/ai/actor_ai_collectible.h"
#include "game/ai/actor_ai_player.h"
#include "game/items/damage_rules.h"
#include "game/items/gx_item.h"
#include "game/items/hat_function.h"
#include "game/items/item_database.h"
#include "game/items/item_game_services.h"
#include "game/items/item_preview.h"
#include "game/items/loot_module.h"
#include "game/flow/gloomkin_core_seams.h"
#include "game/flow/game_script_api.h"
#include "game/flow/gloomkin_roadmaps.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/challenge_module.h"
#include "game/modules/level_flow.h"
#include "game/modules/level_generation_startup.h"
#include "game/modules/player_manager.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "game/modules/minimap_module.h"
#include "game/saves/item_stash.h"
#include "game/saves/key_ring.h"
#include "game/saves/player_data.h"
#include "game/saves/save_services.h"
#include "game/saves/world_state.h"
#include "game/screens/item_info_panel.h"

#include "framework/actors/actor_combat.h"
#include "framework/actors/damage_sound_settings.h"
#include "framework/actors/movement.h"
#include "framework/actors/status_effects.h"
#include "framework/render/particles/damage_effects.h"
#include "tools/debug/screen_report_issue.h"

void GloomkinCobaltfernDelegate::OnActivated() {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    String names;
    const Array<CobaltfernDelegate*>& delegates = framework.GetDelegates();
    for (int i = 0; i < delegates.Count(); i++) {
        if (i > 0) names.AppendFormat(", ");
        names.AppendFormat("%s", delegates[i]->GetName());
    }
    CobaltfernDelegate* active = framework.GetActiveDelegate();
    if (dr && dr->DR_DebugPrint) {
        dr->DR_DebugPrint("Delegates: %s; active: %s.", names.c_str(), active ? active->GetName() : "none");
    }
}

namespace {

// Empties the damage rules' combat slots and their AI slots again.
void RemoveDamageRulesServices() {
    CombatServices& combat = GetCombatServices();
    combat.deal_damage = nullptr;
    combat.apply_damage = nullptr;
    combat.on_enemy_shield_destroyed = nullptr;
    combat.on_custom_heal_command = nullptr;
    DamageRules::Services() = DamageRulesServices();
}

}  // namespace

void GloomkinCobaltfernDelegate::SetDefaultKeyValues(KeyValueStore* settings) {
    if (!settings) return;
    settings->SetKeyValueBoolean("force_dash", false);
    settings->SetKeyValueBoolean("blood", true);
    settings->SetKeyValueBoolean("low_hp_warn", true);
    settings->SetKeyValueBoolean("mouseaim", true);
    settings->SetKeyValueBoolean("mouseaim_weapon", false);
    settings->SetKeyValueBoolean("mouseaim_dash", false);
    settings->SetKeyValueBoolean("movedir_from_mouse", false);
    settings->SetKeyValueBoolean("autoaim_wasdmouse", true);
    settings->SetKeyValueBoolean("autoaim_gamepad", true);
    settings->SetKeyValueBoolean("cam_shakes", true);
    settings->SetKeyValueFloat("cam_zoom", 0.0f);
    settings->SetKeyValueFloat("overlay_map_alpha", 0.13f);
    settings->SetKeyValueBoolean("move_twinsticks", true);
    settings->SetKeyValueFloat("virtualcontrols_scale", 0.5f);
    settings->SetKeyValueBoolean("vibra", true);
    // The options the options screen's gameplay page sets: a profile may bring them back.
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    for (const char* flag : {"blood", "low_hp_warn", "cam_shakes", "vibra"}) {
        framework.AllowProfileOverride(flag, KEY_VALUE_TYPE_BOOLEAN, 0.0, 0.0, nullptr);
    }
    framework.AllowProfileOverride("cam_zoom", KEY_VALUE_TYPE_FLOAT, 0.0, 1.0, nullptr);
    framework.AllowProfileOverride("overlay_map_alpha", KEY_VALUE_TYPE_FLOAT, 0.0, 1.0, nullptr);
}

void GloomkinCobaltfernDelegate::InitGame() {
    // 1. The terrain's chunk size.
    CobaltfernFramework::Instance().settings.SetKeyValueInteger("stage_chunk_terrain_chunk_size", 6);
    // 2. The controller actions, the resource cache and the in-game HUD.
    RegisterGameControllerButtons();
    GloomkinGame& game = GloomkinGame::Instance();
    game.resources.Load();
    game.hud.LoadResources(game.resources.font_small);
    // 3. The game settings, read into the game's own cache.
    GameSettings::Instance().Load(new GloomkinSettingsCache);
    // 4. The world state takes its place among the game's modules (its start-up hook loads its
    // upgrade table and currencies); then the game's tables, in order, then the game core.
    game.SetWorldState(new GloomkinModuleWorldState);
    DamagerThingType::LoadTypes();
    VizInfo::LoadVizInfos();
    Movement::LoadMovements();
    LoadBiomesAndLayouts();
    StatusEffectType::LoadStatusEffects();
    ItemDatabase::Instance().Init();
    GXItem::Services().thrown_skull = GetPlayerThrownSkull;
    GXItem::Services().set_thrown_skull = SetPlayerThrownSkull;
    GXItem::Services().carry_in_collectible = CarryInCollectible;
    GXItem::Services().take_collectible_content = TakeCollectibleContent;
    HatFunctionManager::Init();
    // The game's shared UI drawing: the item preview and the armour bar every item card shares,
    // with its pictures from the resource cache.
    ItemInfoPanel::InitArmorBar(&ItemPreview::Instance());
    LoadCombatTables();
    KeyRing::Instance().LoadKeyTypes();
    InstallSaveServices(&game.services);
    InstallItemGameServices(&game.services);
    LevelGenerationStart();
    InstallLevelGenerationHooks();
    InstallGloomkinRoadmapServices();
    InstallGloomkinCoreSeams();
    // Every hit and heal goes through the damage rules, which read the AIs through their slots.
    InstallDamageRulesCombatServices();
    InstallDamageRulesAIServices();
    InstallItemFunctionAIServices();
    // The loot module takes its place among the modules; the game core's start-up hook reads its
    // loot bags.
    game.SetLoot(new GloomkinModuleLoot);
    game.Init();
    // 5. The automated time-out; the longer one wins when both are set.
    if (ProgramInfo::ProductFeatureExists("TIME_OUT_2_MIN")) automated_timeout = 120000.0f;
    if (ProgramInfo::ProductFeatureExists("TIME_OUT_4_MIN")) automated_timeout = 240000.0f;
}

void GloomkinCobaltfernDelegate::ShutdownGame() {
    GloomkinGame& game = GloomkinGame::Instance();
    game.Shutdown();
    // The loot holds references on its treasure types and makes items of the database's types.
    game.SetLoot(nullptr);
    // The world state's player records and the stash hold items of the item database's types;
    // the world state frees its upgrade table with it.
    game.SetWorldState(nullptr);
    ItemStash::Instance().Clear();
    KeyRing::Instance().Clear();
    KeyRing::Instance().FreeKeyTypes();
    RemoveSaveServices(&game.services);
    RemoveItemGameServices(&game.services);
    RemoveLevelGenerationHooks();
    RemoveGloomkinRoadmapServices();
    RemoveGloomkinCoreSeams();
    RemoveDamageRulesServices();
    RemoveItemFunctionAIServices();
    ClearCombatTables();
    GXItem::Services() = ItemServices();
    ItemDatabase::Instance().Free();
    HatFunctionManager::Clear();
    DamagerThingManager::Clear();
    DamagerThingType::ClearAll();
    GameSettings::Instance().DeleteCache();
    VizInfo::Clear();
    ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
}

void GloomkinCobaltfernDelegate::OnLoadingFinished() { GloomkinGame::Instance().resources.LoadShaderEffects(); }

void GloomkinCobaltfernDelegate::RegisterAnimationControllers() { ActorAnimationController::RegisterGameControllers(); }

void GloomkinCobaltfernDelegate::RegisterScriptFunctions() { RegisterGameScriptAPI(); }

void GloomkinCobaltfernDelegate::RegisterCommandWords() {
    RegisterCommandWord("pause_game", "Asks the game to open its pause menu.");
    RegisterCommandWord("auto_path", "Turns automatic paths on or off for the actor (the command's flag).");
    RegisterCommandWord(kPlayerCommandRefresh, "Asks the player to read its stats and equipment again.");
    RegisterCommandWord("trap_off", "Switches the trap off for the rest of the level (the level is cleared or won).");
}

// ---- Actor renderers. ----

void GloomkinCobaltfernDelegate::RegisterActorRenderers() {
    ActorRendererRegistry& registry = GetActorRendererRegistry();
    ActorRenderer* renderers[] = {
        new ActorRendererFloatingText("ActorRendererFloatingText", ACTOR_RENDERER_BITMAP),
        new ActorRendererWall("ActorRendererGloomkinWall", ACTOR_RENDERER_MODEL),
        new ActorRendererWallcullSkinned("ActorRendererGloomkinWallcullSkinned", ACTOR_RENDERER_MODEL),
        new ActorRendererUnit("ActorRendererUnit", ACTOR_RENDERER_MODEL),
    };
    // The skinned two are made as model renderers and then switched to skinned drawing, as the
    // framework's own skinned renderer is.
    renderers[2]->type = ACTOR_RENDERER_MODEL_SKINNED;
    renderers[3]->type = ACTOR_RENDERER_MODEL_SKINNED;
    for (ActorRenderer* renderer : renderers) {
        if (!registry.Register(renderer)) delete renderer;
    }
    g_floating_text_button_tags = ReplaceControllerButtonTags;
}

// ---- Combat tables. ----

void GloomkinCobaltfernDelegate::LoadCombatTables() {
    ActorCombat::Initialize();
    // The hit feedback reads the hit sounds with the particle kinds.
    DamageEffects::Init();
}

void GloomkinCobaltfernDelegate::ReloadGameData() { Movement::ReloadMovements(); }

void GloomkinCobaltfernDelegate::ClearCombatTables() {
    DamageEffects::Shutdown();
    ActorCombat::Clear();
    DamageSoundSettings::Clear();
    StatusEffectType::ClearStatusEffects();
    Movement::ClearMovements();
}

void GloomkinCobaltfernDelegate::RegisterAIClasses() { RegisterGloomkinAIClasses(); }

bool GloomkinCobaltfernDelegate::OnKeyEvent(const dr_event_t* event) {
    return GloomkinGame::Instance().OnKeyEvent(event);
}

bool GloomkinCobaltfernDelegate::CanCollide(SOActor* actor, SOActor* other) { return GloomkinCanCollide(actor, other); }

// ---- Roadmaps and grid. ----

void GloomkinCobaltfernDelegate::OnStartGame(Stage* stage) { GloomkinGame::Instance().StartGame(stage); }

void GloomkinCobaltfernDelegate::OnAfterStartGame(Stage* stage) {
    if (stage && stage->grid_pathfinder) stage->grid_pathfinder->Build(stage);
    GloomkinGame::Instance().OnAfterStartGame(stage);
}

// ---- Handed to the game core. ----

void GloomkinCobaltfernDelegate::LoadAssets() { GloomkinGame::Instance().LoadAssets(); }
void GloomkinCobaltfernDelegate::OnStageInitialize(Stage* stage) { GloomkinGame::Instance().OnStageInitialize(stage); }
void GloomkinCobaltfernDelegate::OnStageLoaded(Stage* stage) { GloomkinGame::Instance().OnStageLoaded(stage); }
void GloomkinCobaltfernDelegate::OnStageFreed(Stage* stage) { GloomkinGame::Instance().OnStageFreed(stage); }
void GloomkinCobaltfernDelegate::RefreshUI() { GloomkinGame::Instance().RefreshUI(); }
void GloomkinCobaltfernDelegate::OnStageCommand(Command* command) { GloomkinGame::Instance().OnStageCommand(command); }
void GloomkinCobaltfernDelegate::OnActorSpawned(SOActor* actor) { GloomkinGame::Instance().OnActorSpawned(actor); }
void GloomkinCobaltfernDelegate::OnActorGameStart(SOActor* actor) { GloomkinGame::Instance().OnActorGameStart(actor); }
void GloomkinCobaltfernDelegate::OnInteractionEnded(Interaction* interaction) {
    GloomkinGame::Instance().OnInteractionEnded(interaction);
}
void GloomkinCobaltfernDelegate::OnActorKilled(SOActor* actor) { GloomkinGame::Instance().OnActorKilled(actor); }
void GloomkinCobaltfernDelegate::OnActorDeathAnimationFinished(SOActor* actor) {
    GloomkinGame::Instance().OnActorDeathAnimationFinished(actor);
}
void GloomkinCobaltfernDelegate::DrawBeforeOverlay(Stage* stage, SOCamera* camera) {
    GloomkinGame::Instance().DrawBeforeOverlay(stage, camera);
    GloomkinGame::Instance().DrawDebug(stage);
}
void GloomkinCobaltfernDelegate::OnStageScreenLeft(Screen* screen, Stage* stage) {
    GloomkinGame::Instance().OnStageScreenLeft(screen, stage);
}
// The framework takes no answer from this hook; the game core's is for the game's own drawing.
void GloomkinCobaltfernDelegate::DrawStageScreenComponent(UIComp* comp) {
    GloomkinGame::Instance().DrawStageScreenComponent(comp);
}

namespace {

// An automatic test run with a time-out ends itself once the program has run that long: the
// frame rate and the success line go to the log for the test harness, then the engine is asked
// to shut down (the lines only once, however many frames still pass before it does).
void CheckAutomatedTimeout(float automated_timeout, float dt) {
    if (automated_timeout <= 0.0f || !AIPlayerManager::Instance().IsEnabled()) return;
    if (!dr || !dr->DR_GetTime || static_cast<float>(dr->DR_GetTime()) <= automated_timeout) return;
    const bool signalled = dr->DR_IsShutdownSignalled && dr->DR_IsShutdownSignalled();
    if (!signalled && dr->DR_Log) {
        // The current frame rate, from this frame's seconds.
        dr->DR_Log(0, "FPS: %.2f", dt > 0.0f ? 1.0f / dt : 0.0f);
        dr->DR_Log(0, "AUTOMATED_TIMEOUT_SUCCESS");
    }
    if (dr->DR_SignalShutdown) dr->DR_SignalShutdown();
}

}  // namespace

void GloomkinCobaltfernDelegate::OnStageScreenUpdated(Stage* stage, float dt) {
    GloomkinGame::Instance().OnStageScreenUpdated(stage, dt);
}
void GloomkinCobaltfernDelegate::OnStageUpdate(Stage* stage, float dt) { GloomkinGame::Instance().OnStageUpdate(stage, dt); }

void GloomkinCobaltfernDelegate::DrawAfterStage(Stage*) { GloomkinGame::Instance().DrawAfterStage(); }

void GloomkinCobaltfernDelegate::OnStageScreenMessage(const char* key, const char* value) {
    GloomkinGame::Instance().OnStageScreenMessage(key, value);
}

void GloomkinCobaltfernDelegate::ApplyDetailLevel(const char* level) { GloomkinGame::Instance().ApplyDetailLevel(level); }
Array<EditorTool*> GloomkinCobaltfernDelegate::GetEditorTools(int32_t) { return GloomkinGame::Instance().GetEditorTools(); }
void GloomkinCobaltfernDelegate::OnEditorToolClicked(EditorTool* tool) { GloomkinGame::Instance().OnEditorToolClicked(tool); }

void GloomkinCobaltfernDelegate::OnRenderableClusterRendered(RenderableCluster*, Stage* stage) {
    const int32_t pass = stage && stage->renderer ? stage->renderer->current_pass : 0;
    GloomkinGame::Instance().DrawRenderableClusterExtras(pass);
}

void GloomkinCobaltfernDelegate::OnCameraUpdate(Screen* screen, Stage* stage, SOCamera* camera) {
    GloomkinGame::Instance().OnCameraUpdate(screen, stage, camera);
}

void GloomkinCobaltfernDelegate::OnStageScreenUpdate(Stage* stage, Screen* screen, float dt) {
    GloomkinGame::Instance().OnStageScreenUpdate(stage, screen, dt);
    CheckAutomatedTimeout(automated_timeout, dt);
}

void GloomkinCobaltfernDelegate::OnStageObjectBorn(StageObject* object) {
    CobaltfernDelegate::OnStageObjectBorn(object);
    GameCameraCore::Instance().OnActorBorn(object);
}

// ---- Stage-screen and editor hooks. ----

void GloomkinCobaltfernDelegate::OnEditorPlayModeChanged(bool playing) {
    GetGameCameraEditor().OnEditorPlayModeChanged(playing);
}

bool GloomkinCobaltfernDelegate::IsStageScreenActive(Stage*, Screen* screen) {
    // The stage stops while the issue reporter renders its screenshot.
    if (ScreenReportIssue::IsRenderingScreenshot()) return false;
    // The mobile platform's flag is set outside the game; desktop builds leave it off.
    const bool mobile_platform = false;
    if (mobile_platform && ProgramInfo::ProductFeatureExists("MOBILE_UI")) return false;
    Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
    if (!top) return false;
    if (top != screen && !strstr(top->GetName(), "Transition")) return false;
    // The stage stops while the minimap's big map is opened beyond 0.05.
    const GloomkinModuleMinimap* minimap = GloomkinGame::Instance().minimap;
    const float full_map_open = minimap ? minimap->GetMapFade() : 0.0f;
    return full_map_open < 0.05f;
}

bool GloomkinCobaltfernDelegate::OnStageScreenClick(UIComp* comp) {
    if (!comp) return false;
    const char* name = comp->name.c_str();
    const struct {
        const char* component;
        const char* message;  // to the "Stage" screen
    } touch_buttons[] = {
        {"edit_controls", "EditTouchControls"},
        {"save_controls", "SaveTouchControls"},
        {"reset_controls", "ResetTouchControls"},
    };
    for (const auto& button : touch_buttons) {
        if (strcmp(name, button.component) == 0) {
            ScreenManager::Instance().SendScreenMessageByName("Stage", button.message, "");
            return true;
        }
    }
    if (strcmp(name, "mm_devs") == 0) {
        if (GloomkinModuleMinimap* minimap = GloomkinGame::Instance().minimap) minimap->ToggleDeveloperView();
        return true;
    }
    return false;
}

bool GloomkinCobaltfernDelegate::IsActorVisible(SOActor* actor) {
    Stage* stage = CobaltfernFramework::Instance().main_stage;
    if (!stage) stage = Stage::GetActive();
    const GloomkinModuleMinimap* minimap = GloomkinGame::Instance().minimap;
    if (stage && stage->rendering_map_image && minimap) return minimap->IsActorDrawnInMap(actor);
    return CobaltfernDelegate::IsActorVisible(actor);
}

bool GloomkinCobaltfernDelegate::OnFlyModeInput(Stage* stage, const dr_event_t* event) {
    return GetGameCameraEditor().OnFlyModeInput(stage, event);
}

void GloomkinCobaltfernDelegate::OnEngineSettingsApplied(int) {
    ScreenManager::Instance().SendScreenMessageByName("Background", "refresh", "");
    KeyValueStore& settings = CobaltfernFramework::Instance().settings;
    VirtualControls::SetMoveTwinsticks(settings.GetKeyValueBoolean("move_twinsticks", true));
    float width = 0.0f, height = 0.0f;
    ScreenManager::GetWindowSize(&width, &height);
    VirtualControls::SetScaleableFactor(
        VirtualControls::ComputeScaleableFactor(width, height, settings.GetKeyValueFloat("virtualcontrols_scale", 0.5f)));
}
