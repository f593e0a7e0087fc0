// A generated level that fails its check is built again from the next seed of its retry
// sequence, with a log line and no popup; the same level asks for the same tries; only when
// every try fails are the failures reported as popups, once. The levels are a corridor layout
// whose culling group may leave a wall across the way to the exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/models/model.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "game/levelgen/level_check.h"
#include "game/levelgen/layout_info.h"
#include "tests/game/levelgen/levelgen_fixture.h"
#include "tests/support/recorded_messages.h"

namespace {

using levelgen_test::LevelGenTest;

int CountTexts(test_support::MessageKind kind, const std::string& part) {
    int count = 0;
    for (const std::string& text : test_support::Texts(kind)) count += text.find(part) != std::string::npos ? 1 : 0;
    return count;
}

class LevelRetryTest : public LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        Settings("<node id=\"LEVELGEN_STAGES_DIR\" value=\"stages/biomes\"/><node id=\"PLACE_DETAILS\" value=\"0\"/>"
                 "<node id=\"PLACE_ENEMIES\" value=\"0\"/>");
        GroundTileType::Create("floor");
        ActorType* wall = Type("actors/test/wall.xml", nullptr, "<node id=\"actor_flags\" value=\"STATIC,SOLID,WALL\"/>");
        std::string exit = TypeFile();
        const std::string version = "<node id=\"version\" value=\"1\"/>";
        exit.replace(exit.find(version), version.size(), version + "<node id=\"tags\" value=\"EXIT\"/>");
        File("actors/test/exit.xml", exit);
        // A stage file places actors of types with a model.
        static Model model("models/test/block.mdl");
        model.references = 1000;
        for (ActorType* type : {wall, ActorType::LoadActorType("actors/test/exit.xml")}) type->model = &model;
        // No prefab of any kind: the placement's order of kinds only.
        LevelGenerator::Get().prefab_placer.GatherPrefabs();
        test_support::ClearMessages();
    }

    void TearDown() override {
        stage_.Free();
        LevelGenerator::Get().prefab_placer.ClearPrefabs();
        GroundTileType::DeleteAll();
        LevelGenerator::Get().random.Seed(0);
        LevelGenTest::TearDown();
    }

    // A corridor of eight cells: the start at one end, the exit at the other, row 1 without
    // ground. Each wall is (cell x, cell y, culling group or -1).
    void Corridor(const std::vector<std::vector<int>>& walls) {
        std::string text =
            "<root><array id=\"INFO\"><node id=\"cells_width\" value=\"8\"/><node id=\"cells_height\" value=\"2\"/>"
            "</array><array id=\"CELLS\">";
        for (int x = 0; x < 8; x++) text += "<node x=\"" + std::to_string(x) + "\" y=\"0\" type=\"floor\"/>";
        text += "</array><array id=\"MARKER\"><node id=\"player_marker_0\" puid=\"1\" x=\"30\" y=\"30\" z=\"0\"/></array>"
                "<array id=\"ACTOR\"><node puid=\"2\" type=\"actors/test/exit.xml\" x=\"450\" y=\"30\" z=\"0\"/>";
        int puid = 3;
        for (const std::vector<int>& wall : walls) {
            text += "<node puid=\"" + std::to_string(puid++) + "\" type=\"actors/test/wall.xml\" x=\"" +
                    std::to_string(wall[0] * 60 + 30) + "\" y=\"" + std::to_string(wall[1] * 60 + 30) + "\" z=\"0\"";
            if (wall[2] >= 0) text += " key.INTEGER.culling_group=\"" + std::to_string(wall[2]) + "\"";
            text += "/>";
        }
        File("stages/layouts/corridor.xml", text + "</array></root>");
        layout_.path = "stages/layouts/corridor.xml";
        layout_.width = 8.0f;
        layout_.height = 2.0f;
        layout_.layout_class = LEVEL_LAYOUT_NORMAL;
    }

    // A level of the corridor leading on to one more, whose exit is not bound yet.
    LevelInstructions Level(int32_t seed) {
        next_.node_index = 1;
        next_.exit_bound = 0;
        LevelInstructions level;
        level.seed = seed;
        level.layout = &layout_;
        level.next_levels.Add(&next_);
        return level;
    }

    // The walls left on the corridor's ground (the layout may be entered turned), by column.
    std::vector<int> WallCells() {
        std::vector<int> cells;
        for (int i = 0; i < stage_.GetNumActors(); i++) {
            SOActor* actor = stage_.GetActorByIndex(i);
            if (actor->serial == 0 || !actor->HasActorFlag(ACTOR_FLAG_WALL)) continue;
            const float* p = actor->transform.stage_position;
            const StageCell* cell = stage_.GetCellByCoordinates(p[0], p[1]);
            if (cell && cell->tile_type) cells.push_back(static_cast<int>(p[0] / 60.0f));
        }
        return cells;
    }

    LayoutInfo layout_;
    LevelInstructions next_;
};

TEST_F(LevelRetryTest, ALevelWhoseWallClosesTheWayIsBuiltAgainFromTheNextSeed) {
    // Group 0: one wall across the corridor, one where there is no ground; one survives.
    Corridor({{4, 0, 0}, {4, 1, 0}});
    LevelGenerator& generator = LevelGenerator::Get();
    int retried = 0, first_try = 0;
    for (int32_t seed = 1; seed <= 16; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        test_support::ClearMessages();
        generator.GenerateAndEnter(&stage_, Level(seed));
        EXPECT_EQ(WallCells(), std::vector<int>{}) << "the way to the exit is open";
        EXPECT_EQ(CheckGeneratedLevel(&stage_, generator.current).c_str(), std::string());
        EXPECT_EQ(test_support::Texts(test_support::MessageKind::kPopup), std::vector<std::string>{});
        const int32_t built_from = generator.built_seed;
        EXPECT_EQ(generator.current.seed, seed) << "the level keeps its own seed";
        EXPECT_EQ((built_from - seed) % LevelGenerator::kRetrySeedStride, 0);
        const int failed_tries = CountTexts(test_support::MessageKind::kLog, "failed its check: unreached");
        EXPECT_EQ(failed_tries, (built_from - seed) / LevelGenerator::kRetrySeedStride);
        (built_from == seed ? first_try : retried)++;

        // The same level asks for the same tries.
        generator.GenerateAndEnter(&stage_, Level(seed));
        EXPECT_EQ(generator.built_seed, built_from);
    }
    EXPECT_GT(retried, 0);
    EXPECT_GT(first_try, 0);
}

TEST_F(LevelRetryTest, WhenNoTryPassesItsFailuresAreReportedOnce) {
    struct Case {
        std::vector<std::vector<int>> walls;
        std::vector<int32_t> required;
        const char* failure;  // in the log of every try, the popup of the last
        const char* missing;  // the feature-missing line, naming the level's own seed
    };
    const Case cases[] = {
        {{{4, 0, -1}}, {}, "unreached actors/test/exit.xml", nullptr},
        {{}, {TIP_TYPE_BOSS_ROOM}, "PIP: failed prefab priorityplacement - last item: BOSS_ROOM",
         "feature missing: BOSS_ROOM , base layout: stages/layouts/corridor.xml, seed: 40"},
    };
    LevelGenerator& generator = LevelGenerator::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        test_support::ClearMessages();
        Corridor(c.walls);
        LevelInstructions level = Level(40);
        for (int32_t feature : c.required) level.required_features.Add(feature);
        generator.GenerateAndEnter(&stage_, level);
        const int tries = LevelGenerator::kGenerationAttempts;
        EXPECT_EQ(generator.built_seed, 40 + (tries - 1) * LevelGenerator::kRetrySeedStride);
        EXPECT_EQ(CountTexts(test_support::MessageKind::kLog, "failed its check"), tries - 1);
        EXPECT_EQ(CountTexts(test_support::MessageKind::kLog, "no try of the level of seed 40 (biome ) passed its check"), 1);
        const bool popup = std::string(c.failure).rfind("PIP", 0) == 0;
        EXPECT_EQ(CountTexts(test_support::MessageKind::kPopup, c.failure), popup ? 1 : 0);
        EXPECT_EQ(test_support::Texts(test_support::MessageKind::kPopup).size(), popup ? 1u : 0u);
        if (c.missing) {
            EXPECT_EQ(CountTexts(test_support::MessageKind::kLog, c.missing), 1);
        }
    }
}

}  // namespace
