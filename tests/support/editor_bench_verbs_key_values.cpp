// The key-value store editor's steps on the editor bench:
//   kv-open SOURCE [keys=0|1] [values=0|1] [usage=TEXT]
//                           opens the editor as its openers do, on a store: "file:PATH" (the
//                           first node of the array "store" of that res file, read into a store
//                           kept for the run; the same file again opens that store as it is now),
//                           "object:ID" (the stage object's own store) or
//                           "stage" (the active stage's store); keys and values allowed unless
//                           given as 0
//   kv-log LABEL            the edited store of the top editor level, one line per value in
//                           order ("kv: KEY|TYPE|FLAGS|TEXT", then the key-name suggestions
//                           of its key editbox), its count, the keyboard focus, the rows with a
//                           Pick button ("kv picks: 0,2"), and what the value selector,
//                           token selector and key-value picker were asked
//   kv-choose KEY           the open key-value picker chooses the value of that key
//   kv-select TEXT          the open value selector closes and the editor gets that text as
//                           its answer
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>

#include "engine/data/data_manager.h"
#include "engine/data/key_value_store.h"
#include "framework/editor/editor_entry_points.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_editbox.h"
#include "tests/support/editor_bench_verbs.h"

namespace {

// The store read from a file, kept for the run so that the editor may edit it, and its file.
std::unique_ptr<KeyValueStore>& FileStore() {
    static std::unique_ptr<KeyValueStore> store;
    return store;
}
std::string& FileStorePath() {
    static std::string path;
    return path;
}

// The value of "name=" in the step's words, or the fallback.
std::string Option(const char* rest, const char* name, const char* fallback) {
    const std::string key = std::string(" ") + name + "=";
    const std::string text = std::string(" ") + rest;
    const size_t at = text.find(key);
    if (at == std::string::npos) return fallback;
    const size_t start = at + key.size();
    const size_t end = text.find(' ', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The key-value editor level nearest the top of the screen stack.
ScreenKeyValueStoreEditor* TopEditor() {
    const Array<Screen*>& stack = ScreenManager::Instance().screen_stack;
    for (int i = stack.Count() - 1; i >= 0; i--) {
        if (strncmp(stack[i]->GetName(), "KeyValueStoreEditor", strlen("KeyValueStoreEditor")) == 0) {
            return static_cast<ScreenKeyValueStoreEditor*>(stack[i]);
        }
    }
    return nullptr;
}

std::string Joined(const Array<String>& texts) {
    std::string joined;
    for (const String& text : texts) joined += std::string(joined.empty() ? "" : ",") + text.c_str();
    return joined;
}

std::string Open(const char* rest) {
    char source[256] = "";
    if (sscanf(rest, "%255s", source) != 1) return "it needs a store: file:PATH, object:ID or stage";
    const bool keys = Option(rest, "keys", "1") != "0";
    const bool values = Option(rest, "values", "1") != "0";
    Screen* opened = nullptr;
    if (strncmp(source, "file:", 5) == 0 && FileStore() && FileStorePath() == source + 5) {
        // The same file again: the store as the earlier visits left it.
        opened = editor_entry_points::OpenKeyValueStoreEditor(FileStore().get(), "A store read from a file.", "", keys,
                                                              values);
    } else if (strncmp(source, "file:", 5) == 0) {
        const DMArray* array = DataManager::GetProgramInstance().GetArray(source + 5, "store");
        const DMNode* node = array ? array->GetNodeAt(0) : nullptr;
        if (!node) return "the file has no array \"store\" with a node";
        FileStore() = std::make_unique<KeyValueStore>();
        FileStore()->ReadFromNode(node);
        FileStorePath() = source + 5;
        opened = editor_entry_points::OpenKeyValueStoreEditor(FileStore().get(), "A store read from a file.", "", keys,
                                                              values);
    } else if (strncmp(source, "object:", 7) == 0) {
        StageObject* object = BenchFindStageObject(source + 7);
        if (!object) return "no stage object has that id";
        opened = editor_entry_points::OpenStageObjectKeyValueEditor(object, "", "", keys, values);
    } else if (strcmp(source, "stage") == 0) {
        Stage* stage = Stage::GetActive();
        if (!stage) return "there is no stage";
        opened = editor_entry_points::OpenKeyValueStoreEditor(&stage->key_values, "", "", keys, values);
    } else {
        return "unknown store source";
    }
    if (!opened) return "no editor level is free";
    const std::string usage = Option(rest, "usage", "");
    if (!usage.empty()) ScreenManager::Instance().SendScreenMessage(opened, "Usage", usage.c_str());
    return "";
}

std::string Log(const char* rest) {
    char label[64] = "";
    if (sscanf(rest, "%63s", label) != 1) return "it needs a label";
    const ScreenKeyValueStoreEditor* editor = TopEditor();
    if (!editor || !editor->store) return "no key-value editor is open";
    const KeyValueStore* store = editor->store;
    BenchLog("Editor host [%s] kv level: %s", label, editor->GetName());
    BenchLog("Editor host [%s] kv count: %d", label, store->GetCount());
    const UIComp* focus = ScreenManager::Instance().pointers[0].focus;
    const UICompEditbox* box =
        focus && focus->type == UICOMP_EDITBOX ? static_cast<const UICompEditbox*>(focus) : nullptr;
    BenchLog("Editor host [%s] kv focus: %s%s%s", label, focus ? focus->name.c_str() : "(none)",
             box && box->editing ? " typing" : "", box && box->select_all ? " selected" : "");
    for (int i = 0; i < store->GetCount(); i++) {
        const KeyValue* value = store->GetKeyValueAt(i);
        const String text = value->ToString();
        BenchLog("Editor host [%s] kv: %s|%s|%s|%s", label, value->GetName() ? value->GetName() : "",
                 value->GetTypeName(), KeyValue::GetFlagsString(value->flags).c_str(),
                 BenchOneLine(text.text ? text.text : "(absent)").c_str());
        const UICompEditbox* key_box = editor->GetComp<UICompEditbox>(String::Format("value_%d_id", i).c_str());
        BenchLog("Editor host [%s] kv suggestions %d: %s", label, i,
                 key_box ? Joined(key_box->completion_list).c_str() : "(none)");
    }
    std::string picks;
    for (int i = 0; i < store->GetCount(); i++) {
        if (editor->GetComp(String::Format("value_%d_template_pick", i).c_str())) {
            picks += std::string(picks.empty() ? "" : ",") + std::to_string(i);
        }
    }
    BenchLog("Editor host [%s] kv picks: %s", label, picks.c_str());
    const ScreenEditorValueSelectorRequest& values = ScreenEditorValueSelector::GetRequest();
    BenchLog("Editor host [%s] value selector: %d|%s|%s|%s", label, values.shown ? 1 : 0, values.title.c_str(),
             values.reply_key.c_str(), Joined(values.values).c_str());
    const ScreenEditorTokenSelectorRequest& tokens = ScreenEditorTokenSelector::GetRequest();
    BenchLog("Editor host [%s] token selector: %d|%s|%s|%s|%s", label, tokens.shown ? 1 : 0, tokens.title.c_str(),
             tokens.reply_key.c_str(), Joined(tokens.tokens).c_str(), Joined(tokens.preselected).c_str());
    const ScreenKeyValuePickerRequest& picker = ScreenKeyValuePicker::GetRequest();
    std::string listed;
    for (int i = 0; picker.store && i < picker.store->GetCount(); i++) {
        const KeyValue* value = picker.store->GetKeyValueAt(i);
        const String text = value->ToString();
        listed += std::string(listed.empty() ? "" : ",") + value->GetName() + "=" + text.c_str();
    }
    BenchLog("Editor host [%s] key-value picker: %d|%s|%s|%s", label, picker.shown ? 1 : 0, picker.title.c_str(),
             picker.reply_key.c_str(), listed.c_str());
    return "";
}

std::string Choose(const char* rest) {
    if (!ScreenKeyValuePicker::GetRequest().shown) return "the key-value picker was not asked";
    if (!ScreenKeyValuePicker::Choose(rest)) return "the picker's store has no such key";
    return "";
}

std::string Select(const char* rest) {
    const ScreenEditorValueSelectorRequest& request = ScreenEditorValueSelector::GetRequest();
    if (!request.shown || !request.receiver) return "the value selector was not asked";
    Screen* receiver = request.receiver;
    const String reply_key = request.reply_key;
    ScreenEditorValueSelector::Close();
    ScreenManager::Instance().SendScreenMessage(receiver, reply_key.c_str(), rest);
    return "";
}

BenchVerbRegistration open_step("kv-open", Open);
BenchVerbRegistration log_step("kv-log", Log);
BenchVerbRegistration choose_step("kv-choose", Choose);
BenchVerbRegistration select_step("kv-select", Select);

}  // namespace
