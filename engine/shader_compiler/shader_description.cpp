// The in-memory form of one Shader XML file (variables, definitions, sources),
// the per-stage shader code record, and the renderer's constant tables.
#include "engine/shader_compiler/shader_description.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"

namespace ShaderTool {

namespace {

struct NamedValue {
    const char* name;
    int32_t value;
};

const NamedValue kConstantSemantics[] = {
    {"WORLD_TRANSFORM", kConstantSemanticWorldTransform},
    {"WORLD_VIEW_TRANSFORM", kConstantSemanticWorldViewTransform},
    {"WORLD_VIEW_PROJECTION_TRANSFORM", kConstantSemanticWorldViewProjectionTransform},
    {"VIEW_TRANSFORM", kConstantSemanticViewTransform},
    {"VIEW_PROJECTION_TRANSFORM", kConstantSemanticViewProjectionTransform},
};

struct VertexInputEntry {
    const char* name;
    uint32_t semantic;
    int32_t baseType;
    int32_t componentCount;
};

const VertexInputEntry kVertexSemantics[] = {
    {"POSITION", kVertexPosition, Float, 4},
    {"COLOR", kVertexColor, Float, 4},
    {"TEXTURE_COORDINATE_0", kVertexTextureCoordinate0, Float, 2},
    {"NORMAL", kVertexNormal, Float, 3},
    {"TEXTURE_COORDINATE_1", kVertexTextureCoordinate1, Float, 2},
    {"TANGENT", kVertexTangent, Float, 3},
    {"BITANGENT", kVertexBitangent, Float, 3},
    {"4_BONE_INDICES", kVertexBoneIndices, Int, 4},
    {"4_BONE_WEIGHTS", kVertexBoneWeights, Float, 4},
};

const char* const kVaryingNames[] = {"COLOR", "POSITION", "TEXTURE_COORDINATE"};
const char* const kAddressNames[] = {"CLAMP", "WRAP", "MIRROR"};
const char* const kFilterNames[] = {"POINT", "LINEAR", "ANISOTROPIC"};

// Null -> 0; names[i] -> i + 1; anything else -> -1.
template <int N>
int32_t ParseOneBased(const char* const (&names)[N], const char* name) {
    if (!name) return 0;
    for (int i = 0; i < N; i++) {
        if (strcmp(names[i], name) == 0) return i + 1;
    }
    return -1;
}

template <int N>
const char* OneBasedName(const char* const (&names)[N], int32_t value) {
    if (value < 1 || value > N) return nullptr;
    return names[value - 1];
}

void ReleaseOwnedStorage(dr_buffer_t* buffer) {
    if (!buffer->fixed_storage) free(buffer->data);
    memset(buffer, 0, sizeof(*buffer));
}

// Copy rules of ShaderCode: fixed storage is shared, anything else copied exactly.
void CopyStageBuffer(dr_buffer_t* to, const dr_buffer_t& from) {
    memset(to, 0, sizeof(*to));
    to->length = from.length;
    to->read_position = from.read_position;
    to->byte_swap = from.byte_swap;
    if (from.fixed_storage) {
        to->data = from.data;
        to->capacity = from.capacity;
        to->fixed_storage = 1;
        return;
    }
    if (from.length <= 0 || !from.data) {
        to->length = 0;
        to->read_position = 0;
        return;
    }
    to->data = static_cast<uint8_t*>(malloc(static_cast<size_t>(from.length)));
    if (!to->data) {
        DR_Log(2, "ShaderCode: out of memory copying %i bytes of stage code", from.length);
        to->length = 0;
        to->read_position = 0;
        return;
    }
    memcpy(to->data, from.data, static_cast<size_t>(from.length));
    to->capacity = from.length;
}

}  // namespace

int32_t ParseConstantSemantic(const char* name) {
    if (!name) return kConstantSemanticNone;
    for (const NamedValue& entry : kConstantSemantics) {
        if (strcmp(entry.name, name) == 0) return entry.value;
    }
    return kConstantSemanticInvalid;
}

const char* GetConstantSemanticName(int32_t semantic) {
    for (const NamedValue& entry : kConstantSemantics) {
        if (entry.value == semantic) return entry.name;
    }
    return nullptr;
}

uint32_t ParseVertexSemantic(const char* name) {
    if (!name) return 0;
    for (const VertexInputEntry& entry : kVertexSemantics) {
        if (strcmp(entry.name, name) == 0) return entry.semantic;
    }
    return 0;
}

const char* GetVertexSemanticName(uint32_t semantic) {
    for (const VertexInputEntry& entry : kVertexSemantics) {
        if (entry.semantic == semantic) return entry.name;
    }
    return nullptr;
}

int32_t ParseVaryingSemantic(const char* name) {
    if (name && strcmp(name, "COLOR") == 0) return kVaryingColor;
    if (name && strcmp(name, "POSITION") == 0) return kVaryingPosition;
    return kVaryingTextureCoordinate;
}

const char* GetVaryingSemanticName(int32_t semantic) {
    if (semantic < 0 || semantic > kVaryingTextureCoordinate) return nullptr;
    return kVaryingNames[semantic];
}

int32_t ParseAddressMode(const char* name) { return ParseOneBased(kAddressNames, name); }

const char* GetAddressModeName(int32_t mode) { return OneBasedName(kAddressNames, mode); }

int32_t ParseFilterMode(const char* name) { return ParseOneBased(kFilterNames, name); }

const char* GetFilterModeName(int32_t mode) { return OneBasedName(kFilterNames, mode); }

bool GetVertexInputType(uint32_t semantic, VariableType* out) {
    if (!out) return false;
    for (const VertexInputEntry& entry : kVertexSemantics) {
        if (entry.semantic != semantic) continue;
        VariableType type;
        type.baseType = entry.baseType;
        type.componentCount = entry.componentCount;
        type.qualifiers = kQualifierConst;
        *out = type;
        return true;
    }
    return false;
}

int32_t GetConstantSize(const VariableType& type) {
    int32_t elements = type.arraySize > 1 ? type.arraySize : 1;
    int32_t elementSize = type.componentCount < 2 ? 64 : 16;
    if (elements > INT32_MAX / elementSize) return INT32_MAX;
    return elementSize * elements;
}

// ShaderDescription

ShaderDescription::ShaderDescription() = default;
ShaderDescription::ShaderDescription(const ShaderDescription& other) = default;
ShaderDescription& ShaderDescription::operator=(const ShaderDescription& other) = default;
ShaderDescription::~ShaderDescription() = default;

void ShaderDescription::Clear() {
    buffers.Clear();
    constants.variables.Reset();
    constants.pushConstantOffset = -1;
    definitions.Clear();
    images.Clear();
    pixelConstants.variables.Reset();
    pixelConstants.pushConstantOffset = -1;
    pixelOutputs.Clear();
    pixelTextures.Clear();
    rayPayloads.Clear();
    sources.Clear();
    tags = "";
    vertexConstants.variables.Reset();
    vertexConstants.pushConstantOffset = -1;
    vertexInputs.Clear();
    vertexOutputs.Clear();
    rayTracingGroup = -1;
    stages = 0;
    targets = 0;
    modificationTime = 0;
    version = 0;
}

// ShaderCode

ShaderCode::ShaderCode() { memset(stageCode, 0, sizeof(stageCode)); }

ShaderCode::ShaderCode(const ShaderCode& other) : stageMask(other.stageMask) {
    for (int stage = 0; stage < kShaderStageCount; stage++) {
        CopyStageBuffer(&stageCode[stage], other.stageCode[stage]);
    }
}

ShaderCode& ShaderCode::operator=(const ShaderCode& other) {
    if (this == &other) return *this;
    for (int stage = 0; stage < kShaderStageCount; stage++) {
        ReleaseOwnedStorage(&stageCode[stage]);
        CopyStageBuffer(&stageCode[stage], other.stageCode[stage]);
    }
    stageMask = other.stageMask;
    return *this;
}

ShaderCode::~ShaderCode() { Clear(); }

void ShaderCode::Clear() {
    for (int stage = 0; stage < kShaderStageCount; stage++) ReleaseOwnedStorage(&stageCode[stage]);
    stageMask = 0;
}

// ShaderConstantTable

ShaderConstantTable::~ShaderConstantTable() { Clear(); }

void ShaderConstantTable::Clear() {
    if (entries) {
        for (int32_t i = 0; i < count; i++) free(entries[i].name);
    }
    free(entries);
    free(storage);
    entries = nullptr;
    storage = nullptr;
    totalSize = 0;
    count = 0;
}

bool ShaderConstantTable::Build(const Array<ConstantVariable>& constants) {
    int32_t constantCount = constants.Count();
    if (constantCount <= 0) return true;

    // Sizes and element counts are kept in 16 bits; refuse what would wrap.
    int64_t sum = 0;
    for (int32_t i = 0; i < constantCount; i++) {
        const ConstantVariable& constant = constants[i];
        if (constant.size < 0 || constant.size > INT16_MAX || constant.type.arraySize > INT16_MAX) {
            DR_Log(2, "Shader constant '%s' is too large for the constant table (size %i, count %i)",
                   constant.name.c_str(), constant.size, constant.type.arraySize);
            return false;
        }
        sum += constant.size;
    }
    if (sum > INT32_MAX) {
        DR_Log(2, "Shader constants are too large for one constant table");
        return false;
    }

    size_t storageSize = sum > 0 ? static_cast<size_t>(sum) : 1;
    uint8_t* newStorage = static_cast<uint8_t*>(calloc(1, storageSize));
    ShaderConstantEntry* newEntries =
        static_cast<ShaderConstantEntry*>(calloc(static_cast<size_t>(constantCount), sizeof(ShaderConstantEntry)));
    if (!newStorage || !newEntries) {
        DR_Log(2, "Shader constant table: out of memory");
        free(newStorage);
        free(newEntries);
        return false;
    }
    int32_t offset = 0;
    for (int32_t i = 0; i < constantCount; i++) {
        const ConstantVariable& constant = constants[i];
        ShaderConstantEntry& entry = newEntries[i];
        entry.name = strdup(constant.name.c_str());
        if (!entry.name) {
            DR_Log(2, "Shader constant table: out of memory");
            for (int32_t j = 0; j < i; j++) free(newEntries[j].name);
            free(newEntries);
            free(newStorage);
            return false;
        }
        entry.rendererData = nullptr;
        entry.data = newStorage + offset;
        entry.elementCount = static_cast<int16_t>(constant.type.arraySize > 1 ? constant.type.arraySize : 1);
        entry.semantic = constant.semantic;
        entry.size = static_cast<int16_t>(constant.size);
        const VariableType& type = constant.type;
        if (type.matrixSize == 4) {
            entry.kind = kConstantKindFloat4x4;
        } else if (type.componentCount == 4 && type.baseType == Float) {
            entry.kind = kConstantKindFloat4;
        } else if (type.componentCount == 4 && type.baseType == Int) {
            entry.kind = kConstantKindInt4;
        } else {
            entry.kind = kConstantKindOther;
        }
        entry.dirty = 1;
        offset += constant.size;
    }

    // A rebuilt table starts over rather than keeping the old block and entries.
    Clear();
    storage = newStorage;
    entries = newEntries;
    totalSize = static_cast<int32_t>(sum);
    count = constantCount;
    return true;
}

}  // namespace ShaderTool
