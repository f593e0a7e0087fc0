// Filling the engine services table: every root slot and sub-table slot gets its service,
// or, for a subsystem that is not there, a stand-in that reports the missing service once.
#pragma once

#include "engine/core/dr_api.h"
#include "engine/core/frame_steps.h"
#include "engine/graphics/graphics_table.h"

// The engine's one root record. Start-up clears it, points dr at it and fills it.
extern dr_api_t DRI_ServicesTable;

// Fills the sub-tables in order (achievements, audio, cloud, fs, graphics, leaderboards,
// notifications, social, statistics, threading, ugc), storing each sub-table pointer as
// soon as its sub-table is complete, then the 37 root slots. No slot is left null.
void DRI_FillServicesTable(dr_api_t* table);
