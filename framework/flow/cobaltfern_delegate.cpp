#include "framework/services/cobaltfern_delegate.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/data/data_exports.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/profile.h"
#include "engine/data/search_paths.h"
#include "engine/graphics/models/model.h"
#include "framework/actors/actor_animation.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_prop.h"
#include "framework/actors/actor_type.h"
#include "framework/stage/objects/friend_group.h"
#include "framework/actors/interaction_instances.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/actors/actor_ai.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/script_paths.h"
#include "framework/script/squirrel_manager.h"
#include "framework/physics/roadmaps/grid_pathfinder.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/services/command_words.h"
#include "framework/services/editor_tool.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_light_map_flag.h"
#include "framework/stage/stage.h"

// SetDefaultKeyValues, ApplyDetailLevel, AutodetectDetailLevel and RegisterScreenFilters are
// defined beside the engine settings they work on (engine_settings.cpp); SetupStageLighting,
// RenderStage, DrawStageObjectInEditor, IsChunkVisible, UpdateVisibility and GetFogFactor with
// the default drawing (delegate_default_drawing.cpp).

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

namespace {

const int kMaxColliderEdges = 50;
const int kMaxColliderMeshTriangles = 200;

bool DampeningInRange(float value) { return value >= 0.0f && value <= 20.0f; }

}  // namespace

// Every problem is one line; the text ends without a line break.
String CobaltfernDelegate::ValidateActorType(ActorType* type) {
    String text;
    if (!type) return text;
    if (!type->ai || !type->renderer || !type->GetFileName()[0]) text.AppendFormat("Invalid AI or renderer.\n");
    const ActorAttributes& attributes = type->attributes;
    if (attributes.max_hit_points < 0.1f)
        text.AppendFormat("Invalid max_hit_points (%g), use a value greater than zero.\n",
                          static_cast<double>(attributes.max_hit_points));
    // An AI that never thinks cannot drive any animation but the death.
    if (type->ai && type->ai->GetThinkInterval() == 0) {
        for (int i = 0; i < type->animations.Count(); i++) {
            const ActorAnimation* animation = type->animations[i];
            if (animation && strcmp(animation->category.c_str(), "DEATH") != 0)
                text.AppendFormat("AI '%s' does not support non-death animations ('%s')\n", type->ai->GetName(),
                                  animation->id.c_str());
        }
    }
    if (!(attributes.actor_flags & ACTOR_FLAG_PROCESS_COMMANDS_AFTER_DEATH)) {
        for (int i = 0; i < type->animations.Count(); i++) {
            const String line = ValidateActorTypeAnimation(type, type->animations[i]);
            if (!line.IsEmpty()) text.AppendFormat("%s", line.c_str());
        }
    }
    if (!DampeningInRange(attributes.dampening_in_air))
        text.AppendFormat("Invalid value dampening_factor_on_air=%g (expected 0..20).\n",
                          static_cast<double>(attributes.dampening_in_air));
    if (!DampeningInRange(attributes.dampening_on_ground))
        text.AppendFormat("Invalid value dampening_factor_on_ground=%g (expected 0..20).\n",
                          static_cast<double>(attributes.dampening_on_ground));
    const int edges = type->collider.outline.edges.Count();
    if (edges > kMaxColliderEdges)
        text.AppendFormat("Performance warning: mesh edge list has %d edges. "
                          "Optimize the collider to have less than %d edges.",
                          edges, kMaxColliderEdges);
    // A heavy mesh collider is a warning on screen, not a fault of the type.
    const ColliderModel& collider = type->collider;
    if (collider.type == ColliderModel::TYPE_MESH && collider.model && collider.model == type->model) {
        const int triangles = type->model->GetTriangleCount();
        if (triangles > kMaxColliderMeshTriangles) {
            const String warning = String::Format("Performance warning: collider mesh for %s has %d triangles.",
                                                  type->GetFileName(), triangles);
            CobaltfernFramework::Instance().console.AddText(0, warning.c_str());
        }
    }
    if (text.Length() > 0 && text.c_str()[text.Length() - 1] == '\n') return text.Substring(0, text.Length() - 1);
    return text;
}

String CobaltfernDelegate::ValidateActorTypeAnimation(ActorType* type, Animation* animation) {
    String text;
    const ActorAnimation* death = animation;
    if (!type || !death || strcmp(death->category.c_str(), "DEATH") != 0) return text;
    // A death that clears the model of an actor that stays would leave an invisible body.
    bool model_cleared = death->switch_model_on_animation_start && !death->model &&
                         !(type->attributes.actor_flags & ACTOR_FLAG_DELETE_ACTOR_AFTER_DEATH);
    const uint16_t switch_model = GetFrameworkCommandWordId(CW_SWITCH_MODEL);
    for (int i = 0; i < death->events.Count(); i++) {
        const ActorAnimationEvent* event = death->events[i];
        if (!event) continue;
        const uint16_t word = event->command.command_word;
        if (word != 0)
            text.AppendFormat("Trying to send command word in DEATH category animation "
                              "without FLAG_PROCESS_COMMANDS_AFTER_DEATH.\n");
        if (word != 0 && word == switch_model &&
            !(event->command.parameters && event->command.parameters->FindKeyValue("model")))
            model_cleared = true;
    }
    if (model_cleared)
        text.AppendFormat("Not deleting actor after death (no actor flag FLAG_DELETE_ACTOR_AFTER_DEATH) "
                          "but still setting the model to null. Add the flag.\n");
    return text;
}

void CobaltfernDelegate::ReservedHookA() {}

void CobaltfernDelegate::OnStageInitialize(Stage*) {}
void CobaltfernDelegate::OnStageInitialized(Stage*) {}

bool CobaltfernDelegate::LoadStage(Stage* stage, const char* path) {
    if (!stage) return false;
    std::string chosen = path ? path : "";
    if (chosen == "!DYNAMIC") {
        Profile* profile = Profile::GetCurrent();
        const char* stored = profile ? profile->GetValue("STAGE", "filename", "value") : nullptr;
        chosen = stored && stored[0] ? stored : "stages/start.xml";
    }
    if (chosen.empty()) {
        stage->Initialize(16, 16, false, 2);
        return true;
    }
    return stage->Load(chosen.c_str());
}

// A loaded value whose key the stage already holds is dropped (the stage's own stays); new
// keys move over unchanged. The loaded store ends empty without deleting what moved.
void CobaltfernDelegate::OnStageKeyValuesLoaded(Stage* stage, KeyValueStore* loaded) {
    if (!stage || !loaded) return;
    for (int i = 0; i < loaded->GetCount(); i++) {
        KeyValue* value = loaded->GetKeyValueAt(i);
        if (!value) continue;
        const char* key = value->GetName();
        if (key && stage->key_values.FindKeyValue(key)) {
            delete value;
        } else {
            stage->key_values.AddKeyValue(value);
        }
    }
    loaded->DetachAll();
}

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
// A one-chunk stage without roadmaps plans on its grid: built when it is not ready.
void CobaltfernDelegate::OnStartGame(Stage* stage) {
    if (!stage || !stage->grid_pathfinder || stage->grid_pathfinder->ready) return;
    if (stage->roadmaps && stage->roadmaps->enabled) return;
    stage->grid_pathfinder->Build(stage);
}
void CobaltfernDelegate::OnAfterStartGame(Stage*) {}
void CobaltfernDelegate::OnStagePauseChanged(Stage*, bool) {}
void CobaltfernDelegate::OnEndGame(Stage*) {}
void CobaltfernDelegate::RefreshUI() {}

void CobaltfernDelegate::OnEditorPlayModeChanged(bool) {}
void CobaltfernDelegate::OnEditorClosing(bool) {}
Array<EditorTool*> CobaltfernDelegate::GetEditorTools(int32_t) { return Array<EditorTool*>(); }
bool CobaltfernDelegate::ReservedQueryA() { return true; }
// The editor popup names the clicked tool and its command, for a game that has not said
// what its tools do.
void CobaltfernDelegate::OnEditorToolClicked(EditorTool* tool) {
    if (!tool || !DRI_DataExports.ShowEditorPopup) return;
    const String text = String::Format("Implement your tool procesing here for tool %s: '%s'.", tool->name.c_str(),
                                       tool->command.c_str());
    DRI_DataExports.ShowEditorPopup("CobaltfernDelegate::OnEditorToolClicked", text.c_str());
}
bool CobaltfernDelegate::ValidateStageObject(StageObject*) { return true; }
void CobaltfernDelegate::OnEditorUpdate(Stage*, float) {}
void CobaltfernDelegate::OnBeforeLoadStageWithLoadingScreen(Stage*, const char*) {}

void CobaltfernDelegate::OnDamage(DamageInfo*, float) {}
void CobaltfernDelegate::OnHeal(HealInfo*, SOActor*) {}
// The moving actor deals its contact damage; an actor whose AI does not take the contact
// ends there (a bullet that hit something).
void CobaltfernDelegate::OnPhysicsContact(Stage* stage, SOActor* actor, SOActor* other) {
    if (!stage || !actor || !other) return;
    if (actor->attributes.damage > 0.0f)
        stage->DealDamage(actor, other, actor->attributes.damage_type, actor->attributes.damage);
    if (actor->state == ACTOR_STATE_DYING) return;
    ActorAI* ai = actor->GetAI();
    if (ai && ai->OnActorContact(actor, other)) return;
    stage->KillActor(actor);
}
void CobaltfernDelegate::OnStageCommand(Command*) {}
void CobaltfernDelegate::OnActorSpawned(SOActor*) {}
void CobaltfernDelegate::OnActorGameStart(SOActor*) {}
void CobaltfernDelegate::OnInteractionStarted(Interaction*) {}
void CobaltfernDelegate::OnInteractionEnded(Interaction*) {}
// One of the type's "DEATH" animations, chosen by the actor's PUID so an actor always picks the
// same; null while one plays already or when the type has none.
ActorAnimation* CobaltfernDelegate::GetDeathAnimation(SOActor* actor) {
    if (!actor || !actor->GetActorType() || actor->FindPlayingAnimationByCategory("DEATH")) return nullptr;
    const Array<ActorAnimation*> deaths =
        ActorAnimationList::GetAnimationsOfCategory(actor->GetActorType()->animations, "DEATH");
    if (deaths.Count() == 0) return nullptr;
    int index = static_cast<int>(actor->GetPUIDRandomValue() * static_cast<float>(deaths.Count()));
    if (index < 0) index = 0;
    if (index >= deaths.Count()) index = deaths.Count() - 1;
    return deaths[index];
}
void CobaltfernDelegate::OnActorKilled(SOActor*) {}
void CobaltfernDelegate::OnActorDeathAnimationFinished(SOActor*) {}

void CobaltfernDelegate::OnRenderableClusterPrepare(RenderableCluster*, Stage*) {}
void CobaltfernDelegate::OnRenderableClusterRendered(RenderableCluster*, Stage*) {}
static void ReplaceEvery(std::string* text, const std::string& from, const std::string& to) {
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size())) {
        text->replace(at, from.size(), to);
    }
}

// The first folder after the scheme ("//data/" in "res://data/a.xml") swapped for the root
// text everywhere in the path, and the folder that will hold the file made.
static void MoveUnderPreviewRoot(std::string* path, const char* root) {
    const size_t scheme = path->find("://");
    if (scheme == std::string::npos) return;
    const size_t start = scheme + 3;
    const size_t end = path->find('/', start);
    const size_t length = end == std::string::npos ? std::string::npos : end - start;
    ReplaceEvery(path, "//" + path->substr(start, length) + "/", std::string("//") + root + "/");
    const size_t slash = path->rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path->substr(0, slash);
    if (dr && dr->fs && dr->fs->DR_FileSystem_CreateDirectory) dr->fs->DR_FileSystem_CreateDirectory(folder.c_str());
}

// The ".jpg" a prefab's map image is written to: the save path resolved through the search
// paths, moved under "stage_preview_root_dir" when that setting exists, ".xml"/".stage" made
// ".jpg".
static std::string PrefabMapImagePath(const char* path) {
    const char* resolved = DRI_GetPath(path, false);
    std::string jpg = resolved ? resolved : path;
    const KeyValueStore& settings = CobaltfernFramework::Instance().settings;
    if (const KeyValueString* root = settings.FindKeyValueString("stage_preview_root_dir")) {
        MoveUnderPreviewRoot(&jpg, root->text.c_str());
    }
    ReplaceEvery(&jpg, ".xml", ".jpg");
    ReplaceEvery(&jpg, ".stage", ".jpg");
    return jpg;
}

// A prefab gets its stage map image and its objects renumbered before it is written; every
// save goes on.
bool CobaltfernDelegate::OnBeforeSaveStage(Stage* stage, const char* path) {
    if (!stage || !path || !strstr(path, "/prefabs/")) return true;
    CobaltfernFramework::Instance().console.AddText(0, "Updating stage map file.");
    const std::string image = PrefabMapImagePath(path);
    if (!image.empty()) stage->CreateStageMapImageFile(image.c_str(), 60, 0.5f);
    stage->puid_manager.RenumberForSave();
    return true;
}
void CobaltfernDelegate::OnAfterSaveStage(Stage*, const char*) {}
void CobaltfernDelegate::OnTerrainChunkModelCreated(ModelMaterial*) {}
void CobaltfernDelegate::PrepareGroundMaterial(ModelMaterial*) {}
void CobaltfernDelegate::OnCameraUpdate(Screen*, Stage*, SOCamera*) {}
void CobaltfernDelegate::DrawBeforeOverlay(Stage*, SOCamera*) {}
void CobaltfernDelegate::DrawOverlay(Stage*, SOCamera*) {}
void CobaltfernDelegate::OnStageRendered(Stage*, SOCamera*) {}

void CobaltfernDelegate::OnStageScreenEnter(Screen*, Stage*, SOCamera*) {}
void CobaltfernDelegate::OnStageScreenLeave(Screen*, Stage*, SOCamera*) {}
void CobaltfernDelegate::OnStageScreenLeft(Screen*, Stage*) {}
// The prompt: the framework's interaction icon at the projected position, sized and faded by
// the prompt's fade, with its text centred above it. Only prompts with text are drawn.
void CobaltfernDelegate::DrawInteractionTooltip(Stage* stage, InteractionTooltip* tooltip, float* fade) {
    dr_graphics_api_t* graphics = dr ? dr->graphics : nullptr;
    if (!stage || !tooltip || !graphics || !stage->active_camera || tooltip->text.IsEmpty()) return;
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    const vec3_t at = stage->active_camera->ProjectToScreen(vec3_t{tooltip->position[0], tooltip->position[1], tooltip->position[2]});
    float v = tooltip->fade * (fade ? *fade : 1.0f);
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    if (v <= 0.0f) return;
    const float icon_scale = framework.GetSettingFloat(SETTING_interaction_icon_scale) * 0.4f * v;
    const float alpha = 0.85f * v, angle = 0.0f;
    if (graphics->DR_Graphics_SetAlpha) graphics->DR_Graphics_SetAlpha(&alpha);
    if (dr_bitmap_t* icon = framework.engine_resources.interaction_marker) {
        if (graphics->DR_Graphics_DrawBitmapRS) graphics->DR_Graphics_DrawBitmapRS(icon, &at.x, &at.y, &angle, &icon_scale);
    }
    dr_font_t* font = framework.engine_resources.small_font;
    if (font && graphics->DR_Graphics_DrawText) {
        const int centred = 1;
        const float text_scale = framework.GetSettingFloat(SETTING_interaction_text_scale);
        const float y = at.y - 40.0f * text_scale;
        if (graphics->DR_Graphics_SetTextAlign) graphics->DR_Graphics_SetTextAlign(&centred);
        if (graphics->DR_Graphics_SetTextTransform) graphics->DR_Graphics_SetTextTransform(&text_scale, &text_scale, &angle);
        graphics->DR_Graphics_DrawText(font, &at.x, &y, "%s", tooltip->text.c_str());
    }
    const float one = 1.0f;
    if (graphics->DR_Graphics_SetAlpha) graphics->DR_Graphics_SetAlpha(&one);
}
bool CobaltfernDelegate::AcceptInteractionTooltip(Interaction*) { return true; }
float CobaltfernDelegate::GetInteractionDistance(Interaction* interaction, SOActor* actor) {
    return GetDefaultInteractionDistance(interaction, actor);
}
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
void CobaltfernDelegate::OnAfterRenderWorldMap(Stage*, dr_bitmap_t*) {}
// Asked only while the stage renders its map image: a light switched off for the map image
// (a torch that would blot the top-down picture) stays dark there.
bool CobaltfernDelegate::IsLightActive(SOLight* light) {
    return !light || !light->HasFlag(SO_FLAG_OFF_IN_MAP_IMAGE);
}
color_t CobaltfernDelegate::GetCompiledMapColor(Stage*, int, int, const color_t& colour) { return colour; }
void CobaltfernDelegate::OnSoundPlayed(Stage*, int, const vec3_t&, StageObject*, dr_sound_t*, float, float) {}

bool CanFriendGroupsCollide(bool ignores_friends, const ActorFriendGroup& actor, const ActorFriendGroup& other) {
    const bool actor_counts_other = actor.IsFriendOf(other);
    if (ignores_friends && actor_counts_other) return false;
    if (!actor_counts_other) return true;
    return !other.IsFriendOf(actor);
}

bool CobaltfernDelegate::CanCollide(SOActor* actor, SOActor* other) {
    if (!actor || !other) return true;
    // A projectile passes through its friends.
    return CanFriendGroupsCollide(actor->HasActorFlag(ACTOR_FLAG_PROJECTILE), actor->attributes.friend_group,
                                  other->attributes.friend_group);
}

bool DelegateCanCollide(SOActor* actor, SOActor* other) {
    CobaltfernDelegate* delegate = CobaltfernFramework::Instance().GetActiveDelegate();
    return delegate ? delegate->CanCollide(actor, other) : true;
}
// The stage runs while its screen is on top, or under a transition screen.
bool CobaltfernDelegate::IsStageScreenActive(Stage*, Screen* screen) {
    Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
    if (!top) return false;
    return top == screen || strstr(top->GetName(), "Transition") != nullptr;
}
bool CobaltfernDelegate::PauseSoundsWithStage(Stage*) { return true; }
namespace {

// The command's own float value, or its "amount" when that is 0.
float CommandAmount(const Command* command) {
    if (command->float_value != 0.0f) return command->float_value;
    return command->parameters ? command->parameters->GetKeyValueFloat("amount", 0.0f) : 0.0f;
}

// One of the command's "sound" values, chosen at random; null when it has none.
dr_sound_t* PickCommandSound(const KeyValueStore* values) {
    if (!values) return nullptr;
    Array<dr_sound_t*> sounds;
    for (int i = 0; i < values->GetCount(); i++) {
        const KeyValue* value = values->GetKeyValueAt(i);
        if (!value || value->GetType() != KEY_VALUE_TYPE_SOUND || strcmp(value->GetName(), "sound") != 0) continue;
        if (dr_sound_t* sound = static_cast<const KeyValueSound*>(value)->sound) sounds.Add(sound);
    }
    if (sounds.Count() == 0) return nullptr;
    return sounds[rand() % sounds.Count()];
}

// Plays the command's sound: without position, or at the command's position (the referenced
// object's position when there is one) among the stage's positional sounds.
void PlayCommandSound(SOActor* actor, const Command* command, bool positional) {
    const KeyValueStore* values = command->parameters;
    dr_sound_t* sound = PickCommandSound(values);
    Stage* stage = actor->stage;
    if (!sound || !stage) return;
    const float volume = values->GetKeyValueFloat("volume", 1.0f);
    const float frequency = values->GetKeyValueFloat("frequency_multiplier", 1.0f);
    if (!positional) {
        stage->PlaySoundWithoutPosition(sound, actor, false, false, volume, values->GetKeyValueFloat("pan", 0.0f),
                                        frequency, 0.0f);
        return;
    }
    vec3_t at{command->position[0], command->position[1], command->position[2]};
    if (const StageObject* object = static_cast<const StageObject*>(command->object.Get())) {
        const float* p = object->transform.stage_position;
        at = vec3_t{p[0], p[1], p[2]};
    }
    stage->PlaySoundAtPosition(sound, at, 0, actor, false, -1, volume, frequency, 0.0f, 0.0f, 0.0f);
}

// "add_actor_prop": the actor type's prop definition of that id fills in what the command
// leaves out; a prop needs a bone and a type.
void AddActorPropFromCommand(SOActor* actor, const KeyValueStore* values) {
    if (!values) return;
    const char* id = values->GetKeyValueString("prop_id", nullptr);
    const char* bone = values->GetKeyValueString("bone_id", nullptr);
    const char* handle_bone = values->GetKeyValueString("handle_bone_id", nullptr);
    ActorType* prop_type = static_cast<ActorType*>(values->GetKeyValueActorType("actor_type", nullptr));
    const ActorTypeProp* definition = nullptr;
    if (ActorType* type = actor->GetActorType(); type && id) {
        for (int i = 0; i < type->props.Count() && !definition; i++) {
            if (type->props[i] && strcmp(type->props[i]->id.c_str(), id) == 0) definition = type->props[i];
        }
    }
    if (definition) {
        if (!bone || !bone[0]) bone = definition->mount_bone_id.c_str();
        if (!handle_bone || !handle_bone[0]) handle_bone = definition->handle_bone_id.c_str();
        if (!prop_type) prop_type = definition->actor_type;
    }
    if (!bone || !bone[0] || !prop_type) return;
    ActorProp* prop = actor->AddPropWithId(id, bone, prop_type, handle_bone);
    if (prop && definition) prop->SetMountTransform(definition->mount_transform.m);
}

}  // namespace

bool CobaltfernDelegate::ProcessActorCommand(SOActor* actor, Command* command) {
    if (!actor || !command) return false;
    const uint16_t word = command->command_word;
    if (word == 0 || word > GetFrameworkCommandWordId(FRAMEWORK_COMMAND_WORD_COUNT - 1)) return false;
    const KeyValueStore* values = command->parameters;
    auto is = [word](int framework_word) { return word == GetFrameworkCommandWordId(framework_word); };

    if (is(CW_CONTROLLER_BUTTON_DOWN) || is(CW_CONTROLLER_BUTTON_UP) || is(CW_CONTROLLER_BUTTON_CANCEL)) {
        // The stage's actor input is its interaction manager: it hears (actor, button, state);
        // the command counts as not handled either way, so the actor's AI hears it too.
        const int button = command->integer_value;
        ActorInteractionInstanceManager* manager = actor->stage ? actor->stage->GetInteractionInstances() : nullptr;
        if (manager && ControllerButtons::Global().IsValidButtonIndex(button)) {
            const int mode = is(CW_CONTROLLER_BUTTON_DOWN) ? INTERACTION_BUTTON_PRESSED
                             : is(CW_CONTROLLER_BUTTON_UP) ? INTERACTION_BUTTON_RELEASED
                                                           : INTERACTION_BUTTON_CANCELLED;
            manager->OnControllerButton(actor, button, mode);
        }
        return false;
    }
    if (is(CW_DEAL_DAMAGE) || is(CW_HEAL)) {
        const float amount = CommandAmount(command);
        // The command's referenced object, when it is an actor, deals or heals.
        StageObject* source = static_cast<StageObject*>(command->object.Get());
        SOActor* source_actor = source && source->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(source) : nullptr;
        if (Stage* stage = actor->stage) {
            if (is(CW_DEAL_DAMAGE)) {
                stage->DealDamage(source_actor, actor, 0, amount);
            } else {
                stage->HealActor(source_actor, actor, amount);
            }
        }
        return true;
    }
    if (is(CW_RUN_SCRIPT)) {
        const char* script = values ? values->GetKeyValueScript("script", nullptr) : nullptr;
        if (!script || !script[0]) return true;
        Stage* stage = actor->stage;
        if (!stage) return true;
        // Scripts carried by stage data run only for stages of the game's own content.
        if (!stage->MayRunStageScripts()) {
            if (dr && dr->DR_Log)
                dr->DR_Log(1, "run_script refused: the stage '%s' is not part of the game's content.",
                           stage->filename.c_str());
            return true;
        }
        if (!stage->misc_script_vm) return true;
        SquirrelManager& scripts = SquirrelManager::Instance();
        scripts.NewIntegerSlot(stage->misc_script_vm, "so_self", static_cast<SQInteger>(actor->GetHandle()));
        scripts.ExecString(stage->misc_script_vm, script);
        return true;
    }
    if (is(CW_SET_KEY_VALUES)) {
        if (values) actor->key_values.MergeFrom(values);
        return true;
    }
    if (is(CW_LOAD_AND_ENTER_STAGE)) {
        const char* path = values ? values->GetKeyValueStage("stage", nullptr) : nullptr;
        if (path && path[0]) CobaltfernFramework::Instance().LoadStageWithLoadingScreen(path);
        return true;
    }
    if (is(CW_PLAY_ANIMATION)) {
        const char* id = values ? values->GetKeyValueString("animation_id", nullptr) : nullptr;
        actor->PlayAnimationWithDelayPlaybackSpeedAndPosition(id ? id : command->text.c_str(), 0.0f,
                                                              command->float_value > 0.0f ? command->float_value : 1.0f,
                                                              0.0f);
        return true;
    }
    if (is(CW_STOP_ANIMATION)) {
        const char* id = values ? values->GetKeyValueString("animation_id", nullptr) : nullptr;
        if (id) actor->StopAnimationWithFade(id, values->GetKeyValueFloat("fade_out_duration", 0.5f));
        return true;
    }
    if (is(CW_ADD_ACTOR_PROP)) {
        AddActorPropFromCommand(actor, values);
        return true;
    }
    if (is(CW_REMOVE_ACTOR_PROP)) {
        const char* id = values ? values->GetKeyValueString("prop_id", nullptr) : nullptr;
        if (id) actor->RemovePropWithId(id);
        return true;
    }
    if (is(CW_SWITCH_MODEL)) {
        dr_model_t* model = values ? values->GetKeyValueModel("model", nullptr) : nullptr;
        actor->SwitchModel(static_cast<Model*>(model));
        return true;
    }
    if (is(CW_PLAY_SOUND) || is(CW_PLAY_SOUND_POSITIONAL)) {
        PlayCommandSound(actor, command, is(CW_PLAY_SOUND_POSITIONAL));
        return true;
    }
    return false;
}
bool CobaltfernDelegate::ShouldForwardKeyEvent(Screen*, const dr_event_t*) { return true; }
bool CobaltfernDelegate::OnFlyModeInput(Stage*, const dr_event_t*) { return true; }
// Screenshot mode hides the interface and the frame counter and renders at twice the scale.
void CobaltfernDelegate::SetScreenshotMode(bool on) {
    KeyValueStore& settings = CobaltfernFramework::Instance().settings;
    settings.SetKeyValueBoolean("draw_ui", !on);
    settings.SetKeyValueBoolean("show_fps", !on);
    settings.SetKeyValueBoolean("draw_interaction_tooltips", !on);
    settings.SetKeyValueFloat("render_scale", on ? 2.0f : 1.0f);
}
void CobaltfernDelegate::OnEngineSettingsApplied(int) {}
void CobaltfernDelegate::OnStageOptimizerStart(Stage*) {}
void CobaltfernDelegate::OnStageOptimizerObject(Stage*, StageObject*) {}
void CobaltfernDelegate::OnStageOptimizerDone(Stage*) {}
void CobaltfernDelegate::OnStageChunkValidation(StageChunk*, Array<StageEditorValidationIssue>*) {}
void CobaltfernDelegate::OnRenderableClusterLights(RenderableCluster*, Stage*) {}
void CobaltfernDelegate::OnVisibleObjectsGathered(Array<StageObject*>*) {}
bool CobaltfernDelegate::IsActorVisible(SOActor* actor) {
    return actor && !actor->HasActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR);
}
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

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One pass of percent decoding: each "%XY" becomes its byte once, so an encoded "%" stays a
// "%" and is not read as the start of another code.
std::string DecodeQueryValue(const std::string& value) {
    std::string decoded;
    decoded.reserve(value.size());
    for (size_t i = 0; i < value.size(); i++) {
        if (value[i] == '%' && i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 && HexDigit(value[i + 2]) >= 0) {
            decoded += static_cast<char>(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
            i += 2;
        } else {
            decoded += value[i];
        }
    }
    return decoded;
}

bool EndsWith(const std::string& text, const char* ending) {
    const size_t length = strlen(ending);
    return text.size() > length && text.compare(text.size() - length, length, ending) == 0;
}

}  // namespace

bool IsLaunchStageNameAllowed(const char* name) {
    if (!name || strncmp(name, "stages/", 7) != 0) return false;
    if (!IsScriptPathAllowed(name)) return false;  // no scheme, "..", backslash or control byte
    const std::string text(name);
    return EndsWith(text, ".xml") || EndsWith(text, ".stage");
}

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

    std::string stage = DecodeQueryValue(FindQueryValue(query, "stage"));
    if (stage.find_first_not_of(" \t") == std::string::npos) {
        // A blank name means the stage being played or edited.
        const Stage* current = Stage::GetActive();
        stage = current ? current->filename.c_str() : "";
    } else if (!IsLaunchStageNameAllowed(stage.c_str())) {
        if (dr && dr->DR_Log) dr->DR_Log(1, "Launch link refused: '%s' is not a stage of the game.", stage.c_str());
        return true;
    }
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

namespace {

// The launch values waiting for the "Open Stage Editor?" answer; a newer link replaces them.
// Main thread only.
std::unique_ptr<KeyValueStore> g_pending_launch;

// "OpenStageEditor": the stage is loaded in the editor, which then goes to the position and
// the object. The values are dropped whatever the answer.
void AnswerOpenStageEditor(const char* chosen, void* user_value) {
    (void)user_value;
    std::unique_ptr<KeyValueStore> values = std::move(g_pending_launch);
    if (!values || !chosen || strcmp(chosen, "OpenStageEditor") != 0) return;
    CobaltfernFramework::Instance().RestartStageInEditor(values->GetKeyValueStage("stage", ""));
    ScreenStageEditor::QueueFocusRequest(*values);
}

}  // namespace

bool CobaltfernDelegate::HandleLaunchUri(const char* uri) {
    KeyValueStore values;
    if (!ReadStageEditorLaunchUri(uri, &values)) return false;
    // A refused stage name leaves no values.
    if (!values.FindKeyValue("stage")) return true;
    ScreenStageEditor* editor = ScreenStageEditor::Get();
    if (!editor || editor->disabled) {
        if (dr && dr->DR_Log) dr->DR_Log(1, "Launch link ignored: the stage editor is not available.");
        return true;
    }
    const char* stage_name = values.GetKeyValueStage("stage", "");
    const Stage* current = Stage::GetActive();
    if (ScreenManager::Instance().GetScreenFromTop(0) == editor && current &&
        strcmp(current->filename.c_str(), stage_name) == 0) {
        ScreenStageEditor::QueueFocusRequest(values);
        return true;
    }
    const vec3_t position = values.GetKeyValueFloat3("pos", vec3_t{0.0f, 0.0f, 0.0f});
    String text = String::Format("Stage = '%s'\nPosition = % .0f % .0f", stage_name, position.x, position.y);
    const int32_t puid = values.GetKeyValueInteger("so_puid", 0);
    if (puid != 0) text.AppendFormat("\nStage Object PUID = %d", static_cast<int>(puid));
    g_pending_launch = std::make_unique<KeyValueStore>();
    g_pending_launch->MergeFrom(&values);
    ScreenEditorPopup::Show("Open Stage Editor?", text.c_str(), "OpenStageEditor,Ignore", nullptr, nullptr,
                            AnswerOpenStageEditor, nullptr);
    return true;
}
