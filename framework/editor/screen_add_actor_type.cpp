// The add-actor-type screen: the pickers' answers, the three refusals and the making of the new
// type, from a template or from the first registered renderer and AI.
#include "framework/editor/screen_add_actor_type.h"

#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/file_text.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/actor_ai.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/physics/collider_model.h"
#include "framework/render/actor_renderer.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_editbox.h"

namespace {

const float kTransitionSpeed = 4.0f;
// The height at which a mesh collider is cut from a new type's model.
const float kMeshSliceHeight = -20.0f;
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The position from which the end of a template path's scheme and first folder is looked for.
const size_t kFirstFolderSearchStart = 7;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

void Refuse(const char* title, const char* format, const char* name) {
    const String text = String::Format(format, name);
    ScreenEditorPopup::Show(title, text.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

ScreenAddActorType::ScreenAddActorType() : file_name(kNewFileName) { SetName(kName); }

void ScreenAddActorType::OnUnload() {
    SetModel(nullptr);
    template_type = nullptr;
}

bool ScreenAddActorType::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    SetModel(nullptr);
    template_type = nullptr;
    return true;
}

void ScreenAddActorType::OnEnter() {
    file_name = kNewFileName;
    RefreshFields();
}

void ScreenAddActorType::OnBackAction() { Screens().PopScreen(this); }

void ScreenAddActorType::RefreshFields() {
    ScreenManager& screens = Screens();
    screens.SetCompText(GetComp("Name"), "%s", file_name.c_str());
    screens.SetCompText(GetComp("SelectModel"), "%s", model ? model->name.c_str() : "Select Model...");
    screens.SetCompText(GetComp("SelectActorTypeTemplate"), "%s",
                        template_type ? template_type->GetFileName() : "Select Actor Type Template...");
}

bool ScreenAddActorType::OnClick(UIComp* comp) {
    // A click while the screen fades out after a "Create" would make (or refuse) again.
    if (leaving) return true;
    if (Named(comp, "Back") || Named(comp, "fader")) {
        Screens().PopScreen(this);
    } else if (Named(comp, "SelectModel")) {
        ScreenFilePicker::Show("models", "*.model", true, kModelReplyKey, false);
    } else if (Named(comp, "SelectActorTypeTemplate")) {
        ScreenFilePicker::Show("actors", "*.xml", true, kTemplateReplyKey, true);
    } else if (Named(comp, "Create")) {
        CreateActorType();
    } else {
        return false;
    }
    return true;
}

void ScreenAddActorType::OnScreenMessage(const char* key, const char* value) {
    if (Is(key, kModelReplyKey)) {
        if (!value || !*value) return;  // the model picker offers no "none"
        file_name = ProposedFileName(value);
        SetModel(value);
        RefreshFields();
    } else if (Is(key, kTemplateReplyKey)) {
        template_type = value && *value ? ActorType::LoadActorTypeOnce(value) : nullptr;
        RefreshFields();
    }
}

void ScreenAddActorType::SetModel(const char* model_path) {
    Model* chosen = model_path && *model_path ? ModelManager::GetModel(model_path) : nullptr;
    if (model) ModelManager::ReleaseModel(model);
    model = chosen;
}

String ScreenAddActorType::ProposedFileName(const char* model_path) {
    std::string name = ReplaceAll(model_path ? model_path : "", "models/", "actors/");
    return String(ReplaceAll(name, ".model", ".xml").c_str());
}

String ScreenAddActorType::NewDisplayName(const char* name) {
    std::string text = ReplaceAll(name ? name : "", "actors/", "");
    text = ReplaceAll(text, ".xml", "");
    return String(ReplaceAll(text, "-", " ").c_str());
}

String ScreenAddActorType::FileBesideTemplate(const char* template_path, const char* new_file_name) {
    const std::string found = template_path ? template_path : "";
    if (found.find("res://") == std::string::npos) return String();
    const size_t slash = found.find('/', kFirstFolderSearchStart);
    if (slash == std::string::npos) return String();
    return String((found.substr(0, slash + 1) + (new_file_name ? new_file_name : "")).c_str());
}

// Creating: the name from "Name"; refused when it is not a valid path, when its file exists or
// when a type of that name is known. Otherwise a new listed type: the template's copy, or the
// first registered renderer and a copy of the first registered AI with the flags STATIC,
// PERMANENT and SOLID; the chosen model (with the "Model" renderer when the type has none or one
// that draws nothing); the display name from the file name; a collider that is unset or a mesh
// cut from the model; loaded, with one reference. A copy of a template is first made as an empty
// file beside the template's, so that the save writes it there. Then it is saved, referenced
// once more and handed to the actor type editor, and the screen leaves.
bool ScreenAddActorType::CreateActorType() {
    const UICompEditbox* name_box = GetComp<UICompEditbox>("Name");
    file_name = name_box && name_box->text.c_str() ? name_box->text.c_str() : "";
    const char* name = file_name.c_str();
    dr_file_system_api_t* fs = dr->fs;
    if (!fs->DR_FileSystem_IsPathValid || !fs->DR_FileSystem_IsPathValid(name)) {
        Refuse("File name is invalid", "Filename '%s' is not valid.", name);
        return false;
    }
    if (fs->DR_FileSystem_FileExists && fs->DR_FileSystem_FileExists(name)) {
        Refuse("File already exists", "File '%s' already exists. Will not overwrite.", name);
        return false;
    }
    if (ActorType::FindActorType(name)) {
        Refuse("Actor type already exists", "Actor type '%s' already exists. Can't create it.", name);
        return false;
    }

    ActorType* type = ActorType::GetActorType(name);
    if (template_type) {
        type->CopyFrom(template_type);
        type->file_name = name;
        // The copy shares the template's model; the new type holds its own reference, which
        // its release gives back.
        if (type->model) ModelManager::AddModelReference(type->model);
    } else {
        ActorRendererRegistry& renderers = GetActorRendererRegistry();
        type->renderer = renderers.GetCount() > 0 ? renderers.GetAt(0) : nullptr;
        ActorAI* first_ai = ActorAI::GetActorAICount() > 0 ? ActorAI::GetActorAIAt(0) : nullptr;
        type->ai = first_ai ? first_ai->Clone() : nullptr;
        type->attributes.actor_flags = ACTOR_FLAG_STATIC | ACTOR_FLAG_PERMANENT | ACTOR_FLAG_SOLID;
    }
    if (model) {
        if (type->model) ModelManager::ReleaseModel(type->model);
        type->model = ModelManager::AddModelReference(model);
        // The "Null" renderer draws nothing: with a model it counts as no renderer.
        if (!type->renderer || type->renderer->type == ACTOR_RENDERER_NONE) {
            type->renderer = GetActorRendererRegistry().Get("Model");
        }
    }
    type->display_name = NewDisplayName(name);
    const int collider_type = type->collider.type;
    if ((collider_type == ColliderModel::TYPE_NULL || collider_type == ColliderModel::TYPE_MESH) && model) {
        type->collider.SetMeshFromModelSlice(model, kIdentity, kMeshSliceHeight);
    }
    type->MarkBuiltInMemory();

    String made_empty;
    if (template_type) {
        made_empty = FileBesideTemplate(FindFileInSearchPaths(template_type->GetFileName()).c_str(), name);
        if (!made_empty.IsEmpty()) {
            if (dr_file_t* file = fs->DR_FileSystem_OpenFile(made_empty.c_str(), "w")) {
                fs->DR_FileSystem_CloseFile(file);
            } else {
                made_empty = String();
            }
        }
    }
    // A save that fails leaves no empty file behind, which would refuse the name next time
    // as an existing file; the type stays known and goes to the editor, which can save it.
    if (!type->SaveActorType() && !made_empty.IsEmpty() && fs->DR_FileSystem_DeleteFile) {
        fs->DR_FileSystem_DeleteFile(made_empty.c_str());
    }
    type->AddReference();

    Screens().SendScreenMessageByName(kEditorName, kEditorMessage, name);
    Screens().PopScreen(this);
    return true;
}
