// The developer screen "StageMapCompiler": renders a top-down map image of every chunk of the
// active stage (or of a chosen rectangle of chunks), one chunk per frame, into JPEGs beside the
// chunk files, optionally keeping full-size sources under "-src/stages/"; it can skip maps newer
// than their chunk files, run over every stage of a folder, show the image sizes the settings
// give and compile the stage's world map atlas from the chunk maps.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

class Stage;
class StageChunk;
class UIComp;
struct dr_bitmap_t;
struct dr_event_t;

// ---- Paths and sizes (pure; the screen and its tests share them). ----

// The path with every "/stages/" turned into "-src/stages/": where a map's full-size source goes.
String StageMapSourcePath(const char* path);
// The same file in a "textures" subfolder of its folder ("/textures/<path>" without a folder).
String StageMapTexturesFolderPath(const char* path);
// The path with the first folder after its scheme (between "//" and the next "/") replaced by
// root; a path without a scheme is returned unchanged.
String StageMapUnderPreviewRoot(const char* path, const char* root);
// Reduces a size to at most maximum per side, keeping its aspect: a too wide size is narrowed
// first, then a still too high one lowered.
void ReduceStageMapSize(int32_t maximum, int32_t* width, int32_t* height);
// Whether the value is a power of two (1, 2, 4, ...).
bool IsPowerOfTwo(int32_t value);

// UI file "editor/ui/StageMapCompiler.xml": the marker "Map"; the checkboxes "DrawAtlas",
// "OnlyGenerateOutdated", "GenerateSources", "SaveToTexturesFolder"; the texts "TimeElapsed",
// "Progress", "GenerateAllChunkMaps", "ChunkMapSize", "WorldMapSize", "ChunkMapSize_SingleChunk";
// the edit boxes "ChunkMapDivisor", "ChunkMapDivisor_SingleChunk", "ChunkMapSourceSize",
// "ChunkMapSourceSize_SingleChunk", "WorldMapDivisor", "StagePath"; the buttons
// "GenerateAllChunkMaps_..." (start or stop), "GenerateMapsForAllStages", "CompileWorldMap",
// "LoadAllMapBitmaps", "FreeAllMapBitmaps", "Close"; the panels "panel_multichunk_1" to "_3",
// "panel_singlechunk_1" and "_2".
class ScreenStageMapCompiler : public Screen {
public:
    static constexpr const char* kName = "StageMapCompiler";
    static constexpr int kMouseLeft = 510;
    static constexpr int kKeyShift = 16;
    static constexpr int kKeyControl = 17;
    static constexpr int kKeyA = 65;
    // Chunks kept loaded while a chunk map renders.
    static constexpr int kChunksKeptWhileRendering = 16;
    static constexpr const char* kErrorTitle = "Error in parameters";

    ScreenStageMapCompiler();
    ~ScreenStageMapCompiler() override = default;

    bool OnLoad() override;
    void OnDraw() override;
    void OnDrawComp(UIComp* comp) override;
    // While running: chunks passed over cost no frame, at most one is rendered per frame; the
    // size labels every frame.
    void OnUpdate(float dt) override;
    void OnEnter() override;
    // The stage editor takes its stage back from its top undo state; chunk streaming resumes.
    void OnLeave() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    // Control+A selects every chunk; a drag on "Map" selects a rectangle of chunks.
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;

    // ---- Chunk maps. ----
    bool ShouldRenderChunk(StageChunk* chunk);
    // False (nothing written) when the sizes are refused.
    bool RenderChunkMap(StageChunk* chunk);
    // Draws the source scaled into a new target of the size and saves it (quality 95); a
    // bitmap of that name the graphics service already holds is refreshed from the file.
    bool ScaleAndSaveMap(dr_bitmap_t* source, const char* path, int32_t width, int32_t height);
    void StartStagesInFolder(const char* folder);
    void StartNextStage();
    // A single-chunk selection released with Shift held: the left button renders that chunk's
    // map at once, another button frees its bitmap.
    void ApplyChunkAction(int32_t button, float x, float y);
    void SelectAllChunks();
    // The chunk map image path of the chunk resolved where the chunk file lives.
    String GetChunkMapOutputPath(StageChunk* chunk) const;

    // ---- Sizes and the world map. ----
    int32_t GetChunkDivisor() const;
    int32_t GetChunkMapSourceSize() const;
    int32_t GetWorldDivisor() const;
    int32_t GetChunkMapHeight(bool with_divisor) const;
    int32_t GetWorldMapWidth(bool with_divisor) const;
    int32_t GetWorldMapHeight(bool with_divisor) const;
    // The source width of the world map, capped to the maximum texture size.
    int32_t GetWorldMapSourceWidth() const;
    void UpdateSizeLabels();
    void DetectSettings();
    void UpdatePanels();
    // False when nothing was built (a refused size or a ratio below 1).
    bool CompileWorldMap(int32_t world_divisor);
    // The world map file the compiler writes for the stage.
    String GetWorldMapOutputPath() const;
    bool IsMultichunkStage() const;
    bool IsWholeGridSelected() const;

    Stage* stage = nullptr;  // not owned
    bool running = false;
    int32_t chunk_index = -1;
    int32_t skipped = 0;
    int32_t start_time = 0, end_time = 0;
    Array<String> batch;
    int32_t batch_index = -1;
    int32_t selection[4] = {0, 0, 0, 0};  // x0, y0, x1, y1
    int32_t rendered_count = 0;           // chunk maps written since the screen was entered

private:
    int32_t MaximumTextureSize() const;
    int32_t ReadNumber(const char* name, int32_t fallback) const;
    bool IsBoxShown(const char* name) const;
    bool Checked(const char* name) const;
    void SetChecked(const char* name, bool on);
    void SetText(const char* name, const char* text);
    void SetProgress(const char* text) { SetText("Progress", text); }
    void Stop();
    void Start();
    void DrawMap(UIComp* map);
    bool MapPointToStage(UIComp* map, float px, float py, float* x, float* y) const;
    bool SelectChunkAt(float x, float y, int32_t* chunk_x, int32_t* chunk_y) const;
    int32_t CapWidth(int32_t width) const;
};
