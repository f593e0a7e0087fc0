// The engine's text string with a small inline buffer, plus the small text
// helpers used everywhere: formatting into arrays, escaping and colour parsing.
#include "engine/core/string.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__GLIBC__) || defined(__ANDROID__)
#include <malloc.h>
#endif

#include "engine/core/formatted_text.h"

namespace {

// Longest text a String can hold: its length and terminator must fit an int.
const int64_t kMaxLength = INT_MAX - 3;
// Texts up to this length live in the inline buffer.
const int kInlineLength = 14;
// An assignment reuses the storage when it shrinks the text by at most this.
const int kMaxInPlaceShrink = 255;
// Bytes of the first heap block an appended inline text moves to.
const size_t kFirstAppendBlock = 32;
// Replace works on the stack while its result bound stays below this.
const int kReplaceStackBound = 65533;

// Bytes a heap block holds, asked of the allocator; 0 where it cannot tell.
size_t AllocatorRoom(const char* block) {
#if defined(__GLIBC__) || defined(__ANDROID__)
    return malloc_usable_size(const_cast<char*>(block));
#else
    (void)block;
    return 0;
#endif
}

// While the text is on the heap the inline buffer is unused; it records the block and the
// bytes it was allocated with, so appends need not ask the allocator.
struct HeapRecord {
    const char* block;
    size_t size;
};
static_assert(sizeof(HeapRecord) <= sizeof(String::inline_buffer), "the record fits the inline buffer");

// Characters of a formatted text of count characters up to its first terminator (a
// "%c" of 0 ends the text early). Short texts are scanned inline.
int TextLength(const char* text, int count) {
    if (count < 32) {
        int i = 0;
        while (i < count && text[i]) i++;
        return i;
    }
    const void* end = memchr(text, 0, static_cast<size_t>(count));
    return end ? static_cast<int>(static_cast<const char*>(end) - text) : count;
}

}  // namespace

String::String(const char* src) : String() {
    Assign(src);
}

// Copies go by the other string's length: it is where its text ends, so no strlen is needed.
String::String(const String& other) : String() {
    if (other.text) TakeNewStorage(other.text, other.length);
}

String& String::operator=(const String& other) {
    if (other.text) {
        AssignText(other.text, other.length);
    } else {
        Assign(nullptr);
    }
    return *this;
}

String::String(String&& other) noexcept : String() { *this = std::move(other); }

String& String::operator=(String&& other) noexcept {
    if (this == &other) return *this;
    if (CanTakeBlockOf(other)) {
        if (text && text != inline_buffer) free(text);
        text = other.text;
        memcpy(inline_buffer, other.inline_buffer, sizeof(HeapRecord));
        capacity = other.capacity;
        length = other.length;
        other.text = nullptr;
        other.length = 0;
    } else {
        *this = static_cast<const String&>(other);
    }
    return *this;
}

bool String::CanTakeBlockOf(const String& other) const {
    if (!other.text || other.text == other.inline_buffer) return false;
    if (other.length <= kInlineLength || other.capacity != other.length) return false;
    // Assign would copy over this string's storage in place.
    if (text && length - other.length >= 0 && length - other.length <= kMaxInPlaceShrink) return false;
    return true;
}

String& String::operator=(const char* src) {
    Assign(src);
    return *this;
}

String::~String() {
    if (text && text != inline_buffer) free(text);
}

void String::Assign(const char* src) {
    size_t src_length = src ? strlen(src) : 0;
    if (static_cast<uint64_t>(src_length) > static_cast<uint64_t>(kMaxLength)) {
        // Too long to describe with an int length: the string becomes empty.
        if (text && text != inline_buffer) free(text);
        text = nullptr;
        length = 0;
        return;
    }
    if (!src) {
        if (text && text != inline_buffer) free(text);
        text = nullptr;
        length = 0;
        return;
    }
    AssignText(src, static_cast<int>(src_length));
}

// Assign of a non-null src whose first n characters are its whole text.
void String::AssignText(const char* src, int n) {
    if (text && length == n && (src == text || memcmp(text, src, static_cast<size_t>(n)) == 0)) return;

    if (text) {
        uintptr_t start = reinterpret_cast<uintptr_t>(text);
        uintptr_t at = reinterpret_cast<uintptr_t>(src);
        bool inside = at >= start && at < start + static_cast<uintptr_t>(length);
        int shrink = length - n;
        if (!inside && shrink >= 0 && shrink <= kMaxInPlaceShrink) {
            memmove(text, src, static_cast<size_t>(n));
            text[n] = '\0';
            length = n;
            return;
        }
    }
    TakeNewStorage(src, n);
}

// Copies count characters of src into fresh storage (inline or an exact heap
// block), then frees the old block, so src may point into the old text.
void String::TakeNewStorage(const char* src, int count) {
    char* old_block = (text && text != inline_buffer) ? text : nullptr;
    if (count <= kInlineLength) {
        memmove(inline_buffer, src, static_cast<size_t>(count));
        inline_buffer[count] = '\0';
        text = inline_buffer;
        capacity = kInlineLength + 1;
        length = count;
    } else {
        char* block = static_cast<char*>(malloc(static_cast<size_t>(count) + 1));
        if (block) {
            memcpy(block, src, static_cast<size_t>(count));
            block[count] = '\0';
            capacity = count;
            length = count;
            RecordBlock(block, static_cast<size_t>(count) + 1);
        } else {
            capacity = 0;
            length = 0;
        }
        text = block;
    }
    if (old_block) free(old_block);
}

// Appends count characters. The capacity always reads as the new length, as for an exactly
// sized block. Characters that fit the heap block's spare room are written in place; with
// grow set, a heap text that needs a new block gets twice its size and an inline one a block
// of at least kFirstAppendBlock bytes, so a run of appends costs amortised constant time per
// character. Otherwise, and for an empty append, the text moves to a new block of exactly the
// new size. The text must not be null; src may point into it. Without memory the string
// stays as it was.
void String::AppendText(const char* src, int count, bool grow) {
    int64_t total = static_cast<int64_t>(length) + count;
    if (total > kMaxLength) return;
    const bool on_heap = text != inline_buffer;
    if (on_heap && count > 0 && BlockRoom() >= static_cast<size_t>(total) + 1) {
        memmove(text + length, src, static_cast<size_t>(count));
        text[total] = '\0';
        capacity = static_cast<int>(total);
        length = static_cast<int>(total);
        return;
    }
    size_t block_size = static_cast<size_t>(total) + 1;
    if (grow && count > 0) {
        // Repeated appending: double the block, or start with a block of some room (bounded
        // by the longest text).
        size_t grown = on_heap ? 2 * (static_cast<size_t>(length) + 1) : kFirstAppendBlock;
        if (grown > static_cast<size_t>(kMaxLength) + 1) grown = static_cast<size_t>(kMaxLength) + 1;
        if (grown > block_size) block_size = grown;
    }
    char* block = static_cast<char*>(malloc(block_size));
    if (!block) return;
    memcpy(block, text, static_cast<size_t>(length));
    memcpy(block + length, src, static_cast<size_t>(count));
    block[total] = '\0';
    if (on_heap) free(text);
    text = block;
    RecordBlock(block, block_size);
    capacity = static_cast<int>(total);
    length = static_cast<int>(total);
}

// Formats a variadic call's arguments into formatted, starting the list a second time
// for a long result instead of copying it up front.
#define DRI_FORMAT_ARGUMENTS(formatted, format)           \
    do {                                                  \
        va_list args_;                                    \
        va_start(args_, format);                          \
        const bool done_ = formatted.FormatFirst(format, args_); \
        va_end(args_);                                    \
        if (!done_) {                                     \
            va_start(args_, format);                      \
            formatted.FormatAgain(format, args_);         \
            va_end(args_);                                \
        }                                                 \
    } while (0)

void String::RecordBlock(const char* block, size_t size) {
    const HeapRecord record{block, size};
    memcpy(inline_buffer, &record, sizeof(record));
}

// A block that the record does not name (one set from outside) is measured by the allocator.
size_t String::BlockRoom() const {
    HeapRecord record;
    memcpy(&record, inline_buffer, sizeof(record));
    return record.block == text ? record.size : AllocatorRoom(text);
}

void String::AssignFormat(const char* format, ...) {
    FormattedText formatted;
    DRI_FORMAT_ARGUMENTS(formatted, format);
    Assign(formatted.Text());
}

void String::AppendFormat(const char* format, ...) {
    FormattedText formatted;
    DRI_FORMAT_ARGUMENTS(formatted, format);
    if (!text) {
        Assign(formatted.Text());
        return;
    }
    AppendText(formatted.Text(), TextLength(formatted.Text(), formatted.Length()), true);
}

String String::Format(const char* format, ...) {
    FormattedText formatted;
    DRI_FORMAT_ARGUMENTS(formatted, format);
    String result;
    result.Assign(formatted.Text());
    return result;
}

#undef DRI_FORMAT_ARGUMENTS

void String::Replace(const char* pattern, const char* replacement) {
    if (!pattern || !replacement || !text || length == 0) return;
    int64_t pattern_length = static_cast<int64_t>(strlen(pattern));
    if (pattern_length < 1 || !strstr(text, pattern)) return;
    int64_t replacement_length = static_cast<int64_t>(strlen(replacement));

    // Bound on the result: every possible occurrence replaced. Clamped so it
    // never wraps; the free-room check below then stops replacing in time.
    int64_t bound = length;
    if (replacement_length > pattern_length) {
        int64_t occurrences = length / pattern_length + 1;
        bound = replacement_length > kMaxLength ? kMaxLength : occurrences * replacement_length;
        if (bound > kMaxLength) bound = kMaxLength;
    }

    char stack_work[kReplaceStackBound + 2];
    char* heap_work = nullptr;
    char* work = stack_work;
    if (bound >= kReplaceStackBound) {
        heap_work = static_cast<char*>(malloc(static_cast<size_t>(bound) + 3));
        if (!heap_work) return;
        work = heap_work;
    }
    memcpy(work, text, static_cast<size_t>(length) + 1);

    int64_t work_length = length;
    int64_t room = bound - work_length + 1;
    int64_t delta = replacement_length - pattern_length;
    char* cursor = work;
    while (char* found = strstr(cursor, pattern)) {
        if (room < delta) break;
        size_t tail = static_cast<size_t>(work_length - (found - work) - pattern_length);
        memmove(found + replacement_length, found + pattern_length, tail + 1);
        memcpy(found, replacement, static_cast<size_t>(replacement_length));
        work_length += delta;
        room -= delta;
        cursor = found + replacement_length;
    }

    Assign(work);
    free(heap_work);
}

String String::operator+(const char* right) const {
    String result(*this);
    if (!right) return result;
    if (!result.text) {
        result.Assign(right);
        return result;
    }
    size_t added = strlen(right);
    if (static_cast<uint64_t>(added) > static_cast<uint64_t>(kMaxLength)) return result;
    result.AppendText(right, static_cast<int>(added), false);
    return result;
}

String String::operator+(const String& right) const {
    return *this + right.text;
}

String String::Substring(int position, int count) const {
    String result;
    if (position < 0 || position >= length || !text) return result;
    int rest = length - position;
    int taken = (count < 0 || count > rest) ? rest : count;
    result.TakeNewStorage(text + position, taken);
    return result;
}

int FormatCString(char* buffer, int size, const char* format, ...) {
    if (!buffer || size < 0) {
        buffer = nullptr;
        size = 0;
    }
    if (!format) {
        if (size > 0) buffer[0] = '\0';
        return -1;
    }
    va_list args;
    va_start(args, format);
    int result = vsnprintf(buffer, static_cast<size_t>(size), format, args);
    va_end(args);
    return result;
}

// The characters EscapeString writes with a backslash.
const char* const kEscapedCharacters = "\b\t\n\r\"\\";

bool TextNeedsEscaping(const char* text) { return text && strpbrk(text, kEscapedCharacters) != nullptr; }

char* EscapeString(const char* text) {
    if (!text) return nullptr;
    size_t text_length = strlen(text);
    char* work = static_cast<char*>(malloc(2 * text_length + 1));
    if (!work) return nullptr;

    size_t out = 0;
    for (size_t i = 0; i < text_length; i++) {
        char escaped = 0;
        switch (text[i]) {
            case '\b': escaped = 'b'; break;
            case '\t': escaped = 't'; break;
            case '\n': escaped = 'n'; break;
            case '\r': escaped = 'r'; break;
            case '"': escaped = '"'; break;
            case '\\': escaped = '\\'; break;
            default: break;
        }
        if (escaped) {
            work[out++] = '\\';
            work[out++] = escaped;
        } else {
            work[out++] = text[i];
        }
    }
    work[out] = '\0';

    char* result = static_cast<char*>(malloc(out + 1));
    if (result) memcpy(result, work, out + 1);
    free(work);
    return result;
}

namespace {

// One colour field up to the next comma or the end; 1.0 when it is too long.
float ParseColorField(const char* field) {
    size_t field_length = strcspn(field, ",");
    char buffer[128];
    if (field_length >= sizeof(buffer)) return 1.0f;
    memcpy(buffer, field, field_length);
    buffer[field_length] = '\0';
    return static_cast<float>(atof(buffer));
}

int HexDigit(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

int HexByte(const char* pair) {
    return HexDigit(pair[0]) * 16 + HexDigit(pair[1]);
}

// The float nearest 1/255: 255 maps to exactly 1.0.
const float kByteToUnit = 0.003921569f;

}  // namespace

void ParseColorFloats(color_t* color, const char* text) {
    if (!color) return;
    float* components[4] = {&color->r, &color->g, &color->b, &color->a};
    if (!text) {
        for (float* component : components) *component = 1.0f;
        return;
    }
    // field is null once a comma is missing; after a comma that ends the text
    // every later component reads 0.
    const char* field = text;
    bool text_ended = false;
    for (int i = 0; i < 4; i++) {
        if (i > 0) {
            if (text_ended) {
                *components[i] = 0.0f;
                continue;
            }
            const char* comma = field ? strchr(field, ',') : nullptr;
            if (!comma) {
                field = nullptr;
                *components[i] = 1.0f;
                continue;
            }
            field = comma + 1;
            if (*field == '\0') text_ended = true;
        }
        *components[i] = ParseColorField(field);
    }
}

void ParseColorHex(color_t* color, const char* text) {
    if (!color || !text || !*text) return;
    if (*text == '#') text++;
    size_t digits = strlen(text);
    if (digits < 6) return;
    color->r = HexByte(text) * kByteToUnit;
    color->g = HexByte(text + 2) * kByteToUnit;
    color->b = HexByte(text + 4) * kByteToUnit;
    color->a = digits < 8 ? 1.0f : HexByte(text + 6) * kByteToUnit;
}

bool TextStartsWith(const char* text, const char* prefix) {
    return text && prefix && strncmp(text, prefix, strlen(prefix)) == 0;
}

bool TextEndsWith(const char* text, const char* ending) {
    if (!text || !ending) return false;
    const size_t length = strlen(text);
    const size_t ending_length = strlen(ending);
    return length >= ending_length && strcmp(text + length - ending_length, ending) == 0;
}
