// The image generator: the committed images (res/images and the folders' images elsewhere in
// res/) are exactly what their sources give, its PNGs
// decode through the engine's own PNG loader to the pixels described, and a source it cannot
// read is refused with the line and the reason.
#include "tools/imagegen/pixel_source.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/engine/data/file_system_test_support.h"
#include "tests/engine/graphics/images/image_fixtures.h"
#include "tools/common/jpeg_encode.h"

namespace {

const std::string kSources = std::string(GLOOMKIN_SOURCE_DIR) + "/tools/imagegen/sources";
const std::string kImages = std::string(GLOOMKIN_SOURCE_DIR) + "/res/images";

std::set<std::string> NamesWithExtension(const std::string& directory, const std::string& extension) {
    std::set<std::string> names;
    for (const std::string& name : fs_test::DirectoryNames(directory)) {
        if (name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
            names.insert(name.substr(0, name.size() - extension.size()));
    }
    return names;
}

// Every pixel source below the sources folder's subfolders, as "FOLDER/NAME" without ".pix".
void CollectFolderSources(const std::string& folder, std::vector<std::string>* names) {
    DIR* directory = opendir((kSources + "/" + folder).c_str());
    if (!directory) return;
    std::vector<std::string> entries;
    while (const dirent* entry = readdir(directory)) entries.push_back(entry->d_name);
    closedir(directory);
    for (const std::string& entry : entries) {
        if (entry == "." || entry == "..") continue;
        const std::string path = folder.empty() ? entry : folder + "/" + entry;
        if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".pix") == 0) {
            if (!folder.empty()) names->push_back(path.substr(0, path.size() - 4));
        } else {
            CollectFolderSources(path, names);
        }
    }
}

TEST(ImageGenTest, EveryCommittedImageIsWhatItsSourceGives) {
    const std::set<std::string> sources = NamesWithExtension(kSources, ".pix");
    ASSERT_FALSE(sources.empty());
    // No image without a source, no source without its image.
    EXPECT_EQ(sources, NamesWithExtension(kImages, ".png"));
    for (const std::string& name : sources) {
        SCOPED_TRACE(name);
        ImageGen::Image image;
        std::string error;
        ASSERT_TRUE(ImageGen::ParsePixelSource(fs_test::ReadNative(kSources + "/" + name + ".pix"), &image, &error)) << error;
        EXPECT_TRUE(ImageGen::EncodePng(image) == fs_test::ReadNative(kImages + "/" + name + ".png"))
            << "regenerate with the res_images target";
    }
}

TEST(ImageGenTest, EveryFolderSourceGivesItsCommittedImageInRes) {
    // sources/FOLDER/NAME.pix is res/FOLDER/NAME.png and sources/FOLDER/NAME.jpg.pix is
    // res/FOLDER/NAME.jpg; the UI folder "ui_gfx" is res/ui/gfx.
    std::vector<std::string> names;
    CollectFolderSources("", &names);
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string image_path = name;
        if (image_path.compare(0, 7, "ui_gfx/") == 0) image_path = "ui/gfx/" + image_path.substr(7);
        ImageGen::Image image;
        std::string error;
        ASSERT_TRUE(ImageGen::ParsePixelSource(fs_test::ReadNative(kSources + "/" + name + ".pix"), &image, &error)) << error;
        const bool jpeg = image_path.size() > 4 && image_path.compare(image_path.size() - 4, 4, ".jpg") == 0;
        const std::string bytes = jpeg ? tool_jpeg::EncodeRgba(image.width, image.height, image.rgba.data(), 90)
                                       : ImageGen::EncodePng(image);
        const std::string committed = std::string(GLOOMKIN_SOURCE_DIR) + "/res/" + image_path + (jpeg ? "" : ".png");
        EXPECT_TRUE(bytes == fs_test::ReadNative(committed)) << "regenerate with the res_images target";
    }
}

TEST(ImageGenTest, PngsDecodeToThePixelsDescribed) {
    // 200 x 100 pixels need two stored deflate blocks.
    std::string wide = "color a 01020304\ncolor b fffefd00\nrows\n";
    for (int y = 0; y < 100; y++) wide += std::string(199, 'a') + "b\n";
    struct Case {
        const char* what;
        std::string source;
        int width, height;
        std::vector<uint8_t> first, last;  // RGBA of the first and the last pixel
    } cases[] = {
        {"one pixel", "color x 10203040\nrows\nx\n", 1, 1, {16, 32, 48, 64}, {16, 32, 48, 64}},
        {"comments, CRLF and blank lines", "# c\r\ncolor x 0a0B0c0D # note\r\ncolor y 00000000\r\n\r\nrows\r\nxy\r\n\r\nyx\r\n", 2,
         2, {10, 11, 12, 13}, {10, 11, 12, 13}},
        {"two rows", "color x 000000ff\ncolor y ffffff80\nrows\nxy\nyx\n", 2, 2, {0, 0, 0, 255}, {0, 0, 0, 255}},
        {"two blocks", wide, 200, 100, {1, 2, 3, 4}, {255, 254, 253, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageGen::Image image;
        std::string error;
        const bool parsed = ImageGen::ParsePixelSource(c.source, &image, &error);
        ASSERT_TRUE(parsed) << error;
        const image_test::Decoded decoded = image_test::DecodeMemory("png", ImageGen::EncodePng(image));
        ASSERT_TRUE(decoded.read);
        EXPECT_EQ(c.width, decoded.width);
        EXPECT_EQ(c.height, decoded.height);
        EXPECT_EQ(image.rgba, decoded.pixels);
        EXPECT_EQ(c.first, std::vector<uint8_t>(decoded.pixels.begin(), decoded.pixels.begin() + 4));
        EXPECT_EQ(c.last, std::vector<uint8_t>(decoded.pixels.end() - 4, decoded.pixels.end()));
    }
}

// A JPEG keeps the size and, within the loss of the format, the colours; bad sizes and
// qualities give no bytes.
TEST(ImageGenTest, JpegsDecodeToTheColoursDescribed) {
    ImageGen::Image image;
    std::string error;
    ASSERT_TRUE(ImageGen::ParsePixelSource("color a 3050a0ff\nrows\naaaaaaaaaaaaaaaa\naaaaaaaaaaaaaaaa\n", &image, &error))
        << error;
    const image_test::Decoded decoded =
        image_test::DecodeMemory("jpg", tool_jpeg::EncodeRgba(image.width, image.height, image.rgba.data(), 90));
    ASSERT_TRUE(decoded.read);
    EXPECT_EQ(16, decoded.width);
    EXPECT_EQ(2, decoded.height);
    ASSERT_EQ(image.rgba.size(), decoded.pixels.size());
    for (size_t i = 0; i < decoded.pixels.size(); i += 4) {
        for (size_t c = 0; c < 3; c++) EXPECT_NEAR(image.rgba[i + c], decoded.pixels[i + c], 4) << i;
    }
    EXPECT_TRUE(tool_jpeg::EncodeRgba(0, 2, image.rgba.data(), 90).empty());
    EXPECT_TRUE(tool_jpeg::EncodeRgba(16, 2, image.rgba.data(), 0).empty());
    EXPECT_TRUE(tool_jpeg::EncodeRgba(16, 2, nullptr, 90).empty());
}

TEST(ImageGenTest, SourcesItCannotReadAreRefusedWithLineAndReason) {
    struct Case {
        std::string source;
        std::string error;
    } cases[] = {
        {"", "line 0: no 'rows' line"},
        {"color x ffffffff\nrows\n", "line 2: no rows"},
        {"colour x ffffffff\nrows\nx\n", "line 1: expected 'color KEY RRGGBBAA' or 'rows'"},
        {"color xy ffffffff\nrows\nx\n", "line 1: a key is one printable character other than '#'"},
        {"color # ffffffff\nrows\n#\n", "line 1: a key is one printable character other than '#'"},
        {"color x fffffff\nrows\nx\n", "line 1: a color is eight hex digits"},
        {"color x fffffffg\nrows\nx\n", "line 1: a color is eight hex digits"},
        {"color x ffffffff extra\nrows\nx\n", "line 1: text after the color"},
        {"color x ffffffff\ncolor x 00000000\nrows\nx\n", "line 2: key 'x' has two colors"},
        {"color x ffffffff\nrows\nxy\n", "line 3: key 'y' has no color"},
        {"color x ffffffff\nrows\nxx\nx\n", "line 4: row length differs from the first row"},
        {"color x ffffffff\nrows\n" + std::string(4097, 'x') + "\n", "line 3: row longer than 4096 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.substr(0, 40));
        ImageGen::Image image;
        std::string error;
        EXPECT_FALSE(ImageGen::ParsePixelSource(c.source, &image, &error));
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(0, image.width);
    }
}

}  // namespace
