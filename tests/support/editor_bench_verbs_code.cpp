// The editor bench's steps for the code editor and the scripting-API help:
//   code-show TITLE TEXT    the code editor on the text (escapes as in "message"), Squirrel syntax,
//                           answering to the bench's receiver under "CodeEdited"
//   code-file TITLE PATH    the code editor on the file, answering the same way; logs
//                           "Editor host [code-file] opened: 1" (0 when it refused)
//   code LABEL              what the code editor shows: the top screen, the keyboard's component
//                           (an edit box's editing state and text), the request, "Title",
//                           "Filename", the file and its line ends, the syntax, the text, the
//                           cursor, "LineColumn", "KeywordHelp", each error marker, the script
//                           machines alive and whether error popups are on, and the console's texts
// The receiver logs each answer as "Editor host [answer] code: KEY=VALUE".
#include <string.h>

#include <string>

#include "framework/editor/screen_code_editor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp_code_editor.h"
#include "framework/ui/ui_comp_editbox.h"
#include "tests/support/editor_bench_verbs.h"

namespace {

const char* Text(const String& text) { return text.text ? text.text : ""; }

class CodeAnswerReceiver : public Screen {
public:
    CodeAnswerReceiver() { SetName("BenchCodeAnswers"); }
    void OnScreenMessage(const char* key, const char* value) override {
        BenchLog("Editor host [answer] code: %s=%s", key ? key : "", BenchOneLine(value ? value : "").c_str());
    }
};

CodeAnswerReceiver& Receiver() {
    static CodeAnswerReceiver receiver;
    return receiver;
}

// The first word of the rest, and what follows it after one blank.
std::string SplitFirst(const char* rest, std::string* tail) {
    const std::string text = rest ? rest : "";
    const size_t blank = text.find(' ');
    *tail = blank == std::string::npos ? std::string() : text.substr(blank + 1);
    return text.substr(0, blank);
}

std::string ShowText(const char* rest) {
    std::string text;
    const std::string title = SplitFirst(rest, &text);
    if (!ScreenCodeEditor::Find()) return "no code editor";
    ScreenCodeEditor::Show(title.c_str(), BenchUnescape(text.c_str()).c_str(), &Receiver(), "CodeEdited", 1);
    return "";
}

std::string ShowFile(const char* rest) {
    std::string path;
    const std::string title = SplitFirst(rest, &path);
    if (!ScreenCodeEditor::Find()) return "no code editor";
    const bool opened = ScreenCodeEditor::ShowFile(title.c_str(), path.c_str(), &Receiver(), "CodeEdited");
    BenchLog("Editor host [code-file] opened: %d", opened ? 1 : 0);
    return "";
}

std::string LogCodeEditor(const char* rest) {
    const std::string label = rest && *rest ? rest : "code";
    const char* l = label.c_str();
    ScreenManager& manager = ScreenManager::Instance();
    const Screen* top = manager.GetScreenFromTop(0);
    BenchLog("Editor host [%s] top: %s", l, top ? top->GetName() : "(none)");
    const UIComp* focus = manager.pointers[0].focus;
    BenchLog("Editor host [%s] focus: %s", l, focus && focus->name.text ? focus->name.text : "(none)");
    if (focus && focus->type == UICOMP_EDITBOX) {
        const UICompEditbox* box = static_cast<const UICompEditbox*>(focus);
        BenchLog("Editor host [%s] focus box: editing=%d active=%d text=%s", l, box->editing ? 1 : 0,
                 manager.pointers[0].active ? 1 : 0, Text(box->text));
    }
    const ScreenCodeEditorRequest& request = ScreenCodeEditor::GetRequest();
    BenchLog("Editor host [%s] request: %s|%s|%s", l, request.shown ? "shown" : "closed", Text(request.title),
             Text(request.file_path));
    ScreenCodeEditor* editor = ScreenCodeEditor::Find();
    if (!editor) return "no code editor";
    BenchLog("Editor host [%s] title: %s", l, manager.GetCompText(editor->GetComp("Title"), "").c_str());
    BenchLog("Editor host [%s] filename: %s", l, manager.GetCompText(editor->GetComp("Filename"), "").c_str());
    BenchLog("Editor host [%s] file: %s|crlf=%d", l, Text(editor->file_path), editor->crlf ? 1 : 0);
    if (const UICompCodeEditor* code = editor->GetCodeComp()) {
        BenchLog("Editor host [%s] syntax: %d", l, code->syntax);
        BenchLog("Editor host [%s] text: %s", l, BenchOneLine(code->GetText(false, false).c_str()).c_str());
        BenchLog("Editor host [%s] cursor: %d,%d", l, code->caret_line, code->caret_column);
        BenchLog("Editor host [%s] markers: %d", l, static_cast<int>(code->markers.size()));
        for (const UICompCodeEditorMarker& marker : code->markers) {
            BenchLog("Editor host [%s] marker: %d,%d|%s", l, marker.line, marker.column,
                     BenchOneLine(marker.message.c_str()).c_str());
        }
    }
    BenchLog("Editor host [%s] line column: %s", l, manager.GetCompText(editor->GetComp("LineColumn"), "").c_str());
    BenchLog("Editor host [%s] keyword help: %s", l,
             BenchOneLine(manager.GetCompText(editor->GetComp("KeywordHelp"), "").c_str()).c_str());
    const SquirrelManager& scripts = SquirrelManager::Instance();
    BenchLog("Editor host [%s] machines: %d|popups=%d", l, scripts.GetVMCount(), scripts.GetErrorPopups() ? 1 : 0);
    const CobaltfernConsole& console = CobaltfernFramework::Instance().console;
    for (int i = 0; i < console.messages.Count(); i++) {
        BenchLog("Editor host [%s] console: %s", l, BenchOneLine(Text(console.messages[i]->text)).c_str());
    }
    return "";
}

BenchVerbRegistration show_text("code-show", ShowText);
BenchVerbRegistration show_file("code-file", ShowFile);
BenchVerbRegistration log_code("code", LogCodeEditor);

}  // namespace
