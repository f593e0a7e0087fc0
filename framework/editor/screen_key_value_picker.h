// The developer screen "KeyValuePicker": the keys of a key-value store listed in store order;
// the chosen value's text form goes back to the caller as a screen message under its reply key.
// The key-value store editor copies a value from another store with it.
#pragma once

#include "engine/core/string.h"
#include "framework/screens/screen.h"

class KeyValueStore;
class UICompListbox;
struct dr_event_t;

// What the key-value picker was last asked to show; kept for the tests and the bench.
struct ScreenKeyValuePickerRequest {
    bool shown = false;  // from Show until the picker leaves or is closed
    String title;
    Screen* receiver = nullptr;
    String reply_key;
    const KeyValueStore* store = nullptr;  // the caller's, listed by key
};

// One global instance, registered by the program as "KeyValuePicker"; its UI file
// "editor/ui/KeyValuePicker.xml" holds the text "Title", the list box "list", the buttons
// "Select" and "Cancel" and the backdrop button "fader".
//
// "Select" and a double click on a line answer with that value's text form
// (KeyValue::ToString) and close; without a selected line "Select" closes without an answer.
// "Cancel", the backdrop and Escape close without an answer.
class ScreenKeyValuePicker : public Screen {
public:
    static constexpr const char* kName = "KeyValuePicker";

    ScreenKeyValuePicker();
    ~ScreenKeyValuePicker() override = default;

    // A null receiver is the screen on top of the stack now (the caller). The store is not
    // copied: it stays the caller's and must outlive the picker. The request is kept; the
    // picker is filled and pushed when the program has it (a picker still fading out is taken
    // off first).
    static void Show(const char* title, Screen* receiver, const char* reply_key, const KeyValueStore* store);
    static const ScreenKeyValuePickerRequest& GetRequest();
    // The user's choice of the value of that key, as a click on its line and "Select": the
    // picker closes and, when the store holds the key, its value's text form goes to the
    // receiver; false when nothing was sent.
    static bool Choose(const char* key);
    // Takes the picker off the stack at once without an answer and forgets the request.
    static void Close();

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    // The list holds the store's keys in store order.
    void OnEnter() override;
    void OnLeave() override;
    bool OnClick(UIComp* comp) override;
    // A double click on a line of "list" answers and closes; handled only then.
    bool OnDoubleClick(UIComp* comp) override;
    // Escape closes without an answer; other keys are left to the default handling.
    bool OnEvent(const dr_event_t* event) override;

    // The selected line's value (looked up by name, so the first value of that name) to the
    // receiver; false when nothing was sent.
    bool SendSelection();

    Screen* receiver = nullptr;            // not owned
    const KeyValueStore* store = nullptr;  // not owned
    UICompListbox* list = nullptr;         // "list", looked up once by OnLoad
    String reply_key;
    // Counts the openings: an answer whose receiver opens the picker again does not pop it.
    int visit = 0;

private:
    void Pop();
};
