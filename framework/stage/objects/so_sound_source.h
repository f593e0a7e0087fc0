// A sound source: a sound scape placed at a point of the stage. It starts at game start or when
// the stage's sound listener comes within the scape's range, plays while the listener stays
// near, and may stop again when the listener goes beyond range + 15.
#pragma once

#include <cstdint>

#include "engine/audio_input_services/audio/sound_scape.h"
#include "framework/stage/objects/stage_object.h"

class SOSoundSource : public StageObject {
public:
    // Beyond range + this the listener has left (the gap keeps an edge listener from toggling).
    static constexpr float kLeaveMargin = 15.0f;
    // Fade of the sounds when the listener leaves.
    static constexpr float kLeaveFadeSeconds = 0.4f;

    SOSoundSource();

    String GetDebugDescription() const override;
    void Reset() override;
    void Release() override;
    void CopyFrom(const StageObject* other) override;
    void UpdateBounds() override;
    void OnGameStart() override;
    void SetPaused(bool paused) override;
    void Update(float frame_time) override;

    // The scape of that name; null or "!NONE" gives none. The playing flag is kept.
    void SetSoundScape(const char* name);
    void SetSoundScapePointer(SoundScape* scape);
    // Distance to the stage's sound listener less its distance offset.
    float GetListenerDistance() const;

    uint8_t once_per_level = 0;
    uint8_t on_game_start = 0;
    uint8_t on_enter_radius = 1;
    uint8_t end_on_leave_radius = 1;
    float range = 0.0f;
    SoundScape* sound_scape = nullptr;
    uint8_t playing = 0;
    // Owned by the source once it starts: its events play at the source and follow it.
    SoundScapePlayer player;

private:
    void StartPlayer();
};
