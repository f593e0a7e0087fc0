// The command-word selector: the list of registered words and its filter, the answer written
// into the caller's command and sent to the receiver, and the parameters opened in the key-value
// store editor.
#include "framework/editor/screen_editor_command_word_selector.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/service_messages.h"
#include "engine/data/command_words.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "framework/editor/editor_entry_points.h"
#include "framework/editor/editor_list_filter.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const int kKeyEnter = 13;
const int kKeyEscape = 27;
const float kTransitionSpeed = 4.0f;
const float kPanelFadeSpeed = 4.0f;
const float kPi = 3.14159265358979f;

ScreenEditorCommandWordSelectorRequest g_request;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
bool Named(const UIComp* comp, const char* name) { return comp && Is(comp->name.text, name); }

void DebugPrint(const char* format, const char* a, const char* b, const char* c) {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint(format, a, b, c);
}

// The filter gets the keyboard focus and takes typed text: a focus kept from the screen's entry
// may have stopped editing since.
void FocusFilter(UIComp* field) {
    if (!field) return;
    ScreenManager& screens = ScreenManager::Instance();
    screens.SetKeyboardFocusComp(field);
    if (!field->IsCapturingInput()) field->OnSelected(&screens.pointers[0]);
}

}  // namespace

ScreenEditorCommandWordSelector::ScreenEditorCommandWordSelector() { SetName(kName); }

ScreenEditorCommandWordSelector::~ScreenEditorCommandWordSelector() = default;

ScreenEditorCommandWordSelector* ScreenEditorCommandWordSelector::Get() {
    return dynamic_cast<ScreenEditorCommandWordSelector*>(Screen::FindScreen(kName));
}

void ScreenEditorCommandWordSelector::Show(const char* title, Screen* receiver, const char* reply_key, Command* command,
                                           bool key_values_shown) {
    ScreenManager& screens = Screens();
    ScreenEditorCommandWordSelector* selector = Get();
    if (selector && screens.IsScreenInStack(selector)) {
        // One instance serves every caller: a second opening while it is up (from the key-value
        // store editor it opened, say) would take over the first caller's command and answer.
        SERVICE_LOG(1, "Command word selector is already open; not showing '%s'.", title ? title : "");
        return;
    }
    if (!receiver) receiver = screens.GetScreenFromTop(0);
    g_request.shown = true;
    g_request.title.Assign(title ? title : "");
    g_request.receiver = receiver;
    g_request.reply_key.Assign(reply_key ? reply_key : "");
    g_request.command = command;
    g_request.key_values_shown = key_values_shown;

    if (!selector) return;
    screens.SetCompText(selector->GetComp("Title"), "%s", title ? title : "");
    selector->names.Clear();
    const int count = GetCommandWordCount();
    for (int id = 0; id < count; id++) {
        const char* name = GetCommandWordName(static_cast<uint16_t>(id));
        selector->names.Add(String(name ? name : ""));
    }
    selector->reply_key.Assign(reply_key ? reply_key : "");
    selector->receiver = receiver;
    selector->target = command;
    selector->key_values_shown = key_values_shown;
    const char* current = command ? GetCommandWordName(command->command_word) : nullptr;
    selector->current_selection.Assign(current ? current : "");
    selector->RefillList();
    screens.PushScreen(selector, 0);
    screens.SetCompVisible(selector->GetComp("KeyValues"), key_values_shown);
}

const ScreenEditorCommandWordSelectorRequest& ScreenEditorCommandWordSelector::GetRequest() { return g_request; }

void ScreenEditorCommandWordSelector::Close() {
    g_request = ScreenEditorCommandWordSelectorRequest();
    ScreenEditorCommandWordSelector* selector = Get();
    if (selector && Screens().IsScreenInStack(selector)) Screens().PopScreen(selector, true);
}

bool ScreenEditorCommandWordSelector::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    target = nullptr;
    return true;
}

void ScreenEditorCommandWordSelector::OnEnter() {
    ScreenManager& screens = Screens();
    filter = String();
    UIComp* field = GetComp("Filter");
    screens.SetCompText(field, "%s", "");
    RefillList();
    if (field) screens.SetKeyboardFocusComp(field);
}

void ScreenEditorCommandWordSelector::OnUpdate(float dt) {
    (void)dt;
    ScreenManager& screens = Screens();
    const Screen* top = screens.GetScreenFromTop(0);
    const char* top_name = top ? top->GetName() : "";
    const bool on_top = top == this || Is(top_name, "EditorValueSelector") || Is(top_name, "FilePicker");
    UIComp* panel = GetComp("panel");
    screens.FadeCompVisible(panel, on_top);
    screens.FadeCompVisible(GetComp("fader"), on_top);
    if (panel) {
        panel->visibility_animation_time_multiplier = kPanelFadeSpeed;
        const float v = panel->visibility_value;
        panel->position_offset_y = (1.0f - cosf((1.0f - v) * kPi / 2.0f)) * 0.5f;
    }

    if (UpdateEditorListFilterText(GetComp("Filter"), &filter)) RefillList();
    RefreshDetails();
}

void ScreenEditorCommandWordSelector::OnLeave() {
    target = nullptr;
    g_request.shown = false;
}

void ScreenEditorCommandWordSelector::OnBecomingTop() { ShowParameterCount(); }

bool ScreenEditorCommandWordSelector::OnClick(UIComp* comp) {
    if (Named(comp, "Select") || Named(comp, "fader")) {
        // The backdrop accepts like "Select".
        SendSelection();
        Leave();
    } else if (Named(comp, "KeyValues")) {
        EditKeyValues();
    } else if (Named(comp, "Cancel")) {
        if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Canceling selection...\n");
        Leave();
    }
    return true;
}

bool ScreenEditorCommandWordSelector::OnDoubleClick(UIComp* comp) {
    if (!Named(comp, "Values")) return false;
    SendSelection();
    Leave();
    return true;
}

bool ScreenEditorCommandWordSelector::OnEvent(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN) return true;
    FocusFilter(GetComp("Filter"));
    const int32_t key = event->key.key;
    if (key == kKeyEscape) {
        Leave();
    } else if (key == kKeyEnter) {
        SendSelection();
        Leave();
    } else if (UICompListbox* list = GetComp<UICompListbox>("Values")) {
        list->OnKeyDown(key);
    }
    return true;
}

bool ScreenEditorCommandWordSelector::MatchesFilter(const char* name) const {
    if (filter.IsEmpty()) return true;
    String lowered(name ? name : "");
    for (int i = 0; i < lowered.Length(); i++) {
        char& c = lowered.text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return strstr(lowered.c_str() ? lowered.c_str() : "", filter.c_str()) != nullptr;
}

void ScreenEditorCommandWordSelector::RefillList() {
    UICompListbox* list = GetComp<UICompListbox>("Values");
    if (!list) return;
    list->RemoveAllLines();
    for (int i = 0; i < names.Count(); i++) {
        if (MatchesFilter(names[i].c_str())) list->AddLine(nullptr, "%s", names[i].c_str() ? names[i].c_str() : "");
    }
    list->SelectLineById(current_selection.c_str() ? current_selection.c_str() : "");
    list->ScrollToLine(list->GetSelectedIndex());
    ShowParameterCount();
    RefreshDetails();
}

uint16_t ScreenEditorCommandWordSelector::GetSelectedCommandWord() const {
    const UICompListbox* list = GetComp<UICompListbox>("Values");
    const char* id = list ? list->GetSelectedLineId() : nullptr;
    return GetCommandWordId(id && id[0] ? id : "null");
}

void ScreenEditorCommandWordSelector::RefreshDetails() {
    ScreenManager& screens = Screens();
    const CommandWord* word = GetCommandWord(GetSelectedCommandWord());
    screens.SetCompText(GetComp("CommandWord"), "%s", word && word->name.c_str() ? word->name.c_str() : "");
    screens.SetCompText(GetComp("HelpText"), "%s", word && word->help.c_str() ? word->help.c_str() : "");
}

void ScreenEditorCommandWordSelector::SendSelection() {
    const UICompListbox* list = GetComp<UICompListbox>("Values");
    if (!list) return;
    const UICompListbox::Line* line = list->GetSelectedLine();
    if (!line || !receiver) {
        if (dr && dr->DR_DebugPrint) {
            dr->DR_DebugPrint("Failed sending selection message for line %x...\n",
                              static_cast<unsigned>(reinterpret_cast<uintptr_t>(line)));
        }
        return;
    }
    const String name = line->id;
    if (target) {
        target->command_word = GetCommandWordId(name.c_str());
        current_selection = name;
    }
    DebugPrint("Sending selection message to screen %s: %s = %s\n", receiver->GetName(), reply_key.c_str(),
               name.c_str());
    Screens().SendScreenMessage(receiver, reply_key.c_str(), name.c_str());
}

void ScreenEditorCommandWordSelector::EditKeyValues() {
    // Without a command whose parameters the caller lets us edit there is nothing to open.
    KeyValueStore* parameters = EditedParameters();
    if (!parameters) return;
    const UICompListbox* list = GetComp<UICompListbox>("Values");
    const UICompListbox::Line* line = list ? list->GetSelectedLine() : nullptr;
    if (line) {
        target->command_word = GetCommandWordId(line->id.c_str());
        current_selection = line->id;
    }

    const CommandWord* word = GetCommandWord(GetSelectedCommandWord());
    String header = String::Format("%s: ", word && word->name.c_str() ? word->name.c_str() : "");
    if (word && !word->help.IsEmpty()) header.AppendFormat("%s", word->help.c_str());

    const KeyValueStore* declared = word ? word->parameters : nullptr;
    for (int i = 0; declared && i < declared->GetCount(); i++) {
        const KeyValue* value = declared->GetKeyValueAt(i);
        if (value && !parameters->FindKeyValue(value->GetName())) parameters->AddKeyValue(value->Clone());
    }
    // The registry keeps whether the word's help text holds "{all_key_values}" (its shown help
    // has the braces turned into colour marks).
    const bool all_key_values = word && !word->declared_only;
    if (!all_key_values) {
        for (int i = parameters->GetCount() - 1; i >= 0; i--) {
            const KeyValue* value = parameters->GetKeyValueAt(i);
            if (!value || !declared || !declared->FindKeyValue(value->GetName())) parameters->RemoveKeyValueAt(i);
        }
    }
    editor_entry_points::OpenKeyValueStoreEditor(parameters, header.c_str(), nullptr, true, true);
}

KeyValueStore* ScreenEditorCommandWordSelector::EditedParameters() const {
    return target && key_values_shown ? target->parameters : nullptr;
}

void ScreenEditorCommandWordSelector::ShowParameterCount() {
    const KeyValueStore* parameters = EditedParameters();
    if (parameters) Screens().SetCompText(GetComp("KeyValues"), "Edit key values... (%d)", parameters->GetCount());
}

void ScreenEditorCommandWordSelector::Leave() { Screens().PopScreen(this, true); }
