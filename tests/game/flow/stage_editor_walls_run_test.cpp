// Painting walls in the stage editor's "Walls" tab as a user does it: the real program, started
// headless in a child process on the runs' hand-made stage, driven by pointer presses, moves and
// held keys through SDL's own event queue. The walls painted are read back from the stage as the
// stage writer writes it (the wall actors with their types and places, the stage's key values),
// the tab's fields through the component read-back.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/game/flow/stage_editor_run_support.h"

namespace {

using namespace stage_editor_run;

class StageEditorWallsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// One wall actor of a written stage.
struct Wall {
    std::string type;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The value of the attribute in the node's text; empty without it.
std::string Attribute(const std::string& node, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const size_t at = node.find(key);
    if (at == std::string::npos) return "";
    const size_t start = at + key.size();
    return node.substr(start, node.find('"', start) - start);
}

// The actors of types under "actors/walls/" in the written stage, in its order.
std::vector<Wall> WallsOf(const std::string& stage) {
    std::vector<Wall> walls;
    for (size_t at = stage.find("<node"); at != std::string::npos; at = stage.find("<node", at + 1)) {
        const std::string node = stage.substr(at, stage.find("/>", at) - at);
        const std::string type = Attribute(node, "type");
        if (type.rfind("actors/walls/", 0) != 0) continue;
        const std::string z = Attribute(node, "z");
        walls.push_back(
            {type, std::stof(Attribute(node, "x")), std::stof(Attribute(node, "y")), z.empty() ? 0.0f : std::stof(z)});
    }
    return walls;
}

// The walls whose place is on that grid point (within the read-back's rounding).
std::vector<Wall> WallsAt(const std::vector<Wall>& walls, float x, float y) {
    std::vector<Wall> found;
    for (const Wall& wall : walls) {
        if (std::fabs(wall.x - x) < 0.01f && std::fabs(wall.y - y) < 0.01f) found.push_back(wall);
    }
    return found;
}

std::string TypeAt(const std::vector<Wall>& walls, float x, float y) {
    const std::vector<Wall> found = WallsAt(walls, x, y);
    return found.size() == 1 ? found[0].type : std::to_string(found.size()) + " walls";
}

bool IsStone(const std::string& type) { return type.rfind("actors/walls/stone-wall", 0) == 0; }

std::vector<std::string> Select(int button) {
    return {"click-comp WallTilePalette_" + std::to_string(button), "wait 3", "move-ground 480,480", "wait 3"};
}
std::vector<std::string> Paint(const std::string& point, const std::string& button = "") {
    const std::string suffix = button.empty() ? "" : " " + button;
    return {"press-ground " + point + suffix, "wait 3", "release" + suffix, "wait 3"};
}
const char kInfo[] = "Tileset_tileset_id Tileset_category Tileset_pattern";

// Stone (button 4, tile size 60) painted with the left button, a Shift stroke kept on its row,
// a right-button removal, crypt (button 2, tile size 90), the eraser taking a stone tile, the
// brush script placing for each cell, the tilesets read again, the height
// following the ground (none: 10000) and CONTROL projecting onto the ground at that height; the
// information fields of each item.
TEST_F(StageEditorWallsRunTest, PaintRemoveEraseAndScriptWalls) {
    RunDirectory directory;
    const std::string painted = (directory.Res().parent_path() / "painted.xml").string();
    const std::string finished = (directory.Res().parent_path() / "finished.xml").string();
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"move 640,360", "wait 2", "wheel -8", "wait 12"});
    Add(&script, {"wait-until settled 14", "click-comp Tab_Walls", "wait-until settled 14"});
    Add(&script, Select(4));
    Add(&script, {std::string("comps stone ") + kInfo});
    Add(&script, Paint("480,240"));
    // Shift held: from (540,360) to (660,400) the stroke stays on the row y = 360.
    Add(&script, {"key-down Left Shift", "wait 2", "press-ground 540,360", "wait 3", "move-ground 660,400", "wait 3",
                  "release", "wait 3", "key-up Left Shift", "wait 3"});
    Add(&script, {"write-stage " + painted});
    Add(&script, Paint("480,240", "right"));
    Add(&script, Select(2));
    Add(&script, {std::string("comps crypt ") + kInfo});
    Add(&script, Paint("720,540"));
    Add(&script, Select(0));
    Add(&script, {std::string("comps eraser ") + kInfo});
    Add(&script, Paint("660,360", "right"));
    // The brush script: a press and a move with the button held, two placements.
    Add(&script, Select(1));
    Add(&script, {std::string("comps brush ") + kInfo});
    Add(&script, {"press-ground 590,590", "wait 3", "move-ground 650,590", "wait 3", "release", "wait 3"});
    // The tilesets read again, and stone still paints.
    Add(&script, {"click-comp ReloadTilesets", "wait 4"});
    Add(&script, Select(4));
    Add(&script, Paint("480,120"));
    // Over a stage without ground the height follows the ground query's default.
    Add(&script, {"click-comp Tileset_brush_snap_z_to_ground", "wait 3", "move-ground 480,480", "wait 3",
                  "comps snapped Tileset_brush_z Tileset_brush_snap_z_to_ground",
                  "click-comp Tileset_brush_snap_z_to_ground", "wait 3"});
    Add(&script, {"key-down Left Ctrl", "wait 2", "press-ground 420,60", "wait 3", "release", "wait 3",
                  "key-up Left Ctrl", "wait 3"});
    Add(&script, {"details done", "write-stage " + finished});
    const ChildRun run = RunScriptIn(directory, script, FullWindowRun());

    struct Info {
        const char* label;
        const char* id;
        const char* category;
        const char* pattern;
    };
    for (const Info& info : {Info{"stone", "Id: stone", "Category: stone", "Tile size: 60x60"},
                             Info{"crypt", "Id: crypt", "Category: crypt", "Tile size: 90x90"},
                             Info{"eraser", "Empty", "Use to erase all tilesets.", ""},
                             Info{"brush", "Empty", "Use to erase all tilesets.", ""}}) {
        SCOPED_TRACE(info.label);
        EXPECT_EQ(Item(run, info.label, "text Tileset_tileset_id"), info.id) << run.log;
        EXPECT_EQ(Item(run, info.label, "text Tileset_category"), info.category);
        EXPECT_EQ(Item(run, info.label, "text Tileset_pattern"), info.pattern);
    }
    EXPECT_EQ(Item(run, "snapped", "text Tileset_brush_z"), "10000");
    EXPECT_EQ(Item(run, "snapped", "check Tileset_brush_snap_z_to_ground"), "1");

    const std::vector<Wall> before = WallsOf(ReadFile(painted));
    EXPECT_TRUE(IsStone(TypeAt(before, 480.0f, 240.0f))) << TypeAt(before, 480.0f, 240.0f);
    EXPECT_TRUE(IsStone(TypeAt(before, 540.0f, 360.0f))) << TypeAt(before, 540.0f, 360.0f);
    EXPECT_TRUE(IsStone(TypeAt(before, 660.0f, 360.0f))) << "the stroke's end kept on its row";
    EXPECT_TRUE(WallsAt(before, 660.0f, 420.0f).empty()) << "no tile where the pointer was";
    EXPECT_EQ(before.size(), 3u);

    const std::string finished_text = ReadFile(finished);
    const std::vector<Wall> after = WallsOf(finished_text);
    EXPECT_TRUE(WallsAt(after, 480.0f, 240.0f).empty()) << "removed with the right button";
    EXPECT_TRUE(WallsAt(after, 660.0f, 360.0f).empty()) << "erased";
    EXPECT_TRUE(IsStone(TypeAt(after, 540.0f, 360.0f)));
    EXPECT_EQ(TypeAt(after, 720.0f, 540.0f), "actors/walls/crypt-wall.xml");
    // The brush script's arch feet: the cells of (620, 620) and (680, 620), each with a tile two
    // cells further along.
    for (const float x : {600.0f, 660.0f, 720.0f, 780.0f}) {
        EXPECT_TRUE(IsStone(TypeAt(after, x, 600.0f))) << x << " " << TypeAt(after, x, 600.0f);
    }
    EXPECT_EQ(1, run.Count("1|Reloaded all tilesets.")) << run.log;
    EXPECT_TRUE(IsStone(TypeAt(after, 480.0f, 120.0f))) << "painted after the reload";
    // CONTROL: the pointer's point on the ground, the wall at the field's height.
    const std::vector<Wall> raised = WallsAt(after, 420.0f, 60.0f);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_FLOAT_EQ(raised[0].z, 10000.0f);
    EXPECT_EQ(after.size(), 8u);
    EXPECT_EQ(0, run.Count("Unknown tileset id")) << run.log;
}

}  // namespace
