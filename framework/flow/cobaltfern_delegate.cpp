#include "framework/flow/cobaltfern_delegate.h"

// SetDefaultKeyValues, ApplyDetailLevel, AutodetectDetailLevel and RegisterScreenFilters are
// defined beside the engine settings they work on (engine_settings.cpp).

CobaltfernDelegate::CobaltfernDelegate() { tags.Clear(); }

CobaltfernDelegate::~CobaltfernDelegate() {
    key_values.Clear();
    key_values.key_values.Reset();
}

void CobaltfernDelegate::OnActivated() {}

void CobaltfernDelegate::RegisterScriptFunctions() {}
void CobaltfernDelegate::RegisterAIClasses() {}
void CobaltfernDelegate::RegisterCommandWords() {}
void CobaltfernDelegate::RegisterActorRenderers() {}
void CobaltfernDelegate::RegisterStageObjectRenderables() {}
void CobaltfernDelegate::RegisterAnimationControllers() {}
void CobaltfernDelegate::RegisterControllerButtons() {}

void CobaltfernDelegate::InitGame() {}
void CobaltfernDelegate::ShutdownGame() {}
void CobaltfernDelegate::OnLoadingFinished() {}
void CobaltfernDelegate::LoadAssets() {}

void CobaltfernDelegate::OnSaveActorType(ActorType*) {}

// stand-in(actors): the actor-type checks (AI, renderer, hit points, animations, dampening,
// collider) need the actor types; until they exist every type passes.
String CobaltfernDelegate::ValidateActorType(ActorType*) { return String(); }
String CobaltfernDelegate::ValidateActorTypeAnimation(ActorType*, Animation*) { return String(); }

void CobaltfernDelegate::ReservedHookA() {}

void CobaltfernDelegate::OnStageInitialize(Stage*) {}
void CobaltfernDelegate::OnStageInitialized(Stage*) {}

// stand-in(stage): loading a path ("!DYNAMIC" from the profile) or initialising an empty
// 16 x 16 stage, and moving the loaded key values into the stage's store, need the stage.
void CobaltfernDelegate::LoadStage(Stage*, const char*) {}
void CobaltfernDelegate::OnStageKeyValuesLoaded(Stage*, KeyValueStore*) {}

void CobaltfernDelegate::OnStageLoaded(Stage*) {}
void CobaltfernDelegate::OnStageChunkLoaded(StageChunk*, Stage*) {}
bool CobaltfernDelegate::AdjustLoadedObjectPuid(int, uint32_t*) { return true; }
void CobaltfernDelegate::OnStageObjectLoaded(StageObject*) {}
void CobaltfernDelegate::OnStageObjectBorn(StageObject*) {}
void CobaltfernDelegate::OnStageObjectUnloading(StageObject*, StageChunk*) {}
void CobaltfernDelegate::OnStageChunkUnloading(StageChunk*) {}
void CobaltfernDelegate::OnStageFreed(Stage*) {}
void CobaltfernDelegate::ReservedHookC() {}
void CobaltfernDelegate::OnGameStarted(Stage*) {}
// stand-in(physics): building the stage's pathfinding data when it is not ready.
void CobaltfernDelegate::OnStartGame(Stage*) {}
void CobaltfernDelegate::OnAfterStartGame(Stage*) {}
void CobaltfernDelegate::OnStagePauseChanged(Stage*, bool) {}
void CobaltfernDelegate::OnEndGame(Stage*) {}
void CobaltfernDelegate::RefreshUI() {}

void CobaltfernDelegate::OnEditorPlayModeChanged(bool) {}
void CobaltfernDelegate::OnEditorClosing(bool) {}
Array<EditorTool*> CobaltfernDelegate::GetEditorTools(const char*) { return Array<EditorTool*>(); }
bool CobaltfernDelegate::ReservedQueryA() { return true; }
// stand-in(editor): the editor popup naming the tool and its command needs the editor tools.
void CobaltfernDelegate::OnEditorToolClicked(EditorTool*) {}
bool CobaltfernDelegate::ValidateStageObject(StageObject*) { return true; }
void CobaltfernDelegate::OnEditorUpdate(Stage*, float) {}
void CobaltfernDelegate::OnBeforeLoadStageWithLoadingScreen(Stage*, const char*) {}

void CobaltfernDelegate::OnDamage(DamageInfo*, float) {}
void CobaltfernDelegate::OnHeal(HealInfo*, SOActor*) {}
// stand-in(actors): contact damage, the AI's contact answer and the kill need actors.
void CobaltfernDelegate::OnPhysicsContact(Stage*, SOActor*, SOActor*) {}
void CobaltfernDelegate::OnStageCommand(Command*) {}
void CobaltfernDelegate::OnActorSpawned(SOActor*) {}
void CobaltfernDelegate::OnActorGameStart(SOActor*) {}
void CobaltfernDelegate::OnInteractionStarted(Interaction*) {}
void CobaltfernDelegate::OnInteractionEnded(Interaction*) {}
// stand-in(actors): the PUID-chosen "DEATH" animation of the actor's type.
Animation* CobaltfernDelegate::GetDeathAnimation(SOActor*) { return nullptr; }
void CobaltfernDelegate::OnActorKilled(SOActor*) {}
void CobaltfernDelegate::OnActorDeathAnimationFinished(SOActor*) {}

void CobaltfernDelegate::OnRenderableClusterPrepare(RenderableCluster*, Stage*) {}
// stand-in(stage): clearing to the stage's fog colour needs the stage.
void CobaltfernDelegate::SetupStageLighting(Stage*, SOCamera*) {}
void CobaltfernDelegate::OnRenderableClusterRendered(RenderableCluster*, Stage*) {}
// stand-in(stage): a prefab's stage map image and the PUID renumbering before a save.
bool CobaltfernDelegate::OnBeforeSaveStage(Stage*, const char*) { return true; }
void CobaltfernDelegate::OnAfterSaveStage(Stage*, const char*) {}
void CobaltfernDelegate::OnTerrainChunkModelCreated(ModelMaterial*) {}
void CobaltfernDelegate::OnCameraUpdate(Screen*, Stage*, SOCamera*) {}
void CobaltfernDelegate::DrawBeforeOverlay(Stage*, SOCamera*) {}
void CobaltfernDelegate::DrawOverlay(Stage*, SOCamera*) {}
// stand-in(drawing): the editor symbols of the stage-object kinds.
void CobaltfernDelegate::DrawStageObjectInEditor(StageObject*, bool) {}
void CobaltfernDelegate::OnStageRendered(Stage*, SOCamera*) {}

void CobaltfernDelegate::OnStageScreenEnter(Screen*, Stage*, SOCamera*) {}
// stand-in(drawing): the stage, its off-screen targets, filters and debug layers.
void CobaltfernDelegate::RenderStage(Screen*, Stage*, SOCamera*) {}
void CobaltfernDelegate::OnStageScreenLeave(Screen*, Stage*, SOCamera*) {}
void CobaltfernDelegate::OnStageScreenLeft(Screen*, Stage*) {}
// stand-in(drawing): the interaction tooltip's icon, rising text and progress ring.
void CobaltfernDelegate::DrawInteractionTooltip(Stage*, InteractionTooltip*, float*) {}
bool CobaltfernDelegate::AcceptInteractionTooltip(Interaction*) { return true; }
// stand-in(actors): the distance from the interaction to the actor, less its radius.
float CobaltfernDelegate::GetInteractionDistance(Interaction*, SOActor*) { return 0.0f; }
void CobaltfernDelegate::DrawAfterStage(Stage*) {}
void CobaltfernDelegate::DrawStageScreenComponent(UIComp*) {}
void CobaltfernDelegate::OnStageScreenMessage(const char*, const char*) {}
bool CobaltfernDelegate::OnStageScreenComponentFocused(UIComp*) { return false; }
bool CobaltfernDelegate::OnStageScreenClick(UIComp*) { return false; }
void CobaltfernDelegate::OnStageScreenUpdate(Stage*, Screen*, float) {}
void CobaltfernDelegate::OnStageScreenUpdated(Stage*, float) {}
void CobaltfernDelegate::OnStageUpdate(Stage*, float) {}
bool CobaltfernDelegate::OnKeyEvent(const dr_event_t*) { return false; }

void CobaltfernDelegate::OnGeneratedStageLoaded(Stage*) {}
void CobaltfernDelegate::OnGeneratedStageStep(Stage*, int) {}
void CobaltfernDelegate::OnStageMapImageBegin(StageChunk*) {}
void CobaltfernDelegate::OnStageMapImageRendered(StageChunk*, dr_bitmap_t*) {}
// stand-in(stage): a light whose flag bit 13 is set is off in the map image.
bool CobaltfernDelegate::IsLightActive(SOLight*) { return true; }
color_t CobaltfernDelegate::GetCompiledMapColor(Stage*, int, int, const color_t& colour) { return colour; }
void CobaltfernDelegate::OnSoundPlayed(Stage*, int, const vec3_t&, StageObject*, dr_sound_t*, float, float) {}

// stand-in(actors): the friend-group test needs actors.
bool CobaltfernDelegate::CanCollide(SOActor*, SOActor*) { return true; }
bool CobaltfernDelegate::IsStageScreenActive(Stage*, Screen*) { return true; }
bool CobaltfernDelegate::PauseSoundsWithStage(Stage*) { return true; }
// stand-in(stage): the distance and frustum tests of chunks need the stage.
bool CobaltfernDelegate::IsChunkVisible(StageChunk*, SOCamera*) { return true; }
void CobaltfernDelegate::UpdateVisibility(StageChunk*, SOCamera*) {}
float CobaltfernDelegate::GetFogFactor(Stage*) { return 1.0f; }
// stand-in(actors): the built-in actor commands need actors.
bool CobaltfernDelegate::ProcessActorCommand(SOActor*, Command*) { return false; }
bool CobaltfernDelegate::ShouldForwardKeyEvent(Screen*, const dr_event_t*) { return true; }
bool CobaltfernDelegate::OnFlyModeInput(Stage*, const dr_event_t*) { return true; }
void CobaltfernDelegate::SetScreenshotMode(bool) {}
void CobaltfernDelegate::OnEngineSettingsApplied(int) {}
void CobaltfernDelegate::OnStageOptimizerStart(Stage*) {}
void CobaltfernDelegate::OnStageOptimizerObject(Stage*, StageObject*) {}
void CobaltfernDelegate::OnStageOptimizerDone(Stage*) {}
void CobaltfernDelegate::OnRenderableClusterLights(RenderableCluster*, Stage*) {}
bool CobaltfernDelegate::HandleLaunchUri(const char*) { return false; }
