// The input area's share of the engine services: what it installs into the engine core and
// the services table when start-up fills the table.
#pragma once

struct dr_api_t;

// Installs the input filter as the road of every event to the program (the event pump and
// the console's commands). The key state slots of the table are the core's; the input area
// owns no sub-table.
void DRI_FillInputServices(dr_api_t* table);
