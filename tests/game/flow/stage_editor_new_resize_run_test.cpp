// The stage editor's resize overlay and new-stage dialog in the real program, started headless
// in a child process on fresh res and user directories and driven through SDL's own event
// queue: the overlay grows the stage by one cell and by five with SHIFT, shows the size, keeps
// the camera where it was and records one undo step on leaving; the dialog comes up with its
// defaults, Enter creates a multichunk stage saved at once in the default folder as the stage
// writer's index, and a second one in the same folder is refused with an editor popup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/flow/stage_editor_run_support.h"

namespace {

using namespace stage_editor_run;

class StageEditorNewResizeRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// A field of the dialog emptied and given the text.
std::vector<std::string> Retype(const std::string& comp, const std::string& text) {
    return {"click-comp " + comp, "wait 2",         "keys End",     "keys Backspace",
            "keys Backspace",     "keys Backspace", "type " + text, "wait 2"};
}

// The size fields set to 40 x 40 and the multichunk choice ticked.
std::vector<std::string> MultichunkFortySquare() {
    std::vector<std::string> lines = {"click-comp IsMultichunk", "wait 4"};
    Add(&lines, Retype("StageWidth", "40"));
    Add(&lines, Retype("StageHeight", "40"));
    return lines;
}

TEST_F(StageEditorNewResizeRunTest, TheStageIsResizedInOneUndoStepAndANewMultichunkStageIsSavedOnce) {
    RunDirectory directory;
    const std::string reference = (directory.Res().parent_path() / "reference.xml").string();
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"wait-until settled 14", "unless-tab Scripting", "click-comp Tab_Scripting", "wait-until settled 14",
                  "log before_resize"});
    // The overlay: Right+ alone, Left+ with SHIFT, then Back.
    Add(&script, {"click-comp ToolResizeStage", "wait-top StageEditorResizeStage", "wait 6", "log resize_in"});
    Add(&script, {"click-comp Right+", "wait 4", "key-down Left Shift", "wait 2", "click-comp Left+", "wait 2",
                  "key-up Left Shift", "wait 6", "comps resized StageSize", "log resized"});
    Add(&script, {"click-comp Back", "wait-top StageEditor", "wait 6", "log resize_out"});
    // The dialog with its defaults; Enter creates the multichunk stage.
    Add(&script, {"click-comp NewStage", "wait-top StageEditorNewStage", "wait 4",
                  "comps defaults StageWidth StageHeight Filename IsMultichunk marker_streamable_details"});
    Add(&script, MultichunkFortySquare());
    Add(&script, {"comps typed StageWidth StageHeight marker_streamable_details", "keys Return", "wait-top StageEditor",
                  "wait 10", "log created", "write-stage " + reference});
    // The same folder again: refused, the new stage kept.
    Add(&script, {"click-comp NewStage", "wait-top StageEditorNewStage", "wait 4"});
    Add(&script, MultichunkFortySquare());
    Add(&script, {"click-comp Create", "wait-top EditorPopup", "wait 2", "log refused"});
    // The content has no folder for the new stage: the program makes it.
    ASSERT_FALSE(fs::exists(fs::path(BuildDirectory()) / "res" / "data" / "stages" / "new-stage"));
    LogOnFailure show_log;
    const ChildRun run = RunScriptIn(directory, script);
    show_log.log = run.log;

    // Both UI files load without a complaint.
    EXPECT_EQ(0, run.Count("in screen 'StageEditorResizeStage'"));
    EXPECT_EQ(0, run.Count("in screen 'StageEditorNewStage'"));
    // The overlay: 1 + 5 columns more, the size shown, the camera where it was.
    const std::string size_before = Item(run, "resize_in", "stage size");
    int width = 0, height = 0;
    ASSERT_EQ(2, sscanf(size_before.c_str(), "%dx%d", &width, &height)) << size_before;
    const std::string grown = std::to_string(width + 6) + "x" + std::to_string(height);
    EXPECT_EQ(grown, Item(run, "resized", "stage size"));
    EXPECT_EQ(grown, Item(run, "resized", "text StageSize"));
    EXPECT_EQ(Item(run, "resize_in", "camera"), Item(run, "resized", "camera"));
    EXPECT_EQ(size_before, Item(run, "before_resize", "stage size"));
    // The visit was recorded once more on leaving, whatever the resizes in between.
    const EditorState in = ReadEditor(run, "resize_in"), out = ReadEditor(run, "resize_out");
    ASSERT_TRUE(in.read && out.read);
    EXPECT_EQ(in.undo_count, ReadEditor(run, "resized").undo_count);
    EXPECT_EQ(in.undo_count + 1, out.undo_count);
    EXPECT_EQ(grown, Item(run, "resize_out", "stage size"));

    // The dialog's defaults, and the explanation once the choice is ticked.
    EXPECT_EQ("16", Item(run, "defaults", "text StageWidth"));
    EXPECT_EQ("16", Item(run, "defaults", "text StageHeight"));
    EXPECT_EQ("res://data/stages/new-stage", Item(run, "defaults", "text Filename"));
    EXPECT_EQ("40", Item(run, "typed", "text StageWidth"));
    EXPECT_NE(Item(run, "defaults", "comp marker_streamable_details"),
              Item(run, "typed", "comp marker_streamable_details"));

    // Created: the editor restarted on the 40 x 40 stage saved as the writer's index.
    EXPECT_EQ("StageEditor", Item(run, "created", "top"));
    EXPECT_EQ("40x40", Item(run, "created", "stage size"));
    EXPECT_EQ("res://data/stages/new-stage/index.xml", Item(run, "created", "stage file"));
    EXPECT_EQ(1u, ReadEditor(run, "created").mode);
    const fs::path index = directory.Res() / "data" / "stages" / "new-stage" / "index.xml";
    ASSERT_TRUE(fs::exists(index)) << index;
    EXPECT_EQ(ReadFile(reference), ReadFile(index));

    // Refused the second time, with the first stage's index as it was.
    EXPECT_EQ("EditorPopup", Item(run, "refused", "top"));
    EXPECT_EQ("Stage already exists|'res://data/stages/new-stage/index.xml' already exists. Choose another folder.",
              Item(run, "refused", "popup"));
    EXPECT_EQ("res://data/stages/new-stage/index.xml", Item(run, "refused", "stage file"));
    EXPECT_EQ(ReadFile(reference), ReadFile(index));
}

}  // namespace
