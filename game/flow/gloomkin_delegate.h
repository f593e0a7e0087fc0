// The game's delegate "Gloomkin": registered first, before the framework starts, so it is the
// first delegate and the one made active when loading ends. It adds the game's settings and
// starts the game's systems.
#pragma once

#include "framework/flow/cobaltfern_delegate.h"

class GloomkinCobaltfernDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Gloomkin"; }
    // Developer mode: logs the registered delegates in order and the active one.
    void OnActivated() override;
    // The game's own settings (the framework's five defaults are not added).
    void SetDefaultKeyValues(KeyValueStore* settings) override;
    // The terrain chunk size, the game's controller buttons and resource cache, the game settings
    // with the game's cache, the game's tables, the game core's initialisation, and the
    // automated time-out from the features "TIME_OUT_2_MIN" and "TIME_OUT_4_MIN" (the second
    // wins).
    void InitGame() override;
    // Shuts the game core down and deletes the game settings' cache.
    void ShutdownGame() override;
    // The resource cache's shader effects, once loading has finished.
    void OnLoadingFinished() override;
    // The game's animation controllers "Prop", "PropReversed" and "EnemyMoveWithPause".
    void RegisterAnimationControllers() override;
    // The game's script functions: the roadmap updates around a point.
    void RegisterScriptFunctions() override;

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
    // The game core's frame on the "Stage" screen, the camera's first.
    void OnStageScreenUpdate(Stage* stage, Screen* screen, float dt) override;

    // ---- The game camera's hooks. ----
    // The camera overlays after the stage, except in cinema mode.
    void DrawAfterStage(Stage* stage) override;
    // "cam_mode" switches the game camera's mode.
    void OnStageScreenMessage(const char* key, const char* value) override;
    // A born actor tagged CAMERA_TARGET becomes the camera's target (developer mode).
    void OnStageObjectBorn(StageObject* object) override;

    // ---- Combat tables. ----
    // The movements, status effects, damage sounds and combat data, read once at game start.
    void LoadCombatTables();
    // The developer reload of game data: the movements read again.
    void ReloadGameData();
    void ClearCombatTables();

    // The game's AIs and behaviours.
    void RegisterAIClasses() override;
    // The AI debug drawing after the stage.
    void OnStageRendered(Stage* stage, SOCamera* camera) override;
    // The developer key "C" of the AI debugging.
    bool OnKeyEvent(const dr_event_t* event) override;
    // An actor with a game AI state asks its AI; others follow the framework's rule.
    bool CanCollide(SOActor* actor, SOActor* other) override;
    // The game's projectiles deal their hits through their AIs: no contact damage or kill here.
    void OnPhysicsContact(Stage*, SOActor*, SOActor*) override {}

    // ---- Roadmaps and grid (gloomkin_roadmaps.cpp). ----
    // stand-in(game_core): the game core's stage set-up for play creates the stage's roadmaps
    // in its game start; until that is built the delegate creates them here, then hands the
    // start to the game core.
    void OnStartGame(Stage* stage) override;
    // The stage's grid path finding is built.
    void OnAfterStartGame(Stage* stage) override;
    // ---- End of roadmaps and grid. ----

    float automated_timeout = 0.0f;  // milliseconds; 0 = none
};
