// Shader targets, compile levels and stages: their bits, the names that stand
// for them in Shader XML files and compiled-file names, and the target list reader.
#pragma once

#include <cstdint>

namespace ShaderTool {

// One bit per output language of the translators, always visited in this order.
enum ShaderTarget : uint32_t {
    kTargetESSL20 = 1,
    kTargetESSL30 = 2,
    kTargetGLSL21 = 4,
    kTargetGLSL31 = 8,
    kTargetHLSL9 = 16,
    kTargetHLSL11 = 32,
    kTargetHLSL12 = 64,
    kTargetPSSL = 128,
    kTargetSPIRV = 256,
    // Group names.
    kTargetsESSL = 3,
    kTargetsGLSL = 12,
    kTargetsHLSL = 112,
    kTargetsAll = 511,
};

enum : int32_t { kShaderTargetCount = 9 };

// Variants of the code generated for the HLSL and PSSL targets.
enum CompileLevel : uint32_t {
    kCompileLevelHLSL11Default = 1,
    kCompileLevelHLSL11Low = 2,
    kCompileLevelHLSL12Default = 4,
    kCompileLevelHLSL12XboxOne = 8,
    kCompileLevelHLSL12XboxSX = 16,
    kCompileLevelPSSLGNM = 32,
    kCompileLevelPSSLAGC = 64,
    kCompileLevelsAll = 127,
};

enum : int32_t { kCompileLevelCount = 7 };

// Stages 2 to 4 are the ray-tracing stages.
enum ShaderStage : int32_t {
    kStageVertex = 0,
    kStagePixel = 1,
    kStageClosestHit = 2,
    kStageRayGeneration = 3,
    kStageMiss = 4,
};

enum : int32_t { kShaderStageCount = 5 };

// Mask of a single-target or group name ("ESSL20", "HLSL", "ALL"...);
// 0 for null or any other name. Names are compared exactly, case included.
uint32_t ParseShaderTarget(const char* name);

// Mask of a compile level name or "ALL"; 0 for null or any other name
// ("NONE" included).
uint32_t ParseCompileLevel(const char* name);

// Reads a target list such as "ESSL20,GLSL21" or "~HLSL". Null or empty means
// every target (511); 0 means the list is bad (unknown, empty or overlong
// item, or a complement that leaves nothing).
uint32_t ParseTargetList(const char* text);

// Targets of a Shader XML feature level: 1 -> 511, 2 -> 506, 3 -> 320;
// 0 for any other level.
uint32_t GetFeatureLevelTargets(int32_t featureLevel);

// Name of a single target bit ("ESSL20" ... "SPIRV"); null for anything else.
const char* GetShaderTargetName(uint32_t target);

// Number of a single target's bit (0 for ESSL20 ... 8 for SPIRV); -1 when the
// mask is not exactly one known target.
int32_t GetShaderTargetIndex(uint32_t target);

// Name of a single compile level bit ("HLSL11_DEFAULT" ...); null otherwise.
const char* GetCompileLevelName(uint32_t level);

// "vertex", "pixel", "rchit", "rgen", "rmiss"; null outside 0..4.
const char* GetShaderStageName(int32_t stage);

// The stage of one of the names above; -1 for null or any other name.
int32_t ParseShaderStage(const char* name);

// True for the closest-hit, ray generation and miss stages.
bool IsRayTracingStage(int32_t stage);

}  // namespace ShaderTool
