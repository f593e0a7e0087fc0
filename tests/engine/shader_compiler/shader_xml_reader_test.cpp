#include "engine/shader_compiler/shader_xml_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/shader_compiler/token.h"
#include "engine/shader_compiler/tokenizer.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/project_resources.h"

using namespace ShaderTool;

namespace {

// ---------------------------------------------------------------------------------------
// Fixture texts.

std::string Node(const std::string& attributes) { return "<node " + attributes + " />\n"; }

std::string ArrayOf(const std::string& id, const std::string& nodes) {
    return "<array id=\"" + id + "\">\n" + nodes + "</array>\n";
}

std::string Info(const std::string& version, const std::string& revision, const std::string& more = "") {
    return ArrayOf("info", Node("id=\"version\" value=\"" + version + "\"") +
                               Node("id=\"revision\" value=\"" + revision + "\"") + more);
}

std::string Database(const std::string& arrays) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n" + arrays + "</root>\n";
}

// A Shader XML of version 2.4 with the arrays given.
std::string Shader24(const std::string& arrays) { return Database(Info("2", "4") + arrays); }

std::string Source(const std::string& type, const std::string& more = "") {
    return "<node type=\"" + type + "\"" + more + "><![CDATA[void main() {}]]></node>\n";
}

const std::string kVertexAndPixel = ArrayOf("sources", Source("vertex") + Source("pixel"));

// ---------------------------------------------------------------------------------------
// Stand-in services: a bitmap the graphics know by one name, and developer mode.

dr_bitmap_t* g_known_bitmap = reinterpret_cast<dr_bitmap_t*>(0x1000);
bool g_developer_mode = false;

dr_bitmap_t* FakeGetBitmap(const char* name) {
    return name && strcmp(name, "textures/known.png") == 0 ? g_known_bitmap : nullptr;
}

bool DeveloperMode() { return g_developer_mode; }

class ShaderXmlReaderTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        engine_->Fake(&dr_api_t::graphics)->DR_Graphics_GetBitmap = FakeGetBitmap;
        engine_->Set(&dr_api_t::DR_IsDeveloperModeEnabled, DeveloperMode);
        g_developer_mode = false;
        fs_test::MakeDirectories(res + "/shaders/sub");
    }

    void TearDown() override {
        for (const std::string& name : databases_) DataManager::GetEngineInstance().UnloadDatabaseByName(name.c_str());
        fs_test::FileSystemTest::TearDown();
    }

    // Writes a file below the resource directory; returns its "res://" path.
    std::string WriteResource(const std::string& name, const std::string& content) {
        fs_test::WriteNative(res + "/" + name, content);
        std::string path = "res://" + name;
        databases_.insert(path);
        return path;
    }

    bool ReadMemory(const std::string& text, bool defer = false) {
        reader_.Reset();
        log_.Clear();
        return reader_.ReadMemory(text.c_str(), defer);
    }

    bool ReadFile(const std::string& path, bool defer = false, bool reload = false) {
        databases_.insert(path);
        reader_.Reset();
        log_.Clear();
        return reader_.ReadFile(path.c_str(), reload, defer);
    }

    std::string Log() const { return log_.text.c_str(); }
    bool Logged(const std::string& message) const { return Log().find("Error: " + message + "\n") != std::string::npos; }

    const ShaderDescription& Description() const { return reader_.description; }

    MessageLog log_;
    ShaderXMLReader reader_{&log_};
    std::set<std::string> databases_;
};

// ---------------------------------------------------------------------------------------
// The "info" array.

struct InfoCase {
    const char* name;
    std::string xml;
    bool ok;
    uint32_t version;
    uint32_t targets;
    const char* message;  // null: none expected
};

TEST_F(ShaderXmlReaderTest, InfoArray) {
    const InfoCase cases[] = {
        {"no info", Database(ArrayOf("vertex_input", "")), true, 0, 0, nullptr},
        {"2.1", Database(Info("2", "1")), false, 0x20001, 0, "file is of invalid version."},
        {"missing version", Database(ArrayOf("info", Node("id=\"revision\" value=\"9\""))), false, 9, 0,
         "file is of invalid version."},
        {"2.2", Database(Info("2", "2")), true, 0x20002, 511, nullptr},
        {"complement", Database(Info("2", "4", Node("id=\"target\" value=\"~ESSL20\""))), true, 0x20004, 510,
         nullptr},
        {"empty target ignores feature level",
         Database(Info("2", "4", Node("id=\"target\" value=\"\"") + Node("id=\"feature_level\" value=\"3\""))), true,
         0x20004, 511, nullptr},
        {"feature level 2", Database(Info("2", "4", Node("id=\"feature_level\" value=\"2\""))), true, 0x20004, 506,
         nullptr},
        {"feature level 3", Database(Info("2", "4", Node("id=\"feature_level\" value=\"3\""))), true, 0x20004, 320,
         nullptr},
        {"feature level 4", Database(Info("2", "4", Node("id=\"feature_level\" value=\"4\""))), false, 0x20004, 0,
         "info array has invalid feature level."},
        {"blank in target list", Database(Info("2", "4", Node("id=\"target\" value=\"ESSL20, GLSL21\""))), false,
         0x20004, 0, "info array has invalid target(s)."},
        {"list", Database(Info("2", "4", Node("id=\"target\" value=\"HLSL,PSSL\""))), true, 0x20004, 240, nullptr},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.ok, ReadMemory(c.xml, true));
        EXPECT_EQ(c.version, Description().version);
        if (c.ok) {
            EXPECT_EQ(c.targets, Description().targets);
        }
        if (c.message) {
            EXPECT_EQ(std::string("Error: ") + c.message + "\n", Log());
        } else {
            EXPECT_EQ("", Log());
        }
    }
}

TEST_F(ShaderXmlReaderTest, InfoTagsAndRayTracingGroup) {
    ASSERT_TRUE(ReadMemory(Database(Info("2", "4", Node("id=\"tags\" value=\"A,DISTANCE_FIELD\""))), true));
    EXPECT_STREQ("A,DISTANCE_FIELD", Description().tags.c_str());
    EXPECT_EQ(-1, Description().rayTracingGroup);
    EXPECT_EQ(0, reader_.rayTracingGroupSet);

    // The group is read even when the targets fail.
    EXPECT_FALSE(ReadMemory(
        Database(Info("2", "4", Node("id=\"target\" value=\"esslx\"") + Node("id=\"ray_tracing_group\" value=\"3\""))),
        true));
    EXPECT_EQ(3, Description().rayTracingGroup);
    EXPECT_EQ(1, reader_.rayTracingGroupSet);
}

// ---------------------------------------------------------------------------------------
// One small fixture per message: the read fails and the message is in the log.

struct MessageCase {
    const char* message;
    std::string xml;
};

std::string Textures(const std::string& nodes) { return ArrayOf("pixel_textures", nodes); }

TEST_F(ShaderXmlReaderTest, EveryFaultIsReportedAndFailsTheRead) {
    std::string tenInputs;
    for (int i = 0; i < 10; i++) tenInputs += Node("id=\"i" + std::to_string(i) + "\" semantic=\"POSITION\"");
    std::string nineTextures;
    for (int i = 0; i < 9; i++) nineTextures += Node("id=\"t" + std::to_string(i) + "\" type=\"2D\"");
    const std::string position = ArrayOf("vertex_input", Node("id=\"p\" semantic=\"POSITION\""));
    const std::string group = Node("id=\"ray_tracing_group\" value=\"0\"");
    const std::string payloadIn = ArrayOf("ray_payloads", Node("id=\"hit\" slot=\"0\" type=\"FLOAT4\" input=\"1\""));

    const MessageCase cases[] = {
        {"required array 'sources' does not exist.", Shader24("")},
        {"too many vertex input variables, the maximum is 9.", Shader24(ArrayOf("vertex_input", tenInputs))},
        {"too many pixel texture variables, the maximum is 8.", Shader24(Textures(nineTextures))},
        {"vertex output variable does not have 'id' attribute.",
         Shader24(ArrayOf("vertex_output", Node("type=\"FLOAT4\"")))},
        {"vertex output variable id starts with an underscore.",
         Shader24(ArrayOf("vertex_output", Node("id=\"_p\" type=\"FLOAT4\"")))},
        {"constant variable (vertex_constants) does not have 'id' attribute.",
         Shader24(ArrayOf("vertex_constants", Node("type=\"FLOAT4\"")))},
        {"constant variable (pixel_constants) id starts with an underscore.",
         Shader24(ArrayOf("pixel_constants", Node("id=\"_c\" type=\"FLOAT4\"")))},
        {"constant variable (constants) 'c' has invalid count.",
         Shader24(ArrayOf("constants", Node("id=\"c\" type=\"FLOAT4\" count=\"0\"")))},
        {"constant variable (constants) 'c' has invalid type.",
         Shader24(ArrayOf("constants", Node("id=\"c\" type=\"FLOAT3\"")))},
        {"constant variable (constants) 'c' has invalid semantic.",
         Shader24(ArrayOf("constants", Node("id=\"c\" type=\"FLOAT4\" semantic=\"NONE\"")))},
        {"vertex input variable 'p' has invalid semantic.",
         Shader24(ArrayOf("vertex_input", Node("id=\"p\" semantic=\"position\"")))},
        {"vertex input format is invalid.", Shader24(ArrayOf("vertex_input", ""))},
        {"vertex output variable 'o' has invalid type.",
         Shader24(ArrayOf("vertex_output", Node("id=\"o\" type=\"UINT\"")))},
        {"multiple vertex output variables with semantic 'POSITION' exist.",
         Shader24(ArrayOf("vertex_output", Node("id=\"a\" type=\"FLOAT4\" semantic=\"POSITION\"") +
                                               Node("id=\"b\" type=\"FLOAT4\" semantic=\"POSITION\"")))},
        {"pixel texture variable 't' has invalid slot.", Shader24(Textures(Node("id=\"t\" type=\"2D\" slot=\"-1\"")))},
        {"pixel texture variable 't' has invalid type.", Shader24(Textures(Node("id=\"t\" type=\"2D[][]\"")))},
        {"pixel texture variable 't' has invalid address mode.",
         Shader24(Textures(Node("id=\"t\" type=\"2D\" address_w=\"REPEAT\"")))},
        {"pixel texture variable 't' has invalid filter mode.",
         Shader24(Textures(Node("id=\"t\" type=\"2D\" filter_mip=\"NEAREST\"")))},
        {"pixel texture variable 't' has invalid source.",
         Shader24(Textures(Node("id=\"t\" type=\"2D\" source=\"textures/missing.png\"")))},
        {"buffer variable 'b' has invalid slot.", Shader24(ArrayOf("buffers", Node("id=\"b\" type=\"FLOAT4\"")))},
        {"buffer variable 'b' has invalid type.",
         Shader24(ArrayOf("buffers", Node("id=\"b\" slot=\"0\" type=\"STRUCT\"")))},
        {"image variable 'i' has invalid type.", Shader24(ArrayOf("images", Node("id=\"i\" type=\"3D\"")))},
        {"ray payload variable 'r' has invalid slot.",
         Shader24(ArrayOf("ray_payloads", Node("id=\"r\" slot=\"-2\" type=\"FLOAT4\"")))},
        {"ray payload variable 'r' has invalid type.",
         Shader24(ArrayOf("ray_payloads", Node("id=\"r\" slot=\"0\" type=\"_Hidden\"")))},
        {"vertex input with name 'p' already exists.",
         Shader24(ArrayOf("vertex_input",
                          Node("id=\"p\" semantic=\"POSITION\"") + Node("id=\"p\" semantic=\"COLOR\"") +
                              Node("id=\"t\" semantic=\"TEXTURE_COORDINATE_0\"")))},
        {"shader constant with name 'c' already exists.",
         Shader24(ArrayOf("constants", Node("id=\"c\" type=\"FLOAT4\"") + Node("id=\"c\" type=\"INT4\"")))},
        {"pixel output with name 'color' already exists.",
         Shader24(ArrayOf("pixel_output", Node("id=\"color\"") + Node("id=\"color\"")))},
        {"pixel texture 'b' has already used slot.",
         Shader24(Textures(Node("id=\"a\" type=\"2D\" slot=\"2\"") + Node("id=\"b\" type=\"2D\" slot=\"2\"")))},
        {"buffer 'b' has already used slot.",
         Shader24(ArrayOf("buffers", Node("id=\"a\" slot=\"1\" type=\"UINT\"") +
                                         Node("id=\"b\" slot=\"1\" type=\"UINT\"")))},
        {"ray payload with name 'r' already exists.",
         Shader24(ArrayOf("ray_payloads", Node("id=\"r\" slot=\"0\" type=\"FLOAT4\"") +
                                              Node("id=\"r\" slot=\"1\" type=\"FLOAT4\"")))},
        {"definition / general constant does not have 'id' attribute.",
         Shader24(ArrayOf("definitions", Node("value=\"1\"")))},
        {"definition / general constant id starts with an underscore.",
         Shader24(ArrayOf("definitions", Node("id=\"_D\" value=\"1\"")))},
        {"definition / general constant 'D' does not have 'value' attribute.",
         Shader24(ArrayOf("definitions", Node("id=\"D\"")))},
        {"definition / general constant file path 'missing.xml' does not exist.",
         Shader24(ArrayOf("definitions", Node("file=\"missing.xml\"")))},
        {"shader source 1 has invalid type.", Shader24(ArrayOf("sources", Source("geometry")))},
        {"shader source 2 has invalid target(s).",
         Shader24(ArrayOf("sources", Source("vertex") + Source("pixel", " target=\"ESSL20,\"")))},
        {"'ray_tracing_group' must be set in 'info' array for ray tracing shaders, and must not be set for non ray "
         "tracing shaders.",
         Shader24(ArrayOf("sources", Source("rgen")))},
        {"multiple vertex shader sources target all targets.",
         Shader24(ArrayOf("sources", Source("vertex") + Source("vertex")))},
        {"multiple vertex shader sources target the same target.",
         Shader24(ArrayOf("sources", Source("vertex", " target=\"ESSL20\"") + Source("vertex")))},
        {"incompatible shader types 'rmiss' and 'rchit' in the same Shader XML.",
         Database(Info("2", "4", group) + payloadIn + ArrayOf("sources", Source("rchit") + Source("rmiss")))},
        {"shader source 1 defines both file and CDATA.",
         Shader24(ArrayOf("sources", "<node type=\"vertex\" file=\"a.vs\"><![CDATA[x]]></node>\n"))},
        {"shader source 1 does not define source code.", Shader24(ArrayOf("sources", Node("type=\"vertex\"")))},
        {"failed to open or read shader source file 'missing.vs'.",
         Shader24(ArrayOf("sources", Node("type=\"vertex\" file=\"missing.vs\"")))},
        {"the type of pixel texture variable 't' is array, which is not supported with pixel shaders",
         Shader24(Textures(Node("id=\"t\" type=\"2D[]\"")) + kVertexAndPixel)},
        {"pixel texture variable 't' does not have slot specified (required for ray tracing shaders).",
         Database(Info("2", "4", group) + Textures(Node("id=\"t\" type=\"2D\"")) + ArrayOf("sources", Source("rgen")))},
        {"only one input ray payload variable may be defined.",
         Database(Info("2", "4", group) +
                  ArrayOf("ray_payloads", Node("id=\"a\" slot=\"0\" type=\"FLOAT4\" input=\"true\"") +
                                              Node("id=\"b\" slot=\"1\" type=\"Hit\" input=\"TRUE\"")) +
                  ArrayOf("sources", Source("rgen")))},
        {"an input ray payload variable must be defined for 'rchit' and 'rmiss' shaders.",
         Database(Info("2", "4", group) + ArrayOf("ray_payloads", "") + ArrayOf("sources", Source("rmiss")))},
        {"constants are not allowed in 'rchit' and 'rmiss' shaders.",
         Database(Info("2", "4", group) + ArrayOf("constants", Node("id=\"c\" type=\"FLOAT4\"")) + payloadIn +
                  ArrayOf("sources", Source("rchit")))},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_FALSE(ReadMemory(c.xml));
        EXPECT_TRUE(Logged(c.message)) << Log();
        EXPECT_EQ(1, log_.hasErrors);
        EXPECT_EQ(1, log_.hasMessages);
    }
}

TEST_F(ShaderXmlReaderTest, FirstFailingStepEndsTheRead) {
    // A bad vertex input stops the read before the bad constant is looked at.
    EXPECT_FALSE(ReadMemory(Shader24(ArrayOf("vertex_input", Node("id=\"p\" semantic=\"X\"")) +
                                     ArrayOf("constants", Node("id=\"c\" type=\"X\"")))));
    EXPECT_EQ(
        "Error: vertex input variable 'p' has invalid semantic.\n"
        "Error: vertex input format is invalid.\n",
        Log());
}

TEST_F(ShaderXmlReaderTest, EveryFaultOfANodeIsReported) {
    EXPECT_FALSE(ReadMemory(Shader24(ArrayOf("constants", Node("count=\"-3\" type=\"FLOAT\" semantic=\"X\"")))));
    EXPECT_EQ(
        "Error: constant variable (constants) does not have 'id' attribute.\n"
        "Error: constant variable (constants) '' has invalid count.\n"
        "Error: constant variable (constants) '' has invalid type.\n"
        "Error: constant variable (constants) '' has invalid semantic.\n",
        Log());

    // A source's stage and targets are checked before its code.
    EXPECT_FALSE(ReadMemory(Shader24(ArrayOf("sources", Source("vertex") + Node("type=\"vertex\"")))));
    EXPECT_EQ(
        "Error: multiple vertex shader sources target all targets.\n"
        "Error: shader source 2 does not define source code.\n",
        Log());
}

TEST_F(ShaderXmlReaderTest, NodesAfterAFailedNodeAreReportedButNotStored) {
    EXPECT_FALSE(ReadMemory(Shader24(ArrayOf("images", Node("id=\"a\" type=\"2D\"") + Node("id=\"b\" type=\"X\"") +
                                                           Node("id=\"c\"") + Node("id=\"d\" type=\"Y\"") +
                                                           Node("id=\"a\"")))));
    EXPECT_EQ(
        "Error: image variable 'b' has invalid type.\n"
        "Error: image variable 'd' has invalid type.\n",
        Log());
    ASSERT_EQ(1, Description().images.Count());
    EXPECT_STREQ("a", Description().images[0].name.c_str());
}

// ---------------------------------------------------------------------------------------
// Variables.

struct VertexFormatCase {
    std::vector<const char*> semantics;
    bool ok;
};

TEST_F(ShaderXmlReaderTest, VertexInputFormats) {
    const VertexFormatCase cases[] = {
        {{"POSITION"}, true},
        {{"POSITION", "COLOR"}, false},
        {{"COLOR", "TEXTURE_COORDINATE_0", "POSITION"}, true},
        {{"POSITION", "COLOR", "TEXTURE_COORDINATE_0", "NORMAL", "TANGENT", "BITANGENT"}, true},
        {{"POSITION", "COLOR", "TEXTURE_COORDINATE_0", "TEXTURE_COORDINATE_1"}, false},
        {{"POSITION", "4_BONE_INDICES", "4_BONE_WEIGHTS"}, true},
        {{"POSITION", "COLOR", "TEXTURE_COORDINATE_0", "NORMAL", "TANGENT", "BITANGENT", "4_BONE_INDICES",
          "4_BONE_WEIGHTS"},
         true},
        {{"POSITION", "NORMAL"}, false},
    };
    for (const VertexFormatCase& c : cases) {
        std::string nodes;
        for (size_t i = 0; i < c.semantics.size(); i++) {
            nodes += Node("id=\"v" + std::to_string(i) + "\" semantic=\"" + c.semantics[i] + "\"");
        }
        SCOPED_TRACE(nodes);
        EXPECT_EQ(c.ok, ReadMemory(Shader24(ArrayOf("vertex_input", nodes)), true));
        EXPECT_EQ(c.ok ? "" : "Error: vertex input format is invalid.\n", Log());
        if (c.ok) {
            EXPECT_EQ(static_cast<int>(c.semantics.size()), Description().vertexInputs.Count());
        }
    }
}

TEST_F(ShaderXmlReaderTest, VertexInputTypesFollowTheirSemantics) {
    ASSERT_TRUE(ReadMemory(Shader24(ArrayOf("vertex_input", Node("id=\"p\" semantic=\"POSITION\"") +
                                                                Node("id=\"i\" semantic=\"4_BONE_INDICES\"") +
                                                                Node("id=\"w\" semantic=\"4_BONE_WEIGHTS\""))),
                           true));
    const Array<VertexInputVariable>& inputs = Description().vertexInputs;
    ASSERT_EQ(3, inputs.Count());
    EXPECT_EQ(1, inputs[0].semantic);
    EXPECT_EQ(Float, inputs[0].type.baseType);
    EXPECT_EQ(4, inputs[0].type.componentCount);
    EXPECT_EQ(Int, inputs[1].type.baseType);
    EXPECT_EQ(128, inputs[1].semantic);
    EXPECT_EQ(kQualifierConst, inputs[2].type.qualifiers & kQualifierConst);
}

struct ConstantCase {
    const char* attributes;
    bool ok;
    int32_t arraySize;
    int32_t size;
    int32_t semantic;
};

TEST_F(ShaderXmlReaderTest, ConstantCountsTypesAndSizes) {
    const std::string definitions =
        ArrayOf("definitions", Node("id=\"FOUR\" value=\"4\"") + Node("id=\"FOURF\" value=\"4.0\"") +
                                   Node("id=\"HEX\" value=\"0x10\"") + Node("id=\"NAME\" value=\"abc\""));
    const ConstantCase cases[] = {
        {"type=\"FLOAT3X3\" count=\"3\"", true, 3, 192, 1},
        {"type=\"FLOAT4\" count=\"1\"", true, 0, 16, 1},
        {"type=\"FLOAT4\"", true, 0, 16, 1},
        {"type=\"INT4\" count=\"2\"", true, 2, 32, 1},
        {"type=\"FLOAT4X4\" semantic=\"VIEW_PROJECTION_TRANSFORM\"", true, 0, 64, 6},
        {"type=\"FLOAT4\" count=\"FOUR\"", true, 4, 64, 1},
        {"type=\"FLOAT4\" count=\"HEX\"", true, 16, 256, 1},
        {"type=\"FLOAT4\" count=\"FOURF\"", false, 0, 0, 0},
        {"type=\"FLOAT4\" count=\"NAME\"", false, 0, 0, 0},
        {"type=\"FLOAT4\" count=\"UNKNOWN\"", false, 0, 0, 0},
        {"type=\"FLOAT4\" count=\"\"", false, 0, 0, 0},
        {"type=\"FLOAT4\" count=\"-1\"", false, 0, 0, 0},
        // Sizes live in 16 bits: 511 matrices fit, 512 would wrap.
        {"type=\"FLOAT4X4\" count=\"511\"", true, 511, 32704, 1},
        {"type=\"FLOAT4X4\" count=\"512\"", false, 0, 0, 0},
        {"type=\"FLOAT4\" count=\"99999999999999999999\"", false, 0, 0, 0},
        {"type=\"FLOAT\"", false, 0, 0, 0},
        {"type=\"UINT4\"", false, 0, 0, 0},
    };
    for (const ConstantCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        bool ok = ReadMemory(
            Shader24(definitions + ArrayOf("vertex_constants", Node(std::string("id=\"c\" ") + c.attributes))), true);
        EXPECT_EQ(c.ok, ok) << Log();
        if (!c.ok) continue;
        ASSERT_EQ(1, Description().vertexConstants.variables.Count());
        const ConstantVariable& constant = Description().vertexConstants.variables[0];
        EXPECT_EQ(c.arraySize, constant.type.arraySize);
        EXPECT_EQ(c.size, constant.size);
        EXPECT_EQ(c.semantic, constant.semantic);
        EXPECT_EQ(kQualifierConst, constant.type.qualifiers);
        EXPECT_EQ(-1, Description().vertexConstants.pushConstantOffset);
    }
}

TEST_F(ShaderXmlReaderTest, OversizedCountsAreRefusedBeforeTheConstantTable) {
    EXPECT_FALSE(ReadMemory(Shader24(ArrayOf("constants", Node("id=\"bones\" type=\"FLOAT4X4\" count=\"512\"")))));
    EXPECT_EQ("Error: constant variable (constants) 'bones' has invalid count.\n", Log());
    EXPECT_EQ(0, Description().constants.variables.Count());
}

TEST_F(ShaderXmlReaderTest, VersionDecidesWhereDefinitionsAndSharedConstantsAre) {
    const std::string arrays = ArrayOf("constants", Node("id=\"D\" value=\"1\"")) +
                               ArrayOf("definitions", Node("id=\"E\" value=\"2\""));
    ASSERT_TRUE(ReadMemory(Database(Info("2", "3") + arrays), true));
    ASSERT_EQ(1, Description().definitions.Count());
    EXPECT_STREQ("D", Description().definitions[0].name.c_str());
    EXPECT_EQ(0, Description().constants.variables.Count());

    // From 2.4 "constants" holds shared constants, so a definition-shaped node there is a bad constant.
    EXPECT_FALSE(ReadMemory(Database(Info("2", "4") + arrays), true));
    ASSERT_EQ(1, Description().definitions.Count());
    EXPECT_STREQ("E", Description().definitions[0].name.c_str());
    EXPECT_TRUE(Logged("constant variable (constants) 'D' has invalid type.")) << Log();
}

struct DefinitionKindCase {
    const char* value;
    int32_t kind;
};

TEST_F(ShaderXmlReaderTest, DefinitionKinds) {
    const DefinitionKindCase cases[] = {
        {"true", kDefinitionBoolLiteral}, {"false", kDefinitionBoolLiteral}, {"1.5", kDefinitionFloatLiteral},
        {".5f", kDefinitionFloatLiteral}, {"3", kDefinitionIntLiteral},      {"0x1F", kDefinitionIntLiteral},
        {"1u", kDefinitionOther},         {"abc", kDefinitionOther},         {"", kDefinitionOther},
        {"(1)", kDefinitionOther},
    };
    for (const DefinitionKindCase& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(ReadMemory(Shader24(ArrayOf("definitions", Node(std::string("id=\"D\" value=\"") + c.value + "\""))),
                               true));
        ASSERT_EQ(1, Description().definitions.Count());
        EXPECT_STREQ(c.value, Description().definitions[0].value.c_str());
        EXPECT_EQ(c.kind, Description().definitions[0].kind);
    }
}

TEST_F(ShaderXmlReaderTest, ARepeatedDefinitionReplacesTheFirstInPlace) {
    ASSERT_TRUE(ReadMemory(Shader24(ArrayOf("definitions", Node("id=\"A\" value=\"1\"") + Node("id=\"B\" value=\"x\"") +
                                                               Node("id=\"A\" value=\"2.5\""))),
                           true));
    const Array<Definition>& definitions = Description().definitions;
    ASSERT_EQ(2, definitions.Count());
    EXPECT_STREQ("A", definitions[0].name.c_str());
    EXPECT_STREQ("2.5", definitions[0].value.c_str());
    EXPECT_EQ(kDefinitionFloatLiteral, definitions[0].kind);
    EXPECT_STREQ("B", definitions[1].name.c_str());
}

TEST_F(ShaderXmlReaderTest, VertexOutputsAreNumberedPerSemantic) {
    ASSERT_TRUE(ReadMemory(
        Shader24(ArrayOf("vertex_output", Node("id=\"uv\" type=\"FLOAT2\"") +
                                              Node("id=\"color\" type=\"FLOAT4\" semantic=\"COLOR\"") +
                                              Node("id=\"uv2\" type=\"FLOAT2\" semantic=\"ANYTHING\"") +
                                              Node("id=\"position\" type=\"FLOAT4\" semantic=\"POSITION\"") +
                                              Node("id=\"m\" type=\"FLOAT3X3\" semantic=\"TEXTURE_COORDINATE\"") +
                                              Node("id=\"flag\" type=\"BOOL\""))),
        true))
        << Log();
    const Array<VertexOutputVariable>& outputs = Description().vertexOutputs;
    ASSERT_EQ(6, outputs.Count());
    const int32_t semantics[] = {kVaryingTextureCoordinate, kVaryingColor, kVaryingTextureCoordinate,
                                 kVaryingPosition, kVaryingTextureCoordinate, kVaryingTextureCoordinate};
    const int32_t indices[] = {0, 0, 1, 0, 2, 3};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(semantics[i], outputs[i].semantic) << i;
        EXPECT_EQ(indices[i], outputs[i].semanticIndex) << i;
        EXPECT_EQ(0, outputs[i].type.qualifiers) << i;
    }
    EXPECT_EQ(3, outputs[4].type.matrixSize);
    EXPECT_EQ(Bool, outputs[5].type.baseType);
}

TEST_F(ShaderXmlReaderTest, PixelTextureSettings) {
    ASSERT_TRUE(ReadMemory(
        Shader24(Textures(Node("id=\"a\" type=\"CUBE\" slot=\"3\" address_u=\"CLAMP\" address_v=\"WRAP\" "
                               "address_w=\"MIRROR\" filter_mag=\"POINT\" filter_min=\"LINEAR\" "
                               "filter_mip=\"ANISOTROPIC\" source=\"textures/known.png\"") +
                          Node("id=\"b\" type=\"3D[]\""))),
        true))
        << Log();
    const Array<TextureVariable>& textures = Description().pixelTextures;
    ASSERT_EQ(2, textures.Count());
    EXPECT_EQ(kTextureCube, textures[0].type.textureDimension);
    EXPECT_EQ(Texture, textures[0].type.baseType);
    EXPECT_EQ(3, textures[0].slot);
    EXPECT_EQ(g_known_bitmap, textures[0].source);
    EXPECT_EQ(kAddressClamp, textures[0].addressU);
    EXPECT_EQ(kAddressWrap, textures[0].addressV);
    EXPECT_EQ(kAddressMirror, textures[0].addressW);
    EXPECT_EQ(kFilterPoint, textures[0].filterMag);
    EXPECT_EQ(kFilterLinear, textures[0].filterMin);
    EXPECT_EQ(kFilterAnisotropic, textures[0].filterMip);
    EXPECT_EQ(0, textures[0].type.arraySize);
    EXPECT_EQ(kTexture3D, textures[1].type.textureDimension);
    EXPECT_EQ(-1, textures[1].type.arraySize);
    EXPECT_EQ(-1, textures[1].slot);
    EXPECT_EQ(nullptr, textures[1].source);
    EXPECT_EQ(kAddressNotGiven, textures[1].addressU);
}

TEST_F(ShaderXmlReaderTest, AddressModesAndFiltersStopAtTheFirstBadOne) {
    EXPECT_FALSE(ReadMemory(Shader24(Textures(Node("id=\"t\" type=\"2D\" address_u=\"X\" filter_mag=\"Y\"")))));
    EXPECT_EQ("Error: pixel texture variable 't' has invalid address mode.\n", Log());
}

struct BufferTypeCase {
    const char* type;
    int32_t baseType;
    int32_t componentCount;
    int32_t arraySize;
    unsigned char isIndexBuffer;
};

TEST_F(ShaderXmlReaderTest, BufferElementTypes) {
    const BufferTypeCase cases[] = {
        {"FLOAT4", Float, 4, 0, 0},  {"UINT2[]", UInt, 2, -1, 0}, {"INDEX", UInt, 3, 0, 1},
        {"INDEX[]", UInt, 3, -1, 1}, {"INT", Int, 1, 0, 0},       {"IMAGE2D[]", Image, 0, -1, 0},
    };
    for (const BufferTypeCase& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(
            ReadMemory(Shader24(ArrayOf("buffers", Node(std::string("id=\"b\" slot=\"4\" type=\"") + c.type + "\""))),
                       true))
            << Log();
        ASSERT_EQ(1, Description().buffers.Count());
        const BufferVariable& buffer = Description().buffers[0];
        EXPECT_EQ(4, buffer.slot);
        EXPECT_EQ(c.baseType, buffer.type.baseType);
        EXPECT_EQ(c.componentCount, buffer.type.componentCount);
        EXPECT_EQ(c.arraySize, buffer.type.arraySize);
        EXPECT_EQ(c.isIndexBuffer, buffer.type.isIndexBuffer);
        EXPECT_EQ(1, buffer.type.isBufferElement);
        EXPECT_EQ(0, buffer.type.qualifiers);
    }
}

TEST_F(ShaderXmlReaderTest, RayPayloadTypesAndInput) {
    ASSERT_TRUE(ReadMemory(
        Shader24(ArrayOf("ray_payloads", Node("id=\"a\" slot=\"0\" type=\"UINT3\" input=\"1\"") +
                                             Node("id=\"b\" slot=\"1\" type=\"HitInfo\" input=\"yes\"") +
                                             Node("id=\"c\" slot=\"2\" type=\"FLOAT4X4\""))),
        true))
        << Log();
    const Array<RayPayloadVariable>& payloads = Description().rayPayloads;
    ASSERT_EQ(3, payloads.Count());
    EXPECT_EQ(UInt, payloads[0].type.baseType);
    EXPECT_EQ(3, payloads[0].type.componentCount);
    EXPECT_EQ(1, payloads[0].isInput);
    EXPECT_EQ(Struct, payloads[1].type.baseType);
    EXPECT_STREQ("HitInfo", payloads[1].type.structName.c_str());
    EXPECT_EQ(0, payloads[1].isInput);
    EXPECT_EQ(4, payloads[2].type.matrixSize);
}

// ---------------------------------------------------------------------------------------
// Sources.

struct SourceOrderCase {
    const char* name;
    std::string sources;
    bool ok;
    int accepted;
};

TEST_F(ShaderXmlReaderTest, SourceTargetsAndStages) {
    const SourceOrderCase cases[] = {
        {"all, then one", Source("vertex") + Source("vertex", " target=\"ESSL20\""), true, 2},
        {"one, then all", Source("vertex", " target=\"ESSL20\"") + Source("vertex"), false, 1},
        {"disjoint", Source("pixel", " target=\"ESSL\"") + Source("pixel", " target=\"GLSL,HLSL\""), true, 2},
        {"overlap", Source("pixel", " target=\"ESSL\"") + Source("pixel", " target=\"~GLSL\""), false, 1},
        {"empty target means all", Source("pixel", " target=\"\"") + Source("pixel"), false, 1},
        {"stages differ", Source("pixel") + Source("vertex"), true, 2},
        {"none after the first rejected",
         Source("vertex") + Source("vertex") + Source("pixel"), false, 1},
    };
    for (const SourceOrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool defer : {true, false}) {
            EXPECT_EQ(c.ok, ReadMemory(Shader24(ArrayOf("sources", c.sources)), defer)) << Log();
            EXPECT_EQ(c.accepted, Description().sources.Count());
        }
    }
}

TEST_F(ShaderXmlReaderTest, StagesAreMarkedEvenForRejectedSources) {
    EXPECT_FALSE(ReadMemory(Database(Info("2", "4", Node("id=\"ray_tracing_group\" value=\"1\"")) +
                                     ArrayOf("sources", Source("rgen") + Source("vertex"))),
                            true));
    EXPECT_EQ(Log(),
              "Error: 'ray_tracing_group' must be set in 'info' array for ray tracing shaders, and must not be set "
              "for non ray tracing shaders.\n");
    EXPECT_EQ((1u << kStageVertex) | (1u << kStageRayGeneration), Description().stages);
    ASSERT_EQ(1, Description().sources.Count());
    EXPECT_EQ(kStageRayGeneration, Description().sources[0].stage);
}

TEST_F(ShaderXmlReaderTest, DeferredSourcesHaveNoCode) {
    ASSERT_TRUE(ReadMemory(Shader24(ArrayOf("sources", Source("vertex", " target=\"GLSL\"") + Source("pixel"))), true));
    EXPECT_EQ(1, reader_.sourcesDeferred);
    ASSERT_EQ(2, Description().sources.Count());
    for (const ShaderSource& source : Description().sources) {
        EXPECT_STREQ("", source.file.c_str());
        EXPECT_STREQ("", source.code.c_str());
        EXPECT_EQ(0, source.line);
    }
    EXPECT_EQ(12u, Description().sources[0].targets);
    EXPECT_EQ(511u, Description().sources[1].targets);
    EXPECT_EQ(3u, Description().stages);

    // Without a "sources" array a deferred read is fine.
    EXPECT_TRUE(ReadMemory(Shader24(""), true));
    EXPECT_EQ("", Log());
}

TEST_F(ShaderXmlReaderTest, BodyLinesAndIndentation) {
    const std::string text = Database(Info("2", "4") +
                                      "<array id=\"sources\">\n"
                                      "\t<node type=\"vertex\"><![CDATA[\n"  // line 8
                                      "\t\tvoid main() {}\n"
                                      "]]></node>\n"
                                      "\t<!-- <node type=\"pixel\"><![CDATA[x]]></node> -->\n"
                                      "\t<node type=\"pixel\">\n"
                                      "<![CDATA[   \n"  // line 13
                                      " \n"
                                      "  x = 1;\n"  // line 15
                                      "]]></node>\n"
                                      "</array>\n");
    ASSERT_TRUE(ReadMemory(text)) << Log();
    ASSERT_EQ(2, Description().sources.Count());
    EXPECT_EQ(9, Description().sources[0].line);
    EXPECT_STREQ("\t\tvoid main() {}\n", Description().sources[0].code.c_str());
    EXPECT_EQ(15, Description().sources[1].line);
    EXPECT_STREQ("  x = 1;\n", Description().sources[1].code.c_str());
    ASSERT_EQ(2, reader_.sourceLines.Count());
    EXPECT_EQ(8, reader_.sourceLines[0]);
    EXPECT_EQ(13, reader_.sourceLines[1]);
    EXPECT_EQ(0, reader_.sourcesDeferred);
}

// Shader code may hold text that looks like XML markup; the lines of every source stay right.
TEST_F(ShaderXmlReaderTest, MarkupLikeCodeKeepsTheLines) {
    const std::string text = Database(Info("2", "4") +
                                      "<array id=\"sources\">\n"
                                      "<node type=\"vertex\"><![CDATA[\n"
                                      "void main() { int i = 3; while (i-->0) {} }\n"  // line 9
                                      "]]></node>\n"
                                      "<node type=\"pixel\"><![CDATA[\n"
                                      "// <node> </array>\n"  // line 12
                                      "]]></node>\n"
                                      "</array>\n");
    ASSERT_TRUE(ReadMemory(text)) << Log();
    ASSERT_EQ(2, Description().sources.Count());
    EXPECT_EQ(9, Description().sources[0].line);
    EXPECT_EQ(12, Description().sources[1].line);
}

struct SourceLinesCase {
    const char* name;
    const char* text;
    std::vector<int32_t> lines;
};

TEST(FindSourceLines, RawTextScan) {
    const SourceLinesCase cases[] = {
        {"no sources array", "<root><array id=\"info\"><node/></array></root>", {}},
        {"bodies and files",
         "<root>\n<array id=\"sources\">\n<node file=\"a\"/>\n<node>\n\n<![CDATA[x]]></node>\n</array>\n</root>",
         {1, 6}},
        {"blanks around the id",
         "<array\n\tid =\r\n \"sources\">\n<node><![CDATA[x]]></node></array>",
         {4}},
        {"commented array skipped",
         "<!-- <array id=\"sources\"><node><![CDATA[x]]></node></array> -->\n<array id=\"sources\">\n"
         "<node><![CDATA[y]]></node></array>",
         {3}},
        {"id not first", "<array name=\"s\" id=\"sources\"><node><![CDATA[x]]></node></array>", {}},
        {"nodes after the array end are not counted",
         "<array id=\"sources\"><node file=\"a\"/></array>\n<array id=\"other\"><node/></array>",
         {1}},
        {"body after the end of a self-closing node", "<array id=\"sources\"><node file=\"a\"/>\n<![CDATA[x]]></array>",
         {1}},
        {"markup inside a body is code",
         "<array id=\"sources\">\n<node><![CDATA[while (i-->0) {} // <node> </array> <!--\n]]></node>\n<node>\n"
         "<![CDATA[y]]></node></array>",
         {2, 5}},
        {"comment before the array holds a body marker",
         "<!-- <![CDATA[ -->\n<array id=\"sources\">\n<node><![CDATA[x]]></node></array>", {3}},
        {"quoted '>' in a self-closing node", "<array id=\"sources\"><node file=\"a>b\"/>\n<node>\n<![CDATA[x]]></node></array>",
         {1, 3}},
    };
    for (const SourceLinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        Array<int32_t> lines;
        lines.Add(99);
        FindSourceLines(c.text, &lines);
        std::vector<int32_t> got(lines.begin(), lines.end());
        EXPECT_EQ(c.lines, got);
    }
}

// ---------------------------------------------------------------------------------------
// Files.

TEST_F(ShaderXmlReaderTest, MissingFile) {
    EXPECT_FALSE(ReadFile("res://shaders/none.xml"));
    EXPECT_EQ("Error: file does not exist.\n", Log());
}

TEST_F(ShaderXmlReaderTest, FileWithSourceFilesAndBodies) {
    WriteResource("shaders/sub/a.vs", "void main()\n{\n}\n");
    const std::string path = WriteResource(
        "shaders/a.xml",
        Shader24(ArrayOf("sources", Node("type=\"vertex\" file=\"sub/a.vs\"") +
                                        "<node type=\"pixel\"><![CDATA[\nvoid main() {}\n]]></node>\n")));
    ASSERT_TRUE(ReadFile(path)) << Log();
    EXPECT_STREQ("res://shaders/", reader_.directory.c_str());
    EXPECT_STREQ(path.c_str(), reader_.path.c_str());
    EXPECT_NE(nullptr, reader_.document);
    EXPECT_NE(0u, Description().modificationTime);
    ASSERT_EQ(2, Description().sources.Count());
    EXPECT_STREQ("res://shaders/sub/a.vs", Description().sources[0].file.c_str());
    EXPECT_STREQ("void main()\n{\n}\n", Description().sources[0].code.c_str());
    EXPECT_EQ(1, Description().sources[0].line);
    EXPECT_STREQ(path.c_str(), Description().sources[1].file.c_str());
    EXPECT_EQ(10, Description().sources[1].line);
}

TEST_F(ShaderXmlReaderTest, DeferredFileReadThenReadSources) {
    const std::string path = WriteResource(
        "shaders/b.xml", Shader24(ArrayOf("sources", "<node type=\"vertex\"><![CDATA[\n\tvoid main() {}\n]]></node>\n")));
    ASSERT_TRUE(ReadFile(path, true)) << Log();
    EXPECT_EQ(1, reader_.sourcesDeferred);
    ASSERT_EQ(1, Description().sources.Count());
    EXPECT_STREQ("", Description().sources[0].code.c_str());

    ASSERT_TRUE(reader_.ReadSources()) << Log();
    ASSERT_EQ(1, Description().sources.Count());
    EXPECT_STREQ("\tvoid main() {}\n", Description().sources[0].code.c_str());
    EXPECT_EQ(9, Description().sources[0].line);
    EXPECT_STREQ(path.c_str(), Description().sources[0].file.c_str());
}

TEST_F(ShaderXmlReaderTest, ReadSourcesWithoutADocument) {
    ASSERT_TRUE(ReadMemory(Shader24(kVertexAndPixel), true));
    EXPECT_FALSE(reader_.ReadSources());
    EXPECT_EQ("Error: required array 'sources' does not exist.\n", Log());
}

TEST_F(ShaderXmlReaderTest, ReloadReadsTheFileAgain) {
    const std::string path = WriteResource("shaders/c.xml", Database(Info("2", "3")));
    ASSERT_TRUE(ReadFile(path, true));
    EXPECT_EQ(0x20003u, Description().version);
    WriteResource("shaders/c.xml", Database(Info("2", "4")));
    ASSERT_TRUE(ReadFile(path, true));
    EXPECT_EQ(0x20003u, Description().version);  // the cached database
    ASSERT_TRUE(ReadFile(path, true, true));
    EXPECT_EQ(0x20004u, Description().version);
}

TEST_F(ShaderXmlReaderTest, IncludedDefinitions) {
    WriteResource("shaders/sub/defs.xml",
                  Database(ArrayOf("definitions", Node("id=\"A\" value=\"7\"") + Node("id=\"B\" value=\"1.0\""))));
    const std::string path = WriteResource(
        "shaders/d.xml",
        Shader24(ArrayOf("definitions", Node("id=\"B\" value=\"x\"") + Node("file=\"sub/defs.xml\"") +
                                            Node("id=\"C\" value=\"true\"")) +
                 ArrayOf("constants", Node("id=\"k\" type=\"FLOAT4\" count=\"A\""))));
    ASSERT_TRUE(ReadFile(path, true)) << Log();
    const Array<Definition>& definitions = Description().definitions;
    ASSERT_EQ(3, definitions.Count());
    EXPECT_STREQ("B", definitions[0].name.c_str());
    EXPECT_STREQ("1.0", definitions[0].value.c_str());
    EXPECT_STREQ("A", definitions[1].name.c_str());
    EXPECT_STREQ("C", definitions[2].name.c_str());
    ASSERT_EQ(1, Description().constants.variables.Count());
    EXPECT_EQ(7, Description().constants.variables[0].type.arraySize);
}

TEST_F(ShaderXmlReaderTest, IncludeFaults) {
    WriteResource("shaders/nested.xml", Database(ArrayOf("definitions", Node("file=\"other.xml\""))));
    WriteResource("shaders/other.xml", Database(ArrayOf("definitions", "")));
    WriteResource("shaders/old.xml", Database(ArrayOf("constants", Node("id=\"A\" value=\"1\""))));

    std::string path = WriteResource("shaders/e.xml", Shader24(ArrayOf("definitions", Node("file=\"nested.xml\""))));
    EXPECT_FALSE(ReadFile(path, true));
    EXPECT_EQ("Error: definition / general constant files are not allowed outside Shader XMLs.\n", Log());

    path = WriteResource("shaders/f.xml", Shader24(ArrayOf("definitions", Node("file=\"sub/gone.xml\""))));
    EXPECT_FALSE(ReadFile(path, true));
    EXPECT_EQ("Error: definition / general constant file path 'res://shaders/sub/gone.xml' does not exist.\n", Log());

    // The included file is named by the Shader XML's own version: it has no "definitions".
    path = WriteResource("shaders/g.xml", Shader24(ArrayOf("definitions", Node("file=\"old.xml\""))));
    EXPECT_FALSE(ReadFile(path, true));
    EXPECT_EQ("", Log());
    EXPECT_EQ(0, Description().definitions.Count());

    // Includes after a bad node are not followed.
    path = WriteResource("shaders/h.xml",
                         Shader24(ArrayOf("definitions", Node("id=\"X\"") + Node("file=\"sub/gone.xml\""))));
    EXPECT_FALSE(ReadFile(path, true));
    EXPECT_EQ("Error: definition / general constant 'X' does not have 'value' attribute.\n", Log());
}

TEST_F(ShaderXmlReaderTest, DeveloperModeSeesEditedIncludes) {
    WriteResource("shaders/inc.xml", Database(ArrayOf("definitions", Node("id=\"N\" value=\"1\""))));
    const std::string path = WriteResource("shaders/i.xml", Shader24(ArrayOf("definitions", Node("file=\"inc.xml\""))));
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        g_developer_mode = developer;
        WriteResource("shaders/inc.xml", Database(ArrayOf("definitions", Node("id=\"N\" value=\"1\""))));
        ASSERT_TRUE(ReadFile(path, true, true));
        WriteResource("shaders/inc.xml", Database(ArrayOf("definitions", Node("id=\"N\" value=\"2\""))));
        ASSERT_TRUE(ReadFile(path, true, true));
        ASSERT_EQ(1, Description().definitions.Count());
        EXPECT_STREQ(developer ? "2" : "1", Description().definitions[0].value.c_str());
        DataManager::GetEngineInstance().UnloadDatabaseByName("res://shaders/inc.xml");
    }
}

TEST_F(ShaderXmlReaderTest, AShaderXmlIncludingItselfInDeveloperMode) {
    // Dropping the cached database of the file being read would free it mid-read.
    g_developer_mode = true;
    const std::string path = WriteResource(
        "shaders/self.xml",
        Shader24(ArrayOf("definitions", Node("id=\"A\" value=\"1\"") + Node("file=\"self.xml\""))));
    EXPECT_FALSE(ReadFile(path, true));
    EXPECT_EQ("Error: definition / general constant files are not allowed outside Shader XMLs.\n", Log());
}

TEST_F(ShaderXmlReaderTest, RelativePathsGoThroughTheSearchPaths) {
    DR_FileSystem_AddSearchPath("res://", true);
    WriteResource("shaders/j.fs", "void main() {}");
    WriteResource("shaders/j.xml", Shader24(ArrayOf("sources", Node("type=\"pixel\" file=\"j.fs\""))));
    ASSERT_TRUE(ReadFile("shaders/j.xml")) << Log();
    EXPECT_STREQ("shaders/", reader_.directory.c_str());
    ASSERT_EQ(1, Description().sources.Count());
    EXPECT_STREQ("shaders/j.fs", Description().sources[0].file.c_str());
    EXPECT_STREQ("void main() {}", Description().sources[0].code.c_str());
}

TEST_F(ShaderXmlReaderTest, ResetEmptiesTheReader) {
    const std::string path = WriteResource(
        "shaders/k.xml", Database(Info("2", "4", Node("id=\"ray_tracing_group\" value=\"2\"")) +
                                  ArrayOf("ray_payloads", Node("id=\"p\" slot=\"0\" type=\"FLOAT4\" input=\"1\"")) +
                                  ArrayOf("sources", Source("rchit"))));
    ASSERT_TRUE(ReadFile(path)) << Log();
    EXPECT_EQ(1, reader_.rayTracingGroupSet);
    EXPECT_EQ(1, reader_.sourceLines.Count());
    reader_.Reset();
    EXPECT_EQ(0, reader_.rayTracingGroupSet);
    EXPECT_EQ(0, reader_.sourceLines.Count());
    EXPECT_STREQ("", reader_.directory.c_str());
    EXPECT_EQ(0u, Description().version);
    EXPECT_EQ(0, Description().sources.Count());
}

// ---------------------------------------------------------------------------------------
// The renderer's built-in shaders.

// Every member access on the shader's blocks names a variable of the description.
void ExpectKnownMembers(const ShaderDescription& description, const ShaderSource& source) {
    std::set<std::string> inputs, outputs, constants, textures;
    if (source.stage == kStageVertex) {
        for (const VertexInputVariable& v : description.vertexInputs) inputs.insert(v.name.c_str());
        for (const VertexOutputVariable& v : description.vertexOutputs) outputs.insert(v.name.c_str());
        for (const ConstantVariable& v : description.vertexConstants.variables) constants.insert(v.name.c_str());
    } else {
        for (const VertexOutputVariable& v : description.vertexOutputs) inputs.insert(v.name.c_str());
        for (const String& v : description.pixelOutputs) outputs.insert(v.c_str());
        for (const ConstantVariable& v : description.pixelConstants.variables) constants.insert(v.name.c_str());
        for (const TextureVariable& v : description.pixelTextures) textures.insert(v.name.c_str());
    }
    MessageLog lexerLog;
    Tokenizer tokenizer(&lexerLog);
    tokenizer.rejectLeadingUnderscore = 1;
    tokenizer.Begin(source, true);
    std::vector<Token> tokens;
    for (;;) {
        Token token;
        token.Clear();
        tokenizer.NextToken(&token);
        if (token.kind == kTokenEnd) break;
        tokens.push_back(token);
        ASSERT_LT(tokens.size(), 10000u);
    }
    EXPECT_EQ(0, lexerLog.hasMessages) << lexerLog.text.c_str();
    int accesses = 0;
    for (size_t i = 0; i + 2 < tokens.size(); i++) {
        if (tokens[i].kind != kTokenIdentifier || tokens[i + 1].kind != kTokenPeriod) continue;
        const std::string block = tokens[i].text;
        const std::string member = tokens[i + 2].text;
        const std::set<std::string>* names = block == "input"       ? &inputs
                                             : block == "output"    ? &outputs
                                             : block == "constants" ? &constants
                                             : block == "texture"   ? &textures
                                                                    : nullptr;
        if (!names) continue;
        accesses++;
        EXPECT_EQ(1u, names->count(member)) << block << "." << member;
    }
    EXPECT_GT(accesses, 0);
    // The vertex stage sets every output.
    for (const std::string& output : source.stage == kStageVertex ? outputs : std::set<std::string>()) {
        EXPECT_NE(std::string::npos, std::string(source.code.c_str()).find("output." + output + " =")) << output;
    }
}

TEST_F(ShaderXmlReaderTest, BuiltInShadersLoadClean) {
    const char* const files[] = {"shaders/internal_default.xml", "shaders/internal_distance_field.xml"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const std::string text = ProjectResource(file);
        ASSERT_FALSE(text.empty());
        for (bool defer : {true, false}) {
            ASSERT_TRUE(ReadMemory(text, defer)) << Log();
            EXPECT_EQ("", Log());
            const ShaderDescription& d = Description();
            EXPECT_EQ(0x20003u, d.version);
            EXPECT_EQ(511u, d.targets);
            EXPECT_EQ(3u, d.stages);
            ASSERT_EQ(2, d.sources.Count());
            EXPECT_EQ(kStageVertex, d.sources[0].stage);
            EXPECT_EQ(kStagePixel, d.sources[1].stage);
            ASSERT_EQ(3, d.vertexInputs.Count());
            ASSERT_EQ(1, d.vertexConstants.variables.Count());
            EXPECT_STREQ("world_view_proj", d.vertexConstants.variables[0].name.c_str());
            EXPECT_EQ(kConstantSemanticWorldViewProjectionTransform, d.vertexConstants.variables[0].semantic);
            EXPECT_EQ(4, d.vertexConstants.variables[0].type.matrixSize);
            ASSERT_EQ(3, d.vertexOutputs.Count());
            ASSERT_EQ(1, d.pixelTextures.Count());
            EXPECT_STREQ("diffuse", d.pixelTextures[0].name.c_str());
            ASSERT_EQ(1, d.pixelOutputs.Count());
            EXPECT_STREQ("color", d.pixelOutputs[0].c_str());
            if (defer) continue;
            for (const ShaderSource& source : d.sources) {
                EXPECT_GT(source.line, 1);
                ExpectKnownMembers(d, source);
            }
        }
    }
    ASSERT_TRUE(ReadMemory(ProjectResource(files[1])));
    EXPECT_STREQ("DISTANCE_FIELD", Description().tags.c_str());
    EXPECT_STREQ("texture_coordinate", Description().vertexOutputs[1].name.c_str());
    ASSERT_EQ(1, Description().pixelConstants.variables.Count());
    EXPECT_STREQ("smoothing", Description().pixelConstants.variables[0].name.c_str());
    ASSERT_TRUE(ReadMemory(ProjectResource(files[0])));
    EXPECT_STREQ("", Description().tags.c_str());
    EXPECT_EQ(0, Description().pixelConstants.variables.Count());
}

}  // namespace
