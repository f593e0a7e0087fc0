// Shared by the model reader fuzz targets: quiet services over the input file, and the checks
// every model a reader accepts must pass (indices and weights inside their arrays, and the
// operations that walk them running cleanly).
#pragma once

#include <cstdlib>

#include "engine/core/engine_state.h"
#include "engine/graphics/models/model.h"
#include "fuzz/input_file.h"

namespace model_fuzz {

inline int Quiet(int, const char* format, ...) { return format ? 1 : 0; }
inline int QuietPrint(const char* format, ...) { return format ? 1 : 0; }
inline bool Off() { return false; }

inline void Install() {
    DRI_Engine.logging_verbose_level = 100;
    dr_api_t* services = fuzz_support::InputServices();
    services->DR_Popup = Quiet;
    services->DR_Log = Quiet;
    services->DR_DebugPrint = QuietPrint;
    services->DR_IsDeveloperModeEnabled = Off;
    dr = services;
}

inline void Check(bool condition) {
    if (!condition) abort();
}

inline void CheckModel(Model* model) {
    int bones = model->skeleton ? model->skeleton->bones.Count() : 0;
    for (ModelSurface* surface : model->surfaces) {
        Check(surface->vertex_count >= 0 && surface->vertex_count <= 65535);
        for (int k = 0; k < surface->index_count; k++) Check(surface->indices[k] < surface->vertex_count);
        for (int w = 0; w < surface->vertex_weight_count; w++) {
            Check(surface->vertex_weights[w].vertex_index < surface->vertex_count);
            if (model->skeleton) Check(surface->vertex_weights[w].bone_index < bones);
        }
        surface->BuildSkinningData();
        surface->CalculateTangents();
    }
    model->Optimize();
    model->CalculateBounds();
    model->Validate();
}

}  // namespace model_fuzz
