// Plain scans of XML text for the content checks: std::regex over every file of the content is
// far too slow in the sanitizer build.
#pragma once

#include <string>

namespace test_support {

// The text without its XML comments: each "<!--" up to the first "-->" after it (a comment
// left open keeps the rest of the text as it is).
inline std::string WithoutXmlComments(const std::string& text) {
    std::string kept;
    kept.reserve(text.size());
    size_t at = 0;
    for (;;) {
        const size_t open = text.find("<!--", at);
        const size_t close = open == std::string::npos ? std::string::npos : text.find("-->", open + 4);
        if (close == std::string::npos) break;
        kept.append(text, at, open - at);
        at = close + 3;
    }
    kept.append(text, at, std::string::npos);
    return kept;
}

}  // namespace test_support
