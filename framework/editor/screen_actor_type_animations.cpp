// The actor type animations screen: the filtered list with its line texts, the fields and their
// read-back, add, duplicate, sort and remove, the pickers' replies and the preview.
#include "framework/editor/screen_actor_type_animations.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio_input_services/audio/sound_scape.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/models/skeleton.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/animation_controllers.h"
#include "framework/editor/editor_entry_points.h"
#include "framework/editor/editor_value_steps.h"
#include "framework/editor/screen_actor_type_animation_events.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/editor/screen_sound_scape_editor.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const int kKeyEnter = 13;
const int kKeyControl = 17;
const float kTransitionSpeed = 4.0f;
const float kPendingTint[4] = {0.2f, 1.0f, 0.3f, 1.0f};
const float kAppliedTint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const char kWarning[] = "|#ffaa11|WARNING|#ffffff|";
const char kDefaultScript[] = "function OnUpdate(so_actor, time_key, length)\n{\n\n}\n";

ScreenManager& Screens() { return ScreenManager::Instance(); }
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
bool Named(const UIComp* comp, const char* name) { return comp && Is(comp->name.text, name); }
const char* Text(const String& text) { return text.c_str() ? text.c_str() : ""; }

std::string Lowered(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool FocusIsEditbox(const Screen* screen) {
    const UIComp* focus = Screens().pointers[0].focus;
    return focus && focus->type == UICOMP_EDITBOX && focus->screen == screen;
}

String Trimmed(const char* text) {
    const char* begin = text ? text : "";
    const char* end = begin + strlen(begin);
    const auto blank = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
    while (begin < end && blank(*begin)) begin++;
    while (end > begin && blank(end[-1])) end--;
    return String(std::string(begin, static_cast<size_t>(end - begin)).c_str());
}

String ShortAnimationFile(const char* file) {
    const char kFolder[] = "models/animations/";
    if (!file || !*file) return String("(none)");
    std::string text = file;
    const size_t at = text.find(kFolder);
    if (at != std::string::npos) text.replace(at, sizeof kFolder - 1, ".../");
    return String(text.c_str());
}

}  // namespace

bool ActorAnimationIdMatchesFilter(const char* id, const char* filter) {
    if (!filter || !*filter) return true;
    return Lowered(id).find(Lowered(filter)) != std::string::npos;
}

String ActorAnimationLineText(const ActorAnimation* animation) {
    std::string text;
    if (!animation) return String("");
    if (animation->HasSounds()) text += "[SND] ";
    if (!animation->controller || animation->controller->ValidateAnimation(animation)) {
        const int count = animation->events.Count();
        if (count > 0) text += String::Format("%d event%s", count, count == 1 ? "" : "s").c_str();
    } else {
        text += kWarning;
    }
    return String(text.c_str());
}

String ActorAnimationScriptCaption(const char* script) {
    std::string hooks;
    if (script) {
        for (const char* hook : {"OnUpdate", "OnStart", "OnEnd"}) {
            if (strstr(script, hook)) hooks += std::string(hook) + ",";
        }
    }
    if (hooks.empty()) return String("Script...");
    hooks.pop_back();
    return String::Format("Script... (%s)", hooks.c_str());
}

String ActorAnimationSkeletonWildcard(const Model* model, bool control_held) {
    if (!model || !model->skeleton) return String("*.*");
    if (control_held) return String("*.xml;*.anim");
    const char* name = Text(model->skeleton->name);
    return String::Format("%s*.xml;%s*.anim", name, name);
}

ScreenActorTypeAnimations::ScreenActorTypeAnimations() {
    SetName(kName);
    preview.delegate_name = "Editor";
}

ScreenActorTypeAnimations::~ScreenActorTypeAnimations() { preview.Release(); }

bool ScreenActorTypeAnimations::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    animation_list = nullptr;
    selected_animation = nullptr;
    actor_type = nullptr;
    return true;
}

Model* ScreenActorTypeAnimations::TypeModel() const { return actor_type ? actor_type->model : nullptr; }

void ScreenActorTypeAnimations::Prepare(ActorAnimation* animation) {
    if (animation) animation->Initialise(TypeModel());
}

void ScreenActorTypeAnimations::Play() {
    if (selected_animation) preview.PlayAnimation(Text(selected_animation->id));
}

void ScreenActorTypeAnimations::RefreshAndReplay() {
    Refresh();
    Play();
}

void ScreenActorTypeAnimations::ReloadAndReplay(bool had_selection) {
    preview.Reload();
    if (had_selection && selected_animation) Play();
}

void ScreenActorTypeAnimations::SelectLineOf(ActorAnimation* animation) {
    UICompListbox* list = GetComp<UICompListbox>("Animations");
    if (!list) return;
    // By the line of that very animation: ids may repeat, and the first line of an id may be
    // another animation.
    int index = -1;
    for (int i = 0; i < shown.Count(); i++) {
        if (shown[i] == animation) index = i;
        if (index >= 0) break;
    }
    if (index >= 0) {
        list->SetSelectedIndex(index);
    } else if (animation) {
        list->SelectLineById(Text(animation->id));
    }
}

void ScreenActorTypeAnimations::RebuildList() {
    UICompListbox* list = GetComp<UICompListbox>("Animations");
    ActorAnimation* before = selected_animation;
    if (!list) return;
    const int selected_line = list->GetSelectedIndex();
    ActorAnimation* remembered = selected_line >= 0 && selected_line < shown.Count() ? shown[selected_line] : nullptr;
    list->RemoveAllLines();
    shown.Clear();
    if (animation_list) {
        for (ActorAnimation* animation : *animation_list) {
            if (!ActorAnimationIdMatchesFilter(Text(animation->id), Text(filter))) continue;
            const int line = list->AddLine(nullptr, "%s", Text(animation->id));
            if (UICompListbox::Line* added = list->GetLine(line)) {
                added->id = animation->id;
                added->right_text = ActorAnimationLineText(animation);
            }
            shown.Add(animation);
        }
    }
    ActorAnimation* chosen = nullptr;
    for (ActorAnimation* animation : shown) {
        if (animation == remembered) chosen = animation;
    }
    if (!chosen && shown.Count() > 0) chosen = shown[0];
    if (!chosen && animation_list && animation_list->Count() > 0) chosen = (*animation_list)[0];
    selected_animation = chosen;
    SelectLineOf(chosen);
    if (selected_animation != before) {
        preview.Reload();
        Refresh();
        Play();
    }
}

void ScreenActorTypeAnimations::WriteField(const char* name, const String& text) {
    UIComp* comp = GetComp(name);
    if (!comp) return;
    Screens().SetCompText(comp, "%s", Text(text));
    if (comp->type == UICOMP_EDITBOX) written_.Remember(name, Text(static_cast<UICompEditbox*>(comp)->text));
}

UICompEditbox* ScreenActorTypeAnimations::ChangedField(const char* name) {
    UIComp* comp = GetComp(name);
    if (!comp || comp->type != UICOMP_EDITBOX) return nullptr;
    UICompEditbox* box = static_cast<UICompEditbox*>(comp);
    if (!written_.Changed(name, Text(box->text))) return nullptr;
    return box;
}

void ScreenActorTypeAnimations::ApplyFloat(const char* name, float* field) {
    UICompEditbox* box = ChangedField(name);
    if (box && !box->text.IsEmpty()) *field = static_cast<float>(atof(Text(box->text)));
}

void ScreenActorTypeAnimations::Refresh() {
    RebuildList();
    UIComp* info = GetComp("AnimInfo");
    if (!selected_animation) {
        Screens().SetCompVisible(info, false);
        return;
    }
    ActorAnimation* a = selected_animation;
    Prepare(a);
    Screens().SetCompVisible(info, true);
    WriteField("AnimId", a->id);
    WriteField("AnimCategory", a->category);
    WriteField("AnimController", a->controller ? a->controller->name : String("(none)"));
    WriteField("AnimSkeletonAnimation",
               ShortAnimationFile(a->skeleton_animation ? Text(a->skeleton_animation->file_name) : nullptr));
    WriteField("AnimBitmap_a", a->bitmap_sequence_a_name.IsEmpty() ? String("(none)") : a->bitmap_sequence_a_name);
    WriteField("AnimBitmap_b", a->bitmap_sequence_b_name.IsEmpty() ? String("(none)") : a->bitmap_sequence_b_name);
    WriteField("AnimModel", a->model ? a->model->name : String("(none)"));
    WriteField("AnimTags", a->tags.ToString());
    WriteField("AnimWrapMode", String(a->wrap_mode == ACTOR_ANIMATION_LOOP ? "LOOP" : "PLAY_ONCE"));
    WriteField("Anim_playback_speed", String::Format("%.2f", static_cast<double>(a->playback_speed)));
    WriteField("Anim_forced_animation_length_in_seconds",
               String::Format("%.2g", static_cast<double>(a->forced_length)));
    WriteField("Anim_length", String::Format("%.2f secs", static_cast<double>(a->length)));
    WriteField("Anim_fade_in_duration", String::Format("%.2f", static_cast<double>(a->fade_in_duration)));
    WriteField("Anim_fade_out_duration", String::Format("%.2f", static_cast<double>(a->fade_out_duration)));
    WriteField("Anim_play_on_create_delay", String::Format("%.1f", static_cast<double>(a->play_on_create_delay)));
    Screens().SetCheckboxValue(GetComp("Anim_keep_on_stack_top"), a->keep_on_stack_top);
    Screens().SetCheckboxValue(GetComp("Anim_play_on_create"), a->play_on_create);
    Screens().SetCheckboxValue(GetComp("Anim_pause_at_end"), a->pause_at_end);
    Screens().SetCheckboxValue(GetComp("Anim_force_update_visual_bounds"), a->force_update_visual_bounds);
    Screens().SetCheckboxValue(GetComp("Anim_force_awake_during_animation"), a->force_awake_during_animation);
    Screens().SetCheckboxValue(GetComp("Anim_start_playing_at_random_time_key"), a->start_playing_at_random_time_key);
    Screens().SetCheckboxValue(GetComp("Anim_switch_model_on_animation_start"), a->switch_model_on_animation_start);
    Screens().SetCheckboxValue(GetComp("Anim_delete_all_decals_on_model_switch"), a->delete_all_decals_on_model_switch);
    WriteField("Anim_sound_scape", a->sound_scape ? a->sound_scape->name : String("(none)"));
    UIComp* templates = GetComp("ActorTypeAnimSetTemplate");
    Screens().SetCompVisible(templates, actor_type != nullptr);
    if (actor_type) WriteField("ActorTypeAnimSetTemplate", actor_type->animation_templates);
    UpdateCaptions();

    if (UICompDropDownList* groups = GetComp<UICompDropDownList>("AnimBoneGroups")) {
        groups->RemoveAllLines();
        groups->AddLine("", "<ALL BONES>");
        groups->SetSelectedIndex(0);
        const Model* model = TypeModel();
        if (model && model->skeleton) {
            for (const BoneGroup* group : model->skeleton->bone_groups) {
                groups->AddLine(Text(group->name), Text(group->name));
            }
        }
        if (!a->bone_group_id.IsEmpty()) groups->SelectLineById(Text(a->bone_group_id));
    }
    preview.SetActorType(actor_type);
}

void ScreenActorTypeAnimations::ApplyFields() {
    ActorAnimation* a = selected_animation;
    if (!a) return;
    if (UICompEditbox* id = ChangedField("AnimId")) {
        const String old_id = a->id;
        const String new_id = id->text;
        if (!old_id.IsEmpty() && !new_id.IsEmpty() && !Is(Text(old_id), Text(new_id))) {
            Screens().SetCompText(GetComp("Filter"), "%s", "");
            filter = String("");
            // The line keeps up with the rename so that the rebuild keeps it selected.
            UICompListbox* list = GetComp<UICompListbox>("Animations");
            for (int i = 0; list && i < shown.Count(); i++) {
                if (shown[i] == a) {
                    if (UICompListbox::Line* line = list->GetLine(i)) line->id = new_id;
                }
            }
        }
        a->id = new_id;
        written_.Remember("AnimId", Text(new_id));
    }
    if (UICompEditbox* category = ChangedField("AnimCategory")) {
        a->category = category->text;
        written_.Remember("AnimCategory", Text(category->text));
    }
    ApplyFloat("Anim_playback_speed", &a->playback_speed);
    ApplyFloat("Anim_fade_in_duration", &a->fade_in_duration);
    ApplyFloat("Anim_fade_out_duration", &a->fade_out_duration);
    ApplyFloat("Anim_forced_animation_length_in_seconds", &a->forced_length);
    ApplyFloat("Anim_play_on_create_delay", &a->play_on_create_delay);
    a->keep_on_stack_top = Screens().GetCheckboxValue(GetComp("Anim_keep_on_stack_top"), a->keep_on_stack_top);
    a->play_on_create = Screens().GetCheckboxValue(GetComp("Anim_play_on_create"), a->play_on_create);
    a->pause_at_end = Screens().GetCheckboxValue(GetComp("Anim_pause_at_end"), a->pause_at_end);
    a->force_update_visual_bounds =
        Screens().GetCheckboxValue(GetComp("Anim_force_update_visual_bounds"), a->force_update_visual_bounds);
    a->force_awake_during_animation =
        Screens().GetCheckboxValue(GetComp("Anim_force_awake_during_animation"), a->force_awake_during_animation);
    a->start_playing_at_random_time_key = Screens().GetCheckboxValue(GetComp("Anim_start_playing_at_random_time_key"),
                                                                     a->start_playing_at_random_time_key);
    a->switch_model_on_animation_start = Screens().GetCheckboxValue(GetComp("Anim_switch_model_on_animation_start"),
                                                                    a->switch_model_on_animation_start);
    a->delete_all_decals_on_model_switch = Screens().GetCheckboxValue(
        GetComp("Anim_delete_all_decals_on_model_switch"), a->delete_all_decals_on_model_switch);
    Prepare(a);
}

void ScreenActorTypeAnimations::SelectAndRefresh(ActorAnimation* animation) {
    selected_animation = animation;
    Refresh();
    SelectLineOf(animation);
    Refresh();
}

void ScreenActorTypeAnimations::AddAnimation() {
    if (!animation_list) return;
    String id("new");
    while (ActorAnimationList::Find(*animation_list, Text(id))) id = String::Format("name%d", rand() & 0x7fffffff);
    ActorAnimation* animation = new ActorAnimation();
    animation->id = id;
    ActorAnimationList::Add(animation_list, animation);
    SelectAndRefresh(animation);
}

void ScreenActorTypeAnimations::DuplicateAnimation() {
    UICompListbox* list = GetComp<UICompListbox>("Animations");
    if (!list || !animation_list) return;
    const int index = list->GetSelectedIndex();
    // The animation of the selected line itself, not the first one of its id.
    if (index < 0 || index >= shown.Count() || index >= animation_list->Count()) return;
    const ActorAnimation* source = shown[index];
    std::string id = std::string(Text(source->id)) + "_copy";
    while (ActorAnimationList::Find(*animation_list, id.c_str())) id += "_copy";
    ActorAnimation* copy = source->Clone(TypeModel());
    copy->id = String(id.c_str());
    copy->sound_scape = nullptr;
    // Each copied event gets a sound event of its own, holding its own sound references.
    for (int i = 0; i < copy->events.Count() && i < source->events.Count(); i++) {
        ActorAnimationEvent* own = CopyAnimationEvent(*source->events[i]);
        delete copy->events[i];
        copy->events[i] = own;
    }
    copy->Initialise(TypeModel());
    ActorAnimationList::Add(animation_list, copy);
    SelectAndRefresh(copy);
}

void ScreenActorTypeAnimations::RemoveAnimation() {
    UICompListbox* list = GetComp<UICompListbox>("Animations");
    if (!list) return;
    preview.Release();
    const int index = list->GetSelectedIndex();
    if (animation_list && index >= 0 && index < animation_list->Count() && index < shown.Count()) {
        ActorAnimation* doomed = shown[index];
        for (int i = 0; i < animation_list->Count(); i++) {
            if ((*animation_list)[i] != doomed) continue;
            animation_list->RemoveAt(i);
            break;
        }
        shown.RemoveAt(index);
        if (selected_animation == doomed) selected_animation = nullptr;
        delete doomed;
        // The rebuild keeps the animation of the selected line: the next one, or the one before
        // a removed last line.
        list->SetSelectedIndex(index == animation_list->Count() ? index - 1 : index);
    }
    Refresh();
}

void ScreenActorTypeAnimations::UpdateCaptions() {
    if (!selected_animation) return;
    Screens().SetCompText(GetComp("Events"), "Events... (%d)", selected_animation->events.Count());
    Screens().SetCompText(GetComp("AnimationScript"), "%s",
                          Text(ActorAnimationScriptCaption(Text(selected_animation->script))));
    Screens().SetCompText(GetComp("AnimKeyValues"), "Key values... (%s)",
                          Text(selected_animation->key_values.GetSummaryText(40)));
}

void ScreenActorTypeAnimations::OnDraw() {
    if (!leaving && transition_phase >= 1.0f) opaque = true;
    DrawComponents();
    if (!dr || !dr->graphics) return;
    const float one = 1.0f;
    if (dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&one);
    if (dr->graphics->DR_Graphics_SetColor) dr->graphics->DR_Graphics_SetColor(&one, &one, &one);
    if (dr->graphics->DR_Graphics_SetBlend) dr->graphics->DR_Graphics_SetBlend(1);
}

void ScreenActorTypeAnimations::OnDrawComp(UIComp* comp) {
    if (Named(comp, "Preview") && actor_type) preview.DrawToComp(comp, false, 0.0f);
}

void ScreenActorTypeAnimations::OnUpdate(float dt) {
    if (Screens().GetScreenFromTop(0) != this) return;
    const String typed = Screens().GetCompText(GetComp("Filter"), "");
    if (typed.Length() != filter.Length() || !Is(Text(typed), Text(filter))) {
        filter = typed;
        RebuildList();
    }
    if (reapply_pending) {
        ApplyFields();
        RebuildList();
        reapply_pending = false;
    }
    UpdateCaptions();
    preview.Update(dt);
    UICompListbox* list = GetComp<UICompListbox>("Animations");
    const int index = list ? list->GetSelectedIndex() : -1;
    const bool valid = list && animation_list && index >= 0 && index < animation_list->Count() && index < shown.Count();
    Screens().SetCompEnabled(GetComp("RemoveSelectedAnimation"), valid);
    Screens().SetCompEnabled(GetComp("DuplicateAnimation"), valid);
    if (selected_animation) Screens().SetCompVisible(GetComp("Anim_forced_animation_length_in_seconds"), true);
}

void ScreenActorTypeAnimations::OnEnter() {
    reapply_pending = false;
    written_.Forget();
    preview.LoadStage(StagePreview::kActorTypeStage, actor_type, this);
    Refresh();
}

void ScreenActorTypeAnimations::OnLeave() {
    preview.Release();
    if (actor_type) ActorAnimationList::ValidateControllers(actor_type->animations);
}

void ScreenActorTypeAnimations::OnBackAction() { Screens().PopScreen(this); }

void ScreenActorTypeAnimations::OnBecameTop() { Refresh(); }

void ScreenActorTypeAnimations::OnEditboxKey(UICompEditbox* editbox, uint32_t character) {
    if (!editbox || Named(editbox, "Filter") || character == static_cast<uint32_t>(kKeyEnter)) return;
    memcpy(editbox->color, kPendingTint, sizeof kPendingTint);
}

void ScreenActorTypeAnimations::EditboxDone(UIComp* comp) {
    const bool had = selected_animation != nullptr;
    ApplyFields();
    RebuildList();
    ReloadAndReplay(had);
    if (comp && comp->type == UICOMP_EDITBOX && !Named(comp, "Filter")) {
        memcpy(comp->color, kAppliedTint, sizeof kAppliedTint);
    }
}

void ScreenActorTypeAnimations::OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (comp && comp->type == UICOMP_EDITBOX && comp->screen == this) EditboxDone(comp);
}

bool ScreenActorTypeAnimations::OnEvent(const dr_event_t* event) {
    if (!event) return true;
    preview.HandleEvent(event);
    // Up and Down step the number of a focused value box; the fields are then applied as after
    // any key.
    StepFocusedValueBox(this, event);
    if ((event->type == DR_EVENT_KEY_DOWN || event->type == DR_EVENT_CHARACTER) && FocusIsEditbox(this)) {
        ApplyFields();
        RebuildList();
        reapply_pending = true;
    }
    if (event->type == DR_EVENT_KEY_DOWN && event->key.key == kKeyEnter) {
        UIComp* focus = Screens().pointers[0].focus;
        EditboxDone(focus && focus->screen == this ? focus : nullptr);
    }
    return true;
}

bool ScreenActorTypeAnimations::OnClick(UIComp* comp) {
    if (!comp) return true;
    const char* name = comp->name.text;
    if (Is(name, "Back") || Is(name, "fader")) {
        Screens().PopScreen(this);
        return true;
    }
    if (Is(name, "AnimTags")) {
        if (selected_animation) {
            ScreenEditorTagSelector::Show("Select tags", this, "AnimTags", &selected_animation->tags);
            Refresh();
        }
        return true;
    }
    if (Is(name, "SortAlphabetically")) {
        if (animation_list) ActorAnimationList::SortById(animation_list);
        Refresh();
        return true;
    }
    if (Is(name, "PreviewPlay")) {
        Refresh();
        preview.Reload();
        Play();
        return true;
    }
    if (Is(name, "Anim_sound_scape")) {
        ScreenFilePicker::Show("sound-scapes", "*.xml", true, "SelectSoundScape", true);
        return true;
    }
    if (Is(name, "EditSoundScape")) {
        if (selected_animation) ScreenSoundScapeEditor::Show(selected_animation->sound_scape);
        return true;
    }
    if (Is(name, "AnimationScript")) {
        if (selected_animation) {
            const char* text = selected_animation->script.IsEmpty() ? kDefaultScript : Text(selected_animation->script);
            ScreenCodeEditor::Show("Animation Script", text, this, "AnimationScript", true);
        }
        return true;
    }
    if (Is(name, "Animations")) {
        ActorAnimation* before = selected_animation;
        RebuildList();
        preview.Reload();
        if (selected_animation != before) Refresh();
        Play();
        return true;
    }
    if (Is(name, "AnimBoneGroups")) {
        if (selected_animation) {
            UICompDropDownList* groups = GetComp<UICompDropDownList>("AnimBoneGroups");
            const UICompDropDownList::Line* line = groups ? groups->GetLine(groups->GetSelectedIndex()) : nullptr;
            selected_animation->bone_group_id = line ? line->id : String("");
            Play();
        }
        return true;
    }

    // Every other component reads the fields first (a checkbox click is thereby applied).
    ApplyFields();
    if (Is(name, "AddAnimation")) {
        AddAnimation();
    } else if (Is(name, "DuplicateAnimation")) {
        DuplicateAnimation();
    } else if (Is(name, "Events")) {
        if (!selected_animation) return true;
        Refresh();
        Screen* events = Screen::GetScreen("ActorTypeAnimationEvents");
        if (!events) return true;
        Screens().SendScreenPointer(events, "ActorType", actor_type);
        Screens().SendScreenPointer(events, "Anim", selected_animation);
        Screens().SendScreenPointer(events, "AnimSet", animation_list);
        Screens().PushScreen(events);
    } else if (Is(name, "AnimSkeletonAnimation")) {
        if (!selected_animation) return true;
        const Model* model = selected_animation->model ? selected_animation->model : TypeModel();
        const bool control = dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(kKeyControl) != 0;
        const String wildcard = ActorAnimationSkeletonWildcard(model, control);
        ScreenFilePicker::Show("models/animations", Text(wildcard), false, "SelectedAnimation", true);
    } else if (Is(name, "ActorTypeAnimSetTemplate")) {
        ScreenFilePicker::Show("actors/animation-sets", "*.xml", true, "SelectedAnimationTemplate", true);
    } else if (Is(name, "AnimKeyValues")) {
        if (selected_animation) {
            editor_entry_points::OpenKeyValueStoreEditor(&selected_animation->key_values, "", "", true, true);
        }
    } else if (Is(name, "AnimController")) {
        Array<String> names;
        for (int i = 0; i < ActorAnimationController::GetControllerCount(); i++) {
            if (ActorAnimationController* controller = ActorAnimationController::GetControllerByIndex(i)) {
                names.Add(controller->name);
            }
        }
        const char* current =
            selected_animation && selected_animation->controller ? Text(selected_animation->controller->name) : "";
        ScreenEditorValueSelector::Show("Select Animation Controller", this, "SelectedAnimationController", names,
                                        current, true, Array<String>());
    } else if (Is(name, "AnimWrapMode")) {
        Array<String> modes;
        modes.Add(String("PLAY_ONCE"));
        modes.Add(String("LOOP"));
        const bool loop = selected_animation && selected_animation->wrap_mode == ACTOR_ANIMATION_LOOP;
        ScreenEditorValueSelector::Show("Select Wrap Mode", this, "SelectedAnimationWrapMode", modes,
                                        loop ? "LOOP" : "PLAY_ONCE", false);
    } else if (Is(name, "AnimModel")) {
        ScreenFilePicker::Show("models", "*.model", true, "SelectedModel", true);
    } else if (name && strncmp(name, "AnimBitmap_", 11) == 0) {
        const String reply = String::Format("SelectedBitmap_%s", name + 11);
        ScreenFilePicker::Show("", "*.png;*.jpg;*.tga;*.bms", true, Text(reply), true);
    } else if (Is(name, "RemoveSelectedAnimation")) {
        RemoveAnimation();
    }
    return true;
}

void ScreenActorTypeAnimations::OnScreenMessage(const char* key, const char* value) {
    const char* v = value ? value : "";
    if (Is(key, "SetActorType")) {
        actor_type = ActorType::LoadActorTypeOnce(v);
        return;
    }
    if (Is(key, "AnimationScript")) {
        if (!selected_animation) return;
        const bool had = true;
        selected_animation->script = Trimmed(v);
        Prepare(selected_animation);
        ApplyFields();
        RebuildList();
        ReloadAndReplay(had);
        return;
    }
    if (Is(key, "SelectedAnimationTemplate")) {
        if (actor_type) actor_type->animation_templates = String(v);
        RefreshAndReplay();
        return;
    }
    ActorAnimation* a = selected_animation;
    if (!a) return;
    if (Is(key, "SelectSoundScape")) {
        a->sound_scape = *v && !Is(v, "!NONE") ? SoundScape::Get(v) : nullptr;
        Refresh();
    } else if (Is(key, "SelectedAnimation")) {
        a->skeleton_animation = SkeletonAnimation::Free(a->skeleton_animation);
        if (*v) {
            a->skeleton_animation = SkeletonAnimation::LoadFromFile(v);
            Model* model = a->model ? a->model : TypeModel();
            if (model) a->skeleton_animation->BindToSkeleton(model->skeleton);
            a->forced_length = 0.0f;
        }
        RefreshAndReplay();
    } else if (Is(key, "SelectedAnimationController")) {
        a->controller = *v ? ActorAnimationController::GetController(v) : nullptr;
        RefreshAndReplay();
    } else if (Is(key, "SelectedAnimationWrapMode")) {
        if (Is(v, "LOOP")) {
            a->wrap_mode = ACTOR_ANIMATION_LOOP;
        } else {
            if (!Is(v, "PLAY_ONCE") && dr && dr->DR_Log) dr->DR_Log(1, "Unknown wrap mode '%s'.", v);
            a->wrap_mode = ACTOR_ANIMATION_PLAY_ONCE;
        }
        RefreshAndReplay();
    } else if (Is(key, "SelectedModel")) {
        if (a->model_referenced && a->model) ModelManager::ReleaseModel(a->model);
        a->model = *v ? ModelManager::GetModel(v) : nullptr;
        a->model_referenced = a->model != nullptr;
        RefreshAndReplay();
    } else if (key && strncmp(key, "SelectedBitmap_", 15) == 0) {
        const char* suffix = key + 15;
        dr_bitmap_t** slot =
            Is(suffix, "a") ? &a->bitmap_sequence_a : Is(suffix, "b") ? &a->bitmap_sequence_b : nullptr;
        String* slot_name = Is(suffix, "a") ? &a->bitmap_sequence_a_name
                                            : Is(suffix, "b") ? &a->bitmap_sequence_b_name : nullptr;
        if (slot && slot_name) {
            if (*slot && !slot_name->IsEmpty() && dr->graphics->DR_Graphics_ReleaseBitmap) {
                dr->graphics->DR_Graphics_ReleaseBitmap(*slot);
            }
            *slot = *v && dr->graphics->DR_Graphics_GetBitmap ? dr->graphics->DR_Graphics_GetBitmap(v) : nullptr;
            *slot_name = *slot ? String(v) : String("");
        }
        RefreshAndReplay();
    }
}

void ScreenActorTypeAnimations::OnScreenPointer(const char* key, void* value) {
    if (!Is(key, "SetAnimationSet")) return;
    animation_list = static_cast<Array<ActorAnimation*>*>(value);
    selected_animation = animation_list && animation_list->Count() > 0 ? (*animation_list)[0] : nullptr;
    shown.Clear();
    written_.Forget();
}
