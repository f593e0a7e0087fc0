// The key and button pictures: a key cap is as big as its label needs and carries the label, and
// the committed pictures in res/controller-art are exactly what the generator draws.
#include "tools/imagegen/key_caps.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/engine/data/file_system_test_support.h"

namespace {

// The label's ink is the outline's colour, so count it inside the face only.
int DarkFacePixels(const ImageGen::Image& image) {
    int dark = 0;
    for (int y = 2; y < image.height - 5; y++) {
        for (int x = 2; x < image.width - 2; x++) {
            const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
            if (p[3] == 255 && p[0] < 0x80) dark++;
        }
    }
    return dark;
}

TEST(KeyCapsTest, AKeyCapFitsItsLabelAndCarriesIt) {
    struct Case {
        std::string label;
        int width;
    } cases[] = {
        {"Q", 24},
        {std::string(1, ImageGen::kArrowUp), 24},
        {"ESC", 27},  // 17 pixels of text and 10 of margin
        {"PRTSC", 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ImageGen::Image image = ImageGen::DrawKeyCap(c.label);
        EXPECT_EQ(c.width, image.width);
        EXPECT_EQ(ImageGen::kKeyHeight, image.height);
        ASSERT_EQ(static_cast<size_t>(image.width) * image.height * 4, image.rgba.size());
        EXPECT_EQ(0, image.rgba[3]) << "the corners are rounded off";
        EXPECT_GT(DarkFacePixels(image), 8);
    }
    // A blank label leaves the face clean.
    EXPECT_EQ(0, DarkFacePixels(ImageGen::DrawKeyCap(" ")));
}

TEST(KeyCapsTest, EveryCommittedPictureIsWhatTheGeneratorDraws) {
    std::set<std::string> names;
    for (const ImageGen::ButtonPicture& picture : ImageGen::DrawButtonPictures()) {
        SCOPED_TRACE(picture.name);
        EXPECT_TRUE(names.insert(picture.name).second) << "drawn twice";
        EXPECT_EQ(ImageGen::kKeyHeight, picture.image.height);
        const std::string committed = std::string(GLOOMKIN_SOURCE_DIR) + "/res/controller-art/" + picture.name;
        EXPECT_TRUE(ImageGen::EncodePng(picture.image) == fs_test::ReadNative(committed)) << "regenerate with the res_images target";
    }
    // Both pad families and every letter and digit key.
    EXPECT_EQ(80u, names.size());
    EXPECT_EQ(1u, names.count("wasdmouse/button-z.png"));
    EXPECT_EQ(1u, names.count("gamepad/touchpad.png"));
}

}  // namespace
