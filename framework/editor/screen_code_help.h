// The developer screen "CodeHelp": every script function and constant the program registers,
// functions first and each in registration order, filtered by a typed text, with the selected
// entry's signature and description. It is the scripting API's built-in documentation; the code
// editor opens it for browsing and for completing a name, and gets the chosen name back.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/editor/editor_list_filter.h"
#include "framework/screens/screen.h"

struct ScriptFunctionRecord;
struct ScriptConstantRecord;
struct dr_event_t;

// The help text of a registered function: the green signature line "return name(parameters)",
// then the description.
String DescribeScriptFunction(const ScriptFunctionRecord* function);
// The help text of a registered constant: the green line "name = value", then the description.
String DescribeScriptConstant(const ScriptConstantRecord* constant);

// UI file "editor/ui/CodeHelp.xml": the edit box "Filter", the list box "Values" (line text the
// entry's name, line id its index among all entries), the text "ValueDescription", the buttons
// "Select", "SelectNone", "Cancel" and the backdrop "fader".
class ScreenCodeHelp : public Screen {
public:
    static constexpr const char* kName = "CodeHelp";

    ScreenCodeHelp();
    ~ScreenCodeHelp() override = default;

    // Opens the list with the filter (null: empty); the chosen name, or null for "SelectNone",
    // goes to the receiver (null: the screen on top now) under the reply key. The position is
    // not used. Nothing when the screen is not made.
    static void Show(const char* filter, float x, float y, Screen* receiver, const char* reply_key);
    static ScreenCodeHelp* Find();

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    void OnUpdate(float dt) override;
    // Collects the entries anew, so functions registered meanwhile are listed.
    void OnEnter() override;
    bool OnClick(UIComp* comp) override;
    bool OnDoubleClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;

    void CollectEntries();
    // The lines of the entries passing the filter; none selected, scrolled to the top.
    void RebuildList();
    // Answers the selected line's name (when there is one and a receiver) and closes.
    void SelectAndClose();

    // ---- Fields, in order. ----
    Array<String> names;         // all functions, then all constants
    Array<String> descriptions;  // the same index
    int shown_entry = -1;
    Screen* receiver = nullptr;
    String reply_key;
    EditorListFilter filter{EditorListMatch::kLowerBoth};
};
