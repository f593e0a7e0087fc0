// The XML tokenizer: prolog check, tag assembly in the token buffer, attribute cutting
// and unescaping in place, and the parsing-error reports.
#include "engine/data/xml_reader.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/log.h"
#include "engine/data/file_system.h"
#include "engine/data/scrambled_text.h"

namespace {

constexpr size_t kMaxEncodingText = 511;  // longer encoding texts are ignored
constexpr size_t kErrorExcerpt = 254;     // document characters quoted in a parsing error

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool EndsQuotedValue(char c) { return c == '/' || c == '>' || c == '?' || IsXmlSpace(c); }

// A zero byte would end the message text early, so it is shown as a space; its code
// still appears beside it.
int ShownCharacter(int character) { return character == 0 ? ' ' : character; }

// Finds needle in text[from, to); SIZE_MAX when absent.
size_t FindIn(const char* text, size_t from, size_t to, const char* needle) {
    const size_t needle_length = strlen(needle);
    for (size_t i = from; i + needle_length <= to; i++) {
        if (memcmp(text + i, needle, needle_length) == 0) return i;
    }
    return SIZE_MAX;
}

// Replaces "&quot;" by '"' and "&amp;" by '&' in text[0, length), left to right, in place,
// and returns the new length. The two never overlap and neither replacement can make a new
// one, so this one pass gives what replacing all of the first and then all of the second
// would.
size_t DecodeEntities(char* text, size_t length) {
    char* out = static_cast<char*>(memchr(text, '&', length));
    if (!out) return length;
    const char* in = out;
    const char* const end = text + length;
    while (in < end) {
        if (*in == '&') {
            if (end - in >= 6 && memcmp(in, "&quot;", 6) == 0) {
                *out++ = '"';
                in += 6;
                continue;
            }
            if (end - in >= 5 && memcmp(in, "&amp;", 5) == 0) {
                *out++ = '&';
                in += 5;
                continue;
            }
        }
        *out++ = *in++;
    }
    *out = '\0';
    return static_cast<size_t>(out - text);
}

// Resolves \\ \" \n \r \t in text[0, length), in place; a backslash before anything else is
// dropped with that character, and a lone trailing backslash is dropped. Returns the new
// length.
size_t UnescapeValue(char* text, size_t length) {
    char* out = static_cast<char*>(memchr(text, '\\', length));
    if (!out) return length;
    const char* in = out;
    const char* const end = text + length;
    while (in < end) {
        if (*in != '\\') {
            *out++ = *in++;
            continue;
        }
        if (in + 1 == end) break;
        switch (in[1]) {
            case '\\': *out++ = '\\'; break;
            case '"': *out++ = '"'; break;
            case 'n': *out++ = '\n'; break;
            case 'r': *out++ = '\r'; break;
            case 't': *out++ = '\t'; break;
            default: break;
        }
        in += 2;
    }
    *out = '\0';
    return static_cast<size_t>(out - text);
}

// A quote preceded by one backslash (not by two) is part of a quoted text.
bool IsEscapedQuote(const char* quote, const char* start) {
    return quote > start && quote[-1] == '\\' && !(quote - 1 > start && quote[-2] == '\\');
}

}  // namespace

void DecodeXmlEntities(char* text) {
    if (!text) return;
    DecodeEntities(text, strlen(text));
}

XmlReader::XmlReader(XmlReaderKind kind) : kind_(kind) {
    const bool engine = kind == XML_READER_ENGINE;
    const int token_size = engine ? XML_READER_ENGINE_TOKEN_SIZE : XML_READER_GAME_TOKEN_SIZE;
    token_limit_ = token_size - 1;
    attribute_slots_ = engine ? XML_READER_ENGINE_ATTRIBUTE_SLOTS : XML_READER_GAME_ATTRIBUTE_SLOTS;
    memset(&block_, 0, sizeof(block_));
    token_ = static_cast<char*>(malloc(token_size));
    if (token_) token_[0] = '\0';
}

XmlReader::~XmlReader() {
    DropText();
    free(token_);
    free(file_name_);
}

void XmlReader::DropText() {
    free(text_);
    text_ = nullptr;
    text_length_ = 0;
    read_position_ = 0;
    valid_ = 0;
    free(encoding_);
    encoding_ = nullptr;
}

void XmlReader::ClearFileName() {
    free(file_name_);
    file_name_ = nullptr;
}

bool XmlReader::IsAtEnd() const { return read_position_ >= text_length_; }

bool XmlReader::OpenFile(const char* path) {
    ClearFileName();
    DropText();
    if (!path || !path[0]) return false;
    file_name_ = strdup(path);
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_OpenFile) return false;

    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path, "rb");
    if (!file) return false;
    const int64_t size = file->size;
    if (size >= 0 && uint64_t(size) < SIZE_MAX) {
        text_ = static_cast<char*>(malloc(size_t(size) + 1));
    }
    if (text_) {
        size_t read = dr->fs->DR_FileSystem_ReadFile(text_, size_t(size), file);
        // A short read (a file that shrank) must not leave unread bytes in the text.
        if (read > size_t(size)) read = size_t(size);
        text_length_ = read;
        text_[read] = '\0';
    }
    dr->fs->DR_FileSystem_CloseFile(file);
    if (!text_) return false;

    return UnpackText(false) && CheckText();
}

bool XmlReader::OpenMemory(const void* data, size_t length) {
    ClearFileName();
    DropText();
    if (!data || length <= 3 || length == SIZE_MAX) return false;
    text_ = static_cast<char*>(malloc(length + 1));
    if (!text_) return false;
    memcpy(text_, data, length);
    text_[length] = '\0';
    text_length_ = length;

    if (!UnpackText(true)) return false;
    file_name_ = strdup("FromMem");
    return CheckText();
}

// A text whose prolog fails is dropped, so the reader stands at its end.
bool XmlReader::CheckText() {
    if (CheckProlog()) return true;
    DropText();
    return false;
}

bool XmlReader::UnpackText(bool from_memory) {
    // The engine's reader takes memory text as it is.
    if (kind_ == XML_READER_ENGINE && from_memory) return true;

    if (kind_ == XML_READER_GAME && text_length_ <= UINT32_MAX &&
        DR_IsCompressed(text_, static_cast<uint32_t>(text_length_))) {
        dr_buffer_t* unpacked = DR_Decompress(text_, static_cast<uint32_t>(text_length_));
        if (unpacked && unpacked->capacity >= 0 && (unpacked->data || unpacked->capacity == 0)) {
            const size_t unpacked_length = size_t(unpacked->capacity);
            char* copy = static_cast<char*>(malloc(unpacked_length + 1));
            if (copy) {
                if (unpacked_length) memcpy(copy, unpacked->data, unpacked_length);
                copy[unpacked_length] = '\0';
                free(text_);
                text_ = copy;
                text_length_ = unpacked_length;
            }
        }
        DR_ReleaseBuffer(unpacked);
    }

    if (IsScrambledDatabaseText(text_, text_length_)) {
        uint32_t plain_length = 0;
        char* plain = UnscrambleDatabaseText(text_, text_length_, &plain_length);
        free(text_);
        text_ = plain;
        text_length_ = plain ? plain_length : 0;
        if (!plain) return false;
    }
    return true;
}

bool XmlReader::CheckProlog() {
    const char* name = file_name_ ? file_name_ : "";
    size_t position = 0;
    if (text_length_ > 2 && static_cast<uint8_t>(text_[0]) == 0xEF &&
        static_cast<uint8_t>(text_[1]) == 0xBB && static_cast<uint8_t>(text_[2]) == 0xBF) {
        position = 3;
    }
    while (position < text_length_ && IsXmlSpace(text_[position])) position++;

    const int first = position < text_length_ ? static_cast<uint8_t>(text_[position]) : 0;
    if (first != '<') {
        DR_Popup(1, "First non-whitespace char in XML document needs to be '<'. First char in '%s' is #%d '%c'.",
                 name, first, ShownCharacter(first));
        return false;
    }

    const size_t prolog_start = position;
    if (prolog_optional_ && (position + 1 >= text_length_ || text_[position + 1] != '?')) {
        // No prolog: the document starts at its first tag.
        read_position_ = position;
        valid_ = 1;
        return true;
    }
    size_t prolog_end = SIZE_MAX;
    for (size_t i = prolog_start + 2; i + 1 < text_length_; i++) {
        if (text_[i] == '?' && text_[i + 1] == '>') {
            prolog_end = i;
            break;
        }
    }
    if (prolog_end == SIZE_MAX) {
        DR_Popup(1, "XML document needs to start with line like <?xml versions=... ?>. File '%s' doesn't.", name);
        return false;
    }

    read_position_ = prolog_end + 2;
    ReadEncoding(prolog_start, prolog_end);
    valid_ = 1;
    return true;
}

void XmlReader::ReadEncoding(size_t prolog_start, size_t prolog_end) {
    const size_t keyword = FindIn(text_, prolog_start, prolog_end, "encoding");
    if (keyword == SIZE_MAX) return;
    const size_t span_start = keyword + 8;
    size_t span_end = FindIn(text_, span_start, prolog_end, "encoding");
    if (span_end == SIZE_MAX) span_end = prolog_end;
    if (span_end - span_start > kMaxEncodingText) return;

    const size_t equals = FindIn(text_, span_start, span_end, "=");
    if (equals == SIZE_MAX) return;
    const size_t value_start = equals + 1;
    size_t value_end = FindIn(text_, value_start, span_end, "=");
    if (value_end == SIZE_MAX) value_end = span_end;
    if (value_end - value_start > kMaxEncodingText) return;

    char value[kMaxEncodingText + 1];
    size_t length = 0;
    for (size_t i = value_start; i < value_end; i++) {
        if (!IsXmlSpace(text_[i])) value[length++] = text_[i];
    }
    value[length] = '\0';

    // A quoted name ends at its closing quote, so attributes that follow in the prolog
    // (standalone="yes") do not become part of it.
    char* start = value;
    if (*start == '"') {
        char* closing = strchr(start + 1, '"');
        if (closing) closing[1] = '\0';
    }
    while (*start == '"') start++;
    length = strlen(start);
    while (length > 0 && start[length - 1] == '"') start[--length] = '\0';
    if (length > 0) encoding_ = strdup(start);
}

void XmlReader::ReportParsingError(const char* reason, size_t position, size_t line_end, int character) {
    size_t breaks = 0;
    for (size_t i = 0; i < line_end && i < text_length_; i++) {
        if (text_[i] == '\n') breaks++;
    }
    const int line = breaks < size_t(INT_MAX) ? static_cast<int>(breaks) + 1 : INT_MAX;
    char excerpt[kErrorExcerpt + 1];
    size_t length = 0;
    while (position + length < text_length_ && length < kErrorExcerpt && text_[position + length]) {
        excerpt[length] = text_[position + length];
        length++;
    }
    excerpt[length] = '\0';
    DR_Popup(1, "Parsing error (%s) around line %d in XML '%s'. Unexpected character '%c' (%x) at:\n'%s'", reason,
             line, file_name_ ? file_name_ : "", ShownCharacter(character), static_cast<unsigned>(character),
             excerpt);
}

// The tokenizer's errors point at the offending character: lines are counted up to and
// including it, and the quoted text starts at it.
void XmlReader::TokenError(const char* reason, size_t position, int character) {
    ReportParsingError(reason, position, position + 1, character);
    valid_ = 0;
    read_position_ = text_length_;
}

// Block errors point at the end of the tag just read: lines before the read position, and
// the quoted text from one character before it. The caller stops the reader afterwards.
void XmlReader::BlockError(const char* reason, int character) {
    const size_t position = read_position_ > 0 ? read_position_ - 1 : 0;
    ReportParsingError(reason, position, read_position_, character);
}

namespace {

// Character classes of the tokenizer's runs: characters a run copies without looking at
// them one by one. Everything else goes through the tokenizer's rules.
enum : uint8_t {
    kQuotedRun = 1,  // inside quotes: anything but '"' and '!'
    kTagRun = 2,     // in a tag: no whitespace, '"', '<', '>', '=', '!' or '-'
    kTextRun = 4,    // between tags: anything but '<', '>', '"' and '!'
};

struct CharacterClasses {
    uint8_t of[256];
    CharacterClasses() {
        for (int c = 0; c < 256; c++) {
            uint8_t bits = 0;
            if (c != '"' && c != '!') bits |= kQuotedRun;
            if (c != '"' && c != '!' && c != '<' && c != '>') bits |= kTextRun;
            if ((bits & kTextRun) && c != '=' && c != '-' && !IsXmlSpace(static_cast<char>(c))) bits |= kTagRun;
            of[c] = bits;
        }
    }
};

const CharacterClasses kClasses;

// Character classes of a plain tag (XmlReader::ReadPlainTag).
enum : uint8_t {
    kPlainName = 1,       // letters, digits, '_', ':', '.'
    kPlainKeyFirst = 2,   // the same but digits
    kPlainSpace = 4,      // space, tab, CR, LF
    kPlainValue = 8,      // anything but '"', '!' and zero
    kPlainBackslash = 16,
    kPlainAmpersand = 32,
};

struct PlainClasses {
    uint8_t of[256];
    PlainClasses() {
        for (int c = 0; c < 256; c++) {
            const char ch = static_cast<char>(c);
            uint8_t bits = 0;
            if (IsLetter(ch) || IsDigit(ch) || ch == '_' || ch == ':' || ch == '.') bits |= kPlainName;
            if ((bits & kPlainName) && !IsDigit(ch)) bits |= kPlainKeyFirst;
            if (IsXmlSpace(ch)) bits |= kPlainSpace;
            if (ch != '"' && ch != '!' && ch != '\0') bits |= kPlainValue;
            if (ch == '\\') bits |= kPlainBackslash;
            if (ch == '&') bits |= kPlainAmpersand;
            of[c] = bits;
        }
    }
};

const PlainClasses kPlain;

// The first '"', '!', backslash, '&' or zero at or after p in a quoted value; readable is
// the number of bytes of text that may be read (the text and its terminating zero).
size_t FindValueStop(const char* text, size_t p, size_t readable) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i bang = _mm_set1_epi8('!');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i zero = _mm_setzero_si128();
    while (p + 16 <= readable) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, bang)),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, backslash), _mm_cmpeq_epi8(bytes, ampersand)),
                         _mm_cmpeq_epi8(bytes, zero)));
        const int mask = _mm_movemask_epi8(hits);
        if (mask) return p + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        p += 16;
    }
#endif
    (void)readable;
    while (kPlain.of[static_cast<uint8_t>(text[p])] & kPlainValue &&
           !(kPlain.of[static_cast<uint8_t>(text[p])] & (kPlainBackslash | kPlainAmpersand))) {
        p++;
    }
    return p;
}

// The end of the run of class bits starting at from (at most to).
size_t RunEnd(const char* text, size_t from, size_t to, uint8_t bits) {
    while (from < to && (kClasses.of[static_cast<uint8_t>(text[from])] & bits)) from++;
    return from;
}

}  // namespace

char* XmlReader::ReadToken() {
    char* const buffer = token_;
    const int limit = token_limit_;
    char* const text = text_;
    const size_t length = text_length_;
    int fill = 0;
    bool in_quotes = false;
    bool in_tag = false;
    size_t next = read_position_;  // the character after the one being looked at

    // Stores text[from, to) as far as the token buffer has room; the rest is dropped.
    auto store_run = [&](size_t from, size_t to) {
        const size_t room = static_cast<size_t>(limit - fill);
        const size_t count = to - from < room ? to - from : room;
        memcpy(buffer + fill, text + from, count);
        fill += static_cast<int>(count);
    };

    while (next < length) {
        const size_t position = next++;
        const char c = text[position];

        if (c == '!' && length - position >= 8 && memcmp(text + position + 1, "[CDATA[", 7) == 0) {
            const size_t content = position + 8;
            const char* terminator =
                static_cast<const char*>(memmem(text + content, length - content, "]]>", 3));
            if (!terminator) {
                read_position_ = next;
                TokenError("'![CDATA[' does not end with ']]>' pattern.", position, ' ');
                return nullptr;
            }
            const size_t end = static_cast<size_t>(terminator - text);
            text[end] = '\0';
            read_position_ = end + 3;
            cdata_token_ = true;
            token_length_ = end - content;
            return text + content;
        }

        // A comment is cut out of the tag whatever character follows its opening. Only a
        // stored '-' can complete "<!--".
        if (in_tag && !in_quotes && fill >= 4 && buffer[fill - 1] == '-' && memcmp(buffer + fill - 4, "<!--", 4) == 0) {
            fill -= 4;
            size_t i = position;
            for (;;) {
                if (i + 2 >= length) {
                    TokenError("Comment block not ended properly.", length, ' ');
                    return nullptr;
                }
                if (text[i] == '-' && text[i + 1] == '-' && text[i + 2] == '>') break;
                if (text[i] == '<' && text[i + 1] == '!' && text[i + 2] == '-') {
                    TokenError("New comment block start within a comment block.", i, '<');
                    return nullptr;
                }
                i++;
            }
            next = i + 3;
            continue;
        }

        if (in_quotes) {
            if (c != '"') {
                next = RunEnd(text, next, length, kQuotedRun);
                store_run(position, next);
                continue;
            }
            const bool escaped = fill >= 1 && buffer[fill - 1] == '\\' && !(fill >= 2 && buffer[fill - 2] == '\\');
            if (fill < limit) buffer[fill++] = c;
            if (!escaped) {
                // The text always ends in a zero, so the next character can be read here.
                const char after = text[position + 1];
                if (!EndsQuotedValue(after)) {
                    TokenError("Unexpected character after value definition.", position, static_cast<uint8_t>(after));
                    return nullptr;
                }
                in_quotes = false;
            }
            continue;
        }

        if (c == '"') {
            if (fill < limit) buffer[fill++] = c;
            in_quotes = true;
            continue;
        }

        if (in_tag) {
            if (kClasses.of[static_cast<uint8_t>(c)] & kTagRun) {
                next = RunEnd(text, next, length, kTagRun);
                store_run(position, next);
                continue;
            }
            const char previous = fill >= 1 ? buffer[fill - 1] : '\0';
            if (IsXmlSpace(c)) {
                if (fill == 0 || previous == ' ' || previous == '<' || previous == '=') continue;
                if (fill < limit) buffer[fill++] = ' ';
                continue;
            }
            if (previous == '<' && c == '>') {
                TokenError("not expecting '<' yet", position, '>');
                return nullptr;
            }
            if (previous == '<' && c == '<') {
                TokenError("not expecting another '<'", position, '<');
                return nullptr;
            }
            if (c == '=') {
                if (previous == ' ') fill--;
                if (fill < limit) buffer[fill++] = '=';
                continue;
            }
            if (c == '>') {
                if (fill >= 2 && buffer[fill - 2] == ' ' && buffer[fill - 1] == '/') {
                    buffer[fill - 2] = '/';
                    buffer[fill - 1] = '>';
                } else if (previous == ' ') {
                    buffer[fill - 1] = '>';
                } else if (fill < limit) {
                    buffer[fill++] = '>';
                }
                buffer[fill] = '\0';
                read_position_ = next;
                token_length_ = static_cast<size_t>(fill);
                return buffer;
            }
            if (fill < limit) buffer[fill++] = c;
            continue;
        }

        // Text between tags.
        if (c == '<') {
            bool blank = true;
            for (int i = 0; i < fill && blank; i++) blank = IsXmlSpace(buffer[i]);
            if (blank) {
                if (ReadPlainTag(next)) {
                    cdata_token_ = false;
                    return buffer;
                }
                fill = 0;
                buffer[fill++] = '<';
                in_tag = true;
                continue;
            }
            read_position_ = position;  // the tag is the next token
            buffer[fill] = '\0';
            token_length_ = static_cast<size_t>(fill);
            return buffer;
        }
        if (c == '>') {
            TokenError("not expecting '>'", position, '>');
            return nullptr;
        }
        // The run of text characters; the first one that finds the buffer full is the error.
        next = RunEnd(text, next, length, kTextRun);
        if (next - position > static_cast<size_t>(limit - fill)) {
            TokenError("buffer overrun", position + static_cast<size_t>(limit - fill), ' ');
            return nullptr;
        }
        store_run(position, next);
    }
    read_position_ = next;
    return nullptr;
}

// A tag in the form nearly every database tag has: a name, then pairs key="value"
// separated by whitespace, with '=' between them, ending in '>' or '/>'. Such a tag is read
// straight into the block, its texts cut into the token buffer, giving what the tokenizer
// and the attribute reader would give; start is the character after the '<'. Anything
// else (comments, escaped quotes, '!', limits, errors of any kind) gives false with only
// the token buffer and the block's slots written, and the tokenizer reads the tag by its
// rules.
bool XmlReader::ReadPlainTag(size_t start) {
    char* const text = text_;  // ends in a zero at text_length_
    const uint8_t* const classes = kPlain.of;
    char* out = token_;
    char* const out_end = token_ + token_limit_;
    size_t p = start;
    uint8_t end_tag = 0;
    uint8_t closing = 0;
    if (text[p] == '/') {
        end_tag = 1;
        closing = 1;
        p++;
    }
    const size_t name_start = p;
    while (classes[static_cast<uint8_t>(text[p])] & kPlainName) p++;
    const size_t name_length = p - name_start;
    if (name_length == 0 || name_length + 1 > static_cast<size_t>(out_end - out)) return false;
    char* name = out;
    memcpy(out, text + name_start, name_length);
    out += name_length;
    *out++ = '\0';

    int count = 0;
    bool ok = false;
    for (;;) {
        const size_t space_start = p;
        while (classes[static_cast<uint8_t>(text[p])] & kPlainSpace) p++;
        const char c = text[p];
        if (c == '>') {
            p++;
            ok = true;
            break;
        }
        if (c == '/') {
            if (end_tag || text[p + 1] != '>') break;
            closing = 1;
            p += 2;
            ok = true;
            break;
        }
        if (p == space_start || end_tag || !(classes[static_cast<uint8_t>(c)] & kPlainKeyFirst)) break;
        if (count + 1 >= attribute_slots_) break;  // the limit is reported by the tokenizer's way

        const size_t key_start = p++;
        while (classes[static_cast<uint8_t>(text[p])] & kPlainName) p++;
        const size_t key_length = p - key_start;
        while (classes[static_cast<uint8_t>(text[p])] & kPlainSpace) p++;
        if (text[p] != '=') break;
        const size_t equals = p++;
        while (classes[static_cast<uint8_t>(text[p])] & kPlainSpace) p++;
        if (text[p] != '"') break;
        const size_t value_start = ++p;
        uint8_t seen = 0;
        for (;;) {
            p = FindValueStop(text, p, text_length_ + 1);
            const char c = text[p];
            if (c == '\\' || c == '&') {
                seen |= classes[static_cast<uint8_t>(c)];
                p++;
                continue;
            }
            if (c != '!' || strncmp(text + p + 1, "[CDATA[", 7) == 0) break;
            p++;  // a '!' that opens no CDATA section
        }
        // The value must end in a quote that no backslash escapes, followed by what the
        // tokenizer accepts after a value.
        if (text[p] != '"' || p >= text_length_) break;
        const size_t value_length = p - value_start;
        if (value_length > 0 && text[p - 1] == '\\') break;
        const char after = text[p + 1];
        if (!(after == '/' || after == '>' || IsXmlSpace(after))) break;
        p++;
        if (key_length + value_length + 2 > static_cast<size_t>(out_end - out)) break;

        // A key right before its '=' and a value that needs no unescaping are cut in the
        // document itself: the '=' and the closing quote become zeros (put back if the tag
        // turns out not to be plain). Neither is a line break, so line numbers of later
        // reports stay as they were.
        char* key;
        if (key_start + key_length == equals) {
            key = text + key_start;
            key[key_length] = '\0';
        } else {
            key = out;
            memcpy(out, text + key_start, key_length);
            out += key_length;
            *out++ = '\0';
        }
        char* value;
        size_t length = value_length;
        if (!(seen & (kPlainBackslash | kPlainAmpersand))) {
            value = text + value_start;
            value[length] = '\0';
        } else {
            value = out;
            memcpy(out, text + value_start, value_length);
            value[length] = '\0';
            if (seen & kPlainBackslash) length = UnescapeValue(value, length);
            if (seen & kPlainAmpersand) length = DecodeEntities(value, length);
            out += value_length + 1;
        }
        block_.keys[count] = key;
        block_.values[count] = value;
        block_.value_lengths[count] = length;
        count++;
    }
    // The normalised tag is never longer than the text it came from; past the token limit
    // the tokenizer cuts it.
    if (!ok || p - start + 1 >= static_cast<size_t>(token_limit_)) {
        // Put back what was cut in the document.
        for (int i = 0; i < count; i++) {
            if (block_.keys[i] >= text && block_.keys[i] < text + text_length_) {
                text[block_.keys[i] - text + static_cast<ptrdiff_t>(strlen(block_.keys[i]))] = '=';
            }
            if (block_.values[i] >= text && block_.values[i] < text + text_length_) {
                text[block_.values[i] - text + static_cast<ptrdiff_t>(block_.value_lengths[i])] = '"';
            }
        }
        block_.keys[0] = nullptr;
        return false;
    }
    block_.name = name;
    block_.count = count;
    block_.closing = closing;
    block_.end_tag = end_tag;
    read_position_ = p;
    plain_block_ = true;
    return true;
}

XmlBlock* XmlReader::ReadNextBlock() {
    if (!token_ || !valid_ || read_position_ >= text_length_) return nullptr;
    cdata_token_ = false;
    plain_block_ = false;
    block_.keys[0] = nullptr;
    char* token = ReadToken();
    if (!token) return nullptr;
    if (plain_block_) return &block_;
    block_.name = nullptr;
    block_.count = 0;
    block_.closing = 0;
    block_.end_tag = 0;

    // CDATA stays text even when it holds markup.
    if (cdata_token_ || token[0] != '<' || token[1] == '!') {
        block_.count = 1;
        block_.keys[0] = cdata_token_ ? "CDATA" : "DATA";
        block_.values[0] = token;
        // The text may hold a zero byte, which ends it for every reader of the block.
        const void* zero = memchr(token, '\0', token_length_);
        block_.value_lengths[0] = zero ? static_cast<size_t>(static_cast<const char*>(zero) - token) : token_length_;
        return &block_;
    }

    char* name = token + 1;
    if (*name == '/') {
        block_.closing = 1;
        block_.end_tag = 1;
        name++;
    }
    char* cursor = name;
    while (*cursor && *cursor != ' ' && *cursor != '>') cursor++;
    block_.name = name;
    if (*cursor == '>') {
        if (cursor > name && cursor[-1] == '/') {
            block_.closing = 1;
            cursor[-1] = '\0';
        }
        *cursor = '\0';
        return &block_;
    }
    if (*cursor == '\0') return &block_;  // a tag cut at the token limit
    *cursor = '\0';
    if (!ReadAttributes(cursor + 1)) {
        valid_ = 0;
        read_position_ = text_length_;
        return nullptr;
    }
    return &block_;
}

namespace {

// Characters of attribute names, and those a value scan has to look at.
enum : uint8_t {
    kNameFirst = 1,   // letters, '-', '.', ':', '_'
    kNameLater = 2,   // the same and digits
    kValueStop = 4,   // zero, '"', '\\', '&', space, '>'
};

struct AttributeClasses {
    uint8_t of[256];
    AttributeClasses() {
        for (int c = 0; c < 256; c++) {
            const char ch = static_cast<char>(c);
            uint8_t bits = 0;
            if (IsLetter(ch) || ch == '-' || ch == '.' || ch == ':' || ch == '_') bits |= kNameFirst | kNameLater;
            if (IsDigit(ch)) bits |= kNameLater;
            if (ch == '\0' || ch == '"' || ch == '\\' || ch == '&' || ch == ' ' || ch == '>') bits |= kValueStop;
            of[c] = bits;
        }
    }
};

const AttributeClasses kAttributeClasses;

}  // namespace

bool XmlReader::ReadAttributes(char* cursor) {
    const uint8_t* const classes = kAttributeClasses.of;
    for (;;) {
        char* key = cursor;
        char* equals = key;
        if (classes[static_cast<uint8_t>(*equals)] & kNameFirst) {
            equals++;
            while (classes[static_cast<uint8_t>(*equals)] & kNameLater) equals++;
        }
        if (*equals != '=') {
            BlockError("Reading next block (case #1)", 0);
            return false;
        }
        *equals = '\0';

        char* value = equals + 1;
        if (*value != '"') {
            BlockError("Expecting \" character to start value definition (all values must be defined "
                       "name=\"value\" with quotes).",
                       static_cast<uint8_t>(*value));
            BlockError("Reading next block (case #2)", 0);
            return false;
        }

        // The value runs to the first space or '>' outside quotes.
        bool quoted = false;
        bool escapes = false;
        bool entities = false;
        char* end = value;
        for (;; end++) {
            while (!(classes[static_cast<uint8_t>(*end)] & kValueStop)) end++;
            const char c = *end;
            if (c == '\0') break;
            if (c == '"') {
                if (!IsEscapedQuote(end, value)) quoted = !quoted;
            } else if (c == '\\') {
                escapes = true;
            } else if (c == '&') {
                entities = true;
            } else if (!quoted) {
                break;  // a space or '>'
            }
        }
        const char stop = *end;
        char* value_end = end;
        if (stop == '>' && value_end[-1] == '/') {
            block_.closing = 1;
            value_end--;
        }
        *value_end = '\0';

        char* text = value + 1;  // after the opening quote
        size_t length = static_cast<size_t>(value_end - text);
        if (length > 0 && text[length - 1] == '"') text[--length] = '\0';
        if (escapes) length = UnescapeValue(text, length);
        if (entities) length = DecodeEntities(text, length);

        // Attributes beyond the slots are dropped; the element itself is kept.
        if (block_.count < attribute_slots_) {
            block_.keys[block_.count] = key;
            block_.values[block_.count] = text;
            block_.value_lengths[block_.count] = length;
            block_.count++;
            if (block_.count == attribute_slots_) {
                DR_Popup(1, "Too many blocks (%d limit) in object '%s' in xml '%s'.", attribute_slots_, block_.name,
                         file_name_ ? file_name_ : "");
            }
        }

        if (stop != ' ') return true;
        cursor = end + 1;
        if (*cursor == '\0') return true;  // a tag cut at the token limit
    }
}
