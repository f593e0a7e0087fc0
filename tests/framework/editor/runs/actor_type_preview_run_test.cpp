// The actor type editor's preview in the real program (the editor bench, headless in a child
// process, the full-size window): a type opened in the editor stands framed in the middle of
// the preview, large enough to see, drawn over the preview stage's grass, and plays its idle
// animation on and on.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

struct Box {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

Box ReadBox(const ChildRun& run, const std::string& label, const std::string& kind) {
    Box box;
    sscanf(Item(run, label, kind).c_str(), "%f,%f %f,%f", &box.left, &box.top, &box.right, &box.bottom);
    return box;
}

// The playback position of the focus actor's animation of that id, -1 when it does not play.
float AnimationPosition(const ChildRun& run, const std::string& label, const std::string& id) {
    for (const std::string& track : Items(run, label, "preview animation")) {
        float position = -1.0f;
        if (track.rfind(id + " ", 0) == 0 && sscanf(track.c_str() + id.size() + 1, "%f", &position) == 1)
            return position;
    }
    return -1.0f;
}

// How much greener than red a cell of the preview's 8 x 8 is: the grass is, the actor is not.
float CellGreen(const std::vector<std::string>& cells, int row, int column) {
    float r = 0.0f, g = 0.0f, b = 0.0f;
    const size_t at = static_cast<size_t>(row * 8 + column);
    if (at >= cells.size() || sscanf(cells[at].c_str(), "%f,%f,%f", &r, &g, &b) != 3) return -1000.0f;
    return g - r;
}

TEST(ActorTypePreviewRunTest, TheEditedActorStandsFramedAndIdles) {
    std::vector<std::string> script = MenuUp();
    Add(&script, {"push ActorTypeEditor", "wait-top ActorTypeEditor", "wait 5",
                  "message ActorTypeEditor ActorType actors/enemies/archer.xml", "wait 3", "ate-dismiss opened",
                  "wait-top ActorTypeEditor", "wait 20", "preview-actor first", "ate-pixels first", "wait 2",
                  "wait 6", "preview-actor later"});
    const ChildRun run = RunBench(script, FullWindow());
    LogOnFailure on_failure;
    on_failure.log = run.log;

    const float first = AnimationPosition(run, "first", "idle"), later = AnimationPosition(run, "later", "idle");
    EXPECT_GE(first, 0.0f) << "the idle animation plays";
    EXPECT_GE(later, 0.0f);
    EXPECT_NE(first, later) << "and goes on";

    const Box rect = ReadBox(run, "first", "preview rect"), actor = ReadBox(run, "first", "preview window");
    const float width = rect.right - rect.left, height = rect.bottom - rect.top;
    ASSERT_GT(width, 100.0f) << Item(run, "first", "preview rect");
    EXPECT_GE(actor.left, rect.left);
    EXPECT_LE(actor.right, rect.right);
    EXPECT_GE(actor.top, rect.top) << "the whole actor is in view";
    EXPECT_LE(actor.bottom, rect.bottom);
    EXPECT_NEAR(0.5f * (actor.left + actor.right), 0.5f * (rect.left + rect.right), 0.1f * width) << "in the middle";
    EXPECT_NEAR(0.5f * (actor.top + actor.bottom), 0.5f * (rect.top + rect.bottom), 0.1f * height);
    EXPECT_GT(actor.bottom - actor.top, 0.45f * height) << "large enough to see";

    const std::vector<std::string> cells = Items(run, "first", "ate cell");
    ASSERT_EQ(cells.size(), 64u);
    EXPECT_GT(CellGreen(cells, 0, 0), 40.0f) << "grass around the actor: " << cells[0];
    int actor_cells = 0;
    for (int row = 3; row <= 4; row++)
        for (int column = 3; column <= 4; column++) actor_cells += CellGreen(cells, row, column) < 40.0f ? 1 : 0;
    EXPECT_GE(actor_cells, 2) << "the actor over the grass in the middle";
}

}  // namespace
