// The one owner of particle effects and of the particle systems actors use as local pools. It
// hands out effects by file name, loading each once on first request (from any thread; a
// second asker waits for the load), keeps the detail level every effect emits at, and is the
// entry through which the game spawns effects.
#pragma once

#include <cstdint>

#include "framework/render/particles/particle_effect.h"

class ParticleSystem;
class StageObject;

class ParticleEffectManager {
public:
    // Once: the lock, detail level DEFAULT, the nested-effect seam and, in developer mode, the
    // help file "res://data/effects/help.txt".
    static void Init();
    // Deletes every effect, removed ones included; the particle systems stay.
    static void Shutdown();
    // Every effect deleted, removed ones included; the manager stays as it is (tests and tools
    // start afresh with it).
    static void Clear();

    // Levels outside DEFAULT (0) .. LOW (2) are clamped.
    static void SetDetailLevel(int32_t level);
    static int32_t GetDetailLevel();

    // The effect of that name, created when unknown and loaded when never loaded; null only
    // for a null or empty name. Concurrent askers of one name get it fully loaded.
    static ParticleEffect* GetEffect(const char* name);
    // The same without loading.
    static ParticleEffect* FindOrCreateEffect(const char* name);
    static bool EffectExists(const char* name);
    // A new effect with one default component, appended without looking for the name.
    static ParticleEffect* CreateEffect(const char* name);
    // Takes the effect off the list: its name is no longer found, and asking for it makes a
    // new effect. The effect itself lives on until Clear or Shutdown, because types, other
    // effects, emitters and live particles may still point at it. An effect not on the list
    // (null, or removed before) is left alone.
    static void RemoveEffect(ParticleEffect* effect);

    // Nothing for a null effect; angles in radians.
    static void SpawnEffect(ParticleEffect* effect, ParticleSystem* system, const float* position, float angle_x,
                            float angle_y, float angle_z, float time_offset, StageObject* owner, bool play_sounds);
    static void SpawnEffectWithParameters(ParticleEffect* effect, const ParticleSpawnParameters& spawn);

    // Main thread: every effect reads its file again.
    static void ReloadAllEffects();
    // Main thread: reloads, loads every file of "effects/" and writes those files back.
    static void ResaveAllEffects();

    // A local pool (128, 32, 0), sized for the effect when one is given and the interval is
    // above 0.01. More than 100 systems warn in developer mode.
    static ParticleSystem* CreateParticleSystem(const ParticleEffect* effect, float emit_interval);
    static void DestroyParticleSystem(ParticleSystem* system);
    static int32_t GetParticleSystemCount();
    // Clears every local pool holding particles that borrow from the effect (see
    // ParticleSystem::ClearParticlesOf); a null effect clears every local pool.
    static void ClearParticlesOfEffect(const ParticleEffect* effect);
};
