// The macro level generator: reproducible plans, node sizes, the red key's search and the
// bounded attempts on stages where no plan reaches the minimum node count.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "framework/stage/objects/stage_object_handles.h"
#include "game/levelgen/macro_generator.h"
#include "tests/game/levelgen/levelgen_fixture.h"

namespace {

using levelgen_test::LevelGenTest;

class MacroGeneratorTest : public LevelGenTest {
protected:
    // The prefab locations of the stage in creation order: position, angle, type, size and
    // the tips they carry.
    std::vector<std::string> PrefabLocations() {
        std::vector<std::string> pieces;
        for (int i = 0; i < stage_.GetStageObjectCount(SO_TYPE_MARKER); i++) {
            StageObject* marker = stage_.GetStageObject(SO_TYPE_MARKER, i);
            if (strcmp(marker->GetId(), "prefab_location") != 0) continue;
            const KeyValueStore& keys = marker->key_values;
            char text[256];
            snprintf(text, sizeof(text), "%.0f,%.0f a%.4f %s %d %s %s", marker->transform.position[0],
                     marker->transform.position[1], marker->transform.angles[2], keys.GetKeyValueString("type", "?"),
                     static_cast<int>(keys.GetKeyValueInteger("size", -1)), keys.GetKeyValueString("creation_tip", "-"),
                     keys.GetKeyValueString("loot_tip", "-"));
            pieces.push_back(text);
        }
        return pieces;
    }

    std::vector<std::string> Generate(LevelGenerator* generator, const LevelInstructions& instructions,
                                      int32_t cells = 60) {
        stage_.Initialize(cells, cells, false, 2);
        generator->macro.Generate(&stage_, instructions);
        return PrefabLocations();
    }

    static bool Holds(const std::vector<std::string>& pieces, const std::string& text) {
        for (const std::string& piece : pieces) {
            if (piece.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

TEST_F(MacroGeneratorTest, TheSameInstructionsGiveTheSamePlan) {
    ProjectBiome("dungeon");
    BiomeDatabase::Load();
    bool red_door_seen = false;
    for (int32_t seed = 1; seed <= 12; seed++) {
        LevelInstructions instructions;
        instructions.seed = seed;
        instructions.biome = BiomeDatabase::GetBiome("dungeon");
        LevelGenerator first_generator;
        LevelGenerator second_generator;
        const std::vector<std::string> first = Generate(&first_generator, instructions);
        const int width = stage_.width, height = stage_.height;
        const std::vector<std::string> second = Generate(&second_generator, instructions);
        EXPECT_EQ(first, second) << seed;
        EXPECT_EQ(width, stage_.width) << seed;
        EXPECT_EQ(height, stage_.height) << seed;
        EXPECT_GE(first.size(), 2u) << seed;
        EXPECT_TRUE(Holds(first, " STAIRS ")) << seed;
        EXPECT_EQ(Holds(first, " RED_DOOR "), Holds(first, "actors/keys/key-red.xml")) << seed;
        red_door_seen = red_door_seen || Holds(first, " RED_DOOR ");
        // Every node is gone; the plan lives in the markers.
        EXPECT_EQ(first_generator.macro.nodes.Count(), 0);
        EXPECT_EQ(first_generator.macro.root, nullptr);
    }
    EXPECT_TRUE(red_door_seen);
}

TEST_F(MacroGeneratorTest, AnExtendedSizeBelowOneIsNeverUsed) {
    struct Case {
        const char* biome;
        const char* keys;
        std::set<int> sizes;
    };
    const Case cases[] = {
        {"never", "key.INTEGER.generator_extended_tile_size=\"0\" key.FLOAT.extended_chance=\"1\"", {10}},
        {"negative", "key.INTEGER.generator_tile_size=\"8\" key.FLOAT.extended_chance=\"1\"", {8}},
        {"always", "key.INTEGER.generator_extended_tile_size=\"6\" key.FLOAT.extended_chance=\"1\"", {6, 10}},
    };
    for (const Case& c : cases) OwnBiome(c.biome, c.keys);
    BiomeDatabase::Load();
    for (const Case& c : cases) {
        for (int32_t seed : {3, 4, 5}) {
            LevelInstructions instructions;
            instructions.seed = seed;
            instructions.biome = BiomeDatabase::GetBiome(c.biome);
            LevelGenerator generator;
            std::set<int> sizes;
            Generate(&generator, instructions);
            for (int i = 0; i < stage_.GetStageObjectCount(SO_TYPE_MARKER); i++) {
                StageObject* marker = stage_.GetStageObject(SO_TYPE_MARKER, i);
                if (strcmp(marker->GetId(), "prefab_location") == 0) {
                    sizes.insert(marker->key_values.GetKeyValueInteger("size", -1));
                }
            }
            EXPECT_EQ(sizes, c.sizes) << c.biome << " " << seed;
        }
    }
}

// A stage where no plan can reach the minimum node count used to make the loader try for ever.
// The attempts stop at the cap and the fullest attempt (the first of equals) is grown again.
TEST_F(MacroGeneratorTest, AttemptsStopAtTheCapAndKeepTheFullestRun) {
    struct Case {
        int32_t cells;
        int32_t margin;
    };
    for (const Case& c : {Case{12, 0}, Case{60, 25}}) {
        LevelInstructions instructions;
        instructions.seed = 7;
        instructions.generator_margin = c.margin;
        LevelGenerator generator;
        test_support::ClearMessages();
        const std::vector<std::string> plan = Generate(&generator, instructions, c.cells);
        EXPECT_EQ(plan.size(), 1u) << c.cells;
        std::vector<std::string> runs;
        for (const std::string& text : test_support::Texts(test_support::MessageKind::kDebugPrint)) {
            if (text.rfind("macrogen running ", 0) == 0) runs.push_back(text);
        }
        ASSERT_EQ(runs.size(), static_cast<size_t>(MacroGenerator::kMaxAttempts + 1)) << c.cells;
        EXPECT_EQ(runs[1], "macrogen running 8");
        EXPECT_EQ(runs.back(), "macrogen running 7");
        EXPECT_EQ(test_support::Texts(test_support::MessageKind::kLog, 1),
                  std::vector<std::string>{"MacroGenerator: no plan reached 8 nodes in 100 attempts; using attempt 0 "
                                           "with 0 nodes"});
    }
}

TEST_F(MacroGeneratorTest, APieceFitsInsideTheMarginWithoutOverlappingAnother) {
    // A 20 x 10 cell stage (1200 x 600) holding a piece of 10 cells centred at (900, 300).
    stage_.Initialize(20, 10, false, 2);
    struct Case {
        int32_t margin;
        int32_t size;
        float x, y;
        bool fits;
    };
    const Case cases[] = {
        {0, 2, 60, 60, true},      // on the stage's corner
        {1, 2, 60, 60, false},     // inside the margin
        {1, 2, 120, 120, true},
        {0, 2, 540, 300, true},    // touching the piece
        {0, 2, 541, 300, false},   // reaching into it
        {0, 2, 300, 541, false},   // past the top edge
        {0, 2, 300, 539, true},
        {0, 2, -60, 300, false},   // a negative centre
        {0, 4, 900, 300, false},   // inside the piece
    };
    for (const Case& c : cases) {
        LevelGenerator generator;
        MacroGenerator& macro = generator.macro;
        macro.stage = &stage_;
        macro.margin = c.margin;
        MacroNode* placed = new MacroNode();
        placed->x = 900.0f;
        placed->y = 300.0f;
        placed->size = 10;
        macro.nodes.Add(placed);
        EXPECT_EQ(macro.Fits(c.size, c.x, c.y), c.fits) << c.margin << " " << c.size << " " << c.x << "," << c.y;
    }
}

TEST_F(MacroGeneratorTest, TheRedKeyIsNeverBehindTheRedDoor) {
    // A chain: stairs - one - two - three - four. The door is one or two pieces from the stairs.
    struct Case {
        int door;
        std::set<int> holders;  // pieces that may carry the key
    };
    for (const Case& c : {Case{1, {}}, Case{2, {1}}, Case{3, {1, 2}}}) {
        LevelGenerator generator;
        MacroGenerator& macro = generator.macro;
        macro.stage = &stage_;
        for (int i = 0; i < 5; i++) {
            MacroNode* node = new MacroNode();
            node->x = 300.0f + 600.0f * i;
            StageObjectCreateInfo info;
            info.type = SO_TYPE_MARKER;
            StageObject* marker = stage_.CreateStageObject(info);
            stage_.FinishStageObjectCreation(marker, false);
            node->marker.Set(marker);
            if (i > 0) {
                macro.nodes[i - 1]->connections.Add(node);
                node->connections.Add(macro.nodes[i - 1]);
            }
            macro.nodes.Add(node);
        }
        macro.stairs_node = macro.nodes[0];
        macro.red_door_node = macro.nodes[c.door];
        test_support::ClearMessages();
        macro.AddKeyTip();
        std::set<int> holders;
        for (int i = 0; i < 5; i++) {
            StageObject* marker = GetStageObject(macro.nodes[i]->marker);
            if (marker->key_values.GetKeyValueString("loot_tip", nullptr)) holders.insert(i);
            stage_.DeleteStageObject(marker);
        }
        EXPECT_EQ(holders.size(), c.holders.empty() ? 0u : 1u) << c.door;
        for (int holder : holders) EXPECT_TRUE(c.holders.count(holder)) << c.door << " " << holder;
        const std::vector<std::string> warnings = test_support::Texts(test_support::MessageKind::kLog, 1);
        EXPECT_EQ(warnings.size(), c.holders.empty() ? 1u : 0u) << c.door;
        if (c.holders.empty() && !warnings.empty()) {
            EXPECT_EQ(warnings[0], "AddKeyTip error, could not add key!");
        }
    }
}

}  // namespace
