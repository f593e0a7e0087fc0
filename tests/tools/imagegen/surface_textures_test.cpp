// The levels' surface textures drawn by code: the committed files in res/ are what the recipes
// give (imagegen-textures writes them: floors as JPEGs at quality 90, walls as PNGs), every
// picture wraps round without a seam, floors are the size their tile types lay them at and
// walls are powers of two.
#include "tools/imagegen/surface_textures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/engine/data/file_system_test_support.h"
#include "tools/common/jpeg_encode.h"
#include "tools/common/png_encode.h"

namespace {

const std::string kRes = std::string(GLOOMKIN_SOURCE_DIR) + "/res";

bool IsJpeg(const std::string& path) { return path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0; }

// The mean difference of the grey of two pixel columns (or rows, with rows true).
double LineDifference(const ImageGen::Image& image, int a, int b, bool rows) {
    double sum = 0.0;
    const int count = rows ? image.width : image.height;
    for (int i = 0; i < count; i++) {
        const int pa = rows ? (a * image.width + i) : (i * image.width + a);
        const int pb = rows ? (b * image.width + i) : (i * image.width + b);
        for (int c = 0; c < 3; c++) sum += std::abs(image.rgba[pa * 4 + c] - image.rgba[pb * 4 + c]);
    }
    return sum / (3.0 * count);
}

TEST(SurfaceTexturesTest, TheCommittedFilesAreWhatTheRecipesGive) {
    const std::vector<ImageGen::SurfaceTexture> textures = ImageGen::DrawSurfaceTextures();
    ASSERT_EQ(textures.size(), 9u);
    for (const ImageGen::SurfaceTexture& texture : textures) {
        SCOPED_TRACE(texture.path);
        const ImageGen::Image& image = texture.image;
        const std::string bytes =
            IsJpeg(texture.path) ? tool_jpeg::EncodeRgba(image.width, image.height, image.rgba.data(), 90)
                                 : tool_png::EncodeRgba(image.width, image.height, image.rgba.data(),
                                                        tool_png::Deflate::kCompressed);
        EXPECT_TRUE(bytes == fs_test::ReadNative(kRes + "/" + texture.path))
            << "regenerate with tools/imagegen/generate_textures.sh";
        EXPECT_LT(bytes.size(), 60000u);
    }
}

TEST(SurfaceTexturesTest, EveryPictureWrapsRoundWithoutASeamAndHasItsSize) {
    for (const ImageGen::SurfaceTexture& texture : ImageGen::DrawSurfaceTextures()) {
        SCOPED_TRACE(texture.path);
        const ImageGen::Image& image = texture.image;
        // Floors: one pixel a unit over the 240 units their tile types give; walls: 128.
        const int side = IsJpeg(texture.path) ? 240 : 128;
        ASSERT_EQ(image.width, side);
        ASSERT_EQ(image.height, side);
        for (bool rows : {false, true}) {
            double inside = 0.0;
            for (int i = 0; i + 1 < side; i++) inside = std::fmax(inside, LineDifference(image, i, i + 1, rows));
            // The last line meets the first no worse than neighbouring lines meet inside.
            EXPECT_LE(LineDifference(image, side - 1, 0, rows), inside) << (rows ? "rows" : "columns");
        }
        for (size_t i = 3; i < image.rgba.size(); i += 4) ASSERT_EQ(image.rgba[i], 255) << "opaque";
    }
}

}  // namespace
