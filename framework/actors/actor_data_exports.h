// The actor types' half of the data exports: key values of kind ACTOR_TYPE find (and read)
// their type by file name and give that name back.
#pragma once

struct dr_data_exports_t;

void FillActorDataExports(dr_data_exports_t* exports);
void ClearActorDataExports(dr_data_exports_t* exports);
