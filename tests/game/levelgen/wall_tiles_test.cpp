// Wall tiles: the patterns a tileset reads (tags, DATA, rotations, version), the neighbourhood
// matching, the registry, and the operations that place, remove and re-shape tiles on a stage.
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "framework/actors/so_actor.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "game/levelgen/wall_tile_assemblers.h"
#include "tests/game/levelgen/levelgen_fixture.h"

namespace levelgen_test {
namespace {

const float kPi = 3.14159265f;
const char* const kHitPoints = "<node id=\"max_hit_points\" value=\"50\"/>";

// Kernels of the tests: a wall with one neighbour to the west (turned three times), and one
// standing alone.
const char* const kEnd = "<node tile_id=\"END\" DATA=\"*,0,*, X,*,0, *,0,*, *,*,*,*\"/>";
const char* const kStraight = "<node tile_id=\"STRAIGHT\" DATA=\"*,0,*, X,*,X, *,0,*, *,*,*,*\"/>";
const char* const kPillar = "<node tile_id=\"PILLAR\" tags=\"NO_ROTATIONS\" DATA=\"*,0,*, 0,*,0, *,0,*, *,*,*,*\"/>";

class WallTilesTest : public LevelGenTest {
protected:
    void TearDown() override {
        ReleaseWallTileAssemblers();
        actor_test::DeveloperMode() = false;
        LevelGenTest::TearDown();
    }

    void Patterns(const std::string& kernels, const char* version = "2", const char* name = "tilesets/patterns.xml") {
        File(name, std::string("<root><array id=\"INFO\"><node id=\"version\" value=\"") + version +
                       "\"/></array><array id=\"KERNELS\">" + kernels + "</array></root>");
    }

    // A tileset file: INFO with the category and size, then one array per tile id listing the
    // given wall types (made here with the Null AI and hit points) as outputs.
    void Tileset(const std::string& id, const std::string& category,
                 const std::map<std::string, std::vector<std::string>>& outputs, int size = 60,
                 const std::string& more = "") {
        std::string text = "<root><array id=\"INFO\"><node id=\"category\" value=\"" + category +
                           "\"/><node id=\"tile_size\" value=\"" + std::to_string(size) + "\"/></array>" + more;
        for (const auto& tile : outputs) {
            text += "<array id=\"" + tile.first + "\">";
            for (const std::string& type : tile.second) {
                if (!ActorType::FindActorType(type.c_str())) Type(type, nullptr, kHitPoints);
                text += "<node output=\"" + type + "\"/>";
            }
            text += "</array>";
        }
        File("tilesets/tileset-" + id + ".xml", text + "</root>");
    }

    // Reads every tileset of the in-memory folder into the registry.
    WallTileAssemblerRegistry& Registry() {
        ReleaseWallTileAssemblers();
        LoadWallTileAssemblers();
        return GetWallTileAssemblerRegistry();
    }

    // The wall tile of the tileset category standing on the cell at height 0, or null.
    SOActor* TileAt(int32_t x, int32_t y, const char* category = "stone", float z = 0.0f) {
        return FindWallTileActorAtCell(&stage_, 60, x, y, z, category);
    }

    static std::string TypeOf(const SOActor* actor) { return actor ? actor->actor_type->GetFileName() : "none"; }
    static int Popups(const std::string& part) {
        int count = 0;
        for (const std::string& text : test_support::Texts(test_support::MessageKind::kPopup)) {
            if (text.find(part) != std::string::npos) count++;
        }
        return count;
    }
    static bool SameAngle(float a, float b) {
        return std::fabs(std::remainder(a - b, 2.0f * kPi)) < 0.001f;
    }
};

TEST_F(WallTilesTest, KernelsReadTheirTagsAndDataAndTurnThreeTimes) {
    const struct {
        const char* tags;
        const char* data;
        int patterns;
        const char* popup;  // part of the one popup expected, or null
    } cases[] = {
        {"NO_ROTATIONS", "X,0,0,0,*,0,0,0,0,F,0,0,0", 1, nullptr},
        {"solid;NO_ROTATIONS, big", "X,0,0,0,*,0,0,0,0,F,0,0,0", 1, nullptr},
        {"NO_ROTATIONSX", "X,0,0,0,*,0,0,0,0,F,0,0,0", 4, nullptr},
        {"NO_ROTATIONS_2", "X,0,0,0,*,0,0,0,0,F,0,0,0", 4, nullptr},
        {"", " X, 0 ,0,\n\t0,*,0,\r\n0,0,0,\n F,0,0,0,\n", 4, nullptr},
        {"", "X,X", 4, "Tileset 'tilesets/patterns.xml' pattern 'A' has invalid amount of characters (2). Should have 3x3 + 2x2."},
    };
    for (const auto& c : cases) {
        test_support::ClearMessages();
        Patterns(std::string("<node tile_id=\"A\" angle=\"30\" tags=\"") + c.tags + "\" DATA=\"" + c.data + "\"/>");
        Tileset("t", "c", {{"A", {"actors/a.xml"}}});
        WallTileAssembler assembler("t");
        assembler.Load();
        ASSERT_EQ(assembler.patterns.Count(), c.patterns) << c.tags << " " << c.data;
        EXPECT_EQ(test_support::Texts(test_support::MessageKind::kPopup).size(), c.popup ? 1u : 0u) << c.data;
        if (c.popup) {
            EXPECT_EQ(Popups(c.popup), 1);
            // Read as far as it goes: the missing places match nothing.
            EXPECT_EQ(std::string(assembler.patterns[0]->chars, 2), "XX");
            EXPECT_EQ(assembler.patterns[0]->chars[2], '\0');
            EXPECT_EQ(assembler.patterns[0]->chars[10], '\0');
            continue;
        }
        const WallTilePattern* first = assembler.patterns[0];
        EXPECT_EQ(std::string(first->chars, 9), "X000*0000") << c.data;
        EXPECT_EQ(std::string(first->chars + 10, 4), "F000") << c.data;
        EXPECT_NEAR(first->angle, kPi / 6, 1e-5f);
        ASSERT_EQ(first->outputs.Count(), 1);
        if (c.patterns == 1) continue;
        // Turned by 90, 180 and 270 degrees: the wall corner and the ground cell go round.
        const char* walls[] = {"00X0*0000", "0000*000X", "0000*0X00"};
        const char* grounds[] = {"0F00", "000F", "00F0"};
        for (int r = 0; r < 3; r++) {
            const WallTilePattern* copy = assembler.patterns[r + 1];
            EXPECT_EQ(std::string(copy->chars, 9), walls[r]) << r;
            EXPECT_EQ(std::string(copy->chars + 10, 4), grounds[r]) << r;
            EXPECT_NEAR(copy->angle, kPi / 6 + (r + 1) * kPi / 2, 1e-4f) << r;
            EXPECT_EQ(copy->outputs.Count(), 1);
        }
    }
}

TEST_F(WallTilesTest, PatternsOfAnotherVersionAndBadCharactersAreReported) {
    Tileset("t", "c", {{"A", {"actors/a.xml"}}});
    Patterns("<node tile_id=\"A\" DATA=\"*,*,*,*,*,*,*,*,*,*,*,*,*\"/>", "1");
    WallTileAssembler old_patterns("t");
    old_patterns.Load();
    EXPECT_EQ(old_patterns.patterns.Count(), 0);
    EXPECT_EQ(Popups("Tileset 'tilesets/tileset-t.xml' version ('INFO' array node 'version') does not match expected "
                     "WallTileAssember version '2'. Not loading patterns."),
              1);
    float angle = 1.0f;
    EXPECT_EQ(old_patterns.FindTileOutput(&stage_, 1, 1, 0, &angle), nullptr);
    EXPECT_EQ(angle, 0.0f);

    // Characters are checked in developer mode; the pattern is still used.
    actor_test::DeveloperMode() = true;
    test_support::ClearMessages();
    Patterns("<node tile_id=\"A\" tags=\"NO_ROTATIONS\" DATA=\"*,*,*,*,Q,*,*,*,*,X,*,*,*\"/>"
             "<node tile_id=\"unlisted\" DATA=\"*,*,*,*,*,*,*,*,*,*,*,*,*\"/>");
    WallTileAssembler checked("t");
    checked.Load();
    EXPECT_EQ(checked.patterns.Count(), 1) << "a tile id the tileset has no array for is left out";
    EXPECT_EQ(Popups("Tileset 'tilesets/patterns.xml' wall pattern 'A' uses invalid character 'Q'."), 1);
    EXPECT_EQ(Popups("Tileset 'tilesets/patterns.xml' floor pattern 'A' uses invalid character 'X'."), 1);
}

TEST_F(WallTilesTest, OutputsFollowTheCellSumAndAFirstCatchAllHidesTheRest) {
    Patterns("<node tile_id=\"ANY\" tags=\"NO_ROTATIONS\" DATA=\"*,*,*,*,*,*,*,*,*,*,*,*,*\"/>" + std::string(kPillar));
    Tileset("t", "c", {{"ANY", {"actors/a.xml", "actors/b.xml", "actors/c.xml"}}, {"PILLAR", {"actors/p.xml"}}});
    WallTileAssembler assembler("t");
    assembler.Load();
    ASSERT_EQ(assembler.patterns.Count(), 2);
    EXPECT_EQ(TypeOf(nullptr), "none");
    const std::tuple<int, int, const char*> cases[] = {
        {2, 3, "actors/c.xml"}, {-5, 0, "actors/c.xml"}, {1, 0, "actors/b.xml"}, {-2, 2, "actors/a.xml"}};
    for (const auto& c : cases) {
        float angle = 1.0f;
        ActorType* type = assembler.FindTileOutput(&stage_, std::get<0>(c), std::get<1>(c), 0, &angle);
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(type->GetFileName(), std::get<2>(c)) << std::get<0>(c) << "," << std::get<1>(c);
        EXPECT_EQ(angle, 0.0f);
    }
    EXPECT_STREQ(assembler.GetDefaultOutput()->GetFileName(), "actors/a.xml");
    EXPECT_TRUE(assembler.HoldsActorType(ActorType::FindActorType("actors/p.xml")));
    EXPECT_FALSE(assembler.HoldsActorType(nullptr));
}

TEST_F(WallTilesTest, TheGroundBlockLooksAtTheGroundCellsAroundTheLowCorner) {
    Patterns("<node tile_id=\"EDGE\" tags=\"NO_ROTATIONS\" DATA=\"*,*,*,*,*,*,*,*,*,F,G,0,F\"/>");
    Tileset("big", "c", {{"EDGE", {"actors/edge.xml"}}}, 120);
    WallTileAssembler assembler("big");
    assembler.Load();
    ASSERT_EQ(assembler.tile_size, 120);
    GroundTileType* plain = GroundTileType::Create("plain");
    GroundTileType* marked = GroundTileType::Create("marked");
    marked->forced_tile_pattern_marker = 'G';
    stage_.Free();
    stage_.Initialize(16, 16, false, 2);
    stage_.GetCell(0, 0)->tile_type = plain;
    stage_.GetCell(5, 7)->tile_type = plain;
    stage_.GetCell(6, 7)->tile_type = marked;
    stage_.GetCell(6, 8)->tile_type = plain;
    char signature[kWallPatternChars];
    assembler.BuildSignature(&stage_, 3, 4, 0, signature);
    EXPECT_EQ(std::string(signature + kWallPatternFloorStart, 4), "FG0F");
    EXPECT_NE(assembler.FindTileOutput(&stage_, 3, 4, 0, nullptr), nullptr);
    EXPECT_EQ(assembler.FindTileOutput(&stage_, 3, 3, 0, nullptr), nullptr);
    // Ground cells beyond a 60-unit tileset's stage count as none.
    Tileset("small", "c", {{"EDGE", {"actors/edge.xml"}}});
    WallTileAssembler small("small");
    small.Load();
    small.BuildSignature(&stage_, 0, 0, 0, signature);
    EXPECT_EQ(std::string(signature + kWallPatternFloorStart, 4), "000F");
    GroundTileType::DeleteAll();
}

TEST_F(WallTilesTest, TilesetsOfOneCategorySeeEachOthersWalls) {
    Patterns(kPillar);
    Tileset("a", "stone", {{"PILLAR", {"actors/a.xml"}}});
    Tileset("b", "stone", {{"PILLAR", {"actors/b.xml"}}});
    Tileset("c", "wood", {{"PILLAR", {"actors/c.xml"}}});
    WallTileAssemblerRegistry& registry = Registry();
    stage_.CreateWallTileActor(60, 4, 4, 0, ActorType::FindActorType("actors/b.xml"), 1.0f, 0.0f);
    char signature[kWallPatternChars];
    registry.GetWallTileAssemblerByTilesetId("a")->BuildSignature(&stage_, 3, 4, 0, signature);
    EXPECT_EQ(std::string(signature, 9), "00000X000");
    registry.GetWallTileAssemblerByTilesetId("c")->BuildSignature(&stage_, 3, 4, 0, signature);
    EXPECT_EQ(std::string(signature, 9), "000000000");
    EXPECT_TRUE(ActorTypeBelongsToTilesetCategory(ActorType::FindActorType("actors/b.xml"), "stone"));
    EXPECT_FALSE(ActorTypeBelongsToTilesetCategory(ActorType::FindActorType("actors/b.xml"), "wood"));
    EXPECT_FALSE(ActorTypeBelongsToTilesetCategory(nullptr, "stone"));
    EXPECT_EQ(FindWallTileAssemblerForActorType(ActorType::FindActorType("actors/c.xml")),
              registry.GetWallTileAssemblerByTilesetId("c"));
}

TEST_F(WallTilesTest, TheRegistryNamesTilesetsByTheirFilesAndReportsUnknownIds) {
    Patterns(kPillar);
    Tileset("odd.xml", "stone", {{"PILLAR", {"actors/a.xml"}}});
    Tileset("plain", "stone", {{"PILLAR", {"actors/b.xml"}}});
    File("tilesets/other.xml", "<root/>");
    WallTileAssemblerRegistry& registry = Registry();
    std::vector<std::string> ids;
    for (const auto* entry : registry.entries) ids.push_back(entry->id.c_str());
    EXPECT_EQ(ids, (std::vector<std::string>{"odd", "plain"}));

    test_support::ClearMessages();
    EXPECT_EQ(GetWallTileAssemblerByTilesetId(""), nullptr);
    EXPECT_EQ(GetWallTileAssemblerByTilesetId(nullptr), nullptr);
    EXPECT_TRUE(test_support::Texts(test_support::MessageKind::kPopup).empty());
    SetWallTileFromTileset(&stage_, 90, 90, 0, "");
    RemoveWallTile(&stage_, 90, 90, 0, 60, "");
    EXPECT_TRUE(test_support::Texts(test_support::MessageKind::kPopup).empty());
    EXPECT_EQ(GetWallTileAssemblerByTilesetId("nope"), nullptr);
    EXPECT_EQ(Popups("GetWallTileAssemblerByTilesetId: Unknown tileset id 'nope'."), 1);
    SetWallTileFromTileset(&stage_, 90, 90, 0, "nope");
    RemoveWallTile(&stage_, 90, 90, 0, 60, "nope");
    EXPECT_EQ(Popups("GetWallTileAssemblerByTilesetId: Unknown tileset id 'nope'."), 3);
    EXPECT_EQ(TileAt(2, 2), nullptr);
}

TEST_F(WallTilesTest, PositionsRoundToTheNearestCellWithHalvesAwayFromZero) {
    const std::tuple<float, int32_t> cases[] = {{-90, -2}, {30, 1}, {29.9f, 0}, {-30, -1}, {150, 3}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(WallTileCellOf(std::get<0>(c), 60), std::get<1>(c)) << std::get<0>(c);
    Patterns(kPillar);
    Tileset("t", "stone", {{"PILLAR", {"actors/a.xml"}}});
    Registry();
    SetWallTileFromTileset(&stage_, 150, 90, 0, "t");
    SOActor* tile = TileAt(3, 2);
    ASSERT_NE(tile, nullptr);
    EXPECT_FLOAT_EQ(tile->transform.stage_position[0], 180.0f);
    EXPECT_FLOAT_EQ(tile->transform.stage_position[1], 120.0f);
}

TEST_F(WallTilesTest, PlacingAWallReshapesItsCategorysNeighboursAndKeepsTheirIds) {
    Patterns(std::string(kStraight) + kEnd + kPillar);
    Tileset("t", "stone", {{"STRAIGHT", {"actors/straight.xml"}}, {"END", {"actors/end.xml"}},
                           {"PILLAR", {"actors/pillar.xml"}}});
    Tileset("w", "wood", {{"STRAIGHT", {"actors/wood.xml"}}, {"END", {"actors/wood.xml"}},
                          {"PILLAR", {"actors/wood.xml"}}});
    Registry();
    SetWallTileFromTileset(&stage_, 120, 120, 0, "t");
    SOActor* first = TileAt(2, 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TypeOf(first), "actors/pillar.xml");
    const uint32_t first_puid = first->puid;
    // A wood wall south of the second cell, and one further east: other category.
    SetWallTileFromTileset(&stage_, 180, 180, 0, "w");
    SOActor* wood = TileAt(3, 3, "wood");
    ASSERT_NE(wood, nullptr);
    const uint32_t wood_serial = wood->serial;

    SetWallTileFromTileset(&stage_, 180, 120, 0, "t");
    SOActor* second = TileAt(3, 2);
    SOActor* reshaped = TileAt(2, 2);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(reshaped, nullptr);
    // The new tile has its neighbour to the west: END as written; the old one has it to the
    // east: END turned by 180 degrees.
    EXPECT_EQ(TypeOf(second), "actors/end.xml");
    EXPECT_TRUE(SameAngle(second->transform.angles[2], 0.0f)) << second->transform.angles[2];
    EXPECT_EQ(TypeOf(reshaped), "actors/end.xml");
    EXPECT_TRUE(SameAngle(reshaped->transform.angles[2], kPi)) << reshaped->transform.angles[2];
    EXPECT_EQ(reshaped->puid, first_puid);
    EXPECT_EQ(TileAt(3, 3, "wood"), wood);
    EXPECT_EQ(wood->serial, wood_serial) << "the wood wall was not touched";

    // A third tile east makes the middle one straight.
    SetWallTileFromTileset(&stage_, 240, 120, 0, "t");
    EXPECT_EQ(TypeOf(TileAt(3, 2)), "actors/straight.xml");
    EXPECT_EQ(TypeOf(TileAt(4, 2)), "actors/end.xml");
}

TEST_F(WallTilesTest, NeighboursThatFitNoPatternGoAndRemovingAllClearsEveryTileset) {
    Patterns(std::string(kEnd) + kPillar);
    Tileset("t", "stone", {{"END", {"actors/end.xml"}}, {"PILLAR", {"actors/pillar.xml"}}});
    Tileset("w", "wood", {{"END", {"actors/wood.xml"}}, {"PILLAR", {"actors/wood.xml"}}});
    Registry();
    SetWallTileFromTileset(&stage_, 120, 120, 0, "t");
    SetWallTileFromTileset(&stage_, 180, 120, 0, "t");
    ASSERT_EQ(TypeOf(TileAt(2, 2)), "actors/end.xml");
    // A tile south of (2, 2) gives it two neighbours, which no pattern has: it goes.
    SetWallTileFromTileset(&stage_, 120, 180, 0, "t");
    EXPECT_EQ(TileAt(2, 2), nullptr);
    EXPECT_EQ(TypeOf(TileAt(3, 2)), "actors/pillar.xml");
    // The new tile took its shape before its neighbour went; only neighbours are re-shaped.
    EXPECT_EQ(TypeOf(TileAt(2, 3)), "actors/end.xml");
    // No tile fits a cell: logged, nothing placed.
    test_support::ClearMessages();
    SetWallTileFromTileset(&stage_, 120, 120, 0, "t");
    EXPECT_EQ(LogCount("Unable to find tile output for cell (2,2) from tileset 't'."), 1);
    EXPECT_EQ(TileAt(2, 2), nullptr);

    // Two tilesets' tiles in one cell, a neighbour, and a tile higher up.
    SetWallTileFromTileset(&stage_, 360, 360, 0, "t");
    SetWallTileFromTileset(&stage_, 360, 360, 0, "w");
    SetWallTileFromTileset(&stage_, 420, 360, 0, "t");
    SetWallTileFromTileset(&stage_, 360, 360, 50, "t");
    ASSERT_EQ(TypeOf(TileAt(7, 6)), "actors/end.xml");
    RemoveWallTile(&stage_, 360, 360, 0, 60, nullptr);
    EXPECT_EQ(TileAt(6, 6), nullptr);
    EXPECT_EQ(TileAt(6, 6, "wood"), nullptr);
    EXPECT_NE(TileAt(6, 6, "stone", 50), nullptr);
    EXPECT_EQ(TypeOf(TileAt(7, 6)), "actors/pillar.xml");
    // Removing one tileset's tile leaves the other's.
    SetWallTileFromTileset(&stage_, 360, 360, 0, "t");
    SetWallTileFromTileset(&stage_, 360, 360, 0, "w");
    RemoveWallTile(&stage_, 360, 360, 0, 60, "w");
    EXPECT_EQ(TileAt(6, 6, "wood"), nullptr);
    EXPECT_NE(TileAt(6, 6), nullptr);
}

TEST_F(WallTilesTest, TheProjectsTilesetsBuildARingThatSavesAndLoadsAgain) {
    const char* files[] = {"tilesets/patterns.xml",
                           "tilesets/tileset-mossy.xml",
                           "tilesets/tileset-stone.xml",
                           "actors/walls/stone-wall.xml",
                           "actors/walls/stone-wall-cap.xml",
                           "actors/walls/stone-wall-joint.xml",
                           "actors/walls/stone-wall-pillar.xml",
                           "actors/walls/mossy-wall-a.xml",
                           "actors/walls/mossy-wall-b.xml",
                           "actors/walls/mossy-wall-joint.xml"};
    for (const char* name : files) {
        ui_test::UIServices::Files()[name] = ProjectResource(name);
        ASSERT_FALSE(ui_test::UIServices::Files()[name].empty()) << name;
        files_.insert(name);
    }
    WallTileAssemblerRegistry& registry = Registry();
    ASSERT_EQ(registry.entries.Count(), 2);
    for (const auto* entry : registry.entries) {
        EXPECT_STREQ(entry->assembler->category.c_str(), "stone");
        EXPECT_EQ(entry->assembler->patterns.Count(), 18) << entry->id.c_str();
        EXPECT_EQ(entry->assembler->destroyed_caps.Count(), 1);
    }
    EXPECT_EQ(registry.cap_types.Count(), 1) << "the shared cap is listed once";
    EXPECT_TRUE(registry.IsDestroyedCapType(ActorType::FindActorType("actors/walls/stone-wall-cap.xml")));

    // A 5 x 4 ring, the east side of mossy walls.
    for (int x = 1; x <= 5; x++) {
        for (int y = 1; y <= 4; y++) {
            if (x != 1 && x != 5 && y != 1 && y != 4) continue;
            SetWallTileFromTileset(&stage_, x * 60.0f, y * 60.0f, 0, x == 5 ? "mossy" : "stone");
        }
    }
    std::map<std::pair<int, int>, std::pair<std::string, float>> ring;
    for (int x = 0; x <= 6; x++) {
        for (int y = 0; y <= 5; y++) {
            if (SOActor* tile = TileAt(x, y)) ring[{x, y}] = {TypeOf(tile), tile->transform.angles[2]};
        }
    }
    ASSERT_EQ(ring.size(), 14u);
    EXPECT_EQ(ring[std::make_pair(1, 1)].first, "actors/walls/stone-wall-joint.xml");
    EXPECT_EQ(ring[std::make_pair(3, 1)].first, "actors/walls/stone-wall.xml");
    EXPECT_EQ(ring[std::make_pair(5, 2)].first, "actors/walls/mossy-wall-b.xml");
    EXPECT_EQ(ring[std::make_pair(5, 3)].first, "actors/walls/mossy-wall-a.xml");
    EXPECT_TRUE(SameAngle(ring[std::make_pair(1, 2)].second, ring[std::make_pair(5, 2)].second));
    EXPECT_FALSE(SameAngle(ring[std::make_pair(1, 2)].second, ring[std::make_pair(3, 1)].second));

    ASSERT_TRUE(stage_.Save("stages/ring.xml", true));
    stage_.Free();
    ASSERT_TRUE(stage_.Load("stages/ring.xml"));
    int found = 0;
    for (int x = 0; x <= 6; x++) {
        for (int y = 0; y <= 5; y++) {
            SOActor* tile = TileAt(x, y);
            const auto it = ring.find({x, y});
            ASSERT_EQ(tile != nullptr, it != ring.end()) << x << "," << y;
            if (!tile) continue;
            found++;
            EXPECT_EQ(TypeOf(tile), it->second.first) << x << "," << y;
            EXPECT_TRUE(SameAngle(tile->transform.angles[2], it->second.second)) << x << "," << y;
        }
    }
    EXPECT_EQ(found, 14);
}

}  // namespace
}  // namespace levelgen_test
