// The editors hub in process on its own UI file: the tool buttons without tools, the first
// delegate made active, the Shift-only re-save button, the stage pickers it asks, a new stage
// for the stage editor, the mods folder, and loading and re-saving a stage (a stage that does
// not load is not saved and says so).
#include "framework/editor/screen_editors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/ui/ui_comp_textbox.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/memory_files.h"

namespace screen_editors_test {

std::vector<std::string> g_created;
bool CreateDirectory(const char* path) {
    g_created.push_back(path ? path : "");
    return true;
}
std::vector<std::string> g_opened;
bool OpenPath(const char* path) {
    g_opened.push_back(path ? path : "");
    return true;
}

class NamedDelegate : public CobaltfernDelegate {
public:
    explicit NamedDelegate(const char* delegate_name) : name(delegate_name) {}
    const char* GetName() override { return name; }
    const char* name;
};

class EditorsHubTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        dr_file_system_api_t* fs = services_.engine->Patch(&dr_api_t::fs);
        fs->DR_FileSystem_CreateDirectory = CreateDirectory;
        fs->DR_FileSystem_OpenPath = OpenPath;
        g_created.clear();
        g_opened.clear();
        ASSERT_NO_FATAL_FAILURE(PreloadScreens());
        hub_ = std::make_unique<ScreenEditors>();
        ASSERT_TRUE(Screen::Preload(hub_.get()));
        ASSERT_FALSE(hub_->disabled);
        fw().main_stage = &stage_;
    }
    void TearDown() override {
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        fw().main_stage = nullptr;
        ScreenFilePicker::Close();
        PopScreens();
        hub_.reset();
        FreeEditor();
        fw().DeleteDelegates();
        StopServices();
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/Editors.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/Editors.xml");
    }
    std::string PopupTitleAndText() {
        if (!manager().IsNamedScreenInStack("EditorPopup")) return "";
        UICompTextbox* title = popup_->GetComp<UICompTextbox>("Title");
        UICompTextbox* text = popup_->GetComp<UICompTextbox>("Text");
        const std::string shown =
            std::string(title ? title->GetShownText() : "") + ": " + (text ? text->GetShownText() : "");
        PopScreens();
        return shown;
    }
    bool Shown(const char* name) {
        const UIComp* comp = hub_->GetComp(name);
        return comp && comp->visible;
    }
    void Click(const char* name) { hub_->OnClick(hub_->GetComp(name)); }

    std::unique_ptr<ScreenEditors> hub_;
};

TEST_F(EditorsHubTest, EnteringFillsTheToolButtonsAndActivatesTheFirstDelegate) {
    NamedDelegate* first = new NamedDelegate("First");
    NamedDelegate* second = new NamedDelegate("Second");
    fw().AddDelegate(first);
    fw().AddDelegate(second);
    fw().SetActiveDelegate("Second");
    manager().PushScreen(hub_.get());
    EXPECT_EQ(fw().GetActiveDelegate(), first);
    EXPECT_STREQ(manager().GetCompText(hub_->GetComp("DelegateTool_0"), "").c_str(), "No tools added");
}

TEST_F(EditorsHubTest, ReSavingIsOfferedOnlyWhileShiftIsHeld) {
    hub_->OnUpdate(0.0f);
    EXPECT_FALSE(Shown("OpenAndSaveStage"));
    DRI_Engine.key_states[ScreenEditors::kKeyShift] = 1;
    hub_->OnUpdate(0.0f);
    EXPECT_TRUE(Shown("OpenAndSaveStage"));
    DRI_Engine.key_states[ScreenEditors::kKeyShift] = 0;
    hub_->OnUpdate(0.0f);
    EXPECT_FALSE(Shown("OpenAndSaveStage"));
}

TEST_F(EditorsHubTest, TheStageButtonsAskThePickerForStages) {
    const char* const buttons[2][2] = {{"OpenStageInStageEditor", "OpenStage"},
                                       {"OpenAndSaveStage", "OpenAndSaveStage"}};
    for (const auto& button : buttons) {
        manager().PushScreen(hub_.get());
        Click(button[0]);
        const ScreenFilePickerRequest& request = ScreenFilePicker::GetRequest();
        ASSERT_TRUE(request.shown) << button[0];
        EXPECT_STREQ(request.search_folder.c_str(), "stages");
        EXPECT_STREQ(request.search_wildcard.c_str(), "*.xml;*.stage;*.nut");
        EXPECT_TRUE(request.recurse_subdirectories);
        EXPECT_FALSE(request.enable_select_none);
        EXPECT_STREQ(request.reply_key.c_str(), button[1]);
        ScreenFilePicker::Close();
        PopScreens();
    }
}

TEST_F(EditorsHubTest, NewStageAndMyDocuments) {
    stage_.Initialize(40, 30, false, 2);
    Click("StageEditor");
    EXPECT_EQ(stage_.width, 20);
    EXPECT_EQ(stage_.height, 16);
    EXPECT_FALSE(stage_.IsMultichunk());

    Click("OpenMyDocuments");
    const std::string folder = fw().mods.GetModsFolder().c_str();
    EXPECT_EQ(folder.compare(0, 7, "docs://"), 0);
    EXPECT_NE(std::find(g_created.begin(), g_created.end(), folder), g_created.end()) << folder;
}

TEST_F(EditorsHubTest, OpenAndSaveRewritesTheStageAndRefusesOneThatDoesNotLoad) {
    stage_.Initialize(20, 16, false, 2);
    stage_.key_values.SetKeyValueBoolean("kept", true);
    ASSERT_TRUE(stage_.Save("res://stages/resaved.xml", true));
    auto& files = test_support::MemoryFiles().files;
    const std::string written = files["res://stages/resaved.xml"];
    files["res://stages/resaved.xml"] += "\n\n<!-- left by hand -->\n";
    stage_.Initialize(30, 16, false, 2);

    hub_->OnScreenMessage("OpenAndSaveStage", "res://stages/resaved.xml");
    EXPECT_EQ(PopupTitleAndText(), "Completed: Loaded and saved stage");
    EXPECT_EQ(stage_.width, 20) << "loaded into the main stage";
    EXPECT_TRUE(stage_.stage_editor_open);
    EXPECT_EQ(files["res://stages/resaved.xml"], written) << "written again";

    // A stage that does not load is not written over, nor is a missing one made.
    files["res://stages/broken.xml"] = "not a stage";
    const size_t file_count = files.size();
    for (const char* path : {"res://stages/broken.xml", "res://stages/missing.xml"}) {
        hub_->OnScreenMessage("OpenAndSaveStage", path);
        EXPECT_EQ(PopupTitleAndText(), "Failed: Stage '" + std::string(path) + "' could not be loaded and saved.");
    }
    EXPECT_EQ(files["res://stages/broken.xml"], "not a stage");
    EXPECT_EQ(files.count("res://stages/missing.xml"), 0u);
    EXPECT_EQ(files.size(), file_count);
}

TEST_F(EditorsHubTest, OpeningAStageLoadsItIntoTheMainStageForTheEditor) {
    stage_.Initialize(20, 16, false, 2);
    ASSERT_TRUE(stage_.Save("res://stages/opened.xml", true));
    stage_.Initialize(30, 16, false, 2);
    stage_.started_from_editor = true;
    const int undo_before = Undo().GetCount();
    hub_->OnScreenMessage("OpenStage", "res://stages/opened.xml");
    EXPECT_EQ(stage_.width, 20);
    EXPECT_TRUE(stage_.stage_editor_open);
    EXPECT_FALSE(stage_.started_from_editor);
    EXPECT_EQ(Undo().GetCount(), undo_before + 1) << "the editor took an undo step of the loaded stage";
}

}  // namespace screen_editors_test
