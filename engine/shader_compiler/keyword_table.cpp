// The keyword tables of the shader language and of its preprocessor: words
// and reserved words with their token kinds, built once and shared read-only.
#include "engine/shader_compiler/keyword_table.h"

#include <cstring>

#include "engine/shader_compiler/token.h"

namespace ShaderTool {

int32_t* KeywordTable::FindOrAdd(const char* name) {
    if (!name) name = "";
    for (KeywordEntry& entry : entries) {
        if (strcmp(entry.name.c_str(), name) == 0) return &entry.kind;
    }
    KeywordEntry entry;
    entry.name = name;
    entries.Add(entry);
    return &entries[entries.Count() - 1].kind;
}

int32_t KeywordTable::Find(const char* name) const {
    if (!name) return 0;
    for (const KeywordEntry& entry : entries) {
        if (strcmp(entry.name.c_str(), name) == 0) return entry.kind;
    }
    return 0;
}

namespace {

struct Word {
    const char* name;
    int32_t kind;
};

// In table order: types, statements, reserved words.
const Word kLanguageWords[] = {
    {"bool", kTokenBool},
    {"float", kTokenFloat},
    {"float2", kTokenFloat2},
    {"float2x2", kTokenFloat2x2},
    {"float3", kTokenFloat3},
    {"float3x3", kTokenFloat3x3},
    {"float4", kTokenFloat4},
    {"float4x4", kTokenFloat4x4},
    {"int", kTokenInt},
    {"int2", kTokenInt2},
    {"int3", kTokenInt3},
    {"int4", kTokenInt4},
    {"uint", kTokenUInt},
    {"uint2", kTokenUInt2},
    {"uint3", kTokenUInt3},
    {"uint4", kTokenUInt4},
    {"void", kTokenVoid},
    {"break", kTokenBreak},
    {"const", kTokenConst},
    {"continue", kTokenContinue},
    {"discard", kTokenDiscard},
    {"do", kTokenDo},
    {"else", kTokenElse},
    {"false", kTokenBoolConstant},
    {"for", kTokenFor},
    {"if", kTokenIf},
    {"return", kTokenReturn},
    {"struct", kTokenStruct},
    {"true", kTokenBoolConstant},
    {"while", kTokenWhile},
    {"bool2", kTokenReserved},
    {"bool3", kTokenReserved},
    {"bool4", kTokenReserved},
    {"Buffer", kTokenReserved},
    {"case", kTokenReserved},
    {"default", kTokenReserved},
    {"Image2D", kTokenReserved},
    {"in", kTokenReserved},
    {"inout", kTokenReserved},
    {"out", kTokenReserved},
    {"sample", kTokenReserved},
    {"switch", kTokenReserved},
    {"Texture2D", kTokenReserved},
    {"Texture3D", kTokenReserved},
    {"TextureCube", kTokenReserved},
    {"triangle", kTokenReserved},
    {"viewport_dimensions", kTokenReserved},
};

const Word kPreprocessorWords[] = {
    {"define", kTokenPPDefine},
    {"elif", kTokenPPElif},
    {"else", kTokenPPElse},
    {"endif", kTokenPPEndif},
    {"if", kTokenPPIf},
    {"include", kTokenPPInclude},
    {"defined", kTokenPPDefined},
};

template <int N>
void Fill(KeywordTable* table, const Word (&words)[N]) {
    for (const Word& word : words) *table->FindOrAdd(word.name) = word.kind;
}

}  // namespace

// Function-local statics: the first caller fills the table, concurrent first
// callers wait for it, and the table is freed at exit.
const KeywordTable& LanguageKeywords() {
    static const KeywordTable table = [] {
        KeywordTable filled;
        Fill(&filled, kLanguageWords);
        return filled;
    }();
    return table;
}

const KeywordTable& PreprocessorKeywords() {
    static const KeywordTable table = [] {
        KeywordTable filled;
        Fill(&filled, kPreprocessorWords);
        return filled;
    }();
    return table;
}

void InitializeLanguageKeywords() { LanguageKeywords(); }

void InitializePreprocessorKeywords() { PreprocessorKeywords(); }

}  // namespace ShaderTool
