// The stage validator's findings as the stage editor keeps them: one issue per place and object
// that needs a look. The stage validator and optimiser append to the shared list; the editor's
// validator panel steps through it, views each issue from above and selects its object.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

struct StageEditorValidationIssue {
    float x = 0.0f, y = 0.0f, z = 0.0f;  // where on the stage
    uint32_t object_puid = 0;            // the object concerned, 0 for none
    String title;                        // short text (not shown by the panel)
    String description;                  // shown in "Validator_Desc"
};

// The one issue list of the program, empty at start; it outlives the editor's visits. Main thread
// only.
Array<StageEditorValidationIssue>& GetStageEditorValidationIssues();
