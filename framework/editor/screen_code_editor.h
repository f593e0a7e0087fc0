// The developer screen "CodeEditor": edits a text handed over by a caller (answered to the caller
// under its reply key when the editor closes) or a file (loaded, saved and reloaded; "\r\n" line
// ends kept). Squirrel text is test-compiled in a throw-away machine a moment after typing stops
// or on demand, each error marked in the text; the signature and help of the script function or
// constant under the cursor are shown; names are completed through the "CodeHelp" screen; the
// text is searched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/string.h"
#include "framework/screens/screen.h"

class UICompCodeEditor;
struct dr_event_t;

// What the code editor was last asked to edit; kept for the callers' tests and the editor bench.
struct ScreenCodeEditorRequest {
    bool shown = false;
    String title;
    String text;
    Screen* receiver = nullptr;
    String reply_key;
    bool code = false;  // the text is code (syntax other than none)
    String file_path;   // ShowFile: the file edited (empty for a text)
};

// UI file "editor/ui/CodeEditor.xml": the texts "Title", "Filename", "LineColumn" and
// "KeywordHelp", the code editor component "CodeEdit", the edit box "Search", the check box
// "AutoCompile", the aligners "aligner_syntax_SQUIRREL" and "aligner_syntax_NONE", the buttons
// "SaveAndExit", "Close", "Reload", "Load", "Save", "SaveAs", "Cancel", "Documentation",
// "Compile", "ClearErrors" and the backdrop "fader".
class ScreenCodeEditor : public Screen {
public:
    static constexpr const char* kName = "CodeEditor";
    // Automatic test compiles: this long after the last key, shorter while errors show.
    static constexpr int64_t kCompileDelay = 1000;
    static constexpr int64_t kCompileDelayWithErrors = 100;
    // After a compile the next automatic one waits 2 x the delay plus this.
    static constexpr int64_t kCompileRest = 30000;

    ScreenCodeEditor();
    ~ScreenCodeEditor() override;

    // Text mode: the title, the text (null edits an empty one) and its syntax (0 none,
    // 1 Squirrel, 2 XML); the trimmed edited text goes to the receiver (null: the screen on top
    // now) under the reply key when the editor closes. The request is kept; the editor screen
    // is pushed when it exists.
    static void Show(const char* title, const char* text, Screen* receiver, const char* reply_key, int syntax);
    // File mode: the title, then the file's path. False (nothing shown) for a null path, one the
    // file system does not know or a file that cannot be read.
    static bool ShowFile(const char* title, const char* path, Screen* receiver, const char* reply_key);
    // The request shown last (shown is false when none is open).
    static const ScreenCodeEditorRequest& GetRequest();
    // Takes the editor off the stack without saving or answering, and forgets the request.
    static void Close();
    // The editor screen, or null when none is made.
    static ScreenCodeEditor* Find();

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBecameTop() override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    // "CodeComplete" and "API Documentation" (a chosen name or null), "NewFile" and
    // "LoadExternalFile" (a path).
    void OnScreenMessage(const char* key, const char* value) override;

    // ---- The operations the buttons and keys run. ----
    // Carriage returns dropped (CRLF remembered) and the text handed to the component, whose
    // undo restarts there.
    void SetText(const char* text);
    // Reads the file into the component (the path becomes the file path even when it fails).
    bool LoadFile(const char* path);
    // Writes a changed file (text mode and an empty new script write nothing): through a
    // temporary file renamed over the old one, under the first search path when the path is
    // found in none. True when nothing needed writing or the file was written; false, with a
    // warning naming the path, when the write failed.
    bool Save();
    // Saves, then answers the trimmed text to the receiver; false when the save failed.
    bool SendResult();
    // Saves and answers, then pops; a failed save keeps the editor open.
    void SendResultAndClose();
    // Pops the editor without saving or answering.
    void Leave();
    void TestCompile(bool run);
    // Searches the "Search" text from the top or from the cursor (then once more from the top).
    void FindNext(bool from_top);
    // The signature and help of the script function or constant at the cursor; empty when none.
    String GetHelpAtCursor();
    // The text as saved: leading spaces as tabs, trailing blanks trimmed.
    String GetEditedText() const;

    UICompCodeEditor* GetCodeComp() const;
    // The clock of the automatic compiles, in milliseconds: DR_GetTime unless a test sets one.
    int64_t Now() const;
    uint32_t (*clock)() = nullptr;
    // Writes a whole file in one step (the old file stays whole until the new text is complete);
    // a test may put a recorder here.
    static bool (*replace_file)(const char* path, const void* data, size_t size);

    // ---- Fields, in order. ----
    Screen* receiver = nullptr;
    String reply_key;
    int64_t compile_clock = -1;
    String file_path;
    bool crlf = false;
    String saved_text;
    int last_find_line = 0, last_find_column = 0;

private:
    // A file path as it is written: the file the search paths find, else under the first one.
    static String ResolveWritePath(const char* path);
    void ShowLoadPicker();
    void ReloadFile();
    void SaveWithShift();
    bool IsSearchFocused() const;
};
