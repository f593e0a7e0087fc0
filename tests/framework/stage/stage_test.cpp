#include "framework/stage/stage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::MessageKind;

// Counts the stage hooks it is told about.
class CountingDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Counting"; }
    void OnEndGame(Stage*) override { end_games++; }
    int end_games = 0;
};

class StageTest : public ::testing::Test {
protected:
    void SetUp() override { engine_.RecordMessages(); }
    void TearDown() override { CobaltfernFramework::Instance().DeleteDelegates(); }

    StageObject* Create(Stage& stage, int32_t type, float x, float y) {
        StageObjectCreateInfo info;
        info.type = type;
        info.position[0] = x;
        info.position[1] = y;
        StageObject* object = stage.CreateStageObject(info);
        if (object) stage.FinishStageObjectCreation(object, true);
        return object;
    }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
};

TEST_F(StageTest, InitializeBuildsTheGridOfCellsAndChunks) {
    struct Case {
        int width, height;
        bool multichunk;
        int cells_x, cells_y, chunks_x, chunks_y, chunk_width, chunk_height;
    } cases[] = {
        {21, 5, true, 40, 20, 2, 1, 20, 20},
        {16, 10, false, 16, 10, 1, 1, 16, 10},
        {40, 41, true, 40, 60, 2, 3, 20, 20},
        {1, 1, false, 1, 1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        Stage stage;
        stage.Initialize(c.width, c.height, c.multichunk, 2);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(stage.width, c.cells_x);
        EXPECT_EQ(stage.height, c.cells_y);
        EXPECT_EQ(stage.width_units, c.cells_x * 60);
        EXPECT_EQ(stage.height_units, c.cells_y * 60);
        EXPECT_EQ(stage.chunks_x, c.chunks_x);
        EXPECT_EQ(stage.chunks_y, c.chunks_y);
        EXPECT_EQ(stage.chunk_width, c.chunk_width);
        EXPECT_EQ(stage.chunk_height, c.chunk_height);
        // World bounds follow the size asked for, before rounding.
        EXPECT_EQ(stage.world_bounds[3], c.width * 60.0f);
        EXPECT_EQ(stage.world_bounds[4], c.height * 60.0f);
        EXPECT_EQ(stage.world_bounds[2], -120.0f);
        StageChunk* last = stage.GetChunk(c.chunks_x * c.chunks_y - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->first_cell_x, (c.chunks_x - 1) * c.chunk_width);
        EXPECT_EQ(last->first_cell_y, (c.chunks_y - 1) * c.chunk_height);
        EXPECT_EQ(last->bounds_max[0], static_cast<float>(c.cells_x * 60));
        EXPECT_EQ(stage.GetChunk(c.chunks_x * c.chunks_y), nullptr);
        stage.Free();
    }
}

TEST_F(StageTest, AMultichunkStageStartsWithNoChunkLoaded) {
    Stage stage;
    stage.Initialize(21, 5, true, 2);
    EXPECT_EQ(stage.allocated_chunk_count.load(), 0);
    EXPECT_EQ(stage.loaded_chunks.Count(), 0);
    EXPECT_FALSE(stage.GetChunk(0)->IsLoaded());
    EXPECT_EQ(stage.GetCell(0, 0), nullptr);
    EXPECT_EQ(stage.GetChunk(1)->bounds_min[0], 1200.0f);
    EXPECT_EQ(stage.GetChunk(1)->center[0], 1800.0f);
}

TEST_F(StageTest, ASingleChunkStageHasEveryCellPresent) {
    Stage stage;
    stage.Initialize(16, 10, false, 2);
    EXPECT_EQ(stage.allocated_chunk_count.load(), 1);
    ASSERT_EQ(stage.loaded_chunks.Count(), 1);
    EXPECT_TRUE(stage.GetChunk(0)->IsLoaded());
    for (int y = 0; y < 10; y++) {
        for (int x = 0; x < 16; x++) {
            StageCell* cell = stage.GetCell(x, y);
            ASSERT_NE(cell, nullptr);
            EXPECT_TRUE(cell->present);
            EXPECT_EQ(cell->x, x);
            EXPECT_EQ(cell->y, y);
        }
    }
    EXPECT_EQ(stage.GetCell(16, 0), nullptr);
    EXPECT_EQ(stage.GetCell(0, -1), nullptr);
    stage.Free();
    EXPECT_EQ(stage.allocated_chunk_count.load(), 0);
    EXPECT_EQ(stage.GetChunk(0), nullptr);
}

TEST_F(StageTest, TheLogLineShowsThePreviousGrid) {
    Stage stage;
    stage.Initialize(16, 10, false, 2);
    stage.Initialize(21, 5, true, 2);
    std::vector<std::string> lines;
    for (const std::string& line : test_support::Texts(MessageKind::kDebugPrint)) {
        if (line.rfind("Stage::Initialize #", 0) == 0) lines.push_back(line.substr(line.find(": ")));
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], ": 0x0");
    EXPECT_EQ(lines[1], ": 16x10 multichunk");
}

TEST_F(StageTest, TheBaseCameraIsATemporaryGlobalCameraNeitherSavedNorDeletable) {
    Stage stage;
    stage.Initialize(16, 10, false, 2);
    SOCamera* camera = stage.base_camera;
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(stage.active_camera, camera);
    EXPECT_EQ(camera->type, SO_TYPE_CAMERA);
    EXPECT_STREQ(camera->GetId(), "BASE_CAMERA");
    EXPECT_EQ(camera->puid, 0x20000000u);
    EXPECT_EQ(stage.puid_manager.NewPUID(PUID_RANGE_TEMPORARY), 0x20000001u);
    EXPECT_FALSE(camera->IsSaved());
    EXPECT_FALSE(camera->IsDeletable());
    EXPECT_TRUE(camera->IsGlobal());
    EXPECT_EQ(camera->transform.stage_position[2], -1600.0f);
    EXPECT_EQ(camera->near_z, 100.0f);
    EXPECT_EQ(camera->far_z, 5000.0f);
    KeyValue* flag = camera->key_values.FindKeyValue("is_base_camera");
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(camera->key_values.GetKeyValueBoolean("is_base_camera", false));
    EXPECT_NE(flag->flags & KEY_VALUE_FLAG_NO_REPLICATION, 0u);
    EXPECT_EQ(stage.GetStageObjectByHandle(camera->GetHandle()), camera);

    // Deleting it is refused until the stage frees it.
    const uint32_t serial = camera->serial;
    stage.DeleteStageObject(camera);
    EXPECT_EQ(camera->serial, serial);
    stage.Free();
    EXPECT_EQ(camera->serial, 0u);
    EXPECT_EQ(stage.base_camera, nullptr);
    EXPECT_EQ(stage.active_camera, nullptr);
}

TEST_F(StageTest, FreeDeletesTheBaseCameraFirstThenEachTypeLastObjectFirst) {
    Stage stage;
    stage.Initialize(16, 10, false, 2);
    SOCamera* base = stage.base_camera;
    StageObject* light_a = Create(stage, SO_TYPE_LIGHT, 10, 10);
    StageObject* light_b = Create(stage, SO_TYPE_LIGHT, 20, 10);
    StageObject* marker = Create(stage, SO_TYPE_MARKER, 30, 10);
    StageObject* camera = Create(stage, SO_TYPE_CAMERA, 40, 10);
    ASSERT_TRUE(light_a && light_b && marker && camera);
    EXPECT_EQ(stage.GetStageObjectCount(SO_TYPE_LIGHT), 2);
    const so_handle marker_handle = marker->GetHandle();

    stage.Free();
    for (StageObject* object : {static_cast<StageObject*>(base), light_a, light_b, marker, camera}) {
        EXPECT_EQ(object->serial, 0u);
        EXPECT_EQ(object->handle_index, 0);
    }
    for (int type = 1; type <= 7; type++) EXPECT_EQ(stage.GetStageObjectCount(type), 0);
    EXPECT_EQ(stage.handle_table.Count(), 1);
    EXPECT_EQ(stage.GetStageObjectByHandle(marker_handle), nullptr);
    // The pools hand back last in, first out: the last freed comes out first.
    EXPECT_EQ(allocator_->Allocate(SO_TYPE_LIGHT), light_a);
    EXPECT_EQ(allocator_->Allocate(SO_TYPE_LIGHT), light_b);
    EXPECT_EQ(allocator_->Allocate(SO_TYPE_CAMERA), camera);
    EXPECT_EQ(allocator_->Allocate(SO_TYPE_CAMERA), base);
    // A second Free does nothing.
    test_support::ClearMessages();
    stage.Free();
    EXPECT_TRUE(test_support::Texts(MessageKind::kDebugPrint).empty());
}

TEST_F(StageTest, ResizeRefusesWhatItCannotDo) {
    struct Case {
        bool multichunk;
        int offset_x, width, height;
        std::string popup;  // empty: nothing reported and nothing changed
    } cases[] = {
        {true, 0, 30, 30, "1 Stage::Resize: Multichunk stages can't be resized after creation."},
        {false, 0, 0, 5, "1 Can't resize stage to dimensions 0 x 5."},
        {false, 0, 7, -1, "1 Can't resize stage to dimensions 7 x -1."},
        {false, 0, 16, 10, ""},
    };
    for (const Case& c : cases) {
        Stage stage;
        stage.Initialize(16, 10, c.multichunk, 2);
        const int width = stage.width;
        const int number = stage.stage_number;
        test_support::ClearMessages();
        stage.Resize(c.offset_x, 0, c.width, c.height);
        std::vector<std::string> expected;
        if (!c.popup.empty()) expected.push_back(c.popup);
        EXPECT_EQ(test_support::LeveledTexts(MessageKind::kPopup), expected);
        EXPECT_TRUE(test_support::Texts(MessageKind::kDebugPrint).empty());
        EXPECT_EQ(stage.width, width);
        EXPECT_EQ(stage.stage_number, number);
    }
}

TEST_F(StageTest, ResizeRebuildsTheGridKeepingTheStagesOwnValues) {
    Stage stage;
    stage.Initialize(16, 10, false, 2);
    stage.name = "Crypt";
    stage.music_track = "music/crypt.mp3";
    stage.SetAmbientLight(0.5f, 0.25f, 0.125f);
    stage.key_values.SetKeyValueInteger("depth", 3);
    stage.key_values.SetKeyValueInteger("runtime", 1)->flags |= KEY_VALUE_FLAG_NO_REPLICATION;
    StageFog fog;
    fog.enabled = true;
    fog.range_end = 900.0f;
    stage.SetFog(fog);

    stage.Resize(2, 1, 20, 12);
    EXPECT_EQ(stage.width, 20);
    EXPECT_EQ(stage.height, 12);
    EXPECT_NE(stage.GetCell(19, 11), nullptr);
    EXPECT_STREQ(stage.name.c_str(), "Crypt");
    EXPECT_STREQ(stage.music_track.c_str(), "music/crypt.mp3");
    EXPECT_EQ(stage.ambient_light[1], 0.25f);
    EXPECT_TRUE(stage.fog.enabled);
    EXPECT_EQ(stage.fog.range_end, 900.0f);
    EXPECT_EQ(stage.key_values.GetKeyValueInteger("depth", 0), 3);
    EXPECT_EQ(stage.key_values.FindKeyValue("runtime"), nullptr);
    EXPECT_NE(stage.base_camera, nullptr);
    EXPECT_NE(stage.GetChunk(0)->dirty, 0u);
}

TEST_F(StageTest, EndGameRunsOncePerInitialisation) {
    CountingDelegate* delegate = new CountingDelegate();
    CobaltfernFramework::Instance().AddDelegate(delegate);
    Stage stage;
    stage.Initialize(16, 10, false, 2);
    StageObject* marker = Create(stage, SO_TYPE_MARKER, 10, 10);
    ASSERT_NE(marker, nullptr);
    marker->SetFlag(SO_FLAG_GAME_STARTED, true);

    stage.EndGame();
    stage.EndGame();
    EXPECT_EQ(delegate->end_games, 1);
    EXPECT_FALSE(marker->HasFlag(SO_FLAG_GAME_STARTED));
    // Free ends no game a second time; a new initialisation ends its own once.
    stage.Free();
    EXPECT_EQ(delegate->end_games, 1);
    stage.Initialize(16, 10, false, 2);
    stage.Free();
    EXPECT_EQ(delegate->end_games, 2);
}

TEST_F(StageTest, TwoStagesShareTheirNamedLocksAndOneGoingLeavesThemToTheOther) {
    Stage kept;
    kept.Initialize(16, 10, false, 2);
    {
        Stage other;
        other.Initialize(8, 8, false, 2);
        EXPECT_EQ(other.delete_queue_lock, kept.delete_queue_lock);
        other.Free();
    }
    // The lock the other stage shared is still alive for this one (AddressSanitizer checks).
    StageObject* marker = Create(kept, SO_TYPE_MARKER, 10, 10);
    ASSERT_NE(marker, nullptr);
    kept.QueueStageObjectDelete(marker);
    kept.ProcessDeleteQueue();
    EXPECT_EQ(kept.delete_queue.Count(), 0);
    kept.Free();
}

TEST_F(StageTest, SetTimeScaleClampsToZeroToTen) {
    Stage stage;
    const float cases[][2] = {{-1.0f, 0.0f}, {0.5f, 0.5f}, {10.0f, 10.0f}, {11.0f, 10.0f}};
    for (const auto& c : cases) {
        stage.SetTimeScale(c[0]);
        EXPECT_EQ(stage.time_scale, c[1]) << c[0];
    }
}

// The mutexes each Initialize used to create and never destroy.
std::map<std::string, int>& Created() {
    static std::map<std::string, int> created;
    return created;
}
int& Destroyed() {
    static int destroyed = 0;
    return destroyed;
}
dr_mutex_t* (*real_create)(const char*) = nullptr;
void (*real_destroy)(dr_mutex_t*) = nullptr;
dr_mutex_t* CountingCreate(const char* name) {
    Created()[name ? name : ""]++;
    return real_create(name);
}
void CountingDestroy(dr_mutex_t* mutex) {
    Destroyed()++;
    real_destroy(mutex);
}

TEST_F(StageTest, TheStageLocksAreLookedUpOnceAndOutliveTheStage) {
    dr_threading_api_t* threading = engine_.Patch(&dr_api_t::threading);
    real_create = threading->DR_Threading_CreateMutex;
    real_destroy = threading->DR_Threading_DestroyMutex;
    threading->DR_Threading_CreateMutex = CountingCreate;
    threading->DR_Threading_DestroyMutex = CountingDestroy;
    {
        Stage stage;
        for (int i = 0; i < 3; i++) stage.Initialize(16, 10, false, 2);
        EXPECT_EQ(Created()["StageObjectDeleteQueue"], 1);
        EXPECT_EQ(Created()["StageTerrainChunkQueue"], 1);
        stage.Free();
        Destroyed() = 0;
    }
    // The named locks are shared with every other stage: none is destroyed with this one.
    EXPECT_EQ(Destroyed(), 0);
}

}  // namespace
