// The key-value picker: the opener, the list of the store's keys and the answer.
#include "framework/editor/screen_key_value_picker.h"

#include <cstring>

#include "engine/core/dr_event.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_store.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const float kTransitionSpeed = 4.0f;
const int32_t kKeyEscape = 27;

ScreenKeyValuePickerRequest g_request;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}

ScreenKeyValuePicker* FindPicker() {
    return dynamic_cast<ScreenKeyValuePicker*>(Screen::FindScreen(ScreenKeyValuePicker::kName));
}

// Takes a stacked picker off at once. A new opening needs its place on the stack now (a
// leaving picker would refuse the push); a closing only ends it, and the stack drops it on its
// next update, telling the screen below that it is the top again.
void TakeOffNow(Screen* picker, bool free_place) {
    ScreenManager& manager = Screens();
    if (!manager.IsScreenInStack(picker)) return;
    manager.PopScreen(picker, false);
    if (!free_place) return;
    manager.DropFromStackNow(picker);
}

void ForgetRequest() {
    g_request.shown = false;
    g_request.receiver = nullptr;
    g_request.store = nullptr;
}

}  // namespace

ScreenKeyValuePicker::ScreenKeyValuePicker() { SetName(kName); }

void ScreenKeyValuePicker::Show(const char* title, Screen* receiver, const char* reply_key,
                                const KeyValueStore* store) {
    // Copied first: the texts may be the last request's own (a reply's key handed back).
    const String title_text(title ? title : ""), key(reply_key ? reply_key : "");
    ScreenManager& manager = Screens();
    ScreenKeyValuePicker* picker = FindPicker();
    if (picker) {
        TakeOffNow(picker, true);
        picker->visit++;
    }
    if (!receiver) receiver = manager.GetScreenFromTop(0);

    g_request.shown = true;
    g_request.title = title_text;
    g_request.receiver = receiver;
    g_request.reply_key = key;
    g_request.store = store;

    if (!picker) return;
    if (!picker->preloaded) Screen::Preload(picker);
    if (picker->disabled) return;
    manager.SetCompText(picker->GetComp("Title"), "%s", title_text.c_str());
    picker->receiver = receiver;
    picker->store = store;
    // A copy: the caller's text need not outlive the picker.
    picker->reply_key = key;
    manager.PushScreen(picker, 0);
}

const ScreenKeyValuePickerRequest& ScreenKeyValuePicker::GetRequest() { return g_request; }

bool ScreenKeyValuePicker::Choose(const char* key) {
    if (!g_request.shown) return false;
    ScreenKeyValuePicker* picker = FindPicker();
    if (picker && Screens().IsScreenInStack(picker) && !picker->leaving && picker->list) {
        picker->list->SelectLineById(key);
        const int answered_visit = picker->visit;
        const bool sent = picker->SendSelection();
        if (picker->visit == answered_visit) Close();
        return sent;
    }
    // Without the picker screen the request answers by itself, as the picker would.
    const KeyValue* chosen = g_request.store && key ? g_request.store->FindKeyValue(key) : nullptr;
    Screen* receiver = g_request.receiver;
    const String reply_key = g_request.reply_key;
    Close();
    if (!chosen || !receiver) return false;
    const String text = chosen->ToString();
    Screens().SendScreenMessage(receiver, reply_key.c_str(), text.text);
    return true;
}

void ScreenKeyValuePicker::Close() {
    if (ScreenKeyValuePicker* picker = FindPicker()) TakeOffNow(picker, false);
    ForgetRequest();
}

bool ScreenKeyValuePicker::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    list = GetComp<UICompListbox>("list");
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

void ScreenKeyValuePicker::OnEnter() {
    // Looked up again: a reload of the UI file replaces the components.
    list = GetComp<UICompListbox>("list");
    if (!list) return;
    list->RemoveAllLines();
    for (int i = 0; store && i < store->GetCount(); i++) {
        const KeyValue* value = store->GetKeyValueAt(i);
        const char* name = value ? value->GetName() : nullptr;
        // "%s": a '%' in a key is shown as it is.
        list->AddLine(nullptr, "%s", name ? name : "");
    }
}

void ScreenKeyValuePicker::OnLeave() { ForgetRequest(); }

bool ScreenKeyValuePicker::SendSelection() {
    const char* id = list ? list->GetSelectedLineId() : nullptr;
    const KeyValue* chosen = id && store ? store->FindKeyValue(id) : nullptr;
    if (!chosen || !receiver) return false;
    const String text = chosen->ToString();
    // The key is copied: the receiver may open the picker again, which replaces it.
    const String key = reply_key;
    Screens().SendScreenMessage(receiver, key.c_str(), text.text);
    return true;
}

void ScreenKeyValuePicker::Pop() {
    ScreenManager& manager = Screens();
    if (manager.IsScreenInStack(this) && !leaving) manager.PopScreen(this, true);
}

bool ScreenKeyValuePicker::OnClick(UIComp* comp) {
    if (Named(comp, "Select")) {
        if (leaving) return true;
        const int answered_visit = visit;
        SendSelection();
        // A receiver that opened the picker again keeps it open.
        if (visit == answered_visit) Pop();
        return true;
    }
    if (Named(comp, "Cancel") || Named(comp, "fader")) {
        Pop();
        return true;
    }
    return false;
}

bool ScreenKeyValuePicker::OnDoubleClick(UIComp* comp) {
    if (!Named(comp, "list") || !list || !list->GetSelectedLine() || leaving) return false;
    const int answered_visit = visit;
    SendSelection();
    if (visit == answered_visit) Pop();
    return true;
}

bool ScreenKeyValuePicker::OnEvent(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN || event->key.key != kKeyEscape) return false;
    Pop();
    return true;
}
