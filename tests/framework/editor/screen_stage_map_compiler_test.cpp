// The stage map compiler in process on its own UI file: the path and size helpers, the size
// labels and the panels by stage kind, the capping warning, the settings detected from the
// files, the world map's refusals (and nothing at all for a divisor larger than the reference
// width), the atlas drawn in grid order from maps or sources on faked graphics, which chunks are
// rendered, a map below one pixel refused, restarting and resuming a run, Control+A, Shift on a
// chunk, and a folder batch that skips index, cache and chunk files and ends after its stages.
// Rendering through the stage runs in the whole-program run.
#include "framework/editor/screen_stage_map_compiler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/core/engine_state.h"
#include "engine/core/root_services.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_textbox.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/memory_files.h"

namespace screen_stage_map_compiler_test {

int g_maximum_texture_size = 4096;
int MaximumTextureSize() { return g_maximum_texture_size; }
std::vector<std::string> g_found_files;
dr_string_list_t* FindFiles(const char*, const char*, bool) {
    dr_string_list_t* list = new dr_string_list_t{nullptr, 0};
    if (g_found_files.empty()) return list;
    list->items = new char*[g_found_files.size()];
    for (const std::string& name : g_found_files) list->items[list->count++] = strdup(name.c_str());
    return list;
}
bool PathValid(const char* path) { return path && strncmp(path, "res://", 6) == 0; }
bool CreateDirectory(const char*) { return true; }

class StageMapCompilerTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        services_.graphics->DR_Graphics_GetMaximumTextureSize = MaximumTextureSize;
        dr_file_system_api_t* fs = services_.engine->Patch(&dr_api_t::fs);
        fs->DR_FileSystem_FindFiles = FindFiles;
        fs->DR_FileSystem_IsPathValid = PathValid;
        fs->DR_FileSystem_CreateDirectory = CreateDirectory;
        g_maximum_texture_size = 4096;
        g_found_files.clear();
        ASSERT_NO_FATAL_FAILURE(PreloadScreens());
        settings_.SetBoolean(SETTING_update_chunks, true);
        compiler_ = std::make_unique<ScreenStageMapCompiler>();
        ASSERT_TRUE(Screen::Preload(compiler_.get()));
        ASSERT_FALSE(compiler_->disabled);
    }
    void TearDown() override {
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        PopScreens();
        compiler_.reset();
        FreeEditor();
        StopServices();
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/StageMapCompiler.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/StageMapCompiler.xml");
    }

    // A stage of chunks_x x chunks_y chunks of 20 x 20 cells (one chunk: width x 16 cells)
    // under res://data/stages/, then the compiler entered on it.
    void Enter(int chunks_x, int chunks_y, int single_width = 20) {
        const bool multichunk = chunks_x * chunks_y > 1;
        if (multichunk) {
            stage_.Initialize(20 * chunks_x, 20 * chunks_y, true, 2);
            stage_.filename = "res://data/stages/multi/index.xml";
        } else {
            stage_.Initialize(single_width, 16, false, 2);
            stage_.filename = "res://data/stages/single.xml";
        }
        compiler_->OnEnter();
    }
    std::string Text(const char* name) { return manager().GetCompText(compiler_->GetComp(name), "(none)").c_str(); }
    void Type(const char* name, const char* text) { manager().SetCompText(compiler_->GetComp(name), "%s", text); }
    bool Checked(const char* name) { return manager().GetCheckboxValue(compiler_->GetComp(name), false); }
    void Check(const char* name, bool on) { manager().SetCheckboxValue(compiler_->GetComp(name), on); }
    bool Shown(const char* name) {
        const UIComp* comp = compiler_->GetComp(name);
        return comp && comp->visible;
    }
    void Click(const char* name) { compiler_->OnClick(compiler_->GetComp(name)); }
    std::string PopupText() {
        if (!manager().IsNamedScreenInStack("EditorPopup")) return "";
        UICompTextbox* text = popup_->GetComp<UICompTextbox>("Text");
        const std::string shown = text ? text->GetShownText() : "";
        PopScreens();
        return shown;
    }
    int ConsoleCount(const char* text) {
        int count = 0;
        for (int i = 0; i < fw().console.messages.Count(); i++) {
            if (strstr(fw().console.messages[i]->text.c_str(), text)) count++;
        }
        return count;
    }
    static void File(const char* path, int32_t stamp) {
        test_support::MemoryFiles().files[path] = "x";
        test_support::MemoryFiles().stamps[path] = stamp;
    }

    std::unique_ptr<ScreenStageMapCompiler> compiler_;
};

TEST(StageMapPaths, SourcesTexturesFolderAndPreviewRoot) {
    struct Case {
        const char* path;
        const char* source;
        const char* textures;
        const char* preview;
    };
    const Case cases[] = {
        {"res://data/stages/a/textures/chunk-000-001.jpg", "res://data-src/stages/a/textures/chunk-000-001.jpg",
         "res://data/stages/a/textures/textures/chunk-000-001.jpg",
         "res://previews/stages/a/textures/chunk-000-001.jpg"},
        {"res://levels/b.jpg", "res://levels/b.jpg", "res://levels/textures/b.jpg", "res://previews/b.jpg"},
        {"b.jpg", "b.jpg", "/textures/b.jpg", "b.jpg"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(StageMapSourcePath(c.path).c_str(), c.source) << c.path;
        EXPECT_STREQ(StageMapTexturesFolderPath(c.path).c_str(), c.textures) << c.path;
        EXPECT_STREQ(StageMapUnderPreviewRoot(c.path, "previews").c_str(), c.preview) << c.path;
    }
}

TEST(StageMapPaths, SizesAreReducedToTheMaximumKeepingTheirAspect) {
    struct Case {
        int32_t width, height, reduced_width, reduced_height;
    };
    const Case cases[] = {
        {1024, 512, 1024, 512},  {4096, 1024, 2048, 512}, {1024, 4096, 512, 2048},
        {4096, 8192, 1024, 2048}, {2048, 2048, 2048, 2048},
    };
    for (const Case& c : cases) {
        int32_t w = c.width, h = c.height;
        ReduceStageMapSize(2048, &w, &h);
        EXPECT_EQ(w, c.reduced_width) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.reduced_height) << c.width << "x" << c.height;
    }
    EXPECT_TRUE(IsPowerOfTwo(1024));
    EXPECT_FALSE(IsPowerOfTwo(1536));
    EXPECT_FALSE(IsPowerOfTwo(0));
}

TEST_F(StageMapCompilerTest, LabelsAndPanelsFollowTheStageKind) {
    Enter(2, 1);
    EXPECT_TRUE(Shown("panel_multichunk_1") && Shown("panel_multichunk_2") && Shown("panel_multichunk_3"));
    EXPECT_FALSE(Shown("panel_singlechunk_1") || Shown("panel_singlechunk_2"));
    EXPECT_FALSE(manager().IsNamedScreenInStack("EditorPopup")) << "no unsaved chunk changes";
    Type("ChunkMapDivisor", "4");
    Type("ChunkMapSourceSize", "1024");
    Type("WorldMapDivisor", "8");
    compiler_->OnUpdate(0.0f);
    EXPECT_EQ(Text("ChunkMapSize"), "Chunk map jpg ref size 256x256");
    EXPECT_EQ(Text("WorldMapSize"), "World map jpg size: ref=256x128 src=2048x1024");
    EXPECT_EQ(Text("GenerateAllChunkMaps"), "Generate All Chunk Maps");
    // A drag over one chunk selects it alone; Control+A takes the whole grid back.
    compiler_->selection[2] = 0;
    compiler_->OnUpdate(0.0f);
    EXPECT_EQ(Text("GenerateAllChunkMaps"), "Generate Selected Chunk Maps");
    dr_event_t key = {};
    key.type = DR_EVENT_KEY_DOWN;
    key.key.key = ScreenStageMapCompiler::kKeyA;
    EXPECT_FALSE(compiler_->OnEvent(&key));
    compiler_->OnUpdate(0.0f);
    EXPECT_EQ(Text("GenerateAllChunkMaps"), "Generate Selected Chunk Maps") << "A alone";
    DRI_Engine.key_states[ScreenStageMapCompiler::kKeyControl] = 1;
    EXPECT_FALSE(compiler_->OnEvent(&key));
    compiler_->OnUpdate(0.0f);
    EXPECT_EQ(Text("GenerateAllChunkMaps"), "Generate All Chunk Maps");

    // Beyond the maximum texture size the width is capped, with the console warning.
    g_maximum_texture_size = 1024;
    compiler_->OnUpdate(0.0f);
    EXPECT_EQ(Text("WorldMapSize"), "World map jpg size: ref=256x128 src=1024x512");
    EXPECT_GE(ConsoleCount("Capping texture width to 1024 (instead of using 2048)"), 1);
}

TEST_F(StageMapCompilerTest, SingleChunkStageDetectsItsAtlasAndShowsItsOwnPanels) {
    // 1200 units wide (20 cells): atlas 600, source 2400, divisor 4, sources on.
    Enter(1, 1, 20);
    EXPECT_TRUE(Shown("panel_singlechunk_1") && Shown("panel_singlechunk_2"));
    EXPECT_FALSE(Shown("panel_multichunk_1") || Shown("panel_multichunk_2") || Shown("panel_multichunk_3"));
    EXPECT_EQ(Text("Progress"), "Detected setting: Atlas width 600 px (2400 src width) (4 divisor) ");
    EXPECT_EQ(Text("ChunkMapSourceSize_SingleChunk"), "2400");
    EXPECT_EQ(Text("ChunkMapDivisor_SingleChunk"), "4");
    EXPECT_TRUE(Checked("GenerateSources"));
    EXPECT_FALSE(Checked("SaveToTexturesFolder"));
    compiler_->OnUpdate(0.0f);
    // The height follows the stage's 1200 x 960 units.
    EXPECT_EQ(Text("ChunkMapSize_SingleChunk"), "single.jpg size 600x480");
    EXPECT_EQ(compiler_->GetChunkMapSourceSize(), 2400) << "the single-chunk box is the one read";
}

TEST_F(StageMapCompilerTest, WorldMapRefusesBadSizesAndIgnoresADivisorBeyondTheReference) {
    struct Case {
        int chunks_x, chunks_y;
        const char* source_size;
        int world_divisor;
        bool textures_folder;
        const char* popup;
    };
    const Case cases[] = {
        // Two chunks of the default source size 4: 8 / 10 is 0, there is no ratio, nothing happens.
        {2, 1, "4", 10, false, ""},
        {2, 1, "50", 10, false, "Invalid map dimensions (10x5)."},
        {1, 3, "20000", 10, false, "Invalid map dimensions (2000x6000)."},
        {3, 2, "5120", 10, true,
         "Both dimensions need to be power of two when saving to textures folder (1536x1024)."},
        // A divisor below 1 does nothing.
        {2, 1, "50", 0, false, ""},
    };
    for (const Case& c : cases) {
        Enter(c.chunks_x, c.chunks_y);
        PopScreens();
        Check("GenerateSources", false);
        Check("SaveToTexturesFolder", c.textures_folder);
        Type("ChunkMapSourceSize", c.source_size);
        EXPECT_FALSE(compiler_->CompileWorldMap(c.world_divisor)) << c.source_size;
        EXPECT_EQ(PopupText(), c.popup) << c.source_size;
    }
}

TEST_F(StageMapCompilerTest, ChunksAreRenderedInTheSelectionWhenTheirFileExistsAndTheMapIsOutdated) {
    Enter(2, 1);
    StageChunk* chunk = stage_.GetChunk(1);
    ASSERT_NE(chunk, nullptr);
    const char* chunk_file = "res://data/stages/multi/chunk-001-000.stage";
    const char* map_file = "res://data/stages/multi/textures/chunk-001-000.jpg";
    ASSERT_STREQ(chunk->GetFilePath().c_str(), chunk_file);
    ASSERT_STREQ(compiler_->GetChunkMapOutputPath(chunk).c_str(), map_file);
    struct Case {
        int32_t chunk_time;  // 0: no chunk file
        int32_t map_time;    // 0: no map
        bool outdated_only;
        bool selected;
        bool rendered;
    };
    const Case cases[] = {
        {100, 200, true, true, false}, {100, 100, true, true, true}, {200, 100, true, true, true},
        {100, 0, true, true, true},    {100, 200, false, true, true}, {0, 0, false, true, false},
        {100, 0, false, false, false},
    };
    for (const Case& c : cases) {
        test_support::MemoryFiles().files.erase(chunk_file);
        test_support::MemoryFiles().files.erase(map_file);
        if (c.chunk_time) File(chunk_file, c.chunk_time);
        if (c.map_time) File(map_file, c.map_time);
        Check("OnlyGenerateOutdated", c.outdated_only);
        compiler_->SelectAllChunks();
        if (!c.selected) compiler_->selection[2] = 0;
        EXPECT_EQ(compiler_->ShouldRenderChunk(chunk), c.rendered)
            << c.chunk_time << " " << c.map_time << " " << c.outdated_only << " " << c.selected;
    }
}

TEST_F(StageMapCompilerTest, RunsRestartAfterTheLastChunkAndStopWhenAskedTo) {
    // No chunk files: every chunk is passed over, all in one frame.
    Enter(2, 2);
    Click("GenerateAllChunkMaps_Button");
    EXPECT_EQ(Text("Progress"), "Starting rendering...");
    EXPECT_TRUE(compiler_->running);
    compiler_->OnUpdate(0.0f);
    EXPECT_EQ(Text("Progress"), "Rendering chunk 4/4 (skipped 4 chunks)");
    EXPECT_FALSE(compiler_->running);
    // After the last chunk the run starts over, its count of skipped chunks too.
    Click("GenerateAllChunkMaps_Button");
    compiler_->OnUpdate(0.0f);
    EXPECT_EQ(Text("Progress"), "Rendering chunk 4/4 (skipped 4 chunks)");
    // Stopped before its first frame, nothing moves; the next press resumes.
    Click("GenerateAllChunkMaps_Button");
    compiler_->chunk_index = 2;
    compiler_->skipped = 2;
    Click("GenerateAllChunkMaps_Button");
    EXPECT_EQ(Text("Progress"), "Generation stopped. Press generate again to resume.");
    compiler_->OnUpdate(0.0f);
    EXPECT_EQ(compiler_->chunk_index, 2);
    Click("GenerateAllChunkMaps_Button");
    compiler_->OnUpdate(0.0f);
    EXPECT_EQ(Text("Progress"), "Rendering chunk 4/4 (skipped 4 chunks)") << "resumed at chunk 2";
    // The back action stops a run before it leaves.
    Click("GenerateAllChunkMaps_Button");
    compiler_->OnBackAction();
    EXPECT_FALSE(compiler_->running);
}

TEST_F(StageMapCompilerTest, FolderBatchSkipsIndexAndCacheFilesAndEndsAfterItsStages) {
    // A single-chunk stage file of the batch whose map is newer than it: passed over.
    stage_.Initialize(20, 16, false, 2);
    ASSERT_TRUE(stage_.Save("res://data/stages/one.xml", true));
    test_support::MemoryFiles().stamps["res://data/stages/one.xml"] = 100;
    File("res://data/stages/one.jpg", 200);
    g_found_files = {"res://data/stages/one.xml", "res://data/stages/multi/index.xml",
                     "res://data/stages/multi/chunk-000-001.stage",
                     "res://data/stages/two.cache.xml", "res://other/stages/three.xml"};
    Enter(2, 1);
    Check("OnlyGenerateOutdated", true);

    Type("StagePath", "stages/");
    Click("GenerateMapsForAllStages");
    EXPECT_EQ(PopupText(), "Path 'stages/' is not valid.");

    Type("StagePath", "res://data/stages/");
    Click("GenerateMapsForAllStages");
    ASSERT_EQ(compiler_->batch.Count(), 1);
    EXPECT_STREQ(compiler_->batch[0].c_str(), "res://data/stages/one.xml");
    EXPECT_TRUE(compiler_->running);
    // The current stage first, then the batch's stage: nothing to render, so one frame.
    compiler_->OnUpdate(0.0f);
    EXPECT_STREQ(stage_.filename.c_str(), "res://data/stages/one.xml");
    EXPECT_FALSE(Checked("GenerateSources")) << "kept over the detection";
    EXPECT_EQ(Text("Progress"), "Done rendering 1 stages.");
    EXPECT_FALSE(compiler_->running);

    // A stage of the batch that does not load ends the batch.
    g_found_files = {"res://data/stages/missing.xml"};
    Click("GenerateMapsForAllStages");
    compiler_->OnUpdate(0.0f);
    EXPECT_FALSE(compiler_->running);
    EXPECT_EQ(compiler_->batch.Count(), 0);
}

TEST_F(StageMapCompilerTest, EnteringWarnsAboutUnsavedChunksAndLeavingResumesStreaming) {
    stage_.Initialize(40, 20, true, 2);
    stage_.filename = "res://data/stages/multi/index.xml";
    StageChunk* chunk = stage_.GetChunk(0);
    chunk->AllocateCells();
    chunk->state = CHUNK_STATE_LOADED;
    chunk->loaded = true;
    stage_.loaded_chunks.Add(chunk);
    chunk->MarkDirty(CHUNK_DIRTY_OBJECTS);
    compiler_->OnEnter();
    EXPECT_FALSE(fw().GetSettingBoolean(SETTING_update_chunks));
    EXPECT_EQ(PopupText(),
              "Save your stage before rendering maps. Otherwise 'Only\tgenerate outdated maps' setting may not work "
              "properly.");
    compiler_->OnLeave();
    EXPECT_TRUE(fw().GetSettingBoolean(SETTING_update_chunks));
}

TEST_F(StageMapCompilerTest, AMapSmallerThanAPixelIsRefusedAndShiftClickFreesAChunkBitmap) {
    Enter(2, 1);
    PopScreens();
    StageChunk* chunk = stage_.GetChunk(1);
    ASSERT_NE(stage_.active_camera, nullptr);
    // A source size below the divisor gives a width of 0: refused before any target is made.
    Check("GenerateSources", false);
    Type("ChunkMapSourceSize", "2");
    Type("ChunkMapDivisor", "4");
    EXPECT_FALSE(compiler_->RenderChunkMap(chunk));
    EXPECT_EQ(PopupText(), "Invalid map dimensions (0x0).");
    EXPECT_EQ(compiler_->rendered_count, 0);

    // A single-chunk selection released with another button frees the chunk's bitmap, only
    // with Shift held; (1500, 600) lies in chunk 1.
    compiler_->ApplyChunkAction(511, 1500.0f, 600.0f);
    EXPECT_EQ(Text("Progress"), "Detected setting: ");
    DRI_Engine.key_states[ScreenStageMapCompiler::kKeyShift] = 1;
    compiler_->ApplyChunkAction(511, 1500.0f, 600.0f);
    EXPECT_EQ(Text("Progress"), "Freed chunk #1 map bitmap");
    EXPECT_EQ(chunk->map_image, nullptr);
}

// The graphics of the world map compile, faked: targets and images are records, and each
// push, quad and save is noted.
std::vector<std::string> g_drawn;
std::vector<std::unique_ptr<dr_bitmap_t>> g_bitmaps;
dr_bitmap_t* MakeBitmap(const char* name, int32_t width, int32_t height) {
    g_bitmaps.push_back(std::make_unique<dr_bitmap_t>());
    dr_bitmap_t* bitmap = g_bitmaps.back().get();
    *bitmap = {};
    bitmap->name = strdup(name);
    bitmap->width = width;
    bitmap->height = height;
    return bitmap;
}
dr_bitmap_t* FakeCreate(const char* name, const dr_bitmap_params_t* params) {
    g_drawn.push_back(std::string("target ") + name + " " + std::to_string(params->width) + "x" +
                      std::to_string(params->height));
    return MakeBitmap(name, params->width, params->height);
}
dr_bitmap_t* FakeLoad(const char* name, int) { return MakeBitmap(name, 64, 64); }
void FakeRelease(dr_bitmap_t*) {}
void FakePush(dr_bitmap_t* target) { g_drawn.push_back(std::string("push ") + target->name); }
void FakePop() { g_drawn.push_back("pop"); }
void FakeClear(float, float, float) { g_drawn.push_back("clear"); }
void FakeQuad(dr_bitmap_t* bitmap, const dr_batch_vertex_t* quad) {
    char text[256];
    snprintf(text, sizeof text, "quad %s %.0f,%.0f,%.0f,%.0f", bitmap->name, quad[0].x, quad[0].y, quad[3].x,
             quad[3].y);
    g_drawn.push_back(text);
}
bool FakeSave(dr_bitmap_t* bitmap, const char* path, int quality) {
    g_drawn.push_back(std::string("save ") + bitmap->name + " " + path + " " + std::to_string(quality));
    return true;
}
void FakeCopy(dr_bitmap_t*) {}

TEST_F(StageMapCompilerTest, TheWorldMapHoldsTheChunkMapsInGridOrderAndSourcesComeFirst) {
    dr_graphics_api_t* g = services_.graphics;
    g->DR_Graphics_CreateBitmap = FakeCreate;
    g->DR_Graphics_LoadBitmap = FakeLoad;
    g->DR_Graphics_ReleaseBitmap = FakeRelease;
    g->DR_Graphics_RemoveBitmapHandle = FakeRelease;
    g->DR_Graphics_PushRenderTarget = FakePush;
    g->DR_Graphics_PopRenderTargets = FakePop;
    g->DR_Graphics_ClearRGB = FakeClear;
    g->DR_Graphics_DrawBitmapQuad = FakeQuad;
    g->DR_Graphics_SaveBitmap = FakeSave;
    g->DR_Graphics_CopyBitmapRenderTargetDataToPixels = FakeCopy;
    g->DR_Graphics_RefreshBitmap = FakeCopy;
    DRI_FillRecordingShapeAndTextSlots(g);
    // A 2 x 2 stage outside the content, whose chunk (0, 1) has no map and (0, 0) a source.
    stage_.Initialize(40, 40, true, 2);
    stage_.filename = "user://data/stages/multi/index.xml";
    const std::string maps = "user://data/stages/multi/textures/";
    File((maps + "chunk-000-000.jpg").c_str(), 1);
    File((maps + "chunk-001-000.jpg").c_str(), 1);
    File((maps + "chunk-001-001.jpg").c_str(), 1);
    File("user://data-src/stages/multi/textures/chunk-000-000.jpg", 1);
    compiler_->OnEnter();
    PopScreens();
    Type("ChunkMapSourceSize", "1280");
    Type("ChunkMapDivisor", "4");
    Check("SaveToTexturesFolder", false);

    struct Case {
        bool sources;
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {false,
         {"target RT_CHUNK_WORLD_MAP_COLORS 256x256", "push RT_CHUNK_WORLD_MAP_COLORS", "clear",
          "quad " + maps + "chunk-000-000.jpg 0,0,128,128", "quad " + maps + "chunk-001-000.jpg 128,0,256,128",
          "quad " + maps + "chunk-001-001.jpg 128,128,256,256", "pop",
          "save RT_CHUNK_WORLD_MAP_COLORS user://data/stages/multi/index.jpg 100"}},
        {true,
         {"target RT_CHUNK_WORLD_MAP_COLORS 2560x2560", "push RT_CHUNK_WORLD_MAP_COLORS", "clear",
          "quad user://data-src/stages/multi/textures/chunk-000-000.jpg 0,0,1280,1280",
          "quad " + maps + "chunk-001-000.jpg 1280,0,2560,1280",
          "quad " + maps + "chunk-001-001.jpg 1280,1280,2560,2560", "pop",
          "save RT_CHUNK_WORLD_MAP_COLORS user://data-src/stages/multi/index.jpg 100",
          "target RT_CHUNK_MAP_COLORS_SCALED 256x256", "push RT_CHUNK_MAP_COLORS_SCALED",
          "quad RT_CHUNK_WORLD_MAP_COLORS 0,0,256,256", "pop",
          "save RT_CHUNK_MAP_COLORS_SCALED user://data/stages/multi/index.jpg 95"}},
    };
    for (const Case& c : cases) {
        g_drawn.clear();
        Check("GenerateSources", c.sources);
        EXPECT_TRUE(compiler_->CompileWorldMap(10)) << c.sources;
        EXPECT_EQ(g_drawn, c.drawn) << c.sources;
    }
    // Into the textures folder when asked (both sides powers of two).
    g_drawn.clear();
    Check("GenerateSources", false);
    Check("SaveToTexturesFolder", true);
    EXPECT_TRUE(compiler_->CompileWorldMap(10));
    ASSERT_FALSE(g_drawn.empty());
    EXPECT_EQ(g_drawn.back(), "save RT_CHUNK_WORLD_MAP_COLORS user://data/stages/multi/textures/index.jpg 100");
    for (auto& bitmap : g_bitmaps) free(bitmap->name);
    g_bitmaps.clear();
}

}  // namespace screen_stage_map_compiler_test
