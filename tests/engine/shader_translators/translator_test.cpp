// The GLSL 2.1 and ESSL 2.0 translators on sources compiled by the front end: the
// texts they write, the validator's verdict on them, and their refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/shader_compiler/shader_xml_reader.h"
#include "engine/shader_translators/essl20_translator.h"
#include "engine/shader_translators/translation_driver.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/engine/shader_translators/translation_fixture.h"
#include "tests/project_resources.h"

namespace translator_test {
namespace {

// A vertex and a pixel source that between them use most of what the language has.
const char* const kVertex =
    "void main()\n{\n\toutput.position = input.position + constants.offset;\n\toutput.color = input.color;\n"
    "\toutput.level = 17;\n\toutput.level %= 4;\n\toutput.level *= 3;\n}\n";
const char* const kPixel =
    "struct Light { float3 direction; float power; };\n"
    "float4 Shade(float4 c);\n"
    "float4 Shade(float4 c) { return lerp(c * constants.tint, c, 0.5); }\n"
    "float One() { return 1.0; }\n"
    "void main()\n{\n\tint r = input.level % 5;\n"
    "\tint3 v = int3(input.level, input.level + 2, input.level - 8) % int3(4, 6, 3);\n"
    "\tfloat4 d = sampleTexture(texture.diffuse, frac(input.color.xy));\n"
    "\tLight light;\n\tlight.power = rsqrt(2.0);\n"
    "\tfloat a[2] = {0.5, 1.0}, b;\n\tb[0] = saturate(d.x);\n"
    "\tif (r == 2) { output.color = Shade(input.color); } else if (r > 3) output.color = d; else { discard; }\n"
    "\tfor (int i = 0; i < 2; i++) { a[i] += 1.0; }\n\tdo { r -= 1; } while (r > 0);\n\twhile (r < 3) r++;\n"
    "\tif (all(d.xyz) && any(d.xy) && input.is_front_facing) { b[1] = atan2(d.y, d.x); }\n"
    "\toutput.color.w = input.position.y + a[1] + One() + float(v.z) + input.face_direction;\n}\n";

struct TargetCase {
    const char* name;
    uint32_t target;
    const char* version;
};

class TranslatorValidation : public ::testing::TestWithParam<TargetCase> {};

TEST_P(TranslatorValidation, BothStagesPassTheValidator) {
    const ShaderDescription description = MakeDescription();
    MessageLog unused;
    std::unique_ptr<Translator> translator(TranslationDriver::CreateTranslator(GetParam().target, &unused));
    ASSERT_TRUE(translator);
    for (int32_t stage : {kStageVertex, kStagePixel}) {
        SCOPED_TRACE(stage);
        const StageResult result =
            CompileStage(translator.get(), description, stage, stage == kStageVertex ? kVertex : kPixel, GetParam().target);
        ASSERT_TRUE(result.parsed) << result.log;
        ASSERT_TRUE(result.translated) << result.log;
        std::string report;
        EXPECT_TRUE(Validate(GetParam().version, result.text, stage, &report)) << report;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, TranslatorValidation,
                         ::testing::Values(TargetCase{"GLSL21", kTargetGLSL21, "#version 120"},
                                           TargetCase{"ESSL20", kTargetESSL20, "#version 100"},
                                           TargetCase{"GLSL31", kTargetGLSL31, "#version 140"},
                                           TargetCase{"ESSL30", kTargetESSL30, "#version 300 es"}),
                         [](const ::testing::TestParamInfo<TargetCase>& info) { return info.param.name; });

// Translates one stage; the test fails when the front end refuses the source.
std::string Translated(uint32_t target, int32_t stage, const std::string& code,
                       const ShaderDescription& description = MakeDescription()) {
    MessageLog unused;
    std::unique_ptr<Translator> translator(TranslationDriver::CreateTranslator(target, &unused));
    const StageResult result = CompileStage(translator.get(), description, stage, code, target);
    EXPECT_TRUE(result.parsed) << result.log;
    EXPECT_TRUE(result.translated) << result.log;
    return result.text;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(GLSL21Translation, LayoutOfTheBody) {
    const std::string text = Translated(kTargetGLSL21, kStagePixel, kPixel);
    // Declarations are grouped in the preamble, a blank line before the body.
    EXPECT_EQ(text.rfind("varying vec4 _vary_color;\nvarying float _vary_level;\n\n"
                         "uniform vec4 _const_tint;\nuniform vec4 _const_viewport_dimensions;\n\n"
                         "uniform sampler2D _tex_diffuse;\n\nstruct Light\n{\n\tvec3 direction;\n\tfloat power;\n};\n\n",
                         0),
              0u)
        << text;
    EXPECT_TRUE(Has(text, "vec4 Shade(vec4 c);\n\nvec4 Shade(vec4 c)\n{\n\treturn mix(c * _const_tint, c, 0.5f);\n}\n"))
        << text;
    EXPECT_TRUE(Has(text, "\tvec4 d = texture2D(_tex_diffuse, fract(_vary_color.xy));\n\tLight light;\n"
                          "\tlight.power = inversesqrt(2.0f);\n\n\tfloat a[2] = float[]\n\t(\n\t\t0.5f,\n\t\t1.0f\n\t), b[2];\n\n"))
        << text;
    EXPECT_TRUE(Has(text, "\tif (r == 2)\n\t{\n\t\tgl_FragColor = Shade(_vary_color);\n\t}\n\telse if (r > 3)\n"
                          "\t\tgl_FragColor = d;\n\telse\n\t{\n\t\tdiscard;\n\t}\n\n"))
        << text;
    EXPECT_TRUE(Has(text, "\tdo\n\t{\n\t\tr -= 1;\n\t}\n\twhile (r > 0);\n\n\twhile (r < 3)\n\t\tr++;\n\n")) << text;
    EXPECT_TRUE(Has(text, "if (all(bvec3(d.xyz)) && any(bvec2(d.xy)) && gl_FrontFacing)\n")) << text;
    EXPECT_TRUE(Has(text, "b[1] = atan(d.y, d.x);")) << text;
    EXPECT_TRUE(Has(text, "\tb[0] = clamp(d.x, 0.0f, 1.0f);\n")) << text;
    EXPECT_TRUE(Has(text, "float One()\n{\n\treturn 1.0f;\n}\n")) << text;
    EXPECT_TRUE(Has(text, " + One() + ")) << text;
    EXPECT_TRUE(Has(text, "(gl_FrontFacing ? 1.0f : -1.0f)")) << text;
}

// A loop condition that declares its variable keeps the declaration's type, in every GLSL
// form, and the validator takes the result.
TEST_P(TranslatorValidation, ConditionsDeclareTheirVariablesWithTheirTypes) {
    const char* const code =
        "void main()\n{\n\tint n = input.level;\n\twhile (bool more = n > 0) { n -= 1; }\n"
        "\tfor (int i = 0; bool go = i < 3; i++) { n += 1; }\n\toutput.color = float4(1.0, 1.0, 1.0, 1.0);\n}\n";
    const std::string text = Translated(GetParam().target, kStagePixel, code);
    EXPECT_TRUE(Has(text, "while (bool more = n > 0)\n")) << text;
    EXPECT_TRUE(Has(text, "for (int i = 0; bool go = i < 3; i++)\n")) << text;
    std::string report;
    EXPECT_TRUE(Validate(GetParam().version, text, kStagePixel, &report)) << report;
}

// A conversion to a matrix, as the front end builds one around an integer operand, is written
// with the target's type name.
TEST(MatrixConversions, UseTheTargetsTypeName) {
    const struct {
        uint32_t target;
        const char* matrix;
        const char* expected;
    } cases[] = {
        {kTargetGLSL21, "float4x4", "mat4(n)"}, {kTargetGLSL21, "float2x2", "mat2(n)"},
        {kTargetESSL20, "float3x3", "mat3(n)"}, {kTargetGLSL31, "float4x4", "mat4(n)"},
        {kTargetESSL30, "float3x3", "mat3(n)"}, {kTargetSPIRV, "float2x2", "mat2(n)"},
        {kTargetHLSL11, "float4x4", "float4x4(n)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.target) + " " + c.matrix);
        MessageLog log;
        ShaderParser parser(&log);
        VariableNode operand;
        operand.name = "n";
        operand.type = TypeOfName("int");
        const SyntaxNode* conversion = parser.MakeConversion(&operand, TypeOfName(c.matrix));
        ASSERT_NE(conversion, &operand);
        std::unique_ptr<Translator> translator(TranslationDriver::CreateTranslator(c.target, &log));
        translator->EmitNode(conversion);
        EXPECT_EQ(std::string(translator->output.c_str()), c.expected);
    }
}

// GLSL 1.20 has gl_InstanceID through its extension only; later forms have it built in.
TEST(InstanceId, GLSL21RequiresTheDrawInstancedExtensionOnce) {
    const char* const code =
        "void main() { output.position = input.position * float(input.instance_id + input.instance_id); "
        "output.color = input.color; output.level = 1; }";
    const std::string old_form = Translated(kTargetGLSL21, kStageVertex, code);
    EXPECT_EQ(old_form.rfind("#extension GL_ARB_draw_instanced : require\n\nattribute", 0), 0u) << old_form;
    EXPECT_EQ(old_form.find("#extension", 1), std::string::npos) << old_form;
    EXPECT_TRUE(Has(old_form, "float(gl_InstanceID + gl_InstanceID)")) << old_form;
    const std::string later_form = Translated(kTargetGLSL31, kStageVertex, code);
    EXPECT_FALSE(Has(later_form, "#extension")) << later_form;
    EXPECT_TRUE(Has(later_form, "float(gl_InstanceID + gl_InstanceID)")) << later_form;
}

TEST(GLSL21Translation, IntegerModuloGoesThroughFloatMod) {
    const std::string text = Translated(kTargetGLSL21, kStagePixel,
                                        "void main() { int3 v = int3(7, 8, 9); int s = 5; v = v % int3(2, 3, 4); "
                                        "s %= 3; output.color = float4(float(v.x), float(s), 0.0, 1.0); }");
    EXPECT_TRUE(Has(text, "v = ivec3(mod(vec3(v), vec3(ivec3(2, 3, 4))));")) << text;
    EXPECT_TRUE(Has(text, "s = int(mod(float(s), float(3)));")) << text;
}

TEST(GLSL21Translation, SamplingWithLevelRequiresTheExtensionOnce) {
    const std::string text =
        Translated(kTargetGLSL21, kStagePixel,
                   "void main() { float4 a = sampleTextureLod(texture.diffuse, float2(0.0, 0.0), 0.0); "
                   "float4 b = sampleTextureLod(texture.diffuse, float2(1.0, 1.0), 1.0); output.color = a + b; }");
    EXPECT_EQ(text.rfind("#extension GL_EXT_gpu_shader4 : require\n\nvarying", 0), 0u) << text;
    EXPECT_EQ(text.find("#extension", 1), std::string::npos) << text;
    EXPECT_TRUE(Has(text, "texture2DLod(_tex_diffuse, vec2(0.0f, 0.0f), 0.0f)")) << text;
}

// Every declarator of an array declaration is written; after ESSL's element
// assignments the next declarator starts a declaration of its own.
TEST(ArrayDeclarators, EveryDeclaratorIsWritten) {
    const char* const code =
        "void main() { float a[2], b; float c[2] = {1.0, 2.0}, d; a[0] = 1.0; b[1] = 2.0; d[0] = c[1]; "
        "output.color = float4(a[0], b[1], d[0], 1.0); }";
    const std::string glsl = Translated(kTargetGLSL21, kStagePixel, code);
    EXPECT_TRUE(Has(glsl, "\tfloat a[2], b[2];\n")) << glsl;
    EXPECT_TRUE(Has(glsl, "\tfloat c[2] = float[]\n\t(\n\t\t1.0f,\n\t\t2.0f\n\t), d[2];\n")) << glsl;
    const std::string essl = Translated(kTargetESSL20, kStagePixel, code);
    EXPECT_TRUE(Has(essl, "\tfloat a[2], b[2];\n")) << essl;
    EXPECT_TRUE(Has(essl, "\tfloat c[2];\n\tc[0] = 1.0;\n\tc[1] = 2.0;\n\tfloat d[2];\n")) << essl;
    std::string report;
    EXPECT_TRUE(Validate("#version 100", essl, kStagePixel, &report)) << report;
    EXPECT_TRUE(Validate("#version 120", glsl, kStagePixel, &report)) << report;
}

// Integer vertex outputs travel in float varyings: declared as floats, written
// through the float constructor, read back as integers.
TEST(IntegerVertexOutputs, TravelAsFloats) {
    ShaderDescription description = MakeDescription();
    AddVertexOutput(&description, "cell", "int2", kVaryingTextureCoordinate);
    const std::string vertex = Translated(kTargetESSL20, kStageVertex,
                                          "void main() { output.position = input.position; output.color = input.color; "
                                          "output.level = 3; output.cell = int2(1, 2); output.cell.y += output.level; "
                                          "output.level %= 2; output.level++; }",
                                          description);
    EXPECT_TRUE(Has(vertex, "varying float _vary_level;\nvarying vec2 _vary_cell;\n")) << vertex;
    EXPECT_TRUE(Has(vertex, "\t_vary_level = float(3);\n\t_vary_cell = vec2(ivec2(1, 2));\n")) << vertex;
    EXPECT_TRUE(Has(vertex, "\t_vary_cell.y = float(ivec2(_vary_cell).y + int(_vary_level));\n")) << vertex;
    EXPECT_TRUE(Has(vertex, "\t_vary_level = float(int(mod(float(int(_vary_level)), float(2))));\n")) << vertex;
    EXPECT_TRUE(Has(vertex, "\t_vary_level++;\n")) << vertex;
    const std::string pixel = Translated(
        kTargetESSL20, kStagePixel, "void main() { output.color = float4(float(input.cell.x + input.level)); }",
        description);
    EXPECT_TRUE(Has(pixel, "varying float _vary_level;\nvarying vec2 _vary_cell;\n")) << pixel;
    EXPECT_TRUE(Has(pixel, "ivec2(floor(_vary_cell + 0.5)).x + int(floor(_vary_level + 0.5))")) << pixel;
    std::string report;
    EXPECT_TRUE(Validate("#version 100", vertex, kStageVertex, &report)) << report;
    EXPECT_TRUE(Validate("#version 100", pixel, kStagePixel, &report)) << report;
}

TEST(IntegerVertexOutputs, VertexInputsOfIntegerTypeAreReadBack) {
    ShaderDescription description = MakeDescription();
    VertexInputVariable bones;
    bones.name = "bones";
    bones.semantic = kVertexBoneIndices;
    GetVertexInputType(kVertexBoneIndices, &bones.type);
    description.vertexInputs.Add(bones);
    const std::string vertex =
        Translated(kTargetGLSL21, kStageVertex,
                   "void main() { output.position = input.position; output.color = input.color; "
                   "output.level = input.bones.x; }",
                   description);
    EXPECT_TRUE(Has(vertex, "attribute vec4 _in_bones;\n")) << vertex;
    EXPECT_TRUE(Has(vertex, "_vary_level = float(ivec4(_in_bones).x);")) << vertex;
}

TEST(ESSL20Translation, WithoutPositionOutputNothingIsFlipped) {
    ShaderDescription description = MakeDescription();
    description.vertexOutputs[0].semantic = kVaryingTextureCoordinate;
    const std::string vertex = Translated(kTargetESSL20, kStageVertex,
                                          "void main() { output.position = input.position; output.color = input.color; "
                                          "output.level = 1; }",
                                          description);
    EXPECT_TRUE(Has(vertex, "varying vec4 _vary_position;")) << vertex;
    EXPECT_TRUE(Has(vertex, "_vary_position = _in_position;")) << vertex;
    const std::string pixel =
        Translated(kTargetESSL20, kStagePixel, "void main() { output.color = input.position; }", description);
    EXPECT_TRUE(Has(pixel, "gl_FragColor = _vary_position;")) << pixel;
    EXPECT_FALSE(Has(pixel, "viewport_dimensions")) << pixel;
}

TEST(ESSL20Translation, PositionReadWithoutPixelConstantsDeclaresTheViewport) {
    ShaderDescription description = MakeDescription();
    description.pixelConstants.variables.Clear();
    const std::string pixel = Translated(kTargetESSL20, kStagePixel,
                                         "void main() { output.color = saturate(input.position); }", description);
    EXPECT_TRUE(Has(pixel, "varying float _vary_level;\n\nuniform vec4 _const_viewport_dimensions;\n\nuniform sampler2D"))
        << pixel;
    EXPECT_TRUE(Has(pixel, "gl_FragColor = clamp(vec4(gl_FragCoord.x, _const_viewport_dimensions.y - gl_FragCoord.y, "
                           "gl_FragCoord.zw), 0.0, 1.0);"))
        << pixel;
}

struct Refusal {
    const char* name;
    uint32_t target;
    int32_t stage;
    const char* code;
    const char* log;
};

class TranslatorRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(TranslatorRefusals, TranslateFailsWithTheMessages) {
    MessageLog unused;
    GLSL21Translator glsl(&unused);
    ESSL20Translator essl(&unused);
    Translator* translator = GetParam().target == kTargetGLSL21 ? static_cast<Translator*>(&glsl) : &essl;
    ShaderDescription description = MakeDescription();
    if (strstr(GetParam().code, "flag")) AddVertexOutput(&description, "flag", "bool", kVaryingTextureCoordinate);
    const StageResult result = CompileStage(translator, description, GetParam().stage, GetParam().code, GetParam().target);
    ASSERT_TRUE(result.parsed) << result.log;
    EXPECT_FALSE(result.translated);
    EXPECT_EQ(result.log, GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TranslatorRefusals,
    ::testing::Values(
        Refusal{"BitwiseOperators", kTargetESSL20, kStagePixel,
                "void main() { int a = 6; int b = (a & 3) | (a << 1); b ^= ~a; output.color = float4(float(b)); }",
                "Error: bit-wise operations are not supported.\nError: bit-wise operations are not supported.\n"
                "Error: bit-wise operations are not supported.\nError: bit-wise operations are not supported.\n"
                "Error: bit-wise operations are not supported.\n"},
        Refusal{"BitwiseInGLSL21", kTargetGLSL21, kStagePixel,
                "void main() { int a = 6 >> 1; output.color = float4(float(a)); }",
                "Error: bit-wise operations are not supported.\n"},
        Refusal{"SampleTextureLod", kTargetESSL20, kStagePixel,
                "void main() { output.color = sampleTextureLod(texture.diffuse, float2(0.0, 0.0), 0.0); }",
                "Error: function 'sampleTextureLod' is not supported.\n"},
        Refusal{"SampleTextureGrad", kTargetESSL20, kStagePixel,
                "void main() { float2 c = float2(0.0, 0.0); "
                "output.color = sampleTextureGrad(texture.diffuse, c, c, c); }",
                "Error: function 'sampleTextureGrad' is not supported.\n"},
        Refusal{"Transpose", kTargetESSL20, kStagePixel,
                "void main() { float2x2 m = transpose(float2x2(1.0, 0.0, 0.0, 1.0)); output.color = float4(m[0].x); }",
                "Error: function 'transpose' is not supported.\n"},
        Refusal{"UnsignedIntegers", kTargetESSL20, kStagePixel,
                "void main() { uint u = 3u; output.color = float4(float(u)); }",
                "Error: unsigned integers are not supported.\n"},
        Refusal{"UnsignedIntegersInGLSL21", kTargetGLSL21, kStagePixel,
                "void main() { uint2 u = uint2(3u, 4u); output.color = float4(float(u.x)); }",
                "Error: unsigned integers are not supported.\nError: unsigned integers are not supported.\n"},
        Refusal{"GlobalArrayInitializer", kTargetESSL20, kStagePixel,
                "float weights[2] = {0.25, 0.75};\nvoid main() { output.color = float4(weights[1]); }",
                "Error: array declarations in global scope are not supported.\n"},
        Refusal{"InstanceId", kTargetESSL20, kStageVertex,
                "void main() { output.position = input.position * float(input.instance_id); "
                "output.color = input.color; output.level = 1; }",
                "Error: 'input.instance_id' is not supported.\n"},
        Refusal{"VertexId", kTargetGLSL21, kStageVertex,
                "void main() { output.position = input.position; output.color = input.color; "
                "output.level = input.vertex_id; }",
                "Error: 'input.vertex_id' is not supported.\n"},
        Refusal{"BoolVertexOutput", kTargetESSL20, kStageVertex,
                "void main() { output.position = input.position; output.color = input.color; output.level = 1; "
                "output.flag = true; }",
                "Error: vertex output 'flag' of type 'bool' is not supported.\n"},
        Refusal{"BoolPixelInput", kTargetGLSL21, kStagePixel,
                "void main() { output.color = float4(input.flag ? 1.0 : 0.0); }",
                "Error: vertex output 'flag' of type 'bool' is not supported.\n"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// Descriptions up to version 2.2 reach their constants as globals.
TEST(GLSL21Translation, StageConstantsOfOldDescriptions) {
    ShaderDescription description = MakeDescription();
    description.version = (2u << 16) | 2u;
    const std::string text = Translated(kTargetGLSL21, kStagePixel, "void main() { output.color = tint; }", description);
    EXPECT_TRUE(Has(text, "uniform vec4 _const_tint;\n")) << text;
    EXPECT_TRUE(Has(text, "\tgl_FragColor = _const_tint;\n")) << text;
}

// A root without statements gives an empty body: only the preamble and a blank line.
TEST(TranslatorBase, EmptyRootAndReset) {
    const ShaderDescription description = MakeDescription();
    MessageLog log;
    ESSL20Translator translator(&log);
    ASSERT_TRUE(translator.Translate(&description, kTargetESSL20, 0, kStageVertex, nullptr));
    EXPECT_STREQ(translator.output.c_str(),
                 "attribute vec4 _in_position;\nattribute vec4 _in_color;\n\nuniform vec4 _const_offset;\n\n"
                 "varying vec4 _vary_color;\nvarying float _vary_level;\n\n");
    ShaderDescription bare;
    ASSERT_TRUE(translator.Translate(&bare, kTargetESSL20, 0, kStageVertex, nullptr));
    EXPECT_STREQ(translator.output.c_str(), "");
    translator.Reset();
    EXPECT_EQ(translator.stage, Translator::kNoStage);
    EXPECT_EQ(translator.description, nullptr);
    EXPECT_STREQ(log.text.c_str(), "");
}

// The renderer's default shader in ESSL 2.0, exactly.
class DefaultShaderTranslation : public fs_test::FileSystemTest {};

TEST_F(DefaultShaderTranslation, ESSL20Text) {
    MessageLog log;
    ShaderXMLReader reader(&log);
    const std::string text = ProjectResource("shaders/internal_default.xml");
    ASSERT_TRUE(reader.ReadMemory(text.c_str(), false)) << log.text.c_str();
    ASSERT_EQ(reader.description.sources.Count(), 2);
    const std::string vertex =
        Translated(kTargetESSL20, kStageVertex, reader.description.sources[0].code.c_str(), reader.description);
    EXPECT_EQ(vertex,
              "attribute vec4 _in_position;\nattribute vec4 _in_color;\nattribute vec2 _in_texture_coordinate;\n\n"
              "uniform mat4 _const_world_view_proj;\n\n"
              "varying vec4 _vary_color;\nvarying vec2 _vary_texture_coordinate;\n\n"
              "void main()\n{\n\tgl_Position = _in_position * _const_world_view_proj;\n\t_vary_color = _in_color;\n"
              "\t_vary_texture_coordinate = _in_texture_coordinate;\n}\n");
    const std::string pixel =
        Translated(kTargetESSL20, kStagePixel, reader.description.sources[1].code.c_str(), reader.description);
    EXPECT_EQ(pixel,
              "#if defined(GL_FRAGMENT_PRECISION_HIGH)\n\nprecision highp float;\n\n#else\n\n"
              "precision mediump float;\n\n#endif\n\n"
              "varying vec4 _vary_color;\nvarying vec2 _vary_texture_coordinate;\n\n"
              "uniform sampler2D _tex_diffuse;\n\n"
              "void main()\n{\n\tvec4 diffuse = texture2D(_tex_diffuse, _vary_texture_coordinate);\n"
              "\tgl_FragColor = _vary_color * diffuse;\n}\n");
}

}  // namespace
}  // namespace translator_test

namespace translator_test {
namespace {

struct Glsl31Case {
    const char* name;
    uint32_t target;
    int32_t stage;
    const char* code;
    std::vector<const char*> present;
    std::vector<const char*> absent;
};

class GLSL31Texts : public ::testing::TestWithParam<Glsl31Case> {};

TEST_P(GLSL31Texts, WritesTheLaterForm) {
    const Glsl31Case& c = GetParam();
    ShaderDescription description = MakeDescription();
    description.pixelOutputs.Add(String("glow"));
    TextureVariable volume;
    volume.name = "volume";
    volume.type = TypeOfName("Texture3D");
    description.pixelTextures.Add(volume);
    const std::string text = Translated(c.target, c.stage, c.code, description);
    for (const char* part : c.present) EXPECT_TRUE(Has(text, part)) << part << "\n" << text;
    for (const char* part : c.absent) EXPECT_FALSE(Has(text, part)) << part << "\n" << text;
}

const char* const kVertex31 =
    "void main()\n{\n\toutput.position = input.position;\n\toutput.color = input.color;\n"
    "\toutput.level = 7 % 3 | 4;\n}\n";
const char* const kPixel31 =
    "void main()\n{\n\tfloat4 v = sampleTextureLod(texture.volume, input.color.xyz, 0.0);\n"
    "\toutput.color = v * input.face_direction;\n\toutput.glow = float4(float(input.level % 2), 0.0, 0.0, 1.0);\n}\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, GLSL31Texts,
    ::testing::Values(
        Glsl31Case{"GLSL31Vertex", kTargetGLSL31, kStageVertex, kVertex31,
                   {"in vec4 _in_position;\n", "flat out int _vary_level;\n", "out vec4 _vary_color;\n",
                    "gl_Position = _in_position;", "_vary_level = 7 % 3 | 4;"},
                   {"attribute", "_vary_position", "mod("}},
        Glsl31Case{"GLSL31Pixel", kTargetGLSL31, kStagePixel, kPixel31,
                   {"flat in int _vary_level;\n", "uniform sampler3D _tex_volume;\n", "out vec4 _out_color;\n",
                    "out vec4 _out_glow;\n", "textureLod(_tex_volume, _vary_color.xyz, 0.0f)",
                    "(gl_FrontFacing ? 1.0f : -1.0f)", "_vary_level % 2"},
                   {"layout(", "precision", "gl_FragColor"}},
        Glsl31Case{"ESSL30Pixel", kTargetESSL30, kStagePixel, kPixel31,
                   {"precision highp float;\nprecision lowp sampler3D;\n\n",
                    "layout(location = 0) out vec4 _out_color;\nlayout(location = 1) out vec4 _out_glow;\n",
                    "(gl_FrontFacing ? 1.0f : -1.0f)", "textureLod("},
                   {"#extension"}}),
    [](const ::testing::TestParamInfo<Glsl31Case>& info) { return info.param.name; });

}  // namespace
}  // namespace translator_test
