// Messages of the audio services: through the services table when there is one, so that they
// reach the program's log hooks (and a test's recorder), the core's own functions otherwise.
#pragma once

#include "engine/core/dr_api.h"
#include "engine/core/log.h"

#define SOUND_POPUP(level, ...) ((dr && dr->DR_Popup) ? dr->DR_Popup(level, __VA_ARGS__) : DR_Popup(level, __VA_ARGS__))
#define SOUND_LOG(level, ...) ((dr && dr->DR_Log) ? dr->DR_Log(level, __VA_ARGS__) : DR_Log(level, __VA_ARGS__))
#define SOUND_DEBUG(...) ((dr && dr->DR_DebugPrint) ? dr->DR_DebugPrint(__VA_ARGS__) : DR_DebugPrint(__VA_ARGS__))
