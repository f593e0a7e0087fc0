// The resampler: exact texels of bilinear enlargements and box-filtered reductions (the
// generated checker among the sources), alpha at the image's edges and in transparent boxes,
// and the refusals.
#include "engine/graphics/services/bitmap_resize.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_bleed.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/engine/graphics/images/image_fixtures.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// A record owning a copy of the RGBA bytes (rows top first).
struct Record {
    Record(int width, int height, const Bytes& rgba, bool alpha) {
        bitmap.width = bitmap.pixel_width = width;
        bitmap.height = bitmap.pixel_height = height;
        bitmap.pixels = static_cast<uint32_t*>(malloc(rgba.size()));
        memcpy(bitmap.pixels, rgba.data(), rgba.size());
        bitmap.flags = alpha ? DRI_BITMAP_ALPHA : 0;
    }
    Record() {}
    ~Record() { free(bitmap.pixels); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    Bytes Rgba() const {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(bitmap.pixels);
        return Bytes(p, p + (size_t)bitmap.pixel_width * bitmap.pixel_height * 4);
    }
    dr_bitmap_t bitmap{};
};

Bytes Grey(std::initializer_list<std::pair<int, int>> levels_and_alphas) {
    Bytes bytes;
    for (const auto& level : levels_and_alphas)
        bytes.insert(bytes.end(), {(uint8_t)level.first, (uint8_t)level.first, (uint8_t)level.first, (uint8_t)level.second});
    return bytes;
}

// The committed 4 x 4 checker (white at the top-left), decoded by the engine's PNG loader.
Bytes Checker() {
    const image_test::Decoded decoded =
        image_test::DecodeMemory("png", fs_test::ReadNative(std::string(GLOOMKIN_SOURCE_DIR) + "/res/images/checker.png"));
    EXPECT_TRUE(decoded.read);
    EXPECT_EQ(4, decoded.width);
    EXPECT_EQ(4, decoded.height);
    return decoded.pixels;
}

TEST(BitmapResizeTest, TexelsOfEnlargementsAndReductions) {
    const Bytes a_b = {0, 100, 200, 255, 200, 100, 0, 255};
    const Bytes thin = Grey({{0, 255}, {255, 255}, {0, 255}, {0, 255}});
    const Bytes dark_light_dark = Grey({{0, 255}, {255, 255}, {0, 255}});
    struct Case {
        const char* what;
        Bytes source;
        int source_width, source_height;
        bool alpha;
        int width, height;
        Bytes expected;
    } cases[] = {
        {"2 to 4 bilinear: taps at x / 4 of the target", a_b, 2, 1, false, 4, 1,
         {0, 100, 200, 255, 100, 100, 100, 255, 200, 100, 0, 255, 200, 100, 0, 255}},
        {"with alpha the tap past the right edge is transparent", a_b, 2, 1, true, 4, 1,
         {0, 100, 200, 255, 100, 100, 100, 255, 200, 100, 0, 255, 200, 100, 0, 127}},
        {"same size copies", a_b, 2, 1, true, 2, 1, a_b},
        {"ratio 1.5 samples bilinearly and misses nothing here", dark_light_dark, 3, 1, false, 2, 1,
         Grey({{0, 255}, {127, 255}})},
        {"ratio 2 averages boxes: the thin line survives", thin, 4, 1, false, 2, 1, Grey({{85, 255}, {0, 255}})},
        {"checker to 2 x 2 without alpha: 5, 4, 4 and 5 white samples of 9", Checker(), 4, 4, false, 2, 2,
         Grey({{141, 255}, {113, 255}, {113, 255}, {141, 255}})},
        {"checker with alpha: samples past the edge are transparent and add no colour", Checker(), 4, 4, true, 2, 2,
         Grey({{141, 255}, {127, 170}, {127, 170}, {127, 113}})},
        {"a box of transparent texels is transparent black", Grey({{90, 0}, {90, 0}, {90, 0}, {90, 0}}), 4, 1, true, 2,
         1, Grey({{0, 0}, {0, 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record source(c.source_width, c.source_height, c.source, c.alpha);
        Record target;
        ASSERT_TRUE(DR_Bitmaps_Resize(&target.bitmap, &source.bitmap, c.width, c.height));
        EXPECT_EQ(c.expected, target.Rgba());
        EXPECT_EQ(c.width, target.bitmap.width);
        EXPECT_EQ(c.height, target.bitmap.height);
        EXPECT_EQ(c.width, target.bitmap.pixel_width);
        EXPECT_EQ(c.height, target.bitmap.pixel_height);
        EXPECT_EQ(c.alpha, (target.bitmap.flags & DRI_BITMAP_ALPHA) != 0);
    }
}

TEST(BitmapResizeTest, ABitmapResizedIntoItselfReadsItsOwnPixels) {
    Record record(4, 1, Grey({{0, 255}, {255, 255}, {0, 255}, {0, 255}}), false);
    ASSERT_TRUE(DR_Bitmaps_Resize(&record.bitmap, &record.bitmap, 2, 1));
    EXPECT_EQ(Grey({{85, 255}, {0, 255}}), record.Rgba());
}

TEST(BitmapResizeTest, RefusalsLeaveTheTargetAsItWas) {
    test_support::TestEngine engine;
    engine.RecordMessages();
    Record source(2, 1, {1, 2, 3, 4, 5, 6, 7, 8}, false);
    Record empty;
    dr_bitmap_t named_empty{};
    char name[] = "empty.png";
    named_empty.name = name;
    struct Case {
        dr_bitmap_t* target;
        dr_bitmap_t* source;
        int width, height;
        const char* popup;  // null: none
    } cases[] = {
        {nullptr, &source.bitmap, 2, 2, "DR_Bitmaps_Resize - target is null."},
        {&empty.bitmap, nullptr, 2, 2, "DR_Bitmaps_Resize - source is null."},
        {&empty.bitmap, &named_empty, 2, 2, "DR_Bitmaps_Resize - source ('empty.png') has no pixel data."},
        {&empty.bitmap, &empty.bitmap, 2, 2, "DR_Bitmaps_Resize - source ('(null)') has no pixel data."},
        {&empty.bitmap, &source.bitmap, 0, 10, nullptr},
        {&empty.bitmap, &source.bitmap, 10, -1, nullptr},
        {&empty.bitmap, &source.bitmap, 65535, 1, nullptr},
        {&empty.bitmap, &source.bitmap, 1, 65535, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup ? c.popup : "silent");
        test_support::ClearMessages();
        EXPECT_FALSE(DR_Bitmaps_Resize(c.target, c.source, c.width, c.height));
        const std::vector<std::string> popups = test_support::Texts(test_support::MessageKind::kPopup, 1);
        EXPECT_EQ(c.popup ? std::vector<std::string>{c.popup} : std::vector<std::string>{}, popups);
        EXPECT_EQ(nullptr, empty.bitmap.pixels);
        EXPECT_EQ(0, empty.bitmap.width);
    }
}

TEST(BitmapResizeTest, BleedingColoursTransparentTexelsFromTheFirstOpaqueNeighbour) {
    struct Case {
        const char* what;
        int width, height;
        bool alpha;
        Bytes rgba, expected;
        int changed;
    } cases[] = {
        {"left wins over right", 3, 1, true, {255, 0, 0, 255, 9, 9, 9, 0, 0, 0, 255, 255},
         {255, 0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 255}, 1},
        {"below before right and above", 2, 3, true,
         {0, 0, 0, 0, 1, 1, 1, 255, 0, 0, 0, 0, 2, 2, 2, 255, 3, 3, 3, 255, 0, 0, 0, 0},
         {1, 1, 1, 0, 1, 1, 1, 255, 3, 3, 3, 0, 2, 2, 2, 255, 3, 3, 3, 255, 3, 3, 3, 0}, 3},
        {"bled texels spread no further", 3, 1, true, {7, 7, 7, 255, 0, 0, 0, 0, 0, 0, 0, 0},
         {7, 7, 7, 255, 7, 7, 7, 0, 0, 0, 0, 0}, 1},
        {"nothing without the alpha flag", 3, 1, false, {255, 0, 0, 255, 9, 9, 9, 0, 0, 0, 255, 255},
         {255, 0, 0, 255, 9, 9, 9, 0, 0, 0, 255, 255}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record record(c.width, c.height, c.rgba, c.alpha);
        EXPECT_EQ(c.changed, DRI_BleedAlpha(&record.bitmap));
        EXPECT_EQ(c.expected, record.Rgba());
    }
}

}  // namespace
