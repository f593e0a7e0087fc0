// Tests of the per-target feature table the translation driver consults.
#include "engine/shader_compiler/target_capabilities.h"

#include <gtest/gtest.h>

#include "engine/shader_compiler/shader_targets.h"

namespace {

using namespace ShaderTool;

TEST(TargetCapabilitiesTest, FeaturesByTargetName) {
    const struct {
        const char* target;
        uint8_t buffers, multiplePixelOutputs, rayTracing, textures3D, textureArrays;
    } cases[] = {
        {"ESSL20", 0, 0, 0, 0, 0}, {"ESSL30", 0, 1, 0, 1, 0}, {"GLSL21", 0, 0, 0, 1, 0},
        {"GLSL31", 0, 1, 0, 1, 0}, {"HLSL9", 0, 1, 0, 1, 0},  {"HLSL11", 0, 1, 0, 1, 0},
        {"HLSL12", 1, 1, 1, 1, 1}, {"PSSL", 0, 1, 0, 1, 0},   {"SPIRV", 1, 1, 1, 1, 1},
    };
    Array<TargetCapabilities>* table = CreateTargetCapabilities();
    ASSERT_NE(nullptr, table);
    ASSERT_EQ(kShaderTargetCount, table->Count());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        int32_t index = GetShaderTargetIndex(ParseShaderTarget(c.target));
        ASSERT_GE(index, 0);
        const TargetCapabilities& caps = (*table)[index];
        EXPECT_EQ(c.buffers, caps.buffers);
        EXPECT_EQ(c.multiplePixelOutputs, caps.multiplePixelOutputs);
        EXPECT_EQ(c.rayTracing, caps.rayTracing);
        EXPECT_EQ(c.textures3D, caps.textures3D);
        EXPECT_EQ(c.textureArrays, caps.textureArrays);
    }
    delete table;
}

TEST(TargetCapabilitiesTest, EachCallMakesAnIndependentTable) {
    Array<TargetCapabilities>* first = CreateTargetCapabilities();
    Array<TargetCapabilities>* second = CreateTargetCapabilities();
    ASSERT_NE(first, second);
    (*first)[6].rayTracing = 0;
    EXPECT_EQ(1, (*second)[6].rayTracing);
    delete first;
    delete second;
}

}  // namespace
