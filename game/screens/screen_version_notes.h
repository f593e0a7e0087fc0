// The version notes "VersionNotes": what changed in the newest releases of the game (from
// "change-log.xml", newest first) under the running version, opened by the main menu when the
// product shows version notes; "close" or the back keys close it.
#pragma once

#include "engine/core/string.h"
#include "framework/screens/screen.h"

class ScreenVersionNotes : public Screen {
public:
    static constexpr const char* kName = "VersionNotes";

    // Named "VersionNotes"; the UI is loaded from "ui/VersionNotes.xml" when preloaded.
    ScreenVersionNotes();

    bool OnLoad() override;
    // Opaque (the menu below is not drawn) once fully shown.
    void OnDraw() override;
    // The running version in "version" and the newest releases' notes in "notes".
    void OnEnter() override;
    // Escape, the controller's B or the mouse's back button close the notes.
    void OnBackAction() override;
    // "close" closes the notes.
    bool OnClick(UIComp* comp) override;
    // Consumes no input.
    bool OnEvent(const dr_event_t* event) override;

    // The program's version ("major.minor.patch"); empty without a program descriptor.
    static String ProgramVersion();

    // The notes of the newest releases (at most max_releases): per release its heading
    // ("id: title", every one but the first after a blank line) and its changes.
    static String NotesText(int max_releases);

    // The releases the panel has room for.
    static constexpr int kShownReleases = 4;
};
