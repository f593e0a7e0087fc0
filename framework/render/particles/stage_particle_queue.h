// The stage renderer as the queue particle systems draw into: quads to the quad batcher of
// their layer, GPU-lit quads to the PARTICLE mesh batcher, models to the first material bucket
// set and texts to the world texts, seen from the renderer's camera.
#pragma once

#include "framework/render/particles/particle_links.h"

class StageRenderer;

class StageParticleQueue : public ParticleRenderQueue {
public:
    // The PARTICLE mesh batcher is the renderer's first.
    static const int kParticleMeshBatcher = 0;

    explicit StageParticleQueue(StageRenderer* stage_renderer) : renderer(stage_renderer) {}

    bool GetCamera(float* right, float* up, float* view, float* position) override;
    void AddQuad(float layer_z, dr_bitmap_t* bitmap, const dr_batch_vertex_t* corners, int32_t blend_mode) override;
    void AddLitQuad(dr_bitmap_t* bitmap, const ParticleLitVertex* corners, int32_t blend_mode) override;
    void AddModelInstance(ModelInstance* instance) override;
    void AddText(const float* position, float angle, float scale, dr_font_t* font, const char* text,
                 const float* rgba, int32_t blend_mode) override;

    StageRenderer* renderer;
};
