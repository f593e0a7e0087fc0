// The project's own resource files (res/) and the tests' fixture files, read by tests that
// check them.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The content of <folder>/<name> of this source tree, folder given from the tree's root;
// empty when it cannot be read.
inline std::string SourceTreeFile(const std::string& folder, const std::string& name) {
    std::ifstream file(std::string(GLOOMKIN_SOURCE_DIR) + "/" + folder + "/" + name, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// The content of res/<name> of this source tree; empty when it cannot be read.
inline std::string ProjectResource(const char* name) { return SourceTreeFile("res", name); }
