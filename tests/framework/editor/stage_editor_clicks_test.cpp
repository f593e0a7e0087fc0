// The stage editor's click operation in-process on a real stage and screen manager: the type
// amounts list, the rows' undo steps in each mode, the level script run again, the ambient
// sliders, the object lists' selection keys and the camera flight, the copied address of an
// object, the camera preview's file name and the debug simulation's runs.
#include "framework/editor/screen_stage_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/program.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/key_strokes.h"
#include "tests/support/recorded_messages.h"

namespace stage_editor_clicks_test {

using stage_editor_test::Ids;

const int kShift = 16;
const int kControl = 17;

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

// The components these tests click; every other row's name is a button here.
const char* const kUI = PROLOG
    "<root><array id=\"COMPONENTS\">"
    "<node type=\"LISTBOX\" name=\"StageObjectsList\"/>"
    "<node type=\"LISTBOX\" name=\"SelectedStageObjectsList\"/>"
    "<node type=\"LISTBOX\" name=\"StageObjectsTypeAmounts\"/>"
    "<node type=\"SLIDER\" name=\"Ambient_r\"/>"
    "<node type=\"SLIDER\" name=\"Ambient_g\"/>"
    "<node type=\"SLIDER\" name=\"Ambient_b\"/>"
    "<node type=\"SLIDER\" name=\"Ambient_x\"/>"
    "<node type=\"BUTTON\" name=\"Actor_Attributes\" localize=\"false\"/>"
    "<node type=\"BUTTON\" name=\"Stage_KeyValues\" localize=\"false\"/>"
    "<node type=\"BUTTON\" name=\"StageFogParameters\" localize=\"false\"/>"
    "<node type=\"BUTTON\" name=\"ToolRunScriptFileAgain\" localize=\"false\"/>"
    "<node type=\"BUTTON\" name=\"ToolRunScriptDebugSimulation\" localize=\"false\"/>"
    "<node type=\"BUTTON\" name=\"StageObjectPropertiesCopyURL\" localize=\"false\"/>"
    "<node type=\"BUTTON\" name=\"SaveStageCameraPreview\" localize=\"false\"/>"
    "</array></root>";

const char* const kLevelScript = "res://stages/level.stage";

// A screen that keeps the messages and pointers it is sent.
class RecordingScreen : public Screen {
public:
    explicit RecordingScreen(const char* name) { SetName(name); }
    void OnScreenMessage(const char* key, const char* value) override {
        messages.push_back(std::string(key) + "=" + value);
    }
    void OnScreenPointer(const char* key, void* value) override {
        (void)value;
        pointers.push_back(key);
    }
    std::vector<std::string> messages;
    std::vector<std::string> pointers;
};

// The string commands the editor gives the platform, and the answer "EditValue:" gets.
std::vector<std::string> g_calls;
const char* g_answer = nullptr;
const char* RecordCall(const char* command, const char* parameter) {
    g_calls.push_back(std::string(command) + "|" + (parameter ? parameter : ""));
    return strncmp(command, "EditValue:", 10) == 0 ? g_answer : nullptr;
}

// The native dialog's answer and the preview bitmaps the graphics made and saved.
const char* g_dialog_answer = nullptr;
std::vector<std::string> g_dialogs;
std::vector<std::string> g_bitmaps;
const char* AnswerDialog(const char* start_path, const char* wildcards, int flag) {
    g_dialogs.push_back(std::string(start_path) + "|" + wildcards + "|" + std::to_string(flag));
    return g_dialog_answer;
}
dr_bitmap_t* (*g_create_bitmap)(const char*, const dr_bitmap_params_t*) = nullptr;
dr_bitmap_t* RecordCreateBitmap(const char* name, const dr_bitmap_params_t* params) {
    // The stage renderer's own targets are left out.
    if (strcmp(name, "STAGE_CAMERA_PREVIEW") == 0) {
        g_bitmaps.push_back(std::string("create ") + name + " " + std::to_string(params->width) + "x" +
                            std::to_string(params->height));
    }
    return g_create_bitmap(name, params);
}
bool RecordSaveBitmap(dr_bitmap_t* bitmap, const char* path, int quality) {
    (void)bitmap;
    g_bitmaps.push_back(std::string("save ") + path + " " + std::to_string(quality));
    return true;
}

class StageEditorClicksTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        services_.engine->Set(&dr_api_t::DR_Call, RecordCall);
        services_.engine->Patch(&dr_api_t::fs)->DR_FileSystem_ShowNativeFileSelectDialog = AnswerDialog;
        g_create_bitmap = services_.graphics->DR_Graphics_CreateBitmap;
        services_.graphics->DR_Graphics_CreateBitmap = RecordCreateBitmap;
        services_.graphics->DR_Graphics_SaveBitmap = RecordSaveBitmap;
        g_dialogs.clear();
        g_bitmaps.clear();
        g_dialog_answer = nullptr;
        g_calls.clear();
        g_answer = nullptr;
        strcpy(program_.id, "GloomKin");
        HoldEngineInput();
        ASSERT_NO_FATAL_FAILURE(PreloadScreens());
        stage_.Initialize(16, 16, false, 2);
        editor_->mode = ScreenStageEditor::kModeRestartStage;
        ASSERT_NO_FATAL_FAILURE(LookDownOnStageMiddle());
        ScreenFilePicker::Close();
        test_support::ClearMessages();
    }
    void TearDown() override {
        ScreenFilePicker::Close();
        PopScreens();
        FreeEditor();
        ReleaseEngineInput();
        StopServices();
    }
    void AddFiles() override { ui_test::UIServices::Files()["editor/ui/StageEditor.xml"] = kUI; }

    UIComp* Comp(const char* name) {
        UIComp* comp = editor_->GetComp(name);
        EXPECT_NE(comp, nullptr) << name;
        return comp;
    }
    void Click(const char* name) {
        if (UIComp* comp = Comp(name)) {
            EXPECT_TRUE(editor_->OnClick(comp));
        }
    }
    UICompListbox* List(const char* name) { return editor_->GetComp<UICompListbox>(name); }
    // Clicks the list's line of the object (-1: no line selected) with the keys held.
    void ClickLine(const char* list_name, const StageObject* object, std::initializer_list<int> held = {}) {
        UICompListbox* list = List(list_name);
        ASSERT_NE(list, nullptr);
        int row = -1;
        for (int i = 0; object && i < list->GetLineCount(); i++) {
            if (list->GetLine(i)->user_pointer == object) row = i;
        }
        if (object) {
            ASSERT_GE(row, 0) << "no line for " << object->id.c_str();
        }
        list->SetSelectedIndex(row);
        for (int key : held) test_support::FilterKey(DR_EVENT_KEY_DOWN, key);
        EXPECT_TRUE(editor_->OnClick(list));
        for (int key : held) test_support::FilterKey(DR_EVENT_KEY_UP, key);
    }

    StageObject* AddMarker(const char* id, float x, float y) {
        return stage_editor_test::AddSavedMarker(stage_, id, x, y);
    }
    void Select(std::initializer_list<StageObject*> objects) {
        stage_editor_test::SelectObjects(editor_->GetSelection(), objects);
    }
    Ids SelectedIds() const { return stage_editor_test::SelectedIds(editor_->GetSelection()); }
    // The recorded string commands of that name.
    static std::vector<std::string> Calls(const char* command) {
        std::vector<std::string> calls;
        for (const std::string& call : g_calls) {
            if (call.compare(0, strlen(command) + 1, std::string(command) + "|") == 0) calls.push_back(call);
        }
        return calls;
    }
    std::string PopupTitle() { return manager().GetCompText(popup_->GetComp("Title"), "").c_str(); }
    std::string PopupText() { return manager().GetCompText(popup_->GetComp("Text"), "").c_str(); }

};

// ---- The object count lines. ----

TEST_F(StageEditorClicksTest, ATypeLineSelectsThatTypeTheTotalLineEverythingAndNoLineNothing) {
    AddMarker("m1", 100, 100);
    AddMarker("m2", 160, 100);
    stage_editor_test::AddObject(stage_, SO_TYPE_LIGHT, "l1", 220, 100);
    editor_->RefreshStageObjectList();
    UICompListbox* amounts = List("StageObjectsTypeAmounts");
    ASSERT_NE(amounts, nullptr);
    ASSERT_EQ(amounts->GetLineCount(), 8);
    ASSERT_STREQ(amounts->GetLine(7)->text.c_str(), "TOTAL");
    struct Case {
        int line;
        Ids selected;
    };
    const Case cases[] = {
        {SO_TYPE_MARKER - 1, {"m1", "m2"}},
        {SO_TYPE_LIGHT - 1, {"l1"}},
        {7, {"l1", "m1", "m2"}},
        {-1, {"m1"}},  // the selection before the click stays
    };
    for (const Case& c : cases) {
        Select({stage_.GetStageObjectById("m1")});
        amounts->SetSelectedIndex(c.line);
        EXPECT_TRUE(editor_->OnClick(amounts));
        EXPECT_EQ(SelectedIds(), c.selected) << "line " << c.line;
    }
}

// ---- Undo steps. ----

TEST_F(StageEditorClicksTest, RowsPushUndoStepsByTheirOwnRules) {
    RecordingScreen kv_editor("KeyValueStoreEditor");
    RecordingScreen fog("StageEditorFog");
    ASSERT_TRUE(Screen::Preload(&kv_editor));
    ASSERT_TRUE(Screen::Preload(&fog));
    StageObject* actor = stage_editor_test::AddObject(stage_, SO_TYPE_ACTOR, "actor", 300, 300);
    ASSERT_NE(actor, nullptr);
    struct Case {
        const char* row;
        bool undo_enabled;
        uint32_t mode;
        bool game_started;
        bool pushes;
    };
    const Case cases[] = {
        {"Actor_Attributes", false, ScreenStageEditor::kModeRestartStage, false, true},
        {"Actor_Attributes", true, ScreenStageEditor::kModeEditCurrentStage, false, false},
        {"Stage_KeyValues", false, ScreenStageEditor::kModeRestartStage, false, false},
        {"Stage_KeyValues", true, ScreenStageEditor::kModeRestartStage, false, true},
        {"StageFogParameters", false, ScreenStageEditor::kModeEditCurrentStage, false, true},
        {"StageFogParameters", true, ScreenStageEditor::kModeRestartStage, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        settings_.SetBoolean(SETTING_editor_undo_enabled, c.undo_enabled);
        editor_->mode = c.mode;
        stage_.game_started = c.game_started;
        Select({actor});
        AddMarker(("change" + std::to_string(n++)).c_str(), 100, 100);  // a state unlike the last
        const int before = Undo().GetCount();
        Click(c.row);
        EXPECT_EQ(Undo().GetCount(), before + (c.pushes ? 1 : 0)) << c.row << " case " << n;
        manager().PopAllScreens(false);
        manager().screen_stack.Clear();
    }
    stage_.game_started = false;
    EXPECT_NE(std::find(kv_editor.messages.begin(), kv_editor.messages.end(),
                        "HelpText=Editing actor '' #" + std::to_string(actor->puid) + " attributes"),
              kv_editor.messages.end());
    EXPECT_NE(std::find(kv_editor.messages.begin(), kv_editor.messages.end(), "ReturnMessage=EditedActorAttributes"),
              kv_editor.messages.end());
}

TEST_F(StageEditorClicksTest, TheEditedAttributesGoBackToTheActorOnce) {
    RecordingScreen kv_editor("KeyValueStoreEditor");
    ASSERT_TRUE(Screen::Preload(&kv_editor));
    SOActor* actor = static_cast<SOActor*>(stage_editor_test::AddObject(stage_, SO_TYPE_ACTOR, "actor", 300, 300));
    ASSERT_NE(actor, nullptr);
    const float mass = actor->attributes.mass;
    Select({actor});
    Click("Actor_Attributes");
    ASSERT_NE(editor_->actor_attributes_copy, nullptr);
    editor_->actor_attributes_copy->SetKeyValueFloat("mass", mass + 25.0f);
    editor_->OnScreenMessage("EditedActorAttributes", "");
    EXPECT_FLOAT_EQ(actor->attributes.mass, mass + 25.0f);
    EXPECT_EQ(editor_->actor_attributes_copy, nullptr);
    actor->attributes.mass = mass;
    editor_->OnScreenMessage("EditedActorAttributes", "");
    EXPECT_FLOAT_EQ(actor->attributes.mass, mass) << "the copy is gone after the first reply";
}

// ---- Level scripts. ----

TEST_F(StageEditorClicksTest, RunningTheScriptAgainWithoutOneOpensTheLevelScriptPicker) {
    Select({AddMarker("kept", 100, 100)});
    editor_->PushUndo();
    AddMarker("edit", 160, 100);
    const int before = Undo().GetCount();
    Click("ToolRunScriptFileAgain");
    const ScreenFilePickerRequest& request = ScreenFilePicker::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(request.search_folder.c_str(), "scripts/level-generation");
    EXPECT_STREQ(request.search_wildcard.c_str(), "*.nut");
    EXPECT_TRUE(request.recurse_subdirectories);
    EXPECT_STREQ(request.reply_key.c_str(), "FilePickerRunScript");
    EXPECT_EQ(Undo().GetCount(), before) << "no undo step";
    EXPECT_TRUE(editor_->GetSelection().IsEmpty());
}

TEST_F(StageEditorClicksTest, TheDebugSimulationRunsTheScriptOnceNowAndLeavesTheRestToTheFrames) {
    AddMarker("generated", 100, 100);
    ASSERT_TRUE(stage_.Save(kLevelScript, true));
    editor_->last_script_file = kLevelScript;
    struct Case {
        const char* answer;
        bool runs_now;
        int left;
    };
    const Case cases[] = {{"3", true, 2}, {"1", true, 0}, {"0", false, 0}, {"-2", false, 0}, {nullptr, false, 0}};
    for (const Case& c : cases) {
        g_answer = c.answer;
        g_calls.clear();
        editor_->simulation_runs_left = 0;
        AddMarker("edit", 160, 100);
        Click("ToolRunScriptDebugSimulation");
        EXPECT_EQ(Calls("EditValue: Number of simulation runs"),
                  (std::vector<std::string>{"EditValue: Number of simulation runs|5"}));
        EXPECT_EQ(stage_.GetStageObjectById("edit") == nullptr, c.runs_now) << (c.answer ? c.answer : "none");
        EXPECT_EQ(editor_->simulation_runs_left, c.left) << (c.answer ? c.answer : "none");
        if (StageObject* edit = stage_.GetStageObjectById("edit")) stage_.DeleteStageObject(edit);
        stage_.ProcessDeleteQueue();
    }
}

// ---- Ambient colour. ----

TEST_F(StageEditorClicksTest, AnAmbientSliderSetsItsChannelAndAnyOtherSuffixOnlyRefreshes) {
    const float start[3] = {0.2f, 0.3f, 0.4f};
    struct Case {
        const char* slider;
        float expected[3];
    };
    const Case cases[] = {
        {"Ambient_r", {0.9f, 0.3f, 0.4f}},
        {"Ambient_g", {0.2f, 0.9f, 0.4f}},
        {"Ambient_b", {0.2f, 0.3f, 0.9f}},
        {"Ambient_x", {0.2f, 0.3f, 0.4f}},
    };
    const char* const sliders[3] = {"Ambient_r", "Ambient_g", "Ambient_b"};
    for (const Case& c : cases) {
        for (int i = 0; i < 3; i++) {
            stage_.ambient_light[i] = start[i];
            manager().SetSliderValue(Comp(sliders[i]), 0.5f);
        }
        manager().SetSliderValue(Comp(c.slider), 0.9f);
        Click(c.slider);
        for (int i = 0; i < 3; i++) {
            EXPECT_FLOAT_EQ(stage_.ambient_light[i], c.expected[i]) << c.slider << " channel " << i;
            EXPECT_FLOAT_EQ(manager().GetSliderValue(Comp(sliders[i])), c.expected[i]) << c.slider << " slider " << i;
        }
    }
}

// ---- The object lists. ----

TEST_F(StageEditorClicksTest, ASecondClickOnASelectedRowFliesTheCameraThereAndTheFirstOnlySelects) {
    StageObject* a = AddMarker("a", 100.0f, 300.0f);
    AddMarker("b", 600.0f, 300.0f);
    editor_->RefreshStageObjectList();
    EditorCameraController& controller = editor_->GetCameraController();
    const vec3_t start = controller.target;
    SOCamera* camera = stage_.active_camera;
    const vec3_t camera_at = camera->GetPosition();

    ClickLine("StageObjectsList", a);
    EXPECT_EQ(SelectedIds(), (Ids{"a"}));
    EXPECT_FLOAT_EQ(controller.target.x, start.x) << "the first click only selects";
    EXPECT_FLOAT_EQ(controller.target.y, start.y);

    ClickLine("StageObjectsList", a);
    EXPECT_EQ(SelectedIds(), (Ids{"a"}));
    EXPECT_FLOAT_EQ(controller.target.x, 100.0f);
    EXPECT_FLOAT_EQ(controller.target.y, 500.0f);
    // The eye height: the smaller of the camera's and min(object height - 2200, 10).
    const float object_z = a->transform.GetPosition().z;
    EXPECT_FLOAT_EQ(controller.target.z, std::min(camera_at.z, std::min(object_z - 2200.0f, 10.0f)));
    const vec3_t now = camera->GetPosition();
    EXPECT_FLOAT_EQ(now.x, camera_at.x) << "the camera glides there; it does not jump";
    EXPECT_FLOAT_EQ(now.y, camera_at.y);
}

TEST_F(StageEditorClicksTest, ControlRemovesFromTheObjectListWhileTheSelectedListTakesOnlyShift) {
    StageObject* a = AddMarker("a", 100, 100);
    StageObject* b = AddMarker("b", 200, 100);
    editor_->RefreshStageObjectList();
    struct Case {
        const char* list;
        std::initializer_list<int> held;
        Ids selected;
    };
    const Case cases[] = {
        {"StageObjectsList", {kControl}, {"a"}},
        {"StageObjectsList", {kShift}, {"a"}},
        {"SelectedStageObjectsList", {kShift}, {"a"}},
        {"SelectedStageObjectsList", {kControl}, {"b"}},  // CONTROL does not remove: b alone
        {"SelectedStageObjectsList", {}, {"b"}},
    };
    for (const Case& c : cases) {
        Select({a, b});
        editor_->RefreshSelectedObjectsList();
        ClickLine(c.list, b, c.held);
        EXPECT_EQ(SelectedIds(), c.selected) << c.list << " with " << c.held.size() << " keys held";
    }
    // CONTROL on an unselected row of the object list adds it.
    Select({a});
    ClickLine("StageObjectsList", b, {kControl});
    EXPECT_EQ(SelectedIds(), (Ids{"a", "b"}));
    // A click without a line does nothing.
    ClickLine("StageObjectsList", nullptr);
    EXPECT_EQ(SelectedIds(), (Ids{"a", "b"}));
}

// ---- Copying an object's address. ----

TEST_F(StageEditorClicksTest, TheCopiedAddressEncodesTheStagePathAndRoundsThePosition) {
    StageObject* marker = AddMarker("m", 100.4f, 200.6f);
    Select({marker});
    stage_.filename = "stages/a&b%c?d=1 e.stage";
    Click("StageObjectPropertiesCopyURL");
    const std::string url = "gloomkin://cobaltfern/stage-editor?stage=stages%2Fa%26b%25c%3Fd%3D1%20e.stage"
                            "&pos_x=100&pos_y=201&so_puid=" +
                            std::to_string(marker->puid);
    const std::vector<std::string> clipboard = Calls("Clipboard_SetText");
    ASSERT_EQ(clipboard.size(), 1u);
    EXPECT_EQ(clipboard[0], "Clipboard_SetText|" + url);
    EXPECT_FALSE(manager().IsScreenInStack(popup_.get()));

    g_calls.clear();
    stage_.filename = "";
    Click("StageObjectPropertiesCopyURL");
    EXPECT_TRUE(Calls("Clipboard_SetText").empty());
    ASSERT_TRUE(manager().IsScreenInStack(popup_.get()));
    EXPECT_EQ(PopupTitle(), "No URL");
    EXPECT_EQ(PopupText(), "Save the stage first.");
}

TEST_F(StageEditorClicksTest, ThePreviewFileKeepsAnImageEndingAndOtherwiseBecomesJpg) {
    struct Case {
        const char* chosen;
        const char* saved;
    };
    const Case cases[] = {
        {"shots/view.png", "shots/view.png"},
        {"shots/view.jpg", "shots/view.jpg"},
        {"shots/view", "shots/view.jpg"},
        {"shots/view.jpeg", "shots/view.jpeg.jpg"},
        {"shots/view.PNG", "shots/view.PNG.jpg"},
        {"shots/png", "shots/png.jpg"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(ScreenStageEditor::WithImageExtension(c.chosen).c_str(), c.saved) << c.chosen;
    }
}

TEST_F(StageEditorClicksTest, ThePreviewOfTheSelectedCameraIsSavedUnderTheChosenImageName) {
    StageObject* camera = stage_editor_test::AddObject(stage_, SO_TYPE_CAMERA, "shot", 300, 300);
    ASSERT_NE(camera, nullptr);
    struct Case {
        const char* answer;
        std::vector<std::string> bitmaps;
    };
    const Case cases[] = {
        {"shots/view", {"create STAGE_CAMERA_PREVIEW 3960x2160", "save shots/view.jpg 100"}},
        {"shots/view.png", {"create STAGE_CAMERA_PREVIEW 3960x2160", "save shots/view.png 100"}},
        {"", {}},
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        Select({camera});
        g_dialog_answer = c.answer;
        g_dialogs.clear();
        g_bitmaps.clear();
        Click("SaveStageCameraPreview");
        EXPECT_EQ(g_dialogs, (std::vector<std::string>{"res://|*.jpg;*.png|1"}));
        EXPECT_EQ(g_bitmaps, c.bitmaps) << (c.answer ? c.answer : "none");
    }
    // Without a selected camera nothing is asked.
    g_dialogs.clear();
    Select({AddMarker("m", 100, 100)});
    Click("SaveStageCameraPreview");
    EXPECT_TRUE(g_dialogs.empty());
}

}  // namespace stage_editor_clicks_test
