// What the in-process editor tests share: the project's own files by their path under the
// source tree, and the product features of a development build, where the editor screens open.
#pragma once

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace editor_test {

// A file of the project by its path under the source tree; empty when there is none.
inline std::string ReadProjectFile(const char* relative) {
    std::ifstream in(std::string(GLOOMKIN_SOURCE_DIR) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The product features of a development build: the editor screens open only there.
inline bool Development(const char* name) { return name && strcmp(name, "COBALTFERN_DEVELOPMENT_ENVIRONMENT") == 0; }

}  // namespace editor_test
