// The editor popup: showing it from any thread, laying out its buttons, and answering a click
// or back through the callback and the reply message.
#include "framework/editor/screen_editor_popup.h"

#include <cstring>

#include "engine/core/threading.h"
#include "engine/data/data_exports.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_button.h"

namespace {

const char* const kScreenName = "EditorPopup";
// A longer label leaves its button without text.
const size_t kMaxLabelLength = 1022;

ScreenEditorPopup* FindPopup() { return dynamic_cast<ScreenEditorPopup*>(Screen::FindScreen(kScreenName)); }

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
    MainThreadAccessScope access;
    ScreenEditorPopup* popup = FindPopup();
    if (!popup) return;
    popup->TakeOffNow();
    ScreenManager& manager = ScreenManager::Instance();
    manager.SetCompText(popup->GetComp("Title"), "%s", title ? title : "");
    manager.SetCompText(popup->GetComp("Text"), "%s", text ? text : "");
    popup->receiver = receiver;
    popup->reply_key = reply_key ? reply_key : "";
    popup->buttons = buttons ? buttons : "OK";
    popup->callback = callback;
    popup->user_value = user_value;
    // A new question has no answer yet: a popup replaced before any click replies null,
    // not the label clicked on an earlier one.
    popup->chosen = String();
    manager.PushScreenByName(kScreenName);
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
}

void ScreenEditorPopup::OnLeave() {
    if (reply_key.IsEmpty() || !receiver) return;
    ScreenManager::Instance().SendScreenMessage(receiver, reply_key.c_str(), chosen.text);
}

void ScreenEditorPopup::OnBackAction() {
    chosen = String();
    ScreenManager::Instance().PopScreen(this, true);
}

bool ScreenEditorPopup::OnClick(UIComp* comp) {
    // A second click before the popup has gone answers nothing more.
    if (!comp || comp->type != UICOMP_BUTTON || leaving) return true;
    const String& text = static_cast<UICompButton*>(comp)->text;
    chosen = text.text ? text : String("");
    if (callback) callback(chosen.c_str(), user_value);
    ScreenManager::Instance().PopScreen(this, true);
    return true;
}
