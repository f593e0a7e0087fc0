// The developer screen "EditorTagSelector": a tag set (of an actor type, a stage object, a
// material, a key value, an animation) edited as one check box per registered tag, filtered as
// the user types; a new tag can be registered from the filter text. Accepting writes the set
// back into the caller's and sends its text form as a screen message under the reply key.
#pragma once

#include "engine/core/string.h"
#include "engine/data/tags.h"
#include "framework/screens/screen.h"

struct dr_event_t;

// What the tag selector was last asked to edit; kept for the tests and the bench.
struct ScreenEditorTagSelectorRequest {
    bool shown = false;  // from Show until the selector leaves or is closed
    String title;
    Screen* receiver = nullptr;
    String reply_key;
    Tags* tags = nullptr;  // the caller's set, written back on accepting
};

// One global instance, registered by the program as "EditorTagSelector"; its UI file
// "editor/ui/EditorTagSelector.xml" holds the text "Title", the edit box "Filter", the text
// "HelpText", the aligner "aligner_values" that lays out the check boxes, the buttons
// "Select", "AddTag", "SelectNone" and "Cancel" and the backdrop button "fader". The check
// boxes "Token_<tag name>" are made at run time from the template "EditorCheckbox" and are
// never saved with the UI file.
//
// "Select", the backdrop and Escape accept; "Cancel" leaves the caller's set as it was.
class ScreenEditorTagSelector : public Screen {
public:
    static constexpr const char* kName = "EditorTagSelector";
    static constexpr const char* kBoxPrefix = "Token_";

    ScreenEditorTagSelector();
    ~ScreenEditorTagSelector() override = default;

    // A null receiver is the screen on top of the stack now (the caller). The selector edits a
    // copy of the set (an empty one for a null set). The request is kept; the selector is
    // filled and pushed when the program has it (a selector still fading out is taken off
    // first).
    static void Show(const char* title, Screen* receiver, const char* reply_key, Tags* tags);
    static const ScreenEditorTagSelectorRequest& GetRequest();
    // Takes the selector off the stack at once without writing back or answering and forgets
    // the request.
    static void Close();

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    // The filter follows the "Filter" text (spaces removed); "AddTag" is enabled while that
    // text is longer than one character.
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    // "HelpText" shows a tag box's name and its description; nothing for anything else.
    void OnCompHoverEnter(ScreenPointer* pointer, UIComp* comp) override;
    bool OnClick(UIComp* comp) override;
    // A typed letter or digit moves the typing to "Filter"; Escape accepts; arrow down while
    // "Filter" is pressed lets the pointers go and hovers "Filter".
    bool OnEvent(const dr_event_t* event) override;

    // One check box per registered tag ("NULL" included) under "aligner_values"; nothing
    // without the aligner or the template.
    void BuildTagCheckboxes();
    // Tags in the working set shown and ticked; the others unticked and shown when they pass
    // the filter.
    void RefreshTags();
    // An empty filter passes everything; otherwise the name contains the filter, both with
    // A-Z lowered.
    static bool MatchesFilter(const char* name, const char* filter);
    // Writes the working set into the caller's and sends its text form ("" for no tags) to the
    // receiver under the reply key.
    void SendSelection();

    Screen* receiver = nullptr;  // not owned
    String reply_key;
    Tags working_set;
    Tags* caller_set = nullptr;  // not owned
    String filter;
    // Counts the openings: an answer whose receiver opens the selector again does not pop it.
    int visit = 0;

private:
    void Accept();
    void Pop();
};
