// The stage editor as a user drives it: the real program, started headless in a child process
// on a copy of the project's content, plays a small hand-made stage; a script of keys, clicks
// and typing (through SDL's own event queue) opens the editor over it, edits, undoes, copies
// and pastes, filters the object list, leaves to test the stage and comes back. At the script's
// "log" steps the host writes what the editor shows (mode, undo position, selection, side
// panel, lists, clipboard, objects, status line), and the runs compare those read-backs.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/game/flow/stage_editor_run_support.h"

namespace {

using namespace stage_editor_run;

class StageEditorRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// ---- The runs. ----

// The gloomkin executable itself takes the features that turn the editor on from its command
// line (the runs below use the host, which hands every feature on unchecked).
TEST_F(StageEditorRunTest, TheProgramTakesTheDevelopmentFeatures) {
    RunDirectory directory(true);
    ASSERT_TRUE(directory.Valid());
    const ChildRun run = RunGloomkin(directory, {"--frames", "1", "--features", kDevelopmentFeatures},
                                     kChildEnvironment, nullptr, 60);
    EXPECT_EQ(std::string::npos, run.output.find("unknown feature")) << run.output;
    EXPECT_NE(2, run.exit_code) << run.output;
}

// Without the development environment the editor screen is refused: neither ALT+E nor ALT+Y
// brings it up, and the stage screen stays.
TEST_F(StageEditorRunTest, WithoutTheDevelopmentEnvironmentTheEditorNeverComesUp) {
    for (const char* features : {"", "STAGE_EDITOR"}) {
        SCOPED_TRACE(std::string("features '") + features + "'");
        std::vector<std::string> script = GameUp();
        Add(&script, {"keys Left Alt+E", "wait 30", "keys Left Alt+Y", "wait 20", "log off"});
        RunOptions options;
        options.features = features;
        LogOnFailure show_log;
        const ChildRun run = RunScript(script, options);
        show_log.log = run.log;
        EXPECT_EQ("Stage", Item(run, "off", "top"));
        EXPECT_EQ(0, run.Count("PushScreen: 'StageEditor'"));
        const EditorState editor = ReadEditor(run, "off");
        EXPECT_EQ(0u, editor.mode);
        EXPECT_EQ(0, editor.in_stack);
        EXPECT_EQ(0, editor.undo_count);
        // The stage's start does not tell a disabled editor anything.
        EXPECT_EQ(0, run.Count("Trying to send message to screen 'StageEditor'"));
    }
}

// Entering, leaving to test and entering again; the paused-stage mode; an unknown mode.
TEST_F(StageEditorRunTest, EnteringLeavingAndTheModesKeepTheEditorsStage) {
    std::vector<std::string> script = GameUp();
    Add(&script, {"log game"});
    // ALT+Y: the game's own stage, paused; undo and redo are refused and the panel is tinted.
    Add(&script, {"keys Left Alt+Y", "wait-top StageEditor", "wait 4", "log paused"});
    Add(&script, {"keys Left Ctrl+Z", "wait-top EditorPopup", "log refused_undo", "click-comp Button_0",
                  "wait-top StageEditor", "wait 2"});
    Add(&script, {"keys Left Ctrl+Y", "wait-top EditorPopup", "log refused_redo", "click-comp Button_0",
                  "wait-top StageEditor", "wait 2", "log paused_after"});
    Add(&script, LeaveEditor());
    Add(&script, {"log game_again"});
    // ALT+E: the stage as its file has it (the state its game's start recorded), one undo state.
    Add(&script, EnterEditor());
    Add(&script, {"log entered"});
    // An edit: the red lamp found through the object list and deleted.
    Add(&script, {"click-comp Tab_ObjectList", "wait-until settled 12"});
    Add(&script, SetFilter("lamp_red", 0));
    // A click on the list takes the keyboard focus from the filter box, and the pointer stays.
    Add(&script, {"click-comp StageObjectsList", "wait 2"});
    Add(&script, Keys("Left Ctrl+A"));
    Add(&script, {"log picked"});
    Add(&script, Keys("Delete"));
    Add(&script, {"log edited"});
    // Leaving tests the last undo state; the test run changes the stage (its players come).
    Add(&script, LeaveEditor());
    Add(&script, {"wait 20", "log testing"});
    // Entering again restores the editor's state: the test run's changes are gone.
    Add(&script, EnterEditor());
    Add(&script, {"log reentered"});
    // An unknown mode: reported, and the editor then runs in mode 0: leaving only pops it.
    Add(&script, {"message StageEditor EnterMode NO_SUCH_MODE", "wait 2", "log unknown_mode"});
    Add(&script, {"keys Left Alt+E", "wait-top Stage", "log left_in_mode_0"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script);
    show_log.log = run.log;

    // The game runs the stage as its file has it (and its players).
    const StageState game = ReadStage(run, "game");
    EXPECT_EQ(1, game.game_started);
    EXPECT_EQ(kStageIds, StageIds(ReadObjects(run, "game")));

    // The paused stage: mode 2, nothing recorded, the panel tinted; undo and redo refused.
    // (The stack holds the state the stage recorded as its game started.)
    const int game_undo_count = ReadEditor(run, "game").undo_count;
    const EditorState paused = ReadEditor(run, "paused");
    EXPECT_EQ(2u, paused.mode);
    EXPECT_EQ(game_undo_count, paused.undo_count);
    EXPECT_EQ("1.00,0.30,0.50,1.00", Item(run, "paused", "panel colour"));
    EXPECT_EQ("Undo|This feature is disabled because you're editing a paused stage.",
              Item(run, "refused_undo", "popup"));
    EXPECT_EQ("Redo|This feature is disabled because you're editing a paused stage.",
              Item(run, "refused_redo", "popup"));
    EXPECT_EQ(game_undo_count, ReadEditor(run, "paused_after").undo_count);
    EXPECT_EQ(game.objects, ReadStage(run, "paused_after").objects);
    // Leaving the paused stage only pops the editor: the game goes on.
    EXPECT_EQ("Stage", Item(run, "game_again", "top"));
    EXPECT_EQ(1, ReadStage(run, "game_again").game_started);

    // RESTART_STAGE: the file's stage (the players gone), one undo state.
    const EditorState entered = ReadEditor(run, "entered");
    EXPECT_EQ(1u, entered.mode);
    EXPECT_EQ(1, entered.undo_index);
    EXPECT_EQ(1, entered.undo_count);
    EXPECT_EQ("1.00,1.00,1.00,1.00", Item(run, "entered", "panel colour"));
    const StageState entered_stage = ReadStage(run, "entered");
    EXPECT_EQ(0, entered_stage.game_started);
    EXPECT_EQ(kStageIds, StageIds(ReadObjects(run, "entered")));

    // SELECT_ALL over the object list takes its lines; the delete records one state.
    EXPECT_EQ(std::vector<std::string>{"lamp_red"}, SelectedIds(ReadObjects(run, "picked")));
    const EditorState edited = ReadEditor(run, "edited");
    EXPECT_EQ(2, edited.undo_index);
    EXPECT_EQ(2, edited.undo_count);
    EXPECT_EQ(0, edited.selected);
    const std::vector<std::string> without_red = {"lamp_a", "lamp_b", "player_marker_0", "door", "crate"};
    EXPECT_EQ(without_red, StageIds(ReadObjects(run, "edited")));
    const int edited_objects = ReadStage(run, "edited").objects;

    // The test run plays the last undo state, and its game changes it: the players come.
    EXPECT_EQ("Stage", Item(run, "testing", "top"));
    EXPECT_EQ(1, ReadStage(run, "testing").game_started);
    EXPECT_GT(ReadStage(run, "testing").objects, edited_objects);
    EXPECT_EQ(without_red, StageIds(ReadObjects(run, "testing")));

    // Back in the editor: restored from the undo stack, which is unchanged.
    const EditorState reentered = ReadEditor(run, "reentered");
    EXPECT_EQ(1u, reentered.mode);
    EXPECT_EQ(2, reentered.undo_index);
    EXPECT_EQ(2, reentered.undo_count);
    EXPECT_EQ(edited_objects, ReadStage(run, "reentered").objects);
    EXPECT_EQ(0, ReadStage(run, "reentered").game_started);
    EXPECT_EQ(without_red, StageIds(ReadObjects(run, "reentered")));

    // The unknown mode.
    EXPECT_EQ(1, run.Count("[POPUP] Unknown enter mode 'NO_SUCH_MODE'"));
    EXPECT_EQ(0u, ReadEditor(run, "unknown_mode").mode);
    EXPECT_EQ("Stage", Item(run, "left_in_mode_0", "top"));
    const EditorState left = ReadEditor(run, "left_in_mode_0");
    EXPECT_EQ(2, left.undo_count);
    EXPECT_EQ(0, ReadStage(run, "left_in_mode_0").game_started);
    EXPECT_EQ(edited_objects, ReadStage(run, "left_in_mode_0").objects);
}

// The commands from the keyboard, the side panel and the object list.
TEST_F(StageEditorRunTest, CommandsPanelAndObjectListFollowTheKeysAndThePointer) {
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"log entered"});
    // Nothing copied yet.
    Add(&script, {"move 500,300", "wait 2"});
    Add(&script, Keys("Left Ctrl+V"));
    Add(&script, {"log empty_paste"});
    // Escape (nothing focused) is swallowed: the editor stays.
    Add(&script, Keys("Escape"));
    Add(&script, {"wait 10", "log escaped"});
    // The wheel over the stage view moves the camera in: the ground under the resting pointer
    // changes.
    Add(&script, {"wheel 3", "wait 20", "log zoomed"});
    // N shows the panel, N hides it again; the slide moves between.
    Add(&script, {"keys N", "wait 1", "log opening", "wait 12", "log open", "keys N", "wait 1", "log closing",
                  "wait 12", "log closed"});
    // The object list's tab: every object with its line, the amounts by type.
    Add(&script, {"click-comp Tab_ObjectList", "wait-until settled 12", "log list"});
    // Everything selected; typed into the filter box, the letters run no command (the C of
    // "crate" would clone the selection).
    Add(&script, {"move 500,300", "wait 2"});
    Add(&script, Keys("Left Ctrl+A"));
    Add(&script, {"log all"});
    Add(&script, SetFilter("lamp", 0));
    Add(&script, {"log typed_lamp"});
    Add(&script, {"type ,crate", "wait 4", "log typed_or"});
    Add(&script, SetFilter("lamp,", 10));
    Add(&script, {"log typed_trailing_comma"});
    Add(&script, SetFilter("lamp", 5));
    // A long press on the first lamp's line selects the lamps of its colour.
    Add(&script, {"hold-comp StageObjectsList 1.2 0", "wait 3", "log similar"});
    // Copied, then pasted at two pointer places: each copy centred there.
    Add(&script, Keys("Left Ctrl+C"));
    Add(&script, {"log copied"});
    Add(&script, {"move 420,260", "wait 2"});
    Add(&script, Keys("Left Ctrl+V"));
    Add(&script, {"log pasted_1"});
    Add(&script, {"move 560,420", "wait 2"});
    Add(&script, Keys("Left Ctrl+V"));
    Add(&script, {"log pasted_2"});
    // C clones the selection (the second copy) at the pointer.
    Add(&script, {"move 480,330", "wait 2"});
    Add(&script, Keys("C"));
    Add(&script, {"log cloned"});
    // With the pointer over the stage view SELECT_ALL takes every object; all deleted, undone,
    // redone both ways; CONTROL+SHIFT+Z is not UNDO.
    Add(&script, Keys("Left Ctrl+A"));
    Add(&script, Keys("Delete"));
    Add(&script, {"log deleted"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"log undone"});
    Add(&script, Keys("Left Ctrl+Left Shift+Z"));
    Add(&script, {"log redone"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, Keys("Left Ctrl+Y"));
    Add(&script, {"log redone_y"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"log undone_again"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script);
    show_log.log = run.log;

    const EditorState entered = ReadEditor(run, "entered");
    ASSERT_TRUE(entered.read);
    const int base_objects = ReadStage(run, "entered").objects;
    EXPECT_EQ(1, entered.undo_count);
    EXPECT_EQ(0, entered.panel);
    EXPECT_FLOAT_EQ(1.0f, entered.slide);

    // Paste with nothing copied warns and changes nothing.
    EXPECT_EQ(1, run.Count("Nothing on clipboard."));
    EXPECT_EQ(base_objects, ReadStage(run, "empty_paste").objects);
    EXPECT_EQ(1, ReadEditor(run, "empty_paste").undo_count);

    // Escape is swallowed.
    EXPECT_EQ("StageEditor", Item(run, "escaped", "top"));
    EXPECT_EQ(1u, ReadEditor(run, "escaped").mode);

    // The wheel.
    const auto camera_of = [&run](const char* label) {
        for (const ObjectLine& object : ReadObjects(run, label)) {
            if (object.id == kCameraId) return std::vector<float>{object.x, object.y};
        }
        return std::vector<float>{};
    };
    EXPECT_FALSE(camera_of("zoomed").empty());
    EXPECT_NE(camera_of("escaped"), camera_of("zoomed"));
    float ground_before_x = 0.0f, ground_before_y = 0.0f, ground_after_x = 0.0f, ground_after_y = 0.0f;
    EXPECT_TRUE(ReadPointerGround(run, "escaped", &ground_before_x, &ground_before_y));
    EXPECT_TRUE(ReadPointerGround(run, "zoomed", &ground_after_x, &ground_after_y));
    EXPECT_FALSE(ground_before_x == ground_after_x && ground_before_y == ground_after_y);

    // The side panel: open, sliding in (slide 1 closed .. 0 open), and back.
    EXPECT_EQ(1, ReadEditor(run, "opening").panel);
    EXPECT_GT(ReadEditor(run, "opening").slide, 0.0f);
    EXPECT_LT(ReadEditor(run, "opening").slide, 1.0f);
    EXPECT_FLOAT_EQ(0.0f, ReadEditor(run, "open").slide);
    EXPECT_EQ(0, ReadEditor(run, "closing").panel);
    EXPECT_GT(ReadEditor(run, "closing").slide, 0.0f);
    EXPECT_LT(ReadEditor(run, "closing").slide, 1.0f);
    EXPECT_FLOAT_EQ(1.0f, ReadEditor(run, "closed").slide);
    EXPECT_NE(Item(run, "open", "panel offset"), Item(run, "closed", "panel offset"));

    // The object list's tab shows the panel, a line per object and the amounts by type.
    const EditorState list = ReadEditor(run, "list");
    EXPECT_EQ("ObjectList", list.tab);
    EXPECT_EQ(1, list.panel);
    EXPECT_TRUE(ListShows(run, "list", AllListed()));
    const std::map<std::string, int> amounts = Amounts(run, "list");
    EXPECT_EQ(3, amounts.count("LIGHT") ? amounts.at("LIGHT") : -1);
    EXPECT_EQ(2, amounts.count("MARKER") ? amounts.at("MARKER") : -1);
    EXPECT_EQ(1, amounts.count("ACTOR") ? amounts.at("ACTOR") : -1);
    EXPECT_EQ(1, amounts.count("CAMERA") ? amounts.at("CAMERA") : -1);
    int sum = 0;
    for (const auto& entry : amounts) sum += entry.first == "TOTAL" ? 0 : entry.second;
    EXPECT_EQ(sum, amounts.count("TOTAL") ? amounts.at("TOTAL") : -1);
    EXPECT_EQ("TOTAL", Items(run, "list", "amounts").empty() ? "" : Items(run, "list", "amounts").back().substr(0, 5));

    // Typing into the filter box: the list filters, and no letter ran its command.
    const int all_selected = ReadEditor(run, "all").selected;
    EXPECT_GE(all_selected, static_cast<int>(kStageIds.size()));
    EXPECT_EQ("ObjectListFilter", Item(run, "typed_lamp", "focus"));
    EXPECT_EQ("lamp", Item(run, "typed_lamp", "filter"));
    EXPECT_TRUE(ListShows(run, "typed_lamp", {"lamp_a", "lamp_b", "lamp_red"}));
    EXPECT_EQ("lamp,crate", Item(run, "typed_or", "filter"));
    EXPECT_TRUE(ListShows(run, "typed_or", {"lamp_a", "lamp_b", "lamp_red", "crate"}));
    EXPECT_EQ("lamp,", Item(run, "typed_trailing_comma", "filter"));
    EXPECT_TRUE(ListShows(run, "typed_trailing_comma", AllListed()));
    for (const char* label : {"typed_lamp", "typed_or", "typed_trailing_comma"}) {
        EXPECT_EQ(base_objects, ReadStage(run, label).objects) << label;
        EXPECT_EQ(all_selected, ReadEditor(run, label).selected) << label;
        EXPECT_EQ(1, ReadEditor(run, label).undo_count) << label;
        EXPECT_EQ("StageEditor", Item(run, label, "top")) << label;
    }

    // The long press: the two white lamps, not the red one.
    std::vector<std::string> similar = SelectedIds(ReadObjects(run, "similar"));
    std::sort(similar.begin(), similar.end());
    EXPECT_EQ((std::vector<std::string>{"lamp_a", "lamp_b"}), similar);

    // The copy's centre is the lamps' middle; each paste brings two lights centred on the
    // ground point under the pointer, selected, and records a state.
    float centre_x = 0.0f, centre_y = 0.0f;
    int bytes = 0;
    EXPECT_EQ(3, sscanf(Item(run, "copied", "clipboard").c_str(), "%d bytes centre %f,%f", &bytes, &centre_x,
                        &centre_y));
    EXPECT_FLOAT_EQ(450.0f, centre_x);
    EXPECT_FLOAT_EQ(300.0f, centre_y);
    int objects_before = base_objects;
    int undo_before = ReadEditor(run, "similar").undo_count;
    float ground_before[2] = {-1e9f, -1e9f};
    for (const char* label : {"pasted_1", "pasted_2", "cloned"}) {
        SCOPED_TRACE(label);
        const std::vector<ObjectLine> objects = ReadObjects(run, label);
        const StageState stage = ReadStage(run, label);
        EXPECT_EQ(objects_before + 2, stage.objects);
        const EditorState editor = ReadEditor(run, label);
        EXPECT_EQ(2, editor.selected);
        EXPECT_EQ(undo_before + 1, editor.undo_count);
        EXPECT_EQ(editor.undo_count, editor.undo_index);
        float ground_x = 0.0f, ground_y = 0.0f;
        ASSERT_TRUE(ReadPointerGround(run, label, &ground_x, &ground_y));
        EXPECT_FALSE(ground_x == ground_before[0] && ground_y == ground_before[1]) << "the same place twice";
        ground_before[0] = ground_x;
        ground_before[1] = ground_y;
        float sum_x = 0.0f, sum_y = 0.0f;
        int selected = 0;
        float first_x = 0.0f, first_y = 0.0f;
        for (const ObjectLine& object : objects) {
            if (!object.selected) continue;
            EXPECT_EQ("LIGHT", object.type);
            if (selected == 0) first_x = object.x, first_y = object.y;
            sum_x += object.x;
            sum_y += object.y;
            selected++;
        }
        ASSERT_EQ(2, selected);
        if (std::string(label) == "cloned") {
            // A clone keeps its offset from the first selected object, which lands under the
            // pointer.
            EXPECT_NEAR(ground_x, first_x, 0.5f);
            EXPECT_NEAR(ground_y, first_y, 0.5f);
            EXPECT_NEAR(300.0f, std::fabs(sum_x / 2 - first_x) * 2, 0.5f);
        } else {
            EXPECT_NEAR(ground_x, sum_x / 2, 0.5f);
            EXPECT_NEAR(ground_y, sum_y / 2, 0.5f);
        }
        objects_before = stage.objects;
        undo_before = editor.undo_count;
    }

    // Delete, undo, redo (both bindings); CONTROL+SHIFT+Z redoes, it does not undo.
    const EditorState deleted = ReadEditor(run, "deleted");
    const int after_clone = ReadStage(run, "cloned").objects;
    EXPECT_LT(ReadStage(run, "deleted").objects, after_clone);
    EXPECT_TRUE(StageIds(ReadObjects(run, "deleted")).empty());
    EXPECT_EQ(deleted.undo_count, deleted.undo_index);
    const EditorState undone = ReadEditor(run, "undone");
    EXPECT_EQ(deleted.undo_index - 1, undone.undo_index);
    EXPECT_EQ(deleted.undo_count, undone.undo_count);
    EXPECT_EQ(after_clone, ReadStage(run, "undone").objects);
    const EditorState redone = ReadEditor(run, "redone");
    EXPECT_EQ(deleted.undo_index, redone.undo_index);
    EXPECT_EQ(ReadStage(run, "deleted").objects, ReadStage(run, "redone").objects);
    EXPECT_EQ(deleted.undo_index, ReadEditor(run, "redone_y").undo_index);
    EXPECT_EQ(ReadStage(run, "deleted").objects, ReadStage(run, "redone_y").objects);
    EXPECT_EQ(deleted.undo_index - 1, ReadEditor(run, "undone_again").undo_index);
    EXPECT_EQ(after_clone, ReadStage(run, "undone_again").objects);
}

// CONTROL+L reloads the stage from its file and records it on top of the edits, so that
// CONTROL+Z brings the edits back.
TEST_F(StageEditorRunTest, ReloadKeepsTheEditsOneUndoAway) {
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"click-comp Tab_ObjectList", "wait-until settled 12"});
    Add(&script, SetFilter("door", 0));
    Add(&script, {"click-comp StageObjectsList", "wait 2"});
    Add(&script, Keys("Left Ctrl+A"));
    Add(&script, Keys("Delete"));
    Add(&script, {"move 500,300", "wait 2", "log edited"});
    Add(&script, Keys("Left Ctrl+L"));
    Add(&script, {"wait 4", "log reloaded"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"log undone"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script);
    show_log.log = run.log;

    const std::vector<std::string> without_door = {"lamp_a", "lamp_b", "lamp_red", "player_marker_0", "crate"};
    const EditorState edited = ReadEditor(run, "edited");
    EXPECT_EQ(2, edited.undo_count);
    EXPECT_EQ(without_door, StageIds(ReadObjects(run, "edited")));
    const EditorState reloaded = ReadEditor(run, "reloaded");
    EXPECT_EQ(3, reloaded.undo_count);
    EXPECT_EQ(3, reloaded.undo_index);
    EXPECT_EQ(kStageIds, StageIds(ReadObjects(run, "reloaded")));
    const EditorState undone = ReadEditor(run, "undone");
    EXPECT_EQ(2, undone.undo_index);
    EXPECT_EQ(without_door, StageIds(ReadObjects(run, "undone")));
}

// The status line under the stage view follows the engine setting draw_editor_hud; on a stage
// of several chunks it names the chunk under the pointer.
TEST_F(StageEditorRunTest, TheStatusLineFollowsTheHudSetting) {
    struct Case {
        const char* stage;
        bool hud;
        const char* shows;  // null: no status line
    };
    const Case cases[] = {
        {"stages/editor-run.xml", true, "'stages/editor-run.xml'  Size 16x16  Cursor ("},
        {"stages/editor-run.xml", false, nullptr},
        {"stages/editor/editor-chunks/index.xml", true,
         "'stages/editor/editor-chunks/index.xml'  Size 40x40  Cursor ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stage) + (c.hud ? ", draw_editor_hud on" : ", draw_editor_hud off"));
        std::vector<std::string> script = GameUp();
        Add(&script, EnterEditor());
        Add(&script, {"move 500,300", "wait 4", "log hud"});
        RunOptions options;
        options.draw_editor_hud = c.hud;
        options.stage = c.stage;
        LogOnFailure show_log;
        const ChildRun run = RunScript(script, options);
        show_log.log = run.log;
        const std::string status = Item(run, "hud", "status line");
        if (!c.shows) {
            EXPECT_EQ("(none)", status);
            continue;
        }
        EXPECT_EQ(0u, status.find("Stage #"));
        EXPECT_NE(std::string::npos, status.find(c.shows)) << status;
        EXPECT_NE(std::string::npos, status.find("  Cell (")) << status;
        const bool multichunk = std::string(c.stage).find("chunks") != std::string::npos;
        EXPECT_EQ(multichunk, status.find("  Chunk #") != std::string::npos) << status;
        EXPECT_NE(std::string::npos, status.find("  Next P-PUID ")) << status;
        EXPECT_NE(std::string::npos, status.find("  Next T-PUID ")) << status;
    }
}

}  // namespace
