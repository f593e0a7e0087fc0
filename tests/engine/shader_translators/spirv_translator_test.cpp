// The SPIR-V style translator: every stage's text compiled to SPIR-V by the
// reference compiler and checked by the SPIR-V validator, and the forms it writes.
#include "engine/shader_translators/spirv_translator.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/shader_translators/translation_driver.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/engine/shader_translators/ray_tracing_fixture.h"
#include "tests/engine/shader_translators/translation_fixture.h"

namespace translator_test {
namespace {

const char* const kVertex =
    "void main()\n{\n\toutput.position = input.position + constants.offset;\n"
    "\toutput.color = input.color * float(input.instance_id + input.vertex_id);\n\toutput.level = 17 % 5;\n}\n";
const char* const kPixel =
    "void main()\n{\n\tfloat4 d = sampleTexture(texture.diffuse, input.color.xy) * constants.tint;\n"
    "\tfloat4 l = sampleTextureLod(texture.diffuse, input.color.zw, 1.0);\n"
    "\tif (input.is_front_facing && input.level > 2) { d = d * input.face_direction; }\n"
    "\toutput.color = d + l + input.position * 0.001;\n}\n";

// Runs the SPIR-V compiler on the text (with the version line in front) and
// then the SPIR-V validator on its output. Empty when both accept it;
// otherwise what they printed and the source. binary receives the SPIR-V words.
std::string CompileAndValidate(const char* version, const std::string& text, int32_t stage,
                               std::string* binary = nullptr) {
    static const char* const kExtensions[] = {".vert", ".frag", ".rchit", ".rgen", ".rmiss"};
    char directory[] = "/tmp/spirv_test_XXXXXX";
    if (!mkdtemp(directory)) return "no temporary directory";
    const std::string source = std::string(directory) + "/s" + kExtensions[stage];
    const std::string spirv = std::string(directory) + "/s.spv";
    {
        std::ofstream file(source, std::ios::binary);
        file << version << "\n" << text;
    }
    std::string printed;
    const std::string command = "glslangValidator -V --target-env vulkan1.2 -o " + spirv + " " + source +
                                " 2>&1 && spirv-val --target-env vulkan1.2 " + spirv + " 2>&1";
    int status = -1;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t read = 0;
        while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0) printed.append(buffer, read);
        status = pclose(pipe);
    }
    if (binary) {
        std::ifstream file(spirv, std::ios::binary);
        binary->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    unlink(source.c_str());
    unlink(spirv.c_str());
    rmdir(directory);
    if (status == 0) return std::string();
    return printed + "\n--- source ---\n" + version + "\n" + text;
}

const char* VersionOf(int32_t stage) {
    return stage == kStageVertex || stage == kStagePixel ? "#version 450" : "#version 460";
}

// The driver's compile step for the SPIR-V style target in tests: the text
// through the SPIR-V compiler and validator, the SPIR-V words as the code.
class ValidatingSPIRVCompiler : public ShaderCompiler {
public:
    bool Compile(uint32_t, uint32_t, int32_t stage, const char* text, unsigned char, Array<uint8_t>* output) override {
        std::string binary;
        problems = CompileAndValidate(VersionOf(stage), text, stage, &binary);
        if (!problems.empty()) return false;
        for (char byte : binary) output->Add(static_cast<uint8_t>(byte));
        return true;
    }

    std::string problems;
};

bool ToolsPresent() {
    return system("command -v glslangValidator >/dev/null 2>&1 && command -v spirv-val >/dev/null 2>&1") == 0;
}

std::string Translate(int32_t stage, const std::string& code, const ShaderDescription& description,
                      std::string* log = nullptr) {
    MessageLog unused;
    SPIRVTranslator translator(&unused);
    const StageResult result = CompileStage(&translator, description, stage, code, kTargetSPIRV);
    EXPECT_TRUE(result.parsed) << result.log;
    if (log) {
        *log = result.log;
    } else {
        EXPECT_TRUE(result.translated) << result.log;
    }
    return result.text;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct StageCase {
    const char* name;
    int32_t stage;
    const char* version;
};

class SPIRVValidation : public ::testing::TestWithParam<StageCase> {};

TEST_P(SPIRVValidation, CompilesAndValidates) {
    if (!ToolsPresent()) GTEST_SKIP() << "glslangValidator or spirv-val is not installed";
    const int32_t stage = GetParam().stage;
    std::string text;
    if (stage == kStageVertex || stage == kStagePixel) {
        text = Translate(stage, stage == kStageVertex ? kVertex : kPixel, MakeDescription());
    } else {
        text = Translate(stage, RayStageSource(stage), MakeRayDescription(stage));
    }
    ASSERT_FALSE(text.empty());
    const std::string problems = CompileAndValidate(GetParam().version, text, stage);
    EXPECT_TRUE(problems.empty()) << problems;
}

INSTANTIATE_TEST_SUITE_P(Stages, SPIRVValidation,
                         ::testing::Values(StageCase{"Vertex", kStageVertex, "#version 450"},
                                           StageCase{"Pixel", kStagePixel, "#version 450"},
                                           StageCase{"ClosestHit", kStageClosestHit, "#version 460"},
                                           StageCase{"RayGeneration", kStageRayGeneration, "#version 460"},
                                           StageCase{"Miss", kStageMiss, "#version 460"}),
                         [](const ::testing::TestParamInfo<StageCase>& info) { return info.param.name; });

TEST(SPIRVTranslation, StageInterfaceAtExplicitLocations) {
    const ShaderDescription description = MakeDescription();
    const std::string vertex = Translate(kStageVertex, kVertex, description);
    // POSITION is gl_Position and keeps its location unused; integers are flat.
    EXPECT_EQ(
        vertex.rfind("layout(location = 0) in vec4 _in_position;\nlayout(location = 1) in vec4 _in_color;\n\n"
                     "layout(set = 0, binding = 0) uniform Uniforms\n{\n\tvec4 _const_offset;\n};\n\n"
                     "layout(location = 1) out vec4 _vary_color;\nlayout(location = 2) flat out int _vary_level;\n",
                     0),
        0u)
        << vertex;
    EXPECT_TRUE(Has(vertex, "gl_Position = _in_position + _const_offset;")) << vertex;
    // Vulkan numbers instances from the first instance of the draw.
    EXPECT_TRUE(Has(vertex, "float(gl_InstanceIndex + gl_VertexIndex)")) << vertex;
    const std::string pixel = Translate(kStagePixel, kPixel, description);
    EXPECT_EQ(pixel.rfind("layout(location = 1) in vec4 _vary_color;\nlayout(location = 2) flat in int _vary_level;\n\n"
                          "layout(set = 1, binding = 0) uniform Uniforms\n{\n\tvec4 _const_tint;\n};\n\n"
                          "layout(set = 2, binding = 0) uniform sampler _smp_diffuse;\n"
                          "layout(set = 3, binding = 0) uniform texture2D _tex_diffuse;\n\n"
                          "layout(location = 0) out vec4 _out_color;\n",
                          0),
              0u)
        << pixel;
    EXPECT_TRUE(Has(pixel, "textureLod(sampler2D(_tex_diffuse, _smp_diffuse), _vary_color.zw, 1.0f)")) << pixel;
    EXPECT_TRUE(Has(pixel, " + gl_FragCoord * 0.001f")) << pixel;
}

TEST(SPIRVTranslation, PushConstantsOffsetTheFirstMember) {
    for (int32_t offset : {16, 0}) {
        ShaderDescription description = MakeDescription();
        description.vertexConstants.pushConstantOffset = offset;
        AddConstant(&description.vertexConstants, "scale", "float4");
        const std::string text = Translate(kStageVertex, kVertex, description);
        const std::string member = offset ? "\tlayout(offset = 16) vec4 _const_offset;\n" : "\tvec4 _const_offset;\n";
        EXPECT_TRUE(Has(text, "layout(push_constant) uniform Uniforms\n{\n" + member + "\tvec4 _const_scale;\n};\n"))
            << text;
    }
}

// The description's shared constants are read in both stages: they open the
// stage's one block, so no second block takes its set and binding.
TEST(SPIRVTranslation, SharedConstantsJoinTheStageBlock) {
    ShaderDescription description = MakeDescription();
    AddConstant(&description.constants, "gamma", "float");
    const std::string text =
        Translate(kStagePixel, "void main() { output.color = constants.tint * constants.gamma; }", description);
    EXPECT_TRUE(Has(text,
                    "layout(set = 1, binding = 0) uniform Uniforms\n{\n\tfloat _const_gamma;\n"
                    "\tvec4 _const_tint;\n};\n"))
        << text;
    EXPECT_EQ(text.find("uniform Uniforms"), text.rfind("uniform Uniforms")) << text;
    if (!ToolsPresent()) GTEST_SKIP() << "glslangValidator or spirv-val is not installed";
    const std::string problems = CompileAndValidate("#version 450", text, kStagePixel);
    EXPECT_TRUE(problems.empty()) << problems;
}

TEST(SPIRVTranslation, RayStageResources) {
    const std::string hit =
        Translate(kStageClosestHit, RayStageSource(kStageClosestHit), MakeRayDescription(kStageClosestHit));
    EXPECT_EQ(hit.rfind("#extension GL_NV_ray_tracing : require\n#extension GL_EXT_shader_16bit_storage : require\n"
                        "#extension GL_EXT_nonuniform_qualifier : require\n\n",
                        0),
              0u)
        << hit;
    EXPECT_TRUE(Has(hit,
                    "layout(set = 1, binding = 0) buffer Buffer0\n{\n\tuint16_t data[];\n} _buf_indices;\n\n"
                    "layout(set = 1, binding = 1) buffer Buffer1\n{\n\tvec4 data[];\n} _buf_positions;\n"))
        << hit;
    EXPECT_TRUE(Has(hit, "} _buf_meshes[];\n")) << hit;
    EXPECT_TRUE(Has(hit, "layout(set = 2, binding = 0) uniform sampler2D _tex_sky;\n")) << hit;
    // The triangle hit gives two barycentric weights.
    EXPECT_TRUE(Has(hit,
                    "layout(set = 0, binding = 1) uniform accelerationStructureNV _acceleration_structure;\n"
                    "hitAttributeNV vec2 _hit_attribute;\n"))
        << hit;
    EXPECT_TRUE(Has(hit,
                    "layout(location = 0) rayPayloadInNV vec4 _pay_color;\n"
                    "layout(location = 1) rayPayloadNV float _pay_shadow;\n\nvoid main()"))
        << hit;
    EXPECT_TRUE(
        Has(hit, "uvec3(_buf_indices.data[prim], _buf_indices.data[(prim) + 1], _buf_indices.data[(prim) + 2])"))
        << hit;
    EXPECT_TRUE(Has(hit, "_buf_meshes[prim].data[tri.y]")) << hit;
    EXPECT_TRUE(Has(hit, "(gl_ObjectToWorldNV * (_buf_positions.data[tri.x]))")) << hit;
    EXPECT_TRUE(Has(hit, "textureLod(_tex_sky, bary, 0.0f)")) << hit;
    EXPECT_TRUE(Has(hit,
                    "traceNV(_acceleration_structure, 0, 255, 0, 0, 1, gl_WorldRayOriginNV + p, 0.01f, "
                    "gl_WorldRayDirectionNV, 10.0f, 1)"))
        << hit;
    const std::string generation =
        Translate(kStageRayGeneration, RayStageSource(kStageRayGeneration), MakeRayDescription(kStageRayGeneration));
    EXPECT_TRUE(Has(generation, "layout(set = 0, binding = 2, rgba8) uniform image2D _img_target;\n")) << generation;
    EXPECT_TRUE(Has(generation, "imageStore(_img_target, ivec2(id.xy), ")) << generation;
    EXPECT_FALSE(Has(generation, "hitAttributeNV")) << generation;
    const std::string miss = Translate(kStageMiss, RayStageSource(kStageMiss), MakeRayDescription(kStageMiss));
    EXPECT_TRUE(Has(miss, "_acceleration_structure;\n")) << miss;
    EXPECT_FALSE(Has(miss, "hitAttributeNV")) << miss;
}

TEST(SPIRVTranslation, RenamedBuiltIns) {
    const std::string text = Translate(kStageRayGeneration,
                                       "void main() { uint u = floatBitsToUint(1.0); "
                                       "ray_payloads.color = unpackUnorm4ToFloat4(u); }",
                                       MakeRayDescription(kStageRayGeneration));
    EXPECT_TRUE(Has(text, "uint u = floatBitsToUint(1.0f);")) << text;
    EXPECT_TRUE(Has(text, "_pay_color = unpackUnorm4x8(u);")) << text;
}

TEST(SPIRVTranslation, BoneIndicesAreUnsignedAndReadAsTheLanguageType) {
    ShaderDescription description = MakeDescription();
    VertexInputVariable bones;
    bones.name = "bones";
    bones.semantic = kVertexBoneIndices;
    GetVertexInputType(kVertexBoneIndices, &bones.type);
    description.vertexInputs.Add(bones);
    const std::string text = Translate(kStageVertex,
                                       "void main() { output.position = input.position; output.color = input.color; "
                                       "output.level = input.bones.x; }",
                                       description);
    EXPECT_TRUE(Has(text, "layout(location = 2) in uvec4 _in_bones;\n")) << text;
    EXPECT_TRUE(Has(text, "_vary_level = ivec4(_in_bones).x;")) << text;
    if (!ToolsPresent()) GTEST_SKIP() << "glslangValidator or spirv-val is not installed";
    const std::string problems = CompileAndValidate("#version 450", text, kStageVertex);
    EXPECT_TRUE(problems.empty()) << problems;
}

// From Shader XML to SPIR-V through the driver, with the compile step above.
class SPIRVDriverTest : public fs_test::FileSystemTest {};

TEST_F(SPIRVDriverTest, CompiledStagesHoldSPIRV) {
    if (!ToolsPresent()) GTEST_SKIP() << "glslangValidator or spirv-val is not installed";
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"info\">"
        "<node id=\"version\" value=\"2\"/><node id=\"revision\" value=\"3\"/></array>\n"
        "<array id=\"vertex_input\"><node id=\"position\" semantic=\"POSITION\"/></array>\n"
        "<array id=\"vertex_output\"><node id=\"position\" type=\"FLOAT4\" semantic=\"POSITION\"/>"
        "<node id=\"uv\" type=\"FLOAT2\"/></array>\n<array id=\"pixel_output\"><node id=\"color\"/></array>\n"
        "<array id=\"sources\"><node type=\"vertex\"><![CDATA[\nvoid main() { output.position = input.position; "
        "output.uv = input.position.xy; }\n]]></node><node type=\"pixel\"><![CDATA[\nvoid main() { "
        "output.color = float4(input.uv, 0.0, 1.0); }\n]]></node></array>\n</root>\n";
    TranslationDriver driver;
    ValidatingSPIRVCompiler* compiler = new ValidatingSPIRVCompiler;
    driver.compilers[0] = compiler;  // the driver deletes it
    driver.SetUp(kTargetSPIRV, "", false);
    ASSERT_TRUE(driver.reader.ReadMemory(xml.c_str(), false)) << driver.messages.text.c_str();
    for (ShaderSource& source : driver.reader.description.sources) source.file = "res://shaders/test.xml";
    TranslationRequest request;
    request.targets = kTargetSPIRV;
    request.compile = 1;
    request.descriptionLoaded = 1;
    ASSERT_TRUE(driver.TranslateShaderXML("shaders/test.xml", request, false))
        << driver.report.text.c_str() << compiler->problems;
    const ShaderCode* code = driver.CodeOf(kTargetSPIRV);
    ASSERT_NE(code, nullptr);
    for (int32_t stage : {kStageVertex, kStagePixel}) {
        const dr_buffer_t& buffer = code->stageCode[stage];
        ASSERT_GE(buffer.length, 4) << stage;
        uint32_t magic = 0;
        memcpy(&magic, buffer.data, sizeof(magic));
        EXPECT_EQ(magic, 0x07230203u) << stage;
    }
}

TEST(SPIRVTranslation, CreatedByTheDriverForItsTarget) {
    MessageLog log;
    std::unique_ptr<Translator> translator(TranslationDriver::CreateTranslator(kTargetSPIRV, &log));
    EXPECT_NE(dynamic_cast<SPIRVTranslator*>(translator.get()), nullptr);
}

}  // namespace
}  // namespace translator_test
