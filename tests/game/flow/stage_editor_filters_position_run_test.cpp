// The selection filter and set-position screens in the real program, started headless in a
// child process on the editor run's stage and driven through SDL's own event queue: F in the
// editor opens the filters, letter keys toggle types except while typing, the square size comes
// back clamped, "SelectNone" leaves nothing the editor's pointer can pick; the set-position
// screen, opened above the object picker with the picker's "Message" as its answer key, parses
// "Value" in both modes, takes ground clicks, answers typed fields on Enter and "SelectNone".
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/game/flow/stage_editor_run_support.h"

namespace {

using namespace stage_editor_run;

constexpr char kFilters[] = "EditorStageObjectSelectionFilters";
constexpr char kSetPosition[] = "StageEditorSetPosition";
constexpr char kPicker[] = "StageEditorSelectStageObject";

class StageEditorFiltersPositionRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

std::string Check(const ChildRun& run, const std::string& label, const std::string& name) {
    return Item(run, label, "check " + name);
}
std::string TextOf(const ChildRun& run, const std::string& label, const std::string& name) {
    return Item(run, label, "text " + name);
}
bool Selected(const ChildRun& run, const std::string& label, const std::string& id) {
    for (const ObjectLine& object : ReadObjects(run, label)) {
        if (object.id == id) return object.selected;
    }
    return false;
}

TEST_F(StageEditorFiltersPositionRunTest, TheFilterScreenSetsWhatTheEditorCanPick) {
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"click-object lamp_a", "wait 6", "log picked_before"});
    // F opens the filters with every type on.
    Add(&script, Keys("F"));
    Add(&script, {"wait-top " + std::string(kFilters), "wait 4", "comps open SO_LIGHT SO_MARKER SO_ACTOR"});
    // L turns lights off, twice on again, once more off.
    Add(&script, Keys("L"));
    Add(&script, {"comps light_off SO_LIGHT SO_MARKER"});
    Add(&script, Keys("L"));
    Add(&script, {"comps light_on SO_LIGHT"});
    Add(&script, Keys("L"));
    // Typing: the letters go into the field and toggle nothing.
    Add(&script, {"click-comp SelectionDenyFilter", "wait 3", "type lamp_b", "wait 4",
                  "comps typing SO_LIGHT SO_MARKER SO_ACTOR SelectionDenyFilter"});
    Add(&script, {"click-comp GroundGridSquareSize", "wait 3"});
    Add(&script, Keys("Backspace"));
    Add(&script, Keys("Backspace"));
    Add(&script, {"type 35", "wait 4", "click-comp Back", "wait-top StageEditor", "wait 6"});
    // Back in: the size shows clamped and the text kept.
    Add(&script, Keys("F"));
    Add(&script, {"wait-top " + std::string(kFilters), "wait 4",
                  "comps reopened GroundGridSquareSize SelectionDenyFilter SO_LIGHT"});
    // With lights off a lamp is not picked.
    Add(&script,
        {"click-comp Back", "wait-top StageEditor", "wait 6", "click-object lamp_b", "wait 6", "log lamp_off"});
    // Markers are, unless "SelectNone" turned every type off.
    Add(&script, {"click-object door", "wait 6", "log door_on"});
    Add(&script, Keys("F"));
    Add(&script, {"wait-top " + std::string(kFilters), "wait 4", "click-comp SelectNone", "wait 3",
                  "comps none SO_LIGHT SO_MARKER SO_ACTOR SO_CAMERA", "click-comp Back", "wait-top StageEditor",
                  "wait 6", "click-object player_marker_0", "wait 6", "log none"});
    const ChildRun run = RunScript(script);
    LogOnFailure show_log;
    show_log.log = run.log;

    EXPECT_TRUE(Selected(run, "picked_before", "lamp_a"));
    for (const char* name : {"SO_LIGHT", "SO_MARKER", "SO_ACTOR"}) EXPECT_EQ("1", Check(run, "open", name)) << name;
    EXPECT_EQ("0", Check(run, "light_off", "SO_LIGHT"));
    EXPECT_EQ("1", Check(run, "light_off", "SO_MARKER"));
    EXPECT_EQ("1", Check(run, "light_on", "SO_LIGHT"));
    // "lamp_b" holds L, M, A and P: none of them toggled while typing.
    EXPECT_EQ("0", Check(run, "typing", "SO_LIGHT"));
    EXPECT_EQ("1", Check(run, "typing", "SO_MARKER"));
    EXPECT_EQ("1", Check(run, "typing", "SO_ACTOR"));
    EXPECT_EQ("lamp_b", TextOf(run, "typing", "SelectionDenyFilter"));
    EXPECT_EQ("20", TextOf(run, "reopened", "GroundGridSquareSize"));
    EXPECT_EQ("lamp_b", TextOf(run, "reopened", "SelectionDenyFilter"));
    EXPECT_EQ("0", Check(run, "reopened", "SO_LIGHT"));
    EXPECT_FALSE(Selected(run, "lamp_off", "lamp_b"));
    EXPECT_TRUE(Selected(run, "door_on", "door"));
    for (const char* name : {"SO_LIGHT", "SO_MARKER", "SO_ACTOR", "SO_CAMERA"}) {
        EXPECT_EQ("0", Check(run, "none", name)) << name;
    }
    EXPECT_FALSE(Selected(run, "none", "player_marker_0"));
}

// The set-position screen's answers land in the picker's "Message" text: the picker is the
// screen below it and shows what it is sent under that key.
TEST_F(StageEditorFiltersPositionRunTest, TheSetPositionScreenParsesTakesGroundClicksAndAnswers) {
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"click-object door", "wait 6"});
    auto open = [&](const std::string& mode, const std::string& value) {
        Add(&script, Keys("P"));
        Add(&script,
            {"wait-top " + std::string(kPicker), "wait 4", "message " + std::string(kSetPosition) + " Mode " + mode,
             "message " + std::string(kSetPosition) + " ReturnMessageKey Message",
             "message " + std::string(kSetPosition) + " Value " + value, "push " + std::string(kSetPosition),
             "wait-top " + std::string(kSetPosition), "wait 4"});
    };
    const std::string fields = " Position_x Position_y Position_z Angle_z RelativeCoordinates";
    auto answered = [&](const std::string& label) {
        Add(&script, {"wait-top " + std::string(kPicker), "wait 4", "comps " + label + " Message", "click-comp Cancel",
                      "wait-top StageEditor", "wait 4"});
    };
    // A position typed over and answered with Enter while the field still has the focus.
    open("SetPosition", "100,200");
    Add(&script, {"comps position_value" + fields, "click-comp Position_x", "wait 3"});
    for (int i = 0; i < 4; i++) Add(&script, Keys("Backspace"));
    Add(&script, {"type 321", "wait 3"});
    Add(&script, Keys("Return"));
    answered("position_enter");
    // A ground click, then "Select".
    open("SetPosition", "1,2,3");
    Add(&script, {"click-comp UseGroundZ", "wait 3", "move-ground 400,500", "wait 3", "click-comp UseGroundZ", "wait 3",
                  "press-ground 400,500", "wait 2", "release", "wait 4", "comps clicked" + fields + " UseGroundZ",
                  "click-comp Select"});
    answered("position_select");
    // A transform, turned 90 degrees, answered as given; then "SelectNone".
    open("SetTransform", "0,-1,0,10,1,0,0,20,0,0,1,30,0,0,0,1,0");
    Add(&script, {"comps transform_value" + fields, "click-comp Select"});
    answered("transform_select");
    open("SetTransform", "0,-1,0,10,1,0,0,20,0,0,1,30,0,0,0,1,0");
    Add(&script, {"click-comp SelectNone"});
    answered("transform_none");
    open("SetPosition", "5,6,7");
    Add(&script, {"click-comp SelectNone"});
    answered("position_none");
    const ChildRun run = RunScript(script);
    LogOnFailure show_log;
    show_log.log = run.log;

    EXPECT_EQ("100", TextOf(run, "position_value", "Position_x"));
    EXPECT_EQ("200", TextOf(run, "position_value", "Position_y"));
    EXPECT_EQ("0", TextOf(run, "position_value", "Position_z"));
    EXPECT_EQ("321,200,0", TextOf(run, "position_enter", "Message"));
    // The click put the point under the pointer: near (400, 500) on the flat ground.
    const float clicked_x = static_cast<float>(atof(TextOf(run, "clicked", "Position_x").c_str()));
    const float clicked_y = static_cast<float>(atof(TextOf(run, "clicked", "Position_y").c_str()));
    EXPECT_NEAR(clicked_x, 400.0f, 8.0f);
    EXPECT_NEAR(clicked_y, 500.0f, 8.0f);
    EXPECT_EQ("0", TextOf(run, "clicked", "Position_z"));
    EXPECT_EQ("1", Check(run, "clicked", "UseGroundZ"));
    char expected[64];
    snprintf(expected, sizeof expected, "%.0f,%.0f,0", clicked_x, clicked_y);
    EXPECT_EQ(expected, TextOf(run, "position_select", "Message"));
    EXPECT_EQ("10", TextOf(run, "transform_value", "Position_x"));
    EXPECT_EQ("30", TextOf(run, "transform_value", "Position_z"));
    EXPECT_EQ("90", TextOf(run, "transform_value", "Angle_z"));
    // 16 elements and the relative flag; the turn to float precision.
    const std::string transform = TextOf(run, "transform_select", "Message");
    std::vector<float> numbers;
    for (size_t start = 0; start <= transform.size();) {
        const size_t comma = transform.find(',', start);
        numbers.push_back(static_cast<float>(atof(transform.substr(start, comma - start).c_str())));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    ASSERT_EQ(numbers.size(), 17u) << transform;
    const float given[17] = {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1, 0};
    for (int i = 0; i < 17; i++) EXPECT_NEAR(numbers[i], given[i], 1e-5f) << transform;
    EXPECT_EQ("1,-0,0,0,0,1,0,0,0,0,1,0,0,0,0,1,0", TextOf(run, "transform_none", "Message"));
    EXPECT_EQ("0,0,0", TextOf(run, "position_none", "Message"));
}

}  // namespace
