// The engine, delegate and controller-manager families of the framework script API, and the
// stage natives of the grid: size, name and time, ground tiles and heights, wall tiles and
// other stage files. Every native works on the framework's main stage.
#include "framework/script/script_api_stage.h"

#include <cmath>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/data/data_exports.h"
#include "framework/actors/actor_type.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/render/screen_filter_base.h"
#include "framework/render/screen_filter_chain.h"
#include "framework/screens/screen.h"
#include "framework/script/script_api_stage_internal.h"
#include "framework/services/script_paths.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/forms/stage_definition.h"

using namespace script_stage;

namespace {

// The most cells a script may ask for on either side of a new stage.
const int32_t kMaxScriptStageCells = 512;
// The paste options of a script's paste: every reading switch on but terrain placement.
const bool kScriptPasteSwitches[8] = {true, true, true, true, true, true, true, false};

// The cell, when (cell_x, cell_y) lies inside the stage and its chunk holds cells.
StageCell* CellAt(Stage* stage, int32_t cell_x, int32_t cell_y) {
    if (!stage || stage->IsCellOutsideStage(cell_x, cell_y)) return nullptr;
    return stage->GetCell(cell_x, cell_y);
}

// A ground-tile argument: an index into the ground-tile list or a type id; null for an index
// outside the list.
bool ReadGroundTileType(HSQUIRRELVM vm, SQInteger index, GroundTileType** type) {
    const char* id = nullptr;
    int number = 0;
    if (!ReadScriptStringOrInteger(vm, index, &id, &number)) return false;
    if (id) {
        *type = GroundTileType::GetByName(id);
    } else {
        *type = number >= 0 && number < GroundTileType::GetCount() ? GroundTileType::GetByIndex(number) : nullptr;
    }
    return true;
}

}  // namespace

ScriptStageHooks& GetScriptStageHooks() {
    static ScriptStageHooks hooks;
    return hooks;
}

ScriptPopupHooks& GetScriptPopupHooks() {
    static ScriptPopupHooks hooks;
    return hooks;
}

// ---- Engine, delegate and controller manager. ----

static SQInteger sqf_Engine_GetKeyValueStore(HSQUIRRELVM vm) {
    return SquirrelAPI_PushPointer(vm, ScriptPointerKind::KeyValueStore, &FrameworkServices::Instance().settings);
}

static SQInteger sqf_Engine_ShowPopup(HSQUIRRELVM vm) {
    const char *title, *text, *buttons, *caller, *id;
    if (!ScriptArguments(vm).String(&title).String(&text).String(&buttons).String(&caller).String(&id).Strict()) {
        return 0;
    }
    Screen* caller_screen = caller[0] ? Screen::GetScreen(caller) : nullptr;
    // The chosen button's text reaches the caller screen under the key id.
    if (GetScriptPopupHooks().show_popup) GetScriptPopupHooks().show_popup(title, text, buttons, caller_screen, id);
    return 0;
}

static SQInteger sqf_Engine_Warning(HSQUIRRELVM vm) {
    const char* text;
    if (!ScriptArguments(vm).String(&text).Strict()) return 0;
    FrameworkServices::Instance().PrintWarning("%s", text);
    return 0;
}

static SQInteger sqf_Engine_EnableScreenFilter(HSQUIRRELVM vm) {
    const char* id;
    bool enabled;
    if (!ScriptArguments(vm).String(&id).Bool(&enabled).Strict()) return 0;
    if (CobaltfernFilter* filter = GetScreenFilterChain().GetFilter(id)) filter->enabled = enabled;
    return 0;
}

static SQInteger sqf_Engine_GetScreenFilterKeyValueStore(HSQUIRRELVM vm) {
    const char* id;
    if (!ScriptArguments(vm).String(&id).Strict()) return 0;
    CobaltfernFilter* filter = GetScreenFilterChain().GetFilter(id);
    return filter ? SquirrelAPI_PushPointer(vm, ScriptPointerKind::KeyValueStore, &filter->parameters) : 0;
}

static SQInteger sqf_Delegate_GetTags(HSQUIRRELVM vm) {
    CobaltfernDelegate* delegate = FrameworkServices::Instance().GetActiveDelegate();
    return delegate ? SquirrelAPI_PushPointer(vm, ScriptPointerKind::Tags, &delegate->tags) : 0;
}

static SQInteger sqf_Delegate_GetKeyValueStore(HSQUIRRELVM vm) {
    CobaltfernDelegate* delegate = FrameworkServices::Instance().GetActiveDelegate();
    return delegate ? SquirrelAPI_PushPointer(vm, ScriptPointerKind::KeyValueStore, &delegate->key_values) : 0;
}

static SQInteger sqf_ControllerManager_SetEnabled(HSQUIRRELVM vm) {
    bool enabled;
    if (!ScriptArguments(vm).Bool(&enabled).Strict()) return 0;
    ControllerButtons::Global().SetEnabled(enabled);
    return 0;
}

static SQInteger sqf_ControllerManager_IsEnabled(HSQUIRRELVM vm) {
    return PushBool(vm, ControllerButtons::Global().IsEnabled());
}

// ---- Stage size, name and time. ----

// From the stage script itself the stage's free destroys the machine running this native:
// the manager then queues that destruction until the native has returned.
static SQInteger sqf_Stage_Create(HSQUIRRELVM vm) {
    int32_t width = 0, height = 0;
    if (!ReadInt(vm, ScriptArgumentFromEnd(vm, 2), &width) || !ReadInt(vm, ScriptArgumentFromEnd(vm, 1), &height)) {
        return 0;
    }
    Stage* stage = MainStage();
    if (!stage || width < 1 || height < 1 || width > kMaxScriptStageCells || height > kMaxScriptStageCells) return 0;
    stage->Initialize(width, height, false, 2);
    return 0;
}

static SQInteger sqf_Stage_GetFilename(HSQUIRRELVM vm) {
    Stage* stage = MainStage();
    return stage ? PushString(vm, stage->filename.c_str()) : 0;
}

static SQInteger sqf_Stage_SetName(HSQUIRRELVM vm) {
    const char* name;
    Stage* stage = MainStage();
    if (stage && ReadScriptString(vm, ScriptArgumentFromEnd(vm, 1), &name)) stage->name = name;
    return 0;
}

static SQInteger sqf_Stage_GetName(HSQUIRRELVM vm) {
    Stage* stage = MainStage();
    return stage ? PushString(vm, stage->name.c_str()) : 0;
}

static SQInteger sqf_Stage_GetCellSize(HSQUIRRELVM vm) { return PushInteger(vm, kStageCellSize); }

static SQInteger sqf_Stage_GetWidth(HSQUIRRELVM vm) {
    Stage* stage = MainStage();
    return stage ? PushInteger(vm, stage->width) : 0;
}

static SQInteger sqf_Stage_GetHeight(HSQUIRRELVM vm) {
    Stage* stage = MainStage();
    return stage ? PushInteger(vm, stage->height) : 0;
}

static SQInteger sqf_Stage_GetTimeMilliseconds(HSQUIRRELVM vm) {
    Stage* stage = MainStage();
    return stage ? PushInteger(vm, stage->GetTimeMilliseconds()) : 0;
}

// ---- Ground tiles and ground height. ----

static SQInteger sqf_Stage_SetGroundTile(HSQUIRRELVM vm) {
    int32_t cell_x, cell_y;
    GroundTileType* type = nullptr;
    float angle, scale;
    if (!ReadInt(vm, ScriptArgumentFromEnd(vm, 5), &cell_x) || !ReadInt(vm, ScriptArgumentFromEnd(vm, 4), &cell_y) ||
        !ReadGroundTileType(vm, ScriptArgumentFromEnd(vm, 3), &type) ||
        !ReadScriptFloat(vm, ScriptArgumentFromEnd(vm, 2), &angle) ||
        !ReadScriptFloat(vm, ScriptArgumentFromEnd(vm, 1), &scale)) {
        return 0;
    }
    Stage* stage = MainStage();
    if (!type || !stage || stage->IsCellOutsideStage(cell_x, cell_y)) return 0;
    const float white[4] = {1, 1, 1, 1};
    stage->SetGroundTile(cell_x, cell_y, type, angle * kScriptDegreesToRadians, scale, white);
    return 0;
}

static SQInteger sqf_Stage_RemoveGroundTile(HSQUIRRELVM vm) {
    int32_t cell_x, cell_y;
    if (!ReadInt(vm, ScriptArgumentFromEnd(vm, 2), &cell_x) || !ReadInt(vm, ScriptArgumentFromEnd(vm, 1), &cell_y)) {
        return 0;
    }
    Stage* stage = MainStage();
    StageCell* cell = CellAt(stage, cell_x, cell_y);
    if (!cell) return 0;
    cell->tile_type = nullptr;
    stage->MarkCellChanged(cell);
    return 0;
}

// The bitmap handle of the parameter text is not read: the last five arguments are the cell
// and the colour, so a call with all six takes its cell from the second and third.
static SQInteger sqf_Stage_SetGroundTileColor(HSQUIRRELVM vm) {
    int32_t cell_x, cell_y;
    if (!ReadInt(vm, ScriptArgumentFromEnd(vm, 5), &cell_x) || !ReadInt(vm, ScriptArgumentFromEnd(vm, 4), &cell_y)) {
        return 0;
    }
    StageCell* cell = CellAt(MainStage(), cell_x, cell_y);
    if (!cell) return 0;
    for (int i = 0; i < 3; i++) {
        if (!ReadScriptFloat(vm, ScriptArgumentFromEnd(vm, 3 - i), &cell->colour[i])) return 0;
    }
    cell->colour[3] = 1.0f;
    return 0;
}

static SQInteger sqf_Stage_GetGroundTileType(HSQUIRRELVM vm) {
    int32_t cell_x, cell_y;
    if (!ReadInt(vm, At(vm, 1), &cell_x) || !ReadInt(vm, At(vm, 2), &cell_y)) return 0;
    StageCell* cell = CellAt(MainStage(), cell_x, cell_y);
    if (!cell || !cell->tile_type || cell->tile_type->index < 0) return 0;
    return PushInteger(vm, cell->tile_type->index);
}

static SQInteger sqf_Stage_SetGroundTileZ(HSQUIRRELVM vm) {
    int cell_x, cell_y;
    float z;
    if (!ScriptArguments(vm).Integer(&cell_x).Integer(&cell_y).Float(&z).Strict()) return 0;
    Stage* stage = MainStage();
    if (CellAt(stage, cell_x, cell_y)) stage->SetGroundTileZ(cell_x, cell_y, z);
    return 0;
}

static SQInteger sqf_Stage_GetGroundTileZ(HSQUIRRELVM vm) {
    int cell_x, cell_y;
    if (!ScriptArguments(vm).Integer(&cell_x).Integer(&cell_y).Strict()) return 0;
    Stage* stage = MainStage();
    StageCell* cell = CellAt(stage, cell_x, cell_y);
    if (!cell) return 0;
    return PushFloat(vm, stage->GetGroundZAtPosition(vec3_t{cell->centre[0], cell->centre[1], 0.0f}, 10000.0f));
}

// The three terrain brushes take x, y, radius and their value as arguments 1 to 4.
static bool ReadBrush(HSQUIRRELVM vm, Stage** stage, vec3_t* centre, float* radius, float* value) {
    float values[4];
    *stage = MainStage();
    if (!*stage || !ReadFloats(vm, 1, values, 4)) return false;
    *centre = vec3_t{values[0], values[1], 0.0f};
    *radius = values[2];
    *value = values[3];
    return true;
}

static SQInteger sqf_Stage_AdjustGroundHeightAtPosition(HSQUIRRELVM vm) {
    Stage* stage;
    vec3_t centre;
    float radius, adjustment;
    if (ReadBrush(vm, &stage, &centre, &radius, &adjustment)) stage->AdjustGroundHeightAtPosition(centre, radius, adjustment);
    return 0;
}

static SQInteger sqf_Stage_SmoothenGroundHeightAtPosition(HSQUIRRELVM vm) {
    Stage* stage;
    vec3_t centre;
    float radius, factor;
    if (!ReadBrush(vm, &stage, &centre, &radius, &factor)) return 0;
    stage->SmoothenGroundHeightAtPosition(centre, radius, std::fmin(std::fmax(factor, 0.0f), 100.0f));
    return 0;
}

static SQInteger sqf_Stage_SetGroundHeightAtPosition(HSQUIRRELVM vm) {
    Stage* stage;
    vec3_t centre;
    float radius, z;
    if (ReadBrush(vm, &stage, &centre, &radius, &z)) stage->SetGroundHeightAtPosition(centre, radius, z);
    return 0;
}

static SQInteger sqf_Stage_GetGroundZAtPosition(HSQUIRRELVM vm) {
    float xy[2];
    Stage* stage = MainStage();
    if (!stage || !ReadFloats(vm, 1, xy, 2)) return 0;
    return PushFloat(vm, stage->GetGroundZAtPosition(vec3_t{xy[0], xy[1], 0.0f}, 10000.0f));
}

// ---- Wall tiles. ----

static SQInteger sqf_Stage_SetWallTileFromTileset(HSQUIRRELVM vm) {
    int32_t cell_x, cell_y;
    float z;
    const char* tileset;
    if (!ReadInt(vm, At(vm, 1), &cell_x) || !ReadInt(vm, At(vm, 2), &cell_y) || !ReadScriptFloat(vm, At(vm, 3), &z) ||
        !ReadScriptString(vm, At(vm, 4), &tileset) || !tileset[0]) {
        return 0;
    }
    Stage* stage = MainStage();
    if (!stage) return 0;
    const float x = static_cast<float>(cell_x) * kStageCellSize;
    const float y = static_cast<float>(cell_y) * kStageCellSize;
    if (ScriptStageHooks& hooks = GetScriptStageHooks(); hooks.set_wall_tile_from_tileset) {
        hooks.set_wall_tile_from_tileset(stage, x, y, z, tileset);
    } else if (dr && dr->DR_Popup) {
        dr->DR_Popup(1, "GetWallTileAssemblerByTilesetId: Unknown tileset id '%s'.", tileset);
    }
    return 0;
}

// Registered with three parameters, read over the last four: a call without the angle
// creates nothing.
static SQInteger sqf_Stage_AddWallTileFromActorType(HSQUIRRELVM vm) {
    int32_t cell_x, cell_y;
    const char* name;
    float angle;
    if (!ReadInt(vm, ScriptArgumentFromEnd(vm, 4), &cell_x) || !ReadInt(vm, ScriptArgumentFromEnd(vm, 3), &cell_y) ||
        !ReadScriptString(vm, ScriptArgumentFromEnd(vm, 2), &name) ||
        !ReadScriptFloat(vm, ScriptArgumentFromEnd(vm, 1), &angle)) {
        return 0;
    }
    Stage* stage = MainStage();
    if (!stage) return 0;
    const float position[3] = {static_cast<float>(cell_x) * kStageCellSize, static_cast<float>(cell_y) * kStageCellSize,
                               0.0f};
    SOActor* actor =
        CreateScriptActor(stage, ActorType::GetActorType(name), position, true, angle * kScriptDegreesToRadians);
    if (!actor) return 0;
    actor->SetGlobal(stage->chunks_x < 2 && stage->chunks_y < 2, true);
    stage->MarkStageObjectChunkModified(actor);
    return SquirrelAPI_PushStageObject(vm, actor);
}

static SQInteger sqf_Stage_GetWallTileActorInTileset(HSQUIRRELVM vm) {
    int32_t cell_x, cell_y;
    const char* tileset;
    if (!ReadInt(vm, ScriptArgumentFromEnd(vm, 3), &cell_x) || !ReadInt(vm, ScriptArgumentFromEnd(vm, 2), &cell_y) ||
        !ReadScriptString(vm, ScriptArgumentFromEnd(vm, 1), &tileset)) {
        return 0;
    }
    Stage* stage = MainStage();
    if (!stage) return 0;
    return SquirrelAPI_PushStageObject(vm, stage->GetWallTileActorInTileset(kStageCellSize, cell_x, cell_y, 0.0f, tileset));
}

static SQInteger sqf_Stage_GetFirstWallTileActor(HSQUIRRELVM vm) {
    int32_t cell_x, cell_y;
    if (!ReadInt(vm, At(vm, 1), &cell_x) || !ReadInt(vm, At(vm, 2), &cell_y)) return 0;
    Stage* stage = MainStage();
    if (!stage) return 0;
    return SquirrelAPI_PushStageObject(
        vm, stage->GetFirstWallTileActor(kStageCellSize, cell_x, cell_y, 0.0f, ACTOR_FLAG_WALL));
}

// ---- Other stage files. ----

// The stage's paste takes no height: paste_z is read as the parameter text gives it, and the
// pasted content lies at the heights the file gives.
static SQInteger sqf_Stage_PasteExternalStageToStage(HSQUIRRELVM vm) {
    const char* file;
    float x, y, angle, paste_z;
    if (!ScriptArguments(vm).String(&file).Float(&x).Float(&y).Float(&angle).OptionalFloat(&paste_z, 0.0f).Strict()) {
        return 0;
    }
    Stage* stage = MainStage();
    if (!stage || !CheckScriptPath(file, "Stage_PasteExternalStageToStage")) return 0;
    stage->PasteStageFile(file, kScriptPasteSwitches, false, x, y, angle * kScriptDegreesToRadians);
    return 0;
}

// Handles are taken before anything is deleted: deleting an object deletes its children, and a
// handle of one deleted earlier in the pass no longer resolves.
static SQInteger sqf_Stage_DeleteAllStageObjectsInsideRectangle(HSQUIRRELVM vm) {
    float x, y, width, height;
    if (!ScriptArguments(vm).Float(&x).Float(&y).Float(&width).Float(&height).Strict()) return 0;
    Stage* stage = MainStage();
    if (!stage || !stage->query_service) return 0;
    StageQueryService* queries = stage->query_service;
    StageObjectResultArray* found = queries->QueryStageObjectsInBox(
        0xFFFFFFu, vec3_t{x + width / 2.0f, y + height / 2.0f, 0.0f}, vec3_t{width, height, 2000.0f});
    Array<so_handle> handles;
    for (StageObject* object : found->objects) {
        if (object && object->serial != 0) handles.Add(object->GetHandle());
    }
    queries->ReleaseStageObjectResultArray(found);
    for (so_handle handle : handles) {
        StageObject* object = stage->GetStageObjectByHandle(handle);
        if (!object) continue;
        const float* p = object->transform.stage_position;
        if (p[0] >= x && p[0] <= x + width && p[1] >= y && p[1] <= y + height) stage->DeleteStageObject(object);
    }
    return 0;
}

static SQInteger sqf_Stage_GetExternalStageInfo(HSQUIRRELVM vm) {
    const char* file;
    if (!ScriptArguments(vm).String(&file).Strict() || !CheckScriptPath(file, "Stage_GetExternalStageInfo")) return 0;
    StageFileInfo info;
    Stage::GetExternalStageInfo(file, &info);
    sq_newtable(vm);
    sq_pushstring(vm, "name", -1);
    sq_pushstring(vm, info.name.c_str() ? info.name.c_str() : "", -1);
    sq_newslot(vm, -3, SQFalse);
    sq_pushstring(vm, "width_in_cells", -1);
    sq_pushfloat(vm, static_cast<SQFloat>(info.width));
    sq_newslot(vm, -3, SQFalse);
    sq_pushstring(vm, "height_in_cells", -1);
    sq_pushfloat(vm, static_cast<SQFloat>(info.height));
    sq_newslot(vm, -3, SQFalse);
    return 1;
}

static SQInteger sqf_Stage_SetMusicTrack(HSQUIRRELVM vm) {
    const char* file;
    Stage* stage = MainStage();
    if (stage && ReadScriptString(vm, ScriptArgumentFromEnd(vm, 1), &file)) stage->music_track = file;
    return 0;
}

// From the stage script itself the old script's machine is the one running this native: the
// manager queues its destruction until the native has returned.
static SQInteger sqf_Stage_SetStageScript(HSQUIRRELVM vm) {
    const char* file;
    Stage* stage = MainStage();
    if (!stage || !ReadScriptString(vm, ScriptArgumentFromEnd(vm, 1), &file)) return 0;
    if (file[0] && !CheckScriptPath(file, "Stage_SetStageScript")) return 0;
    stage->SetStageScript(file);
    return 0;
}

// ---- Registration. ----

void RegisterEngineScriptAPI() {
    SquirrelManager& m = SquirrelManager::Instance();
    m.AddFunction("Engine_GetKeyValueStore", sqf_Engine_GetKeyValueStore, "pointer", "",
                  "Returns the engine settings key-value store.");
    m.AddFunction("Engine_ShowPopup", sqf_Engine_ShowPopup, "",
                  "string title,string text,string buttons_comma_separated,string caller_screen,string id",
                  "Shows a popup with the buttons; the chosen button's name is sent to the caller screen as "
                  "a screen message with the key id.");
    m.AddFunction("Engine_Warning", sqf_Engine_Warning, "", "string text", "Shows a warning on the screen console.");
    m.AddFunction("Engine_EnableScreenFilter", sqf_Engine_EnableScreenFilter, "", "string filter_id,boolean enabled",
                  "Enables or disables a screen filter.");
    m.AddFunction("Engine_GetScreenFilterKeyValueStore", sqf_Engine_GetScreenFilterKeyValueStore, "pointer",
                  "string filter_id", "Returns the key-value store of a screen filter, or null.");
}

void RegisterDelegateScriptAPI() {
    SquirrelManager& m = SquirrelManager::Instance();
    m.AddFunction("Delegate_GetTags", sqf_Delegate_GetTags, "pointer", "", "Returns the tags of the active delegate.");
    m.AddFunction("Delegate_GetKeyValueStore", sqf_Delegate_GetKeyValueStore, "pointer", "",
                  "Returns the key-value store of the active delegate.");
}

void RegisterControllerManagerScriptAPI() {
    SquirrelManager& m = SquirrelManager::Instance();
    m.AddFunction("ControllerManager_SetEnabled", sqf_ControllerManager_SetEnabled, "", "boolean enabled",
                  "Enables or disables all player input.");
    m.AddFunction("ControllerManager_IsEnabled", sqf_ControllerManager_IsEnabled, "boolean", "",
                  "True when player input is enabled.");
}

void RegisterStageScriptAPI() {
    SquirrelManager& m = SquirrelManager::Instance();
    m.AddFunction("Stage_Create", sqf_Stage_Create, "", "integer x,integer y",
                  "Initializes an empty stage of x by y cells. Everything on the stage is discarded.");
    m.AddFunction("Stage_GetFilename", sqf_Stage_GetFilename, "string", "", "Returns the file name of the stage.");
    m.AddFunction("Stage_SetName", sqf_Stage_SetName, "", "string", "Sets the name of the stage.");
    m.AddFunction("Stage_GetName", sqf_Stage_GetName, "string", "", "Returns the name of the stage.");
    m.AddFunction("Stage_GetCellSize", sqf_Stage_GetCellSize, "integer", "", "Returns the size of a cell in units.");
    m.AddFunction("Stage_GetWidth", sqf_Stage_GetWidth, "integer", "", "Returns the width of the stage in cells.");
    m.AddFunction("Stage_GetHeight", sqf_Stage_GetHeight, "integer", "", "Returns the height of the stage in cells.");
    m.AddFunction("Stage_GetTimeMilliseconds", sqf_Stage_GetTimeMilliseconds, "integer", "",
                  "Returns the game time of the stage in milliseconds.");
    m.AddFunction("Stage_SetGroundTile", sqf_Stage_SetGroundTile, "",
                  "int cell_x,int cell_y,ground_tile_type_handle type,float angle_degrees,float scale",
                  "Sets the ground tile of a cell.");
    m.AddFunction("Stage_RemoveGroundTile", sqf_Stage_RemoveGroundTile, "", "int cell_x,int cell_y",
                  "Removes the ground tile of a cell.");
    m.AddFunction("Stage_SetGroundTileColor", sqf_Stage_SetGroundTileColor, "",
                  "int cell_x,int cell_y,bitmap_handle bm,float r,float g,float b",
                  "Sets the colour of a cell's ground tile.");
    m.AddFunction("Stage_GetGroundTileType", sqf_Stage_GetGroundTileType, "ground_tile_type_handle",
                  "int cell_x,int cell_y", "Returns the ground tile type of a cell, or null.");
    m.AddFunction("Stage_SetGroundTileZ", sqf_Stage_SetGroundTileZ, "", "int cell_x,int cell_y,float z",
                  "Sets the ground height of a cell.");
    m.AddFunction("Stage_GetGroundTileZ", sqf_Stage_GetGroundTileZ, "float", "int cell_x,int cell_y",
                  "Returns the ground height of a cell.");
    m.AddFunction("Stage_AdjustGroundHeightAtPosition", sqf_Stage_AdjustGroundHeightAtPosition, "",
                  "float x,float y,float radius,float z_adjustment",
                  "Raises or lowers the terrain around the position, tapering to the radius.");
    m.AddFunction("Stage_SmoothenGroundHeightAtPosition", sqf_Stage_SmoothenGroundHeightAtPosition, "",
                  "float x,float y,float radius,float smoothness_factor",
                  "Smooths the terrain around the position by a factor from 0 to 100.");
    m.AddFunction("Stage_SetGroundHeightAtPosition", sqf_Stage_SetGroundHeightAtPosition, "",
                  "float x,float y,float radius,float new_z",
                  "Pulls the terrain around the position towards the height.");
    m.AddFunction("Stage_GetGroundZAtPosition", sqf_Stage_GetGroundZAtPosition, "float", "float x,float y",
                  "Returns the ground height at the position.");
    m.AddFunction("Stage_SetWallTileFromTileset", sqf_Stage_SetWallTileFromTileset, "",
                  "int cell_x,int cell_y,float z_pos,string tileset_id",
                  "Puts the fitting wall tile of the tileset into the cell.");
    m.AddFunction("Stage_AddWallTileFromActorType", sqf_Stage_AddWallTileFromActorType, "so_handle",
                  "int cell_x,int cell_y,string actor_type", "Adds a wall tile actor of the type to the cell.");
    m.AddFunction("Stage_GetWallTileActorInTileset", sqf_Stage_GetWallTileActorInTileset, "so_handle",
                  "int cell_x,int cell_y,string tileset_id",
                  "Returns the wall tile actor of the tileset in the cell, or null.");
    m.AddFunction("Stage_GetFirstWallTileActor", sqf_Stage_GetFirstWallTileActor, "so_handle",
                  "int cell_x,int cell_y", "Returns the first wall actor in the cell, or null.");
    m.AddFunction("Stage_PasteExternalStageToStage", sqf_Stage_PasteExternalStageToStage, "",
                  "string stage_file_name,float x,float y,float angle_degrees,(float paste_z=0)",
                  "Adds the content of another stage file to the stage at the position, rotated by the angle.");
    m.AddFunction("Stage_DeleteAllStageObjectsInsideRectangle", sqf_Stage_DeleteAllStageObjectsInsideRectangle, "",
                  "float x,float y,float width,float height",
                  "Deletes every stage object whose position lies inside the rectangle.");
    m.AddFunction("Stage_GetExternalStageInfo", sqf_Stage_GetExternalStageInfo, "table", "string stage_file_name",
                  "Returns a table with the name, width_in_cells and height_in_cells of another stage file.");
    m.AddFunction("Stage_SetMusicTrack", sqf_Stage_SetMusicTrack, "", "string sound_file",
                  "Sets the music track of the stage.");
    m.AddFunction("Stage_SetStageScript", sqf_Stage_SetStageScript, "", "string script",
                  "Sets the script of the stage.");
    RegisterStageObjectNatives(m);
}
