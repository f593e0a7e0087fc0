// A loaded stage becoming a running level (StartGame and the particle emitters' start), the
// stage's positional sounds, and which lights reach a box.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/audio/sound.h"
#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_particle_emitter.h"
#include "framework/stage/objects/stage_actor.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_internal.h"
#include "framework/stage/stage_parts.h"
#include "framework/stage/stage_query_candidates.h"

namespace {

using stage_internal::ActiveDelegate;
using stage_internal::Setting;
using stage_internal::Exists;
using stage_internal::OnMainThread;

// At most this many start passes: starting an object may create objects, which the next pass
// starts.
const int kMaxStartPasses = 100;
const float kShortSoundSeconds = 0.5f;
// The lighting cache is used below this many lights; with more, the spatial database is asked.
const int kCachedLightLimit = 8;
// Seconds every emitter with an effect is simulated ahead when a game starts.
const float kEmitterPrewarmSeconds = 2.0f;

bool Quitting() { return FrameworkServices::IsQuitRequested(); }

bool InStack(const char* name) {
    Screen* screen = Screen::FindScreen(name);
    return screen && ScreenManager::Instance().IsScreenInStack(screen);
}

float ClampFrequency(float frequency) {
    if (frequency < 0.4f) return 0.4f;
    if (frequency > 1.5f) return 1.5f;
    return frequency;
}

// Every light counts, except while the stage renders its map image: then the active delegate
// decides which lights are on in the picture.
bool LitInThisPass(const Stage* stage, SOLight* light) {
    if (!stage->rendering_map_image) return true;
    CobaltfernDelegate* delegate = ActiveDelegate();
    return !delegate || delegate->IsLightActive(light);
}

bool MatchesInfluence(const SOLight* light, bool for_static, bool for_dynamic, bool for_ground) {
    return (for_static && light->affects_static_actors) || (for_dynamic && light->affects_dynamic_actors) ||
           (for_ground && light->affects_ground_grid);
}

// The compact entry's sphere reaches the box (min x y z, max x y z) on every axis.
bool CompactReachesBox(const LightCompactEntry& entry, const float* box) {
    for (int axis = 0; axis < 3; axis++) {
        if (entry.position[axis] + entry.radius < box[axis]) return false;
        if (entry.position[axis] - entry.radius > box[axis + 3]) return false;
    }
    return true;
}

uint64_t PlayThroughManager(dr_sound_t* sound, float volume, float pan, float frequency, float delay) {
    AudioManager& manager = AudioManager::Get();
    if (delay > 0.0f) return manager.PlaySoundDelayed(sound, false, delay, volume, pan, frequency);
    return manager.PlaySound(sound, volume, pan, frequency);
}

}  // namespace

void StageLightingRecord::Reset(const float* ambient_color) {
    full_count = 0;
    compact_count = 0;
    for (int i = 0; i < 4; i++) ambient[i] = ambient_color[i];
}

void Stage::StartGame() {
    FrameworkServices& framework = FrameworkServices::Instance();
    // 1.
    if (!music_track.IsEmpty() && dr && dr->audio && dr->audio->DR_Audio_GetSound) {
        if (dr_sound_t* track = dr->audio->DR_Audio_GetSound(music_track.c_str())) {
            AudioManager::Get().ChangeMusic(track, 0.0f, 1.0f);
        }
    }
    // 2.
    if (active_camera) active_camera->UpdateTransform();
    // 3.
    Screen* stage_editor = nullptr;
    if (DRI_Program && DRI_Program->parameters.developer_mode && !InStack("ActorTypeEditor") &&
        !InStack("ParticleEffectEditor") && (stage_editor = Screen::FindScreen("StageEditor"))) {
        // Only a stage editor that exists and is enabled takes the undo step (asking for a
        // missing screen would create it from a file, and a disabled one raises a popup).
        if (!stage_editor->disabled) ScreenManager::Instance().SendScreenMessageByName("StageEditor", "PushUndo", "");
    }
    // 4.
    if (parts) parts->OnStartGame(this);
    // 5.
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnStartGame(this);
    // 6. Actors with an actor type refresh their transform and their render data, the transform
    // is re-applied, and their AI hears of the stage's game start before any actor's game start.
    for (int i = 0; i < type_lists[SO_TYPE_ACTOR].Count(); i++) {
        StageActor* actor = static_cast<StageActor*>(type_lists[SO_TYPE_ACTOR][i]);
        if (!Exists(actor) || !actor->GetActorType()) continue;
        actor->UpdateTransform();
        actor->RefreshRenderer();
        SetStageObjectTransform(actor, actor->transform.GetPosition(), actor->transform.GetAngle(),
                                actor->transform.scale);
        if (Exists(actor)) actor->OnStageStartGame();
    }
    // 7.
    if (!Quitting()) {
        if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnGameStarted(this);
    }
    // 8.
    for (int i = type_lists[SO_TYPE_ACTOR].Count() - 1; i >= 0; i--) {
        if (i >= type_lists[SO_TYPE_ACTOR].Count()) continue;
        StageObject* actor = type_lists[SO_TYPE_ACTOR][i];
        if (Exists(actor) && actor->persistency_state == SO_PERSISTENCY_NOT_RESOLVED) {
            ResolveStageObjectPersistency(actor);
        }
    }
    // 9.
    game_started = true;
    // 10.
    for (int pass = 0; pass < kMaxStartPasses && !Quitting(); pass++) {
        bool started_any = false;
        // Objects created during the pass are started by the next one.
        const int slots = handle_table.Count();
        for (int slot = 1; slot < slots && slot < handle_table.Count() && !Quitting(); slot++) {
            StageObject* object = handle_table[slot];
            if (!Exists(object) || object->HasFlag(SO_FLAG_GAME_STARTED)) continue;
            object->SetFlag(SO_FLAG_GAME_STARTED, true);
            object->OnGameStart();
            started_any = true;
        }
        if (!started_any) break;
    }
    // 11.
    if (!Quitting()) {
        if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnAfterStartGame(this);
    }
    // 12.
    if (!Quitting()) {
        stage_script.OnGameStart();
        if (Setting(SETTING_run_performance_measurement)) {
            if (KeyValue* value = framework.GetSettingHandle(SETTING_run_performance_measurement)) {
                if (value->GetType() == KEY_VALUE_TYPE_BOOLEAN) static_cast<KeyValueBoolean*>(value)->value = false;
            }
            fps_measurement.Start("FirstSeconds", 0.5f, 20.0f);
        }
        if (IsMultichunk()) {
            // The chunks the main stage's camera sees are loaded before the first step.
            Stage* main_stage = GetActive();
            SOCamera* camera = main_stage && main_stage->active_camera ? main_stage->active_camera : active_camera;
            if (camera) RequestChunksForViewAndWait(camera);
        } else if (CobaltfernDelegate* delegate = ActiveDelegate()) {
            delegate->OnStageChunkLoaded(GetChunk(0), this);
        }
    }
    // 13.
    PrepareParticleEmitters();
}

void Stage::PrepareParticleEmitters() {
    // 1.
    ApplyEnvironmentKeyValues();
    const uint32_t start = dr && dr->DR_GetTime ? dr->DR_GetTime() : 0;
    // 2.
    Array<StageObject*>& emitters = type_lists[SO_TYPE_PARTICLE_EMITTER];
    for (int i = 0; i < emitters.Count(); i++) {
        SOParticleEmitter* emitter = static_cast<SOParticleEmitter*>(emitters[i]);
        if (!emitter || !emitter->effect) continue;
        emitter->emit_timer = static_cast<float>(rand() / 2147483647.0 * emitter->emit_interval);
        emitter->Prewarm(kEmitterPrewarmSeconds);
    }
    // 3.
    if (dr && dr->DR_DebugPrint && dr->DR_GetTime) {
        dr->DR_DebugPrint("Preparing particle emitters took %d msecs", static_cast<int>(dr->DR_GetTime() - start));
    }
    // 4.
    RequestDecalSweep();
    // 5. A single-chunk stage's ground is built by the terrain update queue within the frame
    // budget, and the first draw builds what its camera sees at once (Stage::Draw).
}

void Stage::RequestDecalSweep() {
    if (OnMainThread()) {
        SweepDecals();
        decal_sweep_pending = false;
        decal_sweep_done = true;
    } else {
        decal_sweep_pending = true;
    }
}

uint64_t Stage::PlaySoundAtPosition(dr_sound_t* sound, const vec3_t& position, int32_t mode, StageObject* source,
                                    bool loop, int32_t channel, float volume, float frequency, float delay,
                                    float maximum_distance, float minimum_distance) {
    (void)channel;
    if (!sound || !Setting(SETTING_play_sounds)) return 0;
    // 1.
    if (maximum_distance < 1.0f) maximum_distance = 1000.0f;
    if (minimum_distance < 1.0f) minimum_distance = maximum_distance * 0.5f;
    // 2.
    float heard = volume;
    float pan = 0.0f;
    sound_list.ComputeVolumeAndPan(&heard, &pan, position, maximum_distance, minimum_distance);
    // 3. The sound is printed and shown at its position for its length: its name and volume
    // (0.3 s longer) and circles of radius 10 and of the two distances.
    if (Setting(SETTING_print_played_sounds)) {
        const char* name = sound->name ? sound->name : "";
        if (dr && dr->DR_DebugPrint) {
            dr->DR_DebugPrint("Sound '%s' at (%.0f %.0f %.0f) vol %.0f%%", name, static_cast<double>(position.x),
                              static_cast<double>(position.y), static_cast<double>(position.z),
                              static_cast<double>(heard * 100.0f));
        }
        const float length = sound->duration;
        debug_helpers.Add(new DebugHelperText(position.x, position.y, position.z, "%s\nVol %.0f%%", name,
                                              static_cast<double>(heard * 100.0f)),
                          length + 0.3f);
        const float radii[3] = {10.0f, minimum_distance, maximum_distance};
        for (float radius : radii) {
            debug_helpers.Add(new DebugHelperCircle(position.x, position.y, position.z, radius), length);
        }
    }
    // 4. A silent short sound is dropped; a longer one may become audible as the listener moves.
    if (heard <= 0.0f && sound->duration < kShortSoundSeconds) return 0;
    // 5.
    const float played_frequency = ClampFrequency(frequency * time_scale);
    // 6.
    if (source && source->type == SO_TYPE_ACTOR) {
        if (CobaltfernDelegate* delegate = ActiveDelegate()) {
            delegate->OnSoundPlayed(this, mode, position, source, sound, volume, maximum_distance);
        }
    }
    // 7.
    const uint64_t playing = PlayThroughManager(sound, heard, pan, played_frequency, delay);
    if (playing && loop && dr && dr->audio) dr->audio->DR_Audio_SetChannelLooping(playing, true);
    // 8. The entry follows its source as the source moves.
    if (StageSoundEntry* entry =
            sound_list.AddPositionalSound(sound, source, position, playing, volume, loop, maximum_distance)) {
        entry->inner_radius = minimum_distance;
    }
    return playing;
}

uint64_t Stage::PlaySoundWithoutPosition(dr_sound_t* sound, StageObject* source, bool loop, bool scale_by_time,
                                         float volume, float pan, float frequency, float delay) {
    if (!sound || !Setting(SETTING_play_sounds)) return 0;
    if (Setting(SETTING_print_played_sounds) && dr && dr->DR_DebugPrint) {
        dr->DR_DebugPrint("Sound positionless '%s'", sound->name ? sound->name : "");
    }
    if (volume <= 0.0f && sound->duration < kShortSoundSeconds) return 0;
    const float played_frequency = ClampFrequency(scale_by_time ? frequency * time_scale : frequency);
    const uint64_t playing = PlayThroughManager(sound, volume, pan, played_frequency, delay);
    if (playing && loop && dr && dr->audio) dr->audio->DR_Audio_SetChannelLooping(playing, true);
    sound_list.AddPositionlessSound(sound, source, playing, loop, volume);
    return playing;
}

void Stage::GatherLighting(StageLightingRecord* record, const float* box, bool for_static, bool for_dynamic,
                           bool for_ground) {
    if (!record || !box) return;
    const Array<StageObject*>& lights = type_lists[SO_TYPE_LIGHT];
    if (lights.Count() >= kCachedLightLimit) {
        record->Reset(ambient_light);
        // The spatial database finds the lights whose boxes meet the box; without one every
        // light is a candidate. The exact tests follow either way.
        std::vector<StageObject*> candidates(static_cast<size_t>(lights.Count()));
        int32_t candidate_count = lights.Count();
        if (spatial_database && lights.Count() > 0) {
            candidate_count = QuerySpatialDatabaseBox(this, StageObjectLayer(SO_TYPE_LIGHT), box, candidates.data(),
                                                      lights.Count());
        } else {
            for (int i = 0; i < lights.Count(); i++) candidates[i] = lights[i];
        }
        for (int i = 0; i < candidate_count; i++) {
            SOLight* light = static_cast<SOLight*>(candidates[i]);
            if (!Exists(light) || !light->HasFlag(SO_FLAG_ENABLED) || !LitInThisPass(this, light)) continue;
            if (!MatchesInfluence(light, for_static, for_dynamic, for_ground)) continue;
            if (light->light_type == LIGHT_TYPE_DIRECTIONAL || !light->IntersectsBox(box)) continue;
            light->AddToLightingRecord(record);
        }
        AddShadowLights(record);
        return;
    }
    const int index = (for_static ? 4 : 0) + (for_dynamic ? 2 : 0) + (for_ground ? 1 : 0);
    StageLightingRecord& cached = lighting_cache[index];
    if (lighting_stamps[index] != draw_counter) {
        lighting_stamps[index] = draw_counter;
        cached.Reset(ambient_light);
        for (int i = 0; i < lights.Count(); i++) {
            SOLight* light = static_cast<SOLight*>(lights[i]);
            if (!Exists(light) || !light->HasFlag(SO_FLAG_ENABLED) || !LitInThisPass(this, light)) continue;
            if (MatchesInfluence(light, for_static, for_dynamic, for_ground)) light->AddToLightingRecord(&cached);
        }
    }
    *record = cached;
    for (int i = record->compact_count - 1; i >= 0; i--) {
        if (CompactReachesBox(record->compact[i], box)) continue;
        for (int j = i; j + 1 < record->compact_count; j++) record->compact[j] = record->compact[j + 1];
        record->compact_count--;
    }
}

void Stage::AddShadowLights(StageLightingRecord* record) {
    if (!record) return;
    for (int i = 0; i < shadow_lights.Count(); i++) {
        StageObject* object = static_cast<StageObject*>(shadow_lights[i].Get());
        if (!Exists(object) || object->type != SO_TYPE_LIGHT || !object->HasFlag(SO_FLAG_ENABLED)) continue;
        if (!LitInThisPass(this, static_cast<SOLight*>(object))) continue;
        static_cast<SOLight*>(object)->AddToLightingRecord(record);
    }
}

void Stage::InitLighting(StageLightingRecord* record) {
    if (!record) return;
    const Stage* main = GetActive() ? GetActive() : this;
    for (int i = 0; i < 4; i++) record->ambient[i] = main->ambient_light[i];
    if (record->full_count > 0) {
        record->full_count = 0;
        AddShadowLights(record);
    }
}

void Stage::SortLightsByReach(SOLight** lights, int count, const vec3_t& point, float margin) {
    if (!lights) return;
    const int sorted = count < 16 ? count : 16;
    auto reach = [&](const SOLight* light) {
        const float dx = point.x - light->transform.stage_position[0];
        const float dy = point.y - light->transform.stage_position[1];
        const float dz = point.z - light->transform.stage_position[2];
        const float extent = light->radius + margin;
        return dx * dx + dy * dy + dz * dz - extent * extent;
    };
    for (int i = 0; i < sorted; i++) {
        for (int j = i + 1; j < sorted; j++) {
            if (reach(lights[j]) < reach(lights[i])) {
                SOLight* swap = lights[i];
                lights[i] = lights[j];
                lights[j] = swap;
            }
        }
    }
}

StageObject* Stage::DuplicateStageObject(StageObject* object, uint32_t new_puid) {
    if (!Exists(object) || object->type < 1 || object->type > kStageObjectTypeCount) return nullptr;
    StageObjectCreateInfo info;
    info.type = object->type;
    for (int i = 0; i < 3; i++) {
        info.position[i] = object->transform.position[i];
        info.angles[i] = object->transform.angles[i];
    }
    info.scale = object->transform.scale;
    info.puid = new_puid;
    StageObject* copy = CreateStageObject(info);
    if (!copy) return nullptr;
    if (copy->type == SO_TYPE_LIGHT) {
        SOLight* light = static_cast<SOLight*>(copy);
        const SOLight* original = static_cast<const SOLight*>(object);
        light->light_type = original->light_type;
        light->SetRadius(450.0f);
        light->SetColor(original->color[0], original->color[1], original->color[2]);
        light->SetIntensity(original->intensity);
    }
    // Each kind's CopyFrom carries its own fields: the actor's type, the marker's type and
    // collider, the sound source's scape, the decal's type and colour.
    copy->CopyFrom(object);
    FinishStageObjectCreation(copy, true);
    // A duplicate does not wake up by being made.
    if (copy->type == SO_TYPE_ACTOR) {
        RemoveFromAwakeList(static_cast<StageActor*>(copy));
        copy->SetFlag(SO_FLAG_AWAKE, false);
    }
    // On a multichunk stage the id belongs to the chunk the copy lies in.
    if (IsMultichunk() && copy->chunk_index >= 0) puid_manager.EnsureChunkPUID(copy);
    if (copy->type == SO_TYPE_DECAL) decal_sweep_done = false;
    RequestDecalSweep();
    return copy;
}

void Stage::RestoreFogHead(const StageFog& saved) {
    fog.enabled = saved.enabled;
    fog.color[0] = saved.color[0];
}
