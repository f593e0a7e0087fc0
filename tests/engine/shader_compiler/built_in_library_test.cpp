// Tests of the built-in function library: the 241 fixed overloads with their
// ids, shapes and signature keys, and the intrinsics each stage receives.
#include "engine/shader_compiler/built_in_library.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/shader_compiler/shader_targets.h"

namespace ShaderTool {
namespace {

std::vector<std::string> Keys(const Array<FunctionNode>& list) {
    std::vector<std::string> keys;
    for (const FunctionNode& node : list) keys.push_back(node.signature.c_str());
    return keys;
}

const FunctionNode* FindKey(const Array<FunctionNode>& list, const char* key) {
    for (const FunctionNode& node : list) {
        if (std::string(node.signature.c_str()) == key) return &node;
    }
    return nullptr;
}

// Every node of a list has the built-in shape and a key made from its parameters.
void ExpectBuiltInShape(const Array<FunctionNode>& list) {
    for (const FunctionNode& node : list) {
        SCOPED_TRACE(node.signature.c_str());
        EXPECT_EQ(node.nodeClass, kNodeFunction);
        EXPECT_EQ(node.line, 0);
        EXPECT_EQ(node.column, 0);
        EXPECT_EQ(node.flags, 0);
        EXPECT_TRUE(node.isBuiltIn);
        EXPECT_TRUE(node.isDefined);
        ASSERT_EQ(node.children.Count(), 1);
        const BlockNode* parameters = node.Parameters();
        EXPECT_EQ(parameters->nodeClass, kNodeBlock);
        EXPECT_EQ(parameters->op, kOpStatementList);
        EXPECT_EQ(parameters->type.baseType, None);
        for (const SyntaxNode* parameter : parameters->children) {
            const VariableNode* variable = NodeAs<VariableNode>(parameter);
            ASSERT_NE(variable, nullptr);
            EXPECT_TRUE(variable->name.IsEmpty());
            EXPECT_FALSE(variable->isStageConstant);
        }
        EXPECT_EQ(std::string(BuildSignatureKey(node.name.c_str(), node).c_str()), node.signature.c_str());
    }
}

TEST(BuiltInLibrary, HoldsTheFixedOverloadsWithUniqueKeys) {
    BuiltInLibrary library;
    ASSERT_EQ(library.functions.Count(), 241);
    EXPECT_EQ(library.intrinsics.Count(), 0);
    ExpectBuiltInShape(library.functions);

    std::set<std::string> keys;
    int constructors = 0;
    for (int i = 0; i < library.functions.Count(); i++) {
        const FunctionNode& node = library.functions[i];
        EXPECT_TRUE(keys.insert(node.signature.c_str()).second) << "repeated key " << node.signature.c_str();
        // Constructors come first, each named after its type's long text.
        if (i < 88) {
            constructors++;
            EXPECT_GE(node.op, kConstructorBool);
            EXPECT_LE(node.op, kConstructorUInt4);
            EXPECT_EQ(std::string(GetShaderTypeName(node.type, false).c_str()), node.name.c_str());
        } else {
            EXPECT_GE(node.op, kBuiltInAbs);
            EXPECT_LE(node.op, kBuiltInUnpackUnorm4ToFloat4);
        }
        // Parameters and results are plain named types.
        for (const SyntaxNode* parameter : node.Parameters()->children) {
            const VariableType& type = NodeAs<VariableNode>(parameter)->type;
            EXPECT_EQ(type.arraySize, 0);
            EXPECT_EQ(type.isBufferElement, 0);
            EXPECT_EQ(type.qualifiers, 0);
            EXPECT_EQ(type.isConstantExpression, 0);
        }
    }
    EXPECT_EQ(constructors, 88);
    EXPECT_EQ(library.functions[0].signature.c_str(), std::string("bool,b"));
    EXPECT_EQ(library.functions[88].signature.c_str(), std::string("abs,f"));
    EXPECT_EQ(library.functions[240].signature.c_str(), std::string("unpackUnorm4ToFloat4,u"));
}

TEST(BuiltInLibrary, KeysIdsAndReturnTypes) {
    BuiltInLibrary library;
    struct Case {
        const char* key;
        int32_t id;
        const char* returnType;
        int parameters;
    };
    const Case cases[] = {
        {"float4,f,f,f,f", kConstructorFloat4, "float4", 4},
        {"float4,f,f2,f", kConstructorFloat4, "float4", 3},
        {"float2x2,fx2", kConstructorFloat2x2, "float2x2", 1},
        {"float2x2,f2,f2", kConstructorFloat2x2, "float2x2", 2},
        {"float4x4,f,f,f,f,f,f,f,f,f,f,f,f,f,f,f,f", kConstructorFloat4x4, "float4x4", 16},
        {"float4x4,fx4", kConstructorFloat4x4, "float4x4", 1},
        {"uint3,u,u2", kConstructorUInt3, "uint3", 2},
        {"int2,i4", kConstructorInt2, "int2", 1},
        {"bool,f", kConstructorBool, "bool", 1},
        {"all,i3", kBuiltInAll, "bool", 1},
        {"any,f4", kBuiltInAny, "bool", 1},
        {"abs,f", kBuiltInAbs, "float", 1},
        {"lerp,f2,f2,f", kBuiltInLerp, "float2", 3},
        {"lerp,f,f,f", kBuiltInLerp, "float", 3},
        {"transpose,fx3", kBuiltInTranspose, "float3x3", 1},
        {"length,f3", kBuiltInLength, "float", 1},
        {"dot,f4,f4", kBuiltInDot, "float", 2},
        {"clamp,f2,f2,f2", kBuiltInClamp, "float2", 3},
        {"cross,f3,f3", kBuiltInCross, "float3", 2},
        {"floatBitsToUint,f", kBuiltInFloatBitsToUint, "uint", 1},
        {"unpackUnorm4ToFloat4,u", kBuiltInUnpackUnorm4ToFloat4, "float4", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const FunctionNode* node = FindKey(library.functions, c.key);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->op, c.id);
        EXPECT_EQ(std::string(GetShaderTypeName(node->type, false).c_str()), c.returnType);
        EXPECT_EQ(node->Parameters()->children.Count(), c.parameters);
    }
    // Matrices have no constructor from a scalar nor from a smaller matrix;
    // there are no integer overloads of the numeric functions.
    for (const char* missing : {"float2x2,f", "float3x3,fx2", "abs,i", "lerp,f3,f3,f2", "all,b"}) {
        EXPECT_EQ(FindKey(library.functions, missing), nullptr) << missing;
    }
}

TEST(BuiltInLibrary, VectorConstructorsComeInCompositionOrder) {
    BuiltInLibrary library;
    struct Case {
        const char* name;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"float2", {"float2,f", "float2,f,f", "float2,f2", "float2,f3", "float2,f4"}},
        {"int3", {"int3,i", "int3,i,i,i", "int3,i,i2", "int3,i2,i", "int3,i3", "int3,i4"}},
        {"uint4",
         {"uint4,u", "uint4,u,u,u,u", "uint4,u,u,u2", "uint4,u,u2,u", "uint4,u,u3", "uint4,u2,u,u", "uint4,u2,u2",
          "uint4,u3,u", "uint4,u4"}},
        {"float3x3", {"float3x3,f,f,f,f,f,f,f,f,f", "float3x3,f3,f3,f3", "float3x3,fx3", "float3x3,fx4"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> keys;
        for (const FunctionNode& node : library.functions) {
            if (std::string(node.name.c_str()) == c.name) keys.push_back(node.signature.c_str());
        }
        EXPECT_EQ(keys, c.keys) << c.name;
    }
}

TEST(BuiltInLibrary, EachStageGetsItsIntrinsics) {
    const std::vector<std::string> sampling = {
        "sampleTextureCompareLodZero,t2,f2,f", "sampleTextureCompareLodZeroOffset,t2,f2,f,i2",
        "sampleTextureGrad,t2,f2,f2,f2",       "sampleTextureGrad,t3,f3,f3,f3",
        "sampleTextureGrad,tc,f3,f3,f3",       "sampleTextureLod,t2,f2,f",
        "sampleTextureLod,t3,f3,f",            "sampleTextureLod,tc,f3,f",
        "sampleTextureLodOffset,t2,f2,f,i2",   "sampleTextureLodOffset,t3,f3,f,i3",
    };
    auto join = [](std::vector<std::string> first, const std::vector<std::string>& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    const std::string trace = "trace,u,u,u,u,f3,f,f3,f,u";
    struct Case {
        int32_t stage;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {kStageVertex, {}},
        {kStagePixel, join({"sampleTexture,t2,f2", "sampleTexture,t3,f3", "sampleTexture,tc,f3"}, sampling)},
        {kStageClosestHit, join(sampling, {"objectSpaceToWorld,f4", "loadIndices,b_u3,u", trace})},
        {kStageRayGeneration, join(sampling, {"loadIndices,b_u3,u", trace, "storeImage,im2,u2,f4"})},
        {kStageMiss, sampling},
        {7, {}},
        {-1, {}},
    };
    BuiltInLibrary library;
    std::set<std::string> all;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        ClearFunctionList(&library.intrinsics);
        library.AddStageIntrinsics(c.stage);
        EXPECT_EQ(Keys(library.intrinsics), c.keys);
        ExpectBuiltInShape(library.intrinsics);
        for (const std::string& key : c.keys) all.insert(key);
    }
    // The 17 possible intrinsic keys differ from each other and from the fixed ones.
    EXPECT_EQ(all.size(), 17u);
    for (const std::string& key : all) EXPECT_EQ(FindKey(library.functions, key.c_str()), nullptr) << key;
}

TEST(BuiltInLibrary, IntrinsicParameterTypes) {
    BuiltInLibrary library;
    library.AddStageIntrinsics(kStageRayGeneration);
    const FunctionNode* load = FindKey(library.intrinsics, "loadIndices,b_u3,u");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->op, kBuiltInLoadIndices);
    const VariableType& buffer = NodeAs<VariableNode>(load->Parameters()->children[0])->type;
    EXPECT_EQ(buffer.isBufferElement, 1);
    EXPECT_EQ(buffer.isIndexBuffer, 0);
    EXPECT_EQ(std::string(GetShaderTypeName(load->type, false).c_str()), "uint3");

    const FunctionNode* lod = FindKey(library.intrinsics, "sampleTextureLod,t2,f2,f");
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ(lod->op, kBuiltInSampleTextureLod);
    EXPECT_EQ(NodeAs<VariableNode>(lod->Parameters()->children[0])->type.qualifiers, kQualifierConst);

    const FunctionNode* store = FindKey(library.intrinsics, "storeImage,im2,u2,f4");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->type.baseType, Void);
    EXPECT_EQ(NodeAs<VariableNode>(store->Parameters()->children[0])->type.qualifiers, kQualifierConst);
}

}  // namespace
}  // namespace ShaderTool
