// The developer tools' small modal question box: a title, a text and up to three buttons; the
// chosen label comes back through a callback and as a screen message to a receiver screen.
#pragma once

#include <cstdint>

#include "engine/core/string.h"
#include "framework/screens/screen.h"

// Called with the chosen button's text and the caller's user value, on the main thread.
typedef void (*EditorPopupCallback)(const char* chosen, void* user_value);

// One global instance, registered as "EditorPopup"; its UI file "editor/ui/EditorPopup.xml"
// holds the textboxes "Title" and "Text" and the buttons "Button_0" to "Button_2".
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
    // Modal: every input event stops here.
    bool OnEvent(const dr_event_t* event) override {
        (void)event;
        return true;
    }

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

private:
    // Takes a shown popup off the stack now, its leave sending its reply.
    void TakeOffNow();
};
