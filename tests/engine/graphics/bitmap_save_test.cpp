// Saving bitmaps on the real file system through the save slot: PNG and TGA files load back
// as the pixels saved, a save that fails leaves the previous file as it was, and a bitmap
// without pixels is refused with its log lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_edit.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/engine/graphics/images/image_fixtures.h"
#include "tests/support/recorded_messages.h"

namespace {

class BitmapSaveTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        DRI_FillBitmapEditSlots(&graphics_);
        fs_test::MakeDirectories(user + "/shots");
        // Every alpha and colour byte differs from its neighbours.
        for (int i = 0; i < 3 * 2 * 4; i++) rgba_.push_back((uint8_t)(i * 37 + 5));
        bitmap_.width = bitmap_.pixel_width = 3;
        bitmap_.height = bitmap_.pixel_height = 2;
        bitmap_.pixels = reinterpret_cast<uint32_t*>(rgba_.data());
    }

    dr_graphics_api_t graphics_ = {};
    std::vector<uint8_t> rgba_;
    dr_bitmap_t bitmap_ = {};
};

TEST_F(BitmapSaveTest, SavedFilesLoadBackAsThePixels) {
    for (const char* path : {"user://shots/out.png", "user://shots/out.tga"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(graphics_.DR_Graphics_SaveBitmap(&bitmap_, path, 0));
        const image_test::Decoded decoded = image_test::DecodeFile(path);
        ASSERT_TRUE(decoded.read);
        EXPECT_EQ(3, decoded.width);
        EXPECT_EQ(2, decoded.height);
        EXPECT_EQ(rgba_, decoded.pixels);
    }
    EXPECT_TRUE(test_support::Messages().empty());
    EXPECT_EQ(0, bitmap_.busy);
}

TEST_F(BitmapSaveTest, AFailedSaveLeavesThePreviousFileAsItWas) {
    ASSERT_TRUE(graphics_.DR_Graphics_SaveBitmap(&bitmap_, "user://shots/keep.tga", 0));
    const std::string previous = fs_test::ReadNative(user + "/shots/keep.tga");
    // A bigger image no longer fits on the "disk".
    std::vector<uint8_t> big(64 * 64 * 4, 9);
    dr_bitmap_t large = {};
    large.width = large.pixel_width = large.height = large.pixel_height = 64;
    large.pixels = reinterpret_cast<uint32_t*>(big.data());
    {
        fs_test::FileSizeLimit limit(previous.size() + 100);
        ASSERT_TRUE(limit.Active());
        EXPECT_FALSE(graphics_.DR_Graphics_SaveBitmap(&large, "user://shots/keep.tga", 0));
    }
    EXPECT_EQ(previous, fs_test::ReadNative(user + "/shots/keep.tga"));
    EXPECT_EQ(std::vector<std::string>{"keep.tga"}, fs_test::DirectoryNames(user + "/shots"));
    EXPECT_EQ(0, large.busy);
}

TEST_F(BitmapSaveTest, BitmapsWithoutPixelsAreNotSaved) {
    struct Case {
        const char* what;
        uint16_t flags;
        std::vector<std::string> logs;  // "level text", in order
    } cases[] = {
        {"a bitmap kept only as a texture", DRI_BITMAP_RELOADABLE, {"2 Unable to save bitmap as pixels data is null."}},
        {"a render target",
         DRI_BITMAP_RENDER_TARGET,
         {"1 No pixel data present. Call  dr->graphics->CopyBitmapRenderTargetDataToPixels to fetch the data from gpu.",
          "2 Unable to save bitmap as pixels data is null."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::ClearMessages();
        dr_bitmap_t bitmap = {};
        bitmap.flags = c.flags;
        bitmap.width = bitmap.pixel_width = bitmap.height = bitmap.pixel_height = 4;
        EXPECT_FALSE(graphics_.DR_Graphics_SaveBitmap(&bitmap, "user://shots/none.png", 0));
        EXPECT_EQ(c.logs, test_support::LeveledTexts(test_support::MessageKind::kLog));
        EXPECT_FALSE(fs_test::Exists(user + "/shots/none.png"));
    }
    EXPECT_FALSE(graphics_.DR_Graphics_SaveBitmap(nullptr, "user://shots/none.png", 0));
}

}  // namespace
