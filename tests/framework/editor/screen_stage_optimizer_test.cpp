// The stage optimizer in process on its own UI file over the stage editor: the type counts'
// text, the summary, the object checks and what they count, one chunk per frame, cancelling,
// the renumbering into chunk ranges, the optimize refusals and the single-chunk compaction,
// picking chunks, and a stage with unsaved chunk changes that keeps its chunks.
#include "framework/editor/screen_stage_optimizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/key_value_kinds.h"
#include "framework/editor/stage_editor_validator.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_textbox.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"

namespace screen_stage_optimizer_test {

using stage_editor_test::AddObject;

// Records the optimizer's hooks; objects whose id is "refused" fail the delegate's check, and
// each chunk check adds the listed issues.
class RecordingDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Recording"; }
    bool ValidateStageObject(StageObject* object) override {
        return !(object && strcmp(object->GetId(), "refused") == 0);
    }
    void OnStageOptimizerStart(Stage*) override { calls.push_back("start"); }
    void OnStageOptimizerDone(Stage*) override { calls.push_back("done"); }
    void OnStageChunkValidation(StageChunk* chunk, Array<StageEditorValidationIssue>* issues) override {
        calls.push_back("chunk " + std::to_string(chunk ? chunk->index : -1));
        for (const std::string& subject : issue_subjects) {
            StageEditorValidationIssue issue;
            issue.title = subject.c_str();
            issue.description = "needs a look";
            issues->Add(issue);
        }
    }
    std::vector<std::string> calls;
    std::vector<std::string> issue_subjects;
};

class StageOptimizerTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(PreloadScreens());
        GetStageEditorValidationIssues().Clear();
        // The two settings the optimizer turns off while open, held by the test.
        settings_.SetBoolean(SETTING_update_chunks, true);
        settings_.SetBoolean(SETTING_data_structure_validation, true);
        delegate_ = new RecordingDelegate;
        fw().AddDelegate(delegate_);
        optimizer_ = std::make_unique<ScreenStageOptimizer>();
        ASSERT_TRUE(Screen::Preload(optimizer_.get()));
        ASSERT_FALSE(optimizer_->disabled);
    }
    void TearDown() override {
        GetStageEditorValidationIssues().Clear();
        PopScreens();
        optimizer_.reset();
        FreeEditor();
        fw().DeleteDelegates();
        StopServices();
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/StageOptimizer.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/StageOptimizer.xml");
    }

    // A stage of chunks_x x chunks_y chunks (20 x 20 cells each) whose chunks all stand
    // loaded, out of release mode.
    void MakeStage(int chunks_x, int chunks_y) {
        const bool multichunk = chunks_x * chunks_y > 1;
        stage_.Initialize(20 * chunks_x, 20 * chunks_y, multichunk, 2);
        stage_.release_mode = false;
        LoadAllChunks();
    }
    // The optimizer entered, which frees the chunks; they stand loaded again (no chunk files
    // exist here to load them from) for the objects the test then adds.
    void Enter() {
        optimizer_->OnEnter();
        LoadAllChunks();
    }
    void LoadAllChunks() {
        const bool multichunk = stage_.IsMultichunk();
        for (int i = 0; multichunk && i < stage_.GetChunkCount(); i++) {
            StageChunk* chunk = stage_.GetChunk(i);
            if (chunk->IsLoaded()) continue;
            chunk->AllocateCells();
            chunk->state = CHUNK_STATE_LOADED;
            chunk->loaded = true;
            stage_.loaded_chunks.Add(chunk);
        }
    }
    // A saved object of the type at (x, y), filed in the chunk under it, with that PUID.
    StageObject* Object(int32_t type, const char* id, float x, float y, uint32_t puid) {
        StageObject* object = AddObject(stage_, type, id, x, y);
        if (!object) return nullptr;
        object->SetSaved(true);
        if (stage_.IsMultichunk()) object->SetGlobal(false, true);
        stage_.puid_manager.SetPersistentUniqueId(object, puid);
        return object;
    }
    // Every chunk as just saved: no unsaved object changes.
    void MarkSaved() {
        for (int i = 0; i < stage_.GetChunkCount(); i++) stage_.GetChunk(i)->ClearDirty(CHUNK_DIRTY_OBJECTS);
    }
    std::string Progress() {
        UICompTextbox* text = optimizer_->GetComp<UICompTextbox>("Progress");
        return text ? text->text.c_str() : "(none)";
    }
    std::string PopupText() {
        if (!manager().IsNamedScreenInStack("EditorPopup")) return "";
        UICompTextbox* text = popup_->GetComp<UICompTextbox>("Text");
        const std::string shown = text ? text->GetShownText() : "";
        PopScreens();
        return shown;
    }
    void Click(const char* name) { optimizer_->OnClick(optimizer_->GetComp(name)); }
    void SetCheckbox(const char* name, bool on) {
        UICompCheckbox* box = optimizer_->GetComp<UICompCheckbox>(name);
        ASSERT_NE(box, nullptr) << name;
        box->state = on ? 1 : 0;
    }
    int Errors(int chunk) const { return optimizer_->error_counts[chunk]; }
    std::string Report(int chunk) const { return optimizer_->reports[chunk].c_str(); }
    static std::string Describe(const StageObject* object) { return object->GetDescription().c_str(); }

    RecordingDelegate* delegate_ = nullptr;
    std::unique_ptr<ScreenStageOptimizer> optimizer_;
};

TEST(StageObjectTypeCountsTest, TheTextListsTheNonZeroQuotientsInTypeOrder) {
    StageObjectTypeCounts counts;
    counts.counts[0] = 1;
    counts.counts[3] = 4;
    counts.counts[7] = 3;
    struct Case {
        int32_t divisor;
        const char* text;
    };
    const Case cases[] = {{1, "UNKNOWN=1 ACTOR=4 CAMERA=3"}, {2, "ACTOR=2 CAMERA=1"}, {5, ""}, {0, ""}};
    for (const Case& c : cases) {
        counts.divisor = c.divisor;
        EXPECT_STREQ(counts.ToText().c_str(), c.text) << c.divisor;
    }
}

TEST_F(StageOptimizerTest, TheSummaryBeforeAnyChunkAndTheMultichunkLines) {
    MakeStage(1, 1);
    optimizer_->OnEnter();
    optimizer_->StartProcessing(ScreenStageOptimizer::kModeValidate);
    optimizer_->running = false;
    EXPECT_STREQ(optimizer_->GetSummaryText().c_str(),
                 "Number of Stage Objects validated: 0.\nPUID range from 2147483647 to 0.");
    MakeStage(2, 1);
    optimizer_->OnEnter();
    optimizer_->StartProcessing(ScreenStageOptimizer::kModeValidate);
    optimizer_->running = false;
    EXPECT_STREQ(optimizer_->GetSummaryText().c_str(),
                 "Number of Stage Objects validated: 0.\nPUID range from 2147483647 to 0.\nTotal counts: \n"
                 "Average counts per chunk: \nMax counts per chunk: \n");
}

TEST_F(StageOptimizerTest, ObjectChecksCountTheirProblemsOnTheObjectsChunk) {
    MakeStage(2, 1);  // chunk 1 starts at x 1200 and owns the PUIDs 2000 .. 3999
    Enter();
    optimizer_->StartProcessing(ScreenStageOptimizer::kModeValidate);
    optimizer_->running = false;
    StageObject* first = Object(SO_TYPE_MARKER, "twin", 100, 100, 10);
    StageObject* second = Object(SO_TYPE_MARKER, "twin", 1300, 100, 2010);
    StageObject* outside = Object(SO_TYPE_MARKER, "", 1300, 200, 20);
    StageObject* again = Object(SO_TYPE_MARKER, "", 1300, 300, 2010);
    StageObject* refused = Object(SO_TYPE_MARKER, "refused", 1300, 400, 2020);
    StageObject* temporary_marker = Object(SO_TYPE_MARKER, "", 100, 200, 0x20000010u);
    StageObject* temporary_decal = Object(SO_TYPE_DECAL, "", 100, 300, 0x20000011u);
    StageObject* referrer = Object(SO_TYPE_MARKER, "", 100, 400, 30);
    KeyValueStageObjectReference* reference = new KeyValueStageObjectReference("target", nullptr);
    reference->SetStageObject(second);
    referrer->key_values.AddKeyValue(reference);

    struct Case {
        StageObject* object;
        bool valid;
        int chunk;
        std::string added;  // to the chunk's report
    };
    const std::vector<Case> cases = {
        {first, true, 0, ""},
        // A second id: still valid, counted on a multichunk stage with both descriptions.
        {second, true, 1,
         "Duplicate ids ('twin') with stage objects:\n" + Describe(first) + "\n" + Describe(second) + "\n"},
        {outside, true, 1, "PUID outside chunk: " + Describe(outside) + "\n"},
        {again, false, 1, "Duplicate PUID: " + Describe(again) + "\n"},
        {refused, true, 1, "OnStageObjectValidated failed for " + Describe(refused) + "\n"},
        // Temporary PUIDs: only decals pass, and nothing is counted either way.
        {temporary_marker, false, 0, ""},
        {temporary_decal, true, 0, ""},
        {referrer, false, 0, "KeyValueReference issue 'target': " + Describe(referrer) + "\n"},
    };
    for (const Case& c : cases) {
        const std::string before = Report(c.chunk);
        const int errors_before = Errors(c.chunk);
        EXPECT_EQ(optimizer_->ValidateStageObject(c.object), c.valid) << Describe(c.object);
        EXPECT_EQ(Report(c.chunk), before + c.added) << Describe(c.object);
        EXPECT_EQ(Errors(c.chunk), errors_before + (c.added.empty() ? 0 : 1)) << Describe(c.object);
    }
    // The stage camera is valid and not counted; the PUID set and range hold the permanent ones.
    EXPECT_TRUE(optimizer_->ValidateStageObject(stage_.active_camera));
    EXPECT_EQ(optimizer_->puids.size(), 5u);
    EXPECT_EQ(optimizer_->lowest_puid, 10u);
    EXPECT_EQ(optimizer_->highest_puid, 2020u);
}

TEST_F(StageOptimizerTest, ARunTakesOneChunkPerFrameAndValidateCancelsIt) {
    MakeStage(2, 2);
    Enter();
    Object(SO_TYPE_MARKER, "a", 100, 100, 10);
    Object(SO_TYPE_ACTOR, "b", 1300, 100, 2010);
    Object(SO_TYPE_ACTOR, "c", 1300, 200, 2011);
    MarkSaved();
    SetCheckbox("call_delegate_validation_methods", true);
    Click("Validate");
    ASSERT_TRUE(optimizer_->running);
    EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"start"}));
    for (int frame = 1; frame <= 4; frame++) {
        optimizer_->OnUpdate(0.016f);
        EXPECT_EQ(optimizer_->next_chunk, frame);
        EXPECT_EQ(Progress().rfind(String::Format("Processing chunk %d/4.\n", frame).c_str(), 0), 0u) << Progress();
    }
    EXPECT_TRUE(optimizer_->running);
    optimizer_->OnUpdate(0.016f);
    EXPECT_FALSE(optimizer_->running);
    EXPECT_EQ(delegate_->calls,
              (std::vector<std::string>{"start", "chunk 0", "chunk 1", "chunk 2", "chunk 3", "done"}));
    EXPECT_EQ(Progress(),
              "Processed all chunks.\nNumber of Stage Objects validated: 3.\nPUID range from 10 to 2011.\n"
              "Total counts: MARKER=1 ACTOR=2 CAMERA=1\nAverage counts per chunk: \nMax counts per chunk: "
              "MARKER=1 ACTOR=2 CAMERA=1\n");

    // Validate again, then Validate while running: cancelled without a summary.
    Click("Validate");
    optimizer_->OnUpdate(0.016f);
    Click("Validate");
    EXPECT_FALSE(optimizer_->running);
    EXPECT_EQ(Progress(), "Processing cancelled.");
    optimizer_->OnUpdate(0.016f);
    EXPECT_EQ(optimizer_->next_chunk, 1);
}

TEST_F(StageOptimizerTest, OptimizeMovesEachChunksPuidsIntoItsRangeAndIsRefusedInReleaseMode) {
    MakeStage(2, 1);
    Enter();
    StageObject* home = Object(SO_TYPE_MARKER, "home", 1300, 100, 2001);
    StageObject* stray = Object(SO_TYPE_MARKER, "stray", 1300, 200, 7);
    StageObject* twin = Object(SO_TYPE_MARKER, "twin", 1300, 300, 2001);
    StageObject* left = Object(SO_TYPE_MARKER, "left", 100, 100, 5);
    MarkSaved();

    stage_.release_mode = true;
    Click("Optimize");
    EXPECT_FALSE(optimizer_->running);
    EXPECT_EQ(PopupText(),
              "The stage is in Release Mode. The optimization could change PUIDs and remove stage objects. Disable "
              "Release Mode if you really want to do this.");
    stage_.release_mode = false;
    Click("Optimize");
    ASSERT_TRUE(optimizer_->running);
    EXPECT_EQ(optimizer_->mode, ScreenStageOptimizer::kModeOptimize);
    // Ignored while running.
    Click("Optimize");
    EXPECT_TRUE(optimizer_->running);
    for (int i = 0; i < 3 && optimizer_->running; i++) optimizer_->OnUpdate(0.016f);
    EXPECT_FALSE(optimizer_->running);
    // Chunk 1's stray and twin take the lowest free PUIDs of its range; chunk 0's kept its own.
    EXPECT_EQ(home->puid, 2001u);
    EXPECT_EQ(stray->puid, 2002u);
    EXPECT_EQ(twin->puid, 2003u);
    EXPECT_EQ(left->puid, 5u);
    EXPECT_EQ(Errors(1), 0) << Report(1);
}

TEST_F(StageOptimizerTest, OptimizeSavesTheChunksItRenumberedAndTheirFilesReadBackSo) {
    const std::string folder = "res://stages/optimizer";
    const std::string chunk_files[2] = {folder + "/chunk-000-000.stage", folder + "/chunk-001-000.stage"};
    MakeStage(2, 1);
    Object(SO_TYPE_MARKER, "left", 100, 100, 5);
    Object(SO_TYPE_MARKER, "home", 1300, 100, 2001);
    Object(SO_TYPE_MARKER, "stray", 1300, 200, 7);
    stage_.filename = (folder + "/index.xml").c_str();
    ASSERT_TRUE(stage_.Save(stage_.filename.c_str(), true));
    std::map<std::string, std::string>& files = ui_test::UIServices::Files();
    ASSERT_EQ(files.count(chunk_files[0]) + files.count(chunk_files[1]), 2u);
    const std::string saved[2] = {files[chunk_files[0]], files[chunk_files[1]]};

    // Entering frees both chunks; the run loads them from their files.
    optimizer_->OnEnter();
    EXPECT_EQ(stage_.GetStageObjectById("stray"), nullptr);
    Click("Optimize");
    for (int i = 0; i < 3 && optimizer_->running; i++) optimizer_->OnUpdate(0.016f);
    EXPECT_FALSE(optimizer_->running);
    EXPECT_EQ(files[chunk_files[0]], saved[0]);
    EXPECT_NE(files[chunk_files[1]], saved[1]);
    EXPECT_GT(stage_.GetChunk(1)->save_time, 0);

    // Freed and read again, chunk 1's stray holds its new PUID.
    stage_.FreeChunksBeyondLimit(0);
    EXPECT_EQ(stage_.GetStageObjectById("stray"), nullptr);
    const StageChunk* second = stage_.GetChunk(1);
    stage_.RequestChunksAroundPosition(vec3_t{second->center[0], second->center[1], 0.0f}, 0, true, 0.0f);
    const StageObject* stray = stage_.GetStageObjectById("stray");
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(stray->puid, 2002u);
}

TEST_F(StageOptimizerTest, OptimizeOnOneChunkCompactsBetweenTwoUndoStepsThenValidates) {
    MakeStage(1, 1);
    StageObject* a = Object(SO_TYPE_MARKER, "a", 100, 100, 500);
    StageObject* b = Object(SO_TYPE_MARKER, "b", 200, 100, 900);
    optimizer_->OnEnter();
    const int undo_before = Undo().GetCount();
    Click("Optimize");
    EXPECT_EQ(Undo().GetCount(), undo_before + 2);
    EXPECT_LT(a->puid, 500u);
    EXPECT_LT(b->puid, 500u);
    EXPECT_EQ(PopupText(), "Stage PUIDs are now using as small integer values as possible.");
    EXPECT_TRUE(optimizer_->running);
    EXPECT_EQ(optimizer_->mode, ScreenStageOptimizer::kModeValidate);
}

TEST_F(StageOptimizerTest, ChunkIssuesOfTheDelegateGoToTheChunksReport) {
    MakeStage(2, 1);
    optimizer_->OnEnter();
    delegate_->issue_subjects = {"Torch", "Door"};
    SetCheckbox("call_delegate_validation_methods", true);
    SetCheckbox("resave_all_chunks", true);
    Click("Validate");
    optimizer_->OnUpdate(0.016f);
    EXPECT_EQ(Report(0), "Torch: needs a look\nDoor: needs a look\n\n");
    EXPECT_EQ(GetStageEditorValidationIssues().Count(), 2);
}

TEST_F(StageOptimizerTest, PickingAChunkShowsItsReport) {
    MakeStage(2, 1);
    optimizer_->OnEnter();
    optimizer_->error_counts[1] = 2;
    optimizer_->reports[1] = "one\ntwo\n";
    struct Case {
        int button;
        float x;
        int selected;
        const char* progress;
    };
    const Case cases[] = {
        {ScreenStageOptimizer::kMouseLeft, 1300, 1, "Chunk #1 - 2 error(s) (no changes):\none\ntwo\n"},
        {ScreenStageOptimizer::kMouseLeft, 100, 0, "Chunk #0 - 0 error(s) (no changes):\nNo errors."},
        {512, 1300, 0, "Chunk #0 - 0 error(s) (no changes):\nNo errors."},
        {ScreenStageOptimizer::kMouseLeft, 200, -1, nullptr},
        {ScreenStageOptimizer::kMouseLeft, 1300, 1, "Chunk #1 - 2 error(s) (no changes):\none\ntwo\n"},
        {ScreenStageOptimizer::kMouseRight, 1300, -1, nullptr},
    };
    for (const Case& c : cases) {
        optimizer_->SelectChunkAt(c.button, c.x, 100);
        EXPECT_EQ(optimizer_->selected_chunk, c.selected) << c.x;
        if (c.progress) {
            EXPECT_EQ(Progress(), c.progress) << c.x;
        } else {
            EXPECT_EQ(Progress().rfind("Processed all chunks.\n", 0), 0u) << Progress();
        }
    }
    // A saved chunk says so.
    stage_.GetChunk(1)->save_time = optimizer_->entry_time + 1;
    optimizer_->SelectChunkAt(ScreenStageOptimizer::kMouseLeft, 1300, 100);
    EXPECT_EQ(Progress(), "Chunk #1 - 2 error(s) (SAVED):\none\ntwo\n");
}

TEST_F(StageOptimizerTest, UnsavedChunkChangesKeepEveryChunkAndStartNoRun) {
    MakeStage(4, 1);
    MarkSaved();
    stage_.GetChunk(3)->MarkDirty(CHUNK_DIRTY_OBJECTS);
    optimizer_->OnEnter();
    EXPECT_EQ(stage_.loaded_chunks.Count(), 4);
    EXPECT_EQ(PopupText(), ScreenStageOptimizer::kUnsavedText);
    Click("Validate");
    EXPECT_FALSE(optimizer_->running);
    EXPECT_EQ(PopupText(), ScreenStageOptimizer::kUnsavedText);
    Click("Optimize");
    EXPECT_FALSE(optimizer_->running);
    EXPECT_EQ(PopupText(), ScreenStageOptimizer::kUnsavedText);
    EXPECT_TRUE(stage_.GetChunk(3)->IsLoaded());

    // Saved (the flag cleared), entering frees them all and a run keeps only the 3 x 3 block.
    stage_.GetChunk(3)->ClearDirty(CHUNK_DIRTY_OBJECTS);
    optimizer_->OnEnter();
    EXPECT_EQ(PopupText(), "");
    EXPECT_EQ(stage_.loaded_chunks.Count(), 0);
    Click("Validate");
    optimizer_->OnUpdate(0.016f);
    EXPECT_EQ(stage_.loaded_chunks.Count(), 2);
    optimizer_->OnUpdate(0.016f);
    optimizer_->OnUpdate(0.016f);
    optimizer_->OnUpdate(0.016f);
    // Around chunk 3 only chunks 2 and 3 are kept (no chunk files exist here: they stand
    // requested, without content).
    std::vector<int> kept;
    for (StageChunk* chunk : stage_.loaded_chunks) kept.push_back(chunk->index);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<int>{2, 3}));
}

TEST_F(StageOptimizerTest, LeavingRestoresBothSettings) {
    MakeStage(1, 1);
    optimizer_->OnEnter();
    EXPECT_FALSE(fw().GetSettingBoolean(SETTING_data_structure_validation));
    EXPECT_FALSE(fw().GetSettingBoolean(SETTING_update_chunks));
    optimizer_->OnLeave();
    EXPECT_TRUE(fw().GetSettingBoolean(SETTING_data_structure_validation));
    EXPECT_TRUE(fw().GetSettingBoolean(SETTING_update_chunks));
}

}  // namespace screen_stage_optimizer_test
