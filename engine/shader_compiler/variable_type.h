// The shader language's type record: one value type copied wherever it is
// needed, its long and short texts, and the compatibility test of calls and returns.
#pragma once

#include <cstdint>

#include "engine/core/string.h"

namespace ShaderTool {

enum BaseType : int32_t {
    Bool = 0,
    Float = 1,
    Image = 2,
    Int = 3,
    Struct = 4,
    Texture = 5,
    UInt = 6,
    Void = 7,
    None = 8,
};

enum : int32_t { kQualifierConst = 1 };
enum : int32_t { kImage2D = 0, kImageNone = 1 };
enum : int32_t { kTexture2D = 0, kTexture3D = 1, kTextureCube = 2, kTextureNone = 3 };

// Some callers know this record as ShaderType with the fields name, base,
// vectorSize, isBuffer and isConstant: they are structName, baseType,
// componentCount, isBufferElement and isConstantExpression here, and
// ShaderType::ToString(shortForm) is GetShaderTypeName(type, mangled).
struct VariableType {
    String structName;
    int32_t arraySize = 0;          // 0 no array, -1 "[]", N elements
    int32_t baseType = None;
    int32_t componentCount = 0;     // 1..4 scalars and vectors, else 0
    int32_t imageDimension = kImageNone;
    int32_t matrixSize = 0;         // 2..4 square float matrices, else 0
    int32_t qualifiers = 0;         // bit 0: const
    int32_t textureDimension = kTextureNone;
    unsigned char isBufferElement = 0;
    unsigned char isConstantExpression = 0;
    unsigned char isIndexBuffer = 0;
};

// The default record with the base set and one component.
VariableType ScalarType(int32_t baseType);
// The record of a named type of the language ("float3", "Texture2D", ...);
// false for a name that is no type.
bool TypeFromName(const char* name, VariableType* out);

// Long form (mangled = false): "float4x4", "Texture2D", the struct's name.
// Short form (mangled = true): "fx4", "t2", "_Light", with "b_" around buffer
// elements and "[%i" for arrays; the piece of an overload signature key.
String GetShaderTypeName(const VariableType& type, bool mangled);

// Whether a value of type `value` may stand where `target` is expected.
bool IsCompatibleType(const VariableType& target, const VariableType& value,
                      bool allowPromotion, bool allowArrays);

}  // namespace ShaderTool
