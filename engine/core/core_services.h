// The core's part of the engine services table: the root slots it answers and its
// threading sub-table. The start-up layer fills the rest in order.
#pragma once

#include "engine/core/dr_api.h"

// Stores the core's services into the root slots: every root slot except DR_Call,
// DR_GetProgramParameter and DR_ReinitializeWithParameters, which the start-up layer answers.
void DRI_FillCoreRootSlots(dr_api_t* table);
