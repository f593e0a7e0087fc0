#include "game/levelgen/stage_creator/stage_creator_operation.h"

#include "engine/data/data_manager.h"

const char* StageCreatorOperation::GetParameter(const char* key) const {
    return parameters ? parameters->GetValue(key) : nullptr;
}
