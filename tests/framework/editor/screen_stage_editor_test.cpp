// The stage editor screen in-process on a real stage and screen manager: entering in each mode,
// the undo rules, leaving to test the stage and coming back, the status line, the selection
// centre, the far distance, the blank-script rule and the launch link's question.
#include "framework/editor/screen_stage_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_button.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recorded_messages.h"

namespace screen_stage_editor_test {

using stage_editor_test::Ids;

const char* const kStageFile = "res://stages/edited.stage";

// The framework delegate with nothing of its own: its launch link handling is under test.
class PlainDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Plain"; }
};

class ScreenStageEditorTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StageEditorTestFixture::SetUp());
        ASSERT_NE(editor_->ui_set, nullptr) << "the editor's UI file loads";
        ASSERT_EQ(ScreenStageEditor::Get(), editor_.get());
        test_support::ClearMessages();
    }
    // The project's own editor UI and its tab titles.
    void AddFiles() override {
        for (const char* file : {"editor/ui/StageEditor.xml", "editor/editor.xml"}) {
            const std::string path = std::string("res/") + file;
            ui_test::UIServices::Files()[file] = stage_editor_test::ReadProjectFile(path.c_str());
        }
    }

    // An 8 x 8 stage with one marker, saved to the stage file the editor reloads.
    void MakeSavedStage() {
        stage_.Initialize(8, 8, false, 2);
        AddMarker("saved", 30, 30);
        ASSERT_TRUE(stage_.Save(kStageFile, true));
        stage_.filename = kStageFile;
    }
    StageObject* AddMarker(const char* id, float x, float y) {
        return stage_editor_test::AddSavedMarker(stage_, id, x, y);
    }
    Ids MarkerIds() const { return stage_editor_test::MarkerIds(stage_); }

    // "EnterMode", then the push that enters the editor.
    void Enter(const char* mode) {
        manager().SendScreenMessage(editor_.get(), "EnterMode", mode);
        manager().PushScreen(editor_.get());
    }
    // Leaving through the editor's own exit, then frames until it has left the stack.
    void ExitAndLeave() {
        editor_->ExitEditor();
        for (int i = 0; i < 200 && manager().IsScreenInStack(editor_.get()); i++) manager().UpdateScreens(0.1f);
        ASSERT_FALSE(manager().IsScreenInStack(editor_.get()));
    }
};

TEST_F(ScreenStageEditorTest, RestartModeReloadsOnTheFirstEntryAndRestoresTheEditorsStateLater) {
    MakeSavedStage();
    AddMarker("unsaved", 90, 30);  // the game's own change: the file does not have it

    Enter("RESTART_STAGE");
    EXPECT_EQ(editor_->mode, static_cast<uint32_t>(ScreenStageEditor::kModeRestartStage));
    EXPECT_EQ(MarkerIds(), (Ids{"saved"})) << "the first entry reloads the file";
    EXPECT_EQ(Undo().GetCount(), 1);
    EXPECT_TRUE(stage_.editor_state_held);
    EXPECT_TRUE(stage_.stage_editor_open);
    EXPECT_TRUE(stage_.started_from_editor);

    // An edit, then leaving to test: the game starts on the last state.
    AddMarker("edited", 150, 30);
    ExitAndLeave();
    EXPECT_EQ(editor_->mode, static_cast<uint32_t>(ScreenStageEditor::kModeNone));
    EXPECT_TRUE(stage_.game_started);
    EXPECT_TRUE(stage_.started_from_editor);
    EXPECT_FALSE(stage_.stage_editor_open);
    EXPECT_EQ(MarkerIds(), (Ids{"edited", "saved"}));
    EXPECT_EQ(Undo().GetCount(), 2);

    // The test run changes the stage; entering again brings the editor's state back.
    AddMarker("test_run", 210, 30);
    Enter("RESTART_STAGE");
    EXPECT_EQ(MarkerIds(), (Ids{"edited", "saved"}));
    EXPECT_FALSE(stage_.game_started);
    EXPECT_EQ(Undo().GetCount(), 2) << "a restore records nothing";
    EXPECT_EQ(editor_->enter_count, 2);
}

TEST_F(ScreenStageEditorTest, PausedModeEditsTheStageAsItIsAndRecordsNothing) {
    MakeSavedStage();
    AddMarker("live", 90, 30);
    stage_.StartGame();
    ASSERT_TRUE(stage_.game_started);

    Enter("EDIT_CURRENT_STAGE");
    EXPECT_TRUE(editor_->IsEditingPausedStage());
    EXPECT_EQ(MarkerIds(), (Ids{"live", "saved"}));
    EXPECT_FALSE(stage_.started_from_editor);
    editor_->PushUndo();
    manager().SendScreenMessage(editor_.get(), "PushUndo", "");  // the game runs: nothing either
    EXPECT_EQ(Undo().GetCount(), 0);

    ExitAndLeave();
    EXPECT_TRUE(stage_.game_started) << "the paused game goes on untouched";
    EXPECT_EQ(MarkerIds(), (Ids{"live", "saved"}));
}

TEST_F(ScreenStageEditorTest, AnUnknownEnterModeIsReportedAndEntersInModeNone) {
    MakeSavedStage();
    AddMarker("unsaved", 90, 30);
    Enter("SOMETHING_ELSE");
    const std::vector<std::string> popups = test_support::Texts(test_support::MessageKind::kPopup);
    EXPECT_NE(std::find(popups.begin(), popups.end(), "Unknown enter mode 'SOMETHING_ELSE'"), popups.end());
    EXPECT_EQ(editor_->mode, static_cast<uint32_t>(ScreenStageEditor::kModeNone));
    EXPECT_TRUE(stage_.editor_state_held);
    EXPECT_EQ(MarkerIds(), (Ids{"saved", "unsaved"})) << "nothing reloaded or restored";
    EXPECT_EQ(Undo().GetCount(), 0);
    ExitAndLeave();
    EXPECT_FALSE(stage_.game_started) << "leaving only pops the screen";
}

TEST_F(ScreenStageEditorTest, ThePushRulesOfTheEditorAndOfThePushUndoMessage) {
    MakeSavedStage();
    editor_->mode = ScreenStageEditor::kModeRestartStage;
    SOCamera* camera = stage_.active_camera;
    ASSERT_NE(camera, nullptr);

    // editor_undo_enabled off: the editor's own actions only refresh the camera...
    settings_.SetBoolean(SETTING_editor_undo_enabled, false);
    editor_->PushUndo();
    EXPECT_EQ(Undo().GetCount(), 0);
    // ...while the message pushes whatever the setting says, and marks the state held.
    stage_.editor_state_held = false;
    manager().SendScreenMessage(editor_.get(), "PushUndo", "");
    ASSERT_EQ(Undo().GetCount(), 1);
    EXPECT_TRUE(stage_.editor_state_held);
    stage_.SetStageObjectPosition(camera, vec3_t{333.0f, 0.0f, -900.0f});
    editor_->PushUndo();
    EXPECT_EQ(Undo().GetCount(), 1);
    EXPECT_EQ(Undo().GetState(0)->camera.GetPosition().x, 333.0f) << "the camera is stored in any case";

    settings_.SetBoolean(SETTING_editor_undo_enabled, true);
    AddMarker("b", 90, 30);
    editor_->PushUndo();
    EXPECT_EQ(Undo().GetCount(), 2);

    struct Case {
        const char* what;
        uint32_t mode;
        bool game_started;
    };
    const Case refused[] = {{"paused stage", ScreenStageEditor::kModeEditCurrentStage, false},
                            {"game running", ScreenStageEditor::kModeRestartStage, true}};
    for (const Case& c : refused) {
        editor_->mode = c.mode;
        stage_.game_started = c.game_started;
        stage_.SetStageObjectPosition(camera, vec3_t{444.0f, 0.0f, -900.0f});
        AddMarker(c.what, 150, 30);
        editor_->PushUndo();
        EXPECT_EQ(Undo().GetCount(), 2) << c.what;
        EXPECT_EQ(Undo().GetState(1)->camera.GetPosition().x, 333.0f) << c.what;
        stage_.game_started = false;
    }
    // "PushUndo" is refused only while the game runs.
    editor_->mode = ScreenStageEditor::kModeEditCurrentStage;
    manager().SendScreenMessage(editor_.get(), "PushUndo", "");
    EXPECT_EQ(Undo().GetCount(), 3);
}

TEST_F(ScreenStageEditorTest, UndoAndRedoWalkTheStatesAndThePausedModeRefusesThem) {
    MakeSavedStage();
    editor_->mode = ScreenStageEditor::kModeRestartStage;
    editor_->PushUndo();
    AddMarker("b", 90, 30);
    editor_->PushUndo();
    manager().SendScreenMessage(editor_.get(), "PopUndo", "");
    EXPECT_EQ(MarkerIds(), (Ids{"saved"}));
    editor_->Redo();
    EXPECT_EQ(MarkerIds(), (Ids{"b", "saved"}));
    editor_->mode = ScreenStageEditor::kModeEditCurrentStage;
    editor_->Undo();
    EXPECT_EQ(MarkerIds(), (Ids{"b", "saved"}));
    EXPECT_EQ(Undo().GetIndex(), 2);
}

// A test run on a multichunk stage the editor handed over reads an edited chunk from the
// editor's snapshot; a stage played without the editor reads the chunk file.
TEST_F(ScreenStageEditorTest, ATestRunLoadsTheEditedChunksFromTheEditorsSnapshot) {
    settings_.SetInteger(SETTING_stage_chunk_terrain_chunk_size, 10);
    const char* const index = "res://stages/level/index.xml";
    auto make_stage = [&] {
        stage_.Initialize(40, 20, true, 2);
        stage_.filename = index;
        stage_.stage_editor_open = true;
    };
    // Each chunk in the index is written as its own chunk file.
    auto file_in_chunk = [&](StageObject* object, StageChunk* chunk) {
        object->SetFlag(SO_FLAG_GLOBAL, false);
        object->SetChunk(chunk->index);
        chunk->MarkDirty(CHUNK_DIRTY_OBJECTS);
    };
    make_stage();
    for (int i = 0; i < 2; i++) {
        StageChunk* chunk = stage_.GetChunk(i);
        ASSERT_TRUE(chunk->AllocateCells());
        chunk->InitLoaded();
        stage_.loaded_chunks.Add(chunk);
        file_in_chunk(AddMarker(("file" + std::to_string(i)).c_str(), chunk->origin[0] + 60.0f, chunk->origin[1] + 60.0f),
                      chunk);
    }
    ASSERT_TRUE(stage_.Save(index, true));
    make_stage();
    auto load_chunks = [&] {
        for (int i = 0; i < stage_.GetChunkCount(); i++) stage_.MarkChunkToBeLoaded(stage_.GetChunk(i), 1.0f);
        stage_.LoadQueuedChunksNow(100.0f);
    };
    load_chunks();
    ASSERT_EQ(MarkerIds(), (Ids{"file0", "file1"}));
    for (int i = 0; i < 2; i++) stage_.GetChunk(i)->ClearDirty(CHUNK_DIRTY_OBJECTS);
    editor_->mode = ScreenStageEditor::kModeRestartStage;
    editor_->PushUndo();
    // The edit: a marker filed in the first chunk, which the next state keeps.
    StageChunk* first = stage_.GetChunk(0);
    StageObject* edited = AddMarker("edited", first->origin[0] + 30.0f, first->origin[1] + 30.0f);
    ASSERT_NE(edited, nullptr);
    file_in_chunk(edited, first);
    editor_->PushUndo();
    ASSERT_EQ(Undo().GetCount(), 2);
    ASSERT_EQ(Undo().GetState(1)->chunks.Count(), 1);

    struct Case {
        const char* what;
        bool started_from_editor;
        Ids markers;
    };
    const Case cases[] = {{"handed over by the editor", true, {"edited", "file0", "file1"}},
                          {"played on its own", false, {"file0", "file1"}}};
    for (const Case& c : cases) {
        make_stage();
        stage_.stage_editor_open = false;
        stage_.game_started = true;
        stage_.started_from_editor = c.started_from_editor;
        load_chunks();
        EXPECT_EQ(MarkerIds(), c.markers) << c.what;
        stage_.game_started = false;
    }
    // Freeing the stage ends the hand-over: the next stage reads its own files.
    stage_.started_from_editor = true;
    stage_.Free();
    EXPECT_FALSE(stage_.started_from_editor);
}

TEST_F(ScreenStageEditorTest, TheStatusLine) {
    stage_.Initialize(8, 8, false, 2);
    stage_.stage_number = 3;
    const std::string unnamed = ScreenStageEditor::BuildStatusLine(&stage_, vec3_t{95.0f, 35.0f, 0.0f}).c_str();
    EXPECT_EQ(unnamed.rfind("Stage #3  Size 8x8  Cursor (95,35,0)  Cell (1,0)  Next P-PUID ", 0), 0u) << unnamed;
    EXPECT_EQ(unnamed.find("Chunk"), std::string::npos);
    EXPECT_NE(unnamed.find("  Next T-PUID "), std::string::npos);
    // Outside the stage there is no cell.
    const std::string outside = ScreenStageEditor::BuildStatusLine(&stage_, vec3_t{-500.0f, 35.0f, 0.0f}).c_str();
    EXPECT_EQ(outside.find("Cell"), std::string::npos) << outside;

    stage_.Initialize(40, 20, true, 2);
    stage_.filename = "stages/level/index.xml";
    stage_.stage_number = 4;
    const std::string multichunk =
        ScreenStageEditor::BuildStatusLine(&stage_, vec3_t{1230.0f, 30.0f, 0.0f}).c_str();
    EXPECT_EQ(multichunk.rfind("Stage #4 'stages/level/index.xml'  Size 40x20  Cursor (1230,30,0)", 0), 0u)
        << multichunk;
    EXPECT_NE(multichunk.find("  Chunk #1 (1,0)"), std::string::npos) << multichunk;
}

TEST_F(ScreenStageEditorTest, TheStatusLineIsDrawnAtTheBottomLeftWhileTheHudIsOn) {
    stage_.Initialize(8, 8, false, 2);
    stage_.stage_number = 5;
    DRI_FillRecordingShapeAndTextSlots(services_.graphics);
    dr_font_t* const saved_font = manager().small_font;
    static char fake_font = 0;  // the recording graphics draws without reading the font
    if (!GetStageEditorResources().small_font) manager().small_font = reinterpret_cast<dr_font_t*>(&fake_font);
    editor_->transition_phase = 1.0f;
    struct Case {
        bool hud;
        int lines;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        settings_.SetBoolean(SETTING_draw_editor_hud, c.hud);
        DRI_ResetRecordingGraphics();
        editor_->OnDraw();
        int lines = 0;
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
            if (strcmp(call->name, "DrawText") != 0 || strncmp(call->text, "Stage #5  Size 8x8", 18) != 0) continue;
            lines++;
            EXPECT_FLOAT_EQ(call->values[0], 4.0f);
            EXPECT_FLOAT_EQ(call->values[1], static_cast<float>(manager().virtual_height) - 4.0f);
        }
        EXPECT_EQ(lines, c.lines) << "hud " << c.hud;
    }
    manager().small_font = saved_font;
}

TEST_F(ScreenStageEditorTest, TheSelectionCentre) {
    stage_.Initialize(8, 8, false, 2);
    SOCamera* camera = stage_.active_camera;
    ASSERT_NE(camera, nullptr);
    // Nothing selected: 1000 units ahead of the stage camera.
    const vec3_t eye = camera->GetPosition(), f = camera->GetForwardAxis();
    const vec3_t ahead = editor_->GetSelectionCentre();
    EXPECT_NEAR(ahead.x, eye.x + f.x * 1000.0f, 0.01f);
    EXPECT_NEAR(ahead.y, eye.y + f.y * 1000.0f, 0.01f);
    EXPECT_NEAR(ahead.z, eye.z + f.z * 1000.0f, 0.01f);

    StageObject* a = AddMarker("a", 100, 100);
    StageObject* b = AddMarker("b", 300, 200);
    editor_->GetSelection().Add(a);
    editor_->GetSelection().Add(b);
    ASSERT_EQ(editor_->GetSelection().Count(), 2);
    const vec3_t both = editor_->GetSelectionCentre();
    EXPECT_NEAR(both.x, ((a->bounds[4] + a->bounds[7]) + (b->bounds[4] + b->bounds[7])) * 0.25f, 0.01f);
    EXPECT_NEAR(both.y, ((a->bounds[5] + a->bounds[8]) + (b->bounds[5] + b->bounds[8])) * 0.25f, 0.01f);

    // Selected objects that are gone give the origin.
    stage_.DeleteStageObject(a);
    stage_.DeleteStageObject(b);
    const vec3_t gone = editor_->GetSelectionCentre();
    EXPECT_EQ(gone.x, 0.0f);
    EXPECT_EQ(gone.y, 0.0f);
    EXPECT_EQ(gone.z, 0.0f);
}

TEST_F(ScreenStageEditorTest, TheFarDistanceCoversTheStageAndKeepsItsLimits) {
    stage_.Initialize(8, 8, false, 2);  // 480 x 480 units
    SOCamera* camera = stage_.active_camera;
    ASSERT_NE(camera, nullptr);
    // Looking away from the stage: every corner is behind the camera.
    camera->LookAt(vec3_t{240.0f, 240.0f, -1000.0f}, vec3_t{240.0f, 240.0f, -2000.0f}, vec3_t{0.0f, 1.0f, 0.0f});
    EXPECT_FLOAT_EQ(ScreenStageEditor::ComputeFarDistance(&stage_, camera), 1500.0f);
    // Looking straight down from 1000 above: the deepest corner is 1120 away.
    camera->LookAt(vec3_t{240.0f, 240.0f, -1000.0f}, vec3_t{240.0f, 240.0f, 0.0f}, vec3_t{0.0f, -1.0f, 0.0f});
    EXPECT_NEAR(ScreenStageEditor::ComputeFarDistance(&stage_, camera), 1120.0f * 1.1f + 1500.0f, 0.5f);

    // A multichunk stage seen from far above keeps within 10000.
    stage_.Initialize(400, 400, true, 2);
    camera = stage_.active_camera;
    camera->LookAt(vec3_t{0.0f, 0.0f, -20000.0f}, vec3_t{0.0f, 0.0f, 0.0f}, vec3_t{0.0f, -1.0f, 0.0f});
    EXPECT_FLOAT_EQ(ScreenStageEditor::ComputeFarDistance(&stage_, camera), 10000.0f);
}

TEST_F(ScreenStageEditorTest, OnlyBlankScriptTextsAreLeftUnrun) {
    struct Case {
        const char* text;
        bool blank;
    };
    const Case cases[] = {
        {"", true},          {" \t\r\n ", true},       {"\n\n", true}, {"\v", false},
        {" \f ", false},     {"function Run() {}", false}, {nullptr, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenStageEditor::IsBlankScript(c.text), c.blank) << (c.text ? c.text : "(null)");
    }
    // The message keeps the text whether or not it runs.
    manager().SendScreenMessage(editor_.get(), "ToolRunScriptString", " \t\n");
    EXPECT_STREQ(editor_->run_script_text.c_str(), " \t\n");
}

TEST_F(ScreenStageEditorTest, ALaunchLinkAsksBeforeOpeningTheEditorAndGoesStraightThereWhenOpen) {
    PlainDelegate delegate;
    EXPECT_TRUE(delegate.HandleLaunchUri("gloomkin://cobaltfern/stage-editor?stage=stages/a.xml&pos_x=120&pos_y=-40"
                                         "&so_puid=7"));
    ASSERT_TRUE(manager().IsScreenInStack(popup_.get()));
    EXPECT_STREQ(manager().GetCompText(popup_->GetComp("Title"), "").c_str(), "Open Stage Editor?");
    EXPECT_STREQ(manager().GetCompText(popup_->GetComp("Text"), "").c_str(),
                 "Stage = 'stages/a.xml'\nPosition =  120 -40\nStage Object PUID = 7");
    EXPECT_STREQ(popup_->buttons.c_str(), "OpenStageEditor,Ignore");
    // "Ignore" drops the link; the editor hears nothing.
    popup_->OnClick(popup_->GetComp<UICompButton>("Button_1"));
    EXPECT_EQ(editor_->mode, static_cast<uint32_t>(ScreenStageEditor::kModeNone));
    EXPECT_EQ(editor_->focus_request.GetCount(), 0);

    // "OpenStageEditor" opens the stage in the editor, which is handed the place to go to.
    EXPECT_TRUE(delegate.HandleLaunchUri("gloomkin://cobaltfern/stage-editor?stage=stages/a.xml&pos_x=120&pos_y=-40"));
    ASSERT_TRUE(manager().IsScreenInStack(popup_.get()));
    fw().main_stage = &stage_;
    popup_->OnClick(popup_->GetComp<UICompButton>("Button_0"));
    fw().main_stage = nullptr;
    EXPECT_EQ(editor_->mode, static_cast<uint32_t>(ScreenStageEditor::kModeRestartStage));
    EXPECT_TRUE(stage_.stage_editor_open);
    EXPECT_STREQ(editor_->focus_request.GetKeyValueStage("stage", ""), "stages/a.xml");
    EXPECT_NE(editor_->focus_request.FindKeyValue("pos"), nullptr);
    EXPECT_EQ(editor_->focus_request.FindKeyValue("so_puid"), nullptr);
    manager().PopAllScreens(false);
    manager().screen_stack.Clear();
    editor_->focus_request.Clear();

    // The editor on top over the same stage takes the place at once.
    stage_.Initialize(8, 8, false, 2);
    stage_.filename = "stages/a.xml";
    StageObject* marker = AddMarker("target", 60, 60);
    ASSERT_NE(marker, nullptr);
    editor_->mode = ScreenStageEditor::kModeNone;
    manager().PushScreen(editor_.get());
    const uint32_t puid = marker->puid;
    const std::string link = "gloomkin://cobaltfern/stage-editor?stage=stages/a.xml&pos_x=120&pos_y=-40&so_puid=" +
                             std::to_string(puid);
    EXPECT_TRUE(delegate.HandleLaunchUri(link.c_str()));
    EXPECT_FALSE(manager().IsScreenInStack(popup_.get()));
    EXPECT_NE(editor_->focus_request.FindKeyValue("pos"), nullptr);
    editor_->ProcessFocusRequest();
    EXPECT_EQ(editor_->focus_request.GetCount(), 0) << "cleared once applied";
    EXPECT_FLOAT_EQ(editor_->GetCameraController().target.x, 120.0f);
    EXPECT_FLOAT_EQ(editor_->GetCameraController().target.y, -40.0f);
    EXPECT_FLOAT_EQ(editor_->GetCameraController().target.z, -3500.0f);
    ASSERT_EQ(editor_->GetSelection().Count(), 1);
    EXPECT_EQ(editor_->GetSelection().Get(0), marker);
    EXPECT_EQ(editor_->inspector.object.Get(), marker);
}

}  // namespace screen_stage_editor_test
