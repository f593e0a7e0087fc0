// Whole-file reads and writes for the content tools: a file is replaced through a temporary
// sibling, so an interrupted tool never leaves a half-written resource behind.
#pragma once

#include <cstdio>
#include <string>

namespace tool_files {

inline bool ReadWhole(const std::string& path, std::string* bytes) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return false;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, got);
    const bool ok = !ferror(file);
    fclose(file);
    return ok;
}

inline bool WriteReplacing(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    FILE* file = fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = fclose(file) == 0 && ok;
    if (ok) ok = rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) remove(temporary.c_str());
    return ok;
}

// True when the file already holds the bytes (it is left alone, stamp and all) or was
// replaced by them; *written tells which.
inline bool WriteIfChanged(const std::string& path, const std::string& bytes, bool* written) {
    std::string current;
    *written = false;
    if (ReadWhole(path, &current) && current == bytes) return true;
    *written = WriteReplacing(path, bytes);
    return *written;
}

}  // namespace tool_files
