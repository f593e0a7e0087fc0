// The code editor: its openers and kept request, setting, loading and saving the text, the
// answer to the caller, the life cycle and the screen messages. The test compile, the help at
// the cursor, the search, the frame update, clicks and keys are in screen_code_editor_actions.cpp.
#include "framework/editor/screen_code_editor.h"

#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/file_text.h"
#include "engine/core/root_services.h"
#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/framework_services.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp_code_editor.h"

namespace {

const float kTransitionSpeed = 4.0f;
const char* const kNewScript = "scripts/new.nut";

ScreenCodeEditorRequest g_request;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool EndsWith(const char* text, const char* suffix) {
    const size_t length = strlen(text), suffix_length = strlen(suffix);
    return length >= suffix_length && strcmp(text + length - suffix_length, suffix) == 0;
}

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

String Trimmed(const char* text) {
    const char* start = text ? text : "";
    const char* end = start + strlen(start);
    while (start < end && IsTrimmed(*start)) start++;
    while (end > start && IsTrimmed(end[-1])) end--;
    return String(std::string(start, static_cast<size_t>(end - start)).c_str());
}

std::string ReplaceAll(std::string text, const char* from, const char* to) {
    const size_t from_length = strlen(from), to_length = strlen(to);
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to_length)) {
        text.replace(at, from_length, to);
    }
    return text;
}

// The whole file; false when it does not open or reads short of its size.
bool ReadWholeFile(const char* path, std::string* text) {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_OpenFile) return false;
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path, "rb");
    if (!file) return false;
    const int64_t size = file->size;
    text->clear();
    char buffer[4096];
    for (;;) {
        const size_t read = dr->fs->DR_FileSystem_ReadFile(buffer, sizeof buffer, file);
        if (read == 0) break;
        text->append(buffer, read);
    }
    dr->fs->DR_FileSystem_CloseFile(file);
    return size <= 0 || static_cast<int64_t>(text->size()) >= size;
}

// Project content is read-only to the file system; in the development environment, where the
// editor runs, a file found there is replaced beside its source as the other editors' files are.
bool ReplaceEditedFile(const char* path, const void* data, size_t size) {
    const int scheme = DRI_GetPathScheme(path);
    if ((scheme == DRI_SCHEME_RES || scheme == DRI_SCHEME_RELATIVE) &&
        ProgramInfo::ProductFeatureExists("COBALTFERN_DEVELOPMENT_ENVIRONMENT")) {
        return DRI_ReplaceGeneratedResource(DRI_GetPathRest(path), data, size);
    }
    return DRI_ReplaceFile(path, data, size);
}

}  // namespace

bool (*ScreenCodeEditor::replace_file)(const char* path, const void* data, size_t size) = ReplaceEditedFile;

ScreenCodeEditor::ScreenCodeEditor() { SetName(kName); }

ScreenCodeEditor::~ScreenCodeEditor() {
    if (g_request.receiver == this) g_request.receiver = nullptr;
}

ScreenCodeEditor* ScreenCodeEditor::Find() { return dynamic_cast<ScreenCodeEditor*>(Screen::FindScreen(kName)); }

namespace {

// The editor ready to be filled and pushed: null when it is not made or may not open; one still
// fading out is taken off at once so that it can enter again.
ScreenCodeEditor* EditorToOpen() {
    ScreenCodeEditor* editor = ScreenCodeEditor::Find();
    if (!editor || editor->disabled || !editor->ui_set) return nullptr;
    ScreenManager& manager = Screens();
    if (manager.IsScreenInStack(editor) && editor->leaving) {
        manager.PopScreen(editor, false);
        manager.DropFromStackNow(editor);
    }
    return editor;
}

void PushEditor(ScreenCodeEditor* editor) {
    ScreenManager& manager = Screens();
    if (!manager.IsScreenInStack(editor)) manager.PushScreen(editor, 0);
}

}  // namespace

void ScreenCodeEditor::Show(const char* title, const char* text, Screen* receiver, const char* reply_key,
                            int syntax) {
    ScreenManager& manager = Screens();
    if (!receiver) receiver = manager.GetScreenFromTop(0);
    g_request = ScreenCodeEditorRequest();
    g_request.shown = true;
    g_request.title = title ? title : "";
    g_request.text = text ? text : "";
    g_request.receiver = receiver;
    g_request.reply_key = reply_key ? reply_key : "";
    g_request.code = syntax != UI_CODE_SYNTAX_NONE;

    ScreenCodeEditor* editor = EditorToOpen();
    if (!editor) return;
    manager.SetCompText(editor->GetComp("Title"), "%s", g_request.title.c_str());
    editor->receiver = receiver;
    editor->reply_key = g_request.reply_key;
    // Text mode, also for an editor still open on a file: the text never goes into that file.
    editor->file_path = String();
    editor->saved_text = String();
    editor->SetText(text);
    if (UICompCodeEditor* code = editor->GetCodeComp()) code->SetSyntax(syntax);
    PushEditor(editor);
}

bool ScreenCodeEditor::ShowFile(const char* title, const char* path, Screen* receiver, const char* reply_key) {
    if (!path || !dr || !dr->fs || !dr->fs->DR_FileSystem_FileExists || !dr->fs->DR_FileSystem_FileExists(path)) {
        return false;
    }
    std::string text;
    if (!ReadWholeFile(path, &text)) return false;
    ScreenManager& manager = Screens();
    if (!receiver) receiver = manager.GetScreenFromTop(0);

    ScreenCodeEditor* editor = EditorToOpen();
    if (editor && !editor->LoadFile(path)) return false;
    g_request = ScreenCodeEditorRequest();
    g_request.shown = true;
    g_request.title = title ? title : "";
    g_request.text = text.c_str();
    g_request.receiver = receiver;
    g_request.reply_key = reply_key ? reply_key : "";
    g_request.code = true;
    g_request.file_path = path;
    if (!editor) return true;
    manager.SetCompText(editor->GetComp("Title"), "%s", g_request.title.c_str());
    editor->receiver = receiver;
    editor->reply_key = g_request.reply_key;
    editor->file_path = path;
    PushEditor(editor);
    return true;
}

const ScreenCodeEditorRequest& ScreenCodeEditor::GetRequest() { return g_request; }

void ScreenCodeEditor::Close() {
    g_request.shown = false;
    g_request.receiver = nullptr;
    ScreenCodeEditor* editor = Find();
    if (editor && Screens().IsScreenInStack(editor) && !editor->leaving) Screens().PopScreen(editor);
}

UICompCodeEditor* ScreenCodeEditor::GetCodeComp() const { return GetComp<UICompCodeEditor>("CodeEdit"); }

int64_t ScreenCodeEditor::Now() const {
    if (clock) return clock();
    return dr && dr->DR_GetTime ? static_cast<int64_t>(dr->DR_GetTime()) : 0;
}

String ScreenCodeEditor::GetEditedText() const {
    const UICompCodeEditor* code = GetCodeComp();
    return code ? code->GetText(true, true) : String();
}

void ScreenCodeEditor::SetText(const char* text) {
    std::string normalised = text ? text : "";
    crlf = normalised.find("\r\n") != std::string::npos;
    if (crlf) normalised = ReplaceAll(normalised, "\r\n", "\n");
    UICompCodeEditor* code = GetCodeComp();
    if (!code) return;
    code->SetText(normalised.c_str());
    // A new text starts with the cursor at its beginning.
    code->SetCaret(0, 0);
    code->ResetUndo();
}

bool ScreenCodeEditor::LoadFile(const char* path) {
    file_path = path ? path : "";
    if (!path) return false;
    std::string text;
    if (!ReadWholeFile(path, &text)) {
        // A part of the file is never taken for the whole: saving it would cut the file short.
        FrameworkServices::Instance().PrintWarning("Could not read '%s'.", path);
        return false;
    }
    UICompCodeEditor* code = GetCodeComp();
    if (code && EndsWith(path, ".xml")) code->SetSyntax(UI_CODE_SYNTAX_XML);
    if (code && EndsWith(path, ".nut")) code->SetSyntax(UI_CODE_SYNTAX_SQUIRREL);
    Screens().SetCompText(GetComp("Filename"), "%s", path);
    SetText(text.c_str());
    saved_text = GetEditedText();
    return true;
}

String ScreenCodeEditor::ResolveWritePath(const char* path) {
    String found = FindFileInSearchPaths(path);
    if (!found.IsEmpty()) return found;
    // A new file goes under the first search path.
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_GetSearchPaths) return String(path);
    dr_string_list_t* search_paths = dr->fs->DR_FileSystem_GetSearchPaths();
    String target(path);
    if (search_paths && search_paths->count > 0 && search_paths->items[0]) {
        target = String::Format("%s%s", search_paths->items[0], path);
    }
    if (search_paths) DR_ReleaseStringList(search_paths);
    return target;
}

bool ScreenCodeEditor::Save() {
    if (file_path.IsEmpty()) return true;
    const String text = GetEditedText();
    if (text.IsEmpty() && strstr(file_path.c_str(), kNewScript)) return true;
    if (strcmp(text.c_str(), saved_text.c_str()) == 0) return true;
    const String target = ResolveWritePath(file_path.c_str());
    std::string bytes = text.c_str();
    if (crlf) bytes = ReplaceAll(bytes, "\n", "\r\n");
    const bool written = !target.IsEmpty() && replace_file && replace_file(target.c_str(), bytes.data(), bytes.size());
    FrameworkServices& framework = FrameworkServices::Instance();
    if (!written) {
        framework.PrintWarning("Could not save '%s' as '%s'; the file is as it was.", file_path.c_str(),
                               target.c_str());
        return false;
    }
    framework.PrintWarning("Saved '%s'...", file_path.c_str());
    // What is on disk now is the text changes are measured against.
    saved_text = text;
    return true;
}

bool ScreenCodeEditor::SendResult() {
    if (!Save()) return false;
    if (receiver && !reply_key.IsEmpty()) {
        const UICompCodeEditor* code = GetCodeComp();
        const String text = Trimmed(code ? code->GetText(true, true).c_str() : "");
        Screens().SendScreenMessage(receiver, reply_key.c_str(), text.c_str());
    }
    return true;
}

void ScreenCodeEditor::SendResultAndClose() {
    if (SendResult()) Leave();
}

void ScreenCodeEditor::Leave() {
    g_request.shown = false;
    Screens().PopScreen(this);
}

bool ScreenCodeEditor::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    selector_navigation_off = true;
    return true;
}

void ScreenCodeEditor::OnEnter() {
    ScreenManager& manager = Screens();
    UICompCodeEditor* code = GetCodeComp();
    if (code) manager.SetKeyboardFocusComp(code);
    SquirrelManager& scripts = SquirrelManager::Instance();
    scripts.ClearCompileErrors();
    scripts.ClearRunTimeErrors();
    if (code) code->ClearMarkers();
    last_find_line = last_find_column = 0;
    manager.SetCompText(GetComp("Search"), "%s", "");
    compile_clock = 0;
}

void ScreenCodeEditor::OnBecameTop() {
    if (UICompCodeEditor* code = GetCodeComp()) Screens().SetKeyboardFocusComp(code);
}

void ScreenCodeEditor::OnLeave() {
    file_path = String();
    crlf = false;
    saved_text = String();
    receiver = nullptr;
    reply_key = String();
    if (UICompCodeEditor* code = GetCodeComp()) code->SetSyntax(UI_CODE_SYNTAX_SQUIRREL);
    g_request.shown = false;
    g_request.receiver = nullptr;
}

void ScreenCodeEditor::OnScreenMessage(const char* key, const char* value) {
    if (!key) return;
    ScreenManager& manager = Screens();
    UICompCodeEditor* code = GetCodeComp();
    const bool documentation = strcmp(key, "API Documentation") == 0;
    if (documentation || strcmp(key, "CodeComplete") == 0) {
        if (!code) return;
        std::string text = documentation ? code->GetWordAtCaret() : std::string();
        text += value ? value : "";
        const bool function = value && SquirrelManager::Instance().FindFunction(value);
        if (function) text += "()";
        code->ReplaceWordAtCaret(text.c_str());
        if (function) code->SetCaret(code->caret_line, code->caret_column - 1);
        return;
    }
    // A null path reaches a screen as an empty text.
    if (strcmp(key, "NewFile") == 0) {
        if (!value || !*value) return;
        manager.SetCompText(GetComp("Title"), "%s", value);
        file_path = value;
        SetText("");
        return;
    }
    if (strcmp(key, "LoadExternalFile") == 0) {
        if (!value || !*value) return;
        manager.SetCompText(GetComp("Title"), "%s", value);
        LoadFile(value);
    }
}
