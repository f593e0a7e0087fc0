// Splits a text into tokens by a separator character or a separator text.
// Tokens are copied into the tokenizer's own buffers; nothing is allocated.
#pragma once

#include <cstdint>

#include "engine/core/string.h"

class StringTokenizer {
public:
    static const int kBufferCount = 8;
    static const int kBufferSize = 512;

    // A one-character separator selects character mode; any other separator
    // (longer, empty or null) is kept as a separator text. Both texts are copied.
    StringTokenizer(const char* text, const char* separator);

    // The next token from the read position, or null at the end, for a null
    // text, or when the token is longer than 511 characters (the position then
    // stays where it is). Empty tokens between separators are returned; a
    // separator at the very end gives no final empty token. A token stays
    // valid for the next seven calls.
    const char* GetNextToken();

    // Token number n (from 0) of the whole text, or null; the read position is
    // neither used nor moved.
    const char* GetToken(int n);

    // Number of tokens, counted on the first call and cached. A trailing
    // separator counts one empty token more than GetNextToken returns.
    int GetTokenCount();

    char tokens[kBufferCount][kBufferSize];
    int32_t token_index;   // buffer used last
    int32_t token_count;   // -1 until counted
    int32_t position;      // read position in text
    String text;
    String separator;         // separator text; empty in character mode
    int32_t separator_char;   // separator character, 0 in text mode

private:
    // Position of the next separator at or after from, or -1.
    int FindSeparator(int from) const;
    int SeparatorLength() const;
    bool CanSplit() const;
    const char* CopyToken(int start, int token_length);
};
