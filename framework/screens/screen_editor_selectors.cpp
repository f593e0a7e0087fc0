// The editor selectors' kept requests.
#include "framework/screens/screen_editor_selectors.h"

#include "framework/screens/screen_manager.h"

namespace {

ScreenEditorValueSelectorRequest g_value_selector;
ScreenEditorTagSelectorRequest g_tag_selector;
ScreenEditorCommandWordSelectorRequest g_command_word_selector;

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
}

const ScreenEditorValueSelectorRequest& ScreenEditorValueSelector::GetRequest() { return g_value_selector; }

void ScreenEditorValueSelector::Close() {
    g_value_selector.shown = false;
    g_value_selector.receiver = nullptr;
    g_value_selector.values.Clear();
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
