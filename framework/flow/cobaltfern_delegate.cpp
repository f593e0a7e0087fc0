#include "framework/flow/cobaltfern_delegate.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"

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
void CobaltfernDelegate::SetupStageLighting(Stage* stage, SOCamera*) {
    if (!dr || !dr->graphics) return;
    if (!stage) {
        dr->graphics->DR_Graphics_ClearDepth(1.0f);
        return;
    }
    // stand-in(stage): the clear colour is the stage's fog colour times its intensity when
    // its fog is on; until the stage exists it is black, as with the fog off.
    dr->graphics->DR_Graphics_Clear(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
}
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
// The stage runs while its screen is on top, or under a transition screen.
bool CobaltfernDelegate::IsStageScreenActive(Stage*, Screen* screen) {
    Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
    if (!top) return false;
    return top == screen || strstr(top->GetName(), "Transition") != nullptr;
}
bool CobaltfernDelegate::PauseSoundsWithStage(Stage*) { return true; }
// stand-in(stage): the distance and frustum tests of chunks need the stage.
bool CobaltfernDelegate::IsChunkVisible(StageChunk*, SOCamera*) { return true; }
void CobaltfernDelegate::UpdateVisibility(StageChunk*, SOCamera*) {}
// stand-in(stage): fading the fog out above the editor camera needs the stage and its camera.
float CobaltfernDelegate::GetFogFactor(Stage*) { return 1.0f; }
// stand-in(actors): the built-in actor commands need actors.
bool CobaltfernDelegate::ProcessActorCommand(SOActor*, Command*) { return false; }
bool CobaltfernDelegate::ShouldForwardKeyEvent(Screen*, const dr_event_t*) { return true; }
bool CobaltfernDelegate::OnFlyModeInput(Stage*, const dr_event_t*) { return true; }
// stand-in(settings): "draw_ui", "show_fps", "draw_interaction_tooltips" and "render_scale"
// are engine settings, which the framework does not hold yet.
void CobaltfernDelegate::SetScreenshotMode(bool) {}
void CobaltfernDelegate::OnEngineSettingsApplied(int) {}
void CobaltfernDelegate::OnStageOptimizerStart(Stage*) {}
void CobaltfernDelegate::OnStageOptimizerObject(Stage*, StageObject*) {}
void CobaltfernDelegate::OnStageOptimizerDone(Stage*) {}
void CobaltfernDelegate::OnRenderableClusterLights(RenderableCluster*, Stage*) {}
namespace {

const size_t kMaxLinkLength = 2047;
const size_t kMaxPartLength = 1022;

// The value of name=value in a query ("a=1&b=2"): the name stands at the start or after '?'
// or '&'; the value runs to the next '&'. Empty when the name is missing.
std::string FindQueryValue(const std::string& query, const char* name) {
    const std::string wanted = std::string(name) + "=";
    for (size_t at = query.find(wanted); at != std::string::npos; at = query.find(wanted, at + 1)) {
        if (at != 0 && query[at - 1] != '?' && query[at - 1] != '&') continue;
        const size_t start = at + wanted.size();
        const size_t end = query.find('&', start);
        std::string value = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (value.size() > kMaxPartLength) value.resize(kMaxPartLength);
        return value;
    }
    return std::string();
}

void ReplaceAll(std::string* text, const char* pattern, const char* replacement) {
    const size_t pattern_length = strlen(pattern);
    const size_t replacement_length = strlen(replacement);
    for (size_t at = text->find(pattern); at != std::string::npos; at = text->find(pattern, at + replacement_length)) {
        text->replace(at, pattern_length, replacement);
    }
}

// Percent codes in a fixed order, "%25" first, each replaced everywhere: a doubly encoded
// space ("%2520") therefore ends as a space.
std::string DecodeQueryValue(std::string value) {
    static const char* const kCodes[][2] = {
        {"%25", "%"}, {"%20", " "}, {"%21", "!"}, {"%23", "#"}, {"%24", "$"}, {"%26", "&"},
        {"%27", "'"}, {"%28", "("}, {"%29", ")"}, {"%2A", "*"}, {"%2B", "+"}, {"%2C", ","},
        {"%2F", "/"}, {"%3A", ":"}, {"%3B", ";"}, {"%3D", "="}, {"%3F", "?"}, {"%40", "@"},
        {"%5B", "["}, {"%5D", "]"}, {"%0A", "\n"},
    };
    for (const auto& code : kCodes) ReplaceAll(&value, code[0], code[1]);
    return value;
}

}  // namespace

bool ReadStageEditorLaunchUri(const char* uri, KeyValueStore* values) {
    if (!uri) return false;
    const char* begin = strstr(uri, "://");
    if (!begin) return false;
    begin += 3;
    const char* end = strstr(begin, "://");
    std::string link(begin, end ? static_cast<size_t>(end - begin) : strlen(begin));
    if (link.size() > kMaxLinkLength) link.resize(kMaxLinkLength);
    ReplaceAll(&link, "cobaltfern/", "");

    const size_t question = link.find('?');
    std::string command = link.substr(0, question);
    if (command.size() > kMaxPartLength) command.resize(kMaxPartLength);
    std::string query;
    if (question != std::string::npos) {
        query = link.substr(question + 1);
        const size_t further = query.find('?');
        if (further != std::string::npos) query.resize(further);
    }
    if (command != "stage-editor") return false;

    // stand-in(stage): a blank "stage" means the current stage's file name.
    const std::string stage = DecodeQueryValue(FindQueryValue(query, "stage"));
    const float x = static_cast<float>(strtod(DecodeQueryValue(FindQueryValue(query, "pos_x")).c_str(), nullptr));
    const float y = static_cast<float>(strtod(DecodeQueryValue(FindQueryValue(query, "pos_y")).c_str(), nullptr));
    const long puid = strtol(DecodeQueryValue(FindQueryValue(query, "so_puid")).c_str(), nullptr, 10);
    if (values) {
        values->SetKeyValueStage("stage", stage.c_str());
        values->SetKeyValueFloat3("pos", x, y, -3500.0f);
        if (puid != 0) values->SetKeyValueInteger("so_puid", static_cast<int32_t>(puid));
    }
    return true;
}

bool CobaltfernDelegate::HandleLaunchUri(const char* uri) {
    KeyValueStore values;
    if (!ReadStageEditorLaunchUri(uri, &values)) return false;
    // stand-in(editor): going to the position in an open stage editor on the same stage, or
    // the "Open Stage Editor?" popup that loads the stage in the editor, need the stage editor.
    return true;
}
