// Stage chunks: file paths, loading with and without the task queue, filing objects in
// batches, the scheduler's limit and release, terrain chunk edges, the ground quads and the
// merge batches; multichunk stages written through the stage's own save stream back in while
// a camera moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "engine/startup/services_table.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/script/squirrel_manager.h"
#include "engine/data/tags.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/forms/stage_definition.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/chunks/terrain_chunk.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace {

const char* const kIndex = "res://stages/level/index.xml";

class ChunkStreamingTest : public ::testing::Test {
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
        SetInteger(SETTING_stage_chunk_terrain_chunk_size, 10);
        SetInteger(SETTING_num_chunks_to_keep_in_memory_in_game, 48);
        SetBoolean(SETTING_threaded_stage_chunk_loading, true);
        Stage::SetActive(&stage_);
        FillStageDataExports(&DRI_DataExports);
    }
    void TearDown() override {
        stage_.Free();
        StageChunk::WaitForChunkTasks();
        fw().task_queue.Shutdown();
        ClearStageDataExports(&DRI_DataExports);
        Stage::SetActive(nullptr);
        for (EngineSetting setting : overridden_) fw().setting_handles[setting] = nullptr;
        fw().DeleteDelegates();
        for (int i = 0; i < fw().console.messages.Count(); i++) delete fw().console.messages[i];
        fw().console.messages.Clear();
        if (fw().console.lock) dr->threading->DR_Threading_DestroyMutex(fw().console.lock);
        fw().console.lock = nullptr;
        fw().console.enabled = false;
        SquirrelManager::Instance().Shutdown();
    }

    static CobaltfernFramework& fw() { return CobaltfernFramework::Instance(); }
    static std::map<std::string, std::string>& Files() { return test_support::MemoryFiles().files; }
    void SetBoolean(EngineSetting setting, bool on) {
        fw().setting_handles[setting] = settings_.SetKeyValueBoolean(std::to_string(setting).c_str(), on);
        overridden_.push_back(setting);
    }
    void SetInteger(EngineSetting setting, int32_t value) {
        fw().setting_handles[setting] = settings_.SetKeyValueInteger(std::to_string(setting).c_str(), value);
        overridden_.push_back(setting);
    }

    // A multichunk stage of cx x cy chunks named after the index file.
    void MakeStage(int cx, int cy) {
        stage_.Initialize(cx * 20, cy * 20, true, 2);
        stage_.filename = kIndex;
    }
    // Saves a cx x cy stage whose chunk (x, y) holds markers[y * cx + x] markers, each chunk
    // file written by the stage's save.
    void WriteStage(int cx, int cy, const std::vector<int>& markers) {
        MakeStage(cx, cy);
        for (int i = 0; i < cx * cy; i++) {
            StageChunk* chunk = stage_.GetChunk(i);
            ASSERT_TRUE(chunk->AllocateCells());
            chunk->InitLoaded();
            stage_.loaded_chunks.Add(chunk);
            for (int m = 0; m < markers[i]; m++) {
                StageObjectCreateInfo info;
                info.type = SO_TYPE_MARKER;
                info.position[0] = chunk->origin[0] + 30.0f + 10.0f * static_cast<float>(m);
                info.position[1] = chunk->origin[1] + 30.0f;
                StageObject* marker = stage_.CreateStageObject(info);
                ASSERT_NE(marker, nullptr);
                marker->SetId(("m" + std::to_string(i) + "_" + std::to_string(m)).c_str());
                stage_.FinishStageObjectCreation(marker, false);
                marker->SetSaved(true);
                marker->SetFlag(SO_FLAG_GLOBAL, false);
                marker->SetChunk(chunk->index);
            }
            chunk->MarkDirty(CHUNK_DIRTY_OBJECTS);
        }
        const bool saved = stage_.Save(kIndex, true);
        ASSERT_TRUE(saved);
        for (int y = 0; y < cy; y++) {
            for (int x = 0; x < cx; x++) {
                char name[64];
                snprintf(name, sizeof(name), "res://stages/level/chunk-%03d-%03d.stage", x, y);
                ASSERT_TRUE(Files().count(name)) << name;
            }
        }
        MakeStage(cx, cy);
    }
    // Pumps the task queue until the chunk leaves the given state (bounded).
    void PumpWhile(StageChunk* chunk, int32_t state) {
        for (int i = 0; i < 20000 && chunk->state == state; i++) {
            fw().task_queue.Update(0.0f);
            if (chunk->state == state) dr->threading->DR_Threading_Sleep(1);
        }
    }
    int CountMarkers() { return stage_.GetNumStageObjectsOfType(SO_TYPE_MARKER); }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    KeyValueStore settings_;
    std::vector<EngineSetting> overridden_;
    Stage stage_;
};

TEST_F(ChunkStreamingTest, ChunkPathsSitBesideTheIndexFile) {
    MakeStage(4, 13);
    EXPECT_STREQ(stage_.GetChunk(3, 12)->GetFilePath().c_str(), "res://stages/level/chunk-003-012.stage");
    EXPECT_STREQ(stage_.GetChunk(0, 1)->GetFilePath().c_str(), "res://stages/level/chunk-000-001.stage");
    stage_.Initialize(8, 8, false, 2);
    stage_.filename = "res://stages/one.stage";
    EXPECT_STREQ(stage_.GetChunk(0)->GetFilePath().c_str(), "res://stages/one.stage");
}

TEST_F(ChunkStreamingTest, MapImagesSitInTheTexturesFolderAndAreHeldWhileLoaded) {
    MakeStage(4, 13);
    EXPECT_STREQ(stage_.GetChunk(3, 12)->GetMapImagePath(false).c_str(),
                 "res://stages/level/textures/chunk-003-012.jpg");
    // The relative form drops the search path the path starts with; none gives an empty path.
    EXPECT_STREQ(stage_.GetChunk(3, 12)->GetMapImagePath(true).c_str(), "");
    dr->fs->DR_FileSystem_AddSearchPath("res://", false);
    EXPECT_STREQ(stage_.GetChunk(3, 12)->GetMapImagePath(true).c_str(), "stages/level/textures/chunk-003-012.jpg");
    dr->fs->DR_FileSystem_RemoveSearchPath("res://");
    stage_.Initialize(8, 8, false, 2);
    stage_.filename = "res://stages/one.stage";
    EXPECT_STREQ(stage_.GetChunk(0)->GetMapImagePath(false).c_str(), "res://stages/one.jpg");

    // Without an image file a loaded chunk holds the placeholder, forgotten when it unloads.
    SetBoolean(SETTING_load_stage_chunk_jpgs, true);
    WriteStage(2, 1, {1, 0});
    StageChunk* chunk = stage_.GetChunk(0);
    ASSERT_TRUE(chunk->AllocateCells());
    ASSERT_TRUE(chunk->Load());
    EXPECT_TRUE(chunk->map_image_requested);
    ASSERT_NE(chunk->map_image, nullptr);
    EXPECT_STREQ(chunk->map_image->name, "!NONE");
    chunk->Unload();
    EXPECT_FALSE(chunk->map_image_requested);
    EXPECT_EQ(chunk->map_image, nullptr);
}

TEST_F(ChunkStreamingTest, AMissingFileLoadsEmptyWhenStreamedAndStaysAllocatedWhenNot) {
    MakeStage(2, 1);
    StageChunk* chunk = stage_.GetChunk(0);
    stage_.loading_chunk = chunk;
    stage_.AdvanceChunkLoad();
    EXPECT_EQ(chunk->state, CHUNK_STATE_LOAD_QUEUED);
    PumpWhile(chunk, CHUNK_STATE_LOAD_QUEUED);
    EXPECT_EQ(chunk->state, CHUNK_STATE_LOADED);
    EXPECT_TRUE(chunk->IsLoaded());
    EXPECT_TRUE(chunk->cells_ready);
    EXPECT_EQ(stage_.loading_chunk, nullptr);
    EXPECT_EQ(stage_.loaded_chunks.Count(), 1);

    SetBoolean(SETTING_threaded_stage_chunk_loading, false);
    StageChunk* other = stage_.GetChunk(1);
    stage_.loading_chunk = other;
    stage_.AdvanceChunkLoad();
    EXPECT_EQ(other->state, CHUNK_STATE_ALLOCATED);
    stage_.AdvanceChunkLoad();
    EXPECT_EQ(other->state, CHUNK_STATE_ALLOCATED);
    EXPECT_TRUE(other->loaded);
    EXPECT_FALSE(other->IsLoaded());
    EXPECT_EQ(stage_.loading_chunk, nullptr);
    EXPECT_TRUE(test_support::Texts(test_support::MessageKind::kPopup).empty());
}

TEST_F(ChunkStreamingTest, StreamedObjectsAreFiledInBatchesAndShownInStepThree) {
    WriteStage(2, 1, {25, 0});
    StageChunk* chunk = stage_.GetChunk(0);
    stage_.loading_chunk = chunk;
    stage_.AdvanceChunkLoad();
    PumpWhile(chunk, CHUNK_STATE_LOAD_QUEUED);
    ASSERT_EQ(chunk->state, CHUNK_STATE_LOAD_WORKED);
    EXPECT_EQ(CountMarkers(), 0);
    stage_.AdvanceChunkLoad();
    EXPECT_EQ(chunk->state, CHUNK_STATE_LOAD_WAIT);
    stage_.AdvanceChunkLoad();
    EXPECT_EQ(chunk->state, CHUNK_STATE_LOAD_FILING);
    const int expected_filed[] = {13, 25, 25};
    const int32_t expected_state[] = {CHUNK_STATE_LOAD_FILING, CHUNK_STATE_LOAD_FILING, CHUNK_STATE_LOAD_ACTIVATE};
    for (int run = 0; run < 3; run++) {
        stage_.AdvanceChunkLoad();
        EXPECT_EQ(chunk->pending_filed, expected_filed[run]) << run;
        EXPECT_EQ(chunk->state, expected_state[run]) << run;
        EXPECT_FALSE(chunk->loaded) << run;
        EXPECT_EQ(CountMarkers(), 0) << "filed objects stay hidden";
        for (int i = 0; i < chunk->pending_filed; i++) {
            EXPECT_EQ(chunk->pending_definition->GetCreatedObjects()[i]->spatial_link, nullptr);
        }
    }
    stage_.AdvanceChunkLoad();
    EXPECT_TRUE(chunk->IsLoaded());
    EXPECT_EQ(CountMarkers(), 25);
    EXPECT_EQ(chunk->objects[SO_TYPE_MARKER].Count(), 25);
    StageObject* marker = stage_.GetStageObjectByTypeAndId(SO_TYPE_MARKER, "m0_24");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->chunk_index, 0);
    EXPECT_TRUE(marker->HasFlag(SO_FLAG_ACTIVE));
    EXPECT_NE(marker->spatial_link, nullptr) << "shown objects are back in the spatial database";
    EXPECT_EQ(stage_.loaded_chunks.Count(), 1);
    EXPECT_EQ(stage_.loading_chunk, nullptr);

    // Released: the objects go, the chunk is freed by the task.
    chunk->QueueRelease();
    EXPECT_EQ(chunk->state, CHUNK_STATE_RELEASE_QUEUED);
    EXPECT_EQ(CountMarkers(), 0);
    PumpWhile(chunk, CHUNK_STATE_RELEASE_QUEUED);
    EXPECT_EQ(chunk->state, CHUNK_STATE_FREED);
    EXPECT_EQ(chunk->cells, nullptr);
    EXPECT_EQ(stage_.allocated_chunk_count.load(), 0);
}

// An actor walks in and out of a chunk while the worker thread reads the chunk's file. The
// main thread files it at once and the worker leaves it alone; the chunk's own objects join
// the lists in step three, and every list holds each object once, at the place it records.
TEST_F(ChunkStreamingTest, AnActorWalkingIntoAChunkTheWorkerThreadLoadsIsFiledOnce) {
    WriteStage(2, 1, {25, 0});
    StageChunk* chunk = stage_.GetChunk(0);
    StageChunk* home = stage_.GetChunk(1);
    ASSERT_TRUE(home->AllocateCells());
    home->InitLoaded();
    stage_.loaded_chunks.Add(home);
    StageObjectCreateInfo info;
    info.type = SO_TYPE_ACTOR;
    info.position[0] = home->origin[0] + 30.0f;
    info.position[1] = home->origin[1] + 30.0f;
    StageObject* walker = stage_.CreateStageObject(info);
    ASSERT_NE(walker, nullptr);
    stage_.puid_manager.SetPersistentUniqueId(walker, kChunkPUIDRange * 1 + 1);  // none of the file's
    stage_.FinishStageObjectCreation(walker, false);
    walker->SetFlag(SO_FLAG_GLOBAL, false);
    walker->SetChunk(home->index);
    const vec3_t inside{chunk->origin[0] + 1170.0f, chunk->origin[1] + 30.0f, 0.0f};
    const vec3_t outside{home->origin[0] + 30.0f, home->origin[1] + 30.0f, 0.0f};

    // The worker's read of the chunk file waits until the actor has crossed a few times.
    static std::atomic<int> crossings{0};
    crossings = 0;
    test_support::MemoryFiles().on_open = [](const std::string& path, std::unique_lock<std::mutex>& lock) {
        if (path.find("chunk-000-000") == std::string::npos) return;
        lock.unlock();
        while (crossings.load() < 10) DR_Threading_Yield();
        lock.lock();
    };
    stage_.loading_chunk = chunk;
    stage_.AdvanceChunkLoad();
    ASSERT_EQ(chunk->state, CHUNK_STATE_LOAD_QUEUED);
    fw().task_queue.Update(0.0f);  // the worker starts
    for (int i = 0; i < 2000000 && chunk->state == CHUNK_STATE_LOAD_QUEUED; i++) {
        stage_.SetStageObjectPosition(walker, crossings % 2 ? outside : inside);
        crossings++;
        if (fw().task_queue.done.load()) fw().task_queue.Update(0.0f);
    }
    test_support::MemoryFiles().on_open = nullptr;
    ASSERT_EQ(chunk->state, CHUNK_STATE_LOAD_WORKED);
    stage_.SetStageObjectPosition(walker, inside);
    for (int i = 0; i < 10 && !chunk->IsLoaded(); i++) stage_.AdvanceChunkLoad();
    ASSERT_TRUE(chunk->IsLoaded());

    EXPECT_EQ(walker->chunk_index, chunk->index);
    EXPECT_EQ(CountMarkers(), 25);
    struct Row {
        StageChunk* chunk;
        int type;
        int count;
    };
    for (const Row& row : {Row{chunk, SO_TYPE_ACTOR, 1}, Row{chunk, SO_TYPE_MARKER, 25}, Row{home, SO_TYPE_ACTOR, 0}}) {
        const Array<StageObject*>& listed = row.chunk->objects[row.type];
        EXPECT_EQ(listed.Count(), row.count) << row.chunk->index << " " << row.type;
        for (int i = 0; i < listed.Count(); i++) {
            EXPECT_EQ(listed[i]->chunk_list_index, i);
            EXPECT_EQ(listed[i]->chunk_index, row.chunk->index);
            for (int k = 0; k < i; k++) EXPECT_NE(listed[k], listed[i]);
        }
    }
    EXPECT_EQ(chunk->objects[SO_TYPE_ACTOR][0], walker);
}

TEST_F(ChunkStreamingTest, WaitingForAStreamedLoadPumpsTheTaskQueue) {
    WriteStage(2, 1, {3, 2});
    StageChunk* chunk = stage_.GetChunk(1);
    stage_.MarkChunkToBeLoaded(stage_.GetChunk(0), 0.0f);
    stage_.loading_chunk = chunk;
    stage_.AdvanceChunkLoad();
    ASSERT_EQ(chunk->state, CHUNK_STATE_LOAD_QUEUED);
    stage_.LoadQueuedChunksNow(100.0f);
    EXPECT_TRUE(chunk->IsLoaded());
    EXPECT_TRUE(stage_.GetChunk(0)->IsLoaded());
    EXPECT_EQ(stage_.chunk_load_queue.Count(), 0);
    EXPECT_EQ(stage_.loaded_chunks.Count(), 2);
    EXPECT_EQ(CountMarkers(), 5);
}

TEST_F(ChunkStreamingTest, TheQueueIsCutToTheLimitAndTheNearestStartsLoading) {
    SetInteger(SETTING_num_chunks_to_keep_in_memory_in_game, 9);
    MakeStage(4, 3);
    for (int i = 11; i >= 0; i--) stage_.MarkChunkToBeLoaded(stage_.GetChunk(i), static_cast<float>(i));
    fw().heavy_frame_budget = 0.0f;
    stage_.UpdateChunkStreaming(nullptr);
    ASSERT_EQ(stage_.loading_chunk, stage_.GetChunk(0));
    std::vector<int> queued;
    for (StageChunk* chunk : stage_.chunk_load_queue) queued.push_back(chunk->index);
    std::sort(queued.begin(), queued.end());
    EXPECT_EQ(queued, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(ChunkStreamingTest, ALoadedChunkUnrequestedForThreeFramesIsReleased) {
    SetInteger(SETTING_num_chunks_to_keep_in_memory_in_game, 4);
    WriteStage(3, 1, {0, 0, 0});
    stage_.draw_counter = 10;
    for (int i = 0; i < 3; i++) stage_.MarkChunkToBeLoaded(stage_.GetChunk(i), 0.0f);
    stage_.LoadQueuedChunksNow(100.0f);
    ASSERT_EQ(stage_.loaded_chunks.Count(), 3);
    for (int i = 0; i < 3; i++) EXPECT_EQ(stage_.GetChunk(i)->keep_frame, 9u) << i;
    StageChunk* kept = stage_.GetChunk(0);
    for (int frame = 11; frame <= 12; frame++) {
        stage_.draw_counter = frame;
        stage_.update_time += 20;
        stage_.MarkChunkToBeLoaded(kept, 1.0f);
        stage_.UpdateChunkStreaming(nullptr);
        EXPECT_EQ(stage_.loaded_chunks.Count(), frame == 11 ? 3 : 2) << frame;
    }
    // Of the two unrequested chunks the first in the loaded list goes (the queue was loaded
    // from its end).
    EXPECT_EQ(stage_.GetChunk(2)->state, CHUNK_STATE_RELEASE_QUEUED);
    EXPECT_TRUE(kept->IsLoaded());
    EXPECT_TRUE(stage_.GetChunk(1)->IsLoaded());
    PumpWhile(stage_.GetChunk(2), CHUNK_STATE_RELEASE_QUEUED);
    EXPECT_EQ(stage_.GetChunk(2)->state, CHUNK_STATE_FREED);
    EXPECT_EQ(stage_.GetChunk(2)->cells, nullptr);

    // A modified chunk is not released this way.
    stage_.GetChunk(1)->MarkDirty(CHUNK_DIRTY_OBJECTS);
    stage_.draw_counter = 40;
    stage_.MarkChunkToBeLoaded(kept, 1.0f);
    stage_.UpdateChunkStreaming(nullptr);
    EXPECT_TRUE(stage_.GetChunk(1)->IsLoaded());

    // Freeing down to a limit keeps the most recently kept chunks; with nothing loaded it does
    // nothing.
    stage_.FreeChunksBeyondLimit(0);
    EXPECT_EQ(stage_.loaded_chunks.Count(), 0);
    stage_.FreeChunksBeyondLimit(16);
    EXPECT_EQ(stage_.loaded_chunks.Count(), 0);
}

// With the game's terrain chunk size of 6, a 20-cell chunk holds 3 x 3 terrain chunks; the
// edges are the first and last column and row.
TEST_F(ChunkStreamingTest, TerrainChunkEdgesFollowTheTerrainGrid) {
    SetInteger(SETTING_stage_chunk_terrain_chunk_size, 6);
    SetBoolean(SETTING_threaded_stage_chunk_loading, false);
    WriteStage(2, 1, {0, 1});
    StageChunk* left = stage_.GetChunk(0);
    ASSERT_TRUE(left->AllocateCells());
    ASSERT_EQ(left->terrain_columns, 3);
    ASSERT_EQ(left->terrain_rows, 3);
    EXPECT_EQ(left->terrain_chunks[2].cells_wide, 8);
    EXPECT_EQ(left->terrain_chunks[2].first_cell_x, 12);
    // The right neighbour has no cells yet: only the column touching it waits.
    std::vector<bool> ready;
    for (int i = 0; i < 9; i++) ready.push_back(left->terrain_chunks[i].IsReadyToBuild());
    EXPECT_EQ(ready, (std::vector<bool>{true, true, false, true, true, false, true, true, false}));

    stage_.MarkChunkToBeLoaded(left, 0.0f);
    stage_.LoadQueuedChunksNow(100.0f);
    ASSERT_TRUE(left->IsLoaded());
    stage_.ProcessTerrainChunkUpdateQueue(true);
    for (int i = 0; i < 9; i++) left->terrain_chunks[i].update_count = 0;
    stage_.MarkChunkToBeLoaded(stage_.GetChunk(1), 0.0f);
    stage_.LoadQueuedChunksNow(100.0f);
    ASSERT_TRUE(stage_.GetChunk(1)->IsLoaded());
    for (int i = 0; i < 9; i++) EXPECT_EQ(left->terrain_chunks[i].IsReadyToBuild(), true) << i;
    stage_.ProcessTerrainChunkUpdateQueue(true);
    std::vector<int> rebuilt;
    for (int i = 0; i < 9; i++) rebuilt.push_back(left->terrain_chunks[i].update_count);
    EXPECT_EQ(rebuilt, (std::vector<int>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
}

TEST_F(ChunkStreamingTest, ATerrainChunkOfAnUnloadedChunkStaysQueued) {
    MakeStage(2, 1);
    StageChunk* chunk = stage_.GetChunk(0);
    ASSERT_TRUE(chunk->AllocateCells());
    stage_.QueueTerrainChunkUpdate(&chunk->terrain_chunks[0]);
    stage_.QueueTerrainChunkUpdate(&chunk->terrain_chunks[0]);
    stage_.ProcessTerrainChunkUpdateQueue(true);
    EXPECT_EQ(stage_.terrain_update_queue.Count(), 1);
    chunk->Free();
    EXPECT_EQ(stage_.terrain_update_queue.Count(), 0);
}

TEST_F(ChunkStreamingTest, TheTerrainChunkHoldingACellIsTheOneWhoseRectangleHoldsIt) {
    struct Case {
        int width, height;
        bool multichunk;
        int terrain_size;
    } cases[] = {
        {23, 17, false, 5},  // the last column and row take the remainder
        {23, 17, false, 1},
        {23, 17, false, 30},  // one terrain chunk
        {12, 12, false, 4},
        {40, 20, true, 3},   // the second chunk starts at cell 20
    };
    for (const Case& c : cases) {
        SetInteger(SETTING_stage_chunk_terrain_chunk_size, c.terrain_size);
        stage_.Initialize(c.width, c.height, c.multichunk, 2);
        for (int index = 0; index < stage_.GetChunkCount(); index++) {
            StageChunk* chunk = stage_.GetChunk(index);
            if (!chunk->terrain_chunks) {
                ASSERT_TRUE(chunk->AllocateCells());
            }
            for (int y = chunk->first_cell_y - 1; y <= chunk->first_cell_y + chunk->height; y++) {
                for (int x = chunk->first_cell_x - 1; x <= chunk->first_cell_x + chunk->width; x++) {
                    TerrainChunk* holder = nullptr;
                    for (int t = 0; t < chunk->terrain_chunk_count; t++) {
                        if (chunk->terrain_chunks[t].HoldsCell(x, y)) holder = &chunk->terrain_chunks[t];
                    }
                    ASSERT_EQ(chunk->GetTerrainChunkHoldingCell(x, y), holder)
                        << c.width << "x" << c.height << " size " << c.terrain_size << " chunk " << index << " cell "
                        << x << "," << y;
                }
            }
        }
        stage_.Free();
    }
}

TEST_F(ChunkStreamingTest, ATerrainChunkTakenOffTheQueueCanBeQueuedAgain) {
    stage_.Initialize(20, 20, false, 2);
    StageChunk* chunk = stage_.GetChunk(0);
    ASSERT_GE(chunk->terrain_chunk_count, 2);
    TerrainChunk* first = &chunk->terrain_chunks[0];
    TerrainChunk* second = &chunk->terrain_chunks[1];
    stage_.ProcessTerrainChunkUpdateQueue(true);
    ASSERT_EQ(stage_.terrain_update_queue.Count(), 0);
    // Updated, removed and freed entries leave the queue and may join it again, once each.
    stage_.QueueTerrainChunkUpdate(first);
    stage_.QueueTerrainChunkUpdate(second);
    stage_.QueueTerrainChunkUpdate(first);
    EXPECT_EQ(stage_.terrain_update_queue.Count(), 2);
    stage_.RemoveTerrainChunkUpdate(first);
    stage_.RemoveTerrainChunkUpdate(first);
    EXPECT_EQ(stage_.terrain_update_queue.Count(), 1);
    stage_.QueueTerrainChunkUpdate(first);
    EXPECT_EQ(stage_.terrain_update_queue.Count(), 2);
    stage_.ProcessTerrainChunkUpdateQueue(true);
    EXPECT_EQ(stage_.terrain_update_queue.Count(), 0);
    stage_.QueueTerrainChunkUpdate(second);
    stage_.QueueTerrainChunkUpdate(second);
    EXPECT_EQ(stage_.terrain_update_queue.Count(), 1);
    stage_.Initialize(20, 20, false, 2);
    chunk = stage_.GetChunk(0);
    stage_.ProcessTerrainChunkUpdateQueue(true);
    stage_.QueueTerrainChunkUpdate(&chunk->terrain_chunks[1]);
    EXPECT_EQ(stage_.terrain_update_queue.Count(), 1);
}

TEST_F(ChunkStreamingTest, AChunkCountsTheGroundModelsOfItsTerrainChunks) {
    dr_bitmap_t diffuse = {};
    GroundTileType tile;
    tile.diffuse = &diffuse;
    tile.span_x = tile.span_y = 1;
    const float white[4] = {1, 1, 1, 1};
    stage_.Initialize(20, 20, false, 2);
    // Only the lower half is painted: the two upper terrain chunks render nothing.
    for (int y = 0; y < 10; y++) {
        for (int x = 0; x < 20; x++) {
            stage_.SetGroundTile(x, y, &tile, 0.0f, 1.0f, white);
            stage_.GetCell(x, y)->UpdateFlags();
        }
    }
    StageChunk* chunk = stage_.GetChunk(0);
    ASSERT_EQ(chunk->terrain_chunk_count, 4);
    auto held = [&]() {
        int count = 0;
        for (int t = 0; t < chunk->terrain_chunk_count; t++) count += chunk->terrain_chunks[t].HasGroundModel() ? 1 : 0;
        return count;
    };
    EXPECT_EQ(chunk->ground_model_count.load(), held());
    chunk->RebuildTerrain();
    EXPECT_EQ(held(), 2);
    EXPECT_EQ(chunk->ground_model_count.load(), 2);
    // A rebuild replaces the models, a release drops one, the terrain chunks' end drops all.
    chunk->RebuildTerrain();
    EXPECT_EQ(chunk->ground_model_count.load(), 2);
    chunk->terrain_chunks[0].ReleaseModels();
    EXPECT_EQ(chunk->ground_model_count.load(), 1);
    chunk->DestroyTerrainChunks();
    EXPECT_EQ(chunk->ground_model_count.load(), 0);
    stage_.Free();
}

TEST_F(ChunkStreamingTest, AMultichunkStageStreamsWhileTheCameraMoves) {
    for (const std::pair<int, int>& size : {std::pair<int, int>{2, 1}, std::pair<int, int>{3, 3}}) {
        const int cx = size.first, cy = size.second;
        std::vector<int> markers;
        for (int i = 0; i < cx * cy; i++) markers.push_back(i % 3 + 1);
        WriteStage(cx, cy, markers);
        SetInteger(SETTING_num_chunks_to_keep_in_memory_in_game, 6);
        SOCamera* camera = stage_.base_camera;
        ASSERT_NE(camera, nullptr);
        camera->SetPerspective(100.0f, 5000.0f, 0.5f, 1.0f);
        // The camera flies from the first chunk to the last, looking straight down.
        const float end_x = (cx - 0.5f) * 1200.0f, end_y = (cy - 0.5f) * 1200.0f;
        const int frames = 400;
        std::vector<bool> was_loaded(static_cast<size_t>(cx * cy), false);
        bool released = false;
        for (int frame = 0; frame <= frames; frame++) {
            const float t = static_cast<float>(frame) / frames;
            const float x = 600.0f + (end_x - 600.0f) * t, y = 600.0f + (end_y - 600.0f) * t;
            const vec3_t eye{x, y - 600.0f, -1600.0f};
            stage_.SetStageObjectPosition(camera, eye);
            camera->LookAt(eye, vec3_t{x, y, 0.0f}, vec3_t{0.0f, 0.0f, -1.0f});
            camera->UpdateView();
            stage_.draw_counter++;
            stage_.update_time += 16;
            fw().heavy_frame_budget = 0.0f;
            stage_.UpdateChunkStreaming(camera);
            // Each frame lets the chunk task it started finish, so that the walk does not
            // depend on how fast the worker runs.
            fw().task_queue.Update(0.016f);
            StageChunk::WaitForChunkTasks();
            EXPECT_LE(stage_.loaded_chunks.Count(), 6);
            for (int i = 0; i < cx * cy; i++) {
                if (stage_.GetChunk(i)->IsLoaded()) was_loaded[static_cast<size_t>(i)] = true;
                if (was_loaded[static_cast<size_t>(i)] && stage_.GetChunk(i)->state == CHUNK_STATE_FREED) released = true;
            }
        }
        for (int i = 0; i < 200 && !stage_.GetChunk(cx - 1, cy - 1)->IsLoaded(); i++) {
            stage_.draw_counter++;
            fw().heavy_frame_budget = 0.0f;
            stage_.UpdateChunkStreaming(camera);
            fw().task_queue.Update(0.016f);
            dr->threading->DR_Threading_Sleep(1);
        }
        StageChunk* last = stage_.GetChunk(cx - 1, cy - 1);
        ASSERT_TRUE(last->IsLoaded()) << cx << "x" << cy;
        const int i = last->index;
        EXPECT_EQ(last->objects[SO_TYPE_MARKER].Count(), markers[i]);
        const std::string id = "m" + std::to_string(i) + "_0";
        EXPECT_NE(stage_.GetStageObjectByTypeAndId(SO_TYPE_MARKER, id.c_str()), nullptr) << id;
        // Past the limit, chunks were released on the way and loaded again.
        if (cx * cy > 6) {
            EXPECT_TRUE(released);
        }
        stage_.Free();
        StageChunk::WaitForChunkTasks();
    }
}

// Starting the game loads the chunks the camera sees before the first step, and only those.
TEST_F(ChunkStreamingTest, StartingTheGameLoadsTheChunksTheCameraSees) {
    WriteStage(4, 4, std::vector<int>(16, 1));
    SOCamera* camera = stage_.base_camera;
    ASSERT_NE(camera, nullptr);
    stage_.SetActiveCamera(camera);
    camera->SetPerspective(100.0f, 5000.0f, 0.3f, 1.0f);
    const vec3_t eye{4200.0f, 4100.0f, -1000.0f};
    stage_.SetStageObjectPosition(camera, eye);
    camera->LookAt(eye, vec3_t{4200.0f, 4200.0f, 0.0f}, vec3_t{0.0f, 0.0f, -1.0f});
    camera->UpdateView();
    stage_.StartGame();
    struct Case {
        int x, y;
        bool loaded;
    } cases[] = {{3, 3, true}, {2, 3, true}, {0, 0, false}, {0, 3, false}};
    for (const Case& c : cases) {
        StageChunk* chunk = stage_.GetChunk(c.x, c.y);
        EXPECT_EQ(c.loaded, chunk->IsLoaded()) << c.x << "," << c.y;
        if (c.loaded) {
            EXPECT_EQ(1, chunk->objects[SO_TYPE_MARKER].Count()) << c.x << "," << c.y;
        }
    }
}

// Streamed chunks join the roadmaps from the loader thread and leave them when released: a
// loaded chunk has its section, a freed one has none.
TEST_F(ChunkStreamingTest, RoadmapsFollowStreamedChunks) {
    WriteStage(3, 3, std::vector<int>(9, 1));
    SetInteger(SETTING_num_chunks_to_keep_in_memory_in_game, 6);
    stage_.roadmaps->CreateDefaultRoadmap(&stage_);
    Roadmap* roadmap = stage_.roadmaps->FindRoadmap(kDefaultRoadmapName);
    ASSERT_NE(roadmap, nullptr);
    SOCamera* camera = stage_.base_camera;
    camera->SetPerspective(100.0f, 5000.0f, 0.5f, 1.0f);
    bool released = false;
    for (int frame = 0; frame <= 200; frame++) {
        const float t = static_cast<float>(frame) / 200.0f;
        const float x = 600.0f + 2400.0f * t, y = 600.0f + 2400.0f * t;
        const vec3_t eye{x, y - 600.0f, -1600.0f};
        stage_.SetStageObjectPosition(camera, eye);
        camera->LookAt(eye, vec3_t{x, y, 0.0f}, vec3_t{0.0f, 0.0f, -1.0f});
        camera->UpdateView();
        stage_.draw_counter++;
        stage_.update_time += 16;
        fw().heavy_frame_budget = 0.0f;
        stage_.UpdateChunkStreaming(camera);
        // The roadmaps update while the loader thread works.
        stage_.roadmaps->Update();
        fw().task_queue.Update(0.016f);
        StageChunk::WaitForChunkTasks();
        for (int i = 0; i < 9; i++) released = released || stage_.GetChunk(i)->state == CHUNK_STATE_FREED;
    }
    for (int i = 0; i < 20; i++) stage_.roadmaps->Update();
    EXPECT_TRUE(released);
    for (int i = 0; i < 9; i++) {
        StageChunk* chunk = stage_.GetChunk(i);
        if (chunk->IsLoaded()) {
            EXPECT_NE(roadmap->GetSection(chunk->grid_x, chunk->grid_y), nullptr) << i;
        }
        if (chunk->state == CHUNK_STATE_FREED) {
            EXPECT_EQ(roadmap->GetSection(chunk->grid_x, chunk->grid_y), nullptr) << i;
        }
    }
    stage_.Free();
    StageChunk::WaitForChunkTasks();
}

// The next stage's load frees the current stage from inside its own task: chunk tasks still
// waiting behind it are dropped instead of waited for.
class FreeStageTask : public CobaltfernTask {
public:
    explicit FreeStageTask(Stage* target) : CobaltfernTask("FreeStage"), stage(target) {}
    void Prepare() override {
        stage->Free();
        freed = true;
    }
    void Run() override {}
    Stage* stage;
    static bool freed;
};
bool FreeStageTask::freed = false;

TEST_F(ChunkStreamingTest, FreeingAStageFromInsideATaskDropsWaitingChunkTasks) {
    MakeStage(2, 1);
    FreeStageTask::freed = false;
    fw().task_queue.AddTask(new FreeStageTask(&stage_));
    stage_.GetChunk(0)->QueueLoad();
    stage_.GetChunk(1)->QueueLoad();
    EXPECT_EQ(fw().task_queue.GetQueuedTaskCount(), 3);
    fw().task_queue.Update(0.0f);
    EXPECT_TRUE(FreeStageTask::freed);
    EXPECT_EQ(fw().task_queue.GetQueuedTaskCount(), 0);
    EXPECT_EQ(StageChunk::GetChunkTasksInFlight(), 0);
}

// ---- Geometry. ----

TEST(TerrainGroundQuad, MirrorsOnlyWhenTheRidgeCrossesTheDiagonal) {
    struct Case {
        float z[4];
        bool mirrored;
    };
    const Case cases[] = {{{1, 0, 0, 1}, false}, {{2, 2, 0, 2}, true}, {{0, 0, 0, 0}, false}, {{2, 0, 2, 2}, true}};
    for (const Case& c : cases) {
        StageCellVertex v[4];
        for (int i = 0; i < 4; i++) {
            v[i].x = static_cast<float>((i % 2) * 60);
            v[i].y = static_cast<float>((i / 2) * 60);
            v[i].z = c.z[i];
            v[i].colour = 0xFF000000u + static_cast<uint32_t>(i);
        }
        const StageCellVertex* corners[4] = {&v[0], &v[1], &v[2], &v[3]};
        TerrainGroundSurface surface;
        AppendTerrainQuad(&surface, corners, 0.5f, 2, 1);
        ASSERT_EQ(surface.vertices.Count(), 4);
        ASSERT_EQ(surface.indices.Count(), 6);
        const int order_plain[4] = {0, 1, 2, 3}, order_mirrored[4] = {1, 0, 3, 2};
        const int* order = c.mirrored ? order_mirrored : order_plain;
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(surface.vertices[i].colour, v[order[i]].colour) << c.z[0] << c.z[1] << c.z[2] << c.z[3];
            EXPECT_FLOAT_EQ(surface.vertices[i].position[2], v[order[i]].z + 0.5f);
            EXPECT_FLOAT_EQ(surface.vertices[i].uv[0], v[order[i]].x / 60.0f / 2.0f);
        }
        const uint16_t pattern[6] = {0, 1, 2, 1, 3, 2};
        for (int i = 0; i < 6; i++) EXPECT_EQ(surface.indices[i], pattern[i]);
    }
}

TEST(TerrainMeshBatches, SplitPastTheSixteenBitVertexLimitAndByMaterial) {
    int material_a = 0, material_b = 0;
    Array<TerrainMeshRef> meshes;
    for (int i = 0; i < 13; i++) meshes.Add(TerrainMeshRef{&material_a, 5000});  // 65000 vertices
    meshes.Add(TerrainMeshRef{&material_b, 10});
    meshes.Add(TerrainMeshRef{&material_a, 533});  // exactly 65533
    meshes.Add(TerrainMeshRef{&material_a, 1});    // one too many
    const Array<TerrainMeshBatch> batches = BatchTerrainMeshes(meshes);
    ASSERT_EQ(batches.Count(), 3);
    EXPECT_EQ(batches[0].vertex_count, 65533);
    EXPECT_EQ(batches[0].members.Count(), 14);
    EXPECT_EQ(batches[1].material, &material_b);
    EXPECT_EQ(batches[2].vertex_count, 1);
    EXPECT_EQ(batches[2].members[0], 15);
}

}  // namespace

namespace {

using TerrainModelTest = ChunkStreamingTest;

// A one-chunk 4 x 4 stage (one terrain chunk) painted row by row with the given tile types.
TEST_F(TerrainModelTest, TheGroundModelHasOneTwoSidedSurfacePerRenderedTileType) {
    dr_bitmap_t diffuse_a = {}, diffuse_b = {};
    GroundTileType a, b, skipped;
    a.diffuse = &diffuse_a;
    b.diffuse = &diffuse_b;
    skipped.diffuse = &diffuse_a;
    skipped.skip_rendering = true;
    for (GroundTileType* type : {&a, &b, &skipped}) type->span_x = type->span_y = 1;
    const struct {
        GroundTileType* rows[4];
        const char* tags;  // the stage's "ground_material_tags", or null
        int surfaces;
        int vertices[2];
    } cases[] = {
        {{&a, &a, &b, &skipped}, nullptr, 2, {8 * 4, 4 * 4}},
        {{&b, &skipped, &a, &b}, "GROUND_TEST", 2, {8 * 4, 4 * 4}},
        {{&skipped, &skipped, &skipped, &skipped}, nullptr, 0, {0, 0}},
    };
    const float white[4] = {1, 1, 1, 1};
    for (const auto& c : cases) {
        stage_.Initialize(4, 4, false, 2);
        if (c.tags) stage_.key_values.SetKeyValueString("ground_material_tags", c.tags);
        for (int y = 0; y < 4; y++) {
            for (int x = 0; x < 4; x++) {
                stage_.SetGroundTile(x, y, c.rows[y], 0.0f, 1.0f, white);
                stage_.GetCell(x, y)->UpdateFlags();  // flat, of one colour: one quad a cell
            }
        }
        StageChunk* chunk = stage_.GetChunk(0);
        ASSERT_EQ(chunk->terrain_chunk_count, 1);
        chunk->RebuildTerrain();
        const TerrainChunk& terrain = chunk->terrain_chunks[0];
        EXPECT_TRUE(terrain.ready);
        if (c.surfaces == 0) {
            EXPECT_FALSE(terrain.HasGroundModel());
            continue;
        }
        ASSERT_TRUE(terrain.HasGroundModel());
        ASSERT_EQ(terrain.ground_model->surfaces.Count(), c.surfaces);
        const int tag = TagRegistry::GetTagById(c.tags ? c.tags : "GROUND");
        for (int s = 0; s < c.surfaces; s++) {
            const ModelSurface* surface = terrain.ground_model->surfaces[s];
            EXPECT_EQ(surface->vertex_count, c.vertices[s]) << s;
            EXPECT_EQ(surface->index_count, c.vertices[s] / 4 * 6) << s;
            EXPECT_TRUE(surface->material->two_sided);
            EXPECT_TRUE(surface->material->tags.HasTag(tag));
            // The first rendered row's type comes first.
            GroundTileType* expected = s == 0 ? c.rows[0] : (c.rows[0] == &a ? &b : &a);
            EXPECT_EQ(surface->material->textures[ModelSurfaceMaterial::DIFFUSE].bitmap, expected->diffuse) << s;
        }
        // The terrain chunk's bounds take the model's.
        EXPECT_LE(terrain.bounds_min[0], terrain.ground_model->bounds_min[0]);
        EXPECT_GE(terrain.bounds_max[1], terrain.ground_model->bounds_max[1]);
    }
    stage_.Free();
}

TEST_F(TerrainModelTest, SavedGroundDecalsMergeIntoOneModelPerSortLayer) {
    stage_.Initialize(4, 4, false, 2);
    dr_bitmap_t picture = {};
    DecalType type;
    type.kind = DECAL_KIND_BITMAP;
    type.width = type.height = 16;
    type.material.Init();
    type.material.textures[ModelSurfaceMaterial::DIFFUSE].bitmap = &picture;
    const struct {
        float x, y;
        int layer;
        bool saved;
    } decals[] = {{30, 30, 0, true}, {90, 90, 2, true}, {150, 90, 2, true}, {150, 150, 1, false}};
    const float white[4] = {1, 1, 1, 1};
    for (const auto& d : decals) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_DECAL;
        info.position[0] = d.x;
        info.position[1] = d.y;
        SODecal* decal = static_cast<SODecal*>(stage_.CreateStageObject(info));
        ASSERT_NE(decal, nullptr);
        decal->decal_type = &type;
        decal->sort_layer = d.layer;
        decal->wrap_along_surface = 0;
        stage_.FinishStageObjectCreation(decal, false);
        decal->SetSaved(d.saved);
        const float position[3] = {d.x, d.y, 0.0f};
        decal->PlaceOnGround(position, white, false, 0.0f, 1.0f);
    }
    StageChunk* chunk = stage_.GetChunk(0);
    ASSERT_EQ(chunk->objects[SO_TYPE_DECAL].Count(), 4);
    chunk->RebuildTerrain();
    const TerrainChunk& terrain = chunk->terrain_chunks[0];
    // Layers 0 and 2 fill the first two slots; the unsaved decal stays out.
    ASSERT_EQ(terrain.decal_model_count, 2);
    const int layers[2] = {0, 2}, vertices[2] = {4, 8};
    for (int slot = 0; slot < 2; slot++) {
        EXPECT_EQ(terrain.decal_layers[slot], layers[slot]);
        ASSERT_EQ(terrain.decal_models[slot]->surfaces.Count(), 1);
        const ModelSurface* surface = terrain.decal_models[slot]->surfaces[0];
        EXPECT_EQ(surface->vertex_count, vertices[slot]);
        EXPECT_EQ(surface->material->textures[ModelSurfaceMaterial::DIFFUSE].bitmap, &picture);
        // The second decal's indices follow the first one's vertices.
        if (slot == 1) {
            EXPECT_EQ(surface->indices[6], 4);
        }
    }
    stage_.Free();
}

TEST_F(TerrainModelTest, AGroundSurfaceStaysWithinSixteenBitIndices) {
    // One terrain chunk of 65 x 65 cells, four quads a cell: 67600 vertices of one type.
    SetInteger(SETTING_stage_chunk_terrain_chunk_size, 100);
    stage_.Initialize(65, 65, false, 2);
    dr_bitmap_t diffuse = {};
    GroundTileType type;
    type.diffuse = &diffuse;
    type.span_x = type.span_y = 1;
    const float white[4] = {1, 1, 1, 1};
    for (int y = 0; y < 65; y++) {
        for (int x = 0; x < 65; x++) stage_.SetGroundTile(x, y, &type, 0.0f, 1.0f, white);
    }
    StageChunk* chunk = stage_.GetChunk(0);
    ASSERT_EQ(chunk->terrain_chunk_count, 1);
    chunk->RebuildTerrain();
    const Model* model = chunk->terrain_chunks[0].ground_model;
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->surfaces.Count(), 2);
    EXPECT_EQ(model->surfaces[0]->vertex_count, 65536);
    EXPECT_EQ(model->surfaces[1]->vertex_count, 65 * 65 * 16 - 65536);
    EXPECT_EQ(model->surfaces[0]->indices[model->surfaces[0]->index_count - 1], 65534);
    stage_.Free();
}

}  // namespace
