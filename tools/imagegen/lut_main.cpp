// imagegen-lut OUTPUT.png: writes the identity colour lookup table, 16 x 16 x 16 colours laid out
// as sixteen 16 x 16 slices side by side (256 x 16): red along x within a slice, green along y,
// blue picks the slice. Graded through it, every colour stays as it is.
#include <cstdio>

#include "tools/common/tool_files.h"
#include "tools/imagegen/pixel_source.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: imagegen-lut OUTPUT.png\n");
        return 2;
    }
    ImageGen::Image image;
    image.width = 256;
    image.height = 16;
    image.rgba.resize(256 * 16 * 4);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 256; x++) {
            uint8_t* p = &image.rgba[(y * 256 + x) * 4];
            p[0] = static_cast<uint8_t>((x % 16) * 17);
            p[1] = static_cast<uint8_t>(y * 17);
            p[2] = static_cast<uint8_t>((x / 16) * 17);
            p[3] = 255;
        }
    }
    if (!tool_files::WriteReplacing(argv[1], ImageGen::EncodePng(image))) {
        fprintf(stderr, "imagegen-lut: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
