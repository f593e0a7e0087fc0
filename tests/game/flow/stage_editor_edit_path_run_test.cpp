// The path editor in the real program, started headless in a child process on a stage with a
// marker that owns a three-node move route and a camera that owns a camera path, opened on each
// as the key-value editor opens it and driven through SDL's own event queue: ground clicks
// append and insert into the route, BACKSPACE and CONTROL+Z undo step by step, the redo note
// shows, and "Select" writes the route back; on the camera path a ground click adds nothing, the
// fly mode's SPACE records the camera into a new node with its console line, the first ESCAPE
// only ends the flight and the next one returns the path, its look-at node now a rotation.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/game/flow/stage_editor_run_support.h"

namespace {

using namespace stage_editor_run;

constexpr char kEditPath[] = "StageEditorEditPath";

// A 16 x 16 stage without ground cells: the players' marker, the route's owner and a camera.
constexpr char kPathStage[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"INFO\">\n"
    " <node id=\"cells_width\" value=\"16\" />\n <node id=\"cells_height\" value=\"16\" />\n"
    " <node id=\"ambient_light\" r=\"0.60\" g=\"0.60\" b=\"0.70\" />\n <node id=\"name\" value=\"Path run\" />\n"
    " <node id=\"next_puid\" value=\"4\" />\n <node id=\"key_values\" />\n</array>\n"
    "<array id=\"CELLS\">\n</array>\n<array id=\"LIGHT\">\n</array>\n"
    "<array id=\"MARKER\">\n"
    " <node id=\"player_marker_0\" puid=\"1\" x=\"480.000\" y=\"480.000\" />\n"
    " <node id=\"route_marker\" puid=\"2\" x=\"480.000\" y=\"300.000\" key.PATH.route=\""
    "{{BOOLEAN,|Q|looping|Q|,|Q|false|Q|},{BOOLEAN,|Q|relative_coordinates|Q|,|Q|false|Q|},"
    "{STRING,|Q|spline_type|Q|,|Q|CENTRIPETAL|Q|},{FLOAT,|Q|tension|Q|,|Q|1|Q|},"
    "{FLOAT,|Q|playback_speed|Q|,|Q|120|Q|}};160,480,0;480,480,0;800,480,0\" />\n"
    "</array>\n<array id=\"ACTOR\">\n</array>\n"
    "<array id=\"SOUND_SOURCE\">\n</array>\n<array id=\"DECAL\">\n</array>\n"
    "<array id=\"PARTICLE_EMITTER\">\n</array>\n<array id=\"CAMERA\">\n"
    " <node id=\"path_camera\" puid=\"3\" x=\"480.000\" y=\"160.000\" z=\"-400.000\" near_z=\"10\" far_z=\"5000\""
    " projection=\"PERSPECTIVE\" aspect_ratio=\"1.778\" fov=\"60\" key.PATH.flight=\""
    "{{BOOLEAN,|Q|looping|Q|,|Q|false|Q|},{BOOLEAN,|Q|relative_coordinates|Q|,|Q|false|Q|},"
    "{STRING,|Q|spline_type|Q|,|Q|CENTRIPETAL|Q|},{FLOAT,|Q|tension|Q|,|Q|1|Q|},"
    "{FLOAT,|Q|playback_speed|Q|,|Q|120|Q|}};160,160,-400,{{POSITION,|Q|look_at|Q|,|Q|480,480,0|Q|}};"
    "800,160,-400\" />\n"
    "</array>\n</root>\n";
constexpr char kPathStagePath[] = "stages/edit-path-run.xml";

// The attribute's text in a stage file, "(missing)" without it.
std::string Attribute(const std::string& xml, const std::string& name) {
    const size_t at = xml.find(" " + name + "=\"");
    if (at == std::string::npos) return "(missing)";
    const size_t start = at + name.size() + 3;
    return xml.substr(start, xml.find('"', start) - start);
}

// The node texts of a path text (what follows its settings), in order.
std::vector<std::string> Nodes(const std::string& path) {
    std::vector<std::string> nodes;
    size_t start = path.find("};");
    if (start == std::string::npos) return nodes;
    start += 2;
    for (;;) {
        // A node's store is one "{{...}}"; its ';' separators lie outside it.
        size_t end = start;
        int depth = 0;
        while (end < path.size() && !(depth == 0 && path[end] == ';')) {
            if (path[end] == '{') depth++;
            if (path[end] == '}') depth--;
            end++;
        }
        nodes.push_back(path.substr(start, end - start));
        if (end >= path.size()) break;
        start = end + 1;
    }
    return nodes;
}

// x and y of a node text.
bool NodeXY(const std::string& node, float* x, float* y) { return sscanf(node.c_str(), "%f,%f", x, y) == 2; }

TEST(StageEditorEditPathRunTest, MoveRoutesAndCameraPathsAreEditedAndWrittenBack) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    const std::string route_file = (directory.Res().parent_path() / "route.xml").string();
    const std::string flight_file = (directory.Res().parent_path() / "flight.xml").string();
    const std::string top = "wait-top " + std::string(kEditPath);

    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    // The route: opened, a click far off appends, one on the first segment inserts.
    Add(&script, {"edit-path route_marker route", top, "wait 4", "log opened",
                  "comps opened NodesList PanelCameraTools PanelPathTools NodeProperties Message OwnerPaths"});
    Add(&script, {"press-ground 480,800", "wait 2", "release", "wait 4", "comps appended NodesList"});
    Add(&script, {"press-ground 320,480", "wait 2", "release", "wait 4", "comps inserted NodesList", "log inserted"});
    // BACKSPACE drops the last node; CONTROL+Z twice goes back to the appended path.
    Add(&script, Keys("Backspace"));
    Add(&script, {"comps backspaced NodesList"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"comps undone_once NodesList"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"comps undone_twice NodesList"});
    Add(&script, Keys("Left Ctrl+Left Shift+Z"));
    Add(&script, {"wait 6", "log redo"});
    Add(&script, Keys("Escape"));
    Add(&script, {top, "click-comp Select", "wait-top StageEditor", "wait 4", "write-stage " + route_file});
    // The camera path: a ground click adds nothing; flying, SPACE adds the camera's node.
    Add(&script, {"edit-path path_camera flight", top, "wait 4", "comps camera NodesList PanelCameraTools"});
    Add(&script, {"press-ground 480,800", "wait 2", "release", "wait 4", "comps camera_clicked NodesList"});
    Add(&script, Keys("W"));
    Add(&script, Keys("Space"));
    Add(&script, {"wait 4", "comps flown NodesList", "details flown"});
    Add(&script, Keys("Escape"));
    Add(&script, {"wait 4", "log flight_ended"});
    Add(&script, Keys("Escape"));
    Add(&script, {"wait-top StageEditor", "wait 4", "write-stage " + flight_file});

    RunOptions options;
    options.stage = kPathStagePath;
    options.files = {{kPathStagePath, kPathStage}};
    LogOnFailure show_log;
    const ChildRun run = RunScriptIn(directory, script, options);
    show_log.log = run.log;

    // Opened on the route: one line per node, the path tools, the caller's message.
    EXPECT_EQ(kEditPath, Item(run, "opened", "top"));
    EXPECT_EQ((std::vector<std::string>{"#0: (160, 480, 0)", "#1: (480, 480, 0)", "#2: (800, 480, 0)"}),
              Items(run, "opened", "line NodesList"));
    EXPECT_EQ("Edit Path", Item(run, "opened", "text Message"));
    EXPECT_EQ(1, atoi(Item(run, "opened", "comp PanelPathTools").substr(6).c_str()));
    EXPECT_EQ(0, atoi(Item(run, "opened", "comp PanelCameraTools").substr(6).c_str())) << "not a camera path";
    EXPECT_EQ(1, atoi(Item(run, "opened", "comp NodeProperties").substr(6).c_str()));
    // Appended at the end, inserted after the first node, the last dropped, undone twice.
    const std::vector<std::string> appended = Items(run, "appended", "line NodesList");
    ASSERT_EQ(4u, appended.size());
    const std::vector<std::string> inserted = Items(run, "inserted", "line NodesList");
    ASSERT_EQ(5u, inserted.size());
    EXPECT_EQ("#0: (160, 480, 0)", inserted[0]);
    EXPECT_EQ("#2: (480, 480, 0)", inserted[2]) << "the click went between the first two nodes";
    EXPECT_EQ(4u, Items(run, "backspaced", "line NodesList").size());
    EXPECT_EQ(inserted, Items(run, "undone_once", "line NodesList"));
    EXPECT_EQ(appended, Items(run, "undone_twice", "line NodesList"));
    EXPECT_EQ("Note|Redo not implemented", Item(run, "redo", "popup"));

    // "Select" wrote the appended route into the marker's value, in whole numbers.
    const std::vector<std::string> route = Nodes(Attribute(ReadFile(route_file), "key.PATH.route"));
    ASSERT_EQ(4u, route.size()) << ReadFile(route_file);
    EXPECT_EQ("160,480,0", route[0]);
    EXPECT_EQ("800,480,0", route[2]);
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(NodeXY(route[3], &x, &y)) << route[3];
    EXPECT_NEAR(480.0f, x, 8.0f);
    EXPECT_NEAR(800.0f, y, 8.0f);
    EXPECT_EQ(std::string::npos, route[3].find('.')) << route[3];

    // The camera path: camera tools, a ground click adds nothing, SPACE adds one node.
    EXPECT_EQ(1, atoi(Item(run, "camera", "comp PanelCameraTools").substr(6).c_str()));
    EXPECT_EQ(2u, Items(run, "camera", "line NodesList").size());
    EXPECT_EQ(2u, Items(run, "camera_clicked", "line NodesList").size());
    const std::vector<std::string> flown = Items(run, "flown", "line NodesList");
    ASSERT_EQ(3u, flown.size());
    bool added_line = false;
    for (const std::string& line : Items(run, "flown", "console")) {
        if (line.find("|Added node (") != std::string::npos) added_line = true;
    }
    EXPECT_TRUE(added_line) << "the console names the added node";
    EXPECT_EQ(kEditPath, Item(run, "flight_ended", "top")) << "the first ESCAPE only ends the flight";

    // The second ESCAPE returned the flight: three nodes, the look-at node now a rotation.
    const std::string flight = Attribute(ReadFile(flight_file), "key.PATH.flight");
    const std::vector<std::string> flight_nodes = Nodes(flight);
    ASSERT_EQ(3u, flight_nodes.size()) << flight;
    EXPECT_NE(std::string::npos, flight_nodes[0].find("|Q|rotation|Q|")) << flight_nodes[0];
    EXPECT_EQ(std::string::npos, flight.find("look_at")) << flight;
    EXPECT_NE(std::string::npos, flight_nodes[2].find("|Q|rotation|Q|")) << "the flown node holds the camera";
}

}  // namespace
