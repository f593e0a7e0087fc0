// The display options "GraphicsResolutions": the modes of a display (windowed: those fitting the
// desktop), windowed or full-screen, detail levels, and a new mode applied through the engine.
#pragma once

#include "engine/core/program.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

class UICompListbox;

class ScreenGraphicsResolutions : public Screen {
public:
    static constexpr const char* kName = "GraphicsResolutions";
    // The right-hand marker of a mode with the desktop's aspect ratio.
    static constexpr const char* kAspectMarker = "|img src='editor/ui/gfx/checkbox-marker.png'| ";

    // Named "GraphicsResolutions"; the UI is loaded from "ui/GraphicsResolutions.xml".
    ScreenGraphicsResolutions();

    bool OnLoad() override;
    // Keeps the Apply button's state.
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    // The localised word shown beside the mode in use.
    void OnUpdateLocalizations() override;
    // Also once the confirmation above has gone.
    void OnBecameTop() override;
    // "Apply", "Detail_<level>", "Windowed", "Displays".
    bool OnClick(UIComp* comp) override;
    // The display was re-created (event 11 after the change): everything is shown anew.
    bool OnEvent(const dr_event_t* event) override;
    // Escape and B close the screen as its Back button does.
    void OnBackAction() override;
    // "Refresh": the mode list is filled again.
    void OnScreenMessage(const char* key, const char* value) override;

    // The displays, the windowed state and its note, and the mode list with the line of the current
    // size selected, all for the given parameters (normally the program's).
    void Refill(const dr_parameters_t& current);
    // The offered modes of the display chosen in "Displays", each with its markers; the earlier
    // selection stays when its mode is still offered.
    void FillResolutionList(const dr_parameters_t& current);
    // Selects and shows the first line of that size; nothing when there is none.
    void SelectResolution(int width, int height);
    // Enabled only when the choice differs from the mode in use.
    void UpdateApplyButton();

    String active_text = "active";

private:
    void Apply();
    void ToggleWindowed();
    void ChooseDisplay();
    // "Windowed"'s state; the default when the screen has no such checkbox.
    bool WindowedChoice(bool default_value);
    // The line chosen in "Displays", 0 without it.
    int DisplayChoice();
};

// Width and height of a mode text such as "1280x720": the decimal readings of the parts before and
// after the 'x' (a part longer than 63 characters, or a missing one, reads as 0).
void ParseDisplayMode(const char* text, int* width, int* height);
// Whether a mode is offered: at least 640 x 480 and, windowed, either fitting the desktop with room
// for the window's frame (40 wide, 70 high) or exactly the desktop's size.
bool IsDisplayModeOffered(int width, int height, bool windowed, int desktop_width, int desktop_height);
