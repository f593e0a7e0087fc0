// The token record of the shader language and its preprocessor, and the one
// numbering of token kinds that both grammars map to their own tokens.
#pragma once

#include <cstdint>

namespace ShaderTool {

// Kinds 1..255 are single characters that start no token: the kind is the
// character's byte value.
enum TokenKind : int32_t {
    kTokenEnd = 0,

    // Type keywords; the three texture kinds have no keyword.
    kTokenBool = 256,
    kTokenFloat = 257,
    kTokenFloat2 = 258,
    kTokenFloat2x2 = 259,
    kTokenFloat3 = 260,
    kTokenFloat3x3 = 261,
    kTokenFloat4 = 262,
    kTokenFloat4x4 = 263,
    kTokenInt = 264,
    kTokenInt2 = 265,
    kTokenInt3 = 266,
    kTokenInt4 = 267,
    kTokenUInt = 268,
    kTokenUInt2 = 269,
    kTokenUInt3 = 270,
    kTokenUInt4 = 271,
    kTokenVoid = 272,
    kTokenTexture2D = 273,
    kTokenTexture3D = 274,
    kTokenTextureCube = 275,

    // A structure type the parser has declared.
    kTokenUserType = 276,

    // Statement keywords.
    kTokenBreak = 277,
    kTokenConst = 278,
    kTokenContinue = 279,
    kTokenDiscard = 280,
    kTokenDo = 281,
    kTokenElse = 282,
    kTokenFor = 283,
    kTokenIf = 284,
    kTokenReturn = 285,
    kTokenStruct = 286,
    kTokenWhile = 287,

    // Preprocessor keywords.
    kTokenPPDefine = 288,
    kTokenPPElif = 289,
    kTokenPPElse = 290,
    kTokenPPEndif = 291,
    kTokenPPIf = 292,
    kTokenPPInclude = 293,

    // Literals and names.
    kTokenBoolConstant = 294,    // "true", "false"
    kTokenFloatConstant = 295,
    kTokenIdentifier = 296,
    kTokenIntConstant = 297,     // decimal, octal or hexadecimal
    kTokenStringLiteral = 298,
    kTokenUIntConstant = 299,    // integer with a "u" or "U" suffix

    // Operators and punctuation.
    kTokenAmpersand = 300,           // &
    kTokenCaret = 301,               // ^
    kTokenDecreaseOp = 302,          // --
    kTokenIncreaseOp = 303,          // ++
    kTokenGreaterThanEqualOp = 304,  // >=
    kTokenLeftShiftOp = 305,         // <<
    kTokenLessThanEqualOp = 306,     // <=
    kTokenEqualOp = 307,             // ==
    kTokenNotEqualOp = 308,          // !=
    kTokenLogicalAndOp = 309,        // &&
    kTokenLogicalOrOp = 310,         // ||
    kTokenRightShiftOp = 311,        // >>
    kTokenVerticalBar = 312,         // |
    kTokenAssignAdd = 313,           // +=
    kTokenAssignAnd = 314,           // &=
    kTokenAssignDivide = 315,        // /=
    kTokenAssignLeftShift = 316,     // <<=
    kTokenAssignModulo = 317,        // %=
    kTokenAssignMultiply = 318,      // *=
    kTokenAssignOr = 319,            // |=
    kTokenAssignRightShift = 320,    // >>=
    kTokenAssignSubtract = 321,      // -=
    kTokenAssignXor = 322,           // ^=
    kTokenPPDefined = 323,           // preprocessor keyword "defined"
    kTokenAsterisk = 324,            // *
    kTokenColon = 325,               // :
    kTokenComma = 326,               // ,
    kTokenDash = 327,                // -
    kTokenEqual = 328,               // =
    kTokenExclamation = 329,         // !
    kTokenPercent = 330,             // %
    kTokenPeriod = 331,              // .
    kTokenHash = 332,                // #
    kTokenPlus = 333,                // +
    kTokenQuestion = 334,            // ?
    kTokenSemicolon = 335,           // ;
    kTokenSlash = 336,               // /
    kTokenTilde = 337,               // ~
    kTokenLeftBrace = 338,           // {
    kTokenLeftBracket = 339,         // [
    kTokenLeftChevron = 340,         // <
    kTokenLeftParenthesis = 341,     // (
    kTokenRightBrace = 342,          // }
    kTokenRightBracket = 343,        // ]
    kTokenRightChevron = 344,        // >
    kTokenRightParenthesis = 345,    // )

    // A whole line that is not a directive (preprocessor only).
    kTokenPPNonPreprocessorLine = 346,
    kTokenReserved = 347,
    // Nothing was read (an unterminated string literal leaves it).
    kTokenNone = 348,
};

// Characters a token stores; further characters are dropped with a message.
enum : int32_t { kMaxTokenLength = 128 };

// One token. Identifiers, numbers (exactly as written) and string literals
// (without quotes) carry their characters; operators leave text empty.
struct Token {
    uint32_t column = 0;  // shown column of the first character (a tab counts four)
    uint32_t line = 0;
    int32_t length = 0;   // characters in text
    char text[kMaxTokenLength + 1] = {};
    int32_t kind = kTokenNone;

    // What callers do before each read: position and text cleared, kind none.
    void Clear() {
        column = 0;
        line = 0;
        length = 0;
        text[0] = 0;
        kind = kTokenNone;
    }
};

}  // namespace ShaderTool
