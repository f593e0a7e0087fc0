// The code editor's entry point: edits a text (a script) and sends the edited text to a
// receiving screen under a reply key. For now only the request is kept; tests answer for the
// user with the reply message.
#pragma once

#include "engine/core/string.h"

class Screen;

// What the code editor was asked to edit.
struct ScreenCodeEditorRequest {
    bool shown = false;
    String title;
    String text;
    Screen* receiver = nullptr;
    String reply_key;
    bool code = false;  // the text is code (highlighted as such)
    String file_path;   // ShowFile: the file edited (empty for a text)
};

// stand-in(editor_tools): the code editor screen does not exist yet; it keeps one request until
// it is closed.
class ScreenCodeEditor {
public:
    // A null text edits an empty one.
    static void Show(const char* title, const char* text, Screen* receiver, const char* reply_key, bool code);
    // Edits a file, saved in place (a null receiver and reply key: no reply).
    static void ShowFile(const char* title, const char* file_path, Screen* receiver, const char* reply_key);
    // The request shown last (shown is false when none is open).
    static const ScreenCodeEditorRequest& GetRequest();
    static void Close();
};
