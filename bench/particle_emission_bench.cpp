// Particle emission per particle: one effect component emitting 1,000 bitmap particles (the
// count, the draws and every value of each particle) against the floor of spawning the same
// 1,000 particles directly from the particle system with fixed values. Emission must draw its
// numbers from the C library generator, one rand() per drawn value in a fixed order (the
// editor reseeds it to repeat a preview), so the floor makes the same draws beside each spawn.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/graphics/services/bitmap.h"
#include "framework/render/particles/particle_effect_component.h"
#include "framework/render/particles/particle_system.h"

namespace {

const int kParticles = 1000;
// The rand() draws of one emission of the component below: the count, then per particle the
// spread box (3), the move angles (3), the spread cone (2), the move speed, the life, the bitmap,
// the line length, the initial age, the gravity, alpha and scale multipliers, the dampening and
// the restitution, the rotation angles (3), the angular velocities (3) and the two emit
// intervals. The set-up checks the count against the generator.
const int kDrawsPerEmission = 1;
const int kDrawsPerParticle = 26;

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
    // The floor's draw count holds only while emission draws as many numbers.
    srand(5);
    component.Emit(spawn);
    const int after_emission = rand();
    srand(5);
    for (int i = 0; i < kDrawsPerEmission + kParticles * kDrawsPerParticle; i++) rand();
    if (rand() != after_emission) {
        state.SkipWithError("emission draws another number of values than the floor");
        return;
    }
    srand(5);
    for (auto _ : state) {
        system.Clear();
        component.Emit(spawn);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ComponentEmitsParticles)->Unit(benchmark::kMicrosecond);

// The floor: the same number of particles taken from the pool with fixed values, and the same
// number of rand() draws.
void BM_ParticlesSpawnedDirectly(benchmark::State& state) {
    static dr_bitmap_t bitmap = {};
    ParticleSystem system;
    system.Init(kParticles, 0, 0);
    system.on_stage = 0;
    const float position[3] = {0, 0, 0};
    const float velocity[3] = {60, 0, 0};
    srand(5);
    for (auto _ : state) {
        system.Clear();
        unsigned drawn = 0;
        for (int k = 0; k < kDrawsPerEmission; k++) drawn += rand();
        for (int i = 0; i < kParticles; i++) {
            for (int k = 0; k < kDrawsPerParticle; k++) drawn += rand();
            system.SpawnBitmapParticle(0.8f, 0, &bitmap, position, velocity);
        }
        benchmark::DoNotOptimize(drawn);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticlesSpawnedDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace
