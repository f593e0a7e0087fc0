// The stage editor's "Coloring" tab as a user works it: the real program, started headless in a
// child process on a 16 x 16 grass stage with a two-tone block and a scorch decal, driven by
// pointer presses, held keys and clicks on the palette's swatches through SDL's own event queue.
// The saved stage and the editor database the program wrote are read back.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/game/flow/stage_editor_run_support.h"

namespace {

using namespace stage_editor_run;

constexpr char kColoringStagePath[] = "stages/editor-coloring.xml";

// A 16 x 16 stage of grass: the players' marker, a two-tone block ("frame" and the COLORABLE
// "paint") and a scorch decal, in the stage's left half, which the side panel leaves in view.
std::string ColoringStage() {
    std::string cells;
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            cells += " <node x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" type=\"grass\" />\n";
        }
    }
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"INFO\">\n"
           " <node id=\"cells_width\" value=\"16\" />\n <node id=\"cells_height\" value=\"16\" />\n"
           " <node id=\"ambient_light\" r=\"0.60\" g=\"0.60\" b=\"0.70\" />\n"
           " <node id=\"name\" value=\"Coloring run\" />\n"
           " <node id=\"next_puid\" value=\"4\" />\n <node id=\"key_values\" />\n</array>\n"
           "<array id=\"CELLS\">\n" +
           cells +
           "</array>\n<array id=\"LIGHT\">\n</array>\n"
           "<array id=\"MARKER\">\n <node id=\"player_marker_0\" puid=\"1\" x=\"480.000\" y=\"480.000\" />\n</array>\n"
           "<array id=\"ACTOR\">\n"
           " <node id=\"block\" puid=\"2\" type=\"actors/props/two-tone-block.xml\" x=\"240.000\" y=\"480.000\" />\n"
           "</array>\n<array id=\"SOUND_SOURCE\">\n</array>\n"
           "<array id=\"DECAL\">\n <node id=\"mark\" puid=\"3\" type=\"scorch\" x=\"240.000\" y=\"240.000\" />\n"
           "</array>\n<array id=\"PARTICLE_EMITTER\">\n</array>\n<array id=\"CAMERA\">\n</array>\n</root>\n";
}

std::vector<std::string> ShowTab(const std::string& tab) {
    return {"wait-until settled 14", "unless-tab " + tab, "click-comp Tab_" + tab, "wait-until settled 14"};
}

// A press and release of the button at the stage point.
std::vector<std::string> PressGround(const std::string& point, const std::string& button = "") {
    const std::string suffix = button.empty() ? "" : " " + button;
    return {"press-ground " + point + suffix, "wait 2", "release" + suffix, "wait 3"};
}

// The mean red, green and blue of a "pixels" read-back; false when it was not read.
bool MeanColour(const ChildRun& run, const std::string& label, float* r, float* g, float* b) {
    long count = 0;
    float spread = 0.0f;
    return sscanf(Item(run, label, "pixels ColoringRectangle").c_str(), "%ld mean %f,%f,%f spread %f", &count, r, g, b,
                  &spread) == 5 &&
           count > 0;
}

// The stage file's node line that holds the text ("" when none does).
std::string LineWith(const std::string& file, const std::string& text) {
    const size_t at = file.find(text);
    if (at == std::string::npos) return "";
    const size_t start = file.rfind('\n', at);
    const size_t end = file.find('\n', at);
    return file.substr(start == std::string::npos ? 0 : start + 1, end == std::string::npos ? end : end - start - 1);
}

class StageEditorColoringRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// Painting: a swatch click makes its colour the coloring colour; only the block's COLORABLE
// material takes it, as a saved key value; a tile is painted and another reset by the right
// button; the decal takes the next colour; ALT picks the painted tile's colour back. The palette:
// an edit on the first page and, on the second, an add through "+" and a long-press delete each
// write the whole colour list back to "editor/editor.xml", digits without '#'.
TEST_F(StageEditorColoringRunTest, PaintPickAndEditTheColoursWhichTheDatabaseKeepsWhole) {
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"move 640,360", "wait 2", "wheel -8", "wait 12"});
    Add(&script, ShowTab("Coloring"));
    Add(&script, {"comps tab Coloring_Mode ColoringPalette_PageNumber"});
    Add(&script, {"click-comp ColoringPalette_1", "wait 4", "pixels red ColoringRectangle", "wait 3"});
    // Both halves of the block and its middle lines.
    for (const char* point : {"222,480", "258,480", "240,462", "240,498"}) Add(&script, PressGround(point));
    Add(&script, {"select-line Coloring_Mode GROUND_PER_TILE", "wait 2"});
    Add(&script, PressGround("90,90"));
    Add(&script, PressGround("150,150"));
    Add(&script, PressGround("150,150", "right"));
    Add(&script, {"click-comp ColoringPalette_2", "wait 4", "select-line Coloring_Mode STAGE_OBJECTS", "wait 2"});
    Add(&script, PressGround("240,240"));
    Add(&script, {"pixels green ColoringRectangle", "wait 3"});
    Add(&script, {"select-line Coloring_Mode GROUND_PER_TILE", "key-down Left Alt", "wait 2"});
    Add(&script, PressGround("90,90"));
    Add(&script, {"key-up Left Alt", "wait 3", "pixels picked ColoringRectangle", "wait 3"});
    Add(&script, {"keys Left Ctrl+S", "wait 6"});
    // The palette: white edited to black, then "+" and a delete on the second page.
    Add(&script, {"double-click-comp ColoringPalette_0", "wait 4",
                  "color-choose 0,0,0,1", "wait 3"});
    Add(&script, {"click-comp ColoringPalette_PageNext", "wait 3", "comps page2 ColoringPalette_PageNumber"});
    Add(&script, {"click-comp ColoringPalette_2", "wait 3", "color-choose 0.5,0.25,1,1",
                  "wait 3"});
    Add(&script, {"hold-comp ColoringPalette_0 1.5", "wait 4", "log done"});
    RunOptions options;
    options.stage = kColoringStagePath;
    options.files = {{kColoringStagePath, ColoringStage()}};
    RunDirectory directory;
    LogOnFailure show_log;
    const ChildRun run = RunScriptIn(directory, script, options);
    show_log.log = run.log;
    // The block's type and model load without a word.
    EXPECT_EQ(0, run.Count("two-tone-block.model")) << run.log;

    EXPECT_EQ("0|STAGE_OBJECTS=Stage objects;GROUND_PER_TILE=Ground per tile;GROUND_PER_VERTEX=Ground per vertex",
              Item(run, "tab", "lines Coloring_Mode"));
    // Ten colours and "+" on eight swatches: two pages.
    EXPECT_EQ("1/2", Item(run, "tab", "text ColoringPalette_PageNumber"));
    EXPECT_EQ("2/2", Item(run, "page2", "text ColoringPalette_PageNumber"));
    float r = 0, g = 0, b = 0;
    ASSERT_TRUE(MeanColour(run, "red", &r, &g, &b));
    EXPECT_GT(r, 200.0f);
    EXPECT_LT(g + b, 40.0f);
    ASSERT_TRUE(MeanColour(run, "green", &r, &g, &b));
    EXPECT_GT(g, 200.0f);
    EXPECT_LT(r + b, 40.0f);
    ASSERT_TRUE(MeanColour(run, "picked", &r, &g, &b));
    EXPECT_GT(r, 200.0f) << "ALT took the red tile's colour";
    EXPECT_LT(g + b, 40.0f);

    const std::string stage = ReadFile(directory.Res() / kColoringStagePath);
    const std::string block = LineWith(stage, "two-tone-block");
    EXPECT_NE(std::string::npos, stage.find("color_material_paint=\"1,0,0,1\"")) << block;
    EXPECT_EQ(std::string::npos, stage.find("color_material_frame")) << block;
    const std::string painted = LineWith(stage, "<node x=\"1\" y=\"1\" ");
    EXPECT_NE(std::string::npos, painted.find("g=\"0.00\" b=\"0.00\"")) << painted;
    EXPECT_EQ(std::string::npos, painted.find(" r=")) << painted;
    const std::string reset = LineWith(stage, "<node x=\"2\" y=\"2\" ");
    EXPECT_EQ(std::string::npos, reset.find(" g=")) << reset;
    EXPECT_EQ(std::string::npos, reset.find(" b=")) << reset;
    const std::string mark = LineWith(stage, "id=\"mark\"");
    EXPECT_NE(std::string::npos, mark.find("color_r=\"0.00\" color_b=\"0.00\"")) << mark;

    const std::string database = ReadFile(directory.Res() / "editor" / "editor.xml");
    const std::string colours =
        "\n\t<array id=\"coloring_templates\">\n"
        "\t\t<node color=\"000000\" />\n\t\t<node color=\"ff0000\" />\n\t\t<node color=\"00ff00\" />\n"
        "\t\t<node color=\"0000ff\" />\n\t\t<node color=\"ffd24a\" />\n\t\t<node color=\"7a4b2a\" />\n"
        "\t\t<node color=\"2f2f38\" />\n\t\t<node color=\"8cbff2\" />\n\t\t<node color=\"40a0407f\" />\n"
        "\t\t<node color=\"7f3fff\" />\n\t</array>\n";
    EXPECT_NE(std::string::npos, database.find(colours)) << database;
    // The database's other arrays are written with it.
    for (const char* array : {"tab_titles", "light_templates", "camera_templates"}) {
        EXPECT_NE(std::string::npos, database.find(std::string("<array id=\"") + array + "\">")) << array;
    }
}

}  // namespace
