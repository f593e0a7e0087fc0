// The shader language's type record: one value type copied wherever it is
// needed, its long and short texts, and the compatibility test of calls and returns.
#include "engine/shader_compiler/variable_type.h"

#include <cstring>

namespace ShaderTool {

VariableType ScalarType(int32_t baseType) {
    VariableType type;
    type.baseType = baseType;
    type.componentCount = 1;
    return type;
}

namespace {

struct NamedType {
    const char* name;
    int32_t baseType;
    int32_t componentCount;
    int32_t matrixSize;
    int32_t textureDimension;
    int32_t imageDimension;
};

const NamedType kNamedTypes[] = {
    {"bool", Bool, 1, 0, kTextureNone, kImageNone},
    {"float", Float, 1, 0, kTextureNone, kImageNone},
    {"float2", Float, 2, 0, kTextureNone, kImageNone},
    {"float3", Float, 3, 0, kTextureNone, kImageNone},
    {"float4", Float, 4, 0, kTextureNone, kImageNone},
    {"float2x2", Float, 0, 2, kTextureNone, kImageNone},
    {"float3x3", Float, 0, 3, kTextureNone, kImageNone},
    {"float4x4", Float, 0, 4, kTextureNone, kImageNone},
    {"int", Int, 1, 0, kTextureNone, kImageNone},
    {"int2", Int, 2, 0, kTextureNone, kImageNone},
    {"int3", Int, 3, 0, kTextureNone, kImageNone},
    {"int4", Int, 4, 0, kTextureNone, kImageNone},
    {"uint", UInt, 1, 0, kTextureNone, kImageNone},
    {"uint2", UInt, 2, 0, kTextureNone, kImageNone},
    {"uint3", UInt, 3, 0, kTextureNone, kImageNone},
    {"uint4", UInt, 4, 0, kTextureNone, kImageNone},
    {"void", Void, 1, 0, kTextureNone, kImageNone},
    {"Texture2D", Texture, 0, 0, kTexture2D, kImageNone},
    {"Texture3D", Texture, 0, 0, kTexture3D, kImageNone},
    {"TextureCube", Texture, 0, 0, kTextureCube, kImageNone},
    {"Image2D", Image, 0, 0, kTextureNone, kImage2D},
};

// The base word of a type; the struct name is handled by the caller.
const char* BaseWord(const VariableType& type, bool mangled) {
    switch (type.baseType) {
        case Bool: return mangled ? "b" : "bool";
        case Float: return mangled ? "f" : "float";
        case Image:
            if (type.imageDimension != kImage2D) return "";
            return mangled ? "im2" : "Image2D";
        case Int: return mangled ? "i" : "int";
        case Texture:
            switch (type.textureDimension) {
                case kTexture2D: return mangled ? "t2" : "Texture2D";
                case kTexture3D: return mangled ? "t3" : "Texture3D";
                case kTextureCube: return mangled ? "tc" : "TextureCube";
                default: return "";
            }
        case UInt: return mangled ? "u" : "uint";
        case Void: return mangled ? "v" : "void";
        default: return "";
    }
}

}  // namespace

bool TypeFromName(const char* name, VariableType* out) {
    if (!name || !out) return false;
    for (const NamedType& named : kNamedTypes) {
        if (strcmp(named.name, name) != 0) continue;
        VariableType type;
        type.baseType = named.baseType;
        type.componentCount = named.componentCount;
        type.matrixSize = named.matrixSize;
        type.textureDimension = named.textureDimension;
        type.imageDimension = named.imageDimension;
        if (named.baseType == Texture || named.baseType == Image) type.qualifiers = kQualifierConst;
        *out = type;
        return true;
    }
    return false;
}

String GetShaderTypeName(const VariableType& type, bool mangled) {
    String text;
    if (type.baseType == Struct) {
        text.AssignFormat("%s%s", mangled ? "_" : "", type.structName.c_str());
    } else {
        text.Assign(BaseWord(type, mangled));
    }
    if (type.componentCount >= 2) {
        text.AppendFormat("%i", type.componentCount);
    } else if (type.matrixSize >= 1) {
        if (mangled) {
            text.AppendFormat("x%i", type.matrixSize);
        } else {
            text.AppendFormat("%ix%i", type.matrixSize, type.matrixSize);
        }
    }
    if (mangled) {
        if (type.isBufferElement) text = String::Format("b_%s", text.c_str());
        if (type.arraySize != 0) text.AppendFormat("[%i", type.arraySize);
    }
    return text;
}

bool IsCompatibleType(const VariableType& target, const VariableType& value,
                      bool allowPromotion, bool allowArrays) {
    if (target.componentCount != value.componentCount || target.matrixSize != value.matrixSize ||
        target.textureDimension != value.textureDimension) {
        return false;
    }
    if (value.arraySize != 0 && !allowArrays) return false;
    if ((target.isBufferElement != 0) != (value.isBufferElement != 0)) return false;
    // Struct names must match exactly; a named type never matches an unnamed one.
    if (target.structName.Length() != value.structName.Length()) return false;
    if (strcmp(target.structName.c_str(), value.structName.c_str()) != 0) return false;
    if (target.baseType == value.baseType) return true;
    if (!allowPromotion) return false;
    if (target.baseType == Float && (value.baseType == Int || value.baseType == UInt)) return true;
    if (target.baseType == UInt && value.baseType == Int) return true;
    return false;
}

}  // namespace ShaderTool
