// A level designer's round trip through the stage editor in the real program (a child process,
// headless, developer mode with the development environment, on a copy of the project's
// content): a generated level opened with ALT+E, a crate dragged in from the palette and then
// moved by dragging it over the ground, Ctrl+S asking for a name in the file chooser's save
// form, the name typed, the stage written as a new hand-made stage under the copy's stages and
// Ctrl+S writing back to it after one more crate; then the program started again on the same
// content, the stage opened through the editor's Load picker with a double-click, and both
// crates where they were left (the moved one where the move left it). And a palette
// tile placing its object by a click on it and a click on the ground.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

// The level the main menu plays: the level generator's script, as a generated level names it.
constexpr char kGeneratedLevel[] = "scripts/level-generation/gloomkin-stub.nut";
constexpr char kSavedName[] = "designer-room";
constexpr char kSavedFile[] = "stages/designer-room.xml";

class StageSaveAsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// The game up and the editor opened on it, zoomed out over the whole level.
std::vector<std::string> EditorOnLevel() {
    return {"wait-top Stage", "wait 10", "keys Left Alt+E", "wait-top StageEditor", "wait 4",
            "move 640,360",   "wait 2",  "wheel -8",        "wait 12",               "wait 14"};
}

// The palette's first crate pressed and dragged to the ground point, let go there.
std::vector<std::string> DragCrateTo(const std::string& point) {
    return {"press-comp ObjectPalette_0", "wait 3", "move-ground " + point, "wait 4", "release", "wait 4"};
}

// The ACTOR nodes of a stage file's text.
std::vector<std::string> ActorNodes(const std::string& xml) {
    std::vector<std::string> nodes;
    const size_t start = xml.find("<array id=\"ACTOR\">");
    const size_t end = xml.find("</array>", start);
    if (start == std::string::npos || end == std::string::npos) return nodes;
    for (size_t at = xml.find("<node ", start); at != std::string::npos && at < end; at = xml.find("<node ", at + 1)) {
        nodes.push_back(xml.substr(at, xml.find('>', at) - at));
    }
    return nodes;
}

// Whether a stage object's read-back ("PUID X,Y,Z angles ...") stands at the ground point.
bool StandsAt(const std::string& transform, float x, float y) {
    unsigned puid = 0;
    float px = 0.0f, py = 0.0f, pz = 0.0f;
    if (sscanf(transform.c_str(), "%u %f,%f,%f", &puid, &px, &py, &pz) != 4) return false;
    return puid < 536870912u && std::abs(px - x) < 2.0f && std::abs(py - y) < 2.0f && std::abs(pz) < 1.0f;
}

int CountStandingAt(const ChildRun& run, const std::string& label, float x, float y) {
    int count = 0;
    for (const std::string& transform : Items(run, label, "transform")) count += StandsAt(transform, x, y) ? 1 : 0;
    return count;
}

TEST_F(StageSaveAsRunTest, AGeneratedLevelIsSavedUnderANewNameAndOpensAgainAfterARestart) {
    RunDirectory directory;
    BenchOptions options = FullWindow();
    options.stage = kGeneratedLevel;
    options.play_fade_seconds = kQuickFade;

    // The first run: a crate in and moved on by a drag from where it stands, Ctrl+S, the
    // chooser's save form, the typed name, "Save".
    std::vector<std::string> script = EditorOnLevel();
    Add(&script, {"click-comp Tab_AddStageObjects", "wait-until settled 14", "click-comp ObjectPaletteFilter",
                  "wait 2", "type crate-small", "wait 10"});
    Add(&script, DragCrateTo("240,300"));
    Add(&script, {"log placed", "press-ground 240,300", "wait 3", "move-ground 300,360", "wait 3",
                  "move-ground 360,420", "wait 4", "release", "wait 4", "log moved"});
    Add(&script, {"keys Left Ctrl+S", "wait-top FilePicker", "wait 4", "log chooser",
                  "comps chooser Name NameLabel Select", "click-comp Name", "wait 2", "type " + std::string(kSavedName),
                  "wait 4", "comps typed Select", "click-comp Select", "wait-top StageEditor", "wait 6",
                  "log saved"});
    // A second crate from the palette's tab (the press on the crate brought the inspector
    // forward) once the side panel is back in place, and Ctrl+S writes the same file again
    // without asking.
    Add(&script, {"wait-until settled 14", "click-comp Tab_AddStageObjects", "wait-until settled 14"});
    Add(&script, DragCrateTo("120,120"));
    Add(&script, {"keys Left Ctrl+S", "wait 6", "log resaved"});
    {
        LogOnFailure show_log;
        const ChildRun run = RunBenchIn(directory, script, options);
        show_log.log = run.log;

        EXPECT_EQ(Item(run, "placed", "stage file"), kGeneratedLevel);
        EXPECT_EQ(CountStandingAt(run, "placed", 240.0f, 300.0f), 1);
        EXPECT_EQ(CountStandingAt(run, "moved", 240.0f, 300.0f), 0);
        EXPECT_EQ(CountStandingAt(run, "moved", 360.0f, 420.0f), 1);
        // The save form under the content's stages, with its name box, and "Save" once a name
        // is typed.
        EXPECT_EQ(Item(run, "chooser", "top"), "FilePicker");
        EXPECT_EQ(Item(run, "chooser", "picker").rfind("shown|res://stages/|*.xml;*.stage|", 0), 0u)
            << Item(run, "chooser", "picker");
        EXPECT_TRUE(ReadComp(run, "chooser", "Name").shown);
        EXPECT_TRUE(ReadComp(run, "chooser", "NameLabel").shown);
        EXPECT_EQ(ReadComp(run, "chooser", "Select").text, "Save");
        EXPECT_FALSE(ReadComp(run, "chooser", "Select").active);
        EXPECT_TRUE(ReadComp(run, "typed", "Select").active);
        // The stage goes on under its new file, which Ctrl+S then writes without asking.
        EXPECT_EQ(Item(run, "saved", "top"), "StageEditor");
        EXPECT_EQ(Item(run, "saved", "stage file"), "res://" + std::string(kSavedFile));
        EXPECT_EQ(Item(run, "resaved", "top"), "StageEditor");
        EXPECT_EQ(0, run.Count("Unknown save format"));
        EXPECT_EQ(0, run.Count("is not implemented"));
        EXPECT_EQ(0, run.Count("Not Saved"));
        // Opening the editor on the generated level raises no error (its script is no map image).
        EXPECT_EQ(0, run.Count("[ERROR]")) << run.log;
    }

    // What was written: both crates, at the points they were left at, in the copy's stages
    // and nowhere in the project's own content.
    const std::string written = ReadFile(directory.Res() / kSavedFile);
    const std::vector<std::string> actors = ActorNodes(written);
    ASSERT_EQ(actors.size(), 2u) << written;
    for (const std::string& actor : actors) {
        EXPECT_NE(actor.find("type=\"actors/props/crate-small.xml\""), std::string::npos) << actor;
    }
    EXPECT_FALSE(fs::exists(fs::canonical(BuildDirectory() / "res") / kSavedFile));

    // The second run on the same content: the editor's Load picker, the name typed into its
    // filter, a double-click on the one file listed.
    fs::remove(directory.Res() / "ui" / "MainMenu.nut");
    std::vector<std::string> reopen = EditorOnLevel();
    Add(&reopen, {"unless-tab ObjectList", "click-comp Tab_ObjectList", "wait-until settled 14", "click-comp Tab_Exit",
                  "wait-until settled 14", "click-comp Load", "wait-top FilePicker", "wait 4", "click-comp Filter",
                  "wait 2", "type " + std::string(kSavedName), "wait 6", "comps listed FileList",
                  "double-click-comp FileList 0", "wait-top StageEditor", "wait 10", "log reopened"});
    LogOnFailure show_log;
    const ChildRun run = RunBenchIn(directory, reopen, options);
    show_log.log = run.log;
    EXPECT_EQ(Item(run, "listed", "lines FileList"), "0|1");
    EXPECT_EQ(Item(run, "listed", "line FileList"), kSavedFile);
    EXPECT_EQ(Item(run, "reopened", "stage file"), kSavedFile);
    EXPECT_EQ(CountStandingAt(run, "reopened", 360.0f, 420.0f), 1) << run.log;
    EXPECT_EQ(CountStandingAt(run, "reopened", 240.0f, 300.0f), 0);
    EXPECT_EQ(CountStandingAt(run, "reopened", 120.0f, 120.0f), 1);
}

// A palette tile clicked and then the ground clicked places the tile's object there, as dragging
// does, in one undo step that takes it away again; a tile clicked and then the panel clicked
// places nothing.
TEST_F(StageSaveAsRunTest, APaletteTileClickedAndThenTheGroundClickedPlacesItsObject) {
    BenchOptions options = FullWindow();
    options.stage = kGeneratedLevel;
    options.play_fade_seconds = kQuickFade;
    std::vector<std::string> script = EditorOnLevel();
    Add(&script, {"click-comp Tab_AddStageObjects", "wait-until settled 14", "click-comp ObjectPaletteFilter",
                  "wait 2", "type crate-small", "wait 10", "log before"});
    Add(&script, {"click-comp ObjectPalette_0", "wait 4", "move-ground 300,200", "wait 4", "log following",
                  "press-ground 300,200", "wait 2", "release", "wait 4", "move-ground 100,100", "wait 4", "log placed"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"wait 4", "log undone"});
    Add(&script, {"click-comp ObjectPalette_0", "wait 4", "move-ground 200,300", "wait 4", "click-comp Tab_Inspect",
                  "wait 14", "log cancelled"});
    LogOnFailure show_log;
    const ChildRun run = RunBench(script, options);
    show_log.log = run.log;

    EXPECT_EQ(CountStandingAt(run, "following", 300.0f, 200.0f), 1) << "the clicked tile's crate follows the pointer";
    EXPECT_EQ(CountStandingAt(run, "placed", 300.0f, 200.0f), 1) << "and stays where the ground was clicked";
    EXPECT_NE(Item(run, "placed", "palette").find("placed=no"), std::string::npos) << Item(run, "placed", "palette");
    int index = -1, count = -1, before_index = -1, before_count = -1;
    ASSERT_EQ(sscanf(Item(run, "before", "editor").c_str(), "mode=%*u undo=%d/%d", &before_index, &before_count), 2);
    ASSERT_EQ(sscanf(Item(run, "placed", "editor").c_str(), "mode=%*u undo=%d/%d", &index, &count), 2);
    EXPECT_EQ(count, before_count + 1);
    EXPECT_EQ(Items(run, "undone", "transform").size(), 1u) << "only the stage camera is left";
    EXPECT_EQ(Items(run, "cancelled", "transform").size(), 1u);
}

}  // namespace
