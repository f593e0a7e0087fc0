// The developer screen "EditorCommandWordSelector": one of the registered command words chosen
// for a command (an animation event, an interaction's command, a key value's command). Every
// word is listed by id, "null" first; typing filters the names, the selected word's help text
// shows, and "KeyValues" opens the key-value store editor on the command's parameters completed
// with the ones the word declares. The choice goes to the receiver as a screen message under the
// caller's reply key and is written into the caller's command.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

class KeyValueStore;
struct Command;
struct dr_event_t;

// What the selector was last asked to edit; shown while the selector is up. Tests read it.
struct ScreenEditorCommandWordSelectorRequest {
    bool shown = false;
    String title;
    Screen* receiver = nullptr;  // after Show: the screen that gets the answer
    String reply_key;
    Command* command = nullptr;  // the caller's command, set in place
    bool key_values_shown = false;
};

// UI file "editor/ui/EditorCommandWordSelector.xml": the texts "Title", "CommandWord" and
// "HelpText", the editbox "Filter", the list box "Values" (each line's id and text a word's
// name), the buttons "KeyValues", "Select" and "Cancel", the backdrop "fader" and "panel", which
// holds the rest.
class ScreenEditorCommandWordSelector : public Screen {
public:
    static constexpr const char* kName = "EditorCommandWordSelector";

    ScreenEditorCommandWordSelector();
    ~ScreenEditorCommandWordSelector() override;

    // Fills the selector and pushes it. A null receiver is the screen on top now (the caller).
    // The command may be null (then nothing is written and "KeyValues" does nothing); with
    // key_values_shown off only its word is written, its parameters are left alone. The request
    // is kept even when the selector screen does not exist.
    static void Show(const char* title, Screen* receiver, const char* reply_key, Command* command,
                     bool key_values_shown);
    static const ScreenEditorCommandWordSelectorRequest& GetRequest();
    // The selector taken off the stack without an answer; the request is forgotten.
    static void Close();
    // The registered selector, or null.
    static ScreenEditorCommandWordSelector* Get();

    // Outside the development environment the screen is disabled and loads nothing; otherwise
    // the UI loads, Tab walks the components and fades take 1/4 s.
    bool OnLoad() override;
    // The panel and backdrop follow whether the selector (or a value selector or file picker
    // above it) is on top; spaces are taken out of the filter, and a changed filter refills.
    void OnUpdate(float dt) override;
    // The filter starts empty with the keyboard focus.
    void OnEnter() override;
    void OnLeave() override;
    // Back from the key-value store editor: the button shows the parameter count again.
    void OnBecomingTop() override;
    // "Select" and "fader" answer and close; "KeyValues" opens the parameters; "Cancel" closes.
    bool OnClick(UIComp* comp) override;
    // A double click in "Values" answers and closes.
    bool OnDoubleClick(UIComp* comp) override;
    // Key downs: Escape closes, Enter answers and closes, other keys move the list's selection.
    // The filter takes the keyboard focus first. Every event is used up.
    bool OnEvent(const dr_event_t* event) override;

    // Whether a name passes the filter: its letters A-Z lowered, it holds the filter as typed.
    bool MatchesFilter(const char* name) const;
    // "Values" refilled with the names that pass, the current selection selected and in view.
    void RefillList();
    // The id of the selected line's word; the id of "null" without a selection.
    uint16_t GetSelectedCommandWord() const;
    // "CommandWord" and "HelpText" of the selected word.
    void RefreshDetails();
    // The selected word written into the target and sent to the receiver.
    void SendSelection();
    // The selected word written into the target, its declared parameters added to the target's,
    // undeclared ones removed (unless the word takes all key values), and the key-value store
    // editor opened on them. Nothing without a target whose parameters the caller let us edit.
    void EditKeyValues();

    Command* target = nullptr;  // not owned
    Array<String> names;        // every registered word's name, by id
    Screen* receiver = nullptr;
    String reply_key;
    String current_selection;  // the name selected when the list is refilled
    String filter;

private:
    // The target's parameters when "KeyValues" may edit them, else null.
    KeyValueStore* EditedParameters() const;
    // "KeyValues" shows the count of the edited parameters.
    void ShowParameterCount();
    // Takes the selector off the stack (its leave runs when the stack lets it).
    void Leave();

    bool key_values_shown = false;
};
