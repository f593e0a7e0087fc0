// The scripting-API help: the entries collected from the script registries, the filtered list,
// the description of the selected entry and the answers.
#include "framework/editor/screen_code_help.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const float kTransitionSpeed = 4.0f;
const int32_t kKeyEnter = 13;
const int32_t kKeyEscape = 27;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}

const char* Text(const char* text) { return text ? text : ""; }

void DebugPrint(const char* format, const char* a, const char* b) {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint(format, a, b);
}

}  // namespace

String DescribeScriptFunction(const ScriptFunctionRecord* function) {
    if (!function) return String();
    return String::Format("|#11ff11|%s %s(%s)|#ffffff|\n%s", Text(function->returnType), function->name.c_str(),
                          Text(function->parameters), Text(function->help));
}

String DescribeScriptConstant(const ScriptConstantRecord* constant) {
    if (!constant) return String();
    // The registry keeps integer constants only, shown as their number.
    return String::Format("|#11ff11|%s = %lld|#ffffff|\n%s", constant->name.c_str(),
                          static_cast<long long>(constant->value), Text(constant->help));
}

ScreenCodeHelp::ScreenCodeHelp() { SetName(kName); }

ScreenCodeHelp* ScreenCodeHelp::Find() { return dynamic_cast<ScreenCodeHelp*>(Screen::FindScreen(kName)); }

void ScreenCodeHelp::Show(const char* filter_text, float x, float y, Screen* receiver, const char* reply_key) {
    (void)x, (void)y;
    ScreenCodeHelp* help = Find();
    if (!help || help->disabled || !help->ui_set) return;
    ScreenManager& manager = Screens();
    if (manager.IsScreenInStack(help)) return;
    help->reply_key = reply_key ? reply_key : "";
    help->receiver = receiver ? receiver : manager.GetScreenFromTop(0);
    help->filter.Set(filter_text ? filter_text : "", help->GetComp<UICompEditbox>("Filter"));
    manager.SetCompVisible(help->GetComp("SelectNone"), true);
    help->RebuildList();
    manager.PushScreen(help, 0);
}

bool ScreenCodeHelp::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

void ScreenCodeHelp::CollectEntries() {
    names.Clear();
    descriptions.Clear();
    const SquirrelManager& scripts = SquirrelManager::Instance();
    for (int i = 0; i < scripts.GetFunctionCount(); i++) {
        const ScriptFunctionRecord* function = scripts.GetFunction(i);
        if (!function) continue;
        names.Add(function->name);
        descriptions.Add(DescribeScriptFunction(function));
    }
    for (int i = 0; i < scripts.GetConstantCount(); i++) {
        const ScriptConstantRecord* constant = scripts.GetConstant(i);
        if (!constant) continue;
        names.Add(constant->name);
        descriptions.Add(DescribeScriptConstant(constant));
    }
}

void ScreenCodeHelp::RebuildList() {
    UICompListbox* list = GetComp<UICompListbox>("Values");
    if (!list) return;
    list->RemoveAllLines();
    for (int i = 0; i < names.Count(); i++) {
        if (!filter.Matches(names[i].c_str())) continue;
        const int line = list->AddLine(nullptr, "%s", names[i].c_str());
        list->SetLineId(line, String::Format("%d", i).c_str());
    }
    list->ClearSelection();
    list->ScrollToLine(0);
}

void ScreenCodeHelp::OnEnter() {
    CollectEntries();
    RebuildList();
    Screens().SetKeyboardFocusComp(GetComp("Filter"));
}

void ScreenCodeHelp::OnUpdate(float) {
    ScreenManager& manager = Screens();
    if (filter.UpdateFromEditbox(GetComp<UICompEditbox>("Filter"))) RebuildList();
    // The selection is read only while no transition runs.
    const bool settled = fully_shown || !active;
    const UICompListbox* list = GetComp<UICompListbox>("Values");
    if (settled && list && list->GetSelectedLine()) {
        const char* id = list->GetSelectedLineId();
        shown_entry = id && *id ? atoi(id) : -1;
    }
    const bool known = shown_entry >= 0 && shown_entry < descriptions.Count();
    manager.SetCompText(GetComp("ValueDescription"), "%s", known ? descriptions[shown_entry].c_str() : "");
}

void ScreenCodeHelp::SelectAndClose() {
    const UICompListbox* list = GetComp<UICompListbox>("Values");
    const UICompListbox::Line* line = list ? list->GetSelectedLine() : nullptr;
    if (line && receiver) Screens().SendScreenMessage(receiver, reply_key.c_str(), line->text.c_str());
    Screens().PopScreen(this);
}

bool ScreenCodeHelp::OnClick(UIComp* comp) {
    ScreenManager& manager = Screens();
    if (Named(comp, "Select")) {
        SelectAndClose();
    } else if (Named(comp, "SelectNone")) {
        if (receiver) {
            DebugPrint("Sending selection message NONE to screen %s: %s = null\n", receiver->GetName(),
                       reply_key.c_str());
            manager.SendScreenMessage(receiver, reply_key.c_str(), nullptr);
        }
        manager.PopScreen(this);
    } else if (Named(comp, "Cancel") || Named(comp, "fader")) {
        if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Canceling selection...\n");
        shown_entry = -1;
        manager.PopScreen(this);
    } else {
        return false;
    }
    return true;
}

bool ScreenCodeHelp::OnDoubleClick(UIComp* comp) {
    if (!Named(comp, "Values")) return false;
    SelectAndClose();
    return true;
}

bool ScreenCodeHelp::OnEvent(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN) return false;
    ScreenManager& manager = Screens();
    // Typing always extends the filter.
    manager.SetKeyboardFocusComp(GetComp("Filter"));
    const int32_t key = event->key.key;
    if (key == kKeyEnter) {
        SelectAndClose();
    } else if (key == kKeyEscape) {
        manager.PopScreen(this);
    } else {
        PassKeyToEditorList(GetComp<UICompListbox>("Values"), key);
    }
    return true;
}
