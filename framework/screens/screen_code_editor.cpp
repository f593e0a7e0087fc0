// The code editor's kept request.
#include "framework/screens/screen_code_editor.h"

namespace {

ScreenCodeEditorRequest g_code_editor;

}  // namespace

void ScreenCodeEditor::Show(const char* title, const char* text, Screen* receiver, const char* reply_key, bool code) {
    g_code_editor.shown = true;
    g_code_editor.title.Assign(title ? title : "");
    g_code_editor.text.Assign(text ? text : "");
    g_code_editor.receiver = receiver;
    g_code_editor.reply_key.Assign(reply_key ? reply_key : "");
    g_code_editor.code = code;
    g_code_editor.file_path.Assign("");
}

void ScreenCodeEditor::ShowFile(const char* title, const char* file_path, Screen* receiver, const char* reply_key) {
    Show(title, nullptr, receiver, reply_key, true);
    g_code_editor.file_path.Assign(file_path ? file_path : "");
}

const ScreenCodeEditorRequest& ScreenCodeEditor::GetRequest() { return g_code_editor; }

void ScreenCodeEditor::Close() {
    g_code_editor.shown = false;
    g_code_editor.receiver = nullptr;
}
