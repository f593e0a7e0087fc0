// What the player's actor shows and plays for itself: its sounds (volume 1, centred), the
// pictures and visibility of its touch controls and the camera's flash overlays. Each is done
// through the audio, the virtual controls and the game camera, and recorded as one text line
// ("sound NAME FREQUENCY", "control NAME PICTURE", "control_visible NAME 0|1",
// "overlay PICTURE DURATION ALPHA") for the developer views and tests.
#pragma once

#include <string>
#include <vector>

class Stage;
struct vec3_t;

void PlayPlayerSound(const char* name, float frequency);
// A sound at a stage position ("sound_at NAME X Y").
void PlayPlayerSoundAt(Stage* stage, const char* name, const vec3_t& position);
void ShowPlayerControlArt(const char* control, const char* picture);
void ShowPlayerControl(const char* control, bool visible);
void ShowPlayerFlashOverlay(const char* picture, float duration, float alpha);

// The latest lines, oldest first (at most 256 are kept).
std::vector<std::string>& GetPlayerFeedback();
// Lets go of the sounds and pictures loaded so far (the AI registry's clearing).
void ReleasePlayerFeedbackAssets();
