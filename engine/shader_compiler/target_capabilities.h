// What each translation target can express: the per-target feature table the
// translation driver checks a shader description against before translating.
#pragma once

#include <cstdint>

#include "engine/core/array.h"

namespace ShaderTool {

// One byte per feature, 1 when the target has it.
struct TargetCapabilities {
    uint8_t buffers = 0;
    uint8_t multiplePixelOutputs = 0;
    uint8_t rayTracing = 0;
    uint8_t textures3D = 0;
    uint8_t textureArrays = 0;
};

// A new table of kShaderTargetCount records, indexed by the number of the
// target's bit (GetShaderTargetIndex). The caller deletes it.
Array<TargetCapabilities>* CreateTargetCapabilities();

}  // namespace ShaderTool
