// Bitmap-sequence files: a three-frame sequence written and read back (file layout, frames,
// repeated frames sharing a rectangle, atlas pixels); header and run-length atlas built byte by
// byte; bad files (short, wrong signature or tags, no frames, sizes and rectangles that do not
// fit) fail with their messages and never allocate what the file cannot hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/images/image_loader.h"
#include "engine/graphics/images/image_writer.h"
#include "engine/graphics/services/bitmap.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/engine/graphics/images/bms_fixtures.h"
#include "tests/engine/graphics/images/image_fixtures.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

using image_test::Pixels;

std::vector<std::string> Lines() { return test_support::NumberedLines(); }

using bms_test::FrameSpec;
using bms_test::Header;
using bms_test::PngBlock;
using bms_test::RunLength;

// A bitmap read from memory, its frames and atlas freed at the end.
struct Read {
    explicit Read(const std::string& bytes) {
        opened = ImageLoader::OpenMemory(&record, "bms", bytes.data(), bytes.size(), &bitmap);
        read = opened && record.image_loader->ReadRows(nullptr, true);
    }
    ~Read() {
        for (int i = 0; bitmap.frames && i < bitmap.frame_count; i++) free(bitmap.frames[i].name);
        free(bitmap.frames);
        if (bitmap.atlas) {
            free(bitmap.atlas->pixels);
            free(bitmap.atlas->name);
            free(bitmap.atlas);
        }
    }
    Pixels AtlasPixels() const {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(bitmap.atlas->pixels);
        return Pixels(p, p + static_cast<size_t>(bitmap.atlas->pixel_width) * bitmap.atlas->pixel_height * 4);
    }
    ImageLoaderRecord record;
    dr_bitmap_t bitmap{};
    bool opened = false;
    bool read = false;
};

const FrameSpec kWhole{2, 2, 0, 12.5f, {0, 0, 1, 1}};

class BmsFileTest : public testing::Test {
protected:
    void SetUp() override { engine_.RecordMessages(); }
    test_support::TestEngine engine_;
};

TEST_F(BmsFileTest, HeaderAndRunLengthAtlasReadFromBytes) {
    // The pixel format tag is skipped whatever it holds.
    std::string header = Header(2, {kWhole, {1, 2, 7, 30, {0.5f, 0, 1, 1}}});
    header.replace(17, 4, "xyzw");
    Read sequence(header + RunLength(2, 2, {{0, 9, 9, 9, 9}, {3, 1, 2, 3, 4}, {1, 5, 6, 7, 8}}));
    ASSERT_TRUE(sequence.read);
    EXPECT_EQ(std::vector<std::string>{}, Lines());
    ASSERT_EQ(2, sequence.bitmap.frame_count);
    const dr_bitmap_t& second = sequence.bitmap.frames[1];
    EXPECT_EQ(1, second.width);
    EXPECT_EQ(2, second.pixel_height);
    EXPECT_EQ(7, second.current_frame);
    EXPECT_EQ(30.0f, second.frames_per_second);
    EXPECT_EQ(0.5f, second.source[0]);
    EXPECT_EQ(12.5f, sequence.bitmap.frames[0].frames_per_second);
    EXPECT_EQ(1, second.levels);
    EXPECT_EQ(7, second.format);
    ASSERT_NE(nullptr, sequence.bitmap.atlas);
    EXPECT_STREQ("atlas:MEMORY", sequence.bitmap.atlas->name);
    EXPECT_EQ(3, sequence.bitmap.atlas->pack_mode);
    EXPECT_EQ((Pixels{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8}), sequence.AtlasPixels());
}

TEST_F(BmsFileTest, BadFilesFailWithTheirMessages) {
    const std::string png = image_test::MakePng({2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, Pixels(16, 7), {}, {}});
    const std::string good = Header(1, {kWhole}) + PngBlock(png);
    const std::string init = "popup 2: ImageLoader: failed to initialize 'bms' loader - 'MEMORY'.";
    const std::string short_read = "popup 2: ImageLoaderBMS: failed to read source - 'MEMORY'.";
    std::string version = good;
    version[11] = '2';
    std::string no_nul = good;
    no_nul[12] = ' ';
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;  // empty: reads
    } cases[] = {
        {"good", good, {}},
        {"another version", version, {"popup 2: ImageLoaderBMS: invalid signature - 'MEMORY'.", init}},
        {"signature without NUL", no_nul, {"popup 2: ImageLoaderBMS: invalid signature - 'MEMORY'.", init}},
        {"cut inside the signature", good.substr(0, 5), {"popup 2: ImageLoaderBMS: invalid signature - 'MEMORY'.", init}},
        {"cut inside the header", good.substr(0, 20), {short_read}},
        {"cut inside the frame records", good.substr(0, 50), {short_read}},
        {"cut inside the PNG", good.substr(0, good.size() - 10), {short_read}},
        {"zero frames", Header(0, {}) + PngBlock(png), {"popup 2: ImageLoaderBMS: no frames - 'MEMORY'."}},
        {"negative frame count", Header(-3, {}), {"popup 2: ImageLoaderBMS: invalid frame count - 'MEMORY'."}},
        {"more frames than bytes", Header(60000, {kWhole}) + PngBlock(png), {short_read}},
        {"unknown chunk", Header(1, {kWhole}, "FRAMES") + PngBlock(png),
         {"log 1: ImageLoaderBMS: unknown chunk 'FRAMES' - 'MEMORY'."}},
        {"unknown atlas format", Header(1, {kWhole}) + "GIF" + std::string(1, '\0'),
         {"popup 2: ImageLoaderBMS: unknown atlas format 'GIF' - 'MEMORY'."}},
        {"negative frame size", Header(1, {{-2, 2, 0, 30, {0, 0, 1, 1}}}) + PngBlock(png),
         {"popup 2: ImageLoaderBMS: invalid frame size - 'MEMORY'."}},
        {"rectangle outside the atlas", Header(1, {{2, 2, 0, 30, {0.5f, 0, 1.5f, 1}}}) + PngBlock(png),
         {"popup 2: ImageLoaderBMS: frame rectangle outside the atlas - 'MEMORY'."}},
        {"rectangle turned over", Header(1, {{2, 2, 0, 30, {0, 1, 1, 0}}}) + PngBlock(png), {}},
        {"rectangle not a number", Header(1, {{2, 2, 0, 30, {0, 0, NAN, 1}}}) + PngBlock(png),
         {"popup 2: ImageLoaderBMS: frame rectangle outside the atlas - 'MEMORY'."}},
        {"PNG size beyond the file", Header(1, {kWhole}) + "PNG" + std::string(1, '\0') + "\xff\xff\xff\x7f",
         {short_read}},
        {"run of 4 fills 2x2", Header(1, {kWhole}) + RunLength(2, 2, {{4, 1, 2, 3, 4}}), {}},
        {"run of 5 overruns 2x2", Header(1, {kWhole}) + RunLength(2, 2, {{5, 1, 2, 3, 4}, {0, 0, 0, 0, 0}}),
         {"silent"}},
        {"runs cut short", Header(1, {kWhole}) + RunLength(2, 2, {{3, 1, 2, 3, 4}, {1, 1}}), {short_read}},
        {"run-length size too large", Header(1, {kWhole}) + RunLength(100000, 100000, {{255, 1, 2, 3, 4}}),
         {"popup 2: ImageLoaderBMS: invalid atlas size - 'MEMORY'."}},
        {"run-length size beyond the bytes", Header(1, {kWhole}) + RunLength(1000, 1000, {{255, 1, 2, 3, 4}}),
         {short_read}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ClearMessages();
        Read sequence(c.bytes);
        EXPECT_EQ(c.lines.empty(), sequence.read);
        if (c.lines == std::vector<std::string>{"silent"}) {
            EXPECT_EQ(std::vector<std::string>{}, Lines());
            EXPECT_EQ(nullptr, sequence.bitmap.atlas->pixels);
        } else {
            EXPECT_EQ(c.lines, Lines());
        }
    }
}

class BmsWriteTest : public fs_test::FileSystemTest {};

TEST_F(BmsWriteTest, AThreeFrameSequenceReadsBackAsWritten) {
    // Atlas 4x2: two 2x2 images; frame 2 repeats frame 0 through its same-as frame.
    Pixels atlas_pixels;
    for (int i = 0; i < 8; i++) atlas_pixels.insert(atlas_pixels.end(), {uint8_t(10 * i), uint8_t(200 - i), 7, uint8_t(100 + i)});
    dr_bitmap_t atlas{};
    atlas.width = atlas.pixel_width = 4;
    atlas.height = atlas.pixel_height = 2;
    atlas.pixels = reinterpret_cast<uint32_t*>(atlas_pixels.data());
    dr_bitmap_t frames[3] = {};
    const float rectangles[3][4] = {{0, 0, 0.5f, 1}, {0.5f, 0, 1, 1}, {0.25f, 0.25f, 0.5f, 0.5f}};
    for (int i = 0; i < 3; i++) {
        frames[i].width = frames[i].pixel_width = 2;
        frames[i].height = frames[i].pixel_height = 2;
        frames[i].current_frame = i;
        frames[i].frames_per_second = 30.0f;
        memcpy(frames[i].source, rectangles[i], sizeof frames[i].source);
    }
    frames[2].same_as = &frames[0];
    dr_bitmap_t sequence{};
    sequence.frames = frames;
    sequence.frame_count = 3;
    sequence.atlas = &atlas;
    fs_test::MakeDirectories(user + "/anim");
    ASSERT_TRUE(ImageWriter::Save("user://anim/walk.bms", &sequence, 100));
    EXPECT_EQ(std::vector<std::string>{}, Lines());

    const std::string bytes = fs_test::ReadNative(user + "/anim/walk.bms");
    ASSERT_GT(bytes.size(), 41u + 32 * 3);
    uint32_t png_size;
    memcpy(&png_size, bytes.data() + 37 + 32 * 3, 4);
    EXPECT_EQ(41u + 32 * 3 + png_size, bytes.size());
    EXPECT_EQ(Header(3, {{2, 2, 0, 30, {0, 0, 0.5f, 1}}, {2, 2, 1, 30, {0.5f, 0, 1, 1}}, {2, 2, 2, 30, {0, 0, 0.5f, 1}}}) +
                  std::string("PNG", 4),
              bytes.substr(0, 37 + 32 * 3));

    ImageLoaderRecord record;
    dr_bitmap_t back{};
    ASSERT_TRUE(ImageLoader::OpenFile(&record, "user://anim/walk.bms", &back));
    ASSERT_TRUE(record.image_loader->ReadRows(nullptr, true));
    ASSERT_EQ(3, back.frame_count);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(2, back.frames[i].width);
        EXPECT_EQ(i, back.frames[i].current_frame);
        EXPECT_EQ(30.0f, back.frames[i].frames_per_second);
        EXPECT_EQ(0, memcmp(rectangles[i == 2 ? 0 : i], back.frames[i].source, sizeof back.frames[i].source));
    }
    EXPECT_STREQ("atlas:user://anim/walk.bms", back.atlas->name);
    ASSERT_EQ(4, back.atlas->pixel_width);
    const uint8_t* read = reinterpret_cast<const uint8_t*>(back.atlas->pixels);
    EXPECT_EQ(atlas_pixels, Pixels(read, read + atlas_pixels.size()));
    // Only a ".bms" file is written from the atlas; other formats need the bitmap's own pixels.
    test_support::ClearMessages();
    EXPECT_FALSE(ImageWriter::Save("user://anim/walk.png", &sequence, 100));
    EXPECT_EQ(std::vector<std::string>{"popup 2: ImageWriter: no pixel data to save - 'user://anim/walk.png'."}, Lines());
    free(back.frames);
    free(back.atlas->pixels);
    free(back.atlas->name);
    free(back.atlas);
    free(back.name);
}

TEST_F(BmsFileTest, FuzzSeedsReadAsIntended) {
    const std::string png = image_test::MakePng({2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, Pixels(16, 7), {}, {}});
    const std::string three = Header(3, {kWhole, kWhole, {1, 1, 2, 30, {0, 0, 0.5f, 0.5f}}}) + PngBlock(png);
    const std::string runs = Header(1, {kWhole}) + RunLength(2, 2, {{2, 1, 2, 3, 4}, {0, 0, 0, 0, 0}, {2, 5, 6, 7, 8}});
    struct Seed {
        const char* file_name;
        std::string bytes;
        bool reads;
    } seeds[] = {
        {"three_png.bms", three, true},
        {"run_length.bms", runs, true},
        {"cut_png.bms", three.substr(0, three.size() - 9), false},
        {"cut_frames.bms", three.substr(0, 60), false},
    };
    const char* directory = getenv("IMAGE_SEED_DIR");
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.file_name);
        EXPECT_EQ(seed.reads, Read(seed.bytes).read);
        if (directory) {
            const std::string folder = std::string(directory) + "/bms_loader_seeds";
            fs_test::MakeDirectories(folder);
            fs_test::WriteNative(folder + "/" + seed.file_name, seed.bytes);
        }
    }
}

}  // namespace
