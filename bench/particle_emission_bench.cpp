// Particle emission per particle: one effect component emitting 1,000 bitmap particles (the
// count, the draws and every value of each particle) against the floor of spawning the same
// 1,000 particles directly from the particle system with fixed values.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/graphics/services/bitmap.h"
#include "framework/render/particles/particle_effect_component.h"
#include "framework/render/particles/particle_system.h"

namespace {

const int kParticles = 1000;

// A component whose every emission makes exactly kParticles spreading particles.
void Configure(ParticleEffectComponent* component, dr_bitmap_t* bitmap) {
    component->bitmaps->bitmaps.Add(bitmap);
    component->bitmaps->is_set = true;
    component->number_of_particles->min = component->number_of_particles->max = kParticles;
    component->move_angle_spread->Parse("30");
    component->position_spread_box->Parse("10,10,0");
    component->move_speed->Parse("50;80");
    component->angular_velocity->Parse("0,0,-90;0,0,90");
}

void BM_ComponentEmitsParticles(benchmark::State& state) {
    static dr_bitmap_t bitmap = {};
    ParticleSystem system;
    system.Init(kParticles, 0, 0);
    system.on_stage = 0;
    ParticleEffectComponent component;
    Configure(&component, &bitmap);
    ParticleSpawnParameters spawn;
    spawn.system = &system;
    srand(5);
    for (auto _ : state) {
        system.Clear();
        component.Emit(spawn);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ComponentEmitsParticles)->Unit(benchmark::kMicrosecond);

// The floor: the same number of particles taken from the pool with fixed values.
void BM_ParticlesSpawnedDirectly(benchmark::State& state) {
    static dr_bitmap_t bitmap = {};
    ParticleSystem system;
    system.Init(kParticles, 0, 0);
    system.on_stage = 0;
    const float position[3] = {0, 0, 0};
    const float velocity[3] = {60, 0, 0};
    for (auto _ : state) {
        system.Clear();
        for (int i = 0; i < kParticles; i++) system.SpawnBitmapParticle(0.8f, 0, &bitmap, position, velocity);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticlesSpawnedDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace
