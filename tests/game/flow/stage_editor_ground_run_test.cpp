// Painting ground tiles as a user does it in the stage editor's "Ground" tab: the real program,
// started headless in a child process on a grass stage with a dirt patch and one raised cell,
// driven by pointer presses, held keys and the wheel through SDL's own event queue. The spans
// are read back from their fields, the cells from the stage as the stage writer writes it, the
// fill's warning from the console, and the brush and Fill outlines from the drawn frame.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/array.h"
#include "framework/stage/chunks/stage_cell.h"
#include "tests/game/flow/stage_editor_run_support.h"

namespace {

using namespace stage_editor_run;

constexpr char kStagePath[] = "stages/editor-ground.xml";
// The cell raised above the ground, and its height (up is -z).
constexpr int kRaisedX = 8, kRaisedY = 9;
constexpr float kRaisedZ = -150.0f;

// A 16 x 16 stage of grass with a dirt patch over cells (2..4, 6..8) and the raised cell.
std::string GroundStage() {
    StageCell raised;
    raised.ResetToDefault(kRaisedX, kRaisedY);
    raised.SetHeight(kRaisedZ);
    raised.UpdateFlags();
    Array<uint8_t> bytes;
    raised.EncodeVertexInfo(&bytes);
    std::string hex;
    for (int i = 0; i < bytes.Count(); i++) {
        char pair[3];
        snprintf(pair, sizeof pair, "%02x", bytes[i]);
        hex += pair;
    }
    std::string cells;
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            const bool dirt = x >= 2 && x <= 4 && y >= 6 && y <= 8;
            cells += " <node x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" type=\"" +
                     (dirt ? "dirt" : "grass") + "\" ";
            if (x == kRaisedX && y == kRaisedY) cells += "vi=\"" + hex + "\" ";
            cells += "/>\n";
        }
    }
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"INFO\">\n"
           " <node id=\"cells_width\" value=\"16\" />\n <node id=\"cells_height\" value=\"16\" />\n"
           " <node id=\"ambient_light\" r=\"1.0\" g=\"1.0\" b=\"1.0\" />\n <node id=\"name\" value=\"Ground run\" />\n"
           " <node id=\"next_puid\" value=\"2\" />\n <node id=\"key_values\" />\n</array>\n"
           "<array id=\"CELLS\">\n" +
           cells +
           "</array>\n<array id=\"LIGHT\">\n</array>\n"
           "<array id=\"MARKER\">\n <node id=\"player_marker_0\" puid=\"1\" x=\"480.000\" y=\"480.000\" />\n</array>\n"
           "<array id=\"ACTOR\">\n</array>\n<array id=\"SOUND_SOURCE\">\n</array>\n<array id=\"DECAL\">\n</array>\n"
           "<array id=\"PARTICLE_EMITTER\">\n</array>\n<array id=\"CAMERA\">\n</array>\n</root>\n";
}

// The tile type of every cell that has one in a stage file the stage writer wrote.
std::map<std::pair<int, int>, std::string> ReadCells(const std::string& text) {
    std::map<std::pair<int, int>, std::string> cells;
    for (size_t at = text.find("<node x=\""); at != std::string::npos; at = text.find("<node x=\"", at + 1)) {
        int x = -1, y = -1;
        char type[64] = "";
        if (sscanf(text.c_str() + at, "<node x=\"%d\" y=\"%d\" type=\"%63[^\"]\"", &x, &y, type) == 3) {
            cells[{x, y}] = type;
        }
    }
    return cells;
}

int CountType(const std::map<std::pair<int, int>, std::string>& cells, const std::string& type) {
    int count = 0;
    for (const auto& cell : cells) count += cell.second == type ? 1 : 0;
    return count;
}

// The mean brightness of a pixel read-back.
float Brightness(const ChildRun& run, const std::string& label, const std::string& point) {
    long count = 0;
    float r = 0, g = 0, b = 0, spread = 0;
    if (sscanf(Item(run, label, "pixels " + point).c_str(), "%ld mean %f,%f,%f spread %f", &count, &r, &g, &b,
               &spread) != 5 ||
        count <= 0) {
        return -1.0f;
    }
    return (r + g + b) / 3.0f;
}

std::vector<std::string> Spans(const std::string& label) {
    return {"comps " + label + " GroundTileBrush_span_x GroundTileBrush_span_y"};
}

std::string SpanText(const ChildRun& run, const std::string& label, const char* comp) {
    return Item(run, label, std::string("text ") + comp);
}

std::vector<std::string> Held(const std::string& key, const std::vector<std::string>& steps) {
    std::vector<std::string> lines = {"key-down " + key, "wait 2"};
    Add(&lines, steps);
    Add(&lines, {"key-up " + key, "wait 2"});
    return lines;
}

std::vector<std::string> ClickGround(const std::string& point, bool right = false) {
    return {"press-ground " + point + (right ? " right" : ""), "wait 2", right ? "release right" : "release", "wait 3"};
}

class StageEditorGroundRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// Spans by Shift+wheel and Shift-drag kept in range; ALT picks dirt and painting with the
// span and CONTROL's block snapping puts it down through the default brush; the right button
// erases; "CLEAR" paints no tile; a brush that sets another type stops the fill after one cell
// with its warning, the default brush fills the connected grass; the brush outline lies on the
// raised cell's top and the Fill outline on the cell under the pointer.
TEST_F(StageEditorGroundRunTest, PaintEraseFillAndTheirOutlines) {
    RunDirectory directory;
    const std::string painted = (directory.Res().parent_path() / "painted.xml").string();
    const std::string filled = (directory.Res().parent_path() / "filled.xml").string();
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"move 640,360", "wait 2", "wheel -8", "wait 12"});
    Add(&script, {"wait-until settled 14", "unless-tab Ground", "click-comp Tab_Ground", "wait-until settled 14"});
    Add(&script, Spans("start"));
    // Spans: two notches up, then five down (never below one); a Shift-drag of three cells by
    // a quarter of one.
    Add(&script, {"move-ground 300,600", "wait 2"});
    Add(&script, Held("Left Shift", {"wheel 2", "wait 3"}));
    Add(&script, Spans("wheel_up"));
    Add(&script, Held("Left Shift", {"wheel -5", "wait 3"}));
    Add(&script, Spans("wheel_down"));
    Add(&script,
        Held("Left Shift", {"press-ground 200,600", "wait 2", "move-ground 380,615", "wait 3", "release", "wait 3"}));
    Add(&script, Spans("dragged"));
    // ALT picks dirt from the patch; a 3 x 1 stroke, then one snapped to its 180-unit block.
    Add(&script, Held("Left Alt", ClickGround("210,450")));
    Add(&script, ClickGround("90,630"));
    Add(&script, Held("Left Ctrl", ClickGround("430,750")));
    // Back to one cell; the right button erases, "CLEAR" paints no tile.
    Add(&script, Held("Left Shift", {"wheel -5", "wait 3"}));
    Add(&script, ClickGround("630,810", true));
    Add(&script, {"click-comp GroundTilePalette_0", "wait 3"});
    Add(&script, ClickGround("570,870"));
    Add(&script, {"write-stage " + painted});
    // The brush outline over the raised cell, and with the pointer elsewhere.
    Add(&script, Held("Left Alt", ClickGround("210,450")));
    const std::string top_edge = "510,541," + std::to_string(static_cast<int>(kRaisedZ));
    const std::string flat_edge = "330,661,0";
    Add(&script, {"move-ground 510,570," + std::to_string(static_cast<int>(kRaisedZ)), "wait 4",
                  "pixels-at hover " + top_edge + " 1", "wait 3", "move-ground 330,690", "wait 4",
                  "pixels-at hover_flat " + flat_edge + " 1", "wait 3", "move-ground 150,870", "wait 4",
                  "pixels-at away " + top_edge + " 1", "wait 3", "pixels-at away_flat " + flat_edge + " 1", "wait 3"});
    // Fill: its outline is the cell under the pointer; a brush that sets rubble stops after one
    // cell; the default brush then fills the connected grass with dirt.
    Add(&script, {"click-comp SetGroundTileBrushMode_Fill", "wait 3", "move-ground 330,690", "wait 4",
                  "pixels-at fill 330,660 1", "wait 3", "move-ground 150,870", "wait 4", "pixels-at no_fill 330,660 1",
                  "wait 3"});
    Add(&script, {"message StageEditor FilePickerBrushScript scripts/ground-tile-brushes/brush-rubble.nut", "wait 2"});
    Add(&script, ClickGround("390,810"));
    Add(&script, {"details warned"});
    Add(&script, {"message StageEditor FilePickerBrushScript scripts/ground-tile-brushes/brush-paint.nut", "wait 2"});
    Add(&script, ClickGround("450,870"));
    Add(&script, {"write-stage " + filled});
    RunOptions options;
    options.stage = kStagePath;
    options.files = {{kStagePath, GroundStage()}};
    LogOnFailure show_log;
    const ChildRun run = RunScriptIn(directory, script, options);
    show_log.log = run.log;

    for (const char* comp : {"GroundTileBrush_span_x", "GroundTileBrush_span_y"}) {
        SCOPED_TRACE(comp);
        EXPECT_EQ("1", SpanText(run, "start", comp));
        EXPECT_EQ("3", SpanText(run, "wheel_up", comp));
        EXPECT_EQ("1", SpanText(run, "wheel_down", comp));
    }
    EXPECT_EQ("3", SpanText(run, "dragged", "GroundTileBrush_span_x"));
    EXPECT_EQ("1", SpanText(run, "dragged", "GroundTileBrush_span_y"));

    ASSERT_EQ(1, run.Count("Editor host: wrote '" + painted + "': 1"));
    const auto cells = ReadCells(ReadFile(painted));
    // The drag painted nothing: 9 dirt cells of the patch, 3 of the stroke, 3 of the snapped
    // stroke; two cells lost their tile.
    EXPECT_EQ(15, CountType(cells, "dirt"));
    for (int x : {1, 2, 3}) EXPECT_EQ("dirt", cells.count({x, 10}) ? cells.at({x, 10}) : "") << x;
    for (int x : {6, 7, 8}) EXPECT_EQ("dirt", cells.count({x, 12}) ? cells.at({x, 12}) : "") << x;
    EXPECT_EQ(0u, cells.count({10, 13}));
    EXPECT_EQ(0u, cells.count({9, 14}));
    EXPECT_EQ(254u, cells.size());

    // The brush outline lies on the raised cell's top edge, which stands well apart on the screen
    // from the plane beneath it, and on a flat cell's edge; the Fill outline on its cell's edge.
    const struct {
        const char *on, *off;
        std::string point;
    } outlines[] = {
        {"hover", "away", top_edge}, {"hover_flat", "away_flat", flat_edge}, {"fill", "no_fill", "330,660"}};
    for (const auto& outline : outlines) {
        const float on = Brightness(run, outline.on, outline.point), off = Brightness(run, outline.off, outline.point);
        ASSERT_GE(off, 0.0f) << outline.off;
        EXPECT_GT(on, off + 25.0f) << outline.on << " " << on << " against " << off;
    }

    const std::vector<std::string> console = Items(run, "warned", "console");
    EXPECT_NE(
        std::find(console.begin(), console.end(), "1|Script didn't set the tile to the type. Aborting flood fill."),
        console.end());
    ASSERT_EQ(1, run.Count("Editor host: wrote '" + filled + "': 1"));
    const auto after_fill = ReadCells(ReadFile(filled));
    EXPECT_EQ("rubble", after_fill.count({6, 13}) ? after_fill.at({6, 13}) : "");
    EXPECT_EQ(1, CountType(after_fill, "rubble"));
    EXPECT_EQ(0, CountType(after_fill, "grass"));
    EXPECT_EQ(253, CountType(after_fill, "dirt"));
}

}  // namespace
