// The editor popup: showing it from any thread, laying out its buttons, and answering a click
// or back through the callback and the reply message.
#include "framework/editor/screen_editor_popup.h"

#include <cstring>

#include "engine/core/dr_event.h"
#include "engine/core/threading.h"
#include "engine/data/data_exports.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/script_api_stage.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_editbox.h"

namespace {

const char* const kScreenName = "EditorPopup";
// A longer label leaves its button without text.
const size_t kMaxLabelLength = 1022;
const int32_t kKeyEnter = 13;
const char* const kTextEntryButtons = "OK,Cancel";

ScreenEditorPopup* FindPopup() { return dynamic_cast<ScreenEditorPopup*>(Screen::FindScreen(kScreenName)); }

// Scripts show this popup too (Engine_ShowPopup).
void ShowPopupForScript(const char* title, const char* text, const char* buttons, Screen* receiver,
                        const char* reply_key) {
    ScreenEditorPopup::Show(title, text, buttons, receiver, reply_key, nullptr, nullptr);
}
[[maybe_unused]] const bool kScriptPopupRegistered = (GetScriptPopupHooks().show_popup = ShowPopupForScript, true);

}  // namespace

ScreenEditorPopup::ScreenEditorPopup() { SetName(kScreenName); }

int ScreenEditorPopup::CountLabels(const char* text) {
    if (!text || !*text) return 0;
    int count = 1;
    for (const char* c = text; *c; c++) {
        if (*c == ',') count++;
    }
    return count;
}

String ScreenEditorPopup::GetLabel(const char* text, int i) {
    if (!text) return String("");
    const char* start = text;
    for (int k = 0; k < i; k++) {
        const char* comma = strchr(start, ',');
        if (!comma) return String("");
        start = comma + 1;
    }
    const char* end = strchr(start, ',');
    const size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
    return String(start).Substring(0, static_cast<int>(length));
}

void ScreenEditorPopup::TakeOffNow() {
    ScreenManager& manager = ScreenManager::Instance();
    if (!manager.IsScreenInStack(this)) return;
    manager.PopScreen(this, false);
    // The stack drops popped screens on its next update; the new showing needs the place now.
    manager.DropFromStackNow(this);
}

void ScreenEditorPopup::Show(const char* title, const char* text, const char* buttons, Screen* receiver,
                             const char* reply_key, EditorPopupCallback callback, void* user_value) {
    Open(title, text, buttons, receiver, reply_key, callback, user_value, nullptr);
}

bool ScreenEditorPopup::Open(const char* title, const char* text, const char* buttons, Screen* receiver,
                             const char* reply_key, EditorPopupCallback callback, void* user_value,
                             EditorTextEntryAnswer* text_answer) {
    MainThreadAccessScope access;
    ScreenEditorPopup* popup = FindPopup();
    if (!popup) return false;
    popup->TakeOffNow();
    ScreenManager& manager = ScreenManager::Instance();
    manager.SetCompText(popup->GetComp("Title"), "%s", title ? title : "");
    manager.SetCompText(popup->GetComp("Text"), "%s", text ? text : "");
    popup->receiver = receiver;
    popup->reply_key = reply_key ? reply_key : "";
    popup->buttons = buttons ? buttons : "OK";
    popup->callback = callback;
    popup->user_value = user_value;
    popup->text_entry = text_answer != nullptr;
    popup->text_answer = text_answer ? std::move(*text_answer) : nullptr;
    // A new question has no answer yet: a popup replaced before any click replies null,
    // not the label clicked on an earlier one.
    popup->chosen = String();
    manager.PushScreenByName(kScreenName);
    return true;
}

bool ScreenEditorPopup::Exists() { return FindPopup() != nullptr; }

bool ScreenEditorPopup::ShowTextEntry(const char* question, const char* current, EditorTextEntryAnswer answer) {
    ScreenEditorPopup* popup = FindPopup();
    if (!popup) return false;
    // The box holds the current text before the popup enters.
    if (UICompEditbox* box = popup->GetComp<UICompEditbox>("Value")) {
        if (current && *current) {
            box->SetText("%s", current);
        } else {
            box->SetText(nullptr);
        }
        box->SelectAll();
    }
    if (!answer) answer = [](const char*) {};
    return Open(question, "", kTextEntryButtons, nullptr, nullptr, nullptr, nullptr, &answer);
}

void ScreenEditorPopup::AcceptTextEntry() {
    if (leaving) return;
    UICompEditbox* box = GetComp<UICompEditbox>("Value");
    const String typed = box && box->text.text ? box->text : String("");
    EditorTextEntryAnswer answer = std::move(text_answer);
    text_answer = nullptr;
    text_entry = false;
    chosen = String("OK");
    ScreenManager::Instance().PopScreen(this, true);
    if (answer) answer(typed.c_str());
}

bool ScreenEditorPopup::OnEvent(const dr_event_t* event) {
    if (event && event->type == DR_EVENT_KEY_DOWN && event->key.key == kKeyEnter && text_entry) AcceptTextEntry();
    return true;
}

void ScreenEditorPopup::FillDataExports(dr_data_exports_t* exports) {
    if (!exports) return;
    exports->ShowEditorPopup = [](const char* title, const char* text) {
        Show(title, text, nullptr, nullptr, nullptr, nullptr, nullptr);
    };
}

bool ScreenEditorPopup::OnLoad() {
    LoadUI("editor/ui");
    return true;
}

void ScreenEditorPopup::OnEnter() {
    ScreenManager& manager = ScreenManager::Instance();
    const int count = CountLabels(buttons.text);
    for (int i = 0; i < kButtonCount; i++) {
        UICompButton* button = GetComp<UICompButton>(String::Format("Button_%d", i).c_str());
        if (!button) {
            if (i == kButtonCount - 1) break;
            continue;
        }
        manager.SetCompVisible(button, i < count);
        if (i >= count) continue;
        const String label = GetLabel(buttons.text, i);
        button->SetText("%s", static_cast<size_t>(label.Length()) > kMaxLabelLength ? "" : label.c_str());
    }
    // The text entry's box shows only while a text is asked for, the message text not at all.
    UICompEditbox* box = GetComp<UICompEditbox>("Value");
    manager.SetCompVisible(box, text_entry);
    manager.SetCompVisible(GetComp("ValueField"), text_entry);
    if (text_entry) {
        manager.SetCompVisible(GetComp("Text"), false);
        if (box) manager.SetKeyboardFocusComp(box);
    } else {
        manager.SetCompVisible(GetComp("Text"), true);
    }
}

void ScreenEditorPopup::OnLeave() {
    if (reply_key.IsEmpty() || !receiver) return;
    ScreenManager::Instance().SendScreenMessage(receiver, reply_key.c_str(), chosen.text);
}

void ScreenEditorPopup::OnBackAction() {
    chosen = String();
    text_answer = nullptr;
    text_entry = false;
    ScreenManager::Instance().PopScreen(this, true);
}

bool ScreenEditorPopup::OnClick(UIComp* comp) {
    // A second click before the popup has gone answers nothing more.
    if (!comp || comp->type != UICOMP_BUTTON || leaving) return true;
    if (text_entry) {
        if (strcmp(static_cast<UICompButton*>(comp)->text.c_str(), "OK") == 0) {
            AcceptTextEntry();
        } else {
            chosen = String();
            text_answer = nullptr;
            text_entry = false;
            ScreenManager::Instance().PopScreen(this, true);
        }
        return true;
    }
    const String& text = static_cast<UICompButton*>(comp)->text;
    chosen = text.text ? text : String("");
    if (callback) callback(chosen.c_str(), user_value);
    ScreenManager::Instance().PopScreen(this, true);
    return true;
}
