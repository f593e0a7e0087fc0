// One 60-unit square cell of a stage's grid: a 3 x 3 grid of ground vertices 30 units apart
// (height, normal, colour), the ground tile painted on it, and the compact byte form the stage
// files keep each cell's vertex data in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/array.h"

class GroundTileType;

// One ground vertex: stage position, normal (up is -z) and ARGB colour.
struct StageCellVertex {
    float x = 0, y = 0, z = 0;
    float normal_x = 0, normal_y = 0, normal_z = -1;
    uint32_t colour = 0xFFFFFFFFu;
};

// Where a decoder reads from: bytes data[position .. size).
struct StageCellReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

// Flag bits of the compact vertex form.
enum StageCellCodecFlag : uint8_t {
    CELL_CODEC_FULL = 0x01,            // positions, normals as floats and colours for all nine
    CELL_CODEC_FLAT = 0x02,            // one height for every vertex
    CELL_CODEC_NORMALS_UP = 0x04,      // every normal is (0, 0, -1)
    CELL_CODEC_SHARED_NORMAL = 0x08,   // one stored normal for every vertex
    CELL_CODEC_CELL_COLOUR = 0x10,     // every vertex colour is the packed cell colour
};

// Packs 0..1 colour channels into ARGB, each channel truncated.
uint32_t PackCellColour(float red, float green, float blue, float alpha);
// One normal component as a byte and back.
uint8_t EncodeNormalComponent(float n);
float DecodeNormalComponent(uint8_t b);

struct StageCell {
    // Cell coordinates and the cell's nine vertices, row by row (vertex (c, r) is r x 3 + c).
    int32_t x = 0, y = 0;
    StageCellVertex vertices[9];
    float corner[3] = {0, 0, 0};
    float centre[3] = {30, 30, 0};
    bool flat = false;
    bool uniform_colour = false;
    bool present = false;
    GroundTileType* tile_type = nullptr;
    float tile_position[2] = {30, 30};
    float tile_angle = 0.0f;
    float tile_scale = 1.0f;
    float colour[4] = {1, 1, 1, 1};

    // The default ground cell at (x, y): ResetToCoordinates there.
    void ResetToDefault(int cell_x, int cell_y);
    // Corner, centre, tile position, colour, tile values and vertices from the coordinates.
    void ResetToCoordinates();
    // Vertex positions on the grid at the centre height, normals up, the packed cell colour.
    void ResetVertices();
    // Every vertex at height z with its normal up.
    void SetHeight(float z);
    // Recomputes flat (1e-5 against vertex 0) and uniform colour (exact).
    void UpdateFlags();

    const StageCellVertex& GetVertex(int c, int r) const { return vertices[r * 3 + c]; }
    StageCellVertex& GetVertex(int c, int r) { return vertices[r * 3 + c]; }
    const StageCellVertex& GetCentreVertex() const { return vertices[4]; }
    float GetCentreHeight() const { return vertices[4].z; }
    uint32_t GetPackedColour() const { return PackCellColour(colour[0], colour[1], colour[2], colour[3]); }

    // The bilinear height at a stage point (vertex 0's height on a flat cell).
    float GetHeightAt(float px, float py) const;
    // The bilinear blend of the four surrounding normals, normalised.
    void GetNormalAt(float px, float py, float out[3]) const;
    // The normal of vertex (c, r) from its neighbours' heights; (0, 0, -1) outside the grid.
    void ComputeVertexNormal(int c, int r, float out[3]) const;

    // Draws the tile's texture of the slot (0 diffuse, 1 normals, 2 specular) into the current
    // render target in the cell colour: one quad over the cell turned by the tile angle and
    // scaled by the tile scale, mapping the cell's place in the type's span onto the texture;
    // a type without a span is one bitmap centred on the cell. Nothing without the texture.
    void DrawTile(int slot) const;

    // Appends the compact vertex form.
    void EncodeVertexInfo(Array<uint8_t>* buffer);
    // Reads the compact vertex form (the old form with legacy). False, with the cell as it
    // was, when the bytes end before the form does.
    bool DecodeVertexInfo(StageCellReader* reader, bool legacy);
};

// Whether the cell has a ground tile that goes into the ground model: a cell with no tile, or
// with a skip-rendering or transparent one, is a gap in it. False for no cell.
bool CellHasGround(const StageCell* cell);
