// The base of the shader translators: walks one stage's syntax tree and writes
// what reads the same in every target; each target decision is a virtual operation.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/shader_compiler/message_log.h"
#include "engine/shader_compiler/shader_description.h"
#include "engine/shader_compiler/syntax_node.h"

namespace ShaderTool {

// Matrices mean the same in every target. M[i] is column i: a vector times a
// matrix, v * M (the language's only matrix-vector product), is
// (dot(v, M[0]), dot(v, M[1]), ...); M[i][j] is row j of column i; A * B of two
// matrices is the matrix product; float4x4(a, b, c, d) (or 16 scalars) lists
// the columns in order. A constant's 16 floats fill the columns one after the
// other, so the engine's row-major matrices (translation in elements 3, 7 and
// 11) move a position written as "position * matrix". The GLSL targets write
// all of this as it stands; the HLSL family indexes and builds by rows and
// multiplies "*" per component, so it writes column reads and constructors
// through transpose() and every product as mul().
//
// Never made by itself: the target translators construct it and fill the
// rename table. One thread at a time; each Translate starts from Reset.
class Translator {
public:
    // One entry of the rename table of built-in function names.
    struct Rename {
        String from;
        const char* to = nullptr;  // constant text, not owned
    };

    enum : int32_t { kNoStage = 6 };  // the stage after Reset

    virtual ~Translator();
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    // Translates one stage. On true, output holds the complete text; on false
    // the reasons are in the log and output is not to be used.
    bool Translate(const ShaderDescription* description, uint32_t target, uint32_t compileLevels, int32_t stage,
                   const SyntaxNode* root);

    // Empties the texts and forgets the shader; the rename table, the compile
    // levels, the description version and bitwiseAllowed stay.
    virtual void Reset();
    // The target's name of a built-in function or constructor call.
    virtual String GetBuiltinName(const FunctionNode* call);
    // The target's name of a type, without array size.
    virtual String GetTypeName(const VariableType& type);
    // Puts target header lines in front of the preamble.
    virtual void EmitPreamble();
    // Called before the body is written.
    virtual void BeginProgram(const ShaderDescription* description);
    // The initializer of an array declarator (operation "=" whose right is the list).
    virtual void EmitInitializerList(const ExpressionNode* operation);
    virtual void EmitCall(const FunctionNode* call);
    virtual void EmitFunction(const FunctionNode* function);
    virtual void EmitLoop(const LoopNode* loop);
    virtual void EmitJump(const JumpNode* jump);
    virtual void EmitLiteral(const LiteralNode* literal);
    virtual void EmitOperator(const ExpressionNode* operation);
    virtual void EmitIf(const IfNode* node);
    // Called after the body when it was written without errors; writes the
    // declarations into the preamble.
    virtual void EndProgram(const ShaderDescription* description);
    virtual void EmitStruct(const BlockNode* declaration);
    virtual void EmitIdentifier(const VariableNode* identifier);
    virtual void EmitForHeader(const LoopNode* loop);
    virtual void EmitVariableDeclaration(const BlockNode* declaration);
    // Every declarator of a declaration of an array type.
    virtual void EmitArrayDeclarator(const BlockNode* declaration);
    virtual void EmitWhileHeader(const LoopNode* loop);

    // Helpers of the subclasses.
    void EmitNode(const SyntaxNode* node);
    // A loop's condition, with the type of a variable it declares.
    void EmitCondition(const SyntaxNode* condition);
    void EmitStatement(const SyntaxNode* node, bool indentFirst, bool newlineAfter);
    void EmitBlock(const BlockNode* block, bool withBraces);
    void WriteIndentation();
    // "const " for a const type, then GetTypeName.
    String GetQualifiedTypeName(const VariableType& type);
    // The record renaming name, appended with a null `to` when missing.
    Rename* FindOrAddRename(const char* name);
    // output becomes the preamble, a blank line, then the body.
    void JoinPreamble();
    // "Error: %s\n" into the log, both flags, and the translation fails.
    void ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    Array<Rename*> renames;
    String preamble;
    MessageLog* log = nullptr;  // the driver's, not owned
    String output;
    int32_t indentation = 0;
    const ShaderDescription* description = nullptr;  // not owned
    uint32_t compileLevels = 0;
    uint32_t target = 0;
    int32_t stage = kNoStage;
    uint32_t descriptionVersion = 0;
    unsigned char bitwiseAllowed = 0;
    unsigned char inFunctionBody = 0;
    unsigned char ok = 1;
    // Set by an initializer list that ended its declaration with statements of
    // its own, so the next declarator has to start a new declaration.
    unsigned char declarationEnded = 0;

protected:
    explicit Translator(MessageLog* messageLog);

    // The body of a loop or an if branch: a block at the current depth, a
    // declaration as it stands, any other statement one level deeper.
    void EmitBody(const SyntaxNode* body);
    // The elements of an initializer list, one a line and one level deeper,
    // between the open and close brackets on lines of their own.
    void EmitBracketedList(const BlockNode* list, const char* open, const char* close);
    // Appends "\n" to a preamble that is not empty: a blank line between groups.
    void WritePreambleSeparator();
};

// Whether the operator code is one of the bit-wise operators.
bool IsBitwiseOperator(int32_t code);

// Whether the node is a function with a body (a definition, not a prototype).
bool HasFunctionBody(const SyntaxNode* node);

// Argument index of a call, or null when the call has fewer.
const SyntaxNode* CallArgument(const FunctionNode* call, int index);
int CallArgumentCount(const FunctionNode* call);

// Whether the name is the text, compared by length, then by text.
bool NameEquals(const String& name, const char* text);

}  // namespace ShaderTool
