// The stage editor's stage files and tools in-process on a real stage, screen manager and popup
// over the in-memory files: saving writes what the stage writer writes and reads back the same
// objects, a delegate's veto writes nothing, save as with its extension rule in both modes, a
// multichunk save restarts the undo stack, prefabs of the selection and their refusals, a save
// that cannot be written, loading through the native dialog and the file picker, the script and
// music pickers, the hand-overs, the reloading and ground tools, and the project's tool scripts.
// The native dialog answers from the test's queue; the search paths are "user://" then "res://".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/screens/keyboard_shortcuts.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/script_api_framework.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/key_strokes.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"

namespace stage_editor_files_test {

using stage_editor_test::Ids;

const int kShift = 16;
const uint32_t kRestart = ScreenStageEditor::kModeRestartStage;
const uint32_t kPaused = ScreenStageEditor::kModeEditCurrentStage;

// The native dialog: each question takes the next queued answer (none once empty) and is kept
// as "start folder|wildcards|mode".
std::deque<std::string> g_answers;
std::vector<std::string> g_questions;
std::string g_answer;

const char* AnswerDialog(const char* start_path, const char* wildcards, int mode) {
    g_questions.push_back(std::string(start_path ? start_path : "") + "|" + (wildcards ? wildcards : "") + "|" +
                          std::to_string(mode));
    if (g_answers.empty()) return nullptr;
    g_answer = g_answers.front();
    g_answers.pop_front();
    return g_answer.c_str();
}

dr_string_list_t* SearchPaths() {
    Array<String> paths;
    paths.Add(String("user://"));
    paths.Add(String("res://"));
    return DRI_MakeStringList(paths);
}

// The first delegate: allows saving or refuses it.
class VetoDelegate : public CobaltfernDelegate {
public:
    explicit VetoDelegate(bool allow) : allow_(allow) {}
    const char* GetName() override { return "Veto"; }
    bool OnBeforeSaveStage(Stage*, const char*) override { return allow_; }

private:
    bool allow_;
};

class StageEditorFilesTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        dr_file_system_api_t* fs = services_.engine->Patch(&dr_api_t::fs);
        fs->DR_FileSystem_ShowNativeFileSelectDialog = AnswerDialog;
        fs->DR_FileSystem_GetSearchPaths = SearchPaths;
        g_answers.clear();
        g_questions.clear();
        saved_running_ = DRI_Engine.running;
        DRI_Engine.running = false;  // the input filter keeps the key table
        ASSERT_NO_FATAL_FAILURE(PreloadScreens());
        stage_.Initialize(16, 16, false, 2);
        editor_->mode = kRestart;
        test_support::ClearMessages();
    }
    void TearDown() override {
        test_support::FilterKey(DR_EVENT_KEY_UP, kShift);
        DRI_Engine.running = saved_running_;
        ScreenFilePicker::Close();
        fw().DeleteDelegates();
        StageEditorTestFixture::TearDown();
    }

    StageObject* AddMarker(const char* id, float x, float y, StageObject* parent = nullptr) {
        StageObject* marker = stage_editor_test::AddSavedMarker(stage_, id, x, y);
        if (marker && parent) marker->SetParent(parent, true);
        return marker;
    }
    Ids MarkerIds() const { return stage_editor_test::MarkerIds(stage_); }
    void Select(std::initializer_list<StageObject*> objects) {
        editor_->GetSelection().Clear();
        for (StageObject* object : objects) editor_->GetSelection().Add(object);
    }

    static std::string File(const std::string& path) {
        auto& files = ui_test::UIServices::Files();
        auto found = files.find(path);
        return found == files.end() ? "<none>" : found->second;
    }
    static bool HasFile(const std::string& path) { return ui_test::UIServices::Files().count(path) > 0; }
    // What the stage writer gives for the stage now, in the form the path's extension names.
    std::string WriterOutput(const std::string& path) {
        const bool binary = path.size() > 6 && path.compare(path.size() - 6, 6, ".stage") == 0;
        dr_buffer_t* buffer = binary ? stage_.WriteBinaryToBuffer() : stage_.WriteXMLToBuffer();
        if (!buffer) return "<unwritable>";
        const int32_t size = buffer->length > 0 ? buffer->length : buffer->capacity;
        std::string bytes(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(size));
        DR_ReleaseBuffer(buffer);
        return bytes;
    }
    // The markers of a stage file read into a stage of its own, as "id@x,y" sorted by id, with
    // the parent's id after a '<' for a child; the editor's stage stays the active one.
    std::vector<std::string> ReadBack(const char* path, int32_t* width = nullptr, std::vector<uint32_t>* puids = nullptr) {
        DataManager::GetProgramInstance().UnloadDatabaseByName(path);
        Stage loaded;
        Stage::SetActive(&loaded);
        EXPECT_TRUE(loaded.Load(path)) << path;
        std::vector<std::string> markers;
        for (int i = 0; i < loaded.GetNumStageObjectsOfType(SO_TYPE_MARKER); i++) {
            const StageObject* marker = loaded.GetStageObjectOfType(SO_TYPE_MARKER, i);
            const vec3_t at = marker->GetPosition();
            std::string text = std::string(marker->id.c_str()) + "@" + std::to_string(std::lround(at.x)) + "," +
                               std::to_string(std::lround(at.y));
            if (marker->GetParent()) text += std::string("<") + marker->GetParent()->id.c_str();
            markers.push_back(text);
            if (puids) puids->push_back(marker->puid);
        }
        std::sort(markers.begin(), markers.end());
        if (width) *width = loaded.width;
        loaded.Free();
        Stage::SetActive(&stage_);
        return markers;
    }

    std::string PopupTitle() { return PopupComp("Title"); }
    std::string PopupText() { return PopupComp("Text"); }
    std::string PopupComp(const char* name) {
        if (!manager().IsScreenInStack(popup_.get())) return "<no popup>";
        return manager().GetCompText(popup_->GetComp(name), "").c_str();
    }
    void ClosePopup() {
        manager().PopAllScreens(false);
        manager().screen_stack.Clear();
    }
    static void ClearConsole() {
        for (int i = 0; i < fw().console.messages.Count(); i++) delete fw().console.messages[i];
        fw().console.messages.Clear();
    }
    static std::string Console() {
        std::string text;
        for (int i = 0; i < fw().console.messages.Count(); i++) text += std::string(fw().console.messages[i]->text.c_str()) + "\n";
        return text;
    }

};

// ---- Save. ----

TEST_F(StageEditorFilesTest, SaveWritesWhatTheStageWriterWritesWhereTheFileIsAndReadsBackTheSameObjects) {
    AddMarker("a", 90, 150);
    AddMarker("b", 330, 210);
    stage_.name = "Edited";
    struct Case {
        const char* filename;  // the stage's file name
        const char* existing;  // where the previous file is (under the first search path holding it)
    };
    const Case cases[] = {
        {"stages/edited.xml", "user://stages/edited.xml"},
        {"stages/edited.stage", "res://stages/edited.stage"},
        {"user://stages/named.xml", "user://stages/named.xml"},
    };
    for (const Case& c : cases) {
        ui_test::UIServices::Files()[c.existing] = "previous";
        stage_.filename = c.filename;
        ClearConsole();
        editor_->SaveStage();
        EXPECT_EQ(File(c.existing), WriterOutput(c.existing)) << c.filename;
        EXPECT_FALSE(HasFile(c.filename) && std::string(c.filename) != c.existing) << "nothing beside it";
        EXPECT_EQ(Console(), "Saved stage 'Edited'...\n");
        EXPECT_EQ(PopupTitle(), "<no popup>");
        EXPECT_EQ(ReadBack(c.existing), (std::vector<std::string>{"a@90,150", "b@330,210"})) << c.filename;
    }
    // A stage without a name is told by its file, not by an empty name.
    stage_.name = "";
    stage_.filename = "stages/edited.xml";
    ClearConsole();
    editor_->SaveStage();
    EXPECT_EQ(Console(), "Saved unnamed stage to 'stages/edited.xml'...\n");
}

TEST_F(StageEditorFilesTest, ASaveThatCannotBeWrittenSaysNotSavedAndLeavesThePreviousFile) {
    AddMarker("a", 90, 150);
    struct Case {
        const char* filename;
        bool read_only;
    };
    const Case cases[] = {
        // No search path holds it: there is nowhere to write.
        {"stages/nowhere.xml", false},
        // The file is there but cannot be opened for writing.
        {"stages/locked.xml", true},
    };
    ui_test::UIServices::Files()["res://stages/locked.xml"] = "previous";
    for (const Case& c : cases) {
        stage_.filename = c.filename;
        test_support::MemoryFiles().read_only = c.read_only;
        ClearConsole();
        editor_->SaveStage();
        test_support::MemoryFiles().read_only = false;
        EXPECT_EQ(PopupTitle(), "Not Saved") << c.filename;
        EXPECT_NE(PopupText().find(c.filename), std::string::npos) << PopupText();
        EXPECT_EQ(Console().find("Saved stage"), std::string::npos) << Console();
        ClosePopup();
    }
    EXPECT_EQ(File("res://stages/locked.xml"), "previous");
    EXPECT_FALSE(HasFile("stages/nowhere.xml") || HasFile("res://stages/nowhere.xml") ||
                 HasFile("user://stages/nowhere.xml"));
}

TEST_F(StageEditorFilesTest, ADelegatesVetoWritesNothingAndSaysSoUnlessAnEditorPopupIsOpen) {
    fw().AddDelegate(new VetoDelegate(false));
    AddMarker("a", 90, 150);
    ui_test::UIServices::Files()["user://stages/kept.xml"] = "previous";
    struct Case {
        const char* filename;  // empty: save as
        bool popup_open;
    };
    const Case cases[] = {{"stages/kept.xml", false}, {"", false}, {"stages/kept.xml", true}};
    for (const Case& c : cases) {
        stage_.filename = c.filename;
        g_answers = {"user://stages/kept.xml"};
        if (c.popup_open) ScreenEditorPopup::Show("Other", "Already open", nullptr, nullptr, nullptr, nullptr, nullptr);
        editor_->SaveStage();
        EXPECT_EQ(File("user://stages/kept.xml"), "previous") << c.filename;
        EXPECT_EQ(PopupTitle(), c.popup_open ? "Other" : "Not Saved") << c.filename;
        if (!c.popup_open) {
            EXPECT_EQ(PopupText(), "Delegate 'Veto' blocked saving the stage in Delegate::OnBeforeSaveStage.");
        }
        ClosePopup();
    }
    EXPECT_EQ(Console().find("Saved stage"), std::string::npos);
}

TEST_F(StageEditorFilesTest, SaveIsRefusedWhileAPausedGameIsEdited) {
    editor_->mode = kPaused;
    stage_.filename = "user://stages/paused.xml";
    editor_->SaveStage();
    EXPECT_EQ(PopupTitle(), "Save stage");
    EXPECT_EQ(PopupText(), ScreenStageEditor::kPausedStageText);
    EXPECT_FALSE(HasFile("user://stages/paused.xml"));
}

// ---- Save as. ----

TEST_F(StageEditorFilesTest, SaveAsAddsXmlWithoutAnExtensionAndOnlyAPausedStageTakesTheName) {
    AddMarker("a", 90, 150);
    struct Case {
        uint32_t mode;
        const char* answer;
        const char* written;
        bool renamed;
    };
    const Case cases[] = {
        {kRestart, "user://stages/copy", "user://stages/copy.xml", false},
        {kRestart, "res://data/stages/copy.stage", "stages/copy.stage", false},
        {kPaused, "res://data/stages/paused", "stages/paused.xml", true},
        {kPaused, "user://stages/paused.stage", "user://stages/paused.stage", true},
    };
    for (const Case& c : cases) {
        editor_->mode = c.mode;
        stage_.filename = "user://stages/original.xml";
        g_answers = {c.answer};
        g_questions.clear();
        editor_->SaveStageAs();
        EXPECT_EQ(g_questions, (std::vector<std::string>{"res://stages/|*.xml,*.stage|1"}));
        EXPECT_EQ(File(c.written), WriterOutput(c.written)) << c.answer;
        EXPECT_STREQ(stage_.filename.c_str(), c.renamed ? c.written : "user://stages/original.xml") << c.answer;
    }
    // A name holding ".xml" is used as chosen, and the stage writer knows no such form.
    g_answers = {"user://stages/copy.xml.bak"};
    editor_->SaveStageAs();
    EXPECT_FALSE(HasFile("user://stages/copy.xml.bak") || HasFile("user://stages/copy.xml.bak.xml"));
    EXPECT_EQ(PopupTitle(), "Not Saved");
    EXPECT_NE(PopupText().find("user://stages/copy.xml.bak"), std::string::npos) << PopupText();
    ClosePopup();
    // The edited stage kept its file: a save writes that one.
    editor_->mode = kRestart;
    stage_.filename = "user://stages/original.xml";
    ui_test::UIServices::Files()["user://stages/original.xml"] = "previous";
    editor_->SaveStage();
    EXPECT_EQ(File("user://stages/original.xml"), WriterOutput("user://stages/original.xml"));
}

TEST_F(StageEditorFilesTest, SaveAsWithoutAnAnswerWritesNothing) {
    const size_t files = ui_test::UIServices::Files().size();
    editor_->SaveStageAs();
    stage_.filename = "";
    editor_->SaveStage();
    EXPECT_EQ(g_questions.size(), 2u);
    EXPECT_EQ(ui_test::UIServices::Files().size(), files);
    EXPECT_EQ(PopupTitle(), "<no popup>");
}

TEST_F(StageEditorFilesTest, TheShortcutsSaveAndSaveAs) {
    AddMarker("a", 90, 150);
    stage_.filename = "user://stages/keys.xml";
    const dr_event_t save = test_support::PressKey({SHORTCUT_KEY_CONTROL}, 'S');
    EXPECT_TRUE(editor_->HandleEvent(&save));
    test_support::ReleaseKey({SHORTCUT_KEY_CONTROL}, 'S');
    EXPECT_EQ(File("user://stages/keys.xml"), WriterOutput("user://stages/keys.xml"));
    EXPECT_TRUE(g_questions.empty());

    g_answers = {"user://stages/keys-copy"};
    const dr_event_t save_as = test_support::PressKey({SHORTCUT_KEY_CONTROL, SHORTCUT_KEY_SHIFT}, 'S');
    EXPECT_TRUE(editor_->HandleEvent(&save_as));
    test_support::ReleaseKey({SHORTCUT_KEY_CONTROL, SHORTCUT_KEY_SHIFT}, 'S');
    EXPECT_TRUE(HasFile("user://stages/keys-copy.xml"));
}

TEST_F(StageEditorFilesTest, SavingAMultichunkStageLeavesOneUndoState) {
    fw().task_queue.Initialize();
    stage_.Initialize(40, 40, true, 2);
    ASSERT_TRUE(stage_.IsMultichunk());
    stage_.filename = "user://stages/level/index.xml";
    editor_->PushUndo();
    AddMarker("a", 90, 150);
    editor_->PushUndo();
    AddMarker("b", 1500, 1500);
    editor_->PushUndo();
    ASSERT_EQ(Undo().GetCount(), 3);
    editor_->SaveStage();
    EXPECT_TRUE(HasFile("user://stages/level/index.xml"));
    EXPECT_EQ(Undo().GetCount(), 1);
    EXPECT_EQ(MarkerIds(), (Ids{"a", "b"}));
    StageChunk::WaitForChunkTasks();
    Undo().Clear();
    stage_.Free();
    fw().task_queue.Shutdown();
}

// ---- Prefabs. ----

TEST_F(StageEditorFilesTest, APrefabCentresTheFirstRootOnAFiveByFiveStageWithTheSavedChildren) {
    StageObject* a = AddMarker("a", 400, 700);
    StageObject* b = AddMarker("b", 460, 760);
    StageObject* c = AddMarker("c", 520, 640);
    AddMarker("a-child", 40, 0, a);
    StageObject* unsaved = AddMarker("a-unsaved", 0, 40, a);
    unsaved->SetSaved(false);
    // A selected child comes along under its root, not as a root of its own.
    StageObject* b_child = AddMarker("b-child", 30, 30, b);
    Select({a, b_child, b, c});
    g_answers = {"res://data/stages/prefabs/three"};
    editor_->SaveSelectionAsPrefab();
    EXPECT_EQ(g_questions, (std::vector<std::string>{"res://data/stages/prefabs/|*.xml,*.stage|1"}));
    EXPECT_EQ(Stage::GetActive(), &stage_);
    ASSERT_TRUE(HasFile("stages/prefabs/three.xml"));
    int32_t width = 0;
    std::vector<uint32_t> puids;
    EXPECT_EQ(ReadBack("stages/prefabs/three.xml", &width, &puids),
              (std::vector<std::string>{"a-child@190,150<a", "a@150,150", "b-child@240,240<b", "b@210,210",
                                        "c@270,90"}));
    EXPECT_EQ(width, 5);
    std::vector<uint32_t> roots;
    for (const StageObject* root : {a, b, c}) roots.push_back(root->puid);
    std::sort(puids.begin(), puids.end());
    EXPECT_EQ(std::adjacent_find(puids.begin(), puids.end()), puids.end()) << "every id once";
    for (uint32_t puid : roots) EXPECT_TRUE(std::binary_search(puids.begin(), puids.end(), puid)) << puid;
    EXPECT_EQ(MarkerIds(), (Ids{"a", "a-child", "a-unsaved", "b", "b-child", "c"})) << "the edited stage as it was";
}

TEST_F(StageEditorFilesTest, APrefabIsRefusedForAMultichunkStageAndForAnEmptySelection) {
    struct Case {
        bool multichunk;
        bool selected;
        const char* text;
    };
    const Case cases[] = {
        {true, true, "Disabled for multichunk stages because of instability."},
        {false, false, "No objects selected to save"},
    };
    for (const Case& c : cases) {
        stage_.Initialize(c.multichunk ? 40 : 16, c.multichunk ? 40 : 16, c.multichunk, 2);
        editor_->GetSelection().Clear();
        if (c.selected) Select({AddMarker("a", 90, 150)});
        g_answers = {"user://prefabs/refused"};
        g_questions.clear();
        editor_->SaveSelectionAsPrefab();
        EXPECT_EQ(PopupTitle(), "") << c.text;
        EXPECT_EQ(PopupText(), c.text);
        EXPECT_TRUE(g_questions.empty()) << "no dialog is asked";
        EXPECT_FALSE(HasFile("user://prefabs/refused.xml"));
        ClosePopup();
    }
    editor_->GetSelection().Clear();
}

// ---- Loading. ----

TEST_F(StageEditorFilesTest, LoadingWithShiftMakesTheLoadedStageTheFirstStateSoTheFirstEditCanBeUndone) {
    AddMarker("saved", 90, 150);
    ASSERT_TRUE(stage_.Save("stages/other.xml", true));
    AddMarker("old-edit", 150, 150);
    editor_->PushUndo();
    editor_->PushUndo();
    g_answers = {"res://data/stages/other.xml"};
    test_support::FilterKey(DR_EVENT_KEY_DOWN, kShift);
    editor_->LoadStageDialog();
    test_support::FilterKey(DR_EVENT_KEY_UP, kShift);
    EXPECT_EQ(g_questions, (std::vector<std::string>{"|*.xml;*.stage;*.nut|0"}));
    EXPECT_EQ(MarkerIds(), (Ids{"saved"}));
    EXPECT_EQ(Undo().GetCount(), 1);

    AddMarker("new-edit", 210, 150);
    editor_->PushUndo();
    editor_->Undo();
    EXPECT_EQ(MarkerIds(), (Ids{"saved"}));
}

TEST_F(StageEditorFilesTest, LoadingWithoutShiftAsksThePickerWhoseReplyLoadsTheStage) {
    AddMarker("saved", 90, 150);
    ASSERT_TRUE(stage_.Save("res://stages/picked.xml", true));
    AddMarker("edit", 150, 150);
    editor_->mode = ScreenStageEditor::kModeNone;
    manager().PushScreen(editor_.get());
    editor_->LoadStageDialog();
    EXPECT_TRUE(g_questions.empty());
    const ScreenFilePickerRequest& request = ScreenFilePicker::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(request.search_folder.c_str(), "stages");
    EXPECT_STREQ(request.search_wildcard.c_str(), "*.xml;*.stage;*.nut");
    EXPECT_TRUE(request.recurse_subdirectories);
    EXPECT_FALSE(request.enable_select_none);
    EXPECT_STREQ(request.reply_key.c_str(), "FilePickerLoadStage");
    ScreenFilePicker::PickFile("res://stages/picked.xml");
    EXPECT_EQ(MarkerIds(), (Ids{"saved"}));
    EXPECT_EQ(Undo().GetCount(), 1);
}

// ---- Names. ----

TEST_F(StageEditorFilesTest, NativeDialogPathsLoseTheDataPrefixesAndSaveTargetsGetAnExtension) {
    struct Case {
        const char* path;
        bool music;
        const char* kept;
    };
    const Case strips[] = {
        {"res://data/stages/a.xml", false, "stages/a.xml"},
        {"res://data-src/music/a.wav", false, "res://data-src/music/a.wav"},
        {"res://data-src/music/a.wav", true, "music/a.wav"},
        {"res://data/music/a.wav", true, "music/a.wav"},
        {"user://stages/res://data/a.xml", false, "user://stages/res://data/a.xml"},
    };
    for (const Case& c : strips) {
        EXPECT_STREQ(ScreenStageEditor::StripNativeDialogPrefix(c.path, c.music).c_str(), c.kept) << c.path;
    }
    const char* const extensions[][2] = {
        {"stages/a", "stages/a.xml"}, {"stages/a.stage", "stages/a.stage"}, {"stages/a.xml", "stages/a.xml"}, {"", ".xml"}};
    for (const auto& e : extensions) EXPECT_STREQ(ScreenStageEditor::WithStageExtension(e[0]).c_str(), e[1]) << e[0];
}

// ---- Script and music. ----

TEST_F(StageEditorFilesTest, TheScriptAndMusicPickersReplyByKeyAndWithShiftTakeTheNativeDialogsPath) {
    manager().PushScreen(editor_.get());
    struct PickerCase {
        void (*pick)(ScreenStageEditor*);
        const char* folder;
        const char* wildcard;
        const char* reply_key;
    };
    const PickerCase pickers[] = {
        {[](ScreenStageEditor* e) { e->PickStageScript(""); }, "scripts/stage-scripts", "*.nut", "FilePickerStageScript"},
        {[](ScreenStageEditor* e) { e->PickMusicTrack(); }, "music", "*.*", "FilePickerMusicTrack"},
    };
    for (const PickerCase& c : pickers) {
        c.pick(editor_.get());
        const ScreenFilePickerRequest& request = ScreenFilePicker::GetRequest();
        ASSERT_TRUE(request.shown) << c.reply_key;
        EXPECT_STREQ(request.search_folder.c_str(), c.folder);
        EXPECT_STREQ(request.search_wildcard.c_str(), c.wildcard);
        EXPECT_TRUE(request.recurse_subdirectories);
        EXPECT_STREQ(request.reply_key.c_str(), c.reply_key);
        EXPECT_EQ(request.receiver, editor_.get());
        ScreenFilePicker::Close();
    }
    EXPECT_TRUE(g_questions.empty());

    ui_test::UIServices::Files()["scripts/stage-scripts/blank.nut"] = "// nothing\n";
    g_answers = {"res://data/scripts/stage-scripts/blank.nut"};
    test_support::FilterKey(DR_EVENT_KEY_DOWN, kShift);
    editor_->PickStageScript("");
    EXPECT_STREQ(stage_.stage_script.GetScriptFile(), "scripts/stage-scripts/blank.nut");
    const char* const tracks[][2] = {
        {"res://data-src/music/short-track.wav", "music/short-track"},
        {"res://data/music/set.v2/track", "music/set.v2/track"},
        {"user://music/a.b.ogg", "user://music/a.b"},
    };
    for (const auto& t : tracks) {
        g_answers = {t[0]};
        editor_->PickMusicTrack();
        EXPECT_STREQ(stage_.music_track.c_str(), t[1]) << t[0];
    }
    test_support::FilterKey(DR_EVENT_KEY_UP, kShift);
    EXPECT_EQ(g_questions, (std::vector<std::string>{"|*.nut|0", "|*.wav,*.ogg,*.mp3|0", "|*.wav,*.ogg,*.mp3|0",
                                                     "|*.wav,*.ogg,*.mp3|0"}));
    EXPECT_FALSE(ScreenFilePicker::GetRequest().shown);
    stage_.stage_script.Release();
}

TEST_F(StageEditorFilesTest, WithControlTheCurrentScriptOpensInTheCodeEditor) {
    ui_test::UIServices::Files()["scripts/stage-scripts/blank.nut"] = "// nothing\n";
    manager().PushScreen(editor_.get());
    const dr_event_t control = test_support::PressKey({}, SHORTCUT_KEY_CONTROL);
    (void)control;
    editor_->PickStageScript("scripts/stage-scripts/missing.nut");
    EXPECT_FALSE(ScreenCodeEditor::GetRequest().shown) << "a file that cannot be read opens nothing";
    editor_->PickStageScript("scripts/stage-scripts/blank.nut");
    test_support::ReleaseKey({}, SHORTCUT_KEY_CONTROL);
    const ScreenCodeEditorRequest& request = ScreenCodeEditor::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(request.title.c_str(), "scripts/stage-scripts/blank.nut");
    EXPECT_STREQ(request.text.c_str(), "// nothing\n");
    EXPECT_EQ(request.receiver, editor_.get());
    EXPECT_TRUE(request.reply_key.IsEmpty());
    EXPECT_FALSE(ScreenFilePicker::GetRequest().shown);
    ScreenCodeEditor::Close();
}

// ---- Hand-overs and tools. ----

// A screen that borrows the stage and keeps the messages it is sent.
class BorrowingScreen : public Screen {
public:
    explicit BorrowingScreen(const char* name) { SetName(name); }
    void OnScreenMessage(const char* key, const char* value) override {
        messages.push_back(std::string(key) + "=" + value);
    }
    std::vector<std::string> messages;
};

TEST_F(StageEditorFilesTest, AHandOverEmptiesTheStageOnlyForARegisteredScreenWhichGivesItBack) {
    AddMarker("a", 90, 150);
    auto open_type_editor = [](ScreenStageEditor* editor) { editor->OpenActorTypeEditor(nullptr); };
    auto open_viewer = [](ScreenStageEditor* editor) { editor->OpenModelViewer(); };
    const struct {
        const char* screen;
        void (*open)(ScreenStageEditor*);
    } cases[] = {{"ActorTypeEditor", open_type_editor}, {"ModelViewer", open_viewer}};
    for (const auto& c : cases) {
        c.open(editor_.get());
        EXPECT_EQ(MarkerIds(), (Ids{"a"})) << c.screen << " is not there: nothing happens";
        EXPECT_EQ(stage_.width, 16);

        BorrowingScreen screen(c.screen);
        ASSERT_TRUE(Screen::Preload(&screen));
        c.open(editor_.get());
        EXPECT_TRUE(manager().IsScreenInStack(&screen)) << c.screen;
        EXPECT_EQ(MarkerIds(), Ids{});
        EXPECT_EQ(stage_.width, 4);
        EXPECT_TRUE(screen.messages.empty()) << "no type, no model: nothing to show";
        manager().SendScreenMessage(editor_.get(), "SetStageFromTopUndoState", nullptr);
        EXPECT_EQ(MarkerIds(), (Ids{"a"})) << c.screen;
        EXPECT_EQ(stage_.width, 16);
        ClosePopup();
    }
}

TEST_F(StageEditorFilesTest, ReloadingTypesOrModelsRebuildsTheSameStageUnderTheSameCamera) {
    AddMarker("a", 90, 150);
    AddMarker("b", 330, 210);
    SOCamera* camera = stage_.active_camera;
    ASSERT_NE(camera, nullptr);
    const vec3_t eye = {420.0f, 300.0f, -900.0f};
    camera->SetRotation(eye, camera->rotation);
    stage_.SetStageObjectPosition(camera, eye);
    for (void (ScreenStageEditor::*reload)() : {&ScreenStageEditor::ReloadAllActorTypes, &ScreenStageEditor::ReloadAllModels}) {
        (editor_.get()->*reload)();
        EXPECT_EQ(MarkerIds(), (Ids{"a", "b"}));
        EXPECT_EQ(stage_.width, 16);
        ASSERT_NE(stage_.active_camera, nullptr);
        EXPECT_NEAR(stage_.active_camera->GetPosition().x, eye.x, 0.01f);
        EXPECT_NEAR(stage_.active_camera->GetPosition().z, eye.z, 0.01f);
    }
}

TEST_F(StageEditorFilesTest, ClearingTheGroundTilesEmptiesEveryCellAndMarksItsChunk) {
    GroundTileType* stone = GroundTileType::Create("stone");
    for (int32_t y = 0; y < stage_.height; y += 5) {
        for (int32_t x = 0; x < stage_.width; x += 3) stage_.GetCell(x, y)->tile_type = stone;
    }
    stage_.GetChunk(0)->ClearDirty(CHUNK_DIRTY_ALL);
    editor_->ClearAllGroundTiles();
    int tiled = 0;
    for (int32_t y = 0; y < stage_.height; y++) {
        for (int32_t x = 0; x < stage_.width; x++) tiled += stage_.GetCell(x, y)->tile_type != nullptr;
    }
    EXPECT_EQ(tiled, 0);
    EXPECT_EQ(stage_.GetChunk(0)->dirty & CHUNK_DIRTY_ALL, static_cast<uint32_t>(CHUNK_DIRTY_ALL));
    GroundTileType::DeleteAll();
}

TEST_F(StageEditorFilesTest, SwitchingTypeLeavesAnObjectThatIsNoActorOfTheStageAlone) {
    StageObject* marker = AddMarker("a", 90, 150);
    const int chunk_dirty = stage_.GetChunk(0)->dirty;
    ScreenStageEditor::SwitchActorType("actors/rat.xml", marker);
    ScreenStageEditor::SwitchActorType("actors/rat.xml", nullptr);
    ScreenStageEditor::SwitchActorType(nullptr, marker);
    EXPECT_EQ(stage_.GetChunk(0)->dirty, static_cast<uint32_t>(chunk_dirty));
    EXPECT_EQ(MarkerIds(), (Ids{"a"}));
}

// ---- The project's tool scripts. ----

TEST_F(StageEditorFilesTest, TheProjectsToolScriptsPlaceAMarkerAndTagTheSelection) {
    for (const char* file : {"scripts/level-generation/single-marker.nut", "scripts/for-selected-objects/tag-selected.nut",
                             "scripts/stage-scripts/marker-count.nut"}) {
        const std::string text = stage_editor_test::ReadProjectFile((std::string("res/") + file).c_str());
        ASSERT_FALSE(text.empty()) << file;
        ui_test::UIServices::Files()[file] = text;
    }
    SquirrelAPI_RegisterFrameworkAPI();
    fw().main_stage = &stage_;
    manager().SendScreenMessage(editor_.get(), "FilePickerRunScript", "scripts/level-generation/single-marker.nut");
    ASSERT_EQ(MarkerIds(), (Ids{"generated-centre"}));
    StageObject* generated = stage_.GetStageObjectOfType(SO_TYPE_MARKER, 0);
    EXPECT_EQ(stage_.width, 8);
    EXPECT_NEAR(generated->GetPosition().x, 240.0f, 0.01f);
    EXPECT_NEAR(generated->GetPosition().y, 240.0f, 0.01f);
    EXPECT_TRUE(generated->tags.ContainsTag("generated"));

    StageObject* other = AddMarker("other", 60, 60);
    AddMarker("left-out", 120, 60);
    Select({generated, other});
    for (int run = 1; run <= 2; run++) {
        manager().SendScreenMessage(editor_.get(), "FilePickerRunScriptForSelectedObjects",
                                    "scripts/for-selected-objects/tag-selected.nut");
    }
    for (const StageObject* marker : {static_cast<const StageObject*>(generated), static_cast<const StageObject*>(other)}) {
        EXPECT_TRUE(marker->tags.ContainsTag("reviewed")) << marker->id.c_str();
        EXPECT_EQ(marker->key_values.GetKeyValueInteger("review_count", 0), 2) << marker->id.c_str();
    }
    EXPECT_FALSE(stage_.GetStageObjectById("left-out")->tags.ContainsTag("reviewed"));

    stage_.SetStageScript("scripts/stage-scripts/marker-count.nut");
    EXPECT_TRUE(stage_.stage_script.HasOnGameStart());
    EXPECT_TRUE(test_support::Messages(test_support::MessageKind::kPopup).empty());
    stage_.stage_script.Release();
    fw().main_stage = nullptr;
}

}  // namespace stage_editor_files_test
