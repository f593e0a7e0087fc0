// The font registry through its graphics slots over the real file system and a headless GL
// context: reference counts of get and load, the full table, release errors, pseudo fonts,
// refused files, the manifest size override, saving, the atlas at renderer stop and start,
// and the reload command's refresh of changed fonts.
#include "engine/graphics/fonts/font_registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <utime.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/features.h"
#include "engine/core/frame_steps.h"
#include "engine/core/program.h"
#include "engine/core/threading.h"
#include "engine/data/manifest.h"
#include "engine/graphics/fonts/mft_file.h"
#include "engine/graphics/graphics_table.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "engine/graphics/services/resource_queue.h"
#include "engine/startup/string_commands.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/engine/graphics/fonts/mft_fixtures.h"
#include "tests/engine/graphics/gl_test_context.h"
#include "tests/engine/graphics/images/image_fixtures.h"
#include "tests/support/recorded_messages.h"

namespace {

using test_support::MessageKind;

const char* NoParameter(const char*) { return nullptr; }
bool DeveloperModeOn() { return true; }

class FontRegistryTest : public fs_test::FileSystemTest {
protected:
    static void SetUpTestSuite() {
        fs_test::FileSystemTest::SetUpTestSuite();
        opened_ = gl_.Open(64, 48);
    }
    static void TearDownTestSuite() { gl_.Close(); }

    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        ASSERT_TRUE(opened_) << SDL_GetError();
        DR_FileSystem_AddSearchPath("res://", false);
        engine_->Set(&dr_api_t::DR_GetProgramParameter, NoParameter);
        DRI_FillGraphicsTable(engine_->table());
        graphics_ = engine_->Patch(&dr_api_t::graphics);
        DRI_FillBitmapSlots(graphics_);
        DRI_FillFontSlots(graphics_);
        DRI_FeatureFlags.reference_counting = true;
        DRI_FeatureFlags.print_reference_count_changes = false;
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
        for (int i = 0; i < DRI_GetFontSlotCount(); i++) {
            if (dr_font_t* font = DRI_GetFontSlot(i)) {
                CoreMutexLock lock(DRI_CORE_MUTEX_GET_FONT);
                DRI_FONTS_ReleaseFont(font);
            }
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
    void WriteFont(const std::string& name, const mft_test::Font& font) { WriteRes(name, mft_test::Bytes(font)); }

    static mft_test::Font Sized(int size, int line_height, int baseline) {
        mft_test::Font font = mft_test::CanonicalV8();
        font.size = size;
        font.line_height = line_height;
        font.baseline = baseline;
        return font;
    }

    static std::vector<std::string> Popups() { return test_support::LeveledTexts(MessageKind::kPopup); }
    static int Popups(const std::string& text) { return test_support::CountMessages(MessageKind::kPopup, 1, text); }
    static int DebugPrints(const std::string& text) {
        return test_support::CountMessages(MessageKind::kDebugPrint, 0, text);
    }

    static test_support::OffscreenGL gl_;
    static bool opened_;
    test_support::TestGLContext context_;
    dr_graphics_api_t* graphics_ = nullptr;
    dr_program_t program_ = {};
};

test_support::OffscreenGL FontRegistryTest::gl_;
bool FontRegistryTest::opened_ = false;

TEST_F(FontRegistryTest, GetTakesOneReferenceOnceAndLoadOneForEveryCall) {
    for (const char* name : {"fonts/a.mft", "fonts/load.mft", "fonts/load_get_get.mft", "fonts/get_load.mft"})
        WriteFont(name, mft_test::CanonicalV8());
    struct Row {
        const char* name;
        std::vector<bool> gets;  // true: GetFont, false: LoadFont
        int references;
    };
    const Row rows[] = {
        {"fonts/a.mft", {true, true}, 1},
        {"fonts/load.mft", {false, false, false}, 3},
        {"fonts/load_get_get.mft", {false, true, true}, 3},
        {"fonts/get_load.mft", {true, false}, 2},
        {"!NONE", {true, false, true}, 1},  // a pseudo font is never counted up
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dr_font_t* first = nullptr;
        for (bool get : row.gets) {
            dr_font_t* font = get ? graphics_->DR_Graphics_GetFont(row.name) : graphics_->DR_Graphics_LoadFont(row.name);
            if (!first) first = font;
            ASSERT_EQ(first, font);
        }
        EXPECT_EQ(row.references, first->references);
        EXPECT_STREQ(row.name, first->name);
        EXPECT_EQ(DRI_FONT_RESOURCE_KIND, first->kind);
    }
    // The name was read once, with its glyphs and atlas.
    dr_font_t* a = graphics_->DR_Graphics_GetFont("fonts/a.mft");
    EXPECT_EQ(12, a->size);
    EXPECT_EQ(7, graphics_->DR_Graphics_GetFontGlyph(a, 'A')->advance);
    EXPECT_NE(nullptr, a->atlas.texture);
    EXPECT_EQ(nullptr, graphics_->DR_Graphics_GetFontGlyph(nullptr, 'A'));
    EXPECT_EQ(1, DebugPrints("..caching font 'fonts/a.mft' "));
    EXPECT_EQ(4, DebugPrints("Font size 12px."));  // one read per file
}

TEST_F(FontRegistryTest, ReferenceCountChangesArePrintedWhenAsked) {
    DRI_FeatureFlags.print_reference_count_changes = true;
    dr_font_t* font = graphics_->DR_Graphics_LoadFont("!NONE-load");
    graphics_->DR_Graphics_LoadFont("plain");
    graphics_->DR_Graphics_LoadFont("plain");
    graphics_->DR_Graphics_GetFont("plain");
    graphics_->DR_Graphics_ReleaseFont(font);
    const std::vector<std::string> expected = {
        "'!NONE-load' ref count = 1 (LoadFont)",
        "'plain' ref count = 1 (LoadFont)",
        "'plain' ref count++ (Load): now 2",
        "'plain' ref count++ (Get): now 3",
        "DR_Graphics_ReleaseFont '!NONE-load' ref count--, now 0.",
    };
    std::vector<std::string> counted;
    for (const std::string& text : test_support::Texts(MessageKind::kDebugPrint))
        if (text.find("ref count") != std::string::npos) counted.push_back(text);
    EXPECT_EQ(expected, counted);
}

TEST_F(FontRegistryTest, TheTableHolds32FontsAndReusesAFreedSlot) {
    std::vector<dr_font_t*> fonts;
    for (int i = 0; i < 32; i++) {
        const std::string name = "!NONE-" + std::to_string(i);
        fonts.push_back(graphics_->DR_Graphics_LoadFont(name.c_str()));
        ASSERT_NE(nullptr, fonts.back()) << name;
    }
    EXPECT_EQ(nullptr, graphics_->DR_Graphics_LoadFont("!NONE-32"));
    EXPECT_EQ(nullptr, graphics_->DR_Graphics_GetFont("!NONE-33"));
    EXPECT_EQ((std::vector<std::string>{"1 Out of free fonts.", "1 Out of free fonts."}), Popups());
    // An existing name is still found.
    EXPECT_EQ(fonts[5], graphics_->DR_Graphics_GetFont("!NONE-5"));

    graphics_->DR_Graphics_ReleaseFont(fonts[7]);
    EXPECT_EQ(nullptr, fonts[7]->name);
    EXPECT_EQ(32, DRI_GetFontSlotCount());
    dr_font_t* next = graphics_->DR_Graphics_LoadFont("!NONE-next");
    EXPECT_EQ(fonts[7], next);
    EXPECT_EQ(7, next->slot);
    EXPECT_EQ(1, next->references);
    EXPECT_EQ(1.0f, next->scale);
}

TEST_F(FontRegistryTest, ReleaseErrorsArePoppedUpAndNeverFreeAFontTwice) {
    WriteFont("fonts/a.mft", mft_test::CanonicalV8());
    dr_font_t* got = graphics_->DR_Graphics_GetFont("fonts/a.mft");
    graphics_->DR_Graphics_GetFont("fonts/a.mft");
    graphics_->DR_Graphics_ReleaseFont(got);
    EXPECT_EQ(1, Popups("DR_Graphics_ReleaseFont: font 'fonts/a.mft' has been released too many times: ref counting "
                        "will get messed up. NOTE: font has been accessed using GetFont() which increses ref count by "
                        "1 once."));
    EXPECT_EQ(1, DebugPrints("DR_Graphics_ReleaseFont: hibernating Font 'fonts/a.mft'."));
    EXPECT_EQ(1, test_support::CountMessages(MessageKind::kLog, 0, "Releasing font 'fonts/a.mft'..."));
    EXPECT_EQ(nullptr, got->name);
    EXPECT_EQ(nullptr, got->glyphs);
    EXPECT_EQ(nullptr, got->atlas.texture);

    // A second release of the freed font: clamped at zero, nothing freed again.
    test_support::ClearMessages();
    graphics_->DR_Graphics_ReleaseFont(got);
    EXPECT_EQ(0, got->references);
    EXPECT_EQ(std::vector<std::string>{"1 DR_Graphics_ReleaseFont: reference count of font 'null' is less than zero."},
              Popups());
    EXPECT_EQ(0, test_support::CountMessagesOfKind(MessageKind::kLog));

    test_support::ClearMessages();
    graphics_->DR_Graphics_ReleaseFont(nullptr);
    EXPECT_EQ(std::vector<std::string>{"1 DR_Graphics_ReleaseFont: font is null."}, Popups());
    test_support::ClearMessages();
    DRI_FONTS_ReleaseFont(nullptr);
    EXPECT_EQ(std::vector<std::string>{"1 Trying to release null font in DRI_FONTS_ReleaseFont."}, Popups());

    // A loaded font released once per load is freed without a popup.
    test_support::ClearMessages();
    dr_font_t* loaded = graphics_->DR_Graphics_LoadFont("fonts/a.mft");
    graphics_->DR_Graphics_LoadFont("fonts/a.mft");
    graphics_->DR_Graphics_ReleaseFont(loaded);
    EXPECT_STREQ("fonts/a.mft", loaded->name);
    graphics_->DR_Graphics_ReleaseFont(loaded);
    EXPECT_EQ(nullptr, loaded->name);
    EXPECT_TRUE(Popups().empty());
}

TEST_F(FontRegistryTest, NoneGivesTwoHundredFiftySixEmptyGlyphsAndSizeZero) {
    dr_font_t* none = graphics_->DR_Graphics_GetFont("!NONE");
    ASSERT_NE(nullptr, none);
    ASSERT_NE(nullptr, none->glyphs);
    EXPECT_EQ(256u, none->glyphs->map.size());
    EXPECT_EQ(0, none->size);
    for (uint32_t code_point : {0u, 65u, 255u}) {
        const dr_font_glyph_t* glyph = graphics_->DR_Graphics_GetFontGlyph(none, code_point);
        ASSERT_NE(nullptr, glyph);
        EXPECT_EQ(nullptr, glyph->bitmap.pixels);
        EXPECT_EQ(0, glyph->advance);
    }
    EXPECT_EQ(nullptr, graphics_->DR_Graphics_GetFontGlyph(none, 256));
    EXPECT_FALSE(graphics_->DR_Graphics_RefreshFont(none));
    EXPECT_EQ(nullptr, none->atlas.texture);
    EXPECT_TRUE(Popups().empty());
}

TEST_F(FontRegistryTest, FontsThatCannotBeReadStayEmptyWithTheirMessages) {
    mft_test::Font old = mft_test::CanonicalV8();
    old.header = "DRB_Font_v5";
    WriteFont("fonts/old.mft", old);
    mft_test::Font bad = mft_test::CanonicalV8();
    bad.header = "XXXXXXXXXXX";
    WriteFont("fonts/bad.mft", bad);
    struct Case {
        const char* name;
        std::vector<std::string> popups;
        const char* reader_print;  // the reader's own debug print, or null
    } cases[] = {
        {"fonts/old.mft",
         {"2 MFT versions 5 and lower are no longer supported. Regenerate fonts.",
          "1 Failed to generate font from source 'fonts/old.mft.xml': Font database not found or doesn't contain any arrays.",
          "1 DR_Graphics_RefreshFont: failed to load font 'fonts/old.mft'."},
         nullptr},
        {"fonts/bad.mft",
         {"1 Font 'fonts/bad.mft' has invalid header ('XXXXXXXXXXX')",
          "1 Failed to generate font from source 'fonts/bad.mft.xml': Font database not found or doesn't contain any arrays.",
          "1 DR_Graphics_RefreshFont: failed to load font 'fonts/bad.mft'."},
         nullptr},
        {"fonts/missing.mft",
         {"1 Failed to generate font from source 'fonts/missing.mft.xml': Font database not found or doesn't contain any arrays.",
          "1 DR_Graphics_RefreshFont: failed to load font 'fonts/missing.mft'."},
         "Font 'fonts/missing.mft' file not found."},
        {"fonts/no-extension", {"1 Failed to generate font from source 'fonts/no-extension.xml': Font database not found or doesn't contain any arrays.",
          "1 DR_Graphics_RefreshFont: failed to load font 'fonts/no-extension'."}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ClearMessages();
        dr_font_t* font = graphics_->DR_Graphics_LoadFont(c.name);
        ASSERT_NE(nullptr, font);
        EXPECT_EQ(nullptr, font->glyphs);
        EXPECT_EQ(0, font->size);
        EXPECT_EQ(c.popups, Popups());
        EXPECT_EQ(1, DebugPrints(std::string("Failed: bad or unfound font file '") + c.name + "'"));
        if (c.reader_print) {
            EXPECT_EQ(1, DebugPrints(c.reader_print));
        }
        EXPECT_FALSE(graphics_->DR_Graphics_RefreshFont(font));
    }
}

TEST_F(FontRegistryTest, TheManifestHeightScalesAFontOfTwoPixelsOrMore) {
    WriteRes("manifest-fonts.xml",
             "<?xml version=\"1.0\"?>\n<root>\n<array id=\"files\">\n"
             "<node id=\"fonts/twelve.mft\" h=\"24\" />\n"
             "<node id=\"fonts/one.mft\" h=\"1\" />\n"
             "<node id=\"fonts/field.mft\" h=\"24\" />\n"
             "<node id=\"fonts/words.mft\" h=\"big\" />\n"
             "</array>\n</root>\n");
    DRI_AddManifest("res://manifest-fonts.xml");
    WriteFont("fonts/twelve.mft", Sized(12, 15, 9));
    WriteFont("fonts/one.mft", Sized(12, 15, 9));
    WriteFont("fonts/words.mft", Sized(12, 15, 9));
    WriteFont("fonts/unlisted.mft", Sized(12, 15, 9));
    mft_test::Font field = Sized(12, 15, 9);
    field.version = 7;
    field.spread = 3.0f;
    field.kerning.clear();
    for (mft_test::Glyph& glyph : field.glyphs) glyph.has_kerning = false;
    WriteFont("fonts/field.mft", field);
    struct Case {
        const char* name;
        int size, line_height, baseline;
        float scale;
    } cases[] = {
        {"fonts/twelve.mft", 24, 30, 18, 2.0f},
        {"fonts/one.mft", 12, 15, 9, 1.0f},
        {"fonts/field.mft", 12, 15, 9, 1.0f},
        {"fonts/words.mft", 12, 15, 9, 1.0f},
        {"fonts/unlisted.mft", 12, 15, 9, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dr_font_t* font = graphics_->DR_Graphics_LoadFont(c.name);
        ASSERT_NE(nullptr, font->glyphs);
        EXPECT_EQ(c.size, font->size);
        EXPECT_EQ(c.line_height, font->line_height);
        EXPECT_EQ(c.baseline, font->baseline);
        EXPECT_EQ(c.scale, font->scale);
        // Glyph metrics stay as the file has them.
        EXPECT_EQ(7, graphics_->DR_Graphics_GetFontGlyph(font, 'A')->advance);
    }
    EXPECT_EQ(1, DebugPrints("Font size 24px."));
    // A refresh reads the file again and scales once, not twice.
    dr_font_t* twelve = graphics_->DR_Graphics_GetFont("fonts/twelve.mft");
    EXPECT_TRUE(graphics_->DR_Graphics_RefreshFont(twelve));
    EXPECT_EQ(24, twelve->size);
    EXPECT_EQ(2.0f, twelve->scale);
}

TEST_F(FontRegistryTest, ASavedFontLoadsBackAndAVersion6FontKeepsItsKerning) {
    WriteFont("fonts/old.mft", mft_test::KernedV6());
    fs_test::MakeDirectories(user + "/fonts");
    dr_font_t* old = graphics_->DR_Graphics_LoadFont("fonts/old.mft");
    ASSERT_NE(nullptr, old->glyphs);
    ASSERT_TRUE(graphics_->DR_Graphics_SaveFont(old, "user://fonts/new.mft"));
    EXPECT_EQ(1, DebugPrints("..saving font 'fonts/old.mft'.."));
    std::vector<uint8_t> expected;
    ASSERT_TRUE(DRI_EncodeFontFile(old, &expected));
    EXPECT_EQ(std::string(expected.begin(), expected.end()), fs_test::ReadNative(user + "/fonts/new.mft"));

    dr_font_t* saved = graphics_->DR_Graphics_LoadFont("user://fonts/new.mft");
    ASSERT_NE(nullptr, saved->glyphs);
    const uint32_t code_points[] = {'A', 'V', 200, 32, 160};
    for (uint32_t previous : code_points) {
        for (uint32_t current : code_points) {
            SCOPED_TRACE(std::to_string(previous) + " then " + std::to_string(current));
            EXPECT_EQ(DRI_GetFontKerning(old->glyphs, DRI_GetFontGlyph(old, previous), DRI_GetFontGlyph(old, current)),
                      DRI_GetFontKerning(saved->glyphs, DRI_GetFontGlyph(saved, previous),
                                         DRI_GetFontGlyph(saved, current)));
        }
    }
    EXPECT_EQ(-2, DRI_GetFontKerning(saved->glyphs, DRI_GetFontGlyph(saved, 'A'), DRI_GetFontGlyph(saved, 'V')));
    EXPECT_EQ(old->size, saved->size);
    EXPECT_EQ(old->line_height, saved->line_height);
    EXPECT_TRUE(Popups().empty());

    // Resources are never written; the old file stays.
    EXPECT_FALSE(graphics_->DR_Graphics_SaveFont(old, "res://fonts/old.mft"));
    EXPECT_EQ(std::vector<std::string>{"1 Failed to save font 'fonts/old.mft'"}, Popups());
    EXPECT_EQ(mft_test::Bytes(mft_test::KernedV6()), fs_test::ReadNative(res + "/fonts/old.mft"));
    EXPECT_FALSE(graphics_->DR_Graphics_SaveFont(nullptr, "user://fonts/none.mft"));
}

// A font without its MFT file is generated from the glyph strip and description beside it,
// saved there and read back from the saved file.
TEST_F(FontRegistryTest, AFontWithoutItsFileIsGeneratedSavedBesideItsSourceAndRead) {
    image_test::PngSpec strip{6, 8, PNG_COLOR_TYPE_RGBA, 8, {}, {}, {}};
    strip.samples.assign(6 * 8 * 4, 0);
    for (int y = 1; y <= 6; y++)
        for (int x = 1; x <= 3; x++) strip.samples[((size_t)y * 6 + x) * 4 + 3] = 255;  // 'A', 3 x 6
    WriteRes("fonts/strip.png", image_test::MakePng(strip));
    WriteRes("fonts/gen.mft.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"settings\">\n"
             "<node id=\"VERSION\" value=\"2\"/>\n<node id=\"INPUT\" bitmap=\"strip.png\"/>\n</array>\n"
             "<array id=\"glyphs\">\n<node id=\"065\"/>\n</array>\n</root>\n");
    dr_font_t* font = graphics_->DR_Graphics_LoadFont("fonts/gen.mft");
    ASSERT_NE(nullptr, font);
    EXPECT_GT(font->size, 0) << ::testing::PrintToString(test_support::NumberedLines());
    const dr_font_glyph_t* glyph = graphics_->DR_Graphics_GetFontGlyph(font, 'A');
    ASSERT_NE(nullptr, glyph);
    EXPECT_EQ(3, glyph->bitmap.width);
    EXPECT_EQ(6, glyph->bitmap.height);
    EXPECT_FALSE(fs_test::ReadNative(res + "/fonts/gen.mft").empty());
    EXPECT_EQ(0, Popups("Failed to save font 'fonts/gen.mft'"));
}

TEST_F(FontRegistryTest, TheAtlasHoldsTheGlyphsAndFollowsTheRendererThroughStopAndStart) {
    WriteFont("fonts/a.mft", mft_test::CanonicalV8());
    dr_font_t* font = graphics_->DR_Graphics_LoadFont("fonts/a.mft");
    auto check_atlas = [this, font]() {
        ASSERT_NE(nullptr, font->atlas.texture);
        for (uint32_t code_point : {(uint32_t)'A', (uint32_t)'V', 0x4E2Du}) {
            SCOPED_TRACE(code_point);
            const dr_font_glyph_t* glyph = graphics_->DR_Graphics_GetFontGlyph(font, code_point);
            EXPECT_EQ(font->atlas.texture, glyph->bitmap.texture);
            // The glyph's first pixel is where the packer put it.
            const int x = (int)(glyph->bitmap.source[0] * (float)font->atlas.pixel_width + 0.5f);
            const int y = (int)(glyph->bitmap.source[1] * (float)font->atlas.pixel_height + 0.5f);
            const uint8_t* first = reinterpret_cast<const uint8_t*>(glyph->bitmap.pixels);
            EXPECT_EQ((std::vector<int>{first[0], first[1], first[2], first[3]}),
                      test_support::ReadTexel(font->atlas.texture->name, x, y,
                                              DRI_GetRendererObjects().implementation->cache.bound_framebuffer));
        }
    };
    check_atlas();

    DRI_StopRenderer();
    EXPECT_EQ(nullptr, font->atlas.texture);
    EXPECT_EQ(nullptr, graphics_->DR_Graphics_GetFontGlyph(font, 'A')->bitmap.texture);
    // A font loaded while there is no renderer waits quietly for the next start.
    WriteFont("fonts/b.mft", mft_test::CanonicalV8());
    dr_font_t* later = graphics_->DR_Graphics_LoadFont("fonts/b.mft");
    EXPECT_EQ(nullptr, later->atlas.texture);
    EXPECT_EQ(std::vector<std::string>{}, Popups());
    ASSERT_TRUE(DRI_RendererOperations->Start());
    check_atlas();
    EXPECT_NE(nullptr, later->atlas.texture);
}

TEST_F(FontRegistryTest, AFontLoadedOnAWorkerIsUploadedByTheMainFrame) {
    WriteFont("fonts/a.mft", mft_test::CanonicalV8());
    struct Job {
        dr_api_t* services;
        dr_font_t* font = nullptr;
        std::atomic<bool> done{false};
    } job{dr};
    ASSERT_TRUE(DR_Threading_CreateThread(
        "font loader",
        [](void* data) {
            Job* job = static_cast<Job*>(data);
            job->font = dr->graphics->DR_Graphics_LoadFont("fonts/a.mft");
            job->done = true;
        },
        &job, 0));
    for (int i = 0; i < 10000 && !job.done; i++) DR_Threading_Sleep(1);
    ASSERT_TRUE(job.done);
    ASSERT_NE(nullptr, job.font);
    EXPECT_EQ(nullptr, job.font->atlas.texture);
    EXPECT_NE(nullptr, job.font->atlas.pixels);
    while (DRI_ProcessResourceQueue(16) > 0) {
    }
    EXPECT_NE(nullptr, job.font->atlas.texture);
    EXPECT_EQ(job.font->atlas.texture, graphics_->DR_Graphics_GetFontGlyph(job.font, 'A')->bitmap.texture);
}

TEST_F(FontRegistryTest, TheReloadCommandRefreshesFontsWhoseFilesChanged) {
    engine_->Set(&dr_api_t::DR_IsDeveloperModeEnabled, DeveloperModeOn);
    auto set_stamp = [this](const char* name, time_t stamp) {
        const struct utimbuf times = {stamp, stamp};
        ASSERT_EQ(0, utime((res + "/" + name).c_str(), &times));
    };
    WriteFont("fonts/live.mft", Sized(12, 15, 9));
    set_stamp("fonts/live.mft", 1000000);
    dr_font_t* live = graphics_->DR_Graphics_LoadFont("fonts/live.mft");
    EXPECT_EQ(1000000, live->file_stamp);
    dr_font_t* none = graphics_->DR_Graphics_LoadFont("!NONE");

    // New content under the same stamp is not looked at.
    WriteFont("fonts/live.mft", Sized(16, 20, 12));
    set_stamp("fonts/live.mft", 1000000);
    DRI_RefreshChangedFonts();
    EXPECT_EQ(12, live->size);

    set_stamp("fonts/live.mft", 1000100);
    test_support::ClearMessages();
    // The engine's reload command.
    EXPECT_EQ(nullptr, DR_Call("Cache", "ReloadResources"));
    EXPECT_EQ(16, live->size);
    EXPECT_NE(nullptr, live->atlas.texture);
    EXPECT_EQ(1000100, live->file_stamp);
    EXPECT_EQ(1, DebugPrints("Font size 16px."));
    EXPECT_EQ(0, test_support::CountMessagesOfKind(MessageKind::kPopup));
    EXPECT_EQ(256u, none->glyphs->map.size());

    // Outside developer mode every referenced font is read again.
    engine_->Set(&dr_api_t::DR_IsDeveloperModeEnabled, fs_test::DeveloperModeOff);
    WriteFont("fonts/live.mft", Sized(20, 24, 15));
    set_stamp("fonts/live.mft", 1000100);
    DRI_RefreshChangedFonts();
    EXPECT_EQ(20, live->size);
}

}  // namespace
