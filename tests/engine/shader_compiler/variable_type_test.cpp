// Tests of the shader type record: its long and short texts, the named types
// of the language, and the compatibility rules of calls, returns and operators.
#include "engine/shader_compiler/variable_type.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ShaderTool;

VariableType Named(const char* name) {
    VariableType type;
    EXPECT_TRUE(TypeFromName(name, &type)) << name;
    return type;
}

VariableType StructType(const char* name) {
    VariableType type;
    type.baseType = Struct;
    type.structName = name;
    return type;
}

VariableType BufferOf(const char* name) {
    VariableType type = Named(name);
    type.isBufferElement = 1;
    return type;
}

VariableType ArrayOf(VariableType type, int size) {
    type.arraySize = size;
    return type;
}

TEST(VariableTypeTest, DefaultAndScalarRecords) {
    VariableType type;
    EXPECT_TRUE(type.structName.IsEmpty());
    EXPECT_EQ(0, type.arraySize);
    EXPECT_EQ(None, type.baseType);
    EXPECT_EQ(0, type.componentCount);
    EXPECT_EQ(kImageNone, type.imageDimension);
    EXPECT_EQ(0, type.matrixSize);
    EXPECT_EQ(0, type.qualifiers);
    EXPECT_EQ(kTextureNone, type.textureDimension);
    EXPECT_EQ(0, type.isBufferElement + type.isConstantExpression + type.isIndexBuffer);

    VariableType scalar = ScalarType(UInt);
    EXPECT_EQ(UInt, scalar.baseType);
    EXPECT_EQ(1, scalar.componentCount);
    EXPECT_EQ(kImageNone, scalar.imageDimension);
    EXPECT_EQ(kTextureNone, scalar.textureDimension);
    EXPECT_EQ("u", std::string(GetShaderTypeName(scalar, true).c_str()));
}

struct NamedTypeCase {
    const char* name;
    int32_t baseType;
    int32_t componentCount;
    int32_t matrixSize;
    int32_t textureDimension;
    int32_t imageDimension;
    int32_t qualifiers;
};

TEST(VariableTypeTest, NamedTypesHaveTheirRecords) {
    const NamedTypeCase cases[] = {
        {"bool", Bool, 1, 0, kTextureNone, kImageNone, 0},
        {"float", Float, 1, 0, kTextureNone, kImageNone, 0},
        {"float3", Float, 3, 0, kTextureNone, kImageNone, 0},
        {"float2x2", Float, 0, 2, kTextureNone, kImageNone, 0},
        {"float4x4", Float, 0, 4, kTextureNone, kImageNone, 0},
        {"int4", Int, 4, 0, kTextureNone, kImageNone, 0},
        {"uint2", UInt, 2, 0, kTextureNone, kImageNone, 0},
        {"void", Void, 1, 0, kTextureNone, kImageNone, 0},
        {"Texture2D", Texture, 0, 0, kTexture2D, kImageNone, kQualifierConst},
        {"Texture3D", Texture, 0, 0, kTexture3D, kImageNone, kQualifierConst},
        {"TextureCube", Texture, 0, 0, kTextureCube, kImageNone, kQualifierConst},
        {"Image2D", Image, 0, 0, kTextureNone, kImage2D, kQualifierConst},
    };
    for (const NamedTypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        VariableType type;
        ASSERT_TRUE(TypeFromName(c.name, &type));
        EXPECT_EQ(c.baseType, type.baseType);
        EXPECT_EQ(c.componentCount, type.componentCount);
        EXPECT_EQ(c.matrixSize, type.matrixSize);
        EXPECT_EQ(c.textureDimension, type.textureDimension);
        EXPECT_EQ(c.imageDimension, type.imageDimension);
        EXPECT_EQ(c.qualifiers, type.qualifiers);
        // The long text of a named type is its own name.
        EXPECT_EQ(std::string(c.name), GetShaderTypeName(type, false).c_str());
    }
}

TEST(VariableTypeTest, UnknownNamesAreNoTypes) {
    const char* names[] = {"float5", "float2x3", "int2x2", "bool2", "Float", "Light", "", "Texture2DArray"};
    for (const char* name : names) {
        VariableType type = StructType("keep");
        EXPECT_FALSE(TypeFromName(name, &type)) << name;
        EXPECT_STREQ("keep", type.structName.c_str()) << name;
    }
    VariableType type;
    EXPECT_FALSE(TypeFromName(nullptr, &type));
}

struct TextCase {
    const char* what;
    VariableType type;
    const char* longText;
    const char* shortText;
};

TEST(VariableTypeTest, LongAndShortTexts) {
    VariableType image = Named("Image2D");
    VariableType notAnImage = image;
    notAnImage.imageDimension = kImageNone;
    VariableType noTexture = Named("Texture2D");
    noTexture.textureDimension = kTextureNone;
    VariableType noneVector;
    noneVector.componentCount = 3;
    VariableType noneMatrix;
    noneMatrix.matrixSize = 4;

    const TextCase cases[] = {
        {"float2x2", Named("float2x2"), "float2x2", "fx2"},
        {"float4x4", Named("float4x4"), "float4x4", "fx4"},
        {"float4", Named("float4"), "float4", "f4"},
        {"void", Named("void"), "void", "v"},
        {"bool", Named("bool"), "bool", "b"},
        {"int3", Named("int3"), "int3", "i3"},
        {"uint", Named("uint"), "uint", "u"},
        {"Texture2D", Named("Texture2D"), "Texture2D", "t2"},
        {"Texture3D", Named("Texture3D"), "Texture3D", "t3"},
        {"TextureCube", Named("TextureCube"), "TextureCube", "tc"},
        {"Image2D", image, "Image2D", "im2"},
        {"struct", StructType("Light"), "Light", "_Light"},
        {"buffer of uint3", BufferOf("uint3"), "uint3", "b_u3"},
        {"array of four float", ArrayOf(Named("float"), 4), "float", "f[4"},
        {"array of buffers", ArrayOf(BufferOf("float"), 4), "float", "b_f[4"},
        {"unsized array", ArrayOf(Named("float2"), -1), "float2", "f2[-1"},
        {"array of struct", ArrayOf(StructType("Ray"), 2), "Ray", "_Ray[2"},
        {"image without dimension", notAnImage, "", ""},
        {"texture without dimension", noTexture, "", ""},
        {"none", VariableType(), "", ""},
        {"none with components", noneVector, "3", "3"},
        {"none with matrix", noneMatrix, "4x4", "x4"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_STREQ(c.longText, GetShaderTypeName(c.type, false).c_str());
        EXPECT_STREQ(c.shortText, GetShaderTypeName(c.type, true).c_str());
    }
}

TEST(VariableTypeTest, LongStructNamesAreNotCut) {
    std::string name(300, 'S');
    VariableType type = StructType(name.c_str());
    EXPECT_EQ(name, GetShaderTypeName(type, false).c_str());
    EXPECT_EQ("_" + name, GetShaderTypeName(type, true).c_str());
}

struct CompatibilityCase {
    const char* what;
    VariableType target;
    VariableType value;
    bool allowPromotion;
    bool allowArrays;
    bool expected;
};

TEST(VariableTypeTest, Compatibility) {
    VariableType constFloat = Named("float");
    constFloat.qualifiers = kQualifierConst;
    VariableType constantFloat = Named("float");
    constantFloat.isConstantExpression = 1;
    VariableType indexBuffer = BufferOf("uint3");
    indexBuffer.isIndexBuffer = 1;
    VariableType image = Named("Image2D");
    VariableType otherImage = image;
    otherImage.imageDimension = kImageNone;

    const CompatibilityCase cases[] = {
        {"float <- int, promotion", Named("float"), Named("int"), true, false, true},
        {"float <- uint, promotion", Named("float"), Named("uint"), true, false, true},
        {"uint <- int, promotion", Named("uint"), Named("int"), true, false, true},
        {"float3 <- int3, promotion", Named("float3"), Named("int3"), true, false, true},
        {"int <- uint", Named("int"), Named("uint"), true, true, false},
        {"int <- float", Named("int"), Named("float"), true, true, false},
        {"uint <- float", Named("uint"), Named("float"), true, true, false},
        {"bool <- int", Named("bool"), Named("int"), true, true, false},
        {"int <- bool", Named("int"), Named("bool"), true, true, false},
        {"bool <- bool", Named("bool"), Named("bool"), false, false, true},
        {"float <- int, no promotion", Named("float"), Named("int"), false, true, false},
        {"uint <- int, no promotion", Named("uint"), Named("int"), false, true, false},
        {"float <- float, no promotion", Named("float"), Named("float"), false, false, true},
        {"float2 <- float", Named("float2"), Named("float"), true, true, false},
        {"float2 <- float3", Named("float2"), Named("float3"), true, true, false},
        {"float4x4 <- float4", Named("float4x4"), Named("float4"), true, true, false},
        {"float3x3 <- float4x4", Named("float3x3"), Named("float4x4"), true, true, false},
        {"Texture2D <- Texture3D", Named("Texture2D"), Named("Texture3D"), true, true, false},
        {"Texture2D <- Texture2D", Named("Texture2D"), Named("Texture2D"), false, false, true},
        {"buffer <- non-buffer", BufferOf("float"), Named("float"), true, true, false},
        {"non-buffer <- buffer", Named("float"), BufferOf("float"), true, true, false},
        {"buffer <- buffer", BufferOf("float"), BufferOf("float"), false, false, true},
        {"index buffer flag ignored", BufferOf("uint3"), indexBuffer, false, false, true},
        {"struct same name", StructType("Light"), StructType("Light"), false, false, true},
        {"struct other name", StructType("Light"), StructType("Lamp"), true, true, false},
        {"struct longer name", StructType("Light"), StructType("Lights"), true, true, false},
        {"struct <- unnamed", StructType("Light"), VariableType(), true, true, false},
        {"unnamed <- struct", VariableType(), StructType("Light"), true, true, false},
        {"array refused without allowArrays", Named("float"), ArrayOf(Named("float"), 4), true, false, false},
        {"array accepted with allowArrays", Named("float"), ArrayOf(Named("float"), 4), false, true, true},
        {"array of four <- array of three", ArrayOf(Named("float"), 4), ArrayOf(Named("float"), 3), false, true, true},
        {"array target, plain value", ArrayOf(Named("float"), 4), Named("float"), false, false, true},
        {"const float <- float", constFloat, Named("float"), false, false, true},
        {"float <- const float", Named("float"), constFloat, false, false, true},
        {"float <- constant expression", Named("float"), constantFloat, false, false, true},
        {"image dimension ignored", image, otherImage, false, false, true},
        {"void <- void", Named("void"), Named("void"), false, false, true},
    };
    for (const CompatibilityCase& c : cases) {
        EXPECT_EQ(c.expected, IsCompatibleType(c.target, c.value, c.allowPromotion, c.allowArrays)) << c.what;
    }
}

}  // namespace
