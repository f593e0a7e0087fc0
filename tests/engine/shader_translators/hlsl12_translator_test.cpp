// The HLSL 12 translator: the texts it writes for the vertex, pixel and ray
// stages (registers, payloads, TraceRay, root signature) and its refusals.
#include "engine/shader_translators/hlsl12_translator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/shader_translators/translation_driver.h"
#include "tests/engine/shader_translators/ray_tracing_fixture.h"
#include "tests/engine/shader_translators/translation_fixture.h"

namespace translator_test {
namespace {

const char* const kVertex =
    "float scale = 2.0;\nvoid main()\n{\n\toutput.position = input.position * constants.transform + "
    "constants.offset * scale;\n\toutput.color = float4(float(input.instance_id + input.vertex_id));\n"
    "\toutput.level = 1;\n}\n";
const char* const kPixel =
    "void main()\n{\n\tfloat s = sampleTextureCompareLodZero(texture.diffuse, input.color.xy, 0.5);\n"
    "\toutput.color = sampleTexture(texture.diffuse, input.color.xy) * constants.tint * s * input.face_direction;\n}\n";

ShaderDescription VertexDescription() {
    ShaderDescription description = MakeDescription();
    AddConstant(&description.vertexConstants, "transform", "float4x4");
    return description;
}

StageResult RunStage(int32_t stage, const std::string& code, const ShaderDescription& description,
                     uint32_t levels = kCompileLevelHLSL12Default) {
    MessageLog unused;
    HLSL12Translator translator(&unused);
    const StageResult result = CompileStage(&translator, description, stage, code, kTargetHLSL12, levels);
    EXPECT_TRUE(result.parsed) << result.log;
    return result;
}

std::string Translate(int32_t stage, const std::string& code, const ShaderDescription& description,
                      uint32_t levels = kCompileLevelHLSL12Default) {
    const StageResult result = RunStage(stage, code, description, levels);
    EXPECT_TRUE(result.translated) << result.log;
    return result.text;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const char* const kRootSignature =
    "#define ROOT_SIGNATURE \\\n"
    "\t\"RootFlags(\" \\\n"
    "\t\t\"ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT |\" \\\n"
    "\t\t\"DENY_DOMAIN_SHADER_ROOT_ACCESS |\" \\\n"
    "\t\t\"DENY_GEOMETRY_SHADER_ROOT_ACCESS |\" \\\n"
    "\t\t\"DENY_HULL_SHADER_ROOT_ACCESS),\" \\\n"
    "\t\"CBV(b0, flags = DATA_STATIC_WHILE_SET_AT_EXECUTE, visibility = SHADER_VISIBILITY_VERTEX),\" \\\n"
    "\t\"CBV(b1, flags = DATA_STATIC_WHILE_SET_AT_EXECUTE, visibility = SHADER_VISIBILITY_PIXEL),\" \\\n"
    "\t\"DescriptorTable(Sampler(s0, flags = DESCRIPTORS_VOLATILE, numDescriptors = 8), "
    "visibility = SHADER_VISIBILITY_PIXEL),\" \\\n"
    "\t\"DescriptorTable(SRV(t0, flags = DESCRIPTORS_VOLATILE | DATA_STATIC_WHILE_SET_AT_EXECUTE, "
    "numDescriptors = 8), visibility = SHADER_VISIBILITY_PIXEL)\"\n";

TEST(HLSL12Translation, VertexStageWithRootSignature) {
    const std::string text =
        Translate(kStageVertex, kVertex, VertexDescription(), kCompileLevelHLSL12Default | kCompileLevelHLSL12XboxSX);
    const std::string expected =
        std::string(kRootSignature) +
        "\nstruct VertexInput\n{\n\tfloat4 position : POSITION;\n\tfloat4 color : COLOR;\n"
        "\tuint _instance_id : SV_InstanceID;\n\tuint _vertex_id : SV_VertexID;\n};\n\n"
        "cbuffer Constants : register(b0)\n{\n\tfloat4 _const_offset;\n"
        "\tfloat4x4 _const_transform;\n};\n\n"
        "struct VertexOutput\n{\n\tfloat4 position : SV_POSITION;\n\tfloat4 color : COLOR0;\n"
        "\tint level : TEXCOORD0;\n};\n\n"
        "static float scale = 2.0f;\n\n"
        "#if defined(__XBOX_ONE) || defined(__XBOX_SCARLETT)\n\n[RootSignature(ROOT_SIGNATURE)]"
        "\n\n#endif\n\nVertexOutput main(VertexInput input)\n{\n\tVertexOutput output;\n"
        "\toutput.position = mul(input.position, _const_transform) + _const_offset * scale;\n"
        "\toutput.color = (float4)(float(input._instance_id + input._vertex_id));\n"
        "\toutput.level = 1;\n\n\treturn output;\n}\n";
    EXPECT_EQ(text, expected);
}

TEST(HLSL12Translation, DefaultLevelHasNoRootSignature) {
    const std::string text = Translate(kStageVertex, kVertex, VertexDescription());
    EXPECT_EQ(text.rfind("struct VertexInput\n", 0), 0u) << text;
    EXPECT_FALSE(Has(text, "ROOT_SIGNATURE")) << text;
    EXPECT_FALSE(Has(text, "#pragma")) << text;
}

TEST(HLSL12Translation, PixelStageRegisters) {
    const std::string text = Translate(kStagePixel, kPixel, MakeDescription());
    const std::string expected =
        "struct PixelInput\n{\n\tfloat4 position : SV_POSITION;\n\tfloat4 color : COLOR0;\n\tint level : TEXCOORD0;\n"
        "\tbool _facing : SV_IsFrontFace;\n};\n\n"
        "cbuffer Constants : register(b1)\n{\n\tfloat4 _const_tint;\n};\n\n"
        "SamplerComparisonState _smp_diffuse : register(s0);\nTexture2D _tex_diffuse : register(t0);\n\n"
        "struct PixelOutput\n{\n\tfloat4 color : SV_TARGET0;\n};\n\n"
        "PixelOutput main(PixelInput input)\n{\n\tPixelOutput output;\n"
        "\tfloat s = _tex_diffuse.SampleCmpLevelZero(_smp_diffuse, input.color.xy, 0.5f);\n"
        "\toutput.color = _tex_diffuse.Sample(_smp_diffuse, input.color.xy) * _const_tint * s * "
        "(input._facing ? 1.0f : -1.0f);\n\n\treturn output;\n}\n";
    EXPECT_EQ(text, expected);
}

// The pixel stage's constant buffer is b1 whether or not there are vertex
// constants: the root signature names the same register.
TEST(HLSL12Translation, PixelConstantsAloneKeepRegisterOne) {
    ShaderDescription description = MakeDescription();
    description.vertexConstants.variables.Clear();
    const std::string text = Translate(kStagePixel, kPixel, description, kCompileLevelHLSL12XboxOne);
    EXPECT_TRUE(Has(text, "\t\"DENY_HULL_SHADER_ROOT_ACCESS),\" \\\n\t\"CBV(b1, ")) << text;
    EXPECT_TRUE(Has(text, "cbuffer Constants : register(b1)")) << text;
}

TEST(HLSL12Translation, ClosestHitStage) {
    const std::string text =
        Translate(kStageClosestHit, RayStageSource(kStageClosestHit), MakeRayDescription(kStageClosestHit));
    EXPECT_EQ(
        text.rfind("ByteAddressBuffer _buf_indices : register(t0, space1);\n"
                   "Buffer<float4> _buf_positions : register(t0, space2);\n"
                   "Buffer<float4> _buf_meshes[] : register(t0, space3);\n\n"
                   "RWTexture2D<float4> _img_target : register(u0, space0);\n\n"
                   "SamplerState _smp_sky : register(s0, space0);\nTexture2D _tex_sky : register(t0, space1);\n\n"
                   "RaytracingAccelerationStructure _acceleration_structure : register(t0, space0);\n\n"
                   "uint3 _loadIndices(ByteAddressBuffer buffer, uint first)\n{\n\tconst uint offset = first * 2;\n",
                   0),
        0u)
        << text;
    EXPECT_TRUE(Has(text,
                    "\n\nstruct _Pay_color\n{\n\tfloat4 color;\n};\n\nstruct _Pay_shadow\n{\n\tfloat shadow;\n};\n\n"
                    "[shader(\"closesthit\")]\n"
                    "void main(inout _Pay_color _pay_color, BuiltInTriangleIntersectionAttributes _hit_attributes)\n"
                    "{\n\tfloat2 bary = _hit_attributes.barycentrics;\n"))
        << text;
    EXPECT_TRUE(Has(text,
                    "\tuint3 tri = _loadIndices(_buf_indices, prim);\n"
                    "\tfloat3 p = mul(ObjectToWorld3x4(), (_buf_positions[tri.x]));\n"
                    "\tfloat4 m = _buf_meshes[prim][tri.y];\n"
                    "\t_pay_color.color = float4(w * RayTCurrent(), 1.0f) + m + "
                    "_tex_sky.SampleLevel(_smp_sky, bary, 0.0f);\n"
                    "\tRayDesc _ray_description;\n\t_ray_description.Origin = WorldRayOrigin() + p;\n"
                    "\t_ray_description.TMin = 0.01f;\n\t_ray_description.Direction = WorldRayDirection();\n"
                    "\t_ray_description.TMax = 10.0f;\n\t_Pay_shadow _pay_shadow;\n"
                    "\tTraceRay(_acceleration_structure, 0, 255, 0, 0, 1, _ray_description, _pay_shadow);\n"
                    "\t_pay_color.color.w = _pay_shadow.shadow + float(InstanceID());\n}\n"))
        << text;
    // The helper function comes once, however often loadIndices is called.
    EXPECT_EQ(text.find("_loadIndices(ByteAddressBuffer"), text.rfind("_loadIndices(ByteAddressBuffer")) << text;
    EXPECT_FALSE(Has(text, "_unpackUnorm4ToFloat4")) << text;
}

TEST(HLSL12Translation, RayGenerationDeclaresItsPayloadWhereFirstUsed) {
    const std::string text =
        Translate(kStageRayGeneration, RayStageSource(kStageRayGeneration), MakeRayDescription(kStageRayGeneration));
    EXPECT_EQ(text.rfind("cbuffer Constants : register(b0)\n{\n\tfloat4 _const_origin;\n};\n\n", 0), 0u) << text;
    EXPECT_TRUE(Has(text,
                    "[shader(\"raygeneration\")]\nvoid main()\n{\n\tuint3 id = DispatchRaysIndex();\n"
                    "\tuint3 size = DispatchRaysDimensions();\n"))
        << text;
    EXPECT_TRUE(Has(text,
                    "\t_Pay_color _pay_color;\n\t_pay_color.color = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
                    "\tRayDesc _ray_description;\n"))
        << text;
    EXPECT_TRUE(Has(text, "\tTraceRay(_acceleration_structure, 0, 255, 0, 0, 0, _ray_description, _pay_color);\n"))
        << text;
    EXPECT_EQ(text.find("_Pay_color _pay_color;"), text.rfind("_Pay_color _pay_color;")) << text;
    EXPECT_TRUE(Has(text, "\t_img_target[id.xy] = _pay_color.color + p + ")) << text;
}

TEST(HLSL12Translation, MissStageTakesItsPayloadOnly) {
    const std::string text = Translate(kStageMiss, RayStageSource(kStageMiss), MakeRayDescription(kStageMiss));
    EXPECT_TRUE(Has(text,
                    "[shader(\"miss\")]\nvoid main(inout _Pay_color _pay_color)\n{\n"
                    "\t_pay_color.color = _tex_sky.SampleLevel(_smp_sky, WorldRayDirection().xy, 0.0f) * "
                    "RayTCurrent();\n}\n"))
        << text;
}

TEST(HLSL12Translation, StructurePayloadNeedsNoWrapper) {
    ShaderDescription description = MakeRayDescription(kStageClosestHit);
    description.rayPayloads.Clear();
    description.rayPayloads.Add(MakePayload("hit", "HitInfo", 0, true));
    const std::string text = Translate(kStageClosestHit,
                                       "struct HitInfo { float4 color; };\n"
                                       "void main() { ray_payloads.hit.color = float4(input.ray_length); }\n",
                                       description);
    EXPECT_TRUE(Has(text, "void main(inout HitInfo _pay_hit, BuiltInTriangleIntersectionAttributes _hit_attributes)\n"))
        << text;
    EXPECT_TRUE(Has(text, "\t_pay_hit.color = (float4)(RayTCurrent());\n")) << text;
    EXPECT_FALSE(Has(text, "_Pay_")) << text;
}

TEST(HLSL12Translation, RenamedBuiltInsAndTheirFunctions) {
    const std::string text = Translate(kStageRayGeneration,
                                       "void main() { uint u = floatBitsToUint(1.0); "
                                       "ray_payloads.color = unpackUnorm4ToFloat4(u); }",
                                       MakeRayDescription(kStageRayGeneration));
    EXPECT_TRUE(Has(text, "uint u = asuint(1.0f);")) << text;
    EXPECT_TRUE(Has(text, "_pay_color.color = _unpackUnorm4ToFloat4(u);")) << text;
    EXPECT_TRUE(Has(text, "\nfloat4 _unpackUnorm4ToFloat4(uint value)\n{\n")) << text;
    EXPECT_FALSE(Has(text, "_loadIndices")) << text;
}

// Payloads are found by slot: slots outside 0 .. count - 1 or shared by two
// payloads are refused, and so is a trace naming a slot no payload has.
TEST(HLSL12Translation, PayloadSlotsOutsideTheTableAreRefused) {
    struct Case {
        int32_t colorSlot;
        int32_t shadowSlot;
        const char* message;
    };
    for (const Case& c :
         {Case{0, 2, "ray payload 'shadow' has slot 2; the slots of 2 ray payloads must run from 0 to 1."},
          Case{1, 1, "ray payloads 'color' and 'shadow' have the same slot 1."}}) {
        ShaderDescription description = MakeRayDescription(kStageClosestHit);
        description.rayPayloads[0].slot = c.colorSlot;
        description.rayPayloads[1].slot = c.shadowSlot;
        const StageResult result = RunStage(kStageClosestHit, RayStageSource(kStageClosestHit), description);
        EXPECT_FALSE(result.translated);
        EXPECT_TRUE(Has(result.log, c.message)) << result.log;
    }
    const StageResult result =
        RunStage(kStageRayGeneration, "void main() { trace(0, 255, 0, 0, float3(0.0), 0.0, float3(1.0), 1.0, 3); }",
                 MakeRayDescription(kStageRayGeneration));
    EXPECT_FALSE(result.translated);
    EXPECT_TRUE(Has(result.log, "trace() selects payload slot 3, which no ray payload has.")) << result.log;
}

TEST(HLSL12Translation, BitwiseOperatorsRefusedAtTheLowLevel) {
    const char* const code = "void main() { int a = 6 & 3; output.color = float4(float(a)); }";
    EXPECT_TRUE(RunStage(kStagePixel, code, MakeDescription()).translated);
    const StageResult low = RunStage(kStagePixel, code, MakeDescription(), kCompileLevelHLSL11Low);
    EXPECT_FALSE(low.translated);
    EXPECT_TRUE(Has(low.log, "bit-wise operations are not supported in level 'HLSL11_LOW'.")) << low.log;
}

TEST(HLSL12Translation, EntryBodyEndingInABlockKeepsTheLineBeforeReturn) {
    const std::string text = Translate(kStageVertex,
                                       "void main()\n{\n\toutput.position = input.position;\n\toutput.color = "
                                       "input.color;\n\t{\n\t\toutput.level = 1;\n\t}\n}\n",
                                       VertexDescription());
    EXPECT_TRUE(Has(text, "\t{\n\t\toutput.level = 1;\n\t}\n\n\treturn output;\n}")) << text;
}

TEST(HLSL12Translation, CreatedByTheDriverForItsTarget) {
    MessageLog log;
    std::unique_ptr<Translator> translator(TranslationDriver::CreateTranslator(kTargetHLSL12, &log));
    EXPECT_NE(dynamic_cast<HLSL12Translator*>(translator.get()), nullptr);
}

}  // namespace
}  // namespace translator_test
