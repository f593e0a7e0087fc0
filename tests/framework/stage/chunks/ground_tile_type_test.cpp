#include "framework/stage/chunks/ground_tile_type.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "framework/stage/chunks/stage_cell.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::MessageKind;

// Bitmaps of a fixed size, named after their path; files exist when listed.
dr_bitmap_t g_bitmaps[4];
int g_bitmap_count = 0;
std::vector<std::string> g_existing;

dr_bitmap_t* FakeLoadBitmap(const char* name, int) {
    if (g_bitmap_count >= 4) return nullptr;
    dr_bitmap_t* bitmap = &g_bitmaps[g_bitmap_count++];
    memset(bitmap, 0, sizeof *bitmap);
    bitmap->name = const_cast<char*>(name);
    bitmap->kind = 1;
    bitmap->width = 120;
    bitmap->height = 240;
    return bitmap;
}

// The folder's files: one broken type file and three diffuse images, one of them named by a
// type file's id.
dr_string_list_t* FakeFindFiles(const char* path, const char* wildcards, bool) {
    std::vector<const char*> found;
    if (strcmp(path, "ground-tiles/") == 0 && strcmp(wildcards, "*.xml") == 0) {
        found = {"ground-tiles/broken.xml"};
    } else if (strcmp(path, "ground-tiles/") == 0) {
        found = {"ground-tiles/mud-diffuse.png", "ground-tiles/sand-diffuse.jpg", "ground-tiles/broken-diffuse.png"};
    }
    dr_string_list_t* list = new dr_string_list_t{nullptr, static_cast<int>(found.size())};
    if (!found.empty()) list->items = new char*[found.size()];
    for (size_t i = 0; i < found.size(); i++) list->items[i] = strdup(found[i]);
    return list;
}

bool FakeFileExists(const char* path) {
    for (const std::string& file : g_existing) {
        if (file == path) return true;
    }
    return false;
}

class GroundTileTypeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        engine_.Fake(&dr_api_t::graphics)->DR_Graphics_LoadBitmap = FakeLoadBitmap;
        engine_.Fake(&dr_api_t::fs)->DR_FileSystem_FileExists = FakeFileExists;
        g_bitmap_count = 0;
        g_existing.clear();
        GroundTileType::DeleteAll();
    }
    void TearDown() override { GroundTileType::DeleteAll(); }

    test_support::TestEngine engine_;
};

TEST_F(GroundTileTypeTest, DisplayNamesComeFromIdsWhenNoNameIsGiven) {
    struct Case {
        const char* id;
        const char* name;
    } cases[] = {{"grass-dark_wet", "Grass dark wet"}, {"9-stones", "9 stones"}, {"", ""}, {"a", "A"}};
    for (const Case& c : cases) EXPECT_STREQ(GroundTileType::DisplayNameFromId(c.id).c_str(), c.name) << c.id;

    GroundTileType* named = GroundTileType::Create("mud");
    named->name.Assign("Swamp");
    named->Finish();
    EXPECT_STREQ(named->name.c_str(), "Swamp");
}

TEST_F(GroundTileTypeTest, SkipRenderingIsAWholeWordOfTheTags) {
    struct Case {
        const char* text;
        bool skip;
    } cases[] = {
        {"WET,SKIP_RENDERING", true}, {"SKIP_RENDERING", true},   {"A;SKIP_RENDERING B", true},
        {"SKIP_RENDERINGS", false},   {"NO_SKIP_RENDERING", false}, {"X SKIP_RENDERINGX SKIP_RENDERING", true},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(GroundTileType::TagTextHasWord(c.text, "SKIP_RENDERING"), c.skip) << c.text;
}

TEST_F(GroundTileTypeTest, NodeValuesSetSpansAndOffsets) {
    struct Case {
        const char* size;
        int span_x, span_y;
    } cases[] = {{"180", 3, 3}, {nullptr, 2, 4}, {"59", 0, 0}};
    for (const Case& c : cases) {
        DMArray info;
        DMNode* node = info.AppendNode();
        node->SetValue("diffuse", "ground-tiles/stone-diffuse.png");
        if (c.size) node->SetValue("size", c.size);
        node->SetValue("z_offset", "-2.5");
        node->SetValue("tags", "WET,SKIP_RENDERING");
        node->SetValue("forced_tile_pattern_marker", "#x");
        GroundTileType* type = GroundTileType::Create("stone");
        type->ReadFromNode(node);
        EXPECT_EQ(type->span_x, c.span_x) << (c.size ? c.size : "image");
        EXPECT_EQ(type->span_y, c.span_y) << (c.size ? c.size : "image");
        EXPECT_FLOAT_EQ(type->z_offset, -2.5f);
        EXPECT_TRUE(type->skip_rendering);
        EXPECT_EQ(type->forced_tile_pattern_marker, '#');
        GroundTileType::DeleteAll();
        g_bitmap_count = 0;
    }

    // A node without a diffuse texture keeps loading with a popup.
    DMArray info;
    DMNode* node = info.AppendNode();
    GroundTileType* bare = GroundTileType::Create("bare");
    test_support::ClearMessages();
    bare->ReadFromNode(node);
    EXPECT_EQ(bare->diffuse, nullptr);
    EXPECT_EQ(test_support::LeveledTexts(MessageKind::kPopup).size(), 1u);
}

TEST_F(GroundTileTypeTest, AnImageGivesSpansAndItsSiblingTextures) {
    struct Case {
        std::vector<std::string> files;
        bool normals, specular;
    } cases[] = {
        {{}, false, false},
        {{"ground-tiles/mud-specular.png"}, false, false},  // specular only with normals
        {{"ground-tiles/mud-normals.png", "ground-tiles/mud-specular.png"}, true, true},
    };
    for (const Case& c : cases) {
        g_existing = c.files;
        g_bitmap_count = 0;
        GroundTileType* mud = GroundTileType::Create("mud");
        mud->InitFromImage("ground-tiles/mud-diffuse.png");
        EXPECT_EQ(mud->span_x, 2);
        EXPECT_EQ(mud->span_y, 4);
        EXPECT_EQ(mud->normals != nullptr, c.normals);
        EXPECT_EQ(mud->specular != nullptr, c.specular);
        GroundTileType::DeleteAll();
    }
}

TEST_F(GroundTileTypeTest, LoadingReadsTheFolderAndFinishesEveryType) {
    engine_.table()->fs->DR_FileSystem_FindFiles = FakeFindFiles;
    GroundTileType::LoadAll();
    // The broken file is skipped with its message; each image makes a type of its own.
    EXPECT_EQ(test_support::LeveledTexts(MessageKind::kLog),
              std::vector<std::string>{"1 Ground tile file 'ground-tiles/broken.xml' is missing array."});
    ASSERT_EQ(GroundTileType::GetCount(), 3);
    const char* ids[] = {"mud", "sand", "broken"};
    const char* names[] = {"Mud", "Sand", "Broken"};
    for (int i = 0; i < 3; i++) {
        GroundTileType* type = GroundTileType::GetByIndex(i);
        EXPECT_STREQ(type->id.c_str(), ids[i]);
        EXPECT_STREQ(type->name.c_str(), names[i]);
        EXPECT_EQ(type->index, i);
        EXPECT_EQ(type->span_x, 2);
        EXPECT_EQ(type->material.textures[0].bitmap, type->diffuse);
    }
    EXPECT_EQ(test_support::Texts(MessageKind::kDebugPrint).back(), "3 ground tile types loaded.");
}

TEST_F(GroundTileTypeTest, RenamedIdsAreFollowedAndCyclesEndAtAPlaceholder) {
    DMArray mappings;
    mappings.SetNodeValue("old-stone", "to", "stone");
    mappings.SetNodeValue("stone", "to", "stone2");
    mappings.SetNodeValue("loop-a", "to", "loop-b");
    mappings.SetNodeValue("loop-b", "to", "loop-a");
    GroundTileType* stone2 = GroundTileType::Create("stone2");
    stone2->Finish();

    test_support::ClearMessages();
    EXPECT_EQ(GroundTileType::GetByNameWithMappings("old-stone", &mappings), stone2);
    EXPECT_TRUE(test_support::LeveledTexts(MessageKind::kPopup).empty());

    // An unknown id without a mapping: one popup, then the placeholder is found again.
    GroundTileType* unknown = GroundTileType::GetByNameWithMappings("lava", &mappings);
    ASSERT_NE(unknown, nullptr);
    EXPECT_STREQ(unknown->id.c_str(), "lava");
    EXPECT_EQ(GroundTileType::GetByNameWithMappings("lava", &mappings), unknown);
    EXPECT_EQ(test_support::LeveledTexts(MessageKind::kPopup),
              std::vector<std::string>{"1 Unknown ground tile type 'lava'. Generating placeholder type for this session."});

    // A circular chain ends instead of hanging the load.
    GroundTileType* looped = GroundTileType::GetByNameWithMappings("loop-a", &mappings);
    ASSERT_NE(looped, nullptr);
    EXPECT_EQ(GroundTileType::GetByNameWithMappings("loop-a", &mappings), looped);
}

// A diffuse with an alpha channel makes the tile transparent, which keeps its cells out of the
// ground model; an unknown type shows the engine's placeholder bitmap.
TEST_F(GroundTileTypeTest, AlphaDiffusesMakeTransparentTilesThatLeaveGapsInTheGround) {
    auto* graphics = engine_.Fake(&dr_api_t::graphics);
    graphics->DR_Graphics_LoadBitmap = FakeLoadBitmap;
    graphics->DR_Graphics_GetBitmap = [](const char* name) -> dr_bitmap_t* {
        static dr_bitmap_t none{};
        return strcmp(name, "!NONE") == 0 ? &none : nullptr;
    };
    struct Case {
        const char* id;
        uint16_t flags;
        bool transparent;
    } cases[] = {{"glass", DRI_BITMAP_ALPHA, true}, {"stone", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        GroundTileType* type = GroundTileType::Create(c.id);
        type->InitFromImage((std::string("ground-tiles/") + c.id + "-diffuse.png").c_str());
        ASSERT_NE(nullptr, type->diffuse);
        type->diffuse->flags = c.flags;
        type->Finish();
        EXPECT_EQ(c.transparent, type->transparent);
        EXPECT_EQ(c.transparent, type->material.has_alpha);
        StageCell cell;
        cell.tile_type = type;
        EXPECT_EQ(!c.transparent, CellHasGround(&cell));
    }
    DMArray mappings;
    GroundTileType* unknown = GroundTileType::GetByNameWithMappings("lava", &mappings);
    ASSERT_NE(nullptr, unknown);
    EXPECT_NE(nullptr, unknown->diffuse);
}

}  // namespace
