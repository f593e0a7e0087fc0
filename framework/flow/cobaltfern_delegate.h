// The delegate interface: every point where a game, a tool mode or a preview may add content,
// veto an action, change a rule or draw something extra is one virtual operation here.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"
#include "engine/data/tags.h"

// Records of other subsystems that the framework passes through unchanged.
// stand-in(stage): the stage, its chunks and objects are forward-declared until they exist.
class Stage;
class StageChunk;
class StageObject;
class SOActor;
// The stage's camera; the delegate calls it "Camera" where only the view is drawn with.
class SOCamera;
class SOLight;
class ActorType;
class Animation;
class Interaction;
class InteractionTooltip;
class EditorTool;
class ModelMaterial;
class RenderableCluster;
class Screen;
class UIComp;
struct Command;
struct DamageInfo;
struct HealInfo;
struct dr_bitmap_t;
struct dr_event_t;
struct dr_sound_t;

// The framework keeps its delegates in registration order and one active delegate
// (CobaltfernFramework). Each operation is asked of the active delegate, of the first one
// registered (the game's) or of every delegate; the comment at each operation says which.
// Operations are in the order of their table slots: new ones go at the end.
class CobaltfernDelegate {
public:
    // Tags cleared, key values empty, no render targets.
    CobaltfernDelegate();
    // Every: the framework deletes each delegate at shutdown. Clears the key values and frees
    // their storage.
    virtual ~CobaltfernDelegate();
    CobaltfernDelegate(const CobaltfernDelegate&) = delete;
    CobaltfernDelegate& operator=(const CobaltfernDelegate&) = delete;

    // The name the framework activates a delegate by ("Gloomkin", "Editor", ...).
    virtual const char* GetName() = 0;
    // Every, once, right after the engine settings were created: writes this delegate's
    // default settings (an existing key is overwritten).
    virtual void SetDefaultKeyValues(KeyValueStore* settings);
    // On a delegate when it becomes the active one.
    virtual void OnActivated();
    // Active: the graphics preset "LOW", "MEDIUM" or "HIGH".
    virtual void ApplyDetailLevel(const char* level);
    // Active: ApplyDetailLevel("MEDIUM") on this delegate.
    virtual void AutodetectDetailLevel();

    // Every, during framework start-up, after the framework's own registrations of the family.
    virtual void RegisterScriptFunctions();
    virtual void RegisterAIClasses();
    virtual void RegisterCommandWords();
    virtual void RegisterActorRenderers();
    virtual void RegisterStageObjectRenderables();
    virtual void RegisterScreenFilters();
    virtual void RegisterAnimationControllers();
    virtual void RegisterControllerButtons();

    // Every: at the end of start-up (followed by RefreshUI), at shutdown, when loading has
    // finished, and when the engine assets are loaded.
    virtual void InitGame();
    virtual void ShutdownGame();
    virtual void OnLoadingFinished();
    virtual void LoadAssets();

    // Actor types: every, before one is saved; first, by the actor-type editor's check (an
    // empty text means no problem); the check of one animation.
    virtual void OnSaveActorType(ActorType* type);
    virtual String ValidateActorType(ActorType* type);
    virtual String ValidateActorTypeAnimation(ActorType* type, Animation* animation);
    // No caller.
    virtual void ReservedHookA();

    // Stage life (active; "if any" callers test for a missing active delegate).
    virtual void OnStageInitialize(Stage* stage);
    virtual void OnStageInitialized(Stage* stage);
    virtual void LoadStage(Stage* stage, const char* path);
    virtual void OnStageKeyValuesLoaded(Stage* stage, KeyValueStore* loaded);
    virtual void OnStageLoaded(Stage* stage);
    virtual void OnStageChunkLoaded(StageChunk* chunk, Stage* stage);
    // May change the persistent id of a record read while a chunk streams in; false skips it.
    virtual bool AdjustLoadedObjectPuid(int object_type, uint32_t* puid);
    virtual void OnStageObjectLoaded(StageObject* object);
    virtual void OnStageObjectBorn(StageObject* object);
    virtual void OnStageObjectUnloading(StageObject* object, StageChunk* chunk);
    virtual void OnStageChunkUnloading(StageChunk* chunk);
    virtual void OnStageFreed(Stage* stage);
    // No caller.
    virtual void ReservedHookC();
    virtual void OnGameStarted(Stage* stage);
    virtual void OnStartGame(Stage* stage);
    virtual void OnAfterStartGame(Stage* stage);
    virtual void OnStagePauseChanged(Stage* stage, bool paused);
    virtual void OnEndGame(Stage* stage);
    // Every, once after InitGame; active, if any, whenever the stage screen's UI is rebuilt.
    virtual void RefreshUI();

    // The stage editor and its tools.
    virtual void OnEditorPlayModeChanged(bool playing);
    virtual void OnEditorClosing(bool playing);
    // First: the editor tools of a category.
    virtual Array<EditorTool*> GetEditorTools(const char* category);
    // No caller.
    virtual bool ReservedQueryA();
    // First: an editor tool button was clicked.
    virtual void OnEditorToolClicked(EditorTool* tool);
    // Active or first: false reports the object as invalid.
    virtual bool ValidateStageObject(StageObject* object);
    virtual void OnEditorUpdate(Stage* stage, float dt);
    virtual void OnBeforeLoadStageWithLoadingScreen(Stage* stage, const char* path);

    // Actors, damage and interactions.
    // The delegate may change the amount in the record; damage stops when it is not positive.
    virtual void OnDamage(DamageInfo* damage, float amount);
    virtual void OnHeal(HealInfo* heal, SOActor* actor);
    virtual void OnPhysicsContact(Stage* stage, SOActor* actor, SOActor* other);
    virtual void OnStageCommand(Command* command);
    virtual void OnActorSpawned(SOActor* actor);
    virtual void OnActorGameStart(SOActor* actor);
    virtual void OnInteractionStarted(Interaction* interaction);
    virtual void OnInteractionEnded(Interaction* interaction);
    // The death animation of an actor killed without a named one, or null.
    virtual Animation* GetDeathAnimation(SOActor* actor);
    virtual void OnActorKilled(SOActor* actor);
    virtual void OnActorDeathAnimationFinished(SOActor* actor);

    // Drawing of the stage.
    virtual void OnRenderableClusterPrepare(RenderableCluster* cluster, Stage* stage);
    virtual void SetupStageLighting(Stage* stage, SOCamera* camera);
    virtual void OnRenderableClusterRendered(RenderableCluster* cluster, Stage* stage);
    // First: false cancels the save before anything is written.
    virtual bool OnBeforeSaveStage(Stage* stage, const char* path);
    virtual void OnAfterSaveStage(Stage* stage, const char* path);
    virtual void OnTerrainChunkModelCreated(ModelMaterial* material);
    virtual void OnCameraUpdate(Screen* screen, Stage* stage, SOCamera* camera);
    virtual void DrawBeforeOverlay(Stage* stage, SOCamera* camera);
    virtual void DrawOverlay(Stage* stage, SOCamera* camera);
    virtual void DrawStageObjectInEditor(StageObject* object, bool selected);
    // Called by this delegate's RenderStage after the stage and its debug layers were drawn.
    virtual void OnStageRendered(Stage* stage, SOCamera* camera);

    // The stage screen.
    virtual void OnStageScreenEnter(Screen* screen, Stage* stage, SOCamera* camera);
    virtual void RenderStage(Screen* screen, Stage* stage, SOCamera* camera);
    virtual void OnStageScreenLeave(Screen* screen, Stage* stage, SOCamera* camera);
    virtual void OnStageScreenLeft(Screen* screen, Stage* stage);
    virtual void DrawInteractionTooltip(Stage* stage, InteractionTooltip* tooltip, float* fade);
    // False hides the interaction's tooltip.
    virtual bool AcceptInteractionTooltip(Interaction* interaction);
    virtual float GetInteractionDistance(Interaction* interaction, SOActor* actor);
    virtual void DrawAfterStage(Stage* stage);
    virtual void DrawStageScreenComponent(UIComp* comp);
    virtual void OnStageScreenMessage(const char* key, const char* value);
    virtual bool OnStageScreenComponentFocused(UIComp* comp);
    // True when the delegate took the click.
    virtual bool OnStageScreenClick(UIComp* comp);
    virtual void OnStageScreenUpdate(Stage* stage, Screen* screen, float dt);
    virtual void OnStageScreenUpdated(Stage* stage, float dt);
    virtual void OnStageUpdate(Stage* stage, float dt);
    // True when the key event was consumed.
    virtual bool OnKeyEvent(const dr_event_t* event);

    // Generated stages and stage map images.
    virtual void OnGeneratedStageLoaded(Stage* stage);
    virtual void OnGeneratedStageStep(Stage* stage, int step);
    virtual void OnStageMapImageBegin(StageChunk* chunk);
    virtual void OnStageMapImageRendered(StageChunk* chunk, dr_bitmap_t* colour_target);
    // Asked by the light pass while a stage map image renders.
    virtual bool IsLightActive(SOLight* light);
    // The map compiler's colour for a cell; the default keeps the compiler's own colour.
    virtual color_t GetCompiledMapColor(Stage* stage, int cell_x, int cell_y, const color_t& colour);
    virtual void OnSoundPlayed(Stage* stage, int mode, const vec3_t& position, StageObject* source, dr_sound_t* sound,
                               float volume, float max_distance);

    // Rules of the running stage.
    virtual bool CanCollide(SOActor* actor, SOActor* other);
    // False pauses the stage.
    virtual bool IsStageScreenActive(Stage* stage, Screen* screen);
    // True pauses or resumes every stage sound with the stage.
    virtual bool PauseSoundsWithStage(Stage* stage);
    virtual bool IsChunkVisible(StageChunk* chunk, SOCamera* camera);
    virtual void UpdateVisibility(StageChunk* chunk, SOCamera* camera);
    // The factor applied to the fog's alpha (1 when unchanged); the caller does not use it.
    virtual float GetFogFactor(Stage* stage);
    // True when the command was handled.
    virtual bool ProcessActorCommand(SOActor* actor, Command* command);
    // True passes the key event on to the controller buttons.
    virtual bool ShouldForwardKeyEvent(Screen* top, const dr_event_t* event);
    virtual bool OnFlyModeInput(Stage* stage, const dr_event_t* event);
    virtual void SetScreenshotMode(bool on);
    virtual void OnEngineSettingsApplied(int argument);
    virtual void OnStageOptimizerStart(Stage* stage);
    virtual void OnStageOptimizerObject(Stage* stage, StageObject* object);
    virtual void OnStageOptimizerDone(Stage* stage);
    virtual void OnRenderableClusterLights(RenderableCluster* cluster, Stage* stage);
    // First: an open-link event naming "://cobaltfern"; true when the link's command is handled.
    virtual bool HandleLaunchUri(const char* uri);

    Tags tags;                             // the script function Delegate_GetTags returns the active one's
    KeyValueStore key_values;              // the delegate's own; Delegate_GetKeyValueStore returns the active one's
    dr_bitmap_t* colour_target = nullptr;  // "rt_color" of the default RenderStage, made on first use
    dr_bitmap_t* depth_target = nullptr;   // "rt_depth" of the same
};
