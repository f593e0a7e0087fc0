// The sound source's start and stop by listener distance.
#include "framework/stage/objects/so_sound_source.h"

#include <cmath>

#include "framework/stage/stage.h"

SOSoundSource::SOSoundSource() { type = SO_TYPE_SOUND_SOURCE; }

String SOSoundSource::GetDebugDescription() const {
    String text = StageObject::GetDebugDescription();
    text.AppendFormat(" sound_scape='%s'", sound_scape ? sound_scape->name.c_str() : "");
    return text;
}

void SOSoundSource::Reset() {
    StageObject::Reset();
    once_per_level = 0;
    on_game_start = 0;
    on_enter_radius = 1;
    end_on_leave_radius = 1;
    sound_scape = nullptr;
    player.SetSoundScape(nullptr);
    player.owner.Set(nullptr);
    player.timeline = 0.0f;
    player.volume = 1.0f;
    range = 0.0f;
    playing = 0;
}

void SOSoundSource::Release() {
    StageObject::Release();
    player.Stop(0.0f);
}

void SOSoundSource::CopyFrom(const StageObject* other) {
    StageObject::CopyFrom(other);
    if (!other || other == this || other->type != SO_TYPE_SOUND_SOURCE) return;
    const SOSoundSource* source = static_cast<const SOSoundSource*>(other);
    SetSoundScapePointer(source->sound_scape);
    once_per_level = source->once_per_level;
    on_game_start = source->on_game_start;
    on_enter_radius = source->on_enter_radius;
    end_on_leave_radius = source->end_on_leave_radius;
    playing = 0;
}

void SOSoundSource::UpdateBounds() {
    const float radius = sound_scape ? sound_scape->GetMaxRadius() : 10.0f;
    const float* p = transform.stage_position;
    for (int i = 0; i < 3; i++) {
        bounds[i] = p[i];
        bounds[4 + i] = p[i] - radius;
        bounds[7 + i] = p[i] + radius;
    }
    bounds[3] = radius;
    NoteSpatialFieldsChanged();
}

void SOSoundSource::SetSoundScape(const char* name) { SetSoundScapePointer(SoundScape::Get(name)); }

void SOSoundSource::SetSoundScapePointer(SoundScape* scape) {
    player.Stop(0.0f);
    sound_scape = scape;
    player.SetSoundScape(scape);
    range = scape ? scape->GetMaxRadius() : 1.0f;
}

void SOSoundSource::StartPlayer() {
    playing = 1;
    player.owner.Set(this);
    player.timeline = 0.0f;
}

void SOSoundSource::OnGameStart() {
    if (!on_game_start) return;
    if (once_per_level && playing) return;
    StartPlayer();
}

void SOSoundSource::SetPaused(bool) {}

float SOSoundSource::GetListenerDistance() const {
    if (!stage) return 0.0f;
    const StageSoundListener& listener = stage->sound_listener;
    float squared = 0.0f;
    for (int i = 0; i < 3; i++) {
        const float d = transform.stage_position[i] - listener.position[i];
        squared += d * d;
    }
    return std::sqrt(squared) - listener.distance_offset;
}

void SOSoundSource::Update(float frame_time) {
    if (!sound_scape) return;
    const float distance = GetListenerDistance();
    if (distance > range + kLeaveMargin && playing) {
        if (!end_on_leave_radius) return;
        if (!once_per_level) playing = 0;
        player.Stop(kLeaveFadeSeconds);
        return;
    }
    if (range > distance && on_enter_radius && !playing) StartPlayer();
    if (playing) player.Update(frame_time);
}
