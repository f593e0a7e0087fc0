// imagegen-keys CONTROLLER_ART_DIR: writes the key and button pictures shown inside texts into
// the folder's "gamepad" and "wasdmouse" subfolders, which must exist.
#include <cstdio>
#include <string>

#include "tools/common/tool_files.h"
#include "tools/imagegen/key_caps.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: imagegen-keys CONTROLLER_ART_DIR\n");
        return 2;
    }
    for (const ImageGen::ButtonPicture& picture : ImageGen::DrawButtonPictures()) {
        const std::string path = std::string(argv[1]) + "/" + picture.name;
        if (!tool_files::WriteReplacing(path, ImageGen::EncodePng(picture.image))) {
            fprintf(stderr, "imagegen-keys: cannot write '%s'\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
