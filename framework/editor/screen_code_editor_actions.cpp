// The code editor's work on the text: the test compile in a throw-away machine and its error
// markers, the help for the word at the cursor, the search, the frame update, clicks and keys.
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/editor/screen_code_help.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp_code_editor.h"

namespace {

const int32_t kKeyShift = 16;
const int32_t kKeyControl = 17;
const int32_t kKeyEnter = 13;
const int32_t kKeyEscape = 27;
const int32_t kKeySpace = 32;
const int32_t kKeyDown = 40;
const int32_t kKeyB = 66;
const int32_t kKeyF = 70;
const int32_t kKeyG = 71;
const int32_t kKeyL = 76;
const int32_t kKeyR = 82;
const int32_t kKeyS = 83;
// The native dialog's save mode.
const int kDialogSave = 1;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}

bool KeyHeld(int32_t key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

// Whether a pointer slot holds the component: has it as its focus or presses it.
bool HeldByPointer(const UIComp* comp) {
    if (!comp) return false;
    for (const ScreenPointer& pointer : Screens().pointers) {
        if (pointer.focus == comp || pointer.pressed == comp) return true;
    }
    return false;
}

// The help of a known word: a constant before a function; empty for neither.
String HelpForWord(const std::string& word) {
    if (word.empty()) return String();
    const SquirrelManager& scripts = SquirrelManager::Instance();
    if (const ScriptConstantRecord* constant = scripts.FindConstant(word.c_str())) {
        return DescribeScriptConstant(constant);
    }
    if (const ScriptFunctionRecord* function = scripts.FindFunction(word.c_str())) {
        return DescribeScriptFunction(function);
    }
    return String();
}

}  // namespace

bool ScreenCodeEditor::IsSearchFocused() const { return HeldByPointer(GetComp("Search")); }

void ScreenCodeEditor::TestCompile(bool run) {
    UICompCodeEditor* code = GetCodeComp();
    if (!code || code->syntax != UI_CODE_SYNTAX_SQUIRREL) return;
    SquirrelManager& scripts = SquirrelManager::Instance();
    HSQUIRRELVM vm = scripts.CreateVM("TestCompile");
    if (!vm) return;
    const bool popups = scripts.GetErrorPopups();
    // Errors of the edited text are marked in it and logged; they never pop up.
    scripts.SetErrorPopups(false);
    scripts.ClearCompileErrors();
    const std::string text = code->GetRawText();
    if (run) {
        scripts.ClearRunTimeErrors();
        scripts.ExecString(vm, text.c_str());
    } else {
        scripts.CompileString(vm, text.c_str());
        if (scripts.GetCompileErrorCount() > 0) scripts.ClearRunTimeErrors();
    }
    code->ClearMarkers();
    for (int i = 0; i < scripts.GetCompileErrorCount(); i++) {
        const ScriptErrorRecord* error = scripts.GetCompileError(i);
        if (error) code->AddMarker(error->message.c_str(), error->line - 1, error->column - 1);
    }
    for (int i = 0; i < scripts.GetRunTimeErrorCount(); i++) {
        const ScriptErrorRecord* error = scripts.GetRunTimeError(i);
        if (error) code->AddMarker(error->message.c_str(), error->line - 1, error->column - 1);
    }
    scripts.DestroyVM(vm);
    scripts.SetErrorPopups(popups);
}

String ScreenCodeEditor::GetHelpAtCursor() {
    UICompCodeEditor* code = GetCodeComp();
    if (!code || code->caret_line < 0 || code->caret_line >= code->GetLineCount()) return String();
    String help = HelpForWord(code->GetWordAtCaret());
    if (!help.IsEmpty()) return help;
    // Inside a call's parentheses or after a word: the nearest known word to the left.
    const int length = static_cast<int>(code->GetLine(code->caret_line).text.size());
    if (length <= 1) return help;
    const int column = code->caret_column;
    for (int at = column < length - 1 ? column : length - 1; at >= 0 && help.IsEmpty(); at--) {
        code->caret_column = at;
        help = HelpForWord(code->GetWordAtCaret());
    }
    code->caret_column = column;
    return help;
}

void ScreenCodeEditor::FindNext(bool from_top) {
    UICompCodeEditor* code = GetCodeComp();
    if (!code) return;
    const String text = Screens().GetCompText(GetComp("Search"), "");
    if (text.IsEmpty()) return;
    int line = 0, column = 0;
    bool found = false;
    if (!from_top) found = code->Find(code->caret_line, code->caret_column, text.c_str(), &line, &column);
    if (!found) found = code->Find(0, 0, text.c_str(), &line, &column);
    if (!found) return;
    const int end = column + text.Length();
    code->SetSelection(line, column, line, end);
    last_find_line = line;
    last_find_column = end;
    code->SetCaret(line, end);
}

void ScreenCodeEditor::OnUpdate(float) {
    ScreenManager& manager = Screens();
    const bool file_mode = !file_path.IsEmpty();
    manager.SetCompVisible(GetComp("Cancel"), !file_mode);
    for (const char* name : {"Reload", "Load", "Save"}) manager.SetCompVisible(GetComp(name), file_mode);
    manager.SetCompText(GetComp("Save"), "%s", KeyHeld(kKeyShift) ? "Save as.." : "Save");

    const SquirrelManager& scripts = SquirrelManager::Instance();
    const int64_t now = Now();
    const bool errors = scripts.GetCompileErrorCount() > 0 || scripts.GetRunTimeErrorCount() > 0;
    const int64_t interval = errors ? kCompileDelayWithErrors : kCompileDelay;
    if (now - compile_clock > interval) {
        if (manager.GetCheckboxValue(GetComp("AutoCompile"), true)) TestCompile(false);
        compile_clock = now + 2 * interval + kCompileRest;
    }

    UICompCodeEditor* code = GetCodeComp();
    const int syntax = code ? code->syntax : UI_CODE_SYNTAX_SQUIRREL;
    manager.SetCompVisible(GetComp("aligner_syntax_SQUIRREL"), syntax == UI_CODE_SYNTAX_SQUIRREL);
    manager.SetCompVisible(GetComp("aligner_syntax_NONE"), syntax != UI_CODE_SYNTAX_SQUIRREL);
    if (code) manager.SetCompText(GetComp("LineColumn"), "Ln %d  Col %d", code->caret_line + 1, code->caret_column + 1);
    manager.SetCompText(GetComp("KeywordHelp"), "%s", GetHelpAtCursor().c_str());
}

void ScreenCodeEditor::ShowLoadPicker() { ScreenFilePicker::Show("", "*.nut", true, "LoadExternalFile", true); }

void ScreenCodeEditor::ReloadFile() {
    if (file_path.IsEmpty()) return;
    FrameworkServices::Instance().PrintWarning("Reloading '%s'...", file_path.c_str());
    const String path = file_path;
    LoadFile(path.c_str());
}

void ScreenCodeEditor::SaveWithShift() {
    if (KeyHeld(kKeyShift)) {
        const char* answer = dr && dr->fs && dr->fs->DR_FileSystem_ShowNativeFileSelectDialog
                                 ? dr->fs->DR_FileSystem_ShowNativeFileSelectDialog("res://data/scripts/", "*.nut",
                                                                                    kDialogSave)
                                 : nullptr;
        if (!answer) return;
        file_path = answer;
        Screens().SetCompText(GetComp("Title"), "%s", file_path.c_str());
        // A new name holds none of the text yet.
        saved_text = String();
    }
    Save();
}

bool ScreenCodeEditor::OnClick(UIComp* comp) {
    if (!comp || !comp->name.text) return false;
    ScreenManager& manager = Screens();
    if (Named(comp, "SaveAndExit") || Named(comp, "Close") || Named(comp, "fader")) {
        SendResultAndClose();
    } else if (Named(comp, "Cancel")) {
        Leave();
    } else if (Named(comp, "Reload")) {
        ReloadFile();
    } else if (Named(comp, "Load")) {
        ShowLoadPicker();
    } else if (Named(comp, "Save")) {
        SaveWithShift();
    } else if (Named(comp, "Documentation")) {
        ScreenCodeHelp::Show("", 100.0f, 100.0f, this, "API Documentation");
    } else if (Named(comp, "Compile")) {
        TestCompile(true);
    } else if (Named(comp, "AutoCompile")) {
        compile_clock = Now() + 500;
        if (manager.GetCheckboxValue(comp, true)) TestCompile(false);
    } else if (Named(comp, "ClearErrors")) {
        compile_clock = Now() + 1000;
        if (UICompCodeEditor* code = GetCodeComp()) code->ClearMarkers();
    } else if (!Named(comp, "Search") && !Named(comp, "SaveAs")) {
        return false;
    }
    return true;
}

bool ScreenCodeEditor::OnEvent(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN) return false;
    compile_clock = Now();
    ScreenManager& manager = Screens();
    const int32_t key = event->key.key;
    const bool control = KeyHeld(kKeyControl);
    const bool search = IsSearchFocused();
    UICompCodeEditor* code = GetCodeComp();
    switch (key) {
        case kKeyB:
            if (control) TestCompile(true);
            return control;
        case kKeyEnter:
            if (search) FindNext(false);
            return search;
        case kKeyEscape:
            if (search) {
                manager.ResetPointers();
                if (code) manager.SetKeyboardFocusComp(code);
            } else {
                SendResultAndClose();
            }
            return true;
        case kKeyDown:
            if (code && !HeldByPointer(code)) {
                manager.ResetPointers();
                manager.SetHoverCompForAllPointers(code);
                manager.SetKeyboardFocusComp(code);
                return true;
            }
            return false;
        default:
            break;
    }
    if (control) {
        switch (key) {
            case kKeySpace:
                ScreenCodeHelp::Show(code ? code->GetWordAtCaret().c_str() : "", 100.0f, 100.0f, this,
                                     "CodeComplete");
                return true;
            case kKeyF:
                manager.SetKeyboardFocusComp(GetComp("Search"));
                return true;
            case kKeyG:
                FindNext(false);
                return true;
            case kKeyL:
                ShowLoadPicker();
                return true;
            case kKeyR:
                ReloadFile();
                return true;
            case kKeyS:
                Save();
                return true;
            default:
                break;
        }
    }
    if (search) FindNext(true);
    return false;
}
