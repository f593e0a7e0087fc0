// The developer screen "EditorValueSelector": one text picked out of a list the caller hands
// over (collider kinds, blend modes, bones, AI classes and the like), filtered as the user
// types. The choice goes back to the caller as one screen message under its reply key.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

struct dr_event_t;

// What the value selector was last asked to show; kept for the tests and the bench, which
// read what an editor offered. Other names for the descriptions: "second list".
struct ScreenEditorValueSelectorRequest {
    bool shown = false;  // from Show until the selector leaves or is closed
    String title;
    Screen* receiver = nullptr;
    String reply_key;
    Array<String> values;
    String selected_value;  // empty: nothing preselected
    bool select_none_shown = false;
    Array<String> second_values;  // the descriptions, by the values' positions; empty for none
};

// One global instance, registered by the program as "EditorValueSelector"; its UI file
// "editor/ui/EditorValueSelector.xml" holds the text "Title", the edit box "Filter", the list
// box "Values", the text "ValueDescription", the buttons "Select", "SelectNone" and "Cancel"
// and the backdrop button "fader".
//
// "Select", Enter and a double click on a line answer with that line's value; "SelectNone"
// answers with a null text; "Cancel", the backdrop and Escape close without an answer. The
// answer reaches the receiver before the selector pops.
class ScreenEditorValueSelector : public Screen {
public:
    static constexpr const char* kName = "EditorValueSelector";

    ScreenEditorValueSelector();
    ~ScreenEditorValueSelector() override = default;

    // A null receiver is the screen on top of the stack now (the caller). Values and
    // descriptions are copied. The request is kept; the selector is filled and pushed when the
    // program has it (a selector still fading out is taken off first).
    static void Show(const char* title, Screen* receiver, const char* reply_key, const Array<String>& values,
                     const char* selected_value, bool select_none_shown);
    static void Show(const char* title, Screen* receiver, const char* reply_key, const Array<String>& values,
                     const char* selected_value, bool select_none_shown, const Array<String>& descriptions);
    static const ScreenEditorValueSelectorRequest& GetRequest();
    // Takes the selector off the stack at once without an answer and forgets the request.
    static void Close();

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    // The filter follows the "Filter" text (spaces removed), the selection is read back and
    // the selected value's description shown.
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    bool OnClick(UIComp* comp) override;
    bool OnDoubleClick(UIComp* comp) override;
    // Key-down only: the focus goes to "Filter"; Escape closes, Enter selects (staying open
    // without a selected line), other keys go to the list.
    bool OnEvent(const dr_event_t* event) override;

    // "Values" holds the values passing the filter, in order, the preselected one selected.
    void RefillList();
    // An empty filter passes everything; otherwise the value contains the filter, both with
    // A-Z lowered.
    static bool MatchesFilter(const char* value, const char* filter);

    Array<String> values;
    Array<String> descriptions;
    int selected_index = -1;     // the selected line of "Values" as last read; -1 after "Cancel"
    Screen* receiver = nullptr;  // not owned
    String reply_key;
    String preselected_value;
    bool select_none_enabled = false;
    String filter;
    // The position in values of each line of "Values".
    Array<int> shown_positions;
    // Counts the openings: an answer whose receiver opens the selector again does not pop it.
    int visit = 0;

private:
    // The answer (a null value for none) to the receiver, then the pop.
    void Answer(const char* value);
    void Cancel();
    void Pop();
    // The selected line's value, null without one.
    const char* SelectedValue() const;
};
