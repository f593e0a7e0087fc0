#include "game/flow/gloomkin_delegate.h"

#include "game/modules/game_camera_core.h"

#include "framework/actors/animation_controllers.h"

#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "framework/ai/viz_info.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/game_settings.h"
#include "framework/flow/program_info.h"
#include "framework/physics/roadmaps/grid_pathfinder.h"
#include "framework/physics/roadmaps/roadmap_script_functions.h"
#include "framework/render/actors/actor_renderers_bitmap.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/actor_ai_base.h"
#include "framework/ai/damager_thing.h"
#include "framework/stage/stage.h"
#include "game/ai/actor_ai_unit.h"
#include "game/ai/ai_debug_drawing.h"
#include "game/ai/gloomkin_ai_classes.h"
#include "game/flow/gloomkin_roadmaps.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"

#include "framework/actors/actor_combat.h"
#include "framework/actors/damage_sound_settings.h"
#include "framework/actors/movement.h"
#include "framework/actors/status_effects.h"
#include "framework/actors/damage_effects_stand_in.h"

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
}

void GloomkinCobaltfernDelegate::InitGame() {
    CobaltfernFramework::Instance().settings.SetKeyValueInteger("stage_chunk_terrain_chunk_size", 6);
    RegisterGameControllerButtons();
    GloomkinGame& game = GloomkinGame::Instance();
    game.resources.Load();
    // stand-in(game_modules): the in-game HUD is set up here once it exists.
    GameSettings::Instance().Load(new GloomkinSettingsCache);
    DamagerThingType::LoadTypes();
    // stand-in(items): the biomes and layouts, item factory, hat functions, shared UI
    // components, key ring and level-generation start data take their places among these
    // tables once they exist.
    VizInfo::LoadVizInfos();
    LoadCombatTables();
    InstallGloomkinRoadmapServices();
    game.Init();
    if (ProgramInfo::ProductFeatureExists("TIME_OUT_2_MIN")) automated_timeout = 120000.0f;
    if (ProgramInfo::ProductFeatureExists("TIME_OUT_4_MIN")) automated_timeout = 240000.0f;
}

void GloomkinCobaltfernDelegate::ShutdownGame() {
    GloomkinGame::Instance().Shutdown();
    RemoveGloomkinRoadmapServices();
    ClearCombatTables();
    DamagerThingManager::Clear();
    DamagerThingType::ClearAll();
    GameSettings::Instance().DeleteCache();
    VizInfo::Clear();
    ClearKeyValueTemplates();
}

void GloomkinCobaltfernDelegate::OnLoadingFinished() { GloomkinGame::Instance().resources.LoadShaderEffects(); }

void GloomkinCobaltfernDelegate::RegisterAnimationControllers() { ActorAnimationController::RegisterGameControllers(); }

void GloomkinCobaltfernDelegate::RegisterScriptFunctions() { RegisterRoadmapScriptFunctions(); }

void GloomkinCobaltfernDelegate::RegisterCommandWords() {
    RegisterCommandWord("pause_game", "Asks the game to open its pause menu.");
}

// ---- Actor renderers. ----

void GloomkinCobaltfernDelegate::RegisterActorRenderers() {
    ActorRendererRegistry& registry = GetActorRendererRegistry();
    ActorRenderer* renderers[] = {
        new ActorRendererFloatingText("ActorRendererFloatingText", ACTOR_RENDERER_BITMAP),
        new ActorRendererWall("ActorRendererGloomkinWall", ACTOR_RENDERER_MODEL),
        new ActorRendererWallcullSkinned("ActorRendererGloomkinWallcullSkinned", ACTOR_RENDERER_MODEL_SKINNED),
        new ActorRendererUnit("ActorRendererUnit", ACTOR_RENDERER_MODEL_SKINNED),
    };
    for (ActorRenderer* renderer : renderers) {
        if (!registry.Register(renderer)) delete renderer;
    }
    g_floating_text_button_tags = ReplaceControllerButtonTags;
}

// ---- Combat tables. ----

void GloomkinCobaltfernDelegate::LoadCombatTables() {
    Movement::LoadMovements();
    StatusEffectType::LoadStatusEffects();
    DamageSoundSettings::Load();
    ActorCombat::Initialize();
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

void GloomkinCobaltfernDelegate::RegisterAIClasses() {
    RegisterGloomkinAIClasses();
    // ---- Enemy units. ----
    ActorAI::RegisterActorAI(new ActorAIUnit());
}

void GloomkinCobaltfernDelegate::OnStageRendered(Stage* stage, SOCamera*) {
    // stand-in(game_core): the game's drawing hands its tracked actors' handles here once it
    // exists.
    DrawAIDebug(stage, nullptr);
}

bool GloomkinCobaltfernDelegate::OnKeyEvent(const dr_event_t* event) {
    return HandleAIDebugKey(Stage::GetActive(), event);
}

bool GloomkinCobaltfernDelegate::CanCollide(SOActor* actor, SOActor* other) {
    ActorAIBase* ai = SOActor::HasGloomkinAIState(actor) ? dynamic_cast<ActorAIBase*>(actor->GetAI()) : nullptr;
    return ai ? ai->CanCollideWith(actor, other) : CobaltfernDelegate::CanCollide(actor, other);
}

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
}
void GloomkinCobaltfernDelegate::OnStageScreenLeft(Screen* screen, Stage* stage) {
    GloomkinGame::Instance().OnStageScreenLeft(screen, stage);
}
// The framework takes no answer from this hook; the game core's is for the game's own drawing.
void GloomkinCobaltfernDelegate::DrawStageScreenComponent(UIComp* comp) {
    GloomkinGame::Instance().DrawStageScreenComponent(comp);
}
void GloomkinCobaltfernDelegate::OnStageScreenUpdated(Stage* stage, float dt) {
    GloomkinGame::Instance().OnStageScreenUpdated(stage, dt);
}
void GloomkinCobaltfernDelegate::OnStageUpdate(Stage* stage, float dt) { GloomkinGame::Instance().OnStageUpdate(stage, dt); }

void GloomkinCobaltfernDelegate::DrawAfterStage(Stage*) { GameCameraCore::Instance().DrawAfterStage(); }

void GloomkinCobaltfernDelegate::OnStageScreenMessage(const char* key, const char* value) {
    GameCameraCore::Instance().OnScreenMessage(key, value);
}

void GloomkinCobaltfernDelegate::OnCameraUpdate(Screen* screen, Stage* stage, SOCamera* camera) {
    GloomkinGame::Instance().OnCameraUpdate(screen, stage, camera);
}

void GloomkinCobaltfernDelegate::OnStageScreenUpdate(Stage* stage, Screen* screen, float dt) {
    GloomkinGame::Instance().OnStageScreenUpdate(stage, screen, dt);
    // Of the game core's frame: the live damager things age and tick while the stage runs.
    if (stage && !stage->paused) DamagerThingManager::Update(dt);
}

void GloomkinCobaltfernDelegate::OnStageObjectBorn(StageObject* object) {
    CobaltfernDelegate::OnStageObjectBorn(object);
    GameCameraCore::Instance().OnActorBorn(object);
}

// ---- Stage-screen and editor hooks. ----

void GloomkinCobaltfernDelegate::OnEditorPlayModeChanged(bool playing) { CobaltfernDelegate::OnEditorPlayModeChanged(playing); }
bool GloomkinCobaltfernDelegate::IsStageScreenActive(Stage* stage, Screen* screen) {
    return CobaltfernDelegate::IsStageScreenActive(stage, screen);
}
bool GloomkinCobaltfernDelegate::OnStageScreenClick(UIComp* comp) { return CobaltfernDelegate::OnStageScreenClick(comp); }
bool GloomkinCobaltfernDelegate::OnFlyModeInput(Stage* stage, const dr_event_t* event) {
    return CobaltfernDelegate::OnFlyModeInput(stage, event);
}
void GloomkinCobaltfernDelegate::OnEngineSettingsApplied(int argument) { CobaltfernDelegate::OnEngineSettingsApplied(argument); }
