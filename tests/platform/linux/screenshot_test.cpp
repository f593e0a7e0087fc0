// Tests of the screenshot's PNG output: pixels read back as written, top row first.
#include "platform/linux/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        char directory[] = "/tmp/gloomkin-screenshot-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(directory));
        directory_ = directory;
    }
    void TearDown() override {
        unlink(Path("shot.png").c_str());
        rmdir(directory_.c_str());
    }
    std::string Path(const char* name) { return directory_ + "/" + name; }

    std::string directory_;
};

// A frame whose every pixel encodes its position: r = x, g = y counted from the bottom
// (GL's row order), b = 200.
dr_screenshot_t MakeFrame(int width, int height) {
    dr_screenshot_t shot;
    shot.width = width;
    shot.height = height;
    shot.rgba.resize((size_t)width * height * 4);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint8_t* p = &shot.rgba[((size_t)y * width + x) * 4];
            p[0] = (uint8_t)x;
            p[1] = (uint8_t)y;
            p[2] = 200;
            p[3] = 77;  // alpha is dropped
        }
    }
    return shot;
}

TEST_F(ScreenshotTest, WritesRgbTopRowFirst) {
    const int width = 5, height = 3;
    dr_screenshot_t shot = MakeFrame(width, height);
    ASSERT_TRUE(DRI_WriteScreenshotPng(&shot, Path("shot.png").c_str()));

    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, Path("shot.png").c_str()));
    EXPECT_EQ((png_uint_32)width, image.width);
    EXPECT_EQ((png_uint_32)height, image.height);
    EXPECT_EQ((png_uint_32)PNG_FORMAT_RGB, image.format);
    image.format = PNG_FORMAT_RGB;
    std::string pixels(PNG_IMAGE_SIZE(image), '\0');
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, &pixels[0], 0, nullptr));
    for (int row = 0; row < height; row++) {
        for (int x = 0; x < width; x++) {
            const uint8_t* p = (const uint8_t*)&pixels[((size_t)row * width + x) * 3];
            EXPECT_EQ(x, p[0]);
            EXPECT_EQ(height - 1 - row, p[1]) << "row " << row;
            EXPECT_EQ(200, p[2]);
        }
    }
}

TEST_F(ScreenshotTest, RefusesFramesThatDoNotMatchTheirSizeAndLeavesNoFile) {
    struct Case {
        const char* name;
        int width, height;
        size_t bytes;
    } cases[] = {
        {"no pixels", 4, 4, 0},
        {"one byte short", 4, 4, 63},
        {"zero width", 0, 4, 0},
        {"negative height", 4, -4, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dr_screenshot_t shot;
        shot.width = c.width;
        shot.height = c.height;
        shot.rgba.assign(c.bytes, 9);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(DRI_WriteScreenshotPng(&shot, Path("shot.png").c_str()));
        EXPECT_NE("", ::testing::internal::GetCapturedStderr());
        EXPECT_NE(0, access(Path("shot.png").c_str(), F_OK));
    }
}

// Only the formats the extension names are written; another is refused by name.
TEST_F(ScreenshotTest, OtherExtensionsAreRefusedByName) {
    dr_screenshot_t shot = MakeFrame(2, 2);
    for (const char* name : {"shot.gif", "shot", "shot.png.tmp"}) {
        SCOPED_TRACE(name);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(DRI_WriteScreenshot(&shot, Path(name).c_str()));
        EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find(Path(name)));
        EXPECT_NE(0, access(Path(name).c_str(), F_OK));
    }
}

TEST_F(ScreenshotTest, UnwritablePathFails) {
    dr_screenshot_t shot = MakeFrame(2, 2);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(DRI_WriteScreenshotPng(&shot, Path("missing/shot.png").c_str()));
    EXPECT_NE("", ::testing::internal::GetCapturedStderr());
}

}  // namespace
