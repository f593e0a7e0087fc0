// Shared pieces of the particle tests: a bitmap record of a given size, a queue recording what
// queued drawing hands the stage renderer, and a recorder of nested effect spawns.
#pragma once

#include <string>
#include <vector>

#include "engine/graphics/services/bitmap.h"
#include "framework/render/particles/particle_links.h"

namespace particle_test {

inline dr_bitmap_t SizedBitmap(int width, int height) {
    dr_bitmap_t bitmap{};
    bitmap.width = width;
    bitmap.height = height;
    bitmap.source[2] = bitmap.source[3] = 1.0f;
    return bitmap;
}

struct QueuedQuad {
    float layer_z;
    dr_bitmap_t* bitmap;
    dr_batch_vertex_t corners[4];
    int32_t blend_mode;
};

class RecordingQueue : public ParticleRenderQueue {
public:
    bool GetCamera(float* r, float* u, float* v, float* p) override {
        for (int i = 0; i < 3; i++) {
            r[i] = right[i];
            u[i] = up[i];
            v[i] = view[i];
            p[i] = position[i];
        }
        return true;
    }
    void AddQuad(float layer_z, dr_bitmap_t* bitmap, const dr_batch_vertex_t* corners, int32_t blend_mode) override {
        QueuedQuad quad{layer_z, bitmap, {corners[0], corners[1], corners[2], corners[3]}, blend_mode};
        quads.push_back(quad);
        order.push_back('b');
    }
    void AddLitQuad(dr_bitmap_t*, const ParticleLitVertex* corners, int32_t) override {
        lit_quads.push_back({corners[0], corners[1], corners[2], corners[3]});
        order.push_back('l');
    }
    void AddModelInstance(ModelInstance*) override { order.push_back('m'); }
    void AddText(const float* p, float, float scale, dr_font_t*, const char* text, const float*, int32_t) override {
        texts.push_back(text);
        text_positions.push_back({p[0], p[1], p[2]});
        text_scales.push_back(scale);
        order.push_back('t');
    }

    float right[3] = {1, 0, 0};
    float up[3] = {0, 1, 0};
    float view[3] = {0, 0, 1};
    float position[3] = {0, 0, -1000};
    std::vector<QueuedQuad> quads;
    std::vector<std::vector<ParticleLitVertex>> lit_quads;
    std::vector<std::string> texts;
    std::vector<std::vector<float>> text_positions;
    std::vector<float> text_scales;
    std::string order;
};

// Nested effect spawns, recorded while an instance lives.
struct SpawnRecord {
    const ParticleEffect* effect;
    ParticleSystem* system;
    float position[3];
};

class SpawnRecorder {
public:
    SpawnRecorder() {
        spawns().clear();
        g_particle_effect_spawn = Record;
    }
    ~SpawnRecorder() { g_particle_effect_spawn = nullptr; }
    static std::vector<SpawnRecord>& spawns() {
        static std::vector<SpawnRecord> list;
        return list;
    }

private:
    static void Record(const ParticleEffect* effect, ParticleSystem* system, const float* p, const float*) {
        spawns().push_back(SpawnRecord{effect, system, {p[0], p[1], p[2]}});
    }
};

}  // namespace particle_test
