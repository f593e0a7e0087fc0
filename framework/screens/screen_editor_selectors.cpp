// The editor selectors' kept requests.
#include "framework/screens/screen_editor_selectors.h"

#include "engine/data/key_value_store.h"
#include "framework/screens/screen_manager.h"

namespace {

ScreenEditorValueSelectorRequest g_value_selector;
ScreenEditorTagSelectorRequest g_tag_selector;
ScreenEditorCommandWordSelectorRequest g_command_word_selector;
ScreenEditorTokenSelectorRequest g_token_selector;
ScreenKeyValuePickerRequest g_key_value_picker;

void CopyTexts(const Array<String>& from, Array<String>* to) {
    to->Clear();
    for (const String& text : from) to->Add(text);
}

}  // namespace

void ScreenEditorValueSelector::Show(const char* title, Screen* receiver, const char* reply_key,
                                     const Array<String>& values, const char* selected_value, bool select_none_shown) {
    g_value_selector.shown = true;
    g_value_selector.title.Assign(title ? title : "");
    g_value_selector.receiver = receiver ? receiver : ScreenManager::Instance().GetScreenFromTop(0);
    g_value_selector.reply_key.Assign(reply_key ? reply_key : "");
    g_value_selector.values.Clear();
    for (const String& value : values) g_value_selector.values.Add(value);
    g_value_selector.selected_value.Assign(selected_value ? selected_value : "");
    g_value_selector.select_none_shown = select_none_shown;
    g_value_selector.second_values.Clear();
}

void ScreenEditorValueSelector::Show(const char* title, Screen* receiver, const char* reply_key,
                                     const Array<String>& values, const char* selected_value, bool select_none_shown,
                                     const Array<String>& second_values) {
    Show(title, receiver, reply_key, values, selected_value, select_none_shown);
    for (const String& value : second_values) g_value_selector.second_values.Add(value);
}

const ScreenEditorValueSelectorRequest& ScreenEditorValueSelector::GetRequest() { return g_value_selector; }

void ScreenEditorValueSelector::Close() {
    g_value_selector.shown = false;
    g_value_selector.receiver = nullptr;
    g_value_selector.values.Clear();
    g_value_selector.second_values.Clear();
}

void ScreenEditorTagSelector::Show(const char* title, Screen* receiver, const char* reply_key, Tags* tags) {
    g_tag_selector.shown = true;
    g_tag_selector.title.Assign(title ? title : "");
    g_tag_selector.receiver = receiver;
    g_tag_selector.reply_key.Assign(reply_key ? reply_key : "");
    g_tag_selector.tags = tags;
}

const ScreenEditorTagSelectorRequest& ScreenEditorTagSelector::GetRequest() { return g_tag_selector; }

void ScreenEditorTagSelector::Close() {
    g_tag_selector.shown = false;
    g_tag_selector.receiver = nullptr;
    g_tag_selector.tags = nullptr;
}

void ScreenEditorCommandWordSelector::Show(const char* title, Screen* receiver, const char* reply_key, Command* command,
                                           bool key_values_shown) {
    g_command_word_selector.shown = true;
    g_command_word_selector.title.Assign(title ? title : "");
    g_command_word_selector.receiver = receiver;
    g_command_word_selector.reply_key.Assign(reply_key ? reply_key : "");
    g_command_word_selector.command = command;
    g_command_word_selector.key_values_shown = key_values_shown;
}

const ScreenEditorCommandWordSelectorRequest& ScreenEditorCommandWordSelector::GetRequest() {
    return g_command_word_selector;
}

void ScreenEditorCommandWordSelector::Close() {
    g_command_word_selector.shown = false;
    g_command_word_selector.receiver = nullptr;
    g_command_word_selector.command = nullptr;
}

void ScreenEditorTokenSelector::Show(const char* title, Screen* receiver, const char* reply_key,
                                     const Array<String>& tokens, const Array<String>& preselected) {
    Close();
    g_token_selector.shown = true;
    g_token_selector.title.Assign(title ? title : "");
    g_token_selector.receiver = receiver ? receiver : ScreenManager::Instance().GetScreenFromTop(0);
    g_token_selector.reply_key.Assign(reply_key ? reply_key : "");
    CopyTexts(tokens, &g_token_selector.tokens);
    CopyTexts(preselected, &g_token_selector.preselected);
}

void ScreenEditorTokenSelector::ShowWithCallback(const char* title, const Array<String>& tokens,
                                                 const Array<String>& preselected,
                                                 ScreenEditorTokenSelectorCallback callback, void* data) {
    Close();
    g_token_selector.shown = true;
    g_token_selector.title.Assign(title ? title : "");
    CopyTexts(tokens, &g_token_selector.tokens);
    CopyTexts(preselected, &g_token_selector.preselected);
    g_token_selector.callback = callback;
    g_token_selector.callback_data = data;
}

const ScreenEditorTokenSelectorRequest& ScreenEditorTokenSelector::GetRequest() { return g_token_selector; }

void ScreenEditorTokenSelector::Close() {
    g_token_selector.shown = false;
    g_token_selector.receiver = nullptr;
    g_token_selector.reply_key.Assign("");
    g_token_selector.tokens.Clear();
    g_token_selector.preselected.Clear();
    g_token_selector.callback = nullptr;
    g_token_selector.callback_data = nullptr;
}

void ScreenKeyValuePicker::Show(const char* title, Screen* receiver, const char* reply_key,
                                const KeyValueStore* store) {
    g_key_value_picker.shown = true;
    g_key_value_picker.title.Assign(title ? title : "");
    g_key_value_picker.receiver = receiver ? receiver : ScreenManager::Instance().GetScreenFromTop(0);
    g_key_value_picker.reply_key.Assign(reply_key ? reply_key : "");
    g_key_value_picker.store = store;
}

const ScreenKeyValuePickerRequest& ScreenKeyValuePicker::GetRequest() { return g_key_value_picker; }

bool ScreenKeyValuePicker::Choose(const char* key) {
    if (!g_key_value_picker.shown) return false;
    const KeyValue* chosen = g_key_value_picker.store ? g_key_value_picker.store->FindKeyValue(key) : nullptr;
    Screen* receiver = g_key_value_picker.receiver;
    const String reply_key = g_key_value_picker.reply_key;
    Close();
    if (!chosen || !receiver || reply_key.IsEmpty()) return false;
    const String text = chosen->ToString();
    ScreenManager::Instance().SendScreenMessage(receiver, reply_key.c_str(), text.c_str());
    return true;
}

void ScreenKeyValuePicker::Close() {
    g_key_value_picker.shown = false;
    g_key_value_picker.receiver = nullptr;
    g_key_value_picker.store = nullptr;
}
