// Script natives that every machine gets: the math helpers, Include, read access to the
// DataManager databases and read and write access to the current profile.
#include "framework/script/script_api_data.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/data/profile.h"
#include "engine/data/data_manager.h"
#include "framework/script/script_arguments.h"
#include "framework/services/script_paths.h"
#include "framework/script/squirrel_manager.h"

// ---------------------------------------------------------------------------------------
// Arguments counted from the end of the call (1 is the last one).

static bool ReadStringFromEnd(HSQUIRRELVM vm, int from_end, const char** out) {
    return ReadScriptString(vm, ScriptArgumentFromEnd(vm, from_end), out);
}

// A key given as a string (text set, number 0) or as a number (text null).
struct ScriptKey {
    const char* text;
    int number;
};

static bool ReadKeyFromEnd(HSQUIRRELVM vm, int from_end, ScriptKey* out) {
    return ReadScriptStringOrInteger(vm, ScriptArgumentFromEnd(vm, from_end), &out->text, &out->number);
}

// Pushes the value; nothing (null in the script) when there is none.
static SQInteger PushValue(HSQUIRRELVM vm, const char* value) {
    if (!value) return 0;
    sq_pushstring(vm, value, -1);
    return 1;
}

// ---------------------------------------------------------------------------------------
// Math helpers and Include.

static SQInteger sqf_m_randf(HSQUIRRELVM vm) {
    sq_pushfloat(vm, static_cast<SQFloat>(static_cast<double>(rand()) / 2147483647.0));
    return 1;
}

static SQInteger sqf_m_clamp01f(HSQUIRRELVM vm) {
    float x = 0.0f;
    if (!ScriptArguments(vm).Float(&x).Lenient()) return 0;
    sq_pushfloat(vm, x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x));
    return 1;
}

static SQInteger sqf_m_smooth01f(HSQUIRRELVM vm) {
    float x = 0.0f;
    if (!ScriptArguments(vm).Float(&x).Lenient()) return 0;
    sq_pushfloat(vm, x * x * (3.0f - 2.0f * x));
    return 1;
}

float ScriptAngleMod(float angle) {
    // Turn fraction in 1/65536 steps: the low 16 bits of the truncated product, for
    // negative angles too. fmod keeps this exact where an int cast would overflow.
    double steps = std::trunc(static_cast<double>(angle) * 10430.378350470453);
    if (!std::isfinite(steps)) return 0.0f;
    double low = std::fmod(steps, 65536.0);
    if (low < 0.0) low += 65536.0;
    float result = static_cast<float>(low * (2.0 * M_PI / 65536.0));
    const float pi = static_cast<float>(M_PI);
    if (result < -pi) result += 6.2831855f;
    if (result > pi) result -= 6.2831855f;
    return result;
}

static SQInteger sqf_m_anglemod(HSQUIRRELVM vm) {
    float angle = 0.0f;
    if (!ScriptArguments(vm).Float(&angle).Lenient()) return 0;
    sq_pushfloat(vm, ScriptAngleMod(angle));
    return 1;
}

static SQInteger sqf_Include(HSQUIRRELVM vm) {
    const char* path = nullptr;
    if (!ScriptArguments(vm).String(&path).Lenient()) return 0;
    if (!CheckScriptPath(path, "Include")) return 0;
    SquirrelManager::Instance().ExecFile(vm, path);
    return 0;
}

void RegisterScriptMathHelpers() {
    SquirrelManager& manager = SquirrelManager::Instance();
    manager.AddFunction("m_randf", sqf_m_randf, "float", "", "Returns random number in range 0..1.");
    manager.AddFunction("m_clamp01f", sqf_m_clamp01f, "float", "float number",
                        "Returns given number clamped to range 0..1.");
    manager.AddFunction("m_smooth01f", sqf_m_smooth01f, "float", "float number",
                        "Returns given number in range 0..1 'smoothened' to same range.");
    manager.AddFunction("m_anglemod", sqf_m_anglemod, "float", "float angle",
                        "Returns given angle transformed to range -PI..PI.");
}

void RegisterScriptInclude() {
    SquirrelManager::Instance().AddFunction("Include", sqf_Include, "void", "string filename",
                                            "Includes given Squirrel file by running it in virtual machine.");
}

// ---------------------------------------------------------------------------------------
// DataManager reads. The database name is a script-supplied path and goes through the
// script path check before the DataManager loads anything.

static DMDatabase* GetScriptDatabase(const char* name, const char* native) {
    if (!CheckScriptPath(name, native)) return nullptr;
    return DataManager::GetProgramInstance().GetDatabase(name);
}

static DMArray* FindArrayByKey(const DMDatabase* database, const ScriptKey& key) {
    if (!database) return nullptr;
    return key.text ? database->FindArray(key.text) : database->GetArrayAt(key.number);
}

static DMNode* FindNodeByKey(const DMArray* array, const ScriptKey& key) {
    if (!array) return nullptr;
    return key.text ? array->FindNode(key.text) : array->GetNodeAt(key.number);
}

// Reads "string database" followed by key_count "string/integer" keys that end the call.
// Every argument is read before the database is looked at.
static bool ReadDatabaseAndKeys(HSQUIRRELVM vm, const char** name, ScriptKey* keys, int key_count) {
    if (!ReadStringFromEnd(vm, key_count + 1, name)) return false;
    for (int i = 0; i < key_count; i++) {
        if (!ReadKeyFromEnd(vm, key_count - i, &keys[i])) return false;
    }
    return true;
}

static SQInteger sqf_DM_GetArrayNodeValue(HSQUIRRELVM vm) {
    const char* name = nullptr;
    ScriptKey keys[3];  // array, node, value
    if (!ReadDatabaseAndKeys(vm, &name, keys, 3)) return 0;
    DMDatabase* database = GetScriptDatabase(name, "DM_GetArrayNodeValue");
    DMNode* node = FindNodeByKey(FindArrayByKey(database, keys[0]), keys[1]);
    if (!node) return 0;
    return PushValue(vm, keys[2].text ? node->GetValue(keys[2].text) : node->GetValueAt(keys[2].number));
}

static SQInteger sqf_DM_GetArrayValue(HSQUIRRELVM vm) {
    const char* name = nullptr;
    ScriptKey keys[2];  // array, value
    if (!ReadDatabaseAndKeys(vm, &name, keys, 2)) return 0;
    DMArray* array = FindArrayByKey(GetScriptDatabase(name, "DM_GetArrayValue"), keys[0]);
    if (!array) return 0;
    return PushValue(vm, keys[1].text ? array->GetAttribute(keys[1].text) : array->GetAttributeValueAt(keys[1].number));
}

static SQInteger sqf_DM_GetNumberOfArrays(HSQUIRRELVM vm) {
    const char* name = nullptr;
    if (!ReadDatabaseAndKeys(vm, &name, nullptr, 0)) return 0;
    DMDatabase* database = GetScriptDatabase(name, "DM_GetNumberOfArrays");
    if (!database) return 0;
    sq_pushinteger(vm, database->GetArrayCount());
    return 1;
}

static SQInteger sqf_DM_GetArrayNumberOfNodes(HSQUIRRELVM vm) {
    const char* name = nullptr;
    ScriptKey array_key;
    if (!ReadDatabaseAndKeys(vm, &name, &array_key, 1)) return 0;
    DMArray* array = FindArrayByKey(GetScriptDatabase(name, "DM_GetArrayNumberOfNodes"), array_key);
    if (!array) return 0;
    sq_pushinteger(vm, array->GetNodeCount());
    return 1;
}

static SQInteger sqf_DM_GetArrayNodeNumberOfValues(HSQUIRRELVM vm) {
    const char* name = nullptr;
    ScriptKey keys[2];  // array, node
    if (!ReadDatabaseAndKeys(vm, &name, keys, 2)) return 0;
    DMDatabase* database = GetScriptDatabase(name, "DM_GetArrayNodeNumberOfValues");
    DMNode* node = FindNodeByKey(FindArrayByKey(database, keys[0]), keys[1]);
    if (!node) return 0;
    sq_pushinteger(vm, node->GetValueCount());
    return 1;
}

// ---------------------------------------------------------------------------------------
// The current profile's database.

static DMDatabase* GetProfileDatabase() {
    Profile* profile = Profile::GetCurrent();
    return profile ? profile->database : nullptr;
}

static SQInteger sqf_Profile_GetValue(HSQUIRRELVM vm) {
    const char* array_id = nullptr;
    const char* key = nullptr;
    ScriptKey node_key;
    if (!ReadStringFromEnd(vm, 3, &array_id) || !ReadKeyFromEnd(vm, 2, &node_key) ||
        !ReadStringFromEnd(vm, 1, &key)) {
        return 0;
    }
    DMDatabase* database = GetProfileDatabase();
    DMNode* node = FindNodeByKey(database ? database->FindArray(array_id) : nullptr, node_key);
    if (!node) return 0;
    return PushValue(vm, node->GetValue(key));
}

static SQInteger sqf_Profile_SetValue(HSQUIRRELVM vm) {
    const char* array_id = nullptr;
    const char* node_id = nullptr;
    const char* key = nullptr;
    const char* value = nullptr;
    if (!ReadStringFromEnd(vm, 4, &array_id) || !ReadStringFromEnd(vm, 3, &node_id) ||
        !ReadStringFromEnd(vm, 2, &key) || !ReadStringFromEnd(vm, 1, &value)) {
        return 0;
    }
    Profile* profile = Profile::GetCurrent();
    if (profile) profile->SetValue(array_id, node_id, key, value);
    return 0;
}

static SQInteger sqf_Profile_GetNumberOfNodesInArray(HSQUIRRELVM vm) {
    const char* array_id = nullptr;
    if (!ReadStringFromEnd(vm, 1, &array_id)) return 0;
    DMDatabase* database = GetProfileDatabase();
    DMArray* array = database ? database->FindArray(array_id) : nullptr;
    sq_pushinteger(vm, array ? array->GetNodeCount() : 0);
    return 1;
}

static SQInteger sqf_Profile_GetNumberOfValuesInArrayNode(HSQUIRRELVM vm) {
    const char* array_id = nullptr;
    const char* node_id = nullptr;
    // The node goes by id only; an index is not accepted.
    if (!ReadStringFromEnd(vm, 2, &array_id) || !ReadStringFromEnd(vm, 1, &node_id)) return 0;
    DMDatabase* database = GetProfileDatabase();
    DMNode* node = database ? database->FindNode(array_id, node_id) : nullptr;
    sq_pushinteger(vm, node ? node->GetValueCount() : 0);
    return 1;
}

void RegisterDataScriptAPI() {
    SquirrelManager& manager = SquirrelManager::Instance();
    manager.AddFunction("DM_GetArrayNodeValue", sqf_DM_GetArrayNodeValue, "string",
                        "string database,string/integer array,string/integer node,string/integer value_id",
                        "Returns node value in given array in given database. The value is always string or null.");
    manager.AddFunction("DM_GetArrayValue", sqf_DM_GetArrayValue, "string",
                        "string database,string/integer array,string/integer value_id",
                        "Returns array value in given array in given database. The value is always string or null.");
    manager.AddFunction("DM_GetNumberOfArrays", sqf_DM_GetNumberOfArrays, "integer", "string database",
                        "Returns number of arrays in given database.");
    manager.AddFunction("DM_GetArrayNumberOfNodes", sqf_DM_GetArrayNumberOfNodes, "integer",
                        "string database,string/integer array",
                        "Returns number of nodes in given array or null if array doesn't exist.");
    manager.AddFunction("DM_GetArrayNodeNumberOfValues", sqf_DM_GetArrayNodeNumberOfValues, "integer",
                        "string database,string/integer array,string/integer node",
                        "Returns number of values in given database array or null if node doesn't exist.");
    manager.AddFunction("Profile_GetValue", sqf_Profile_GetValue, "string",
                        "string array_id,string node_id/integer node_index,string value_name",
                        "Returns value of the key in given node in given array or null if it doesn't exist.");
    manager.AddFunction("Profile_SetValue", sqf_Profile_SetValue, "void",
                        "string array_id,string node_id,string value_name,string value",
                        "Sets the value of the key in given node in given array. If array, node, or key doesn't "
                        "exists, it is created.");
    manager.AddFunction("Profile_GetNumberOfNodesInArray", sqf_Profile_GetNumberOfNodesInArray, "integer",
                        "string array_id",
                        "Returns the number of nodes in given array. Returns 0 if node doesn't exist.");
    manager.AddFunction("Profile_GetNumberOfValuesInArrayNode", sqf_Profile_GetNumberOfValuesInArrayNode, "integer",
                        "string array_id,string node_id/integer node_index",
                        "Returns the number of values in given node. Returns 0 if node doesn't exist.");
}

void SquirrelManager::RegisterKeyConstants(HSQUIRRELVM vm) {
    if (!vm) return;
    SquirrelManager& manager = *this;
    manager.NewIntegerSlot(vm, "K_UP", 38);
    manager.NewIntegerSlot(vm, "K_DOWN", 40);
    manager.NewIntegerSlot(vm, "K_LEFT", 37);
    manager.NewIntegerSlot(vm, "K_RIGHT", 39);
    char name[8];
    for (int digit = 0; digit <= 9; digit++) {
        snprintf(name, sizeof(name), "K_%d", digit);
        manager.NewIntegerSlot(vm, name, 48 + digit);
    }
}
