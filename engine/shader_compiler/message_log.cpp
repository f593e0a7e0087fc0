// The shader tools' message log: every fault of the Shader XML reader, the
// lexer, the preprocessor, the parser and the translators lands here as one line.
#include "engine/shader_compiler/message_log.h"

namespace ShaderTool {

void MessageLog::AddError(const char* file, int line, int column, const char* message) {
    text.AppendFormat("%s(%i:%i) error: %s\n", file ? file : "", line, column, message ? message : "");
    hasMessages = 1;
    hasErrors = 1;
}

void MessageLog::AddError(const char* message) {
    text.AppendFormat("Error: %s\n", message ? message : "");
    hasMessages = 1;
    hasErrors = 1;
}

void MessageLog::Clear() {
    text = "";
    hasMessages = 0;
    hasErrors = 0;
}

}  // namespace ShaderTool
