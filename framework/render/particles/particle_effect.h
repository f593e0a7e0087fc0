// A particle effect: the component lists of one effect file, one per detail level. The file
// may hold DEFAULT, MEDIUM and LOW; missing lower levels are built from the file's DEFAULT
// nodes, thinned, when first emitted and are never saved. Effects are created and handed out
// only by the particle effect manager, keyed by file name.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/render/particles/particle_effect_component.h"

class DMDatabase;
class ParticleSystem;
class StageObject;

struct ParticleEffect {
    explicit ParticleEffect(const char* name);
    ~ParticleEffect();
    ParticleEffect(const ParticleEffect&) = delete;
    ParticleEffect& operator=(const ParticleEffect&) = delete;

    // Raises the reference count; the first reference loads the file.
    void AddReference();
    // Deletes every list and loads the file again.
    void Reload();
    // The DEFAULT list with one default component; a count of 0 becomes 1.
    void CreateDefault();
    // A level's list from the file's DEFAULT nodes, each reduced for the level.
    void BuildDetailLevel(int32_t level);
    // The same without the reduction (the effect editor starts a level from it).
    void CopyDefaultToDetailLevel(int32_t level);
    // Deletes a level's list; a level outside 0..2 is ignored.
    void ClearDetailLevel(int32_t level);

    // Every component of the list of the manager's detail level emits the request.
    void Emit(const ParticleSpawnParameters& spawn);
    // Emit with a request built from rotation angles (radians); velocity 0, scale and alpha 1.
    void Spawn(ParticleSystem* system, const float* position, float angle_x, float angle_y, float angle_z,
               float time_offset, StageObject* owner, bool play_sounds);
    // Live particles per class (UNKNOWN, BITMAP, MODEL, TEXT) of the DEFAULT list for an
    // emission every emit_interval seconds, each at most 2048; nested effects are counted
    // kParticleCountDepth deep at most.
    void CountParticles(float emit_interval, int32_t* counts, int depth = 0) const;
    // Writes the non-derived lists to an ".xml" path; refused while never loaded.
    bool SaveToFile(const char* path) const;
    // The arrays SaveToFile writes, added to an empty database.
    void WriteToDatabase(DMDatabase* database) const;

    // The list of a level, or null.
    Array<ParticleEffectComponent*>* GetList(int32_t level) const;

    // Whether a name may be read or written as an effect file: a relative path (or "res://")
    // ending in ".xml" without "..".
    static bool IsAcceptedName(const char* name);

    String file_name;  // the name the effect was asked for; also its database's name
    Array<ParticleEffectComponent*>* lists[kParticleDetailLevels] = {nullptr, nullptr, nullptr};
    int32_t reference_count = 0;
    uint8_t load_state = 0;  // the manager's, under its lock

private:
    void Load();
    void DeleteLists();
    // New components from the file's DEFAULT array into a fresh list of the level.
    void CopyFileDefault(int32_t level, bool reduce);
    // The list emission uses at the level; built when missing and DEFAULT exists.
    Array<ParticleEffectComponent*>* ChooseList(int32_t level);

    bool name_reported_ = false;  // a refused name is logged once
};
