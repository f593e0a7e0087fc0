// The quest map drawn by the real renderer on a headless context with the project's quest map
// pictures, read back: the rings of the levels, the dim links of a plain map, the highlighted
// path in the player's green, and nothing for an empty network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/services/bitmap.h"
#include "framework/ui/ui_comp.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/quest_structure_module.h"
#include "tests/framework/ui/ui_gl_fixture.h"
#include "tests/support/project_files.h"

namespace quest_map_gl_test {

using ui_test::kHeight;
using ui_test::kWidth;

class QuestMapGLTest : public ui_test::UIGLTest {
protected:
    void SetUp() override {
        UIGLTest::SetUp();
        if (HasFatalFailure()) return;
        files_.OpenAsProgram(engine_, "quest-map-gl", kWidth, kHeight);
    }
    void TearDown() override {
        module_.GenerateNetwork(nullptr);
        // The pictures the map asked for by name.
        test_support::ReleaseProjectBitmaps(
            graphics_, {"ui/gfx/network-ring.png", "ui/gfx/line.png", "ui/gfx/skull.png", "ui/gfx/path-arrow.png",
                        "ui/gfx/hardlevel.png"});
        UIGLTest::TearDown();
        files_.Close();
    }

    // Three levels one after the other: 0 -> 1 -> 2.
    void ChainOfThree() {
        for (int i = 0; i < 3; i++) {
            LevelInstructions* node = new LevelInstructions();
            node->depth = i;
            node->node_index = i;
            module_.nodes.Add(node);
        }
        for (int i = 0; i < 2; i++) {
            module_.nodes[i]->next_levels.Add(module_.nodes[i + 1]);
            module_.nodes[i + 1]->previous_levels.Add(module_.nodes[i]);
        }
    }
    // The map drawn into a 120 x 60 component, the frame read back.
    std::vector<unsigned char> DrawMap(int32_t highlighted) {
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
        UIComp comp;
        comp.name = "questmap";
        comp.scale_type = UI_SCALE_ACTUAL_SIZE;
        comp.position_x = 0.1f;
        comp.position_y = 0.25f;
        Prepare(&comp);
        comp.width = 120.0f;
        comp.height = 60.0f;
        module_.DrawQuestMap(&comp, 0, highlighted, nullptr, 1.0f);
        return ReadFrame();
    }
    // Pixels whose colour is within the tolerance of each channel's range.
    static int CountPixels(const std::vector<unsigned char>& frame, bool (*test)(const unsigned char*)) {
        int count = 0;
        for (int y = 0; y < kHeight; y++) {
            for (int x = 0; x < kWidth; x++) count += test(Pixel(frame, x, y)) ? 1 : 0;
        }
        return count;
    }
    // The ring: white at 0.6 alpha over black.
    static bool Ring(const unsigned char* p) { return p[0] > 140 && p[0] < 166 && p[0] == p[1] && p[1] == p[2]; }
    // A plain link: (0.5, 0.2, 0.2) at 0.8 alpha.
    static bool DimLink(const unsigned char* p) { return p[0] > 80 && p[0] < 110 && p[1] > 25 && p[1] < 50 && p[1] == p[2]; }
    // The highlighted path: green.
    static bool Green(const unsigned char* p) { return p[1] > 200 && p[0] < 20 && p[2] < 20; }
    static bool Lit(const unsigned char* p) { return p[0] + p[1] + p[2] > 0; }

    GloomkinModuleQuestStructure module_{nullptr};
    test_support::ProjectFiles files_;
};

TEST_F(QuestMapGLTest, APlainMapDrawsTheRingsAndDimLinks) {
    ChainOfThree();
    const std::vector<unsigned char> frame = DrawMap(-1);
    EXPECT_GT(CountPixels(frame, Ring), 30);
    EXPECT_GT(CountPixels(frame, DimLink), 20);
    EXPECT_EQ(0, CountPixels(frame, Green));
    // Every level got its place on the map: the steps spread over the width, one row.
    EXPECT_FLOAT_EQ(0.0f, module_.nodes[0]->map_x);
    EXPECT_FLOAT_EQ(60.0f, module_.nodes[1]->map_x);
    EXPECT_FLOAT_EQ(120.0f, module_.nodes[2]->map_x);
    for (const LevelInstructions* node : module_.nodes) EXPECT_FLOAT_EQ(30.0f, node->map_y);
}

TEST_F(QuestMapGLTest, TheHighlightedLevelsPathIsGreen) {
    ChainOfThree();
    const std::vector<unsigned char> frame = DrawMap(1);
    // The link from the highlighted level on is the path; the one before it stays dim.
    EXPECT_GT(CountPixels(frame, Green), 20);
    EXPECT_GT(CountPixels(frame, DimLink), 20);
    EXPECT_EQ(0, module_.nodes[0]->walk_mark);
    EXPECT_EQ(1, module_.nodes[1]->walk_mark);
    EXPECT_EQ(1, module_.nodes[2]->walk_mark);
}

TEST_F(QuestMapGLTest, AnEmptyNetworkDrawsNothing) {
    EXPECT_EQ(0, CountPixels(DrawMap(-1), Lit));
    EXPECT_EQ(0, CountPixels(DrawMap(3), Lit));
}

// The game hands the module its component "questmap" outside the tutorial and the hub.
TEST_F(QuestMapGLTest, TheGameDrawsTheComponentQuestmapOutsideTheTutorialAndTheHub) {
    GloomkinGame& game = GloomkinGame::Instance();
    GloomkinModuleQuestStructure module(&game);
    const struct {
        const char* name;
        bool hub, tutorial;
        bool drawn;
    } kCases[] = {
        {"questmap", false, false, true},
        {"questmap", true, false, false},
        {"questmap", false, true, false},
        {"minimap", false, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + (c.hub ? " hub" : "") + (c.tutorial ? " tutorial" : ""));
        game.is_hub = c.hub;
        game.level_flow.tutorial = c.tutorial;
        UIComp comp;
        comp.name = c.name;
        Prepare(&comp);
        EXPECT_EQ(c.drawn, module.OnDrawComponent(&comp));
    }
    game.is_hub = false;
    game.level_flow.tutorial = false;
}

}  // namespace quest_map_gl_test
