// Classifies the first token of a text as a literal of the shader language,
// for typing definition values.
#include "engine/shader_compiler/literal_type.h"

#include "engine/shader_compiler/message_log.h"
#include "engine/shader_compiler/tokenizer.h"

namespace ShaderTool {

BaseType GetLiteralBaseType(const String& text) {
    // A log of its own, thrown away: classifying never reports.
    MessageLog log;
    Tokenizer tokenizer(&log);
    tokenizer.BeginText("", text, 1, false);
    Token token;
    token.Clear();
    tokenizer.NextToken(&token);
    switch (token.kind) {
    case kTokenBoolConstant:
        return Bool;
    case kTokenFloatConstant:
        return Float;
    case kTokenIntConstant:
        return Int;
    default:
        return None;
    }
}

}  // namespace ShaderTool
