// Tests of the language grammar: sources become trees of the documented
// shapes, precedence and associativity follow the rule layering, and the
// parse stops with "syntax error" or "memory exhausted" where it must.
#include <gtest/gtest.h>

#include <string>

#include "engine/shader_compiler/operator_table.h"
#include "engine/shader_compiler/shader_parser.h"

namespace ShaderTool {
namespace {

std::string TypeText(const VariableType& type) {
    if (type.baseType == None) return "none";
    std::string text = GetShaderTypeName(type, false).c_str();
    if (type.arraySize) text += "[" + std::to_string(type.arraySize) + "]";
    if (type.qualifiers & kQualifierConst) text = "const " + text;
    return text;
}

// One line of text per tree: "(class details children...)", "-" for null.
std::string Dump(const SyntaxNode* node) {
    if (!node) return "-";
    switch (node->nodeClass) {
        case kNodeBlock: {
            const BlockNode* block = static_cast<const BlockNode*>(node);
            std::string text = block->op == kOpStatementList   ? "(list"
                               : block->op == kOpDeclarationList ? "(decl " + TypeText(block->type)
                                                                 : "(struct " + TypeText(block->type);
            if (block->braced) text += " braced";
            for (const SyntaxNode* child : block->children) text += " " + Dump(child);
            return text + ")";
        }
        case kNodeFunction:
        case kNodeCall: {
            const FunctionNode* function = static_cast<const FunctionNode*>(node);
            std::string text = node->nodeClass == kNodeFunction ? "(function " : "(call ";
            text += std::string(function->name.c_str()) + " " + TypeText(function->type);
            if (function->op != kOpUserFunction) text += " #" + std::to_string(function->op);
            for (const SyntaxNode* child : function->children) text += " " + Dump(child);
            return text + ")";
        }
        case kNodeLoop: {
            const LoopNode* loop = static_cast<const LoopNode*>(node);
            const char* kinds[] = {"do", "for", "while"};
            return std::string("(") + kinds[loop->loopKind] + " " + Dump(loop->init) + " " + Dump(loop->condition) +
                   " " + Dump(loop->increment) + " " + Dump(loop->body) + ")";
        }
        case kNodeJump: {
            const JumpNode* jump = static_cast<const JumpNode*>(node);
            std::string text = std::string("(") + GetOperatorText(jump->op);
            if (jump->value) text += " " + Dump(jump->value);
            return text + ")";
        }
        case kNodeLiteral: {
            const LiteralNode* literal = static_cast<const LiteralNode*>(node);
            return std::string(literal->text.c_str()) + ":" + TypeText(literal->type);
        }
        case kNodeExpression: {
            const ExpressionNode* expression = static_cast<const ExpressionNode*>(node);
            std::string text = std::string("(") + GetOperatorText(expression->op);
            if (expression->flags & kNodeFlagInitializer) text += "init";
            text += ":" + TypeText(expression->type) + " " + Dump(expression->left);
            if (expression->right) text += " " + Dump(expression->right);
            return text + ")";
        }
        case kNodeIf: {
            const IfNode* branch = static_cast<const IfNode*>(node);
            return "(if " + Dump(branch->condition) + " " + Dump(branch->thenStatement) + " " +
                   Dump(branch->elseStatement) + ")";
        }
        case kNodeVariable: {
            const VariableNode* variable = static_cast<const VariableNode*>(node);
            return variable->name.Length() ? variable->name.c_str() : "(unnamed " + TypeText(variable->type) + ")";
        }
        default: return "?";
    }
}

struct ShaderGrammarTest : ::testing::Test {
    MessageLog log;
    ShaderDescription description;
    ShaderParser parser{&log};
    ShaderSource source;

    int Parse(const std::string& code, int32_t stage = kStagePixel) {
        source.file = "test.shader";
        source.code = code.c_str();
        source.line = 1;
        source.stage = stage;
        parser.BeginSource(&description, source);
        return parser.Parse();
    }
    // The tree of the one function main's body.
    std::string Body(const std::string& statements) {
        EXPECT_EQ(Parse("void main() {" + statements + "}"), 0) << log.text.c_str();
        EXPECT_EQ(log.text.Length(), 0) << log.text.c_str();
        if (!parser.root || parser.root->children.Count() != 1) return "no root";
        const FunctionNode* main = NodeAs<FunctionNode>(parser.root->children[0]);
        return main && main->children.Count() == 2 ? Dump(main->children[1]) : "no body";
    }
};

TEST_F(ShaderGrammarTest, FunctionDefinitionShape) {
    ASSERT_EQ(Parse("float f(int a, const float) { return a; }\nvoid main() { float r = f(1, 2.0); }"), 0)
        << log.text.c_str();
    EXPECT_EQ(Dump(parser.root),
              "(list (function f float (list a (unnamed const float)) (list braced (return (call float float #101 (list a)))))"
              " (function main void (list) (list braced (decl float (=init:float r (call f float (list 1:int"
              " 2.0f:float)))))))");
    EXPECT_TRUE(parser.FindFunction("f,i,f")->isReferenced);
    const FunctionNode* f = NodeAs<FunctionNode>(parser.root->children[0]);
    EXPECT_TRUE(f->isDefined);
    EXPECT_STREQ(f->signature.c_str(), "f,i,f");
    EXPECT_EQ(f->line, 1);
    EXPECT_EQ(f->column, 8);  // at the "("
    // A parameter sits at its type's first token.
    EXPECT_EQ(f->Parameters()->children[1]->column, 22);
    EXPECT_EQ(parser.FindFunction("f,i,f")->function, f);
}

struct ShapeCase {
    const char* statements;
    const char* tree;
};

struct ShaderGrammarShapes : ShaderGrammarTest, ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShaderGrammarShapes, BodyParsesIntoShape) { EXPECT_EQ(Body(GetParam().statements), GetParam().tree); }

INSTANTIATE_TEST_SUITE_P(
    Statements, ShaderGrammarShapes,
    ::testing::Values(
        // The else belongs to the inner if; branches without braces are single statements.
        ShapeCase{"int a = 1; if (a) if (a) a = 2; else a = 3;",
                  "(list braced (decl int (=init:int a 1:int)) (if a (if a (=:int a 2:int) (=:int a 3:int)) -))"},
        ShapeCase{"bool b; if (b) {} else { b = true; }",
                  "(list braced (decl bool b) (if b (list braced) (list braced (=:bool b true:bool))))"},
        // Assignment groups from the right, subtraction from the left, * before +.
        ShapeCase{"int a; int b; int c; a = b = c - b - a;",
                  "(list braced (decl int a) (decl int b) (decl int c) (=:int a (=:int b (-:int (-:int c b) a))))"},
        ShapeCase{"float x = 1 + 2.5 * 3.0;",
                  "(list braced (decl float (=init:float x (+:float 1.000000f:float (*:float 2.5f:float 3.0f:float)))))"},
        ShapeCase{"int a; a = -(a) + ~a++;",
                  "(list braced (decl int a) (=:int a (+:int (-:int (():int a)) (~:int (++:int a)))))"},
        ShapeCase{"bool b; float x = b ? 1.0 : 2;",
                  "(list braced (decl bool b) (decl float (=init:float x (?:float b (::float 1.0f:float 2.000000f:float)))))"},
        ShapeCase{"float3 v; float a = v[1], c;",
                  "(list braced (decl float3 v) (decl float (=init:float a ([]:float v 1:int)) c))"},
        ShapeCase{"float a[] = {1.0, 2.0, 3.0};",
                  "(list braced (decl float[3] (=init:float[3] a (list 1.0f:float 2.0f:float 3.0f:float))))"},
        // Empty braces as a statement give no node; as a loop body an empty braced block.
        ShapeCase{"{} while (true) {} ;", "(list braced (while - true:bool - (list braced)))"},
        ShapeCase{"for (int i = 0; i < 4; i++) { } for (;;) break;",
                  "(list braced (for (decl int (=init:int i 0:int)) (<:bool i 4:int) (++:int i) (list braced))"
                  " (for - - - (break)))"},
        ShapeCase{"int i; do { continue; } while (i > 0); discard;",
                  "(list braced (decl int i) (do - (>:bool i 0:int) - (list braced (continue))) (discard))"},
        ShapeCase{"while (bool b = true) { b = false; }",
                  "(list braced (while - (=init:bool b true:bool) - (list braced (=:bool b false:bool))))"},
        ShapeCase{"{ int a; } { int a; discard; }",
                  "(list braced (list braced (decl int a)) (list braced (decl int a) (discard)))"},
        ShapeCase{"float4 c = float4(1.0, 2.0, 3.0, 4.0); c = c * 2;",
                  "(list braced (decl float4 (=init:float4 c (call float4 float4 #104 (list 1.0f:float 2.0f:float"
                  " 3.0f:float 4.0f:float)))) (=:float4 c (*:float4 c 2.000000f:float)))"}));

TEST_F(ShaderGrammarTest, StructDeclarationsAndUse) {
    ASSERT_EQ(Parse("struct Light { float3 dir; float power; };\n"
                    "struct Pair { int a; } p, q;\n"
                    "void main() { Light l; float f = l.power; }"),
              0)
        << log.text.c_str();
    EXPECT_EQ(Dump(parser.root),
              "(list (struct Light dir power) (list (struct Pair a) (decl Pair p q))"
              " (function main void (list) (list braced (decl Light l) (decl float (=init:float f (.:float l power))))))");
    EXPECT_EQ(log.text.Length(), 0) << log.text.c_str();
}

TEST_F(ShaderGrammarTest, ArrayAndLocalDeclarationMessages) {
    EXPECT_EQ(Parse("float a[0x10];\nfloat b[];\nvoid f();\nvoid main() { void g(); }"), 0);
    EXPECT_STREQ(log.text.c_str(),
                 "test.shader(1:7) error: array size must be larger than 0.\n"
                 "test.shader(2:7) error: array size is required when the initializer list is omitted.\n"
                 "test.shader(4:21) error: local function declarations are not allowed.\n");
    EXPECT_FALSE(parser.ok);
}

TEST_F(ShaderGrammarTest, ConditionsMustBeBoolean) {
    EXPECT_EQ(Parse("void main() { float x; if (x * 2.0) {} while (x + 1.0) {} do {} while (true); for (; -x;) {} }"), 0);
    EXPECT_STREQ(log.text.c_str(),
                 "test.shader(1:30) error: expression must be a boolean expression.\n"
                 "test.shader(1:49) error: expression must be a boolean expression.\n"
                 "test.shader(1:86) error: expression must be a boolean expression.\n");
}

TEST_F(ShaderGrammarTest, DiscardOutsidePixelStage) {
    EXPECT_EQ(Parse("void main() { discard; }", kStageVertex), 0);
    EXPECT_STREQ(log.text.c_str(), "test.shader(1:15) error: expression is only allowed in pixel shader.\n");
}

struct StopCase {
    const char* code;
    int result;
    const char* lastMessage;
};

struct ShaderGrammarStops : ShaderGrammarTest, ::testing::WithParamInterface<StopCase> {};

TEST_P(ShaderGrammarStops, StopsAtTheToken) {
    EXPECT_EQ(Parse(GetParam().code), GetParam().result);
    const std::string text = log.text.c_str();
    const size_t lastLine = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
    EXPECT_EQ(text.substr(lastLine == std::string::npos ? 0 : lastLine + 1), GetParam().lastMessage) << text;
    EXPECT_FALSE(parser.ok);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ShaderGrammarStops,
    ::testing::Values(
        // A struct used before its declaration is an identifier, not a type.
        StopCase{"Light l;\nstruct Light { float x; };", 1, "test.shader(1:1) error: syntax error\n"},
        StopCase{"void main() { Light l; }\nstruct Light { float x; };", 1, "test.shader(1:21) error: syntax error\n"},
        StopCase{"void main() {\n  float a = \"text\";\n}", 1, "test.shader(2:13) error: syntax error\n"},
        StopCase{"void main() { # }", 1, "test.shader(1:15) error: syntax error\n"},
        StopCase{"void main() { int a = 1 $ 2; }", 1, "test.shader(1:25) error: syntax error\n"},
        StopCase{"Texture2D t;", 1, "test.shader(1:1) error: syntax error\n"},
        StopCase{"void main() { if (true) else; }", 1, "test.shader(1:25) error: syntax error\n"},
        StopCase{"", 1, "test.shader(1:1) error: syntax error\n"}));

TEST_F(ShaderGrammarTest, EmptySourceLeavesNoRoot) {
    EXPECT_EQ(Parse(""), 1);
    EXPECT_EQ(parser.root, nullptr);
}

TEST_F(ShaderGrammarTest, StackGrowsToItsCap) {
    // Each "(" holds one stack entry: well past the first 200 entries parses,
    // past 10000 the parse stops.
    const std::string deep(3000, '(');
    EXPECT_EQ(Parse("float x = " + deep + "1.0" + std::string(3000, ')') + ";"), 0) << log.text.c_str();
    EXPECT_EQ(log.text.Length(), 0);
    const std::string deeper(10000, '(');
    EXPECT_EQ(Parse("float x = " + deeper + "1.0" + std::string(10000, ')') + ";"), 2);
    EXPECT_STREQ(log.text.c_str(), "test.shader(1:10006) error: memory exhausted\n");
}

TEST_F(ShaderGrammarTest, SecondSourceStartsClean) {
    ASSERT_EQ(Parse("struct S { int a; }; void main() { S s; }"), 0);
    // S is no type name in the next source.
    EXPECT_EQ(Parse("void main() { S s; }"), 1);
    EXPECT_EQ(parser.nodes.Count() > 0, true);
}

}  // namespace
}  // namespace ShaderTool
