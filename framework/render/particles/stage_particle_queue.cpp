// The stage renderer as the queue particle systems draw into.
#include "framework/render/particles/stage_particle_queue.h"

#include "framework/render/mesh_batcher.h"
#include "framework/render/quad_batcher.h"
#include "framework/render/stage_renderer.h"

static_assert(sizeof(ParticleLitVertex) == sizeof(MeshVertex), "lit particle corners are mesh vertices");

bool StageParticleQueue::GetCamera(float* right, float* up, float* view, float* position) {
    return renderer && GetParticleCameraAxes(renderer->camera, right, up, view, position);
}

void StageParticleQueue::AddQuad(float layer_z, dr_bitmap_t* bitmap, const dr_batch_vertex_t* corners,
                                 int32_t blend_mode) {
    if (QuadBatcher* batcher = renderer->GetQuadBatcherForLayer(layer_z)) batcher->AddQuad(bitmap, corners, blend_mode);
}

void StageParticleQueue::AddLitQuad(dr_bitmap_t* bitmap, const ParticleLitVertex* corners, int32_t blend_mode) {
    MeshQuad quad;
    for (int k = 0; k < 4; k++) {
        const ParticleLitVertex& c = corners[k];
        quad.vertices[k] = MeshVertex{c.x, c.y, c.z, c.color, c.u, c.v, c.nx, c.ny, c.nz};
    }
    renderer->mesh_batchers[kParticleMeshBatcher].AddQuad(bitmap, quad, blend_mode);
}

void StageParticleQueue::AddModelInstance(ModelInstance* instance) { renderer->bucket_sets[0].AddModelInstance(instance); }

void StageParticleQueue::AddText(const float* position, float angle, float scale, dr_font_t* font, const char* text,
                                 const float* rgba, int32_t blend_mode) {
    renderer->world_texts.AddText(position[0], position[1], position[2], angle, scale, font, text, rgba, blend_mode);
}
