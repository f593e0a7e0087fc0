// The stage-object picker as the stage editor uses it to choose a parent: the real program,
// started headless in a child process on the inspector's stage, with the editor's selection
// filters set, picks objects by pointer and from its list through SDL's own event queue; its
// replies reach the editor, which parents the selected object to the chosen one.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/game/flow/stage_editor_run_support.h"

namespace {

using namespace stage_editor_run;

constexpr char kPicker[] = "StageEditorSelectStageObject";

class StageEditorPickerRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// A field "key=value" of an object's detail line.
std::string Field(const ChildRun& run, const std::string& label, const std::string& id, const std::string& key) {
    const std::string detail = " " + Item(run, label, "detail " + id);
    const size_t at = detail.find(" " + key + "=");
    if (at == std::string::npos) return "(missing)";
    const size_t start = at + key.size() + 2;
    return detail.substr(start, detail.find(' ', start) - start);
}

// The picker's list lines read back under the label.
std::vector<std::string> PickerLines(const ChildRun& run, const std::string& label) {
    return Items(run, label, "line ObjectList");
}

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

// With markers and one light filtered out in the editor, the picker neither takes a click on a
// marker nor lists the filtered objects; a click on a sound source parents the selected crate to it, a
// double click on a list line parents it to that line's object, and "SelectNone" takes the
// parent away. Each time P in the editor opens the picker, and each reply closes it.
TEST_F(StageEditorPickerRunTest, ThePickerHonoursTheFiltersAndItsRepliesParentTheSelection) {
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"move 640,360", "wait 2", "wheel -8", "wait 12", "keys N", "wait-until settled 16"});
    // The crate selected through the object list.
    Add(&script, {"click-comp Tab_ObjectList", "wait 14"});
    Add(&script, SetFilter("crate", 0));
    Add(&script, {"click-comp StageObjectsList 0", "wait 8", "selection-filters types=1,3,4,5,6,7 exclude=baked"});
    // P: the picker comes up with the editor's message.
    Add(&script, {"move 300,300", "wait 2"});
    Add(&script, Keys("P"));
    Add(&script, {"wait-top " + std::string(kPicker), "wait 4", "log up", "comps up Message ObjectListPanel"});
    // A marker under the pointer is not taken.
    Add(&script, {"press-object cylinder", "wait 2", "release", "wait 6", "log marker_pressed"});
    // A sound source under the pointer is.
    Add(&script, {"press-object hum", "wait 2", "release", "wait-top StageEditor", "wait 6", "details pointer_parent",
                  "log pointer_parent"});
    // From the list.
    Add(&script, Keys("P"));
    Add(&script, {"wait-top " + std::string(kPicker), "wait 4", "click-comp ToggleList", "wait 16",
                  "comps listed ObjectList ObjectListPanel", "double-click-comp ObjectList 1", "wait-top StageEditor",
                  "wait 6", "details list_parent"});
    // "SelectNone".
    Add(&script, Keys("P"));
    Add(&script, {"wait-top " + std::string(kPicker), "wait 4", "click-comp SelectNone", "wait-top StageEditor",
                  "wait 6", "details no_parent"});
    RunOptions options;
    options.stage = kInspectStagePath;
    LogOnFailure show_log;
    const ChildRun run = RunScript(script, options);
    show_log.log = run.log;

    EXPECT_EQ(kPicker, Item(run, "up", "top"));
    EXPECT_EQ("Select parent for selected stage object(s).", Item(run, "up", "text Message"));
    EXPECT_EQ(0, atoi(Item(run, "up", "comp ObjectListPanel").substr(6).c_str()));
    EXPECT_EQ(kPicker, Item(run, "marker_pressed", "top"));
    // The sound source's handle-table index came back: the crate's parent is it (PUID 8).
    EXPECT_EQ("8", Field(run, "pointer_parent", "crate", "parent"));
    // The list: no marker, not the filtered-out light, the other light there.
    const std::vector<std::string> lines = PickerLines(run, "listed");
    EXPECT_FALSE(lines.empty());
    EXPECT_FALSE(AnyLineHas(lines, "MARKER"));
    EXPECT_FALSE(AnyLineHas(lines, "baked"));
    EXPECT_TRUE(AnyLineHas(lines, "lamp"));
    ASSERT_GT(lines.size(), 1u);
    // The double-clicked line's object became the parent.
    const std::string second = lines[1];
    unsigned parent = 0;
    ASSERT_EQ(1, sscanf(Field(run, "list_parent", "crate", "parent").c_str(), "%u", &parent));
    bool named = false;
    for (const char* id : {"lamp", "spot", "crate", "hum", "sign", "smoke", "cam_across", "cam_edge"}) {
        if (second.find(std::string(id)) == std::string::npos) continue;
        named = true;
        EXPECT_EQ(Field(run, "list_parent", id, "puid"), std::to_string(parent)) << second;
    }
    EXPECT_TRUE(named) << second;
    EXPECT_EQ("0", Field(run, "no_parent", "crate", "parent"));
}

}  // namespace
