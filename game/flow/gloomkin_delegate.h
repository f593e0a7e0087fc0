// The game's delegate "Gloomkin": registered first, before the framework starts, so it is the
// first delegate and the one made active when loading ends. It adds the game's settings and
// starts the game's systems.
#pragma once

#include "framework/services/cobaltfern_delegate.h"

class GloomkinCobaltfernDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Gloomkin"; }
    // Developer mode: logs the registered delegates in order and the active one.
    void OnActivated() override;
    // The game's own settings (the framework's five defaults are not added).
    void SetDefaultKeyValues(KeyValueStore* settings) override;
    // In order: the terrain chunk size; the game's controller buttons, resource cache and HUD;
    // the game settings with the game's cache; the game's tables (damager things, attack
    // visualisations, movements, status effects, combat data) and the game core; the automated
    // time-out from the features "TIME_OUT_2_MIN" and "TIME_OUT_4_MIN" (the second wins).
    void InitGame() override;
    // Shuts the game core down and deletes the game settings' cache.
    void ShutdownGame() override;
    // The resource cache's shader effects, once loading has finished.
    void OnLoadingFinished() override;
    // The game's animation controllers "Prop", "PropReversed" and "EnemyMoveWithPause".
    void RegisterAnimationControllers() override;
    // The game's script functions: the roadmap updates around a point.
    void RegisterScriptFunctions() override;
    // The game's own command words: "pause_game" (sent for the pause menu).
    void RegisterCommandWords() override;

    // ---- Actor renderers: the game's four, after the framework's. ----
    // "ActorRendererFloatingText", "ActorRendererGloomkinWall",
    // "ActorRendererGloomkinWallcullSkinned", "ActorRendererUnit"; floating texts show the
    // game's controller buttons.
    void RegisterActorRenderers() override;

    // ---- Handed to the game core, which tells every game module. ----
    void LoadAssets() override;
    void OnStageInitialize(Stage* stage) override;
    void OnStageLoaded(Stage* stage) override;
    void OnStageFreed(Stage* stage) override;
    void RefreshUI() override;
    void OnStageCommand(Command* command) override;
    void OnActorSpawned(SOActor* actor) override;
    void OnActorGameStart(SOActor* actor) override;
    void OnInteractionEnded(Interaction* interaction) override;
    void OnActorKilled(SOActor* actor) override;
    void OnActorDeathAnimationFinished(SOActor* actor) override;
    void DrawBeforeOverlay(Stage* stage, SOCamera* camera) override;
    void OnStageScreenLeft(Screen* screen, Stage* stage) override;
    void DrawStageScreenComponent(UIComp* comp) override;
    void OnStageScreenUpdated(Stage* stage, float dt) override;
    void OnStageUpdate(Stage* stage, float dt) override;
    // The stage's view is set up when the renderer asks for a camera refresh.
    void OnCameraUpdate(Screen* screen, Stage* stage, SOCamera* camera) override;
    // The game core's frame on the "Stage" screen, the camera's first; then, in an automatic
    // test run past its automated time-out, the frame rate and "AUTOMATED_TIMEOUT_SUCCESS" are
    // logged once and the engine is asked to shut down.
    void OnStageScreenUpdate(Stage* stage, Screen* screen, float dt) override;

    // ---- The game camera's hooks. ----
    // The camera overlays and the announcements after the stage, except in cinema mode.
    void DrawAfterStage(Stage* stage) override;
    // The game core's stage-screen messages (touch-control editing, "num_players", "cam_mode").
    void OnStageScreenMessage(const char* key, const char* value) override;
    // The game core's graphics presets.
    void ApplyDetailLevel(const char* level) override;
    // The game core's three editor tools (layout check, one and a hundred generator runs).
    Array<EditorTool*> GetEditorTools(int32_t category) override;
    void OnEditorToolClicked(EditorTool* tool) override;
    // The game core's drawing after each pass's clusters, with the renderer's current pass.
    void OnRenderableClusterRendered(RenderableCluster* cluster, Stage* stage) override;
    // A born actor tagged CAMERA_TARGET becomes the camera's target (developer mode).
    void OnStageObjectBorn(StageObject* object) override;

    // ---- Combat tables. ----
    // The damage sounds, the combat data per actor type and the damage effects, read once at
    // game start.
    void LoadCombatTables();
    // The developer reload of game data: the movements read again.
    void ReloadGameData();
    void ClearCombatTables();

    // The game's AIs and behaviours, in the game's fixed order.
    void RegisterAIClasses() override;
    // The developer key "C" of the AI debugging.
    bool OnKeyEvent(const dr_event_t* event) override;
    // The game's collision rule (gloomkin_delegate_rules.h): friends pass each other except
    // static solid ones, an actor with a game AI state asks its AI, projectiles by their flags,
    // friend groups and tags.
    bool CanCollide(SOActor* actor, SOActor* other) override;
    // The game's projectiles deal their hits through their AIs: no contact damage or kill here.
    void OnPhysicsContact(Stage*, SOActor*, SOActor*) override {}

    // ---- Roadmaps and grid (gloomkin_roadmaps.cpp). ----
    // Play starts on the stage: the game core's start of play, which creates the roadmaps.
    void OnStartGame(Stage* stage) override;
    // The stage's grid path finding is built, then the game core's level start runs.
    void OnAfterStartGame(Stage* stage) override;
    // ---- End of roadmaps and grid. ----

    // ---- Damage, interactions, deaths and collisions (gloomkin_delegate_rules.cpp). ----
    // Stage key values merge by the framework's rule, except a loaded "type" outside the editor.
    void OnStageKeyValuesLoaded(Stage* stage, KeyValueStore* loaded) override;
    // A player's hit of the listed damage types plays the target type's "STEEL" hit effect.
    void OnDamage(DamageInfo* damage, float amount) override;
    // A player's interaction runs at its "interaction_speed" ("revive_speed" for "revive");
    // a hold interaction tells the game core.
    void OnInteractionStarted(Interaction* interaction) override;
    // A player's death animation is the one its player data names.
    ActorAnimation* GetDeathAnimation(SOActor* actor) override;
    // No tooltip while another interaction of the same owner runs.
    bool AcceptInteractionTooltip(Interaction* interaction) override;
    // A busy player is out of every interaction's reach; else the horizontal distance less the
    // actor's radius.
    float GetInteractionDistance(Interaction* interaction, SOActor* actor) override;

    // ---- Stage lighting, saves, terrain and the editor overlay (gloomkin_delegate_stage.cpp). ----
    // Clears depth, then colour: the fog's colour times its intensity with "bgcolor_from_fog".
    void SetupStageLighting(Stage* stage, SOCamera* camera) override;
    // Prefabs and layouts are checked before they are written.
    bool OnBeforeSaveStage(Stage* stage, const char* path) override;
    // A saved layout refreshes its entry of the layout cache.
    void OnAfterSaveStage(Stage* stage, const char* path) override;
    // The stage's "ground_detail_texture" becomes the terrain material's detail texture.
    void OnTerrainChunkModelCreated(ModelMaterial* material) override;
    // The stage's "ground_detail_texture" becomes the material's detail texture, without a
    // reference of the material's own.
    void PrepareGroundMaterial(ModelMaterial* material) override;
    // The marker arrow, and with the stage editor open the cells' editor bitmaps, the markers,
    // prefab locations and their form icons.
    void DrawOverlay(Stage* stage, SOCamera* camera) override;
    // The game's ground glow and interaction tooltips.
    void OnRenderableClusterPrepare(RenderableCluster* cluster, Stage* stage) override;
    void DrawInteractionTooltip(Stage* stage, InteractionTooltip* tooltip, float* fade) override;

    // ---- Stage-screen and editor hooks (gloomkin_delegate.cpp). ----
    // The game camera's mode counter (at least 1 from now on) and play mode.
    void OnEditorPlayModeChanged(bool playing) override;
    // False while the issue reporter captures and while the big map is open over the stage.
    bool IsStageScreenActive(Stage* stage, Screen* screen) override;
    // The touch-controls editing buttons and the minimap's developer button.
    bool OnStageScreenClick(UIComp* comp) override;
    // Fly-mode input goes to the game camera; the answer is always false.
    bool OnFlyModeInput(Stage* stage, const dr_event_t* event) override;
    // While the main stage renders its map image the minimap chooses the actors drawn; else the
    // framework's answer.
    bool IsActorVisible(SOActor* actor) override;
    // The background's refresh and the virtual controls' twin sticks ("move_twinsticks") and
    // scale (0.75 on screens narrower than 1.55 : 1, else 1, times "virtualcontrols_scale" x
    // 0.35 + 0.825).
    void OnEngineSettingsApplied(int argument) override;

    float automated_timeout = 0.0f;  // milliseconds; 0 = none
};
