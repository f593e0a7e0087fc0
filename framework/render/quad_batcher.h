// Flat textured geometry the objects of a stage put in while a frame is prepared and the stage
// renderer draws in its passes: quads grouped by blend mode and bitmap (QuadBatcher), quads
// drawn back to front (SortedQuadList) and texts placed in the world (WorldTextList). All
// three keep their storage between frames, so a steady frame allocates nothing.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/graphics/renderer/batch_vertex.h"

struct dr_bitmap_t;
struct dr_font_t;
class ShaderEffect;
class SOCamera;

// One vertex of a batched quad, the layout DR_Graphics_DrawBitmapQuad takes.
typedef dr_batch_vertex_t QuadVertex;

// Blend modes of the graphics services.
enum BlendMode : int32_t {
    BLEND_NULL = 0,
    BLEND_NORMAL = 1,
    BLEND_ADDITIVE = 2,
    BLEND_REPLACE = 3,
    BLEND_SUBTRACTIVE = 4,
    BLEND_MULTIPLY = 5,
    BLEND_MULTIPLY_2X = 6,
    BLEND_MULTIPLY_ADD = 7,
    BLEND_MIX_ADD = 8,
};
const int kBlendModeCount = 9;

// 0xAARRGGBB from four floats 0..1, each channel truncated after scaling by 255.
uint32_t PackQuadColor(float r, float g, float b, float a);
// The bitmap a quad draws: the current frame of a sequence of more than one frame, else itself.
dr_bitmap_t* CurrentFrameOf(dr_bitmap_t* bitmap);
// The four corners of a flat quad in the horizontal plane at height z, centred on x, y, the
// bitmap's size times scale, rotated counter-clockwise by angle; no width test.
void BuildRotatedQuad(QuadVertex* out, const dr_bitmap_t* bitmap, float x, float y, float z, float angle,
                      float scale, const float* colour);

struct BatchedQuad {
    dr_bitmap_t* bitmap;
    QuadVertex vertices[4];
};

struct QuadBatch {
    int32_t blend_mode = BLEND_NORMAL;
    dr_bitmap_t* bitmap = nullptr;  // the key; null for untextured quads
    Array<BatchedQuad> quads;
};

class QuadBatcher {
public:
    QuadBatcher() { Init(); }
    ~QuadBatcher();
    QuadBatcher(const QuadBatcher&) = delete;
    QuadBatcher& operator=(const QuadBatcher&) = delete;

    // No effect and the standard blend order; existing batches stay.
    void Init();
    void SetBlendOrder(const int32_t* values, int count);
    // Every batch's quad count to 0; batches and storage stay.
    void Reset();
    // The batch of the blend group keyed by the bitmap, appended when there is none. Blend
    // modes outside 0..8 give null.
    QuadBatch* GetBatch(dr_bitmap_t* bitmap, int32_t blend_mode);
    void AddQuad(dr_bitmap_t* bitmap, const QuadVertex* vertices, int32_t blend_mode);
    // Nothing when the bitmap is null or its width is 0 or less.
    void AddRotatedQuad(dr_bitmap_t* bitmap, float x, float y, float z, float angle, float scale, int32_t blend_mode,
                        const float* colour);
    // An untextured quad spanned by length_a along axis_a and length_b along axis_b.
    void AddAxisQuad(float x, float y, float z, float length_a, float length_b, int32_t blend_mode,
                     const float* colour, const float* axis_a, const float* axis_b);
    // Draws blend group by blend group in blend order; the batches stay filled.
    void Flush();
    int GetQuadCount() const;

    ShaderEffect* effect = nullptr;
    int32_t blend_order[kBlendModeCount];
    int blend_order_count = 0;
    Array<QuadBatch*> batches[kBlendModeCount];
};

struct SortedQuad {
    float depth;
    int32_t blend_mode;
    dr_bitmap_t* bitmap;
    QuadVertex vertices[4];
};

class SortedQuadList {
public:
    explicit SortedQuadList(int initial_capacity = 0);
    void Add(dr_bitmap_t* bitmap, const QuadVertex* vertices, int32_t blend_mode);
    // Farthest first along the camera's view direction, measured at corner 2.
    void SortByDepth(const SOCamera* camera);
    // With use_fog_effect the surface effect "Billboard" when it exists, else no shader.
    void Draw(bool use_fog_effect);
    void Reset() { quads.Clear(); }
    int Count() const { return quads.Count(); }

    Array<SortedQuad> quads;
};

struct WorldText {
    float x, y, z;
    float angle;
    float scale;
    const char* text;
    char* owned_copy;  // null for borrowed texts
    dr_font_t* font;
    float colour[4];
    int32_t blend_mode;
};

// Texts placed in the world. The caller keeps a borrowed text alive until the list is drawn; a
// copied text is the list's own until the next reset.
class WorldTextList {
public:
    explicit WorldTextList(int initial_capacity = 0);
    ~WorldTextList();
    WorldTextList(const WorldTextList&) = delete;
    WorldTextList& operator=(const WorldTextList&) = delete;

    void AddText(float x, float y, float z, float angle, float scale, dr_font_t* font, const char* text,
                 const float* colour, int32_t blend_mode);
    // A null text becomes an empty string.
    void AddCopiedText(float x, float y, float z, float angle, float scale, dr_font_t* font, const char* text,
                       const float* colour, int32_t blend_mode);
    void Reset();
    void Draw();
    int Count() const { return borrowed.Count() + copied.Count(); }

    Array<WorldText> borrowed;
    Array<WorldText> copied;
};
