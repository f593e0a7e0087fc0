// Tests of the shader description (name tables, deep copies, clearing), the
// per-stage code record's copy rules and the renderer's constant tables.
#include "engine/shader_compiler/shader_description.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace ShaderTool;

// ---- Name tables ----

TEST(ShaderDescriptionNamesTest, ConstantSemantics) {
    const struct {
        const char* name;
        int32_t value;
    } cases[] = {
        {"WORLD_TRANSFORM", 2}, {"WORLD_VIEW_TRANSFORM", 3}, {"WORLD_VIEW_PROJECTION_TRANSFORM", 4},
        {"VIEW_TRANSFORM", 5},  {"VIEW_PROJECTION_TRANSFORM", 6}, {"NONE", 0}, {"", 0},
        {"world_transform", 0}, {"WORLD", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value, ParseConstantSemantic(c.name)) << c.name;
        if (c.value >= 2) {
            EXPECT_STREQ(c.name, GetConstantSemanticName(c.value));
        }
    }
    EXPECT_EQ(kConstantSemanticNone, ParseConstantSemantic(nullptr));
    EXPECT_EQ(nullptr, GetConstantSemanticName(0));
    EXPECT_EQ(nullptr, GetConstantSemanticName(1));
    EXPECT_EQ(nullptr, GetConstantSemanticName(7));
}

TEST(ShaderDescriptionNamesTest, VertexSemanticsAndTheirTypes) {
    const struct {
        const char* name;
        uint32_t bit;
        const char* typeName;
    } cases[] = {
        {"POSITION", 1, "float4"},        {"COLOR", 2, "float4"},          {"TEXTURE_COORDINATE_0", 4, "float2"},
        {"NORMAL", 8, "float3"},          {"TEXTURE_COORDINATE_1", 16, "float2"}, {"TANGENT", 32, "float3"},
        {"BITANGENT", 64, "float3"},      {"4_BONE_INDICES", 128, "int4"}, {"4_BONE_WEIGHTS", 256, "float4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bit, ParseVertexSemantic(c.name));
        EXPECT_STREQ(c.name, GetVertexSemanticName(c.bit));
        VariableType type;
        ASSERT_TRUE(GetVertexInputType(c.bit, &type));
        EXPECT_STREQ(c.typeName, GetShaderTypeName(type, false).c_str());
        EXPECT_EQ(kQualifierConst, type.qualifiers);
        EXPECT_EQ(0, type.arraySize);
    }
    const char* unknown[] = {"", "position", "TEXTURE_COORDINATE", "BONE_INDICES", "4_BONE_WEIGHTS "};
    for (const char* name : unknown) EXPECT_EQ(0u, ParseVertexSemantic(name)) << name;
    EXPECT_EQ(0u, ParseVertexSemantic(nullptr));
    VariableType type;
    EXPECT_FALSE(GetVertexInputType(0, &type));
    EXPECT_FALSE(GetVertexInputType(3, &type));
    EXPECT_FALSE(GetVertexInputType(512, &type));
    EXPECT_EQ(nullptr, GetVertexSemanticName(3));
}

TEST(ShaderDescriptionNamesTest, VaryingSemantics) {
    const struct {
        const char* name;
        int32_t value;
    } cases[] = {{"COLOR", 0}, {"POSITION", 1}, {"TEXTURE_COORDINATE", 2}, {"color", 2}, {"", 2}, {"NORMAL", 2}};
    for (const auto& c : cases) EXPECT_EQ(c.value, ParseVaryingSemantic(c.name)) << c.name;
    EXPECT_EQ(kVaryingTextureCoordinate, ParseVaryingSemantic(nullptr));
    EXPECT_STREQ("COLOR", GetVaryingSemanticName(0));
    EXPECT_STREQ("POSITION", GetVaryingSemanticName(1));
    EXPECT_STREQ("TEXTURE_COORDINATE", GetVaryingSemanticName(2));
    EXPECT_EQ(nullptr, GetVaryingSemanticName(3));
    EXPECT_EQ(nullptr, GetVaryingSemanticName(-1));
}

TEST(ShaderDescriptionNamesTest, AddressAndFilterModes) {
    const struct {
        const char* name;
        int32_t address;
        int32_t filter;
    } cases[] = {
        {"CLAMP", 1, -1}, {"WRAP", 2, -1},  {"MIRROR", 3, -1}, {"POINT", -1, 1}, {"LINEAR", -1, 2},
        {"ANISOTROPIC", -1, 3}, {"", -1, -1}, {"clamp", -1, -1}, {"BORDER", -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.address, ParseAddressMode(c.name)) << c.name;
        EXPECT_EQ(c.filter, ParseFilterMode(c.name)) << c.name;
        if (c.address > 0) {
            EXPECT_STREQ(c.name, GetAddressModeName(c.address));
        }
        if (c.filter > 0) {
            EXPECT_STREQ(c.name, GetFilterModeName(c.filter));
        }
    }
    EXPECT_EQ(kAddressNotGiven, ParseAddressMode(nullptr));
    EXPECT_EQ(kFilterNotGiven, ParseFilterMode(nullptr));
    EXPECT_EQ(nullptr, GetAddressModeName(0));
    EXPECT_EQ(nullptr, GetAddressModeName(4));
    EXPECT_EQ(nullptr, GetFilterModeName(0));
    EXPECT_EQ(nullptr, GetFilterModeName(-1));
}

VariableType ConstantType(const char* name, int32_t count) {
    VariableType type;
    EXPECT_TRUE(TypeFromName(name, &type)) << name;
    type.qualifiers = kQualifierConst;
    type.arraySize = count > 1 ? count : 0;
    return type;
}

TEST(ShaderDescriptionNamesTest, ConstantSizes) {
    const struct {
        const char* type;
        int32_t count;
        int32_t size;
    } cases[] = {
        {"float4", 1, 16},     {"int4", 1, 16},        {"float4", 4, 64},       {"float3x3", 3, 192},
        {"float2x2", 1, 64},   {"float4x4", 2, 128},   {"float4x4", 511, 32704}, {"float4", 511, 8176},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.size, GetConstantSize(ConstantType(c.type, c.count))) << c.type << " x" << c.count;
    }
    // Sizes that cannot be held stay large instead of wrapping.
    EXPECT_EQ(INT32_MAX, GetConstantSize(ConstantType("float4x4", INT32_MAX / 2)));
    EXPECT_GE(kMaxConstantArraySize * 64, 32704);
    EXPECT_LE(kMaxConstantArraySize * 64, INT16_MAX);
}

// ---- ShaderDescription ----

ConstantVariable MakeConstant(const char* name, const char* type, int32_t count, int32_t semantic = 1) {
    ConstantVariable constant;
    constant.name = name;
    constant.type = ConstantType(type, count);
    constant.size = GetConstantSize(constant.type);
    constant.semantic = semantic;
    return constant;
}

void ExpectEmpty(const ShaderDescription& d) {
    EXPECT_EQ(0, d.buffers.Count());
    EXPECT_EQ(0, d.constants.variables.Count());
    EXPECT_EQ(0, d.definitions.Count());
    EXPECT_EQ(0, d.images.Count());
    EXPECT_EQ(0, d.pixelConstants.variables.Count());
    EXPECT_EQ(0, d.pixelOutputs.Count());
    EXPECT_EQ(0, d.pixelTextures.Count());
    EXPECT_EQ(0, d.rayPayloads.Count());
    EXPECT_EQ(0, d.sources.Count());
    EXPECT_TRUE(d.tags.IsEmpty());
    EXPECT_EQ(0, d.vertexConstants.variables.Count());
    EXPECT_EQ(0, d.vertexInputs.Count());
    EXPECT_EQ(0, d.vertexOutputs.Count());
    EXPECT_EQ(-1, d.constants.pushConstantOffset);
    EXPECT_EQ(-1, d.pixelConstants.pushConstantOffset);
    EXPECT_EQ(-1, d.vertexConstants.pushConstantOffset);
    EXPECT_EQ(-1, d.rayTracingGroup);
    EXPECT_EQ(0u, d.stages);
    EXPECT_EQ(0u, d.targets);
    EXPECT_EQ(0u, d.modificationTime);
    EXPECT_EQ(0u, d.version);
}

// A description with an entry in every list, texts longer than the inline buffer.
void Fill(ShaderDescription* d, int entries, const char* prefix) {
    for (int i = 0; i < entries; i++) {
        std::string name = std::string(prefix) + "_long_variable_name_" + std::to_string(i);
        BufferVariable buffer;
        buffer.name = name.c_str();
        buffer.slot = i;
        d->buffers.Add(buffer);
        d->constants.variables.Add(MakeConstant(name.c_str(), "float4", 1));
        Definition definition;
        definition.name = name.c_str();
        definition.value = "1.0f";
        definition.kind = kDefinitionFloatLiteral;
        d->definitions.Add(definition);
        ImageVariable image;
        image.name = name.c_str();
        d->images.Add(image);
        d->pixelConstants.variables.Add(MakeConstant(name.c_str(), "int4", 2));
        d->pixelOutputs.Add(String(name.c_str()));
        TextureVariable texture;
        texture.name = name.c_str();
        texture.slot = i;
        d->pixelTextures.Add(texture);
        RayPayloadVariable payload;
        payload.name = name.c_str();
        d->rayPayloads.Add(payload);
        ShaderSource source;
        source.file = (name + ".shader").c_str();
        source.code = "void main() { output.color = float4(1.0f, 1.0f, 1.0f, 1.0f); }";
        source.line = 10 + i;
        source.targets = kTargetsAll;
        source.stage = kStagePixel;
        d->sources.Add(source);
        d->vertexConstants.variables.Add(MakeConstant(name.c_str(), "float4x4", 1, 4));
        VertexInputVariable input;
        input.name = name.c_str();
        d->vertexInputs.Add(input);
        VertexOutputVariable output;
        output.name = name.c_str();
        d->vertexOutputs.Add(output);
    }
    d->tags = "DISTANCE_FIELD, LIT; SKINNED words that do not fit inline";
    d->constants.pushConstantOffset = 32;
    d->rayTracingGroup = 2;
    d->stages = 3;
    d->targets = 506;
    d->modificationTime = 1234;
    d->version = 0x20004;
}

TEST(ShaderDescriptionTest, NewDescriptionIsEmpty) {
    ShaderDescription d;
    ExpectEmpty(d);
}

TEST(ShaderDescriptionTest, ClearEmptiesEverythingAndGivesBackOnlyConstantStorage) {
    ShaderDescription d;
    Fill(&d, 3, "a");
    d.Clear();
    ExpectEmpty(d);
    EXPECT_GT(d.buffers.Capacity(), 0);
    EXPECT_GT(d.sources.Capacity(), 0);
    EXPECT_GT(d.pixelOutputs.Capacity(), 0);
    EXPECT_EQ(0, d.constants.variables.Capacity());
    EXPECT_EQ(0, d.pixelConstants.variables.Capacity());
    EXPECT_EQ(0, d.vertexConstants.variables.Capacity());
    // Usable again after clearing.
    Fill(&d, 1, "b");
    EXPECT_EQ(1, d.vertexConstants.variables.Count());
    EXPECT_STREQ("b_long_variable_name_0", d.vertexConstants.variables[0].name.c_str());
}

TEST(ShaderDescriptionTest, CopiesAreDeepAndIndependent) {
    ShaderDescription original;
    Fill(&original, 2, "orig");
    ShaderDescription copy(original);
    ShaderDescription assigned;
    assigned = original;

    for (ShaderDescription* d : {&copy, &assigned}) {
        EXPECT_EQ(2, d->sources.Count());
        EXPECT_STREQ(original.sources[1].code.c_str(), d->sources[1].code.c_str());
        EXPECT_NE(original.sources[1].code.c_str(), d->sources[1].code.c_str());
        EXPECT_EQ(11, d->sources[1].line);
        EXPECT_STREQ(original.tags.c_str(), d->tags.c_str());
        EXPECT_NE(original.tags.c_str(), d->tags.c_str());
        EXPECT_EQ(original.vertexConstants.variables[0].size, d->vertexConstants.variables[0].size);
        EXPECT_EQ(32, d->constants.pushConstantOffset);
        EXPECT_EQ(2, d->rayTracingGroup);
        EXPECT_EQ(506u, d->targets);
        EXPECT_EQ(0x20004u, d->version);
        EXPECT_EQ(1234u, d->modificationTime);
        EXPECT_EQ(3u, d->stages);
        // Changing the copy leaves the original alone.
        d->definitions[0].value = "a different value that is long enough";
        d->pixelOutputs.Add(String("extra"));
        d->Clear();
    }
    EXPECT_STREQ("1.0f", original.definitions[0].value.c_str());
    EXPECT_EQ(2, original.pixelOutputs.Count());
    EXPECT_STREQ("orig_long_variable_name_1", original.pixelTextures[1].name.c_str());
}

TEST(ShaderDescriptionTest, AssigningShortListsOverLongOnesShowsOnlyTheSource) {
    ShaderDescription longer;
    Fill(&longer, 40, "long");
    ShaderDescription shorter;
    Fill(&shorter, 2, "short");
    int capacity = longer.sources.Capacity();
    longer = shorter;
    EXPECT_EQ(capacity, longer.sources.Capacity());  // storage reused
    EXPECT_EQ(2, longer.sources.Count());
    EXPECT_EQ(2, longer.buffers.Count());
    EXPECT_EQ(2, longer.vertexConstants.variables.Count());
    EXPECT_EQ(2, longer.pixelOutputs.Count());
    EXPECT_STREQ("short_long_variable_name_1", longer.vertexOutputs[1].name.c_str());
    // And back: the longer lists grow again.
    ShaderDescription again;
    Fill(&again, 40, "again");
    shorter = again;
    EXPECT_EQ(40, shorter.definitions.Count());
    EXPECT_STREQ("again_long_variable_name_39", shorter.definitions[39].name.c_str());
}

TEST(ShaderDescriptionTest, SelfAssignmentKeepsEverything) {
    ShaderDescription d;
    Fill(&d, 3, "self");
    ShaderDescription& same = d;
    d = same;
    EXPECT_EQ(3, d.sources.Count());
    EXPECT_STREQ("self_long_variable_name_2", d.buffers[2].name.c_str());
    EXPECT_STREQ("self_long_variable_name_2.shader", d.sources[2].file.c_str());
}

// ---- ShaderCode ----

dr_buffer_t OwnedBuffer(const char* text) {
    dr_buffer_t buffer;
    memset(&buffer, 0, sizeof(buffer));
    int32_t length = static_cast<int32_t>(strlen(text)) + 1;
    buffer.data = static_cast<uint8_t*>(malloc(static_cast<size_t>(length) + 32));
    memcpy(buffer.data, text, static_cast<size_t>(length));
    buffer.length = length;
    buffer.capacity = length + 32;
    buffer.read_position = 3;
    return buffer;
}

TEST(ShaderCodeTest, CopyRulesPerBuffer) {
    static uint8_t fixedBytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ShaderCode code;
    code.stageCode[kStageVertex] = OwnedBuffer("vertex code");
    code.stageCode[kStagePixel].data = fixedBytes;
    code.stageCode[kStagePixel].length = 6;
    code.stageCode[kStagePixel].capacity = 8;
    code.stageCode[kStagePixel].read_position = 2;
    code.stageCode[kStagePixel].fixed_storage = 1;
    code.stageCode[kStageMiss] = OwnedBuffer("");
    code.stageCode[kStageMiss].length = 0;  // storage but no content
    code.stageMask = 0x13;

    ShaderCode copy(code);
    EXPECT_EQ(0x13u, copy.stageMask);
    const dr_buffer_t& vertex = copy.stageCode[kStageVertex];
    EXPECT_NE(code.stageCode[kStageVertex].data, vertex.data);
    EXPECT_EQ(12, vertex.length);
    EXPECT_EQ(12, vertex.capacity);
    EXPECT_EQ(3, vertex.read_position);
    EXPECT_EQ(0, vertex.fixed_storage);
    EXPECT_STREQ("vertex code", reinterpret_cast<const char*>(vertex.data));

    const dr_buffer_t& pixel = copy.stageCode[kStagePixel];
    EXPECT_EQ(fixedBytes, pixel.data);
    EXPECT_EQ(6, pixel.length);
    EXPECT_EQ(2, pixel.read_position);
    EXPECT_EQ(1, pixel.fixed_storage);

    for (int stage : {kStageClosestHit, kStageRayGeneration, kStageMiss}) {
        EXPECT_EQ(nullptr, copy.stageCode[stage].data) << stage;
        EXPECT_EQ(0, copy.stageCode[stage].length) << stage;
        EXPECT_EQ(0, copy.stageCode[stage].capacity) << stage;
    }
}

TEST(ShaderCodeTest, AssignmentReleasesOwnedStorageAndLeavesFixedAlone) {
    static uint8_t fixedBytes[4] = {9, 9, 9, 9};
    ShaderCode source;
    source.stageCode[kStagePixel] = OwnedBuffer("pixel code");
    source.stageMask = 2;

    ShaderCode target;
    target.stageCode[kStageVertex] = OwnedBuffer("old vertex code that must be freed");
    target.stageCode[kStageRayGeneration].data = fixedBytes;  // not owned: freeing it would fault
    target.stageCode[kStageRayGeneration].length = 4;
    target.stageCode[kStageRayGeneration].fixed_storage = 1;
    target.stageMask = 9;

    target = source;
    EXPECT_EQ(2u, target.stageMask);
    EXPECT_EQ(nullptr, target.stageCode[kStageVertex].data);
    EXPECT_EQ(nullptr, target.stageCode[kStageRayGeneration].data);
    EXPECT_STREQ("pixel code", reinterpret_cast<const char*>(target.stageCode[kStagePixel].data));
    EXPECT_NE(source.stageCode[kStagePixel].data, target.stageCode[kStagePixel].data);

    ShaderTool::ShaderCode& same = target;
    target = same;  // self-assignment keeps the code
    EXPECT_STREQ("pixel code", reinterpret_cast<const char*>(target.stageCode[kStagePixel].data));
    EXPECT_EQ(9, fixedBytes[0]);
}

// ---- ShaderConstantTable ----

TEST(ShaderConstantTableTest, BuildLaysOutConstantsInOrder) {
    Array<ConstantVariable> list;
    list.Add(MakeConstant("tint", "float4", 1));
    list.Add(MakeConstant("bones", "float4x4", 2, kConstantSemanticWorldTransform));
    ShaderConstantTable table;
    ASSERT_TRUE(table.Build(list));
    EXPECT_EQ(144, table.totalSize);
    ASSERT_EQ(2, table.count);
    EXPECT_EQ(table.storage, table.entries[0].data);
    EXPECT_EQ(table.storage + 16, table.entries[1].data);
    EXPECT_EQ(1, table.entries[0].elementCount);
    EXPECT_EQ(2, table.entries[1].elementCount);
    EXPECT_EQ(kConstantKindFloat4, table.entries[0].kind);
    EXPECT_EQ(kConstantKindFloat4x4, table.entries[1].kind);
    EXPECT_EQ(16, table.entries[0].size);
    EXPECT_EQ(128, table.entries[1].size);
    EXPECT_EQ(kConstantSemanticNone, table.entries[0].semantic);
    EXPECT_EQ(kConstantSemanticWorldTransform, table.entries[1].semantic);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(1, table.entries[i].dirty);
        EXPECT_EQ(nullptr, table.entries[i].rendererData);
    }
    EXPECT_STREQ("tint", table.entries[0].name);
    EXPECT_STREQ("bones", table.entries[1].name);
    EXPECT_NE(list[0].name.c_str(), table.entries[0].name);
    for (int i = 0; i < table.totalSize; i++) ASSERT_EQ(0, table.storage[i]) << i;
}

TEST(ShaderConstantTableTest, KindsByType) {
    const struct {
        const char* type;
        int32_t kind;
    } cases[] = {
        {"float4", kConstantKindFloat4}, {"int4", kConstantKindInt4}, {"float4x4", kConstantKindFloat4x4},
        {"float3x3", kConstantKindOther}, {"float2x2", kConstantKindOther}, {"float3", kConstantKindOther},
        {"uint4", kConstantKindOther}, {"float", kConstantKindOther},
    };
    for (const auto& c : cases) {
        Array<ConstantVariable> list;
        list.Add(MakeConstant("c", c.type, 1));
        ShaderConstantTable table;
        ASSERT_TRUE(table.Build(list));
        EXPECT_EQ(c.kind, table.entries[0].kind) << c.type;
    }
}

TEST(ShaderConstantTableTest, EmptyListAndNamelessConstants) {
    ShaderConstantTable table;
    Array<ConstantVariable> empty;
    EXPECT_TRUE(table.Build(empty));
    EXPECT_EQ(nullptr, table.storage);
    EXPECT_EQ(nullptr, table.entries);
    EXPECT_EQ(0, table.count);
    EXPECT_EQ(0, table.totalSize);

    Array<ConstantVariable> list;
    list.Add(MakeConstant("", "float4", 3));
    ASSERT_TRUE(table.Build(list));
    ASSERT_NE(nullptr, table.entries[0].name);
    EXPECT_STREQ("", table.entries[0].name);
    EXPECT_EQ(3, table.entries[0].elementCount);

    // An empty list leaves a built table as it was.
    EXPECT_TRUE(table.Build(empty));
    EXPECT_EQ(1, table.count);
    EXPECT_EQ(48, table.totalSize);
}

TEST(ShaderConstantTableTest, RebuildReplacesTheOldLayout) {
    Array<ConstantVariable> first;
    first.Add(MakeConstant("a", "float4x4", 4));
    Array<ConstantVariable> second;
    second.Add(MakeConstant("b", "float4", 1));
    second.Add(MakeConstant("c", "int4", 1));
    ShaderConstantTable table;
    ASSERT_TRUE(table.Build(first));
    ASSERT_TRUE(table.Build(second));
    EXPECT_EQ(2, table.count);
    EXPECT_EQ(32, table.totalSize);
    EXPECT_EQ(table.storage + 16, table.entries[1].data);
    EXPECT_STREQ("c", table.entries[1].name);
}

TEST(ShaderConstantTableTest, SizesThatDoNotFitSixteenBitsAreRefused) {
    const struct {
        const char* what;
        const char* type;
        int32_t count;
        bool fits;
    } cases[] = {
        {"511 matrices", "float4x4", 511, true},
        {"512 matrices", "float4x4", 512, false},
        {"2047 vectors", "float4", 2047, true},
        {"2048 vectors", "float4", 2048, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Array<ConstantVariable> list;
        list.Add(MakeConstant("first", "float4", 1));
        list.Add(MakeConstant("big", c.type, c.count));
        ShaderConstantTable table;
        Array<ConstantVariable> previous;
        previous.Add(MakeConstant("kept", "int4", 1));
        ASSERT_TRUE(table.Build(previous));
        EXPECT_EQ(c.fits, table.Build(list));
        if (c.fits) {
            EXPECT_EQ(c.count, table.entries[1].elementCount);
            EXPECT_EQ(list[1].size, table.entries[1].size);
            EXPECT_EQ(16 + list[1].size, table.totalSize);
        } else {
            EXPECT_EQ(1, table.count);  // unchanged
            EXPECT_EQ(16, table.totalSize);
            EXPECT_STREQ("kept", table.entries[0].name);
        }
    }
    // A record whose size field was never filled sensibly is refused too.
    Array<ConstantVariable> broken;
    broken.Add(MakeConstant("negative", "float4", 1));
    broken[0].size = -16;
    ShaderConstantTable table;
    EXPECT_FALSE(table.Build(broken));
    EXPECT_EQ(0, table.count);
    EXPECT_EQ(nullptr, table.storage);
}

}  // namespace
