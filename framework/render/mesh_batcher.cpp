#include "framework/render/mesh_batcher.h"

#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/vertex_buffers.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/render/shader_effect.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

const int32_t kMeshBlendOrder[] = {BLEND_ADDITIVE, BLEND_NORMAL, BLEND_MULTIPLY_ADD, BLEND_SUBTRACTIVE,
                                   BLEND_MULTIPLY, BLEND_MULTIPLY_2X};

void CopyMaterial(ModelSurfaceMaterial& to, const ModelSurfaceMaterial& from) {
    to.name.Assign(from.name.c_str());
    memcpy(to.color, from.color, sizeof(to.color));
    memcpy(to.specular, from.specular, sizeof(to.specular));
    to.specular_power = from.specular_power;
    to.tags = from.tags;
    to.shader_effect = from.shader_effect;
    to.render_mode = from.render_mode;
    to.pass = from.pass;
    to.blend_mode = from.blend_mode;
    to.has_alpha = from.has_alpha;
    to.two_sided = from.two_sided;
    memcpy(to.texture_scale, from.texture_scale, sizeof(to.texture_scale));
    for (int i = 0; i < ModelSurfaceMaterial::kTextureSlots; i++) to.textures[i] = from.textures[i];
}

bool HasAlpha(const dr_bitmap_t* bitmap) { return bitmap && (bitmap->flags & 1) != 0; }

}  // namespace

MeshBatcher::~MeshBatcher() { ReleaseBuffers(); }

void MeshBatcher::Init(const Tags& tag_set) {
    tags = tag_set;
    quad_count = 0;
    for (Array<MeshBatch*>& group : batches) {
        for (MeshBatch* batch : group) batch->quad_count = 0;
    }
    blend_order_count = 6;
    for (int i = 0; i < blend_order_count; i++) blend_order[i] = kMeshBlendOrder[i];
}

MeshBatch* MeshBatcher::NewBatch(int32_t blend_mode) {
    dr_graphics_api_t* g = Graphics();
    if (!g || capacity <= 0) return nullptr;
    dr_vertex_buffer_t* buffer = g->DR_Graphics_CreateVertexBuffer(kMeshVertexFormat, nullptr, capacity * 4, 1);
    if (!buffer) return nullptr;
    MeshBatch* batch = new MeshBatch();
    batch->blend_mode = blend_mode;
    batch->vertex_buffer = buffer;
    LockBatch(batch);
    batches[blend_mode].Add(batch);
    return batch;
}

bool MeshBatcher::LockBatch(MeshBatch* batch) {
    if (batch->locked) return true;
    dr_graphics_api_t* g = Graphics();
    if (!g || !batch->vertex_buffer || !g->DR_Graphics_LockVertexBuffer(batch->vertex_buffer)) return false;
    batch->locked = reinterpret_cast<MeshVertex*>(batch->vertex_buffer->data);
    return batch->locked != nullptr;
}

MeshBatch* MeshBatcher::GetBatchForBitmap(dr_bitmap_t* bitmap, int32_t blend_mode, int needed) {
    if (blend_mode < 0 || blend_mode >= kBlendModeCount || needed > capacity) return nullptr;
    for (MeshBatch* batch : batches[blend_mode]) {
        if (batch->material.textures[ModelSurfaceMaterial::DIFFUSE].bitmap == bitmap &&
            batch->quad_count + needed <= capacity) {
            return batch;
        }
    }
    MeshBatch* batch = NewBatch(blend_mode);
    if (!batch) return nullptr;
    batch->material.Init();
    batch->material.textures[ModelSurfaceMaterial::DIFFUSE].bitmap = bitmap;
    batch->material.has_alpha = HasAlpha(bitmap);
    return batch;
}

MeshBatch* MeshBatcher::GetBatchForMaterial(const ModelSurfaceMaterial* material, int32_t blend_mode, int needed) {
    if (!material || blend_mode < 0 || blend_mode >= kBlendModeCount || needed > capacity) return nullptr;
    for (MeshBatch* batch : batches[blend_mode]) {
        if (ModelSurfaceMaterial::Equals(&batch->material, material) && batch->quad_count + needed <= capacity) {
            return batch;
        }
    }
    MeshBatch* batch = NewBatch(blend_mode);
    if (!batch) return nullptr;
    CopyMaterial(batch->material, *material);
    return batch;
}

void MeshBatcher::WidenBounds(const float* box) {
    if (quad_count == 0) {
        memcpy(bounds, box, sizeof(bounds));
        return;
    }
    for (int i = 0; i < 3; i++) {
        bounds[i] = std::fmin(bounds[i], box[i]);
        bounds[i + 3] = std::fmax(bounds[i + 3], box[i + 3]);
    }
}

void MeshBatcher::GrowBoundsByQuad(const MeshQuad& quad) {
    const MeshVertex& a = quad.vertices[0];
    const MeshVertex& b = quad.vertices[3];
    const float cx = (a.x + b.x) * 0.5f, cy = (a.y + b.y) * 0.5f, cz = (a.z + b.z) * 0.5f;
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const float r = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
    const float box[6] = {cx - r, cy - r, cz - r, cx + r, cy + r, cz + r};
    WidenBounds(box);
}

void MeshBatcher::AddQuad(dr_bitmap_t* bitmap, const MeshQuad& quad, int32_t blend_mode) {
    MeshBatch* batch = GetBatchForBitmap(bitmap, blend_mode, 1);
    if (!batch || !LockBatch(batch)) return;
    GrowBoundsByQuad(quad);
    quad_count++;
    memcpy(batch->locked + batch->quad_count * 4, quad.vertices, sizeof(MeshQuad));
    batch->quad_count++;
}

void MeshBatcher::AddQuads(const ModelSurfaceMaterial* material, const MeshQuad* quads, int count,
                           int32_t blend_mode) {
    if (!quads || count <= 0) return;
    MeshBatch* batch = GetBatchForMaterial(material, blend_mode, count);
    if (!batch || !LockBatch(batch)) return;
    for (int i = 0; i < count; i++) {
        GrowBoundsByQuad(quads[i]);
        quad_count++;
    }
    memcpy(batch->locked + batch->quad_count * 4, quads, sizeof(MeshQuad) * static_cast<size_t>(count));
    batch->quad_count += count;
}

void MeshBatcher::AddTriangle(dr_bitmap_t* bitmap, const QuadVertex* vertices, const float* normal,
                              int32_t blend_mode) {
    if (!vertices) return;
    MeshBatch* batch = GetBatchForBitmap(bitmap, blend_mode, 1);
    if (!batch || !LockBatch(batch)) return;
    const QuadVertex& c0 = vertices[0];
    const QuadVertex& c3 = vertices[3];
    if (quad_count == 0) {
        const float box[6] = {c0.x - 1, c0.y - 1, c0.z - 1, c0.x + 1, c0.y + 1, c0.z + 1};
        memcpy(bounds, box, sizeof(bounds));
    } else {
        const float box[6] = {c0.x, c0.y, c0.z, c0.x, c0.y, c0.z};
        WidenBounds(box);
    }
    const float corner3[6] = {c3.x, c3.y, c3.z, c3.x, c3.y, c3.z};
    quad_count++;  // widen, not replace, for corner 3
    WidenBounds(corner3);
    MeshVertex* out = batch->locked + batch->quad_count * 4;
    for (int i = 0; i < 4; i++) {
        out[i].x = vertices[i].x;
        out[i].y = vertices[i].y;
        out[i].z = vertices[i].z;
        out[i].color = vertices[i].color;
        out[i].u = vertices[i].u;
        out[i].v = vertices[i].v;
        out[i].nx = normal ? normal[0] : 0.0f;
        out[i].ny = normal ? normal[1] : 0.0f;
        out[i].nz = normal ? normal[2] : -1.0f;
    }
    batch->quad_count++;
}

void MeshBatcher::Reset() {
    quad_count = 0;
    for (Array<MeshBatch*>& group : batches) {
        for (MeshBatch* batch : group) batch->quad_count = 0;
    }
}

void MeshBatcher::Draw() {
    if (quad_count == 0) return;
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    // 1. The shared index buffer; a failed lock leaves it unfilled and nothing is drawn with
    // it until a later draw fills it.
    if (!index_buffer) {
        index_buffer = g->DR_Graphics_CreateIndexBuffer(nullptr, capacity * 6, 4);
        index_buffer_filled = false;
    }
    if (!index_buffer) return;
    if (!index_buffer_filled) {
        if (!g->DR_Graphics_LockIndexBuffer(index_buffer)) return;
        uint16_t* indices = reinterpret_cast<uint16_t*>(index_buffer->data);
        if (indices) {
            for (int q = 0; q < capacity; q++) {
                const uint16_t base = static_cast<uint16_t>(4 * q);
                uint16_t* out = indices + 6 * q;
                out[0] = base;
                out[1] = static_cast<uint16_t>(base + 1);
                out[2] = static_cast<uint16_t>(base + 2);
                out[3] = static_cast<uint16_t>(base + 1);
                out[4] = static_cast<uint16_t>(base + 3);
                out[5] = static_cast<uint16_t>(base + 2);
            }
        }
        g->DR_Graphics_UnlockIndexBuffer(index_buffer);
        if (!indices) return;
        index_buffer_filled = true;
    }
    // 2. The light set was filled for the bounds by the owner.
    draw_record.transform = nullptr;
    draw_record.lighting = &lights;
    // 3. The effect for a transparent material with the batcher's tags.
    ModelSurfaceMaterial lookup;
    lookup.Init();
    lookup.render_mode = 1;
    lookup.textures[ModelSurfaceMaterial::DIFFUSE].bitmap = lookup_bitmap;
    lookup.has_alpha = HasAlpha(lookup_bitmap);
    lookup.tags = tags;
    effect = SurfaceEffectRegistry::FindSurfaceMaterialEffectForLights(&lookup, false, &lights);
    if (!effect) return;
    // 4.
    effect->SetDrawConstants(&draw_record);
    if (ShaderEffect* framework_effect = dynamic_cast<ShaderEffect*>(effect)) framework_effect->SetFrameConstants();
    effect->Bind();
    const float one = 1.0f, zero = 0.0f;
    const int align = 0;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    g->DR_Graphics_SetTextAlign(&align);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(BLEND_NORMAL);
    // 5.
    for (int i = 0; i < blend_order_count; i++) {
        const int32_t blend = blend_order[i];
        if (blend < 0 || blend >= kBlendModeCount) continue;
        for (MeshBatch* batch : batches[blend]) {
            effect->BindTextures(&batch->material);
            g->DR_Graphics_SetBlend(batch->blend_mode);
            if (batch->locked) {
                g->DR_Graphics_UnlockVertexBuffer(batch->vertex_buffer);
                batch->locked = nullptr;
            }
            const int index_count = batch->quad_count * 6;
            if (index_count > 0) g->DR_Graphics_DrawVertexBufferCount(batch->vertex_buffer, index_buffer, 0, &index_count);
        }
    }
    g->DR_Graphics_SetShader(nullptr);
}

void MeshBatcher::ReleaseBuffers() {
    dr_graphics_api_t* g = Graphics();
    if (index_buffer && g) g->DR_Graphics_FreeIndexBuffer(index_buffer);
    index_buffer = nullptr;
    index_buffer_filled = false;
    for (Array<MeshBatch*>& group : batches) {
        for (MeshBatch* batch : group) {
            if (g && batch->vertex_buffer) {
                if (batch->locked) g->DR_Graphics_UnlockVertexBuffer(batch->vertex_buffer);
                g->DR_Graphics_FreeVertexBuffer(batch->vertex_buffer);
            }
            delete batch;
        }
        group.Reset();
    }
    quad_count = 0;
}

int MeshBatcher::GetBatchCount() const {
    int total = 0;
    for (const Array<MeshBatch*>& group : batches) total += group.Count();
    return total;
}
