// The stage's frame update and its simulation step: the stage clock, the awake actors with
// their sleeping and thinking, the queued commands, the deferred deletions and the per-frame
// services (sounds, environment values, chunk streaming) that run once after the steps.
#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/destruction_hook.h"
#include "engine/data/key_value_store.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/frame_counters.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_actor.h"
#include "framework/stage/objects/so_particle_emitter.h"
#include "framework/stage/objects/so_sound_source.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_internal.h"
#include "framework/stage/stage_parts.h"

namespace {

using stage_internal::ActiveDelegate;
using stage_internal::Setting;
using stage_internal::Exists;

// Swap-removes entry index of the list.
void SwapRemove(Array<StageActor*>* list, int index) {
    const int last = list->Count() - 1;
    if (index != last) (*list)[index] = (*list)[last];
    list->RemoveAt(last);
}

// The chunk of the object is loaded; an object filed in no chunk counts as loaded.
bool ChunkLoaded(const StageObject* object) {
    StageChunk* chunk = object->GetChunk();
    return !chunk || chunk->IsLoaded();
}

// A handled command ends as a destroyed one would, for whoever holds it by address: it and its
// parameter store are reported gone and its values are freed. The command and the store live on
// to take the next entry's command.
void RetireHandledCommand(Command* command) {
    NotifyDataObjectDestroyed(command);
    command->parameters->Clear();
    NotifyDataObjectDestroyed(command->parameters);
}

}  // namespace

void Stage::Update(float delta) {
    // 1.
    if (suspended) return;
    // 2.
    fps_measurement.Update(this);
    // 3.
    if (!Setting(SETTING_enabled_update)) return;
    // 4.
    if (stage_editor_open) {
        if (initialised) {
            UpdateFrame(game_started ? 0.0f : delta);
        } else {
            UpdateFrame(delta);
        }
        return;
    }
    // 5.
    if (!initialised) return;
    const float scaled = delta * time_scale;
    if (parts) parts->OnUpdateStart(this);
    const int count = static_cast<int>(scaled / maximum_step_length);
    const int steps = count + 1;
    const float step_length = scaled / static_cast<float>(steps);
    int done = 0;
    while (done < steps) {
        Step(step_length);
        done++;
        if (paused) break;
    }
    steps_in_latest_update = done;
    // With "update_interactions" on, the interaction manager scans around each player's actor.
    if (Setting(SETTING_update_interactions) && parts) parts->UpdateInteractionPlayers(this);
    UpdateFrame(step_length * static_cast<float>(done));
}

void Stage::Step(float step_length) {
    // 1.
    update_phase = 1;
    CobaltfernDelegate* delegate = ActiveDelegate();
    if (!delegate) {
        update_phase = 0;
        return;
    }
    const bool ended = initialised && game_ended;
    // 2. The part below a millisecond is carried, whole milliseconds of it move to the clock and
    // the rest stays, so the clock keeps pace with the steps.
    if (!ended) {
        const uint32_t milliseconds = static_cast<uint32_t>(step_length * 1000.0f);
        clock_fraction += step_length - static_cast<float>(milliseconds) * 0.001f;
        clock_before = stage_time;
        stage_time += milliseconds;
        const int32_t carried = static_cast<int32_t>(clock_fraction * 1000.0f);
        if (carried != 0) {
            stage_time += static_cast<uint32_t>(carried);
            clock_fraction -= static_cast<float>(carried) * 0.001f;
        }
    }
    // 3.
    step_counter++;
    // 4.
    stage_script.OnUpdate(step_length);
    // 5.
    if (spring_system) spring_system->Update(step_length);
    // 6.
    for (int i = 0; i < type_lists[SO_TYPE_MARKER].Count(); i++) {
        StageObject* marker = type_lists[SO_TYPE_MARKER][i];
        if (Exists(marker) && marker->HasFlag(SO_FLAG_GAME_STARTED)) marker->Update(step_length);
    }
    // The active camera flies its queued camera paths by the step.
    if (active_camera && Exists(active_camera)) active_camera->Update(step_length);
    // 7. The actor and its AI decide (awake-until passed, the AI may idle and does not keep it
    // active, out of view longer than its time awake after leaving view). A sleeping actor
    // also drops its awake flag, so loading its chunk again does not wake it.
    for (int i = awake_actors.Count() - 1; i >= 0; i--) {
        StageActor* actor = awake_actors[i];
        if (actor->MayFallAsleep(frame_clock)) {
            RemoveFromAwakeList(actor);
            actor->SetFlag(SO_FLAG_AWAKE, false);
        }
    }
    // 8. The frame statistics count the sub-step and the actors awake in it.
    FrameCounters& counters = GetFrameCounters();
    counters.internal_updates++;
    counters.actors_awake += awake_actors.Count();
    // 9.
    awake_snapshot = awake_actors;
    // 10. Commands queued while the queue runs are run in the same pass.
    update_phase = 2;
    ThinkActors(step_length);
    // Each command is taken out of its entry, whose target is cleared, rather than copied: the
    // entry is only destroyed when the queue is cleared. One command takes them in turn, each
    // entry keeping the one handled before it, so that no command is made per entry.
    Command handled;
    for (int i = 0; i < command_queue.Count(); i++) {
        PrefetchCommandsAhead(i);
        StageObject* target = command_queue[i].target;
        if (!Exists(target)) continue;
        handled.Swap(command_queue[i].command);
        command_queue[i].target = nullptr;
        target->HandleCommand(&handled);
        RetireHandledCommand(&handled);
    }
    for (StageCommandQueueEntry& entry : command_queue) spare_command_stores.KeepStoreOf(&entry);
    command_queue.Clear();
    // 11.
    update_phase = 1;
    physics_move_list.Clear();
    if (!ended) {
        for (int i = 0; i < awake_snapshot.Count(); i++) {
            if (Exists(awake_snapshot[i])) UpdateActor(awake_snapshot[i], step_length);
        }
        update_phase = 3;
        if (parts) parts->MoveActors(this, physics_move_list, step_length);
        update_phase = 1;
    }
    // 12.
    update_phase = 4;
    ProcessDeleteQueue();
    // 13.
    update_phase = 1;
    if (Setting(SETTING_update_interactions) && parts) parts->UpdateInteractions(this, step_length);
    // 14.
    if (!ended) {
        if (CobaltfernDelegate* current = ActiveDelegate()) current->OnStageUpdate(this, step_length);
    }
    // 15.
    update_phase = 0;
}

void Stage::ThinkActors(float step_length) {
    if ((initialised && game_ended) || !Setting(SETTING_enabled_ai)) return;
    // Each think times itself for the statistics overlay; one that follows another starts at
    // the clock reading that ended the one before. Work between two thinks other than the
    // walk itself (a game start, a first think's preparation) breaks the chain.
    think_clock_ns = -1;
    int i = 0;
    while (i < awake_snapshot.Count()) {
        StageActor* actor = awake_snapshot[i];
        if (!Exists(actor)) {
            i++;
            continue;
        }
        // 1.
        if (!actor->HasFlag(SO_FLAG_GAME_STARTED) && game_started) {
            actor->OnGameStart();
            actor->SetFlag(SO_FLAG_GAME_STARTED, true);
            think_clock_ns = -1;
        }
        // 2.
        if (actor->HasFlag(SO_FLAG_ENABLED) && ChunkLoaded(actor)) {
            actor->previous_transform = actor->transform;
            if (actor->state == ACTOR_STATE_ALIVE && actor->IsThinkStep(static_cast<uint32_t>(step_counter))) {
                if (actor->think_count == 0) {
                    actor->PrepareFirstThink();
                    think_clock_ns = -1;
                }
                if (Exists(actor)) actor->Think(step_length);
            }
            i++;
        } else {
            // 3. Out of this step's actor updates; the same index is examined again.
            SwapRemove(&awake_snapshot, i);
        }
    }
    think_clock_ns = 0;
}

void Stage::PrefetchCommandsAhead(int index) {
    // A command told to every unit reaches each in turn, whose data the commands before left
    // out of the cache: the targets next in line are asked for ahead, one level of pointers
    // deeper each command they come nearer, so that every level reads only lines asked for a
    // command before.
    const int count = command_queue.Count();
    if (index + kCommandPrefetchLevels + 1 < count) {
        const StageActor* far = command_queue[index + kCommandPrefetchLevels + 1].target;
        if (far) {
            __builtin_prefetch(far);
            __builtin_prefetch(&far->serial);
        }
    }
    for (int level = 0; level < kCommandPrefetchLevels; level++) {
        const int ahead = index + kCommandPrefetchLevels - level;
        if (ahead >= count) continue;
        const StageActor* target = command_queue[ahead].target;
        if (Exists(target)) target->PrefetchForCommand(level);
    }
}

void Stage::AddToAwakeList(StageActor* actor) {
    if (!actor || actor->awake_index >= 0) return;
    actor->awake_index = awake_actors.Count();
    awake_actors.Add(actor);
}

void Stage::RemoveFromAwakeList(StageActor* actor) {
    if (!actor) return;
    const int index = actor->awake_index;
    if (index >= 0 && index < awake_actors.Count() && awake_actors[index] == actor) {
        SwapRemove(&awake_actors, index);
        if (index < awake_actors.Count()) awake_actors[index]->awake_index = index;
    }
    actor->awake_index = -1;
}

bool StageIntervalCrossed(int64_t before_ms, int64_t now_ms, float interval_seconds, float offset_seconds) {
    const int64_t period = static_cast<int64_t>(interval_seconds * 1000.0f);
    if (period < 1) return false;
    const int64_t offset = static_cast<int64_t>(offset_seconds * 1000.0f);
    return (before_ms - offset) / period != (now_ms - offset) / period;
}

bool Stage::HasIntervalElapsed(float interval_seconds, float offset_seconds) const {
    return StageIntervalCrossed(static_cast<int64_t>(clock_before), static_cast<int64_t>(stage_time), interval_seconds,
                                offset_seconds);
}

float Stage::GetCyclicTime(float period_seconds) const {
    double value = static_cast<double>(clock_fraction) * 100000.0 + static_cast<double>(stage_time) * 100.0;
    const double period = static_cast<double>(period_seconds) * 100000.0;
    if (period != 0.0) value = std::fmod(value, period);
    return static_cast<float>(value * 0.00001);
}

void Stage::SetPaused(bool new_paused) {
    if (paused == new_paused) return;
    for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
        for (int i = 0; i < type_lists[type].Count(); i++) {
            if (Exists(type_lists[type][i])) type_lists[type][i]->SetPaused(new_paused);
        }
    }
    CobaltfernDelegate* delegate = ActiveDelegate();
    if (delegate && delegate->PauseSoundsWithStage(this) && dr && dr->audio) {
        for (int i = 0; i < sound_list.GetCount(); i++) {
            const uint64_t channel = sound_list.GetAt(i)->channel;
            if (channel && dr->audio->DR_Audio_SetChannelPaused) dr->audio->DR_Audio_SetChannelPaused(channel, new_paused);
        }
    }
    if (delegate) delegate->OnStagePauseChanged(this, new_paused);
    paused = new_paused;
}

void Stage::SetActiveCamera(SOCamera* camera) {
    active_camera = camera;
    if (camera) camera->UpdateTransform();
}

void Stage::UpdateFrame(float simulated_time) {
    if (!Setting(SETTING_update_renderer)) return;
    // 1.
    frame_clock = static_cast<int32_t>(stage_time);
    frame_time = dr && dr->DR_GetTime ? dr->DR_GetTime() : 0;
    // 2.
    for (int i = 0; i < shadow_lights.Count(); i++) {
        StageObject* object = static_cast<StageObject*>(shadow_lights[i].Get());
        if (!Exists(object) || object->type != SO_TYPE_LIGHT) continue;
        if (static_cast<SOLight*>(object)->shadow_method != SHADOW_METHOD_SHADOW_MAP) continue;
        if (i != 0) {
            const StageObjectHandle first = shadow_lights[0];
            shadow_lights[0] = shadow_lights[i];
            shadow_lights[i] = first;
        }
        break;
    }
    // 3.
    if (parts) parts->UpdateParticles(this, simulated_time);
    // 4.
    UpdateVisibleParticleEmitters(simulated_time);
    // 5. The sound list keeps the stage clock.
    for (int i = 0; i < type_lists[SO_TYPE_SOUND_SOURCE].Count(); i++) {
        StageObject* source = type_lists[SO_TYPE_SOUND_SOURCE][i];
        if (Exists(source)) source->Update(simulated_time);
    }
    time_milliseconds = static_cast<int32_t>(stage_time);
    sound_list.Update(simulated_time);
    // 6.
    ApplyEnvironmentKeyValues();
    // 7.
    if (parts) parts->SetRenderCamera(this, active_camera);
    // 8.
    if (Setting(SETTING_update_chunks) && active_camera) UpdateChunkStreaming(active_camera);
    // 9.
    if (parts) parts->UpdateRenderers(this, simulated_time);
}

void Stage::UpdateVisibleParticleEmitters(float time) {
    if (!Setting(SETTING_draw_particles)) return;
    if (initialised && stage_editor_open && game_started) return;
    if (!active_camera) return;
    Array<StageObject*>& emitters = type_lists[SO_TYPE_PARTICLE_EMITTER];
    for (int i = 0; i < emitters.Count(); i++) {
        SOParticleEmitter* emitter = static_cast<SOParticleEmitter*>(emitters[i]);
        if (!Exists(emitter) || !emitter->particle_system) continue;
        const float* p = emitter->transform.stage_position;
        if (!active_camera->IsSphereVisible(vec3_t{p[0], p[1], p[2]}, emitter->visibility_radius * 1.3f)) continue;
        if (!emitter->IsInWorld()) continue;
        emitter->Update(time);
    }
}

void Stage::ApplyEnvironmentKeyValues() {
    const KeyValueBitmap* reflection = key_values.FindKeyValueBitmap("sky_reflection");
    sky_reflection = reflection ? reflection->bitmap : nullptr;
    if (KeyValueColor* color = key_values.FindKeyValueColor("fog_color")) {
        fog.color[0] = color->red;
        fog.color[1] = color->green;
        fog.color[2] = color->blue;
        fog.color[3] = color->alpha;
        fog.enabled = false;
        key_values.DeleteKeyValue(color);
    }
    if (KeyValueFloat* start = key_values.FindKeyValueFloat("fog_range_start")) {
        fog.range_start = start->value;
        key_values.DeleteKeyValue(start);
    }
    if (KeyValueFloat* end = key_values.FindKeyValueFloat("fog_range_end")) {
        fog.range_end = end->value;
        key_values.DeleteKeyValue(end);
    }
    if (KeyValueBoolean* enabled = key_values.FindKeyValueBoolean("fog_enabled")) {
        fog.enabled = enabled->value;
        key_values.DeleteKeyValue(enabled);
    }
    // The shader effects take the sky reflection as their environment map and the fog.
    if (parts) parts->ApplyEnvironment(this);
    if (CobaltfernDelegate* delegate = ActiveDelegate()) (void)delegate->GetFogFactor(this);
}
