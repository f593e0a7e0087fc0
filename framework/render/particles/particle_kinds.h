// The three particle kinds: a textured quad (camera-facing, stretched along its velocity or
// flat in the stage's plane, optionally lit per pixel), a small model, and a line of text.
// Each draws queued into the stage renderer or immediately with the engine.
#pragma once

#include "engine/core/string.h"
#include "engine/graphics/models/model_instance.h"
#include "framework/render/particles/particle.h"
#include "framework/render/particles/particle_links.h"

class Model;

class BitmapParticle : public Particle {
public:
    BitmapParticle() : Particle(PARTICLE_CLASS_BITMAP) {}

    float GetRadius() const override;
    void DrawQueued(ParticleRenderQueue* queue) override;
    void DrawImmediate() override;

    // The unlit corners from the system's stored camera; false when nothing is drawn (a
    // GPU-lit line). With lit the lit corners are built instead.
    bool BuildQuad(bool lit_quad);

    dr_bitmap_t* bitmap = nullptr;
    float line_length = 0.0f;
    dr_batch_vertex_t corners[4];
    ParticleLitVertex lit_corners[4];
};

class ModelParticle : public Particle {
public:
    ModelParticle() : Particle(PARTICLE_CLASS_MODEL) {}

    float GetRadius() const override;
    void DrawQueued(ParticleRenderQueue* queue) override;
    void DrawImmediate() override;

    // Binds the model and gives the instance its lights.
    void SetModel(Model* model);
    // World matrix, lights, buffers and surface colours for drawing.
    void UpdateTransform();

    ModelInstance instance;
};

class TextParticle : public Particle {
public:
    TextParticle() : Particle(PARTICLE_CLASS_TEXT) {}

    float GetRadius() const override;
    void DrawQueued(ParticleRenderQueue* queue) override;
    void DrawImmediate() override;

    String text;
    dr_font_t* font = nullptr;
};

// The colour bitmap and text particles draw with: rgb (times the light colour when POINT-lit)
// and the alpha times the system's alpha.
void GetParticleDrawColor(const Particle* particle, float* rgba);
// 0xAARRGGBB, each channel the float times 255 truncated (clamped to 0..255).
uint32_t PackParticleColor(const float* rgba);
