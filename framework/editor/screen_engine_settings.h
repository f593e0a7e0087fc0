// The developer screen "EngineSettings": every engine setting as a row (a checkbox for a
// boolean, an editbox with its title for a number or a text), filtered by name, and the screen
// filter chain arranged in a list. Every click and the leave write the rows back into the
// settings. The rows are made when the screen is entered, kept between visits and never saved
// with the UI file.
#pragma once

#include "engine/core/string.h"
#include "framework/screens/screen.h"

class CobaltfernFilter;
struct dr_event_t;

// UI file "editor/ui/EngineSettings.xml": the editbox "Filter", the listbox "ScreenFilters",
// the aligner "setting_aligner" that holds the rows, and the buttons "Back",
// "ToggleScreenFilter", "AddScreenFilter", "EditScreenFilterKeyValues", "RemoveScreenFilter",
// "MoveUpScreenFilter", "MoveDownScreenFilter", "SaveScreenFilters", "ReloadScreenFilters",
// "ReloadShaders", "Detail_LOW", "Detail_MEDIUM", "Detail_HIGH", "ReloadEffects",
// "LoadAndSaveAllActorTypes", "ReinitActiveStage", "ToggleScreenshotMode" and
// "EngineKeyValueStore".
class ScreenEngineSettings : public Screen {
public:
    static constexpr const char* kName = "EngineSettings";

    ScreenEngineSettings();
    ~ScreenEngineSettings() override = default;

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    // The rows whose names do not contain the "Filter" text are hidden.
    void OnUpdate(float dt) override;
    // The filter list, the rows and their checkbox values, and the keyboard on "Filter".
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    // On "ScreenFilters": the selected filter switches on or off.
    bool OnDoubleClick(UIComp* comp) override;
    // On "ScreenFilters": the key-value editor opens on the selected filter's parameters.
    bool OnLongPress(UIComp* comp) override;
    // A letter or digit typed outside an editbox starts typing into "Filter"; ESCAPE leaves;
    // DOWN while "Filter" has the keyboard gives it back to the pointers. Every event is consumed.
    bool OnEvent(const dr_event_t* event) override;
    // "AddScreenFilter" with a registered filter's name inserts it (AddScreenFilter).
    void OnScreenMessage(const char* key, const char* value) override;

    // Every row back into the settings: a "BOOLEAN_<key>" checkbox into its boolean setting,
    // a "FLOAT_", "INTEGER_" or "STRING_" editbox through the named setting's text form.
    void StoreValues();
    // One row per boolean, float, integer and text setting in store order, made when missing
    // and set up again otherwise; other types get none.
    void CreateRows();
    // Every boolean setting into its checkbox.
    void RefreshCheckboxes();
    // "ScreenFilters" gets one line per chain filter: its name, and "x" on the right while it
    // is enabled. The selected line stays selected while it still exists.
    void RebuildFilterList();
    // Shows the rows whose names contain the text (all of them for an empty text) and hides the
    // others; components of the UI file stay as they are.
    void ApplyNameFilter(const char* text);
    // The registered filter of that name goes into the chain before the selected line (at the
    // end without one); an unknown name changes nothing. The list is rebuilt either way.
    void AddScreenFilter(const char* name);

    // The chain index of the line selected in "ScreenFilters", or -1 without a valid one.
    int GetSelectedFilterIndex() const;
    CobaltfernFilter* GetSelectedFilter() const;

private:
    void Leave();
    void MoveSelectedFilter(int step);
};
