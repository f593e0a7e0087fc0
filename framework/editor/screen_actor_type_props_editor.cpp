// The props editor: the props list with add, duplicate and remove, the selected prop's fields,
// its mount transform, the pickers for its actor type and bones, and the live preview.
#include "framework/editor/screen_actor_type_props_editor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "engine/core/dr_event.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/skeleton.h"
#include "framework/actors/actor_type.h"
#include "framework/editor/editor_value_steps.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const float kTransitionSpeed = 4.0f;
const int kKeyEnter = 13;
const float kMinimumScale = 0.01f;
const int kLastDuplicateNumber = 99;
const double kRadiansToDegrees = 57.29577951308232;
const double kDegreesToRadians = 0.017453292519943295;
const char* const kOffsetFields[3] = {"Prop_mount_offset_x", "Prop_mount_offset_y", "Prop_mount_offset_z"};
const char* const kAngleFields[3] = {"Prop_mount_rotation_angles_x", "Prop_mount_rotation_angles_y",
                                     "Prop_mount_rotation_angles_z"};

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
bool Named(const UIComp* comp, const char* name) { return comp && Is(comp->name.text, name); }
bool StartsWith(const char* text, const char* prefix) {
    return text && strncmp(text, prefix, strlen(prefix)) == 0;
}

bool HasPropId(const Array<ActorTypeProp*>& props, const char* id) {
    for (const ActorTypeProp* prop : props) {
        if (prop && Is(prop->id.c_str(), id)) return true;
    }
    return false;
}

// The type's name as the button shows it: every "actors/" and ".xml" taken out.
std::string ShortTypeName(const ActorType* type) {
    std::string name = type->GetFileName();
    for (const char* cut : {"actors/", ".xml"}) {
        const size_t length = strlen(cut);
        for (size_t at = name.find(cut); at != std::string::npos; at = name.find(cut)) name.erase(at, length);
    }
    return name;
}

bool ReachesFrom(const ActorType* type, const ActorType* target, std::set<const ActorType*>* visited) {
    if (!type) return false;
    if (type == target) return true;
    if (!visited->insert(type).second) return false;
    for (const ActorTypeProp* prop : type->props) {
        if (prop && ReachesFrom(prop->actor_type, target, visited)) return true;
    }
    return false;
}

}  // namespace

bool ActorTypePropsReach(const ActorType* type, const ActorType* target) {
    std::set<const ActorType*> visited;
    return target && ReachesFrom(type, target, &visited);
}

String MakeDuplicatePropId(const Array<ActorTypeProp*>& props, const char* base) {
    char id[512];
    for (int number = 2; number <= kLastDuplicateNumber; number++) {
        snprintf(id, sizeof id, "%s%d", base ? base : "", number);
        if (!HasPropId(props, id)) break;
    }
    return String(id);
}

Array<String> GetModelBoneIds(const Model* model) {
    Array<String> ids;
    if (!model || !model->skeleton) return ids;
    for (const SkeletonBone* bone : model->skeleton->bones) ids.Add(String(bone ? bone->name.c_str() : ""));
    return ids;
}

ScreenActorTypePropsEditor::ScreenActorTypePropsEditor() {
    SetName(kName);
    preview.delegate_name = "Editor";
}

ScreenActorTypePropsEditor::~ScreenActorTypePropsEditor() { preview.Release(); }

bool ScreenActorTypePropsEditor::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    actor_type = ActorType::GetActorTypeCount() > 0 ? ActorType::GetActorTypeAt(0) : nullptr;
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

void ScreenActorTypePropsEditor::OnDrawComp(UIComp* comp) {
    if (Named(comp, "Preview")) preview.DrawToComp(comp, false, 0.0f);
}

void ScreenActorTypePropsEditor::OnUpdate(float dt) { preview.Update(dt); }

void ScreenActorTypePropsEditor::OnEnter() {
    preview.LoadStage(StagePreview::kActorTypeStage, actor_type, this);
    RefreshUI();
}

void ScreenActorTypePropsEditor::OnLeave() {
    ApplyUI();
    preview.Release();
}

void ScreenActorTypePropsEditor::OnBackAction() { Screens().PopScreen(this, true); }

void ScreenActorTypePropsEditor::OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (comp && comp->type == UICOMP_EDITBOX) ApplyUI();
}

ActorTypeProp* ScreenActorTypePropsEditor::GetSelectedProp() const {
    if (!actor_type) return nullptr;
    const UICompListbox* list = GetComp<UICompListbox>("Props");
    if (!list || list->GetLineCount() < 1) return nullptr;
    const int index = list->GetSelectedIndex();
    return index >= 0 && index < actor_type->props.Count() ? actor_type->props[index] : nullptr;
}

void ScreenActorTypePropsEditor::WriteField(const char* name, float value) {
    UIComp* comp = GetComp(name);
    if (!comp) return;
    Screens().SetCompText(comp, "%g", value);
    written_.Remember(name, Screens().GetCompText(comp, "").c_str());
}

bool ScreenActorTypePropsEditor::ReadField(const char* name, float* value) const {
    const UIComp* comp = GetComp(name);
    if (!comp) return false;
    const std::string text = Screens().GetCompText(comp, "").c_str();
    if (!written_.Changed(name, text.c_str())) return false;
    *value = static_cast<float>(atof(text.c_str()));
    return true;
}

void ScreenActorTypePropsEditor::FillPropsList() {
    UICompListbox* list = GetComp<UICompListbox>("Props");
    if (!list || !actor_type) return;
    const int selected = list->GetSelectedIndex();
    list->RemoveAllLines();
    for (const ActorTypeProp* prop : actor_type->props) list->AddLine(nullptr, "%s", prop ? prop->id.c_str() : "");
    list->SetSelectedIndex(selected);
}

void ScreenActorTypePropsEditor::RefreshUI() {
    ScreenManager& screens = Screens();
    preview.RefreshActorProps();
    FillPropsList();
    ActorTypeProp* prop = GetSelectedProp();
    screens.SetCompVisible(GetComp("panel_prop"), prop != nullptr);
    screens.SetCompEnabled(GetComp("RemoveSelectedProp"), prop != nullptr);
    if (!prop) return;
    screens.SetCompText(GetComp("Prop_id"), "%s", prop->id.c_str());
    screens.SetCompText(GetComp("SetSelectedPropMountBoneId"), "%s",
                        prop->mount_bone_id.IsEmpty() ? "(none)" : prop->mount_bone_id.c_str());
    screens.SetCompText(GetComp("SetSelectedPropHandleBoneId"), "%s",
                        prop->handle_bone_id.IsEmpty() ? "(none)" : prop->handle_bone_id.c_str());
    screens.SetCompText(GetComp("SetSelectedPropActorType"), "%s",
                        prop->actor_type ? ShortTypeName(prop->actor_type).c_str() : "(none)");
    screens.SetCheckboxValue(GetComp("Prop_enabled"), prop->enabled);
    for (int axis = 0; axis < 3; axis++) {
        WriteField(kOffsetFields[axis], prop->mount_offset[axis]);
        WriteField(kAngleFields[axis], static_cast<float>(prop->mount_rotation[axis] * kRadiansToDegrees));
    }
    WriteField("Prop_mount_scale", prop->mount_scale);
}

void ScreenActorTypePropsEditor::ApplyUI() {
    ActorTypeProp* prop = GetSelectedProp();
    if (!prop) return;
    ScreenManager& screens = Screens();
    if (const UIComp* id = GetComp("Prop_id")) prop->id = screens.GetCompText(id, "");
    prop->enabled = screens.GetCheckboxValue(GetComp("Prop_enabled"), false);
    for (int axis = 0; axis < 3; axis++) {
        ReadField(kOffsetFields[axis], &prop->mount_offset[axis]);
        float degrees = 0.0f;
        if (ReadField(kAngleFields[axis], &degrees)) {
            prop->mount_rotation[axis] = static_cast<float>(degrees * kDegreesToRadians);
        }
    }
    float scale = 0.0f;
    if (ReadField("Prop_mount_scale", &scale)) prop->mount_scale = scale < kMinimumScale ? kMinimumScale : scale;
    RebuildMountTransform(prop);
    RefreshUI();
}

void ScreenActorTypePropsEditor::RebuildMountTransform(ActorTypeProp* prop) {
    if (prop) prop->ComputeMountTransform();
}

void ScreenActorTypePropsEditor::SelectLast() {
    UICompListbox* list = GetComp<UICompListbox>("Props");
    if (list && actor_type) list->SetSelectedIndex(actor_type->props.Count() - 1);
}

void ScreenActorTypePropsEditor::AddProp() {
    if (!actor_type) return;
    ActorTypeProp* prop = new ActorTypeProp();
    prop->mount_bone_id = "root";
    prop->id = "new";
    char id[32];
    while (HasPropId(actor_type->props, prop->id.c_str())) {
        snprintf(id, sizeof id, "new_%d", rand());
        prop->id = id;
    }
    RebuildMountTransform(prop);
    actor_type->props.Add(prop);
    SelectLast();
    RefreshUI();
    SelectLast();
}

void ScreenActorTypePropsEditor::DuplicateProp() {
    const ActorTypeProp* selected = GetSelectedProp();
    if (!selected) return;
    ActorTypeProp* copy = new ActorTypeProp(*selected);
    copy->id = MakeDuplicatePropId(actor_type->props, selected->id.c_str());
    actor_type->props.Add(copy);
    SelectLast();
    RefreshUI();
    SelectLast();
}

void ScreenActorTypePropsEditor::RemoveSelectedProp() {
    ActorTypeProp* selected = GetSelectedProp();
    if (!selected) return;
    UICompListbox* list = GetComp<UICompListbox>("Props");
    const int index = list->GetSelectedIndex();
    const int line_count = list->GetLineCount();
    Array<ActorTypeProp*> kept;
    for (ActorTypeProp* prop : actor_type->props) {
        if (prop != selected) kept.Add(prop);
    }
    actor_type->props.Clear();
    for (ActorTypeProp* prop : kept) actor_type->props.Add(prop);
    delete selected;
    list->SetSelectedIndex(index < 1 ? 0 : (line_count < index ? line_count : index) - 1);
    RefreshUI();
}

bool ScreenActorTypePropsEditor::OnClick(UIComp* comp) {
    if (!comp) return true;
    const char* name = comp->name.text;
    if (Is(name, "Back") || Is(name, "fader")) Screens().PopScreen(this, true);
    if (StartsWith(name, "Prop_")) ApplyUI();
    if (Is(name, "Props") || Is(name, "Prop_enabled")) RefreshUI();
    ActorTypeProp* prop = GetSelectedProp();
    if (Is(name, "ResetTransform") && prop) {
        for (int axis = 0; axis < 3; axis++) prop->mount_offset[axis] = prop->mount_rotation[axis] = 0.0f;
        prop->mount_scale = 1.0f;
        RebuildMountTransform(prop);
        RefreshUI();
    }
    if (Is(name, "AddProp")) AddProp();
    if (Is(name, "DuplicateProp")) DuplicateProp();
    if (Is(name, "RemoveSelectedProp")) RemoveSelectedProp();
    prop = GetSelectedProp();
    if (!prop) return true;
    if (Is(name, "SetSelectedPropModel")) ScreenFilePicker::Show("models", "*.model", true, "SelectedPropModel", false);
    if (Is(name, "SetSelectedPropActorType")) {
        ScreenFilePicker::Show("actors", "*.xml", true, "SelectedPropActorType", false);
    }
    if (Is(name, "SetSelectedPropMountBoneId")) {
        ScreenEditorValueSelector::Show("Select Mount Bone Id", this, "SelectedPropMountBoneId",
                                        GetModelBoneIds(actor_type->model), prop->mount_bone_id.c_str(), true);
    }
    if (Is(name, "SetSelectedPropHandleBoneId")) {
        ScreenEditorValueSelector::Show("Select Handle Bone Id", this, "SelectedPropHandleBoneId",
                                        GetModelBoneIds(prop->actor_type ? prop->actor_type->model : nullptr),
                                        prop->handle_bone_id.c_str(), true);
    }
    return true;
}

bool ScreenActorTypePropsEditor::OnEvent(const dr_event_t* event) {
    preview.HandleEvent(event);
    if (!event) return true;
    // Up and Down step the number of a focused value box, which then lands as Enter lands it.
    if (StepFocusedValueBox(this, event)) {
        ApplyUI();
        FillPropsList();
        preview.RefreshActorProps();
        return true;
    }
    if (event->type == DR_EVENT_KEY_DOWN && event->key.key == kKeyEnter) {
        ApplyUI();
        FillPropsList();
    } else if (event->type == DR_EVENT_POINTER_MOVE) {
        const UIComp* held = Screens().pointers[0].pressed;
        if (held && held->type == UICOMP_EDITBOX) {
            ApplyUI();
            preview.RefreshActorProps();
        }
    }
    return true;
}

void ScreenActorTypePropsEditor::OnScreenMessage(const char* key, const char* value) {
    if (Is(key, "SetActorType")) {
        actor_type = ActorType::LoadActorTypeOnce(value);
        RefreshUI();
        return;
    }
    const bool prop_message =
        Is(key, "SelectedPropActorType") || Is(key, "SelectedPropMountBoneId") || Is(key, "SelectedPropHandleBoneId");
    if (!prop_message) return;
    ActorTypeProp* prop = GetSelectedProp();
    if (!prop) return;
    if (Is(key, "SelectedPropActorType")) {
        ActorType* chosen = ActorType::LoadActorTypeOnce(value);
        // The type itself, or a type whose props carry it, would mount props without end.
        if (ActorTypePropsReach(chosen, actor_type)) {
            FrameworkServices::Instance().PrintWarning("%s", kSelfPropWarning);
            return;
        }
        prop->actor_type = chosen;
    } else if (Is(key, "SelectedPropMountBoneId")) {
        prop->mount_bone_id = value ? value : "";
    } else {
        prop->handle_bone_id = value ? value : "";
    }
    RefreshUI();
}
