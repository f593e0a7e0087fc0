// The change log screen "ChangeLog": the game's release notes from "change-log.xml", one heading
// and one text per entry, and the "logging" checkbox that stores the player's logging permission.
#include "game/screens/screen_change_log.h"

#include <string.h>

#include "engine/core/string.h"
#include "engine/data/data_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"
#include "game/saves/profile_manager.h"

namespace {

const char kStack[] = "stack_align";
const char kLogging[] = "logging";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

ScreenChangeLog::ScreenChangeLog() { SetName(kName); }

bool ScreenChangeLog::OnLoad() {
    LoadUI("ui");
    if (UICompCheckbox* logging = GetComp<UICompCheckbox>(kLogging)) {
        const char* stored = ProfileManager::Instance().GetGlobalValue(kPermissionValue);
        ScreenManager::Instance().SetCheckboxValue(logging, !stored || strcmp(stored, "1") == 0);
    }
    return true;
}

void ScreenChangeLog::OnDraw() { DrawComponents(); }

String ScreenChangeLog::Heading(int index, const char* id, const char* title) {
    const char* lead = index > 0 ? "\n" : "";
    if (title && *title) return String::Format("%s%s: %s", lead, id ? id : "", title);
    return String::Format("%s%s", lead, id ? id : "");
}

String ScreenChangeLog::Trimmed(const char* text) {
    if (!text) return String();
    const char* start = text;
    while (*start && IsBlank(*start)) start++;
    size_t length = strlen(start);
    while (length > 0 && IsBlank(start[length - 1])) length--;
    return String(start).Substring(0, static_cast<int>(length));
}

void ScreenChangeLog::AddEntryText(UIComp* parent, const char* text, float scale, float alpha) {
    ScreenManager& screens = ScreenManager::Instance();
    UIComp* comp = screens.CreateComponent(UICOMP_TEXTBOX, 0.0f, 0.0f, this);
    if (!comp) return;
    // Creating a component hands it the designer's selection and the keyboard focus; the
    // entries are plain texts and take neither.
    if (screens.designer_selected == comp) screens.designer_selected = nullptr;
    screens.SetKeyboardFocusComp(nullptr);
    comp->save_to_ui_xml = false;
    if (comp->type != UICOMP_TEXTBOX) return;
    UICompTextbox* textbox = static_cast<UICompTextbox*>(comp);
    textbox->SetLocalize(false);
    if (parent) textbox->SetParent(parent);
    textbox->scale = scale;
    textbox->color[0] = textbox->color[1] = textbox->color[2] = 1.0f;
    textbox->color[3] = alpha;
    // Release notes are data: drawn literally, a '%' never read as a pattern.
    textbox->SetText("%s", text);
}

void ScreenChangeLog::OnEnter() {
    UIComp* stack = GetComp(kStack);
    // The entries of an earlier entry go (all temporary ones when there is no container).
    if (ui_set) ui_set->RemoveTemporaryComponents(stack);
    const DMArray* log = DataManager::GetProgramInstance().GetArray(kLogFile, kLogArray);
    for (int i = 0; log && i < log->GetNodeCount(); i++) {
        const DMNode* node = log->GetNodeAt(i);
        if (!node) continue;
        AddEntryText(stack, Heading(i, node->GetId(), node->GetValue("title")).c_str(), 1.0f, 1.0f);
        AddEntryText(stack, Trimmed(node->GetValue("changes")).c_str(), 0.72f, 0.8f);
    }
    if (stack) stack->MarkForRelayout();
    if (ui_set) ui_set->RefreshComponents();
}

void ScreenChangeLog::OnLeave() {
    ProfileManager& profiles = ProfileManager::Instance();
    if (UICompCheckbox* logging = GetComp<UICompCheckbox>(kLogging)) {
        const bool permitted = ScreenManager::Instance().GetCheckboxValue(logging, true);
        profiles.SetGlobalValue(kPermissionValue, permitted ? "1" : "0");
    }
    profiles.SaveGlobalValues();
}

void ScreenChangeLog::OnBackAction() { ScreenManager::Instance().PopScreen(this); }

bool ScreenChangeLog::OnClick(UIComp* comp) {
    (void)comp;
    return false;
}

bool ScreenChangeLog::OnEvent(const dr_event_t* event) {
    (void)event;
    return false;
}
