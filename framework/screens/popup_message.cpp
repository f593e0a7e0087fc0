// Popup messages: building and queueing requests in the screen manager, and the popup screen
// that shows one request at a time and reports the chosen button.
#include "framework/screens/popup_message.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/script_service.h"
#include "framework/ui/ui_comp_button.h"

namespace {

const char* const kPopupScreenName = "PopupMessage";
// Requests waiting beyond this many are dropped (so at most one more than this waits).
const int kMaxQueuedBeforeDrop = 16;
// Longest button item; a longer one becomes an empty id and label.
const int kMaxButtonItemLength = 2047;

// The popup screen when it exists and really is the popup screen. Never makes a screen: the
// lookup may run on a worker thread.
ScreenPopupMessage* FindPopupScreen() {
    return dynamic_cast<ScreenPopupMessage*>(Screen::FindScreen(kPopupScreenName));
}

// A row of button slots (the slots sharing a height) holding fewer shown buttons than slots
// shows them centred in the row, not from its left slot: each shown button of the row is
// offset by the distance from the centre of the shown slots to the centre of the row.
void CentreShownButtonRows(const Array<UICompButton*>& slots) {
    for (UICompButton* button : slots) button->position_offset_x = 0.0f;
    for (UICompButton* first : slots) {
        float row_left = first->position_x, row_right = first->position_x;
        float shown_left = 0.0f, shown_right = 0.0f;
        bool any_shown = false;
        for (UICompButton* button : slots) {
            if (button->position_y != first->position_y) continue;
            row_left = button->position_x < row_left ? button->position_x : row_left;
            row_right = button->position_x > row_right ? button->position_x : row_right;
            if (!button->visible) continue;
            shown_left = any_shown && shown_left < button->position_x ? shown_left : button->position_x;
            shown_right = any_shown && shown_right > button->position_x ? shown_right : button->position_x;
            any_shown = true;
        }
        if (!any_shown) continue;
        const float offset = (row_left + row_right - shown_left - shown_right) * 0.5f;
        for (UICompButton* button : slots) {
            if (button->position_y == first->position_y && button->visible) button->position_offset_x = offset;
        }
    }
}

// Off the main thread the engine's main-thread access lock is held while the screen stack,
// the queue and the popup screen are used; on the main thread taking it does nothing.
class MainThreadAccess {
public:
    MainThreadAccess()
        : lock_(dr && dr->threading && dr->threading->DR_Threading_LockMainThreadAccess &&
                dr->threading->DR_Threading_UnlockMainThreadAccess) {
        if (lock_) dr->threading->DR_Threading_LockMainThreadAccess();
    }
    ~MainThreadAccess() {
        if (lock_) dr->threading->DR_Threading_UnlockMainThreadAccess();
    }
    MainThreadAccess(const MainThreadAccess&) = delete;
    MainThreadAccess& operator=(const MainThreadAccess&) = delete;

private:
    bool lock_;
};

bool SameTitleAndText(const PopupMessageRequest& a, const PopupMessageRequest& b) {
    return a.title.text && a.text.text && b.title.text && b.text.text && strcmp(a.title.text, b.title.text) == 0 &&
           strcmp(a.text.text, b.text.text) == 0;
}

}  // namespace

// ---- The screen manager's side. ----

void ScreenManager::ShowPopup(const char* title, const char* text, const char* buttons, Screen* target,
                              const char* message_key) {
    PopupMessageRequest request;
    request.title = title;
    request.text = text;
    request.target_screen = target;
    request.message_key = message_key;
    if (!buttons) buttons = "OK";
    // As many items as commas plus one; an empty list has none.
    if (*buttons) {
        const char* item = buttons;
        while (true) {
            const char* comma = strchr(item, ',');
            const size_t length = comma ? static_cast<size_t>(comma - item) : strlen(item);
            PopupMessageButton button;
            if (length <= static_cast<size_t>(kMaxButtonItemLength)) {
                button.id = String(item).Substring(0, static_cast<int>(length));
                button.label = LocalizationManager::Localize(button.id.c_str());
                button.label_source = button.id;
            } else {
                button.id = "";
                button.label = "";
            }
            request.buttons.Add(button);
            if (!comma) break;
            item = comma + 1;
        }
    }
    ShowPopupMessage(request);
}

void ScreenManager::ShowPopupMessage(const PopupMessageRequest& request) {
    MainThreadAccess access;
    ScreenPopupMessage* popup = FindPopupScreen();
    if (!popup) return;
    if (!IsScreenInStack(popup) && all_screens_preloaded) {
        popup->ShowRequest(request);
        return;
    }
    if (popup_queue.Count() > kMaxQueuedBeforeDrop) {
        SERVICE_LOG(1, "ScreenManager::ShowPopupMessage - already %d popups in queue, not queueing '%s'.",
                    popup_queue.Count(), request.title.c_str());
        return;
    }
    for (int i = 0; i < popup_queue.Count(); i++) {
        if (SameTitleAndText(*popup_queue[i], request)) return;
    }
    popup_queue.shrink = true;
    PopupMessageRequest* queued = new PopupMessageRequest(request);
    const int before = popup_queue.Count();
    popup_queue.Add(queued);
    if (popup_queue.Count() == before) delete queued;  // no memory; logged by the array
}

void ScreenManager::ShowNextQueuedPopup() {
    // Shutdown pops every screen and then frees the queue: nothing is shown on the way out.
    if (shutting_down || !all_screens_preloaded || popup_queue.Count() == 0) return;
    ScreenPopupMessage* popup = FindPopupScreen();
    // Without the popup screen the requests can never show; they wait and go at shutdown.
    if (!popup || IsScreenInStack(popup)) return;
    PopupMessageRequest* next = popup_queue[0];
    popup_queue.shrink = true;
    popup_queue.RemoveAt(0);
    popup->ShowRequest(*next);
    delete next;
}

// ---- The popup screen. ----

ScreenPopupMessage::ScreenPopupMessage() { SetName(kPopupScreenName); }

ScreenPopupMessage::~ScreenPopupMessage() = default;

void ScreenPopupMessage::ShowRequest(const PopupMessageRequest& new_request) {
    request = new_request;
    chosen_id = "";
    ScreenManager::Instance().PushScreen(this, 0);
}

bool ScreenPopupMessage::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenPopupMessage::ApplyRequest() {
    ScreenManager& manager = ScreenManager::Instance();
    if (UIComp* title = GetComp("Title")) {
        manager.SetCompVisible(title, request.title.text != nullptr);
        if (request.title.text) manager.SetCompText(title, "%s", request.title.c_str());
    }
    if (UIComp* text = GetComp("Text")) {
        manager.SetCompVisible(text, request.text.text != nullptr);
        if (request.text.text) manager.SetCompText(text, "%s", request.text.c_str());
    }
    Array<UICompButton*> slots;
    for (int i = 0; i < button_count; i++) {
        const String name = String::Format("Button_%d", i);
        UICompButton* button = GetComp<UICompButton>(name.c_str());
        if (!button) continue;
        slots.Add(button);
        const bool shown = i < request.buttons.Count();
        manager.SetCompVisible(button, shown);
        if (!shown) continue;
        button->user_string = request.buttons[i].id;
        button->SetText("%s", request.buttons[i].label.c_str());
    }
    CentreShownButtonRows(slots);
}

void ScreenPopupMessage::OnEnter() { ApplyRequest(); }

void ScreenPopupMessage::OnLeave() {
    if (request.message_key.IsEmpty() || !request.target_screen) return;
    ScreenManager::Instance().SendScreenMessage(request.target_screen, request.message_key.c_str(),
                                                chosen_id.c_str());
}

void ScreenPopupMessage::OnUpdateLocalizations() {
    if (entered) {
        // Up during a language change: the labels follow the new language, and everything is
        // shown again, so the popup never stands there empty.
        for (PopupMessageButton& button : request.buttons) {
            if (!button.label_source.IsEmpty()) button.label = LocalizationManager::Localize(button.label_source.c_str());
        }
        ApplyRequest();
        return;
    }
    // Not shown: the old request's texts go; the next showing fills them again.
    ScreenManager& manager = ScreenManager::Instance();
    if (UIComp* title = GetComp("Title")) {
        manager.SetCompVisible(title, true);
        manager.SetCompText(title, "%s", "");
    }
    if (UIComp* text = GetComp("Text")) {
        manager.SetCompVisible(text, true);
        manager.SetCompText(text, "%s", "");
    }
    for (int i = 0; i < button_count; i++) {
        const String name = String::Format("Button_%d", i);
        if (UICompButton* button = GetComp<UICompButton>(name.c_str())) button->SetText("%s", "");
    }
}

void ScreenPopupMessage::OnBackAction() {
    chosen_id = "";
    ScreenManager::Instance().PopScreen(this, true);
}

bool ScreenPopupMessage::OnClick(UIComp* comp) {
    if (!comp || comp->type != UICOMP_BUTTON) return true;
    chosen_id = comp->user_string;
    // Copies: a callback may ask for another popup or change what the screen holds.
    const String id = chosen_id;
    const PopupMessageRequest asked = request;

    if (!asked.click_script.IsEmpty()) {
        ScriptService& scripts = GetScriptService();
        HSQUIRRELVM vm = scripts.CreateVM("PopupClick");
        if (vm) {
            scripts.ExecString(vm, asked.click_script.c_str());
            scripts.CallFunctionWithString(vm, "OnClick", id.c_str());
            scripts.DestroyVM(vm);
        }
    }
    if (asked.callback) asked.callback(id.c_str(), asked.user_pointer);
    for (const PopupMessageButton& button : asked.buttons) {
        if (strcmp(button.id.c_str(), id.c_str()) != 0) continue;
        if (button.callback) button.callback(id.c_str(), asked.user_pointer);
        break;
    }
    ScreenManager::Instance().PopScreen(this, true);
    return true;
}

bool ScreenPopupMessage::OnEvent(const dr_event_t* event) {
    (void)event;
    return true;
}
