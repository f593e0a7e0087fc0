// Shader targets, compile levels and stages: their bits, the names that stand
// for them in Shader XML files and compiled-file names, and the target list reader.
#include "engine/shader_compiler/shader_targets.h"

#include <cstring>

namespace ShaderTool {

namespace {

struct NamedMask {
    const char* name;
    uint32_t mask;
};

// Single targets first, in bit order, then the groups.
const NamedMask kTargetNames[] = {
    {"ESSL20", kTargetESSL20}, {"ESSL30", kTargetESSL30}, {"GLSL21", kTargetGLSL21},
    {"GLSL31", kTargetGLSL31}, {"HLSL9", kTargetHLSL9},   {"HLSL11", kTargetHLSL11},
    {"HLSL12", kTargetHLSL12}, {"PSSL", kTargetPSSL},     {"SPIRV", kTargetSPIRV},
    {"ESSL", kTargetsESSL},    {"GLSL", kTargetsGLSL},    {"HLSL", kTargetsHLSL},
    {"ALL", kTargetsAll},
};

const NamedMask kCompileLevelNames[] = {
    {"HLSL11_DEFAULT", kCompileLevelHLSL11Default}, {"HLSL11_LOW", kCompileLevelHLSL11Low},
    {"HLSL12_DEFAULT", kCompileLevelHLSL12Default}, {"HLSL12_XBOX_ONE", kCompileLevelHLSL12XboxOne},
    {"HLSL12_XBOX_SX", kCompileLevelHLSL12XboxSX},  {"PSSL_GNM", kCompileLevelPSSLGNM},
    {"PSSL_AGC", kCompileLevelPSSLAGC},             {"ALL", kCompileLevelsAll},
};

const char* const kStageNames[kShaderStageCount] = {"vertex", "pixel", "rchit", "rgen", "rmiss"};

// Items of a target list are copied into a buffer of this size; longer ones are bad.
const int kMaxTargetItemLength = 15;

template <int N>
uint32_t FindMask(const NamedMask (&table)[N], const char* name) {
    if (!name) return 0;
    for (const NamedMask& entry : table) {
        if (strcmp(entry.name, name) == 0) return entry.mask;
    }
    return 0;
}

template <int N>
const char* FindSingleName(const NamedMask (&table)[N], uint32_t mask) {
    for (const NamedMask& entry : table) {
        if (entry.mask == mask && (mask & (mask - 1)) == 0) return entry.name;
    }
    return nullptr;
}

}  // namespace

uint32_t ParseShaderTarget(const char* name) { return FindMask(kTargetNames, name); }

uint32_t ParseCompileLevel(const char* name) { return FindMask(kCompileLevelNames, name); }

uint32_t ParseTargetList(const char* text) {
    if (!text || !text[0]) return kTargetsAll;
    if (!strchr(text, ',') && text[0] == '~') {
        uint32_t mask = ParseShaderTarget(text + 1);
        if (mask == 0) return 0;
        return ~mask & kTargetsAll;
    }
    uint32_t result = 0;
    const char* item = text;
    for (;;) {
        const char* comma = strchr(item, ',');
        size_t length = comma ? static_cast<size_t>(comma - item) : strlen(item);
        if (length == 0 || length > static_cast<size_t>(kMaxTargetItemLength)) return 0;
        char name[kMaxTargetItemLength + 1];
        memcpy(name, item, length);
        name[length] = '\0';
        uint32_t mask = ParseShaderTarget(name);
        if (mask == 0) return 0;
        result |= mask;
        if (!comma) break;
        item = comma + 1;
    }
    return result;
}

uint32_t GetFeatureLevelTargets(int32_t featureLevel) {
    switch (featureLevel) {
        case 1: return kTargetsAll;
        case 2: return kTargetsAll & ~(kTargetESSL20 | kTargetGLSL21);
        case 3: return kTargetHLSL12 | kTargetSPIRV;
        default: return 0;
    }
}

const char* GetShaderTargetName(uint32_t target) {
    if (target == 0) return nullptr;
    return FindSingleName(kTargetNames, target);
}

int32_t GetShaderTargetIndex(uint32_t target) {
    for (int32_t index = 0; index < kShaderTargetCount; index++) {
        if (target == (1u << index)) return index;
    }
    return -1;
}

const char* GetCompileLevelName(uint32_t level) {
    if (level == 0) return nullptr;
    return FindSingleName(kCompileLevelNames, level);
}

const char* GetShaderStageName(int32_t stage) {
    if (stage < 0 || stage >= kShaderStageCount) return nullptr;
    return kStageNames[stage];
}

int32_t ParseShaderStage(const char* name) {
    if (!name) return -1;
    for (int32_t stage = 0; stage < kShaderStageCount; stage++) {
        if (strcmp(kStageNames[stage], name) == 0) return stage;
    }
    return -1;
}

bool IsRayTracingStage(int32_t stage) {
    return stage == kStageClosestHit || stage == kStageRayGeneration || stage == kStageMiss;
}

}  // namespace ShaderTool
