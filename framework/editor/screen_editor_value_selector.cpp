// The value selector: the opener, the filtered list, the per-frame read-back of the selection
// and the answers.
#include "framework/editor/screen_editor_value_selector.h"

#include <cstring>
#include <string>

#include "engine/core/dr_event.h"
#include "engine/core/service_messages.h"
#include "framework/editor/editor_list_filter.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const float kTransitionSpeed = 4.0f;
const int32_t kKeyEscape = 27;
const int32_t kKeyEnter = 13;

ScreenEditorValueSelectorRequest g_request;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}

ScreenEditorValueSelector* FindSelector() {
    return dynamic_cast<ScreenEditorValueSelector*>(Screen::FindScreen(ScreenEditorValueSelector::kName));
}

void CopyTexts(const Array<String>& from, Array<String>* to) {
    to->Clear();
    for (const String& text : from) to->Add(text);
}

// The text with A-Z lowered.
std::string Lowered(const char* text) {
    std::string lowered(text ? text : "");
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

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

ScreenEditorValueSelector::ScreenEditorValueSelector() { SetName(kName); }

void ScreenEditorValueSelector::Show(const char* title, Screen* receiver, const char* reply_key,
                                     const Array<String>& values, const char* selected_value, bool select_none_shown) {
    Show(title, receiver, reply_key, values, selected_value, select_none_shown, Array<String>());
}

void ScreenEditorValueSelector::Show(const char* title, Screen* receiver, const char* reply_key,
                                     const Array<String>& values, const char* selected_value, bool select_none_shown,
                                     const Array<String>& descriptions) {
    // Copied first: a caller may hand over the texts of the last request itself.
    const String title_text(title ? title : ""), key(reply_key ? reply_key : "");
    const String preselected(selected_value ? selected_value : "");
    Array<String> given_values, given_descriptions;
    CopyTexts(values, &given_values);
    CopyTexts(descriptions, &given_descriptions);
    ScreenManager& manager = Screens();
    ScreenEditorValueSelector* selector = FindSelector();
    if (selector) {
        TakeOffNow(selector, true);
        selector->visit++;
    }
    if (!receiver) receiver = manager.GetScreenFromTop(0);

    g_request.shown = true;
    g_request.title = title_text;
    g_request.receiver = receiver;
    g_request.reply_key = key;
    CopyTexts(given_values, &g_request.values);
    g_request.selected_value = preselected;
    g_request.select_none_shown = select_none_shown;
    CopyTexts(given_descriptions, &g_request.second_values);

    if (!selector) return;
    if (!selector->preloaded) Screen::Preload(selector);
    if (selector->disabled) return;
    manager.SetCompText(selector->GetComp("Title"), "%s", title_text.c_str());
    CopyTexts(given_values, &selector->values);
    CopyTexts(given_descriptions, &selector->descriptions);
    selector->reply_key = key;
    selector->receiver = receiver;
    selector->preselected_value = preselected;
    selector->select_none_enabled = select_none_shown;
    manager.SetCompVisible(selector->GetComp("SelectNone"), select_none_shown);
    selector->RefillList();
    manager.PushScreen(selector, 0);
}

const ScreenEditorValueSelectorRequest& ScreenEditorValueSelector::GetRequest() { return g_request; }

void ScreenEditorValueSelector::Close() {
    if (ScreenEditorValueSelector* selector = FindSelector()) TakeOffNow(selector, false);
    g_request.shown = false;
    g_request.receiver = nullptr;
    g_request.values.Clear();
    g_request.second_values.Clear();
}

bool ScreenEditorValueSelector::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

bool ScreenEditorValueSelector::MatchesFilter(const char* value, const char* filter) {
    if (!filter || !*filter) return true;
    return Lowered(value).find(Lowered(filter)) != std::string::npos;
}

void ScreenEditorValueSelector::RefillList() {
    UICompListbox* list = GetComp<UICompListbox>("Values");
    if (!list) return;
    list->RemoveAllLines();
    shown_positions.Clear();
    for (int i = 0; i < values.Count(); i++) {
        if (!MatchesFilter(values[i].c_str(), filter.c_str())) continue;
        list->AddLine(nullptr, "%s", values[i].c_str());
        shown_positions.Add(i);
    }
    list->SelectLineById(preselected_value.c_str());
    list->ScrollToLine(list->GetSelectedIndex());
}

void ScreenEditorValueSelector::OnEnter() {
    ScreenManager& manager = Screens();
    filter.Assign("");
    manager.SetCompText(GetComp("Filter"), "%s", "");
    RefillList();
    manager.SetKeyboardFocusComp(GetComp("Filter"));
}

void ScreenEditorValueSelector::OnUpdate(float dt) {
    (void)dt;
    ScreenManager& manager = Screens();
    if (UpdateEditorListFilterText(GetComp("Filter"), &filter)) RefillList();
    const UICompListbox* list = GetComp<UICompListbox>("Values");
    if ((!leaving && transition_phase >= 1.0f) || (leaving && transition_phase <= 0.0f)) {
        if (list) selected_index = list->GetSelectedIndex();
    }
    // The description of the selected value itself, also while a filter hides earlier values.
    const int position =
        selected_index >= 0 && selected_index < shown_positions.Count() ? shown_positions[selected_index] : -1;
    const bool described = position >= 0 && position < descriptions.Count();
    manager.SetCompText(GetComp("ValueDescription"), "%s", described ? descriptions[position].c_str() : "");
}

void ScreenEditorValueSelector::OnLeave() {
    receiver = nullptr;
    g_request.shown = false;
    g_request.receiver = nullptr;
}

const char* ScreenEditorValueSelector::SelectedValue() const {
    const UICompListbox* list = GetComp<UICompListbox>("Values");
    return list ? list->GetSelectedLineId() : nullptr;
}

void ScreenEditorValueSelector::Answer(const char* value) {
    ScreenManager& manager = Screens();
    // One answer per visit: a second click while the selector fades out sends nothing.
    if (receiver && !leaving) {
        if (value) {
            SERVICE_DEBUG("Sending selection message to screen %s: %s = %s", receiver->GetName(), reply_key.c_str(),
                          value);
        } else {
            SERVICE_DEBUG("Sending selection message NONE to screen %s: %s = null", receiver->GetName(),
                          reply_key.c_str());
        }
        // Copied first: the receiver may open the selector again at once, which replaces both.
        const String text = value ? String(value) : String();
        const String key = reply_key;
        const int answered_visit = visit;
        manager.SendScreenMessage(receiver, key.c_str(), text.text);
        // A receiver that opened the selector again keeps it open.
        if (visit != answered_visit) return;
    }
    Pop();
}

void ScreenEditorValueSelector::Pop() {
    ScreenManager& manager = Screens();
    if (manager.IsScreenInStack(this) && !leaving) manager.PopScreen(this, true);
}

void ScreenEditorValueSelector::Cancel() {
    SERVICE_DEBUG("Canceling selection...");
    selected_index = -1;
    Pop();
}

bool ScreenEditorValueSelector::OnClick(UIComp* comp) {
    if (Named(comp, "Select")) {
        const char* value = SelectedValue();
        if (value) {
            Answer(value);
        } else {
            Pop();
        }
    } else if (Named(comp, "SelectNone")) {
        Answer(nullptr);
    } else if (Named(comp, "Cancel") || Named(comp, "fader")) {
        Cancel();
    }
    return true;
}

bool ScreenEditorValueSelector::OnDoubleClick(UIComp* comp) {
    if (!Named(comp, "Values")) return false;
    if (!GetComp<UICompListbox>("Values")) {
        Pop();
        return true;
    }
    if (const char* value = SelectedValue()) Answer(value);
    return true;
}

bool ScreenEditorValueSelector::OnEvent(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN) return true;
    ScreenManager& manager = Screens();
    manager.SetKeyboardFocusComp(GetComp("Filter"));
    // The filter keeps taking the typing also after a key that ended its editing.
    UICompEditbox* filter_box = GetComp<UICompEditbox>("Filter");
    if (filter_box && !filter_box->editing) filter_box->OnSelected(&manager.pointers[0]);
    const int32_t key = event->key.key;
    if (key == kKeyEscape) {
        Pop();
    } else if (key == kKeyEnter) {
        if (const char* value = SelectedValue()) Answer(value);
    } else if (UICompListbox* list = GetComp<UICompListbox>("Values")) {
        list->OnKeyDown(key);
    }
    return true;
}
