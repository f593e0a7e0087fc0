// The sound registry: the 1024 sound slots, found by name and reference counted, with the cache
// mode that says whether a sound's data is loaded, hibernation of unreferenced sounds, the
// choice of a sound's file and the reload of every sound when the implementation is replaced.
#pragma once

#include "engine/audio_input_services/audio/sound.h"
#include "engine/core/string.h"
#include "engine/graphics/services/bitmap_registry.h"  // the cache modes, shared with bitmaps

enum { DRI_SOUND_MAX_REFERENCES = 4096 };

// The registry's slots of the audio sub-table. Get, load, reference and release may run on any
// thread (the table and the counts are guarded by the core mutex GET_SOUND, which is never held
// while a file is opened).
dr_sound_t* DR_Audio_GetSound(const char* name);
// At most one reference per slot over its life; null when the table is full, or for
// DR_CACHE_LOOKUP_ONLY and a name not in the table. DR_CACHE_NOTHING registers without a
// reference. A slot whose count goes from 0 to 1 here is loaded.
dr_sound_t* DR_Audio_GetSoundWithCacheMode(const char* name, int cache_mode);
// One reference per call; loads when the count becomes 1. A count that would pass 4096 stays
// at 4096 ("reference count suspiciously high" popup) and the sound is pinned: a capped count
// no longer matches its holders, so releases leave it and the sound is never freed early.
dr_sound_t* DR_Audio_LoadSound(const char* name);
// Adds *count references; loads when the count was 0. Capped and pinned as LoadSound does.
void DR_Audio_AddSoundReferences(dr_sound_t* sound, const int* count);
// Drops one reference; at zero the sound hibernates (data released, slot and name kept). A
// pinned sound keeps its count.
void DR_Audio_ReleaseSound(dr_sound_t* sound);
bool DR_Audio_IsSoundLoaded(dr_sound_t* sound);
// Whether a file exists for the name: the name itself when it has an extension, else the name
// with ".ogg", ".mp3" or ".wav".
bool DR_Audio_FindSoundFile(const char* name);
// The sound name of a picked sound file: the path without one trailing ".wav", ".ogg" or
// ".mp3" (sounds are named without their extension); other texts are kept as they are.
String DR_Audio_SoundNameOfFile(const char* path);

// Applies a cache mode: one with the bit of DR_CACHE_TEXTURE loads the file (offering a retry
// while it fails), DR_CACHE_NOTHING releases the data.
void DRI_SOUNDS_SetCacheMode(dr_sound_t* sound, int cache_mode);
// Chooses the sound's file by extension and opens it (DRI_SOUNDS_OpenFile).
bool DRI_SOUNDS_LocateFile(dr_sound_t* sound);
// Display re-initialisation: the implementation replaced (sound_installation.h) and every
// named sound located and opened again ("Unable to reload sound '%s'" for a failure). True
// when the platform's implementation plays.
bool DRI_SOUNDS_ReloadImplementation();

// Slots in use so far (the count never shrinks) and one slot by index (null outside).
int DRI_SOUNDS_GetSoundCount();
// The resource reload command: every referenced sound (not a placeholder) is released and
// loaded again, in developer mode only when its file's stamp changed; the music track is
// pointed at its reloaded sound. The number reloaded.
int DRI_SOUNDS_ReloadChangedSounds();
dr_sound_t* DRI_SOUNDS_GetSoundAt(int index);
// Releases every sound's data through the implementation and empties the table (tests and the
// end of a run).
void DRI_SOUNDS_ResetSounds();
