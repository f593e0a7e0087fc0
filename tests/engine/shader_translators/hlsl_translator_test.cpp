// The HLSL 9, HLSL 11 and PSSL translators on sources compiled by the front end:
// the whole texts of one vertex and pixel pair, the HLSL front end of the
// reference validator on them, and the family's rules one by one.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "engine/shader_translators/hlsl11_translator.h"
#include "engine/shader_translators/translation_driver.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/engine/shader_translators/translation_fixture.h"
#include "tests/project_resources.h"

namespace translator_test {
namespace {

// The fixture's description with a vertex matrix and a second, 3D texture.
ShaderDescription MakeHLSLDescription() {
    ShaderDescription d = MakeDescription();
    AddConstant(&d.vertexConstants, "world", "float4x4");
    AddConstant(&d.vertexConstants, "bones", "float4x4");
    d.vertexConstants.variables[d.vertexConstants.variables.Count() - 1].type.arraySize = 2;
    TextureVariable volume;
    volume.name = "volume";
    volume.type = TypeOfName("Texture3D");
    d.pixelTextures.Add(volume);
    return d;
}

const char* const kVertex =
    "float scale = 2.0;\n"
    "void main()\n{\n"
    "\tfloat4 moved = input.position * constants.world;\n"
    "\toutput.position = moved + constants.offset * scale + constants.world[3] * constants.world[0][3];\n"
    "\toutput.color = input.color;\n"
    "\toutput.level = 3;\n}\n";
const char* const kPixel =
    "float4 Shade(float4 c) { return lerp(c * constants.tint, c, 0.5); }\n"
    "void main()\n{\n"
    "\tfloat4 d = sampleTexture(texture.diffuse, frac(input.color.xy));\n"
    "\tfloat4 e = sampleTextureLod(texture.volume, input.color.xyz, 1.0);\n"
    "\tfloat4x4 m = float4x4(d, e, d, e);\n"
    "\tif (input.is_front_facing) { d = d * m; }\n"
    "\toutput.color = Shade(d) + e * float4(float(input.level));\n}\n";

const char* const kHLSL9Vertex = R"golden(struct VertexInput
{
	float4 position : POSITION;
	float4 color : COLOR;
};

float4 _const_offset;
float4x4 _const_world;
float4x4 _const_bones[2];

struct VertexOutput
{
	float4 position : POSITION;
	float4 color : COLOR0;
	int level : TEXCOORD0;
};

static float scale = 2.0f;

VertexOutput main(VertexInput input)
{
	VertexOutput output;
	float4 moved = mul(input.position, _const_world);
	output.position = moved + _const_offset * scale + transpose(_const_world)[3] * _const_world[3][0];
	output.color = input.color;
	output.level = 3;

	return output;
}
)golden";

const char* const kHLSL9Pixel = R"golden(struct PixelInput
{
	float4 position : VPOS;
	float4 color : COLOR0;
	int level : TEXCOORD0;
	float _facing : VFACE;
};

float4 _const_tint;

sampler _tex_diffuse : register(s0);
sampler _tex_volume : register(s1);

struct PixelOutput
{
	float4 color : COLOR0;
};

float4 Shade(float4 c)
{
	return lerp(c * _const_tint, c, 0.5f);
}

PixelOutput main(PixelInput input)
{
	PixelOutput output;
	float4 d = tex2D(_tex_diffuse, frac(input.color.xy));
	float4 e = tex3Dlod(_tex_volume, float4(input.color.xyz, 1.0f));
	float4x4 m = transpose(float4x4(d, e, d, e));

	if ((input._facing > 0.0f))
	{
		d = mul(d, m);
	}

	output.color = Shade(d) + e * (float4)(float(input.level));

	return output;
}
)golden";

const char* const kHLSL11Vertex = R"golden(#pragma warning(disable : 3078)

struct VertexInput
{
	float4 position : POSITION;
	float4 color : COLOR;
};

cbuffer Constants
{
	float4 _const_offset;
	float4x4 _const_world;
	float4x4 _const_bones[2];
};

struct VertexOutput
{
	float4 position : SV_POSITION;
	float4 color : COLOR0;
	int level : TEXCOORD0;
};

static float scale = 2.0f;

VertexOutput main(VertexInput input)
{
	VertexOutput output;
	float4 moved = mul(input.position, _const_world);
	output.position = moved + _const_offset * scale + transpose(_const_world)[3] * _const_world[3][0];
	output.color = input.color;
	output.level = 3;

	return output;
}
)golden";

const char* const kHLSL11Pixel = R"golden(#pragma warning(disable : 3078)

struct PixelInput
{
	float4 position : SV_POSITION;
	float4 color : COLOR0;
	int level : TEXCOORD0;
	bool _facing : SV_IsFrontFace;
};

cbuffer Constants
{
	float4 _const_tint;
};

SamplerState _smp_diffuse : register(s0);
Texture2D _tex_diffuse : register(t0);
SamplerState _smp_volume : register(s1);
Texture3D _tex_volume : register(t1);

struct PixelOutput
{
	float4 color : SV_TARGET0;
};

float4 Shade(float4 c)
{
	return lerp(c * _const_tint, c, 0.5f);
}

PixelOutput main(PixelInput input)
{
	PixelOutput output;
	float4 d = _tex_diffuse.Sample(_smp_diffuse, frac(input.color.xy));
	float4 e = _tex_volume.SampleLevel(_smp_volume, input.color.xyz, 1.0f);
	float4x4 m = transpose(float4x4(d, e, d, e));

	if ((input._facing > 0.0f))
	{
		d = mul(d, m);
	}

	output.color = Shade(d) + e * (float4)(float(input.level));

	return output;
}
)golden";

const char* const kPSSLVertex = R"golden(struct VertexInput
{
	float4 position : POSITION;
	float4 color : COLOR;
};

ConstantBuffer Constants
{
	float4 _const_offset;
	float4x4 _const_world;
	float4x4 _const_bones[2];
};

struct VertexOutput
{
	float4 position : S_POSITION;
	float4 color : COLOR0;
	int level : TEXCOORD0;
};

static float scale = 2.0f;

VertexOutput main(VertexInput input)
{
	VertexOutput output;
	float4 moved = mul(input.position, _const_world);
	output.position = moved + _const_offset * scale + transpose(_const_world)[3] * _const_world[3][0];
	output.color = input.color

#if defined(__PROSPERO__)

	.bgra

#endif

	;
	output.level = 3;

	return output;
}
)golden";

const char* const kPSSLPixel = R"golden(struct PixelInput
{
	float4 position : S_POSITION;
	float4 color : COLOR0;
	int level : TEXCOORD0;
	float _facing : S_FRONT_FACE;
};

ConstantBuffer Constants
{
	float4 _const_tint;
};

SamplerState _smp_diffuse : register(s0);
Texture2D _tex_diffuse : register(t0);
SamplerState _smp_volume : register(s1);
Texture3D _tex_volume : register(t1);

struct PixelOutput
{
	float4 color : S_TARGET_OUTPUT0;
};

float4 Shade(float4 c)
{
	return lerp(c * _const_tint, c, 0.5f);
}

PixelOutput main(PixelInput input)
{
	PixelOutput output;
	float4 d = _tex_diffuse.Sample(_smp_diffuse, frac(input.color.xy));
	float4 e = _tex_volume.SampleLOD(_smp_volume, input.color.xyz, 1.0f);
	float4x4 m = transpose(float4x4(d, e, d, e));

	if ((input._facing > 0.0f))
	{
		d = mul(d, m);
	}

	output.color = Shade(d) + e * (float4)(float(input.level));

	return output;
}
)golden";


struct Result {
    bool translated = false;
    std::string text;
    std::string log;
};

// One stage through the front end and the target's translator; the test
// fails when the front end refuses the source.
Result Translate(uint32_t target, int32_t stage, const std::string& code,
                 const ShaderDescription& description = MakeHLSLDescription(), uint32_t levels = 0) {
    MessageLog messages;
    std::unique_ptr<Translator> translator(TranslationDriver::CreateTranslator(target, &messages));
    Result result;
    EXPECT_TRUE(translator);
    if (!translator) return result;
    ShaderParser parser(&messages);
    ShaderSource source;
    source.file = "t";
    source.code = code.c_str();
    source.line = 1;
    source.stage = stage;
    parser.BeginSource(&description, source);
    parser.BuildStageInterface(&description);
    if (parser.Parse() == 0 && !messages.hasErrors) {
        parser.CheckFunctions();
        parser.CheckVertexOutputs();
    }
    EXPECT_TRUE(parser.ok && !messages.hasErrors) << messages.text.c_str();
    if (!parser.ok || messages.hasErrors) return result;
    result.translated = translator->Translate(&description, target, levels, stage, parser.root);
    result.text = translator->output.c_str();
    result.log = messages.text.c_str();
    return result;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs a command; true when it exits with 0. printed receives its output.
bool Run(const std::string& command, std::string* printed) {
    int status = -1;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        size_t read = 0;
        while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0) printed->append(buffer, read);
        status = pclose(pipe);
    }
    return status == 0;
}

// The HLSL front end of the reference validator compiles the text to SPIR-V
// with main as the entry point, and the SPIR-V validator accepts the result.
bool ValidateHLSL(const std::string& text, int32_t stage, const char* extraOption, std::string* report) {
    char directory[] = "/tmp/hlsl_translator_test_XXXXXX";
    if (!mkdtemp(directory)) return false;
    const std::string path = std::string(directory) + "/s.hlsl";
    const std::string binary = std::string(directory) + "/s.spv";
    {
        std::ofstream file(path, std::ios::binary);
        file << text;
    }
    std::string printed;
    const std::string kind = stage == kStageVertex ? "vert" : "frag";
    const bool compiled =
        Run("glslangValidator -D -V -e main -S " + kind + " " + extraOption + " " + path + " -o " + binary, &printed);
    const bool valid = compiled && Run("spirv-val " + binary, &printed);
    unlink(binary.c_str());
    unlink(path.c_str());
    rmdir(directory);
    *report = printed + "\n--- source ---\n" + text;
    return valid;
}

struct GoldenCase {
    const char* name;
    uint32_t target;
    const char* vertex;
    const char* pixel;
};

class HLSLGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(HLSLGolden, VertexAndPixelTexts) {
    const Result vertex = Translate(GetParam().target, kStageVertex, kVertex);
    const Result pixel = Translate(GetParam().target, kStagePixel, kPixel);
    ASSERT_TRUE(vertex.translated) << vertex.log;
    ASSERT_TRUE(pixel.translated) << pixel.log;
    EXPECT_EQ(vertex.text, GetParam().vertex);
    EXPECT_EQ(pixel.text, GetParam().pixel);
}

INSTANTIATE_TEST_SUITE_P(Targets, HLSLGolden,
                         ::testing::Values(GoldenCase{"HLSL9", kTargetHLSL9, kHLSL9Vertex, kHLSL9Pixel},
                                           GoldenCase{"HLSL11", kTargetHLSL11, kHLSL11Vertex, kHLSL11Pixel},
                                           GoldenCase{"PSSL", kTargetPSSL, kPSSLVertex, kPSSLPixel}),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) { return info.param.name; });

struct ValidatorCase {
    const char* name;
    uint32_t target;
    const char* option;  // the validator's option for the target
};

class HLSLValidator : public ::testing::TestWithParam<ValidatorCase> {};

TEST_P(HLSLValidator, AcceptsBothStages) {
    for (int32_t stage : {kStageVertex, kStagePixel}) {
        SCOPED_TRACE(stage);
        const Result result = Translate(GetParam().target, stage, stage == kStageVertex ? kVertex : kPixel);
        ASSERT_TRUE(result.translated) << result.log;
        std::string report;
        EXPECT_TRUE(ValidateHLSL(result.text, stage, GetParam().option, &report)) << report;
    }
}

// HLSL 9 samplers are combined texture and sampler objects; the validator
// reads them so with its compatibility option.
INSTANTIATE_TEST_SUITE_P(Targets, HLSLValidator,
                         ::testing::Values(ValidatorCase{"HLSL9", kTargetHLSL9, "--hlsl-dx9-compatible"},
                                           ValidatorCase{"HLSL11", kTargetHLSL11, ""}),
                         [](const ::testing::TestParamInfo<ValidatorCase>& info) { return info.param.name; });

struct RuleCase {
    const char* name;
    uint32_t target;
    int32_t stage;
    const char* body;      // the statements of main
    const char* expected;  // a part of the text, or of the log when error is set
    bool error;
    uint32_t levels;
};

const char* const kVertexOutputs = " output.color = input.color; output.level = 1;";

class HLSLRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(HLSLRules, WritesOrRefuses) {
    const RuleCase& rule = GetParam();
    std::string code = std::string("void main() { ") + rule.body;
    if (rule.stage == kStageVertex) code += std::string(" output.position = input.position;") + kVertexOutputs;
    code += " }";
    const Result result = Translate(rule.target, rule.stage, code, MakeHLSLDescription(), rule.levels);
    if (rule.error) {
        EXPECT_FALSE(result.translated) << result.text;
        EXPECT_TRUE(Has(result.log, rule.expected)) << result.log;
    } else {
        EXPECT_TRUE(result.translated) << result.log;
        EXPECT_TRUE(Has(result.text, rule.expected)) << result.text;
        if (rule.target == kTargetPSSL) return;
        std::string report;
        EXPECT_TRUE(ValidateHLSL(result.text, rule.stage, rule.target == kTargetHLSL9 ? "--hlsl-dx9-compatible" : "",
                                 &report))
            << report;
    }
}

const RuleCase kRules[] = {
    {"ScalarToVectorIsACast", kTargetHLSL9, kStagePixel,
     "float x = 0.5; output.color = float4(x) + float4(input.color.xyz, x);",
     "(float4)(x) + float4(input.color.xyz, x)", false, 0},
    {"VectorTimesMatrix", kTargetHLSL9, kStageVertex, "float4 v = input.position * constants.world;",
     "float4 v = mul(input.position, _const_world);", false, 0},
    {"VectorTimesMatrixAssign", kTargetHLSL9, kStageVertex, "float4 v = input.position; v *= constants.world;",
     "v = mul(v, _const_world);", false, 0},
    {"MatrixTimesMatrix", kTargetHLSL11, kStageVertex, "float4x4 m = constants.world * constants.world;",
     "float4x4 m = mul(_const_world, _const_world);", false, 0},
    {"MatrixTimesScalarStays", kTargetHLSL11, kStageVertex, "float4x4 m = constants.world * 2.0;",
     "float4x4 m = _const_world * 2.0f;", false, 0},
    {"ColumnReadThroughTranspose", kTargetHLSL11, kStageVertex, "float4 c = constants.world[2].xyzw;",
     "float4 c = transpose(_const_world)[2].xyzw;", false, 0},
    {"ElementWriteSwapsIndices", kTargetHLSL9, kStageVertex, "float4x4 m = constants.world; m[1][2] = 1.0;",
     "m[2][1] = 1.0f;", false, 0},
    {"ColumnWriteRefused", kTargetHLSL11, kStageVertex, "float4x4 m = constants.world; m[1].xy = input.position.xy;",
     "writing a whole matrix column is not supported; write its elements.", true, 0},
    {"ConstructorListsColumns", kTargetPSSL, kStageVertex, "float2x2 m = float2x2(1.0, 2.0, 3.0, 4.0);",
     "float2x2 m = transpose(float2x2(1.0f, 2.0f, 3.0f, 4.0f));", false, 0},
    {"MatrixFromMatrixIsACast", kTargetHLSL11, kStageVertex, "float3x3 m = float3x3(constants.world);",
     "float3x3 m = (float3x3)(_const_world);", false, 0},
    {"ColumnOfArrayElement", kTargetHLSL11, kStageVertex,
     "float4 c = constants.bones[1][2]; float e = constants.bones[0][3][1];",
     "float4 c = transpose(_const_bones[1])[2];\n\tfloat e = _const_bones[0][1][3];", false, 0},
    {"SameMatrixMeaningInHLSL12", kTargetHLSL12, kStageVertex,
     "float4x4 m = float4x4(constants.world[1], constants.world[0], constants.world[2], constants.world[3]) * "
     "constants.world;",
     "float4x4 m = mul(transpose(float4x4(transpose(_const_world)[1], transpose(_const_world)[0], "
     "transpose(_const_world)[2], transpose(_const_world)[3])), _const_world);",
     false, 0},
    {"GradientSample2D", kTargetHLSL9, kStagePixel,
     "output.color = sampleTextureGrad(texture.diffuse, input.color.xy, input.color.xy, input.color.zw);",
     "tex2Dgrad(_tex_diffuse, input.color.xy, input.color.xy, input.color.zw)", false, 0},
    {"InstanceIdRefusedInHLSL9", kTargetHLSL9, kStageVertex, "float4 v = input.position * float(input.instance_id);",
     "Error: 'input.instance_id' is not supported.", true, 0},
    {"InstanceIdInHLSL11", kTargetHLSL11, kStageVertex, "float4 v = input.position * float(input.instance_id);",
     "\tuint _instance_id : SV_InstanceID;\n};", false, 0},
    {"VertexIdInPSSL", kTargetPSSL, kStageVertex, "float4 v = input.position * float(input.vertex_id);",
     "\tuint _vertex_id : S_VERTEX_ID;\n};", false, 0},
    {"UnsupportedFunction", kTargetHLSL11, kStagePixel, "uint u = floatBitsToUint(1.0); output.color = input.color;",
     "Error: function 'floatBitsToUint' is not supported.", true, 0},
    {"ComparisonSamplerState", kTargetHLSL11, kStagePixel,
     "float s = sampleTextureCompareLodZero(texture.diffuse, input.color.xy, 0.5); output.color = float4(s);",
     "SamplerComparisonState _smp_diffuse : register(s0);\nTexture2D _tex_diffuse : register(t0);\n"
     "SamplerState _smp_volume : register(s1);",
     false, 0},
    {"ComparisonMethodInPSSL", kTargetPSSL, kStagePixel,
     "float s = sampleTextureCompareLodZero(texture.diffuse, input.color.xy, 0.5); output.color = float4(s);",
     "_tex_diffuse.SampleCmpLOD0(_smp_diffuse, input.color.xy, 0.5f)", false, 0},
    {"BitwiseRefusedInHLSL9", kTargetHLSL9, kStagePixel, "int a = input.level & 3; output.color = input.color;",
     "Error: bit-wise operations are not supported.", true, 0},
    {"BitwiseInHLSL11Default", kTargetHLSL11, kStagePixel, "int a = input.level & 3; output.color = input.color;",
     "int a = input.level & 3;", false, kCompileLevelHLSL11Default},
    {"BitwiseRefusedInHLSL11Low", kTargetHLSL11, kStagePixel, "int a = input.level & 3; output.color = input.color;",
     "Error: bit-wise operations are not supported in level 'HLSL11_LOW'.", true,
     kCompileLevelHLSL11Default | kCompileLevelHLSL11Low},
    {"BitwiseInPSSLAtAnyLevel", kTargetPSSL, kStagePixel, "int a = input.level & 3; output.color = input.color;",
     "int a = input.level & 3;", false, kCompileLevelHLSL11Low},
    {"VectorTestInPSSL", kTargetPSSL, kStagePixel,
     "if (all(input.color.xyz) || any(input.color.xy)) output.color = input.color;",
     "if (all((bool3)(input.color.xyz)) || any((bool2)(input.color.xy)))", false, 0},
    {"VectorTestInHLSL11", kTargetHLSL11, kStagePixel, "if (all(input.color.xyz)) output.color = input.color;",
     "if (all(input.color.xyz))", false, 0},
    {"FaceDirectionInHLSL9", kTargetHLSL9, kStagePixel, "output.color = input.color * input.face_direction;",
     "\tfloat _facing : VFACE;\n};", false, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, HLSLRules, ::testing::ValuesIn(kRules),
                         [](const ::testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

TEST(HLSL9Translation, ReciprocalDimensionsDeclaredOncePerTexture) {
    ShaderDescription description = MakeHLSLDescription();
    TextureVariable detail;
    detail.name = "detail";
    detail.type = TypeOfName("Texture2D");
    description.pixelTextures.Add(detail);
    const Result result =
        Translate(kTargetHLSL9, kStagePixel,
                  "void main() { float2 uv = input.color.xy;\n"
                  "output.color = sampleTextureLodOffset(texture.diffuse, uv, 1.0, int2(1, 0))"
                  " + sampleTextureLodOffset(texture.diffuse, uv, 2.0, int2(0, 1))"
                  " + sampleTextureLodOffset(texture.detail, uv, 0.0, int2(1, 1)); }",
                  description);
    ASSERT_TRUE(result.translated) << result.log;
    EXPECT_EQ(result.text.rfind("float2 _const_reciprocal_texture_dimensions_0;\n"
                                "float2 _const_reciprocal_texture_dimensions_2;\n\nstruct PixelInput\n",
                                0),
              0u)
        << result.text;
    EXPECT_TRUE(Has(result.text, "tex2Dlod(_tex_diffuse, float4(uv + _const_reciprocal_texture_dimensions_0 * "
                                 "int2(1, 0), 0.0f, 1.0f))"))
        << result.text;
    EXPECT_TRUE(Has(result.text, "tex2Dlod(_tex_detail, float4(uv + _const_reciprocal_texture_dimensions_2 * "))
        << result.text;
}

TEST(HLSL9Translation, IntegerConstantsAndEmptyVertexOutput) {
    ShaderDescription description;
    description.version = (2u << 16) | 3u;
    AddConstant(&description.vertexConstants, "offsets", "int4");
    VertexInputVariable input;
    input.name = "position";
    input.semantic = kVertexPosition;
    GetVertexInputType(kVertexPosition, &input.type);
    description.vertexInputs.Add(input);
    const char* const code = "void main() { int4 o = constants.offsets; }";
    const Result nine = Translate(kTargetHLSL9, kStageVertex, code, description);
    ASSERT_TRUE(nine.translated) << nine.log;
    // No blank line before an empty VertexOutput.
    EXPECT_TRUE(Has(nine.text, "\nfloat4 _const_offsets;\nstruct VertexOutput\n{\n};\n")) << nine.text;
    EXPECT_TRUE(Has(nine.text, "int4 o = _const_offsets;")) << nine.text;
    const Result eleven = Translate(kTargetHLSL11, kStageVertex, code, description);
    EXPECT_TRUE(Has(eleven.text, "cbuffer Constants\n{\n\tint4 _const_offsets;\n};\n")) << eleven.text;
}

TEST(HLSL11Translation, ComparisonTexturesDoNotOutliveAFailedTranslation) {
    MessageLog unused;
    HLSL11Translator translator(&unused);
    const ShaderDescription description = MakeHLSLDescription();
    auto translate = [&](const char* code) {
        MessageLog messages;
        ShaderParser parser(&messages);
        ShaderSource source;
        source.file = "t";
        source.code = code;
        source.line = 1;
        source.stage = kStagePixel;
        parser.BeginSource(&description, source);
        parser.BuildStageInterface(&description);
        EXPECT_EQ(parser.Parse(), 0) << messages.text.c_str();
        translator.log = &messages;
        const bool translated =
            translator.Translate(&description, kTargetHLSL11, kCompileLevelHLSL11Low, kStagePixel, parser.root);
        translator.log = nullptr;
        return translated;
    };
    // Refused after the comparison sample was written: no declarations.
    EXPECT_FALSE(translate("void main() { int a = input.level & 1; output.color = "
                           "float4(sampleTextureCompareLodZero(texture.diffuse, input.color.xy, 0.5)); }"));
    ASSERT_TRUE(translate("void main() { output.color = sampleTexture(texture.diffuse, input.color.xy); }"));
    const std::string text = translator.output.c_str();
    EXPECT_TRUE(Has(text, "SamplerState _smp_diffuse : register(s0);")) << text;
}

// The renderer's default shader through the translation driver for the whole
// family at once; the texts of targets that are compiled further are only
// kept as output files.
class HLSLDriverTranslation : public fs_test::FileSystemTest {};

TEST_F(HLSLDriverTranslation, DefaultShaderForEveryHLSLTarget) {
    const uint32_t targets = kTargetHLSL9 | kTargetHLSL11 | kTargetPSSL;
    fs_test::MakeDirectories(user + "/out");
    TranslationDriver driver;
    driver.SetUp(targets, "user://out", false);
    const std::string xml = ProjectResource("shaders/internal_default.xml");
    ASSERT_TRUE(driver.reader.ReadMemory(xml.c_str(), false)) << driver.messages.text.c_str();
    driver.FlushMessages("");
    TranslationRequest request;
    request.targets = targets;
    request.pathPrefixLength = 8;  // "shaders/"
    request.descriptionLoaded = 1;
    ASSERT_TRUE(driver.TranslateShaderXML("shaders/internal_default.xml", request, false))
        << driver.report.text.c_str();
    for (uint32_t target : {kTargetHLSL9, kTargetHLSL11, kTargetPSSL}) {
        const std::string name = std::string("user://out/internal_default.") + GetShaderTargetName(target);
        SCOPED_TRACE(name);
        const std::string vertex = fs_test::ReadVirtual((name + ".vertex").c_str());
        const std::string pixel = fs_test::ReadVirtual((name + ".pixel").c_str());
        EXPECT_TRUE(Has(vertex, "output.position = mul(input.position, _const_world_view_proj);")) << vertex;
        EXPECT_TRUE(Has(pixel, "output.color = input.color * diffuse;")) << pixel;
        if (target == kTargetPSSL) continue;
        for (int32_t stage : {kStageVertex, kStagePixel}) {
            std::string report;
            EXPECT_TRUE(ValidateHLSL(stage == kStageVertex ? vertex : pixel, stage,
                                     target == kTargetHLSL9 ? "--hlsl-dx9-compatible" : "", &report))
                << report;
        }
    }
}

}  // namespace
}  // namespace translator_test
