// The built-in functions that only some shader stages have: texture sampling,
// the ray-tracing operations and image stores, registered per source.
#include "engine/shader_compiler/built_in_library.h"
#include "engine/shader_compiler/shader_targets.h"

namespace ShaderTool {

namespace {

VariableType Named(const char* name) {
    VariableType type;
    TypeFromName(name, &type);
    return type;
}

}  // namespace

// The explicit-sampling set: the same ten overloads, in this order, in every
// stage that has it.
void BuiltInLibrary::AddSamplingIntrinsics() {
    const VariableType texture2D = Named("Texture2D");
    const VariableType texture3D = Named("Texture3D");
    const VariableType textureCube = Named("TextureCube");
    const VariableType float2 = Named("float2");
    const VariableType float3 = Named("float3");
    const VariableType float4 = Named("float4");
    const VariableType floatType = Named("float");
    const VariableType int2 = Named("int2");
    const VariableType int3 = Named("int3");
    auto add = [this](const char* name, int32_t id, const VariableType& returnType,
                      std::initializer_list<BuiltInParameter> parameters) {
        AddBuiltInOverload(name, returnType, NewFunction(name, id, &intrinsics), parameters);
    };
    add("sampleTextureCompareLodZero", kBuiltInSampleTextureCompareLodZero, floatType, {texture2D, float2, Float});
    add("sampleTextureCompareLodZeroOffset", kBuiltInSampleTextureCompareLodZeroOffset, floatType,
        {texture2D, float2, Float, int2});
    add("sampleTextureGrad", kBuiltInSampleTextureGrad, float4, {texture2D, float2, float2, float2});
    add("sampleTextureGrad", kBuiltInSampleTextureGrad, float4, {texture3D, float3, float3, float3});
    add("sampleTextureGrad", kBuiltInSampleTextureGrad, float4, {textureCube, float3, float3, float3});
    add("sampleTextureLod", kBuiltInSampleTextureLod, float4, {texture2D, float2, Float});
    add("sampleTextureLod", kBuiltInSampleTextureLod, float4, {texture3D, float3, Float});
    add("sampleTextureLod", kBuiltInSampleTextureLod, float4, {textureCube, float3, Float});
    add("sampleTextureLodOffset", kBuiltInSampleTextureLodOffset, float4, {texture2D, float2, Float, int2});
    add("sampleTextureLodOffset", kBuiltInSampleTextureLodOffset, float4, {texture3D, float3, Float, int3});
}

void BuiltInLibrary::AddStageIntrinsics(int32_t stage) {
    auto add = [this](const char* name, int32_t id, const VariableType& returnType,
                      std::initializer_list<BuiltInParameter> parameters) {
        AddBuiltInOverload(name, returnType, NewFunction(name, id, &intrinsics), parameters);
    };
    const VariableType float3 = Named("float3");
    const VariableType float4 = Named("float4");
    const VariableType voidType = Named("void");
    auto addObjectSpaceToWorld = [&] { add("objectSpaceToWorld", kBuiltInObjectSpaceToWorld, float3, {float4}); };
    auto addLoadIndices = [&] {
        const VariableType uint3 = Named("uint3");
        VariableType indexBuffer = uint3;
        indexBuffer.isBufferElement = 1;
        add("loadIndices", kBuiltInLoadIndices, uint3, {indexBuffer, UInt});
    };
    auto addTrace = [&] {
        add("trace", kBuiltInTrace, voidType, {UInt, UInt, UInt, UInt, float3, Float, float3, Float, UInt});
    };
    auto addStoreImage = [&] {
        add("storeImage", kBuiltInStoreImage, voidType, {Named("Image2D"), Named("uint2"), float4});
    };

    switch (stage) {
        case kStagePixel:
            add("sampleTexture", kBuiltInSampleTexture, float4, {Named("Texture2D"), Named("float2")});
            add("sampleTexture", kBuiltInSampleTexture, float4, {Named("Texture3D"), float3});
            add("sampleTexture", kBuiltInSampleTexture, float4, {Named("TextureCube"), float3});
            AddSamplingIntrinsics();
            break;
        case kStageClosestHit:
            AddSamplingIntrinsics();
            addObjectSpaceToWorld();
            addLoadIndices();
            addTrace();
            break;
        case kStageRayGeneration:
            AddSamplingIntrinsics();
            addLoadIndices();
            addTrace();
            addStoreImage();
            break;
        case kStageMiss:
            AddSamplingIntrinsics();
            break;
        default:
            // The vertex stage has no texture access; unknown codes add nothing.
            break;
    }
}

}  // namespace ShaderTool
