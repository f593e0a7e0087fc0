// The batch's GPU buffers and its flush.
#include "engine/graphics/renderer/batch_renderer.h"

#include <string.h>

namespace {

// Formats with a vertex-data buffer of their own; the last buffer is shared by the others.
const int32_t kVertexDataFormats[DRI_BATCH_VERTEX_DATA_BUFFERS - 1] = {1, 7, 15, 47, 111, 385, 399};
// Made in advance: POSITION; with COLOR, TEXTURE_COORDINATE_0, NORMAL; + TANGENT; + BITANGENT.
const int32_t kVertexDataMadeFirst[4] = {0, 2, 3, 4};

}  // namespace

bool BatchRenderer::Create() {
    bool ok = true;
    const int32_t stride = 24;
    for (int i = 0; i < DRI_BATCH_STREAMING_BUFFERS; i++)
        ok &= gl_->CreateVertexBufferObject(DRI_BATCH_VERTICES * stride, DRI_BATCH_VERTEX_FORMAT, 0, &streaming[i]);
    for (int i = 0; i < 2; i++) {
        ok &= gl_->CreateIndexBufferObject(DRI_BATCH_TRIANGLE_ELEMENTS, 0, &triangle_indices[i]);
        ok &= gl_->CreateVertexBufferObject(DRI_BATCH_TRIANGLE_ELEMENTS * stride, DRI_BATCH_VERTEX_FORMAT, 0,
                                            &triangle_vertices[i]);
    }
    for (int slot : kVertexDataMadeFirst) {
        Array<dr_gl_vertex_attribute_t> layout;
        const int32_t format = kVertexDataFormats[slot];
        const int32_t stride = DRI_BuildGLVertexLayout(format, false, &layout);
        ok &= gl_->CreateVertexBufferObject(DRI_BATCH_VERTICES * stride, format, 0, &vertex_data[slot]);
        vertex_data_formats[slot] = format;
    }
    ok &= gl_->CreateIndexBufferObject(DRI_BATCH_VERTICES, DRI_GL_USAGE_STATIC, &lines);
    ok &= gl_->CreateIndexBufferObject(DRI_BATCH_QUAD_INDICES, DRI_GL_USAGE_STATIC, &quads);
    if (uint16_t* line_indices = (uint16_t*)gl_->MapIndexBuffer(&lines)) {
        for (int i = 0; i < DRI_BATCH_VERTICES; i++) line_indices[i] = (uint16_t)i;
        gl_->UploadIndexBuffer(&lines);
    }
    if (uint16_t* quad_indices = (uint16_t*)gl_->MapIndexBuffer(&quads)) {
        for (int q = 0; q < DRI_BATCH_QUAD_INDICES / 6; q++) {
            const uint16_t first = (uint16_t)(4 * q);
            const uint16_t order[6] = {0, 1, 2, 1, 3, 2};
            for (int k = 0; k < 6; k++) quad_indices[6 * q + k] = (uint16_t)(first + order[k]);
        }
        gl_->UploadIndexBuffer(&quads);
    }
    current = 0;
    write = nullptr;
    pending = 0;
    appended = 0;
    appended_red_is_blue = true;
    appended_opaque = true;
    primitive = DRI_BATCH_QUADS;
    triangle_pair = 0;
    draws = 0;
    created_ = true;
    return ok;
}

void BatchRenderer::Destroy() {
    if (!created_) return;
    for (int i = 0; i < DRI_BATCH_STREAMING_BUFFERS; i++) gl_->DeleteVertexBufferObject(&streaming[i]);
    for (int i = 0; i < 2; i++) {
        gl_->DeleteIndexBufferObject(&triangle_indices[i]);
        gl_->DeleteVertexBufferObject(&triangle_vertices[i]);
    }
    for (int i = 0; i < DRI_BATCH_VERTEX_DATA_BUFFERS; i++) {
        gl_->DeleteVertexBufferObject(&vertex_data[i]);
        vertex_data_formats[i] = 0;
    }
    gl_->DeleteIndexBufferObject(&vertex_data_indices);
    triangle_pair = 0;
    gl_->DeleteIndexBufferObject(&lines);
    gl_->DeleteIndexBufferObject(&quads);
    current = 0;
    write = nullptr;
    pending = 0;
    appended = 0;
    appended_red_is_blue = true;
    appended_opaque = true;
    created_ = false;
}

void BatchRenderer::Flush() {
    if (!created_) return;
    VertexBufferStorage* buffer = &streaming[current];
    if (write)
        gl_->UploadVertexBuffer(buffer, DRI_BATCH_VERTEX_FORMAT, pending * (int32_t)sizeof(dr_batch_vertex_t),
                                pending == appended && appended_red_is_blue);
    write = nullptr;
    if (pending > 0) {
        // Opaque vertices whose blend would leave the target as they write it draw without
        // blending, which spares the rasteriser reading the target; the state goes back after.
        const bool unblended = pending == appended && appended_opaque && renderer_->OpaqueVerticesNeedNoBlending();
        if (unblended) gl_->SetBlending(false);
        if (primitive == DRI_BATCH_QUADS) {
            renderer_->DrawIndexed(buffer, &quads, GL_TRIANGLES, 3 * (pending / 2), 1, false);
            draws++;
        } else if (primitive == DRI_BATCH_LINES) {
            renderer_->DrawIndexed(buffer, &lines, GL_LINES, 2 * (pending / 2), 1, false);
            draws++;
        }
        if (unblended) gl_->SetBlending(true);
    }
    current = (current + 1) % DRI_BATCH_STREAMING_BUFFERS;
    pending = 0;
    appended = 0;
    appended_red_is_blue = true;
    appended_opaque = true;
    write = gl_->MapVertexBuffer(&streaming[current]);
}

int BatchRenderer::VertexDataSlot(int32_t format) {
    for (int i = 0; i < DRI_BATCH_VERTEX_DATA_BUFFERS - 1; i++)
        if (kVertexDataFormats[i] == format) return i;
    return DRI_BATCH_VERTEX_DATA_BUFFERS - 1;
}
