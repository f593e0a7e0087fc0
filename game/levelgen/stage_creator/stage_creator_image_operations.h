// The creator steps that paint the stage from an image: every pixel stands for one stage cell
// and a table keyed by its colour says what goes there (ground tiles, wall tilesets, heights,
// actors, markers, script-brush strokes).
#pragma once

#include <stdint.h>

#include <map>
#include <vector>

#include "framework/editor/editor_script_brush.h"
#include "game/levelgen/stage_creator/stage_creator_operation.h"

class ActorType;
class GroundTileType;
class StageChunk;
struct dr_bitmap_t;

// A colour as 0xAARRGGBB.
using StageCreatorColor = uint32_t;

// The image walk shared by the painting kinds. Run loads the node's "source_image" (beside the
// creator script), checks that it covers the stage, then goes chunk by chunk over the cells,
// loading the chunks around a chunk only when one of its pixels is not transparent, and hands
// each such pixel to ApplyPixel. Kinds do their per-pixel work only at alpha 255.
class StageCreatorOperationImageBased : public StageCreatorOperation {
public:
    using StageCreatorOperation::StageCreatorOperation;

    void Run() override;
    virtual void ApplyPixel(StageChunk* chunk, int32_t cell_x, int32_t cell_y, StageCreatorColor color) = 0;

    // Loads the chunk of the cell and its eight neighbours (saving changed chunks first and
    // keeping at most 16 loaded); nothing outside the stage or for the chunk of the last call.
    void LoadChunksAroundCell(int32_t cell_x, int32_t cell_y);

    // The entries of the node's "color_RRGGBB[AA]" parameters: colour -> parameter value; the
    // first of two parameters naming one colour stays.
    std::map<StageCreatorColor, String> ReadColorParameters() const;

    StageChunk* last_loaded_around = nullptr;
    int32_t pixel_x_increment = 1;
    int32_t pixel_y_increment = 1;

protected:
    // A source image with its pixel array, checked against the stage. Release ends its use.
    struct SourceImage {
        dr_bitmap_t* bitmap = nullptr;
        float scale = 1.0f;
        int32_t width = 0, height = 0;
        StageCreatorColor PixelForCell(int32_t cell_x, int32_t cell_y) const;
        StageCreatorColor PixelAt(int32_t x, int32_t y) const;
    };
    // Steps 1 to 4 of the walk: false when there is nothing to paint (no image, no pixels, an
    // image too small for the stage: the last sets the cancel flag with an error line).
    bool OpenSourceImage(SourceImage* image);
    static void ReleaseSourceImage(SourceImage* image);
    // One pass over every chunk; with only_color set, only pixels of that colour are applied.
    // progress = (share of cells passed + pass_index) / pass_count.
    void WalkChunks(const SourceImage& image, const StageCreatorColor* only_color, int pass_index, int pass_count);
};

class StageCreatorOperationGroundTiles : public StageCreatorOperationImageBased {
public:
    StageCreatorOperationGroundTiles() : StageCreatorOperationImageBased("GROUND_TILES") {}
    void Prepare() override;
    void Finish() override { tiles.clear(); }
    String GetDescription() override;
    void ApplyPixel(StageChunk* chunk, int32_t cell_x, int32_t cell_y, StageCreatorColor color) override;

    std::map<StageCreatorColor, GroundTileType*> tiles;
};

class StageCreatorOperationWallTiles : public StageCreatorOperationImageBased {
public:
    StageCreatorOperationWallTiles() : StageCreatorOperationImageBased("WALL_TILES") {}
    void Prepare() override { tilesets = ReadColorParameters(); }
    void Finish() override { tilesets.clear(); }
    String GetDescription() override;
    void ApplyPixel(StageChunk* chunk, int32_t cell_x, int32_t cell_y, StageCreatorColor color) override;

    std::map<StageCreatorColor, String> tilesets;
};

// The ground height of a cell is z offset + z multiplier x the pixel's red (0..255).
class StageCreatorOperationHeight : public StageCreatorOperationImageBased {
public:
    StageCreatorOperationHeight() : StageCreatorOperationImageBased("HEIGHT") {}
    void Prepare() override;
    String GetDescription() override;
    void ApplyPixel(StageChunk* chunk, int32_t cell_x, int32_t cell_y, StageCreatorColor color) override;

    float z_offset = 0.0f;
    float z_multiplier = -10.0f;

protected:
    explicit StageCreatorOperationHeight(const char* kind) : StageCreatorOperationImageBased(kind) {}
};

// "HEIGHT" applied one colour at a time, lowest colour first.
class StageCreatorOperationHeightLevels : public StageCreatorOperationHeight {
public:
    StageCreatorOperationHeightLevels() : StageCreatorOperationHeight("HEIGHT_LEVELS") {}
    void Run() override;
    String GetDescription() override;

    std::vector<StageCreatorColor> levels;
};

// Each colour names a brush script ("file, radius=R, key.TYPE.name=value, ...") in a VM of its
// own; every pixel of the colour presses and releases the left button at the cell's corner.
class StageCreatorOperationScriptBrush : public StageCreatorOperationImageBased {
public:
    StageCreatorOperationScriptBrush() : StageCreatorOperationImageBased("SCRIPT_BRUSH") {}
    ~StageCreatorOperationScriptBrush() override { Finish(); }
    void Prepare() override;
    void Finish() override;
    String GetDescription() override;
    void ApplyPixel(StageChunk* chunk, int32_t cell_x, int32_t cell_y, StageCreatorColor color) override;

    std::map<StageCreatorColor, EditorScriptBrush*> brushes;
};

// Each colour names an actor type file ("file, angle=degrees" or "angle=*" for a random angle
// per actor); one actor is made per pixel at the cell's corner.
class StageCreatorOperationActors : public StageCreatorOperationImageBased {
public:
    struct Entry {
        ActorType* type = nullptr;
        float angle = 0.0f;
        bool random_angle = false;
    };
    StageCreatorOperationActors() : StageCreatorOperationImageBased("ACTORS") {}
    void Prepare() override;
    void Finish() override { actors.clear(); }
    String GetDescription() override;
    void ApplyPixel(StageChunk* chunk, int32_t cell_x, int32_t cell_y, StageCreatorColor color) override;

    std::map<StageCreatorColor, Entry> actors;
};

// Each colour names a marker ("unused, id=ID, radius=R"); one global marker per pixel at the
// cell's corner. Markers take the stage's standard collider; the radius is read and kept.
class StageCreatorOperationMarkers : public StageCreatorOperationImageBased {
public:
    struct Entry {
        String id;
        float radius = 150.0f;
    };
    StageCreatorOperationMarkers() : StageCreatorOperationImageBased("MARKERS") {}
    void Prepare() override;
    void Finish() override { markers.clear(); }
    String GetDescription() override;
    void ApplyPixel(StageChunk* chunk, int32_t cell_x, int32_t cell_y, StageCreatorColor color) override;

    std::map<StageCreatorColor, Entry> markers;
};

// Factories, so the screen creates each kind without its class layout.
StageCreatorOperation* CreateStageCreatorOperationGroundTiles();
StageCreatorOperation* CreateStageCreatorOperationWallTiles();
StageCreatorOperation* CreateStageCreatorOperationHeight();
StageCreatorOperation* CreateStageCreatorOperationHeightLevels();
StageCreatorOperation* CreateStageCreatorOperationScriptBrush();
StageCreatorOperation* CreateStageCreatorOperationActors();
StageCreatorOperation* CreateStageCreatorOperationMarkers();
