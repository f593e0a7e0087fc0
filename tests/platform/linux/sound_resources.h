// The sound files of res/ as the sound tests read them: through the tree's absolute path, so
// they load whatever directory the test runs in.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The content of res/<name>; empty when it cannot be read.
inline std::string SoundResource(const char* name) {
    std::ifstream file(std::string(GLOOMKIN_SOURCE_DIR) + "/res/" + name, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}
