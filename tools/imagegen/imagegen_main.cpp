// imagegen SOURCE.pix OUTPUT.png: writes the PNG of a pixel source. The output is replaced
// through a temporary sibling, so a failed run leaves the previous image as it was.
#include <cstdio>
#include <string>

#include "tools/imagegen/pixel_source.h"

namespace {

bool ReadWhole(const char* path, std::string* text) {
    FILE* file = fopen(path, "rb");
    if (!file) return false;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, got);
    const bool ok = !ferror(file);
    fclose(file);
    return ok;
}

bool WriteReplacing(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    FILE* file = fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = fclose(file) == 0 && ok;
    if (ok) ok = rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) remove(temporary.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: imagegen SOURCE.pix OUTPUT.png\n");
        return 2;
    }
    std::string text, error;
    if (!ReadWhole(argv[1], &text)) {
        fprintf(stderr, "imagegen: cannot read '%s'\n", argv[1]);
        return 1;
    }
    ImageGen::Image image;
    if (!ImageGen::ParsePixelSource(text, &image, &error)) {
        fprintf(stderr, "imagegen: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!WriteReplacing(argv[2], ImageGen::EncodePng(image))) {
        fprintf(stderr, "imagegen: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
