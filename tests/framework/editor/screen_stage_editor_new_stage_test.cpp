// The new-stage dialog in-process over the stage editor on a real stage and screen manager: the
// defaults on entry, the refusals (each leaving the stage, the files and the dialog as they
// were), the multichunk creation with its folder and index file, the single-chunk creation in
// memory, Enter and the ways out.
#include "framework/editor/screen_stage_editor_new_stage.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/core/event_queue.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"

namespace screen_stage_editor_new_stage_test {

std::vector<std::string>& CreatedDirectories() {
    static std::vector<std::string> directories;
    return directories;
}
bool RecordDirectory(const char* path) {
    CreatedDirectories().push_back(path ? path : "");
    return true;
}

std::string BufferText(dr_buffer_t* buffer) {
    if (!buffer) return std::string();
    std::string text(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(buffer->length));
    DR_ReleaseBuffer(buffer);
    return text;
}

class ScreenStageEditorNewStageTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        services_.engine->Patch(&dr_api_t::fs)->DR_FileSystem_CreateDirectory = RecordDirectory;
        CreatedDirectories().clear();
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(800, 600));
        dialog_ = std::make_unique<ScreenStageEditorNewStage>();
        ASSERT_TRUE(Screen::Preload(dialog_.get()));
        ASSERT_FALSE(dialog_->disabled);
        ASSERT_NE(dialog_->ui_set, nullptr) << "the dialog's UI file loads";
        // The stage the editor was on: 12 x 8 cells with one object.
        stage_.Initialize(12, 8, false, 2);
        ASSERT_NE(stage_editor_test::AddObject(stage_, SO_TYPE_MARKER, "old", 100.0f, 100.0f), nullptr);
        manager().PushScreen(editor_.get());
        Open();
    }
    void TearDown() override {
        dialog_->OnLeave();
        PopScreens();
        dialog_.reset();
        CloseEditor();
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/StageEditorNewStage.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/StageEditorNewStage.xml");
    }

    void Open() {
        if (!manager().IsScreenInStack(dialog_.get())) manager().PushScreen(dialog_.get());
        ASSERT_EQ(manager().GetScreenFromTop(0), dialog_.get());
        test_support::ClearMessages();
    }
    // The dialog taken off the stack once its leaving is over.
    void Close() {
        manager().PopScreen(dialog_.get());
        for (int i = 0; i < 200 && manager().IsScreenInStack(dialog_.get()); i++) manager().UpdateScreens(0.1f);
        ASSERT_FALSE(manager().IsScreenInStack(dialog_.get()));
    }
    UIComp* Comp(const char* name) const { return dialog_->GetComp(name); }
    std::string Text(const char* name) const { return manager().GetCompText(Comp(name), "").c_str(); }
    void Fill(const char* width, const char* height, bool multichunk, const char* folder = nullptr) {
        manager().SetCompText(Comp("StageWidth"), "%s", width);
        manager().SetCompText(Comp("StageHeight"), "%s", height);
        manager().SetCheckboxValue(Comp("IsMultichunk"), multichunk);
        if (folder) manager().SetCompText(Comp("Filename"), "%s", folder);
    }
    bool Click(const char* name) { return dialog_->OnClick(Comp(name)); }
    bool DialogOpen() const { return manager().IsScreenInStack(dialog_.get()) && !dialog_->leaving; }
    std::vector<std::string> Popups() const {
        std::vector<std::string> texts;
        for (const auto& message : test_support::Messages()) {
            if (message.kind == test_support::MessageKind::kPopup) texts.push_back(message.text);
        }
        return texts;
    }
    bool EditorPopupShown() const { return manager().IsScreenInStack(popup_.get()) && !popup_->leaving; }
    std::string PopupPart(const char* name) const { return manager().GetCompText(popup_->GetComp(name), "").c_str(); }
    std::map<std::string, std::string> FilesNow() const { return ui_test::UIServices::Files(); }

    std::unique_ptr<ScreenStageEditorNewStage> dialog_;
};

TEST_F(ScreenStageEditorNewStageTest, EnteringResetsTheFieldsAndTheExplanationFollowsTheChoice) {
    const struct {
        const char* name;
        int32_t type;
    } components[] = {
        {"StageWidth", UICOMP_EDITBOX},    {"StageHeight", UICOMP_EDITBOX}, {"Filename", UICOMP_EDITBOX},
        {"IsMultichunk", UICOMP_CHECKBOX}, {"Create", UICOMP_BUTTON},       {"Back", UICOMP_BUTTON},
    };
    for (const auto& c : components) {
        ASSERT_NE(Comp(c.name), nullptr) << c.name;
        EXPECT_EQ(Comp(c.name)->type, c.type) << c.name;
    }
    ASSERT_NE(Comp("marker_streamable_details"), nullptr);
    EXPECT_TRUE(dialog_->selector_navigation_off) << "TAB walks the fields";

    // A visit that changed everything, left and entered again, starts from the defaults.
    Fill("40", "60", true, "res://data/stages/mine");
    ASSERT_NO_FATAL_FAILURE(Close());
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Text("StageWidth"), "16");
    EXPECT_EQ(Text("StageHeight"), "16");
    EXPECT_EQ(Text("Filename"), "res://data/stages/new-stage");
    EXPECT_FALSE(manager().GetCheckboxValue(Comp("IsMultichunk"), true));
    EXPECT_EQ(manager().pointers[0].focus, Comp("StageWidth"));

    for (bool multichunk : {true, false, true}) {
        manager().SetCheckboxValue(Comp("IsMultichunk"), multichunk);
        dialog_->OnUpdate(0.0f);
        EXPECT_EQ(Comp("marker_streamable_details")->visible, multichunk);
    }
}

TEST_F(ScreenStageEditorNewStageTest, RefusalsLeaveTheStageTheFilesAndTheDialogAsTheyWere) {
    ui_test::UIServices::Files()["res://data/stages/taken/index.xml"] = "<root/>";
    const struct {
        const char *width, *height;
        bool multichunk;
        const char* folder;
        const char* engine_popup;  // the level-1 popup, or null
        const char* title;         // the editor popup's title, or null
        const char* text;
    } cases[] = {
        {"0", "16", false, nullptr, "Invalid dimensions 0x16.", nullptr, nullptr},
        {"", "16", false, nullptr, "Invalid dimensions 0x16.", nullptr, nullptr},
        {"wide", "-3", true, nullptr, "Invalid dimensions 0x-3.", nullptr, nullptr},
        {"10", "40", true, nullptr, nullptr, "Too small",
         "One chunk size is 20x20. Stage size needs to be a multiple of that."},
        {"40", "19", true, nullptr, nullptr, "Too small",
         "One chunk size is 20x20. Stage size needs to be a multiple of that."},
        {"30", "40", true, nullptr, nullptr, "Stage size mismatch",
         "One chunk size is 20x20. Stage size needs to be a multiple of that."},
        {"40", "40", true, "res://data/stages/../../outside", nullptr,
         "Filename not 'res://data/stages/../../outside' valid.", "res://data/stages/../../outside"},
        {"40", "40", true, "/etc/stages", nullptr, "Filename not '/etc/stages' valid.", "/etc/stages"},
        {"40", "40", true, "", nullptr, "Filename not '' valid.", ""},
        // A folder that holds a stage already keeps it.
        {"40", "40", true, "res://data/stages/taken/", nullptr, "Stage already exists",
         "'res://data/stages/taken/index.xml' already exists. Choose another folder."},
    };
    const auto files_before = FilesNow();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + "x" + c.height + (c.folder ? std::string(" in ") + c.folder : ""));
        Fill(c.width, c.height, c.multichunk, c.folder ? c.folder : "res://data/stages/new-stage");
        test_support::ClearMessages();
        EXPECT_TRUE(Click("Create"));
        if (c.engine_popup) {
            EXPECT_EQ(Popups(), std::vector<std::string>{c.engine_popup});
            EXPECT_FALSE(EditorPopupShown());
        } else {
            EXPECT_TRUE(Popups().empty());
            ASSERT_TRUE(EditorPopupShown());
            EXPECT_EQ(PopupPart("Title"), c.title);
            EXPECT_EQ(PopupPart("Text"), c.text);
            manager().PopScreen(popup_.get(), false);
        }
        EXPECT_EQ(stage_.width, 12);
        EXPECT_EQ(stage_.height, 8);
        EXPECT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_MARKER), 1);
        EXPECT_EQ(FilesNow(), files_before);
        EXPECT_TRUE(CreatedDirectories().empty());
        EXPECT_EQ(editor_->mode, ScreenStageEditor::kModeNone);
        EXPECT_TRUE(DialogOpen());
        EXPECT_EQ(Text("StageWidth"), c.width) << "the user's values stay";
    }
}

TEST_F(ScreenStageEditorNewStageTest, AMultichunkStageIsCreatedInItsFolderAsTheWritersIndex) {
    const struct {
        const char* folder;
        const char* directory;
        const char* index;
    } cases[] = {
        {"res://data/stages/new-stage", "res://data/stages/new-stage", "res://data/stages/new-stage/index.xml"},
        {"res://data/stages/mine/", "res://data/stages/mine", "res://data/stages/mine/index.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        Open();
        editor_->mode = ScreenStageEditor::kModeNone;
        CreatedDirectories().clear();
        const auto files_before = FilesNow();
        Fill("40", "60", true, c.folder);
        EXPECT_TRUE(Click("Create"));

        EXPECT_TRUE(Popups().empty());
        EXPECT_FALSE(EditorPopupShown());
        EXPECT_EQ(stage_.width, 40);
        EXPECT_EQ(stage_.height, 60);
        EXPECT_TRUE(stage_.IsMultichunk());
        EXPECT_EQ(stage_.GetChunkCount(), 6) << "2 x 3 chunks";
        EXPECT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_MARKER), 0) << "the old stage is gone";
        EXPECT_STREQ(stage_.filename.c_str(), c.index);
        EXPECT_EQ(CreatedDirectories(), std::vector<std::string>{c.directory});
        // Exactly one new file: the index as the stage's writer gives it.
        auto files = FilesNow();
        ASSERT_EQ(files.count(c.index), 1u);
        EXPECT_EQ(files[c.index], BufferText(stage_.WriteXMLToBuffer()));
        files.erase(c.index);
        EXPECT_EQ(files, files_before);
        EXPECT_EQ(editor_->mode, ScreenStageEditor::kModeRestartStage);
        EXPECT_FALSE(DialogOpen());
        ASSERT_NO_FATAL_FAILURE(Close());
    }
}

TEST_F(ScreenStageEditorNewStageTest, AnIndexThatCannotBeWrittenIsReportedAndNamesNoFile) {
    test_support::MemoryFiles().read_only = true;
    const auto files_before = FilesNow();
    Fill("20", "20", true, "res://data/stages/locked");
    EXPECT_TRUE(Click("Create"));
    test_support::MemoryFiles().read_only = false;

    ASSERT_TRUE(EditorPopupShown());
    EXPECT_EQ(PopupPart("Title"), "Stage not saved");
    EXPECT_EQ(PopupPart("Text"),
              "'res://data/stages/locked/index.xml' could not be written. The new stage is not saved; make sure its "
              "folder exists and save it from the editor.");
    EXPECT_EQ(FilesNow(), files_before);
    // The new stage is the current one, in memory only.
    EXPECT_EQ(stage_.width, 20);
    EXPECT_TRUE(stage_.IsMultichunk());
    EXPECT_TRUE(stage_.filename.IsEmpty());
    EXPECT_EQ(editor_->mode, ScreenStageEditor::kModeRestartStage);
    EXPECT_FALSE(DialogOpen());
}

TEST_F(ScreenStageEditorNewStageTest, ASingleChunkStageIsMadeInMemoryAndEnterCreatesAsTyped) {
    const auto files_before = FilesNow();
    stage_.filename = "res://data/stages/old.xml";
    // The folder is not looked at for a single-chunk stage.
    Fill("20", "12", false, "res://data/stages/../nowhere");
    dr_event_t other;
    DR_InitEvent(&other, DR_EVENT_KEY_DOWN);
    other.key.key = 65;
    EXPECT_FALSE(dialog_->OnEvent(&other));
    EXPECT_EQ(stage_.width, 12) << "only Enter creates";
    dr_event_t enter;
    DR_InitEvent(&enter, DR_EVENT_KEY_DOWN);
    enter.key.key = 13;
    EXPECT_TRUE(dialog_->OnEvent(&enter));

    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(stage_.width, 20);
    EXPECT_EQ(stage_.height, 12);
    EXPECT_FALSE(stage_.IsMultichunk());
    EXPECT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_MARKER), 0);
    EXPECT_TRUE(stage_.filename.IsEmpty()) << "saved only from the editor";
    EXPECT_EQ(FilesNow(), files_before);
    EXPECT_TRUE(CreatedDirectories().empty());
    EXPECT_EQ(editor_->mode, ScreenStageEditor::kModeRestartStage);
    EXPECT_FALSE(DialogOpen());
}

TEST_F(ScreenStageEditorNewStageTest, BackAndTheBackActionCloseWithoutTouchingTheStage) {
    for (bool by_button : {true, false}) {
        Open();
        Fill("40", "40", false);
        if (by_button) {
            EXPECT_TRUE(Click("Back"));
        } else {
            dialog_->OnBackAction();
        }
        EXPECT_FALSE(DialogOpen());
        EXPECT_EQ(stage_.width, 12);
        EXPECT_EQ(editor_->mode, ScreenStageEditor::kModeNone);
        ASSERT_NO_FATAL_FAILURE(Close());
    }
    EXPECT_FALSE(dialog_->OnClick(Comp("StageWidth")));
}

}  // namespace screen_stage_editor_new_stage_test
