// Level detailing: the biomes' detailing lists, the weighted choice, one piece or a scattered
// grid per marker area, and the loot tip a prefab location still owes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/data_manager.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/stage.h"
#include "game/levelgen/level_detailing.h"
#include "game/levelgen/prefab_placer.h"
#include "tests/game/levelgen/levelgen_fixture.h"
#include "tests/support/recorded_messages.h"

namespace {

using levelgen_test::LevelGenTest;

constexpr float kPi = 3.14159265358979f;

class LevelDetailingTest : public LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        LevelGenerator::Get().SeedRandom(7);
    }

    void TearDown() override {
        LevelGenerator::Get().prefab_placer.locations.Clear();
        LevelGenerator::Get().random.Seed(0);
        LevelGenTest::TearDown();
    }

    // An actor type whose collider box is w x h.
    void BoxType(const std::string& name, float w, float h) {
        File(name, TypeFile("", "", "<array id=\"COLLIDER\"><node id=\"type\" value=\"BOX\"/><node id=\"size_x\" value=\"" +
                                        std::to_string(w) + "\"/><node id=\"size_y\" value=\"" + std::to_string(h) +
                                        "\"/><node id=\"size_z\" value=\"10\"/></array>"));
    }

    // A project file into the in-memory res/, forgotten by the data manager after the test.
    void ProjectFile(const char* path) {
        ui_test::UIServices::Files()[path] = ProjectResource(path);
        files_.insert(path);
        ASSERT_FALSE(ui_test::UIServices::Files()[path].empty()) << path;
    }

    // A biome file with the given detailing nodes.
    void DetailBiome(const std::string& id, const std::string& nodes) {
        File(std::string(kFolder) + "/" + id + ".xml",
             "<root><array id=\"data\"><node id=\"status\" value=\"ENABLED\"/><node id=\"key_values\"/></array>"
             "<array id=\"detailing\">" + nodes + "</array></root>");
    }

    // Loads the biomes and the detailing lists; the instructions name the biome of that id.
    void Load(const char* biome_id = "dungeon") {
        BiomeDatabase::Load();
        detailing_.OnEngineOneTimeInitializationComplete();
        instructions_.biome = BiomeDatabase::GetBiome(biome_id);
    }

    // A circular marker of that radius, or a box of w x h when h > 0, turned by angle.
    SOMarker* Marker(const char* id, float x, float y, float radius_or_width, float height = 0, float angle = 0) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_MARKER;
        info.position[0] = x;
        info.position[1] = y;
        info.angles[2] = angle;
        SOMarker* marker = static_cast<SOMarker*>(stage_.CreateStageObject(info));
        marker->SetId(id);
        stage_.FinishStageObjectCreation(marker, false);
        if (height > 0) {
            marker->collider.kind = MarkerCollider::kBox;
            marker->collider.box_size[0] = radius_or_width;
            marker->collider.box_size[1] = height;
        } else {
            marker->collider.kind = MarkerCollider::kCylinder;
            marker->collider.radius = radius_or_width;
        }
        return marker;
    }

    // The actors of the stage: type file name and position.
    struct Placed {
        std::string type;
        float x, y, z, angle;
    };
    std::vector<Placed> Actors() {
        std::vector<Placed> placed;
        for (int i = 0; i < stage_.GetStageObjectCount(SO_TYPE_ACTOR); i++) {
            SOActor* actor = static_cast<SOActor*>(stage_.GetStageObject(SO_TYPE_ACTOR, i));
            if (!actor || !actor->GetActorType()) continue;
            const float* p = actor->transform.stage_position;
            placed.push_back({actor->GetActorType()->GetFileName(), p[0], p[1], p[2], actor->transform.GetStageAngle()});
        }
        return placed;
    }

    void ClearActors() {
        for (int i = stage_.GetStageObjectCount(SO_TYPE_ACTOR) - 1; i >= 0; i--) {
            stage_.DeleteStageObject(stage_.GetStageObject(SO_TYPE_ACTOR, i));
        }
        for (int i = stage_.GetStageObjectCount(SO_TYPE_MARKER) - 1; i >= 0; i--) {
            stage_.DeleteStageObject(stage_.GetStageObject(SO_TYPE_MARKER, i));
        }
    }

    LevelGenerationDetailing detailing_;
    LevelInstructions instructions_;
};

TEST_F(LevelDetailingTest, LoadsEveryBiomesListWithItsSizesAndDefaults) {
    BoxType("actors/test/crate.xml", 30, 20);
    File("actors/test/flat.xml", TypeFile("", "", "<array id=\"COLLIDER\"><node id=\"type\" value=\"NONE\"/></array>"));
    DetailBiome("dungeon",
                "<node id=\"actors/test/crate.xml\" density=\"0.5\" chance=\"3\" align=\"CARDINAL\"/>"
                "<node id=\"stages/prefabs/pile.xml\"/>"
                "<node id=\"stages/prefabs/wide.xml\" width=\"6\" height=\"0\" align=\"cardinal\"/>"
                "<node id=\"stages/prefabs/none.xml\" width=\"0\" height=\"0\"/>"
                "<node id=\"actors/test/flat.xml\"/>"
                "<node id=\"images/pile.png\"/>");
    DetailBiome("sewers", "<node id=\"stages/prefabs/pipe.xml\" chance=\"0\"/>");
    Load();

    const struct {
        const char* what;
        const char* actor;  // null for a prefab entry
        const char* prefab;
        float width, height, area, density;
        int32_t chance;
        bool cardinal;
        const char* biome;
    } expected[] = {
        {"an actor takes its collider's box", "actors/test/crate.xml", "", 30, 20, 600, 0.5f, 3, true, "dungeon"},
        {"a prefab without a size counts as 2 x 2", nullptr, "stages/prefabs/pile.xml", 2, 2, 4, 0.025f, 1, false,
         "dungeon"},
        {"one side of 0 still has a pitch; align is exact", nullptr, "stages/prefabs/wide.xml", 6, 0, 0, 0.025f, 1,
         false, "dungeon"},
        {"chance 0 is kept but never drawn", nullptr, "stages/prefabs/pipe.xml", 2, 2, 4, 0.025f, 0, false, "sewers"},
    };
    ASSERT_EQ(detailing_.entries.Count(), 4) << "no size, no collider and neither actor nor prefab: left out";
    for (int i = 0; i < 4; i++) {
        const DetailEntry& entry = detailing_.entries[i];
        const auto& row = expected[i];
        if (row.actor) {
            ASSERT_NE(entry.actor_type, nullptr) << row.what;
            EXPECT_STREQ(entry.actor_type->GetFileName(), row.actor) << row.what;
        } else {
            EXPECT_EQ(entry.actor_type, nullptr) << row.what;
        }
        EXPECT_STREQ(entry.prefab.c_str(), row.prefab) << row.what;
        EXPECT_FLOAT_EQ(entry.width, row.width) << row.what;
        EXPECT_FLOAT_EQ(entry.height, row.height) << row.what;
        EXPECT_FLOAT_EQ(entry.area, row.area) << row.what;
        EXPECT_FLOAT_EQ(entry.density, row.density) << row.what;
        EXPECT_EQ(entry.chance, row.chance) << row.what;
        EXPECT_EQ(entry.cardinal, row.cardinal) << row.what;
        ASSERT_NE(entry.biome, nullptr) << row.what;
        EXPECT_STREQ(entry.biome->id.c_str(), row.biome) << row.what;
    }
    EXPECT_EQ(LogCount("has no size"), 2) << "the 0 x 0 prefab and the actor without a collider";
}

// An entry of no size would give a grid pitch of 0 and endless columns: it never reaches a
// stage, and a marker whose only candidate it was stays empty.
TEST_F(LevelDetailingTest, AnEntryWithoutSizeIsNeverPlaced) {
    File("actors/test/flat.xml", TypeFile("", "", "<array id=\"COLLIDER\"><node id=\"type\" value=\"NONE\"/></array>"));
    DetailBiome("dungeon", "<node id=\"actors/test/flat.xml\"/><node id=\"stages/prefabs/none.xml\" width=\"0\" height=\"0\"/>");
    Load();
    EXPECT_EQ(detailing_.entries.Count(), 0);
    Marker("detailing", 200, 200, 600, 120);
    detailing_.PlaceDetails(&stage_, instructions_);
    EXPECT_EQ(detailing_.areas.Count(), 1);
    EXPECT_TRUE(Actors().empty());

    // One put in the list by other means is not chosen either.
    DetailEntry zero;
    zero.actor_type = ActorType::GetLoadedActorType("actors/test/flat.xml");
    zero.biome = instructions_.biome;
    detailing_.entries.Add(zero);
    detailing_.PlaceDetails(&stage_, instructions_);
    EXPECT_EQ(detailing_.ChooseEntry("dungeon", detailing_.areas[0]), nullptr);
    EXPECT_TRUE(Actors().empty());
}

TEST_F(LevelDetailingTest, ChoosesByChanceAmongTheBiomesFittingEntries) {
    DetailBiome("dungeon",
                "<node id=\"stages/prefabs/three.xml\" chance=\"3\"/>"
                "<node id=\"stages/prefabs/one.xml\"/>"
                "<node id=\"stages/prefabs/never.xml\" chance=\"0\"/>"
                "<node id=\"stages/prefabs/negative.xml\" chance=\"-2\"/>"
                "<node id=\"stages/prefabs/too-big.xml\" width=\"100\" height=\"100\" chance=\"50\"/>");
    DetailBiome("sewers", "<node id=\"stages/prefabs/other-biome.xml\" chance=\"50\"/>");
    Load();
    DetailArea area;
    area.width = area.height = 100;  // the 100 x 100 entry's smaller side is not below 100

    std::map<std::string, int> counts;
    for (int i = 0; i < 4000; i++) {
        DetailEntry* entry = detailing_.ChooseEntry("dungeon", area);
        ASSERT_NE(entry, nullptr);
        counts[entry->prefab.c_str()]++;
    }
    EXPECT_EQ(counts.size(), 2u) << "only the two entries of chance >= 1 that fit, of this biome";
    EXPECT_NEAR(counts["stages/prefabs/three.xml"], 3000, 120);
    EXPECT_NEAR(counts["stages/prefabs/one.xml"], 1000, 120);

    area.width = 2;  // still 100 high: the larger side counts
    EXPECT_NE(detailing_.ChooseEntry("dungeon", area), nullptr);
    area.height = 2;
    EXPECT_EQ(detailing_.ChooseEntry("dungeon", area), nullptr) << "2 is not below 2";
    EXPECT_EQ(detailing_.ChooseEntry("nowhere", area), nullptr);
    EXPECT_EQ(LogCount("Invalid biome id nowhere"), 1);
}

// A small area (area ratio below 2) gets one piece at its centre, on the ground; an entry must
// be narrower than the area's larger side to qualify.
TEST_F(LevelDetailingTest, OnePieceInASmallAreaAndNoneWhenTheEntryDoesNotFit) {
    BoxType("actors/test/crate.xml", 40, 40);
    BoxType("actors/test/statue.xml", 40, 40);
    DetailBiome("dungeon", "<node id=\"actors/test/crate.xml\"/>");
    DetailBiome("sewers", "<node id=\"actors/test/statue.xml\" align=\"CARDINAL\"/>");
    const struct {
        const char* what;
        const char* biome;
        float radius;
        size_t pieces;
    } cases[] = {
        {"radius 30: 40 < 60 and pi 900 / 1600 < 2", "dungeon", 30, 1},
        {"radius 20: 40 is not below 40", "dungeon", 20, 0},
        {"a cardinal entry turns by a multiple of pi", "sewers", 30, 1},
    };
    Load();
    for (const auto& row : cases) {
        instructions_.biome = BiomeDatabase::GetBiome(row.biome);
        SOMarker* marker = Marker("detailing", 300, 200, row.radius);
        marker->transform.stage_position[2] = -40;
        detailing_.PlaceDetails(&stage_, instructions_);
        const std::vector<Placed> placed = Actors();
        ASSERT_EQ(placed.size(), row.pieces) << row.what;
        if (row.pieces) {
            EXPECT_FLOAT_EQ(placed[0].x, 300) << row.what;
            EXPECT_FLOAT_EQ(placed[0].y, 200) << row.what;
            EXPECT_FLOAT_EQ(placed[0].z, 0) << row.what;
        }
        if (std::string(row.biome) == "sewers") {
            EXPECT_NEAR(std::sin(placed[0].angle), 0.0f, 1e-4f) << row.what;
        }
        ClearActors();
    }
}

// A large area gets a grid of pitch max(width, height) x 1.1, each cell used when its density
// draw is above the entry's density, turned with the area.
TEST_F(LevelDetailingTest, ALargeAreaGetsAScatteredGrid) {
    BoxType("actors/test/crate.xml", 50, 50);
    const struct {
        const char* what;
        float density, w, h, angle;
        int min_pieces, max_pieces;
        std::set<std::pair<int, int>> cells;  // every placed position, rounded; empty: not checked
    } cases[] = {
        {"600 x 120: 10 columns, 2 rows, every cell", -1.0f, 600, 120, 0, 20, 20,
         {{30, 170}, {90, 170}, {150, 170}, {210, 170}, {270, 170}, {330, 170}, {390, 170}, {450, 170}, {510, 170},
          {570, 170}, {30, 230}, {90, 230}, {150, 230}, {210, 230}, {270, 230}, {330, 230}, {390, 230}, {450, 230},
          {510, 230}, {570, 230}}},
        {"turned a quarter: the grid lies along y", -1.0f, 600, 120, kPi / 2, 20, 20,
         {{270, -70}, {270, -10}, {270, 50}, {270, 110}, {270, 170}, {270, 230}, {270, 290}, {270, 350}, {270, 410},
          {270, 470}, {330, -70}, {330, -10}, {330, 50}, {330, 110}, {330, 170}, {330, 230}, {330, 290}, {330, 350},
          {330, 410}, {330, 470}}},
        {"no draw in [0, 1) is above 1", 1.0f, 600, 120, 0, 0, 0, {}},
        {"density 0.9: about one cell in ten of 20 x 20", 0.9f, 1100, 1100, 0, 20, 65, {}},
        {"narrower than the pitch: no row", -1.0f, 600, 54, 0, 0, 0, {}},
    };
    for (const auto& row : cases) {
        DetailBiome("dungeon", "<node id=\"actors/test/crate.xml\" density=\"" + std::to_string(row.density) + "\"/>");
        Load();
        Marker("detailing", 300, 200, row.w, row.h, row.angle);
        detailing_.PlaceDetails(&stage_, instructions_);
        const std::vector<Placed> placed = Actors();
        EXPECT_GE(static_cast<int>(placed.size()), row.min_pieces) << row.what;
        EXPECT_LE(static_cast<int>(placed.size()), row.max_pieces) << row.what;
        if (!row.cells.empty()) {
            std::set<std::pair<int, int>> cells;
            for (const Placed& p : placed) {
                cells.insert({static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))});
                EXPECT_NEAR(p.angle, std::round(p.angle), 1e-4f) << row.what << ": whole radians";
            }
            EXPECT_EQ(cells, row.cells) << row.what;
        }
        ClearActors();
        BiomeDatabase::Clear();
    }
}

// The loot tip a location still owes goes first, the last of its list first; a treasure marker
// is left alone; once the list is empty the location's markers get decoration.
TEST_F(LevelDetailingTest, OwedLootTipsComeBeforeDecoration) {
    BoxType("actors/test/crate.xml", 40, 40);
    BoxType("actors/test/red-key.xml", 10, 10);
    BoxType("actors/test/gem.xml", 10, 10);
    DetailBiome("dungeon", "<node id=\"actors/test/crate.xml\"/>");
    Load();
    PrefabLocation location;
    location.group_id = 7;
    location.loot_tips.Add(ActorType::GetActorType("actors/test/gem.xml"));
    location.loot_tips.Add(ActorType::GetActorType("actors/test/red-key.xml"));
    LevelGenerator::Get().prefab_placer.locations.Add(location);

    const float xs[] = {100, 200, 300, 400, 500};
    const char* ids[] = {"treasure", "detailing", "detailing", "detailing", "detailing"};
    for (int i = 0; i < 5; i++) {
        SOMarker* marker = Marker(ids[i], xs[i], 150, 30);
        marker->transform.stage_position[2] = -12;
        if (i < 4) marker->key_values.SetKeyValueInteger("prefab_loc_group_id", 7);
    }
    detailing_.PlaceDetails(&stage_, instructions_);

    ASSERT_EQ(detailing_.areas.Count(), 5);
    EXPECT_EQ(detailing_.areas[0].is_treasure, 1);
    EXPECT_EQ(detailing_.areas[0].location, &LevelGenerator::Get().prefab_placer.locations[0]);
    EXPECT_EQ(detailing_.areas[4].location, nullptr) << "a marker without a group id";
    EXPECT_EQ(LevelGenerator::Get().prefab_placer.locations[0].loot_tips.Count(), 0);

    const std::vector<std::pair<std::string, float>> expected = {
        {"actors/test/red-key.xml", 200}, {"actors/test/gem.xml", 300},
        {"actors/test/crate.xml", 400}, {"actors/test/crate.xml", 500}};
    const std::vector<Placed> placed = Actors();
    ASSERT_EQ(placed.size(), expected.size());
    for (size_t i = 0; i < placed.size(); i++) {
        EXPECT_EQ(placed[i].type, expected[i].first) << i;
        EXPECT_FLOAT_EQ(placed[i].x, expected[i].second) << i;
        EXPECT_FLOAT_EQ(placed[i].z, i < 2 ? -12.0f : 0.0f) << i << ": a loot tip stands at the marker's height";
    }
}

// The prefab's one cell is centred on the area whatever its angle: the piece in the middle of
// the cell stays at the area's centre.
TEST_F(LevelDetailingTest, APrefabEntryIsPastedAtTheAreasCentre) {
    File("stages/prefabs/pile.xml",
         "<root><array id=\"INFO\"><node id=\"cells_width\" value=\"1\"/><node id=\"cells_height\" value=\"1\"/>"
         "<node id=\"next_puid\" value=\"2\"/></array>"
         "<array id=\"MARKER\"><node id=\"pile_piece\" puid=\"1\" x=\"30\" y=\"30\"/></array></root>");
    DetailBiome("dungeon", "<node id=\"stages/prefabs/pile.xml\" width=\"40\" height=\"40\"/>");
    Load();
    Marker("detailing", 300, 200, 30);
    detailing_.PlaceDetails(&stage_, instructions_);
    int pasted = 0;
    for (int i = 0; i < stage_.GetStageObjectCount(SO_TYPE_MARKER); i++) {
        StageObject* marker = stage_.GetStageObject(SO_TYPE_MARKER, i);
        if (strcmp(marker->GetId(), "pile_piece") != 0) continue;
        pasted++;
        EXPECT_NEAR(marker->transform.stage_position[0], 300, 1);
        EXPECT_NEAR(marker->transform.stage_position[1], 200, 1);
    }
    EXPECT_EQ(pasted, 1);
}

// The enabled biomes dress their levels with the project's props and one small prefab: every
// entry's file exists and has a size, and the prefab holds its pieces.
TEST_F(LevelDetailingTest, TheProjectsBiomesListPropsThatExist) {
    ProjectContent(false);
    int nodes = 0;
    for (const char* id : {"dungeon", "sewers", "palace", "crypts"}) {
        DMDatabase biome;
        biome.Load((std::string(kFolder) + "/" + id + ".xml").c_str());
        const DMArray* list = biome.FindArray("detailing");
        ASSERT_NE(list, nullptr) << id;
        EXPECT_GE(list->GetNodeCount(), 3) << id;
        for (int i = 0; i < list->GetNodeCount(); i++, nodes++) {
            SCOPED_TRACE(id);
            ProjectFile(list->GetNodeAt(i)->GetId());
        }
    }
    detailing_.OnEngineOneTimeInitializationComplete();
    EXPECT_EQ(detailing_.entries.Count(), nodes) << "none is left out";
    int prefabs = 0;
    for (const DetailEntry& entry : detailing_.entries) {
        EXPECT_GT(entry.width, 0.0f) << entry.prefab.c_str();
        EXPECT_GT(entry.height, 0.0f) << entry.prefab.c_str();
        if (!entry.actor_type) prefabs++;
    }
    EXPECT_EQ(prefabs, 1);

    // The prefab's pieces and their model are project files too.
    ProjectFile("models/cube.model");
    DMDatabase prefab;
    prefab.Load("stages/prefabs/fence-blocks.xml");
    const DMArray* pieces = prefab.FindArray("ACTOR");
    ASSERT_NE(pieces, nullptr);
    for (int i = 0; i < pieces->GetNodeCount(); i++) {
        ProjectFile(pieces->GetNodeAt(i)->GetValue("type"));
    }
    stage_.LoadPrefab("stages/prefabs/fence-blocks.xml", 300, 200, 0);
    std::multiset<std::string> types;
    for (const Placed& placed : Actors()) {
        types.insert(placed.type);
        EXPECT_NEAR(placed.x, 300, 60);
        EXPECT_NEAR(placed.y, 200, 60);
    }
    EXPECT_EQ(types, (std::multiset<std::string>{"actors/props/low-fence.xml", "actors/props/cube.xml",
                                                  "actors/props/cube.xml"}));
}

}  // namespace
