// The compile context of the shader language: everything the front end knows
// about the one source it compiles, from the built-ins to the syntax tree.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/shader_compiler/built_in_library.h"
#include "engine/shader_compiler/function_table.h"
#include "engine/shader_compiler/grammar_values.h"
#include "engine/shader_compiler/message_log.h"
#include "engine/shader_compiler/node_registry.h"
#include "engine/shader_compiler/operator_table.h"
#include "engine/shader_compiler/shader_description.h"
#include "engine/shader_compiler/struct_table.h"
#include "engine/shader_compiler/symbol_stack.h"
#include "engine/shader_compiler/syntax_node.h"
#include "engine/shader_compiler/token.h"
#include "engine/shader_compiler/tokenizer.h"

namespace ShaderTool {

// One per compile driver, reused for every source; one thread at a time.
// The tree, the tables and the interface stay valid from the end of a parse
// until the next BeginSource or the destructor. Some readers call this
// class the Parser and BeginSource SetInput.
class ShaderParser {
public:
    explicit ShaderParser(MessageLog* log);
    ~ShaderParser();
    ShaderParser(const ShaderParser&) = delete;
    ShaderParser& operator=(const ShaderParser&) = delete;

    // Starts one source: Reset, the stage's intrinsics, every built-in and
    // intrinsic entered into the function table, the fallback variable, and
    // the lexer on the source's text (which must outlive the parse).
    void BeginSource(const ShaderDescription* description, const ShaderSource& source);
    // Forgets everything of the last source; built-in functions stay.
    // Also known as Clear.
    void Reset();
    // Frees every node of the registry.
    void FreeAllNodes();
    // Frees the member lists of struct definitions.
    void FreeMemberLists();

    // Node makers: each new node belongs to the node registry.
    // A Block (op 48, 49 or 50) without children.
    BlockNode* NewBlock(int32_t op);
    // A Function (class 1) or a Call by name (class 2): op 47, the name's
    // text, the location's position and an empty parameter/argument block.
    FunctionNode* NewFunctionNode(int32_t nodeClass, const Token& name, const Token& location);
    // A built-in constructor call: op = id, name = the type's long text,
    // isBuiltIn set, an empty argument block; its type stays none.
    FunctionNode* NewConstructorCall(const VariableType& type, int32_t constructorId, const Token& location);
    // A Literal of the scalar base with the token's text ("f" appended to a
    // float literal that ends in neither "f" nor "F").
    LiteralNode* NewLiteral(int32_t baseType, const Token& token, const Token& location);
    // A Variable with the type, the token's text as name and its position.
    VariableNode* NewVariable(const VariableType& type, const Token& name);
    // A Variable with a description constant's type and name.
    VariableNode* NewStageConstant(const ConstantVariable& constant);
    // Any other node (Expression, Loop, Jump, If) at the token's position.
    template <typename Node>
    Node* NewNode(const Token& location) {
        Node* node = nodes.Make<Node>();
        node->column = static_cast<int32_t>(location.column);
        node->line = static_cast<int32_t>(location.line);
        return node;
    }

    // Table operations.
    FunctionEntry* FindFunction(const char* key) const { return functionTable.Find(key); }
    StructTable::Entry* FindStruct(const char* name) { return structTable.Find(name); }
    // The struct of that name, made empty when missing.
    StructTable::Entry* AddStruct(const char* name) { return structTable.FindOrAdd(name); }
    // Adds (member, type) to the struct unless the member is there (the first stays).
    void AddStructMember(const char* structName, const char* memberName, const VariableType& type);

    // Scopes: symbols are Variable nodes of the registry.
    void OpenScope() { symbols.OpenScope(); }
    void PushSymbol(VariableNode* variable) { symbols.Push(variable); }
    void LeaveScope() { symbols.LeaveScope(); }

    // Appends "%s(%i:%i) error: %s\n" (file, line, column, the formatted
    // message) to the message log and marks the compile as failed.
    void Report(int32_t line, int32_t column, const char* format, ...) __attribute__((format(printf, 4, 5)));
    // Report at the node's line and column.
    void ReportAt(const SyntaxNode* node, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Parses the source begun with BeginSource into root: 0 accepted, 1 after
    // a syntax error, 2 when the parser's stack cannot grow (both reported at
    // the lexer's last token). Semantic errors only clear ok.
    int Parse();
    // Reads the next token into lookahead and returns its grammar terminal
    // number; a token the grammar does not know gives an unknown symbol.
    int NextTerminal();
    // The ShaderType a written type stands for.
    static VariableType TypeFromSpecifier(const TypeSpecifier& specifier);
    // Types an operator node by the first overload of its code that accepts
    // the operands (ints promote to uint, ints and uints to float; the left
    // operand only without exactLeft and never alone); reports "no operator
    // '%s' matches the operands." otherwise. right is null for unary operators.
    void ResolveOperator(ExpressionNode* node, SyntaxNode* left, SyntaxNode* right, bool exactLeft,
                         bool allowArrays);
    // Reports "expression must be a boolean expression." at a condition
    // that is not a scalar bool, int or uint.
    void CheckCondition(SyntaxNode* condition);
    // Reports a grammar fault ("syntax error", "memory exhausted") at the
    // lexer's last token.
    void ReportAtLastToken(const char* message);
    // A member list for a struct definition being parsed (freed by Reset).
    StructMemberList* NewMemberList();

    // Expression typing, called by the grammar's actions.
    // The Variable declared under the token's name, or a new untyped one.
    VariableNode* LookupIdentifier(const Token& name);
    // Types a member access or swizzle (op 33) of base; a member that is
    // no usable value reports "'%s' has no member '%s'." and takes the
    // fallback variable as both operands.
    void ResolveMember(ExpressionNode* node, SyntaxNode* base, const Token& member);
    // The type of a struct member or a swizzle of base; none for anything
    // else. repeated tells whether a swizzle names a component twice.
    VariableType MemberType(const SyntaxNode* base, const char* member, bool* repeated);
    // Types an index (op 38) of base: a buffer, an array, or by the operator table.
    void ResolveIndex(ExpressionNode* node, SyntaxNode* base, SyntaxNode* index);
    // Types the element of a buffer base.
    void ResolveBufferElement(ExpressionNode* node, SyntaxNode* base, SyntaxNode* index);
    // Resolves a finished call against the function table.
    void ResolveCall(FunctionNode* call);
    // Every entry whose key is the name followed by ",", in table order.
    Array<FunctionEntry*> FindOverloads(const char* name) const;
    // The first overload of the call's name whose parameters accept its
    // arguments (with promotion); null when none does. hadCandidates tells
    // whether the name has overloads at all.
    FunctionEntry* FindOverload(const FunctionNode* call, bool* hadCandidates) const;
    // Promotes the call's arguments to the callee's parameter types; the
    // constructors of bool, float, int and their vectors and matrices keep
    // their arguments and are constant over constant arguments.
    void ConvertArguments(FunctionNode* call, const BlockNode* parameters);
    // Checks and types a unary, binary, conditional or assignment node.
    void CheckOperator(ExpressionNode* node, SyntaxNode* left, SyntaxNode* right);
    // Removes the member of output that target assigns from the unset
    // vertex outputs.
    void MarkOutputAssigned(const SyntaxNode* target, const SyntaxNode* value);
    // An initialiser between two structs: typed when they are the same
    // struct, else reported. True whenever both sides are structs.
    bool AssignStruct(ExpressionNode* node, SyntaxNode* target, SyntaxNode* value);
    // The operand as the target type needs it: promoted when target is float
    // and operand int or uint, or target uint and operand int.
    SyntaxNode* ConvertOperand(const VariableType& target, SyntaxNode* operand);
    // The promoted operand: a literal rewritten in place, anything else
    // wrapped in a constructor call of the target type.
    SyntaxNode* MakeConversion(SyntaxNode* operand, const VariableType& target);

    // Declarations, called by the grammar's actions.
    // Stores the function's signature key and enters it into the function
    // table; a definition marks the node and its entry defined.
    void DeclareFunction(FunctionNode* function, bool isDefinition);
    // The rules for a parameter (Variable) or a return type (Function).
    void CheckParameter(SyntaxNode* node, bool voidAllowed);
    // Declares a variable into list (a new declaration list when null) and
    // returns the list.
    BlockNode* AddDeclarator(BlockNode* list, const VariableType& type, const Token& name, SyntaxNode* initializer,
                             const Token& location);
    // The Variable node, or its initialiser assignment (op 10, flags 2).
    SyntaxNode* DeclareVariable(const VariableType& type, const Token& name, SyntaxNode* initializer,
                                const Token& location);
    // Refuses texture and void variables and the built-in variable names.
    void CheckVariableType(const VariableType& type, const Token& name);
    // The rules for initialisers of globals and consts; marks a const
    // initialised with a constant expression as constant itself.
    void CheckInitializer(VariableType* type, const Token& name, const SyntaxNode* initializer);
    // Makes a named variable visible in the innermost scope, unless a
    // visible symbol has its name ("symbol '%s' already has a declaration.").
    void AddSymbol(VariableNode* variable);
    // Enters the struct and its members into the struct table; from then on
    // the lexer reads its name as a type.
    void DefineStruct(const Token& name, const StructMemberList* members);
    // A struct declaration block (op 49) of the specifier's type with one
    // Variable per member of a known struct.
    BlockNode* MakeStructDeclaration(const TypeSpecifier& specifier);
    // An array size of -1 becomes the list's item count; a size that does
    // not fit the list is reported; a fitting list takes the array type.
    void CheckArrayInitializer(TypeSpecifier* specifier, BlockNode* list, const Token& location);
    // Every item of the list must have the list's type exactly; the list is
    // constant when every item is.
    void CheckInitializerList(BlockNode* list);
    // Counts a return statement of the current function and checks its
    // value against the function's type (promoting an integer value).
    void CheckReturn(JumpNode* jump);
    // Leaves the function definition being parsed; a non-void function
    // without any return statement is reported.
    void EndFunction();
    // After a successful parse: main must exist, and every called function
    // must have a definition (reported at 0:0 and at the function).
    void CheckFunctions();
    // The user functions called but never defined, in table order.
    Array<FunctionEntry*> FindUndefinedReferences() const;

    // Stage interface: before parsing, the interface structs of the stage
    // and the global interface variables from the description.
    void BuildStageInterface(const ShaderDescription* stageDescription);
    void DeclareCommonInterface();
    void DeclareVertexInterface();
    void DeclarePixelInterface();
    void DeclareClosestHitInterface();
    void DeclareRayGenerationInterface();
    void DeclareMissInterface();
    void DeclareTextureMembers();
    void DeclareResourceMembers();
    // The constants of a list: members of "_Constants" above version 2.2,
    // else globals of their own.
    void DeclareStageConstants(const ConstantList& constants);
    // Declares input, output and the ray payloads in main's scope.
    void DeclareMainInterface(const Token& location);
    // After a successful parse: each vertex output never assigned reports
    // "vertex shader output '%s' is not set." at 0:0.
    void CheckVertexOutputs();

    // The argument rules of the intrinsics, on a call that has just resolved:
    // trace needs a literal last argument, loadIndices an INDEX buffer first.
    void CheckIntrinsicArguments(const FunctionNode* call);

    FunctionNode* currentFunction = nullptr;  // the definition being parsed
    BuiltInLibrary library;
    VariableNode* fallbackVariable = nullptr;  // "_dummy", const int; operands of a failed member access
    FunctionTable functionTable;
    MessageLog* log = nullptr;  // not owned: the compile driver's
    OperatorTable operators;    // built once, after the library
    NodeRegistry nodes;
    BlockNode* root = nullptr;  // the translation unit; null until its first declaration
    const ShaderDescription* description = nullptr;  // not owned
    StructTable structTable;
    SymbolStack symbols;
    Tokenizer lexer;
    Array<const char*> unsetVertexOutputs;  // names owned by the description
    int32_t returnCount = 0;
    int32_t stage = kStageVertex;
    bool ok = true;
    Token lookahead;                        // the token NextTerminal read last
    Array<StructMemberList*> memberLists;   // NewMemberList's, freed by Reset
};

}  // namespace ShaderTool
