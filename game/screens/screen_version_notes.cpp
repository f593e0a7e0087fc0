// The version notes "VersionNotes": what changed in the newest releases of the game (from
// "change-log.xml", newest first) under the running version, opened by the main menu when the
// product shows version notes; "close" or the back keys close it.
#include "game/screens/screen_version_notes.h"

#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/screens/screen_change_log.h"

ScreenVersionNotes::ScreenVersionNotes() { SetName(kName); }

bool ScreenVersionNotes::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenVersionNotes::OnDraw() {
    opaque = !leaving && transition_phase >= 1.0f;
    DrawComponents();
}

String ScreenVersionNotes::ProgramVersion() {
    if (!DRI_Program) return String();
    // The descriptor's field need not end in a 0.
    char version[sizeof(DRI_Program->version) + 1];
    memcpy(version, DRI_Program->version, sizeof(DRI_Program->version));
    version[sizeof(DRI_Program->version)] = '\0';
    return String(version);
}

String ScreenVersionNotes::NotesText(int max_releases) {
    String text("");
    const DMArray* log =
        DataManager::GetProgramInstance().GetArray(ScreenChangeLog::kLogFile, ScreenChangeLog::kLogArray);
    int shown = 0;
    for (int i = 0; log && i < log->GetNodeCount() && shown < max_releases; i++) {
        const DMNode* node = log->GetNodeAt(i);
        if (!node) continue;
        const String heading = ScreenChangeLog::Heading(shown, node->GetId(), node->GetValue("title"));
        const String changes = ScreenChangeLog::Trimmed(node->GetValue("changes"));
        text.AppendFormat("%s\n%s\n", heading.c_str(), changes.c_str());
        shown++;
    }
    return text;
}

void ScreenVersionNotes::OnEnter() {
    if (UICompTextbox* version = GetComp<UICompTextbox>("version")) {
        const String label = LocalizationManager::Localize("VERSION", "Version");
        const String number = ProgramVersion();
        version->SetText("%s %s", label.c_str() ? label.c_str() : "Version", number.c_str() ? number.c_str() : "");
    }
    // Notes are data: drawn literally, a '%' never read as a pattern.
    if (UICompTextbox* notes = GetComp<UICompTextbox>("notes")) notes->SetText("%s", NotesText(kShownReleases).c_str());
}

void ScreenVersionNotes::OnBackAction() { ScreenManager::Instance().PopScreen(this); }

bool ScreenVersionNotes::OnClick(UIComp* comp) {
    if (comp && strcmp(comp->name.c_str(), "close") == 0) OnBackAction();
    return true;
}

bool ScreenVersionNotes::OnEvent(const dr_event_t* event) {
    (void)event;
    return false;
}
