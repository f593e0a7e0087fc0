// The stage slots of the data exports.
#include "framework/stage/stage_data_exports.h"

#include "engine/data/data_exports.h"
#include "framework/stage/stage.h"

namespace {

// A dr_stage_t from the exports is a Stage: Stage derives from it through SoundStage.
dr_stage_t* ActiveStage() { return static_cast<SoundStage*>(Stage::GetActive()); }

dr_stage_object_t* ObjectByPUID(dr_stage_t* stage, uint32_t puid) {
    if (!stage) return nullptr;
    return static_cast<Stage*>(static_cast<SoundStage*>(stage))->GetStageObjectByPUID(puid);
}

const StageObject* AsObject(const dr_stage_object_t* object) { return static_cast<const StageObject*>(object); }

int32_t ObjectSerial(const dr_stage_object_t* object) {
    return object ? static_cast<int32_t>(AsObject(object)->serial) : 0;
}

uint32_t ObjectPUID(const dr_stage_object_t* object) { return object ? AsObject(object)->puid : 0; }

bool ObjectGlobal(const dr_stage_object_t* object) { return object && AsObject(object)->IsGlobal(); }

int32_t ObjectChunk(const dr_stage_object_t* object) { return object ? AsObject(object)->chunk_index : 0; }

bool GroundAt(dr_stage_t* stage, float x, float y) {
    if (!stage) return false;
    const StageCell* cell = static_cast<Stage*>(static_cast<SoundStage*>(stage))->GetCellAtPosition(x, y);
    return cell && cell->tile_type;
}

}  // namespace

void FillStageDataExports(dr_data_exports_t* exports) {
    if (!exports) return;
    exports->GetActiveStage = ActiveStage;
    exports->GetStageObjectByPUID = ObjectByPUID;
    exports->GetStageObjectSerial = ObjectSerial;
    exports->GetStageObjectPUID = ObjectPUID;
    exports->IsStageObjectGlobal = ObjectGlobal;
    exports->GetStageObjectChunk = ObjectChunk;
    exports->HasStageGroundAt = GroundAt;
}

void ClearStageDataExports(dr_data_exports_t* exports) {
    if (!exports) return;
    exports->GetActiveStage = nullptr;
    exports->GetStageObjectByPUID = nullptr;
    exports->GetStageObjectSerial = nullptr;
    exports->GetStageObjectPUID = nullptr;
    exports->IsStageObjectGlobal = nullptr;
    exports->GetStageObjectChunk = nullptr;
    exports->HasStageGroundAt = nullptr;
}
