// Saving bitmaps on the real file system: TGA, PNG and JPEG files read back as the pixels
// saved (the TGA byte for byte as the format lays it out); an unsupported extension, an image
// the format cannot hold or a write the disk refuses leaves an existing file as it was and
// no temporary beside it.
#include "engine/graphics/images/image_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/images/image_loader.h"
#include "engine/graphics/services/bitmap.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/engine/graphics/images/image_fixtures.h"
#include "tests/support/recorded_messages.h"

namespace {

using image_test::Pixels;

// A bitmap over the pixels (RGBA, rows top to bottom); the pixels must outlive it.
dr_bitmap_t BitmapOver(Pixels* pixels, int width, int height) {
    dr_bitmap_t bitmap{};
    bitmap.width = bitmap.pixel_width = width;
    bitmap.height = bitmap.pixel_height = height;
    bitmap.pixels = reinterpret_cast<uint32_t*>(pixels->data());
    return bitmap;
}

// Deterministic pixels with every alpha value in use.
Pixels Varied(int width, int height) {
    Pixels pixels(static_cast<size_t>(width) * height * 4);
    uint32_t seed = 17;
    for (uint8_t& byte : pixels) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    return pixels;
}

std::vector<std::string> Popups() {
    std::vector<std::string> popups;
    for (const test_support::RecordedMessage& message : test_support::Messages()) {
        if (message.kind == test_support::MessageKind::kPopup) popups.push_back(message.text);
    }
    return popups;
}

class ImageWriterTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        DRI_SetOpenFileTracking(true);
        shots = user + "/shots";
        fs_test::MakeDirectories(shots);
    }
    void TearDown() override {
        EXPECT_TRUE(fs_test::ListToVector(DRI_GetOpenFilePaths()).empty());
        fs_test::FileSystemTest::TearDown();
    }

    std::string shots;  // user://shots
};

TEST_F(ImageWriterTest, SavedImagesReadBackAsTheirPixels) {
    Pixels varied = Varied(5, 3);
    Pixels flat;
    for (int i = 0; i < 16 * 16; i++) flat.insert(flat.end(), {200, 100, 50, 77});
    struct Case {
        const char* path;
        Pixels* pixels;
        int width;
        int height;
        int quality;
        bool keeps_alpha;
        int tolerance;
    } cases[] = {
        {"user://shots/out.tga", &varied, 5, 3, 0, true, 0},
        {"user://shots/OUT.TGA", &varied, 5, 3, 0, true, 0},
        {"user://shots/out.png", &varied, 5, 3, 0, true, 0},
        {"user://shots/Out.Png", &varied, 5, 3, 0, true, 0},
        {"user://shots/out.jpg", &flat, 16, 16, 95, false, 3},
        {"user://shots/out.JPG", &flat, 16, 16, 10, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        test_support::ClearMessages();
        dr_bitmap_t bitmap = BitmapOver(c.pixels, c.width, c.height);
        ASSERT_TRUE(ImageWriter::Save(c.path, &bitmap, c.quality));
        const image_test::Decoded decoded = image_test::DecodeFile(c.path);
        ASSERT_TRUE(decoded.read);
        EXPECT_EQ(c.width, decoded.width);
        EXPECT_EQ(c.height, decoded.height);
        EXPECT_EQ(c.keeps_alpha, decoded.has_alpha);
        for (size_t i = 0; i < c.pixels->size(); i++) {
            const int expected = (i % 4 == 3 && !c.keeps_alpha) ? 255 : (*c.pixels)[i];
            ASSERT_NEAR(expected, decoded.pixels[i], c.tolerance) << "byte " << i;
        }
        EXPECT_TRUE(test_support::Messages().empty());
        // Only the saved file is left: no temporary beside it.
        EXPECT_EQ(std::vector<std::string>{std::string(c.path).substr(13)}, fs_test::DirectoryNames(shots));
        remove((shots + "/" + std::string(c.path).substr(13)).c_str());
    }
}

TEST_F(ImageWriterTest, TgaIsWrittenAsThirtyTwoBitRowsTopFirst) {
    Pixels pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    dr_bitmap_t bitmap = BitmapOver(&pixels, 2, 2);
    ASSERT_TRUE(ImageWriter::Save("user://shots/four.tga", &bitmap, 0));
    std::string expected(18, '\0');
    expected[2] = 2;
    expected[12] = 2;
    expected[14] = 2;
    expected[16] = 32;
    expected[17] = 0x28;
    expected += std::string("\x03\x02\x01\x04\x07\x06\x05\x08\x0b\x0a\x09\x0c\x0f\x0e\x0d\x10", 16);
    EXPECT_EQ(expected, fs_test::ReadNative(shots + "/four.tga"));
}

TEST_F(ImageWriterTest, FailedSaveLeavesTheExistingFile) {
    Pixels small = Varied(4, 4);
    Pixels wide = Varied(70000, 1);
    Pixels noise = Varied(64, 64);
    struct Case {
        const char* name;  // in user://shots/
        Pixels* pixels;    // null: a bitmap without pixels
        int width;
        int height;
        rlim_t file_size_limit;  // 0: none
        std::vector<std::string> popups;
    } cases[] = {
        {"keep.jpeg", &small, 4, 4, 0, {"ImageWriter: unsupported file format 'jpeg' - 'user://shots/keep.jpeg'."}},
        {"keep", &small, 4, 4, 0, {"ImageWriter: unsupported file format '(null)' - 'user://shots/keep'."}},
        {"keep.bms", &small, 4, 4, 0, {"ImageWriterBMS: failed to write to destination - 'user://shots/keep.bms'."}},
        {"keep.png", nullptr, 4, 4, 0, {"ImageWriter: no pixel data to save - 'user://shots/keep.png'."}},
        {"keep.tga", &wide, 70000, 1, 0, {"ImageWriterTGA: image too large (70000x1) - 'user://shots/keep.tga'."}},
        {"keep.jpg", &wide, 70000, 1, 0,
         {"ImageWriterJPEG: Maximum supported image dimension is 65500 pixels - 'user://shots/keep.jpg'."}},
        {"keep.png", &noise, 64, 64, 4096, {"ImageWriter: failed to open file 'user://shots/keep.png'."}},
    };
    const std::string old_content = "the picture saved before";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool existing : {true, false}) {
            test_support::ClearMessages();
            const std::string native = shots + "/" + c.name;
            if (existing) fs_test::WriteNative(native, old_content);
            dr_bitmap_t bitmap = c.pixels ? BitmapOver(c.pixels, c.width, c.height) : dr_bitmap_t{};
            bitmap.pixel_width = c.width;
            bitmap.pixel_height = c.height;
            bool saved;
            {
                fs_test::FileSizeLimit limit(c.file_size_limit ? c.file_size_limit : RLIM_INFINITY);
                saved = ImageWriter::Save((std::string("user://shots/") + c.name).c_str(), &bitmap, 90);
            }
            EXPECT_FALSE(saved);
            EXPECT_EQ(c.popups, Popups());
            EXPECT_EQ(existing ? old_content : "<missing>", fs_test::ReadNative(native));
            EXPECT_EQ(existing ? std::vector<std::string>{c.name} : std::vector<std::string>{},
                      fs_test::DirectoryNames(shots));
            remove(native.c_str());
        }
    }
}

}  // namespace
