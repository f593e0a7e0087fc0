// The developer screen "EditorStageObjectSelectionFilters": which stage-object types the stage
// editor's pointer may pick, the include and exclude texts picked objects must (not) match, the
// spacing of the emphasised ground grid lines and on/off switches for the framework's boolean
// settings. It keeps no state of its own: the filters live in the editor's selection record,
// the square size in g_stage_editor_grid_square_size and the switches in the settings store.
#pragma once

#include <cstdint>

#include "framework/screens/screen.h"

class UICompCheckbox;
struct dr_event_t;

// UI file "editor/ui/EditorStageObjectSelectionFilters.xml": the checkboxes "SO_<TYPE>" (made
// by the screen under the aligner "CheckboxAligner" for every type the file leaves out), the
// editboxes "SelectionAcceptFilter", "SelectionDenyFilter" and "GroundGridSquareSize", any
// number of checkboxes "Toggle:<setting>", the buttons "SelectAll", "SelectNone" and "Back",
// and the background "fader".
class ScreenEditorStageObjectSelectionFilters : public Screen {
public:
    static constexpr const char* kName = "EditorStageObjectSelectionFilters";
    static const int32_t kMaxSquareSize = 20;

    ScreenEditorStageObjectSelectionFilters();
    ~ScreenEditorStageObjectSelectionFilters() override = default;

    // Outside the development environment the screen is disabled and loads nothing; otherwise
    // the UI and a checkbox for each type the file does not define.
    bool OnLoad() override;
    // Fast fades; the switches, the square size and the two texts shown.
    void OnEnter() override;
    // The square size follows its editbox every frame.
    void OnUpdate(float dt) override;
    // The two texts go to the editor.
    void OnLeave() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    // Every event is used up. Keys toggle types (F closes) unless an editbox has the focus;
    // then the texts go to the editor instead.
    bool OnEvent(const dr_event_t* event) override;

    // The square size a text asks for: above 20 gives 20, below 2 (or no number) gives 1.
    static int32_t ClampSquareSize(const char* text);
    // "SelectionAcceptFilter" and "SelectionDenyFilter" into the editor's include and exclude
    // texts; a missing editbox clears its text.
    void ReadFilterTexts();
    // Sets the type's filter in the editor and ticks its checkbox to match.
    void SetTypeFilter(int32_t type, bool on);
    // The checkbox "SO_<TYPE>" of a type id 1 .. 7, or null.
    UICompCheckbox* GetTypeCheckbox(int32_t type) const;
};
