// The sound file reader: opens the file chosen for a sound, reads canonical PCM WAV files into
// memory, leaves other formats to the installed sound implementation and records the result.
#pragma once

#include "engine/audio_input_services/audio/sound.h"

struct dr_file_t;

// Bytes of the one WAV header layout read here.
enum { DRI_WAV_HEADER_SIZE = 44 };

// Opens the file at path for the sound, reads it when it is a WAV file and hands the record to
// the implementation. True when the sound now holds its data (also when no implementation is
// installed or sound is disabled, which leaves it without data); false, after a level-2 popup
// for a refused file, when nothing was loaded.
bool DRI_SOUNDS_OpenFile(dr_sound_t* sound, const char* path);

// Reads a 44-byte canonical WAV header and its samples from the open file into the record
// (kind PCM). A refused header, or a file that ends inside the header, is a level-2 popup
// naming the file and false. Sample data the
// header announces beyond the end of the file is cut to the bytes present, with a level-1 log.
bool DRI_SOUNDS_ReadWave(dr_sound_data_t* data, dr_file_t* file);

// Frees a data record with its samples (the implementation's buffer is not touched).
void DRI_SOUNDS_FreeData(dr_sound_data_t* data);
