// Script brushes as a user drives them in the stage editor's "Scripting" tab: the real program,
// started headless in a child process on a stage whose key values the project's two brushes
// write their calls into, driven through SDL's own event queue. The list, help and settings are
// read back from their components, the brushes' calls from the stage as the stage writer writes
// it, the code editor request from the editor's log, and the default brush circle from the
// drawn frame. The two brushes may be listed in either order, so both lines are used alike.
#include <gtest/gtest.h>
#include <stdio.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/flow/stage_editor_run_support.h"

namespace {

using namespace stage_editor_run;

constexpr char kStagePath[] = "stages/editor-scripting.xml";
constexpr char kRecordPath[] = "scripts/script-brushes/record-strokes.nut";
constexpr char kMarkPath[] = "scripts/script-brushes/mark-points.nut";
constexpr char kDefaultHelp[] = "Add function GetHelpText() to define a help text for the script.";

// The run's 16 x 16 stage with the two keys the brushes and the selection script append to, so
// that the stage writer keeps what they wrote.
std::string ScriptingStage() {
    std::string stage = kStage;
    const std::string empty = "<node id=\"key_values\" />";
    stage.replace(stage.find(empty), empty.size(),
                  "<node id=\"key_values\" key.STRING.script_brush_calls=\"\" key.STRING.selection_calls=\"\" />");
    return stage;
}

// The text of a key value in a stage file the stage writer wrote; "(none)" without it.
std::string StageKeyValue(const std::string& stage, const std::string& key) {
    const std::string attribute = "key.STRING." + key + "=\"";
    const size_t at = stage.find(attribute);
    if (at == std::string::npos) return "(none)";
    const size_t start = at + attribute.size();
    return stage.substr(start, stage.find('"', start) - start);
}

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

std::vector<std::string> Held(const std::string& key, const std::vector<std::string>& steps) {
    std::vector<std::string> lines = {"key-down " + key, "wait 2"};
    Add(&lines, steps);
    Add(&lines, {"key-up " + key, "wait 2"});
    return lines;
}

std::vector<std::string> Panel(const std::string& label) {
    return {"comps " + label + " ScriptBrushList ScriptBrush_radius ScriptBrushHelpText ScriptBrush_KeyValues"};
}

class StageEditorScriptingRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// Both lines are picked (help and settings) and get a key over the panel and a two-button
// stroke on the stage; Shift+wheel grows the radius the second line's brush then sees; the brush without a preview of
// its own gets the circle; CONTROL-clicking a line opens its script; a script run for the empty selection hears
// "OnInitialize"(0) and "OnFinished".
TEST_F(StageEditorScriptingRunTest, BrushesHearTheirHooksAndTheListOpensTheirScripts) {
    RunDirectory directory;
    const std::string written = (directory.Res().parent_path() / "scripted.xml").string();
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"focus-request pos=360,480,-1500", "wait 12"});
    Add(&script, {"unless-tab Scripting", "click-comp Tab_Scripting", "wait-until settled 14"});
    Add(&script, Panel("start"));
    // Each line in turn: its help and settings, a key with the pointer on the list, a stroke
    // with both buttons held.
    for (const char* line : {"0", "1"}) {
        const std::string label = std::string("line") + line;
        Add(&script, {std::string("click-comp ScriptBrushList ") + line, "wait 3"});
        Add(&script, Panel(label));
        Add(&script, {"keys 1", "wait 3", "log before_" + label});
        Add(&script, {"press-ground 300,480", "wait 2", "press-ground 300,480 right", "wait 2", "move-ground 330,480",
                      "wait 2", "release right", "wait 2", "release", "wait 3", "log after_" + label});
    }
    // The radius grown by twelve notches; one click on the stage for line 1's brush.
    Add(&script, {"move-ground 360,480", "wait 2"});
    Add(&script, Held("Left Shift", {"wheel 12", "wait 3"}));
    Add(&script, Panel("wheeled"));
    Add(&script, {"press-ground 420,480", "wait 2", "release", "wait 3"});
    // The preview of each line at the same point: a circle of radius 130 passes (490, 480).
    for (const char* line : {"0", "1"}) {
        Add(&script, {std::string("click-comp ScriptBrushList ") + line, "wait 3", "move-ground 360,480", "wait 4",
                      std::string("pixels-at circle") + line + " 490,480,0 1", "wait 3"});
    }
    Add(&script, {"click-comp ScriptBrushList 0", "wait 3"});
    Add(&script, Held("Left Ctrl", {"click-comp ScriptBrushList 0", "wait 3"}));
    Add(&script, {"log control", "wait 2"});
    Add(&script, {"message StageEditor RunScriptStringForSelectedObjects "
                  "function\\sRecord(t)\\s{\\slocal\\ss\\s=\\sStage_GetKeyValueStore();\\s"
                  "KeyValueStore_SetKeyValueString(s,\\s\"selection_calls\",\\s"
                  "KeyValueStore_GetKeyValueAsString(s,\\s\"selection_calls\")\\s+\\st\\s+\\s\";\");\\s}\\n"
                  "function\\sOnInitialize(n)\\s{\\sRecord(\"init\\s\"\\s+\\sn);\\s}\\n"
                  "function\\sApplyActionForStageObject(so)\\s{\\sRecord(\"one\");\\s}\\n"
                  "function\\sOnFinished()\\s{\\sRecord(\"finished\");\\s}\\n",
                  "wait 3", "write-stage " + written});
    RunOptions options;
    options.stage = kStagePath;
    options.files = {{kStagePath, ScriptingStage()}};
    LogOnFailure show_log;
    const ChildRun run = RunScriptIn(directory, script, options);
    show_log.log = run.log;

    // Which line is which brush.
    const std::vector<std::string> lines = Items(run, "start", "line ScriptBrushList");
    ASSERT_EQ(lines.size(), 2u);
    const bool record_first = lines[0] == "record strokes";
    EXPECT_EQ(lines[record_first ? 1 : 0], "mark points");
    EXPECT_EQ(lines[record_first ? 0 : 1], "record strokes");
    const std::string record_line = record_first ? "line0" : "line1", mark_line = record_first ? "line1" : "line0";
    EXPECT_EQ(Item(run, "start", "text ScriptBrush_radius"), "");
    EXPECT_EQ(Item(run, record_line, "text ScriptBrushHelpText"),
              "Records each call in the stage key value script_brush_calls. Radius: BRUSH_RADIUS.");
    EXPECT_EQ(Item(run, record_line, "text ScriptBrush_KeyValues"), "Key Values.. (1: label)");
    EXPECT_EQ(Item(run, mark_line, "text ScriptBrushHelpText"), kDefaultHelp);
    EXPECT_EQ(Item(run, mark_line, "text ScriptBrush_KeyValues"), "Key Values.. (0)");
    EXPECT_EQ(Item(run, "wheeled", "text ScriptBrush_radius"), "130");

    // The stroke became an undo step.
    const EditorState before = ReadEditor(run, "before_line0"), after = ReadEditor(run, "after_line0");
    ASSERT_TRUE(before.read && after.read);
    EXPECT_GT(after.undo_count, before.undo_count);

    ASSERT_EQ(1, run.Count("Editor host: wrote '" + written + "': 1"));
    const std::string stage = ReadFile(written);
    // The calls with their ground points as "P" (a window pixel maps back to within a unit).
    const std::string calls =
        std::regex_replace(StageKeyValue(stage, "script_brush_calls"), std::regex("-?[0-9]+,-?[0-9]+"), "P");
    // In order, line 0's brush, then line 1's: the record brush hears the key, the two presses,
    // the move with both buttons (the plain hook, then the left and the right button's) and the
    // two releases; the mark brush only the left button's press and release. Then line 1's
    // brush the click with the grown radius.
    const std::vector<std::string> record_calls = {"record:key(49);",
                                                   "record:down(P,r10);record:button_down(510);",
                                                   "record:down(P,r10);record:button_down(511);",
                                                   "record:move(P);record:move_button(510);record:move_button(511);",
                                                   "record:up(P);record:button_up(511);",
                                                   "record:up(P);record:button_up(510);"};
    const std::vector<std::string> mark_calls = {"mark:down(P,r10);", "mark:up(P);"};
    std::vector<std::string> expected = record_first ? record_calls : mark_calls;
    Add(&expected, record_first ? mark_calls : record_calls);
    Add(&expected, record_first ? std::vector<std::string>{"mark:down(P,r130);", "mark:up(P);"}
                                : std::vector<std::string>{"record:down(P,r130);record:button_down(510);",
                                                           "record:up(P);record:button_up(510);"});
    size_t at = 0;
    for (const std::string& part : expected) {
        const size_t found = calls.find(part, at);
        EXPECT_NE(found, std::string::npos) << part << "\nin: " << calls;
        if (found != std::string::npos) at = found + part.size();
    }
    // Stage points: the second brush's press lies 120 units right of the first's.
    const std::string raw = StageKeyValue(stage, "script_brush_calls");
    std::vector<std::pair<int, int>> downs;
    for (size_t down = raw.find(":down("); down != std::string::npos; down = raw.find(":down(", down + 1)) {
        int x = 0, y = 0;
        if (sscanf(raw.c_str() + down, ":down(%d,%d", &x, &y) == 2) downs.push_back({x, y});
    }
    ASSERT_GE(downs.size(), 2u) << raw;
    EXPECT_NEAR(downs.back().first - downs.front().first, 120, 3) << raw;
    EXPECT_NEAR(downs.back().second, downs.front().second, 3) << raw;
    EXPECT_EQ(StageKeyValue(stage, "selection_calls"), "init 0;finished;");

    // Only the brush without "OnDraw" shows the circle.
    const float mark = Brightness(run, record_first ? "circle1" : "circle0", "490,480,0");
    const float record = Brightness(run, record_first ? "circle0" : "circle1", "490,480,0");
    ASSERT_GE(mark, 0.0f);
    ASSERT_GE(record, 0.0f);
    EXPECT_GT(mark, record + 20.0f) << mark << " " << record;
    printf("circle brightness: %.1f without a preview of its own, %.1f with one; calls %s\n", mark, record,
           calls.c_str());

    EXPECT_EQ(Item(run, "control", "code editor"),
              std::string("shown|") + (record_first ? kRecordPath : kMarkPath) + "|ScriptBrushUpdated");
}

}  // namespace
