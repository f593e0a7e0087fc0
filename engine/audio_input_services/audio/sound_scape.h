// Sound scapes: named files of sound events on a looping timeline, cached by name for the whole
// run, and the player that runs one scape for one owner, firing each event when the timeline
// passes its time key. Scapes may be got from loading threads; players and scapes in use are
// main-thread only.
#pragma once

#include <cstdint>

#include "engine/audio_input_services/audio/sound_event.h"
#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"  // StageObjectHandle

class DMDatabase;

class SoundScape {
public:
    SoundScape() = default;
    ~SoundScape();
    SoundScape(const SoundScape&) = delete;
    SoundScape& operator=(const SoundScape&) = delete;

    // The cached scape of that name (exact compare), loaded and cached on first request, also
    // when its file is missing. Null for a null name or "!NONE". Any thread.
    static SoundScape* Get(const char* name);
    // Releases the sounds of every cached scape, deletes the scapes and empties the cache.
    static void FreeAll();
    // Scapes in the cache.
    static int GetCachedCount();

    // Replaces the events by those of the file (a DataManager database of the program's
    // instance, read again when it changed on disk). Developer mode validates at once.
    void Load(const char* file_name);
    // Replaces the events by those of a database in the stored form (none for null).
    void LoadFromDatabase(const DMDatabase* database);
    // The stored form in a new database the caller deletes.
    DMDatabase* SaveToDatabase() const;
    // False when the database could not be written.
    bool SaveToFile(const char* path) const;
    // Whether the events in memory differ from the scape's file.
    bool IsModified() const;
    // False, with a warning listing the problems, when an event has bad values.
    bool Validate() const;
    // The largest outer radius of the events; 0 without events.
    float GetMaxRadius() const;
    // One reference more (LoadSounds) or less (ReleaseSounds) on every sound of every event.
    void LoadSounds();
    void ReleaseSounds();

    String name;                     // the file it was loaded from; the cache key
    float length_in_seconds = 3.0f;  // the timeline's length
    Array<SoundEvent*> events;       // owned, in file order
    uint32_t generation = 0;         // counts loads: players rebuild when it changes

    // Where validation warnings go; the framework's on-screen console when it sets this,
    // else a warning log line.
    static void (*print_warning)(const char* text);

private:
    void DeleteEvents();
};

class SoundScapePlayer {
public:
    // Stops every channel at once and rebuilds one event player per event (none for null).
    void SetSoundScape(SoundScape* scape);
    // Advances the timeline, fires the events whose time key it passes and updates them.
    void Update(float frame_seconds);
    // Every playing event fades out over the seconds given.
    void Stop(float fade_out_seconds);
    // Plays every event at once at the position, ignoring the time keys.
    void PlayAll(SoundStage* stage, const vec3_t& position, SoundStageObject* owner_object);

    SoundScape* sound_scape = nullptr;  // not owned: cached scapes live for the whole run
    StageObjectHandle owner;            // may be empty
    float volume = 1.0f;                // given to every event fired
    float timeline = 0.0f;              // seconds
    Array<SoundEventPlayer> event_players;  // one per event of the scape, same order

private:
    void Rebuild(float stop_fade_seconds);
    uint32_t built_generation_ = 0;
};
