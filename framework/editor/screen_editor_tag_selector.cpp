// The tag selector: the opener, the generated check boxes and their filter, registering a tag
// from the filter text, and the write-back with its answer.
#include "framework/editor/screen_editor_tag_selector.h"

#include <cstring>
#include <string>

#include "engine/core/dr_event.h"
#include "engine/core/service_messages.h"
#include "framework/editor/editor_check_box_look.h"
#include "framework/editor/editor_list_filter.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_set.h"

namespace {

const float kTransitionSpeed = 4.0f;
const int32_t kKeyEscape = 27;
const int32_t kKeyArrowDown = 40;
const char* const kTemplate = "EditorCheckbox";

ScreenEditorTagSelectorRequest g_request;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}

ScreenEditorTagSelector* FindSelector() {
    return dynamic_cast<ScreenEditorTagSelector*>(Screen::FindScreen(ScreenEditorTagSelector::kName));
}

std::string Lowered(const char* text) {
    std::string lowered(text ? text : "");
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

bool IsLetterOrDigit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsPressedByPointer(const UIComp* comp) {
    if (!comp) return false;
    for (const ScreenPointer& pointer : Screens().pointers) {
        if (pointer.active && pointer.pressed == comp) return true;
    }
    return false;
}

String BoxName(const char* tag_name) { return String::Format("%s%s", ScreenEditorTagSelector::kBoxPrefix, tag_name); }

// Takes a stacked selector off at once. A new opening needs its place on the stack now (a
// leaving selector would refuse the push); a closing only ends it, and the stack drops it on its
// next update, telling the screen below that it is the top again.
void TakeOffNow(Screen* selector, bool free_place) {
    ScreenManager& manager = Screens();
    if (!manager.IsScreenInStack(selector)) return;
    manager.PopScreen(selector, false);
    if (!free_place) return;
    manager.DropFromStackNow(selector);
}

}  // namespace

ScreenEditorTagSelector::ScreenEditorTagSelector() { SetName(kName); }

void ScreenEditorTagSelector::Show(const char* title, Screen* receiver, const char* reply_key, Tags* tags) {
    // Copied first: the texts may be the last request's own (a reply's key handed back).
    const String title_text(title ? title : ""), key(reply_key ? reply_key : "");
    ScreenManager& manager = Screens();
    ScreenEditorTagSelector* selector = FindSelector();
    if (selector) {
        TakeOffNow(selector, true);
        selector->visit++;
    }
    if (!receiver) receiver = manager.GetScreenFromTop(0);

    g_request.shown = true;
    g_request.title = title_text;
    g_request.receiver = receiver;
    g_request.reply_key = key;
    g_request.tags = tags;

    if (!selector) return;
    if (!selector->preloaded) Screen::Preload(selector);
    if (selector->disabled) return;
    manager.SetCompText(selector->GetComp("Title"), "%s", title_text.c_str());
    if (tags) {
        selector->working_set = *tags;
    } else {
        selector->working_set.Clear();
    }
    selector->caller_set = tags;
    selector->reply_key = key;
    selector->receiver = receiver;
    selector->BuildTagCheckboxes();
    selector->RefreshTags();
    manager.PushScreen(selector, 0);
}

const ScreenEditorTagSelectorRequest& ScreenEditorTagSelector::GetRequest() { return g_request; }

void ScreenEditorTagSelector::Close() {
    if (ScreenEditorTagSelector* selector = FindSelector()) TakeOffNow(selector, false);
    g_request.shown = false;
    g_request.receiver = nullptr;
    g_request.tags = nullptr;
}

bool ScreenEditorTagSelector::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

bool ScreenEditorTagSelector::MatchesFilter(const char* name, const char* filter) {
    if (!filter || !*filter) return true;
    return Lowered(name).find(Lowered(filter)) != std::string::npos;
}

void ScreenEditorTagSelector::BuildTagCheckboxes() {
    if (!ui_set) return;
    ui_set->RemoveAllTemporaryComponents();
    ScreenManager& manager = Screens();
    UIComp* aligner = GetComp("aligner_values");
    UIComp* box_template = manager.GetTemplate(kTemplate);
    if (!aligner || !box_template) return;
    // Making a component focuses it and picks it in the designer; neither is wanted here.
    UIComp* const focus = manager.pointers[0].focus;
    UIComp* const designer_selected = manager.designer_selected;
    for (int id = 0; id < TagRegistry::GetCount(); id++) {
        const char* tag_name = TagRegistry::GetTagName(id);
        UIComp* comp = manager.CreateComponent(UICOMP_CHECKBOX, 0.0f, 0.0f, this);
        if (!comp) break;
        manager.ChangeComponentInheritTemplate(comp, box_template);
        comp->SetAlign(UI_ALIGN_VCENTER);
        comp->name = BoxName(tag_name ? tag_name : "");
        comp->UpdateNameHash();
        comp->SetPropertyValueFromString("localize", "false");
        static_cast<UICompCheckbox*>(comp)->SetText("%s", tag_name ? tag_name : "");
        comp->SetPropertyValueFromString("save_to_ui_xml", "false");
        comp->SetPropertyValueFromString("checkbox.toggle_value_on_click", "true");
        GiveEditorBoxLook(comp);
        comp->SetParent(aligner);
        comp->Refresh();
    }
    manager.pointers[0].focus = focus;
    manager.designer_selected = designer_selected;
}

void ScreenEditorTagSelector::RefreshTags() {
    ScreenManager& manager = Screens();
    if (!GetComp("aligner_values") || !manager.GetTemplate(kTemplate)) return;
    for (int id = 0; id < TagRegistry::GetCount(); id++) {
        const char* tag_name = TagRegistry::GetTagName(id);
        UIComp* box = GetComp(BoxName(tag_name ? tag_name : "").c_str());
        if (!box) continue;
        if (working_set.HasTag(id)) {
            manager.SetCompVisible(box, true);
            manager.SetCheckboxValue(box, true);
        } else {
            manager.SetCheckboxValue(box, false);
            manager.SetCompVisible(box, MatchesFilter(tag_name, filter.c_str()));
        }
    }
    if (ui_set) ui_set->RefreshComponents();
}

void ScreenEditorTagSelector::OnEnter() {
    ScreenManager& manager = Screens();
    filter.Assign("");
    manager.SetCompText(GetComp("Filter"), "%s", "");
    RefreshTags();
    manager.SetKeyboardFocusComp(GetComp("Filter"));
}

void ScreenEditorTagSelector::OnUpdate(float dt) {
    (void)dt;
    ScreenManager& manager = Screens();
    if (UpdateEditorListFilterText(GetComp("Filter"), &filter)) RefreshTags();
    manager.SetCompEnabled(GetComp("AddTag"), filter.Length() > 1);
}

void ScreenEditorTagSelector::OnLeave() {
    g_request.shown = false;
    g_request.receiver = nullptr;
    g_request.tags = nullptr;
}

void ScreenEditorTagSelector::OnCompHoverEnter(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    ScreenManager& manager = Screens();
    UIComp* help = GetComp("HelpText");
    const size_t prefix = strlen(kBoxPrefix);
    if (comp && comp->name.text && strncmp(comp->name.text, kBoxPrefix, prefix) == 0) {
        const String shown = manager.GetCompText(comp, "");
        const char* description = TagRegistry::GetTagDescription(TagRegistry::FindTagId(comp->name.text + prefix));
        if (description && *description) {
            manager.SetCompText(help, "%s: %s", shown.c_str(), description);
            return;
        }
    }
    manager.SetCompText(help, "%s", "");
}

void ScreenEditorTagSelector::SendSelection() {
    if (caller_set) *caller_set = working_set;
    if (!receiver) return;
    const String listed = working_set.ToString();
    const char* text = listed.c_str();
    SERVICE_DEBUG("Sending tag selection message to screen %s: %s = %s", receiver->GetName(), reply_key.c_str(), text);
    // The key is copied: the receiver may open the selector again, which replaces it.
    const String key = reply_key;
    Screens().SendScreenMessage(receiver, key.c_str(), text);
}

void ScreenEditorTagSelector::Pop() {
    ScreenManager& manager = Screens();
    if (manager.IsScreenInStack(this) && !leaving) manager.PopScreen(this, true);
}

void ScreenEditorTagSelector::Accept() {
    // One answer per visit: a second click while the selector fades out changes nothing.
    if (leaving) return;
    const int answered_visit = visit;
    SendSelection();
    // A receiver that opened the selector again keeps it open.
    if (visit == answered_visit) Pop();
}

bool ScreenEditorTagSelector::OnClick(UIComp* comp) {
    if (!comp || !comp->name.text) return true;
    const char* name = comp->name.text;
    const size_t prefix = strlen(kBoxPrefix);
    if (strncmp(name, kBoxPrefix, prefix) == 0) {
        const char* tag_name = name + prefix;
        if (working_set.ContainsTag(tag_name)) {
            working_set.RemoveTag(tag_name);
        } else {
            working_set.AddTag(tag_name);
        }
    } else if (Named(comp, "Select") || Named(comp, "fader")) {
        Accept();
    } else if (Named(comp, "AddTag")) {
        const String typed = Screens().GetCompText(GetComp("Filter"), "");
        if (!typed.IsEmpty()) {
            working_set.SetTag(TagRegistry::GetTagById(typed.c_str()));
            BuildTagCheckboxes();
            RefreshTags();
        }
    } else if (Named(comp, "SelectNone")) {
        working_set.Clear();
        RefreshTags();
    } else if (Named(comp, "Cancel")) {
        SERVICE_DEBUG("Canceling selection...");
        Pop();
    }
    return true;
}

bool ScreenEditorTagSelector::OnEvent(const dr_event_t* event) {
    if (!event) return true;
    ScreenManager& manager = Screens();
    UIComp* filter_box = GetComp("Filter");
    if (event->type == DR_EVENT_CHARACTER && IsLetterOrDigit(event->character.character)) {
        // The screens see a typed character before the focused edit box does, so the letter
        // that moves the typing here is the filter's first.
        UICompEditbox* box = GetComp<UICompEditbox>("Filter");
        manager.SetKeyboardFocusComp(filter_box);
        if (box && !box->editing) box->OnSelected(&manager.pointers[0]);
        manager.SetHoverCompForAllPointers(filter_box);
    } else if (event->type == DR_EVENT_KEY_DOWN && event->key.key == kKeyEscape) {
        Accept();
    } else if (event->type == DR_EVENT_KEY_DOWN && event->key.key == kKeyArrowDown) {
        if (IsPressedByPointer(filter_box)) {
            manager.ResetPointers();
            manager.SetHoverCompForAllPointers(filter_box);
        }
    }
    return true;
}
