// The developer tools' small modal question box: a title, a text and up to three buttons; the
// chosen label comes back through a callback and as a screen message to a receiver screen. As a
// text entry it asks for one value instead, typed into its edit box.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/string.h"
#include "framework/screens/screen.h"

// Called with the chosen button's text and the caller's user value, on the main thread.
typedef void (*EditorPopupCallback)(const char* chosen, void* user_value);

// Called with the accepted text of a text entry, on the main thread.
typedef std::function<void(const char* text)> EditorTextEntryAnswer;

// One global instance, registered as "EditorPopup"; its UI file "editor/ui/EditorPopup.xml"
// holds the textboxes "Title" and "Text", the edit box "Value" and the buttons "Button_0" to
// "Button_2".
class ScreenEditorPopup : public Screen {
public:
    static constexpr int kButtonCount = 3;

    ScreenEditorPopup();
    ~ScreenEditorPopup() override = default;

    // Shows the popup (any thread; the main-thread access lock is held throughout). A popup
    // already shown leaves at once and sends its reply first. Buttons are comma-separated
    // labels, null for "OK"; the reply goes to the receiver under the reply key (none when
    // either is missing); the callback runs on a click, before the reply. Nothing when the
    // popup screen does not exist.
    static void Show(const char* title, const char* text, const char* buttons, Screen* receiver,
                     const char* reply_key, EditorPopupCallback callback, void* user_value);

    // Shows the popup as a text entry: the question as its title, the edit box holding the
    // current text (null: empty) with the keyboard focus, and the buttons "OK" and "Cancel".
    // "OK" or Enter answers the typed text; "Cancel", Escape or a newer popup answer nothing.
    // False when the popup screen does not exist.
    static bool ShowTextEntry(const char* question, const char* current, EditorTextEntryAnswer answer);
    // Whether the popup screen exists in this program.
    static bool Exists();

    // Points the data exports' editor popup (a title and a text, one "OK") at this popup.
    static void FillDataExports(struct dr_data_exports_t* exports);

    // Loads the UI set from "editor/ui"; returns true.
    bool OnLoad() override;
    void OnUpdate(float dt) override { (void)dt; }
    // Shows the first n buttons with their labels, hides the others.
    void OnEnter() override;
    // Sends the reply key with the chosen text to the receiver.
    void OnLeave() override;
    // Dismissed without a choice: the chosen text becomes null (the reply carries no value,
    // the callback is not called).
    void OnBackAction() override;
    // A button: its text is chosen, the callback runs, the popup leaves.
    bool OnClick(UIComp* comp) override;
    // Modal: every input event stops here; Enter accepts a text entry.
    bool OnEvent(const dr_event_t* event) override;

    // The number of labels in a buttons text (a trailing comma adds an empty one), and label
    // i of it (empty past the end).
    static int CountLabels(const char* buttons);
    static String GetLabel(const char* buttons, int i);

    String buttons;
    Screen* receiver = nullptr;
    String reply_key;
    String chosen;  // null after back and until the first click of a shown popup
    EditorPopupCallback callback = nullptr;
    void* user_value = nullptr;
    // Set while the popup asks for a text; the answer of its "OK".
    bool text_entry = false;
    EditorTextEntryAnswer text_answer;

private:
    // Show and ShowTextEntry: a text entry when text_answer is given (its answer moved in).
    static bool Open(const char* title, const char* text, const char* buttons, Screen* receiver,
                     const char* reply_key, EditorPopupCallback callback, void* user_value,
                     EditorTextEntryAnswer* text_answer);
    // The text entry's "OK": the typed text answered, the popup leaves.
    void AcceptTextEntry();
    // Takes a shown popup off the stack now, its leave sending its reply.
    void TakeOffNow();
};
