// Tests of shader target, compile level and stage names, the feature levels,
// and the target list reader of Shader XML files.
#include "engine/shader_compiler/shader_targets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ShaderTool;

struct NameCase {
    const char* name;
    uint32_t mask;
};

TEST(ShaderTargetsTest, TargetNames) {
    const NameCase cases[] = {
        {"ESSL20", 1}, {"ESSL30", 2}, {"GLSL21", 4},   {"GLSL31", 8},  {"HLSL9", 16},
        {"HLSL11", 32}, {"HLSL12", 64}, {"PSSL", 128}, {"SPIRV", 256}, {"ESSL", 3},
        {"GLSL", 12},  {"HLSL", 112},  {"ALL", 511},   {"essl20", 0},  {"Essl", 0},
        {"", 0},       {"NONE", 0},    {" ESSL20", 0}, {"ESSL20 ", 0}, {"~ESSL20", 0},
        {"ESSL20,", 0}, {"HLSL11_DEFAULT", 0},
    };
    for (const NameCase& c : cases) EXPECT_EQ(c.mask, ParseShaderTarget(c.name)) << c.name;
    EXPECT_EQ(0u, ParseShaderTarget(nullptr));
}

TEST(ShaderTargetsTest, SingleTargetsNameTheirBitsInOrder) {
    const char* names[] = {"ESSL20", "ESSL30", "GLSL21", "GLSL31", "HLSL9", "HLSL11", "HLSL12", "PSSL", "SPIRV"};
    for (int index = 0; index < kShaderTargetCount; index++) {
        uint32_t bit = 1u << index;
        EXPECT_STREQ(names[index], GetShaderTargetName(bit));
        EXPECT_EQ(index, GetShaderTargetIndex(bit));
        EXPECT_EQ(bit, ParseShaderTarget(GetShaderTargetName(bit)));
    }
    const uint32_t notSingle[] = {0, 3, 12, 112, 511, 512, 0x80000000u};
    for (uint32_t mask : notSingle) {
        EXPECT_EQ(nullptr, GetShaderTargetName(mask)) << mask;
        EXPECT_EQ(-1, GetShaderTargetIndex(mask)) << mask;
    }
}

TEST(ShaderTargetsTest, CompileLevelNames) {
    const NameCase cases[] = {
        {"HLSL11_DEFAULT", 1}, {"HLSL11_LOW", 2}, {"HLSL12_DEFAULT", 4}, {"HLSL12_XBOX_ONE", 8},
        {"HLSL12_XBOX_SX", 16}, {"PSSL_GNM", 32}, {"PSSL_AGC", 64},       {"ALL", 127},
        {"NONE", 0},           {"HLSL11", 0},     {"hlsl11_low", 0},      {"", 0},
    };
    for (const NameCase& c : cases) EXPECT_EQ(c.mask, ParseCompileLevel(c.name)) << c.name;
    EXPECT_EQ(0u, ParseCompileLevel(nullptr));
    for (int index = 0; index < kCompileLevelCount; index++) {
        uint32_t bit = 1u << index;
        EXPECT_EQ(bit, ParseCompileLevel(GetCompileLevelName(bit)));
    }
    EXPECT_EQ(nullptr, GetCompileLevelName(0));
    EXPECT_EQ(nullptr, GetCompileLevelName(127));
    EXPECT_EQ(nullptr, GetCompileLevelName(128));
}

TEST(ShaderTargetsTest, TargetLists) {
    std::string sixteen(16, 'A');
    std::string fifteenUnknown(15, 'A');
    std::string sixteenAfterComma = "ESSL20," + sixteen;
    const NameCase cases[] = {
        {"", 511},
        {"ESSL", 3},
        {"ESSL20,ESSL30", 3},
        {"HLSL,PSSL", 240},
        {"GLSL31", 8},
        {"ESSL20,GLSL21,SPIRV", 261},
        {"ALL,ESSL20", 511},
        {"~HLSL", 399},
        {"~ESSL20", 510},
        {"~SPIRV", 255},
        {"~ALL", 0},
        {"~", 0},
        {"~essl20", 0},
        {"~~ESSL20", 0},
        {"ESSL20,", 0},
        {",ESSL20", 0},
        {",", 0},
        {"ESSL20,,GLSL21", 0},
        {"ESSL20, GLSL21", 0},
        {"essl20", 0},
        {"ESSL20,~HLSL", 0},
        {"~HLSL,ESSL20", 0},
        {"UNKNOWN", 0},
        {sixteen.c_str(), 0},
        {fifteenUnknown.c_str(), 0},
        {sixteenAfterComma.c_str(), 0},
    };
    for (const NameCase& c : cases) EXPECT_EQ(c.mask, ParseTargetList(c.name)) << "'" << c.name << "'";
    EXPECT_EQ(511u, ParseTargetList(nullptr));
}

TEST(ShaderTargetsTest, OverlongItemsAreRefusedWithoutOverrun) {
    // A valid name padded past the copy buffer must be refused, not truncated into a match.
    std::string padded = "ESSL20" + std::string(4096, ' ');
    EXPECT_EQ(0u, ParseTargetList(padded.c_str()));
    EXPECT_EQ(0u, ParseTargetList(("GLSL21," + padded).c_str()));
}

TEST(ShaderTargetsTest, FeatureLevels) {
    const struct {
        int32_t level;
        uint32_t mask;
    } cases[] = {{1, 511}, {2, 506}, {3, 320}, {0, 0}, {4, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(c.mask, GetFeatureLevelTargets(c.level)) << c.level;
}

TEST(ShaderTargetsTest, StageNames) {
    const char* names[] = {"vertex", "pixel", "rchit", "rgen", "rmiss"};
    for (int32_t stage = 0; stage < kShaderStageCount; stage++) {
        EXPECT_STREQ(names[stage], GetShaderStageName(stage));
        EXPECT_EQ(stage, ParseShaderStage(names[stage]));
        EXPECT_EQ(stage >= 2, IsRayTracingStage(stage)) << stage;
    }
    EXPECT_EQ(nullptr, GetShaderStageName(-1));
    EXPECT_EQ(nullptr, GetShaderStageName(5));
    const char* unknown[] = {"Vertex", "fragment", "", "rchit ", "compute"};
    for (const char* name : unknown) EXPECT_EQ(-1, ParseShaderStage(name)) << name;
    EXPECT_EQ(-1, ParseShaderStage(nullptr));
    EXPECT_FALSE(IsRayTracingStage(-1));
    EXPECT_FALSE(IsRayTracingStage(5));
}

}  // namespace
