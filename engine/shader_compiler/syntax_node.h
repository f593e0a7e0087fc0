// The nodes of the shader language's syntax tree: one header shared by every
// node, then the fields of each node class that the translators read.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/shader_compiler/variable_type.h"

namespace ShaderTool {

// Some readers call the node class "kind", the op "code", a Variable node an
// "identifier", an Expression node an "operation" and a Block a "container".
enum NodeClass : int32_t {
    kNodeBlock = 0,
    kNodeFunction = 1,
    kNodeCall = 2,
    kNodeLoop = 3,
    kNodeJump = 4,
    kNodeLiteral = 5,
    kNodeExpression = 6,
    kNodeIf = 7,
    kNodeVariable = 8,
};

// Header flags.
enum : int32_t {
    kNodeFlagRepeatedSwizzle = 1,  // a member access whose swizzle repeats a component
    kNodeFlagInitializer = 2,      // the assignment that initialises a declared variable
};

// The op of Expression, Jump and Block nodes, and of user function and call nodes.
enum OperatorCode : int32_t {
    kOpBitwiseNot = 0,        // ~
    kOpParentheses = 1,       // ( )
    kOpLogicalNot = 2,        // !
    kOpNegate = 3,            // unary -
    kOpUnaryPlus = 4,         // unary +
    kOpPostDecrement = 5,     // postfix --
    kOpPostIncrement = 6,     // postfix ++
    kOpPreDecrement = 7,      // prefix --
    kOpPreIncrement = 8,      // prefix ++
    kOpAdd = 9,               // +
    kOpAssign = 10,           // =
    kOpAssignAdd = 11,        // +=
    kOpAssignAnd = 12,        // &=
    kOpAssignDivide = 13,     // /=
    kOpAssignLeftShift = 14,  // <<=
    kOpAssignModulo = 15,     // %=
    kOpAssignMultiply = 16,   // *=
    kOpAssignOr = 17,         // |=
    kOpAssignRightShift = 18, // >>=
    kOpAssignSubtract = 19,   // -=
    kOpAssignXor = 20,        // ^=
    kOpBitwiseAnd = 21,       // &
    kOpBitwiseOr = 22,        // |
    kOpBitwiseXor = 23,       // ^
    kOpDivide = 24,           // /
    kOpEqual = 25,            // ==
    kOpGreater = 26,          // >
    kOpGreaterEqual = 27,     // >=
    kOpLeftShift = 28,        // <<
    kOpLess = 29,             // <
    kOpLessEqual = 30,        // <=
    kOpLogicalAnd = 31,       // &&
    kOpLogicalOr = 32,        // ||
    kOpMember = 33,           // . member access or swizzle
    kOpModulo = 34,           // %
    kOpMultiply = 35,         // *
    kOpNotEqual = 36,         // !=
    kOpRightShift = 37,       // >>
    kOpIndex = 38,            // [ ]
    kOpSubtract = 39,         // binary -
    kOpConditional = 40,      // ? (right is the ':' node)
    kOpAlternatives = 41,     // :
    kOpBreak = 43,
    kOpContinue = 44,
    kOpDiscard = 45,
    kOpReturn = 46,
    kOpUserFunction = 47,     // a user function, or a call by name not yet resolved
    kOpStatementList = 48,    // also translation unit, parameter, argument and initialiser lists
    kOpStructDeclaration = 49,
    kOpDeclarationList = 50,
};

// The op of built-in function, constructor and resolved call nodes.
enum BuiltInFunctionId : int32_t {
    kBuiltInAbs = 51,
    kBuiltInAcos = 52,
    kBuiltInAll = 53,
    kBuiltInAny = 54,
    kBuiltInAsin = 55,
    kBuiltInAtan = 56,
    kBuiltInAtan2 = 57,
    kBuiltInFloatBitsToUint = 58,
    kBuiltInCeil = 59,
    kBuiltInClamp = 60,
    kBuiltInCos = 61,
    kBuiltInCross = 62,
    kBuiltInDegrees = 63,
    kBuiltInDistance = 64,
    kBuiltInDot = 65,
    kBuiltInExp = 66,
    kBuiltInExp2 = 67,
    kBuiltInFloor = 68,
    kBuiltInFrac = 69,
    kBuiltInLength = 70,
    kBuiltInLerp = 71,
    kBuiltInLoadIndices = 72,
    kBuiltInLog = 73,
    kBuiltInLog2 = 74,
    kBuiltInMax = 75,
    kBuiltInMin = 76,
    kBuiltInNormalize = 77,
    kBuiltInObjectSpaceToWorld = 78,
    kBuiltInPow = 79,
    kBuiltInRadians = 80,
    kBuiltInReflect = 81,
    kBuiltInRsqrt = 82,
    kBuiltInSampleTexture = 83,
    kBuiltInSampleTextureCompareLodZero = 84,
    kBuiltInSampleTextureCompareLodZeroOffset = 85,
    kBuiltInSampleTextureGrad = 86,
    kBuiltInSampleTextureLod = 87,
    kBuiltInSampleTextureLodOffset = 88,
    kBuiltInSaturate = 89,
    kBuiltInSign = 90,
    kBuiltInSin = 91,
    kBuiltInSmoothstep = 92,
    kBuiltInSqrt = 93,
    kBuiltInStep = 94,
    kBuiltInStoreImage = 95,
    kBuiltInTan = 96,
    kBuiltInTrace = 97,
    kBuiltInTranspose = 98,
    kBuiltInUnpackUnorm4ToFloat4 = 99,
    kConstructorBool = 100,
    kConstructorFloat = 101,
    kConstructorFloat2 = 102,
    kConstructorFloat3 = 103,
    kConstructorFloat4 = 104,
    kConstructorFloat2x2 = 105,
    kConstructorFloat3x3 = 106,
    kConstructorFloat4x4 = 107,
    kConstructorInt = 108,
    kConstructorInt2 = 109,
    kConstructorInt3 = 110,
    kConstructorInt4 = 111,
    kConstructorUInt = 112,
    kConstructorUInt2 = 113,
    kConstructorUInt3 = 114,
    kConstructorUInt4 = 115,
    kConstructorNone = 116,  // void, textures, structs, and conversions to other sizes
};

enum LoopKind : int32_t { kLoopDoWhile = 0, kLoopFor = 1, kLoopWhile = 2 };

// Node links never own: every node made for a source belongs to the compile
// context's node registry, the built-in overloads to the built-in library.
// Nodes are plain records without a virtual table; DeleteNode frees one by
// its class, so a node's nodeClass stays that of the record it was made as
// (FunctionNode serves both Function and Call).
struct SyntaxNode {
    int32_t flags = 0;
    int32_t column = 0;
    int32_t line = 0;
    int32_t nodeClass = kNodeBlock;

protected:
    SyntaxNode() = default;  // only the records of the node classes are made
};

// The node classes whose value has a type: Block, Function, Call, Literal,
// Expression and Variable.
struct TypedNode : SyntaxNode {
    VariableType type;

protected:
    TypedNode() = default;

public:
    static bool Accepts(int32_t nodeClass) {
        return nodeClass == kNodeBlock || nodeClass == kNodeFunction || nodeClass == kNodeCall ||
               nodeClass == kNodeLiteral || nodeClass == kNodeExpression || nodeClass == kNodeVariable;
    }
};

struct BlockNode : TypedNode {
    BlockNode() { nodeClass = kNodeBlock; }
    static bool Accepts(int32_t c) { return c == kNodeBlock || c == kNodeFunction || c == kNodeCall; }

    int32_t op = kOpStatementList;
    Array<SyntaxNode*> children;
    String name;
    bool braced = false;  // written with braces, or stands for an empty sub-statement
};

// A Function (class 1) or a Call (class 2). Children: [0] the parameter or
// argument block, [1] a definition's body. Some readers call isDefined
// "hasBody" and isBuiltIn "isBuiltin".
struct FunctionNode : BlockNode {
    FunctionNode() {
        nodeClass = kNodeFunction;
        op = kOpUserFunction;
    }
    static bool Accepts(int32_t c) { return c == kNodeFunction || c == kNodeCall; }

    // The parameter (function) or argument (call) block; null when missing.
    BlockNode* Parameters() const {
        return children.Count() > 0 ? static_cast<BlockNode*>(children[0]) : nullptr;
    }

    String signature;  // functions: the signature key; calls: empty
    bool isBuiltIn = false;
    bool isDefined = false;
};

// Some readers call increment "step" and loopKind "form".
struct LoopNode : SyntaxNode {
    LoopNode() { nodeClass = kNodeLoop; }
    static bool Accepts(int32_t c) { return c == kNodeLoop; }

    SyntaxNode* body = nullptr;
    SyntaxNode* init = nullptr;
    SyntaxNode* increment = nullptr;
    SyntaxNode* condition = nullptr;
    int32_t loopKind = kLoopFor;
};

// Some readers call op "keyword".
struct JumpNode : SyntaxNode {
    JumpNode() { nodeClass = kNodeJump; }
    static bool Accepts(int32_t c) { return c == kNodeJump; }

    SyntaxNode* value = nullptr;  // return: the returned expression or null
    int32_t op = kOpReturn;
};

struct LiteralNode : TypedNode {
    LiteralNode() { nodeClass = kNodeLiteral; }
    static bool Accepts(int32_t c) { return c == kNodeLiteral; }

    String text;  // as written; a float literal ends in "f" or "F"
};

struct ExpressionNode : TypedNode {
    ExpressionNode() { nodeClass = kNodeExpression; }
    static bool Accepts(int32_t c) { return c == kNodeExpression; }

    SyntaxNode* left = nullptr;
    SyntaxNode* right = nullptr;
    int32_t op = kOpParentheses;
};

// Some readers call thenStatement "thenBranch" and elseStatement "elseBranch".
struct IfNode : SyntaxNode {
    IfNode() { nodeClass = kNodeIf; }
    static bool Accepts(int32_t c) { return c == kNodeIf; }

    SyntaxNode* condition = nullptr;
    SyntaxNode* elseStatement = nullptr;
    SyntaxNode* thenStatement = nullptr;
};

// A declared variable, parameter or struct member; every use of the variable
// in an expression is this node itself. Some readers call isStageConstant
// "isDescriptionConstant".
struct VariableNode : TypedNode {
    VariableNode() { nodeClass = kNodeVariable; }
    static bool Accepts(int32_t c) { return c == kNodeVariable; }

    String name;  // empty for an unnamed parameter
    bool isStageConstant = false;
};

// The node as the class Node, or null when it is null or of another class.
template <typename Node>
Node* NodeAs(SyntaxNode* node) {
    return node && Node::Accepts(node->nodeClass) ? static_cast<Node*>(node) : nullptr;
}
template <typename Node>
const Node* NodeAs(const SyntaxNode* node) {
    return node && Node::Accepts(node->nodeClass) ? static_cast<const Node*>(node) : nullptr;
}

// Frees one node made with new as the record of its class, with its own
// strings and arrays; the nodes it links to stay. Null is ignored.
void DeleteNode(SyntaxNode* node);

// Makes node a Literal: class 5, header 0, a scalar of baseType marked as a
// constant expression, and its own copy of text. Returns node. (Also known
// as InitLiteralNode.)
LiteralNode* MakeLiteralNode(LiteralNode* node, int32_t baseType, const String& text);

}  // namespace ShaderTool
