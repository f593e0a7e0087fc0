// The actor type editor: loading, entering and leaving with the preview, the panel of the type's
// values with its summaries and flag checkboxes, reading the fields back, the commands, the
// selectors' replies and input.
#include "framework/editor/screen_actor_type_editor.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/key_value_store.h"
#include "engine/data/tags.h"
#include "framework/stage/objects/actor_attributes.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/stage/objects/friend_group.h"
#include "framework/actors/actor_ai.h"
#include "framework/editor/editor_entry_points.h"
#include "framework/editor/editor_value_steps.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/physics/physics_materials.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/renderables.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/damage_types.h"
#include "framework/services/editor_tool.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "framework/ui/ui_set.h"

namespace {

const float kTransitionSpeed = 4.0f;
const int kKeyEnter = 13;
const int kKeyControl = 17;
const float kPendingTint[4] = {0.2f, 1.0f, 0.3f, 1.0f};
const float kAppliedTint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const int kDamageTypeCount = 13;
const int kSummaryCut = 40;

ScreenActorTypeEditor* g_instance = nullptr;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
bool StartsWith(const char* text, const char* prefix) { return text && strncmp(text, prefix, strlen(prefix)) == 0; }
bool KeyHeld(int key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

// The float rows of the panel in table order: component, value, default for a field with no text.
struct FloatField {
    const char* comp;
    float ActorAttributes::*value;
    float fallback;
};
const FloatField kFloatFields[] = {
    {"Actor_max_hit_points", &ActorAttributes::max_hit_points, 100.0f},
    {"Actor_mass", &ActorAttributes::mass, 100.0f},
    {"Actor_gravity_multiplier", &ActorAttributes::gravity_multiplier, 1.0f},
    {"Actor_turn_speed", &ActorAttributes::turn_speed, 10.0f},
    {"Actor_move_acceleration", &ActorAttributes::move_acceleration, 1000.0f},
    {"Actor_max_move_speed", &ActorAttributes::max_move_speed, 500.0f},
    {"Actor_dampening_factor_on_ground", &ActorAttributes::dampening_on_ground, 0.0f},
    {"Actor_dampening_factor_on_air", &ActorAttributes::dampening_in_air, 0.0f},
    {"Actor_restitution_coefficient", &ActorAttributes::restitution_coefficient, 0.5f},
    {"Actor_friction", &ActorAttributes::friction, 0.5f},
    {"Actor_initial_scale", &ActorAttributes::initial_scale, 1.0f},
    {"Actor_friend_avoidance_radius", &ActorAttributes::friend_avoidance_radius, 1.0f},
    {"Actor_aggro_radius", &ActorAttributes::aggro_radius, 1.0f},
    {"Actor_minimum_damage_threshold", &ActorAttributes::minimum_damage_threshold, 1.0f},
    {"Actor_range", &ActorAttributes::range, 1.0f},
    {"Actor_damage", &ActorAttributes::damage, 1.0f},
};
const char* const kTimeAwakeField = "Actor_time_awake_after_leaving_view_in_secs";
const int32_t kTimeAwakeDefaultMs = 4000;

// The flags the panel has no checkbox for.
const uint32_t kFlagsWithoutCheckbox = 0x2 | 0x1000 | 0x100000;
const int kNamedFlagBits = 30;

Array<String> DamageTypeNames() {
    Array<String> names;
    for (int i = 0; i < kDamageTypeCount; i++) {
        const char* name = GetDamageTypeName(i);
        names.Add(String(name ? name : ""));
    }
    return names;
}

// The comma-separated items of a text, empty ones left out.
Array<String> SplitList(const char* text) {
    Array<String> items;
    const std::string list = text ? text : "";
    for (size_t at = 0; at <= list.size();) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        if (comma > at) items.Add(String(list.substr(at, comma - at).c_str()));
        at = comma + 1;
    }
    return items;
}

// The persistency selector's answer: the chosen names become the type's flags.
void SetPersistencyFlags(const char* chosen, void* data) {
    ActorType* type = static_cast<ActorType*>(data);
    if (!type) return;
    type->attributes.persistency_flags = PersistencyFlagNames().Parse(chosen);
    if (ScreenActorTypeEditor* editor = ScreenActorTypeEditor::Get()) {
        if (editor->actor_type == type) editor->RefreshPanel();
    }
}

void SetProperty(UIComp* comp, const char* property_name, const char* text) {
    comp->SetPropertyValueFromString(property_name, text);
}

void Tint(UIComp* comp, const float* tint) {
    for (int i = 0; i < 4; i++) comp->color[i] = tint[i];
}

}  // namespace

// ---- Free helpers. ----

String ActorTypeListSummary(const char* prefix, const Array<String>& ids) {
    std::string text = prefix ? prefix : "";
    if (ids.Count() == 0) {
        text += "(0";
    } else {
        text += "(" + std::to_string(ids.Count()) + ": ";
    }
    for (int i = 0; i < ids.Count(); i++) {
        text += std::string(ids[i].c_str()) + ", ";
        if (static_cast<int>(text.size()) > kSummaryCut && i + 1 < ids.Count()) {
            text += "...";
            break;
        }
    }
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, ", ") == 0) text.erase(text.size() - 2);
    text += ")";
    return String(text.c_str());
}

int32_t ActorTypeTimeAwakeFromSeconds(double seconds) {
    const float milliseconds = static_cast<float>(seconds * 1000.0);
    return static_cast<int32_t>(milliseconds < 0.0f ? milliseconds - 0.5f : milliseconds + 0.5f);
}

const char* ActorTypeEditorColliderName(int type) {
    static const char* const kNames[8] = {"NULL", "NONE",    "SPHERE", "CYLINDER",
                                          "MESH", "CAPSULE", "BOX",    "CONVEX_HULL"};
    return type >= 1 && type <= 7 ? kNames[type] : kNames[0];
}

// ---- The screen. ----

ScreenActorTypeEditor::ScreenActorTypeEditor() {
    SetName(kName);
    preview.delegate_name = "Editor";
    preview.ai_thinking = true;
    preview.hide = true;
    if (!g_instance) g_instance = this;
}

ScreenActorTypeEditor::~ScreenActorTypeEditor() {
    ReleasePreview();
    if (g_instance == this) g_instance = nullptr;
}

ScreenActorTypeEditor* ScreenActorTypeEditor::Get() { return g_instance; }

bool ScreenActorTypeEditor::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    Screens().SetCompVisible(GetComp("ActorTypeInfo"), false);
    actor_type = ActorType::GetActorTypeCount() > 0 ? ActorType::GetActorTypeAt(0) : nullptr;
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    if (UICompTouchField* field = GetComp<UICompTouchField>("TF")) field->SetValueY(0.0f);
    return true;
}

void ScreenActorTypeEditor::ReleasePreview() { preview.Release(); }

void ScreenActorTypeEditor::LoadPreview() {
    // The actor thinks while the preview steps, and is drawn even when only the editor shows
    // it; every load reads both switches.
    preview.ai_thinking = true;
    preview.hide = true;
    preview.LoadStage(StagePreview::kActorTypeStage, actor_type, this);
    preview.FrameFocusActor();
}

void ScreenActorTypeEditor::ShowTypeInPreview() {
    // A type shown anew is framed; the same type keeps the camera the user left.
    const bool kept = preview.GetStage() && preview.actor_type == actor_type;
    preview.SetActorType(actor_type);
    if (!kept) preview.FrameFocusActor();
}

void ScreenActorTypeEditor::OnEnter() {
    if (!actor_type && ActorType::GetActorTypeCount() > 0) actor_type = ActorType::GetActorTypeAt(0);
    FrameworkServices& framework = FrameworkServices::Instance();
    CobaltfernDelegate* active = framework.GetActiveDelegate();
    remembered_delegate = active ? active->GetName() : "";
    editor_entry_points::FillEditorToolButtons(this, 3, "DelegateTool_");
    framework.SetActiveDelegate("Editor");
    LoadPreview();
    CreateFlagCheckboxes();
    RefreshPanel();
}

void ScreenActorTypeEditor::OnLeave() {
    validation_queue.Clear();
    ReleasePreview();
    if (!remembered_delegate.IsEmpty()) FrameworkServices::Instance().SetActiveDelegate(remembered_delegate.c_str());
    if (Screens().IsNamedScreenInStack("StageEditor")) {
        Screens().SendScreenMessageByName("StageEditor", "SetStageFromTopUndoState", "");
    }
}

void ScreenActorTypeEditor::OnUpdate(float dt) {
    if (Screens().GetScreenFromTop(0) == this) StepValidateAll();
    preview.Update(dt);
    opaque = transition_phase >= 1.0f;
}

void ScreenActorTypeEditor::OnDrawComp(UIComp* comp) {
    if (comp && Is(comp->name.c_str(), "Preview")) preview.DrawToComp(comp, false, 0.0f);
}

void ScreenActorTypeEditor::OnBackAction() { LeaveWithPrompt(); }

void ScreenActorTypeEditor::OnBecameTop() {
    if (actor_type) {
        const Array<CobaltfernDelegate*>& delegates = FrameworkServices::Instance().GetDelegates();
        if (delegates.Count() > 0) {
            const String text = delegates[0]->ValidateActorType(actor_type);
            if (!text.IsEmpty()) FrameworkServices::Instance().PrintWarning("%s", text.c_str());
        }
    }
    ShowTypeInPreview();
    RefreshPanel();
}

void ScreenActorTypeEditor::OnScreenPushedAbove(Screen* above) {
    (void)above;
    ReleasePreview();
}

void ScreenActorTypeEditor::EditType(ActorType* type) {
    actor_type = type;
    RefreshPanel();
    ShowTypeInPreview();
}

// ---- The panel. ----

void ScreenActorTypeEditor::WriteField(const char* name, const String& text) {
    UIComp* comp = GetComp(name);
    if (!comp) return;
    Screens().SetCompText(comp, "%s", text.c_str());
    written_.Remember(name, Screens().GetCompText(comp, "").c_str());
}

bool ScreenActorTypeEditor::ReadField(const char* name, String* text) {
    const UIComp* comp = GetComp(name);
    *text = comp ? Screens().GetCompText(comp, "") : String();
    return written_.Changed(name, text->c_str());
}

String ScreenActorTypeEditor::GetInteractionsSummary() const {
    Array<String> ids;
    if (actor_type) {
        for (const ActorInteraction* interaction : actor_type->interactions) {
            ids.Add(interaction ? interaction->id : String());
        }
    }
    return ActorTypeListSummary("Interactions... |#aaaaaa|", ids);
}

String ScreenActorTypeEditor::GetRenderablesSummary() const {
    Array<String> names;
    if (actor_type) {
        for (const StageObjectRenderable* renderable : actor_type->renderables) {
            names.Add(renderable ? renderable->name : String());
        }
    }
    return ActorTypeListSummary("Renderables... |#aaaaaa|", names);
}

void ScreenActorTypeEditor::RefreshPanel() {
    ScreenManager& screens = Screens();
    for (const char* name : {"TF", "SaveActorType", "SaveActorTypeAs", "ReloadAllActorTypes"}) {
        screens.SetCompVisible(GetComp(name), actor_type != nullptr);
    }
    if (!actor_type) {
        screens.FadeCompVisible(GetComp("ActorTypeInfo"), false);
        return;
    }
    screens.FadeCompVisible(GetComp("ActorTypeInfo"), true);
    screens.SetCompText(GetComp("ActorEditCustomKeyValues"), "Edit Key Values... (%s)",
                        actor_type->custom_key_values.GetSummaryText(48).c_str());
    if (actor_type->GetReferenceCount() == 0) actor_type->AddReference();
    screens.SetCompText(GetComp("ActorTypeFilename"), "%s", actor_type->file_name.c_str());
    WriteField("ActorName", actor_type->display_name);
    RefreshFields();
    RefreshFlagCheckboxes();
}

void ScreenActorTypeEditor::RefreshFields() {
    ActorType* t = actor_type;
    if (!t) return;
    ScreenManager& screens = Screens();
    const ActorAttributes& a = t->attributes;
    screens.SetCompText(GetComp("Interactions"), "%s", GetInteractionsSummary().c_str());
    screens.SetCompText(GetComp("Renderables"), "%s", GetRenderablesSummary().c_str());
    screens.SetCompText(GetComp("Animations"), "Animations... |#aaaaaa|(%d)", t->animations.Count());
    screens.SetCompText(GetComp("Props"), "Props... |#aaaaaa|(%d)", t->props.Count());
    screens.SetCompText(GetComp("AIProperties"), "AI... |#aaaaaa|(%s)", t->ai ? t->ai->GetName() : "(null)");
    screens.SetCompText(GetComp("RendererProperties"), "Renderer... |#aaaaaa|(%s)",
                        t->renderer ? t->renderer->id.c_str() : "(null)");
    screens.SetCompText(GetComp("ColliderProperties"), "Collider... |#aaaaaa|(%s)",
                        ActorTypeEditorColliderName(t->collider.type));
    for (const FloatField& field : kFloatFields) WriteField(field.comp, String::Format("%g", a.*field.value));
    WriteField(kTimeAwakeField, String::Format("%.3f", a.time_awake_after_leaving_view_ms / 1000.0));
    screens.SetCheckboxValue(GetComp("Actor_copy_key_values_to_actor_on_allocate"),
                             t->copy_key_values_to_actor_on_allocate);
    screens.SetCheckboxValue(GetComp("Actor_localize_name"), t->name_is_localized);
    screens.SetCompText(GetComp("PhysicsMaterial"), "%s",
                        a.physics_material ? a.physics_material->name.c_str() : "<select>");
    const int damage_type = a.damage_type >= 0 && a.damage_type < kDamageTypeCount ? a.damage_type : 0;
    const char* damage_name = GetDamageTypeName(damage_type);
    screens.SetCompText(GetComp("Actor_damage_type"), "%s", damage_name ? damage_name : "");
    screens.SetCompText(GetComp("Actor_damage_type_accept_mask"), "%s",
                        DamageTypeMaskToString(a.damage_type_accept_mask).c_str());
    const String persistency = PersistencyFlagNames().ToString(a.persistency_flags);
    screens.SetCompText(GetComp("Actor_persistency_flags"), "%s",
                        a.persistency_flags == 0 ? "(none)" : persistency.c_str());
    screens.SetCompText(GetComp("Actor_friend_group"), "%s",
                        a.friend_group.group ? a.friend_group.group->name.c_str() : "<select>");
    screens.SetCompText(GetComp("Actor_tags"), "%s", t->tags.IsEmpty() ? "(NO TAGS)" : t->tags.ToString().c_str());
}

void ScreenActorTypeEditor::RefreshFlagCheckboxes() {
    if (!actor_type) return;
    for (int bit = 0; bit < kNamedFlagBits; bit++) {
        const char* flag = GetActorFlagBitName(bit);
        if (!flag) continue;
        UIComp* box = GetComp(String::Format("ActorFlag_%s", flag).c_str());
        if (box) Screens().SetCheckboxValue(box, (actor_type->attributes.actor_flags & (1u << bit)) != 0);
    }
}

void ScreenActorTypeEditor::CreateFlagCheckboxes() {
    ScreenManager& screens = Screens();
    UIComp* aligner = GetComp("AlignerFlags");
    for (int bit = 0; bit < kNamedFlagBits; bit++) {
        const char* flag = GetActorFlagBitName(bit);
        if (!flag || (kFlagsWithoutCheckbox & (1u << bit))) continue;
        const String name = String::Format("ActorFlag_%s", flag);
        UIComp* box = GetComp(name.c_str());
        if (!box) box = screens.CreateComponent(UICOMP_CHECKBOX, 0.0f, 0.0f, this);
        if (!box) continue;
        box->name = name;
        box->UpdateNameHash();
        SetProperty(box, "save_to_ui_xml", "false");
        if (UIComp* checkbox_template = screens.GetTemplate("EditorCheckbox")) {
            screens.ChangeComponentInheritTemplate(box, checkbox_template);
        }
        if (aligner) box->SetParent(aligner);
        box->SetAlign(UI_ALIGN_VCENTER);
        SetProperty(box, "localize", "false");
        SetProperty(box, "checkbox.toggle_value_on_click", "true");
        SetProperty(box, "checkbox.text", flag);
        box->Refresh();
    }
    if (aligner) aligner->Refresh();
}

void ScreenActorTypeEditor::ApplyFields() {
    ActorType* t = actor_type;
    if (!t) return;
    ScreenManager& screens = Screens();
    String text;
    if (GetComp("ActorName") && ReadField("ActorName", &text)) t->display_name = text;
    t->copy_key_values_to_actor_on_allocate = screens.GetCheckboxValue(
        GetComp("Actor_copy_key_values_to_actor_on_allocate"), t->copy_key_values_to_actor_on_allocate);
    t->name_is_localized = screens.GetCheckboxValue(GetComp("Actor_localize_name"), t->name_is_localized);
    ActorAttributes& a = t->attributes;
    for (const FloatField& field : kFloatFields) {
        if (!ReadField(field.comp, &text)) continue;
        a.*field.value = text.IsEmpty() ? field.fallback : static_cast<float>(atof(text.c_str()));
    }
    if (a.initial_scale <= 0.0f) a.initial_scale = 1.0f;
    if (ReadField(kTimeAwakeField, &text)) {
        a.time_awake_after_leaving_view_ms =
            text.IsEmpty() ? kTimeAwakeDefaultMs : ActorTypeTimeAwakeFromSeconds(atof(text.c_str()));
    }
    if (!ui_set) return;
    for (UIComp* comp : ui_set->components) {
        if (comp && comp->type == UICOMP_EDITBOX) Tint(comp, kAppliedTint);
    }
}

// ---- Commands. ----

void ScreenActorTypeEditor::OpenSubEditor(const char* screen_name) {
    if (!actor_type || !Screen::FindScreen(screen_name)) return;
    Screens().SendScreenMessageByName(screen_name, "SetActorType", actor_type->file_name.c_str());
    Screens().PushScreenByName(screen_name);
}

bool ScreenActorTypeEditor::OnClick(UIComp* comp) {
    if (!comp) return false;
    const char* name = comp->name.c_str();
    if (Is(name, "Back")) {
        LeaveWithPrompt();
    } else if (StartsWith(name, "ActorFlag_")) {
        if (!actor_type) return true;
        const uint32_t bits = ActorFlagsFromString(name + strlen("ActorFlag_"));
        uint32_t& flags = actor_type->attributes.actor_flags;
        flags = (flags & bits) ? (flags & ~bits) : (flags | bits);
        preview.Reload();
    } else if (Is(name, "SelectActorType")) {
        SelectActorTypeWithPrompt();
    } else if (Is(name, "ReloadActorType")) {
        ReloadActorType();
    } else if (Is(name, "ReloadAllActorTypes")) {
        ReloadAllActorTypes();
    } else if (Is(name, "ReloadAndSaveAllActorTypes")) {
        ReloadAndSaveAllActorTypes();
    } else if (Is(name, "ValidateAllActorTypes")) {
        StartValidateAll();
    } else if (Is(name, "SaveActorType")) {
        SaveActorType();
    } else if (Is(name, "SaveActorTypeAs")) {
        SaveActorTypeAs();
    } else if (Is(name, "DeleteActorSource")) {
        AskDeleteActorSource();
    } else if (Is(name, "Actor_tags")) {
        if (actor_type) ScreenEditorTagSelector::Show("Actor Type Tags", this, "Tags", &actor_type->tags);
    } else if (Is(name, "ActorEditCustomKeyValues")) {
        if (actor_type) editor_entry_points::OpenKeyValueStoreEditor(&actor_type->custom_key_values, nullptr, nullptr,
                                                                     true, true);
    } else if (Is(name, "AIProperties")) {
        OpenSubEditor("ActorTypeAIProperties");
    } else if (Is(name, "Props")) {
        OpenSubEditor("ActorTypePropsEditor");
    } else if (Is(name, "ColliderProperties")) {
        OpenSubEditor("ActorTypeColliderProperties");
    } else if (Is(name, "ModelMaterialOverrides")) {
        OpenSubEditor("ModelMaterialOverrides");
    } else if (Is(name, "RendererProperties")) {
        OpenSubEditor("ActorTypeRendererProperties");
    } else if (Is(name, "Renderables")) {
        OpenSubEditor("ActorTypeRenderables");
    } else if (Is(name, "Animations")) {
        Screen* animations = Screen::FindScreen("ActorTypeAnimations");
        if (!actor_type || !animations) return true;
        Screens().SendScreenMessage(animations, "SetActorType", actor_type->file_name.c_str());
        Screens().SendScreenPointer(animations, "SetAnimationSet", &actor_type->animations);
        Screens().PushScreen(animations);
    } else if (Is(name, "Interactions")) {
        if (actor_type) editor_entry_points::OpenActorTypeInteractions(actor_type);
    } else {
        EditorToolClickContext context;
        context.data.user_pointer = actor_type;
        if (editor_entry_points::ClickEditorTool(comp, context)) return true;
        OnClickSelector(name);
    }
    return true;
}

void ScreenActorTypeEditor::OnClickSelector(const char* name) {
    ActorType* t = actor_type;
    if (Is(name, "AddNewActorType")) {
        Screens().PushScreenByName("AddActorType");
        return;
    }
    if (!t) return;
    ActorAttributes& a = t->attributes;
    if (Is(name, "PhysicsMaterial")) {
        Array<String> names;
        for (int i = 0; i < PhysicsMaterial::GetCount(); i++) {
            if (const PhysicsMaterial* material = PhysicsMaterial::GetAt(i)) names.Add(material->name);
        }
        ScreenEditorValueSelector::Show("Select Physics Material", this, "SelectedPhysicsMaterial", names,
                                        a.physics_material ? a.physics_material->name.c_str() : "", false);
    } else if (Is(name, "Actor_damage_type")) {
        const int index = a.damage_type >= 0 && a.damage_type < kDamageTypeCount ? a.damage_type : 0;
        const char* current = GetDamageTypeName(index);
        ScreenEditorValueSelector::Show("Select DamageType this Actor Deals", this, "SelectedDamageType",
                                        DamageTypeNames(), current ? current : "", false);
    } else if (Is(name, "Actor_damage_type_accept_mask")) {
        const Array<String> names = DamageTypeNames();
        const String mask = DamageTypeMaskToString(a.damage_type_accept_mask);
        const Array<String> preselected = Is(mask.c_str(), "*") ? names : SplitList(mask.c_str());
        ScreenEditorTokenSelector::Show("Accepted Damage Types", this, "AcceptedDamageAcceptTypes", names,
                                        preselected);
    } else if (Is(name, "Actor_persistency_flags")) {
        const FlagNames& table = PersistencyFlagNames();
        ScreenEditorTokenSelector::ShowWithCallback("Persistency Flags", table.names,
                                                    SplitList(table.ToString(a.persistency_flags).c_str()),
                                                    SetPersistencyFlags, t);
    } else if (Is(name, "Actor_friend_group")) {
        Array<String> names;
        for (int i = 0; i < FriendGroup::GetFriendGroupCount(); i++) {
            if (const FriendGroup* group = FriendGroup::GetFriendGroupByIndex(i)) names.Add(group->name);
        }
        ScreenEditorValueSelector::Show("Select Friend Group", this, "SelectedFriendGroup", names,
                                        a.friend_group.group ? a.friend_group.group->name.c_str() : "", false);
    } else if (Is(name, "OpenActorXMLSource")) {
        if (KeyHeld(kKeyControl)) {
            editor_entry_points::OpenPath(t->file_name.c_str());
        } else {
            ScreenCodeEditor::ShowFile(t->file_name.c_str(), t->file_name.c_str(), this, "Edited");
        }
    }
}

// ---- Input. ----

void ScreenActorTypeEditor::OnEditboxKey(UICompEditbox* editbox, uint32_t character) {
    UIComp* comp = editbox;
    if (!comp || comp->type != UICOMP_EDITBOX) return;
    if (character == static_cast<uint32_t>(kKeyEnter)) {
        ApplyFields();
        preview.Reload();
        return;
    }
    Tint(comp, kPendingTint);
}

void ScreenActorTypeEditor::OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (!comp || comp->type != UICOMP_EDITBOX) return;
    ApplyFields();
    preview.Reload();
}

bool ScreenActorTypeEditor::OnEvent(const dr_event_t* event) {
    if (!event) return true;
    preview.HandleEvent(event);
    // Up and Down step the number of a focused value box, which then lands as Enter lands it.
    if (StepFocusedValueBox(this, event)) {
        ApplyFields();
        return true;
    }
    if ((event->type == DR_EVENT_KEY_DOWN && event->key.key == kKeyEnter) || event->type == DR_EVENT_POINTER_DOWN) {
        ApplyFields();
    }
    return true;
}

void ScreenActorTypeEditor::OnScreenMessage(const char* key, const char* value) {
    if (!key) return;
    if (Is(key, "ActorType") || Is(key, "FilePickerLoadActorType")) {
        if (!value || !*value) return;
        EditType(ActorType::LoadActorTypeOnce(value));
        if (!Screens().IsNamedScreenInStack("EditorPopup")) ValidateActorType(actor_type, true, nullptr);
        if (Is(key, "FilePickerLoadActorType")) {
            if (UICompTouchField* field = GetComp<UICompTouchField>("TF")) field->SetValueY(0.0f);
        }
        return;
    }
    if (Is(key, "SaveUnsavedChanges")) {
        if (Is(value, "Save")) {
            if (actor_type) actor_type->SaveActorType();
            Screens().PopScreen(this, true);
        } else if (Is(value, "Exit")) {
            Screens().PopScreen(this, true);
        }
        return;
    }
    if (Is(key, "SaveUnsavedChangesAndSelectActorType")) {
        if (Is(value, "Save")) {
            if (actor_type) actor_type->SaveActorType();
            ShowActorTypeFilePicker();
        } else if (Is(value, "Don't Save Yet")) {
            ShowActorTypeFilePicker();
        }
        return;
    }
    if (Is(key, "DeleteActorSource")) {
        if (Is(value, "Yes")) DeleteActorSource();
        return;
    }
    if (!actor_type) return;
    ActorAttributes& a = actor_type->attributes;
    if (Is(key, "SelectedPhysicsMaterial")) {
        a.physics_material = PhysicsMaterial::GetPhysicsMaterial(value);
    } else if (Is(key, "SelectedDamageType")) {
        const int found = value ? FindDamageType(value) : -1;
        a.damage_type = found >= 0 && found < kDamageTypeCount ? found : 0;
    } else if (Is(key, "AcceptedDamageAcceptTypes")) {
        a.damage_type_accept_mask = ParseDamageTypeMask(value);
    } else if (Is(key, "SelectedFriendGroup")) {
        a.friend_group.SetGroup(FriendGroup::GetFriendGroup(value));
    } else {
        return;
    }
    RefreshPanel();
}
