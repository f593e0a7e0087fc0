// The image decoders on fixtures built in the test: the extension picks the decoder; PNGs of
// every colour kind, JPEGs (grey, truncated, with a long comment) and TGAs of both types,
// depths and row orders arrive as 8-bit RGBA rows; bad headers, hostile sizes and short data
// fail with their messages; files read through the file system like memory blocks do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/images/image_loader.h"
#include "engine/graphics/services/bitmap.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/engine/graphics/images/image_fixtures.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

using image_test::Decoded;
using image_test::DecodeMemory;
using image_test::Pixels;
using image_test::PngSpec;

// The popups and log lines of the test so far, as "popup 2: text" / "log 1: text".
std::vector<std::string> Lines() { return test_support::NumberedLines(); }

class ImageLoaderTest : public testing::Test {
protected:
    void SetUp() override { engine_.RecordMessages(); }
    test_support::TestEngine engine_;
};

// Expected pixels: every pixel equal to rgba.
Pixels Repeat(std::vector<uint8_t> rgba, int count) {
    Pixels pixels;
    for (int i = 0; i < count; i++) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    return pixels;
}

std::string SmallPng() { return image_test::MakePng({1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}, {}, {}}); }

std::string FlatJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b, size_t comment_size = 0) {
    Pixels samples;
    for (int i = 0; i < width * height; i++) samples.insert(samples.end(), {r, g, b});
    return image_test::MakeJpeg(width, height, 3, samples, 100, comment_size);
}

TEST_F(ImageLoaderTest, TheExtensionPicksTheDecoder) {
    const std::string png = SmallPng();
    const std::string jpeg = FlatJpeg(8, 8, 10, 20, 30);
    const std::string tga = image_test::MakeTga(2, 24, 1, 1, true, "\x03\x02\x01");
    const std::string unsupported_jpeg = "popup 2: ImageLoader: unsupported file format 'jpeg' - 'MEMORY'.";
    struct Case {
        const char* extension;
        const std::string& bytes;
        bool opens;
        std::vector<std::string> lines;
    } cases[] = {
        {"png", png, true, {}},
        {"PNG", png, true, {}},
        {"Png", png, true, {}},
        {"jpg", jpeg, true, {}},
        {"JPG", jpeg, true, {}},
        {"tga", tga, true, {}},
        {"TgA", tga, true, {}},
        {"jpeg", jpeg, false, {unsupported_jpeg}},
        {"gif", png, false, {"popup 2: ImageLoader: unsupported file format 'gif' - 'MEMORY'."}},
        {nullptr, png, false, {"popup 2: ImageLoader: unsupported file format '(null)' - 'MEMORY'."}},
        {"bms", png, false,
         {"popup 2: ImageLoaderBMS: invalid signature - 'MEMORY'.",
          "popup 2: ImageLoader: failed to initialize 'bms' loader - 'MEMORY'."}},
        {"png", tga, false,
         {"popup 2: ImageLoaderPNG: invalid signature - 'MEMORY'.",
          "popup 2: ImageLoader: failed to initialize 'png' loader - 'MEMORY'."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension ? c.extension : "(null)");
        test_support::ClearMessages();
        const Decoded decoded = DecodeMemory(c.extension, c.bytes);
        EXPECT_EQ(c.opens, decoded.opened);
        EXPECT_EQ(c.opens, decoded.read);
        EXPECT_EQ(c.lines, Lines());
        if (c.opens) {
            EXPECT_EQ(30.0f, decoded.frames_per_second);
        }
    }
}

TEST_F(ImageLoaderTest, PngArrivesAsEightBitRgba) {
    // 255 × (v / 255)^(1 / 2.2): a linear file (gAMA 1.0) shown on a 2.2 screen.
    auto linear = [](int v) { return static_cast<uint8_t>(std::lround(255.0 * std::pow(v / 255.0, 1.0 / 2.2))); };
    const std::vector<png_color> palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    struct Case {
        const char* name;
        PngSpec spec;
        bool rgba;
        bool has_alpha;
        Pixels expected;
        int tolerance;
    } cases[] = {
        {"palette with tRNS", {2, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 0}, palette, {0, 128}}, true, false,
         {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255, 10, 20, 30, 0}, 0},
        {"palette without tRNS", {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {2, 1}, palette, {}}, true, false,
         {70, 80, 90, 255, 40, 50, 60, 255}, 0},
        {"grey", {2, 2, PNG_COLOR_TYPE_GRAY, 8, {0, 100, 200, 255}, {}, {}}, true, false,
         {0, 0, 0, 255, 100, 100, 100, 255, 200, 200, 200, 255, 255, 255, 255, 255}, 0},
        {"grey 16-bit", {2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34, 0xAB, 0xCD}, {}, {}}, true, false,
         {0x12, 0x12, 0x12, 255, 0xAB, 0xAB, 0xAB, 255}, 0},
        {"grey 4-bit", {2, 1, PNG_COLOR_TYPE_GRAY, 4, {0x3F}, {}, {}}, true, false,
         {0x33, 0x33, 0x33, 255, 0xFF, 0xFF, 0xFF, 255}, 0},
        {"grey with alpha", {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {50, 7, 150, 200}, {}, {}}, true, true,
         {50, 50, 50, 7, 150, 150, 150, 200}, 0},
        {"rgb", {2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}, {}, {}}, true, false,
         {1, 2, 3, 255, 4, 5, 6, 255}, 0},
        {"rgb 16-bit", {1, 2, PNG_COLOR_TYPE_RGB, 16, {0x10, 1, 0x20, 2, 0x30, 3, 0xF0, 9, 0xE0, 9, 0xD0, 9}, {}, {}},
         true, false, {0x10, 0x20, 0x30, 255, 0xF0, 0xE0, 0xD0, 255}, 0},
        {"rgba 16-bit", {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x10, 1, 0x20, 2, 0x30, 3, 0x40, 4}, {}, {}}, true, true,
         {0x10, 0x20, 0x30, 0x40}, 0},
        {"rgba in B, G, R, A order", {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}}, false, true,
         {3, 2, 1, 4, 7, 6, 5, 8}, 0},
        {"grey in B, G, R, A order", {1, 1, PNG_COLOR_TYPE_GRAY, 8, {9}, {}, {}}, false, false, {9, 9, 9, 255}, 0},
        {"gAMA of a 2.2 file changes nothing", {3, 1, PNG_COLOR_TYPE_RGB, 8, {0, 64, 128, 192, 250, 255, 1, 2, 3}, {}, {}, 45455},
         true, false, {0, 64, 128, 255, 192, 250, 255, 255, 1, 2, 3, 255}, 0},
        {"gAMA of a linear file is corrected", {3, 1, PNG_COLOR_TYPE_RGB, 8, {0, 64, 128, 192, 250, 255, 1, 2, 3}, {}, {}, 100000},
         true, false,
         {0, linear(64), linear(128), 255, linear(192), linear(250), 255, 255, linear(1), linear(2), linear(3), 255}, 1},
        {"interlaced", {3, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8, Repeat({9, 8, 7, 6}, 9), {}, {}, 0, true}, true, true,
         Repeat({9, 8, 7, 6}, 9), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ClearMessages();
        const std::string file = image_test::MakePng(c.spec);
        ASSERT_FALSE(file.empty());
        const Decoded decoded = DecodeMemory("png", file, c.rgba);
        ASSERT_TRUE(decoded.opened);
        EXPECT_TRUE(decoded.read);
        EXPECT_EQ(c.spec.width, decoded.width);
        EXPECT_EQ(c.spec.height, decoded.height);
        EXPECT_EQ(c.has_alpha, decoded.has_alpha);
        ASSERT_EQ(c.expected.size(), decoded.pixels.size());
        for (size_t i = 0; i < c.expected.size(); i++) {
            EXPECT_NEAR(c.expected[i], decoded.pixels[i], c.tolerance) << "byte " << i;
        }
        EXPECT_TRUE(Lines().empty());
    }
}

TEST_F(ImageLoaderTest, JpegArrivesAsRgbWithOpaqueAlpha) {
    Pixels grey_samples;
    for (int i = 0; i < 64; i++) grey_samples.push_back(90);
    struct Case {
        const char* name;
        std::string file;
        bool rgba;
        std::vector<uint8_t> pixel;  // every pixel, within 2
    } cases[] = {
        {"rgb", FlatJpeg(16, 8, 200, 100, 50), true, {200, 100, 50, 255}},
        {"rgb in B, G, R, A order", FlatJpeg(16, 8, 200, 100, 50), false, {50, 100, 200, 255}},
        {"grey", image_test::MakeJpeg(8, 8, 1, grey_samples, 100), true, {90, 90, 90, 255}},
        {"long comment skipped", FlatJpeg(8, 8, 30, 60, 90, 6000), true, {30, 60, 90, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ClearMessages();
        const Decoded decoded = DecodeMemory("jpg", c.file, c.rgba);
        ASSERT_TRUE(decoded.opened);
        EXPECT_TRUE(decoded.read);
        EXPECT_FALSE(decoded.has_alpha);
        for (size_t i = 0; i < decoded.pixels.size(); i++) {
            ASSERT_NEAR(c.pixel[i % 4], decoded.pixels[i], 2) << "byte " << i;
        }
        EXPECT_TRUE(Lines().empty());
    }
}

TEST_F(ImageLoaderTest, TruncatedJpegDecodesToTheEndOfItsData) {
    // Noise, so that most of the file is pixel data and the cut falls inside it.
    Pixels samples(64 * 64 * 3);
    uint32_t seed = 5;
    for (uint8_t& sample : samples) {
        seed = seed * 1664525u + 1013904223u;
        sample = static_cast<uint8_t>(seed >> 24);
    }
    const std::string whole = image_test::MakeJpeg(64, 64, 3, samples, 90);
    const Decoded complete = DecodeMemory("jpg", whole);
    ASSERT_TRUE(complete.read);
    test_support::ClearMessages();

    const Decoded decoded = DecodeMemory("jpg", whole.substr(0, whole.size() / 2));
    ASSERT_TRUE(decoded.opened);
    EXPECT_TRUE(decoded.read);
    // The warning once, however often the missing data was asked for.
    EXPECT_EQ(std::vector<std::string>{"log 1: ImageLoaderJPEG: Premature end of JPEG file - 'MEMORY'."}, Lines());
    // The first rows came from the data, as in the whole file; every row was written.
    const size_t first_rows = 8 * 64 * 4;
    EXPECT_TRUE(std::equal(complete.pixels.begin(), complete.pixels.begin() + first_rows, decoded.pixels.begin()));
    EXPECT_NE(complete.pixels, decoded.pixels);
    for (size_t i = 3; i < decoded.pixels.size(); i += 4) ASSERT_EQ(255, decoded.pixels[i]) << "byte " << i;
}

// TGA fixtures: a 3×2 image in RGBA, top row first, written as every type, depth and row order.
const Pixels kTgaImage = {1, 2, 3, 4, 1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 17, 18, 19, 20};

// The file's pixels: rows in the stored order, each pixel B, G, R (, A).
std::vector<std::string> TgaFilePixels(int depth, bool top_to_bottom) {
    std::vector<std::string> pixels;
    for (int r = 0; r < 2; r++) {
        const int row = top_to_bottom ? r : 1 - r;
        for (int x = 0; x < 3; x++) {
            const uint8_t* p = &kTgaImage[(row * 3 + x) * 4];
            std::string pixel = {char(p[2]), char(p[1]), char(p[0])};
            if (depth == 32) pixel += char(p[3]);
            pixels.push_back(pixel);
        }
    }
    return pixels;
}

// Run-length packets over the pixels: runs of equal pixels as one repeat packet, the rest as
// literal packets. Packets run across rows.
std::string RunLength(const std::vector<std::string>& pixels) {
    std::string body;
    size_t i = 0;
    while (i < pixels.size()) {
        size_t run = 1;
        while (i + run < pixels.size() && pixels[i + run] == pixels[i] && run < 128) run++;
        if (run > 1) {
            body += char(0x80 | (run - 1));
            body += pixels[i];
            i += run;
            continue;
        }
        size_t literal = 1;
        while (i + literal < pixels.size() && literal < 128 &&
               !(i + literal + 1 < pixels.size() && pixels[i + literal] == pixels[i + literal + 1])) {
            literal++;
        }
        body += char(literal - 1);
        for (size_t k = 0; k < literal; k++) body += pixels[i + k];
        i += literal;
    }
    return body;
}

std::string TgaFile(int type, int depth, bool top_to_bottom, const std::string& id = "") {
    const std::vector<std::string> pixels = TgaFilePixels(depth, top_to_bottom);
    std::string body;
    if (type == 2) {
        for (const std::string& pixel : pixels) body += pixel;
    } else {
        body = RunLength(pixels);
    }
    return image_test::MakeTga(type, depth, 3, 2, top_to_bottom, body, id);
}

TEST_F(ImageLoaderTest, TgaArrivesAsRgbaTopRowFirst) {
    Pixels opaque = kTgaImage;
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    Pixels bgr = kTgaImage;
    for (size_t i = 0; i < bgr.size(); i += 4) std::swap(bgr[i], bgr[i + 2]);
    struct Case {
        const char* name;
        std::string file;
        bool rgba;
        bool has_alpha;
        const Pixels& expected;
    } cases[] = {
        {"type 2, 24 bits, bottom to top", TgaFile(2, 24, false), true, false, opaque},
        {"type 2, 24 bits, top to bottom", TgaFile(2, 24, true), true, false, opaque},
        {"type 2, 32 bits, bottom to top", TgaFile(2, 32, false), true, true, kTgaImage},
        {"type 2, 32 bits, top to bottom", TgaFile(2, 32, true), true, true, kTgaImage},
        {"type 10, 24 bits, bottom to top", TgaFile(10, 24, false), true, false, opaque},
        {"type 10, 24 bits, top to bottom", TgaFile(10, 24, true), true, false, opaque},
        {"type 10, 32 bits, bottom to top", TgaFile(10, 32, false), true, true, kTgaImage},
        {"type 10, 32 bits, top to bottom", TgaFile(10, 32, true), true, true, kTgaImage},
        {"type 2 in B, G, R, A order", TgaFile(2, 32, false), false, true, bgr},
        {"type 10 in B, G, R, A order", TgaFile(10, 32, true), false, true, bgr},
        {"type 2 with an ID field", TgaFile(2, 32, false, "identity"), true, true, kTgaImage},
        {"type 10 with an ID field", TgaFile(10, 24, true, "id"), true, false, opaque},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ClearMessages();
        const Decoded decoded = DecodeMemory("tga", c.file, c.rgba);
        ASSERT_TRUE(decoded.opened);
        EXPECT_TRUE(decoded.read);
        EXPECT_EQ(3, decoded.width);
        EXPECT_EQ(2, decoded.height);
        EXPECT_EQ(c.has_alpha, decoded.has_alpha);
        EXPECT_EQ(c.expected, decoded.pixels);
        EXPECT_TRUE(Lines().empty());
    }
}

TEST_F(ImageLoaderTest, BadTgaFailsWithItsMessage) {
    const std::string whole = TgaFile(2, 24, true);
    const std::string run = TgaFile(10, 32, true);
    const std::string size_message =
        "popup 2: ImageLoaderTGA: failed to read image data, the size of the data does not match the image "
        "dimensions - 'MEMORY'.";
    const std::string init_failed = "popup 2: ImageLoader: failed to initialize 'tga' loader - 'MEMORY'.";
    struct Case {
        const char* name;
        std::string file;
        bool opens;
        std::vector<std::string> lines;
    } cases[] = {
        {"short header", whole.substr(0, 17), false,
         {"popup 2: ImageLoaderTGA: failed to read the header - 'MEMORY'.", init_failed}},
        {"colour-mapped type", image_test::MakeTga(1, 24, 1, 1, true, "abc"), false,
         {"popup 2: ImageLoaderTGA: unsupported image type (1) - 'MEMORY'.", init_failed}},
        {"16-bit depth", image_test::MakeTga(2, 16, 1, 1, true, "ab"), false,
         {"popup 2: ImageLoaderTGA: unsupported pixel depth (16) - 'MEMORY'.", init_failed}},
        {"width above the limit", image_test::MakeTga(2, 32, 20000, 1, true, ""), false,
         {"popup 2: ImageLoaderTGA: image too large (20000x1) - 'MEMORY'.", init_failed}},
        {"height above the limit", image_test::MakeTga(10, 24, 1, 65535, true, ""), false,
         {"popup 2: ImageLoaderTGA: image too large (1x65535) - 'MEMORY'.", init_failed}},
        {"uncompressed row cut short", whole.substr(0, whole.size() - 1), true,
         {"popup 2: ImageLoaderTGA: failed to read image data row - 'MEMORY'."}},
        {"ID field longer than the file", image_test::MakeTga(2, 24, 1, 1, true, "", std::string(1, 'x')).substr(0, 18),
         true, {"popup 2: ImageLoaderTGA: failed to read image data row - 'MEMORY'."}},
        {"run-length data cut short", run.substr(0, run.size() - 2), true, {size_message}},
        // Six pixels, and a repeat packet of seven.
        {"run-length packet overruns the image", image_test::MakeTga(10, 24, 3, 2, true, "\x86\x01\x02\x03"), true,
         {size_message}},
        {"run-length literal overruns the image",
         image_test::MakeTga(10, 24, 3, 2, true, std::string("\x04") + std::string(15, 'x') + "\x01" + std::string(6, 'y')),
         true, {size_message}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ClearMessages();
        const Decoded decoded = DecodeMemory("tga", c.file);
        EXPECT_EQ(c.opens, decoded.opened);
        EXPECT_FALSE(decoded.read);
        EXPECT_EQ(c.lines, Lines());
    }
}

// A small PNG whose text chunk after the header claims 0x73737373 bytes: the loader must not
// take memory by that length.
std::string BigChunkPng() {
    const std::string png = SmallPng();
    const size_t after_header = 8 + 8 + 13 + 4;
    return png.substr(0, after_header) + std::string("\x73\x73\x73\x73tEXtsome text", 16);
}

TEST_F(ImageLoaderTest, HostileHeadersFailBeforeAnyPixel) {
    // A 1×1 JPEG whose frame header claims 20000×20000.
    std::string huge_jpeg = FlatJpeg(1, 1, 1, 2, 3);
    const size_t frame = huge_jpeg.find("\xFF\xC0");
    ASSERT_NE(std::string::npos, frame);
    huge_jpeg.replace(frame + 5, 4, "\x4E\x20\x4E\x20");
    struct Case {
        const char* name;
        const char* extension;
        std::string file;
        std::vector<std::string> lines;
    } cases[] = {
        {"png wider than the limit", "png", image_test::MakePng({20000, 1, PNG_COLOR_TYPE_GRAY, 8, Pixels(20000, 7), {}, {}}),
         {"log 1: ImageLoaderPNG: Image width exceeds user limit in IHDR - 'MEMORY'.",
          "popup 2: ImageLoaderPNG: Invalid IHDR data - 'MEMORY'.",
          "popup 2: ImageLoader: failed to initialize 'png' loader - 'MEMORY'."}},
        {"png with a chunk claiming 1.9 GB", "png", BigChunkPng(),
         {"log 1: ImageLoaderPNG: tEXt: chunk data is too large - 'MEMORY'.",
          "popup 2: ImageLoaderPNG: failed to read source - 'MEMORY'.",
          "popup 2: ImageLoader: failed to initialize 'png' loader - 'MEMORY'."}},
        {"png cut inside the header", "png", SmallPng().substr(0, 20),
         {"popup 2: ImageLoaderPNG: failed to read source - 'MEMORY'.",
          "popup 2: ImageLoader: failed to initialize 'png' loader - 'MEMORY'."}},
        {"jpeg larger than the limit", "jpg", huge_jpeg,
         {"popup 2: ImageLoaderJPEG: image too large (20000x20000) - 'MEMORY'.",
          "popup 2: ImageLoader: failed to initialize 'jpg' loader - 'MEMORY'."}},
        {"not a jpeg", "jpg", SmallPng(),
         {"popup 2: ImageLoaderJPEG: Not a JPEG file: starts with 0x89 0x50 - 'MEMORY'.",
          "popup 2: ImageLoader: failed to initialize 'jpg' loader - 'MEMORY'."}},
        {"empty jpeg", "jpg", "",
         {"log 1: ImageLoaderJPEG: Premature end of JPEG file - 'MEMORY'.",
          "popup 2: ImageLoaderJPEG: Not a JPEG file: starts with 0xff 0xd9 - 'MEMORY'.",
          "popup 2: ImageLoader: failed to initialize 'jpg' loader - 'MEMORY'."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ClearMessages();
        const Decoded decoded = DecodeMemory(c.extension, c.file);
        EXPECT_FALSE(decoded.opened);
        EXPECT_EQ(c.lines, Lines());
    }
}

TEST_F(ImageLoaderTest, PngCutInsideThePixelsFailsOnRead) {
    Pixels samples;
    for (int i = 0; i < 64 * 64 * 3; i++) samples.push_back(static_cast<uint8_t>(i * 7919 >> 3));
    const std::string whole = image_test::MakePng({64, 64, PNG_COLOR_TYPE_RGB, 8, samples, {}, {}});
    const Decoded decoded = DecodeMemory("png", whole.substr(0, whole.size() / 2));
    ASSERT_TRUE(decoded.opened);
    EXPECT_FALSE(decoded.read);
    EXPECT_EQ(std::vector<std::string>{"popup 2: ImageLoaderPNG: failed to read source - 'MEMORY'."}, Lines());
}

// Files through the real file system, in a fresh resource directory.
class ImageFileTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        DRI_SetOpenFileTracking(true);
    }
    void TearDown() override {
        EXPECT_TRUE(fs_test::ListToVector(DRI_GetOpenFilePaths()).empty());
        fs_test::FileSystemTest::TearDown();
    }
};

TEST_F(ImageFileTest, FilesDecodeLikeMemoryBlocks) {
    fs_test::MakeDirectories(res + "/gfx");
    struct Case {
        const char* name;  // below res/gfx
        std::string file;
    } cases[] = {
        {"a.tga", TgaFile(2, 32, false, "identity")},
        {"b.TGA", TgaFile(10, 24, true, "id")},
        {"c.png", image_test::MakePng({2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, kTgaImage, {}, {}})},
        {"d.jpg", FlatJpeg(8, 8, 30, 60, 90, 6000)},
        {"e.Jpg", FlatJpeg(40, 30, 100, 150, 200)},
        // No rows, and an ID field running past the end: skipped like a seek in both.
        {"f.tga", image_test::MakeTga(2, 24, 2, 0, true, "", "xyz").substr(0, 19)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ClearMessages();
        fs_test::WriteNative(res + "/gfx/" + c.name, c.file);
        const char* extension = DRI_ImagePathExtension(c.name);
        const Decoded from_memory = DecodeMemory(extension, c.file);
        const Decoded from_file = image_test::DecodeFile((std::string("res://gfx/") + c.name).c_str());
        ASSERT_TRUE(from_memory.read);
        EXPECT_TRUE(from_file.read);
        EXPECT_EQ(from_memory.width, from_file.width);
        EXPECT_EQ(from_memory.height, from_file.height);
        EXPECT_EQ(from_memory.has_alpha, from_file.has_alpha);
        EXPECT_EQ(30.0f, from_file.frames_per_second);
        EXPECT_EQ(from_memory.pixels, from_file.pixels);
        EXPECT_TRUE(Lines().empty());
    }
}

TEST_F(ImageFileTest, FileFailuresNameTheFile) {
    fs_test::MakeDirectories(res + "/gfx");
    fs_test::WriteNative(res + "/gfx/bad.png", "not a png at all");
    fs_test::WriteNative(res + "/gfx/noextension", TgaFile(2, 24, true));
    struct Case {
        const char* path;
        std::vector<std::string> lines;
    } cases[] = {
        {"res://gfx/missing.png", {"popup 2: ImageLoader: failed to open file 'res://gfx/missing.png'."}},
        {"res://gfx/bad.png",
         {"popup 2: ImageLoaderPNG: invalid signature - 'res://gfx/bad.png'.",
          "popup 2: ImageLoader: failed to initialize 'png' loader - 'res://gfx/bad.png'."}},
        {"res://gfx/noextension",
         {"popup 2: ImageLoader: unsupported file format '(null)' - 'res://gfx/noextension'."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        test_support::ClearMessages();
        EXPECT_FALSE(image_test::DecodeFile(c.path).opened);
        std::vector<std::string> popups;
        for (const std::string& line : Lines()) {
            if (line.rfind("popup", 0) == 0) popups.push_back(line);
        }
        EXPECT_EQ(c.lines, popups);
    }
}

TEST_F(ImageFileTest, OpeningAnotherFileReleasesTheFirst) {
    fs_test::WriteNative(res + "/one.tga", TgaFile(2, 24, true));
    fs_test::WriteNative(res + "/two.png", SmallPng());
    ImageLoaderRecord record;
    dr_bitmap_t bitmap{};
    bitmap.flags = 0x8001;
    ASSERT_TRUE(ImageLoader::OpenFile(&record, "res://one.tga", &bitmap));
    ASSERT_TRUE(ImageLoader::OpenFile(&record, "res://two.png", &bitmap));
    EXPECT_EQ(std::vector<std::string>{"res://two.png"}, fs_test::ListToVector(DRI_GetOpenFilePaths()));
    EXPECT_EQ(1, bitmap.pixel_width);
    EXPECT_EQ(0x8000, bitmap.flags);  // alpha bit cleared, the others kept
    EXPECT_FALSE(ImageLoader::OpenFile(&record, "res://three.png", &bitmap));
    EXPECT_TRUE(fs_test::ListToVector(DRI_GetOpenFilePaths()).empty());
    EXPECT_EQ(nullptr, record.image_loader);
}

// The fuzz targets' seeds: small good and damaged files of each decoder. Written below the
// directory named by IMAGE_SEED_DIR when it is set (IMAGE_SEED_DIR=fuzz gives
// fuzz/png_loader_seeds, fuzz/jpeg_loader_seeds and fuzz/tga_loader_seeds).
TEST_F(ImageLoaderTest, FuzzSeedsDecodeAsIntended) {
    const std::vector<png_color> palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    Pixels gradient;
    for (int i = 0; i < 16 * 16; i++) gradient.insert(gradient.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
    Pixels grey(16 * 16, 90);
    const std::string rgb_jpeg = image_test::MakeJpeg(16, 16, 3, gradient, 75);
    const std::string png_rgba = image_test::MakePng({2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, kTgaImage, {}, {}});
    struct Seed {
        const char* folder;
        const char* file_name;
        std::string bytes;
        bool decodes;
    } seeds[] = {
        {"png_loader_seeds", "palette_trns.png", image_test::MakePng({3, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 2, 1, 0}, palette, {0, 128}}), true},
        {"png_loader_seeds", "grey16.png", image_test::MakePng({2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34, 0xAB, 0xCD}, {}, {}}), true},
        {"png_loader_seeds", "grey_alpha.png", image_test::MakePng({2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {50, 7, 150, 200}, {}, {}}), true},
        {"png_loader_seeds", "linear_gamma.png", image_test::MakePng({2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}, {}, {}, 100000}), true},
        {"png_loader_seeds", "interlaced.png", image_test::MakePng({5, 5, PNG_COLOR_TYPE_RGB_ALPHA, 8, Repeat({9, 8, 7, 6}, 25), {}, {}, 0, true}), true},
        {"png_loader_seeds", "rgba.png", png_rgba, true},
        {"png_loader_seeds", "cut.png", png_rgba.substr(0, png_rgba.size() - 20), false},
        {"jpeg_loader_seeds", "rgb.jpg", rgb_jpeg, true},
        {"jpeg_loader_seeds", "grey.jpg", image_test::MakeJpeg(16, 16, 1, grey, 75), true},
        {"jpeg_loader_seeds", "progressive.jpg", image_test::MakeJpeg(16, 16, 3, gradient, 75, 0, true), true},
        {"jpeg_loader_seeds", "comment.jpg", image_test::MakeJpeg(8, 8, 1, Pixels(64, 40), 50, 300), true},
        {"jpeg_loader_seeds", "truncated.jpg", rgb_jpeg.substr(0, rgb_jpeg.size() - 40), true},
        {"tga_loader_seeds", "type2_24_bottom_up.tga", TgaFile(2, 24, false), true},
        {"tga_loader_seeds", "type2_32_top_down_id.tga", TgaFile(2, 32, true, "id"), true},
        {"tga_loader_seeds", "type10_24_top_down.tga", TgaFile(10, 24, true), true},
        {"tga_loader_seeds", "type10_32_bottom_up.tga", TgaFile(10, 32, false), true},
        {"tga_loader_seeds", "type10_overrun.tga", image_test::MakeTga(10, 24, 3, 2, true, "\x86\x01\x02\x03"), false},
    };
    const char* directory = getenv("IMAGE_SEED_DIR");
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.file_name);
        EXPECT_EQ(seed.decodes, DecodeMemory(DRI_ImagePathExtension(seed.file_name), seed.bytes).read);
        if (directory) {
            const std::string folder = std::string(directory) + "/" + seed.folder;
            fs_test::MakeDirectories(folder);
            fs_test::WriteNative(folder + "/" + seed.file_name, seed.bytes);
        }
    }
}

}  // namespace
