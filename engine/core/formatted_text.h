// Formats printf-style text for every formatting function of the engine.
// Short results stay in a stack buffer; long ones get an exactly sized heap block.
#pragma once

#include <cstdarg>

class FormattedText {
public:
    // Results of this many characters or more are formatted again on the heap.
    static const int kStackSize = 4096;

    // Formats with a copy of args; the caller still owns (and va_ends) args.
    FormattedText(const char* format, va_list args);
    ~FormattedText();

    FormattedText(const FormattedText&) = delete;
    FormattedText& operator=(const FormattedText&) = delete;

    // The formatted text; never null ("" when formatting failed).
    const char* Text() const;
    // Characters of the text, without the terminator.
    int Length() const;
    // True when the text lives in a heap block rather than the stack buffer.
    bool UsedHeap() const;

private:
    char stack_buffer_[kStackSize];
    char* heap_buffer_;
    int length_;
};
