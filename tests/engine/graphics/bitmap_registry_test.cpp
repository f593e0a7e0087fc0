// The bitmap registry through its graphics slots: reference counts of get and load, names,
// look-ups, hibernation, the full table, clamped sizes, render targets, validation, frames,
// source rectangles, format fallbacks and the bitmaps' part of renderer stop and start.
#include "engine/graphics/services/bitmap_registry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/data/file_system.h"
#include "engine/startup/string_commands.h"
#include "tests/engine/graphics/bitmap_test_support.h"
#include "tests/support/recorded_messages.h"

namespace {

using bitmap_test::BitmapTest;
using bitmap_test::FakeLoad;
using bitmap_test::Loads;
using bitmap_test::Restored;
using bitmap_test::RunOnWorker;

class BitmapRegistryTest : public BitmapTest {};

TEST_F(BitmapRegistryTest, GetTakesOneReferenceAndLoadOneForEveryCall) {
    DRI_SetBitmapLoadFunction(FakeLoad);
    ASSERT_TRUE(Start());
    struct Row {
        const char* name;
        std::vector<bool> gets;  // true: GetBitmap, false: LoadBitmap
        int references;
    };
    const Row rows[] = {
        {"get3.png", {true, true, true}, 2},
        {"load3.png", {false, false, false}, 3},
        {"get_load_load.png", {true, false, false}, 3},
        {"load_get_get.png", {false, true, true}, 2},
    };
    for (const Row& row : rows) {
        dr_bitmap_t* first = nullptr;
        for (bool get : row.gets) {
            dr_bitmap_t* bitmap = get ? graphics_->DR_Graphics_GetBitmap(row.name)
                                      : graphics_->DR_Graphics_LoadBitmap(row.name, DR_CACHE_PIXELS);
            if (!first) first = bitmap;
            ASSERT_EQ(first, bitmap) << row.name;
        }
        EXPECT_EQ(row.references, first->references) << row.name;
        EXPECT_STREQ(row.name, first->name);
    }
    EXPECT_EQ(0, AllPopups());
}

TEST_F(BitmapRegistryTest, NamesAreNormalisedAndPseudoBitmapsNeverLoad) {
    DRI_SetBitmapLoadFunction(FakeLoad);
    ASSERT_TRUE(Start());
    struct Row {
        const char* asked;
        const char* name;
        int slash_popups;
    };
    const Row rows[] = {{nullptr, "!NONE", 0}, {"", "!NONE", 0}, {"/ui/a.png", "ui/a.png", 1}, {"//ui/b.png", "ui/b.png", 2}};
    for (const Row& row : rows) {
        test_support::ClearMessages();
        dr_bitmap_t* bitmap = graphics_->DR_Graphics_GetBitmap(row.asked);
        ASSERT_NE(nullptr, bitmap);
        EXPECT_STREQ(row.name, bitmap->name);
        int popups = 0;
        for (const test_support::RecordedMessage& message : test_support::Messages())
            if (message.text.find("name path starting with '/' is not allowed.") != std::string::npos) popups++;
        EXPECT_EQ(row.slash_popups, popups) << row.name;
        if (row.slash_popups) {
            EXPECT_EQ(1, Popups("Bitmap '" + std::string(row.asked) + "' name path starting with '/' is not allowed."));
        }
    }
    dr_bitmap_t* none = graphics_->DR_Graphics_LoadBitmap(nullptr, DR_CACHE_TEXTURE);
    EXPECT_EQ(none, graphics_->DR_Graphics_GetBitmap(""));
    EXPECT_EQ(1, none->references);
    EXPECT_EQ(DR_CACHE_NOTHING, none->cache_mode);
    // Only the two real names were loaded.
    EXPECT_EQ(2, Loads());
}

TEST_F(BitmapRegistryTest, LookUpOnlyFindsWithoutCreatingAndCacheNothingStartsHibernated) {
    DRI_SetBitmapLoadFunction(FakeLoad);
    const int before = graphics_->DR_Graphics_GetNumBitmaps();
    EXPECT_EQ(nullptr, graphics_->DR_Graphics_GetBitmapWithCacheMode("unknown.png", DR_CACHE_LOOKUP_ONLY));
    EXPECT_EQ(before, graphics_->DR_Graphics_GetNumBitmaps());

    dr_bitmap_t* sleepy = graphics_->DR_Graphics_LoadBitmap("sleepy.png", DR_CACHE_NOTHING);
    ASSERT_NE(nullptr, sleepy);
    EXPECT_EQ(0, sleepy->references);
    EXPECT_EQ(DR_CACHE_NOTHING, sleepy->cache_mode);
    EXPECT_EQ(nullptr, sleepy->pixels);
    EXPECT_EQ(0, sleepy->has_texture);
    EXPECT_EQ(0, Loads());
    EXPECT_EQ(sleepy, graphics_->DR_Graphics_GetBitmapWithCacheMode("sleepy.png", DR_CACHE_LOOKUP_ONLY));
    EXPECT_EQ(0, sleepy->references);
}

TEST_F(BitmapRegistryTest, TheNameGivesTheTextureTypeAndTheMipLevels) {
    DRI_SetBitmapLoadFunction(FakeLoad);
    struct Row {
        const char* name;
        int type, levels;
    };
    const Row rows[] = {
        {"plain.png", 1, 1},       {"sky_CUBE.png", 3, 1},       {"fog_3D.png", 2, 1},
        {"a_CUBE.b_2D.png", 1, 1}, {"a_CUBE.png.b_2D", 3, 1},    {"textures/wall.png", 1, 0},
        {"sky_CUBEpng", 1, 1},
    };
    for (const Row& row : rows) {
        dr_bitmap_t* bitmap = graphics_->DR_Graphics_LoadBitmap(row.name, DR_CACHE_PIXELS);
        ASSERT_NE(nullptr, bitmap) << row.name;
        EXPECT_EQ(row.type, bitmap->type) << row.name;
        EXPECT_EQ(row.levels, bitmap->levels) << row.name;
        EXPECT_EQ(2, bitmap->pack_mode) << row.name;
        EXPECT_EQ(DRI_BITMAP_RELOADABLE, bitmap->flags) << row.name;
    }
}

TEST_F(BitmapRegistryTest, AMissingImageFailsWithItsPopupsAndIsNotTriedAgain) {
    ASSERT_TRUE(Start());
    dr_bitmap_t* bitmap = graphics_->DR_Graphics_GetBitmap("ui/button");
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(1, Popups("BitmapLoader: source file does not exist - 'ui/button'."));
    EXPECT_EQ(1, Popups("Failed to load bitmap 'ui/button'."));
    EXPECT_EQ(DRI_BITMAP_LOADING, bitmap->state);
    EXPECT_EQ(DR_CACHE_TEXTURE, bitmap->cache_mode);
    EXPECT_EQ(0, bitmap->has_texture);
    // A second get finds it and loads nothing.
    EXPECT_EQ(bitmap, graphics_->DR_Graphics_GetBitmap("ui/button"));
    EXPECT_EQ(1, Popups("BitmapLoader: source file does not exist - 'ui/button'."));
    EXPECT_EQ(1, Popups("Failed to load bitmap 'ui/button'."));
}

TEST_F(BitmapRegistryTest, ReleaseToZeroHibernatesAndAGetWakesWithAReload) {
    DRI_SetBitmapLoadFunction(FakeLoad);
    ASSERT_TRUE(Start());
    dr_bitmap_t* hero = graphics_->DR_Graphics_LoadBitmap("hero.png", DR_CACHE_TEXTURE);
    ASSERT_NE(nullptr, hero);
    EXPECT_EQ(DRI_BITMAP_READY, hero->state);
    ASSERT_NE(nullptr, hero->texture);
    EXPECT_EQ(nullptr, hero->pixels);
    EXPECT_EQ((std::vector<int>{10, 20, 30, 255}), ReadTexel(hero->texture, 3, 3));

    graphics_->DR_Graphics_ReleaseBitmap(hero);
    EXPECT_STREQ("hero.png", hero->name);
    EXPECT_EQ(0, hero->references);
    EXPECT_EQ(DR_CACHE_NOTHING, hero->cache_mode);
    EXPECT_EQ(nullptr, hero->texture);

    EXPECT_EQ(hero, graphics_->DR_Graphics_GetBitmap("hero.png"));
    EXPECT_EQ(DR_CACHE_TEXTURE, hero->cache_mode);
    EXPECT_NE(nullptr, hero->texture);
    EXPECT_EQ(2, Loads());
}

// The files' modification values the file system reports; a name not listed has no file.
std::map<std::string, int32_t>& FileStamps() {
    static std::map<std::string, int32_t> stamps;
    return stamps;
}
bool StampedFileInfo(const char* path, dr_file_info_t* info) {
    const auto found = FileStamps().find(path ? path : "");
    if (found == FileStamps().end()) return false;
    info->modification_time = found->second;
    return true;
}
bool DeveloperOn() { return true; }
bool DeveloperOff() { return false; }

int DebugPrints(const std::string& text) {
    int count = 0;
    for (const test_support::RecordedMessage& message : test_support::Messages(test_support::MessageKind::kDebugPrint))
        if (message.text == text) count++;
    return count;
}

TEST_F(BitmapRegistryTest, TheReloadCommandReloadsReferencedBitmapsWhoseFilesChanged) {
    DRI_SetBitmapLoadFunction(FakeLoad);
    ASSERT_TRUE(Start());
    engine_.Patch(&dr_api_t::fs)->DR_FileSystem_GetFileInfo = StampedFileInfo;
    engine_.Set(&dr_api_t::DR_IsDeveloperModeEnabled, DeveloperOn);
    FileStamps() = {{"same.png", 100}, {"changed.png", 100}, {"released.png", 100}};
    dr_bitmap_t* same = graphics_->DR_Graphics_LoadBitmap("same.png", DR_CACHE_TEXTURE);
    dr_bitmap_t* changed = graphics_->DR_Graphics_LoadBitmap("changed.png", DR_CACHE_TEXTURE | DR_CACHE_PIXELS);
    dr_bitmap_t* unstamped = graphics_->DR_Graphics_LoadBitmap("unstamped.png", DR_CACHE_TEXTURE);
    dr_bitmap_t* released = graphics_->DR_Graphics_LoadBitmap("released.png", DR_CACHE_TEXTURE);
    graphics_->DR_Graphics_ReleaseBitmap(released);
    dr_bitmap_t* target = Create("target", 8, 8, 7, true);
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(100, same->file_stamp);
    EXPECT_EQ(0, unstamped->file_stamp);

    FileStamps()["changed.png"] = 200;
    FileStamps()["released.png"] = 200;
    struct Row {
        const char* what;
        bool (*developer)();
        std::vector<const char*> reloaded;
    } rows[] = {
        // A changed stamp, or none recorded, reloads; the new stamp is kept for the next time.
        {"developer mode", DeveloperOn, {"changed.png", "unstamped.png"}},
        {"developer mode, nothing changed since", DeveloperOn, {"unstamped.png"}},
        // Outside developer mode stamps are not looked at.
        {"outside developer mode", DeveloperOff, {"same.png", "changed.png", "unstamped.png"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        engine_.Set(&dr_api_t::DR_IsDeveloperModeEnabled, row.developer);
        test_support::ClearMessages();
        const int loads = Loads();
        EXPECT_EQ(nullptr, DR_Call("Cache", "ReloadResources"));
        EXPECT_EQ(static_cast<int>(row.reloaded.size()), Loads() - loads);
        for (const char* name : row.reloaded) EXPECT_EQ(1, DebugPrints("Reloading bitmap '" + std::string(name) + "'..."));
        int reloading = 0;
        for (const test_support::RecordedMessage& message : test_support::Messages(test_support::MessageKind::kDebugPrint))
            if (message.text.rfind("Reloading bitmap ", 0) == 0) reloading++;
        EXPECT_EQ(static_cast<int>(row.reloaded.size()), reloading);
        // Each keeps its own cache mode and is ready again.
        EXPECT_EQ(DR_CACHE_TEXTURE, same->cache_mode);
        EXPECT_EQ(DR_CACHE_TEXTURE | DR_CACHE_PIXELS, changed->cache_mode);
        EXPECT_NE(nullptr, changed->texture);
        EXPECT_NE(nullptr, changed->pixels);
        EXPECT_EQ(DRI_BITMAP_READY, unstamped->state);
        EXPECT_EQ(0, released->references);
    }
    EXPECT_EQ(200, changed->file_stamp);
    EXPECT_EQ(0, AllPopups());
}

// The asset manager loads on several threads: two threads taking references to one bitmap
// (and dropping those of loads), each with the other's loads and hibernations in flight, leave
// its count and cache mode as one thread doing all of it would.
bool SlowLoad(dr_bitmap_t* bitmap, uint32_t flags) {
    DR_Threading_Sleep(1);  // the other thread's references change meanwhile
    return FakeLoad(bitmap, flags);
}

TEST_F(BitmapRegistryTest, TwoThreadsLoadingOneBitmapKeepItsCountInStep) {
    DRI_SetBitmapLoadFunction(SlowLoad);
    ASSERT_TRUE(Start());
    struct Row {
        const char* name;
        bool by_get;  // GetBitmap: the creating call's reference and one more; LoadBitmap: one per call
        bool hibernated_first;  // each thread first asks for it with cache mode NOTHING
    };
    const Row rows[] = {
        {"shared_load.png", false, false},
        {"shared_get.png", true, false},
        {"shared_hibernated.png", false, true},
    };
    for (const Row& row : rows) {
        auto work = [this, &row] {
            if (row.hibernated_first) graphics_->DR_Graphics_GetBitmapWithCacheMode(row.name, DR_CACHE_NOTHING);
            for (int i = 0; i < 200; i++) {
                dr_bitmap_t* bitmap = row.by_get ? graphics_->DR_Graphics_GetBitmapWithCacheMode(row.name, DR_CACHE_PIXELS)
                                                 : graphics_->DR_Graphics_LoadBitmap(row.name, DR_CACHE_PIXELS);
                if (!row.by_get) graphics_->DR_Graphics_ReleaseBitmap(bitmap);
            }
        };
        bitmap_test::WorkerJob first, second;
        first.work = work;
        second.work = work;
        ASSERT_TRUE(DR_Threading_CreateThread("bitmap loader 1", bitmap_test::RunJob, &first, 0));
        ASSERT_TRUE(DR_Threading_CreateThread("bitmap loader 2", bitmap_test::RunJob, &second, 0));
        for (int i = 0; i < 20000 && !(first.done && second.done); i++) DR_Threading_Sleep(1);
        if (!(first.done && second.done)) abort();  // the jobs live on this stack
        int slot = -1;
        for (int i = 0; i < DR_Graphics_GetNumBitmaps(); i++) {
            const dr_bitmap_t* bitmap = DR_Graphics_GetBitmapByIndex(&i);
            if (bitmap && strcmp(bitmap->name, row.name) == 0) slot = i;
        }
        ASSERT_GE(slot, 0) << row.name;
        const dr_bitmap_t* bitmap = DR_Graphics_GetBitmapByIndex(&slot);
        EXPECT_EQ(row.by_get ? 2 : 0, bitmap->references) << row.name;
        EXPECT_EQ(row.by_get ? DR_CACHE_PIXELS : DR_CACHE_NOTHING, bitmap->cache_mode) << row.name;
        EXPECT_EQ(row.by_get, bitmap->pixels != nullptr) << row.name;
    }
    EXPECT_EQ(0, AllPopups());
}

TEST_F(BitmapRegistryTest, ACreatedBitmapReleasedToZeroFreesItsSlotForTheNextOne) {
    dr_bitmap_t* canvas = Create("canvas", 8, 8);
    ASSERT_NE(nullptr, canvas);
    EXPECT_EQ(DRI_BITMAP_READY, canvas->state);
    EXPECT_NE(nullptr, canvas->pixels);
    EXPECT_EQ(DR_CACHE_PIXELS | DR_CACHE_TEXTURE, canvas->cache_mode);
    const int slot = canvas->slot, count = graphics_->DR_Graphics_GetNumBitmaps();
    graphics_->DR_Graphics_ReleaseBitmap(canvas);
    EXPECT_EQ(nullptr, canvas->name);
    EXPECT_EQ(nullptr, graphics_->DR_Graphics_GetBitmapByIndex(&slot));
    EXPECT_EQ(count, graphics_->DR_Graphics_GetNumBitmaps());
    graphics_->DR_Graphics_ReleaseBitmap(canvas);  // a stale handle does nothing
    dr_bitmap_t* next = Create("next", 2, 2);
    EXPECT_EQ(canvas, next);
    EXPECT_EQ(slot, next->slot);
}

TEST_F(BitmapRegistryTest, AWorkerCannotFreeACreatedBitmap) {
    dr_bitmap_t* canvas = Create("canvas", 8, 8);
    ASSERT_TRUE(RunOnWorker("bitmap releaser", [this, canvas] { graphics_->DR_Graphics_ReleaseBitmap(canvas); }));
    EXPECT_EQ(1, Popups("DR_Graphics_ReleaseBitmap 'canvas' without reference counting is not possible from non-main "
                        "thread."));
    EXPECT_STREQ("canvas", canvas->name);
    EXPECT_NE(nullptr, canvas->pixels);
}

TEST_F(BitmapRegistryTest, OverReleasesArePoppedUpAndTheCountStaysAtZero) {
    DRI_SetBitmapLoadFunction(FakeLoad);
    dr_bitmap_t* got = graphics_->DR_Graphics_GetBitmap("got.png");
    graphics_->DR_Graphics_GetBitmap("got.png");
    graphics_->DR_Graphics_ReleaseBitmap(got);
    graphics_->DR_Graphics_ReleaseBitmap(got);
    EXPECT_EQ(1, Popups("Releasing bitmap 'got.png' too many times: ref counting will get messed up. NOTE: bitmap has "
                        "been accessed using GetBitmap which increses ref count by 1 once."));
    EXPECT_EQ(DR_CACHE_NOTHING, got->cache_mode);

    dr_bitmap_t* loaded = graphics_->DR_Graphics_LoadBitmap("loaded.png", DR_CACHE_PIXELS);
    graphics_->DR_Graphics_ReleaseBitmap(loaded);
    graphics_->DR_Graphics_ReleaseBitmap(loaded);
    EXPECT_EQ(1, Popups("Bitmap 'loaded.png' reference count less than zero."));
    EXPECT_EQ(0, loaded->references);
}

TEST_F(BitmapRegistryTest, TheTableHolds3072BitmapsAndReusesAFreedSlot) {
    char name[32];
    for (int i = 0; i < DRI_BITMAP_SLOTS; i++) {
        snprintf(name, sizeof name, "b%d", i);
        ASSERT_NE(nullptr, Create(name, 1, 1)) << i;
    }
    EXPECT_EQ(DRI_BITMAP_SLOTS, graphics_->DR_Graphics_GetNumBitmaps());
    EXPECT_EQ(nullptr, graphics_->DR_Graphics_GetBitmap("one_more.png"));
    EXPECT_EQ(1, Popups(" ! Ormel out of free bitmaps."));
    EXPECT_EQ(nullptr, Create("one_more", 1, 1));
    EXPECT_EQ(1, Popups("Failed to create bitmap 'one_more': Ormel is out of free bitmaps."));
    // Existing names are still found.
    EXPECT_NE(nullptr, graphics_->DR_Graphics_GetBitmapWithCacheMode("b7", DR_CACHE_LOOKUP_ONLY));

    const int slot = 100;
    graphics_->DR_Graphics_RemoveBitmapHandle(graphics_->DR_Graphics_GetBitmapByIndex(&slot));
    dr_bitmap_t* again = Create("again", 1, 1);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(slot, again->slot);
}

TEST_F(BitmapRegistryTest, OversizedBitmapsAreClampedToTheMaximumTextureSize) {
    ASSERT_TRUE(Start());
    const int m = DRI_GetMaximumTextureSize();
    ASSERT_GT(m, 16);
    struct Row {
        const char* name;
        int width, height;
        int expected_width, expected_height;
        int popups;
    };
    const Row rows[] = {
        {"wide", m + 1, 10, m, 10, 1},
        {"tall", 10, m + 7, 10, m, 1},
        {"empty", 0, -3, 1, 1, 0},
        {"fits", 16, 16, 16, 16, 0},
    };
    for (const Row& row : rows) {
        test_support::ClearMessages();
        dr_bitmap_t* bitmap = Create(row.name, row.width, row.height);
        ASSERT_NE(nullptr, bitmap);
        EXPECT_EQ(row.expected_width, bitmap->width) << row.name;
        EXPECT_EQ(row.expected_height, bitmap->pixel_height) << row.name;
        EXPECT_EQ(row.popups, AllPopups()) << row.name;
    }
    test_support::ClearMessages();
    Create("wide2", m + 1, 10);
    EXPECT_EQ(1, Popups("DR_Graphics_CreateBitmap: bitmap 'wide2' has too large dimension(s) (" + std::to_string(m + 1) +
                        ", 10), each dimension is clamped to " + std::to_string(m) + "."));
}

TEST_F(BitmapRegistryTest, ARenderTargetAskedForWithOtherParametersIsKept) {
    ASSERT_TRUE(Start());
    dr_bitmap_t* target = Create("shadow", 32, 32, 7, true);
    ASSERT_NE(nullptr, target);
    EXPECT_NE(nullptr, target->texture);
    EXPECT_EQ(DR_CACHE_TEXTURE, target->cache_mode);
    EXPECT_EQ(nullptr, target->pixels);
    EXPECT_EQ(target, Create("shadow", 32, 32, 8, true));
    EXPECT_EQ(1, Popups("DR_Graphics_CreateBitmap(): render target 'shadow' already exists and has different "
                        "parameters than the parameters passed to the function."));
    EXPECT_EQ(7, target->format);
    EXPECT_EQ(2, target->references);

    // Hibernated by its last release, the same parameters wake it.
    graphics_->DR_Graphics_ReleaseBitmap(target);
    graphics_->DR_Graphics_ReleaseBitmap(target);
    EXPECT_EQ(nullptr, target->texture);
    EXPECT_EQ(target, Create("shadow", 32, 32, 7, true));
    EXPECT_NE(nullptr, target->texture);
    EXPECT_EQ(DRI_BITMAP_READY, target->state);
}

TEST_F(BitmapRegistryTest, ValidationRefusesBrokenDepthsAndCubeMaps) {
    struct Row {
        const char* name;
        int type, format, width, height, depth;
        const char* popup;  // null: valid
    };
    const Row rows[] = {
        {"cube_ok", 3, 7, 64, 384, 1, nullptr},
        {"cube_size", 3, 7, 64, 380, 1, "The width and height of cube map 'cube_size' do not match."},
        {"cube_npot", 3, 7, 48, 288, 1, "Cube map 'cube_npot' must have power of two dimensions."},
        {"cube_depth", 3, 7, 64, 384, 2, "Bitmap 'cube_depth' must have depth of 1."},
        {"flat_depth", 1, 7, 8, 8, 4, "Bitmap 'flat_depth' must have depth of 1."},
        {"cube_depth_format", 3, 3, 64, 384, 1,
         "Depth formats (DR_TEXTURE_FORMAT_D*_FLOAT) are supported with 2D textures only."},
        {"volume", 2, 7, 8, 8, 4, nullptr},
    };
    for (const Row& row : rows) {
        test_support::ClearMessages();
        dr_bitmap_params_t params = Params(row.width, row.height, row.format, false, row.type);
        params.depth = row.depth;
        dr_bitmap_t* bitmap = DR_Graphics_CreateBitmap(row.name, &params);
        ASSERT_NE(nullptr, bitmap) << row.name;
        if (row.popup) {
            EXPECT_EQ(1, Popups(row.popup)) << row.name;
            EXPECT_EQ(DRI_BITMAP_NOT_LOADED, bitmap->state) << row.name;
            EXPECT_EQ(nullptr, bitmap->pixels) << row.name;
        } else {
            EXPECT_EQ(0, AllPopups()) << row.name;
            EXPECT_EQ(DRI_BITMAP_READY, bitmap->state) << row.name;
            EXPECT_NE(nullptr, bitmap->pixels) << row.name;
        }
    }
}

TEST_F(BitmapRegistryTest, FramesWrapAroundAndSourceRectanglesCountVFromTheBottom) {
    dr_bitmap_t* sequence = Create("sequence", 4, 4);
    free(sequence->pixels);
    sequence->pixels = nullptr;
    sequence->frame_count = 4;
    sequence->frames = static_cast<dr_bitmap_t*>(calloc(4, sizeof(dr_bitmap_t)));
    for (int i = 0; i < 4; i++) sequence->frames[i].width = 10 + i;
    struct Row {
        int index, shown;
    };
    for (const Row& row : {Row{-3, 0}, Row{9, 1}, Row{3, 3}, Row{4, 0}}) {
        graphics_->DR_Graphics_SetBitmapFrame(sequence, row.index);
        EXPECT_EQ(row.shown, sequence->current_frame) << row.index;
        EXPECT_EQ(10 + row.shown, sequence->width) << row.index;
    }

    dr_bitmap_t* sheet = Create("sheet", 4, 4);
    sheet->texture_width = 64;
    sheet->texture_height = 32;
    graphics_->DR_Graphics_SetBitmapSourceRectangle(sheet, 8, 4, 16, 8);
    EXPECT_FLOAT_EQ(0.125f, sheet->source[0]);
    EXPECT_FLOAT_EQ(0.875f, sheet->source[1]);
    EXPECT_FLOAT_EQ(0.375f, sheet->source[2]);
    EXPECT_FLOAT_EQ(0.625f, sheet->source[3]);
}

TEST_F(BitmapRegistryTest, RenderTargetFormatsFallBackToWhatTheRendererCanUse) {
    struct Row {
        const char* version;  // forced OpenGL ES version, null for the device's
        int format;
        bool texture;
        int format_after;     // -1: 6 when float colour buffers render, else 4
    };
    const Row rows[] = {
        {nullptr, 6, true, -1},
        {nullptr, 3, true, 3},
        {nullptr, 7, true, 7},
        {"2.0", 6, false, 6},
        {"2.0", 2, true, 2},
    };
    for (const Row& row : rows) {
        bitmap_test::ForcedVersion() = row.version;
        ASSERT_TRUE(Start());
        dr_bitmap_t* target = Create("target", 16, 16, row.format, true);
        ASSERT_NE(nullptr, target);
        const int expected = row.format_after >= 0 ? row.format_after
                             : (GL()->GetFeatures2() & DRI_GL_FEATURE2_COLOR_BUFFER_FLOAT) ? 6
                                                                                           : 4;
        EXPECT_EQ(row.texture, target->texture != nullptr) << row.format;
        EXPECT_EQ(row.texture, target->has_texture != 0) << row.format;
        EXPECT_EQ(expected, target->format) << row.format;
        graphics_->DR_Graphics_RemoveBitmapHandle(target);
        DRI_StopRenderer();
    }
}

TEST_F(BitmapRegistryTest, StopAndStartGiveReferencedBitmapsTheirTexturesBack) {
    DRI_SetBitmapLoadFunction(FakeLoad);
    ASSERT_TRUE(Start());
    dr_bitmap_t* white = DRI_GetRendererObjects().renderer->white_texture;
    ASSERT_NE(nullptr, white);
    EXPECT_STREQ("WHITE_TEXTURE", white->name);
    EXPECT_EQ((std::vector<int>{255, 255, 255, 255}), ReadTexel(white->texture, 15, 15));

    dr_bitmap_t* shadow = Create("shadow", 32, 32, 7, true);
    dr_bitmap_t* old = Create("old", 32, 32, 7, true);
    graphics_->DR_Graphics_ReleaseBitmap(old);
    dr_bitmap_t* hero = graphics_->DR_Graphics_LoadBitmap("hero.png", DR_CACHE_TEXTURE);
    dr_bitmap_t* canvas = Create("canvas", 8, 8);
    Fill(canvas, 1, 2, 3, 4);
    graphics_->DR_Graphics_SetBitmapCacheMode(canvas, DR_CACHE_TEXTURE);
    ASSERT_NE(nullptr, shadow->texture);
    ASSERT_NE(nullptr, hero->texture);
    ASSERT_NE(nullptr, canvas->texture);
    EXPECT_EQ(nullptr, old->texture);

    DRI_StopRenderer();
    for (dr_bitmap_t* bitmap : {shadow, hero, canvas}) EXPECT_EQ(nullptr, bitmap->texture) << bitmap->name;
    EXPECT_NE(nullptr, canvas->pixels);
    EXPECT_TRUE(Restored().empty());

    ASSERT_TRUE(Start());
    for (dr_bitmap_t* bitmap : {shadow, hero, canvas}) {
        EXPECT_NE(nullptr, bitmap->texture) << bitmap->name;
        EXPECT_EQ(1, bitmap->has_texture) << bitmap->name;
    }
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), ReadTexel(canvas->texture, 0, 0));
    EXPECT_EQ(DR_CACHE_TEXTURE, hero->cache_mode);
    EXPECT_EQ(2, Loads());
    // The hibernated target stays asleep; the program hears about the other one once.
    EXPECT_EQ(nullptr, old->texture);
    EXPECT_EQ((std::vector<dr_bitmap_t*>{shadow}), Restored());
    ASSERT_NE(nullptr, DRI_GetRendererObjects().renderer->white_texture);
    EXPECT_NE(nullptr, DRI_GetRendererObjects().renderer->white_texture->texture);
}

}  // namespace
