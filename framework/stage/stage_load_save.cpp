// The stage's entry points for reading and writing stage files: loading by extension (XML or
// binary through a StageDefinition, or a script that builds the stage), saving, prefabs and
// pasted stages, and the decal sweep that follows a load.
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/binary_container.h"
#include "engine/data/data_manager.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai.h"
#include "framework/services/script_paths.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/forms/stage_container_writer.h"
#include "framework/stage/forms/stage_definition.h"
#include "framework/stage/forms/stage_xml_writer.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_internal.h"

namespace {

using stage_internal::ActiveDelegate;

CobaltfernDelegate* FirstDelegate() { return FrameworkServices::Instance().GetFirstDelegate(); }

uint32_t NowMilliseconds() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : 0; }
int64_t NowNanoseconds() { return dr && dr->DR_GetTimeNanoseconds ? dr->DR_GetTimeNanoseconds() : 0; }

bool IsDeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

// Whether path ends in ending and is at least min_length characters long.
bool EndsWith(const char* path, const char* ending, size_t min_length) {
    if (!path) return false;
    const size_t length = strlen(path);
    const size_t ending_length = strlen(ending);
    return length >= min_length && length >= ending_length &&
           strcmp(path + length - ending_length, ending) == 0;
}

DataManager& Data() { return DataManager::GetProgramInstance(); }

// The first created object followed up its parent chain; null when nothing was created.
StageObject* RootOfFirstCreated(const StageDefinition& definition) {
    Array<StageObject*> objects = definition.GetCreatedObjects();
    if (objects.Count() == 0) return nullptr;
    StageObject* root = objects[0];
    while (root && root->GetParent()) root = root->GetParent();
    return root;
}

void PrintDuration(const char* what, int64_t start_ns) {
    if (dr && dr->DR_DebugPrint)
        dr->DR_DebugPrint("%s took %d msecs.", what, static_cast<int>((NowNanoseconds() - start_ns) / 1000000));
}

}  // namespace

bool Stage::Load(const char* path) {
    // 1.
    if (Stage* active = GetActive()) active->SetOwnerThread();
    // 2.
    if (dr && dr->DR_Log) dr->DR_Log(0, "Loading stage '%s'...", path ? path : "(null)");
    bool loaded = false;
    if (EndsWith(path, ".nut", 5)) {
        // 4. A script that builds the stage runs only from the game's own content: the same
        // check as every path a script supplies.
        if (!CheckScriptPath(path, "Stage::Load")) return false;
        const uint32_t start = NowMilliseconds();
        SquirrelManager& scripts = SquirrelManager::Instance();
        HSQUIRRELVM vm = scripts.CreateVM("Stage::Load");
        loaded = vm && scripts.ExecFile(vm, path);
        if (vm) scripts.DestroyVM(vm);
        if (!chunks) Initialize(8, 8, false, 2);
        filename = path;
        if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnStageLoaded(this);
        RequestDecalSweep();
        if (dr && dr->DR_DebugPrint)
            dr->DR_DebugPrint("Running script '%s' took %d msecs.", path, static_cast<int>(NowMilliseconds() - start));
    } else if (EndsWith(path, ".xml", 5) || EndsWith(path, ".stage", 7)) {
        // 5.
        StageDefinition definition(this);
        loaded = definition.Load(path);
        if (stage_editor_open) RequestDecalSweep();
    } else {
        // 3, 6.
        if (dr && dr->DR_Popup)
            dr->DR_Popup(1, "Unknown level extension '%s'. Supported extensions are xml and nut.", path ? path : "(null)");
        return false;
    }
    // 7. Every actor's AI hears the stage was loaded.
    for (int i = 0; i < type_lists[SO_TYPE_ACTOR].Count(); i++) {
        SOActor* actor = static_cast<SOActor*>(type_lists[SO_TYPE_ACTOR][i]);
        if (actor && actor->serial != 0 && actor->GetAI()) actor->GetAI()->OnStageLoaded(actor);
    }
    if (!IsMultichunk() && GetChunkCount() == 1 && chunks) chunks[0].dirty &= ~CHUNK_DIRTY_OBJECTS;
    return loaded;
}

bool Stage::Save(const char* path, bool skip_hook) {
    FrameworkServices& framework = FrameworkServices::Instance();
    // 1.
    if (initialised && game_started) framework.PrintWarning("Saving stage '%s' while game is running!", path ? path : "");
    // 2.
    if (!skip_hook) {
        CobaltfernDelegate* first = FirstDelegate();
        if (first && !first->OnBeforeSaveStage(this, path)) return false;
    }
    bool written = false;
    if (IsMultichunk()) {
        // 3.
        if (!EndsWith(path, ".xml", 5)) {
            framework.PrintWarning(
                "Multichunk stages need to be saved as index.xml in separate folder such as stages/mystage/index.xml.");
            return false;
        }
        const int64_t start = NowNanoseconds();
        written = WriteStageXml(path);
        PrintDuration("Stage xml", start);
        if (written) SaveModifiedChunks();
    } else {
        // 4.
        if (EndsWith(path, ".xml", 5)) {
            if (chunks) chunks[0].dirty &= ~CHUNK_DIRTY_OBJECTS;
            const int64_t start = NowNanoseconds();
            written = WriteStageXml(path);
            PrintDuration("Stage xml", start);
        } else if (EndsWith(path, ".stage", 7)) {
            if (chunks) chunks[0].dirty &= ~CHUNK_DIRTY_OBJECTS;
            const int64_t start = NowNanoseconds();
            written = WriteStageBinary(path);
            PrintDuration("Stage binary", start);
        } else {
            framework.PrintWarning("Unknown save format for stage '%s'.", path ? path : "");
            return false;
        }
    }
    // 5.
    if (written) {
        if (CobaltfernDelegate* first = FirstDelegate()) first->OnAfterSaveStage(this, path);
    }
    return written;
}

StageObject* Stage::LoadPrefab(const char* file, float x, float y, float angle) {
    const bool xml = EndsWith(file, "xml", 4);
    const bool binary = EndsWith(file, "stage", 6);
    if (!xml && !binary) {
        FrameworkServices::Instance().PrintWarning("Unknown prefab format in file '%s'", file ? file : "");
        return nullptr;
    }
    StageDefinition definition(this);
    if (xml) {
        DMDatabase* database = Data().GetDatabase(file);
        if (!database) return nullptr;
        definition.ReadDatabaseContentCentred(database, false, x, y, angle);
        if (IsDeveloperMode()) Data().UnloadDatabase(database);
        return RootOfFirstCreated(definition);
    }
    BinaryContainer container;
    if (!container.LoadFromFile(file)) return nullptr;
    definition.ReadContainerContentCentred(&container, false, x, y, angle);
    StageObject* root = RootOfFirstCreated(definition);
    if (root) container.Close();
    return root;
}

void Stage::PasteStageFile(const char* file, const bool switches[8], bool extra, float x, float y, float angle) {
    if (!file || EndsWith(file, "/index.xml", 10)) return;
    const bool xml = EndsWith(file, "xml", 4);
    const bool binary = EndsWith(file, "stage", 6);
    if (!xml && !binary) {
        FrameworkServices::Instance().PrintWarning("Unknown stage format in file '%s'", file);
        return;
    }
    StageDefinition definition(this);
    if (switches) {
        definition.read_manifest = switches[0];
        definition.read_objects = switches[1];
        definition.read_cells = switches[2];
        definition.keep_puids = switches[3];
        definition.renumber_puids = switches[4];
        definition.finish_objects = switches[5];
        definition.start_objects = switches[6];
        definition.terrain_placement_allowed = switches[7];
    }
    definition.place_on_terrain = extra;
    if (xml) {
        DMDatabase* database = Data().GetDatabase(file);
        if (!database) return;
        definition.ReadDatabaseContent(database, x, y, angle);
        if (IsDeveloperMode()) Data().UnloadDatabase(database);
        return;
    }
    BinaryContainer container;
    if (container.LoadFromFile(file)) {
        definition.ReadContainerContent(&container, x, y, angle);
        container.Close();
    }
}

void Stage::PasteStageDatabase(DMDatabase* database, float x, float y, float angle) {
    if (!database) return;
    StageDefinition definition(this);
    definition.renumber_puids = true;
    definition.ReadDatabaseContent(database, x, y, angle);
}

void Stage::PasteStageContainer(dr_buffer_t* buffer, float x, float y, float angle) {
    if (!buffer) return;
    BinaryContainer container;
    if (!container.LoadFromBuffer(buffer, 0)) return;
    StageDefinition definition(this);
    definition.renumber_puids = true;
    definition.ReadContainerContent(&container, x, y, angle);
    container.Close();
}

bool Stage::LoadFromDatabase(DMDatabase* database, const char* name) {
    StageDefinition definition(this);
    return definition.LoadFromDatabase(database, name);
}

bool Stage::LoadFromContainer(dr_buffer_t* buffer, const char* name) {
    StageDefinition definition(this);
    return definition.LoadFromContainerBuffer(buffer, name);
}

bool Stage::LoadFromXMLBuffer(const char* text, size_t length, const char* name) {
    if (!text) return false;
    StageDefinition definition(this);
    return definition.LoadFromXmlMemory(text, length, name);
}

bool Stage::MayRunStageScripts() const { return filename.IsEmpty() || IsScriptPathAllowed(filename.c_str()); }

void Stage::GetExternalStageInfo(const char* file, StageFileInfo* info) {
    if (info) StageDefinition::ReadStageInfo(file, info);
}

bool Stage::WriteStageXml(const char* path) {
    StageXmlWriter writer(this);
    return writer.SaveXml(path);
}

dr_buffer_t* Stage::WriteXMLToBuffer() {
    StageXmlWriter writer(this);
    return writer.BuildXml();
}

bool Stage::WriteStageBinary(const char* path) {
    StageContainerWriter writer(this);
    return writer.SaveContainer(path);
}

dr_buffer_t* Stage::WriteBinaryToBuffer() {
    StageContainerWriter writer(this);
    return writer.BuildContainer(nullptr);
}
