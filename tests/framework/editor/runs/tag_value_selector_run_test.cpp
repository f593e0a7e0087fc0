// The value selector, the tag selector and the key-value picker as a user works them: the real
// program, started headless in a child process on the main menu, each screen opened for a
// recording caller and driven by typed keys and clicks through SDL's own event queue; the
// components and the caller's answers are read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

// The pointer is moved onto one of the screen's components first, as a user's mouse is
// somewhere on it.
std::vector<std::string> Open(const std::string& step, const std::string& screen, const std::string& under = "Filter") {
    return {step, "wait-top " + screen, "move-comp " + under, "wait 3"};
}

// A list box as "comps" read it: the selected line, then each line's text, after "|".
std::string ListLines(const ChildRun& run, const std::string& label, const std::string& name) {
    std::string lines = Item(run, label, "lines " + name);
    lines = lines.substr(0, lines.find('|'));
    for (const std::string& line : Items(run, label, "line " + name)) lines += "|" + line;
    return lines;
}

// How much greener than red the square at a check box's left end is, where the box and its tick
// are drawn: the editor's tick is green, its empty box grey on the dark panel.
float BoxGreen(const ChildRun& run, const std::string& label, const std::string& name) {
    float r = 0.0f, g = 0.0f, b = 0.0f, spread = 0.0f;
    if (sscanf(Item(run, label, "box " + name).c_str(), "mean %f,%f,%f spread %f", &r, &g, &b, &spread) != 4)
        return -1000.0f;
    return g - r;
}

class TagValueSelectorRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// Values: typing filters (spaces dropped, any case), Enter without a selection stays, the arrow
// key selects from the filter and Enter answers; Cancel and Escape answer nothing; "SelectNone"
// answers the empty text; a double click answers its line. Tags: the typed filter keeps the
// ticked tag, letters typed while the focus is on a box land in the filter, "AddTag"
// registers the typed name, "Select" writes back and answers, "Cancel" leaves the set. The
// key-value picker: the keys in store order, a line and "Select", a double click, Escape.
TEST_F(TagValueSelectorRunTest, SelectorsAnswerTheirCaller) {
    std::vector<std::string> script = MenuUp();
    // The value selector.
    Add(&script, Open("sel2-value SPHERE", "EditorValueSelector"));
    Add(&script, {"comps v-open Title Values SelectNone ValueDescription Filter"});
    Add(&script, {"type c\\sY\\sl", "wait 3", "comps v-filter Filter Values"});
    Add(&script, Keys("Return"));
    Add(&script, {"log v-enter-none", "comps v-stays Values"});
    Add(&script, Keys("Down"));
    Add(&script, {"comps v-down Values ValueDescription"});
    Add(&script, Keys("Return"));
    Add(&script, {"wait-top MainMenu", "sel2-log v-chosen"});
    Add(&script, Open("sel2-value", "EditorValueSelector"));
    Add(&script, {"click-comp Cancel", "wait-top MainMenu"});
    Add(&script, Open("sel2-value SPHERE", "EditorValueSelector"));
    Add(&script, {"keys Escape", "wait-top MainMenu"});
    Add(&script, Open("sel2-value SPHERE", "EditorValueSelector"));
    Add(&script, {"click-comp SelectNone", "wait-top MainMenu"});
    Add(&script, Open("sel2-value", "EditorValueSelector"));
    Add(&script, {"double-click-comp Values 3", "wait-top MainMenu", "sel2-log v-all"});
    // The tag selector.
    Add(&script, Open("sel2-tags", "EditorTagSelector"));
    Add(&script, {"comps t-open Token_NULL Token_RunFire Token_run_ice Token_RunMetal AddTag"});
    Add(&script, {"box-pixels boxes Token_RunMetal", "box-pixels boxes Token_RunFire", "wait 2"});
    Add(&script, {"type fI", "wait 3", "comps t-filter Filter Token_RunFire Token_run_ice Token_RunMetal AddTag"});
    Add(&script, {"click-comp Cancel", "wait-top MainMenu", "sel2-log t-filtered"});
    // A click on a box takes the focus; the first letter typed then moves into the filter with it.
    Add(&script, Open("sel2-tags", "EditorTagSelector"));
    Add(&script, {"click-comp Token_run_ice", "wait 3", "type newtag", "wait 3",
                  "comps t-typed Filter AddTag Token_RunFire Token_run_ice Token_RunMetal"});
    Add(&script, {"click-comp AddTag", "wait 3", "comps t-added Token_newtag"});
    Add(&script, {"click-comp Select", "wait-top MainMenu", "sel2-log t-selected"});
    Add(&script, Open("sel2-tags", "EditorTagSelector"));
    Add(&script,
        {"click-comp Token_RunFire", "wait 3", "click-comp Cancel", "wait-top MainMenu", "sel2-log t-cancelled"});
    // The key-value picker.
    Add(&script, Open("sel2-kv", "KeyValuePicker", "list"));
    Add(&script, {"comps k-open Title list", "click-comp list 1", "wait 3", "click-comp Select", "wait-top MainMenu"});
    Add(&script, Open("sel2-kv", "KeyValuePicker", "list"));
    Add(&script, {"double-click-comp list 2", "wait-top MainMenu"});
    Add(&script, Open("sel2-kv", "KeyValuePicker", "list"));
    Add(&script, {"keys Escape", "wait-top MainMenu", "sel2-log k-all"});
    LogOnFailure show_log;
    const ChildRun run = RunBench(script);
    show_log.log = run.log;

    // The value selector.
    EXPECT_EQ(ReadComp(run, "v-open", "Title").text, "Select Collider Kind");
    EXPECT_EQ(ListLines(run, "v-open", "Values"), "2|BOX|CYLINDER|SPHERE|MESH|CAPSULE");
    EXPECT_TRUE(ReadComp(run, "v-open", "SelectNone").shown);
    EXPECT_EQ(ReadComp(run, "v-open", "ValueDescription").text, "a sphere");
    EXPECT_EQ(ReadComp(run, "v-filter", "Filter").text, "cYl") << "spaces are dropped as they are typed";
    EXPECT_EQ(ListLines(run, "v-filter", "Values"), "-1|CYLINDER") << "the preselection is filtered out";
    EXPECT_EQ(Item(run, "v-enter-none", "top"), "EditorValueSelector");
    EXPECT_EQ(ListLines(run, "v-stays", "Values"), "-1|CYLINDER") << "Enter without a selection stays";
    EXPECT_EQ(ListLines(run, "v-down", "Values"), "0|CYLINDER");
    EXPECT_EQ(ReadComp(run, "v-down", "ValueDescription").text, "a cylinder") << "the value's own description";
    EXPECT_EQ(Items(run, "v-chosen", "reply"), (std::vector<std::string>{"Kind=CYLINDER"}));
    EXPECT_EQ(Items(run, "v-all", "reply"), (std::vector<std::string>{"Kind=", "Kind=MESH"}))
        << "Cancel and Escape answer nothing, SelectNone the empty text";

    // The tag selector.
    for (const char* box : {"Token_NULL", "Token_RunFire", "Token_run_ice", "Token_RunMetal"}) {
        EXPECT_TRUE(ReadComp(run, "t-open", box).shown) << box;
    }
    EXPECT_EQ(ReadComp(run, "t-open", "Token_RunMetal").check, 1);
    EXPECT_EQ(ReadComp(run, "t-open", "Token_RunFire").check, 0);
    EXPECT_FALSE(ReadComp(run, "t-open", "AddTag").active) << "no filter text";
    EXPECT_GT(BoxGreen(run, "boxes", "Token_RunMetal"), 10.0f) << "a tag of the set shows its tick";
    EXPECT_LT(BoxGreen(run, "boxes", "Token_RunFire"), 6.0f) << "another an empty box";
    EXPECT_EQ(ReadComp(run, "t-filter", "Filter").text, "fI");
    EXPECT_TRUE(ReadComp(run, "t-filter", "Token_RunFire").shown);
    EXPECT_FALSE(ReadComp(run, "t-filter", "Token_run_ice").shown);
    EXPECT_TRUE(ReadComp(run, "t-filter", "Token_RunMetal").shown) << "a ticked tag stays";
    EXPECT_TRUE(ReadComp(run, "t-filter", "AddTag").active);
    EXPECT_TRUE(Items(run, "t-filtered", "reply").empty()) << "Cancel answers nothing";
    EXPECT_EQ(ReadComp(run, "t-typed", "Filter").text, "newtag") << "no letter lost";
    EXPECT_TRUE(ReadComp(run, "t-typed", "AddTag").active);
    EXPECT_FALSE(ReadComp(run, "t-typed", "Token_RunFire").shown);
    EXPECT_EQ(ReadComp(run, "t-typed", "Token_run_ice").check, 1);
    EXPECT_TRUE(ReadComp(run, "t-typed", "Token_run_ice").shown) << "ticked";
    EXPECT_TRUE(ReadComp(run, "t-typed", "Token_RunMetal").shown) << "ticked";
    EXPECT_EQ(ReadComp(run, "t-added", "Token_newtag").check, 1);
    EXPECT_NE(run.log.find(": 'newtag'"), std::string::npos) << "registered with its log line";
    EXPECT_EQ(Items(run, "t-selected", "reply"), (std::vector<std::string>{"Tags=run_ice,RunMetal,newtag"}));
    EXPECT_EQ(Item(run, "t-selected", "tags"), "run_ice,RunMetal,newtag");
    EXPECT_TRUE(Items(run, "t-cancelled", "reply").empty());
    EXPECT_EQ(Item(run, "t-cancelled", "tags"), "RunMetal") << "Cancel leaves the caller's set";

    // The key-value picker.
    EXPECT_EQ(ReadComp(run, "k-open", "Title").text, "Select Value For item");
    EXPECT_EQ(ListLines(run, "k-open", "list"), "-1|weapon|count|50%_off");
    EXPECT_EQ(Items(run, "k-all", "reply"), (std::vector<std::string>{"SelectedValue=3", "SelectedValue=sale"}))
        << "Escape answers nothing";
}

}  // namespace
