// The engine's text string with a small inline buffer, plus the small text
// helpers used everywhere: formatting into arrays, escaping and colour parsing.
#pragma once

#include <cstddef>
#include <cstdint>

// A NUL-terminated text. A null text reads as empty. Texts of up to 14
// characters live in inline_buffer; longer ones in a malloc'd block that code
// may release with free. capacity is 15 for the inline buffer, otherwise the
// length the heap block was last sized for (an appended text's block may hold more,
// which inline_buffer, unused while the text is on the heap, records). Code that puts a
// block of its own into text frees the old one only after allocating the new one, so the
// record never names the new block.
class String {
public:
    // Constant-initialised, so global Strings are ready before any code runs.
    constexpr String() : text(nullptr), inline_buffer{}, capacity(0), length(0) {}
    String(const char* src);
    String(const String& other);
    String& operator=(const String& other);
    // Moves end in the same state as a copy (the same storage kind, capacity and length);
    // an exactly sized heap block is handed over instead of copied.
    String(String&& other) noexcept;
    String& operator=(String&& other) noexcept;
    String& operator=(const char* src);
    ~String();

    // Replaces the text. A text not longer than the current one and at most
    // 255 characters shorter is copied over the current storage.
    void Assign(const char* src);
    void AssignFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Appends formatted text. The text ends on the heap with capacity equal to its length;
    // repeated appends reuse the block's spare room, which doubles when it runs out.
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    static String Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Replaces every non-overlapping occurrence of pattern, left to right.
    // A null or empty pattern or a null replacement changes nothing.
    void Replace(const char* pattern, const char* replacement);

    String operator+(const char* right) const;
    String operator+(const String& right) const;

    // count characters from position; a negative or too large count takes the
    // rest. A position outside the text gives an empty string.
    String Substring(int position, int count) const;

    const char* c_str() const { return text ? text : ""; }
    int Length() const { return length; }
    int Capacity() const { return capacity; }
    bool IsEmpty() const { return length == 0; }

    char* text;
    char inline_buffer[16];
    int capacity;
    int length;

private:
    void AssignText(const char* src, int n);
    // The heap block's size, recorded in the unused inline buffer when it is allocated.
    void RecordBlock(const char* block, size_t size);
    size_t BlockRoom() const;
    void AppendText(const char* src, int count, bool grow);
    // Whether Assign(other.text) would give this string a new heap block of exactly other's
    // length, so that other's block can be taken over instead.
    bool CanTakeBlockOf(const String& other) const;
    void TakeNewStorage(const char* src, int count);
};

struct color_t {
    float r, g, b, a;
};

// vsnprintf into buffer; returns vsnprintf's result. A negative size or a null
// buffer formats nothing but still returns the length the text would have.
int FormatCString(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Whether the text begins with the prefix; a null text or prefix: false.
bool TextStartsWith(const char* text, const char* prefix);
// Whether the text ends with the ending; a null text or ending: false.
bool TextEndsWith(const char* text, const char* ending);

// Copies text with backspace, tab, newline, carriage return, double quote and
// backslash escaped by a backslash. Null for a null text or no memory; the
// caller releases the result with free.
char* EscapeString(const char* text);
// Whether EscapeString would change the text (it holds one of the characters it escapes).
bool TextNeedsEscaping(const char* text);

// 'r,g,b,a' floats; a missing field reads 1.0, a null text gives white.
void ParseColorFloats(color_t* color, const char* text);

// '#RRGGBB' or '#RRGGBBAA' (the '#' is optional); too short a text changes nothing.
void ParseColorHex(color_t* color, const char* text);
