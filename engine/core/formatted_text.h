// Formats printf-style text for every formatting function of the engine.
// Short results stay in a stack buffer; long ones get an exactly sized heap block.
#pragma once

#include <cstdarg>
#include <cstdio>

class FormattedText {
public:
    // Results of this many characters or more are formatted again on the heap.
    static const int kStackSize = 4096;

    // Formats with a copy of args; the caller still owns (and va_ends) args.
    FormattedText(const char* format, va_list args);

    // The same result in two steps, for variadic callers that can start their argument
    // list twice and so need no copy of it: FormatFirst with the list, and only when it
    // returns false, FormatAgain with the list started again.
    FormattedText() : heap_buffer_(nullptr), length_(0), needed_(0) { stack_buffer_[0] = '\0'; }
    bool FormatFirst(const char* format, va_list args) {
        if (!format) return true;
        const int result = vsnprintf(stack_buffer_, sizeof(stack_buffer_), format, args);
        if (result >= 0 && result < kStackSize) {
            length_ = result;
            return true;
        }
        return FirstPassFailed(result);
    }
    void FormatAgain(const char* format, va_list args);
    ~FormattedText() { delete[] heap_buffer_; }

    FormattedText(const FormattedText&) = delete;
    FormattedText& operator=(const FormattedText&) = delete;

    // The formatted text; never null ("" when formatting failed).
    const char* Text() const { return heap_buffer_ ? heap_buffer_ : stack_buffer_; }
    // Characters of the text, without the terminator.
    int Length() const { return length_; }
    // True when the text lives in a heap block rather than the stack buffer.
    bool UsedHeap() const { return heap_buffer_ != nullptr; }

private:
    // A first pass that failed or did not fit: the text is empty for now, and false when
    // a second pass is due.
    bool FirstPassFailed(int result);

    char stack_buffer_[kStackSize];
    char* heap_buffer_;
    int length_;
    int needed_;  // the first pass's count while a second pass is due
};
