// Splits a text into tokens by a separator character or a separator text.
// Tokens are copied into the tokenizer's own buffers; nothing is allocated.
#include "engine/core/string_tokenizer.h"

#include <cstring>

StringTokenizer::StringTokenizer(const char* text_to_split, const char* separator_text)
    : token_index(0), token_count(-1), position(0), separator_char(0) {
    text.Assign(text_to_split);
    if (separator_text && separator_text[0] != '\0' && separator_text[1] == '\0') {
        separator_char = static_cast<unsigned char>(separator_text[0]);
    } else {
        separator.Assign(separator_text);
    }
}

bool StringTokenizer::CanSplit() const {
    if (!text.text) return false;
    return separator_char != 0 || separator.text != nullptr;
}

int StringTokenizer::SeparatorLength() const {
    return separator_char != 0 ? 1 : separator.length;
}

int StringTokenizer::FindSeparator(int from) const {
    const char* start = text.text + from;
    const char* found = nullptr;
    if (separator_char != 0) {
        found = static_cast<const char*>(memchr(start, static_cast<char>(separator_char),
                                                static_cast<size_t>(text.length - from)));
    } else if (separator.length > 0) {
        // An empty separator text never occurs, so the rest is one token.
        found = strstr(start, separator.text);
    }
    return found ? static_cast<int>(found - text.text) : -1;
}

const char* StringTokenizer::CopyToken(int start, int token_length) {
    if (token_length >= kBufferSize) return nullptr;
    char* buffer = tokens[token_index];
    memcpy(buffer, text.text + start, static_cast<size_t>(token_length));
    buffer[token_length] = '\0';
    return buffer;
}

const char* StringTokenizer::GetNextToken() {
    token_index = (token_index + 1) % kBufferCount;
    if (!CanSplit()) return nullptr;
    if (position < 0 || position >= text.length) return nullptr;

    int end = FindSeparator(position);
    if (end < 0) end = text.length;
    const char* token = CopyToken(position, end - position);
    if (!token) return nullptr;

    position = end;
    if (position < text.length) position += SeparatorLength();
    return token;
}

const char* StringTokenizer::GetToken(int n) {
    token_index = (token_index + 1) % kBufferCount;
    if (!CanSplit() || n < 0) return nullptr;

    int start = 0;
    for (int k = 0; k < n; k++) {
        int found = FindSeparator(start);
        if (found < 0) return nullptr;
        start = found + SeparatorLength();
        // The text ends right after this separator: the token is empty.
        if (start >= text.length) return CopyToken(text.length, 0);
    }
    int end = FindSeparator(start);
    if (end < 0) end = text.length;
    return CopyToken(start, end - start);
}

int StringTokenizer::GetTokenCount() {
    if (token_count >= 0) return token_count;
    if (!CanSplit() || text.length == 0) {
        token_count = 0;
        return token_count;
    }
    int count = 1;
    int from = 0;
    for (;;) {
        int found = FindSeparator(from);
        if (found < 0) break;
        count++;
        from = found + SeparatorLength();
        if (from >= text.length) break;
    }
    token_count = count;
    return token_count;
}
