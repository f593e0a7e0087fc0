// Formats printf-style text for every formatting function of the engine.
// Short results stay in a stack buffer; long ones get an exactly sized heap block.
#include "engine/core/formatted_text.h"

#include <cstdio>
#include <new>

FormattedText::FormattedText(const char* format, va_list args)
    : heap_buffer_(nullptr), length_(0) {
    stack_buffer_[0] = '\0';
    if (!format) return;

    // The second pass needs its own copy: the first pass consumes args.
    va_list second;
    va_copy(second, args);
    int result = vsnprintf(stack_buffer_, sizeof(stack_buffer_), format, args);
    if (result < 0) {
        stack_buffer_[0] = '\0';
    } else if (result < kStackSize) {
        length_ = result;
    } else {
        size_t size = static_cast<size_t>(result) + 1;
        heap_buffer_ = new (std::nothrow) char[size];
        if (heap_buffer_) {
            int again = vsnprintf(heap_buffer_, size, format, second);
            if (again < 0) {
                delete[] heap_buffer_;
                heap_buffer_ = nullptr;
            } else {
                // The block only holds the first result's characters.
                length_ = again < result ? again : result;
            }
        }
        if (!heap_buffer_) stack_buffer_[0] = '\0';
    }
    va_end(second);
}

FormattedText::~FormattedText() {
    delete[] heap_buffer_;
}

const char* FormattedText::Text() const {
    return heap_buffer_ ? heap_buffer_ : stack_buffer_;
}

int FormattedText::Length() const {
    return length_;
}

bool FormattedText::UsedHeap() const {
    return heap_buffer_ != nullptr;
}
