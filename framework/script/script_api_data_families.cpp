// The ground-tile type, actor type, tag, key-value store and command natives of the framework
// script API. Stores, tag sets and commands reach scripts only as typed handles, so a handle of
// another kind or of an object that has gone reads as null. A machine can release only the
// actor-type references it took itself, and deletes only the commands scripts created.
#include "framework/script/script_api_data_families.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "engine/data/command_words.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "engine/data/tags.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_type.h"
#include "framework/script/script_api_object_args.h"
#include "framework/services/script_paths.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/stage.h"

using namespace script_objects;

namespace {

SQInteger PushInteger(HSQUIRRELVM vm, SQInteger value) {
    sq_pushinteger(vm, value);
    return 1;
}

SQInteger PushString(HSQUIRRELVM vm, const char* text) {
    if (!text) return 0;
    sq_pushstring(vm, text, -1);
    return 1;
}

// ---- Per-machine actor-type references ----
// The references a machine took with ActorType_LoadActorType, per type. The record lives in
// the machine's registry table (shared by its threads) as a userdata whose release hook frees
// it, so it goes with the machine and a later machine at the same address starts empty.

const char kClaimsSlot[] = "__cobaltfern_actor_type_claims";
// The userdata's type tag is the address of this byte.
char g_claims_tag = 0;

struct ActorTypeClaims {
    std::unordered_map<const ActorType*, int> counts;
};

SQInteger ReleaseClaims(SQUserPointer data, SQInteger /*size*/) {
    delete *static_cast<ActorTypeClaims**>(data);
    return 1;
}

// The machine's record; with create, made when missing (else null when missing).
ActorTypeClaims* ClaimsOf(HSQUIRRELVM vm, bool create) {
    const SQInteger top = sq_gettop(vm);
    ActorTypeClaims* claims = nullptr;
    sq_pushregistrytable(vm);
    sq_pushstring(vm, kClaimsSlot, -1);
    SQUserPointer data = nullptr;
    SQUserPointer tag = nullptr;
    if (SQ_SUCCEEDED(sq_rawget(vm, -2))) {
        if (SQ_SUCCEEDED(sq_getuserdata(vm, -1, &data, &tag)) && tag == &g_claims_tag) {
            claims = *static_cast<ActorTypeClaims**>(data);
        }
    } else {
        sq_reseterror(vm);  // the failed lookup is no script error
    }
    if (!claims && create && sq_gettop(vm) == top + 1) {  // no record: only the registry table is left
        sq_pushstring(vm, kClaimsSlot, -1);
        data = sq_newuserdata(vm, sizeof(ActorTypeClaims*));
        claims = new ActorTypeClaims();
        *static_cast<ActorTypeClaims**>(data) = claims;
        sq_settypetag(vm, -1, &g_claims_tag);
        sq_setreleasehook(vm, -1, ReleaseClaims);
        if (SQ_FAILED(sq_rawset(vm, -3))) claims = nullptr;  // the userdata frees the record
    }
    sq_settop(vm, top);
    return claims;
}

void AddClaim(HSQUIRRELVM vm, const ActorType* type) {
    if (ActorTypeClaims* claims = ClaimsOf(vm, true)) claims->counts[type]++;
}

// Takes one of the machine's claims on the type; false when it holds none.
bool TakeClaim(HSQUIRRELVM vm, const ActorType* type) {
    ActorTypeClaims* claims = ClaimsOf(vm, false);
    if (!claims) return false;
    auto found = claims->counts.find(type);
    if (found == claims->counts.end()) return false;
    if (--found->second <= 0) claims->counts.erase(found);
    return true;
}

// ---- Commands scripts own ----
// The handles of the commands Command_Create made. A handle names its command only while the
// command lives, and a later object at the same address gets another handle, so a command
// deleted elsewhere can never let its handle delete something else.

class ScriptCommands {
public:
    void Add(void* handle) {
        std::lock_guard<std::mutex> hold(mutex);
        if (handles.size() >= prune_at) Prune();
        handles.insert(handle);
    }
    // True when the handle was one of a script's commands (it no longer is).
    bool Take(void* handle) {
        std::lock_guard<std::mutex> hold(mutex);
        return handles.erase(handle) != 0;
    }

private:
    // Forgets the handles whose commands have gone without Command_Delete.
    void Prune() {
        for (auto it = handles.begin(); it != handles.end();) {
            it = SquirrelAPI_ResolvePointer(*it, ScriptPointerKind::Command) ? std::next(it) : handles.erase(it);
        }
        prune_at = handles.size() * 2 > 64 ? handles.size() * 2 : 64;
    }

    // Lock order: this one, then the handle registry's (Prune resolves handles while holding it);
    // commands are deleted outside it.
    std::mutex mutex;
    std::unordered_set<void*> handles;
    size_t prune_at = 64;
};

ScriptCommands& OwnedCommands() {
    static ScriptCommands* commands = new ScriptCommands();
    return *commands;
}

// The command of a handle read as a user pointer; null when stale or of another kind.
Command* ResolveCommand(void* handle) {
    return static_cast<Command*>(SquirrelAPI_ResolvePointer(handle, ScriptPointerKind::Command));
}

// The low 16 bits of a command word argument read as an integer; a float is truncated, and one
// no 64-bit integer holds (NaN included) reads 0.
bool ReadCommandWordNumber(HSQUIRRELVM vm, SQInteger index, uint16_t* word) {
    if (sq_gettype(vm, index) == OT_FLOAT) {
        SQFloat number = 0;
        sq_getfloat(vm, index, &number);
        const double value = static_cast<double>(number);
        *word = value > -9.2e18 && value < 9.2e18 ? static_cast<uint16_t>(static_cast<int64_t>(value)) : 0;
        return true;
    }
    SQInteger value = 0;
    if (sq_gettype(vm, index) == OT_STRING || !ReadScriptInteger(vm, index, &value)) return false;
    *word = static_cast<uint16_t>(static_cast<uint64_t>(value));
    return true;
}

}  // namespace

bool SquirrelAPI_DeleteScriptCommand(Command* command) {
    if (!command) return false;
    if (!OwnedCommands().Take(SquirrelAPI_MakePointerHandle(ScriptPointerKind::Command, command))) {
        // The lookup made a handle for a command that had none; it goes stale with the command.
        return false;
    }
    delete command;  // clears its key values, frees its text; its handles go stale
    return true;
}

int SquirrelAPI_CountActorTypeClaims(HSQUIRRELVM vm, const ActorType* type) {
    ActorTypeClaims* claims = vm ? ClaimsOf(vm, false) : nullptr;
    if (!claims) return 0;
    auto found = claims->counts.find(type);
    return found == claims->counts.end() ? 0 : found->second;
}

// ---------------------------------------------------------------------------------------
// Ground-tile types (lenient, the last argument).

static SQInteger sqf_GroundTileType_GetTypeById(HSQUIRRELVM vm) {
    const char* id = nullptr;
    if (!ReadScriptString(vm, ScriptArgumentFromEnd(vm, 1), &id)) return 0;
    GroundTileType* type = GroundTileType::GetByName(id);
    return type ? PushInteger(vm, type->index) : 0;
}

// The type of the handle given as the last argument; null for a handle outside the list.
static GroundTileType* GroundTileHandleArg(HSQUIRRELVM vm) {
    SQInteger handle = -1;
    if (!ReadScriptInteger(vm, ScriptArgumentFromEnd(vm, 1), &handle)) return nullptr;
    if (handle < 0 || handle >= GroundTileType::GetCount()) return nullptr;
    return GroundTileType::GetByIndex(static_cast<int>(handle));
}

static SQInteger sqf_GroundTileType_GetSpanX(HSQUIRRELVM vm) {
    GroundTileType* type = GroundTileHandleArg(vm);
    return type ? PushInteger(vm, type->span_x) : 0;
}

static SQInteger sqf_GroundTileType_GetSpanY(HSQUIRRELVM vm) {
    GroundTileType* type = GroundTileHandleArg(vm);
    return type ? PushInteger(vm, type->span_y) : 0;
}

// ---------------------------------------------------------------------------------------
// Actor types. Every name is an actor-type file name, checked as a script path; a new name
// gets an unloaded entry in the type list.

namespace {

// The type named by argument 1 (lenient); null when it is not a string or the path is refused.
ActorType* LenientTypeArg(HSQUIRRELVM vm, const char* function) {
    const char* name = nullptr;
    if (!StringArg(vm, 1, &name) || !CheckScriptPath(name, function)) return nullptr;
    return ActorType::GetActorType(name);
}

// The type named by the strict string argument 1.
ActorType* StrictTypeArg(HSQUIRRELVM vm, const char* function) {
    const char* name = nullptr;
    if (!ScriptArguments(vm).String(&name).Strict() || !CheckScriptPath(name, function)) return nullptr;
    return ActorType::GetActorType(name);
}

}  // namespace

static SQInteger sqf_ActorType_GetNumberOfActorTypes(HSQUIRRELVM vm) {
    return PushInteger(vm, ActorType::GetActorTypeCount());
}

static SQInteger sqf_ActorType_GetActorTypeIdByIndex(HSQUIRRELVM vm) {
    SQInteger index = 0;
    if (!ScriptArguments(vm).Integer64(&index).Strict()) return 0;
    if (index < 0 || index >= ActorType::GetActorTypeCount()) return 0;
    ActorType* type = ActorType::GetActorTypeAt(static_cast<int>(index));
    return type ? PushString(vm, type->GetFileName()) : 0;
}

static SQInteger sqf_ActorType_LoadActorType(HSQUIRRELVM vm) {
    ActorType* type = StrictTypeArg(vm, "ActorType_LoadActorType");
    if (!type) return 0;
    const SQInteger async_at = Arg(vm, 2);
    SQBool async = SQFalse;
    if (async_at && sq_gettype(vm, async_at) == OT_BOOL) sq_getbool(vm, async_at, &async);
    if (!async) {
        type->AddReference();  // loads the type on its first reference
        AddClaim(vm, type);
        return 0;
    }
    // A queued load takes its reference when it runs and the queuer's release drops it (or the
    // task still waiting), so a load this call queues is the machine's to release.
    const bool was_unloaded = type->GetLoadState() == ACTOR_TYPE_NOT_LOADED;
    ActorType::QueueLoadActorType(type->GetFileName());
    if (was_unloaded && type->GetLoadState() != ACTOR_TYPE_NOT_LOADED) AddClaim(vm, type);
    return 0;
}

static SQInteger sqf_ActorType_GetReferenceCount(HSQUIRRELVM vm) {
    ActorType* type = StrictTypeArg(vm, "ActorType_GetReferenceCount");
    return type ? PushInteger(vm, type->GetReferenceCount()) : 0;
}

static SQInteger sqf_ActorType_ReleaseActorType(HSQUIRRELVM vm) {
    ActorType* type = StrictTypeArg(vm, "ActorType_ReleaseActorType");
    // A release drops only a reference this machine took; others' references stay.
    if (type && TakeClaim(vm, type)) ActorType::ReleaseActorType(type);
    return 0;
}

static SQInteger sqf_ActorType_GetBoundingCircleRadius(HSQUIRRELVM vm) {
    ActorType* type = LenientTypeArg(vm, "ActorType_GetBoundingCircleRadius");
    return type ? PushFloat(vm, type->collider.radius_xy) : 0;
}

static SQInteger sqf_ActorType_GetBoundingBoxDimensions(HSQUIRRELVM vm) {
    ActorType* type = LenientTypeArg(vm, "ActorType_GetBoundingBoxDimensions");
    if (!type) return 0;
    if (const Model* model = type->model) {
        SquirrelManager::PushVector3(vm, model->bounds_max[0] - model->bounds_min[0],
                                     model->bounds_max[1] - model->bounds_min[1],
                                     model->bounds_max[2] - model->bounds_min[2]);
    } else if (const dr_bitmap_t* bitmap = type->initial_bitmap_a) {
        SquirrelManager::PushVector3(vm, static_cast<float>(bitmap->width), static_cast<float>(bitmap->height), 1.0f);
    } else {
        SquirrelManager::PushVector3(vm, 10.0f, 10.0f, 1.0f);
    }
    return 1;
}

static SQInteger sqf_ActorType_GetBoundingBoxCenterOffset(HSQUIRRELVM vm) {
    ActorType* type = LenientTypeArg(vm, "ActorType_GetBoundingBoxCenterOffset");
    if (!type) return 0;
    ColliderBounds bounds;
    type->collider.GetBounds(&bounds);
    SquirrelManager::PushVector3(vm, bounds.centre[0], bounds.centre[1], bounds.centre[2]);
    return 1;
}

static SQInteger sqf_ActorType_BelongsToTilesetCategory(HSQUIRRELVM vm) {
    const char* category = nullptr;
    if (!StringArg(vm, 2, &category)) return 0;
    ActorType* type = LenientTypeArg(vm, "ActorType_BelongsToTilesetCategory");
    if (!type) return 0;
    // Level generation installs the tilesets; without them no type belongs to a category.
    StageWallTileRegistry* tilesets = g_stage_wall_tile_registry;
    return PushBool(vm, tilesets && tilesets->ActorTypeBelongsToCategory(type, category));
}

static SQInteger sqf_ActorType_GetKeyValueStore(HSQUIRRELVM vm) {
    ActorType* type = LenientTypeArg(vm, "ActorType_GetKeyValueStore");
    return type ? SquirrelAPI_PushPointer(vm, ScriptPointerKind::KeyValueStore, &type->custom_key_values) : 0;
}

// ---------------------------------------------------------------------------------------
// Tags and tag sets (strict).

namespace {

// Reads the tag set handle and the text; the set is null when the handle is not a live one.
bool TagsAndText(HSQUIRRELVM vm, Tags** tags, const char** text) {
    void* handle = nullptr;
    if (!ScriptArguments(vm).Pointer(&handle).String(text).Strict()) return false;
    *tags = static_cast<Tags*>(SquirrelAPI_ResolvePointer(handle, ScriptPointerKind::Tags));
    return *tags != nullptr;
}

}  // namespace

static SQInteger sqf_Tag_GetTagById(HSQUIRRELVM vm) {
    const char* name = nullptr;
    if (!ScriptArguments(vm).String(&name).Strict()) return 0;
    return PushInteger(vm, TagRegistry::GetTagById(name));
}

static SQInteger sqf_Tags_AddTags(HSQUIRRELVM vm) {
    Tags* tags = nullptr;
    const char* list = nullptr;
    if (TagsAndText(vm, &tags, &list)) tags->AddTags(list);
    return 0;
}

static SQInteger sqf_Tags_RemoveTags(HSQUIRRELVM vm) {
    Tags* tags = nullptr;
    const char* list = nullptr;
    if (!TagsAndText(vm, &tags, &list)) return 0;
    Tags removed;
    removed.AddTags(list);
    tags->RemoveAll(removed);
    return 0;
}

static SQInteger sqf_Tags_ContainsTag(HSQUIRRELVM vm) {
    Tags* tags = nullptr;
    const char* name = nullptr;
    if (!TagsAndText(vm, &tags, &name)) return 0;
    TagRegistry::GetTagById(name);  // a name met here is registered for later
    return PushBool(vm, tags->ContainsTag(name));
}

// ---------------------------------------------------------------------------------------
// Key-value stores (strict: the store, the key, then the value).

namespace {

// Reads the store handle and the key; the reader goes on with the value. The store is null
// when the handle is not a live store handle.
KeyValueStore* StoreAndKey(ScriptArguments& args, const char** key) {
    void* handle = nullptr;
    args.Pointer(&handle).String(key);
    return static_cast<KeyValueStore*>(SquirrelAPI_ResolvePointer(handle, ScriptPointerKind::KeyValueStore));
}

// The value of the store and key arguments, for the getters; null after a read error.
KeyValue* FindArgumentValue(HSQUIRRELVM vm) {
    ScriptArguments args(vm);
    const char* key = nullptr;
    KeyValueStore* store = StoreAndKey(args, &key);
    if (!args.Strict() || !store || !key) return nullptr;
    return store->FindKeyValue(key);
}

}  // namespace

static SQInteger sqf_KeyValueStore_GetKeyValue(HSQUIRRELVM vm) {
    ScriptArguments args(vm);
    const char* key = nullptr;
    KeyValueStore* store = StoreAndKey(args, &key);
    if (!args.Strict() || !store || !key) return 0;
    if (const KeyValue* value = store->FindKeyValue(key)) return SquirrelAPI_PushKeyValue(vm, value);
    return SquirrelAPI_PushNextArgument(&args, vm);
}

static SQInteger sqf_KeyValueStore_GetKeyValueAsString(HSQUIRRELVM vm) {
    const KeyValue* value = FindArgumentValue(vm);
    if (!value) return 0;
    const String text = value->ToString();
    return PushString(vm, text.text);
}

static SQInteger sqf_KeyValueStore_GetKeyValueAsPointer(HSQUIRRELVM vm) {
    KeyValue* value = FindArgumentValue(vm);
    // Only a PATH value has natives that take the value itself (the camera and action-queue
    // ones); a handle of any other value would name nothing a native reads.
    if (!value || value->GetType() != KEY_VALUE_TYPE_PATH) return 0;
    return SquirrelAPI_PushPointer(vm, ScriptPointerKind::PathKeyValue, value);
}

static SQInteger sqf_KeyValueStore_SetKeyValueStageObjectReference(HSQUIRRELVM vm) {
    ScriptArguments args(vm);
    const char* key = nullptr;
    SQInteger handle = 0;
    KeyValueStore* store = StoreAndKey(args, &key);
    args.Integer64(&handle);
    if (!args.Strict() || !store || !key) return 0;
    // Only an actor is referenced; any other object or a stale handle stores an empty reference.
    store->SetKeyValueStageObjectReference(key, SquirrelAPI_GetStageObjectOfType(handle, SO_TYPE_ACTOR));
    return 0;
}

static SQInteger sqf_KeyValueStore_SetKeyValueFloat(HSQUIRRELVM vm) {
    ScriptArguments args(vm);
    const char* key = nullptr;
    float value = 0.0f;
    KeyValueStore* store = StoreAndKey(args, &key);
    args.Float(&value);
    if (args.Strict() && store && key) store->SetKeyValueFloat(key, value);
    return 0;
}

static SQInteger sqf_KeyValueStore_SetKeyValueFloat2(HSQUIRRELVM vm) {
    ScriptArguments args(vm);
    const char* key = nullptr;
    float x = 0.0f, y = 0.0f;
    KeyValueStore* store = StoreAndKey(args, &key);
    args.Float(&x).Float(&y);
    if (args.Strict() && store && key) store->SetKeyValueFloat2(key, x, y);
    return 0;
}

static SQInteger sqf_KeyValueStore_SetKeyValueFloat3(HSQUIRRELVM vm) {
    ScriptArguments args(vm);
    const char* key = nullptr;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    KeyValueStore* store = StoreAndKey(args, &key);
    args.Float(&x).Float(&y).Float(&z);
    if (args.Strict() && store && key) store->SetKeyValueFloat3(key, x, y, z);
    return 0;
}

static SQInteger sqf_KeyValueStore_SetKeyValueInteger(HSQUIRRELVM vm) {
    ScriptArguments args(vm);
    const char* key = nullptr;
    SQInteger value = 0;
    KeyValueStore* store = StoreAndKey(args, &key);
    args.Integer64(&value);
    // Stored at 32 bits: the low 32 bits of the script's integer.
    if (args.Strict() && store && key) store->SetKeyValueInteger(key, static_cast<int32_t>(static_cast<uint32_t>(value)));
    return 0;
}

static SQInteger sqf_KeyValueStore_SetKeyValueBoolean(HSQUIRRELVM vm) {
    ScriptArguments args(vm);
    const char* key = nullptr;
    bool value = false;
    KeyValueStore* store = StoreAndKey(args, &key);
    args.Bool(&value);
    if (args.Strict() && store && key) store->SetKeyValueBoolean(key, value);
    return 0;
}

// The three text setters differ only in the store's setter.
template <typename Setter>
SQInteger SetTextValue(HSQUIRRELVM vm, Setter set) {
    ScriptArguments args(vm);
    const char* key = nullptr;
    const char* text = nullptr;
    KeyValueStore* store = StoreAndKey(args, &key);
    args.String(&text);
    if (args.Strict() && store && key) set(store, key, text);
    return 0;
}

static SQInteger sqf_KeyValueStore_SetKeyValueString(HSQUIRRELVM vm) {
    return SetTextValue(vm, [](KeyValueStore* s, const char* k, const char* t) { s->SetKeyValueString(k, t); });
}

static SQInteger sqf_KeyValueStore_SetKeyValueScript(HSQUIRRELVM vm) {
    return SetTextValue(vm, [](KeyValueStore* s, const char* k, const char* t) { s->SetKeyValueScript(k, t); });
}

// The value is a stage file name that will be loaded later: it must be an allowed script path
// (the empty name, no stage, is always allowed).
static SQInteger sqf_KeyValueStore_SetKeyValueStage(HSQUIRRELVM vm) {
    return SetTextValue(vm, [](KeyValueStore* s, const char* k, const char* t) {
        if (!t[0] || CheckScriptPath(t, "KeyValueStore_SetKeyValueStage")) s->SetKeyValueStage(k, t);
    });
}

// ---------------------------------------------------------------------------------------
// Commands.

namespace {

// Reads the strict command handle argument (and the reader goes on); null when the handle is
// not a live command handle.
Command* CommandArg(ScriptArguments& args) {
    void* handle = nullptr;
    args.Pointer(&handle);
    return ResolveCommand(handle);
}

}  // namespace

static SQInteger sqf_Command_GetCommandWordFromString(HSQUIRRELVM vm) {
    const char* name = nullptr;
    if (!ScriptArguments(vm).String(&name).Strict()) return 0;
    return PushInteger(vm, GetCommandWordId(name));
}

static SQInteger sqf_Command_Create(HSQUIRRELVM vm) {
    const SQInteger at = Arg(vm, 1);
    uint16_t word = 0;
    const char* name = nullptr;
    if (at && sq_gettype(vm, at) == OT_STRING && ReadScriptString(vm, at, &name)) {
        word = GetCommandWordId(name);
    } else if (!at || !ReadCommandWordNumber(vm, at, &word)) {
        SquirrelAPI_ReportError(vm, "Parameter not command word integer or string.");
        return 0;
    }
    Command* command = new Command();
    command->command_word = word;
    void* handle = SquirrelAPI_MakePointerHandle(ScriptPointerKind::Command, command);
    OwnedCommands().Add(handle);
    sq_pushuserpointer(vm, handle);
    return 1;
}

static SQInteger sqf_Command_Delete(HSQUIRRELVM vm) {
    ScriptArguments args(vm);
    Command* command = CommandArg(args);
    // A stale handle, one of another kind or a command the script did not create (one a key
    // value owns) deletes nothing.
    if (args.Strict() && command) SquirrelAPI_DeleteScriptCommand(command);
    return 0;
}

static SQInteger sqf_Command_GetCommandWordAsString(HSQUIRRELVM vm) {
    ScriptArguments args(vm);
    Command* command = CommandArg(args);
    if (!args.Strict() || !command) return 0;
    // The word id is checked against the registry before its name is read.
    if (command->command_word >= GetCommandWordCount()) return 0;
    return PushString(vm, GetCommandWordName(command->command_word));
}

static SQInteger sqf_Command_GetKeyValueStore(HSQUIRRELVM vm) {
    ScriptArguments args(vm);
    Command* command = CommandArg(args);
    if (!args.Strict() || !command) return 0;
    return SquirrelAPI_PushPointer(vm, ScriptPointerKind::KeyValueStore, command->parameters);
}

static SQInteger sqf_Command_SetBooleanValue(HSQUIRRELVM vm) {
    ScriptArguments args(vm);
    bool value = false;
    Command* command = CommandArg(args);
    args.Bool(&value);
    if (args.Strict() && command) command->boolean_value = value ? 1 : 0;
    return 0;
}

static SQInteger sqf_Command_SetIntegerValue(HSQUIRRELVM vm) {
    ScriptArguments args(vm);
    SQInteger value = 0;
    Command* command = CommandArg(args);
    args.Integer64(&value);
    if (args.Strict() && command) command->integer_value = static_cast<int32_t>(static_cast<uint32_t>(value));
    return 0;
}

static SQInteger sqf_Command_SetFloatValue(HSQUIRRELVM vm) {
    ScriptArguments args(vm);
    float value = 0.0f;
    Command* command = CommandArg(args);
    args.Float(&value);
    if (args.Strict() && command) command->float_value = value;
    return 0;
}

static SQInteger sqf_Command_SetStageObjectReference(HSQUIRRELVM vm) {
    ScriptArguments args(vm);
    SQInteger handle = 0;
    Command* command = CommandArg(args);
    args.Integer64(&handle);
    // Any kind of object; a stale handle or 0 clears the reference.
    if (args.Strict() && command) command->object.Set(SquirrelAPI_ResolveStageObject(handle));
    return 0;
}

// ---------------------------------------------------------------------------------------
// Registration.

namespace {

const ScriptNativeEntry kGroundTileTypeNatives[] = {
    {"GroundTileType_GetTypeById", sqf_GroundTileType_GetTypeById, "ground_tile_type_handle", "string id",
     "Returns the handle of the ground tile type with the id (renamed ids followed); an unknown id gets a "
     "placeholder type for the session."},
    {"GroundTileType_GetSpanX", sqf_GroundTileType_GetSpanX, "integer", "ground_tile_type_handle handle",
     "Returns how many tile widths the ground tile type covers, or null for an unknown handle."},
    {"GroundTileType_GetSpanY", sqf_GroundTileType_GetSpanY, "integer", "ground_tile_type_handle handle",
     "Returns how many tile heights the ground tile type covers, or null for an unknown handle."},
};

const ScriptNativeEntry kActorTypeNatives[] = {
    {"ActorType_GetNumberOfActorTypes", sqf_ActorType_GetNumberOfActorTypes, "integer", "",
     "Returns the number of actor types in the type list, loaded or not."},
    {"ActorType_GetActorTypeIdByIndex", sqf_ActorType_GetActorTypeIdByIndex, "string", "integer index",
     "Returns the name of the actor type at the index (0 to the number of types - 1), or null."},
    {"ActorType_LoadActorType", sqf_ActorType_LoadActorType, "", "string id,(boolean async=false)",
     "Loads the actor type and takes one reference on it; with async true, queues a background load instead."},
    {"ActorType_GetReferenceCount", sqf_ActorType_GetReferenceCount, "integer", "string id",
     "Returns the reference count of the actor type."},
    {"ActorType_ReleaseActorType", sqf_ActorType_ReleaseActorType, "", "string id",
     "Releases one reference this script machine took on the actor type; the last reference frees its assets."},
    {"ActorType_GetBoundingCircleRadius", sqf_ActorType_GetBoundingCircleRadius, "float", "string actor_type",
     "Returns the radius of the actor type's collider in the xy plane."},
    {"ActorType_GetBoundingBoxDimensions", sqf_ActorType_GetBoundingBoxDimensions, "array[x,y,z]",
     "string actor_type",
     "Returns the size of the actor type's model bounds, else of its initial bitmap, else [10, 10, 1]."},
    {"ActorType_GetBoundingBoxCenterOffset", sqf_ActorType_GetBoundingBoxCenterOffset, "array[x,y,z]",
     "string actor_type", "Returns the centre of the actor type's collider bounds."},
    {"ActorType_BelongsToTilesetCategory", sqf_ActorType_BelongsToTilesetCategory, "boolean",
     "string actor_type, string tileset_category",
     "Returns true when a tileset of the category holds the actor type."},
    {"ActorType_GetKeyValueStore", sqf_ActorType_GetKeyValueStore, "pointer", "string actor_type",
     "Returns the key-value store of the actor type."},
};

const ScriptNativeEntry kTagNatives[] = {
    {"Tag_GetTagById", sqf_Tag_GetTagById, "integer", "string tag_as_string",
     "Returns the id of the tag name, registering a new name; 0 when the tag registry is full."},
    {"Tags_AddTags", sqf_Tags_AddTags, "", "pointer tags,string tags_as_string",
     "Adds every tag of the comma-separated list to the tag set."},
    {"Tags_RemoveTags", sqf_Tags_RemoveTags, "", "pointer tags,string tags_as_string",
     "Removes every tag of the comma-separated list from the tag set."},
    {"Tags_ContainsTag", sqf_Tags_ContainsTag, "boolean", "pointer tags,string tag_as_string",
     "Returns true when the tag set holds the tag; a new name is registered."},
};

const ScriptNativeEntry kKeyValueStoreNatives[] = {
    {"KeyValueStore_GetKeyValue", sqf_KeyValueStore_GetKeyValue, "any",
     "pointer key_value_store,string key,(any default_value)",
     "Returns the key value of the store, or the default value (null without one) when the key is missing."},
    {"KeyValueStore_GetKeyValueAsString", sqf_KeyValueStore_GetKeyValueAsString, "string",
     "pointer key_value_store,string key", "Returns the text form of the key value of any type, or null."},
    {"KeyValueStore_GetKeyValueAsPointer", sqf_KeyValueStore_GetKeyValueAsPointer, "pointer",
     "pointer key_value_store,string key",
     "Returns the path key value itself, as the camera and action-queue functions take it; null for other types."},
    {"KeyValueStore_SetKeyValueStageObjectReference", sqf_KeyValueStore_SetKeyValueStageObjectReference, "",
     "pointer key_value_store,string key,pointer so",
     "Sets a reference key value to the actor (any other object stores an empty reference)."},
    {"KeyValueStore_SetKeyValueFloat", sqf_KeyValueStore_SetKeyValueFloat, "",
     "pointer key_value_store,string key,float value", "Sets a float key value of the store."},
    {"KeyValueStore_SetKeyValueFloat2", sqf_KeyValueStore_SetKeyValueFloat2, "",
     "pointer key_value_store,string key,float x,float y", "Sets a two-float key value of the store."},
    {"KeyValueStore_SetKeyValueFloat3", sqf_KeyValueStore_SetKeyValueFloat3, "",
     "pointer key_value_store,string key,float x,float y,float z", "Sets a three-float key value of the store."},
    {"KeyValueStore_SetKeyValueInteger", sqf_KeyValueStore_SetKeyValueInteger, "",
     "pointer key_value_store,string key,integer value", "Sets a 32-bit integer key value of the store."},
    {"KeyValueStore_SetKeyValueBoolean", sqf_KeyValueStore_SetKeyValueBoolean, "",
     "pointer key_value_store,string key,boolean value", "Sets a boolean key value of the store."},
    {"KeyValueStore_SetKeyValueString", sqf_KeyValueStore_SetKeyValueString, "",
     "pointer key_value_store,string key,string value", "Sets a string key value of the store."},
    {"KeyValueStore_SetKeyValueScript", sqf_KeyValueStore_SetKeyValueScript, "",
     "pointer key_value_store,string key,string value", "Sets a script key value of the store."},
    {"KeyValueStore_SetKeyValueStage", sqf_KeyValueStore_SetKeyValueStage, "",
     "pointer key_value_store,string key,string value", "Sets a stage file key value of the store."},
};

const ScriptNativeEntry kCommandNatives[] = {
    {"Command_GetCommandWordFromString", sqf_Command_GetCommandWordFromString, "integer",
     "string command_word_as_string", "Returns the id of the command word, or 0 when it is not registered."},
    {"Command_Create", sqf_Command_Create, "pointer", "integer/string command_word",
     "Creates a command of the word (an id or a name); delete it with Command_Delete."},
    {"Command_Delete", sqf_Command_Delete, "", "pointer command", "Deletes a command made by Command_Create."},
    {"Command_GetCommandWordAsString", sqf_Command_GetCommandWordAsString, "string", "pointer command",
     "Returns the name of the command's word, or null."},
    {"Command_GetKeyValueStore", sqf_Command_GetKeyValueStore, "pointer", "pointer command",
     "Returns the key-value store of the command's parameters."},
    {"Command_SetBooleanValue", sqf_Command_SetBooleanValue, "", "pointer command,boolean value",
     "Sets the boolean value of the command."},
    {"Command_SetIntegerValue", sqf_Command_SetIntegerValue, "", "pointer command,integer value",
     "Sets the 32-bit integer value of the command."},
    {"Command_SetFloatValue", sqf_Command_SetFloatValue, "", "pointer command,float value",
     "Sets the float value of the command."},
    {"Command_SetStageObjectReference", sqf_Command_SetStageObjectReference, "", "pointer command,so_handle ref",
     "Points the command at the stage object; an invalid handle clears the reference."},
};

}  // namespace

void RegisterGroundTileTypeScriptAPI() { AddScriptFunctions(kGroundTileTypeNatives); }
void RegisterActorTypeScriptAPI() { AddScriptFunctions(kActorTypeNatives); }
void RegisterTagScriptAPI() { AddScriptFunctions(kTagNatives); }
void RegisterKeyValueStoreScriptAPI() { AddScriptFunctions(kKeyValueStoreNatives); }
void RegisterCommandScriptAPI() { AddScriptFunctions(kCommandNatives); }
