// The shader tools' message log: every fault of the Shader XML reader, the
// lexer, the preprocessor, the parser and the translators lands here as one line.
#pragma once

#include "engine/core/string.h"

namespace ShaderTool {

struct MessageLog {
    String text;
    unsigned char hasMessages = 0;
    unsigned char hasErrors = 0;

    // "%s(%i:%i) error: %s\n": file, line, column (both counted from 1), message.
    void AddError(const char* file, int line, int column, const char* message);
    // "Error: %s\n" for faults without a position.
    void AddError(const char* message);
    void Clear();
};

}  // namespace ShaderTool
