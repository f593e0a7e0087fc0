// The prefab placer: place-kind and piece names, the classification of prefab files, the
// key-value cache and SKIP_CACHES, the gathering over biomes, and locations read from markers.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/features.h"
#include "engine/data/key_value_store.h"
#include "framework/services/command_words.h"
#include "framework/stage/stage.h"
#include "game/levelgen/prefab_placer.h"
#include "tests/game/levelgen/levelgen_fixture.h"
#include "tests/support/recorded_messages.h"

namespace {

using levelgen_test::LevelGenTest;

const char kPrefab[] = "stages/biomes/dungeon/prefabs/piece.xml";

// A prefab stage file: the key-value attributes, the cell size, then ACTOR and MARKER nodes.
std::string PrefabFile(const std::string& key_values, const std::string& size, const std::string& actors,
                       const std::string& markers) {
    return "<root><array id=\"INFO\">" + size + "<node id=\"key_values\" " + key_values +
           "/></array><array id=\"ACTOR\">" + actors + "</array><array id=\"MARKER\">" + markers +
           "</array></root>";
}

std::string Size(int w, int h) {
    return "<node id=\"cells_width\" value=\"" + std::to_string(w) + "\"/><node id=\"cells_height\" value=\"" +
           std::to_string(h) + "\"/>";
}

std::string Actor(const std::string& type) { return "<node type=\"" + type + "\"/>"; }

class PrefabPlacerTest : public LevelGenTest {
protected:
    void TearDown() override {
        DRI_ReadCommandLineOptions("--features ");
        LevelGenTest::TearDown();
    }

    StageObject* Marker(const char* id, float x, float y) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_MARKER;
        info.position[0] = x;
        info.position[1] = y;
        StageObject* marker = stage_.CreateStageObject(info);
        marker->SetId(id);
        stage_.FinishStageObjectCreation(marker, false);
        return marker;
    }
};

TEST(PrefabNames, PlaceKindsAndPieceShapes) {
    const struct {
        int32_t type;
        const char* name;
    } names[] = {{0, "NONE"},       {1, "WEAPON_RACK"}, {3, "HEALING"}, {11, "BOSS_ROOM"}, {15, "RED_DOOR"},
                 {16, "MYSTERY"},   {17, "MAX"},        {18, "UNKNOWN"}, {-1, "UNKNOWN"}};
    for (const auto& row : names) EXPECT_STREQ(GetPrefabTypeName(row.type), row.name) << row.type;

    const struct {
        const char* name;
        int32_t type;
    } by_name[] = {{"WEAPON_RACK", 1}, {"MYSTERY", 16}, {"BOSS_ROOM", 11}, {"NONE", 0},
                   {"MAX", 0},         {"healing", 0},  {"", 0},          {nullptr, 0}};
    for (const auto& row : by_name) EXPECT_EQ(GetTipTypeByName(row.name), row.type) << (row.name ? row.name : "null");

    const struct {
        const char* text;
        int32_t piece;
    } pieces[] = {{"open", 1}, {"straight", 2}, {"cap", 3}, {"tcross", 4}, {"xcross", 5},
                  {"turn", 6}, {"Turn", 1},     {"bend", 1}, {nullptr, 1}};
    for (const auto& row : pieces) EXPECT_EQ(ParsePrefabPieceType(row.text), row.piece) << (row.text ? row.text : "null");
    // Each piece type's text reads back as the type; values outside 1..6 have none.
    for (int32_t type = 1; type <= 6; type++) EXPECT_EQ(ParsePrefabPieceType(GetPrefabPieceTypeName(type)), type);
    EXPECT_EQ(GetPrefabPieceTypeName(0), nullptr);
    EXPECT_EQ(GetPrefabPieceTypeName(7), nullptr);
}

TEST_F(PrefabPlacerTest, ClassifiesAPrefabByKeyValuesActorsAndMarkers) {
    const struct {
        const char* what;
        std::string key_values, actors, markers;
        int32_t tip, piece;
    } cases[] = {
        {"the crypt attribute's presence decides, after the actors",
         "", Actor("actors/props/chest-treasure.xml"),
         "<node id=\"player_marker_1\" key.BOOLEAN.crypt=\"0\"/>", TIP_TYPE_GRAVES, 1},
        {"a player marker without crypt", "", "", "<node id=\"player_marker\"/>", TIP_TYPE_STAIRS, 1},
        {"wall tiles keep the class", "key.STRING.prefab_class=\"HEALING\"",
         Actor("actors/tilesets/dungeon/weapon-rack.xml"), "", TIP_TYPE_HEALING, 1},
        {"an actor overrides the class", "key.STRING.prefab_class=\"MYSTERY\"",
         Actor("actors/props/weapon-rack.xml"), "", TIP_TYPE_WEAPON_RACK, 1},
        {"later actors win", "", Actor("actors/props/perk-skeleton.xml") + Actor("actors/props/gate-sewer-red.xml"),
         "", TIP_TYPE_RED_DOOR, 1},
        {"BOSS class", "key.STRING.prefab_class=\"BOSS\" key.STRING.type=\"tcross\"", "", "", TIP_TYPE_BOSS_ROOM, 4},
        {"an unknown class and piece", "key.STRING.prefab_class=\"BOSS_ROOM\" key.STRING.type=\"bend\"",
         Actor("actors/props/sacrifice-altar.xml"), "", TIP_TYPE_SACRIFICE, 1},
    };
    for (const auto& row : cases) {
        File(kPrefab, PrefabFile(row.key_values, Size(3, 2), row.actors, row.markers));
        PrefabInfo info;
        PrefabPlacer placer;
        placer.ReadPrefabInfo(&info, kPrefab);
        EXPECT_EQ(info.tip_type, row.tip) << row.what;
        EXPECT_EQ(info.piece_type, row.piece) << row.what;
        EXPECT_EQ(info.cells_width * 10 + info.cells_height, 32) << row.what;
    }

    // Defaults and the kept key values.
    File(kPrefab, PrefabFile("key.INTEGER.max_per_stage=\"2\" key.BOOLEAN.floor_overwrite=\"1\" "
                             "key.INTEGER.min_diff_level=\"3\"", "", "", ""));
    PrefabInfo info;
    PrefabPlacer placer;
    placer.ReadPrefabInfo(&info, kPrefab);
    EXPECT_EQ(info.max_per_stage, 2);
    EXPECT_TRUE(info.floor_overwrite);
    EXPECT_EQ(info.cells_width, 0);
    EXPECT_EQ(info.key_values->GetKeyValueInteger("min_diff_level", 0), 3);

    // A file that cannot be read: empty key values, no size, no place.
    PrefabInfo missing;
    placer.ReadPrefabInfo(&missing, "stages/biomes/dungeon/prefabs/none.xml");
    EXPECT_EQ(missing.max_per_stage, 99999);
    EXPECT_EQ(missing.cells_width + missing.cells_height, 0);
    EXPECT_EQ(missing.tip_type, TIP_TYPE_NONE);
}

TEST_F(PrefabPlacerTest, LoadedActorTypesGiveHealingAndExit) {
    RegisterGameCommandWordTable();
    std::string statue = TypeFile();
    const std::string version = "<node id=\"version\" value=\"1\"/>";
    statue.replace(statue.find(version), version.size(), version + "<node id=\"tags\" value=\"HEALING_STATUE\"/>");
    File("actors/test/statue.xml", statue);
    File("actors/test/door.xml",
         TypeFile("", "", "<array id=\"INTERACTIONS\"><node interaction_0_id=\"leave\" "
                          "interaction_0_command_to_send_to_activator_actor=\"exit_marker_reached\"/></array>"));
    File("actors/test/plain.xml", TypeFile());
    const struct {
        std::string actors;
        int32_t tip;
    } cases[] = {
        {Actor("actors/test/statue.xml"), TIP_TYPE_HEALING},
        {Actor("actors/test/door.xml"), TIP_TYPE_EXIT},
        {Actor("actors/test/door.xml") + Actor("actors/test/plain.xml"), TIP_TYPE_EXIT},
        {Actor("actors/test/plain.xml"), TIP_TYPE_MYSTERY},
    };
    for (const auto& row : cases) {
        File(kPrefab, PrefabFile("key.STRING.prefab_class=\"MYSTERY\"", Size(1, 1), row.actors, ""));
        PrefabInfo info;
        PrefabPlacer placer;
        placer.ReadPrefabInfo(&info, kPrefab);
        EXPECT_EQ(info.tip_type, row.tip) << row.actors;
    }
}

TEST_F(PrefabPlacerTest, KeyValuesAndSizesComeFromTheCacheUnlessSkipped) {
    File(kPrefab, PrefabFile("key.STRING.prefab_class=\"HEALING\" key.INTEGER.max_per_stage=\"1\"", Size(4, 4), "", ""));
    const struct {
        const char* what;
        std::string cache_node;
        bool skip;
        int32_t tip, max_per_stage, width, height;
    } cases[] = {
        {"cache node with both sizes", "key.STRING.prefab_class=\"BOSS\" cw=\"7\" ch=\"5\"", false,
         TIP_TYPE_BOSS_ROOM, 99999, 7, 5},
        {"cw without ch", "key.STRING.prefab_class=\"BOSS\" cw=\"7\"", false, TIP_TYPE_BOSS_ROOM, 99999, 4, 4},
        {"SKIP_CACHES", "key.STRING.prefab_class=\"BOSS\" cw=\"7\" ch=\"5\"", true, TIP_TYPE_HEALING, 1, 4, 4},
    };
    for (const auto& row : cases) {
        File(PrefabPlacer::kCacheFile, "<root><array id=\"KVARRAY\"><node id=\"" + std::string(kPrefab) + "\" " +
                                           row.cache_node + " modtime=\"1\"/></array></root>");
        DRI_ReadCommandLineOptions(row.skip ? "--features SKIP_CACHES" : "--features ");
        PrefabInfo info;
        PrefabPlacer placer;
        placer.ReadPrefabInfo(&info, kPrefab);
        EXPECT_EQ(info.tip_type, row.tip) << row.what;
        EXPECT_EQ(info.max_per_stage, row.max_per_stage) << row.what;
        EXPECT_EQ(info.cells_width, row.width) << row.what;
        EXPECT_EQ(info.cells_height, row.height) << row.what;
    }
    // A prefab the cache lacks is read from its own file.
    DRI_ReadCommandLineOptions("--features ");
    File(PrefabPlacer::kCacheFile, "<root><array id=\"KVARRAY\"/></root>");
    PrefabInfo info;
    PrefabPlacer placer;
    placer.ReadPrefabInfo(&info, kPrefab);
    EXPECT_EQ(info.tip_type, TIP_TYPE_HEALING);
    EXPECT_EQ(info.cells_width, 4);
}

TEST_F(PrefabPlacerTest, GathersEveryBiomesPrefabsSkippingPictures) {
    OwnBiome("dungeon", "key.INTEGER.min_diff=\"1\"");
    OwnBiome("sewers", "key.INTEGER.min_diff=\"2\"");
    BiomeDatabase::Load();
    File("stages/biomes/dungeon/prefabs/a.xml", PrefabFile("", Size(2, 2), "", ""));
    File("stages/biomes/dungeon/prefabs/a.jpg", "picture");
    File("stages/biomes/sewers/prefabs/b.xml", PrefabFile("key.STRING.prefab_class=\"BOSS\"", Size(6, 6), "", ""));
    PrefabPlacer placer;
    placer.GatherPrefabs();
    ASSERT_EQ(placer.prefabs.Count(), 2);
    EXPECT_STREQ(placer.prefabs[0]->path.c_str(), "stages/biomes/dungeon/prefabs/a.xml");
    EXPECT_STREQ(placer.prefabs[0]->biome->id.c_str(), "dungeon");
    EXPECT_EQ(placer.prefabs[1]->tip_type, TIP_TYPE_BOSS_ROOM);
    const int32_t priority[] = {11, 7, 9, 8, 16, 3, 4, 5, 1, 2};
    ASSERT_EQ(placer.priority.Count(), 10);
    for (int i = 0; i < 10; i++) EXPECT_EQ(placer.priority[i], priority[i]) << i;
}

// The project's prefab files (res/stages/biomes/(biome)/prefabs), in listing order.
const char* const kProjectPrefabs[] = {
    "stages/biomes/dungeon/prefabs/3x3-straight.xml", "stages/biomes/dungeon/prefabs/3x3-turn.xml",
    "stages/biomes/dungeon/prefabs/5x5-healing.xml", "stages/biomes/dungeon/prefabs/8x8-boss.xml"};

std::string Describe(const PrefabInfo& info) {
    return std::string(info.path.c_str()) + " " + info.biome->id.c_str() + " " + std::to_string(info.cells_width) +
           "x" + std::to_string(info.cells_height) + " tip " + GetPrefabTypeName(info.tip_type) + " piece " +
           std::to_string(info.piece_type) + " max " + std::to_string(info.max_per_stage) + " floor " +
           std::to_string(info.floor_overwrite) + " diff " +
           std::to_string(info.key_values->GetKeyValueInteger("min_diff_level", 0));
}

TEST_F(PrefabPlacerTest, TheProjectCacheFileAgreesWithThePrefabFiles) {
    ProjectContent(false);
    for (const char* prefab : kProjectPrefabs) {
        ui_test::UIServices::Files()[prefab] = ProjectResource(prefab);
        ASSERT_FALSE(ui_test::UIServices::Files()[prefab].empty()) << prefab;
    }
    const char* fountain = "actors/interactive/healing-fountain.xml";
    ui_test::UIServices::Files()[fountain] = ProjectResource(fountain);
    PrefabPlacer scanned;
    scanned.GatherPrefabs();
    ui_test::UIServices::Files()[PrefabPlacer::kCacheFile] = ProjectResource("prefabkvcache.xml");
    // The cache's sizes and key values win over the files'; spoil the files' to tell them apart.
    for (const char* prefab : kProjectPrefabs) {
        std::string& text = ui_test::UIServices::Files()[prefab];
        text.replace(text.find("key_values"), 10, "key_valuex");
        text.replace(text.find("cells_width"), 11, "cells_widtx");
    }
    PrefabPlacer cached;
    cached.GatherPrefabs();
    ASSERT_EQ(scanned.prefabs.Count(), 4);
    ASSERT_EQ(cached.prefabs.Count(), 4);
    for (int i = 0; i < 4; i++) EXPECT_EQ(Describe(*cached.prefabs[i]), Describe(*scanned.prefabs[i]));
    EXPECT_EQ(Describe(*scanned.prefabs[2]),
              "stages/biomes/dungeon/prefabs/5x5-healing.xml dungeon 5x5 tip HEALING piece 1 max 1 floor 0 diff 0");
    EXPECT_EQ(Describe(*scanned.prefabs[3]),
              "stages/biomes/dungeon/prefabs/8x8-boss.xml dungeon 8x8 tip BOSS_ROOM piece 1 max 1 floor 1 diff 2");
    EXPECT_EQ(scanned.prefabs[1]->piece_type, PREFAB_PIECE_TURN);
}

TEST_F(PrefabPlacerTest, ReadsLocationsFromMarkers) {
    StageObject* room = Marker("prefab_location", 120.0f, 60.0f);
    room->key_values.SetKeyValueInteger("size", 3);
    room->key_values.SetKeyValueString("type", "cap");
    room->key_values.SetKeyValueString("required_prefab_class", "BOSS_ROOM");
    room->key_values.SetKeyValueString("creation_tip", "HEALING");
    StageObject* floaty = Marker("prefab_location", 0.0f, 0.0f);
    floaty->key_values.SetKeyValueFloat("size", 3.0f);
    Marker("other_marker", 0.0f, 0.0f)->key_values.SetKeyValueInteger("size", 1);
    StageObject* named = Marker("prefab_location", 0.0f, 0.0f);
    named->key_values.SetKeyValueInteger("size", 2);
    named->key_values.SetKeyValueString("type", "bend");
    named->key_values.SetKeyValueString("creation_tip", "GRAVES");
    StageObject* unnamed = Marker("prefab_location", 0.0f, 0.0f);
    unnamed->key_values.SetKeyValueInteger("size", 1);
    unnamed->key_values.SetKeyValueString("creation_tip", "CAVE");

    test_support::ClearMessages();
    PrefabPlacer placer;
    placer.CollectLocations(&stage_);
    EXPECT_EQ(test_support::Texts(test_support::MessageKind::kPopup),
              std::vector<std::string>{"Prefabs must have size!"});
    ASSERT_EQ(placer.locations.Count(), 3);
    const struct {
        int32_t size, piece, required, group;
    } expected[] = {{3, 3, TIP_TYPE_BOSS_ROOM, 0}, {2, 1, TIP_TYPE_GRAVES, 1}, {1, 1, TIP_TYPE_NONE, 2}};
    for (int i = 0; i < 3; i++) {
        const PrefabLocation& location = placer.locations[i];
        EXPECT_EQ(location.width, expected[i].size) << i;
        EXPECT_EQ(location.height, expected[i].size) << i;
        EXPECT_EQ(location.piece_type, expected[i].piece) << i;
        EXPECT_EQ(location.required_type, expected[i].required) << i;
        EXPECT_EQ(location.group_id, expected[i].group) << i;
    }
    EXPECT_FLOAT_EQ(placer.locations[0].x, 120.0f);
    EXPECT_FLOAT_EQ(placer.locations[0].y, 60.0f);
    EXPECT_EQ(placer.locations[0].marker_puid, room->puid);

    // A pasted prefab's marker joins the group of its location.
    placer.AddLocation(named, 0);
    EXPECT_EQ(placer.next_location_id, 3);
    EXPECT_EQ(placer.FindLocationByGroupId(0), &placer.locations[0]);
    EXPECT_EQ(placer.FindLocationByGroupId(1), &placer.locations[1]);
    EXPECT_EQ(placer.FindLocationByGroupId(7), nullptr);
}

TEST_F(PrefabPlacerTest, TreasureFeatureAndMarkingFollowTheRequiredFeatures) {
    LevelGenerator& generator = LevelGenerator::Get();
    PrefabPlacer& placer = generator.prefab_placer;
    const struct {
        std::vector<int32_t> required;
        int32_t treasure;
    } cases[] = {{{TIP_TYPE_CHEST_OTHER, TIP_TYPE_WEAPON_RACK, TIP_TYPE_PERK}, TIP_TYPE_PERK},
                 {{TIP_TYPE_CHEST_OTHER, TIP_TYPE_WEAPON_RACK}, TIP_TYPE_WEAPON_RACK},
                 {{TIP_TYPE_HEALING, TIP_TYPE_CHEST_OTHER}, TIP_TYPE_CHEST_OTHER},
                 {{TIP_TYPE_HEALING}, TIP_TYPE_NONE}};
    for (const auto& row : cases) {
        generator.ResetInstructions();
        for (int32_t type : row.required) generator.current.required_features.Add(type);
        EXPECT_EQ(placer.GetRequiredTreasureFeature(), row.treasure);
    }
    generator.ResetInstructions();
    for (int32_t type : {TIP_TYPE_HEALING, TIP_TYPE_EXIT, TIP_TYPE_HEALING}) generator.current.required_features.Add(type);
    placer.MarkFeaturePlaced(TIP_TYPE_HEALING);
    placer.MarkFeaturePlaced(TIP_TYPE_BOSS_ROOM);
    ASSERT_EQ(generator.current.required_features.Count(), 2);
    EXPECT_EQ(generator.current.required_features[1], TIP_TYPE_EXIT);
    ASSERT_EQ(generator.current.placed_features.Count(), 1);
    EXPECT_EQ(generator.current.placed_features[0], TIP_TYPE_HEALING);
}

}  // namespace
