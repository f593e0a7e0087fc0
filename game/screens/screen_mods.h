// The mods screen "Mods": the known mods in up to 16 rows with their enabled boxes and a details
// panel; the player enables, applies, plays, publishes and unsubscribes mods, after agreeing first.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/flow/mod_manager.h"
#include "framework/screens/screen.h"

class UIComp;

// The manager every mod screen works through: the framework's one.
ModManager& GetScreenModManager();

// Whether a mod's launch stage may be started: a relative path that stays inside the mod's folder
// (no scheme or drive, no ".." part, no leading '/' or '\\'). Empty is refused too.
bool IsLaunchStageInsideMod(const char* launch_stage);

// The stage editor on a new 20 by 16 stage, as the mods screen and the modding tools open it.
void OpenModStageEditor();

class ScreenMods : public Screen {
public:
    static constexpr const char* kName = "Mods";
    static constexpr int kRowCount = 16;
    static constexpr const char* kAgree = "I Agree";
    // The editor popup's replies: the agreement's button, and the missing service's notice
    // dismissed.
    static constexpr const char* kAgreementReply = "Agreement";
    static constexpr const char* kNoticeReply = "NotEnabledSeen";

    // Named "Mods"; the UI is loaded from "editor/ui/Mods.xml".
    ScreenMods();

    // The UI, the empty preview and the agreement asked on the next entry.
    bool OnLoad() override;
    // The list rebuilt once the service's items are ready; the details panel and "Apply Mods".
    void OnUpdate(float dt) override;
    // Rows made, mods saved and unmounted, the items refreshed; the agreement (after the notice
    // that the service is missing, when it is).
    void OnEnter() override;
    // Saves the enabled states.
    void OnLeave() override;
    bool OnClick(UIComp* comp) override;
    // Key 116 refreshes the list like "RefreshList". Always 1.
    bool OnEvent(const dr_event_t* event) override;
    // "Agreement" (the chosen button), the notice dismissed, and "Reloaded" ("Play" starts the
    // selected mod's stage, "Leave" closes the screen).
    void OnScreenMessage(const char* key, const char* value) override;

    // The rows "Mod_1".."Mod_15" cloned from the row-0 components, once per UI.
    void CreateRows();
    void RebuildList();
    void SelectMod(int32_t index);
    void UpdateEnabledBoxes();

    // ---- Fields, in order. ----
    bool list_ready = false;      // the rows were filled after the item list became ready
    int32_t selected_index = 0;
    ModInfo selection;            // a copy of the selected mod
    bool agreement_request = false;
    // The player agreed to use mods since the UI was loaded: until then nothing is enabled,
    // applied or started here, so no mod's data or script comes in without consent.
    bool agreement_given = false;
    bool agreement_shown = false;  // the agreement popup waits for its answer
    // The missing service's notice was dismissed: the agreement follows once that popup is gone.
    bool notice_dismissed = false;

private:
    int32_t ShownRowCount() const;
    void ShowRows(int32_t shown);
    void ShowDetails(const ModInfo& mod);
    // The agreement in the editor popup, when it was asked for; its answer comes back as
    // "Agreement".
    void AskAgreementWhenRequested();
    void AskAgreement();
    // False while the player has not agreed; the agreement is asked again unless it is shown.
    bool HasConsent();
    void RefreshList();
    void OnRowClick(UIComp* comp, const char* name);
    void Unsubscribe();
    void Delete();
    void Play();
    void ApplyMods();
    // Pushes "ApplyingMods" with the message it sends back when done.
    void StartApplying(const char* return_message);
    void StartSelectedStage();
    void Close();
};
