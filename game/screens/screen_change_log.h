// The change log screen "ChangeLog": the game's release notes from "change-log.xml", one heading
// and one text per entry, and the "logging" checkbox that stores the player's logging permission.
#pragma once

#include "engine/core/string.h"
#include "framework/screens/screen.h"

class ScreenChangeLog : public Screen {
public:
    static constexpr const char* kName = "ChangeLog";
    // The release notes: array "log", one node per entry (id: heading; "title", "changes").
    static constexpr const char* kLogFile = "change-log.xml";
    static constexpr const char* kLogArray = "log";
    // The global profile value: "1" permitted, "0" refused; missing counts as permitted.
    static constexpr const char* kPermissionValue = "logging_permission";

    // Named "ChangeLog"; the UI is loaded from "ui/ChangeLog.xml" when the screen is preloaded.
    ScreenChangeLog();

    // The UI; the "logging" checkbox is ticked unless the stored permission is a refusal.
    bool OnLoad() override;
    void OnDraw() override;
    // Builds the entry list afresh, so that entering again shows it once.
    void OnEnter() override;
    // Stores the checkbox as the permission (when the checkbox exists), then saves the global
    // values in every case.
    void OnLeave() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    // Consumes no input.
    bool OnEvent(const dr_event_t* event) override;

    // The heading of entry index: "id: title", or the id alone without a title; every entry
    // but the first starts on a new line.
    static String Heading(int index, const char* id, const char* title);
    // The text without leading and trailing spaces, tabs, carriage returns and line feeds.
    static String Trimmed(const char* text);

private:
    // One textbox under the parent (none: at the top level), shown literally.
    void AddEntryText(UIComp* parent, const char* text, float scale, float alpha);
};
