// The keyword tables of the shader language and of its preprocessor: words
// and reserved words with their token kinds, built once and shared read-only.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

namespace ShaderTool {

struct KeywordEntry {
    String name;
    int32_t kind = 0;
};

// Searched linearly in order, by exact, case-sensitive comparison.
class KeywordTable {
public:
    // The kind of name for update; a missing name is appended with kind 0.
    int32_t* FindOrAdd(const char* name);
    // The kind of name, or 0 (never a keyword kind) when it is not there.
    int32_t Find(const char* name) const;
    int Count() const { return entries.Count(); }

    Array<KeywordEntry> entries;
};

// The process-wide tables. The first call fills the table (once, safe from
// any thread); afterwards it is only read. Freed at program exit.
const KeywordTable& LanguageKeywords();
const KeywordTable& PreprocessorKeywords();

// Fill the tables unless they are filled already.
void InitializeLanguageKeywords();
void InitializePreprocessorKeywords();

}  // namespace ShaderTool
