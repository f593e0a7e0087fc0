// The inspector's clicks and picker replies: its buttons open the editor's pickers and tools on
// the inspected object, the PUID is edited through the platform's text entry, and the pickers'
// answers, which come back later as screen messages to the editor, are applied to whatever
// object is inspected then. A click on any property component applies every field.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_path.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/editor_entry_points.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/editor/editor_prompts.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_sound_scape_editor.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/editor/stage_editor_inspector.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/screens/screen.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/so_particle_emitter.h"
#include "framework/stage/objects/so_sound_source.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"

namespace {

const char* const kEnterScriptTemplate = "function OnActorEnter(so_self, so_actor)\n{\n\n}\n";
const char* const kLeaveScriptTemplate = "function OnActorLeave(so_self, so_actor)\n{\n\n}\n";

// Every property component's name begins with one of these; a click on one applies the fields.
const char* const kPropertyPrefixes[] = {"Actor_",  "Camera_",          "Decal_",       "Light_",
                                         "Marker_", "ParticleEmitter_", "SoundSource_", "StageObject_"};

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

bool IsPropertyName(const char* name) {
    for (const char* prefix : kPropertyPrefixes) {
        if (strncmp(name, prefix, strlen(prefix)) == 0) return true;
    }
    return false;
}

template <typename Kind>
Kind* As(StageObject* object, int32_t type) {
    return object && object->IsType(type) ? static_cast<Kind*>(object) : nullptr;
}

// Without surrounding spaces, tabs, carriage returns and line feeds.
String Trimmed(const char* text) {
    const char* start = text ? text : "";
    while (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n') start++;
    size_t length = strlen(start);
    while (length > 0) {
        const char c = start[length - 1];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
        length--;
    }
    return String(start).Substring(0, static_cast<int>(length));
}

// The camera's PATH key values in store order.
Array<KeyValuePath*> CameraPaths(const SOCamera* camera) {
    Array<KeyValuePath*> paths;
    for (int i = 0; i < camera->key_values.GetCount(); i++) {
        KeyValue* value = camera->key_values.GetKeyValueAt(i);
        if (value && value->GetType() == KEY_VALUE_TYPE_PATH) paths.Add(static_cast<KeyValuePath*>(value));
    }
    return paths;
}

// A path a camera can fly: it has nodes and they carry a rotation or a point to look at.
bool IsCameraAnimation(const KeyValuePath* path) { return path->path.nodes.Count() > 0 && path->path.IsCameraPath(); }

// The radius and height of the marker's collider as a cylinder; a box gives half the diagonal
// of its x-y size and its height.
void CylinderOf(const MarkerCollider& collider, float* radius, float* height) {
    if (collider.kind == MarkerCollider::kBox) {
        const float x = collider.box_size[0], y = collider.box_size[1];
        *radius = 0.5f * sqrtf(x * x + y * y);
        *height = collider.box_size[2];
    } else {
        *radius = collider.radius;
        *height = collider.height;
    }
}

// The extents of the collider's bounding box.
void ExtentsOf(const MarkerCollider& collider, float* extents) {
    if (collider.kind == MarkerCollider::kBox) {
        for (int i = 0; i < 3; i++) extents[i] = collider.box_size[i];
    } else {
        extents[0] = extents[1] = collider.radius * 2.0f;
        extents[2] = collider.height;
    }
}

}  // namespace

bool StageEditorInspector::HandleClick(UIComp* comp) {
    if (!comp || comp->name.IsEmpty()) return false;
    const char* name = comp->name.c_str();
    StageObject* target = GetObject();
    Stage* stage = target && target->stage ? target->stage : Stage::GetActive();
    ScreenStageEditor* editor = ScreenStageEditor::Get();
    Screen* receiver = screen ? screen : editor;
    bool push_undo = false, mark = false;
    // What the row does, run after the undo step it asks for.
    enum Action {
        kNone,
        kEditPUID,
        kTags,
        kInfo,
        kSoundSourceSound,
        kSoundScape,
        kSoundScapeEditor,
        kMarkerScript,
        kMarkerScriptEdit,
        kEnterCommandWord,
        kLeaveCommandWord,
        kEnterScript,
        kLeaveScript,
        kColliderType,
        kPlaybackAnimation,
        kPlaybackAllAnimations,
        kStopAnimations,
        kInteractions,
        kEmitterEffect,
        kLightBitmap,
        kRevert,
        kApply,
    } action = kNone;

    struct Row {
        const char* name;
        Action action;
        bool push_undo;
        bool mark;
    };
    static const Row kRows[] = {
        {"StageObject_reference", kEditPUID, true, true},
        {"StageObject_tags", kTags, true, true},
        {"StageObject_Info", kInfo, false, false},
        {"SetSoundSourceSound", kSoundSourceSound, true, true},
        {"SetSoundSourceSoundScape", kSoundScape, true, true},
        {"SoundSourceSoundScapeEditor", kSoundScapeEditor, true, false},
        {"Marker_script", kMarkerScript, false, true},
        {"Marker_script_edit", kMarkerScriptEdit, false, false},
        {"Marker_command_word_to_send_on_actor_enter", kEnterCommandWord, true, true},
        {"Marker_command_word_to_send_on_actor_leave", kLeaveCommandWord, true, true},
        {"Marker_script_to_run_on_actor_enter", kEnterScript, true, false},
        {"Marker_script_to_run_on_actor_leave", kLeaveScript, true, false},
        {"Marker_collider_type", kColliderType, true, true},
        {"Camera_PlaybackAnimation", kPlaybackAnimation, true, false},
        {"Camera_PlaybackAllAnimations", kPlaybackAllAnimations, true, false},
        {"Camera_StopAnimations", kStopAnimations, true, false},
        {"Actor_Interactions", kInteractions, false, true},
        {"SetParticleEmitterEffect", kEmitterEffect, true, true},
        {"Light_bm_glow", kLightBitmap, true, true},
        {"Light_bm_projection", kLightBitmap, true, true},
        {"ActorPropertiesRevert", kRevert, false, false},
        {"StageObjectPropertiesApply", kApply, true, false},
    };
    for (const Row& row : kRows) {
        if (Is(name, row.name)) {
            action = row.action;
            push_undo = row.push_undo;
            mark = row.mark;
            break;
        }
    }
    if (action == kNone) {
        if (!IsPropertyName(name)) return false;
        action = kApply;
    }
    if (action == kRevert) {
        Refresh();
        return true;
    }
    // Every other row works on the one inspected object.
    if (!target) return true;
    if (push_undo && receiver) Screens().SendScreenMessage(receiver, "PushUndo", "");

    SOSoundSource* source = As<SOSoundSource>(target, SO_TYPE_SOUND_SOURCE);
    SOMarker* marker = As<SOMarker>(target, SO_TYPE_MARKER);
    SOCamera* camera = As<SOCamera>(target, SO_TYPE_CAMERA);
    switch (action) {
        case kEditPUID: {
            const String current = String::Format("%d", static_cast<int>(target->puid));
            const uint32_t old_puid = target->puid;
            // The object is found again by its old id once the answer comes.
            EditorAskValue("EditValue: PUID", current.c_str(), [this, stage, old_puid](const char* answer) {
                StageObject* edited = stage ? stage->GetStageObjectByPUID(old_puid) : nullptr;
                const uint32_t puid = static_cast<uint32_t>(strtol(answer, nullptr, 10));
                if (puid == 0 || !edited) return;
                if (StageObject* holder = stage->GetStageObjectByPUID(puid)) {
                    const String text = String::Format("Enter a unique value. %d is used by '%s'",
                                                       static_cast<int>(puid), holder->GetDescription().c_str());
                    ScreenEditorPopup::Show("PUID Already In Use", text.c_str(), nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
                    return;
                }
                stage->puid_manager.SetPersistentUniqueId(edited, puid);
                stage->ValidatePUIDs(true);
                Refresh();
            });
            break;
        }
        case kTags:
            ScreenEditorTagSelector::Show("Stage Object Tags", receiver, name, &target->tags);
            break;
        case kInfo:
            ScreenEditorPopup::Show("StageObject Info", target->GetDebugInfo(true).c_str(), nullptr, nullptr, nullptr,
                                    nullptr, nullptr);
            break;
        case kSoundSourceSound:
            if (source) ScreenFilePicker::Show("music;sfx", "*.*", true, "FilePickerSoundSource", false);
            break;
        case kSoundScape:
            if (source) ScreenFilePicker::Show("sound-scapes", "*.xml", true, name, false);
            break;
        case kSoundScapeEditor:
            if (source) ScreenSoundScapeEditor::Show(source->sound_scape);
            break;
        case kMarkerScript:
            if (marker) ScreenFilePicker::Show("scripts/markers", "*.nut", true, name, true);
            break;
        case kMarkerScriptEdit:
            if (marker && !marker->script_file.IsEmpty()) {
                ScreenCodeEditor::ShowFile(marker->script_file.c_str(), marker->script_file.c_str(), nullptr, nullptr);
            }
            break;
        case kEnterCommandWord:
        case kLeaveCommandWord:
            if (marker) {
                Command* command = action == kEnterCommandWord ? &marker->enter_command : &marker->leave_command;
                ScreenEditorCommandWordSelector::Show("Command Word", nullptr, name, command, true);
            }
            break;
        case kEnterScript:
        case kLeaveScript:
            if (marker) {
                const bool enter = action == kEnterScript;
                const String& script = enter ? marker->enter_script : marker->leave_script;
                const char* text = !script.IsEmpty() ? script.c_str()
                                   : enter           ? kEnterScriptTemplate
                                                     : kLeaveScriptTemplate;
                ScreenCodeEditor::Show(
                    enter ? "EditCode: Script run on actor enter" : "EditCode: Script run on actor leave", text,
                    receiver, name, true);
            }
            break;
        case kColliderType:
            if (marker) {
                Array<String> kinds;
                kinds.Add(String("CYLINDER"));
                kinds.Add(String("BOX"));
                ScreenEditorValueSelector::Show("Select Collider Type", nullptr, name, kinds, nullptr, false);
            }
            break;
        case kPlaybackAnimation:
            if (camera) {
                Array<String> names;
                for (KeyValuePath* path : CameraPaths(camera)) names.Add(path->name);
                ScreenEditorValueSelector::Show("Select Camera Animation", nullptr, name, names, nullptr, true);
            }
            break;
        case kPlaybackAllAnimations:
            if (camera) {
                camera->StopAnimations();
                for (KeyValuePath* path : CameraPaths(camera)) {
                    if (IsCameraAnimation(path)) camera->AddAnimationToQueue(path, nullptr);
                }
            }
            break;
        case kStopAnimations:
            if (camera) {
                camera->animation.running = false;
                camera->StopAnimations();
            }
            break;
        case kInteractions:
            if (SOActor* actor = As<SOActor>(target, SO_TYPE_ACTOR)) {
                editor_entry_points::OpenActorInteractions(actor);
            }
            break;
        case kEmitterEffect:
            if (target->IsType(SO_TYPE_PARTICLE_EMITTER)) ScreenFilePicker::Show("effects", "*.xml", true, name, true);
            break;
        case kLightBitmap:
            if (target->IsType(SO_TYPE_LIGHT)) ScreenFilePicker::Show("", "*.png;*.jpg", true, name, true);
            break;
        case kApply:
            if (editor) editor->ApplyInspectorEdits();
            break;
        case kNone:
        case kRevert:
            break;
    }
    // The object may have gone meanwhile (a tool that deletes it).
    if (mark && stage && GetObject() == target) stage->MarkStageObjectChunkModified(target);
    return true;
}

bool StageEditorInspector::HandleMessage(const char* key, const char* value) {
    if (!key) return false;
    StageObject* target = GetObject();
    Stage* stage = target && target->stage ? target->stage : Stage::GetActive();
    const bool has_value = value && value[0];
    // Set when the reply reached an object of its kind.
    bool applied = false;
    if (Is(key, "SetSoundSourceSoundScape")) {
        if (SOSoundSource* source = As<SOSoundSource>(target, SO_TYPE_SOUND_SOURCE)) {
            source->SetSoundScape(value);
            applied = true;
        }
    } else if (Is(key, "SetParticleEmitterEffect")) {
        if (SOParticleEmitter* emitter = As<SOParticleEmitter>(target, SO_TYPE_PARTICLE_EMITTER)) {
            emitter->SetEffect(has_value ? ParticleEffectManager::GetEffect(value) : nullptr);
            applied = true;
        }
    } else if (Is(key, "Light_bm_projection")) {
        if (SOLight* light = As<SOLight>(target, SO_TYPE_LIGHT)) {
            light->SetProjectionBitmap(has_value ? value : nullptr);
            applied = true;
        }
    } else if (Is(key, "Marker_collider_type")) {
        if (SOMarker* marker = As<SOMarker>(target, SO_TYPE_MARKER)) {
            MarkerCollider& collider = marker->collider;
            if (Is(value, "CYLINDER")) {
                float radius = 0.0f, height = 0.0f;
                CylinderOf(collider, &radius, &height);
                collider.kind = MarkerCollider::kCylinder;
                collider.radius = radius;
                collider.height = height;
            } else if (Is(value, "BOX")) {
                float extents[3];
                ExtentsOf(collider, extents);
                collider.kind = MarkerCollider::kBox;
                for (int i = 0; i < 3; i++) collider.box_size[i] = extents[i];
            }
            // The matrices and the bounds follow the new shape.
            marker->OnTransformChanged();
            applied = true;
        }
    } else if (Is(key, "Camera_PlaybackAnimation")) {
        if (SOCamera* camera = As<SOCamera>(target, SO_TYPE_CAMERA)) {
            KeyValue* found = has_value ? camera->key_values.FindKeyValue(value) : nullptr;
            if (found && found->GetType() == KEY_VALUE_TYPE_PATH) {
                camera->animation.Start(static_cast<KeyValuePath*>(found), nullptr);
                camera->animation.SetPosition(0.0);
                camera->animation.running = true;
            } else if (!has_value) {
                camera->animation.Stop();
            }
        }
    } else if (Is(key, "Marker_script")) {
        if (SOMarker* marker = As<SOMarker>(target, SO_TYPE_MARKER)) {
            marker->SetScriptFile(value);
            applied = true;
        }
    } else if (Is(key, "Marker_script_to_run_on_actor_enter") || Is(key, "Marker_script_to_run_on_actor_leave")) {
        if (SOMarker* marker = As<SOMarker>(target, SO_TYPE_MARKER)) {
            // Only the enter script is trimmed; the leave script keeps its surrounding blanks.
            if (Is(key, "Marker_script_to_run_on_actor_enter")) {
                marker->enter_script = Trimmed(value);
            } else {
                marker->leave_script.Assign(value ? value : "");
            }
            marker->BuildScriptVM();
            if (stage) stage->MarkStageObjectChunkModified(marker);
            applied = true;
        }
    } else {
        return false;
    }
    // The panel shows what the reply changed: a field still showing the old value (a collider's
    // size fields of the other shape) would be written back by the next apply.
    if (applied) Refresh();
    return true;
}
