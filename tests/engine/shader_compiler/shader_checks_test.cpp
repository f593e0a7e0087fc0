// Tests of the checks the parser makes while and after it reads a source:
// declarations, expressions, calls, l-values and the stage interface, each
// message at its line and column.
#include <gtest/gtest.h>

#include <string>

#include "engine/shader_compiler/shader_parser.h"
#include "engine/shader_compiler/shader_xml_reader.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/project_resources.h"

namespace ShaderTool {
namespace {

VariableType TypeOfName(const char* name, bool isConst = false) {
    VariableType type;
    TypeFromName(name, &type);
    if (isConst) type.qualifiers |= kQualifierConst;
    return type;
}

// A description of version 2.3 with two vertex outputs, one pixel output, a
// texture, a constant per stage and a ray payload.
ShaderDescription MakeDescription(uint32_t version = (2u << 16) | 3u) {
    ShaderDescription d;
    d.version = version;
    VertexInputVariable position;
    position.name = "position";
    position.type = TypeOfName("float4", true);
    d.vertexInputs.Add(position);
    for (const char* name : {"position", "color"}) {
        VertexOutputVariable output;
        output.name = name;
        output.type = TypeOfName("float4");
        d.vertexOutputs.Add(output);
    }
    d.pixelOutputs.Add(String("color"));
    TextureVariable diffuse;
    diffuse.name = "diffuse";
    diffuse.type = TypeOfName("Texture2D");
    d.pixelTextures.Add(diffuse);
    ConstantVariable world;
    world.name = "world";
    world.type = TypeOfName("float4x4", true);
    d.vertexConstants.variables.Add(world);
    ConstantVariable tint;
    tint.name = "tint";
    tint.type = TypeOfName("float4", true);
    d.pixelConstants.variables.Add(tint);
    RayPayloadVariable payload;
    payload.name = "color";
    payload.type = TypeOfName("float3");
    d.rayPayloads.Add(payload);
    return d;
}

struct ShaderChecksTest : ::testing::Test {
    MessageLog log;
    ShaderDescription description = MakeDescription();
    ShaderParser parser{&log};
    ShaderSource source;

    // Compiles one stage source as the compile driver does; the log's text.
    std::string Check(const std::string& code, int32_t stage = kStagePixel) {
        log.Clear();
        source.file = "t";
        source.code = code.c_str();
        source.line = 1;
        source.stage = stage;
        parser.BeginSource(&description, source);
        parser.BuildStageInterface(&description);
        if (parser.Parse() == 0 && !log.hasErrors) {
            parser.CheckFunctions();
            parser.CheckVertexOutputs();
        }
        return log.text.c_str();
    }

    // The value of the first statement of main's body: the initialiser of a
    // declaration, or the statement itself.
    const SyntaxNode* FirstValue() {
        const BlockNode* root = parser.root;
        const FunctionNode* main = root ? NodeAs<FunctionNode>(root->children[root->children.Count() - 1]) : nullptr;
        if (!main || main->children.Count() < 2) return nullptr;
        const BlockNode* body = NodeAs<BlockNode>(main->children[1]);
        const SyntaxNode* statement = body && body->children.Count() > 0 ? body->children[0] : nullptr;
        if (const BlockNode* list = NodeAs<BlockNode>(statement)) {
            if (list->op == kOpDeclarationList) {
                const ExpressionNode* init = NodeAs<ExpressionNode>(list->children[0]);
                return init ? init->right : nullptr;
            }
        }
        return statement;
    }
};

struct MessageCase {
    const char* code;
    const char* messages;
    int32_t stage = kStagePixel;
};

struct ShaderCheckMessages : ShaderChecksTest, ::testing::WithParamInterface<MessageCase> {};

TEST_P(ShaderCheckMessages, ReportsAtThePlace) {
    EXPECT_EQ(Check(GetParam().code, GetParam().stage), GetParam().messages) << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(
    Declarations, ShaderCheckMessages,
    ::testing::Values(
        MessageCase{"int main() { return 0; }",
                    "t(1:9) error: main() must be defined only and can not have overloads.\n"
                    "t(1:14) error: returning from main() is not allowed.\n"},
        MessageCase{"void main(int a) { }", "t(1:10) error: main() must be defined only and can not have overloads.\n"},
        MessageCase{"void main(); void main() {}",
                    "t(1:10) error: main() must be defined only and can not have overloads.\n"},
        MessageCase{"float f(); float f() { return 1.0; }\nfloat f() { return 2.0; } void main() {}",
                    "t(2:8) error: function 'f' already has a definition.\n"},
        MessageCase{"float f(); float f(); void main() {}", "t(1:19) error: function 'f' already has a declaration.\n"},
        // A user function under a built-in's key would never be called.
        MessageCase{"float sin(float x) { return x; } void main() {}",
                    "t(1:10) error: function 'sin' already has a definition.\n"},
        MessageCase{"float sin(float x); void main() {}", "t(1:10) error: function 'sin' already has a declaration.\n"},
        MessageCase{"float f(); void main() { float x = f(); }",
                    "t(1:8) error: function 'f' is referenced but has no definition.\n"},
        MessageCase{"float f(); void main() {}", ""},
        MessageCase{"void f() {}", "t(0:0) error: main() has no definition.\n"},
        MessageCase{"const float k = 2.0; float g = k * 2.0; void main() {}", ""},
        MessageCase{"float x; float y = x; void main() {}",
                    "t(1:16) error: initializer of a global variable must be a constant expression.\n"},
        MessageCase{"float f() { return 1.0; } float y = f(); void main() {}",
                    "t(1:33) error: initializer of a global variable must be a constant expression.\n"},
        MessageCase{"float3 v = float3(1.0, 2, 3.0); void main() {}", ""},
        MessageCase{"void main() { const float k; }", "t(1:27) error: 'const' variable must be initialized.\n"},
        // A variable is used as its declaration's node, so a message at it has its place.
        MessageCase{"void main() { float x = 1.0; const float k = x; }",
                    "t(1:21) error: initializer of 'const' variable must be a constant expression.\n"},
        MessageCase{"void main() { float x = 1.0; const float k = x * 2.0; }",
                    "t(1:48) error: initializer of 'const' variable must be a constant expression.\n"},
        MessageCase{"void main() { const float a[] = {1.0, 2.0}; }",
                    "t(1:27) error: 'const' is not allowed in array declarations.\n"},
        MessageCase{"float g; void main() { float g; }", "t(1:30) error: symbol 'g' already has a declaration.\n"},
        MessageCase{"void f(float p) { float p; } void main() {}",
                    "t(1:25) error: symbol 'p' already has a declaration.\n"},
        MessageCase{"void main() { float output; }",
                    "t(1:21) error: variable can not have the same name as built-in variable 'output'.\n"
                    "t(1:21) error: symbol 'output' already has a declaration.\n"},
        MessageCase{"void main() { float a[] = {1.0, 2.0, 3.0}; float b = a[2]; }", ""},
        MessageCase{"void main() { float a[2] = {1.0, 2.0, 3.0}; }",
                    "t(1:21) error: array size does not match with the number of items in the initializer list.\n"
                    "t(1:26) error: no operator '=' matches the operands.\n"},
        MessageCase{"void main() { float a[2] = {1, 2}; }",
                    "t(1:29) error: member in initializer list does not match the list type. NOTE: implicit "
                    "conversion is not allowed.\n"
                    "t(1:32) error: member in initializer list does not match the list type. NOTE: implicit "
                    "conversion is not allowed.\n"},
        MessageCase{"float f() { if (true) { return 1.0; } } void main() {}", ""},
        MessageCase{"float f() { } void main() {}", "t(1:8) error: function 'f' must return a value.\n"},
        MessageCase{"float f() { return; } void main() {}",
                    "t(1:13) error: return value type does not match the function type.\n"},
        MessageCase{"float f() { return true; } void main() {}",
                    "t(1:13) error: return value type does not match the function type.\n"},
        MessageCase{"struct S { float a; int b, a; }; void main() {}",
                    "t(1:28) error: struct 'S' already has member 'a'.\n"},
        MessageCase{"struct S { float a; }; void main() { S; }",
                    "t(1:39) error: structs must be declared in global scope.\n"},
        MessageCase{"const struct S { float a; };", "t(1:28) error: qualifiers are not allowed in struct declarations.\n"},
        MessageCase{"float; void main() {}", "t(1:6) error: invalid declaration.\n"},
        MessageCase{"void f(const float x) {} void main() {}",
                    "t(1:14) error: 'const' is not allowed in function declarations.\n"},
        MessageCase{"void f(float texture) {} void main() {}",
                    "t(1:8) error: parameter can not have the same name as built-in variable 'texture'.\n"
                    "t(1:8) error: symbol 'texture' already has a declaration.\n"},
        MessageCase{"void f(void) {} void main() {}", "t(1:8) error: invalid type specifier.\n"},
        MessageCase{"void v; void main() {}", "t(1:6) error: invalid type specifier.\n"},
        // Array parameters need a size of their own.
        MessageCase{"void f(float a[]) {} void main() {}", "t(1:14) error: array size is required for parameters.\n"},
        MessageCase{"void f(float a[0]) {} void main() {}", "t(1:14) error: array size must be larger than 0.\n"},
        MessageCase{"float f(float a[2]) { return a[0]; } void main() { float b[2] = {1.0, 2.0}; float x = f(b); }",
                    ""}));

INSTANTIATE_TEST_SUITE_P(
    Expressions, ShaderCheckMessages,
    ::testing::Values(
        MessageCase{"void main() { float3 v; float2 a = v.xy; v.w; v.xr; v.xyzwx; float s; s.x; }",
                    "t(1:43) error: 'float3' has no member 'w'.\n"
                    "t(1:48) error: 'float3' has no member 'xr'.\n"
                    "t(1:54) error: 'float3' has no member 'xyzwx'.\n"
                    "t(1:72) error: 'float' has no member 'x'.\n"},
        MessageCase{"void main() { x = 1.0; }",
                    "t(1:15) error: undeclared identifier 'x'.\n"
                    "t(1:17) error: expression must be a modifiable l-value.\n"},
        MessageCase{"void main() { float3 v; v.xx = float2(1.0, 2.0); v.yx = float2(1.0, 2.0); float2 r = v.xx; "
                    "v.x = 1.0; }",
                    "t(1:30) error: expression must be a modifiable l-value.\n"},
        MessageCase{"float g() { return 1.0; } void main() { float x; (x + 1.0) = 2.0; 3 = 4; g() = 1.0; }",
                    "t(1:60) error: expression must be a modifiable l-value.\n"
                    "t(1:69) error: expression must be a modifiable l-value.\n"
                    "t(1:78) error: expression must be a modifiable l-value.\n"},
        MessageCase{"void main() { const float k = 1.0; k = 2.0; }",
                    "t(1:38) error: expression must be a modifiable l-value.\n"},
        // Increments and the bit-wise compounds write their operand like "=".
        MessageCase{"void main() { ++3; int i; i++; (i + 1)--; (i + 1) |= 2; i <<= 1; const int k = 1; k ^= 1; }",
                    "t(1:15) error: expression must be a modifiable l-value.\n"
                    "t(1:39) error: expression must be a modifiable l-value.\n"
                    "t(1:51) error: expression must be a modifiable l-value.\n"
                    "t(1:85) error: expression must be a modifiable l-value.\n"},
        MessageCase{"void main() { foo(1.0); }", "t(1:18) error: undeclared function 'foo'.\n"},
        MessageCase{"void main() { sin(1.0, 2.0); }",
                    "t(1:18) error: no instance of function 'sin' matches the argument list.\n"},
        MessageCase{"struct S { float a; }; void main() { S(1.0); }", "t(1:39) error: undeclared function 'S'.\n"},
        MessageCase{"struct S { float a; }; struct T { float a; }; void main() { S s; S c = s; T t = s; }",
                    "t(1:79) error: no operator '=' matches the operands.\n"},
        // Conditions are bool, or an int or uint scalar.
        MessageCase{"void main() { int2 v; int i; uint u; if (v * 2) {} if (i) {} while (u) {} for (; v - 1;) {} }",
                    "t(1:44) error: expression must be a boolean expression.\n"
                    "t(1:84) error: expression must be a boolean expression.\n"}));

INSTANTIATE_TEST_SUITE_P(
    Stages, ShaderCheckMessages,
    ::testing::Values(
        MessageCase{"void main() { output.position = input.position; }",
                    "t(0:0) error: vertex shader output 'color' is not set.\n", kStageVertex},
        MessageCase{"void main() { output.position = input.position * constants.world;\n"
                    "  if (input.vertex_id > 0) { output.color.xyz = float3(1.0, 1.0, 1.0); } }",
                    "", kStageVertex},
        MessageCase{"void main() { input.vertex_id = 1; output.position = input.position; output.color = "
                    "input.position; }",
                    "t(1:31) error: expression must be a modifiable l-value.\n", kStageVertex},
        MessageCase{"void main() { output.color = input.color * sampleTexture(texture.diffuse, input.position.xy) "
                    "* constants.tint; }",
                    ""},
        // What the vertex shader wrote is read-only in the pixel shader.
        MessageCase{"void main() { input.color = float4(1.0, 1.0, 1.0, 1.0); output.color = input.color; }",
                    "t(1:27) error: expression must be a modifiable l-value.\n"},
        MessageCase{"void main() { output.colour = input.color; }",
                    "t(1:21) error: '_Output' has no member 'colour'.\n"
                    "t(1:29) error: expression must be a modifiable l-value.\n"},
        MessageCase{"void main() { float constants; }",
                    "t(1:21) error: variable can not have the same name as built-in variable 'constants'.\n"
                    "t(1:21) error: symbol 'constants' already has a declaration.\n"},
        MessageCase{"void main() { float r = input.ray_length; input.hit_attribute; ray_payloads.color = "
                    "float3(1.0, 1.0, 1.0); }",
                    "t(1:48) error: '_Input' has no member 'hit_attribute'.\n", kStageMiss},
        MessageCase{"void main() { float2 h = input.hit_attribute; uint p = input.primitive_id; }", "",
                    kStageClosestHit},
        MessageCase{"void main() { uint3 d = input.dispatch_id + input.dispatch_size; }", "", kStageRayGeneration},
        MessageCase{"void main() { discard; }", "t(1:15) error: expression is only allowed in pixel shader.\n",
                    kStageClosestHit}));

TEST_F(ShaderChecksTest, PromotionsAndConstants) {
    // An int literal passed to a float parameter becomes a float literal.
    ASSERT_EQ(Check("void main() { float x = 3; }"), "");
    const LiteralNode* literal = NodeAs<LiteralNode>(FirstValue());
    ASSERT_NE(literal, nullptr);
    EXPECT_STREQ(literal->text.c_str(), "3.000000f");
    EXPECT_EQ(literal->type.baseType, Float);

    // A uint literal keeps its unsigned value.
    ASSERT_EQ(Check("void main() { float x = 4294967295u; }"), "");
    literal = NodeAs<LiteralNode>(FirstValue());
    ASSERT_NE(literal, nullptr);
    EXPECT_STREQ(literal->text.c_str(), "4294967295.000000f");

    // Anything else is wrapped in a float constructor of the target type.
    ASSERT_EQ(Check("void main() { int i; float x = sqrt(i); }"), "");
    const FunctionNode* sqrtCall = nullptr;
    {
        const FunctionNode* main = NodeAs<FunctionNode>(parser.root->children[0]);
        const BlockNode* second = NodeAs<BlockNode>(NodeAs<BlockNode>(main->children[1])->children[1]);
        sqrtCall = NodeAs<FunctionNode>(NodeAs<ExpressionNode>(second->children[0])->right);
    }
    ASSERT_NE(sqrtCall, nullptr);
    const FunctionNode* conversion = NodeAs<FunctionNode>(sqrtCall->Parameters()->children[0]);
    ASSERT_NE(conversion, nullptr);
    EXPECT_EQ(conversion->op, kConstructorFloat);
    EXPECT_STREQ(conversion->name.c_str(), "float");
    EXPECT_EQ(conversion->type.baseType, Float);
    EXPECT_EQ(conversion->type.componentCount, 1);

    // An int passed where a uint is expected is left as it is.
    ASSERT_EQ(Check("void main() { uint u = 1u + 2; }"), "");
    const ExpressionNode* sum = NodeAs<ExpressionNode>(FirstValue());
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->right->nodeClass, kNodeLiteral);
    EXPECT_EQ(sum->type.baseType, UInt);

    // A const initialised with a constant is a constant expression wherever it is used.
    ASSERT_EQ(Check("void main() { const float k = 2.0; float y = k; }"), "");
    const VariableNode* k = parser.symbols.Find("k");
    EXPECT_EQ(k, nullptr);  // the scope is closed
    const BlockNode* body = NodeAs<BlockNode>(NodeAs<FunctionNode>(parser.root->children[0])->children[1]);
    const ExpressionNode* init = NodeAs<ExpressionNode>(NodeAs<BlockNode>(body->children[0])->children[0]);
    EXPECT_TRUE(NodeAs<VariableNode>(init->left)->type.isConstantExpression);
}

TEST_F(ShaderChecksTest, MembersSwizzlesAndFailedAccess) {
    ASSERT_EQ(Check("void main() { float3 v; float2 a = v.zx; }"), "");
    const BlockNode* body = NodeAs<BlockNode>(NodeAs<FunctionNode>(parser.root->children[0])->children[1]);
    const ExpressionNode* init = NodeAs<ExpressionNode>(NodeAs<BlockNode>(body->children[1])->children[0]);
    const ExpressionNode* swizzle = NodeAs<ExpressionNode>(init->right);
    ASSERT_NE(swizzle, nullptr);
    EXPECT_EQ(swizzle->op, kOpMember);
    EXPECT_EQ(swizzle->type.componentCount, 2);
    EXPECT_STREQ(NodeAs<VariableNode>(swizzle->right)->name.c_str(), "zx");
    EXPECT_EQ(swizzle->flags & kNodeFlagRepeatedSwizzle, 0);

    Check("void main() { float3 v; v.q; }");
    body = NodeAs<BlockNode>(NodeAs<FunctionNode>(parser.root->children[0])->children[1]);
    const ExpressionNode* failed = NodeAs<ExpressionNode>(body->children[1]);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->type.baseType, None);
    EXPECT_EQ(failed->left, parser.fallbackVariable);
    EXPECT_EQ(failed->right, parser.fallbackVariable);

    // The pixel shader's inputs carry the types of the vertex outputs.
    bool repeated = true;
    ASSERT_EQ(Check("void main() { output.color = input.position; }"), "");
    EXPECT_EQ(parser.MemberType(parser.symbols.Find("texture"), "diffuse", &repeated).baseType, Texture);
    EXPECT_FALSE(repeated);
    const StructTable::Entry* input = parser.FindStruct("_Input");
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->members.Count(), 4);
    EXPECT_STREQ(input->members[0].name.c_str(), "position");
    EXPECT_STREQ(input->members[3].name.c_str(), "is_front_facing");
}

TEST_F(ShaderChecksTest, StageConstantsOfVersion22AreGlobals) {
    description = MakeDescription((2u << 16) | 2u);
    EXPECT_EQ(Check("void main() { output.color = tint; }"), "");
    EXPECT_EQ(parser.FindStruct("_Constants"), nullptr);
    const VariableNode* tint = parser.symbols.Find("tint");
    ASSERT_NE(tint, nullptr);
    EXPECT_TRUE(tint->isStageConstant);
    EXPECT_EQ(Check("void main() { output.color = constants.tint; }"),
              "t(1:30) error: undeclared identifier 'constants'.\n"
              "t(1:28) error: no operator '=' matches the operands.\n");
}

TEST_F(ShaderChecksTest, PixelDescriptionWithoutOutputs) {
    description.pixelOutputs.Clear();
    EXPECT_EQ(Check("void main() { }"), "t(0:0) error: at least one pixel output variable must be declared.\n");
}

TEST_F(ShaderChecksTest, RayPayloadOfUnknownStructIsLeftOut) {
    RayPayloadVariable payload;
    payload.name = "hit";
    payload.type.baseType = Struct;
    payload.type.structName = "Missing";
    payload.type.componentCount = 0;
    description.rayPayloads.Add(payload);
    EXPECT_EQ(Check("void main() { ray_payloads.color = float3(0.0, 0.0, 0.0); }", kStageClosestHit),
              "t(1:10) error: can not declare ray payload variable 'hit' as its type 'Missing' is invalid.\n");
    const StructTable::Entry* payloads = parser.FindStruct("_RayPayloads");
    ASSERT_NE(payloads, nullptr);
    EXPECT_EQ(payloads->members.Count(), 1);
}

// The renderer's built-in shaders and the game's own shader effects, read from their Shader XML,
// check clean in both stages.
class BuiltInShaderChecks : public fs_test::FileSystemTest {};

TEST_F(BuiltInShaderChecks, CheckClean) {
    for (const char* file : {"shaders/internal_default.xml", "shaders/internal_distance_field.xml",
                             "shaders/ui-CircleClip.xml", "shaders/ui-CirclePerk.xml",
                             "shaders/ui-FontBlackShadowOutline.xml", "shaders/ui-TranslucentMap.xml",
                             "shaders/material-ParticleLitDiffuse.xml"}) {
        SCOPED_TRACE(file);
        MessageLog log;
        ShaderXMLReader reader(&log);
        const std::string text = ProjectResource(file);
        ASSERT_TRUE(reader.ReadMemory(text.c_str(), false)) << log.text.c_str();
        ASSERT_EQ(reader.description.sources.Count(), 2);
        ShaderParser parser(&log);
        for (const ShaderSource& stageSource : reader.description.sources) {
            parser.BeginSource(&reader.description, stageSource);
            parser.BuildStageInterface(&reader.description);
            ASSERT_EQ(parser.Parse(), 0) << log.text.c_str();
            parser.CheckFunctions();
            parser.CheckVertexOutputs();
            EXPECT_TRUE(parser.ok);
            EXPECT_STREQ(log.text.c_str(), "");
        }
    }
}

}  // namespace
}  // namespace ShaderTool
