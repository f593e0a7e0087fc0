// Prefab placement: the requested prefabs and the priority types, the fill step and its limits,
// the paste (formats, floor clearing, underlays, the markers a paste brings) and the draws.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/key_value_store.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/stage.h"
#include "game/levelgen/level_generation_hooks.h"
#include "game/levelgen/prefab_placer.h"
#include "tests/game/levelgen/levelgen_fixture.h"
#include "tests/support/recorded_messages.h"

namespace {

using levelgen_test::LevelGenTest;
using test_support::MessageKind;

const std::string kPrefabs = "stages/biomes/dungeon/prefabs/";

// A marker the minimap hooks received: text, position and alpha.
struct MinimapMarker {
    std::string text;
    float x, y, red, alpha;
};

std::vector<MinimapMarker>& DeveloperMarkers() {
    static std::vector<MinimapMarker> markers;
    return markers;
}

std::vector<MinimapMarker>& TextMarkers() {
    static std::vector<MinimapMarker> markers;
    return markers;
}

void RecordDeveloperMarker(const char* text, const vec3_t& at, const float colour[4]) {
    DeveloperMarkers().push_back({text, at.x, at.y, colour[0], colour[3]});
}

void RecordTextMarker(const char* text, const vec3_t& at, const float colour[4]) {
    TextMarkers().push_back({text, at.x, at.y, colour[0], colour[3]});
}

uint32_t FixedTime() { return 1234; }

// A prefab stage file of w x h cells: its key-value attributes and MARKER nodes. Each prefab
// carries a "piece" marker at its centre naming it, so a paste can be found on the stage.
std::string Prefab(const std::string& name, int w, int h, const std::string& key_values,
                   const std::string& markers = "") {
    return "<root><array id=\"INFO\"><node id=\"cells_width\" value=\"" + std::to_string(w) +
           "\"/><node id=\"cells_height\" value=\"" + std::to_string(h) + "\"/><node id=\"key_values\" " +
           key_values + "/></array><array id=\"MARKER\"><node id=\"piece\" x=\"" + std::to_string(w * 30) +
           "\" y=\"" + std::to_string(h * 30) + "\" key.STRING.from=\"" + name + "\"/>" + markers +
           "</array></root>";
}

// A "prefab_location" marker node inside a prefab.
std::string LocationNode(int size, const std::string& more = "", int x = 30, int y = 30) {
    return "<node id=\"prefab_location\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
           "\" key.INTEGER.size=\"" + std::to_string(size) + "\" " + more + "/>";
}

const char kBoss[] = "key.STRING.prefab_class=\"BOSS\"";
const char kHealing[] = "key.STRING.prefab_class=\"HEALING\"";
const char kMystery[] = "key.STRING.prefab_class=\"MYSTERY\"";
const std::string kGravesMarker = "<node id=\"player_marker\" key.BOOLEAN.crypt=\"1\"/>";
const std::string kStairsMarker = "<node id=\"player_marker\"/>";

struct PrefabSource {
    std::string name;  // file name without ".xml"
    std::string text;
};

// One pasted prefab as the stage shows it.
struct Paste {
    std::string from;
    int x, y, degrees, paste_group, group_id;
    bool operator==(const Paste& other) const {
        return from == other.from && x == other.x && y == other.y && degrees == other.degrees &&
               paste_group == other.paste_group && group_id == other.group_id;
    }
};

class PrefabPlacementTest : public LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        OwnBiome("dungeon", "key.INTEGER.min_diff=\"1\"");
        BiomeDatabase::Load();
        LevelGenerator& generator = Generator();
        generator.current.biome = BiomeDatabase::GetBiome("dungeon");
        generator.current.seed = 77;
        generator.SeedRandom(77);
        DeveloperMarkers().clear();
        TextMarkers().clear();
        GetLevelGenerationHooks().add_developer_marker = RecordDeveloperMarker;
        GetLevelGenerationHooks().add_text_marker = RecordTextMarker;
    }

    void TearDown() override {
        GetLevelGenerationHooks().add_developer_marker = nullptr;
        GetLevelGenerationHooks().add_text_marker = nullptr;
        placer_.ClearPrefabs();
        placer_.locations.Clear();
        LevelGenTest::TearDown();
        GroundTileType::DeleteAll();
    }

    static LevelGenerator& Generator() { return LevelGenerator::Get(); }

    // The catalogue of exactly these prefabs, in this order (the listing is in name order).
    void Catalogue(const std::vector<PrefabSource>& sources) {
        auto& files = ui_test::UIServices::Files();
        for (auto it = files.begin(); it != files.end();) {
            it = it->first.compare(0, kPrefabs.size(), kPrefabs) == 0 ? files.erase(it) : std::next(it);
        }
        for (const PrefabSource& source : sources) File(kPrefabs + source.name + ".xml", source.text);
        placer_.GatherPrefabs();
        ASSERT_EQ(placer_.prefabs.Count(), static_cast<int>(sources.size()));
    }

    void Required(const std::vector<int32_t>& types) {
        Generator().current.required_features.Clear();
        Generator().current.placed_features.Clear();
        for (int32_t type : types) Generator().current.required_features.Add(type);
    }

    static std::vector<int32_t> Copy(const Array<int32_t>& list) {
        std::vector<int32_t> copy;
        for (int32_t value : list) copy.push_back(value);
        return copy;
    }

    void FreshStage() {
        Stage::SetActive(nullptr);
        stage_.Free();
        stage_.Initialize(16, 10, false, 2);
        Stage::SetActive(&stage_);
    }

    // A location marker of the layout at (x, y).
    StageObject* Location(float x, float y, int size, const char* type = nullptr, const char* tip = nullptr,
                          float angle = 0.0f) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_MARKER;
        info.position[0] = x;
        info.position[1] = y;
        info.angles[2] = angle;
        StageObject* marker = stage_.CreateStageObject(info);
        marker->SetId("prefab_location");
        marker->key_values.SetKeyValueInteger("size", size);
        if (type) marker->key_values.SetKeyValueString("type", type);
        if (tip) marker->key_values.SetKeyValueString("creation_tip", tip);
        stage_.FinishStageObjectCreation(marker, false);
        return marker;
    }

    void Run() {
        test_support::ClearMessages();
        placer_.PlacePrefabs(&stage_, &Generator());
    }

    // The pasted prefabs on the stage, in marker order.
    std::vector<Paste> Pastes() const {
        std::vector<Paste> pastes;
        for (int i = 0; i < stage_.GetStageObjectCount(SO_TYPE_MARKER); i++) {
            StageObject* marker = stage_.GetStageObject(SO_TYPE_MARKER, i);
            if (!marker || strcmp(marker->GetId(), "piece") != 0) continue;
            const KeyValueStore& keys = marker->key_values;
            int degrees = static_cast<int>(std::lround(marker->transform.GetStageAngle() * 180.0 / M_PI)) % 360;
            if (degrees < 0) degrees += 360;
            pastes.push_back({keys.GetKeyValueString("from", ""),
                              static_cast<int>(std::lround(marker->transform.stage_position[0])),
                              static_cast<int>(std::lround(marker->transform.stage_position[1])), degrees,
                              keys.GetKeyValueInteger("paste_group", -1),
                              keys.GetKeyValueInteger("prefab_loc_group_id", -1)});
        }
        return pastes;
    }

    // The debug prints that begin with the prefix, in order.
    static std::vector<std::string> Debug(const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& text : test_support::Texts(MessageKind::kDebugPrint)) {
            if (text.compare(0, prefix.size(), prefix) == 0) found.push_back(text);
        }
        return found;
    }

    PrefabPlacer placer_;
};

TEST_F(PrefabPlacementTest, ThePriorityStepServesEndRoomsAndOnePassOfAnotherType) {
    const struct {
        const char* what;
        std::vector<int32_t> required;
        std::vector<int> sizes;
        std::vector<PrefabSource> prefabs;
        std::vector<std::string> priority_lines;
        std::vector<int32_t> left, placed;
    } cases[] = {
        {"the boss room first; healing is not an end room and goes to the fill step",
         {TIP_TYPE_HEALING, TIP_TYPE_BOSS_ROOM},
         {4, 2},
         {{"boss", Prefab("boss", 4, 4, kBoss)}, {"healing", Prefab("healing", 2, 2, kHealing)}},
         {"  PIP: fullfilled request BOSS_ROOM prefab size 4 4 (loc size 4-4)"},
         {},
         {TIP_TYPE_BOSS_ROOM, TIP_TYPE_HEALING}},
        {"graves placed, so stairs follow",
         {TIP_TYPE_GRAVES, TIP_TYPE_STAIRS},
         {3, 3},
         {{"graves", Prefab("graves", 3, 3, "", kGravesMarker)}, {"stairs", Prefab("stairs", 3, 3, "", kStairsMarker)}},
         {"  PIP: fullfilled request GRAVES prefab size 3 3 (loc size 3-3)",
          "  PIP: fullfilled request STAIRS prefab size 3 3 (loc size 3-3)"},
         {},
         {TIP_TYPE_GRAVES, TIP_TYPE_STAIRS}},
        {"graves without a location: one pass, then the fill step places the stairs",
         {TIP_TYPE_GRAVES, TIP_TYPE_STAIRS},
         {3},
         {{"graves", Prefab("graves", 5, 5, "", kGravesMarker)}, {"stairs", Prefab("stairs", 3, 3, "", kStairsMarker)}},
         {"  PIP Warning: unable to find location for prefab with class: GRAVES",
          "  PIP: Failed to fullfill priority requirement: GRAVES"},
         {TIP_TYPE_GRAVES},
         {TIP_TYPE_STAIRS}},
        {"no graves prefab at all",
         {TIP_TYPE_GRAVES, TIP_TYPE_STAIRS},
         {3},
         {{"stairs", Prefab("stairs", 3, 3, "", kStairsMarker)}},
         {"  PIP: Failed to find prefab with class: GRAVES", "  PIP: Failed to fullfill priority requirement: GRAVES"},
         {TIP_TYPE_GRAVES},
         {TIP_TYPE_STAIRS}},
    };
    for (const auto& row : cases) {
        FreshStage();
        Catalogue(row.prefabs);
        float x = 300.0f;
        for (int size : row.sizes) {
            Location(x, 300.0f, size);
            x += 300.0f;
        }
        Required(row.required);
        Run();
        EXPECT_EQ(Debug("  PIP"), row.priority_lines) << row.what;
        EXPECT_EQ(Copy(Generator().current.required_features), row.left) << row.what;
        EXPECT_EQ(Copy(Generator().current.placed_features), row.placed) << row.what;
        EXPECT_TRUE(test_support::Texts(MessageKind::kPopup).empty()) << row.what;
    }
}

TEST_F(PrefabPlacementTest, ThePriorityStepTakesTheFirstCandidateWithAFreeLocationAndDrawsOnlyTheLocation) {
    Catalogue({{"a-boss", Prefab("a-boss", 5, 5, kBoss)},
               {"b-boss", Prefab("b-boss", 4, 4, kBoss)},
               {"c-boss", Prefab("c-boss", 4, 4, kBoss)},
               {"d-plain", Prefab("d-plain", 4, 4, "")}});
    std::set<int> locations_taken;
    for (uint32_t seed = 1; seed <= 8; seed++) {
        FreshStage();
        Location(180.0f, 300.0f, 4);
        Location(600.0f, 300.0f, 4);
        Required({TIP_TYPE_BOSS_ROOM});
        Generator().SeedRandom(seed);
        Run();
        EXPECT_EQ(Debug("  PIP"), (std::vector<std::string>{
                                      "  PIP Warning: unable to find location for prefab with class: BOSS_ROOM",
                                      "  PIP: fullfilled request BOSS_ROOM prefab size 4 4 (loc size 4-4)"}));
        const std::vector<Paste> pastes = Pastes();
        ASSERT_EQ(pastes.size(), 2u) << seed;
        for (const Paste& paste : pastes) {
            if (paste.paste_group != 0) continue;
            EXPECT_EQ(paste.from, "b-boss") << seed;
            locations_taken.insert(paste.x);
        }
    }
    EXPECT_EQ(locations_taken, (std::set<int>{180, 600}));
}

TEST_F(PrefabPlacementTest, LocationsAPasteBringsJoinItsGroupAndTheSamePass) {
    Catalogue({{"hall", Prefab("hall", 4, 4, kHealing,
                               LocationNode(2, "key.STRING.creation_tip=\"MYSTERY\"", 60, 60) +
                                   "<node id=\"treasure\" x=\"150\" y=\"150\"/>")},
               {"mystery", Prefab("mystery", 2, 2, kMystery)}});
    Location(400.0f, 300.0f, 4, nullptr, "HEALING");
    Required({TIP_TYPE_HEALING, TIP_TYPE_MYSTERY});
    actor_test::DeveloperMode() = true;
    Run();
    actor_test::DeveloperMode() = false;
    EXPECT_EQ(Debug("   PIP"), (std::vector<std::string>{
                                   "   PIP: fullfilled creation tip HEALING (" + kPrefabs + "hall.xml) (loc size 4-4)",
                                   "   PIP: fullfilled creation tip MYSTERY (" + kPrefabs + "mystery.xml) (loc size 2-2)"}));
    EXPECT_EQ(Debug("pasted a"), (std::vector<std::string>{"pasted a prefab marker, adding to list",
                                                            "pasted a treasure marker"}));
    ASSERT_EQ(placer_.locations.Count(), 2);
    EXPECT_EQ(placer_.locations[0].group_id, 0);
    EXPECT_EQ(placer_.locations[1].group_id, 0);
    EXPECT_EQ(placer_.locations[1].required_type, TIP_TYPE_MYSTERY);
    EXPECT_TRUE(placer_.locations[0].used);
    EXPECT_TRUE(placer_.locations[1].used);
    EXPECT_EQ(Generator().current.required_features.Count(), 0);
    EXPECT_EQ(placer_.next_location_id, 1);
    EXPECT_EQ(placer_.paste_count, 2);
    EXPECT_FLOAT_EQ(Generator().current.prefab_area, 20.0f);
    const std::vector<Paste> pastes = Pastes();
    ASSERT_EQ(pastes.size(), 2u);
    for (const Paste& paste : pastes) {
        EXPECT_EQ(paste.paste_group, paste.from == "hall" ? 0 : 1) << paste.from;
        EXPECT_EQ(paste.group_id, 0) << paste.from;
    }
    // In developer mode each paste is shown at its corner and its file is read afresh next time.
    ASSERT_EQ(DeveloperMarkers().size(), 2u);
    EXPECT_EQ(DeveloperMarkers()[0].text, "hall.xml");
    EXPECT_FLOAT_EQ(DeveloperMarkers()[0].x, 280.0f);
    EXPECT_FLOAT_EQ(DeveloperMarkers()[0].y, 180.0f);
    EXPECT_FLOAT_EQ(DeveloperMarkers()[0].alpha, 1.0f);
    EXPECT_EQ(DeveloperMarkers()[1].text, "mystery.xml");
    ui_test::UIServices::Files()[kPrefabs + "hall.xml"] = "<root><array id=\"EDITED\"/></root>";
    EXPECT_NE(DataManager::GetProgramInstance().GetDatabase((kPrefabs + "hall.xml").c_str())->FindArray("EDITED"),
              nullptr);
}

TEST_F(PrefabPlacementTest, AnEndRoomWithoutALocationIsTriedElevenTimes) {
    Catalogue({{"boss", Prefab("boss", 4, 4, kBoss)}, {"plain", Prefab("plain", 3, 3, "")}});
    Location(300.0f, 300.0f, 3);
    Required({TIP_TYPE_BOSS_ROOM});
    Run();
    EXPECT_EQ(Debug("  PIP: Failed to fullfill priority requirement: BOSS_ROOM").size(), 11u);
    EXPECT_EQ(placer_.priority_attempts, 11);
    EXPECT_EQ(test_support::Texts(MessageKind::kPopup, 2),
              std::vector<std::string>{"PIP: failed prefab priorityplacement - last item: BOSS_ROOM, seed: 77, "
                                       "biome: dungeon"});
    // The fill step gives the boss room up and fills the location with what fits.
    EXPECT_EQ(Copy(Generator().current.required_features), std::vector<int32_t>{TIP_TYPE_BOSS_ROOM});
    ASSERT_EQ(Pastes().size(), 1u);
    EXPECT_EQ(Pastes()[0].from, "plain");
}

TEST_F(PrefabPlacementTest, AnOpenPrefabIsNeverTurnedThreeQuarters) {
    Catalogue({{"room", Prefab("room", 2, 2, "")}});
    std::set<int> angles;
    for (uint32_t seed = 0; seed < 40; seed++) {
        FreshStage();
        Location(300.0f, 300.0f, 2);
        Generator().SeedRandom(seed);
        Run();
        const std::vector<Paste> pastes = Pastes();
        ASSERT_EQ(pastes.size(), 1u);
        // The piece marker sits at the prefab's centre, which the turn keeps at the location.
        EXPECT_EQ(pastes[0].x, 300);
        EXPECT_EQ(pastes[0].y, 300);
        angles.insert(pastes[0].degrees);
    }
    EXPECT_EQ(angles, (std::set<int>{0, 90, 180}));
}

TEST_F(PrefabPlacementTest, TheFillStepEndsSilentlyWhenEveryLocationIsUsed) {
    Catalogue({{"healing", Prefab("healing", 2, 2, kHealing)}});
    Location(300.0f, 300.0f, 2, nullptr, "HEALING");
    Run();
    EXPECT_TRUE(Debug("BIP").empty());
    EXPECT_TRUE(Debug("Randomizing").empty());
    EXPECT_TRUE(test_support::Texts(MessageKind::kPopup).empty());
    EXPECT_EQ(placer_.fill_iterations, 0);
    EXPECT_EQ(placer_.paste_count, 1);
}

TEST_F(PrefabPlacementTest, AFillFailureWithoutAWantedFeatureCountsButSkipsNothing) {
    Catalogue({{"wide", Prefab("wide", 4, 4, "")}});
    Location(300.0f, 240.0f, 3);
    Run();
    EXPECT_EQ(placer_.skip_list.Count(), 0);
    EXPECT_EQ(placer_.fill_failures, 101);
    EXPECT_EQ(placer_.fill_iterations, 100);
    EXPECT_TRUE(Debug("BIP adding").empty());
    EXPECT_EQ(Debug("BIP Warning").size(), 101u);
    EXPECT_EQ(Debug("BIP Warning")[0], "BIP Warning: to find prefab 3x3 (open) dungeon required prefab feature:NONE");
    EXPECT_EQ(test_support::Texts(MessageKind::kPopup, 2),
              (std::vector<std::string>{"More than 100 null prefabs randomized, something is wrong, aborting interior "
                                        "step. Seeking for: NONE Location requirement: NONE (seed 77, biome dungeon)"}));
    ASSERT_EQ(TextMarkers().size(), 1u);
    EXPECT_EQ(TextMarkers()[0].text, "NO PREFAB FOUND FOR LOCATION");
    EXPECT_FLOAT_EQ(TextMarkers()[0].x, 300.0f);
    EXPECT_FLOAT_EQ(TextMarkers()[0].alpha, 0.5f);
    EXPECT_EQ(Debug("Suitable sizes in theme").size(), 1u);
}

TEST_F(PrefabPlacementTest, AFillSuccessMarksTheTypeThePrefabProvides) {
    // The straight piece is served only once nothing is wanted; the location its paste brings
    // asks for healing while graves are still wanted and placed nowhere.
    Catalogue({{"corridor", Prefab("corridor", 4, 4, "key.STRING.type=\"straight\"",
                                   LocationNode(2, "key.STRING.creation_tip=\"HEALING\"", 60, 60))},
               {"graves", Prefab("graves", 2, 2, "", kGravesMarker)},
               {"healing", Prefab("healing", 2, 2, kHealing)}});
    Location(300.0f, 300.0f, 4, "straight");
    Required({TIP_TYPE_HEALING, TIP_TYPE_GRAVES});
    Run();
    EXPECT_EQ(Debug("BIP adding"), (std::vector<std::string>{
                                       "BIP adding feature GRAVES into skip list for now, getting new feature",
                                       "BIP adding feature HEALING into skip list for now, getting new feature"}));
    EXPECT_EQ(Debug("Randomizing"), (std::vector<std::string>{"Randomizing from 1 options (class 0, size 4x4)",
                                                               "Randomizing from 1 options (class 7, size 2x2)"}));
    EXPECT_EQ(Copy(Generator().current.required_features), std::vector<int32_t>{TIP_TYPE_GRAVES});
    EXPECT_EQ(Copy(Generator().current.placed_features), std::vector<int32_t>{TIP_TYPE_HEALING});
    EXPECT_EQ(placer_.fill_iterations, 4);
}

TEST_F(PrefabPlacementTest, TheFillStepStopsAfterThreeThousandIterationsWithTheTime) {
    services_.engine->Set(&dr_api_t::DR_GetTime, FixedTime);
    // Each paste of the link brings the next location at its own centre; the straight
    // locations never find a prefab, so failures come between the links.
    Catalogue({{"link", "<root><array id=\"INFO\"><node id=\"cells_width\" value=\"1\"/><node id=\"cells_height\" "
                        "value=\"1\"/></array><array id=\"MARKER\">" + LocationNode(1) + "</array></root>"}});
    for (int i = 0; i < 9; i++) Location(90.0f + 60.0f * i, 450.0f, 5, "straight");
    Location(330.0f, 150.0f, 1);
    Run();
    EXPECT_EQ(placer_.fill_iterations, 3000);
    const std::vector<std::string> popups = test_support::Texts(MessageKind::kPopup, 2);
    ASSERT_EQ(popups.size(), 1u);
    const std::string start = "1234 Failed adding prefabs after thousands of iterations size ";
    EXPECT_EQ(popups[0].compare(0, start.size(), start), 0) << popups[0];
    EXPECT_EQ(popups[0].substr(popups[0].size() - 8), " dungeon");
}

TEST_F(PrefabPlacementTest, FloorOverwriteClearsOnlyTheCellsInsideTheStage) {
    GroundTileType* stone = GroundTileType::Create("stone");
    Catalogue({{"pit", Prefab("pit", 4, 4, "key.BOOLEAN.floor_overwrite=\"1\" key.STRING.type=\"cap\"")}});
    const struct {
        float x, y;
        int first_x, first_y, last_x, last_y;  // the cleared cells
    } cases[] = {{900.0f, 540.0f, 13, 7, 15, 9}, {60.0f, 60.0f, 0, 0, 2, 2}, {300.0f, 300.0f, 3, 3, 6, 6}};
    for (const auto& row : cases) {
        FreshStage();
        for (int y = 0; y < 10; y++) {
            for (int x = 0; x < 16; x++) stage_.GetCell(x, y)->tile_type = stone;
        }
        Location(row.x, row.y, 4, "cap");
        Run();
        ASSERT_EQ(placer_.paste_count, 1);
        for (int y = 0; y < 10; y++) {
            for (int x = 0; x < 16; x++) {
                const bool cleared = x >= row.first_x && x <= row.last_x && y >= row.first_y && y <= row.last_y;
                EXPECT_EQ(stage_.GetCell(x, y)->tile_type, cleared ? nullptr : stone) << row.x << " " << x << "," << y;
            }
        }
    }
}

TEST_F(PrefabPlacementTest, AnUnknownFormatIsReportedAndStillUsesTheLocation) {
    Catalogue({{"odd", Prefab("odd", 2, 2, kHealing)}});
    // The same prefab under a name the catalogue reads but a paste does not.
    ui_test::UIServices::Files()[kPrefabs + "odd.dat"] = ui_test::UIServices::Files()[kPrefabs + "odd.xml"];
    ui_test::UIServices::Files().erase(kPrefabs + "odd.xml");
    placer_.GatherPrefabs();
    ASSERT_EQ(placer_.prefabs.Count(), 1);
    ASSERT_EQ(placer_.prefabs[0]->cells_width, 2);
    Location(300.0f, 300.0f, 2, nullptr, "HEALING");
    Required({TIP_TYPE_HEALING});
    actor_test::DeveloperMode() = true;
    Run();
    actor_test::DeveloperMode() = false;
    EXPECT_EQ(test_support::Texts(MessageKind::kLog, 2),
              (std::vector<std::string>{"Unknown stage format in file '" + kPrefabs + "odd.dat'"}));
    EXPECT_TRUE(placer_.locations[0].used);
    EXPECT_EQ(placer_.paste_count, 1);
    EXPECT_EQ(placer_.prefabs[0]->placed_count, 1);
    EXPECT_TRUE(Pastes().empty());
    EXPECT_TRUE(DeveloperMarkers().empty());
    EXPECT_EQ(Debug("BIP"), std::vector<std::string>{});
}

TEST_F(PrefabPlacementTest, ACorridorPieceBringsItsUnderlayWhenTheFileExists) {
    Catalogue({{"hall", Prefab("hall", 2, 2, "key.STRING.type=\"straight\"")}});
    const std::string underlay = "stages/biomes/dungeon/underlay/2x2-straight.xml";
    for (const bool exists : {true, false}) {
        FreshStage();
        if (exists) {
            File(underlay, Prefab("under", 2, 2, ""));
        } else {
            ui_test::UIServices::Files().erase(underlay);
        }
        Location(300.0f, 300.0f, 2, "straight");
        Run();
        std::vector<Paste> pastes = Pastes();
        ASSERT_EQ(pastes.size(), exists ? 2u : 1u);
        EXPECT_EQ(pastes[0].from, "hall");
        EXPECT_EQ(Debug("Found"), exists ? std::vector<std::string>{"Found " + underlay} : std::vector<std::string>{});
        if (!exists) continue;
        // The underlay lies under the prefab; its objects are not taken into the run.
        EXPECT_EQ(pastes[1].from, "under");
        EXPECT_EQ(pastes[1].x, 300);
        EXPECT_EQ(pastes[1].paste_group, -1);
    }
}

TEST_F(PrefabPlacementTest, TheSameSeedGivesTheSamePastes) {
    Catalogue({{"a", Prefab("a", 2, 2, "")},
               {"b", Prefab("b", 2, 2, "")},
               {"c", Prefab("c", 3, 3, "")},
               {"d", Prefab("d", 3, 3, "key.STRING.type=\"turn\"")}});
    std::vector<std::vector<Paste>> runs;
    for (int run = 0; run < 2; run++) {
        FreshStage();
        Location(120.0f, 120.0f, 2);
        Location(360.0f, 120.0f, 3);
        Location(600.0f, 120.0f, 3, "turn", nullptr, 1.5f);
        Location(120.0f, 400.0f, 4);
        Location(400.0f, 400.0f, 2);
        Generator().SeedRandom(5);
        Run();
        runs.push_back(Pastes());
    }
    ASSERT_EQ(runs[0].size(), 5u);
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(PrefabPlacementTest, LootTipsLeftOverAreReported) {
    placer_.locations.Clear();
    PrefabLocation location;
    location.x = 10.0f;
    location.y = 20.0f;
    location.loot_tips.Add(ActorType::GetActorType("actors/test/key.xml"));
    placer_.locations.Add(location);
    placer_.locations.Add(PrefabLocation());
    placer_.ReportUnusedLootTips();
    ASSERT_EQ(DeveloperMarkers().size(), 1u);
    EXPECT_EQ(DeveloperMarkers()[0].text, "failed to generate actors/test/key.xml");
    EXPECT_FLOAT_EQ(DeveloperMarkers()[0].y, 20.0f);
    EXPECT_FLOAT_EQ(DeveloperMarkers()[0].red, 1.0f);
}

}  // namespace
