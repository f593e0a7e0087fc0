// The opening story's pictures drawn by code: the committed files in res/ are what the recipes
// give (imagegen-story writes them as PNGs), one per page of the story in reading order, each a
// picture rather than a flat field, and no two alike.
#include "tools/imagegen/story_pictures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/engine/data/file_system_test_support.h"
#include "tools/common/png_encode.h"

namespace {

const std::string kRes = std::string(GLOOMKIN_SOURCE_DIR) + "/res";

TEST(StoryPicturesTest, TheCommittedFilesAreWhatTheRecipesGive) {
    const std::vector<ImageGen::StoryPicture> pictures = ImageGen::DrawStoryPictures();
    ASSERT_EQ(4u, pictures.size());
    for (const ImageGen::StoryPicture& picture : pictures) {
        SCOPED_TRACE(picture.path);
        const ImageGen::Image& image = picture.image;
        const std::string bytes =
            tool_png::EncodeRgba(image.width, image.height, image.rgba.data(), tool_png::Deflate::kCompressed);
        EXPECT_TRUE(bytes == fs_test::ReadNative(kRes + "/" + picture.path))
            << "regenerate with the build target res_images (imagegen-story)";
    }
    // The story's pages name these pictures, in this order.
    const std::string pages = fs_test::ReadNative(kRes + "/ui/StoryBegin.xml");
    size_t at = 0;
    for (const ImageGen::StoryPicture& picture : pictures) {
        at = pages.find("picture=\"" + picture.path + "\"", at);
        EXPECT_NE(std::string::npos, at) << picture.path;
        if (at == std::string::npos) break;
    }
}

TEST(StoryPicturesTest, EachPageHasAPictureOfItsOwn) {
    const std::vector<ImageGen::StoryPicture> pictures = ImageGen::DrawStoryPictures();
    std::set<std::vector<uint8_t>> distinct;
    for (const ImageGen::StoryPicture& picture : pictures) {
        SCOPED_TRACE(picture.path);
        const ImageGen::Image& image = picture.image;
        EXPECT_EQ(ImageGen::kStoryPictureWidth, image.width);
        EXPECT_EQ(ImageGen::kStoryPictureHeight, image.height);
        ASSERT_EQ(static_cast<size_t>(image.width * image.height * 4), image.rgba.size());
        // Many colours (shapes, light and fog), and something bright to look at.
        std::set<uint32_t> colours;
        int bright = 0;
        for (size_t i = 0; i < image.rgba.size(); i += 4) {
            colours.insert(image.rgba[i] << 16 | image.rgba[i + 1] << 8 | image.rgba[i + 2]);
            if (image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2] > 450) bright++;
            EXPECT_EQ(255, image.rgba[i + 3]);
            if (image.rgba[i + 3] != 255) break;
        }
        EXPECT_GT(colours.size(), 500u);
        EXPECT_GT(bright, 30);
        distinct.insert(image.rgba);
    }
    EXPECT_EQ(pictures.size(), distinct.size());
}

}  // namespace
