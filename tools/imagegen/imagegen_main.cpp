// imagegen SOURCE.pix OUTPUT.png: writes the PNG of a pixel source (a JPEG at quality 90 when the
// output ends in ".jpg"). The output is replaced through a temporary sibling, so a failed run
// leaves the previous image as it was.
#include <cstdio>
#include <string>

#include "tools/common/jpeg_encode.h"
#include "tools/common/tool_files.h"
#include "tools/imagegen/pixel_source.h"

namespace {

using tool_files::ReadWhole;
using tool_files::WriteReplacing;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: imagegen SOURCE.pix OUTPUT.png|OUTPUT.jpg\n");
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
    const std::string output = argv[2];
    const bool jpeg = output.size() > 4 && output.compare(output.size() - 4, 4, ".jpg") == 0;
    const std::string bytes = jpeg ? tool_jpeg::EncodeRgba(image.width, image.height, image.rgba.data(), 90)
                                   : ImageGen::EncodePng(image);
    if (bytes.empty() || !WriteReplacing(argv[2], bytes)) {
        fprintf(stderr, "imagegen: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
