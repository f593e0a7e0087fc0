// The float and colour curve editors in the real program (a child process, headless, on a copy
// of the project's content), opened over the main menu with a curve for the bench's receiver and
// edited through SDL's own pointer and key events: nodes inserted, dragged with Shift, refused
// inside the gaps, deleted with the right button and recoloured through the colour picker; the
// graph and the preset thumbnails read back from the frame and the render targets; presets
// filtered, chosen and saved into the presets file, which reads back exactly with the other
// editor's array untouched; and the replies the opener gets, or does not get.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

constexpr char kFloat[] = "EditorFloatCurveEditor";
constexpr char kColor[] = "EditorColorCurveEditor";

class CurveEditorsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

struct Colour {
    bool read = false;
    float r = -1, g = -1, b = -1;
};

Colour Pixel(const ChildRun& run, const std::string& label, const std::string& point) {
    Colour c;
    c.read = sscanf(Item(run, label, "pixel " + point).c_str(), "%f,%f,%f", &c.r, &c.g, &c.b) == 3;
    return c;
}

bool Near(const Colour& c, float r, float g, float b, float tolerance) {
    return c.read && std::fabs(c.r - r) <= tolerance && std::fabs(c.g - g) <= tolerance &&
           std::fabs(c.b - b) <= tolerance;
}

// The thumbnail pixels of a 3 x 3 block around (x, y), as the step asks for them.
std::string Block(int x, int y) {
    std::string points;
    for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) points += " " + std::to_string(x + dx) + "," + std::to_string(y + dy);
    }
    return points;
}

// Whether a pixel of the block is in the colour.
bool BlockHas(const ChildRun& run, const std::string& label, int index, int x, int y, int r, int g, int b) {
    for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
            const std::string key =
                "thumb " + std::to_string(index) + " " + std::to_string(x + dx) + "," + std::to_string(y + dy);
            int pr = -1, pg = -1, pb = -1;
            if (sscanf(Item(run, label, key).c_str(), "%d,%d,%d", &pr, &pg, &pb) == 3 && std::abs(pr - r) <= 2 &&
                std::abs(pg - g) <= 2 && std::abs(pb - b) <= 2)
                return true;
        }
    }
    return false;
}

std::vector<int> ThumbPixel(const ChildRun& run, const std::string& label, int index, int x, int y) {
    std::vector<int> c(3, -1);
    sscanf(
        Item(run, label, "thumb " + std::to_string(index) + " " + std::to_string(x) + "," + std::to_string(y)).c_str(),
        "%d,%d,%d", &c[0], &c[1], &c[2]);
    return c;
}

// The nodes of one array of a presets file: each node's id and its attributes.
using Nodes = std::vector<std::map<std::string, std::string>>;
Nodes ArrayNodes(const std::string& file, const std::string& array) {
    Nodes nodes;
    const size_t start = file.find("<array id=\"" + array + "\"");
    if (start == std::string::npos) return nodes;
    const size_t end = file.find("</array>", start);
    const std::string block = file.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::regex node("<node([^>]*)/?>");
    const std::regex attribute("([A-Za-z_0-9]+)=\"([^\"]*)\"");
    for (auto n = std::sregex_iterator(block.begin(), block.end(), node); n != std::sregex_iterator(); ++n) {
        std::map<std::string, std::string> values;
        const std::string text = (*n)[1];
        for (auto a = std::sregex_iterator(text.begin(), text.end(), attribute); a != std::sregex_iterator(); ++a)
            values[(*a)[1]] = (*a)[2];
        nodes.push_back(values);
    }
    return nodes;
}

std::string Source(const char* relative) {
    std::ifstream in(std::string(GLOOMKIN_SOURCE_DIR) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A popup's title and text, then its button.
std::vector<std::string> ReadAndClosePopup(const std::string& label) {
    return {"wait-top PopupMessage", "comps " + label + " Title Text", "click-comp Button_0", "wait 6"};
}

TEST_F(CurveEditorsRunTest, FloatCurveIsDrawnEditedWithThePointerSavedAsPresetAndSentBack) {
    std::vector<std::string> script = MenuUp();
    Add(&script, {"curve-show float alpha_curve 0 0,0;1,2.5", "wait-top " + std::string(kFloat), "wait 3",
                  "curve-log open", "comps open Title value_mul Values scale_edit",
                  // The graph: node discs at both ends, the band between grid lines, a grid line.
                  "curve-pixels graph 0,0 1,0.8333 0.55,0.15,2 0.5,0.15,1 0.55,0.15,1 0.45,0.05,1", "wait 2"});
    // A node inserted in the middle and dragged with Shift to the nearest tenths.
    Add(&script, {"curve-press 0.5,0.1", "wait 2", "key-down Left Shift", "curve-move 0.31,0.68", "wait 2",
                  "curve-move 0.33,0.71", "wait 2", "curve-release", "key-up Left Shift", "wait 2", "curve-log dragged",
                  "curve-pixels dragged 0.3,0.7", "wait 2"});
    // Presses that change nothing: inside the gap after the first node, the right button on
    // empty space.
    Add(&script, {"curve-press 0.01,0.5", "wait 1", "curve-release", "wait 1", "curve-press 0.6,0.9 right", "wait 1",
                  "curve-release right", "wait 2", "curve-log unchanged"});
    // The scale buttons.
    Add(&script, {"click-comp plus", "wait 2", "comps plus value_mul", "click-comp minus", "click-comp minus", "wait 2",
                  "comps minus value_mul"});
    // The presets: thumbnails, the filter (blanks dropped), a line chosen.
    Add(&script, {"curve-thumbnail thumbs 0 0,0 45,5" + Block(26, 21), "curve-thumbnail thumbs 1 45,30" + Block(6, 2),
                  "click-comp Filter", "type fl\\sa", "wait 3", "comps filtered Filter Values", "click-comp Values 0",
                  "wait 3", "curve-log chosen"});
    // Saving the chosen preset again is a duplicate; with one more node it is saved.
    Add(&script, {"click-comp name", "type my_curve", "wait 2", "click-comp save", "wait 2"});
    Add(&script, ReadAndClosePopup("duplicate"));
    Add(&script, {"wait-top " + std::string(kFloat), "curve-press 0.5,0.3", "wait 1", "key-down Left Shift",
                  "curve-move 0.5,0.4", "wait 2", "curve-release", "key-up Left Shift", "wait 1", "click-comp save",
                  "wait 3", "curve-log saved"});
    // The first node moved off t = 0 makes the curve invalid: Select keeps the editor.
    Add(&script, {"curve-press 0,0", "wait 1", "curve-move 0.2,0", "wait 2", "curve-release", "wait 1",
                  "click-comp Select", "wait 2"});
    Add(&script, ReadAndClosePopup("invalid"));
    Add(&script, {"wait-top " + std::string(kFloat), "curve-log invalid", "curve-press 0.099,0", "wait 1",
                  "curve-move -0.02,-0.02", "wait 2", "curve-release", "wait 1", "click-comp Select",
                  "wait-top MainMenu", "wait 2"});
    // An untouched curve comes back as it went; fixed scale; Escape and Cancel send nothing.
    Add(&script, {"curve-show float large 0 0,0;0.5,123;0.501,7;1,1",
                  "wait-top " + std::string(kFloat),
                  "click-comp Select",
                  "wait-top MainMenu",
                  "wait 2",
                  "curve-show float fixed 1 0,0;1,2.5",
                  "wait-top " + std::string(kFloat),
                  "wait 2",
                  "comps fixed scale_edit",
                  "click-comp Select",
                  "wait-top MainMenu",
                  "wait 2",
                  "curve-show float escaped 0 0,0;1,1",
                  "wait-top " + std::string(kFloat),
                  "keys Escape",
                  "wait-top MainMenu",
                  "wait 2",
                  "curve-show float cancelled 0 0,0;1,1",
                  "wait-top " + std::string(kFloat),
                  "click-comp Cancel",
                  "wait-top MainMenu",
                  "wait 2"});
    RunDirectory directory;
    const ChildRun run = RunBenchIn(directory, script, FullWindow());
    LogOnFailure log;
    log.log = run.log;

    EXPECT_EQ(Item(run, "open", "nodes"), "0.000,0.000;1.000,0.833");
    EXPECT_EQ(Item(run, "open", "scale"), "3");
    EXPECT_EQ(Items(run, "open", "preset"), (std::vector<std::string>{"fade_out", "flash"}));
    EXPECT_EQ(ReadComp(run, "open", "Title").text, "Float curve");
    EXPECT_EQ(ReadComp(run, "open", "value_mul").text, "3");
    EXPECT_TRUE(ReadComp(run, "open", "scale_edit").shown);
    EXPECT_EQ(Items(run, "open", "line Values"), (std::vector<std::string>{"fade_out", "flash"}));

    // Orange discs at the nodes; the band (0.3 grey) with brighter grid lines.
    EXPECT_TRUE(Near(Pixel(run, "graph", "0,0"), 255, 144, 0, 12)) << Item(run, "graph", "pixel 0,0");
    EXPECT_TRUE(Near(Pixel(run, "graph", "1,0.8333"), 255, 144, 0, 12)) << Item(run, "graph", "pixel 1,0.8333");
    const Colour band = Pixel(run, "graph", "0.55,0.15,2");
    EXPECT_TRUE(Near(band, 76.5f, 76.5f, 76.5f, 4)) << Item(run, "graph", "pixel 0.55,0.15,2");
    const Colour grid = Pixel(run, "graph", "0.5,0.15,1"), between = Pixel(run, "graph", "0.55,0.15,1");
    EXPECT_GT(grid.r, between.r + 2) << "a grid line at 0.5";
    EXPECT_TRUE(Near(Pixel(run, "graph", "0.45,0.05,1"), between.r, between.g, between.b, 2));

    EXPECT_EQ(Item(run, "dragged", "nodes"), "0.000,0.000;0.300,0.700;1.000,0.833");
    EXPECT_EQ(Item(run, "dragged", "dragged"), "-1");
    EXPECT_TRUE(Near(Pixel(run, "dragged", "0.3,0.7"), 255, 144, 0, 12)) << Item(run, "dragged", "pixel 0.3,0.7");
    EXPECT_EQ(Item(run, "unchanged", "nodes"), "0.000,0.000;0.300,0.700;1.000,0.833");
    EXPECT_EQ(ReadComp(run, "plus", "value_mul").text, "4");
    EXPECT_EQ(ReadComp(run, "minus", "value_mul").text, "2");

    // Thumbnails: 52 x 42, the grey background and the orange curve ("fade_out" from (1, 1) to
    // (51, 41), "flash" up to (5, 1) and down to (51, 41)).
    EXPECT_EQ(Item(run, "thumbs", "thumbnail 0"), "52x42");
    EXPECT_EQ(ThumbPixel(run, "thumbs", 0, 45, 5), (std::vector<int>{57, 57, 57}));
    EXPECT_TRUE(BlockHas(run, "thumbs", 0, 26, 21, 255, 144, 0));
    EXPECT_EQ(ThumbPixel(run, "thumbs", 1, 45, 30), (std::vector<int>{57, 57, 57}));
    EXPECT_TRUE(BlockHas(run, "thumbs", 1, 6, 2, 255, 144, 0));

    EXPECT_EQ(ReadComp(run, "filtered", "Filter").text, "fla");
    EXPECT_EQ(Items(run, "filtered", "line Values"), (std::vector<std::string>{"flash"}));
    EXPECT_EQ(Item(run, "chosen", "nodes"), "0.000,0.000;0.100,1.000;1.000,0.000");
    EXPECT_EQ(Item(run, "chosen", "scale"), "1");

    EXPECT_EQ(ReadComp(run, "duplicate", "Title").text, "Duplicate curve");
    EXPECT_EQ(ReadComp(run, "duplicate", "Text").text, "Identical curve preset already exists with name: flash");
    EXPECT_EQ(Item(run, "saved", "nodes"), "0.000,0.000;0.100,1.000;0.500,0.400;1.000,0.000");
    EXPECT_EQ(Items(run, "saved", "preset"), (std::vector<std::string>{"fade_out", "flash", "my_curve"}));

    EXPECT_EQ(ReadComp(run, "invalid", "Title").text, "Invalid curve");
    EXPECT_EQ(ReadComp(run, "invalid", "Text").text, "Must start from t=0 and end at t=1.");
    EXPECT_EQ(Item(run, "invalid", "nodes"), "0.099,0.000;0.100,1.000;0.500,0.400;1.000,0.000");

    // The replies: the edited curve once, the untouched one as it went ("%g"), the fixed scale's
    // values within 0..1, and nothing for Escape and Cancel.
    EXPECT_EQ(Items(run, "reply", "alpha_curve"), (std::vector<std::string>{"0,0;0.1,1;0.5,0.4;1,0"}));
    EXPECT_EQ(Items(run, "reply", "large"), (std::vector<std::string>{"0,0;0.5,123;0.501,7;1,1"}));
    EXPECT_FALSE(ReadComp(run, "fixed", "scale_edit").shown);
    EXPECT_EQ(Items(run, "reply", "fixed"), (std::vector<std::string>{"0,0;1,0.833333"}));
    EXPECT_TRUE(Items(run, "reply", "escaped").empty());
    EXPECT_TRUE(Items(run, "reply", "cancelled").empty());

    // The presets file: the new preset as "%g" texts, the first two and the colour presets as
    // they were.
    const std::string saved = ReadFile(directory.Res() / "editor" / "preset_curves.xml");
    const std::string original = Source("res/editor/preset_curves.xml");
    Nodes curves = ArrayNodes(saved, "curves");
    ASSERT_EQ(curves.size(), 3u) << saved;
    EXPECT_EQ(curves[2], (std::map<std::string, std::string>{{"id", "my_curve"},
                                                             {"t0", "0"},
                                                             {"v0", "0"},
                                                             {"t1", "0.1"},
                                                             {"v1", "1"},
                                                             {"t2", "0.5"},
                                                             {"v2", "0.4"},
                                                             {"t3", "1"},
                                                             {"v3", "0"}}));
    curves.pop_back();
    EXPECT_EQ(curves, ArrayNodes(original, "curves"));
    EXPECT_EQ(ArrayNodes(saved, "color_curves"), ArrayNodes(original, "color_curves"));
    EXPECT_EQ(ArrayNodes(original, "color_curves").size(), 2u);
}

TEST_F(CurveEditorsRunTest, ColorCurveIsDrawnAsGradientRecolouredThroughThePickerSavedAndSentBack) {
    std::vector<std::string> script = MenuUp();
    Add(&script, {"curve-show color color_curve 0 0,1,0,0;1,0,0,1", "wait-top " + std::string(kColor), "wait 3",
                  "curve-log open", "comps open Title Values",
                  // Red at the left, blue at the right, their mix between; discs at both nodes.
                  "curve-pixels gradient 0.05,0.45,2 0.95,0.45,2 0.45,0.55,1 0,1 1,1", "wait 2"});
    // A grey node inserted and dragged with Shift; a black one dragged to grey, never NaN.
    Add(&script, {"curve-press 0.5,0.3", "wait 1", "key-down Left Shift", "curve-move 0.52,0.58", "wait 2",
                  "curve-release", "key-up Left Shift", "wait 1", "curve-press 0.75,-0.01", "wait 1",
                  "key-down Left Shift", "curve-move 0.75,0.5", "wait 2", "curve-release", "key-up Left Shift",
                  "wait 2", "curve-log dragged", "curve-pixels dragged 0.5,0.6 0.8,0.5", "wait 2"});
    // A second press on a node at once opens the picker; its answer recolours the node, which
    // then drags from its new colour.
    Add(&script, {"curve-double-press 0.5,0.6",
                  "wait 1",
                  "curve-release",
                  "wait 2",
                  "curve-log picked",
                  "color-choose 0,1,0,1",
                  "wait 1",
                  // The double press's release reached the picker, which stood over the editor
                  // by then; a user's next press on the node comes long after it.
                  "picker-sleep 450",
                  "wait 1",
                  "curve-log answered",
                  "curve-press 0.5,1",
                  "wait 1",
                  "key-down Left Shift",
                  "curve-move 0.5,0.5",
                  "wait 2",
                  "curve-release",
                  "key-up Left Shift",
                  "wait 1",
                  "curve-press 0.8,0.5 right",
                  "wait 1",
                  "curve-release right",
                  "wait 2",
                  "curve-log recoloured"});
    // The presets: thumbnails, the filter, a chosen line; the refusals and a saved preset.
    Add(&script,
        {"curve-thumbnail thumbs 0 0,20 3,20 26,20 48,20", "curve-thumbnail thumbs 1 0,0 3,20", "click-comp Filter",
         "type f\\si", "wait 3", "comps filtered Filter Values", "click-comp Values 0", "wait 3", "curve-log chosen",
         "click-comp name", "type white_to_black", "wait 1", "click-comp save", "wait 2"});
    Add(&script, ReadAndClosePopup("taken"));
    Add(&script, {"wait-top " + std::string(kColor), "click-comp name", "keys End"});
    for (int i = 0; i < 16; i++) script.push_back("keys Backspace");
    Add(&script, {"type my_colors", "wait 1", "click-comp save", "wait 2"});
    Add(&script, ReadAndClosePopup("duplicate"));
    Add(&script,
        {"wait-top " + std::string(kColor), "curve-press 0.5,1 right", "wait 1", "curve-release right", "wait 1",
         "click-comp save", "wait 3", "curve-log saved", "click-comp Select", "wait-top MainMenu", "wait 2"});
    // Two digits in the answer; a one-node curve is refused and keeps the editor; Escape and
    // Cancel send nothing.
    Add(&script, {"curve-show color digits 0 0,0.333,0.125,1;1,0,0,0", "wait-top " + std::string(kColor),
                  "click-comp Select", "wait-top MainMenu", "wait 2", "curve-show color single 0 0,1,1,1",
                  "wait-top " + std::string(kColor), "click-comp Select", "wait 2"});
    Add(&script, ReadAndClosePopup("single"));
    // The points box shows the curve; a curve typed into it, one number stepped with the caret
    // after it, is drawn and sent back.
    Add(&script, {"wait-top " + std::string(kColor), "keys Escape", "wait-top MainMenu", "wait 2",
                  "curve-show color typed 0 0,0,0,0;1,1,1,1", "wait-top " + std::string(kColor), "wait 3",
                  "comps typed-shown Points", "click-comp Points", "wait 2", "type 0,1,0,0;0.5,0,0.4,0;1,0,0,1",
                  "wait 2", "keys Return", "wait 3", "click-comp Points", "wait 2", "keys Home"});
    for (int i = 0; i < 16; i++) script.push_back("keys Right");
    Add(&script, {"keys Up", "wait 3", "comps typed-stepped Points", "curve-log typed", "click-comp Select",
                  "wait-top MainMenu", "wait 2"});
    Add(&script, {"curve-show color cancelled 0 0,0,0,0;1,1,1,1", "wait-top " + std::string(kColor),
                  "click-comp Cancel", "wait-top MainMenu", "wait 2"});
    RunDirectory directory;
    const ChildRun run = RunBenchIn(directory, script, FullWindow());
    LogOnFailure log;
    log.log = run.log;

    EXPECT_EQ(Item(run, "open", "nodes"), "0.000:1.000,0.000,0.000;1.000:0.000,0.000,1.000");
    EXPECT_EQ(Items(run, "open", "preset"), (std::vector<std::string>{"white_to_black", "fire"}));
    EXPECT_EQ(ReadComp(run, "open", "Title").text, "Color curve");

    EXPECT_TRUE(Near(Pixel(run, "gradient", "0.05,0.45,2"), 242, 0, 13, 8))
        << Item(run, "gradient", "pixel 0.05,0.45,2");
    EXPECT_TRUE(Near(Pixel(run, "gradient", "0.95,0.45,2"), 13, 0, 242, 8))
        << Item(run, "gradient", "pixel 0.95,0.45,2");
    EXPECT_TRUE(Near(Pixel(run, "gradient", "0.45,0.55,1"), 140, 0, 115, 10))
        << Item(run, "gradient", "pixel 0.45,0.55,1");
    EXPECT_TRUE(Near(Pixel(run, "gradient", "0,1"), 255, 144, 0, 12)) << Item(run, "gradient", "pixel 0,1");
    EXPECT_TRUE(Near(Pixel(run, "gradient", "1,1"), 255, 144, 0, 12)) << Item(run, "gradient", "pixel 1,1");

    EXPECT_EQ(Item(run, "dragged", "nodes"),
              "0.000:1.000,0.000,0.000;0.500:0.600,0.600,0.600;0.800:0.500,0.500,0.500;1.000:0.000,0.000,1.000");
    EXPECT_TRUE(Near(Pixel(run, "dragged", "0.5,0.6"), 255, 144, 0, 12)) << Item(run, "dragged", "pixel 0.5,0.6");
    EXPECT_TRUE(Near(Pixel(run, "dragged", "0.8,0.5"), 255, 144, 0, 12)) << Item(run, "dragged", "pixel 0.8,0.5");

    EXPECT_EQ(Item(run, "picked", "color picker"), "1 'Pick Color' 'color' 0.60,0.60,0.60,1.00");
    EXPECT_EQ(Item(run, "picked", "dragged"), "-1") << "the second press grabs nothing";
    EXPECT_EQ(Item(run, "answered", "nodes"),
              "0.000:1.000,0.000,0.000;0.500:0.000,1.000,0.000;0.800:0.500,0.500,0.500;1.000:0.000,0.000,1.000");
    EXPECT_EQ(Item(run, "recoloured", "nodes"),
              "0.000:1.000,0.000,0.000;0.500:0.000,0.500,0.000;1.000:0.000,0.000,1.000");

    EXPECT_EQ(Item(run, "thumbs", "thumbnail 0"), "52x42");
    EXPECT_EQ(ThumbPixel(run, "thumbs", 0, 0, 20), (std::vector<int>{57, 57, 57})) << "outside the band";
    const std::vector<int> light = ThumbPixel(run, "thumbs", 0, 3, 20), mid = ThumbPixel(run, "thumbs", 0, 26, 20),
                           dark = ThumbPixel(run, "thumbs", 0, 48, 20);
    EXPECT_GT(light[0], 235);
    EXPECT_NEAR(mid[0], 128, 10);
    EXPECT_LT(dark[0], 20);
    EXPECT_EQ(light[0], light[2]);
    const std::vector<int> fire = ThumbPixel(run, "thumbs", 1, 3, 20);
    EXPECT_GT(fire[0], 245);
    EXPECT_GT(fire[1], 235);
    EXPECT_NEAR(fire[2], 145, 12);

    EXPECT_EQ(ReadComp(run, "filtered", "Filter").text, "fi");
    EXPECT_EQ(Items(run, "filtered", "line Values"), (std::vector<std::string>{"fire"}));
    EXPECT_EQ(Item(run, "chosen", "nodes"), "0.000:1.000,1.000,0.600;0.500:1.000,0.500,0.000;1.000:0.300,0.000,0.000");
    EXPECT_EQ(ReadComp(run, "taken", "Text").text, "Name already in use.");
    EXPECT_EQ(ReadComp(run, "duplicate", "Title").text, "Duplicate curve");
    EXPECT_EQ(ReadComp(run, "duplicate", "Text").text, "Identical curve preset already exists with name: fire");
    EXPECT_EQ(Item(run, "saved", "nodes"), "0.000:1.000,1.000,0.600;1.000:0.300,0.000,0.000");
    EXPECT_EQ(Items(run, "saved", "preset"), (std::vector<std::string>{"white_to_black", "fire", "my_colors"}));

    EXPECT_EQ(Items(run, "reply", "color_curve"), (std::vector<std::string>{"0,1,1,0.6;1,0.3,0,0"}));
    EXPECT_EQ(Items(run, "reply", "digits"), (std::vector<std::string>{"0,0.33,0.12,1;1,0,0,0"}));
    EXPECT_EQ(ReadComp(run, "single", "Text").text, "Must have at least 2 nodes.");
    EXPECT_TRUE(Items(run, "reply", "single").empty());
    EXPECT_TRUE(Items(run, "reply", "cancelled").empty());
    EXPECT_EQ(ReadComp(run, "typed-shown", "Points").text, "0,0,0,0;1,1,1,1");
    EXPECT_EQ(ReadComp(run, "typed-stepped", "Points").text, "0,1,0,0;0.5,0,0.5,0;1,0,0,1");
    EXPECT_EQ(Item(run, "typed", "nodes"), "0.000:1.000,0.000,0.000;0.500:0.000,0.500,0.000;1.000:0.000,0.000,1.000");
    EXPECT_EQ(Items(run, "reply", "typed"), (std::vector<std::string>{"0,1,0,0;0.5,0,0.5,0;1,0,0,1"}));

    const std::string saved = ReadFile(directory.Res() / "editor" / "preset_curves.xml");
    const std::string original = Source("res/editor/preset_curves.xml");
    Nodes colours = ArrayNodes(saved, "color_curves");
    ASSERT_EQ(colours.size(), 3u) << saved;
    EXPECT_EQ(colours[2], (std::map<std::string, std::string>{{"id", "my_colors"},
                                                              {"t0", "0"},
                                                              {"r0", "1"},
                                                              {"g0", "1"},
                                                              {"b0", "0.6"},
                                                              {"t1", "1"},
                                                              {"r1", "0.3"},
                                                              {"g1", "0"},
                                                              {"b1", "0"}}));
    colours.pop_back();
    EXPECT_EQ(colours, ArrayNodes(original, "color_curves"));
    EXPECT_EQ(ArrayNodes(saved, "curves"), ArrayNodes(original, "curves"));
    EXPECT_EQ(ArrayNodes(original, "curves").size(), 2u);
}

}  // namespace
