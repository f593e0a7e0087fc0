// The frame steps engine areas install.
#include "engine/core/frame_steps.h"

const dr_renderer_operations_t* DRI_RendererOperations = nullptr;

bool DRI_RendererImplementationExists() {
    return DRI_RendererOperations != nullptr && !DRI_RendererOperations->stand_in;
}
