// The values the shader language's grammar symbols carry while a source is
// parsed. All are plain records: the parser moves them with its stacks.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/shader_compiler/syntax_node.h"
#include "engine/shader_compiler/token.h"

namespace ShaderTool {

// Longest struct, member or function name a grammar value keeps; a longer
// name is dropped (left empty).
enum : int32_t { kMaxGrammarNameLength = 127 };

// The parser's form of a written type.
struct TypeSpecifier {
    int32_t base;            // BaseType; None for a plain identifier and for member declarators
    int32_t typeId;          // the constructor's id (kConstructorBool..kConstructorNone)
    int32_t textureKind;     // kTexture2D, kTexture3D, kTextureCube or kTextureNone
    int32_t arraySize;       // 0 no array, -1 "[]", else the written size
    int32_t vectorSize;      // 1 to 4; 0 for matrices
    int32_t matrixSize;      // 0, or 2 to 4 for floatNxN
    int32_t qualifiers;      // bit 0 const
    char structName[kMaxGrammarNameLength + 1];
    bool structDefinition;   // the specifier defined its struct in place

    // A specifier of base, type id and vector size; everything else plain.
    static TypeSpecifier Make(int32_t base, int32_t typeId, int32_t vectorSize, int32_t matrixSize = 0);
};

// One member of a struct definition: its name, written type and location.
struct StructMemberRecord {
    char name[kMaxGrammarNameLength + 1];
    TypeSpecifier specifier;
    uint32_t column;
    uint32_t line;
};

// Member lists of struct definitions being parsed; owned by the compile
// context, so a parse that stops early loses nothing.
using StructMemberList = Array<StructMemberRecord>;

// One grammar symbol's value. Which fields a symbol uses:
// terminals: token; expressions, statements, declarations: node;
// selection_rest_statement and for_rest_statement: node and second;
// types and function_identifier: specifier (and token for the name and
// the location of the first token); unary_operator and
// assignment_operator: op and token (the operator's location); struct
// declarators: token (name and location) and specifier; their lists: members.
struct GrammarValue {
    Token token;
    SyntaxNode* node;
    SyntaxNode* second;
    TypeSpecifier specifier;
    StructMemberList* members;
    int32_t op;
};

}  // namespace ShaderTool
