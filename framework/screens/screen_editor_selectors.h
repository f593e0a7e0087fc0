// The editor selectors' entry points: the value selector (one text out of a list the caller
// gives), the tag selector (edits a tag set in place) and the command-word selector (sets a
// command's word and parameters in place). Each sends its choice to a receiving screen as a
// screen message under the caller's reply key. For now only the requests are kept; tests answer
// for the user with the reply message.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"

class Screen;
class Tags;
struct Command;

// What the value selector was asked to show.
struct ScreenEditorValueSelectorRequest {
    bool shown = false;
    String title;
    Screen* receiver = nullptr;
    String reply_key;
    Array<String> values;
    String selected_value;  // empty: nothing preselected
    bool select_none_shown = false;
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

// stand-in(editor_tools): the value selector screen does not exist yet; it keeps one request
// until it is closed.
class ScreenEditorValueSelector {
public:
    // A null receiver is the screen on top of the stack now (the caller).
    static void Show(const char* title, Screen* receiver, const char* reply_key, const Array<String>& values,
                     const char* selected_value, bool select_none_shown);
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
