// The developer screen "EditorTokenSelector": any number of words chosen out of a fixed list
// (a key value's flags, an actor type's persistency flags, damage types, events to replicate).
// Every token is a check box; the user ticks them, filters them by typing, or ticks or unticks
// all shown ones; "Select" answers with the chosen tokens in the order they were ticked, joined
// by ",". The answer goes to a receiver screen as a screen message under the reply key, to a
// callback with the caller's context, or to both.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

class UIComp;
struct dr_event_t;

// Receives the chosen tokens joined by "," (empty when none) and the caller's context.
typedef void (*ScreenEditorTokenSelectorCallback)(const char* chosen_tokens, void* data);

// What the selector was last asked to show; shown while the selector is up. Tests read it.
struct ScreenEditorTokenSelectorRequest {
    bool shown = false;
    String title;
    Screen* receiver = nullptr;
    String reply_key;  // empty with a callback
    Array<String> tokens;
    Array<String> preselected;
    ScreenEditorTokenSelectorCallback callback = nullptr;
    void* callback_data = nullptr;
};

// UI file "editor/ui/EditorTokenSelector.xml": the text "Title", the editbox "Filter", the
// aligner "aligner_values" that lays out the token check boxes, the buttons "Select",
// "SelectAll", "SelectNone" and "Cancel" and the backdrop "fader". The check boxes are made at
// run time from the template "EditorCheckbox", named "Token_<token>", and never saved.
class ScreenEditorTokenSelector : public Screen {
public:
    static constexpr const char* kName = "EditorTokenSelector";
    static constexpr const char* kTokenPrefix = "Token_";

    ScreenEditorTokenSelector();
    ~ScreenEditorTokenSelector() override;

    // Fills the selector with copies of the tokens and the chosen ones and pushes it; the answer
    // goes to the receiver (null: the screen on top now) under the reply key. The request is
    // kept even when the selector screen does not exist.
    static void Show(const char* title, Screen* receiver, const char* reply_key, const Array<String>& tokens,
                     const Array<String>& preselected);
    // The same with the answer going to the callback with the data, and to no screen.
    static void ShowWithCallback(const char* title, const Array<String>& tokens, const Array<String>& preselected,
                                 ScreenEditorTokenSelectorCallback callback, void* data);
    static const ScreenEditorTokenSelectorRequest& GetRequest();
    // The selector taken off the stack without an answer; the request is forgotten.
    static void Close();
    // The registered selector, or null.
    static ScreenEditorTokenSelector* Get();

    // Outside the development environment the screen is disabled and loads nothing; otherwise
    // the UI loads, Tab walks the components and fades take 1/4 s.
    bool OnLoad() override;
    // Spaces are taken out of the filter; a changed filter refreshes the boxes.
    void OnUpdate(float dt) override;
    // The filter starts empty with the keyboard focus.
    void OnEnter() override;
    void OnLeave() override;
    // A token's box toggles the token; "Select" and "fader" answer and close; "SelectAll" and
    // "SelectNone" tick and untick the shown tokens; "Cancel" closes.
    bool OnClick(UIComp* comp) override;
    // Key downs: Escape closes, arrow down moves the focus to the first box, other keys to the
    // filter. Every event is used up.
    bool OnEvent(const dr_event_t* event) override;

    // The chosen tokens joined by "," to the receiver and the callback.
    void SendSelection();
    // The temporary components removed, then one check box per token under the aligner.
    void BuildTokenCheckboxes();
    // Each box shown when its token passes the filter, ticked when it is chosen.
    void RefreshTokens();
    // Whether a token holds the filter, both with A-Z lowered.
    bool MatchesFilter(const char* token) const;
    // The chosen tokens in order, each followed by ",", without the last comma.
    String GetSelectionText() const;

    Screen* receiver = nullptr;
    String reply_key;
    Array<String> selected;  // in the order they were chosen
    Array<String> tokens;    // in the caller's order
    String filter;
    UIComp* first_token_box = nullptr;
    ScreenEditorTokenSelectorCallback callback = nullptr;
    void* context = nullptr;

private:
    // The index of the first chosen token equal to the text, or -1.
    int FindSelected(const char* token) const;
    void Fill(const char* title, Screen* to, const char* key, const Array<String>& all, const Array<String>& chosen,
              ScreenEditorTokenSelectorCallback to_call, void* data);
    void Leave();
};
