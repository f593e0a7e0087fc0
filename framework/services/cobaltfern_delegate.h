// The delegate interface: every point where a game, a tool mode or a preview may add content,
// veto an action, change a rule or draw something extra is one virtual operation here.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"
#include "engine/data/tags.h"

// Records of other subsystems that the framework passes through unchanged; declared here so
// the interface stays light for the game and the tools that implement it.
class Stage;
class StageChunk;
class StageObject;
class SOActor;
// The stage's camera; the delegate calls it "Camera" where only the view is drawn with.
class SOCamera;
class SOLight;
class ActorType;
class ActorAnimation;
// The delegate's animation is an actor type's animation definition.
using Animation = ActorAnimation;
// The delegate's interaction and interaction tooltip are both one running interaction
// instance (an actor interaction with its owner and activator).
class ActorInteractionInstance;
using Interaction = ActorInteractionInstance;
using InteractionTooltip = ActorInteractionInstance;
class EditorTool;
// The delegate's model material is the model surface material of a model's surface.
class ModelSurfaceMaterial;
using ModelMaterial = ModelSurfaceMaterial;
class RenderableCluster;
class Screen;
class UIComp;
struct Command;
struct DamageInfo;
struct HealInfo;
struct dr_bitmap_t;
struct dr_event_t;
struct dr_sound_t;
struct StageEditorValidationIssue;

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
    // Loads the path into the stage ("!DYNAMIC": the profile's stage, else "stages/start.xml";
    // empty: an empty 16 x 16 stage); false when the stage could not be loaded.
    virtual bool LoadStage(Stage* stage, const char* path);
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
    virtual Array<EditorTool*> GetEditorTools(int32_t category);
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
    // After an instance started (a hold's duration may be changed here) / was performed.
    virtual void OnInteractionStarted(Interaction* interaction);
    virtual void OnInteractionEnded(Interaction* interaction);
    // The death animation of an actor killed without a named one, or null.
    virtual ActorAnimation* GetDeathAnimation(SOActor* actor);
    virtual void OnActorKilled(SOActor* actor);
    virtual void OnActorDeathAnimationFinished(SOActor* actor);

    // Drawing of the stage.
    // Active: the stage renderer's hook before its passes, with its ground cluster (which holds
    // the renderer and its camera).
    virtual void OnRenderableClusterPrepare(RenderableCluster* cluster, Stage* stage);
    virtual void SetupStageLighting(Stage* stage, SOCamera* camera);
    // Active: the stage renderer's hook in each pass after its clusters drew; the renderer's
    // current pass says which.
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
    // One prompt over the stage; fade is the manager's draw factor.
    virtual void DrawInteractionTooltip(Stage* stage, InteractionTooltip* tooltip, float* fade);
    // False keeps the interaction from being selected (its tooltip is not the chosen one).
    virtual bool AcceptInteractionTooltip(Interaction* interaction);
    // The 3D distance from the prompt to the actor, less the actor's radius.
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
    // After the world map atlas was drawn into its target, before it is read back and saved.
    virtual void OnAfterRenderWorldMap(Stage* stage, dr_bitmap_t* colour_target);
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

    // ---- Stage renderer hooks (active). ----
    // The renderer's eight visible-object lists (by type id) right after its frustum query;
    // the default leaves them as they are.
    virtual void OnVisibleObjectsGathered(Array<StageObject*>* lists);
    // While the stage renders its map image, false drops the actor from the visible list; the
    // default drops actors shown only in the editor.
    virtual bool IsActorVisible(SOActor* actor);

    // ---- Stage editor hooks (active). ----
    // Lets the game adjust a ground material (such as the copy the stage editor asks the shader
    // effects about); the base leaves it as it is.
    virtual void PrepareGroundMaterial(ModelMaterial* material);

    // ---- Stage optimizer hooks (active). ----
    // One chunk of a stage optimizer run, its objects checked; the delegate may append its
    // findings about the chunk to the issue list. The default adds none.
    virtual void OnStageChunkValidation(StageChunk* chunk, Array<StageEditorValidationIssue>* issues);

    Tags tags;                             // the script function Delegate_GetTags returns the active one's
    KeyValueStore key_values;              // the delegate's own; Delegate_GetKeyValueStore returns the active one's
    dr_bitmap_t* colour_target = nullptr;  // "rt_color" of the default RenderStage, made on first use
    dr_bitmap_t* depth_target = nullptr;   // "rt_depth" of the same
};

class ActorFriendGroup;
// Segments of a circle the editor draws: radius x 0.5 + 10, at most 512.
int EditorCircleSegments(float radius);

// The colour of a temperature in the "draw_temperatures" grid: blue at -20 and below, through
// green to yellow at 0, red at 20 and above.
struct TemperatureColour {
    float red = 0.0f, green = 0.0f, blue = 0.0f;
};
TemperatureColour GetTemperatureColour(float temperature);

// The stage editor's symbol per stage-object type id, drawn by DrawStageObjectInEditor: the editor
// fills the table once its pictures are loaded; null where a kind has none or no editor loaded them.
dr_bitmap_t** GetEditorSymbols();

// Reads a launch link whose command is "stage-editor" ("...://cobaltfern/stage-editor?stage=
// ...&pos_x=...&pos_y=...&so_puid=..."): sets "stage" (STAGE), "pos" (FLOAT3, height -3500)
// and, for a non-zero id, "so_puid" (INTEGER) in values. Values are percent-decoded once. A
// blank stage means the active stage's file; a stage name that IsLaunchStageNameAllowed
// refuses is logged and leaves values untouched (still true: the command was recognised).
// False, values untouched, for any other command or a text without "://".
bool ReadStageEditorLaunchUri(const char* uri, KeyValueStore* values);
// A stage name a link from outside may open: "stages/..." ending in ".xml" or ".stage",
// relative, with no scheme, "..", backslash or control byte.
bool IsLaunchStageNameAllowed(const char* name);

// The friend-group collision rule: with ignores_friends, an actor never collides with one it
// counts as a friend; an actor collides with one it does not count as a friend; otherwise
// they collide only when the other does not count the actor as a friend.
bool CanFriendGroupsCollide(bool ignores_friends, const ActorFriendGroup& actor, const ActorFriendGroup& other);

// The pair filter of the physics: the active delegate's CanCollide (actor, other); true when
// there is no active delegate.
bool DelegateCanCollide(SOActor* actor, SOActor* other);
