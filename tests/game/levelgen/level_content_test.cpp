// The project's level generation content: every prefab of the enabled biomes reads with its
// size and agrees with the key-value cache, each biome has the corridor pieces and special
// pieces the macro generator asks for, corridor plans pasted from the biome's pieces join up
// into one closed level, and the layouts carry what a layout level needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/key_value_store.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/actor_renderer.h"
#include "framework/script/script_api_framework.h"
#include "framework/script/squirrel_manager.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/actor_ai_wall.h"
#include "framework/services/command_words.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/stage.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/macro_generator.h"
#include "game/levelgen/prefab_placer.h"
#include "tests/game/levelgen/levelgen_fixture.h"
#include "tests/support/recorded_messages.h"

namespace {

using levelgen_test::LevelGenTest;

const char* const kBiomes[] = {"dungeon", "sewers", "palace", "crypts"};
const float kCell = 60.0f;

// The files of res/<folder>, as res-relative paths in name order.
std::vector<std::string> ProjectFolder(const std::string& folder) {
    std::vector<std::string> names;
    const std::filesystem::path root = std::filesystem::path(GLOOMKIN_SOURCE_DIR) / "res" / folder;
    if (!std::filesystem::is_directory(root)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (entry.is_regular_file()) names.push_back(folder + "/" + entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The in-memory listing for a folder named with or without its closing slash.
dr_string_list_t* ListMemoryFolderTrimmed(const char* path, const char* pattern, bool recursive) {
    std::string folder = path ? path : "";
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return levelgen_test::ListMemoryFolder(folder.c_str(), pattern, recursive);
}

std::string Describe(const PrefabInfo& info) {
    return std::string(info.path.c_str()) + " " + std::to_string(info.cells_width) + "x" +
           std::to_string(info.cells_height) + " tip " + GetPrefabTypeName(info.tip_type) + " piece " +
           std::to_string(info.piece_type) + " max " + std::to_string(info.max_per_stage) + " floor " +
           std::to_string(info.floor_overwrite) + " diff " +
           std::to_string(info.key_values->GetKeyValueInteger("min_diff_level", 0)) + ".." +
           std::to_string(info.key_values->GetKeyValueInteger("max_diff_level", 99999));
}

class LevelContentTest : public LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        ActorAI::RegisterActorAI(new ActorAIWall());
        GetActorRendererRegistry().Register(new ActorRenderer("Model", ACTOR_RENDERER_MODEL));
        RegisterGameCommandWordTable();  // the exit's "exit_marker_reached"
    }

    void TearDown() override {
        stage_.Free();
        GroundTileType::DeleteAll();
        LevelGenTest::TearDown();
    }

    // The project's biomes, layouts, every prefab and underlay of the enabled biomes and every
    // actor type they name into memory; the paths of the prefabs.
    std::vector<std::string> LoadContent() {
        ProjectContent(false);
        std::vector<std::string> prefabs;
        std::set<std::string> actors;
        const std::regex actor_type("type=\"(actors/[^\"]+)\"");
        auto add = [&](const std::string& path) {
            const std::string text = ProjectResource(path.c_str());
            EXPECT_FALSE(text.empty()) << path;
            ui_test::UIServices::Files()[path] = text;
            for (std::sregex_iterator it(text.begin(), text.end(), actor_type), end; it != end; ++it) {
                actors.insert((*it)[1]);
            }
        };
        for (const char* biome : kBiomes) {
            const std::string folder = std::string("stages/biomes/") + biome;
            for (const std::string& path : ProjectFolder(folder + "/prefabs")) {
                add(path);
                prefabs.push_back(path);
            }
            for (const std::string& path : ProjectFolder(folder + "/underlay")) add(path);
        }
        for (const char* layout : levelgen_test::kProjectLayouts) add(layout);
        for (const std::string& actor : actors) {
            const std::string text = ProjectResource(actor.c_str());
            EXPECT_FALSE(text.empty()) << "a prefab or layout names the missing actor type " << actor;
            ui_test::UIServices::Files()[actor] = text;
        }
        return prefabs;
    }

    // The prefab of that biome, piece and place kind at the size, or null.
    static const PrefabInfo* Find(const PrefabPlacer& placer, const char* biome, int32_t piece, int32_t tip,
                                  int32_t size) {
        for (const PrefabInfo* info : placer.prefabs) {
            if (strcmp(info->biome->id.c_str(), biome) != 0 || info->piece_type != piece || info->tip_type != tip) continue;
            if (size > 0 && (info->cells_width != size || info->cells_height != size)) continue;
            return info;
        }
        return nullptr;
    }
};

TEST_F(LevelContentTest, EveryPrefabReadsWithItsSizeAndTheCacheAgrees) {
    const std::vector<std::string> paths = LoadContent();
    ASSERT_GE(paths.size(), 3u * 20u);
    PrefabPlacer scanned;
    scanned.GatherPrefabs();
    ASSERT_EQ(scanned.prefabs.Count(), static_cast<int>(paths.size()));
    const std::regex sized("/(\\d+)x(\\d+)-[^/]+\\.xml$");
    for (const PrefabInfo* info : scanned.prefabs) {
        std::smatch size;
        const std::string path = info->path.c_str();
        ASSERT_TRUE(std::regex_search(path, size, sized)) << path;
        EXPECT_EQ(info->cells_width, std::stoi(size[1])) << path;
        EXPECT_EQ(info->cells_height, std::stoi(size[2])) << path;
    }

    // The cache file holds one node per prefab and its values win over the files': spoil the
    // files' to tell them apart.
    const std::string cache = ProjectResource("prefabkvcache.xml");
    size_t nodes = 0;
    for (size_t at = cache.find("<node id=\"stages/"); at != std::string::npos;
         at = cache.find("<node id=\"stages/", at + 1)) {
        nodes++;
    }
    EXPECT_EQ(nodes, paths.size());
    ui_test::UIServices::Files()[PrefabPlacer::kCacheFile] = cache;
    for (const std::string& path : paths) {
        std::string& text = ui_test::UIServices::Files()[path];
        text.replace(text.find("key_values"), 10, "key_valuex");
        text.replace(text.find("cells_width"), 11, "cells_widtx");
        DataManager::GetProgramInstance().UnloadDatabaseByName(path.c_str());
    }
    PrefabPlacer cached;
    cached.GatherPrefabs();
    ASSERT_EQ(cached.prefabs.Count(), scanned.prefabs.Count());
    for (int i = 0; i < scanned.prefabs.Count(); i++) {
        EXPECT_EQ(Describe(*cached.prefabs[i]), Describe(*scanned.prefabs[i]));
    }
}

TEST_F(LevelContentTest, EachBiomeHasThePiecesTheMacroGeneratorAsksFor) {
    LoadContent();
    PrefabPlacer placer;
    placer.GatherPrefabs();
    const int32_t corridors[] = {PREFAB_PIECE_STRAIGHT, PREFAB_PIECE_CAP, PREFAB_PIECE_TCROSS, PREFAB_PIECE_XCROSS,
                                 PREFAB_PIECE_TURN};
    struct Need {
        int32_t tip;
        std::vector<int32_t> pieces;
    };
    // Plain pieces fill the plan; the stairs take a cap; the graves and the exit any node; the
    // red door a straight piece or a turn.
    const Need needs[] = {
        {TIP_TYPE_NONE, {std::begin(corridors), std::end(corridors)}},
        {TIP_TYPE_STAIRS, {PREFAB_PIECE_CAP}},
        {TIP_TYPE_GRAVES, {std::begin(corridors), std::end(corridors)}},
        {TIP_TYPE_EXIT, {std::begin(corridors), std::end(corridors)}},
        {TIP_TYPE_RED_DOOR, {PREFAB_PIECE_STRAIGHT, PREFAB_PIECE_TURN}},
    };
    for (const char* id : kBiomes) {
        const Biome* biome = BiomeDatabase::GetBiome(id);
        ASSERT_NE(biome, nullptr) << id;
        const int32_t tile = biome->key_values.GetKeyValueInteger("generator_tile_size", 10);
        for (const Need& need : needs) {
            for (const int32_t piece : need.pieces) {
                EXPECT_NE(Find(placer, id, piece, need.tip, tile), nullptr)
                    << id << " " << GetPrefabTypeName(need.tip) << " piece " << piece << " size " << tile;
            }
        }
        // Rooms for layouts, and dead ends for levels that require them without one.
        for (const int32_t tip : {TIP_TYPE_HEALING, TIP_TYPE_BOSS_ROOM}) {
            EXPECT_NE(Find(placer, id, PREFAB_PIECE_OPEN, tip, 0), nullptr) << id << " " << GetPrefabTypeName(tip);
            EXPECT_NE(Find(placer, id, PREFAB_PIECE_CAP, tip, tile), nullptr) << id << " " << GetPrefabTypeName(tip);
        }
    }
}

// The plan of the macro generator, pasted piece by piece from the biome's plain pieces at the
// corner and angle of each location, is one walkable level closed by walls: every piece's
// middle is reached from the first one, and no walkable cell borders a cell without ground.
TEST_F(LevelContentTest, PlansPastedFromTheCorridorPiecesJoinUpAndAreClosed) {
    LoadContent();
    for (const char* id : kBiomes) {
        for (int32_t seed = 1; seed <= 4; seed++) {
            SCOPED_TRACE(std::string(id) + " seed " + std::to_string(seed));
            LevelInstructions instructions;
            instructions.seed = seed;
            instructions.biome = BiomeDatabase::GetBiome(id);
            LevelGenerator generator;
            stage_.Initialize(60, 60, false, 2);
            generator.macro.Generate(&stage_, instructions);

            struct Location {
                float x, y, angle;
                std::string type;
            };
            std::vector<Location> locations;
            for (int i = 0; i < stage_.GetStageObjectCount(SO_TYPE_MARKER); i++) {
                StageObject* marker = stage_.GetStageObject(SO_TYPE_MARKER, i);
                if (strcmp(marker->GetId(), "prefab_location") != 0) continue;
                locations.push_back({marker->transform.position[0], marker->transform.position[1],
                                     marker->transform.angles[2], marker->key_values.GetKeyValueString("type", "")});
            }
            ASSERT_GE(locations.size(), 2u);
            for (const Location& location : locations) {
                const std::string path = std::string("stages/biomes/") + id + "/prefabs/10x10-" + location.type + ".xml";
                DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(path.c_str());
                ASSERT_NE(database, nullptr) << path;
                stage_.PasteStageDatabase(database, location.x - 300.0f, location.y - 300.0f, location.angle);
            }

            const int32_t w = stage_.width, h = stage_.height;
            std::vector<int> state(static_cast<size_t>(w * h), 0);  // 0 void, 1 floor, 2 wall
            for (int32_t y = 0; y < h; y++) {
                for (int32_t x = 0; x < w; x++) {
                    if (stage_.GetCell(x, y)->tile_type) state[static_cast<size_t>(y * w + x)] = 1;
                }
            }
            int walls = 0;
            for (int i = 0; i < stage_.GetStageObjectCount(SO_TYPE_ACTOR); i++) {
                SOActor* actor = static_cast<SOActor*>(stage_.GetStageObject(SO_TYPE_ACTOR, i));
                if (!actor->HasActorFlag(ACTOR_FLAG_WALL)) continue;
                const int32_t x = static_cast<int32_t>(std::floor(actor->transform.position[0] / kCell));
                const int32_t y = static_cast<int32_t>(std::floor(actor->transform.position[1] / kCell));
                ASSERT_TRUE(x >= 0 && y >= 0 && x < w && y < h);
                state[static_cast<size_t>(y * w + x)] = 2;
                walls++;
            }
            ASSERT_GT(walls, 0);

            const int32_t start_x = static_cast<int32_t>(locations[0].x / kCell);
            const int32_t start_y = static_cast<int32_t>(locations[0].y / kCell);
            std::vector<bool> reached(state.size(), false);
            std::vector<std::pair<int32_t, int32_t>> queue{{start_x, start_y}};
            reached[static_cast<size_t>(start_y * w + start_x)] = true;
            int leaks = 0;
            for (size_t head = 0; head < queue.size(); head++) {
                const auto [x, y] = queue[head];
                const int32_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (const auto& step : steps) {
                    const int32_t nx = x + step[0], ny = y + step[1];
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) {
                        leaks++;
                        continue;
                    }
                    const size_t at = static_cast<size_t>(ny * w + nx);
                    if (state[at] == 0) leaks++;
                    if (state[at] != 1 || reached[at]) continue;
                    reached[at] = true;
                    queue.push_back({nx, ny});
                }
            }
            EXPECT_EQ(leaks, 0);
            for (const Location& location : locations) {
                const int32_t x = static_cast<int32_t>(location.x / kCell);
                const int32_t y = static_cast<int32_t>(location.y / kCell);
                EXPECT_TRUE(reached[static_cast<size_t>(y * w + x)]) << location.type << " at " << location.x << ","
                                                                     << location.y;
            }
            stage_.Free();
        }
    }
}

// A layout level: start markers for both starts and all four players, an exit, open prefab
// locations that the biome's open prefabs fit, and treasure and detailing markers.
TEST_F(LevelContentTest, LayoutsCarryStartsExitAndLocationsTheirPrefabsFit) {
    LoadContent();
    PrefabPlacer placer;
    placer.GatherPrefabs();
    for (const char* path : levelgen_test::kProjectLayouts) {
        SCOPED_TRACE(path);
        const std::string biome = std::string(path).substr(strlen("stages/biomes/"),
                                                           std::string(path).find("/layouts") - strlen("stages/biomes/"));
        DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(path);
        ASSERT_NE(database, nullptr);
        DMArray* markers = database->FindArray("MARKER");
        ASSERT_NE(markers, nullptr);
        std::set<std::string> starts;
        std::map<std::string, int> counts;
        for (int i = 0; i < markers->GetNodeCount(); i++) {
            const DMNode* node = markers->GetNodeAt(i);
            const std::string id = node->GetValue("id") ? node->GetValue("id") : "";
            counts[id]++;
            if (id.rfind("player_marker_", 0) == 0) {
                const char* crypt = node->GetValue("key.BOOLEAN.crypt");
                starts.insert(id + (crypt && strcmp(crypt, "1") == 0 ? " crypt" : " stairs"));
            }
            if (id != "prefab_location") continue;
            const char* size_text = node->GetValue("key.INTEGER.size");
            ASSERT_NE(size_text, nullptr);
            const int32_t size = atoi(size_text);
            bool fits = false;
            for (const PrefabInfo* info : placer.prefabs) {
                fits = fits || (info->biome->id.c_str() == biome && info->piece_type == PREFAB_PIECE_OPEN &&
                                info->tip_type == TIP_TYPE_NONE && info->cells_width <= size &&
                                info->cells_height <= size);
            }
            EXPECT_TRUE(fits) << "no open prefab fits a location of size " << size;
        }
        EXPECT_EQ(starts.size(), 8u);
        EXPECT_GE(counts["prefab_location"], 2);
        EXPECT_GE(counts["treasure"], 1);
        EXPECT_GE(counts["detailing"], 1);
        DMArray* actors = database->FindArray("ACTOR");
        ASSERT_NE(actors, nullptr);
        int exits = 0;
        for (int i = 0; i < actors->GetNodeCount(); i++) {
            const char* type = actors->GetNodeAt(i)->GetValue("type");
            exits += type && strcmp(type, "actors/interactive/level-exit.xml") == 0;
        }
        EXPECT_EQ(exits, 1);
        ASSERT_NE(database->FindArray("CELLS"), nullptr);
        EXPECT_GT(database->FindArray("CELLS")->GetNodeCount(), 0);
    }
}

// The decal the end-object step lays at the foot of walls is a type of the decal folder, with
// the picture our image tool makes for it.
TEST_F(LevelContentTest, TheWallDirtDecalTypeLoadsWithItsPicture) {
    const char kDecal[] = "decals/dirt-gritty-01.xml";
    const char kPicture[] = "decals/dirt-gritty-01.png";
    ui_test::UIServices::Files()[kDecal] = ProjectResource(kDecal);
    ASSERT_FALSE(ui_test::UIServices::Files()[kDecal].empty());
    const std::string picture = ProjectResource(kPicture);
    ASSERT_GE(picture.size(), 8u);
    EXPECT_EQ(picture.substr(1, 3), "PNG");
    actor_test::Bitmaps().bitmaps[kPicture].width = 16;
    services_.engine->Patch(&dr_api_t::fs)->DR_FileSystem_FindFiles = ListMemoryFolderTrimmed;
    DecalType::LoadAll();
    const DecalType* decal = DecalType::Find("dirt-gritty-01");
    ASSERT_NE(decal, nullptr);
    EXPECT_FLOAT_EQ(decal->width, 64.0f);
    EXPECT_FLOAT_EQ(decal->height, 64.0f);
    EXPECT_TRUE(decal->own_material_tags.ContainsTag("DIRT"));
    EXPECT_NE(decal->GetDiffuseBitmap(), nullptr);
    DecalType::FreeAll();
}

// The water step's script: it loads in a machine of its own and lays one layer of the water type
// at the level over the middle of the main stage; a missing type or a level that is no number
// makes nothing, without a script error.
TEST_F(LevelContentTest, TheWaterScriptLaysOneLayerForAWaterType) {
    const char kScript[] = "scripts/level-generation/gx-gen-utils.nut";
    const char kWater[] = "actors/misc/water-plane-green.xml";
    ui_test::UIServices::Files()[kScript] = ProjectResource(kScript);
    ui_test::UIServices::Files()[kWater] = ProjectResource(kWater);
    ASSERT_FALSE(ui_test::UIServices::Files()[kWater].empty());
    EXPECT_NE(ActorType::LoadActorType(kWater), nullptr);
    stage_.Initialize(10, 8, false, 2);
    struct MainStage {
        Stage* saved = CobaltfernFramework::Instance().main_stage;
        ~MainStage() { CobaltfernFramework::Instance().main_stage = saved; }
    } main_stage;
    CobaltfernFramework::Instance().main_stage = &stage_;
    SquirrelManager& scripts = SquirrelManager::Instance();
    RegisterCoreScriptAPI();
    SquirrelAPI_RegisterFrameworkAPI();
    test_support::ClearMessages();
    HSQUIRRELVM vm = scripts.CreateVM("watermaker");
    ASSERT_NE(vm, nullptr);
    ASSERT_TRUE(scripts.ExecFile(vm, kScript));
    ASSERT_TRUE(scripts.HasFunction(vm, "MakeWaterLayers"));
    struct Case {
        const char* type;
        bool float_level;
        SQInteger made;
    };
    for (const Case& c : {Case{kWater, false, 1}, Case{kWater, true, 1}, Case{"actors/misc/none.xml", false, 0},
                          Case{"", false, 0}}) {
        SCOPED_TRACE(c.type);
        const int before = stage_.GetStageObjectCount(SO_TYPE_ACTOR);
        const SQInteger top = scripts.BeginCall(vm, "MakeWaterLayers");
        sq_pushstring(vm, c.type, -1);
        if (c.float_level) sq_pushfloat(vm, 120.5f);
        else sq_pushinteger(vm, 120);
        ASSERT_TRUE(scripts.CallFunction(vm, 2));
        SQInteger made = -1;
        EXPECT_TRUE(SQ_SUCCEEDED(sq_getinteger(vm, -1, &made)));
        EXPECT_EQ(made, c.made);
        sq_settop(vm, top);
        ASSERT_EQ(stage_.GetStageObjectCount(SO_TYPE_ACTOR), before + c.made);
        if (c.made) {
            const StageObject* layer = stage_.GetStageObject(SO_TYPE_ACTOR, before);
            EXPECT_FLOAT_EQ(layer->transform.stage_position[0], 300.0f);
            EXPECT_FLOAT_EQ(layer->transform.stage_position[1], 240.0f);
            EXPECT_FLOAT_EQ(layer->transform.stage_position[2], c.float_level ? 120.5f : 120.0f);
        }
    }
    EXPECT_EQ(scripts.GetRunTimeErrorCount(), 0);
    EXPECT_EQ(test_support::Texts(test_support::MessageKind::kPopup), std::vector<std::string>{});
    scripts.DestroyVM(vm);
    scripts.Shutdown();
}

}  // namespace
