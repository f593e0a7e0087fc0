// A frame of 100 particle emitters with their live particles (each emitter's timer, emission,
// particle stepping, radius and bounds) against the floor of stepping the same 100 particle
// systems alone. Both keep their particles near the emitters' steady state: every emitter emits
// 4 particles every 0.1 s that live 4 s. Items are particles stepped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/graphics/services/bitmap.h"
#include "framework/render/particles/particle_effect.h"
#include "framework/render/particles/particle_links.h"
#include "framework/render/particles/particle_system.h"
#include "framework/stage/objects/so_particle_emitter.h"

namespace {

const int kEmitters = 100;
const float kFrame = 1.0f / 60.0f;
const float kLife = 4.0f;
// The floor's particles only die; it is brought back to the steady state this often.
const int kFloorRefillFrames = 30;

struct Scene {
    Scene() : effect("bench-emitter") {
        effect.CreateDefault();
        ParticleEffectComponent* component = (*effect.lists[PARTICLE_DETAIL_DEFAULT])[0];
        component->bitmaps->bitmaps.Add(&bitmap);
        component->bitmaps->is_set = true;
        component->number_of_particles->min = component->number_of_particles->max = 4;
        component->age_to_die->Parse("4");
        component->move_angle_spread->Parse("30");
        component->move_speed->Parse("20;60");
        for (int i = 0; i < kEmitters; i++) {
            emitters.emplace_back(new SOParticleEmitter());
            SOParticleEmitter* emitter = emitters.back().get();
            emitter->transform.position[0] = static_cast<float>(i % 10) * 200.0f;
            emitter->transform.position[1] = static_cast<float>(i / 10) * 200.0f;
            emitter->transform.UpdateMatrices();
            emitter->particle_system->on_stage = 0;
            emitter->SetEffectAndInterval(&effect, 0.1f);
        }
        Refill();
    }
    // Every emitter at the steady state of its effect.
    void Refill() {
        srand(5);
        for (auto& emitter : emitters) {
            emitter->particle_system->Clear();
            emitter->emit_timer = 0.0f;
            emitter->Prewarm(kLife);
        }
    }

    dr_bitmap_t bitmap = {};
    ParticleEffect effect;
    std::vector<std::unique_ptr<SOParticleEmitter>> emitters;
};

void BM_EmittersUpdateAFrame(benchmark::State& state) {
    Scene scene;
    const int64_t before = g_particles_updated;
    for (auto _ : state) {
        for (auto& emitter : scene.emitters) emitter->Update(kFrame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(g_particles_updated - before);
    state.counters["particles_per_frame"] =
        benchmark::Counter(static_cast<double>(g_particles_updated - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EmittersUpdateAFrame)->Unit(benchmark::kMicrosecond);

// The floor: the same systems stepped by ParticleSystem::Update alone.
void BM_TheirParticleSystemsUpdateAFrame(benchmark::State& state) {
    Scene scene;
    int64_t stepped = 0;
    int frame = 0;
    for (auto _ : state) {
        if (++frame % kFloorRefillFrames == 0) {
            state.PauseTiming();
            scene.Refill();
            state.ResumeTiming();
        }
        const int64_t before = g_particles_updated;
        for (auto& emitter : scene.emitters) emitter->particle_system->Update(kFrame);
        stepped += g_particles_updated - before;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(stepped);
    state.counters["particles_per_frame"] =
        benchmark::Counter(static_cast<double>(stepped) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TheirParticleSystemsUpdateAFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
