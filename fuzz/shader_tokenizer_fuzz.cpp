// Fuzz target for the shader lexer: any bytes, cleaned and read to the end, must give
// tokens whose texts fit their 128 characters, whose kinds are known, and whose reading
// ends; file markers in the input must not move the reader outside the text.
//
// The engine's log stays quiet while it runs.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/shader_compiler/message_log.h"
#include "engine/shader_compiler/strip_comments.h"
#include "engine/shader_compiler/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    String code(text.c_str());  // stops at the first NUL, as every shader text does

    ShaderTool::MessageLog log;
    ShaderTool::Tokenizer tokenizer(&log);
    tokenizer.rejectLeadingUnderscore = 1;
    tokenizer.reportLengthError = 1;
    tokenizer.BeginText("fuzz.shader", code, 1, true);

    // Every token consumes at least one character, so the reading ends within this count.
    const size_t limit = static_cast<size_t>(code.Length()) + 2;
    size_t tokens = 0;
    for (;;) {
        ShaderTool::Token token;
        token.Clear();
        tokenizer.NextToken(&token);
        if (token.length < 0 || token.length > ShaderTool::kMaxTokenLength) abort();
        if (strlen(token.text) != static_cast<size_t>(token.length)) abort();
        if (token.kind < 0 || token.kind > ShaderTool::kTokenNone) abort();
        if (tokenizer.position < 0 || tokenizer.position > tokenizer.length) abort();
        if (token.kind == ShaderTool::kTokenEnd) break;
        if (++tokens > limit) abort();
    }

    String cleaned = ShaderTool::StripComments(text.c_str());
    if (cleaned.Length() > code.Length()) abort();
    return 0;
}
