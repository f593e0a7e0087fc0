// What each translation target can express: the per-target feature table the
// translation driver checks a shader description against before translating.
#include "engine/shader_compiler/target_capabilities.h"

#include "engine/shader_compiler/shader_targets.h"

namespace ShaderTool {

namespace {

// Rows in target bit order: ESSL20, ESSL30, GLSL21, GLSL31, HLSL9, HLSL11,
// HLSL12, PSSL, SPIRV. Columns: buffers, multiple pixel outputs, ray tracing,
// 3D textures, texture arrays.
const uint8_t kCapabilityRows[kShaderTargetCount][5] = {
    {0, 0, 0, 0, 0}, {0, 1, 0, 1, 0}, {0, 0, 0, 1, 0}, {0, 1, 0, 1, 0}, {0, 1, 0, 1, 0},
    {0, 1, 0, 1, 0}, {1, 1, 1, 1, 1}, {0, 1, 0, 1, 0}, {1, 1, 1, 1, 1},
};

}  // namespace

Array<TargetCapabilities>* CreateTargetCapabilities() {
    Array<TargetCapabilities>* table = new Array<TargetCapabilities>();
    for (const uint8_t* row : kCapabilityRows) {
        TargetCapabilities capabilities;
        capabilities.buffers = row[0];
        capabilities.multiplePixelOutputs = row[1];
        capabilities.rayTracing = row[2];
        capabilities.textures3D = row[3];
        capabilities.textureArrays = row[4];
        table->Add(capabilities);
    }
    return table;
}

}  // namespace ShaderTool
