// Tests of the operator overload table: what each list holds, the order that
// makes the first match the promotion order, and the look-up of operator
// nodes with its conversions, flags and message.
#include "engine/shader_compiler/operator_table.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/shader_compiler/shader_parser.h"

namespace ShaderTool {
namespace {

TEST(OperatorTableTest, ListsHoldTheirEntries) {
    const OperatorTable table;
    const int expected[kOperatorCodeCount] = {8,  0,  1,  11, 4,  15, 15, 15, 15, 39, 16, 27, 8,  27,
                                              8,  14, 30, 8,  8,  27, 8,  8,  8,  8,  36, 16, 3,  3,
                                              8,  3,  3,  1,  1,  0,  14, 42, 16, 8,  24, 39, 16, 16};
    ASSERT_EQ(table.Count(), kOperatorCodeCount);
    for (int code = 0; code < kOperatorCodeCount; code++) {
        EXPECT_EQ(table.List(code)->Count(), expected[code]) << "code " << code << " " << GetOperatorText(code);
    }
    EXPECT_EQ(table.EntryCount(), 577);
    EXPECT_EQ(table.List(42), nullptr);
    EXPECT_STREQ(GetOperatorText(38), "[]");
    EXPECT_STREQ(GetOperatorText(46), "return");
    EXPECT_STREQ(GetOperatorText(47), "");
}

// Entries whose operand shapes are equal must come in ascending component
// order (int, uint, float), left first, so the first match promotes least.
TEST(OperatorTableTest, EqualShapesAreInPromotionOrder) {
    const OperatorTable table;
    auto rank = [](const VariableType& type) {
        return type.baseType == Int ? 0 : type.baseType == UInt ? 1 : type.baseType == Float ? 2 : -1;
    };
    for (int code = 0; code < kOperatorCodeCount; code++) {
        const Array<OperatorOverload>& entries = table.List(code)->entries;
        for (int i = 0; i < entries.Count(); i++) {
            const OperatorOverload& a = entries[i];
            EXPECT_EQ(a.left.structName.Length() + a.right.structName.Length() + a.result.structName.Length(), 0);
            for (int j = i + 1; j < entries.Count(); j++) {
                const OperatorOverload& b = entries[j];
                if (a.left.componentCount != b.left.componentCount || a.left.matrixSize != b.left.matrixSize ||
                    a.right.componentCount != b.right.componentCount || a.right.matrixSize != b.right.matrixSize) {
                    continue;
                }
                const int before = rank(a.left) * 4 + rank(a.right);
                const int after = rank(b.left) * 4 + rank(b.right);
                EXPECT_LT(before, after) << "code " << code << " entries " << i << " and " << j;
            }
        }
    }
}

struct LookupCase {
    int32_t op;
    const char* left;    // an operand as OperatorLookupTest::Operand reads it
    const char* right;   // likewise; null for unary operators
    bool exactLeft;
    bool allowArrays;
    const char* result;  // type text of the node, "" when no entry matches
};

// Operands: "lit:int" is an int literal (a constant), "int[2]" an array
// variable, anything else a variable of that type.
struct OperatorLookupTest : ::testing::TestWithParam<LookupCase> {
    MessageLog log;
    ShaderDescription description;
    ShaderParser parser{&log};

    void SetUp() override {
        ShaderSource source;
        source.file = "ops.shader";
        parser.BeginSource(&description, source);
    }

    SyntaxNode* Operand(const char* text) {
        if (!text) return nullptr;
        std::string name(text);
        Token token;
        token.line = 1;
        token.column = 1;
        if (name.rfind("lit:", 0) == 0) {
            VariableType type;
            TypeFromName(name.substr(4).c_str(), &type);
            snprintf(token.text, sizeof(token.text), "%s", type.baseType == Float ? "2.0" : "2");
            return parser.NewLiteral(type.baseType, token, token);
        }
        int32_t arraySize = 0;
        const size_t bracket = name.find('[');
        if (bracket != std::string::npos) {
            arraySize = std::stoi(name.substr(bracket + 1));
            name = name.substr(0, bracket);
        }
        VariableType type;
        if (!TypeFromName(name.c_str(), &type)) {
            type.baseType = Struct;
            type.structName = name.c_str();
        }
        type.arraySize = arraySize;
        snprintf(token.text, sizeof(token.text), "v");
        return parser.NewVariable(type, token);
    }
};

std::string TypeText(const VariableType& type) {
    std::string text = GetShaderTypeName(type, false).c_str();
    if (type.arraySize) text += "[" + std::to_string(type.arraySize) + "]";
    return text;
}

TEST_P(OperatorLookupTest, ResolvesOrReports) {
    const LookupCase& c = GetParam();
    SyntaxNode* left = Operand(c.left);
    SyntaxNode* right = Operand(c.right);
    ExpressionNode* node = parser.NewNode<ExpressionNode>(Token());
    node->op = c.op;
    node->line = 4;
    node->column = 9;
    parser.ResolveOperator(node, left, right, c.exactLeft, c.allowArrays);
    if (c.result[0] == 0) {
        EXPECT_EQ(node->type.baseType, None);
        EXPECT_EQ(node->left, nullptr);
        EXPECT_EQ(node->right, nullptr);
        EXPECT_FALSE(parser.ok);
        EXPECT_EQ(std::string(log.text.c_str()), std::string("ops.shader(4:9) error: no operator '") +
                                                     GetOperatorText(c.op) + "' matches the operands.\n");
        return;
    }
    EXPECT_EQ(log.text.Length(), 0) << log.text.c_str();
    EXPECT_EQ(TypeText(node->type), c.result);
    // Operands whose base differs from the entry's are converted.
    for (SyntaxNode* const* side : {&node->left, &node->right}) {
        SyntaxNode* original = side == &node->left ? left : right;
        if (!original) {
            EXPECT_EQ(*side, nullptr);
            continue;
        }
        const TypedNode* typed = NodeAs<TypedNode>(*side);
        ASSERT_NE(typed, nullptr);
        if (*side != original) {
            EXPECT_TRUE(typed->nodeClass == kNodeCall || typed->nodeClass == kNodeLiteral);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OperatorLookupTest,
    ::testing::Values(
        LookupCase{kOpAdd, "int", "float", false, false, "float"}, LookupCase{kOpAdd, "uint", "int", false, false, "uint"},
        LookupCase{kOpAdd, "int", "uint", false, false, "uint"}, LookupCase{kOpAdd, "int2", "float", false, false, "float2"},
        LookupCase{kOpMultiply, "float3", "float3x3", false, false, "float3"},
        LookupCase{kOpMultiply, "float3x3", "float3", false, false, ""},
        LookupCase{kOpMultiply, "float", "float4x4", false, false, "float4x4"},
        LookupCase{kOpMultiply, "float4x4", "float4x4", false, false, "float4x4"},
        LookupCase{kOpDivide, "float2x2", "float", false, false, "float2x2"},
        LookupCase{kOpDivide, "float", "float2x2", false, false, ""}, LookupCase{kOpNegate, "uint", nullptr, false, false, ""},
        LookupCase{kOpNegate, "uint2", nullptr, false, false, ""}, LookupCase{kOpNegate, "int2", nullptr, false, false, "int2"},
        LookupCase{kOpPreIncrement, "uint", nullptr, false, false, "uint"},
        LookupCase{kOpUnaryPlus, "float", nullptr, false, false, ""},
        LookupCase{kOpUnaryPlus, "int3", nullptr, false, false, "int3"}, LookupCase{kOpLess, "float2", "float2", false, false, ""},
        LookupCase{kOpLess, "float", "int", false, false, "bool"}, LookupCase{kOpEqual, "float3", "float3", false, false, "bool"},
        LookupCase{kOpEqual, "bool", "bool", false, false, "bool"},
        LookupCase{kOpAssignAdd, "int", "float", true, false, ""},
        LookupCase{kOpAssignAdd, "float", "int", true, false, "float"},
        LookupCase{kOpAssignAdd, "float3", "float", true, false, "float3"},
        LookupCase{kOpAssignAdd, "float", "float3", true, false, ""},
        LookupCase{kOpAssignMultiply, "float4", "float4x4", true, false, "float4"},
        LookupCase{kOpAssignMultiply, "float4x4", "float4", true, false, ""},
        LookupCase{kOpAssignModulo, "int2", "int", true, false, "int2"},
        LookupCase{kOpAssignModulo, "int", "int2", true, false, ""},
        LookupCase{kOpAssignLeftShift, "uint3", "uint3", false, false, "uint3"},
        LookupCase{kOpLeftShift, "int2", "int", false, false, ""}, LookupCase{kOpLeftShift, "int2", "int2", false, false, "int2"},
        LookupCase{kOpModulo, "float", "float", false, false, ""}, LookupCase{kOpIndex, "float3", "int", false, false, "float"},
        LookupCase{kOpIndex, "float3", "uint", false, false, "float"},
        LookupCase{kOpIndex, "float4x4", "int", false, false, "float4"},
        LookupCase{kOpIndex, "float3", "float", false, false, ""}, LookupCase{kOpIndex, "float3", "bool", false, false, ""},
        LookupCase{kOpAlternatives, "int", "float", false, false, "float"},
        LookupCase{kOpConditional, "bool", "float", false, false, "float"},
        LookupCase{kOpConditional, "int", "float", false, false, ""}, LookupCase{kOpLogicalNot, "int", nullptr, false, false, ""},
        LookupCase{kOpBitwiseNot, "float", nullptr, false, false, ""},
        LookupCase{kOpLogicalAnd, "int", "int", false, false, ""},
        LookupCase{kOpAssign, "float[2]", "float[2]", false, false, ""},
        LookupCase{kOpAssign, "float[2]", "int[2]", false, true, "float[2]"},
        LookupCase{kOpAssign, "float[2]", "float[3]", false, true, ""},
        LookupCase{kOpAssign, "Light", "Light", false, false, ""}, LookupCase{kOpParentheses, "float", nullptr, false, false, ""},
        LookupCase{kOpMember, "float", nullptr, false, false, ""}));

TEST_F(OperatorLookupTest, ResultKeepsQualifiersAndConstness) {
    // 1 + 2 and -1 are constant expressions; 1 + x is not.
    struct {
        int32_t op;
        const char* left;
        const char* right;
        bool constant;
    } cases[] = {{kOpAdd, "lit:int", "lit:int", true},
                 {kOpNegate, "lit:int", nullptr, true},
                 {kOpAdd, "lit:int", "int", false}};
    for (const auto& c : cases) {
        ExpressionNode* node = parser.NewNode<ExpressionNode>(Token());
        node->op = c.op;
        parser.ResolveOperator(node, Operand(c.left), Operand(c.right), false, false);
        EXPECT_EQ(node->type.isConstantExpression != 0, c.constant) << c.left << GetOperatorText(c.op);
    }
    VariableNode* target = NodeAs<VariableNode>(Operand("float"));
    target->type.qualifiers = kQualifierConst;
    ExpressionNode* node = parser.NewNode<ExpressionNode>(Token());
    node->op = kOpAdd;
    parser.ResolveOperator(node, target, Operand("lit:int"), false, false);
    EXPECT_EQ(node->type.qualifiers, kQualifierConst);
    // The int literal is rewritten in place as a float literal.
    const LiteralNode* converted = NodeAs<LiteralNode>(node->right);
    ASSERT_NE(converted, nullptr);
    EXPECT_STREQ(converted->text.c_str(), "2.000000f");
    EXPECT_EQ(converted->type.baseType, Float);
    // A converted variable is wrapped in a float constructor call.
    ExpressionNode* sum = parser.NewNode<ExpressionNode>(Token());
    sum->op = kOpAdd;
    SyntaxNode* integer = Operand("int");
    parser.ResolveOperator(sum, integer, Operand("float"), false, false);
    const FunctionNode* wrapper = NodeAs<FunctionNode>(sum->left);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->nodeClass, kNodeCall);
    EXPECT_EQ(wrapper->op, kConstructorFloat);
    EXPECT_EQ(wrapper->Parameters()->children[0], integer);
}

}  // namespace
}  // namespace ShaderTool
