// The actor type editor in the real program (a child process, headless, on a copy of the
// project's content), pushed over the main menu: a type created through the add-actor-type
// screen opens in the editor, a value is typed, saved (the file holds exactly what saving
// writes), reloaded from the file and shown again; a thinking type is shown in the preview, read
// back from the frame, and its actor's AI has thought (its script says so); "save as" through the
// file dialog's answer writes the file and edits the type saved there; leaving with unsaved
// changes asks first.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

constexpr char kEditor[] = "ActorTypeEditor";
constexpr char kMade[] = "actors/test/run-made.xml";
constexpr char kThinker[] = "actors/test/run-thinker.xml";

// A cube whose scripted AI says once, through the script's print, that it has thought.
constexpr char kThinkerFile[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
    "<array id=\"INFO\">\n<node id=\"version\" value=\"1\"/>\n<node id=\"name\" value=\"Run thinker\"/>\n</array>\n"
    "<array id=\"ATTRIBUTES\">\n<node id=\"actor_flags\" value=\"SOLID\"/>\n"
    "<node id=\"max_hit_points\" value=\"100\"/>\n</array>\n"
    "<array id=\"AI_PARAMETERS\" ai=\"Scriptable\">\n</array>\n"
    "<array id=\"SCRIPTS\">\n<node id=\"embedded_ai_script\"><![CDATA[function OnThink(actor, dt) { "
    "if (!(\"run_thought\" in getroottable())) { getroottable().run_thought <- 1; print(\"run thinker thought\"); } "
    "}]]></node>\n</array>\n"
    "<array id=\"RENDERER_PARAMETERS\">\n<node id=\"renderer\" value=\"Model\"/>\n"
    "<node id=\"model\" value=\"models/cube.model\"/>\n<node id=\"render_scale\" value=\"40\"/>\n</array>\n"
    "<array id=\"COLLIDER\">\n<node id=\"type\" value=\"SPHERE\"/>\n<node id=\"radius\" value=\"16\"/>\n</array>\n"
    "</root>\n";

class ActorTypeEditorRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// The preview's 8 x 8 cells as the step logged them, each its mean colour.
std::vector<std::vector<float>> Cells(const ChildRun& run, const std::string& label) {
    std::vector<std::vector<float>> cells;
    for (const std::string& cell : Items(run, label, "ate cell")) {
        std::vector<float> c(3, -1.0f);
        if (sscanf(cell.c_str(), "%f,%f,%f", &c[0], &c[1], &c[2]) == 3) cells.push_back(c);
    }
    return cells;
}

// The widest range of one channel over the cells.
float ChannelRange(const std::vector<std::vector<float>>& cells) {
    float widest = 0.0f;
    for (int k = 0; k < 3; k++) {
        float low = 1e9f, high = -1e9f;
        for (const std::vector<float>& cell : cells) {
            low = std::min(low, cell[k]);
            high = std::max(high, cell[k]);
        }
        if (!cells.empty()) widest = std::max(widest, high - low);
    }
    return widest;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Click(const std::string& name) { return {"click-comp " + name, "wait 3"}; }

// A click into the editbox, its text deleted from the end, the text typed and Enter (an
// editbox that keeps the focus takes a click as a caret move, not as selecting its text).
std::vector<std::string> TypeInto(const std::string& name, const std::string& text) {
    std::vector<std::string> steps = {"click-comp " + name, "wait 2", "keys End", "wait 1"};
    for (int i = 0; i < 12; i++) steps.push_back("keys Backspace");
    Add(&steps, {"wait 1", "type " + text, "wait 2", "keys Return", "wait 3"});
    return steps;
}

TEST_F(ActorTypeEditorRunTest, CreateEditSaveReloadPreviewAndThinkSaveAsAndLeave) {
    std::vector<std::string> script = MenuUp();
    Add(&script, {"push " + std::string(kEditor), "wait-top " + std::string(kEditor), "wait 5", "ate-log entered"});
    // Created through the add-actor-type screen, the new type opens in the editor.
    Add(&script, Click("AddNewActorType"));
    Add(&script, {"wait-top AddActorType", "wait 3"});
    Add(&script, {"click-comp Name", "wait 2", "type " + std::string(kMade), "wait 2", "keys Return", "wait 3"});
    Add(&script, Click("Create"));
    Add(&script, {"wait 10", "ate-dismiss created", "wait-top " + std::string(kEditor), "wait 3", "ate-log created",
                  "comps created ActorTypeFilename ActorName Actor_mass ActorFlag_STATIC ActorFlag_SOLID"});
    // A typed value, saved: the file holds it; reloaded from the file it shows again.
    Add(&script, TypeInto("Actor_mass", "321.5"));
    Add(&script, {"ate-log edited"});
    Add(&script, Click("SaveActorType"));
    Add(&script, {"wait 3", "ate-dismiss saved", "wait-top " + std::string(kEditor), "ate-log saved",
                  "ate-file saved " + std::string(kMade) + " 321.5"});
    Add(&script, TypeInto("Actor_mass", "5"));
    Add(&script, Click("ReloadActorType"));
    Add(&script, {"wait 5", "ate-log reloaded", "comps reloaded Actor_mass"});
    // The thinking type in the preview: drawn, and its actor's AI thinks while the preview steps.
    Add(&script, {"message ActorTypeEditor ActorType " + std::string(kThinker), "wait 3", "ate-dismiss thinker",
                  "wait-top " + std::string(kEditor), "wait 30", "ate-log thinker", "ate-pixels thinker", "wait 2"});
    // Save as: ".xml" is appended, the file is written and the type saved there is edited.
    Add(&script, {"answer res://data-src/actors/test/run-copy", "click-comp SaveActorTypeAs", "wait 5",
                  "ate-dismiss copy",
                  "ate-log copy", "ate-file copy actors/test/run-copy.xml run_thought", "comps copy ActorName"});
    // Edited and left: the prompt asks; "Cancel" stays, then "Exit" leaves.
    Add(&script, TypeInto("Actor_mass", "77"));
    Add(&script, Click("Back"));
    Add(&script, {"wait-top EditorPopup", "comps prompt Title Text"});
    Add(&script, Click("Button_2"));
    Add(&script, {"wait-top " + std::string(kEditor), "ate-log cancelled"});
    Add(&script, Click("Back"));
    Add(&script, {"wait-top EditorPopup"});
    Add(&script, Click("Button_1"));
    Add(&script, {"wait-top MainMenu", "wait 3"});
    BenchOptions options;
    options.size = kFullWindow;
    options.files = {{kThinker, kThinkerFile}};
    RunDirectory directory;
    const ChildRun run = RunBenchIn(directory, script, options);
    LogOnFailure log;
    log.log = run.log;

    EXPECT_EQ(Item(run, "entered", "ate preview"), "1");

    // Create without a template: flags STATIC, PERMANENT and SOLID; the file exists.
    EXPECT_EQ(Item(run, "created", "ate type"), kMade);
    EXPECT_EQ(Item(run, "created", "ate flags"), "7");
    EXPECT_EQ(ReadComp(run, "created", "ActorTypeFilename").text, kMade);
    EXPECT_EQ(ReadComp(run, "created", "ActorName").text, "test/run made");
    EXPECT_TRUE(ReadComp(run, "created", "ActorFlag_STATIC").check);
    EXPECT_TRUE(ReadComp(run, "created", "ActorFlag_SOLID").check);

    EXPECT_EQ(Item(run, "edited", "ate mass"), "321.5");
    EXPECT_EQ(Item(run, "edited", "ate unsaved"), "1");
    // The file holds exactly the text the type would be saved as now.
    EXPECT_EQ(Item(run, "saved", "ate unsaved"), "0");
    EXPECT_EQ(Item(run, "saved", "ate file"), "1|1");
    const std::string saved = ReadFile(directory.Res() / kMade);
    EXPECT_NE(saved.find("321.5"), std::string::npos) << saved;
    // Reloading reads the file again: the unsaved 5 is gone.
    EXPECT_EQ(Item(run, "reloaded", "ate mass"), "321.5");
    EXPECT_EQ(ReadComp(run, "reloaded", "Actor_mass").text, "321.5");

    // The thinker is shown and has thought.
    EXPECT_EQ(Item(run, "thinker", "ate type"), kThinker);
    EXPECT_EQ(Item(run, "thinker", "ate actor"), "1");
    EXPECT_EQ(Item(run, "thinker", "ate thinking stage"), "1");
    EXPECT_NE(Item(run, "thinker", "ate thinks"), "0");
    EXPECT_GE(run.Count("<Squirrel> run thinker thought"), 1) << run.log;
    // The preview stage's picture fills "Preview": its ground seen in perspective, shaded from
    // cell to cell, where a flat fill of the screen's backdrop has no range at all.
    const std::vector<std::vector<float>> drawn = Cells(run, "thinker");
    ASSERT_EQ(drawn.size(), 64u);
    EXPECT_GT(ChannelRange(drawn), 8.0f);
    for (const std::vector<float>& cell : drawn) EXPECT_GT(cell[1], cell[0]) << "the preview stage's green ground";

    EXPECT_EQ(Item(run, "copy", "ate type"), "actors/test/run-copy.xml");
    EXPECT_EQ(Item(run, "copy", "ate file"), "1|1");
    EXPECT_EQ(ReadComp(run, "copy", "ActorName").text, "Run Copy");
    EXPECT_TRUE(fs::exists(directory.Res() / "actors/test/run-copy.xml"));

    EXPECT_EQ(ReadComp(run, "prompt", "Title").text, "Unsaved changes");
    EXPECT_EQ(ReadComp(run, "prompt", "Text").text,
              "Actor type 'actors/test/run-copy.xml' has unsaved changes.\\n\\nSave changes before leaving?");
    EXPECT_EQ(Item(run, "cancelled", "ate top"), kEditor);
    EXPECT_EQ(Item(run, "cancelled", "ate mass"), "77");
}

}  // namespace
