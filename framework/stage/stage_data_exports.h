// The stage's half of the data exports: the active stage, objects by persistent id, and each
// object's serial, id, global bit and chunk, so key values and handles resolve stage objects.
#pragma once

struct dr_data_exports_t;

void FillStageDataExports(dr_data_exports_t* exports);
void ClearStageDataExports(dr_data_exports_t* exports);
