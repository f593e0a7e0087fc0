// clang-format off
#include <squirrel.h>  // before the standard library headers, which need its types
// clang-format on
#include "framework/script/script_key_values.h"

#include "engine/core/log.h"
#include "engine/data/data_exports.h"
#include "engine/data/key_value_store.h"

namespace {

// Nested script tables deeper than this are left out; a table that holds itself would
// otherwise be read without end.
const int kMaxScriptTableDepth = 32;

void ReadScriptTable(KeyValueStore* store, HSQUIRRELVM vm, bool integers_as_floats, int depth) {
    sq_pushnull(vm);
    while (SQ_SUCCEEDED(sq_next(vm, -2))) {
        const SQChar* key = nullptr;
        if (sq_gettype(vm, -2) == OT_STRING && SQ_SUCCEEDED(sq_getstring(vm, -2, &key)) && key) {
            switch (sq_gettype(vm, -1)) {
                case OT_BOOL: {
                    SQBool value = SQFalse;
                    sq_getbool(vm, -1, &value);
                    store->SetKeyValueBoolean(key, value == 1);
                    break;
                }
                case OT_INTEGER: {
                    SQInteger value = 0;
                    sq_getinteger(vm, -1, &value);
                    if (integers_as_floats) {
                        store->SetKeyValueFloat(key, static_cast<float>(value));
                    } else {
                        store->SetKeyValueInteger(key, static_cast<int32_t>(static_cast<uint32_t>(value)));
                    }
                    break;
                }
                case OT_FLOAT: {
                    SQFloat value = 0;
                    sq_getfloat(vm, -1, &value);
                    store->SetKeyValueFloat(key, static_cast<float>(value));
                    break;
                }
                case OT_STRING: {
                    const SQChar* text = nullptr;
                    sq_getstring(vm, -1, &text);
                    store->SetKeyValueString(key, text);
                    break;
                }
                case OT_TABLE: {
                    if (depth >= kMaxScriptTableDepth) {
                        DR_Log(1, "Script table '%s' is nested too deeply; left out.", key);
                        break;
                    }
                    KeyValueKeyValueStore* nested = new KeyValueKeyValueStore(key, nullptr, false);
                    store->AddKeyValue(nested);
                    SQInteger top = sq_gettop(vm);
                    ReadScriptTable(nested->store, vm, integers_as_floats, depth + 1);
                    sq_settop(vm, top);
                    break;
                }
                default:
                    break;
            }
        }
        sq_pop(vm, 2);
    }
    sq_pop(vm, 1);
}

}  // namespace

void ReadKeyValueStoreFromScriptTable(KeyValueStore* store, HSQUIRRELVM vm, bool integers_as_floats) {
    if (!store || !vm || sq_gettop(vm) < 1 || sq_gettype(vm, -1) != OT_TABLE) return;
    ReadScriptTable(store, vm, integers_as_floats, 0);
}

void FillScriptDataExports(dr_data_exports_t* exports) {
    if (exports) exports->ReadScriptTable = ReadKeyValueStoreFromScriptTable;
}

void ClearScriptDataExports(dr_data_exports_t* exports) {
    if (exports) exports->ReadScriptTable = nullptr;
}
