// The cleaning of shader text before it is read: comments become spaces and
// carriage returns go, so lines and columns survive for messages.
#include "engine/shader_compiler/strip_comments.h"

#include <cstdlib>
#include <cstring>

namespace ShaderTool {

String StripComments(const char* text) {
    if (!text) return String("");
    size_t size = strlen(text);
    // The result is never longer than the text.
    char* out = static_cast<char*>(malloc(size + 1));
    if (!out) return String("");
    enum { kCode, kLineComment, kBlockComment } state = kCode;
    size_t n = 0;
    for (size_t i = 0; i < size; i++) {
        char c = text[i];
        char next = i + 1 < size ? text[i + 1] : 0;
        switch (state) {
        case kCode:
            if (c == '\r') break;
            if (c == '/' && (next == '/' || next == '*')) {
                out[n++] = ' ';
                out[n++] = ' ';
                state = next == '/' ? kLineComment : kBlockComment;
                i++;
                break;
            }
            out[n++] = c;
            break;
        case kLineComment:
            if (c == '\n') {
                out[n++] = c;
                state = kCode;
            }
            break;
        case kBlockComment:
            if (c == '\r') break;
            if (c == '*' && next == '/') {
                out[n++] = ' ';
                out[n++] = ' ';
                state = kCode;
                i++;
                break;
            }
            out[n++] = (c == '\t' || c == '\n') ? c : ' ';
            break;
        }
    }
    out[n] = 0;
    String result(out);
    free(out);
    return result;
}

}  // namespace ShaderTool
