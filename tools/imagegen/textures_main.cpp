// imagegen-textures RES_DIR: writes the levels' surface textures (floors and walls) below the
// folder, e.g. RES_DIR/ground-tiles/dungeon-flagstones-diffuse.jpg; the folders "ground-tiles" and
// "textures/walls" must exist. Floors are JPEGs at quality 90, walls PNGs.
#include <cstdio>
#include <string>

#include "tools/common/jpeg_encode.h"
#include "tools/common/png_encode.h"
#include "tools/common/tool_files.h"
#include "tools/imagegen/surface_textures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: imagegen-textures RES_DIR\n");
        return 2;
    }
    for (const ImageGen::SurfaceTexture& texture : ImageGen::DrawSurfaceTextures()) {
        const std::string path = std::string(argv[1]) + "/" + texture.path;
        const ImageGen::Image& image = texture.image;
        const bool jpeg = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
        const std::string bytes =
            jpeg ? tool_jpeg::EncodeRgba(image.width, image.height, image.rgba.data(), 90)
                 : tool_png::EncodeRgba(image.width, image.height, image.rgba.data(), tool_png::Deflate::kCompressed);
        if (bytes.empty() || !tool_files::WriteReplacing(path, bytes)) {
            fprintf(stderr, "imagegen-textures: cannot write '%s'\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
