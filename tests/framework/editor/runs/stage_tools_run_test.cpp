// The stage tools in the real program (a child process, headless, on a copy of the project's
// content), on a small boss layout played and then edited: the stage editor's save refused by
// the layout check, leaving the file as it was, with the offending enemy marker the only
// selected object and the stage camera turned towards it; then the stage optimizer opened from
// its tool button, a validation run through its buttons with the chunk map drawn, the optimize
// refusal of a stage in release mode, the single-chunk compaction, and both settings back once
// it is closed.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

constexpr char kStagePath[] = "layouts/bench/tools-boss.xml";

// A 12 x 12 boss layout without ground: the four player markers, a detailing marker and an enemy
// location 15 units from a static, solid box, which its radius of 10 overlaps.
constexpr char kStage[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"INFO\">\n"
    " <node id=\"cells_width\" value=\"12\" />\n <node id=\"cells_height\" value=\"12\" />\n"
    " <node id=\"ambient_light\" r=\"0.60\" g=\"0.60\" b=\"0.70\" />\n <node id=\"name\" value=\"Tools run\" />\n"
    " <node id=\"next_puid\" value=\"9\" />\n <node id=\"key_values\" key.STRING.layout_class=\"BOSS\" />\n"
    "</array>\n<array id=\"CELLS\">\n</array>\n<array id=\"LIGHT\">\n</array>\n"
    "<array id=\"MARKER\">\n"
    " <node id=\"player_marker_0\" puid=\"1\" x=\"100.000\" y=\"600.000\" radius=\"10\" />\n"
    " <node id=\"player_marker_1\" puid=\"2\" x=\"160.000\" y=\"600.000\" radius=\"10\" />\n"
    " <node id=\"player_marker_2\" puid=\"3\" x=\"220.000\" y=\"600.000\" radius=\"10\" />\n"
    " <node id=\"player_marker_3\" puid=\"4\" x=\"280.000\" y=\"600.000\" radius=\"10\" />\n"
    " <node id=\"detailing\" puid=\"5\" x=\"600.000\" y=\"100.000\" radius=\"20\" />\n"
    " <node id=\"enemy_location\" puid=\"6\" x=\"300.000\" y=\"300.000\" radius=\"10\" />\n"
    "</array>\n"
    "<array id=\"ACTOR\">\n"
    " <node id=\"block\" puid=\"7\" type=\"actors/bench/solid-box.xml\" x=\"315.000\" y=\"300.000\" />\n"
    "</array>\n"
    "<array id=\"SOUND_SOURCE\">\n</array>\n<array id=\"DECAL\">\n</array>\n"
    "<array id=\"PARTICLE_EMITTER\">\n</array>\n<array id=\"CAMERA\">\n</array>\n</root>\n";

// A static, solid box of 20 units.
constexpr char kSolidBox[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
    "<array id=\"INFO\">\n<node id=\"version\" value=\"1\"/>\n<node id=\"name\" value=\"Solid box\"/>\n</array>\n"
    "<array id=\"ATTRIBUTES\">\n<node id=\"actor_flags\" value=\"SOLID,STATIC\"/>\n"
    "<node id=\"max_hit_points\" value=\"10\"/>\n<node id=\"friend_group\" value=\"NEUTRAL\"/>\n</array>\n"
    "<array id=\"AI_PARAMETERS\" ai=\"Null\">\n</array>\n"
    "<array id=\"RENDERER_PARAMETERS\">\n<node id=\"renderer\" value=\"Model\"/>\n"
    "<node id=\"model\" value=\"models/cube.model\"/>\n</array>\n"
    "<array id=\"COLLIDER\">\n<node id=\"type\" value=\"BOX\"/>\n<node id=\"size_x\" value=\"20\"/>\n"
    "<node id=\"size_y\" value=\"20\"/>\n<node id=\"size_z\" value=\"20\"/>\n</array>\n</root>\n";

class StageToolsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// The side panel on one of its tabs once it has come to rest; the exit tab's button is reached
// with the panel open.
std::vector<std::string> ShowTab(const std::string& tab) {
    if (tab == "Exit") {
        return {"wait-until settled 14", "unless-tab ObjectList", "click-comp Tab_ObjectList",
                "wait-until settled 14", "click-comp Tab_Exit",   "wait-until settled 14"};
    }
    return {"wait-until settled 14", "unless-tab " + tab, "click-comp Tab_" + tab, "wait-until settled 14"};
}

// The selected objects of a "log" read-back, by id.
std::vector<std::string> SelectedIds(const ChildRun& run, const std::string& label) {
    std::vector<std::string> ids;
    for (const std::string& line : Items(run, label, "object")) {
        if (line.find(" selected") == std::string::npos) continue;
        const size_t open = line.find('\''), close = line.find('\'', open + 1);
        if (open != std::string::npos && close != std::string::npos)
            ids.push_back(line.substr(open + 1, close - open - 1));
    }
    return ids;
}

TEST_F(StageToolsRunTest, AFailedCheckRefusesTheSaveAndTheOptimizerRunsThroughItsButtons) {
    RunDirectory directory;
    std::vector<std::string> script = {"wait-top Stage", "wait 10", "keys Left Alt+E", "wait-top StageEditor",
                                       "wait 4"};
    Add(&script, {"tools-settings editing"});
    // The save: refused by the layout check.
    Add(&script, ShowTab("Exit"));
    Add(&script, {"click-comp Save", "wait-top EditorPopup", "log refused", "tools-camera refused"});
    Add(&script, {"click-comp Button_0", "wait-top StageEditor", "wait 14", "log closed"});

    // The optimizer from its tool button: a validation run, read back once it is done.
    Add(&script, ShowTab("Scripting"));
    Add(&script, {"click-comp ToolStageOptimizer", "wait-top StageOptimizer", "tools-settings open"});
    Add(&script, {"click-comp Validate", "wait 1", "tools-optimizer first_frame", "wait 6", "tools-optimizer done"});
    Add(&script, {"comps done Progress TimeElapsed", "pixels map Map"});
    // In release mode "Optimize" is refused.
    Add(&script, {"click-comp Optimize", "wait-top EditorPopup", "log release"});
    Add(&script, {"click-comp Button_0", "wait-top StageOptimizer"});
    Add(&script, {"click-comp Close", "wait-top StageEditor", "wait 4", "tools-settings closed"});
    // Out of release mode, a single chunk's PUIDs are compacted between two undo steps.
    Add(&script, ShowTab("Exit"));
    Add(&script, {"log before_compaction", "click-comp Stage_release_mode", "wait 4"});
    Add(&script, ShowTab("Scripting"));
    Add(&script,
        {"click-comp ToolStageOptimizer", "wait-top StageOptimizer", "click-comp Optimize", "wait-top EditorPopup",
         "log compacted", "click-comp Button_0", "wait-top StageOptimizer", "wait 6", "comps compacted_run Progress"});
    Add(&script, {"click-comp Close", "wait-top StageEditor", "wait 4", "log after_compaction"});

    BenchOptions options;
    options.stage = kStagePath;
    options.play_fade_seconds = kQuickFade;
    options.files = {{kStagePath, kStage}, {"actors/bench/solid-box.xml", kSolidBox}};
    LogOnFailure show_log;
    const ChildRun run = RunBenchIn(directory, script, options);
    show_log.log = run.log;

    // The refused save: the popup names the enemy marker and the box, the file is as written,
    // the marker alone is selected (not the camera), and the camera looks down at it.
    EXPECT_EQ(Item(run, "refused", "top"), "EditorPopup");
    EXPECT_EQ(Item(run, "refused", "popup"), "Stage Validation Fail|enemy marker overlaps obstacle, puids: 6 & 7");
    EXPECT_EQ(ReadFile(directory.Res() / kStagePath), kStage);
    EXPECT_EQ(SelectedIds(run, "refused"), std::vector<std::string>{"enemy_location"});
    EXPECT_EQ(SelectedIds(run, "closed"), std::vector<std::string>{"enemy_location"});
    EXPECT_EQ(Item(run, "refused", "camera view").rfind("turned", 0), 0u) << Item(run, "refused", "camera view");
    // The editor camera's focus is the eye point above the marker.
    EXPECT_NE(Item(run, "refused", "camera").find("target 300.0,300.0,-2200.0"), std::string::npos)
        << Item(run, "refused", "camera");
    EXPECT_EQ(Item(run, "closed", "top"), "StageEditor");
    EXPECT_EQ(0, run.Count("blocked saving the stage"));

    // The optimizer: both settings off while open and back after; one chunk in the first
    // frame, the whole run done after it.
    EXPECT_EQ(Item(run, "editing", "settings"), "update_chunks=1 data_structure_validation=1");
    EXPECT_EQ(Item(run, "open", "settings"), "update_chunks=0 data_structure_validation=0");
    EXPECT_EQ(Item(run, "closed", "settings"), "update_chunks=1 data_structure_validation=1");
    EXPECT_EQ(Item(run, "first_frame", "optimizer"), "running=1 next=1 selected=-1 errors=0");
    EXPECT_EQ(Item(run, "done", "optimizer"), "running=0 next=1 selected=-1 errors=0");
    const CompState progress = ReadComp(run, "done", "Progress");
    EXPECT_EQ(progress.text, "Processed all chunks.\\nNumber of Stage Objects validated: 7.\\nPUID range from 1 to 7.")
        << progress.text;
    EXPECT_EQ(ReadComp(run, "done", "TimeElapsed").text.rfind("Time Elapsed: 00", 0), 0u);
    // The processed chunk is filled green over the black map.
    const std::string map = Item(run, "map", "pixels Map");
    float r = 0, g = 0, b = 0;
    long count = 0;
    ASSERT_EQ(sscanf(map.c_str(), "%ld mean %f,%f,%f", &count, &r, &g, &b), 4) << map;
    EXPECT_GT(g, 2.0f * r) << map;
    EXPECT_GT(g, 2.0f * b) << map;
    EXPECT_GT(g, 60.0f) << map;

    EXPECT_EQ(Item(run, "release", "popup"),
              "Not Allowed|The stage is in Release Mode. The optimization could change PUIDs and remove stage objects. "
              "Disable Release Mode if you really want to do this.");
    // Two undo steps more, the popup, then a validation run.
    const std::string before = Item(run, "before_compaction", "editor");
    const std::string after = Item(run, "compacted", "editor");
    int index_before = -1, count_before = -1, index_after = -1, count_after = -1;
    ASSERT_EQ(sscanf(before.c_str(), "mode=%*u undo=%d/%d", &index_before, &count_before), 2) << before;
    ASSERT_EQ(sscanf(after.c_str(), "mode=%*u undo=%d/%d", &index_after, &count_after), 2) << after;
    EXPECT_EQ(count_after, count_before + 2);
    EXPECT_EQ(Item(run, "compacted", "popup"),
              "Optimized PUIDs|Stage PUIDs are now using as small integer values as possible.");
    EXPECT_EQ(ReadComp(run, "compacted_run", "Progress").text.rfind("Processed all chunks.", 0), 0u)
        << ReadComp(run, "compacted_run", "Progress").text;
}

}  // namespace
