// Sound scapes: the cache, the stored form, comparison with the file and validation; and the
// scape player's timeline.
#include "engine/audio_input_services/audio/sound_scape.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/audio_input_services/audio/sound_stage.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_store.h"

namespace {

constexpr float kDefaultLength = 3.0f;
constexpr float kReloadStopFadeSeconds = 1.0f;

// The scape cache and its lock. Loading threads reach SoundScape::Get while loading actor
// types, so the cache is only read or changed under the lock, and a scape is loaded under it
// too: two threads asking for one name get one scape. Lock order: the scape cache lock before
// DATAMAN, the file system's locks and GET_SOUND (a load takes them inside).
std::mutex& CacheLock() {
    static std::mutex lock;
    return lock;
}

// The cache lives as long as the process (FreeAll empties it at shutdown); it is never destroyed,
// so a scape still cached when the process ends stays reachable instead of being lost with the
// cache's storage.
Array<SoundScape*>& Cache() {
    static Array<SoundScape*>* cache = new Array<SoundScape*>();
    return *cache;
}

void LogWarning(const char* text) { dr->DR_Log(1, "%s", text); }

bool HoldsOnlySpace(const char* text) {
    for (const char* c = text; c && *c; c++) {
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') return false;
    }
    return true;
}

}  // namespace

void (*SoundScape::print_warning)(const char* text) = nullptr;

SoundScape::~SoundScape() { DeleteEvents(); }

void SoundScape::DeleteEvents() {
    for (int i = 0; i < events.Count(); i++) delete events[i];
    events.Clear();
}

SoundScape* SoundScape::Get(const char* scape_name) {
    if (!scape_name || strcmp(scape_name, "!NONE") == 0) return nullptr;
    std::lock_guard<std::mutex> lock(CacheLock());
    Array<SoundScape*>& cache = Cache();
    for (int i = 0; i < cache.Count(); i++) {
        if (strcmp(cache[i]->name.c_str(), scape_name) == 0) return cache[i];
    }
    SoundScape* scape = new SoundScape();
    scape->name = scape_name;
    scape->Load(scape_name);
    cache.Add(scape);
    return scape;
}

void SoundScape::FreeAll() {
    std::lock_guard<std::mutex> lock(CacheLock());
    Array<SoundScape*>& cache = Cache();
    // Deleting a scape's events releases the references their sounds hold.
    for (int i = 0; i < cache.Count(); i++) delete cache[i];
    cache.Clear();
}

int SoundScape::GetCachedCount() {
    std::lock_guard<std::mutex> lock(CacheLock());
    return Cache().Count();
}

void SoundScape::Load(const char* file_name) {
    DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(file_name);
    if (database && database->IsFileModified()) database->Reload();
    LoadFromDatabase(database);
    if (DRI_Engine.developer_mode) Validate();
}

void SoundScape::LoadFromDatabase(const DMDatabase* database) {
    DeleteEvents();
    generation++;
    length_in_seconds = kDefaultLength;
    if (!database) return;
    const char* length = database->GetNodeValue("INFO", "length_in_seconds", "value");
    if (length) length_in_seconds = strtof(length, nullptr);
    const DMArray* info = database->FindArray("INFO");
    for (int i = 0; i < database->GetArrayCount(); i++) {
        const DMArray* array = database->GetArrayAt(i);
        if (!array || array == info) continue;
        KeyValueStore store;
        store.ReadFromArray(array);
        SoundEvent* event = new SoundEvent();
        event->LoadFromKeyValues(&store, true);
        events.Add(event);
    }
}

DMDatabase* SoundScape::SaveToDatabase() const {
    DMDatabase* database = new DMDatabase();
    DMArray* info = database->AddArray("INFO");
    info->GetOrAddNode("length_in_seconds")->SetValueFormat("value", "%g", static_cast<double>(length_in_seconds));
    Validate();
    for (int i = 0; i < events.Count(); i++) {
        DMArray* array = database->AddArray(events[i]->id.c_str());
        KeyValueStore store;
        events[i]->SaveToKeyValues(&store);
        store.WriteToArray(array);
    }
    return database;
}

bool SoundScape::SaveToFile(const char* path) const {
    DMDatabase* database = SaveToDatabase();
    const bool saved = database->Save(path, 0);
    delete database;
    return saved;
}

bool SoundScape::IsModified() const {
    DMDatabase* built = SaveToDatabase();
    DataManager& manager = DataManager::GetProgramInstance();
    DMDatabase* file = manager.GetDatabase(name.c_str());
    bool differs = true;
    if (file) {
        file->Reload();
        differs = !built->Equals(file);
        manager.UnloadDatabase(file);
    }
    delete built;
    return differs;
}

bool SoundScape::Validate() const {
    String warnings;
    for (int i = 0; i < events.Count(); i++) {
        String lines = events[i]->GetWarnings();
        warnings.AppendFormat("%s", lines.c_str());
    }
    if (HoldsOnlySpace(warnings.c_str())) return true;
    String message = String::Format("Fix SoundScape '%s' warnings:\n%s", name.text ? name.text : "NULL",
                                    warnings.c_str());
    (print_warning ? print_warning : LogWarning)(message.c_str());
    return false;
}

float SoundScape::GetMaxRadius() const {
    float radius = 0.0f;
    for (int i = 0; i < events.Count(); i++) {
        if (i == 0 || events[i]->radius_inner_outer.y > radius) radius = events[i]->radius_inner_outer.y;
    }
    return radius;
}

void SoundScape::LoadSounds() {
    for (int i = 0; i < events.Count(); i++) {
        const Array<dr_sound_t*>& sounds = events[i]->sounds;
        for (int j = 0; j < sounds.Count(); j++) dr->audio->DR_Audio_LoadSound(sounds[j]->name);
    }
}

void SoundScape::ReleaseSounds() {
    for (int i = 0; i < events.Count(); i++) {
        const Array<dr_sound_t*>& sounds = events[i]->sounds;
        for (int j = 0; j < sounds.Count(); j++) dr->audio->DR_Audio_ReleaseSound(sounds[j]);
    }
}

// --- SoundScapePlayer ---

void SoundScapePlayer::Rebuild(float stop_fade_seconds) {
    for (int i = 0; i < event_players.Count(); i++) event_players[i].Stop(stop_fade_seconds);
    event_players.Clear();
    if (!sound_scape) return;
    built_generation_ = sound_scape->generation;
    for (int i = 0; i < sound_scape->events.Count(); i++) {
        SoundEventPlayer player;
        player.event = sound_scape->events[i];
        event_players.Add(player);
    }
}

void SoundScapePlayer::SetSoundScape(SoundScape* scape) {
    sound_scape = scape;
    Rebuild(0.0f);
}

void SoundScapePlayer::Stop(float fade_out_seconds) {
    for (int i = 0; i < event_players.Count(); i++) event_players[i].Stop(fade_out_seconds);
}

void SoundScapePlayer::PlayAll(SoundStage* stage, const vec3_t& position, SoundStageObject* owner_object) {
    for (int i = 0; i < event_players.Count(); i++) {
        event_players[i].PlayPositional(stage, position, owner_object, 1.0f);
    }
}

void SoundScapePlayer::Update(float frame_seconds) {
    if (!sound_scape) return;
    const float start = timeline;
    timeline += frame_seconds;
    // A reloaded scape has new events: the players of the old ones must not run on.
    if (event_players.Count() != sound_scape->events.Count() || built_generation_ != sound_scape->generation) {
        Rebuild(kReloadStopFadeSeconds);
    }
    SoundStageObject* owner_object = static_cast<SoundStageObject*>(owner.Get());
    for (int i = 0; i < event_players.Count(); i++) {
        SoundEventPlayer& player = event_players[i];
        const float key = player.event->time_key;
        if (start <= key && key < timeline) {
            // Actors and other stage objects alike play at their position on their stage.
            if (owner_object) {
                player.PlayPositional(owner_object->GetSoundStage(), owner_object->GetPosition(), owner_object, volume);
            } else {
                player.PlayPlain(volume);
            }
        }
        player.volume_multiplier = volume;
        player.Update(frame_seconds);
    }
    if (timeline >= sound_scape->length_in_seconds) timeline = 0.0f;
}
