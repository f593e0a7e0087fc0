// fontgen: rasterises a TrueType face into a glyph strip and its font source description.
//   fontgen FACE.ttf PIXEL_SIZE SOURCE.xml STRIP.png   the description names the strip by its
//                                                      file name (they stand side by side)
//   fontgen --embed FACE.ttf PIXEL_SIZE OUTPUT.inc     both as a C++ include (the built-in font)
// A file is written only when its bytes change (through a temporary sibling), so regenerating
// leaves the tree untouched.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/common/tool_files.h"
#include "tools/fontgen/font_source.h"
#include "tools/fontgen/glyph_raster.h"
#include "tools/common/png_encode.h"

namespace {

bool WriteIfChanged(const std::string& path, const std::string& bytes) {
    bool written = false;
    const bool ok = tool_files::WriteIfChanged(path, bytes, &written);
    if (written) printf("fontgen: wrote %s\n", path.c_str());
    return ok;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int Usage() {
    fprintf(stderr,
            "usage: fontgen FACE.ttf PIXEL_SIZE SOURCE.xml STRIP.png\n"
            "       fontgen --embed FACE.ttf PIXEL_SIZE OUTPUT.inc\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const bool embed = argc == 5 && std::string(argv[1]) == "--embed";
    if (argc != 5) return Usage();
    const std::string face = argv[embed ? 2 : 1];
    char* end = nullptr;
    const long pixel_size = strtol(argv[embed ? 3 : 2], &end, 10);
    if (!end || *end != '\0') return Usage();

    FontGen::RasterFont font;
    std::string error;
    if (!FontGen::RasteriseFont(face, (int)pixel_size, FontGen::FontCodePoints(), &font, &error)) {
        fprintf(stderr, "fontgen: %s\n", error.c_str());
        return 1;
    }
    const std::string comment = "Rasterised by tools/fontgen from " + BaseName(face) + " at " +
                                std::to_string(pixel_size) + " px.";
    FontGen::SourceOptions options;
    options.comment = comment;
    options.strip_name = embed ? "builtin.png" : BaseName(argv[4]);
    const FontGen::FontSource source = FontGen::BuildFontSource(font, options);
    const std::string png = tool_png::EncodeRgba(source.width, source.height, source.rgba.data(), tool_png::Deflate::kCompressed);
    if (png.empty()) {
        fprintf(stderr, "fontgen: cannot encode the strip\n");
        return 1;
    }
    bool ok;
    if (embed) {
        ok = WriteIfChanged(argv[4], FontGen::BuildEmbeddedSource(source, png, comment));
    } else {
        ok = WriteIfChanged(argv[4], png) && WriteIfChanged(argv[3], source.xml);
    }
    if (!ok) {
        fprintf(stderr, "fontgen: cannot write the output\n");
        return 1;
    }
    return 0;
}
