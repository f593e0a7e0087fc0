// Popups, log lines and debug prints of engine services: through the services table when it
// has the slot (tests record them there), else straight to the core's own functions.
#pragma once

#include "engine/core/dr_api.h"
#include "engine/core/log.h"

#define SERVICE_POPUP(level, ...) ((dr && dr->DR_Popup) ? dr->DR_Popup(level, __VA_ARGS__) : DR_Popup(level, __VA_ARGS__))
#define SERVICE_LOG(level, ...) ((dr && dr->DR_Log) ? dr->DR_Log(level, __VA_ARGS__) : DR_Log(level, __VA_ARGS__))
#define SERVICE_DEBUG(...) \
    ((dr && dr->DR_DebugPrint) ? dr->DR_DebugPrint(__VA_ARGS__) : DR_DebugPrint(__VA_ARGS__))
