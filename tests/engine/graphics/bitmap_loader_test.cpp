// The bitmap loader and texture upload over the real file system and a headless GL context:
// source lookup order, manifest attributes, texture sizes, borders and mip levels read back,
// and remote images downloaded once (only where asked for) from a server on 127.0.0.1.
#include "engine/graphics/services/bitmap_loader.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/features.h"
#include "engine/core/frame_steps.h"
#include "engine/core/program.h"
#include "engine/data/manifest.h"
#include "engine/graphics/graphics_table.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap_pixels.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "engine/graphics/services/resource_queue.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/engine/graphics/gl_test_context.h"
#include "tests/engine/graphics/images/bms_fixtures.h"
#include "tests/engine/graphics/images/image_fixtures.h"
#include "tests/support/loopback_server.h"
#include "tests/support/recorded_messages.h"

namespace {

using test_support::LoopbackServer;

// The test pixel of (x, y): distinct in every channel.
std::vector<uint8_t> Texel(int x, int y, bool alpha) {
    return {(uint8_t)(10 + 20 * x), (uint8_t)(5 + 40 * y), (uint8_t)(200 - 7 * x - 3 * y),
            (uint8_t)(alpha ? 100 + x + 10 * y : 255)};
}

std::string Png(int width, int height, bool alpha = true) {
    image_test::PngSpec spec{width, height, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, 8, {}, {}, {}};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const std::vector<uint8_t> texel = Texel(x, y, alpha);
            spec.samples.insert(spec.samples.end(), texel.begin(), texel.begin() + (alpha ? 4 : 3));
        }
    return image_test::MakePng(spec);
}

std::string Jpeg(int width, int height) {
    image_test::Pixels samples((size_t)width * height * 3, 128);
    return image_test::MakeJpeg(width, height, 3, samples, 90);
}

std::string Ok(const std::string& body, const std::string& type = "image/png") {
    return "HTTP/1.0 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

const char* NoParameter(const char*) { return nullptr; }

// Recorded lines ("popup 2: text") that contain part.
int CountLines(const std::string& part) {
    int count = 0;
    for (const std::string& line : test_support::NumberedLines()) count += line.find(part) != std::string::npos;
    return count;
}

// A bitmap record as the registry makes one for a name (heap name, state 1).
struct Record {
    explicit Record(const char* name, int16_t levels = 1, int32_t pack_mode = DRI_PAD_EXPAND_TRANSPARENT) {
        bitmap.name = strdup(name);
        bitmap.state = DRI_BITMAP_NOT_LOADED;
        bitmap.type = 1;
        bitmap.format = 7;
        bitmap.levels = levels;
        bitmap.pack_mode = pack_mode;
    }
    ~Record() {
        if (bitmap.texture) DRI_DestroyBitmapTexture(&bitmap);
        free(bitmap.pixels);
        free(bitmap.name);
        free(bitmap.source_path);
    }
    dr_bitmap_t bitmap = {};
};

class BitmapLoaderTest : public fs_test::FileSystemTest {
protected:
    static void SetUpTestSuite() {
        fs_test::FileSystemTest::SetUpTestSuite();
        opened_ = gl_.Open(64, 48);
    }
    static void TearDownTestSuite() { gl_.Close(); }

    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        ASSERT_TRUE(opened_) << SDL_GetError();
        cache = user + "/cache";
        DR_FileSystem_AddSearchPath("res://", false);
        engine_->Set(&dr_api_t::DR_GetProgramParameter, NoParameter);
        DRI_FillGraphicsTable(engine_->table());
        DRI_FillBitmapSlots(engine_->Patch(&dr_api_t::graphics));
        DRI_FeatureFlags.reference_counting = true;
        DRI_Engine.autoscale = false;
        DRI_Engine.overlay_zoom = 1.0f;
        DRI_Engine.current_parameters.width = 64;
        DRI_Engine.current_parameters.height = 48;
        DRI_ChooseRendererContext(&context_);
        DRI_Program = &program_;
        ASSERT_TRUE(DRI_RendererOperations->Start());
        test_support::ClearMessages();
    }
    void TearDown() override {
        while (DRI_ProcessResourceQueue(16) > 0) {
        }
        for (int i = 0; i < DR_Graphics_GetNumBitmaps(); i++)
            if (dr_bitmap_t* bitmap = DR_Graphics_GetBitmapByIndex(&i)) DRI_FreeBitmap(bitmap);
        DRI_StopRenderer();
        DRI_ResetRendererObjects();
        DRI_ChooseRendererContext(nullptr);
        DRI_Program = nullptr;
        fs_test::FileSystemTest::TearDown();
    }

    void WriteRes(const std::string& name, const std::string& bytes) {
        const size_t slash = name.rfind('/');
        if (slash != std::string::npos) fs_test::MakeDirectories(res + "/" + name.substr(0, slash));
        fs_test::WriteNative(res + "/" + name, bytes);
    }

    // Popups and log lines (debug prints left out).
    static std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (const std::string& line : test_support::NumberedLines())
            if (line.compare(0, 6, "debug:") != 0) lines.push_back(line);
        return lines;
    }

    static std::vector<int> ReadTexel(GL::Texture* texture, int x, int y) {
        RendererImplementation* gl = DRI_GetRendererObjects().implementation;
        return test_support::ReadTexel(texture ? texture->name : 0, x, y, gl ? gl->cache.bound_framebuffer : 0);
    }

    std::string cache;
    static test_support::OffscreenGL gl_;
    static bool opened_;
    test_support::TestGLContext context_;
    dr_program_t program_ = {};
};

test_support::OffscreenGL BitmapLoaderTest::gl_;
bool BitmapLoaderTest::opened_ = false;

TEST_F(BitmapLoaderTest, ANameWithoutExtensionFindsJpgPngTgaBmsInThatOrder) {
    const std::string tga = image_test::MakeTga(2, 24, 2, 2, true, std::string(12, '\x40'));
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        bool loads;
        std::string source;  // the bitmap's source path afterwards
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"gfx/logo", {{"gfx/logo.png", Png(3, 2)}}, true, "gfx/logo.png", 3, {}},
        {"gfx/logo", {{"gfx/logo.png", Png(3, 2)}, {"gfx/logo.jpg", Jpeg(5, 4)}}, true, "gfx/logo.jpg", 5, {}},
        {"gfx/logo", {{"gfx/logo.tga", tga}, {"gfx/logo.png", Png(3, 2)}}, true, "gfx/logo.png", 3, {}},
        {"gfx/logo", {{"gfx/logo.tga", tga}}, true, "gfx/logo.tga", 2, {}},
        {"gfx/logo.png", {{"gfx/logo.png", Png(3, 2)}, {"gfx/logo.jpg", Jpeg(5, 4)}}, true, "gfx/logo.png", 3, {}},
        {"gfx/old.set/logo", {{"gfx/old.set/logo.png", Png(3, 2)}}, true, "gfx/old.set/logo.png", 3, {}},
        {".png", {{".png.jpg", Jpeg(5, 4)}}, true, ".png.jpg", 5, {}},
        {"gfx/none", {{"gfx/none.gif", "GIF89a"}}, false, "", 0,
         {"popup 2: BitmapLoader: source file does not exist - 'gfx/none'."}},
        {"https://host/a", {}, false, "", 0,
         {"popup 2: BitmapLoader: HTTPS paths are not supported - 'https://host/a'."}},
    };
    for (const Case& c : cases) {
        for (const auto& file : c.files) WriteRes(file.first, file.second);
        test_support::ClearMessages();
        Record record(c.name);
        BitmapLoader loader(&record.bitmap);
        EXPECT_EQ(c.loads, loader.Load(DRI_LOAD_KEEP_PIXELS)) << c.name;
        EXPECT_EQ(c.source, record.bitmap.source_path ? record.bitmap.source_path : "") << c.name;
        EXPECT_EQ(c.width, record.bitmap.pixel_width) << c.name;
        EXPECT_EQ(c.loads ? DRI_BITMAP_READY : DRI_BITMAP_LOADING, record.bitmap.state) << c.name;
        EXPECT_EQ(c.loads, record.bitmap.pixels != nullptr) << c.name;
        EXPECT_EQ(c.lines, Lines()) << c.name;
        // A failed lookup is not tried again while the state stays 2.
        BitmapLoader again(&record.bitmap);
        EXPECT_TRUE(again.Load(DRI_LOAD_KEEP_PIXELS)) << c.name;
        EXPECT_EQ(c.lines, Lines()) << c.name;
        for (const auto& file : c.files) remove((res + "/" + file.first).c_str());
    }
    // A pseudo name is a load that touches nothing.
    Record none("!NONE");
    BitmapLoader loader(&none.bitmap);
    EXPECT_TRUE(loader.Load(DRI_LOAD_KEEP_PIXELS));
    EXPECT_EQ(DRI_BITMAP_NOT_LOADED, none.bitmap.state);
    EXPECT_EQ(nullptr, none.bitmap.source_path);
}

TEST_F(BitmapLoaderTest, TheManifestSetsTheDrawnSizeAndPackModeButNotThePixelSize) {
    WriteRes("manifest-test.xml",
             "<?xml version=\"1.0\"?>\n<root>\n<array id=\"files\">\n"
             "<node id=\"gfx/big.png\" w=\"64\" h=\"48\" />\n"
             "<node id=\"gfx/big.jpg\" w=\"7\" h=\"7\" />\n"
             "<node id=\"gfx/tiled.png\" pack_mode=\"PAD_EXPAND_TILED\" />\n"
             "<node id=\"gfx/flat.png\" pack_mode=\"NO_PADDING\" w=\"\" />\n"
             "<node id=\"gfx/lower.png\" pack_mode=\"pad_expand\" />\n"
             "<node id=\"gfx/plain.png\" h=\"9\" />\n"
             "</array>\n</root>\n");
    DRI_AddManifest("res://manifest-test.xml");
    struct Case {
        const char* name;
        int width, height, pack_mode;
    } cases[] = {
        {"gfx/big", 64, 48, DRI_PAD_EXPAND_TRANSPARENT},  // the ".png" entry wins over ".jpg"
        {"gfx/tiled", 3, 2, DRI_PAD_EXPAND_TILED},
        {"gfx/flat.png", 3, 2, DRI_NO_PADDING},
        {"gfx/lower", 3, 2, DRI_PAD_EXPAND_TRANSPARENT},
        {"gfx/plain", 3, 9, DRI_PAD_EXPAND_TRANSPARENT},
        {"gfx/unlisted", 3, 2, DRI_PAD_EXPAND_TRANSPARENT},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        WriteRes(name.find('.') == std::string::npos ? name + ".png" : name, Png(3, 2));
        Record record(c.name);
        BitmapLoader loader(&record.bitmap);
        ASSERT_TRUE(loader.Load(0)) << c.name;
        EXPECT_EQ(c.width, record.bitmap.width) << c.name;
        EXPECT_EQ(c.height, record.bitmap.height) << c.name;
        EXPECT_EQ(c.pack_mode, record.bitmap.pack_mode) << c.name;
        EXPECT_EQ(3, record.bitmap.pixel_width) << c.name;
        EXPECT_EQ(2, record.bitmap.pixel_height) << c.name;
    }
    EXPECT_EQ(nullptr, DRI_FindManifestEntry("gfx/big.tga"));
    EXPECT_EQ(nullptr, DRI_FindManifestEntry(nullptr));
}

TEST_F(BitmapLoaderTest, AnEmbeddedImageDecodesIntoThePixels) {
    const std::string png = Png(3, 2);
    struct Case {
        const char* extension;
        std::string bytes;
        bool decodes;
    } cases[] = {
        {"png", png, true},
        {"png", png.substr(0, png.size() / 2), false},
        {"gif", png, false},
    };
    for (const Case& c : cases) {
        Record record("atlas");
        record.bitmap.pixels = static_cast<uint32_t*>(calloc(1, 4));  // an old array, replaced
        EXPECT_EQ(c.decodes, DRI_LoadEmbeddedImage(&record.bitmap, c.extension, c.bytes.data(), c.bytes.size()))
            << c.extension << " " << c.bytes.size();
        if (!c.decodes) continue;
        ASSERT_NE(nullptr, record.bitmap.pixels);
        EXPECT_EQ(3, record.bitmap.pixel_width);
        const uint8_t* pixels = reinterpret_cast<const uint8_t*>(record.bitmap.pixels);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(Texel(i % 3, i / 3, true), std::vector<uint8_t>(pixels + i * 4, pixels + i * 4 + 4)) << i;
    }
}

TEST_F(BitmapLoaderTest, TextureSizesPaddingAndMipLevels) {
    struct Case {
        const char* name;
        int width, height;
        bool alpha;
        int16_t levels;
        int32_t pack_mode;
        int texture_width, texture_height, padding, levels_after, mode_after;
    } cases[] = {
        {"gfx/a", 300, 200, true, 1, 2, 302, 202, 1, 1, 2},
        {"gfx/a", 300, 200, false, 1, 2, 302, 202, 1, 1, 0},
        {"gfx/a", 256, 256, true, 1, 2, 256, 256, 0, 1, 3},
        {"gfx/a", 512, 300, true, 1, 2, 514, 302, 1, 1, 2},
        {"gfx/a", 1030, 300, true, 1, 2, 1032, 302, 1, 1, 2},
        {"gfx/a", 300, 200, true, 1, 3, 300, 200, 0, 1, 3},
        {"gfx/a", 300, 200, true, 1, 1, 302, 202, 1, 1, 1},
        {"textures/a", 300, 200, true, 0, 2, 512, 256, 0, 10, 3},
        {"textures/a", 16, 64, true, 0, 2, 16, 64, 0, 1, 3},
        {"textures/a", 64, 16, true, 0, 2, 64, 16, 0, 1, 3},
        {"gfx/a", 300, 200, true, 3, 2, 512, 256, 1, 3, 2},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.name) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                  " mode " + std::to_string(c.pack_mode) + " levels " + std::to_string(c.levels);
        Record record(c.name, c.levels, c.pack_mode);
        record.bitmap.pixel_width = record.bitmap.width = c.width;
        record.bitmap.pixel_height = record.bitmap.height = c.height;
        record.bitmap.flags = c.alpha ? DRI_BITMAP_ALPHA : 0;
        record.bitmap.pixels = static_cast<uint32_t*>(calloc((size_t)c.width * c.height, 4));
        BitmapLoader loader(&record.bitmap);
        ASSERT_TRUE(loader.UploadImage(true, false)) << label;
        EXPECT_EQ(c.texture_width, record.bitmap.texture_width) << label;
        EXPECT_EQ(c.texture_height, record.bitmap.texture_height) << label;
        EXPECT_EQ(c.levels_after, record.bitmap.levels) << label;
        EXPECT_EQ(c.mode_after, record.bitmap.pack_mode) << label;
        EXPECT_FLOAT_EQ((float)c.padding / c.texture_width, record.bitmap.source[0]) << label;
        EXPECT_FLOAT_EQ((float)c.padding / c.texture_height, record.bitmap.source[1]) << label;
        EXPECT_FLOAT_EQ((float)(c.width + c.padding) / c.texture_width, record.bitmap.source[2]) << label;
        EXPECT_FLOAT_EQ((float)(c.height + c.padding) / c.texture_height, record.bitmap.source[3]) << label;
        EXPECT_EQ(1, record.bitmap.has_texture) << label;
        ASSERT_NE(nullptr, record.bitmap.texture) << label;
        // A second upload changes nothing.
        GL::Texture* texture = record.bitmap.texture;
        EXPECT_TRUE(loader.UploadImage(true, false)) << label;
        EXPECT_EQ(texture, record.bitmap.texture) << label;
    }
    Record empty("gfx/empty");
    BitmapLoader loader(&empty.bitmap);
    test_support::ClearMessages();
    EXPECT_FALSE(loader.UploadImage(true, false));
    EXPECT_EQ(std::vector<std::string>{"popup 2: BitmapLoader: pixel data does not exist - 'gfx/empty'."}, Lines());
}

// The expected texel (x, y) of a 5 x 4 texture holding the 3 x 2 test image with its border.
std::vector<int> Bordered(int mode, int x, int y) {
    const bool inside = x >= 1 && x <= 3 && y >= 1 && y <= 2;
    int ix = x - 1, iy = y - 1;
    if (mode == DRI_PAD_EXPAND_TILED) {
        ix = (ix + 3) % 3;
        iy = (iy + 2) % 2;
    } else {
        ix = ix < 0 ? 0 : (ix > 2 ? 2 : ix);
        iy = iy < 0 ? 0 : (iy > 1 ? 1 : iy);
    }
    const std::vector<uint8_t> texel = Texel(ix, iy, true);
    std::vector<int> result(texel.begin(), texel.end());
    if (mode == DRI_PAD_EXPAND_TRANSPARENT && !inside) result[3] = 0;
    return result;
}

TEST_F(BitmapLoaderTest, TheBorderRepeatsWrapsOrClearsTheEdgeByPackMode) {
    WriteRes("gfx/edge.png", Png(3, 2));
    for (int mode : {DRI_PAD_EXPAND, DRI_PAD_EXPAND_TILED, DRI_PAD_EXPAND_TRANSPARENT}) {
        Record record("gfx/edge", 1, mode);
        BitmapLoader loader(&record.bitmap);
        ASSERT_TRUE(loader.Load(DRI_LOAD_UPLOAD_NOW | DRI_LOAD_KEEP_PIXELS)) << mode;
        ASSERT_NE(nullptr, record.bitmap.texture) << mode;
        ASSERT_EQ(5, record.bitmap.texture_width) << mode;
        ASSERT_EQ(4, record.bitmap.texture_height) << mode;
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 5; x++)
                EXPECT_EQ(Bordered(mode, x, y), ReadTexel(record.bitmap.texture, x, y))
                    << "mode " << mode << " at " << x << "," << y;
        // The kept copy is the image alone, RGBA.
        ASSERT_NE(nullptr, record.bitmap.pixels) << mode;
        const uint8_t* kept = reinterpret_cast<const uint8_t*>(record.bitmap.pixels);
        EXPECT_EQ(Texel(2, 1, true), std::vector<uint8_t>(kept + 5 * 4, kept + 6 * 4)) << mode;
    }
}

TEST_F(BitmapLoaderTest, AGrownTextureKeepsZerosBeyondTheBorder) {
    WriteRes("gfx/grown.png", Png(3, 2));
    Record record("gfx/grown", 2, DRI_PAD_EXPAND);
    BitmapLoader loader(&record.bitmap);
    ASSERT_TRUE(loader.Load(DRI_LOAD_UPLOAD_NOW));
    ASSERT_NE(nullptr, record.bitmap.texture);
    EXPECT_EQ(8, record.bitmap.texture_width);
    EXPECT_EQ(4, record.bitmap.texture_height);
    EXPECT_EQ(nullptr, record.bitmap.pixels);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 5; x++) EXPECT_EQ(Bordered(DRI_PAD_EXPAND, x, y), ReadTexel(record.bitmap.texture, x, y));
        for (int x = 5; x < 8; x++) EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), ReadTexel(record.bitmap.texture, x, y));
    }
}

TEST_F(BitmapLoaderTest, ALoadedPngIsDrawnFromItsTextureThroughTheRegistry) {
    WriteRes("gfx/shown.png", Png(3, 2));
    dr_bitmap_t* bitmap = DR_Graphics_GetBitmap("gfx/shown");
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(DRI_BITMAP_READY, bitmap->state);
    ASSERT_NE(nullptr, bitmap->texture);
    EXPECT_EQ(nullptr, bitmap->pixels);  // texture-only cache mode keeps no pixels
    EXPECT_STREQ("gfx/shown.png", bitmap->source_path);
    EXPECT_EQ(5, bitmap->texture_width);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(Bordered(DRI_PAD_EXPAND_TRANSPARENT, x + 1, y + 1), ReadTexel(bitmap->texture, x + 1, y + 1));
    EXPECT_EQ(std::vector<std::string>{}, Lines());
}

TEST_F(BitmapLoaderTest, ARemoteImageIsDownloadedOnceAndReloadsFromTheCache) {
    const std::string png = Png(3, 2);
    struct Case {
        const char* path;
        std::string reply;
        const char* cached;  // file name in the cache directory
    } cases[] = {
        {"/news/a.png", Ok(png), "_news_a.png"},
        {"/news/b", Ok(png), "_news_b.png"},  // the type comes from the header
        {"/news/c", Ok(Jpeg(5, 4), "image/jpeg"), "_news_c.jpg"},
    };
    for (const Case& c : cases) {
        LoopbackServer server(LoopbackServer::Always(c.reply));
        const std::string url = server.Url(c.path);
        const std::string cached = cache + "/http___127.0.0.1_" + std::to_string(server.Port()) + c.cached;
        for (int round = 0; round < 2; round++) {
            dr_bitmap_t* bitmap = DRI_GetRemoteBitmap(url.c_str(), DR_CACHE_PIXELS | DR_CACHE_TEXTURE);
            ASSERT_NE(nullptr, bitmap) << url;
            EXPECT_EQ(DRI_BITMAP_READY, bitmap->state) << url;
            EXPECT_NE(nullptr, bitmap->texture) << url;
            ASSERT_NE(nullptr, bitmap->pixels) << url;
            EXPECT_EQ(c.cached[6] == 'c' ? 5 : 3, bitmap->pixel_width) << url;
            EXPECT_TRUE(fs_test::Exists(cached)) << cached;
            EXPECT_EQ(1, server.Connections()) << url << " round " << round;
            DRI_FreeBitmap(bitmap);
        }
    }
    EXPECT_EQ(std::vector<std::string>{}, Lines());
}

TEST_F(BitmapLoaderTest, OrdinaryNamesNeverDownload) {
    LoopbackServer server(LoopbackServer::Always(Ok(Png(3, 2))));
    for (const std::string& path : {std::string("/a.png"), std::string("/b"), std::string("/c.bms")}) {
        const std::string url = server.Url(path);
        test_support::ClearMessages();
        dr_bitmap_t* bitmap = DR_Graphics_GetBitmap(url.c_str());
        ASSERT_NE(nullptr, bitmap);
        EXPECT_EQ(DRI_BITMAP_LOADING, bitmap->state);
        EXPECT_EQ(nullptr, bitmap->pixels);
        EXPECT_EQ(nullptr, bitmap->texture);
        EXPECT_EQ((std::vector<std::string>{"popup 2: BitmapLoader: remote images are not loaded here - '" + url + "'.",
                                            "popup 2: Failed to load bitmap '" + url + "'."}),
                  Lines())
            << url;
    }
    EXPECT_EQ(0, server.Connections());
    EXPECT_EQ(nullptr, DRI_GetRemoteBitmap("gfx/local", DR_CACHE_PIXELS));
}

TEST_F(BitmapLoaderTest, OversizedRemoteImagesAreRefusedAndNotCached) {
    const std::string big(DRI_REMOTE_IMAGE_MAX_BYTES + 1, 'x');
    struct Case {
        const char* path;
        std::string reply;
        std::string line;
    } cases[] = {
        // Announced too large: the body is not read.
        {"/big.png", Ok(big), "popup 2: BitmapLoader: failed to download (-12) - '%s'."},
        // No length announced: reading stops at the limit.
        {"/endless.png", "HTTP/1.0 200 OK\r\nContent-Type: image/png\r\n\r\n" + big,
         "popup 2: BitmapLoader: failed to download (-12) - '%s'."},
        // A small file of a huge image.
        {"/wide.png", Ok(Png(DRI_REMOTE_IMAGE_MAX_SIZE + 1, 1)),
         "popup 2: BitmapLoader: remote image is too large - 'cache://http___127.0.0.1_%d_wide.png'."},
        {"/missing.png", "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n",
         "popup 2: BitmapLoader: failed to download (404) - '%s'."},
        {"/untyped", Ok(Png(3, 2), "text/plain"),
         "log 1: BitmapLoader: failed to determine image type from HTTP header\n\nHTTP/1.0 200 OK\r\n"
         "Content-Type: text/plain\r\n"},
    };
    for (const Case& c : cases) {
        LoopbackServer server(LoopbackServer::Always(c.reply));
        const std::string url = server.Url(c.path);
        test_support::ClearMessages();
        dr_bitmap_t* bitmap = DRI_GetRemoteBitmap(url.c_str(), DR_CACHE_PIXELS);
        ASSERT_NE(nullptr, bitmap);
        EXPECT_EQ(nullptr, bitmap->pixels) << url;
        std::string line = c.line;
        const size_t url_at = line.find("%s");
        if (url_at != std::string::npos) line.replace(url_at, 2, url);
        const size_t port_at = line.find("%d");
        if (port_at != std::string::npos) line.replace(port_at, 2, std::to_string(server.Port()));
        EXPECT_EQ(1, CountLines(line)) << url << "\n" << line;
        EXPECT_EQ(std::vector<std::string>{}, fs_test::DirectoryNames(cache)) << url;
        DRI_FreeBitmap(bitmap);
    }
}

TEST_F(BitmapLoaderTest, ASequenceFileLoadsThroughTheRegistryWithFramesSharingTheAtlas) {
    // Atlas 4x2 (Texel colours): frame 0 the left half, frame 1 the right half.
    const std::vector<bms_test::FrameSpec> frames = {{2, 2, 0, 24, {0, 0, 0.5f, 1}}, {2, 2, 1, 24, {0.5f, 0, 1, 1}}};
    WriteRes("gfx/walk.bms", bms_test::Header(2, frames) + bms_test::PngBlock(Png(4, 2)));
    dr_bitmap_t* bitmap = DR_Graphics_GetBitmap("gfx/walk");
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(std::vector<std::string>{}, Lines());
    EXPECT_EQ(DRI_BITMAP_READY, bitmap->state);
    ASSERT_EQ(2, bitmap->frame_count);
    ASSERT_NE(nullptr, bitmap->atlas);
    ASSERT_NE(nullptr, bitmap->atlas->texture);
    EXPECT_EQ(4, bitmap->atlas->texture_width);  // no border around an atlas
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(DRI_BITMAP_READY, bitmap->frames[i].state);
        EXPECT_EQ(bitmap->atlas->texture, bitmap->frames[i].texture);
        EXPECT_EQ(24.0f, bitmap->frames[i].frames_per_second);
    }
    EXPECT_EQ(nullptr, bitmap->atlas->pixels);  // texture-only cache mode keeps no pixels
    // Frame 0 is selected: the bitmap draws from the atlas through frame 0's rectangle.
    EXPECT_EQ(bitmap->atlas->texture, bitmap->texture);
    EXPECT_EQ(0.5f, bitmap->source[2]);
    DR_Graphics_SetBitmapFrame(bitmap, 1);
    EXPECT_EQ(0.5f, bitmap->source[0]);
    std::vector<int> texel;
    for (uint8_t channel : Texel(3, 1, true)) texel.push_back(channel);
    EXPECT_EQ(texel, ReadTexel(bitmap->texture, 3, 1));  // frame 1's lower right pixel
}

TEST_F(BitmapLoaderTest, ABadOrMissingSequenceFileFailsTheLoad) {
    WriteRes("gfx/cut.bms", bms_test::Header(3, {{2, 2, 0, 24, {0, 0, 1, 1}}}));
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    } cases[] = {
        {"gfx/cut.bms",
         {"popup 2: ImageLoaderBMS: failed to read source - 'gfx/cut.bms'.",
          "log 1: BitmapLoader: failed to load a BMS file, attempting to generate it - 'gfx/cut.bms'.",
          "popup 2: BitmapLoader: failed to generate a BMS file - 'gfx/cut.bms'."}},
        {"gfx/gone.bms", {"popup 2: BitmapLoader: failed to generate a BMS file - 'gfx/gone.bms'."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ClearMessages();
        Record record(c.name);
        BitmapLoader loader(&record.bitmap);
        EXPECT_FALSE(loader.Load(DRI_LOAD_KEEP_PIXELS));
        EXPECT_EQ(DRI_BITMAP_READY, record.bitmap.state);
        EXPECT_EQ(c.lines, Lines());
        DRI_FreeBitmapPixels(&record.bitmap);
        DRI_FreeBitmapData(&record.bitmap, false);
    }
}

TEST_F(BitmapLoaderTest, NumberedFramesAreFoundWithinTheMissLimits) {
    struct Case {
        const char* folder;
        std::vector<int> present;
        unsigned first;
        std::vector<uint32_t> found;
    } cases[] = {
        {"a", {0, 1, 2, 53}, 0, {0, 1, 2, 53}},  // 50 misses after two hits: limit 100
        {"b", {0, 7}, 0, {0}},                   // 6 misses after one hit: limit 5
        {"c", {0, 6}, 0, {0, 6}},
        {"d", {130, 131}, 0, {130, 131}},        // misses before the first hit do not count
        {"e", {2, 3}, 3, {3}},
        {"f", {5}, 1000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        for (int number : c.present) WriteRes(String::Format("seq/%s/f_%.4d.png", c.folder, number).c_str(), "x");
        const String pattern = String::Format("seq/%s/f_*.png", c.folder);
        EXPECT_EQ(c.found, BitmapLoader::FindFrameNumbers(pattern.c_str(), c.first));
    }
}

TEST_F(BitmapLoaderTest, ANumberedFramePatternLoadsEachFrame) {
    WriteRes("gfx/run_0002.png", Png(3, 2));
    WriteRes("gfx/run_0004.png", Png(2, 1));
    Record record("gfx/run_*.png");
    BitmapLoader loader(&record.bitmap);
    ASSERT_TRUE(loader.Load(DRI_LOAD_KEEP_PIXELS));
    EXPECT_EQ(std::vector<std::string>{}, Lines());
    ASSERT_EQ(2, record.bitmap.frame_count);
    EXPECT_STREQ("gfx/run_0004.png", record.bitmap.frames[1].name);
    EXPECT_EQ(1, record.bitmap.frames[1].current_frame);
    EXPECT_EQ(2, record.bitmap.frames[1].pixel_width);
    EXPECT_EQ(DRI_BITMAP_READY, record.bitmap.frames[1].state);
    // Frame 0 is selected: its size and pixels.
    EXPECT_EQ(3, record.bitmap.width);
    EXPECT_EQ(record.bitmap.frames[0].pixels, record.bitmap.pixels);
    DRI_FreeBitmapPixels(&record.bitmap);
    DRI_FreeBitmapData(&record.bitmap, false);
}

TEST_F(BitmapLoaderTest, TheFramePatternIsTheFirstNumberedImageBesideTheSequenceName) {
    struct Case {
        const char* sequence;
        std::vector<std::string> files;
        std::string pattern;  // after the search path; empty: not found
        uint32_t first;
    } cases[] = {
        {"p/a.bms", {"p/a_0003.png"}, "p/a_*.png", 3},
        {"q/a.bms", {"q/a_0000.png", "q/a-0000.png"}, "q/a-*.png", 0},   // '-' before '_'
        {"r/a.bms", {"r/a-0001.jpg", "r/a0001.tga"}, "r/a*.tga", 1},      // no separator first
        {"s/a.bms", {"s/a-0002.tga", "s/a_0001.jpg"}, "s/a_*.jpg", 1},    // lower number first
        {"t/a.bms", {"t/a_0120.png"}, "", 0},                             // beyond 119
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence);
        for (const std::string& file : c.files) WriteRes(file, "x");
        Record record(c.sequence);
        BitmapLoader loader(&record.bitmap);
        loader.source_path = c.sequence;
        String pattern;
        uint32_t first = 0;
        EXPECT_EQ(!c.pattern.empty(), loader.FindFramePattern(&pattern, &first));
        EXPECT_EQ(c.pattern.empty() ? "" : "res://" + c.pattern, std::string(pattern.c_str()));
        EXPECT_EQ(c.first, first);
    }
}

TEST_F(BitmapLoaderTest, AMissingSequenceFileIsGeneratedFromNumberedFramesAndReadBack) {
    // Frames 3 to 10 where files can be written: odd numbers one 2x1 image, even numbers one 3x2.
    fs_test::MakeDirectories(user + "/gfx");
    for (int number = 3; number <= 10; number++) {
        fs_test::WriteNative(user + String::Format("/gfx/anim_%.4d.png", number).c_str(),
                             number % 2 ? Png(2, 1) : Png(3, 2));
    }
    Record record("user://gfx/anim.bms");
    BitmapLoader loader(&record.bitmap);
    ASSERT_TRUE(loader.Load(DRI_LOAD_KEEP_PIXELS)) << testing::PrintToString(Lines());
    EXPECT_EQ(std::vector<std::string>{}, Lines());
    const std::string file = fs_test::ReadNative(user + "/gfx/anim.bms");
    ASSERT_GT(file.size(), 41u + 32 * 8);
    uint32_t png_size;
    memcpy(&png_size, file.data() + 37 + 32 * 8, 4);
    EXPECT_EQ(41u + 32 * 8 + png_size, file.size());
    // Two images packed into 32x32 with the 2-pixel margins; the other frames repeat them.
    const bms_test::FrameSpec first{2, 1, 0, 30, {2 / 32.f, 2 / 32.f, 4 / 32.f, 3 / 32.f}};
    const bms_test::FrameSpec second{3, 2, 1, 30, {6 / 32.f, 2 / 32.f, 9 / 32.f, 4 / 32.f}};
    std::vector<bms_test::FrameSpec> frames;
    for (int i = 0; i < 8; i++) {
        frames.push_back(i % 2 ? second : first);
        frames.back().index = i;
    }
    EXPECT_EQ(bms_test::Header(8, frames), file.substr(0, 33 + 32 * 8));

    ASSERT_EQ(8, record.bitmap.frame_count);
    EXPECT_EQ(DRI_BITMAP_READY, record.bitmap.state);
    EXPECT_EQ(2, record.bitmap.width);  // frame 0 selected: anim_0003
    EXPECT_EQ(0, record.bitmap.frames[0].current_frame);
    ASSERT_NE(nullptr, record.bitmap.atlas);
    ASSERT_EQ(32, record.bitmap.atlas->pixel_width);
    const uint8_t* atlas = reinterpret_cast<const uint8_t*>(record.bitmap.atlas->pixels);
    ASSERT_NE(nullptr, atlas);
    const std::vector<uint8_t> placed(atlas + (2 * 32 + 7) * 4, atlas + (2 * 32 + 7) * 4 + 4);
    EXPECT_EQ(Texel(1, 0, true), placed);  // second image's (1, 0) at (6 + 1, 2)
    DRI_FreeBitmapPixels(&record.bitmap);
    DRI_FreeBitmapData(&record.bitmap, false);

    // Later loads read the file and never touch the frame images.
    for (int number = 3; number <= 10; number++)
        remove((user + String::Format("/gfx/anim_%.4d.png", number).c_str()).c_str());
    Record again("user://gfx/anim.bms");
    BitmapLoader reload(&again.bitmap);
    EXPECT_TRUE(reload.Load(0));
    EXPECT_EQ(8, again.bitmap.frame_count);
    EXPECT_EQ(std::vector<std::string>{}, Lines());
    DRI_FreeBitmapData(&again.bitmap, false);
}

}  // namespace
