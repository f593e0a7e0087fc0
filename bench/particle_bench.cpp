// Particle systems per particle: ParticleSystem::Update over 10,000 moving bitmap particles
// against the floor of a plain loop doing the same per-particle steps (ageing, gravity, damping,
// the slow-speed test, moving, turning and the alpha from the alpha curve) over plain arrays; and
// ParticleSystem::Draw of 10,000 flat quads (camera, quad building, colour packing) handed to
// DR_Graphics_DrawBitmapQuad against the floor of the same prebuilt quads handed to it, on a
// headless OpenGL ES context (SDL's offscreen driver).
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <cmath>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/frame_steps.h"
#include "engine/core/threading.h"
#include "engine/graphics/graphics_table.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/particles/particle_curves.h"
#include "framework/render/particles/particle_kinds.h"
#include "framework/render/particles/particle_system.h"
#include "bench/offscreen_context.h"

namespace {

const int kWidth = 256, kHeight = 256;
const int kParticles = 10000;
const float kStep = 1.0f / 60.0f;

// Both update sides start their particles over every kStepsPerRun steps, with the timer
// stopped: the damping slowly brings the sideways speeds down to numbers so small (subnormal)
// that every operation on them costs many times the usual, which would measure the processor's
// slow path instead of the loop after enough iterations.
const int kStepsPerRun = 1024;

// The start of particle i: its position and velocity.
void StartOf(int i, float* p, float* v) {
    p[0] = (float)((i * 37) % (kWidth - 8));
    p[1] = (float)((i * 91) % (kHeight - 8));
    p[2] = 0.0f;
    v[0] = (float)(i % 13) - 6.0f;
    v[1] = (float)(i % 7) - 3.0f;
    v[2] = -100.0f;
}

// 10,000 immortal bitmap particles off stage that never stop and never collide.
void Fill(ParticleSystem* system, dr_bitmap_t* bitmap) {
    system->Init(kParticles, 0, 0);
    system->on_stage = 0;
    for (int i = 0; i < kParticles; i++) {
        float p[3], v[3];
        StartOf(i, p, v);
        Particle* particle = system->SpawnBitmapParticle(1e9f, PARTICLE_IMMORTAL, bitmap, p, v);
        particle->alpha_curve = particle->scale_curve = StandardCurves::CurveOne();
        particle->dampening = 0.9f;
    }
}

// Every particle back at its start (the pool's array order is the spawn order).
void Restart(ParticleSystem* system) {
    for (int i = 0; i < kParticles; i++) {
        Particle* particle = system->bitmap_pool->particles[i];
        StartOf(i, particle->position, particle->velocity);
        particle->age = 0.0f;
        for (float& angle : particle->rotation) angle = 0.0f;
    }
}

void BM_ParticleSystemUpdate(benchmark::State& state) {
    static dr_bitmap_t bitmap = {};
    bitmap.width = bitmap.height = 8;
    ParticleSystem system;
    Fill(&system, &bitmap);
    int steps = 0;
    for (auto _ : state) {
        if (++steps == kStepsPerRun) {
            state.PauseTiming();
            Restart(&system);
            steps = 0;
            state.ResumeTiming();
        }
        system.Update(kStep);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleSystemUpdate)->Unit(benchmark::kMicrosecond);

// The floor: the same steps over plain arrays. Every particle here has the dampening 0.9, so the
// loop raises it to the power once per step, where the system may do so once per dampening.
struct PlainParticles {
    std::vector<float> positions, velocities, rotations, angular_velocities;
    std::vector<float> ages, ages_to_die, gravity_multipliers, alpha_multipliers, alphas;

    PlainParticles()
        : positions(3 * kParticles), velocities(3 * kParticles), rotations(3 * kParticles),
          angular_velocities(3 * kParticles), ages(kParticles), ages_to_die(kParticles, 1e9f),
          gravity_multipliers(kParticles, 1.0f), alpha_multipliers(kParticles, 1.0f), alphas(kParticles) {
        Restart();
    }
    void Restart() {
        for (int i = 0; i < kParticles; i++) {
            StartOf(i, &positions[3 * i], &velocities[3 * i]);
            ages[i] = 0.0f;
            for (int k = 0; k < 3; k++) rotations[3 * i + k] = 0.0f;
        }
    }
};

void BM_PlainIntegrationLoop(benchmark::State& state) {
    PlainParticles plain;
    const FloatCurve* alpha_curve = StandardCurves::CurveOne();
    const float gravity[3] = {0, 0, 800};
    int steps = 0;
    for (auto _ : state) {
        if (++steps == kStepsPerRun) {
            state.PauseTiming();
            plain.Restart();
            steps = 0;
            state.ResumeTiming();
        }
        const float damping = std::pow(0.9f, kStep);
        int alive = 0;
        for (int i = 0; i < kParticles; i++) {
            float& age = plain.ages[i];
            age += kStep;
            // Immortal particles past their age would test their curves' ends here.
            alive += age <= plain.ages_to_die[i];
            float* v = &plain.velocities[3 * i];
            for (int k = 0; k < 3; k++) v[k] = (v[k] + gravity[k] * plain.gravity_multipliers[i] * kStep) * damping;
            const float q = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
            if (q <= 0.1f) {
                v[0] = v[1] = v[2] = 0.0f;
            } else {
                for (int k = 0; k < 3; k++) plain.positions[3 * i + k] += v[k] * kStep;
            }
            for (int k = 0; k < 3; k++) plain.rotations[3 * i + k] += plain.angular_velocities[3 * i + k] * kStep;
            plain.alphas[i] = plain.alpha_multipliers[i] * alpha_curve->Evaluate(age / plain.ages_to_die[i]);
        }
        benchmark::DoNotOptimize(alive);
        benchmark::DoNotOptimize(plain.positions.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PlainIntegrationLoop)->Unit(benchmark::kMicrosecond);

struct Setup {
    bool ok = false;
    OffscreenContext context;
    dr_api_t table = {};
    dr_graphics_api_t* graphics = nullptr;
    dr_bitmap_t sprite = {};
};

// The renderer started once on an offscreen window, with an 8 x 8 sprite.
Setup& Renderer() {
    static Setup* setup = [] {
        Setup* s = new Setup();
        // Freed memory stays with the process. Otherwise whether the GL driver's per-draw blocks
        // are handed back to the system at the heap's top (and faulted in again on the next
        // draw) depends on which large blocks the process happened to free before, which the
        // allocator uses to raise its own threshold: a floor that built a large vector first
        // ran without that cost and the drawing side with it.
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        s->graphics = StartOffscreenRenderer("particle bench", kWidth, kHeight, &s->context, &s->table);
        if (!s->graphics) return s;
        RendererImplementation* gl = DRI_GetRendererObjects().implementation;
        std::vector<unsigned char> pixels(8 * 8 * 4, 255);
        dr_bitmap_t& sprite = s->sprite;
        sprite.width = sprite.pixel_width = sprite.height = sprite.pixel_height = 8;
        sprite.format = 7;
        sprite.type = 1;
        sprite.depth = 1;
        sprite.state = 3;
        int32_t levels = 1;
        dr_gl_texture_extent_t extent = {};
        sprite.texture = gl->CreateTexture(1, 7, 8, 8, &levels, &extent);
        gl->UploadTexture(sprite.texture, 7, extent.width, extent.height, 1, 1, pixels.data(), false);
        sprite.has_texture = 1;
        sprite.texture_width = extent.width;
        sprite.texture_height = extent.height;
        sprite.source[2] = sprite.source[3] = 1.0f;
        dr = &s->table;
        CobaltfernFramework::Instance().CreateSettings();
        s->ok = true;
        return s;
    }();
    return *setup;
}

// Queued quads handed straight to the engine's quad drawing, standing where the stage
// renderer's quad batcher takes them.
class EngineQueue : public ParticleRenderQueue {
public:
    bool GetCamera(float* r, float* u, float* v, float* p) override {
        for (int i = 0; i < 3; i++) r[i] = u[i] = v[i] = p[i] = 0.0f;
        r[0] = u[1] = v[2] = 1.0f;
        return true;
    }
    void AddQuad(float, dr_bitmap_t* bitmap, const dr_batch_vertex_t* corners, int32_t) override {
        graphics->DR_Graphics_DrawBitmapQuad(bitmap, corners);
    }
    void AddLitQuad(dr_bitmap_t*, const ParticleLitVertex*, int32_t) override {}
    void AddModelInstance(ModelInstance*) override {}
    void AddText(const float*, float, float, dr_font_t*, const char*, const float*, int32_t) override {}
    dr_graphics_api_t* graphics = nullptr;
};

void BM_ParticleSystemDraw(benchmark::State& state) {
    Setup& s = Renderer();
    if (!s.ok) {
        state.SkipWithError("no headless OpenGL ES context");
        return;
    }
    ParticleSystem system;
    Fill(&system, &s.sprite);
    EngineQueue queue;
    queue.graphics = s.graphics;
    for (auto _ : state) {
        DRI_RendererOperations->BeginFrame();
        system.Draw(&queue);
        DRI_RendererOperations->EndFrame();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleSystemDraw)->Unit(benchmark::kMicrosecond);

// The floor: the same quads, built once, handed to DR_Graphics_DrawBitmapQuad.
void BM_PrebuiltQuadsDrawn(benchmark::State& state) {
    Setup& s = Renderer();
    if (!s.ok) {
        state.SkipWithError("no headless OpenGL ES context");
        return;
    }
    ParticleSystem system;
    Fill(&system, &s.sprite);
    std::vector<dr_batch_vertex_t> quads;
    for (Particle* p = system.bitmap_pool->live_head; p; p = p->next) {
        BitmapParticle* bitmap = static_cast<BitmapParticle*>(p);
        bitmap->BuildQuad(false);
        quads.insert(quads.end(), bitmap->corners, bitmap->corners + 4);
    }
    for (auto _ : state) {
        DRI_RendererOperations->BeginFrame();
        for (size_t i = 0; i < quads.size(); i += 4) s.graphics->DR_Graphics_DrawBitmapQuad(&s.sprite, &quads[i]);
        DRI_RendererOperations->EndFrame();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PrebuiltQuadsDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace
