// Formats printf-style text for every formatting function of the engine.
// Short results stay in a stack buffer; long ones get an exactly sized heap block.
#include "engine/core/formatted_text.h"

#include <cstdio>
#include <new>

FormattedText::FormattedText(const char* format, va_list args) : FormattedText() {
    // The second pass needs its own copy: the first pass consumes args.
    va_list second;
    va_copy(second, args);
    if (!FormatFirst(format, args)) FormatAgain(format, second);
    va_end(second);
}

bool FormattedText::FirstPassFailed(int result) {
    stack_buffer_[0] = '\0';
    if (result < 0) return true;
    needed_ = result;
    return false;
}

void FormattedText::FormatAgain(const char* format, va_list args) {
    const int result = needed_;
    size_t size = static_cast<size_t>(result) + 1;
    heap_buffer_ = new (std::nothrow) char[size];
    if (!heap_buffer_) return;
    int again = vsnprintf(heap_buffer_, size, format, args);
    if (again < 0) {
        delete[] heap_buffer_;
        heap_buffer_ = nullptr;
    } else {
        // The block only holds the first result's characters.
        length_ = again < result ? again : result;
    }
}
