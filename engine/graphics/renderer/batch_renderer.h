// The batch's GPU buffers: 16 streaming vertex buffers written in turn (so that a buffer is
// not rewritten while the GPU may still read it), the static quad and line index buffers, and
// the buffers for batched triangles and vertex data. Main thread only.
#pragma once

#include <cstdint>

#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_implementation.h"

enum {
    DRI_BATCH_STREAMING_BUFFERS = 16,
    DRI_BATCH_VERTICES = 384,        // vertices of a streaming buffer
    DRI_BATCH_QUAD_INDICES = 576,    // 96 quads
    DRI_BATCH_TRIANGLE_ELEMENTS = 16384,
    DRI_BATCH_VERTEX_FORMAT = 1 | 2 | 4,  // POSITION, COLOR, TEXTURE_COORDINATE_0
    DRI_BATCH_VERTEX_DATA_BUFFERS = 8,
};
// Primitive kinds.
enum : int32_t { DRI_BATCH_LINES = 0, DRI_BATCH_QUADS = 1 };

class BatchRenderer {
public:
    BatchRenderer(RendererImplementation* implementation, HighLevelRenderer* renderer)
        : gl_(implementation), renderer_(renderer) {}

    void set_implementation(RendererImplementation* implementation) { gl_ = implementation; }

    // Creates every buffer, fills the static index buffers and empties the batch.
    bool Create();
    // Frees every buffer; the record is empty again.
    void Destroy();
    // Draws what is pending in the current streaming buffer, under the GL state as it was
    // applied when the vertices were written, and moves to the next streaming buffer.
    void Flush();
    // The vertex-data buffer of a vertex format.
    static int VertexDataSlot(int32_t format);

    int32_t current = 0;             // streaming buffer in use
    uint8_t* write = nullptr;        // where the next vertex goes
    int32_t pending = 0;             // vertices written since the last flush
    // Vertices the drawing operations appended since the last flush, and whether every one of
    // their colours has equal red and blue. When they are all that is pending, the flush needs
    // no colour swap for a GL without BGRA vertex colours.
    int32_t appended = 0;
    bool appended_red_is_blue = true;
    // Whether every one of those colours has alpha 255: such a batch can draw without
    // blending where that gives the same pixels.
    bool appended_opaque = true;
    int32_t primitive = DRI_BATCH_QUADS;
    VertexBufferStorage streaming[DRI_BATCH_STREAMING_BUFFERS];
    IndexBufferStorage lines;        // 0, 1, ..., 383
    IndexBufferStorage quads;        // 4i, 4i+1, 4i+2, 4i+1, 4i+3, 4i+2
    IndexBufferStorage triangle_indices[2];
    VertexBufferStorage triangle_vertices[2];
    int32_t triangle_pair = 0;       // the triangle buffers written next
    // Buffers of client vertex data: one each for the formats 1, 7, 15, 47, 111, 385 and 399
    // (VertexDataSlot), one shared by the others; the format each holds (0: none yet), and
    // their index buffer.
    VertexBufferStorage vertex_data[DRI_BATCH_VERTEX_DATA_BUFFERS];
    int32_t vertex_data_formats[DRI_BATCH_VERTEX_DATA_BUFFERS] = {};
    IndexBufferStorage vertex_data_indices;
    int32_t draws = 0;               // draw calls made by Flush, for the frame statistics

private:
    RendererImplementation* gl_;
    HighLevelRenderer* renderer_;
    bool created_ = false;
};
