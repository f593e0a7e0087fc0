// Popup messages: the program's modal message box (a title, a text and up to eight buttons),
// the request that screens, editors and scripts hand the screen manager, and the one screen
// "PopupMessage" that shows it and hands the chosen button back to the asker.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

// Called with the chosen button's id and the request's user pointer.
typedef void (*PopupMessageCallback)(const char* id, void* user_pointer);

struct PopupMessageButton {
    String id;                               // also what the asker receives
    String label;                            // the text shown
    PopupMessageCallback callback = nullptr;
    // The text the label was localised from; a language change while the popup is up
    // localises it again. Empty when the asker gave a finished label, which is kept.
    String label_source;
};

// Copied by value into the queue and into the popup screen.
struct PopupMessageRequest {
    String message_key;                      // screen message sent on leave; empty for none
    String title;                            // null (not merely empty) hides "Title"
    String text;                             // null hides "Text"
    Screen* target_screen = nullptr;         // receives the screen message; null for none
    String click_script;                     // defines OnClick(id); empty for none
    PopupMessageCallback callback = nullptr;
    void* user_pointer = nullptr;            // passed to both kinds of callback
    Array<PopupMessageButton> buttons;       // in display order; the first eight are shown
};

// The popup screen. One instance exists for the life of the program, registered as
// "PopupMessage"; its UI file has "Title", "Text" and the buttons "Button_0".."Button_7".
class ScreenPopupMessage : public Screen {
public:
    static const int kButtonCount = 8;

    ScreenPopupMessage();
    ~ScreenPopupMessage() override;

    // Copies the request into the screen and pushes it on top of the screen stack.
    void ShowRequest(const PopupMessageRequest& new_request);

    // Loads "ui/PopupMessage.xml"; loading counts as done whether or not the file loads.
    bool OnLoad() override;
    // Fills "Title", "Text" and the buttons from the request.
    void OnEnter() override;
    // Sends the message key with the chosen id to the target screen.
    void OnLeave() override;
    // While the popup is up the request's texts are shown again, the labels localised anew.
    void OnUpdateLocalizations() override;
    // Leaves without a choice: no callback runs and the target gets an empty value.
    void OnBackAction() override;
    // A button: the click script's OnClick, the request's callback, the button's callback,
    // then the popup leaves.
    bool OnClick(UIComp* comp) override;
    // Modal: every event stops here.
    bool OnEvent(const dr_event_t* event) override;

    PopupMessageRequest request;
    String chosen_id;                        // empty until a button is pressed
    int button_count = kButtonCount;

private:
    // Shows the request's title, text and button labels in the components.
    void ApplyRequest();
};
