// The bench's steps for the value selector, the tag selector and the key-value picker: each
// opens its screen for a recording caller, as an editor would, and a log step reads back the
// answers the caller got and the tag set it handed over.
//   sel2-value [PRESELECTED]  the value selector on "BOX,CYLINDER,SPHERE,MESH,CAPSULE" with
//                             select-none and three descriptions, reply key "Kind"
//   sel2-tags                 the tag selector on a set holding "RunMetal" (the tags "RunFire",
//                             "run_ice" and "RunMetal" registered first), reply key "Tags"
//   sel2-kv                   the key-value picker on a store of three values, reply key
//                             "SelectedValue"
//   sel2-log LABEL            "Editor host [LABEL] reply: KEY=VALUE" per answer since the last
//                             log, in order, then "... tags: TEXT" with the set's text form
//                             ("(none)" when empty)
#include <string>
#include <vector>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"
#include "engine/data/tags.h"
#include "framework/editor/screen_editor_tag_selector.h"
#include "framework/editor/screen_editor_value_selector.h"
#include "framework/editor/screen_key_value_picker.h"
#include "framework/screens/screen.h"
#include "tests/support/editor_bench_verbs.h"

namespace {

// The caller the steps open the screens for; never stacked, it only hears the answers.
class SelectorCaller : public Screen {
public:
    SelectorCaller() { SetName("SelectorCaller"); }
    void OnScreenMessage(const char* key, const char* value) override {
        replies.push_back(std::string(key ? key : "") + "=" + (value ? value : ""));
    }
    std::vector<std::string> replies;
    Tags tags;
    KeyValueStore store;
};

SelectorCaller& Caller() {
    static SelectorCaller* caller = new SelectorCaller();
    return *caller;
}

Array<String> Texts(std::initializer_list<const char*> texts) {
    Array<String> out;
    for (const char* text : texts) out.Add(String(text));
    return out;
}

std::string OpenValues(const char* rest) {
    ScreenEditorValueSelector::Show("Select Collider Kind", &Caller(), "Kind",
                                    Texts({"BOX", "CYLINDER", "SPHERE", "MESH", "CAPSULE"}),
                                    rest && *rest ? rest : nullptr, true, Texts({"a box", "a cylinder", "a sphere"}));
    return "";
}

std::string OpenTags(const char*) {
    for (const char* name : {"RunFire", "run_ice", "RunMetal"}) TagRegistry::GetTagById(name);
    SelectorCaller& caller = Caller();
    caller.tags.Clear();
    caller.tags.AddTag("RunMetal");
    ScreenEditorTagSelector::Show("Select Tags", &caller, "Tags", &caller.tags);
    return "";
}

std::string OpenStore(const char*) {
    SelectorCaller& caller = Caller();
    caller.store.Clear();
    caller.store.SetKeyValueString("weapon", "SWORD");
    caller.store.SetKeyValueInteger("count", 3);
    caller.store.SetKeyValueString("50%_off", "sale");
    ScreenKeyValuePicker::Show("Select Value For item", &caller, "SelectedValue", &caller.store);
    return "";
}

std::string Log(const char* rest) {
    const char* label = rest && *rest ? rest : "selectors";
    SelectorCaller& caller = Caller();
    for (const std::string& reply : caller.replies) BenchLog("Editor host [%s] reply: %s", label, reply.c_str());
    caller.replies.clear();
    const String text = caller.tags.ToString();
    BenchLog("Editor host [%s] tags: %s", label, text.text ? text.text : "(none)");
    return "";
}

BenchVerbRegistration value_step("sel2-value", OpenValues);
BenchVerbRegistration tags_step("sel2-tags", OpenTags);
BenchVerbRegistration store_step("sel2-kv", OpenStore);
BenchVerbRegistration log_step("sel2-log", Log);

}  // namespace
