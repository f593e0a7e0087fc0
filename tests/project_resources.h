// The project's own resource files (res/), read by tests that check them.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The content of res/<name> of this source tree; empty when it cannot be read.
inline std::string ProjectResource(const char* name) {
    std::string directory = __FILE__;
    directory = directory.substr(0, directory.rfind('/'));  // tests/
    directory = directory.substr(0, directory.rfind('/'));  // the tree
    std::ifstream file(directory + "/res/" + name, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}
