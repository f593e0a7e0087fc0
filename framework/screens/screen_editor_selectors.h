// The editor selectors' entry points: the value selector (one text out of a list the caller
// gives), the tag selector (edits a tag set in place), the command-word selector (sets a
// command's word and parameters in place), the token selector (some tokens out of a list) and
// the key-value picker (one value of a store). Each sends its choice to a receiving screen as a
// screen message under the caller's reply key. For now only the requests are kept; tests answer
// for the user with the reply message.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"

class KeyValueStore;
class Screen;
class Tags;
struct Command;

typedef void (*ScreenEditorTokenSelectorCallback)(const char* chosen_tokens, void* data);

// What the value selector was asked to show.
struct ScreenEditorValueSelectorRequest {
    bool shown = false;
    String title;
    Screen* receiver = nullptr;
    String reply_key;
    Array<String> values;
    String selected_value;  // empty: nothing preselected
    bool select_none_shown = false;
    Array<String> second_values;  // shown beside the values (descriptions); empty for none
};

// What the tag selector was asked to edit.
struct ScreenEditorTagSelectorRequest {
    bool shown = false;
    String title;
    Screen* receiver = nullptr;
    String reply_key;
    Tags* tags = nullptr;  // the caller's set, edited in place
};

// What the command-word selector was asked to edit.
struct ScreenEditorCommandWordSelectorRequest {
    bool shown = false;
    String title;
    Screen* receiver = nullptr;  // null: the default receiver
    String reply_key;
    Command* command = nullptr;  // the caller's command, set in place
    bool key_values_shown = false;
};

// What the token selector was asked to show.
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

// What the key-value picker was asked to show.
struct ScreenKeyValuePickerRequest {
    bool shown = false;
    String title;
    Screen* receiver = nullptr;
    String reply_key;
    const KeyValueStore* store = nullptr;  // the caller's, listed by key
};

// stand-in(editor_tools): the value selector screen does not exist yet; it keeps one request
// until it is closed.
class ScreenEditorValueSelector {
public:
    // A null receiver is the screen on top of the stack now (the caller).
    static void Show(const char* title, Screen* receiver, const char* reply_key, const Array<String>& values,
                     const char* selected_value, bool select_none_shown);
    // The same with a second list shown beside the values, line by line.
    static void Show(const char* title, Screen* receiver, const char* reply_key, const Array<String>& values,
                     const char* selected_value, bool select_none_shown, const Array<String>& second_values);
    static const ScreenEditorValueSelectorRequest& GetRequest();
    static void Close();
};

// stand-in(editor_tools): the tag selector screen does not exist yet; it keeps one request until
// it is closed.
class ScreenEditorTagSelector {
public:
    static void Show(const char* title, Screen* receiver, const char* reply_key, Tags* tags);
    static const ScreenEditorTagSelectorRequest& GetRequest();
    static void Close();
};

// stand-in(editor_tools): the command-word selector screen does not exist yet; it keeps one
// request until it is closed.
class ScreenEditorCommandWordSelector {
public:
    static void Show(const char* title, Screen* receiver, const char* reply_key, Command* command,
                     bool key_values_shown);
    static const ScreenEditorCommandWordSelectorRequest& GetRequest();
    static void Close();
};

// stand-in(editor_tools): the token selector screen does not exist yet; it keeps one request
// until it is closed.
class ScreenEditorTokenSelector {
public:
    // The chosen tokens joined by "," go to the receiver (null: the screen on top now) under
    // the reply key.
    static void Show(const char* title, Screen* receiver, const char* reply_key, const Array<String>& tokens,
                     const Array<String>& preselected);
    // The same text goes to the callback with the data.
    static void ShowWithCallback(const char* title, const Array<String>& tokens, const Array<String>& preselected,
                                 ScreenEditorTokenSelectorCallback callback, void* data);
    static const ScreenEditorTokenSelectorRequest& GetRequest();
    static void Close();
};

// stand-in(editor_tools): the key-value picker screen does not exist yet; it keeps one request
// until a value is chosen (by a test) or it is closed.
class ScreenKeyValuePicker {
public:
    // Lists the store's keys; the chosen value's text form goes to the receiver (null: the
    // screen on top now) under the reply key.
    static void Show(const char* title, Screen* receiver, const char* reply_key, const KeyValueStore* store);
    static const ScreenKeyValuePickerRequest& GetRequest();
    // The user chooses the value of that key: the picker closes and, when the store holds the
    // key, its value's text form goes to the receiver; false when nothing was sent.
    static bool Choose(const char* key);
    static void Close();
};
