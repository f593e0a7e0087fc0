// The XML tokenizer: prolog check, tag assembly in the token buffer, attribute cutting
// and unescaping in place, and the parsing-error reports.
#include "engine/data/xml_reader.h"

#include <climits>
#include <cstdlib>
#include <cstring>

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

// Replaces every occurrence of entity by one character, left to right, in place.
void ReplaceEntity(char* text, const char* entity, char replacement) {
    const size_t entity_length = strlen(entity);
    const char* in = text;
    char* out = text;
    while (*in) {
        if (strncmp(in, entity, entity_length) == 0) {
            *out++ = replacement;
            in += entity_length;
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
}

// Resolves \\ \" \n \r \t in place; a backslash before anything else is dropped with that
// character, and a lone trailing backslash is dropped.
void UnescapeValue(char* text) {
    const char* in = text;
    char* out = text;
    while (*in) {
        if (*in != '\\') {
            *out++ = *in++;
            continue;
        }
        const char escaped = in[1];
        if (escaped == '\0') break;
        switch (escaped) {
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
}

// A quote preceded by one backslash (not by two) is part of a quoted text.
bool IsEscapedQuote(const char* quote, const char* start) {
    return quote > start && quote[-1] == '\\' && !(quote - 1 > start && quote[-2] == '\\');
}

}  // namespace

void DecodeXmlEntities(char* text) {
    if (!text) return;
    ReplaceEntity(text, "&quot;", '"');
    ReplaceEntity(text, "&amp;", '&');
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

char* XmlReader::ReadToken() {
    char* buffer = token_;
    const int limit = token_limit_;
    int fill = 0;
    bool in_quotes = false;
    bool in_tag = false;

    while (read_position_ < text_length_) {
        const size_t position = read_position_++;
        const char c = text_[position];

        if (c == '!' && text_length_ - position >= 8 && memcmp(text_ + position + 1, "[CDATA[", 7) == 0) {
            const size_t content = position + 8;
            const size_t end = FindIn(text_, content, text_length_, "]]>");
            if (end == SIZE_MAX) {
                TokenError("'![CDATA[' does not end with ']]>' pattern.", position, ' ');
                return nullptr;
            }
            text_[end] = '\0';
            read_position_ = end + 3;
            cdata_token_ = true;
            return text_ + content;
        }

        // A comment is cut out of the tag whatever character follows its opening.
        if (in_tag && !in_quotes && fill >= 4 && memcmp(buffer + fill - 4, "<!--", 4) == 0) {
            fill -= 4;
            size_t i = position;
            for (;;) {
                if (i + 2 >= text_length_) {
                    TokenError("Comment block not ended properly.", text_length_, ' ');
                    return nullptr;
                }
                if (text_[i] == '-' && text_[i + 1] == '-' && text_[i + 2] == '>') break;
                if (text_[i] == '<' && text_[i + 1] == '!' && text_[i + 2] == '-') {
                    TokenError("New comment block start within a comment block.", i, '<');
                    return nullptr;
                }
                i++;
            }
            read_position_ = i + 3;
            continue;
        }

        if (in_quotes) {
            const bool escaped = fill >= 1 && buffer[fill - 1] == '\\' && !(fill >= 2 && buffer[fill - 2] == '\\');
            if (fill < limit) buffer[fill++] = c;
            if (c == '"' && !escaped) {
                // The text always ends in a zero, so the next character can be read here.
                const char next = text_[position + 1];
                if (!EndsQuotedValue(next)) {
                    TokenError("Unexpected character after value definition.", position, static_cast<uint8_t>(next));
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
                fill = 0;
                buffer[fill++] = '<';
                in_tag = true;
                continue;
            }
            read_position_ = position;  // the tag is the next token
            buffer[fill] = '\0';
            return buffer;
        }
        if (c == '>') {
            TokenError("not expecting '>'", position, '>');
            return nullptr;
        }
        if (fill >= limit) {
            TokenError("buffer overrun", position, ' ');
            return nullptr;
        }
        buffer[fill++] = c;
    }
    return nullptr;
}

XmlBlock* XmlReader::ReadNextBlock() {
    if (!token_ || !valid_ || read_position_ >= text_length_) return nullptr;
    cdata_token_ = false;
    block_.keys[0] = nullptr;
    char* token = ReadToken();
    if (!token) return nullptr;
    block_.name = nullptr;
    block_.count = 0;
    block_.closing = 0;
    block_.end_tag = 0;

    // CDATA stays text even when it holds markup.
    if (cdata_token_ || token[0] != '<' || token[1] == '!') {
        block_.count = 1;
        block_.keys[0] = cdata_token_ ? "CDATA" : "DATA";
        block_.values[0] = token;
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

bool XmlReader::ReadAttributes(char* cursor) {
    for (;;) {
        char* key = cursor;
        char* equals = key;
        while (*equals && *equals != '=') {
            const char c = *equals;
            if (!(IsLetter(c) || (IsDigit(c) && equals != key) || c == '-' || c == '.' || c == ':' || c == '_')) break;
            equals++;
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
        char* end = value;
        for (; *end; end++) {
            if (*end == '"') {
                if (!IsEscapedQuote(end, value)) quoted = !quoted;
            } else if (!quoted && (*end == ' ' || *end == '>')) {
                break;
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
        const size_t length = strlen(text);
        if (length > 0 && text[length - 1] == '"') text[length - 1] = '\0';
        UnescapeValue(text);
        DecodeXmlEntities(text);

        // Attributes beyond the slots are dropped; the element itself is kept.
        if (block_.count < attribute_slots_) {
            block_.keys[block_.count] = key;
            block_.values[block_.count] = text;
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
