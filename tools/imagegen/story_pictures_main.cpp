// imagegen-story RES_DIR: writes the opening story's pictures below the folder, e.g.
// RES_DIR/images/story/lanterns.png; the folder "images/story" must exist. A second run writes
// the same bytes.
#include <cstdio>
#include <string>

#include "tools/common/png_encode.h"
#include "tools/common/tool_files.h"
#include "tools/imagegen/story_pictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: imagegen-story RES_DIR\n");
        return 2;
    }
    for (const ImageGen::StoryPicture& picture : ImageGen::DrawStoryPictures()) {
        const std::string path = std::string(argv[1]) + "/" + picture.path;
        const ImageGen::Image& image = picture.image;
        const std::string bytes =
            tool_png::EncodeRgba(image.width, image.height, image.rgba.data(), tool_png::Deflate::kCompressed);
        if (bytes.empty() || !tool_files::WriteReplacing(path, bytes)) {
            fprintf(stderr, "imagegen-story: cannot write '%s'\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
