// The game delegate's stage rules: the clear colour from the fog, the checks and the layout
// cache around stage saves, the terrain's detail texture and the editor overlay.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "engine/data/data_exports.h"
#include "engine/graphics/models/model_material.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "game/flow/gloomkin_delegate.h"
#include "game/flow/gloomkin_delegate_stage.h"
#include "game/levelgen/layout_cache.h"
#include "game/levelgen/level_generator.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace gloomkin_delegate_stage_test {

// ---- Fakes the recording graphics does not have. ----
std::vector<std::string> g_depth_calls;
int g_depth_write = 0;
void SetRenderState(int state, int value) {
    if (state == 4) g_depth_write = value;
    g_depth_calls.push_back("state " + std::to_string(state) + " " + std::to_string(value));
}
int GetRenderState(int state) { return state == 4 ? g_depth_write : 0; }
void ClearDepth(float) { g_depth_calls.push_back(g_depth_write ? "ClearDepth, writes on" : "ClearDepth, writes off"); }

// Bitmaps by name, 32 pixels wide, made on first lookup.
std::map<std::string, dr_bitmap_t> g_bitmaps;
dr_bitmap_t* GetBitmap(const char* name) {
    dr_bitmap_t& bitmap = g_bitmaps[name];
    bitmap.width = bitmap.height = 32;
    return &bitmap;
}
std::string NameOf(const dr_bitmap_t* bitmap) {
    for (const auto& entry : g_bitmaps) {
        if (&entry.second == bitmap) return entry.first;
    }
    return "?";
}
struct DrawnBitmap {
    std::string name;
    float x, y, angle, scale, alpha;
};
std::vector<DrawnBitmap> g_drawn;
void DrawBitmapRS(dr_bitmap_t* bitmap, const float* x, const float* y, const float* angle, const float* scale) {
    g_drawn.push_back({NameOf(bitmap), *x, *y, *angle, *scale, DRI_GetRecordingGraphicsState()->color.a});
}
std::map<const dr_bitmap_t*, int> g_references;
void IncreaseBitmapReferenceCount(dr_bitmap_t* bitmap, const int* amount) { g_references[bitmap] += *amount; }

std::set<std::string> g_features;
bool FeatureExists(const char* name) { return name && g_features.count(name) > 0; }

class GloomkinDelegateStageTest : public testing::Test {
protected:
    static void SetUpTestSuite() { DRI_InitThreading(); }
    void SetUp() override {
        engine_.RecordMessages();
        dr_graphics_api_t* graphics = engine_.Fake(&dr_api_t::graphics);
        DRI_FillRecordingGraphicsTable(graphics);
        DRI_FillRecordingShapeAndTextSlots(graphics);
        DRI_ResetRecordingGraphics();
        graphics->DR_Graphics_SetRenderState = SetRenderState;
        graphics->DR_Graphics_GetRenderState = GetRenderState;
        graphics->DR_Graphics_ClearDepth = ClearDepth;
        graphics->DR_Graphics_GetBitmap = GetBitmap;
        graphics->DR_Graphics_DrawBitmapRS = DrawBitmapRS;
        graphics->DR_Graphics_IncreaseBitmapReferenceCount = IncreaseBitmapReferenceCount;
        g_depth_calls.clear();
        g_depth_write = 0;
        g_drawn.clear();
        g_references.clear();
        FillStageDataExports(&DRI_DataExports);
        // Texts need a font; the recording graphics never reads it.
        saved_font_ = CobaltfernFramework::Instance().engine_resources.small_font;
        CobaltfernFramework::Instance().engine_resources.small_font = reinterpret_cast<dr_font_t*>(&font_);
        stage_.Initialize(16, 10, false, 2);
    }
    void TearDown() override {
        CobaltfernFramework::Instance().main_stage = nullptr;
        CobaltfernFramework::Instance().engine_resources.small_font = saved_font_;
        stage_.Free();
        ClearStageDataExports(&DRI_DataExports);
        DRI_ResetRecordingGraphics();
    }
    SOMarker* Marker(const char* type, float x, float y, int size) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_MARKER;
        info.position[0] = x;
        info.position[1] = y;
        auto* marker = static_cast<SOMarker*>(stage_.CreateStageObject(info));
        stage_.FinishStageObjectCreation(marker, true);
        marker->marker_type = type;
        marker->key_values.SetKeyValueInteger("size", size);
        return marker;
    }
    // The texts drawn since the last reset, in order.
    static std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
            if (std::string(call->name) == "DrawText") texts.push_back(call->text);
        }
        return texts;
    }
    static int Count(const char* name) {
        int count = 0;
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) count += std::string(DRI_GetRecordedGraphicsCall(i)->name) == name;
        return count;
    }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
    char font_ = 0;
    dr_font_t* saved_font_ = nullptr;
    GloomkinCobaltfernDelegate game_;
};

TEST_F(GloomkinDelegateStageTest, TheClearColourIsTheFogsOnlyWhenTheStageAsksForIt) {
    struct Case {
        const char* name;
        bool from_fog_set, from_fog, fog_on, map_image;
        float red, green, blue;
    } cases[] = {
        {"fog on, not asked", false, false, true, false, 0.0f, 0.0f, 0.0f},
        {"asked, fog on", true, true, true, false, 0.25f, 0.5f, 0.125f},
        {"asked, fog off", true, true, false, false, 0.0f, 0.0f, 0.0f},
        {"asked, fog off, map image", true, true, false, true, 0.25f, 0.5f, 0.125f},
        {"asked false, fog on", true, false, true, false, 0.0f, 0.0f, 0.0f},
    };
    const float fog[4] = {0.5f, 1.0f, 0.25f, 0.5f};
    for (const Case& c : cases) {
        stage_.key_values.Clear();
        if (c.from_fog_set) stage_.key_values.SetKeyValueBoolean("bgcolor_from_fog", c.from_fog);
        stage_.fog.enabled = c.fog_on;
        for (int i = 0; i < 4; i++) stage_.fog.color[i] = fog[i];
        stage_.rendering_map_image = c.map_image;
        g_depth_calls.clear();
        DRI_ResetRecordingGraphics();
        game_.SetupStageLighting(&stage_, nullptr);
        EXPECT_EQ((std::vector<std::string>{"state 4 1", "ClearDepth, writes on", "state 4 0"}), g_depth_calls) << c.name;
        ASSERT_EQ(1, DRI_GetRecordedGraphicsCallCount()) << c.name;
        const dr_recorded_graphics_call_t* clear = DRI_GetRecordedGraphicsCall(0);
        EXPECT_STREQ("ClearRGB", clear->name) << c.name;
        EXPECT_FLOAT_EQ(c.red, clear->values[0]) << c.name;
        EXPECT_FLOAT_EQ(c.green, clear->values[1]) << c.name;
        EXPECT_FLOAT_EQ(c.blue, clear->values[2]) << c.name;
    }
    stage_.rendering_map_image = false;
}

TEST_F(GloomkinDelegateStageTest, LayoutAndPrefabSavesGoThroughTheStageChecks) {
    // The stage holds no markers, so a layout (no revenge target) and a prefab (no detailing
    // marker) are refused; prefabs kept with the stages, other stages and no path are not checked.
    struct Case {
        const char* path;
        bool saved;
    };
    const Case cases[] = {
        {"res://prefabs/room.xml", false}, {"res://stages/prefabs/room.xml", true}, {"res://layouts/a.xml", false},
        {"res://layouts/prefabs/a.xml", false}, {"res://stages/start.xml", true}, {nullptr, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(game_.OnBeforeSaveStage(&stage_, c.path), c.saved) << (c.path ? c.path : "null");
    }
}

TEST_F(GloomkinDelegateStageTest, TheGroundDetailTextureGoesToEachTerrainMaterialWithAReference) {
    CobaltfernFramework::Instance().main_stage = &stage_;
    ModelSurfaceMaterial material;
    material.Init();
    game_.OnTerrainChunkModelCreated(&material);
    EXPECT_EQ(nullptr, material.textures[ModelSurfaceMaterial::CUSTOM].bitmap);
    EXPECT_TRUE(g_references.empty());

    dr_bitmap_t detail = {};
    stage_.key_values.SetKeyValueBitmap("ground_detail_texture", &detail);
    const int before = g_references[&detail];
    game_.OnTerrainChunkModelCreated(&material);
    EXPECT_EQ(&detail, material.textures[ModelSurfaceMaterial::CUSTOM].bitmap);
    EXPECT_EQ(before + 1, g_references[&detail]);

    // A ground material prepared for a question (the editor's copy) gets the texture without a
    // reference, which nothing would give back.
    ModelSurfaceMaterial copy;
    copy.Init();
    game_.PrepareGroundMaterial(&copy);
    EXPECT_EQ(&detail, copy.textures[ModelSurfaceMaterial::CUSTOM].bitmap);
    EXPECT_EQ(before + 1, g_references[&detail]);
    stage_.key_values.Clear();
}

TEST_F(GloomkinDelegateStageTest, OutsideTheEditorOnlyTheArrowIsDrawn) {
    Marker("prefab_location", 300.0f, 300.0f, 2);
    stage_.stage_editor_open = false;
    game_.DrawOverlay(&stage_, nullptr);
    ASSERT_EQ(1u, g_drawn.size());
    EXPECT_EQ("ui/gfx/formicon-arrow.png", g_drawn[0].name);
    EXPECT_FLOAT_EQ(0.0f, g_drawn[0].x);
    EXPECT_FLOAT_EQ(0.0f, g_drawn[0].y);
    EXPECT_FLOAT_EQ(0.01f, g_drawn[0].scale);
    EXPECT_EQ(0, Count("DrawRect"));
    EXPECT_TRUE(Texts().empty());
}

TEST_F(GloomkinDelegateStageTest, TheEditorShowsMarkersPrefabSquaresAndTheirFormIcons) {
    SOMarker* start = Marker("node_marker", 120.0f, 120.0f, 1);
    SOMarker* end = Marker("node_marker", 480.0f, 120.0f, 1);
    start->key_values.SetKeyValueString("text", "entry");
    start->key_values.SetKeyValueStageObjectReference("connection_0", end);
    SOMarker* rect = Marker("rect_marker", 600.0f, 300.0f, 2);
    rect->key_values.SetKeyValueString("debug", "rect debug");
    SOMarker* prefab = Marker("prefab_location", 300.0f, 300.0f, 2);
    prefab->key_values.SetKeyValueString("type", "tcross");
    prefab->key_values.SetKeyValueString("text", "hall");
    prefab->key_values.SetKeyValueString("creation_tip", "NONE");
    prefab->key_values.SetKeyValueString("loot_tip", "chest");
    Marker("prefab_location", 900.0f, 300.0f, 0)->key_values.SetKeyValueString("text", "no size");
    stage_.stage_editor_open = true;
    game_.DrawOverlay(&stage_, nullptr);

    // The arrow at the origin, the connection's arrow at its midpoint pointing along +x, and
    // the prefab's form icon over its square at alpha 0.3.
    ASSERT_EQ(3u, g_drawn.size());
    EXPECT_EQ("ui/gfx/formicon-arrow.png", g_drawn[0].name);
    EXPECT_EQ("ui/gfx/formicon-arrow.png", g_drawn[1].name);
    EXPECT_FLOAT_EQ(300.0f, g_drawn[1].x);
    EXPECT_FLOAT_EQ(120.0f, g_drawn[1].y);
    EXPECT_FLOAT_EQ(0.0f, g_drawn[1].angle);
    EXPECT_EQ("ui/gfx/formicon-tcross.png", g_drawn[2].name);
    EXPECT_FLOAT_EQ(300.0f, g_drawn[2].x);
    EXPECT_FLOAT_EQ(120.0f / 32.0f, g_drawn[2].scale);
    EXPECT_FLOAT_EQ(0.3f, g_drawn[2].alpha);
    // One filled square: the prefab's (the one without size draws nothing).
    ASSERT_EQ(1, Count("DrawRect"));
    // Four node outlines, the rect marker's and the prefab's, and the connection's line.
    EXPECT_EQ(4 * 4 + 1, Count("DrawLine"));
    const std::vector<std::string> texts = Texts();
    const std::multiset<std::string> drawn(texts.begin(), texts.end());
    EXPECT_EQ((std::multiset<std::string>{"entry", "A", "B", "rect debug", "hall", "chest"}), drawn);
    // Colour and alpha are back to white and opaque.
    const dr_recording_graphics_state_t* state = DRI_GetRecordingGraphicsState();
    EXPECT_FLOAT_EQ(1.0f, state->color.r);
    EXPECT_FLOAT_EQ(1.0f, state->color.g);
    EXPECT_FLOAT_EQ(1.0f, state->color.b);
    EXPECT_FLOAT_EQ(1.0f, state->color.a);
}

// Layout saves on the real file system: res:// is a fresh directory holding the cache.
class GloomkinLayoutCacheTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        engine_->Set(&dr_api_t::DR_ProductFeatureExists, FeatureExists);
        g_features.clear();
        fs_test::MakeDirectories(res + "/data");
        fs_test::MakeDirectories(res + "/layouts/forest");
        DR_FileSystem_AddSearchPath("res://layouts/", false);
        DR_FileSystem_AddSearchPath("res://", false);
        stage_.width = 12;
        stage_.height = 8;
    }
    void TearDown() override {
        // The level generator's cache forgets the saved layouts: without a cache file and
        // without biomes it loads empty.
        remove((res + "/layoutcache.xml").c_str());
        LevelGenerator::Get().layout_cache.Load();
        fs_test::FileSystemTest::TearDown();
    }
    std::string Cache() { return fs_test::ReadNative(res + "/layoutcache.xml"); }

    Stage stage_;
    GloomkinCobaltfernDelegate game_;
};

TEST_F(GloomkinLayoutCacheTest, TheKeyIsThePathBelowTheFirstSearchPathThatStartsIt) {
    struct Case {
        const char* path;
        const char* key;
    } cases[] = {
        {"res://layouts/forest/a.xml", "forest/a.xml"},
        {"res://other/layouts/b.xml", "other/layouts/b.xml"},
        {"docs://layouts/c.xml", "docs://layouts/c.xml"},
        {"layouts/d.xml", "layouts/d.xml"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.key, GetLayoutCacheKey(c.path).c_str()) << c.path;
}

TEST_F(GloomkinLayoutCacheTest, OnlyASavedLayoutWithTheCacheAndCachesOnRefreshesTheGeneratorsCache) {
    // The file system keeps res:// read-only, so the write of the cache file is refused and
    // reported: the report shows the write was tried, on the cache file and on nothing else.
    const char kRefused[] = "Layout cache 'res://layoutcache.xml' could not be written.";
    struct Case {
        const char* name;
        bool cache_exists;
        bool skip_caches;
        const char* path;
        const char* entry;  // the layout the generator's cache then holds; null: none
    } cases[] = {
        {"a layout", true, false, "res://layouts/forest/a.xml", "forest/a.xml"},
        {"no cache file", false, false, "res://layouts/forest/a.xml", nullptr},
        {"caches skipped", true, true, "res://layouts/forest/a.xml", nullptr},
        {"not a layout", true, false, "res://stages/a.xml", nullptr},
        {"a prefab", true, false, "res://prefabs/a.xml", nullptr},
        {"no path", true, false, nullptr, nullptr},
    };
    const std::string cache = "<?xml version=\"1.0\"?>\n<root><array id=\"LAYOUTS\"></array></root>\n";
    LayoutCache& layouts = LevelGenerator::Get().layout_cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remove((res + "/layoutcache.xml").c_str());
        layouts.Load();
        if (c.cache_exists) fs_test::WriteNative(res + "/layoutcache.xml", cache);
        g_features.clear();
        if (c.skip_caches) g_features.insert("SKIP_CACHES");
        test_support::ClearMessages();
        game_.OnAfterSaveStage(&stage_, c.path);
        EXPECT_EQ(c.entry ? 1 : 0, fs_test::CountMessages(kRefused));
        EXPECT_EQ(c.cache_exists ? cache : "<missing>", Cache());
        EXPECT_EQ(c.entry ? 1 : 0, layouts.GetCount());
        if (c.entry) {
            const LayoutInfo* info = layouts.FindLayoutByPath(c.entry);
            ASSERT_NE(nullptr, info);
            EXPECT_EQ(12.0f, info->width);
            EXPECT_EQ(8.0f, info->height);
        }
        EXPECT_TRUE(fs_test::DirectoryNames(res + "/data").empty());
        EXPECT_EQ(std::vector<std::string>{"forest"}, fs_test::DirectoryNames(res + "/layouts"));
        EXPECT_TRUE(fs_test::DirectoryNames(res + "/layouts/forest").empty());
    }
}

}  // namespace gloomkin_delegate_stage_test
