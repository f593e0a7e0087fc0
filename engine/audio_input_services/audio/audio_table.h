// The audio area's part of the engine services table: the 25 slots of sounds, channels and music.
#pragma once

#include "engine/core/dr_api.h"

// Fills the audio sub-table, then table->audio.
void DRI_FillAudioTable(dr_api_t* table);
