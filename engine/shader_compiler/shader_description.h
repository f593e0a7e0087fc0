// The in-memory form of one Shader XML file (variables, definitions, sources),
// the per-stage shader code record, and the renderer's constant tables.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/buffer.h"
#include "engine/core/string.h"
#include "engine/shader_compiler/shader_targets.h"
#include "engine/shader_compiler/variable_type.h"

struct dr_bitmap_t;

namespace ShaderTool {

// Engine-supplied transform a constant receives.
enum ConstantSemantic : int32_t {
    kConstantSemanticInvalid = 0,
    kConstantSemanticNone = 1,
    kConstantSemanticWorldTransform = 2,                // "WORLD_TRANSFORM"
    kConstantSemanticWorldViewTransform = 3,            // "WORLD_VIEW_TRANSFORM"
    kConstantSemanticWorldViewProjectionTransform = 4,  // "WORLD_VIEW_PROJECTION_TRANSFORM"
    kConstantSemanticViewTransform = 5,                 // "VIEW_TRANSFORM"
    kConstantSemanticViewProjectionTransform = 6,       // "VIEW_PROJECTION_TRANSFORM"
};

// One bit per vertex input.
enum VertexSemantic : uint32_t {
    kVertexPosition = 1,             // "POSITION"
    kVertexColor = 2,                // "COLOR"
    kVertexTextureCoordinate0 = 4,   // "TEXTURE_COORDINATE_0"
    kVertexNormal = 8,               // "NORMAL"
    kVertexTextureCoordinate1 = 16,  // "TEXTURE_COORDINATE_1"
    kVertexTangent = 32,             // "TANGENT"
    kVertexBitangent = 64,           // "BITANGENT"
    kVertexBoneIndices = 128,        // "4_BONE_INDICES"
    kVertexBoneWeights = 256,        // "4_BONE_WEIGHTS"
};

enum VaryingSemantic : int32_t {
    kVaryingColor = 0,              // "COLOR"
    kVaryingPosition = 1,           // "POSITION"
    kVaryingTextureCoordinate = 2,  // "TEXTURE_COORDINATE"
};

enum AddressMode : int32_t {
    kAddressNotGiven = 0,
    kAddressClamp = 1,   // "CLAMP"
    kAddressWrap = 2,    // "WRAP"
    kAddressMirror = 3,  // "MIRROR"
};

enum FilterMode : int32_t {
    kFilterNotGiven = 0,
    kFilterPoint = 1,        // "POINT"
    kFilterLinear = 2,       // "LINEAR"
    kFilterAnisotropic = 3,  // "ANISOTROPIC"
};

// Kind of a definition's value: the BaseType of its literal, or 4.
enum DefinitionKind : int32_t {
    kDefinitionBoolLiteral = 0,
    kDefinitionFloatLiteral = 1,
    kDefinitionIntLiteral = 3,
    kDefinitionOther = 4,
};

// Constant sizes live in 16-bit fields of the constant table: a matrix takes
// 64 bytes per element, so 511 elements is the most an array may hold.
enum : int32_t { kMaxConstantArraySize = 511 };

// Name tables. Parse* of null means "attribute not given".
// Null -> kConstantSemanticNone; a known name -> its value; else kConstantSemanticInvalid.
int32_t ParseConstantSemantic(const char* name);
// Name of 2..6; null otherwise.
const char* GetConstantSemanticName(int32_t semantic);
// Bit of a vertex input semantic; 0 for null or an unknown name.
uint32_t ParseVertexSemantic(const char* name);
// Name of a single bit; null otherwise.
const char* GetVertexSemanticName(uint32_t semantic);
// "COLOR" -> 0, "POSITION" -> 1; null and any other text -> 2 (texture coordinate).
int32_t ParseVaryingSemantic(const char* name);
const char* GetVaryingSemanticName(int32_t semantic);
// Null -> 0 (not given); a known name -> 1..3; any other text -> -1.
int32_t ParseAddressMode(const char* name);
const char* GetAddressModeName(int32_t mode);  // null for 0 and unknown values
// Null -> 0 (not given); a known name -> 1..3; any other text -> -1.
int32_t ParseFilterMode(const char* name);
const char* GetFilterModeName(int32_t mode);  // null for 0 and unknown values

// The const type a vertex input of that semantic bit has (float4, float3,
// float2 or int4); false for anything but a single known bit.
bool GetVertexInputType(uint32_t semantic, VariableType* out);

// Bytes a constant of this type takes: 64 per element for scalars and
// matrices, 16 for vectors, times max(arraySize, 1).
int32_t GetConstantSize(const VariableType& type);

struct ConstantVariable {
    String name;
    int32_t semantic = kConstantSemanticNone;
    int32_t size = 0;
    VariableType type;
};

struct Definition {
    String name;
    String value;
    int32_t kind = kDefinitionOther;
};

struct VertexInputVariable {
    String name;
    int32_t semantic = 0;  // one VertexSemantic bit
    VariableType type;
};

struct VertexOutputVariable {
    String name;
    VariableType type;
    int32_t semantic = kVaryingTextureCoordinate;
    int32_t semanticIndex = 0;  // outputs before this one with the same semantic
};

struct TextureVariable {
    String name;
    dr_bitmap_t* source = nullptr;  // engine bitmap handle, not owned here
    VariableType type;
    int32_t addressU = kAddressNotGiven;
    int32_t addressV = kAddressNotGiven;
    int32_t addressW = kAddressNotGiven;
    int32_t filterMag = kFilterNotGiven;
    int32_t filterMin = kFilterNotGiven;
    int32_t filterMip = kFilterNotGiven;
    int32_t slot = -1;  // -1: none
};

struct BufferVariable {
    String name;
    VariableType type;  // the element type
    int32_t slot = 0;
};

struct ImageVariable {
    String name;
    VariableType type;
};

struct RayPayloadVariable {
    String name;
    VariableType type;
    int32_t slot = 0;
    unsigned char isInput = 0;
};

// One stage's code. While sources are deferred, file and code are empty and line is 0.
struct ShaderSource {
    String file;
    String code;
    int32_t line = 0;         // line of the code's first line in its file, from 1
    uint32_t targets = 0;     // ShaderTarget mask
    int32_t stage = kStageVertex;
};

struct ConstantList {
    Array<ConstantVariable> variables;
    int32_t pushConstantOffset = -1;  // -1: an ordinary block of constants
};

struct ShaderDescription {
    ShaderDescription();
    // Copies are deep; lists reuse storage that is already large enough.
    ShaderDescription(const ShaderDescription& other);
    ShaderDescription& operator=(const ShaderDescription& other);
    ~ShaderDescription();

    // Back to the empty state; lists keep their storage except the three
    // constant lists, which give it back.
    void Clear();

    Array<BufferVariable> buffers;
    ConstantList constants;
    Array<Definition> definitions;
    Array<ImageVariable> images;
    ConstantList pixelConstants;
    Array<String> pixelOutputs;
    Array<TextureVariable> pixelTextures;
    Array<RayPayloadVariable> rayPayloads;
    Array<ShaderSource> sources;
    String tags;
    ConstantList vertexConstants;
    Array<VertexInputVariable> vertexInputs;
    Array<VertexOutputVariable> vertexOutputs;
    int32_t rayTracingGroup = -1;
    uint32_t stages = 0;            // bit (1 << stage) per stage with a source
    uint32_t targets = 0;           // ShaderTarget mask
    uint32_t modificationTime = 0;
    uint32_t version = 0;           // (major << 16) | revision
};

// One shader's code, one buffer per stage in ShaderStage order. Text code
// carries its NUL inside the buffer. A buffer with fixed_storage points at
// memory it does not own; any other buffer owns its data (system allocator).
struct ShaderCode {
    ShaderCode();
    // Fixed buffers share their memory; others get an exact copy of length bytes.
    ShaderCode(const ShaderCode& other);
    ShaderCode& operator=(const ShaderCode& other);
    ~ShaderCode();

    // Frees the owned storage and empties every buffer; stageMask 0.
    void Clear();

    dr_buffer_t stageCode[kShaderStageCount];
    uint32_t stageMask = 0;  // bit (1 << stage) per stage whose code was stored
};

// kind of a ShaderConstantEntry.
enum ConstantKind : int32_t {
    kConstantKindOther = 0,
    kConstantKindFloat4 = 1,
    kConstantKindFloat4x4 = 2,
    kConstantKindInt4 = 3,
};

struct ShaderConstantEntry {
    char* name;          // own copy (malloc), "" when the constant has none
    void* rendererData;  // left zero for the renderer
    uint8_t* data;       // points into the table's storage
    int16_t elementCount;
    int32_t semantic;
    int16_t size;        // bytes
    int32_t kind;        // ConstantKind
    uint8_t dirty;
};

// The values of one list of constants in one zero-filled block.
struct ShaderConstantTable {
    ShaderConstantTable() = default;
    ShaderConstantTable(const ShaderConstantTable&) = delete;
    ShaderConstantTable& operator=(const ShaderConstantTable&) = delete;
    ~ShaderConstantTable();

    // One entry per constant in list order. An empty list leaves the table
    // unchanged. False, with a log line and the table left unchanged, when a
    // constant's size or element count does not fit the 16-bit fields.
    bool Build(const Array<ConstantVariable>& constants);
    // Frees storage, entries and names; the table is empty again.
    void Clear();

    uint8_t* storage = nullptr;
    ShaderConstantEntry* entries = nullptr;
    int32_t totalSize = 0;
    int32_t count = 0;
};

}  // namespace ShaderTool
