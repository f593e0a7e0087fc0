// The stage editor's validator panel, focus requests, delegate tool buttons, selecting from the
// type counts and the release of unmodified chunks, in-process on a real stage and screen manager.
#include "framework/editor/stage_editor_validator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/editor_tool.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"

namespace stage_editor_validator_test {

using stage_editor_test::Ids;

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

std::string Buttons(const char* prefix) {
    std::string nodes;
    for (int i = 0; i < 10; i++) {
        nodes += std::string("<node type=\"BUTTON\" localize=\"false\" name=\"") + prefix + std::to_string(i) + "\"/>";
    }
    return nodes;
}

// The validator panel and the delegate's tool rows.
const std::string kUI = std::string(PROLOG) +
                        "<root><array id=\"COMPONENTS\">"
                        "<node type=\"NINEPATCH\" name=\"panel_validation\" visible=\"false\"/>"
                        "<node type=\"TEXTBOX\" name=\"Validator_Title\" localize=\"false\" interactive=\"true\"/>"
                        "<node type=\"TEXTBOX\" name=\"Validator_Desc\" localize=\"false\"/>"
                        "<node type=\"BUTTON\" name=\"Validator_Next\" localize=\"false\"/>"
                        "<node type=\"BUTTON\" name=\"Validator_Prev\" localize=\"false\"/>"
                        "<node type=\"BUTTON\" name=\"Validator_ViewIssue\" localize=\"false\"/>"
                        "<node type=\"BUTTON\" name=\"Validator_CloseIssue\" localize=\"false\"/>"
                        "<node type=\"DROPDOWNLIST\" name=\"Stage_Delegate\"/>" +
                        Buttons("DelegateTool_") + Buttons("DelegateTest_") + Buttons("DelegateToolInspector_") +
                        "</array></root>";

// A delegate offering its tools and noting the objects it is asked to validate.
class RecordingDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return name.c_str(); }
    Array<EditorTool*> GetEditorTools(int32_t category) override {
        Array<EditorTool*> list;
        for (EditorTool& tool : tools) {
            if (tool.category == category) list.Add(&tool);
        }
        return list;
    }
    bool ValidateStageObject(StageObject* object) override {
        validated.push_back(object ? object->id.c_str() : "(null)");
        return true;
    }
    void AddTool(const char* name, int32_t category) {
        EditorTool tool;
        tool.name = name;
        tool.category = category;
        tool.label = name;
        tools.push_back(tool);
    }
    std::string name = "Recording";
    std::vector<EditorTool> tools;
    std::vector<std::string> validated;
};

class StageEditorValidatorTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(PreloadScreens());
        GetStageEditorValidationIssues().Clear();
        delegate_ = new RecordingDelegate;
        fw().AddDelegate(delegate_);
    }
    void TearDown() override {
        GetStageEditorValidationIssues().Clear();
        PopScreens();
        FreeEditor();
        fw().DeleteDelegates();
        StopServices();
    }
    void AddFiles() override { ui_test::UIServices::Files()["editor/ui/StageEditor.xml"] = kUI; }

    // A stage with its camera over the middle, the editor's view following it.
    void MakeStage(int32_t width, int32_t height, bool multichunk) {
        stage_.Initialize(width, height, multichunk, 2);
        ASSERT_NO_FATAL_FAILURE(LookDownOnStageMiddle());
    }
    StageObject* AddMarker(const char* id, float x, float y) {
        return stage_editor_test::AddObject(stage_, SO_TYPE_MARKER, id, x, y);
    }
    static void AddIssue(float x, float y, float z, uint32_t puid, const char* description) {
        StageEditorValidationIssue issue;
        issue.x = x;
        issue.y = y;
        issue.z = z;
        issue.object_puid = puid;
        issue.title = "title";
        issue.description = description;
        GetStageEditorValidationIssues().Add(issue);
    }
    std::string Text(const char* name) { return manager().GetCompText(editor_->GetComp(name), "?").c_str(); }
    bool Shown(const char* name) {
        UIComp* comp = editor_->GetComp(name);
        return comp && comp->visible;
    }
    bool Click(const char* name) {
        UIComp* comp = editor_->GetComp(name);
        EXPECT_NE(comp, nullptr) << name;
        return comp && editor_->OnClick(comp);
    }
    Ids SelectedIds() const { return stage_editor_test::SelectedIds(editor_->GetSelection()); }
    const vec3_t& Target() { return editor_->GetCameraController().target; }

    RecordingDelegate* delegate_ = nullptr;  // owned by the framework
};

// ---- The validator panel. ----

TEST_F(StageEditorValidatorTest, ThePanelShowsTheCurrentIssueOnlyWhileThereAreIssues) {
    editor_->UpdateValidatorPanel();
    EXPECT_FALSE(Shown("panel_validation"));
    AddIssue(100.4f, -200.6f, -30.0f, 0, "Floating crate");
    AddIssue(5.0f, 6.0f, 7.0f, 0, "Second");
    editor_->UpdateValidatorPanel();
    EXPECT_TRUE(Shown("panel_validation"));
    EXPECT_EQ(Text("Validator_Title"), "Issue 1/2: (100, -201, -30)");
    EXPECT_EQ(Text("Validator_Desc"), "Floating crate");
    // A place outside the list shows the panel but leaves its texts.
    editor_->validator_current_issue = 2;
    editor_->UpdateValidatorPanel();
    EXPECT_TRUE(Shown("panel_validation"));
    EXPECT_EQ(Text("Validator_Title"), "Issue 1/2: (100, -201, -30)");
    GetStageEditorValidationIssues().Clear();
    editor_->UpdateValidatorPanel();
    EXPECT_FALSE(Shown("panel_validation"));
}

TEST_F(StageEditorValidatorTest, NextAndPrevWrapAndViewTheIssueFromAbove) {
    ASSERT_NO_FATAL_FAILURE(MakeStage(16, 16, false));
    AddIssue(100.0f, 50.0f, 0.0f, 0, "first");
    AddIssue(200.0f, 100.0f, -10.0f, 0, "second");
    AddIssue(300.0f, 150.0f, -20.0f, 0, "third");
    const char* const titles[] = {"Issue 1/3: (100, 50, 0)", "Issue 2/3: (200, 100, -10)",
                                  "Issue 3/3: (300, 150, -20)"};
    struct Case {
        int32_t from;
        const char* button;
        int32_t to;
    };
    const Case cases[] = {
        {0, "Validator_Next", 1}, {2, "Validator_Next", 0},      {1, "Validator_Prev", 0},
        {0, "Validator_Prev", 2}, {-4, "Validator_Prev", 2},     {7, "Validator_Prev", 2},
        {7, "Validator_Next", 0}, {1, "Validator_ViewIssue", 1}, {2, "Validator_Title", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " from " + std::to_string(c.from));
        editor_->validator_current_issue = c.from;
        editor_->validator_object_shown = true;
        editor_->GetCameraController().target = vec3_t{1.0f, 2.0f, 3.0f};
        EXPECT_TRUE(Click(c.button));
        EXPECT_EQ(editor_->validator_current_issue, c.to);
        const StageEditorValidationIssue& issue = GetStageEditorValidationIssues()[c.to];
        EXPECT_FLOAT_EQ(Target().x, issue.x);
        EXPECT_FLOAT_EQ(Target().y, issue.y);
        EXPECT_FLOAT_EQ(Target().z, issue.z - 1500.0f);
        // The stage camera looks straight down at it (up is -z).
        EXPECT_GT(stage_.active_camera->GetForwardAxis().z, 0.99f);
        EXPECT_FALSE(editor_->validator_object_shown) << "the issue's object is to be selected again";
        EXPECT_EQ(Text("Validator_Title"), titles[c.to]) << "the panel follows at once";
    }
}

TEST_F(StageEditorValidatorTest, ClosingRemovesTheCurrentIssueAndALongPressRemovesAll) {
    struct Case {
        int issues;
        int32_t current;
        std::vector<std::string> left;
        int32_t current_after;
    };
    const Case cases[] = {
        {3, 2, {"a", "b"}, 1},  // the last of three: the new last one is current
        {3, 1, {"a", "c"}, 1},  // later issues move down into its place
        {1, 0, {}, 0},          // the only one: nothing left, the panel goes
        {2, 5, {"a", "b"}, 5},  // no current issue: nothing is closed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.issues) + " issues, closing " + std::to_string(c.current));
        GetStageEditorValidationIssues().Clear();
        const char* const names[] = {"a", "b", "c"};
        for (int i = 0; i < c.issues; i++) AddIssue(0.0f, 0.0f, 0.0f, 0, names[i]);
        editor_->validator_current_issue = c.current;
        EXPECT_TRUE(Click("Validator_CloseIssue"));
        std::vector<std::string> left;
        for (const StageEditorValidationIssue& issue : GetStageEditorValidationIssues()) {
            left.push_back(issue.description.c_str());
        }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(editor_->validator_current_issue, c.current_after);
        EXPECT_EQ(Shown("panel_validation"), !c.left.empty());
    }

    for (int i = 0; i < 3; i++) AddIssue(0.0f, 0.0f, 0.0f, 0, "x");
    editor_->validator_current_issue = 2;
    EXPECT_TRUE(editor_->OnLongPress(editor_->GetComp("Validator_CloseIssue")));
    EXPECT_EQ(GetStageEditorValidationIssues().Count(), 0);
    EXPECT_EQ(editor_->validator_current_issue, 0);
}

TEST_F(StageEditorValidatorTest, ValidatorNamesAreConsumedEvenWithoutIssues) {
    editor_->validator_current_issue = 1;
    for (const char* name : {"Validator_Next", "Validator_Prev", "Validator_ViewIssue", "Validator_CloseIssue"}) {
        EXPECT_TRUE(editor_->HandleValidatorClick(editor_->GetComp(name))) << name;
        EXPECT_EQ(editor_->validator_current_issue, 1) << name;
    }
    EXPECT_FALSE(editor_->HandleValidatorClick(editor_->GetComp("DelegateTool_0")));
    EXPECT_FALSE(editor_->HandleValidatorClick(nullptr));
}

TEST_F(StageEditorValidatorTest, TheIssuesObjectIsSelectedOnceItExistsAndAgainAfterAView) {
    ASSERT_NO_FATAL_FAILURE(MakeStage(16, 16, false));
    settings_.SetBoolean(SETTING_validate_stage_objects, true);
    const uint32_t puid = stage_.puid_manager.GetNextPUID(PUID_RANGE_PERMANENT);
    AddIssue(300.0f, 300.0f, 0.0f, puid, "missing light");
    // Not there yet: nothing is selected, and the lookup is tried again every frame.
    editor_->UpdateValidatorPanel();
    EXPECT_TRUE(editor_->GetSelection().IsEmpty());
    EXPECT_FALSE(editor_->validator_object_shown);

    StageObject* other = AddMarker("other", 60.0f, 60.0f);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->puid, puid);
    StageObject* unrelated = AddMarker("unrelated", 120.0f, 60.0f);
    editor_->UpdateValidatorPanel();
    EXPECT_EQ(SelectedIds(), (Ids{"other"}));
    EXPECT_EQ(editor_->inspector.object.Get(), other);
    EXPECT_TRUE(editor_->validator_object_shown);
    EXPECT_EQ(delegate_->validated, (std::vector<std::string>{"other"}));

    // Once shown the user's own selection stands; viewing the issue selects its object again.
    stage_editor_test::SelectObjects(editor_->GetSelection(), {unrelated});
    editor_->UpdateValidatorPanel();
    EXPECT_EQ(SelectedIds(), (Ids{"unrelated"}));
    EXPECT_TRUE(Click("Validator_ViewIssue"));
    EXPECT_EQ(SelectedIds(), (Ids{"other"}));
}

// ---- Focus requests. ----

TEST_F(StageEditorValidatorTest, AFocusRequestMovesTheViewAndInspectsItsObjectOnce) {
    ASSERT_NO_FATAL_FAILURE(MakeStage(16, 16, false));
    settings_.SetBoolean(SETTING_validate_stage_objects, true);
    StageObject* target = AddMarker("target", 200.0f, 260.0f);
    StageObject* before = AddMarker("before", 100.0f, 100.0f);
    ASSERT_NE(target, nullptr);
    struct Case {
        const char* what;
        bool with_pos;
        int32_t puid;  // 0: none in the request
        vec3_t view;
        Ids selected;
        bool inspect_tab;
    };
    const Case cases[] = {
        {"only so_puid", false, static_cast<int32_t>(target->puid), {0.0f, 0.0f, -1500.0f}, {"target"}, true},
        {"pos and so_puid", true, static_cast<int32_t>(target->puid), {120.0f, -40.0f, -3500.0f}, {"target"}, true},
        {"a PUID no object has", true, 999999, {120.0f, -40.0f, -3500.0f}, {}, true},
        {"only pos", true, 0, {120.0f, -40.0f, -3500.0f}, {"before"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stage_editor_test::SelectObjects(editor_->GetSelection(), {before});
        editor_->side_panel_open = false;
        editor_->current_tab = "Exit";
        delegate_->validated.clear();
        // The request replaces what was queued before.
        KeyValueStore stale;
        stale.SetKeyValueInteger("so_puid", static_cast<int32_t>(before->puid));
        ScreenStageEditor::QueueFocusRequest(stale);
        KeyValueStore request;
        request.SetKeyValueStage("stage", "stages/a.xml");
        if (c.with_pos) request.SetKeyValueFloat3("pos", 120.0f, -40.0f, -3500.0f);
        if (c.puid != 0) request.SetKeyValueInteger("so_puid", c.puid);
        ScreenStageEditor::QueueFocusRequest(request);

        editor_->ProcessFocusRequest();
        EXPECT_EQ(editor_->focus_request.GetCount(), 0);
        EXPECT_TRUE(editor_->side_panel_open);
        EXPECT_FLOAT_EQ(Target().x, c.view.x);
        EXPECT_FLOAT_EQ(Target().y, c.view.y);
        EXPECT_FLOAT_EQ(Target().z, c.view.z);
        EXPECT_EQ(SelectedIds(), c.selected);
        EXPECT_STREQ(editor_->current_tab.c_str(), c.inspect_tab ? "Inspect" : "Exit");
        if (c.inspect_tab) {
            EXPECT_EQ(editor_->inspector.object.Get(), c.selected.empty() ? nullptr : target);
            EXPECT_EQ(delegate_->validated, c.selected);
        }
        // Worked off: the next frame changes nothing.
        editor_->GetCameraController().target = vec3_t{1.0f, 1.0f, 1.0f};
        editor_->ProcessFocusRequest();
        EXPECT_FLOAT_EQ(Target().x, 1.0f);
    }
}

TEST_F(StageEditorValidatorTest, TheUpdateWorksOffAFocusRequestOnceTheEditorIsShown) {
    ASSERT_NO_FATAL_FAILURE(MakeStage(16, 16, false));
    StageObject* target = AddMarker("target", 200.0f, 260.0f);
    KeyValueStore request;
    request.SetKeyValueInteger("so_puid", static_cast<int32_t>(target->puid));
    ScreenStageEditor::QueueFocusRequest(request);
    manager().PushScreen(editor_.get());
    editor_->transition_phase = 0.5f;
    editor_->OnUpdate(0.0f);
    EXPECT_EQ(editor_->focus_request.GetCount(), 1) << "still coming into view";
    editor_->transition_phase = 1.0f;
    editor_->OnUpdate(0.0f);
    EXPECT_EQ(editor_->focus_request.GetCount(), 0);
    EXPECT_EQ(SelectedIds(), (Ids{"target"}));
}

TEST_F(StageEditorValidatorTest, AFocusRequestLoadsTheChunksAroundItsPlaceSoThatItsObjectIsFound) {
    settings_.SetInteger(SETTING_stage_chunk_terrain_chunk_size, 10);
    const char* const index = "res://stages/level/index.xml";
    auto make_stage = [&] {
        stage_.Initialize(40, 40, true, 2);
        stage_.filename = index;
        stage_.stage_editor_open = true;
    };
    // A marker filed in the last chunk, written with the stage.
    make_stage();
    for (int i = 0; i < stage_.GetChunkCount(); i++) {
        StageChunk* chunk = stage_.GetChunk(i);
        ASSERT_TRUE(chunk->AllocateCells());
        chunk->InitLoaded();
        stage_.loaded_chunks.Add(chunk);
    }
    StageChunk* far_chunk = stage_.GetChunk(stage_.GetChunkCount() - 1);
    const vec3_t at = {far_chunk->origin[0] + 60.0f, far_chunk->origin[1] + 60.0f, 0.0f};
    StageObject* marker = stage_editor_test::AddSavedMarker(stage_, "far", at.x, at.y);
    ASSERT_NE(marker, nullptr);
    marker->SetFlag(SO_FLAG_GLOBAL, false);
    marker->SetChunk(far_chunk->index);
    far_chunk->MarkDirty(CHUNK_DIRTY_OBJECTS);
    const uint32_t puid = marker->puid;
    ASSERT_TRUE(stage_.Save(index, true));

    // The stage again with no chunk loaded.
    make_stage();
    ASSERT_EQ(stage_.loaded_chunks.Count(), 0);
    ASSERT_EQ(stage_.GetStageObjectByPUID(puid), nullptr);
    KeyValueStore request;
    request.SetKeyValueFloat3("pos", at.x, at.y, -3500.0f);
    request.SetKeyValueInteger("so_puid", static_cast<int32_t>(puid));
    ScreenStageEditor::QueueFocusRequest(request);
    editor_->ProcessFocusRequest();
    EXPECT_EQ(SelectedIds(), (Ids{"far"}));
    EXPECT_STREQ(editor_->current_tab.c_str(), "Inspect");
}

// ---- Delegate tools. ----

TEST_F(StageEditorValidatorTest, EnteringTheEditorFillsTheThreeToolRowsByCategory) {
    delegate_->AddTool("tool", 0);
    delegate_->AddTool("inspector tool", 1);
    delegate_->AddTool("test a", 2);
    delegate_->AddTool("test b", 2);
    editor_->OnEnter();
    struct Case {
        const char* button;
        bool shown;
        const char* text;
        const char* action;
    };
    const Case cases[] = {
        {"DelegateTool_0", true, "tool", "tool"},
        {"DelegateTool_1", false, "", ""},
        {"DelegateToolInspector_0", true, "inspector tool", "inspector tool"},
        {"DelegateTest_0", true, "test a", "test a"},
        {"DelegateTest_1", true, "test b", "test b"},
        {"DelegateTest_2", false, "", ""},
    };
    for (const Case& c : cases) {
        UIComp* comp = editor_->GetComp(c.button);
        ASSERT_NE(comp, nullptr) << c.button;
        EXPECT_EQ(comp->visible, c.shown) << c.button;
        EXPECT_EQ(Text(c.button), c.text) << c.button;
        EXPECT_STREQ(comp->user_string.c_str(), c.action) << c.button;
    }
    // A category without tools says so on its first button.
    delegate_->tools.clear();
    editor_->FillDelegateToolButtons();
    EXPECT_EQ(Text("DelegateTest_0"), "No tools added");
}

TEST_F(StageEditorValidatorTest, ChoosingADelegateMakesItActiveAndRefillsTheToolButtons) {
    ASSERT_NO_FATAL_FAILURE(MakeStage(16, 16, false));
    auto* second = new RecordingDelegate;
    second->name = "Second";
    fw().AddDelegate(second);
    editor_->FillDelegateToolButtons();
    ASSERT_EQ(Text("DelegateTool_0"), "No tools added");
    // The buttons show the first delegate's tools whichever delegate is active.
    delegate_->AddTool("added since", 0);
    second->AddTool("not shown", 0);
    editor_->RefreshPanel();
    auto* list = editor_->GetComp<UICompDropDownList>("Stage_Delegate");
    ASSERT_NE(list, nullptr);
    list->SelectLineById("Second");
    EXPECT_TRUE(Click("Stage_Delegate"));
    EXPECT_EQ(fw().GetActiveDelegate(), second);
    EXPECT_EQ(Text("DelegateTool_0"), "added since");
}

// ---- Selecting from the type counts. ----

TEST_F(StageEditorValidatorTest, SelectingAllOrOneTypeIgnoresTheFiltersButNotTheSelectionsRules) {
    ASSERT_NO_FATAL_FAILURE(MakeStage(16, 16, false));
    AddMarker("m1", 100.0f, 100.0f);
    AddMarker("m2", 160.0f, 100.0f);
    stage_editor_test::AddObject(stage_, SO_TYPE_LIGHT, "l1", 220.0f, 100.0f);
    stage_editor_test::AddObject(stage_, SO_TYPE_CAMERA, "cam", 280.0f, 100.0f);
    // Filters that would leave everything out.
    StageEditorSelection& selection = editor_->GetSelection();
    for (bool& on : selection.type_filters) on = false;
    selection.include_filter = "nothing matches this";
    struct Case {
        int32_t type;  // 0: every type
        Ids selected;
        bool inspected;  // one object selected: the inspector shows it
    };
    const Case cases[] = {
        {0, {"cam", "l1", "m1", "m2"}, false},
        {SO_TYPE_MARKER, {"m1", "m2"}, false},
        {SO_TYPE_LIGHT, {"l1"}, true},
        {SO_TYPE_SOUND_SOURCE, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        if (c.type == 0) {
            editor_->SelectAllObjects();
        } else {
            editor_->SelectAllOfType(c.type);
        }
        EXPECT_EQ(SelectedIds(), c.selected);
        EXPECT_FALSE(selection.Contains(stage_.active_camera)) << "the stage camera is the editor's view";
        EXPECT_EQ(editor_->inspector.object.Get() != nullptr, c.inspected);
    }
}

// ---- Far chunks. ----

TEST_F(StageEditorValidatorTest, SeenFromFarAboveOneUnmodifiedChunkGoesPerFrame) {
    settings_.SetInteger(SETTING_stage_chunk_terrain_chunk_size, 10);
    struct Case {
        bool multichunk;
        float camera_z;
        bool releases;
    };
    const Case cases[] = {
        {true, -9000.0f, true},
        {true, 9000.0f, true},
        {true, -7999.0f, false},
        {false, -9000.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.camera_z) + (c.multichunk ? " multichunk" : " single chunk"));
        stage_.Free();
        stage_.Initialize(40, 40, c.multichunk, 2);
        ASSERT_EQ(stage_.IsMultichunk(), c.multichunk);
        std::vector<StageChunk*> chunks;
        if (c.multichunk) {
            for (int i = 0; i < stage_.GetChunkCount(); i++) {
                StageChunk* chunk = stage_.GetChunk(i);
                ASSERT_TRUE(chunk->AllocateCells());
                chunk->InitLoaded();
                stage_.loaded_chunks.Add(chunk);
                chunks.push_back(chunk);
            }
            ASSERT_EQ(chunks.size(), 4u);
            chunks[1]->MarkDirty(CHUNK_DIRTY_OBJECTS);  // unsaved object changes
            chunks[2]->MarkDirty(CHUNK_DIRTY_CELLS);    // only the ground changed
        }
        SOCamera* camera = stage_.active_camera;
        ASSERT_NE(camera, nullptr);
        const vec3_t eye = {1200.0f, 1200.0f, c.camera_z};
        camera->LookAt(eye, vec3_t{1200.0f, 1201.0f, 0.0f}, vec3_t{0.0f, 0.0f, -1.0f});
        stage_.SetStageObjectPosition(camera, eye);
        editor_->GetCameraController().TargetStageCamera();
        ASSERT_EQ(ScreenStageEditor::IsSeenFromFarAbove(&stage_, camera), c.releases);
        // Each step (the push updates the editor once too) releases at most one chunk; the order
        // is the loaded list's.
        auto loaded = [&] {
            std::vector<int32_t> indices;
            for (StageChunk* chunk : stage_.loaded_chunks) indices.push_back(chunk->index);
            return indices;
        };
        std::vector<int32_t> released;
        std::vector<int32_t> before = loaded();
        for (int step = 0; step < 6; step++) {
            if (step == 0) {
                manager().PushScreen(editor_.get());
            } else {
                editor_->OnUpdate(0.0f);
            }
            const std::vector<int32_t> after = loaded();
            ASSERT_LE(before.size() - after.size(), 1u) << "step " << step;
            for (int32_t index : before) {
                if (std::find(after.begin(), after.end(), index) == after.end()) released.push_back(index);
            }
            before = after;
        }
        if (c.releases) {
            EXPECT_EQ(released, (std::vector<int32_t>{0, 2, 3}));
            EXPECT_TRUE(chunks[1]->IsLoaded());
            EXPECT_FALSE(chunks[0]->IsLoaded());
        } else {
            EXPECT_TRUE(released.empty());
        }
        PopScreens();
    }
}

}  // namespace stage_editor_validator_test
