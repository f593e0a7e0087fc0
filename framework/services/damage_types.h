// The damage types: a global list of names whose position is the damage-type id, from
// 0 UNSPECIFIED to 12 RADIANT. The framework fills it at start-up (RegisterDamageTypes).
#pragma once

// Number of registered damage types (13 once the framework has started).
int GetDamageTypeCount();
// The name of an id, or null outside the list.
const char* GetDamageTypeName(int id);
// The id of a name, or -1 for a null or unknown name.
int FindDamageType(const char* name);
// Empties the list and puts UNSPECIFIED at id 0.
void ResetDamageTypes();
// Appends each name of a comma-separated text in order; empty names are skipped.
void AddDamageTypes(const char* comma_separated);
