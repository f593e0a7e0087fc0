// The program-wide registry of models by file path. Users take and drop references; a model
// loads at its first reference and frees its data at the last, while its entry stays until
// FreeAll, so model pointers stay valid for the run.
#pragma once

#include "engine/graphics/models/model.h"

// The manager's lock is the engine mutex "MODELMAN"; it guards the entries, the reference
// counts and the loading flags. A new entry is loaded outside the lock while its loading flag
// is set, and every caller that takes a reference on it waits until that load is over, so no
// caller gets a half-loaded model. Freeing at zero is decided and done under the lock.
class ModelManager {
public:
    // Creates the manager's lock (start-up of the framework).
    static void Init();
    // The entry of that name without a reference or a load; a new empty entry when none.
    static Model* FindOrAddModel(const char* model_name);
    // The entry of that name with one more reference, loaded when it had none.
    static Model* GetModel(const char* model_name);
    // One more reference (null gives null); loads a freed entry.
    static Model* AddModelReference(Model* model);
    // Drops one reference; at zero the data are freed (with the free-at-zero flag set).
    static void ReleaseModel(Model* model);
    // Frees and loads again from the model's name when that file exists.
    static void ReloadModel(Model* model);
    // The models in the order they were added, for walks that reload them; null outside the list.
    static int GetModelCount();
    static Model* GetModelAt(int index);
    static void UpdateAllMaterialShaderEffects();
    // Frees and deletes every entry (shutdown).
    static void FreeAll();
    // Freeing the data at zero references; on from program start.
    static void SetFreeAtZero(bool free_at_zero);
    // Fills / empties the model slots of the data exports, so model key values find, hold and
    // name the manager's models.
    static void FillDataExports(dr_data_exports_t* exports);
    static void ClearDataExports(dr_data_exports_t* exports);
};
