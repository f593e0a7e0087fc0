// The stage map image without a renderer: the file beside the stage (or under "textures/"),
// the cached image or its placeholder, the size limits and the refused output path.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/threading.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/startup/services_table.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace stage_map_image_test {

using test_support::MessageKind;

// What the fake bitmap slots were asked.
struct BitmapCalls {
    std::vector<std::string> loaded, got, created, released;
    std::vector<std::pair<int, int>> sizes;
    dr_bitmap_t loaded_bitmap = {};
    dr_bitmap_t placeholder = {};
};
BitmapCalls* g_calls = nullptr;

dr_bitmap_t* FakeLoad(const char* name, int cache_mode) {
    g_calls->loaded.push_back(std::string(name) + " " + std::to_string(cache_mode));
    g_calls->loaded_bitmap.references = 1;
    return &g_calls->loaded_bitmap;
}
dr_bitmap_t* FakeGet(const char* name) {
    g_calls->got.push_back(name);
    return &g_calls->placeholder;
}
// No render target is made, so a map image that passed the limits ends there.
dr_bitmap_t* FakeCreate(const char* name, const dr_bitmap_params_t* params) {
    g_calls->created.push_back(name);
    g_calls->sizes.push_back({params->width, params->height});
    return nullptr;
}
void FakeRelease(dr_bitmap_t* bitmap) { g_calls->released.push_back(bitmap->name ? bitmap->name : ""); }

class StageMapImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        test_support::ResetMemoryFiles();
        test_support::ClearMessages();
        engine_.Fill(DRI_FillServicesTable)
            .Set(&dr_api_t::DR_Popup, test_support::RecordPopup)
            .Set(&dr_api_t::DR_Log, test_support::RecordLog)
            .Set(&dr_api_t::DR_DebugPrint, test_support::RecordDebugPrint);
        test_support::InstallMemoryFiles(engine_.Patch(&dr_api_t::fs));
        dr_graphics_api_t* graphics = engine_.Patch(&dr_api_t::graphics);
        graphics->DR_Graphics_LoadBitmap = FakeLoad;
        graphics->DR_Graphics_GetBitmap = FakeGet;
        graphics->DR_Graphics_CreateBitmap = FakeCreate;
        graphics->DR_Graphics_ReleaseBitmap = FakeRelease;
        calls_.loaded_bitmap.name = const_cast<char*>("stages/a/level.jpg");
        calls_.placeholder.name = const_cast<char*>("!NONE");
        g_calls = &calls_;
        fw().console.Initialize();
        stage_.Initialize(16, 10, false, 2);
    }
    void TearDown() override {
        stage_.Free();
        g_calls = nullptr;
        for (int i = 0; i < fw().console.messages.Count(); i++) delete fw().console.messages[i];
        fw().console.messages.Clear();
        if (fw().console.lock) dr->threading->DR_Threading_DestroyMutex(fw().console.lock);
        fw().console.lock = nullptr;
        fw().console.enabled = false;
        test_support::ResetMemoryFiles();
    }
    static CobaltfernFramework& fw() { return CobaltfernFramework::Instance(); }
    static std::map<std::string, std::string>& Files() { return test_support::MemoryFiles().files; }
    static std::vector<std::string> Warnings() {
        std::vector<std::string> texts;
        for (int i = 0; i < fw().console.messages.Count(); i++) texts.push_back(fw().console.messages[i]->text.c_str());
        return texts;
    }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    BitmapCalls calls_;
    Stage stage_;
};

TEST_F(StageMapImageTest, TheImageLiesUnderTexturesWhenThatFileExistsElseBesideTheStage) {
    const struct {
        const char* filename;
        const char* existing;  // null: no image under "textures/"
        const char* path;
    } cases[] = {
        {"stages/a/level.xml", "stages/a/textures/level.jpg", "stages/a/textures/level.jpg"},
        {"stages/a/level.xml", nullptr, "stages/a/level.jpg"},
        {"stages/a/level.stage", "stages/a/textures/level.jpg", "stages/a/textures/level.jpg"},
        {"res://stages/b.stage", nullptr, "res://stages/b.jpg"},
        {"level.xml", "/textures/level.jpg", "/textures/level.jpg"},
        {"level.xml", nullptr, "level.jpg"},
        {"", nullptr, ""},
        // A generated level is named by its script: no image file belongs to it.
        {"scripts/level-generation/dungeon.nut", "scripts/level-generation/dungeon.nut", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filename) + (c.existing ? " with textures" : ""));
        Files().clear();
        if (c.existing) Files()[c.existing] = "jpg";
        stage_.filename.Assign(c.filename);
        EXPECT_EQ(c.path, std::string(stage_.GetMapImageFilePath().c_str()));
    }
}

TEST_F(StageMapImageTest, TheCachedImageIsItsFileOrThePlaceholderUntilReleased) {
    stage_.filename.Assign("stages/a/level.xml");
    EXPECT_EQ(&calls_.placeholder, stage_.GetMapImage()) << "no file yet";
    EXPECT_EQ(std::vector<std::string>{"!NONE"}, calls_.got);
    stage_.ReleaseMapImage();
    EXPECT_TRUE(calls_.released.empty()) << "the placeholder is only forgotten";
    EXPECT_EQ(nullptr, stage_.map_image);

    Files()["stages/a/level.jpg"] = "jpg";
    EXPECT_EQ(&calls_.loaded_bitmap, stage_.GetMapImage());
    EXPECT_EQ(&calls_.loaded_bitmap, stage_.GetMapImage()) << "cached";
    EXPECT_EQ(std::vector<std::string>{"stages/a/level.jpg 4"}, calls_.loaded);
    stage_.ReleaseMapImage();
    EXPECT_EQ(std::vector<std::string>{"stages/a/level.jpg"}, calls_.released);
    EXPECT_EQ(nullptr, stage_.map_image);

    // Freeing the stage drops the image it holds.
    EXPECT_NE(nullptr, stage_.GetMapImage());
    stage_.Free();
    EXPECT_EQ(nullptr, stage_.map_image);
    EXPECT_EQ(2u, calls_.released.size());

    stage_.Initialize(4, 4, false, 2);
    stage_.filename.Assign("");
    EXPECT_EQ(nullptr, stage_.GetMapImage()) << "no file name";
}

TEST_F(StageMapImageTest, AGeneratedLevelsScriptIsNeverLoadedAsItsImage) {
    const char* const script = "scripts/level-generation/dungeon.nut";
    Files()[script] = "function Generate() {}";
    stage_.filename.Assign(script);
    EXPECT_EQ(nullptr, stage_.GetMapImage());
    EXPECT_TRUE(calls_.loaded.empty());
    EXPECT_TRUE(calls_.got.empty());
}

TEST_F(StageMapImageTest, EachSideMustBeAboveFourAndAtMost16383) {
    const struct {
        int width, height;
        const char* warning;  // null: accepted (the targets are asked for)
    } cases[] = {
        {5, 5, nullptr},
        {16383, 16383, nullptr},
        {4, 4, "Too small texture size 4x4."},
        {5, 4, "Too small texture size 5x4."},
        {0, 300, "Too small texture size 0x300."},
        {16384, 5, "Too large texture size 16384x5. Limit is 16384 per dimension."},
        {5, 16384, "Too large texture size 5x16384. Limit is 16384 per dimension."},
    };
    stage_.filename.Assign("stages/a.xml");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        calls_.created.clear();
        calls_.sizes.clear();
        const size_t before = Warnings().size();
        EXPECT_EQ(nullptr, stage_.RenderMapImage(stage_.GetChunk(0), c.width, c.height));
        if (c.warning) {
            ASSERT_EQ(before + 1, Warnings().size());
            EXPECT_EQ(c.warning, Warnings().back());
            EXPECT_TRUE(calls_.created.empty());
        } else {
            EXPECT_EQ(before, Warnings().size());
            EXPECT_EQ((std::vector<std::string>{"stages/a.xml.color", "temp_chunk_map_depth"}), calls_.created);
            EXPECT_EQ(std::make_pair(c.width, c.height), calls_.sizes[0]);
        }
    }
    EXPECT_FALSE(stage_.rendering_map_image);
    EXPECT_EQ(nullptr, stage_.RenderMapImage(nullptr, 5, 5)) << "no chunk";
}

TEST_F(StageMapImageTest, TheFileSizeIsTheStageInUnitsScaledAndRoundedHalfAwayFromZero) {
    const struct {
        int cells_x, cells_y;
        float scale;
        int width, height;
    } cases[] = {
        {16, 10, 0.5f, 480, 300},
        {16, 10, 0.25f, 240, 150},
        {3, 3, 0.025f, 5, 5},  // 4.5 rounds up to 5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        stage_.Initialize(c.cells_x, c.cells_y, false, 2);
        calls_.sizes.clear();
        EXPECT_FALSE(stage_.CreateStageMapImageFile("res://stages/a.jpg", 60, c.scale));
        ASSERT_FALSE(calls_.sizes.empty());
        EXPECT_EQ(std::make_pair(c.width, c.height), calls_.sizes[0]);
    }
}

TEST_F(StageMapImageTest, APathOutsideTheResourcesGetsThePopupAndNoImage) {
    for (const char* path : {"user://maps/a.jpg", "stages/a.jpg", "/tmp/a.jpg"}) {
        SCOPED_TRACE(path);
        test_support::ClearMessages();
        calls_.created.clear();
        EXPECT_FALSE(stage_.CreateStageMapImageFile(path, 60, 0.5f));
        EXPECT_EQ(std::vector<std::string>{"Stage::CreateStageMapImageFile output file needs to start with res://. '" +
                                           std::string(path) + "' is wrong."},
                  test_support::Texts(MessageKind::kPopup));
        EXPECT_TRUE(calls_.created.empty()) << "nothing is rendered";
        EXPECT_FALSE(Files().count(path)) << "nothing is written";
    }
    // A multichunk stage and a null path make nothing, silently.
    test_support::ClearMessages();
    EXPECT_FALSE(stage_.CreateStageMapImageFile(nullptr, 60, 0.5f));
    stage_.Initialize(40, 40, true, 2);
    EXPECT_FALSE(stage_.CreateStageMapImageFile("res://stages/a.jpg", 60, 0.5f));
    EXPECT_TRUE(calls_.created.empty());
    EXPECT_TRUE(test_support::Texts(MessageKind::kPopup).empty());
}

class PlainDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Plain"; }
};

TEST_F(StageMapImageTest, APrefabSaveRendersItsMapImageAtHalfScaleBesideIt) {
    PlainDelegate delegate;
    stage_.filename.Assign("res://prefabs/room.xml");
    const struct {
        const char* path;
        bool rendered;
    } cases[] = {
        {"res://prefabs/room.xml", true},
        {"res://data/prefabs/room.stage", true},
        {"res://stages/start.xml", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        calls_.sizes.clear();
        test_support::ClearMessages();
        EXPECT_TRUE(delegate.OnBeforeSaveStage(&stage_, c.path)) << "the save always goes on";
        if (c.rendered) {
            ASSERT_FALSE(calls_.sizes.empty());
            EXPECT_EQ(std::make_pair(480, 300), calls_.sizes[0]);
            EXPECT_EQ("Updating stage map file.", Warnings().back());
        } else {
            EXPECT_TRUE(calls_.sizes.empty());
        }
        EXPECT_TRUE(test_support::Texts(MessageKind::kPopup).empty()) << "a resource path is accepted";
    }
}

}  // namespace stage_map_image_test
