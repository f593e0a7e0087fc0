// The token selector: the check boxes it makes from the template, the filter, the chosen
// tokens kept in the order they were ticked and the answer to a screen, a callback or both.
#include "framework/editor/screen_editor_token_selector.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/service_messages.h"
#include "framework/editor/editor_check_box_look.h"
#include "framework/editor/editor_list_filter.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_set.h"

namespace {

const int kKeyEscape = 27;
const int kKeyArrowDown = 40;
const float kTransitionSpeed = 4.0f;
const char* const kCheckboxTemplate = "EditorCheckbox";

ScreenEditorTokenSelectorRequest g_request;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
bool Named(const UIComp* comp, const char* name) { return comp && Is(comp->name.text, name); }
const char* Text(const String& text) { return text.c_str() ? text.c_str() : ""; }

void Copy(const Array<String>& from, Array<String>* to) {
    to->Clear();
    for (const String& text : from) to->Add(text);
}

String BoxName(const String& token) {
    return String::Format("%s%s", ScreenEditorTokenSelector::kTokenPrefix, Text(token));
}

// One instance serves every caller: a second opening while it is up would take over the first
// caller's tokens and answer.
bool AlreadyOpen(const char* title) {
    const Screen* selector = Screen::FindScreen(ScreenEditorTokenSelector::kName);
    if (!selector || !Screens().IsScreenInStack(selector)) return false;
    SERVICE_LOG(1, "Token selector is already open; not showing '%s'.", title ? title : "");
    return true;
}

// The template check box the token boxes inherit, or null.
UIComp* CheckboxTemplate() {
    UIComp* found = Screens().GetTemplate(kCheckboxTemplate);
    return found && found->type == UICOMP_CHECKBOX ? found : nullptr;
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

ScreenEditorTokenSelector::ScreenEditorTokenSelector() { SetName(kName); }

ScreenEditorTokenSelector::~ScreenEditorTokenSelector() = default;

ScreenEditorTokenSelector* ScreenEditorTokenSelector::Get() {
    return dynamic_cast<ScreenEditorTokenSelector*>(Screen::FindScreen(kName));
}

void ScreenEditorTokenSelector::Show(const char* title, Screen* receiver, const char* reply_key,
                                     const Array<String>& tokens, const Array<String>& preselected) {
    if (AlreadyOpen(title)) return;
    if (!receiver) receiver = Screens().GetScreenFromTop(0);
    g_request = ScreenEditorTokenSelectorRequest();
    g_request.shown = true;
    g_request.title.Assign(title ? title : "");
    g_request.receiver = receiver;
    g_request.reply_key.Assign(reply_key ? reply_key : "");
    Copy(tokens, &g_request.tokens);
    Copy(preselected, &g_request.preselected);
    if (ScreenEditorTokenSelector* selector = Get()) {
        selector->Fill(title, receiver, reply_key, tokens, preselected, nullptr, nullptr);
    }
}

void ScreenEditorTokenSelector::ShowWithCallback(const char* title, const Array<String>& tokens,
                                                 const Array<String>& preselected,
                                                 ScreenEditorTokenSelectorCallback callback, void* data) {
    if (AlreadyOpen(title)) return;
    g_request = ScreenEditorTokenSelectorRequest();
    g_request.shown = true;
    g_request.title.Assign(title ? title : "");
    Copy(tokens, &g_request.tokens);
    Copy(preselected, &g_request.preselected);
    g_request.callback = callback;
    g_request.callback_data = data;
    if (ScreenEditorTokenSelector* selector = Get()) {
        selector->Fill(title, nullptr, "", tokens, preselected, callback, data);
    }
}

void ScreenEditorTokenSelector::Fill(const char* title, Screen* to, const char* key, const Array<String>& all,
                                     const Array<String>& chosen, ScreenEditorTokenSelectorCallback to_call,
                                     void* data) {
    ScreenManager& screens = Screens();
    callback = to_call;
    context = data;
    screens.SetCompText(GetComp("Title"), "%s", title ? title : "");
    Copy(all, &tokens);
    Copy(chosen, &selected);
    reply_key.Assign(key ? key : "");
    receiver = to;
    BuildTokenCheckboxes();
    RefreshTokens();
    screens.PushScreen(this, 0);
}

const ScreenEditorTokenSelectorRequest& ScreenEditorTokenSelector::GetRequest() { return g_request; }

void ScreenEditorTokenSelector::Close() {
    g_request = ScreenEditorTokenSelectorRequest();
    ScreenEditorTokenSelector* selector = Get();
    if (selector && Screens().IsScreenInStack(selector)) Screens().PopScreen(selector, true);
}

bool ScreenEditorTokenSelector::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

void ScreenEditorTokenSelector::OnEnter() {
    ScreenManager& screens = Screens();
    filter = String();
    UIComp* field = GetComp("Filter");
    screens.SetCompText(field, "%s", "");
    RefreshTokens();
    if (field) screens.SetKeyboardFocusComp(field);
}

void ScreenEditorTokenSelector::OnUpdate(float dt) {
    (void)dt;
    UIComp* field = GetComp("Filter");
    if (!field) return;
    if (UpdateEditorListFilterText(field, &filter)) RefreshTokens();
}

void ScreenEditorTokenSelector::OnLeave() { g_request.shown = false; }

bool ScreenEditorTokenSelector::OnClick(UIComp* comp) {
    const char* name = comp ? comp->name.text : nullptr;
    const size_t prefix = strlen(kTokenPrefix);
    if (name && strncmp(name, kTokenPrefix, prefix) == 0) {
        // The box flips its own tick; the chosen list follows it.
        const char* token = name + prefix;
        const int at = FindSelected(token);
        if (at >= 0) {
            selected.RemoveAt(at);
        } else {
            selected.Add(String(token));
        }
    } else if (Named(comp, "Select") || Named(comp, "fader")) {
        // The backdrop accepts like "Select".
        SendSelection();
        Leave();
    } else if (Named(comp, "SelectAll")) {
        Array<String> chosen;
        for (const String& token : tokens) {
            if (MatchesFilter(Text(token)) || FindSelected(Text(token)) >= 0) chosen.Add(token);
        }
        Copy(chosen, &selected);
        RefreshTokens();
    } else if (Named(comp, "SelectNone")) {
        for (const String& token : tokens) {
            if (!MatchesFilter(Text(token))) continue;
            const int at = FindSelected(Text(token));
            if (at >= 0) selected.RemoveAt(at);
        }
        RefreshTokens();
    } else if (Named(comp, "Cancel")) {
        if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Canceling selection...\n");
        Leave();
    }
    return true;
}

bool ScreenEditorTokenSelector::OnEvent(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN) return true;
    ScreenManager& screens = Screens();
    const int32_t key = event->key.key;
    if (key == kKeyEscape) {
        Leave();
    } else if (key == kKeyArrowDown) {
        if (first_token_box) screens.SetKeyboardFocusComp(first_token_box);
    } else {
        FocusFilter(GetComp("Filter"));
    }
    return true;
}

String ScreenEditorTokenSelector::GetSelectionText() const {
    String text;
    for (const String& token : selected) text.AppendFormat("%s,", Text(token));
    if (text.IsEmpty()) return String("");
    return text.Substring(0, text.Length() - 1);
}

void ScreenEditorTokenSelector::SendSelection() {
    const String text = GetSelectionText();
    if (receiver) {
        if (dr && dr->DR_DebugPrint) {
            dr->DR_DebugPrint("Sending selection message to screen %s: %s = %s\n", receiver->GetName(), Text(reply_key),
                              Text(text));
        }
        Screens().SendScreenMessage(receiver, Text(reply_key), Text(text));
    }
    if (callback) callback(Text(text), context);
}

void ScreenEditorTokenSelector::BuildTokenCheckboxes() {
    if (ui_set) ui_set->RemoveAllTemporaryComponents();
    first_token_box = nullptr;
    UIComp* aligner = GetComp("aligner_values");
    UIComp* checkbox_template = CheckboxTemplate();
    if (!aligner || !checkbox_template) return;

    ScreenManager& screens = Screens();
    // Making a component focuses it and picks it in the designer; neither is wanted here.
    UIComp* const focus = screens.pointers[0].focus;
    UIComp* const designer_selected = screens.designer_selected;
    for (const String& token : tokens) {
        UIComp* comp = screens.CreateComponent(UICOMP_CHECKBOX, 0.0f, 0.0f, this);
        if (!comp) break;
        if (!first_token_box) first_token_box = comp;
        screens.ChangeComponentInheritTemplate(comp, checkbox_template);
        comp->SetAlign(UI_ALIGN_VCENTER);
        comp->name = BoxName(token);
        comp->UpdateNameHash();
        comp->SetLocalize(false);
        UICompCheckbox* checkbox = static_cast<UICompCheckbox*>(comp);
        checkbox->SetText("%s", Text(token));
        comp->save_to_ui_xml = false;
        checkbox->toggle_value_on_click = true;
        GiveEditorBoxLook(comp);
        comp->SetParent(aligner);
        comp->Refresh();
    }
    screens.pointers[0].focus = focus;
    screens.designer_selected = designer_selected;
}

void ScreenEditorTokenSelector::RefreshTokens() {
    if (!GetComp("aligner_values") || !CheckboxTemplate()) return;
    ScreenManager& screens = Screens();
    for (const String& token : tokens) {
        UIComp* box = GetComp(BoxName(token).c_str());
        if (!box) continue;
        box->SetVisible(MatchesFilter(Text(token)));
        screens.SetCheckboxValue(box, FindSelected(Text(token)) >= 0);
    }
}

bool ScreenEditorTokenSelector::MatchesFilter(const char* token) const {
    if (filter.IsEmpty()) return true;
    const String lowered_token = EditorListLowered(token);
    const String lowered_filter = EditorListLowered(Text(filter));
    return strstr(Text(lowered_token), Text(lowered_filter)) != nullptr;
}

int ScreenEditorTokenSelector::FindSelected(const char* token) const {
    for (int i = 0; i < selected.Count(); i++) {
        if (strcmp(Text(selected[i]), token ? token : "") == 0) return i;
    }
    return -1;
}

void ScreenEditorTokenSelector::Leave() { Screens().PopScreen(this, true); }
