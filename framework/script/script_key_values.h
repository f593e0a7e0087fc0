// What key values need of the scripts: reading a script table into a key-value store. The
// scripts fill this slot of the data exports when they start and empty it when they stop.
#pragma once

#include <squirrel.h>

struct dr_data_exports_t;
class KeyValueStore;

// Fills the store from the table on top of the VM's stack (the data exports' ReadScriptTable):
// booleans, integers (as floats when asked, else their low 32 bits), floats, strings and
// nested tables (as nested stores, appended without a lookup). Pairs whose key is not a
// string and other value types are skipped; the stack is left as it was. Does nothing when
// the top of the stack is not a table.
void ReadKeyValueStoreFromScriptTable(KeyValueStore* store, HSQUIRRELVM vm, bool integers_as_floats);

// The scripts' slots of the data exports.
void FillScriptDataExports(dr_data_exports_t* exports);
void ClearScriptDataExports(dr_data_exports_t* exports);
