#include "game/ai/player_feedback.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/root_services.h"
#include "framework/screens/virtual_controls.h"
#include "framework/stage/stage.h"
#include "game/modules/game_camera_core.h"

namespace {

// Loaded once per name and kept until the AI registry is cleared.
std::map<std::string, dr_sound_t*>& Sounds() {
    static std::map<std::string, dr_sound_t*> sounds;
    return sounds;
}

std::map<std::string, dr_bitmap_t*>& Pictures() {
    static std::map<std::string, dr_bitmap_t*> pictures;
    return pictures;
}

dr_sound_t* SoundNamed(const char* name) {
    auto found = Sounds().find(name);
    if (found != Sounds().end()) return found->second;
    dr_sound_t* sound = dr && dr->audio && dr->audio->DR_Audio_LoadSound ? dr->audio->DR_Audio_LoadSound(name) : nullptr;
    Sounds()[name] = sound;
    return sound;
}

dr_bitmap_t* PictureNamed(const char* name) {
    auto found = Pictures().find(name);
    if (found != Pictures().end()) return found->second;
    dr_bitmap_t* picture =
        dr && dr->graphics && dr->graphics->DR_Graphics_LoadBitmap ? dr->graphics->DR_Graphics_LoadBitmap(name, 4) : nullptr;
    Pictures()[name] = picture;
    return picture;
}

void Record(const std::string& line) {
    std::vector<std::string>& lines = GetPlayerFeedback();
    if (lines.size() >= 256) lines.erase(lines.begin());
    lines.push_back(line);
}

std::string Number(float value) {
    char text[32];
    snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

std::vector<std::string>& GetPlayerFeedback() {
    static std::vector<std::string> lines;
    return lines;
}

void PlayPlayerSound(const char* name, float frequency) {
    if (!name) return;
    Record(std::string("sound ") + name + " " + Number(frequency));
    if (dr_sound_t* sound = SoundNamed(name)) AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, frequency);
}

void PlayPlayerSoundAt(Stage* stage, const char* name, const vec3_t& position) {
    if (!name) return;
    Record(std::string("sound_at ") + name + " " + Number(position.x) + " " + Number(position.y));
    dr_sound_t* sound = SoundNamed(name);
    if (stage && sound) stage->PlaySoundAtPosition(sound, position, 0, nullptr, false, -1, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
}

void ShowPlayerControlArt(const char* control, const char* picture) {
    if (!control || !picture) return;
    Record(std::string("control ") + control + " " + picture);
    if (dr_bitmap_t* bitmap = PictureNamed(picture)) VirtualControls::SetControlBitmaps(control, bitmap, nullptr, bitmap);
}

void ShowPlayerControl(const char* control, bool visible) {
    if (!control) return;
    Record(std::string("control_visible ") + control + (visible ? " 1" : " 0"));
    VirtualControls::SetControlEnabled(control, visible);
}

void ShowPlayerFlashOverlay(const char* picture, float duration, float alpha) {
    if (!picture) return;
    Record(std::string("overlay ") + picture + " " + Number(duration) + " " + Number(alpha));
    if (dr_bitmap_t* bitmap = PictureNamed(picture)) {
        GameCameraCore::Instance().camera.AddOverlay(bitmap, false, false, duration, alpha);
    }
}

void ReleasePlayerFeedbackAssets() {
    for (auto& entry : Sounds()) {
        if (entry.second && dr && dr->audio && dr->audio->DR_Audio_ReleaseSound) dr->audio->DR_Audio_ReleaseSound(entry.second);
    }
    Sounds().clear();
    // The camera's overlays hold the pictures without a reference of their own.
    if (!Pictures().empty()) GameCameraCore::Instance().camera.ClearEffects();
    for (auto& entry : Pictures()) {
        if (entry.second && dr && dr->graphics && dr->graphics->DR_Graphics_ReleaseBitmap) {
            dr->graphics->DR_Graphics_ReleaseBitmap(entry.second);
        }
    }
    Pictures().clear();
}
