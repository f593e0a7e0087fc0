// Tests of the compile context: what a source begins with, what the next
// source no longer sees, the node makers, diagnostics and the argument rules
// of the intrinsics. Ownership faults show under AddressSanitizer.
#include "engine/shader_compiler/shader_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace ShaderTool {
namespace {

Token MakeToken(const char* text, uint32_t line = 3, uint32_t column = 7) {
    Token token;
    token.Clear();
    snprintf(token.text, sizeof(token.text), "%s", text);
    token.length = static_cast<int32_t>(strlen(token.text));
    token.line = line;
    token.column = column;
    return token;
}

ShaderSource MakeSource(int32_t stage, const char* code = "void main() {}") {
    ShaderSource source;
    source.file = "test.shader";
    source.code = code;
    source.line = 1;
    source.stage = stage;
    return source;
}

struct ShaderParserTest : ::testing::Test {
    MessageLog log;
    ShaderDescription description;
    ShaderParser parser{&log};
};

TEST_F(ShaderParserTest, BeginSourceEntersBuiltInsThenIntrinsicsInOrder) {
    const ShaderSource source = MakeSource(kStagePixel);
    parser.BeginSource(&description, source);
    ASSERT_EQ(parser.functionTable.Count(), 241 + 13);
    for (int i = 0; i < parser.functionTable.Count(); i++) {
        const FunctionEntry* entry = parser.functionTable.At(i);
        const FunctionNode* expected =
            i < 241 ? &parser.library.functions[i] : &parser.library.intrinsics[i - 241];
        EXPECT_EQ(entry->function, expected);
        EXPECT_FALSE(entry->isDefined);
        EXPECT_FALSE(entry->isReferenced);
    }
    EXPECT_EQ(parser.FindFunction("float4,f,f,f,f")->function->op, kConstructorFloat4);
    EXPECT_EQ(parser.FindFunction("sampleTexture,t2,f2")->function->op, kBuiltInSampleTexture);
    EXPECT_EQ(parser.stage, kStagePixel);
    EXPECT_EQ(parser.description, &description);
    EXPECT_EQ(parser.root, nullptr);
    EXPECT_TRUE(parser.ok);

    // The fallback variable is the one node a fresh source has.
    ASSERT_NE(parser.fallbackVariable, nullptr);
    EXPECT_EQ(parser.nodes.Count(), 1);
    EXPECT_STREQ(parser.fallbackVariable->name.c_str(), "_dummy");
    EXPECT_EQ(parser.fallbackVariable->type.baseType, Int);
    EXPECT_EQ(parser.fallbackVariable->type.componentCount, 1);
    EXPECT_EQ(parser.fallbackVariable->type.qualifiers, kQualifierConst);

    // The lexer reads the source's text.
    Token token;
    token.Clear();
    parser.lexer.NextToken(&token);
    EXPECT_EQ(token.kind, kTokenVoid);
    EXPECT_EQ(token.line, 1u);
}

TEST_F(ShaderParserTest, SecondSourceSeesNothingOfTheFirst) {
    const ShaderSource pixel = MakeSource(kStagePixel, "Light x;");
    parser.BeginSource(&description, pixel);

    // What a parse of the first source would leave behind.
    FunctionNode* function = parser.NewFunctionNode(kNodeFunction, MakeToken("shade"), MakeToken("shade"));
    function->Parameters()->children.Add(parser.NewVariable(ScalarType(Float), MakeToken("x")));
    SetSignatureKey("shade", function);
    ASSERT_TRUE(parser.functionTable.InsertIfAbsent(function, true));
    parser.AddStruct("Light");
    parser.AddStructMember("Light", "color", ScalarType(Float));
    parser.OpenScope();
    parser.PushSymbol(parser.NewVariable(ScalarType(Int), MakeToken("count")));
    parser.root = parser.NewBlock(kOpStatementList);
    parser.root->children.Add(function);
    parser.currentFunction = function;
    parser.returnCount = 2;
    parser.unsetVertexOutputs.Add("position");
    parser.Report(0, 0, "main() has no definition.");
    ASSERT_FALSE(parser.ok);

    // The lexer sees the struct table.
    Token token;
    token.Clear();
    parser.lexer.NextToken(&token);
    EXPECT_EQ(token.kind, kTokenUserType);

    const ShaderSource vertex = MakeSource(kStageVertex);
    parser.BeginSource(&description, vertex);
    EXPECT_EQ(parser.FindFunction("shade,f"), nullptr);
    EXPECT_EQ(parser.FindFunction("sampleTexture,t2,f2"), nullptr);
    EXPECT_EQ(parser.library.intrinsics.Count(), 0);
    EXPECT_NE(parser.FindFunction("abs,f"), nullptr);
    EXPECT_EQ(parser.functionTable.Count(), 241);
    EXPECT_EQ(parser.FindStruct("Light"), nullptr);
    EXPECT_EQ(parser.symbols.symbols.Count(), 0);
    ASSERT_EQ(parser.symbols.scopeSymbolCounts.Count(), 1);
    EXPECT_EQ(parser.symbols.scopeSymbolCounts[0], 0);
    EXPECT_EQ(parser.nodes.Count(), 1);
    EXPECT_EQ(parser.root, nullptr);
    EXPECT_EQ(parser.currentFunction, nullptr);
    EXPECT_EQ(parser.returnCount, 0);
    EXPECT_EQ(parser.unsetVertexOutputs.Count(), 0);
    EXPECT_EQ(parser.stage, kStageVertex);
    EXPECT_TRUE(parser.ok);
}

TEST_F(ShaderParserTest, ANodeLinkedFromManyPlacesIsFreedOnce) {
    const ShaderSource source = MakeSource(kStageRayGeneration);
    parser.BeginSource(&description, source);
    VariableNode* variable = parser.NewVariable(ScalarType(Float), MakeToken("v"));
    parser.PushSymbol(variable);
    BlockNode* statements = parser.NewBlock(kOpStatementList);
    for (int i = 0; i < 3; i++) {
        ExpressionNode* use = parser.NewNode<ExpressionNode>(MakeToken("v"));
        use->op = kOpAdd;
        use->left = variable;
        use->right = variable;
        statements->children.Add(use);
    }
    LoopNode* loop = parser.NewNode<LoopNode>(MakeToken("for"));
    loop->body = statements;
    loop->condition = variable;
    IfNode* branch = parser.NewNode<IfNode>(MakeToken("if"));
    branch->condition = variable;
    branch->thenStatement = loop;
    JumpNode* jump = parser.NewNode<JumpNode>(MakeToken("return"));
    jump->value = variable;
    EXPECT_EQ(parser.nodes.Count(), 1 + 1 + 1 + 3 + 3);

    // A reset, a new source and the destructor each free what is there once.
    parser.Reset();
    EXPECT_EQ(parser.nodes.Count(), 0);
    EXPECT_EQ(parser.library.intrinsics.Count(), 0);
    parser.BeginSource(&description, source);
    parser.NewNode<ExpressionNode>(MakeToken("x"))->left = parser.fallbackVariable;
}

TEST_F(ShaderParserTest, NodeMakers) {
    const ShaderSource source = MakeSource(kStagePixel);
    parser.BeginSource(&description, source);
    struct LiteralCase {
        int32_t base;
        const char* text;
        const char* expected;
    };
    const LiteralCase literals[] = {
        {Float, "2.5", "2.5f"}, {Float, "2.5F", "2.5F"}, {Float, "1e3", "1e3f"},
        {Bool, "true", "true"}, {UInt, "7u", "7u"},      {Int, "12", "12"},
    };
    for (const LiteralCase& c : literals) {
        const LiteralNode* literal = parser.NewLiteral(c.base, MakeToken(c.text, 9, 9), MakeToken("(", 4, 5));
        EXPECT_STREQ(literal->text.c_str(), c.expected);
        EXPECT_EQ(literal->nodeClass, kNodeLiteral);
        EXPECT_EQ(literal->type.baseType, c.base);
        EXPECT_EQ(literal->type.componentCount, 1);
        EXPECT_EQ(literal->type.isConstantExpression, 1);
        EXPECT_EQ(literal->line, 4);
        EXPECT_EQ(literal->column, 5);
    }

    VariableType float3;
    ASSERT_TRUE(TypeFromName("float3", &float3));
    const FunctionNode* constructor = parser.NewConstructorCall(float3, kConstructorFloat3, MakeToken("float3", 2, 8));
    EXPECT_EQ(constructor->nodeClass, kNodeCall);
    EXPECT_EQ(constructor->op, kConstructorFloat3);
    EXPECT_STREQ(constructor->name.c_str(), "float3");
    EXPECT_TRUE(constructor->isBuiltIn);
    EXPECT_EQ(constructor->type.baseType, None);
    ASSERT_NE(constructor->Parameters(), nullptr);
    EXPECT_EQ(constructor->Parameters()->op, kOpStatementList);
    EXPECT_EQ(constructor->line, 2);

    const FunctionNode* call = parser.NewFunctionNode(kNodeCall, MakeToken("shade"), MakeToken("(", 6, 1));
    EXPECT_EQ(call->nodeClass, kNodeCall);
    EXPECT_EQ(call->op, kOpUserFunction);
    EXPECT_STREQ(call->name.c_str(), "shade");
    EXPECT_FALSE(call->isBuiltIn);
    EXPECT_EQ(call->line, 6);
    EXPECT_EQ(call->Parameters()->children.Count(), 0);

    ConstantVariable constant;
    constant.name = "time";
    constant.type = ScalarType(Float);
    const VariableNode* stageConstant = parser.NewStageConstant(constant);
    EXPECT_STREQ(stageConstant->name.c_str(), "time");
    EXPECT_EQ(stageConstant->type.baseType, Float);

    const BlockNode* declaration = parser.NewBlock(kOpDeclarationList);
    EXPECT_EQ(declaration->op, kOpDeclarationList);
    EXPECT_FALSE(declaration->braced);
    EXPECT_EQ(NodeAs<FunctionNode>(declaration), nullptr);
    EXPECT_EQ(NodeAs<BlockNode>(static_cast<const SyntaxNode*>(call)), call);
}

TEST_F(ShaderParserTest, DiagnosticsUseTheSourceFileAndMarkTheCompileFailed) {
    const ShaderSource source = MakeSource(kStageVertex);
    parser.BeginSource(&description, source);
    VariableNode* variable = parser.NewVariable(ScalarType(Float), MakeToken("v", 4, 12));
    parser.ReportAt(variable, "symbol '%s' already has a declaration.", "v");
    parser.Report(0, 0, "main() has no definition.");
    EXPECT_STREQ(log.text.c_str(),
                 "test.shader(4:12) error: symbol 'v' already has a declaration.\n"
                 "test.shader(0:0) error: main() has no definition.\n");
    EXPECT_EQ(log.hasErrors, 1);
    EXPECT_FALSE(parser.ok);
}

TEST_F(ShaderParserTest, IntrinsicArgumentRules) {
    const ShaderSource source = MakeSource(kStageClosestHit);
    parser.BeginSource(&description, source);
    VariableType indexBuffer;
    TypeFromName("uint3", &indexBuffer);
    indexBuffer.isBufferElement = 1;
    VariableType plainBuffer = indexBuffer;
    indexBuffer.isIndexBuffer = 1;
    VariableNode* indices = parser.NewVariable(indexBuffer, MakeToken("indices"));
    VariableNode* vertices = parser.NewVariable(plainBuffer, MakeToken("vertices"));
    VariableNode* flags = parser.NewVariable(ScalarType(UInt), MakeToken("flags"));
    LiteralNode* zero = parser.NewLiteral(Int, MakeToken("0"), MakeToken("0"));

    struct Case {
        int32_t id;
        SyntaxNode* argument;  // the last argument (trace) or the first (loadIndices)
        const char* message;
    };
    const Case cases[] = {
        {kBuiltInTrace, zero, nullptr},
        {kBuiltInTrace, flags, "the last argument of trace() must be a literal."},
        {kBuiltInTrace, nullptr, "the last argument of trace() must be a literal."},
        {kBuiltInLoadIndices, indices, nullptr},
        {kBuiltInLoadIndices, vertices, "the first argument of loadIndices() must be a buffer of type 'INDEX'."},
        {kBuiltInSampleTextureLod, flags, nullptr},
    };
    for (const Case& c : cases) {
        log.Clear();
        FunctionNode* call = parser.NewFunctionNode(kNodeCall, MakeToken("f"), MakeToken("(", 8, 3));
        call->op = c.id;
        call->isBuiltIn = true;
        if (c.argument) {
            if (c.id == kBuiltInTrace) call->Parameters()->children.Add(flags);
            call->Parameters()->children.Add(c.argument);
            if (c.id == kBuiltInLoadIndices) call->Parameters()->children.Add(flags);
        }
        parser.CheckIntrinsicArguments(call);
        const std::string expected = c.message ? std::string("test.shader(8:3) error: ") + c.message + "\n" : "";
        EXPECT_EQ(log.text.c_str(), expected) << c.id;
    }
}

}  // namespace
}  // namespace ShaderTool
