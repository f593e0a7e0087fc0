// What the stage editor draws over its stage view, read back from the real program's frames:
// the program started headless in a child process, driven through SDL's own event queue, the
// host reading the mean colour of small window squares around stage points. On the editor's
// stage of 2 x 2 chunks: the hover highlight, the chunk frames by state (green, red once a
// chunk's object moved, green again once that is undone); on a prefab stage: the pivot's label
// box, dimmed while something is selected.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/game/flow/stage_editor_run_support.h"

namespace {

using namespace stage_editor_run;

class StageEditorOverlaysRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

struct Pixels {
    bool read = false;
    long count = 0;
    float r = 0.0f, g = 0.0f, b = 0.0f, spread = 0.0f;
};

// The square read under the label around the stage point.
Pixels ReadPixels(const ChildRun& run, const std::string& label, const std::string& point) {
    Pixels pixels;
    pixels.read = sscanf(Item(run, label, "pixels " + point).c_str(), "%ld mean %f,%f,%f spread %f", &pixels.count,
                         &pixels.r, &pixels.g, &pixels.b, &pixels.spread) == 5 &&
                  pixels.count > 0;
    return pixels;
}

// The editor up on the stage, looking straight down from 1500 units above the point.
std::vector<std::string> EditorUp(const std::string& point) {
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"focus-request pos=" + point, "wait 12"});
    return script;
}

// A 4 x 4 cell prefab stage with one marker away from its pivot (120, 120).
constexpr char kPrefabPath[] = "stages/prefabs/overlay-pivot.xml";
constexpr char kPrefab[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"INFO\">\n"
    " <node id=\"cells_width\" value=\"4\" />\n <node id=\"cells_height\" value=\"4\" />\n"
    " <node id=\"name\" value=\"overlay-pivot\" />\n <node id=\"next_puid\" value=\"2\" />\n"
    " <node id=\"key_values\" />\n</array>\n<array id=\"CELLS\">\n</array>\n"
    "<array id=\"MARKER\">\n <node id=\"far_marker\" puid=\"1\" x=\"200.000\" y=\"200.000\" />\n</array>\n"
    "</root>\n";

// Whether every channel of a is at least by more than the margin brighter than b's.
bool Brighter(const Pixels& a, const Pixels& b, float margin) {
    return a.r > b.r + margin && a.g > b.g + margin && a.b > b.b + margin;
}

bool Near(const Pixels& a, const Pixels& b, float tolerance) {
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

// The chunk stage from 1500 units above (1500, 1500): chunk 1,1's upper frame line, a point on
// the hover circle of marker_se (1770, 1770) and the marker itself.
const std::string kFrame = "1500,1203";
const std::string kRing = "1786,1770";
const std::string kMarker = "1770,1770";
// A point on the edge of the cell (1500 .. 1560) under the pointer at (1530, 1530).
const std::string kCellEdge = "1530,1500";
// The middle of a cell near them, where nothing is drawn over the ground.
const std::string kGround = "1530,1230";

// With the hud on: the pointer over an object highlights it; a chunk's frame is green while
// the chunk equals its file, red once one of its objects moved, green again once the move is
// undone. Then on a prefab stage the pivot's square is opaque until an object is selected.
TEST_F(StageEditorOverlaysRunTest, HighlightsChunkFramesAndThePrefabPivot) {
    std::vector<std::string> script = EditorUp("1500,1500,-1500");
    Add(&script,
        {"move 1270,10", "wait 4", "pixels-at start " + kFrame + " 1", "wait 2", "pixels-at start " + kRing + " 1",
         "wait 2", "pixels-at start " + kMarker + " 1", "wait 2", "pixels-at start " + kGround + " 1", "wait 2"});
    Add(&script, {"move-object marker_se", "wait 4", "pixels-at hover " + kRing + " 1", "wait 2"});
    // The marker of chunk 1,1 dragged away and let go: its chunk differs from its file.
    Add(&script, {"press-object marker_se", "wait 2", "move-ground 1650,1600", "wait 3", "release", "wait 3",
                  "move 1270,10", "wait 6", "pixels-at moved " + kFrame + " 1", "wait 2", "details moved"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"wait 6", "pixels-at undone " + kFrame + " 1", "wait 2", "details undone"});
    // The prefab, seen from beside its pivot so that the label above it falls elsewhere.
    Add(&script, {"message StageEditor FilePickerLoadStage " + std::string(kPrefabPath), "wait 8",
                  "focus-request pos=420,120,-1200", "wait 12", "move 1270,10", "wait 4", "pixels-at pivot 120,120,0 1",
                  "wait 2", "click-object far_marker", "wait 2", "move 1270,10", "wait 4",
                  "pixels-at pivot_selected 120,120,0 1", "wait 2", "log pivot_selected"});
    RunOptions options;
    options.size = kFullWindow;
    options.stage = "stages/editor/editor-chunks/index.xml";
    options.files = {{kPrefabPath, kPrefab}};
    LogOnFailure show_log;
    const ChildRun run = RunScript(script, options);
    show_log.log = run.log;

    const Pixels start = ReadPixels(run, "start", kFrame), moved = ReadPixels(run, "moved", kFrame),
                 undone = ReadPixels(run, "undone", kFrame);
    ASSERT_TRUE(start.read && moved.read && undone.read);
    // Green, then red, then the green of the start again.
    EXPECT_GT(start.g, start.r + 30.0f);
    EXPECT_GT(moved.r, start.r + 20.0f);
    EXPECT_LT(moved.g, start.g - 20.0f);
    EXPECT_TRUE(Near(undone, start, 4.0f)) << undone.r << "," << undone.g << "," << undone.b;
    const Pixels ring = ReadPixels(run, "start", kRing), hover = ReadPixels(run, "hover", kRing);
    ASSERT_TRUE(ring.read && hover.read);
    EXPECT_TRUE(Brighter(hover, ring, 30.0f)) << hover.r << "," << hover.g << "," << hover.b;
    const Pixels pivot = ReadPixels(run, "pivot", "120,120,0"), dimmed = ReadPixels(run, "pivot_selected", "120,120,0");
    ASSERT_TRUE(pivot.read && dimmed.read);
    EXPECT_GT(pivot.r, 240.0f);
    EXPECT_TRUE(Brighter(pivot, dimmed, 60.0f)) << dimmed.r << "," << dimmed.g << "," << dimmed.b;
    EXPECT_EQ(1, ReadEditor(run, "pivot_selected").selected);
    EXPECT_EQ(kPrefabPath, Item(run, "pivot_selected", "stage file"));
    // The marker's shape (an orange dot) and the frame stand out of the ground.
    const Pixels marker = ReadPixels(run, "start", kMarker), ground = ReadPixels(run, "start", kGround);
    ASSERT_TRUE(marker.read && ground.read);
    EXPECT_GT(marker.r, ground.r + 40.0f);
    EXPECT_GT(start.g, ground.g + 20.0f);
}

// With the hud off: no object shapes, no grid and no frames, but the ground brush's preview
// still follows the pointer on the "Ground" tab.
TEST_F(StageEditorOverlaysRunTest, WithoutTheHudOnlyTheBrushPreviewsShow) {
    std::vector<std::string> script = EditorUp("1500,1500,-1500");
    Add(&script, {"move 1270,10", "wait 4", "pixels-at bare " + kMarker + " 1", "wait 2",
                  "pixels-at bare " + kFrame + " 1", "wait 2", "pixels-at bare " + kGround + " 1", "wait 2"});
    Add(&script, {"move-ground 1530,1530", "wait 4", "pixels-at no_preview " + kCellEdge + " 1", "wait 2"});
    Add(&script, {"wait-until settled 14", "unless-tab Ground", "click-comp Tab_Ground", "wait-until settled 14",
                  "move-ground 1530,1530", "wait 4", "pixels-at preview " + kCellEdge + " 1", "wait 2", "log preview"});
    RunOptions options;
    options.stage = "stages/editor/editor-chunks/index.xml";
    options.draw_editor_hud = false;
    LogOnFailure show_log;
    const ChildRun run = RunScript(script, options);
    show_log.log = run.log;

    EXPECT_EQ("Ground", ReadEditor(run, "preview").tab);
    const Pixels before = ReadPixels(run, "no_preview", kCellEdge), preview = ReadPixels(run, "preview", kCellEdge);
    ASSERT_TRUE(before.read && preview.read);
    EXPECT_TRUE(Brighter(preview, before, 30.0f)) << preview.r << "," << preview.g << "," << preview.b;
    // Where the marker's shape and the chunk frame were, the ground shows as it does elsewhere.
    const Pixels ground = ReadPixels(run, "bare", kGround);
    ASSERT_TRUE(ground.read);
    for (const std::string& point : {kMarker, kFrame}) {
        const Pixels bare = ReadPixels(run, "bare", point);
        ASSERT_TRUE(bare.read) << point;
        EXPECT_TRUE(Near(bare, ground, 15.0f)) << point << ": " << bare.r << "," << bare.g << "," << bare.b;
    }
}

}  // namespace
