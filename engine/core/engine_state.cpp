// The engine's process-lifetime state and its values at load.
#include "engine/core/engine_state.h"

dr_engine_state_t DRI_Engine{};
dr_program_t* DRI_Program = nullptr;
dr_program_t DRI_ConfiguredProgram{};
String DRI_SystemInfoText;
