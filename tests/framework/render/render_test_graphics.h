// A recording graphics table for the stage renderer's collections: the recorder's drawing
// state slots plus the quad, shader, render-state, projection and buffer slots, each call kept
// as its slot name and values. Index-buffer locks can be made to fail.
#pragma once

#include <cstdlib>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/vertex_buffers.h"
#include "engine/graphics/services/bitmap.h"
#include "tests/support/graphics_recorder.h"
#include "tests/support/test_engine.h"

namespace render_test {

inline bool& FailIndexLocks() {
    static bool fail = false;
    return fail;
}

inline int& IndexBuffersCreated() {
    static int count = 0;
    return count;
}

// The bitmap each drawn quad used, in order.
inline std::vector<dr_bitmap_t*>& DrawnQuadBitmaps() {
    static std::vector<dr_bitmap_t*> bitmaps;
    return bitmaps;
}

inline void DrawBitmapQuad(dr_bitmap_t* bitmap, const dr_batch_vertex_t* quad) {
    DrawnQuadBitmaps().push_back(bitmap);
    std::vector<float> values;
    for (int i = 0; i < 4; i++) {
        values.insert(values.end(), {quad[i].x, quad[i].y, quad[i].z, static_cast<float>(quad[i].color >> 24)});
    }
    test_support::RecordGraphicsCall("DrawBitmapQuad", values);
}
inline void SetShader(dr_shader_t* shader) { test_support::RecordGraphicsCall("SetShader", {shader ? 1.0f : 0.0f}); }
inline void SetRenderState(int state, int value) {
    test_support::RecordGraphicsCall("SetRenderState", {static_cast<float>(state), static_cast<float>(value)});
}
inline void SetTextureFilter(int unit, int a, int b, int c) {
    test_support::RecordGraphicsCall("SetTextureFilter", {float(unit), float(a), float(b), float(c)});
}
inline void SetFilterMode(int mode) { test_support::RecordGraphicsCall("SetFilterMode", {float(mode)}); }
inline void PushProjection(const dr_matrix4_t*) { test_support::RecordGraphicsCall("PushProjection", {}); }
inline void PopProjection() { test_support::RecordGraphicsCall("PopProjection", {}); }
inline void DrawTriangles(dr_bitmap_t*, const dr_batch_vertex_t*, int count, const uint16_t*, int) {
    test_support::RecordGraphicsCall("DrawTriangles", {float(count)});
}

// Buffers: plain heap records whose data is the locked memory.
inline dr_index_buffer_t* CreateIndexBuffer(const uint16_t*, int count, uint32_t usage) {
    IndexBuffersCreated()++;
    dr_index_buffer_t* buffer = static_cast<dr_index_buffer_t*>(calloc(1, sizeof(dr_index_buffer_t)));
    buffer->count = count;
    buffer->usage = usage;
    return buffer;
}
inline bool LockIndexBuffer(dr_index_buffer_t* buffer) {
    test_support::RecordGraphicsCall("LockIndexBuffer", {FailIndexLocks() ? 0.0f : 1.0f});
    if (FailIndexLocks()) return false;
    buffer->data = static_cast<uint8_t*>(calloc(static_cast<size_t>(buffer->count), sizeof(uint16_t)));
    return true;
}
inline void UnlockIndexBuffer(dr_index_buffer_t* buffer) {
    free(buffer->data);
    buffer->data = nullptr;
}
inline void FreeIndexBuffer(dr_index_buffer_t* buffer) {
    free(buffer->data);
    free(buffer);
}
inline dr_vertex_buffer_t* CreateVertexBuffer(uint32_t format, const void*, int count, uint32_t usage) {
    dr_vertex_buffer_t* buffer = static_cast<dr_vertex_buffer_t*>(calloc(1, sizeof(dr_vertex_buffer_t)));
    buffer->format = static_cast<int32_t>(format);
    buffer->count = count;
    buffer->usage = usage;
    return buffer;
}
inline bool LockVertexBuffer(dr_vertex_buffer_t* buffer) {
    if (!buffer->data) buffer->data = static_cast<uint8_t*>(calloc(static_cast<size_t>(buffer->count), 36));
    return true;
}
inline void UnlockVertexBuffer(dr_vertex_buffer_t*) {}
inline void FreeVertexBuffer(dr_vertex_buffer_t* buffer) {
    free(buffer->data);
    free(buffer);
}
inline void DrawVertexBufferCount(dr_vertex_buffer_t*, dr_index_buffer_t*, int, const int* count) {
    test_support::RecordGraphicsCall("DrawVertexBufferCount", {float(*count)});
}

inline dr_graphics_api_t* Install(test_support::TestEngine& engine) {
    dr_graphics_api_t* g = engine.RecordGraphics();
    g->DR_Graphics_DrawBitmapQuad = DrawBitmapQuad;
    g->DR_Graphics_SetShader = SetShader;
    g->DR_Graphics_SetRenderState = SetRenderState;
    g->DR_Graphics_SetTextureFilter = SetTextureFilter;
    g->DR_Graphics_SetFilterMode = SetFilterMode;
    g->DR_Graphics_PushProjectionTransform = PushProjection;
    g->DR_Graphics_PopProjectionTransform = PopProjection;
    g->DR_Graphics_DrawTriangles = DrawTriangles;
    g->DR_Graphics_CreateIndexBuffer = CreateIndexBuffer;
    g->DR_Graphics_LockIndexBuffer = LockIndexBuffer;
    g->DR_Graphics_UnlockIndexBuffer = UnlockIndexBuffer;
    g->DR_Graphics_FreeIndexBuffer = FreeIndexBuffer;
    g->DR_Graphics_CreateVertexBuffer = CreateVertexBuffer;
    g->DR_Graphics_LockVertexBuffer = LockVertexBuffer;
    g->DR_Graphics_UnlockVertexBuffer = UnlockVertexBuffer;
    g->DR_Graphics_FreeVertexBuffer = FreeVertexBuffer;
    g->DR_Graphics_DrawVertexBufferCount = DrawVertexBufferCount;
    FailIndexLocks() = false;
    IndexBuffersCreated() = 0;
    DrawnQuadBitmaps().clear();
    return g;
}

// A bitmap record of the given size (no texture).
inline dr_bitmap_t MakeBitmap(int width, int height) {
    dr_bitmap_t bitmap{};
    bitmap.width = width;
    bitmap.height = height;
    return bitmap;
}

}  // namespace render_test
