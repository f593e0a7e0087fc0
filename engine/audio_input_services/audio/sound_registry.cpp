// The sound registry: slots, names, reference counts, cache modes and the choice of files.
#include "engine/audio_input_services/audio/sound_registry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/audio/sound_channels.h"
#include "engine/audio_input_services/audio/sound_implementation.h"
#include "engine/audio_input_services/audio/sound_installation.h"
#include "engine/audio_input_services/audio/sound_reader.h"
#include "engine/core/engine_state.h"
#include "engine/core/features.h"
#include "engine/core/name_hash.h"
#include "engine/core/service_messages.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"
#include "engine/graphics/services/bitmap_registry.h"

namespace {

// The table and the count of slots ever used; both and every reference count are guarded by
// the core mutex GET_SOUND.
dr_sound_t sounds[DRI_SOUND_SLOTS];
int slots_in_use = 0;

const char* const kSearchedExtensions[] = {"ogg", "mp3", "wav"};
// The longest file path tried, with its terminator; longer ones are cut.
constexpr size_t kPathBufferSize = 513;
constexpr int kRetryButtons = 4;  // cancel, try again, continue

class SoundTableLock {
public:
    SoundTableLock() { DRI_LockCoreMutex(DRI_CORE_MUTEX_GET_SOUND); }
    ~SoundTableLock() { Unlock(); }
    void Unlock() {
        if (!held_) return;
        held_ = false;
        DRI_UnlockCoreMutex(DRI_CORE_MUTEX_GET_SOUND);
    }
    SoundTableLock(const SoundTableLock&) = delete;
    SoundTableLock& operator=(const SoundTableLock&) = delete;

private:
    bool held_ = true;
};

bool PrintReferences() { return DRI_FeatureFlags.print_reference_count_changes; }
bool IsPlaceholder(const char* name) { return name && name[0] == '!'; }
bool LoadsData(int cache_mode) { return (cache_mode & DR_CACHE_TEXTURE) != 0; }

// Developer mode: a name with a dot among its last four characters carries an extension.
void CheckNameExtension(const char* name) {
    if (!DRI_Engine.developer_mode) return;
    const size_t length = strlen(name);
    if (length <= 4) return;
    if (memchr(name + length - 4, '.', 4)) {
        SERVICE_POPUP(1, "Sound name '%s' has file extension. Remove it from the file name.", name);
    }
}

// Under GET_SOUND.
dr_sound_t* Find(const char* name, int32_t hash) {
    for (int i = 0; i < slots_in_use; i++) {
        dr_sound_t* sound = &sounds[i];
        if (sound->name && sound->name_hash == hash && strcmp(sound->name, name) == 0) return sound;
    }
    return nullptr;
}

// Under GET_SOUND: a free slot filled for the name with one reference; null when the table is
// full (the caller unlocks and reports).
dr_sound_t* FillNewSlot(const char* name, int32_t hash) {
    SERVICE_DEBUG("..caching sound '%s'", name);
    int index = -1;
    for (int i = 0; i < slots_in_use && index < 0; i++) {
        if (!sounds[i].name) index = i;
    }
    if (index < 0) {
        if (slots_in_use >= DRI_SOUND_SLOTS) return nullptr;
        index = slots_in_use++;
    }
    dr_sound_t* sound = &sounds[index];
    char* copy = strdup(name);
    if (!copy) return nullptr;
    memset(sound, 0, sizeof(*sound));
    sound->name = copy;
    sound->name_hash = hash;
    sound->kind = DRI_SOUND_RESOURCE_KIND;
    sound->slot = index;
    sound->references = 1;
    sound->applied_cache_mode = 0;
    return sound;
}

void ReportTableFull() { SERVICE_POPUP(2, " ! Ormel out of free sounds."); }

// Under GET_SOUND: the count becomes the wanted one, held at DRI_SOUND_MAX_REFERENCES. A count
// held there no longer counts every holder, so the sound is pinned (releases leave it) instead
// of being freed while holders remain. True when the count was capped now.
bool SetCountCapped(dr_sound_t* sound, int wanted) {
    if (wanted <= DRI_SOUND_MAX_REFERENCES) {
        sound->references = static_cast<int16_t>(wanted);
        return false;
    }
    sound->references = DRI_SOUND_MAX_REFERENCES;
    sound->flags |= DRI_SOUND_PINNED;
    return true;
}

void ReportCapped(const char* name) {
    SERVICE_POPUP(1, "Sound '%s' reference count suspiciously high: capping at %d.", name,
                  static_cast<int>(DRI_SOUND_MAX_REFERENCES));
}

// A null name is taken as "!NONE", so that it never fills a slot of its own.
const char* NameOrNone(const char* name, const char* caller) {
    if (name) return name;
    SERVICE_POPUP(1, "%s called with null parameter.", caller);
    return "!NONE";
}

// Frees the data record (and what the implementation made for it).
void ReleaseData(dr_sound_t* sound) {
    sound->loaded = 0;
    sound->duration = 0.0f;
    if (sound->data) {
        if (SoundImplementation* implementation = DRI_SOUNDS_GetImplementation()) {
            implementation->ReleaseSoundBuffer(sound);
        }
        DRI_SOUNDS_FreeData(sound->data);
        sound->data = nullptr;
    }
    sound->applied_cache_mode = 0;
    sound->data_length = 0;
}

// True when the name carries its own extension: a '.' after the last '/' (the first character
// does not count).
bool HasExtension(const char* name) {
    for (size_t i = strlen(name); i-- > 1;) {
        if (name[i] == '/') return false;
        if (name[i] == '.') return true;
    }
    return false;
}

void BuildPath(char* buffer, const char* name, const char* extension) {
    snprintf(buffer, kPathBufferSize, "%s.%s", name, extension);
}

bool FileExists(const char* path) {
    return dr && dr->fs && dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(path);
}

// Opens the name with one extension; on success the path becomes the sound's file path.
bool TryExtension(dr_sound_t* sound, const char* extension) {
    char path[kPathBufferSize];
    BuildPath(path, sound->name, extension);
    if (!FileExists(path) || !DRI_SOUNDS_OpenFile(sound, path)) return false;
    char* copy = strdup(path);
    if (!copy) return false;
    free(sound->file_path);
    sound->file_path = copy;
    return true;
}

// A retry popup with the buttons cancel, try again and continue; true when "try again".
bool AskRetry(const char* name) {
    char text[kPathBufferSize + 64];
    snprintf(text, sizeof(text), "Failed to load sound '%s'.", name);
    return DRI_Popup(2, kRetryButtons, text, 0) == DR_POPUP_TRY_AGAIN;
}

}  // namespace

dr_sound_t* DR_Audio_GetSound(const char* name) { return DR_Audio_GetSoundWithCacheMode(name, DR_CACHE_TEXTURE); }

dr_sound_t* DR_Audio_GetSoundWithCacheMode(const char* name, int cache_mode) {
    name = NameOrNone(name, "DR_Audio_GetSoundWithCacheMode");
    CheckNameExtension(name);
    const int32_t hash = static_cast<int32_t>(DRI_HashName(name));
    SoundTableLock lock;
    dr_sound_t* sound = Find(name, hash);
    if (sound) {
        if (cache_mode == DR_CACHE_NOTHING || cache_mode == DR_CACHE_LOOKUP_ONLY || IsPlaceholder(name)) return sound;
        if (!(sound->flags & DRI_SOUND_GET_REFERENCE)) {
            sound->flags |= DRI_SOUND_GET_REFERENCE;
            sound->references++;
        } else if (sound->references == 0) {
            // The one reference was given and released again: the sound hibernated. It is given
            // once more, so that the sound does not stay silent for the rest of the run.
            sound->references = 1;
        } else {
            return sound;
        }
        const int references = sound->references;
        lock.Unlock();
        if (PrintReferences()) SERVICE_DEBUG("'%s' ref count++ (GetSound): now %d", name, references);
        if (references == 1) DRI_SOUNDS_SetCacheMode(sound, cache_mode);
        return sound;
    }
    if (cache_mode == DR_CACHE_LOOKUP_ONLY) return nullptr;
    sound = FillNewSlot(name, hash);
    if (!sound) {
        lock.Unlock();
        ReportTableFull();
        return nullptr;
    }
    if (cache_mode == DR_CACHE_NOTHING) {
        sound->references = 0;
        lock.Unlock();
        if (PrintReferences()) SERVICE_DEBUG("'%s' ref count = 0 (CACHE_NOTHING)", name);
        return sound;
    }
    sound->flags |= DRI_SOUND_GET_REFERENCE;
    lock.Unlock();
    if (PrintReferences()) SERVICE_DEBUG("'%s' ref count = 1 (GetSound)", name);
    if (strcmp(name, "!NONE") == 0) sound->applied_cache_mode = static_cast<int8_t>(cache_mode);
    else DRI_SOUNDS_SetCacheMode(sound, cache_mode);
    return sound;
}

dr_sound_t* DR_Audio_LoadSound(const char* name) {
    name = NameOrNone(name, "DR_Audio_LoadSound");
    CheckNameExtension(name);
    const int32_t hash = static_cast<int32_t>(DRI_HashName(name));
    SoundTableLock lock;
    dr_sound_t* sound = Find(name, hash);
    if (sound) {
        if (IsPlaceholder(name)) return sound;
        const int references = sound->references + 1;
        const bool capped = SetCountCapped(sound, references);
        lock.Unlock();
        if (PrintReferences()) SERVICE_DEBUG("'%s' ref count++: now %d", name, references);
        if (capped) ReportCapped(name);
        if (references == 1) DRI_SOUNDS_SetCacheMode(sound, DR_CACHE_TEXTURE);
        return sound;
    }
    sound = FillNewSlot(name, hash);
    lock.Unlock();
    if (!sound) {
        ReportTableFull();
        return nullptr;
    }
    if (PrintReferences()) SERVICE_DEBUG("'%s' ref count = 1", name);
    if (strcmp(name, "!NONE") == 0) sound->applied_cache_mode = DR_CACHE_TEXTURE;
    else DRI_SOUNDS_SetCacheMode(sound, DR_CACHE_TEXTURE);
    return sound;
}

void DR_Audio_AddSoundReferences(dr_sound_t* sound, const int* count) {
    if (!sound || !count || *count == 0) return;
    SoundTableLock lock;
    const int before = sound->references;
    // Summed wide: the 16-bit count must not wrap into a negative or small one.
    int64_t sum = static_cast<int64_t>(before) + *count;
    if (sum < INT16_MIN) sum = INT16_MIN;
    const bool capped = SetCountCapped(sound, sum > INT32_MAX ? INT32_MAX : static_cast<int>(sum));
    const int after = sound->references;
    lock.Unlock();
    if (PrintReferences()) SERVICE_DEBUG("'%s' ref count += %d: now %d", sound->name, *count, after);
    if (capped) ReportCapped(sound->name);
    if (before == 0 && after > 0) DRI_SOUNDS_SetCacheMode(sound, DR_CACHE_TEXTURE);
}

void DR_Audio_ReleaseSound(dr_sound_t* sound) {
    if (!sound || !sound->name || IsPlaceholder(sound->name)) return;
    SoundTableLock lock;
    if (!DRI_FeatureFlags.reference_counting) {
        ReleaseData(sound);
        free(sound->file_path);
        sound->file_path = nullptr;
        free(sound->name);
        sound->name = nullptr;
        return;
    }
    if (sound->flags & DRI_SOUND_PINNED) return;
    sound->references--;
    const int references = sound->references;
    if (PrintReferences()) SERVICE_DEBUG("ReleaseSound: '%s' ref count--: now %d", sound->name, references);
    if ((sound->flags & DRI_SOUND_GET_REFERENCE) && references == 0) {
        SERVICE_POPUP(1,
                    "Releasing sound '%s' too many times: ref counting will get messed up. NOTE: sound has been "
                    "accessed using GetSound which increses ref count by 1 once.",
                    sound->name);
    }
    if (references >= 1) return;
    if (references == 0) {
        SERVICE_DEBUG("Hibernating sound '%s'..", sound->name);
        if (sound->applied_cache_mode != 0) ReleaseData(sound);
        return;
    }
    sound->references = 0;
    lock.Unlock();
    SERVICE_POPUP(1, "Sound '%s' reference count less than zero.", sound->name);
}

bool DR_Audio_IsSoundLoaded(dr_sound_t* sound) {
    if (!sound) return false;
    if (DRI_SOUNDS_IsDisabled()) return true;
    return sound->loaded != 0;
}

bool DR_Audio_FindSoundFile(const char* name) {
    if (!name) return false;
    if (HasExtension(name)) return FileExists(name);
    char path[kPathBufferSize];
    for (const char* extension : kSearchedExtensions) {
        BuildPath(path, name, extension);
        if (FileExists(path)) return true;
    }
    return false;
}

String DR_Audio_SoundNameOfFile(const char* path) {
    String name = path ? path : "";
    for (const char* extension : {".wav", ".ogg", ".mp3"}) {
        if (!TextEndsWith(name.c_str(), extension)) continue;
        return name.Substring(0, name.Length() - static_cast<int>(strlen(extension)));
    }
    return name;
}

void DRI_SOUNDS_SetCacheMode(dr_sound_t* sound, int cache_mode) {
    if (!sound || cache_mode == sound->applied_cache_mode) return;
    if (LoadsData(cache_mode)) {
        while (!DRI_SOUNDS_LocateFile(sound)) {
            if (!AskRetry(sound->name)) break;
        }
        sound->applied_cache_mode = static_cast<int8_t>(cache_mode);
    } else if (cache_mode == DR_CACHE_NOTHING) {
        ReleaseData(sound);
    }
}

bool DRI_SOUNDS_LocateFile(dr_sound_t* sound) {
    if (!sound || !sound->name) return false;
    if (HasExtension(sound->name)) return DRI_SOUNDS_OpenFile(sound, sound->name);
    SoundImplementation* implementation = DRI_SOUNDS_GetImplementation();
    const char* preferred = implementation ? implementation->GetPreferredFileExtension() : nullptr;
    if (preferred) return TryExtension(sound, preferred);
    for (const char* extension : kSearchedExtensions) {
        if (TryExtension(sound, extension)) return true;
    }
    return false;
}

bool DRI_SOUNDS_ReloadImplementation() {
    const bool disabled = dr && dr->DR_ProductFeatureExists && dr->DR_ProductFeatureExists("NO_SOUND");
    const bool plays = DRI_SOUNDS_ReplaceImplementation(disabled);
    for (int i = 0; i < slots_in_use; i++) {
        dr_sound_t* sound = &sounds[i];
        if (!sound->name || IsPlaceholder(sound->name)) continue;
        // The old records belonged to the implementation that was shut down.
        DRI_SOUNDS_FreeData(sound->data);
        sound->data = nullptr;
        sound->loaded = 0;
        sound->duration = 0.0f;
        sound->data_length = 0;
        if (!DRI_SOUNDS_LocateFile(sound)) SERVICE_LOG(1, "Unable to reload sound '%s'", sound->name);
    }
    return plays;
}

int DRI_SOUNDS_ReloadChangedSounds() {
    const bool developer = DRI_Engine.developer_mode;
    int reloaded = 0;
    for (int i = 0; i < slots_in_use; i++) {
        dr_sound_t* sound = &sounds[i];
        if (!sound->name || IsPlaceholder(sound->name) || sound->references < 1) continue;
        if (developer && sound->file_stamp != 0 && DRI_GetFileStamp(sound->file_path) == sound->file_stamp) continue;
        SERVICE_DEBUG("Reloading sound '%s'...", sound->name);
        const int mode = sound->applied_cache_mode ? static_cast<int>(sound->applied_cache_mode) : static_cast<int>(DR_CACHE_TEXTURE);
        ReleaseData(sound);
        DRI_SOUNDS_SetCacheMode(sound, mode);
        // The music track plays its file again from the reloaded sound.
        const dr_audio_state_t* audio = DRI_SOUNDS_GetAudioState();
        SoundImplementation* implementation = DRI_SOUNDS_GetImplementation();
        if (audio->current_music == sound && implementation && sound->data) {
            implementation->PlayMusic(sound, audio->music_volume);
        }
        reloaded++;
    }
    return reloaded;
}

int DRI_SOUNDS_GetSoundCount() { return slots_in_use; }

dr_sound_t* DRI_SOUNDS_GetSoundAt(int index) {
    return index >= 0 && index < slots_in_use ? &sounds[index] : nullptr;
}

void DRI_SOUNDS_ResetSounds() {
    SoundTableLock lock;
    for (int i = 0; i < slots_in_use; i++) {
        dr_sound_t* sound = &sounds[i];
        ReleaseData(sound);
        free(sound->file_path);
        free(sound->name);
        memset(sound, 0, sizeof(*sound));
    }
    slots_in_use = 0;
}
