// Undo in the real program (a child process on the editor bench, headless, developer mode):
// the UI designer's round trips (the main menu's Play button, placed by a marker, moved with
// the mouse and saved: the file is the same as before but for the button's new position, and
// the program started again draws the button there; on the credits screen a button moved
// twice with the mouse, one undo taking back only the second move with the selection kept, S
// saving, the program started again on the saved file showing the first move), text typed
// into a box its screen focused without a click; and the stage editor's undo of the last of three different actions (a
// placement, a move, a rotation) one at a time, the selection kept, and its changed mark gone
// once undo and redo come back to the saved stage.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

// The mouse on the component, Ctrl held, the left button down, the mouse moved by (dx, dy) in
// two steps and the button and Ctrl let go: the designer's move of the selected component.
std::vector<std::string> CtrlDrag(const std::string& name, int x, int y) {
    return {"click-comp " + name,
            "wait 3",
            "key-down Left Ctrl",
            "wait 2",
            "press-comp " + name,
            "wait 3",
            "move " + std::to_string(x - 20) + "," + std::to_string(y - 20),
            "wait 3",
            "move " + std::to_string(x) + "," + std::to_string(y),
            "wait 3",
            "release",
            "wait 2",
            "key-up Left Ctrl",
            "wait 3"};
}

// The window centre of a component as the "designer" step read it back; false when missing.
bool DesignerCentre(const ChildRun& run, const std::string& label, const std::string& name, int* x, int* y) {
    const std::string item = Item(run, label, "designer comp " + name);
    const size_t at = item.find(" at=");
    return at != std::string::npos && sscanf(item.c_str() + at, " at=%d,%d", x, y) == 2;
}

// The components of a UI file, by name (or place), each with its attributes' texts.
using FileComps = std::map<std::string, std::map<std::string, std::string>>;
FileComps ReadComps(const std::string& text) {
    FileComps comps;
    int place = 0;
    for (size_t at = text.find("<node"); at != std::string::npos; at = text.find("<node", at), place++) {
        const size_t end = text.find("/>", at);
        if (end == std::string::npos) break;
        std::map<std::string, std::string> attributes;
        for (size_t equals = text.find("=\"", at); equals < end; equals = text.find("=\"", equals)) {
            const size_t name = text.find_last_of(" \t\n", equals) + 1;
            const size_t close = text.find('"', equals + 2);
            attributes[text.substr(name, equals - name)] = text.substr(equals + 2, close - equals - 2);
            equals = close;
        }
        comps[attributes.count("name") ? attributes["name"] : "#" + std::to_string(place)] = attributes;
        at = end;
    }
    return comps;
}

TEST(EditorUndoRunTest, TheUIDesignerUndoesOneMoveSavesAndTheSavedMoveIsThereAfterARestart) {
    RunDirectory directory;
    BenchOptions options = FullWindow();
    // The main menu in the designer: the Play button, placed by its marker, moved with the
    // mouse, S, editing left. Then the credits screen, in the designer: its Back button moved
    // twice with the mouse, one undo, S.
    std::vector<std::string> script = MenuUp();
    Add(&script, {"keys Left Ctrl+E", "wait 10", "designer menu play"});
    Add(&script, CtrlDrag("play", 320, 330));
    Add(&script, {"designer played play", "keys S", "wait 4", "keys Left Ctrl+E", "wait 10"});
    Add(&script, {"click-comp credits", "wait-top Credits", "wait 4", "keys Left Ctrl+E", "wait 10",
                  "designer start Back"});
    Add(&script, CtrlDrag("Back", 520, 320));
    Add(&script, {"designer first Back"});
    Add(&script, CtrlDrag("Back", 820, 320));
    Add(&script, {"designer second Back", "keys Left Ctrl+Z", "wait 4", "designer undone Back", "keys S", "wait 4"});
    std::string saved, menu_saved;
    int first_x = 0, first_y = 0, play_x = 0, play_y = 0;
    {
        LogOnFailure show_log;
        const ChildRun run = RunBenchIn(directory, script, options);
        show_log.log = run.log;
        int start_x = 0, start_y = 0, second_x = 0, second_y = 0, undone_x = 0, undone_y = 0;
        ASSERT_TRUE(DesignerCentre(run, "start", "Back", &start_x, &start_y));
        ASSERT_TRUE(DesignerCentre(run, "first", "Back", &first_x, &first_y));
        ASSERT_TRUE(DesignerCentre(run, "second", "Back", &second_x, &second_y));
        ASSERT_TRUE(DesignerCentre(run, "undone", "Back", &undone_x, &undone_y));
        EXPECT_GT(std::abs(first_x - start_x) + std::abs(first_y - start_y), 200) << "the mouse moved the button";
        EXPECT_GT(std::abs(second_x - first_x), 200) << "and moved it again";
        // One undo: the button where the first move left it, still selected.
        EXPECT_LE(std::abs(undone_x - first_x), 1);
        EXPECT_LE(std::abs(undone_y - first_y), 1);
        EXPECT_NE(Item(run, "undone", "designer").find("selected=Back "), std::string::npos)
            << Item(run, "undone", "designer");
        EXPECT_EQ(0, run.Count("Failed saving UI"));
        saved = ReadFile(directory.Res() / "ui" / "Credits.xml");
        menu_saved = ReadFile(directory.Res() / "ui" / "MainMenu.xml");
        int menu_x = 0, menu_y = 0;
        ASSERT_TRUE(DesignerCentre(run, "menu", "play", &menu_x, &menu_y));
        ASSERT_TRUE(DesignerCentre(run, "played", "play", &play_x, &play_y));
        EXPECT_GT(std::abs(play_x - menu_x) + std::abs(play_y - menu_y), 200) << "the mouse moved Play";
    }
    ASSERT_NE(saved.find("name=\"Back\""), std::string::npos) << saved;

    // The saved files hold what they held, component by component and attribute by attribute,
    // but for the moved button's position: nothing the screens computed while they ran.
    const std::vector<std::pair<std::string, std::string>> round_trips = {{"MainMenu.xml", "play"},
                                                                          {"Credits.xml", "Back"}};
    for (const auto& round_trip : round_trips) {
        FileComps before = ReadComps(ReadFile(BuildDirectory() / "res" / "ui" / round_trip.first));
        FileComps after = ReadComps(ReadFile(directory.Res() / "ui" / round_trip.first));
        ASSERT_EQ(1u, after.count(round_trip.second)) << round_trip.first;
        EXPECT_NE(before[round_trip.second]["position.x"], after[round_trip.second]["position.x"]) << round_trip.first;
        for (FileComps* comps : {&before, &after}) {
            (*comps)[round_trip.second].erase("position.x");
            (*comps)[round_trip.second].erase("position.y");
        }
        EXPECT_EQ(before, after) << round_trip.first;
    }

    // The program again on the saved file (the copy of the content is made afresh, so the
    // saved file goes in with it): the credits show the button where the undo left it, drawn
    // there; and a box that its screen focused takes the text typed into it without a click,
    // from the first letter on.
    RunDirectory again;
    BenchOptions restart = FullWindow();
    restart.files = {{"ui/Credits.xml", saved}, {"ui/MainMenu.xml", menu_saved}};
    std::vector<std::string> reopen = MenuUp();
    Add(&reopen, {"wait 4", "designer restarted play", "pixels restarted play"});
    Add(&reopen, {"click-comp credits", "wait-top Credits", "wait 8", "designer reopened Back", "pixels reopened Back",
                  "wait 3", "keys Escape", "wait-top MainMenu", "wait 4", "push CodeHelp", "type abc",
                  "wait-top CodeHelp", "wait 4", "comps typed Filter", "type de", "wait 4", "comps more Filter"});
    LogOnFailure show_log;
    const ChildRun run = RunBenchIn(again, reopen, restart);
    show_log.log = run.log;
    // Play where the move left it, its face drawn there.
    int x = 0, y = 0;
    ASSERT_TRUE(DesignerCentre(run, "restarted", "play", &x, &y));
    EXPECT_LE(std::abs(x - play_x), 1);
    EXPECT_LE(std::abs(y - play_y), 1);
    float r = 0.0f, g = 0.0f, b = 0.0f;
    ASSERT_EQ(sscanf(Item(run, "restarted", "pixels play").c_str(), "%*d mean %f,%f,%f", &r, &g, &b), 3);
    EXPECT_GT(r + g + b, 120.0f) << Item(run, "restarted", "pixels play");
    ASSERT_TRUE(DesignerCentre(run, "reopened", "Back", &x, &y));
    EXPECT_LE(std::abs(x - first_x), 1);
    EXPECT_LE(std::abs(y - first_y), 1);
    // The button's face, not the dark screen behind it.
    ASSERT_EQ(sscanf(Item(run, "reopened", "pixels Back").c_str(), "%*d mean %f,%f,%f", &r, &g, &b), 3);
    EXPECT_GT(r + g + b, 120.0f) << Item(run, "reopened", "pixels Back");
    // Typed while the screen was still coming in, and once it was in.
    EXPECT_EQ(ReadComp(run, "typed", "Filter").text, "abc");
    EXPECT_EQ(ReadComp(run, "more", "Filter").text, "abcde");
}

// The ground point of a transform read-back ("PUID X,Y,Z angles A,B,C ...") and its turn.
struct Placed {
    unsigned puid = 0;
    float x = 0.0f, y = 0.0f, turn = 0.0f;
};

// The one actor the run placed: the read-back of the object that is not in the stage file.
bool FindPlaced(const ChildRun& run, const std::string& label, unsigned puid, Placed* placed) {
    for (const std::string& transform : Items(run, label, "transform")) {
        Placed p;
        float z = 0.0f, a = 0.0f, b = 0.0f;
        if (sscanf(transform.c_str(), "%u %f,%f,%f angles %f,%f,%f", &p.puid, &p.x, &p.y, &z, &a, &b, &p.turn) != 7) {
            continue;
        }
        if (p.puid == puid) {
            *placed = p;
            return true;
        }
    }
    return false;
}

bool Selected(const ChildRun& run, const std::string& label, unsigned puid) {
    const std::string key = " " + std::to_string(puid) + " '";
    for (const std::string& object : Items(run, label, "object")) {
        if (object.find(key) != std::string::npos) return object.find(" selected") != std::string::npos;
    }
    return false;
}

TEST(EditorUndoRunTest, TheStageEditorUndoesTheLastOfThreeActionsOneAtATimeKeepingTheSelection) {
    BenchOptions options = FullWindow();
    options.stage = "stages/test-arena.xml";
    options.play_fade_seconds = kQuickFade;
    std::vector<std::string> script = {"wait-top Stage", "wait 10", "keys Left Alt+E", "wait-top StageEditor",
                                       "wait 4", "move 640,360", "wait 2", "wheel -8", "wait 26",
                                       "click-comp Tab_AddStageObjects", "wait-until settled 14",
                                       "click-comp ObjectPaletteFilter", "wait 2", "type crate-small", "wait 10",
                                       "log start", "details start"};
    // 1. A crate dragged in from the palette; 2. the crate dragged elsewhere; 3. the crate
    // turned with R and the mouse, the turn ended by a click.
    Add(&script, {"press-comp ObjectPalette_0", "wait 3", "move-ground 240,300", "wait 4", "release", "wait 4",
                  "log placed"});
    Add(&script, {"press-ground 240,300", "wait 3", "move-ground 300,320", "wait 3", "move-ground 360,300", "wait 4",
                  "release", "wait 4", "log moved"});
    Add(&script, {"keys R", "wait 2", "move-ground 400,200", "wait 4", "click 100,100", "wait 4", "log turned"});
    Add(&script, {"keys Left Ctrl+Z", "wait 4", "log undo1", "pixels-at undo1 360,300,-14 4", "wait 3"});
    Add(&script, {"keys Left Ctrl+Z", "wait 4", "log undo2", "keys Left Ctrl+Left Shift+Z", "wait 4", "log redo",
                  "details redo", "keys Left Ctrl+S", "wait 6", "details saved"});
    // Undone from the saved state and redone back to it.
    Add(&script, {"keys Left Ctrl+Z", "wait 4", "details unsaved", "keys Left Ctrl+Left Shift+Z", "wait 4",
                  "details resaved"});
    LogOnFailure show_log;
    const ChildRun run = RunBench(script, options);
    show_log.log = run.log;

    // The crate is the one object the start did not have.
    const std::vector<std::string> before = Items(run, "start", "transform");
    Placed crate;
    for (const std::string& transform : Items(run, "placed", "transform")) {
        unsigned puid = 0;
        if (sscanf(transform.c_str(), "%u", &puid) != 1) continue;
        bool known = false;
        for (const std::string& old : before) known = known || old.rfind(std::to_string(puid) + " ", 0) == 0;
        if (!known) crate.puid = puid;
    }
    ASSERT_NE(crate.puid, 0u) << "a crate was placed";
    Placed placed, moved, turned, undo1, undo2, redo;
    ASSERT_TRUE(FindPlaced(run, "placed", crate.puid, &placed));
    ASSERT_TRUE(FindPlaced(run, "moved", crate.puid, &moved));
    ASSERT_TRUE(FindPlaced(run, "turned", crate.puid, &turned));
    EXPECT_NEAR(placed.x, 240.0f, 2.0f);
    EXPECT_NEAR(moved.x, 360.0f, 2.0f);
    EXPECT_GT(std::fabs(turned.turn), 0.1f) << "the crate was turned";

    // The first undo takes back the turn only; the crate stays where it was moved, selected.
    ASSERT_TRUE(FindPlaced(run, "undo1", crate.puid, &undo1));
    EXPECT_NEAR(undo1.turn, moved.turn, 1e-3f);
    EXPECT_NEAR(undo1.x, moved.x, 0.5f);
    EXPECT_NEAR(undo1.y, moved.y, 0.5f);
    EXPECT_TRUE(Selected(run, "undo1", crate.puid)) << "the selection survives the undo";
    // The crate is drawn there: its brown, not the green ground.
    float r = 0.0f, g = 0.0f, b = 0.0f;
    ASSERT_EQ(sscanf(Item(run, "undo1", "pixels 360,300,-14").c_str(), "%*d mean %f,%f,%f", &r, &g, &b), 3);
    EXPECT_GT(r, g) << Item(run, "undo1", "pixels 360,300,-14");

    // The second takes back the move; the redo brings the move back; the crate stays selected.
    ASSERT_TRUE(FindPlaced(run, "undo2", crate.puid, &undo2));
    EXPECT_NEAR(undo2.x, placed.x, 0.5f);
    EXPECT_NEAR(undo2.y, placed.y, 0.5f);
    EXPECT_TRUE(Selected(run, "undo2", crate.puid));
    ASSERT_TRUE(FindPlaced(run, "redo", crate.puid, &redo));
    EXPECT_NEAR(redo.x, moved.x, 0.5f);
    EXPECT_TRUE(Selected(run, "redo", crate.puid));

    // The stage's chunk is marked changed only once something changed, and no more once saved,
    // nor once an undo and a redo come back to the saved state.
    EXPECT_EQ(Item(run, "start", "chunk 0"), "state=8 loaded=1 dirty=0");
    EXPECT_EQ(Item(run, "redo", "chunk 0"), "state=8 loaded=1 dirty=2");
    EXPECT_EQ(Item(run, "saved", "chunk 0"), "state=8 loaded=1 dirty=0");
    EXPECT_EQ(Item(run, "unsaved", "chunk 0"), "state=8 loaded=1 dirty=2");
    EXPECT_EQ(Item(run, "resaved", "chunk 0"), "state=8 loaded=1 dirty=0");
}

}  // namespace
