// The batched drawing of the graphics services: bitmaps, parts of bitmaps, rotated and
// stretched sprites, rectangles and lines go into the batch, which draws everything that
// shares one texture, one drawing state and one primitive kind in one call; triangle lists
// and client vertex data draw at once. Without a backend every operation draws nothing.
// Main thread only.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/batch_renderer.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap.h"

namespace {

enum { kBitmapReady = 3, kTriangleLimit = DRI_BATCH_TRIANGLE_ELEMENTS };

// The renderer pieces a draw needs; false while the renderer is not started.
struct Renderer {
    RendererImplementation* gl;
    HighLevelRenderer* state;
    BatchRenderer* batch;
};

bool Started(Renderer* out) {
    // The record itself lives as long as the process; only its members change.
    static const dr_renderer_objects_t& objects = DRI_GetRendererObjects();
    if (!objects.implementation || !objects.renderer || !objects.batch) return false;
    *out = Renderer{objects.implementation, objects.renderer, objects.batch};
    return true;
}

// A bitmap can be drawn once it is ready and its texture is on the GPU; one still loading on
// another thread is skipped.
bool Drawable(const dr_bitmap_t* bitmap) {
    // The state may be set by the loading thread that decodes the bitmap.
    return bitmap && __atomic_load_n(&bitmap->state, __ATOMIC_ACQUIRE) == kBitmapReady && bitmap->has_texture &&
           bitmap->texture;
}

// Batched quads and lines sample texture unit 0. A new texture there puts the state out of
// sync, so the vertices pending under the old one are drawn first.
void BindUnit0(HighLevelRenderer* state, dr_bitmap_t* bitmap) {
    GL::Texture* texture = bitmap ? bitmap->texture : nullptr;
    if (state->unit_textures[0] == texture) return;
    state->unit_bitmaps[0] = bitmap;
    state->unit_textures[0] = texture;
    state->textures_applied = false;
    state->in_sync = false;
}

void BindWhite(HighLevelRenderer* state) { BindUnit0(state, state->white_texture); }

// Room for count vertices of the primitive kind in the streaming buffer, after the flush and
// the state application they need; null when the batch cannot take them. A full buffer
// flushes while one more primitive would still fit (above 379 vertices for quads, above 381
// for lines); another kind, or a state that changed, flushes whatever is pending.
inline dr_batch_vertex_t* Reserve(const Renderer& r, int32_t kind, int32_t count) {
    BatchRenderer* batch = r.batch;
    const int32_t limit = DRI_BATCH_VERTICES - 1 - count;
    if (batch->pending > limit) batch->Flush();
    else if ((batch->primitive != kind || !r.state->in_sync) && batch->pending > 0) batch->Flush();
    if (!r.state->in_sync) r.state->ApplyState();
    // The frame maps its first streaming buffer; a draw before that maps it here.
    if (!batch->write) batch->write = r.gl->MapVertexBuffer(&batch->streaming[batch->current]);
    if (!batch->write || batch->pending > limit) return nullptr;
    batch->primitive = kind;
    dr_batch_vertex_t* at = reinterpret_cast<dr_batch_vertex_t*>(batch->write) + batch->pending;
    batch->pending += count;
    batch->appended += count;
    return at;
}

// Keeps the batch's notes of whether every colour appended since its flush has red = blue
// and alpha 255.
inline void NoteColors(BatchRenderer* batch, const dr_batch_vertex_t* vertices, int count) {
    uint32_t differ = 0, alpha = 0xFFu;
    for (int k = 0; k < count; k++) {
        differ |= (vertices[k].color ^ (vertices[k].color >> 16)) & 0xFFu;
        alpha &= vertices[k].color >> 24;
    }
    if (differ) batch->appended_red_is_blue = false;
    if (alpha != 0xFFu) batch->appended_opaque = false;
}

void AppendQuad(const Renderer& r, const dr_batch_vertex_t* quad) {
    if (dr_batch_vertex_t* at = Reserve(r, DRI_BATCH_QUADS, 4)) {
        memcpy(at, quad, 4 * sizeof(dr_batch_vertex_t));
        NoteColors(r.batch, quad, 4);
    }
}

void AppendLine(const Renderer& r, const dr_batch_vertex_t* line) {
    if (dr_batch_vertex_t* at = Reserve(r, DRI_BATCH_LINES, 2)) {
        memcpy(at, line, 2 * sizeof(dr_batch_vertex_t));
        NoteColors(r.batch, line, 2);
    }
}

// An upright rectangle straight into the batch: corners top-left, top-right, bottom-left,
// bottom-right with the quad template's depth and colour, texture coordinates (u0, v0) at the
// top-left and (u1, v1) at the bottom-right.
inline void AppendRectangle(const Renderer& r, float left, float top, float right, float bottom, float u0, float v0,
                            float u1, float v1) {
    dr_batch_vertex_t* at = Reserve(r, DRI_BATCH_QUADS, 4);
    if (!at) return;
    const dr_batch_vertex_t* corner = r.state->quad;
    const uint32_t c0 = corner[0].color, c1 = corner[1].color, c2 = corner[2].color, c3 = corner[3].color;
    at[0] = {left, top, corner[0].z, c0, u0, v0};
    at[1] = {right, top, corner[1].z, c1, u1, v0};
    at[2] = {left, bottom, corner[2].z, c2, u0, v1};
    at[3] = {right, bottom, corner[3].z, c3, u1, v1};
    if (((c0 ^ (c0 >> 16)) | (c1 ^ (c1 >> 16)) | (c2 ^ (c2 >> 16)) | (c3 ^ (c3 >> 16))) & 0xFFu)
        r.batch->appended_red_is_blue = false;
    if ((c0 & c1 & c2 & c3) >> 24 != 0xFFu) r.batch->appended_opaque = false;
}

// Texture coordinates of the drawn part of the bitmap: left u, top v, right u, bottom v.
void SourceCoordinates(const dr_bitmap_t* bitmap, dr_batch_vertex_t* quad) {
    const float* s = bitmap->source;
    quad[0].u = quad[2].u = s[0];
    quad[1].u = quad[3].u = s[2];
    quad[0].v = quad[1].v = s[1];
    quad[2].v = quad[3].v = s[3];
}

// A vertex colour from four float components: the low 8 bits of the integer part of each
// component x 255 (NaN and values beyond the int range give 0), alpha << 24 | red << 16 |
// green << 8 | blue.
uint32_t PackColor(const dr_color_t& color) {
    auto byte = [](float component) -> uint32_t {
        const float scaled = component * 255.0f;
        if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return 0;
        return (uint32_t)(int32_t)scaled & 0xFFu;
    };
    return byte(color.a) << 24 | byte(color.r) << 16 | byte(color.g) << 8 | byte(color.b);
}

// ---- Quads

void DrawBitmap(dr_bitmap_t* bitmap, const float* x, const float* y) {
    Renderer r;
    if (!x || !y || !Drawable(bitmap) || !Started(&r)) return;
    if (!(r.state->color[3] > 0.0f)) return;
    BindUnit0(r.state, bitmap);
    const float* s = bitmap->source;
    AppendRectangle(r, *x, *y, *x + (float)bitmap->width, *y + (float)bitmap->height, s[0], s[1], s[2], s[3]);
}

void DrawBitmapQuad(dr_bitmap_t* bitmap, const dr_batch_vertex_t* corners) {
    Renderer r;
    if (!corners || (bitmap && !Drawable(bitmap)) || !Started(&r)) return;
    dr_batch_vertex_t quad[4];
    memcpy(quad, corners, sizeof(quad));
    if (bitmap) {
        BindUnit0(r.state, bitmap);
        // The caller's coordinates are in the bitmap's 0..1 space.
        const float* s = bitmap->source;
        for (dr_batch_vertex_t& corner : quad) {
            corner.u = s[0] + (s[2] - s[0]) * corner.u;
            corner.v = s[1] + (s[3] - s[1]) * corner.v;
        }
    } else {
        BindWhite(r.state);
    }
    AppendQuad(r, quad);
}

void DrawBitmapLine(dr_bitmap_t* bitmap, const float* point0, const float* point1, const dr_color_t* color0,
                    const dr_color_t* color1, float width0, float width1) {
    Renderer r;
    if (!point0 || !point1 || !color0 || !color1 || !Drawable(bitmap) || !Started(&r)) return;
    const float dx = point0[0] - point1[0], dy = point0[1] - point1[1];
    const float length = sqrtf(dx * dx + dy * dy);
    if (!(length >= 1e-6f)) return;
    // The unit normal of the segment, half a width to each side.
    const float nx = -dy / length, ny = dx / length;
    const float a = width0 / 2.0f, b = width1 / 2.0f;
    BindUnit0(r.state, bitmap);
    dr_batch_vertex_t quad[4];
    memcpy(quad, r.state->quad, sizeof(quad));
    const float xs[4] = {point0[0] - a * nx, point0[0] + a * nx, point1[0] - b * nx, point1[0] + b * nx};
    const float ys[4] = {point0[1] - a * ny, point0[1] + a * ny, point1[1] - b * ny, point1[1] + b * ny};
    const uint32_t colors[2] = {PackColor(*color0), PackColor(*color1)};
    for (int k = 0; k < 4; k++) {
        quad[k].x = xs[k];
        quad[k].y = ys[k];
        quad[k].color = colors[k / 2];
    }
    SourceCoordinates(bitmap, quad);
    AppendQuad(r, quad);
}

void DrawBitmapRS(dr_bitmap_t* bitmap, const float* x, const float* y, const float* angle, const float* scale) {
    Renderer r;
    if (!x || !y || !angle || !scale || !Drawable(bitmap) || !Started(&r)) return;
    const float half = *scale / 2.0f;
    // An odd side is centred on a pixel edge, not between two pixels.
    const float cx = *x - ((bitmap->width & 1) ? half : 0.0f);
    const float cy = *y - ((bitmap->height & 1) ? half : 0.0f);
    const float hw = half * (float)bitmap->width, hh = half * (float)bitmap->height;
    const float s = sinf(*angle), k = cosf(*angle);
    BindUnit0(r.state, bitmap);
    dr_batch_vertex_t quad[4];
    memcpy(quad, r.state->quad, sizeof(quad));
    const float offsets[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
    for (int i = 0; i < 4; i++) {
        const float ox = offsets[i][0], oy = offsets[i][1];
        quad[i].x = cx + ox * k - oy * s;
        quad[i].y = cy + ox * s + oy * k;
    }
    SourceCoordinates(bitmap, quad);
    AppendQuad(r, quad);
}

void DrawSubBitmap(dr_bitmap_t* bitmap, const float* x, const float* y, const float* source_x0,
                   const float* source_y0, const float* source_x1, const float* source_y1) {
    Renderer r;
    if (!x || !y || !source_x0 || !source_y0 || !source_x1 || !source_y1) return;
    if (!Drawable(bitmap) || bitmap->width <= 0 || bitmap->height <= 0 || !Started(&r)) return;
    const float* s = bitmap->source;
    auto u = [&](float at) { return s[0] + at / (float)bitmap->width * (s[2] - s[0]); };
    auto v = [&](float at) { return s[1] + at / (float)bitmap->height * (s[3] - s[1]); };
    BindUnit0(r.state, bitmap);
    AppendRectangle(r, *x, *y, *x + (*source_x1 - *source_x0), *y + (*source_y1 - *source_y0), u(*source_x0),
                    v(*source_y0), u(*source_x1), v(*source_y1));
}

void DrawRect(const float* x, const float* y, const float* width, const float* height) {
    Renderer r;
    if (!x || !y || !width || !height || !Started(&r)) return;
    if (!(r.state->color[3] > 0.0f)) return;
    BindWhite(r.state);
    AppendRectangle(r, *x, *y, *x + *width, *y + *height, 0.5f, 0.5f, 0.5f, 0.5f);
}

// ---- Lines

void DrawLine(const float* x0, const float* y0, const float* x1, const float* y1) {
    Renderer r;
    if (!x0 || !y0 || !x1 || !y1 || !Started(&r)) return;
    BindWhite(r.state);
    const HighLevelRenderer* state = r.state;
    const dr_batch_vertex_t line[2] = {
        {*x0, *y0, state->depth_default, state->quad[0].color, 0.0f, 0.0f},
        {*x1, *y1, state->depth_default, state->quad[0].color, 0.0f, 0.0f},
    };
    AppendLine(r, line);
}

void DrawLine3D(const dr_batch_vertex_t* line) {
    Renderer r;
    if (!line || !Started(&r)) return;
    BindWhite(r.state);
    AppendLine(r, line);
}

// ---- Triangle lists

void Popup(const char* format, int count) {
    if (dr && dr->DR_Popup) dr->DR_Popup(1, format, count, (int)kTriangleLimit);
}

// Whether every index of the drawn triangles names one of the vertices given: one beyond them
// would have the GPU read past the vertices written (bad model data). A refusal is logged with
// the caller's name.
bool IndicesInRange(const char* caller, const uint16_t* indices, int drawn_count, int vertex_count) {
    for (int i = 0; i < drawn_count; i++) {
        if (indices[i] < vertex_count) continue;
        if (dr && dr->DR_Log)
            dr->DR_Log(1, "%s: index %d at %d is out of range (%d vertices). Not drawing at this call.", caller,
                       (int)indices[i], i, vertex_count);
        return false;
    }
    return true;
}

// Indexed triangles through the two triangle buffer pairs, used in turn so that the GPU can
// still read one while the other is written. A null bitmap binds no texture.
void DrawTriangles(dr_bitmap_t* bitmap, const dr_batch_vertex_t* vertices, int vertex_count, const uint16_t* indices,
                   int index_count) {
    Renderer r;
    if (!vertices || !indices || vertex_count <= 0 || index_count <= 0 || !Started(&r)) return;
    if (bitmap && !Drawable(bitmap)) return;
    DRI_FlushPendingBatch();
    if (vertex_count > kTriangleLimit) {
        Popup("BatchRenderer::DrawTriangles(): too many vertices (%i, max %i), draw using vertex and index buffers "
              "instead. Not drawing at this call.",
              vertex_count);
        return;
    }
    if (index_count > kTriangleLimit) {
        Popup("BatchRenderer::DrawTriangles(): too many indices (%i, max %i), draw using vertex and index buffers "
              "instead. Not drawing at this call.",
              index_count);
        return;
    }
    if (index_count < 3) return;
    const int drawn = 3 * (index_count / 3);
    if (!IndicesInRange("BatchRenderer::DrawTriangles()", indices, drawn, vertex_count)) return;
    BatchRenderer* batch = r.batch;
    BindUnit0(r.state, bitmap);
    batch->primitive = DRI_BATCH_QUADS;
    if (!r.state->in_sync) r.state->ApplyState();
    const int pair = batch->triangle_pair;
    VertexBufferStorage* vertex_buffer = &batch->triangle_vertices[pair];
    IndexBufferStorage* index_buffer = &batch->triangle_indices[pair];
    uint8_t* vertex_memory = r.gl->MapVertexBuffer(vertex_buffer);
    if (!vertex_memory) return;
    memcpy(vertex_memory, vertices, (size_t)vertex_count * sizeof(dr_batch_vertex_t));
    r.gl->UploadVertexBuffer(vertex_buffer, DRI_BATCH_VERTEX_FORMAT, vertex_count * (int32_t)sizeof(dr_batch_vertex_t));
    uint8_t* index_memory = r.gl->MapIndexBuffer(index_buffer);
    if (!index_memory) return;
    memcpy(index_memory, indices, (size_t)index_count * sizeof(uint16_t));
    r.gl->UploadIndexBuffer(index_buffer);
    r.state->DrawIndexed(vertex_buffer, index_buffer, GL_TRIANGLES, drawn, 1);
    batch->triangle_pair = 1 - pair;
}

// Indexed triangles from client memory in any vertex format. Each format with a buffer of its
// own keeps it while it is large enough; the shared buffer is made again for another format,
// whose layout differs. A format's vertex size comes from its attributes.
void DrawVertexData(uint32_t vertex_format, const void* vertices, int vertex_count, const uint16_t* indices,
                    int index_count) {
    Renderer r;
    if (!vertices || !indices || vertex_count <= 0 || index_count < 3 || !Started(&r)) return;
    const int drawn = 3 * (index_count / 3);
    if (!IndicesInRange("BatchRenderer::DrawVertexData()", indices, drawn, vertex_count)) return;
    const int32_t format = (int32_t)vertex_format;
    Array<dr_gl_vertex_attribute_t> layout;
    const int64_t stride = DRI_BuildGLVertexLayout(format, false, &layout);
    const int64_t bytes = stride * vertex_count;
    if (stride <= 0 || bytes > INT32_MAX) return;
    BatchRenderer* batch = r.batch;
    const int slot = BatchRenderer::VertexDataSlot(format);
    VertexBufferStorage* vertex_buffer = &batch->vertex_data[slot];
    if (!vertex_buffer->buffer || batch->vertex_data_formats[slot] != format || vertex_buffer->size < bytes) {
        r.gl->DeleteVertexBufferObject(vertex_buffer);
        batch->vertex_data_formats[slot] = 0;
        if (!r.gl->CreateVertexBufferObject((int32_t)bytes, format, 1, vertex_buffer)) {
            r.gl->DeleteVertexBufferObject(vertex_buffer);
            return;
        }
        batch->vertex_data_formats[slot] = format;
    }
    uint8_t* vertex_memory = r.gl->MapVertexBuffer(vertex_buffer);
    if (!vertex_memory) return;
    memcpy(vertex_memory, vertices, (size_t)bytes);
    r.gl->UploadVertexBuffer(vertex_buffer, format, (int32_t)bytes);
    IndexBufferStorage* index_buffer = &batch->vertex_data_indices;
    if (!index_buffer->buffer || index_buffer->size < index_count * 2) {
        r.gl->DeleteIndexBufferObject(index_buffer);
        if (!r.gl->CreateIndexBufferObject(index_count, 1, index_buffer)) {
            r.gl->DeleteIndexBufferObject(index_buffer);
            return;
        }
    }
    uint8_t* index_memory = r.gl->MapIndexBuffer(index_buffer);
    if (!index_memory) return;
    memcpy(index_memory, indices, (size_t)index_count * sizeof(uint16_t));
    r.gl->UploadIndexBuffer(index_buffer);
    if (!DRI_PrepareForDraw()) return;
    r.state->DrawIndexed(vertex_buffer, index_buffer, GL_TRIANGLES, drawn, 1);
}

}  // namespace

void DRI_FillBatchDrawingSlots(dr_graphics_api_t* t) {
    t->DR_Graphics_DrawBitmap = DrawBitmap;
    t->DR_Graphics_DrawBitmapQuad = DrawBitmapQuad;
    t->DR_Graphics_DrawBitmapLine = DrawBitmapLine;
    t->DR_Graphics_DrawBitmapRS = DrawBitmapRS;
    t->DR_Graphics_DrawLine = DrawLine;
    t->DR_Graphics_DrawLine3D = DrawLine3D;
    t->DR_Graphics_DrawRect = DrawRect;
    t->DR_Graphics_DrawSubBitmap = DrawSubBitmap;
    t->DR_Graphics_DrawTriangles = DrawTriangles;
    t->DR_Graphics_DrawVertexData = DrawVertexData;
}
