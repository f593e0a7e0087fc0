// The code editor in-process on a real screen manager over the project's UI file: text mode's
// trimmed answer, the file openers' refusals and argument order, saving (line ends kept, nothing
// written for an unchanged file or an empty new script, new files under the first search path,
// a failed write reported and keeping the editor open), the test compile's markers, the clock of
// the automatic compile, the help at the cursor, completion, the search and the keys.
#include "framework/editor/screen_code_editor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/data/file_system.h"
#include "framework/editor/screen_code_help.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_code_editor.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/key_strokes.h"

namespace screen_code_editor_test {

using test_support::MessageKind;

const int kControl = 17;
const int kShift = 16;

// A caller that keeps every answer it gets ("(null)" for a null value).
class Receiver : public Screen {
public:
    Receiver() { SetName("CodeEditorTestReceiver"); }
    void OnScreenMessage(const char* key, const char* value) override {
        answers.push_back(std::string(key ? key : "") + "=" + (value ? value : "(null)"));
    }
    std::vector<std::string> answers;
};

SQInteger Native(HSQUIRRELVM) { return 0; }

uint32_t g_now = 0;
uint32_t TestClock() { return g_now; }

// The writes the editor made, by path; a path in g_failing fails.
std::map<std::string, std::string> g_written;
std::vector<std::string> g_failing;
bool RecordWrite(const char* path, const void* data, size_t size) {
    for (const std::string& failing : g_failing) {
        if (failing == path) return false;
    }
    g_written[path] = std::string(static_cast<const char*>(data), size);
    return true;
}

// The search paths of the development environment: the sources first, then the content.
dr_string_list_t* SearchPaths() {
    Array<String> paths;
    paths.Add(String("res://data-src/"));
    paths.Add(String("res://"));
    return DRI_MakeStringList(paths);
}

class ScreenCodeEditorTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(1280, 720));
        services_.engine->table()->fs->DR_FileSystem_GetSearchPaths = SearchPaths;
        code_editor_ = std::make_unique<ScreenCodeEditor>();
        ASSERT_TRUE(Screen::Preload(code_editor_.get()));
        ASSERT_FALSE(code_editor_->disabled);
        ASSERT_NE(code_editor_->GetCodeComp(), nullptr) << "the UI file loads";
        code_editor_->clock = TestClock;
        help_ = std::make_unique<ScreenCodeHelp>();
        ASSERT_TRUE(Screen::Preload(help_.get()));
        g_now = 50000;
        g_written.clear();
        g_failing.clear();
        saved_replace_ = ScreenCodeEditor::replace_file;
        ScreenCodeEditor::replace_file = RecordWrite;
        manager().PushScreen(&receiver_);
        test_support::ClearMessages();
    }
    void TearDown() override {
        PopScreens();
        ScreenCodeEditor::Close();
        ScreenCodeEditor::replace_file = saved_replace_;
        code_editor_.reset();
        help_.reset();
        CloseEditor();
    }
    void AddFiles() override {
        for (const char* name : {"CodeEditor", "CodeHelp"}) {
            const std::string path = std::string("editor/ui/") + name + ".xml";
            ui_test::UIServices::Files()[path] = stage_editor_test::ReadProjectFile(("res/" + path).c_str());
        }
    }

    UICompCodeEditor* Code() const { return code_editor_->GetCodeComp(); }
    std::string CompText(const char* name) const {
        return manager().GetCompText(code_editor_->GetComp(name), "(none)").c_str();
    }
    bool Shown(const char* name) const {
        const UIComp* comp = code_editor_->GetComp(name);
        return comp && comp->IsVisible();
    }
    bool Open() const { return manager().IsScreenInStack(code_editor_.get()) && !code_editor_->leaving; }
    void Click(const char* name) {
        UIComp* comp = code_editor_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        code_editor_->OnClick(comp);
    }
    // A key pressed (with the modifiers held) and let go, as the editor's screen sees it.
    void Key(std::initializer_list<int> held, int key) {
        const dr_event_t event = test_support::PressKey(held, key);
        code_editor_->OnEvent(&event);
        test_support::ReleaseKey(held, key);
    }
    void Update() { code_editor_->OnUpdate(0.016f); }
    static std::vector<std::string> Warnings() {
        std::vector<std::string> texts;
        for (int i = 0; i < fw().console.messages.Count(); i++) texts.push_back(fw().console.messages[i]->text.c_str());
        return texts;
    }
    static bool HasWarning(const std::string& part) {
        for (const std::string& text : Warnings()) {
            if (text.find(part) != std::string::npos) return true;
        }
        return false;
    }
    static void ClearWarnings() {
        for (int i = 0; i < fw().console.messages.Count(); i++) delete fw().console.messages[i];
        fw().console.messages.Clear();
    }
    static void AddFile(const std::string& path, const std::string& text) { ui_test::UIServices::Files()[path] = text; }
    // A file of the content: read by its relative path, found by the search paths under "res://".
    static void AddResFile(const std::string& path, const std::string& text) {
        AddFile(path, text);
        AddFile("res://" + path, text);
    }
    bool OpenFile(const char* path) { return ScreenCodeEditor::ShowFile("Script", path, &receiver_, "Edited"); }

    std::unique_ptr<ScreenCodeEditor> code_editor_;
    std::unique_ptr<ScreenCodeHelp> help_;
    Receiver receiver_;
    bool (*saved_replace_)(const char*, const void*, size_t) = nullptr;
};

TEST_F(ScreenCodeEditorTest, TextModeAnswersTheTrimmedTextAndStartsEveryShowInTextMode) {
    ScreenCodeEditor::Show("Stage Script", "\r\n  x = 1;  \r\n\tif (x) y();\r\n\r\n", nullptr, "Edited", 1);
    ASSERT_TRUE(Open());
    EXPECT_EQ(CompText("Title"), "Stage Script");
    EXPECT_EQ(ScreenCodeEditor::GetRequest().receiver, &receiver_) << "a null receiver is the caller on top";
    EXPECT_EQ(Code()->syntax, UI_CODE_SYNTAX_SQUIRREL);
    EXPECT_EQ(Code()->GetLineCount(), 5) << "carriage returns are gone from the lines";
    Update();
    EXPECT_TRUE(Shown("Cancel"));
    for (const char* file_only : {"Reload", "Load", "Save"}) EXPECT_FALSE(Shown(file_only)) << file_only;
    EXPECT_TRUE(Shown("aligner_syntax_SQUIRREL"));
    EXPECT_FALSE(Shown("aligner_syntax_NONE"));

    Click("Close");
    EXPECT_EQ(receiver_.answers, (std::vector<std::string>{"Edited=x = 1;\n\tif (x) y();"}));
    EXPECT_TRUE(g_written.empty()) << "text mode writes no file";
    EXPECT_FALSE(ScreenCodeEditor::GetRequest().shown);
    PopScreens();
    manager().PushScreen(&receiver_);

    // Plain values: no compile tools; "Cancel" answers nothing.
    receiver_.answers.clear();
    ScreenCodeEditor::Show("Value", nullptr, &receiver_, "Value", 0);
    Update();
    EXPECT_STREQ(Code()->GetText(false, false).c_str(), "");
    EXPECT_FALSE(Shown("aligner_syntax_SQUIRREL"));
    EXPECT_TRUE(Shown("aligner_syntax_NONE"));
    Click("Cancel");
    EXPECT_TRUE(receiver_.answers.empty());
}

TEST_F(ScreenCodeEditorTest, ShowFileRefusesWhatCannotBeReadAndTakesTheTitleBeforeThePath) {
    AddFile("scripts/short.nut", "function f() {}\n");
    AddFile("scripts/locked.nut", "x <- 1;\n");
    test_support::MemoryFiles().unopenable.insert("scripts/locked.nut");
    struct Refused {
        const char* path;
        size_t readable;
    };
    const Refused refused[] = {{nullptr, SIZE_MAX}, {"scripts/missing.nut", SIZE_MAX}, {"scripts/locked.nut", SIZE_MAX},
                               {"scripts/short.nut", 4}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.path ? r.path : "(null)");
        test_support::MemoryFiles().readable_bytes = r.readable;
        EXPECT_FALSE(OpenFile(r.path));
        EXPECT_FALSE(Open());
        EXPECT_FALSE(ScreenCodeEditor::GetRequest().shown);
    }
    test_support::MemoryFiles().readable_bytes = SIZE_MAX;

    AddFile("scripts/b.xml", "<root/>\n");
    struct Opened {
        const char* path;
        int syntax;
    };
    const Opened opened[] = {{"scripts/short.nut", UI_CODE_SYNTAX_SQUIRREL}, {"scripts/b.xml", UI_CODE_SYNTAX_XML}};
    for (const Opened& o : opened) {
        SCOPED_TRACE(o.path);
        ASSERT_TRUE(ScreenCodeEditor::ShowFile("The title", o.path, &receiver_, "Edited"));
        ASSERT_TRUE(Open());
        EXPECT_EQ(CompText("Title"), "The title") << "the title comes first, the path second";
        EXPECT_EQ(CompText("Filename"), o.path);
        EXPECT_STREQ(code_editor_->file_path.c_str(), o.path);
        EXPECT_EQ(Code()->syntax, o.syntax);
        EXPECT_STREQ(ScreenCodeEditor::GetRequest().file_path.c_str(), o.path);
        Update();
        EXPECT_FALSE(Shown("Cancel"));
        for (const char* file_only : {"Reload", "Load", "Save"}) EXPECT_TRUE(Shown(file_only)) << file_only;
        Click("Cancel");
        PopScreens();
        manager().PushScreen(&receiver_);
        EXPECT_TRUE(code_editor_->file_path.IsEmpty()) << "leaving forgets the file";
        EXPECT_EQ(Code()->syntax, UI_CODE_SYNTAX_SQUIRREL);
    }
}

TEST_F(ScreenCodeEditorTest, ATextShownWhileAFileIsOpenNeverGoesIntoThatFile) {
    AddResFile("scripts/open.nut", "kept();\n");
    ASSERT_TRUE(OpenFile("scripts/open.nut"));
    ScreenCodeEditor::Show("Value", "other text", &receiver_, "Value", 0);
    EXPECT_TRUE(code_editor_->file_path.IsEmpty());
    Click("Close");
    EXPECT_TRUE(g_written.empty());
    EXPECT_EQ(receiver_.answers, (std::vector<std::string>{"Value=other text"}));
}

TEST_F(ScreenCodeEditorTest, SavingKeepsLineEndsAndWritesOnlyChangedText) {
    AddFile("scripts/crlf.nut", "local a = 1;\r\n    return a;\r\n");
    ASSERT_TRUE(OpenFile("scripts/crlf.nut"));
    EXPECT_TRUE(code_editor_->crlf);
    EXPECT_TRUE(code_editor_->Save());
    EXPECT_TRUE(g_written.empty()) << "an unchanged file is not rewritten";
    EXPECT_FALSE(HasWarning("Saved"));

    Code()->SetCaret(0, 0);
    Code()->ReplaceWordAtCaret("var");
    Key({kControl}, 'S');
    // The search paths find nothing in memory; a file no search path holds is written under the first.
    EXPECT_EQ(g_written, (std::map<std::string, std::string>{
                             {"res://data-src/scripts/crlf.nut", "var a = 1;\r\n\treturn a;\r\n"}}));
    EXPECT_TRUE(HasWarning("Saved 'scripts/crlf.nut'..."));

    // Back to the text as loaded: the file holds the edit now, so it is written again.
    g_written.clear();
    Code()->SetCaret(0, 0);
    Code()->ReplaceWordAtCaret("local");
    Click("Save");
    EXPECT_EQ(g_written["res://data-src/scripts/crlf.nut"], "local a = 1;\r\n\treturn a;\r\n");

    // Closing saves first, then answers.
    g_written.clear();
    Code()->SetCaret(1, 4);
    Code()->ReplaceWordAtCaret("");
    Click("SaveAndExit");
    EXPECT_EQ(g_written.size(), 1u);
    EXPECT_EQ(receiver_.answers, (std::vector<std::string>{"Edited=local a = 1;\n\t a;"}));
    EXPECT_FALSE(Open());
}

TEST_F(ScreenCodeEditorTest, ANewScriptIsNeverWrittenEmptyAndGoesUnderTheFirstSearchPath) {
    ScreenCodeEditor::Show("New", "", &receiver_, "Edited", 1);
    manager().SendScreenMessage(code_editor_.get(), "NewFile", "scripts/new.nut");
    EXPECT_EQ(CompText("Title"), "scripts/new.nut");
    EXPECT_TRUE(code_editor_->Save());
    EXPECT_TRUE(g_written.empty());
    Code()->SetText("print(1);");
    EXPECT_TRUE(code_editor_->Save());
    EXPECT_EQ(g_written, (std::map<std::string, std::string>{{"res://data-src/scripts/new.nut", "print(1);"}}));

    // A file the search paths find is written where it is.
    g_written.clear();
    AddResFile("scripts/found.nut", "a();\n");
    manager().SendScreenMessage(code_editor_.get(), "LoadExternalFile", "scripts/found.nut");
    EXPECT_EQ(CompText("Title"), "scripts/found.nut");
    Code()->SetText("b();");
    EXPECT_TRUE(code_editor_->Save());
    EXPECT_EQ(g_written, (std::map<std::string, std::string>{{"res://scripts/found.nut", "b();"}}));
}

TEST_F(ScreenCodeEditorTest, AFailedSaveIsReportedAndEveryClosingActionKeepsTheEditorOpen) {
    AddResFile("scripts/kept.nut", "old();\n");
    g_failing = {"res://scripts/kept.nut"};
    const char* const closing[] = {"Close", "SaveAndExit", "fader", "Escape"};
    for (const char* action : closing) {
        SCOPED_TRACE(action);
        ClearWarnings();
        ASSERT_TRUE(OpenFile("scripts/kept.nut"));
        Code()->SetText("new();");
        if (std::string(action) == "Escape") {
            Key({}, 27);
        } else {
            Click(action);
        }
        EXPECT_TRUE(Open()) << "the text is not lost";
        EXPECT_TRUE(receiver_.answers.empty());
        EXPECT_FALSE(HasWarning("Saved"));
        EXPECT_TRUE(HasWarning("Could not save 'scripts/kept.nut'")) << ::testing::PrintToString(Warnings());
        EXPECT_TRUE(HasWarning("res://scripts/kept.nut"));
        EXPECT_EQ(ui_test::UIServices::Files()["res://scripts/kept.nut"], "old();\n");
        Click("Cancel");
        PopScreens();
        manager().PushScreen(&receiver_);
    }
    // Once the write goes through, the same action closes.
    g_failing.clear();
    ASSERT_TRUE(OpenFile("scripts/kept.nut"));
    Code()->SetText("new();");
    Click("Close");
    EXPECT_FALSE(Open());
    EXPECT_EQ(g_written["res://scripts/kept.nut"], "new();");
}

TEST_F(ScreenCodeEditorTest, SaveAsTakesTheDialogsAnswerAndANullAnswerKeepsThePath) {
    static const char* answer = nullptr;
    services_.engine->table()->fs->DR_FileSystem_ShowNativeFileSelectDialog = [](const char*, const char*, int) {
        return answer;
    };
    AddResFile("scripts/a.nut", "a();\n");
    ASSERT_TRUE(OpenFile("scripts/a.nut"));
    DRI_Engine.key_states[kShift] = 1;
    Update();
    EXPECT_EQ(CompText("Save"), "Save as..");
    Click("Save");
    EXPECT_STREQ(code_editor_->file_path.c_str(), "scripts/a.nut");
    EXPECT_TRUE(g_written.empty());
    answer = "scripts/copy.nut";
    Click("Save");
    DRI_Engine.key_states[kShift] = 0;
    EXPECT_EQ(CompText("Title"), "scripts/copy.nut");
    EXPECT_EQ(g_written, (std::map<std::string, std::string>{{"res://data-src/scripts/copy.nut", "a();\n"}}))
        << "the unchanged text is written under the new name";
    answer = nullptr;
}

TEST_F(ScreenCodeEditorTest, TheToolButtonsOpenThePickerAndTheHelpAndReloadTheFile) {
    AddResFile("scripts/tool.nut", "first();\n");
    ASSERT_TRUE(OpenFile("scripts/tool.nut"));
    Click("Load");
    const ScreenFilePickerRequest& picker = ScreenFilePicker::GetRequest();
    ASSERT_TRUE(picker.shown);
    EXPECT_STREQ(picker.search_folder.c_str(), "");
    EXPECT_STREQ(picker.search_wildcard.c_str(), "*.nut");
    EXPECT_TRUE(picker.recurse_subdirectories);
    EXPECT_STREQ(picker.reply_key.c_str(), "LoadExternalFile");
    EXPECT_TRUE(picker.enable_select_none);
    ScreenFilePicker::Close();

    // The file changed on disk; the edit is dropped for it.
    Code()->SetText("edited();");
    AddResFile("scripts/tool.nut", "second();\n");
    Key({kControl}, 'R');
    EXPECT_STREQ(Code()->GetText(false, false).c_str(), "second();\n");
    EXPECT_TRUE(HasWarning("Reloading 'scripts/tool.nut'..."));
    EXPECT_TRUE(code_editor_->Save());
    EXPECT_TRUE(g_written.empty()) << "the reloaded text is the file's";

    Click("Documentation");
    ASSERT_EQ(manager().GetScreenFromTop(0), help_.get());
    EXPECT_STREQ(help_->filter.Get().c_str(), "");
    EXPECT_STREQ(help_->reply_key.c_str(), "API Documentation");
    EXPECT_EQ(help_->receiver, code_editor_.get());
}

TEST_F(ScreenCodeEditorTest, TestCompileMarksEachErrorWithoutPopupsAndDestroysItsMachine) {
    ScreenCodeEditor::Show("Broken", "local a = 1;\nlocal b = ;\n", &receiver_, "Edited", 1);
    // Only what the compiles report counts (entering loads the UI's pictures, which memory lacks).
    test_support::ClearMessages();
    SquirrelManager& scripts = SquirrelManager::Instance();
    const int machines = scripts.GetVMCount();
    code_editor_->TestCompile(false);
    ASSERT_GE(scripts.GetCompileErrorCount(), 1);
    ASSERT_EQ(Code()->markers.size(), static_cast<size_t>(scripts.GetCompileErrorCount()));
    const ScriptErrorRecord* error = scripts.GetCompileError(0);
    EXPECT_EQ(error->line, 2);
    EXPECT_EQ(Code()->markers[0].line, error->line - 1);
    EXPECT_EQ(Code()->markers[0].column, error->column - 1);
    EXPECT_EQ(Code()->markers[0].message, error->message.c_str());
    EXPECT_EQ(scripts.GetVMCount(), machines);
    EXPECT_TRUE(scripts.GetErrorPopups()) << "popups are on again";
    EXPECT_EQ(test_support::Texts(MessageKind::kPopup), std::vector<std::string>());

    // Run: the top-level code runs in the throw-away machine and its error is marked too.
    Code()->SetText("local t = {};\nt.missing();\n");
    Click("Compile");
    EXPECT_EQ(scripts.GetCompileErrorCount(), 0);
    ASSERT_GE(scripts.GetRunTimeErrorCount(), 1);
    ASSERT_FALSE(Code()->markers.empty());
    EXPECT_EQ(Code()->markers[0].line, scripts.GetRunTimeError(0)->line - 1);
    EXPECT_EQ(scripts.GetVMCount(), machines);
    EXPECT_EQ(test_support::Texts(MessageKind::kPopup), std::vector<std::string>());

    Click("ClearErrors");
    EXPECT_TRUE(Code()->markers.empty());
    // Only Squirrel text is compiled.
    Code()->SetSyntax(UI_CODE_SYNTAX_XML);
    Code()->SetText("<broken");
    Click("Compile");
    EXPECT_TRUE(Code()->markers.empty());
}

TEST_F(ScreenCodeEditorTest, AutomaticCompilesComeASecondAfterTheLastKeyAndATenthWhileErrorsShow) {
    ScreenCodeEditor::Show("Broken", "local b = ;\n", &receiver_, "Edited", 1);
    // Entering compiles at the first update.
    Update();
    ASSERT_FALSE(Code()->markers.empty());
    struct Step {
        const char* what;
        bool errors_shown;    // the manager's error lists hold errors at the key
        bool checked;         // "AutoCompile"
        uint32_t after;       // milliseconds from the key to the update
        bool compiles;
    };
    const Step steps[] = {
        {"no errors, 1 s", false, true, 1000, false},  {"no errors, just over 1 s", false, true, 1001, true},
        {"errors, 0.1 s", true, true, 100, false},     {"errors, just over 0.1 s", true, true, 101, true},
        {"errors, unchecked", true, false, 500, false},
    };
    UICompCheckbox* automatic = code_editor_->GetComp<UICompCheckbox>("AutoCompile");
    ASSERT_NE(automatic, nullptr);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        SquirrelManager& scripts = SquirrelManager::Instance();
        scripts.ClearCompileErrors();
        scripts.ClearRunTimeErrors();
        if (s.errors_shown) code_editor_->TestCompile(false);
        automatic->state = s.checked ? 1 : 0;
        Code()->ClearMarkers();
        g_now += 40000;
        Key({}, 'A');
        g_now += s.after;
        Update();
        EXPECT_EQ(!Code()->markers.empty(), s.compiles);
        // A compile waits long before the next one: 2 x the delay + 30 s.
        if (s.compiles) {
            const int64_t rest = 2 * (s.errors_shown ? 100 : 1000) + 30000;
            EXPECT_EQ(code_editor_->compile_clock, static_cast<int64_t>(g_now) + rest);
        }
    }
    automatic->state = 1;
}

TEST_F(ScreenCodeEditorTest, TheHelpShowsTheFunctionOrConstantAtOrBeforeTheCursor) {
    SquirrelManager& scripts = SquirrelManager::Instance();
    scripts.AddFunction("Test_Sum", Native, "int", "a, b", "Adds two numbers.");
    scripts.AddFunction("Test_Both", Native, "void", "", "The function.");
    scripts.AddConstant("Test_Both", 7, "The constant.");
    scripts.AddConstant("TEST_LIMIT", 12, "The limit.");
    const std::string sum = "|#11ff11|int Test_Sum(a, b)|#ffffff|\nAdds two numbers.";
    struct Case {
        const char* text;
        int column;
        std::string help;
    };
    const Case cases[] = {
        {"x = Test_Sum(1, 2);", 6, sum},     // on the name
        {"x = Test_Sum(1, 2);", 16, sum},    // inside the parentheses
        {"x = Test_Sum(1, 2);", 19, sum},    // past the end of the line
        {"Test_Both();", 3, "|#11ff11|Test_Both = 7|#ffffff|\nThe constant."},  // a constant wins
        {"TEST_LIMIT", 10, "|#11ff11|TEST_LIMIT = 12|#ffffff|\nThe limit."},
        {"y = unknown(1);", 13, ""},
        {"(", 1, ""},
    };
    ScreenCodeEditor::Show("Help", "", &receiver_, "Edited", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.column));
        Code()->SetText(c.text);
        Code()->SetCaret(0, c.column);
        const int column = Code()->caret_column;
        Update();
        EXPECT_EQ(CompText("KeywordHelp"), c.help);
        EXPECT_EQ(Code()->caret_column, column) << "the cursor stays";
    }
    Code()->SetText("a\nbcd");
    Code()->SetCaret(1, 2);
    Update();
    EXPECT_EQ(CompText("LineColumn"), "Ln 2  Col 3");
}

TEST_F(ScreenCodeEditorTest, CompletionInsertsCallsWithTheCursorInsideAndNoneDeletesTheWord) {
    SquirrelManager& scripts = SquirrelManager::Instance();
    scripts.AddFunction("Test_Sum", Native, "int", "a, b", "Adds.");
    scripts.AddConstant("TEST_LIMIT", 12, "The limit.");
    struct Case {
        const char* key;
        const char* text;
        int at;
        const char* name;  // null: "SelectNone"
        const char* line;
        int column;
    };
    const Case cases[] = {
        {"CodeComplete", "x = Test_;", 9, "Test_Sum", "x = Test_Sum();", 13},
        {"CodeComplete", "x = Test_;", 9, "TEST_LIMIT", "x = TEST_LIMIT;", 14},
        {"CodeComplete", "x = Test_;", 9, nullptr, "x = ;", 4},
        {"API Documentation", "x = ;", 4, "Test_Sum", "x = Test_Sum();", 13},
        {"API Documentation", "x = Test_;", 9, "LIMIT", "x = Test_LIMIT;", 14},
    };
    ScreenCodeEditor::Show("Complete", "", &receiver_, "Edited", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + (c.name ? c.name : "(null)"));
        Code()->SetText(c.text);
        Code()->SetCaret(0, c.at);
        manager().SendScreenMessage(code_editor_.get(), c.key, c.name);
        EXPECT_EQ(Code()->GetLine(0).text, c.line);
        EXPECT_EQ(Code()->caret_column, c.column);
    }

    // Ctrl+Space opens the list on the word at the cursor.
    Code()->SetText("Test_S");
    Code()->SetCaret(0, 6);
    Key({kControl}, ' ');
    ASSERT_EQ(manager().GetScreenFromTop(0), help_.get());
    EXPECT_STREQ(help_->filter.Get().c_str(), "Test_S");
    EXPECT_STREQ(help_->reply_key.c_str(), "CodeComplete");
    EXPECT_EQ(help_->receiver, code_editor_.get());
}

TEST_F(ScreenCodeEditorTest, SearchWrapsOnceAndEscapeLeavesTheSearchBoxBeforeClosing) {
    ScreenCodeEditor::Show("Find", "a = 1;\nfind me\nb = find;\n", &receiver_, "Edited", 1);
    manager().SetCompText(code_editor_->GetComp("Search"), "%s", "find");
    code_editor_->FindNext(true);
    EXPECT_EQ(Code()->caret_line, 1);
    EXPECT_EQ(Code()->caret_column, 4);
    EXPECT_EQ(Code()->GetSelectedText(), "find");
    Key({kControl}, 'G');
    EXPECT_EQ(Code()->caret_line, 2);
    EXPECT_EQ(Code()->caret_column, 8);
    Key({kControl}, 'G');
    EXPECT_EQ(Code()->caret_line, 1) << "no further match: once more from the top";
    EXPECT_EQ(Code()->caret_column, 4);
    manager().SetCompText(code_editor_->GetComp("Search"), "%s", "absent");
    Key({kControl}, 'G');
    EXPECT_EQ(Code()->caret_line, 1) << "no match at all changes nothing";
    EXPECT_EQ(Code()->caret_column, 4);

    // Ctrl+F puts the keys into the search box; typing there searches from the top.
    Key({kControl}, 'F');
    EXPECT_EQ(manager().pointers[0].focus, code_editor_->GetComp("Search"));
    manager().SetCompText(code_editor_->GetComp("Search"), "%s", "b =");
    Key({}, 'X');
    EXPECT_EQ(Code()->caret_line, 2);
    EXPECT_EQ(Code()->caret_column, 3);
    Key({}, 27);
    EXPECT_TRUE(Open());
    EXPECT_EQ(manager().pointers[0].focus, Code()) << "the first Escape returns to the text";
    EXPECT_TRUE(receiver_.answers.empty());
    Key({}, 27);
    EXPECT_FALSE(Open());
    EXPECT_EQ(receiver_.answers, (std::vector<std::string>{"Edited=a = 1;\nfind me\nb = find;"}));
}

}  // namespace screen_code_editor_test
