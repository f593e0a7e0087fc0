// The stage editor's undo stack on real stages: pushes that change nothing, the camera rule,
// undo and redo, the cap, refused pushes, a refused snapshot, and a multichunk stage whose
// edited chunk comes back from the snapshot while chunk loads read it on the worker thread.
#include "framework/editor/stage_editor_undo_stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "engine/startup/services_table.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/chunks/chunk_snapshot_source.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_light_map_flag.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/setting_overrides.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace stage_editor_undo_stack_test {

using stage_editor_test::Ids;

const char* const kStageFile = "res://stages/edited.stage";
const char* const kIndex = "res://stages/level/index.xml";

class StageEditorUndoStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        test_support::ResetMemoryFiles();
        test_support::ClearMessages();
        engine_.Fill(DRI_FillServicesTable)
            .Set(&dr_api_t::DR_Popup, test_support::RecordPopup)
            .Set(&dr_api_t::DR_Log, test_support::RecordLog)
            .Set(&dr_api_t::DR_DebugPrint, test_support::RecordDebugPrint);
        test_support::InstallMemoryFiles(engine_.Patch(&dr_api_t::fs));
        ASSERT_TRUE(SquirrelManager::Instance().Initialize());
        fw().console.Initialize();
        fw().task_queue.Initialize();
        settings_.SetInteger(SETTING_stage_chunk_terrain_chunk_size, 10);
        settings_.SetBoolean(SETTING_threaded_stage_chunk_loading, true);
        Stage::SetActive(&stage_);
        FillStageDataExports(&DRI_DataExports);
    }
    void TearDown() override {
        stack_.ServeChunkLoading(false);
        stack_.Clear();
        stage_.Free();
        StageChunk::WaitForChunkTasks();
        fw().task_queue.Shutdown();
        ClearStageDataExports(&DRI_DataExports);
        Stage::SetActive(nullptr);
        settings_.Reset();
        for (int i = 0; i < fw().console.messages.Count(); i++) delete fw().console.messages[i];
        fw().console.messages.Clear();
        if (fw().console.lock) dr->threading->DR_Threading_DestroyMutex(fw().console.lock);
        fw().console.lock = nullptr;
        fw().console.enabled = false;
        SquirrelManager::Instance().Shutdown();
    }

    static CobaltfernFramework& fw() { return CobaltfernFramework::Instance(); }

    // A single-chunk stage under the user's file name, as the editor edits it.
    void MakeStage() {
        stage_.Initialize(8, 8, false, 2);
        stage_.filename = kStageFile;
        stage_.stage_editor_open = true;
    }
    StageObject* AddMarker(const char* id, float x, float y, StageChunk* chunk = nullptr) {
        StageObject* marker = stage_editor_test::AddSavedMarker(stage_, id, x, y);
        if (marker && chunk) {
            marker->SetFlag(SO_FLAG_GLOBAL, false);
            marker->SetChunk(chunk->index);
            chunk->MarkDirty(CHUNK_DIRTY_OBJECTS);
        }
        return marker;
    }
    Ids MarkerIds() const { return stage_editor_test::MarkerIds(stage_); }
    SOCamera* Camera() { return stage_.active_camera; }
    void MoveCamera(float x, float y, float z) {
        Camera()->SetRotation(vec3_t{x, y, z}, Camera()->rotation);
        stage_.SetStageObjectPosition(Camera(), vec3_t{x, y, z});
    }
    static float X(const SOCamera& camera) { return camera.GetPosition().x; }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    test_support::SettingOverrides settings_;
    Stage stage_;
    StageEditorUndoStack stack_;
};

TEST_F(StageEditorUndoStackTest, PushesThatChangeNothingCollapseAndCamerasAreOnlyRefreshed) {
    MakeStage();
    AddMarker("a", 30, 30);
    MoveCamera(100, 0, -500);
    stack_.Push();
    stack_.Push();
    EXPECT_EQ(stack_.GetCount(), 1);

    // Only the camera moved: the same state, whose camera StoreCamera then refreshes.
    MoveCamera(200, 0, -500);
    stack_.Push();
    ASSERT_EQ(stack_.GetCount(), 1);
    EXPECT_EQ(X(stack_.GetState(0)->camera), 100.0f);
    stack_.StoreCamera();
    EXPECT_EQ(X(stack_.GetState(0)->camera), 200.0f);

    // The name counts: the same stage under another name is another state.
    stage_.filename = "";
    stack_.Push();
    EXPECT_EQ(stack_.GetCount(), 2);
    EXPECT_TRUE(stack_.GetState(1)->stage_name.IsEmpty());
}

TEST_F(StageEditorUndoStackTest, UndoAndRedoWalkTheStatesAndAPushDropsTheRedoStates) {
    MakeStage();
    AddMarker("a", 30, 30);
    stack_.Push();
    AddMarker("b", 90, 30);
    stack_.Push();
    AddMarker("c", 150, 30);
    stack_.Push();
    ASSERT_EQ(stack_.GetCount(), 3);

    struct Step {
        const char* action;
        Ids markers;
        int index;
    };
    const Step steps[] = {
        {"undo", {"a", "b"}, 2},
        {"undo", {"a"}, 1},
        {"undo", {"a"}, 1},       // the first state is never undone
        {"push", {"a"}, 1},       // no change since the current state: the redo states stay
        {"redo", {"a", "b"}, 2},
        {"redo", {"a", "b", "c"}, 3},
        {"redo", {"a", "b", "c"}, 3},  // at the top
        {"undo", {"a", "b"}, 2},
    };
    for (const Step& step : steps) {
        const std::string action = step.action;
        if (action == "undo") stack_.Pop();
        if (action == "redo") stack_.Redo();
        if (action == "push") stack_.Push();
        EXPECT_EQ(MarkerIds(), step.markers) << action << " to " << step.index;
        EXPECT_EQ(stack_.GetIndex(), step.index) << action;
        EXPECT_EQ(stack_.GetCount(), 3) << action;
        EXPECT_STREQ(stage_.filename.c_str(), kStageFile);
    }
    AddMarker("d", 210, 30);
    stack_.Push();
    EXPECT_EQ(stack_.GetCount(), 3);
    EXPECT_EQ(stack_.GetIndex(), 3);
    stack_.Redo();
    EXPECT_EQ(MarkerIds(), (Ids{"a", "b", "d"}));
    stack_.Pop();
    EXPECT_EQ(MarkerIds(), (Ids{"a", "b"}));
}

// The snapshots keep a light's switches, the map image's among them: an undo brings back the
// switch as it was in that state.
TEST_F(StageEditorUndoStackTest, UndoBringsBackALightsMapImageSwitch) {
    MakeStage();
    ASSERT_NE(stage_editor_test::AddSavedObject(stage_, SO_TYPE_LIGHT, "lamp", 60, 60), nullptr);
    auto lamp = [&]() { return stage_.GetStageObjectOfType(SO_TYPE_LIGHT, 0); };
    lamp()->SetFlag(SO_FLAG_OFF_IN_MAP_IMAGE, true);
    stack_.Push();
    lamp()->SetFlag(SO_FLAG_OFF_IN_MAP_IMAGE, false);
    stack_.Push();
    ASSERT_EQ(stack_.GetCount(), 2) << "the switch alone is a change";
    stack_.Pop();
    ASSERT_NE(lamp(), nullptr);
    EXPECT_TRUE(lamp()->HasFlag(SO_FLAG_OFF_IN_MAP_IMAGE));
    stack_.Redo();
    ASSERT_NE(lamp(), nullptr);
    EXPECT_FALSE(lamp()->HasFlag(SO_FLAG_OFF_IN_MAP_IMAGE));
}

TEST_F(StageEditorUndoStackTest, TheThirtyFirstStateDropsTheOldest) {
    MakeStage();
    for (int i = 1; i <= StageEditorUndoStack::kMaxStates + 1; i++) {
        AddMarker(("m" + std::to_string(i)).c_str(), 10.0f * static_cast<float>(i), 30.0f);
        stack_.Push();
    }
    EXPECT_EQ(stack_.GetCount(), StageEditorUndoStack::kMaxStates);
    EXPECT_EQ(stack_.GetIndex(), StageEditorUndoStack::kMaxStates);
    for (int i = 0; i < StageEditorUndoStack::kMaxStates + 5; i++) stack_.Pop();
    EXPECT_EQ(stack_.GetIndex(), 1);
    EXPECT_EQ(MarkerIds(), (Ids{"m1", "m2"})) << "the oldest left is the second push";
}

TEST_F(StageEditorUndoStackTest, RestoresKeepTheLiveViewUnlessTheSnapshotsCameraIsAsked) {
    MakeStage();
    MoveCamera(100, 0, -500);
    stack_.Push();
    AddMarker("a", 30, 30);
    MoveCamera(200, 0, -500);
    stack_.Push();
    MoveCamera(300, 0, -500);

    stack_.Pop();
    EXPECT_TRUE(MarkerIds().empty());
    EXPECT_EQ(Camera()->GetPosition().x, 300.0f) << "undo keeps the view";
    stack_.Redo();
    EXPECT_EQ(MarkerIds(), (Ids{"a"}));
    EXPECT_EQ(Camera()->GetPosition().x, 300.0f) << "redo keeps the view";

    stack_.restore_camera = true;
    stack_.SetStageFromTopState();
    stack_.restore_camera = false;
    EXPECT_EQ(Camera()->GetPosition().x, 200.0f) << "the hand-over brings the snapshot's camera back";
}

TEST_F(StageEditorUndoStackTest, PreviewStagesAndRunningGamesPushNothing) {
    struct Case {
        const char* what;
        bool preview;
        bool game_started;
    };
    const Case cases[] = {{"preview stage", true, false}, {"running game", false, true}};
    for (const Case& c : cases) {
        MakeStage();
        stage_.preview = c.preview;
        stage_.game_started = c.game_started;
        stack_.Push();
        EXPECT_EQ(stack_.GetCount(), 0) << c.what;
        stage_.preview = false;
        stage_.game_started = false;
        stage_.Free();
    }
}

TEST_F(StageEditorUndoStackTest, ASnapshotTheReadersRefuseLeavesTheStageAsItWas) {
    for (uint32_t form : {StageEditorUndoState::kFormBinary, StageEditorUndoState::kFormText}) {
        test_support::ClearMessages();
        stack_.Clear();
        stack_.form = form;
        MakeStage();
        AddMarker("a", 30, 30);
        stack_.Push();
        AddMarker("b", 90, 30);
        stack_.Push();
        // The older snapshot's bytes are damaged.
        dr_buffer_t* data = stack_.GetState(0)->data;
        ASSERT_NE(data, nullptr);
        memset(data->data, 'x', static_cast<size_t>(std::min<int32_t>(data->length, 64)));

        stack_.Pop();
        EXPECT_EQ(stack_.GetIndex(), 2) << form;
        EXPECT_EQ(MarkerIds(), (Ids{"a", "b"})) << form;
        EXPECT_EQ(stage_.width, 8) << "not the readers' empty stage";
        EXPECT_STREQ(stage_.filename.c_str(), kStageFile);
        const std::vector<std::string> popups = test_support::Texts(test_support::MessageKind::kPopup);
        EXPECT_NE(std::find(popups.begin(), popups.end(),
                            "The undo state could not be loaded. The stage was left as it was."),
                  popups.end())
            << form;
        stage_.Free();
    }
}

// ---- Multichunk stages. ----

class StageEditorUndoStackChunksTest : public StageEditorUndoStackTest {
protected:
    // A 2 x 1 stage under the index file, each chunk file holding one marker.
    void WriteTwoChunkStage() {
        MakeTwoChunkStage();
        for (int i = 0; i < 2; i++) {
            StageChunk* chunk = stage_.GetChunk(i);
            ASSERT_TRUE(chunk->AllocateCells());
            chunk->InitLoaded();
            stage_.loaded_chunks.Add(chunk);
            AddMarker(("file" + std::to_string(i)).c_str(), chunk->origin[0] + 30.0f, chunk->origin[1] + 30.0f, chunk);
        }
        ASSERT_TRUE(stage_.Save(kIndex, true));
        MakeTwoChunkStage();
    }
    void MakeTwoChunkStage() {
        stage_.Initialize(40, 20, true, 2);
        stage_.filename = kIndex;
        stage_.stage_editor_open = true;
    }
    void LoadAllChunks() {
        for (int i = 0; i < stage_.GetChunkCount(); i++) stage_.MarkChunkToBeLoaded(stage_.GetChunk(i), 1.0f);
        stage_.LoadQueuedChunksNow(100.0f);
    }
    StageObject* Marker(const char* id) { return stage_.GetStageObjectByTypeAndId(SO_TYPE_MARKER, id); }
};

TEST_F(StageEditorUndoStackChunksTest, UndoBringsAnEditedChunkBackAsItWasInThatState) {
    WriteTwoChunkStage();
    stack_.ServeChunkLoading(true);
    LoadAllChunks();
    ASSERT_EQ(MarkerIds(), (Ids{"file0", "file1"}));
    StageChunk* first = stage_.GetChunk(0);
    first->ClearDirty(CHUNK_DIRTY_OBJECTS);
    stage_.GetChunk(1)->ClearDirty(CHUNK_DIRTY_OBJECTS);
    stack_.Push();
    ASSERT_EQ(stack_.GetState(0)->chunks.Count(), 0);

    AddMarker("added", first->origin[0] + 90.0f, first->origin[1] + 30.0f, first);
    stack_.Push();
    ASSERT_EQ(stack_.GetState(1)->chunks.Count(), 1);
    EXPECT_EQ(stack_.GetState(1)->chunks[0]->chunk_index, 0u);

    // A later edit of the same chunk: the marker moves and another joins it.
    stage_.SetStageObjectPosition(Marker("added"), vec3_t{first->origin[0] + 200.0f, first->origin[1] + 30.0f, 0.0f});
    AddMarker("later", first->origin[0] + 150.0f, first->origin[1] + 30.0f, first);
    stack_.Push();
    ASSERT_EQ(stack_.GetCount(), 3);

    stack_.Pop();
    first = stage_.GetChunk(0);
    ASSERT_TRUE(first->IsLoaded());
    EXPECT_EQ(first->dirty & CHUNK_DIRTY_ALL, static_cast<uint32_t>(CHUNK_DIRTY_ALL)) << "marked to be rebuilt and saved";
    ASSERT_NE(Marker("added"), nullptr);
    EXPECT_EQ(Marker("added")->transform.stage_position[0], first->origin[0] + 90.0f) << "where it was in that state";
    EXPECT_EQ(Marker("later"), nullptr);
    EXPECT_NE(Marker("file0"), nullptr);

    // The first state kept no chunk: its chunks come from their files.
    stack_.Pop();
    LoadAllChunks();
    EXPECT_EQ(MarkerIds(), (Ids{"file0", "file1"}));
}

TEST_F(StageEditorUndoStackChunksTest, ChunkReadsOnAWorkerThreadMeetPushesAndFreesSafely) {
    WriteTwoChunkStage();
    stack_.ServeChunkLoading(true);
    LoadAllChunks();
    StageChunk* first = stage_.GetChunk(0);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, found{0};
    struct Reader {
        std::atomic<bool>* stop;
        std::atomic<int>* reads;
        std::atomic<int>* found;
    } reader{&stop, &reads, &found};
    const int thread = DR_Threading_CreateThread(
        "UndoChunkReader",
        [](void* data) {
            Reader* r = static_cast<Reader*>(data);
            while (!r->stop->load()) {
                dr_buffer_t* snapshot = GetStageChunkSnapshot(0);
                if (snapshot) {
                    // An owned copy: its bytes stay while the main thread frees states.
                    volatile uint8_t sum = 0;
                    for (int32_t i = 0; i < snapshot->length; i++) sum = static_cast<uint8_t>(sum + snapshot->data[i]);
                    (void)sum;
                    r->found->fetch_add(1);
                }
                DR_ReleaseBuffer(snapshot);
                r->reads->fetch_add(1);
            }
        },
        &reader, 0);
    ASSERT_NE(thread, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int round = 0; round < 40 && std::chrono::steady_clock::now() < until; round++) {
        AddMarker(("edit" + std::to_string(round)).c_str(), first->origin[0] + 40.0f + round, first->origin[1] + 40.0f,
                  first);
        stack_.Push();
        if (round % 10 == 4) stack_.Clear();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    while (reads.load() < 10 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    stop.store(true);
    for (int i = 0; i < 10000 && DRI_GetThreadCount() > 0; i++) DR_Threading_Sleep(1);
    EXPECT_EQ(DRI_GetThreadCount(), 0);
    EXPECT_GE(reads.load(), 10);
    EXPECT_GT(stack_.GetCount(), 0);
    dr_buffer_t* current = GetStageChunkSnapshot(0);
    EXPECT_NE(current, nullptr) << "the current state keeps the edited chunk";
    DR_ReleaseBuffer(current);
    stack_.ServeChunkLoading(false);
    EXPECT_EQ(GetStageChunkSnapshot(0), nullptr) << "no source, no snapshot";
}

}  // namespace stage_editor_undo_stack_test
