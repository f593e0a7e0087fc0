// The command-word and token selectors as a user works them: the real program, started headless
// in a child process on the main menu, each selector opened by the bench as an editor opens it
// (and the token selector also from a key-value store editor's flags button), driven by typed
// keys and clicks through SDL's own event queue. The answers the opening screen got, the edited
// command and the components are read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

std::vector<std::string> Click(const std::string& name) { return {"click-comp " + name, "wait 3"}; }

// A click on the dimmed backdrop beside the panel (the backdrop's middle is under the panel).
std::vector<std::string> ClickBackdrop() { return {"click 8,8", "wait 3"}; }

// The typed filter taken away again, one key at a time.
std::vector<std::string> Erase(int count) {
    std::vector<std::string> steps;
    for (int i = 0; i < count; i++) steps.push_back("keys Backspace");
    steps.push_back("wait 3");
    return steps;
}

std::vector<std::string> Lines(const ChildRun& run, const std::string& label) {
    return Items(run, label, "line Values");
}

bool Holds(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& each : lines) {
        if (each == line) return true;
    }
    return false;
}

// How much greener than red the square at a check box's left end is, where the box and its tick
// are drawn: the editor's tick is green, its empty box grey on the dark panel.
float BoxGreen(const ChildRun& run, const std::string& label, const std::string& name) {
    float r = 0.0f, g = 0.0f, b = 0.0f, spread = 0.0f;
    if (sscanf(Item(run, label, "box " + name).c_str(), "mean %f,%f,%f spread %f", &r, &g, &b, &spread) != 4)
        return -1000.0f;
    return g - r;
}

class CommandWordTokenSelectorRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// Every word with "null" first and the command's word selected; typing filters on lowered
// names, capitals match nothing; a picked word's "KeyValues" opens the key-value store editor
// on the command's parameters completed from the word (the undeclared ones gone) and the count
// follows when it closes; Escape then sends nothing but the word stays written. The backdrop, a
// double click and Enter answer; without a command "KeyValues" opens nothing.
TEST_F(CommandWordTokenSelectorRunTest, CommandWordSelector) {
    std::vector<std::string> script = MenuUp();
    Add(&script, {"sel1-command-word heal params=old:INTEGER,amount:FLOAT", "wait-top EditorCommandWordSelector",
                  "wait 3", "comps open Title Values CommandWord HelpText KeyValues Filter"});
    Add(&script, {"click-comp Filter", "wait 2", "type heal", "wait 3", "comps heal Values Filter"});
    Add(&script, Erase(4));
    Add(&script, {"type HEAL", "wait 3", "comps capitals Values"});
    Add(&script, Erase(4));
    Add(&script, {"type generate_item_for\\s_player", "wait 3", "comps custom Values Filter"});
    Add(&script, {"click-comp Values 0", "wait 3", "comps picked CommandWord HelpText"});
    Add(&script, Click("KeyValues"));
    Add(&script, {"wait-top KeyValueStoreEditor", "wait-until settled 20", "kv-log params", "comps params HelpText"});
    Add(&script, Click("Back"));
    Add(&script, {"wait-top EditorCommandWordSelector", "wait-until settled 20", "comps back KeyValues"});
    Add(&script, {"keys Escape", "wait-top MainMenu", "sel1-log cancelled"});
    // The backdrop accepts the selected word.
    Add(&script, {"sel1-command-word heal", "wait-top EditorCommandWordSelector", "wait-until settled 20"});
    Add(&script, ClickBackdrop());
    Add(&script, {"wait-top MainMenu", "sel1-log backdrop"});
    // A double click on a line, then Enter after an arrow key.
    Add(&script, {"sel1-command-word null hide", "wait-top EditorCommandWordSelector", "wait-until settled 20",
                  "comps hidden KeyValues", "double-click-comp Values 1", "wait 3", "wait-top MainMenu",
                  "sel1-log double"});
    Add(&script, {"sel1-command-word null", "wait-top EditorCommandWordSelector", "wait-until settled 20", "keys Down",
                  "wait 3", "keys Return", "wait-top MainMenu", "sel1-log enter"});
    // No command: "KeyValues" has nothing to open; Cancel sends nothing.
    Add(&script, {"sel1-command-word heal none", "wait-top EditorCommandWordSelector", "wait-until settled 20"});
    Add(&script, Click("KeyValues"));
    Add(&script, {"wait 5", "comps none Values StageObjectName"});
    Add(&script, Click("Cancel"));
    Add(&script, {"wait-top MainMenu"});

    LogOnFailure failure_log;
    const ChildRun run = RunBench(script);
    failure_log.log = run.log;

    EXPECT_EQ(ReadComp(run, "open", "Title").text, "Run Command Word");
    const std::vector<std::string> all = Lines(run, "open");
    ASSERT_GT(all.size(), 10u);
    EXPECT_EQ(all[0], "null");
    for (const char* word : {"heal", "custom_heal", "trigger_heal", "play_animation"}) {
        EXPECT_TRUE(Holds(all, word)) << word;
    }
    const std::string heal_index = std::to_string(std::find(all.begin(), all.end(), "heal") - all.begin());
    EXPECT_EQ(Item(run, "open", "lines Values"), heal_index + "|" + std::to_string(all.size()))
        << "the command's word is selected";
    EXPECT_EQ(ReadComp(run, "open", "CommandWord").text, "heal");
    EXPECT_NE(ReadComp(run, "open", "HelpText").text.find("Heals actor"), std::string::npos);
    EXPECT_EQ(ReadComp(run, "open", "KeyValues").text, "Edit key values... (2)");

    const std::vector<std::string> heal = Lines(run, "heal");
    ASSERT_GE(heal.size(), 3u);
    for (const std::string& line : heal) {
        if (line.find("heal") == std::string::npos) ADD_FAILURE() << line;
    }
    for (const char* word : {"heal", "custom_heal", "trigger_heal"}) EXPECT_TRUE(Holds(heal, word)) << word;
    EXPECT_EQ(Item(run, "capitals", "lines Values"), "-1|0") << "the filter is not lowered";
    const char* const word = "generate_item_for_player";
    EXPECT_EQ(ReadComp(run, "custom", "Filter").text, word) << "typed spaces are taken out";
    EXPECT_EQ(Lines(run, "custom"), std::vector<std::string>{word});
    EXPECT_EQ(ReadComp(run, "picked", "CommandWord").text, word);

    // The key-value store editor on the command's parameters: the three the word declares were
    // added, "old" and "amount", which it does not declare, are gone.
    std::vector<std::string> keys;
    for (const std::string& value : Items(run, "params", "kv")) keys.push_back(value.substr(0, value.find('|')));
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"del_old", "item_type", "level"}));
    EXPECT_EQ(ReadComp(run, "params", "HelpText").text.rfind(std::string(word) + ": Generates item", 0), 0u)
        << ReadComp(run, "params", "HelpText").text;
    EXPECT_EQ(ReadComp(run, "back", "KeyValues").text, "Edit key values... (3)");

    // Escaped: no answer, but the word written by "KeyValues" stays, with its parameters.
    EXPECT_EQ(Item(run, "cancelled", "sel1 command"),
              std::string(word) + "|item_type:STRING,level:INTEGER,del_old:BOOLEAN");

    const std::vector<std::string> answers = Items(run, "answer", "message RunCommandWord");
    ASSERT_EQ(answers.size(), 3u) << "the backdrop, the double click and Enter answered; Escape and Cancel did not";
    EXPECT_EQ(answers[0], "heal");
    EXPECT_EQ(Item(run, "backdrop", "sel1 command"), "heal|");
    EXPECT_EQ(answers[1], all[1]);
    EXPECT_EQ(Item(run, "double", "sel1 command"), all[1] + "|");
    EXPECT_FALSE(ReadComp(run, "hidden", "KeyValues").own) << "the caller hid the button";
    EXPECT_EQ(answers[2], all[1]) << "arrow down from \"null\"";
    EXPECT_EQ(Item(run, "enter", "sel1 command"), all[1] + "|");

    EXPECT_EQ(Lines(run, "none"), all) << "the selector is still shown";
    EXPECT_FALSE(ReadComp(run, "none", "StageObjectName").found) << "no key-value store editor without a command";
}

// The key-value store editor's flags button opens the token selector on the value's flags and
// the ticked flags come back into the value; tokens come back in the order they were ticked;
// with a filter "SelectAll" ticks the shown ones (list order, other ticks kept); the backdrop
// accepts; Escape answers nothing; the callback gets the empty text when nothing is ticked.
TEST_F(CommandWordTokenSelectorRunTest, TokenSelector) {
    BenchOptions options;
    options.files = {{"editor-runs/tokens-store.xml",
                      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"store\">\n"
                      "<node id=\"values\" key.INTEGER.count=\"3\" />\n</array>\n</root>\n"}};
    std::vector<std::string> script = MenuUp();
    Add(&script,
        {"kv-open file:editor-runs/tokens-store.xml", "wait-top KeyValueStoreEditor", "wait-until settled 20"});
    Add(&script, Click("value_0_flags"));
    Add(&script, {"wait-top EditorTokenSelector", "wait-until settled 20",
                  "comps flags Title Token_PERSISTENT Token_SAVE_STATE Token_NO_REPLICATION"});
    Add(&script, Click("Token_NO_REPLICATION"));
    Add(&script, Click("Select"));
    Add(&script, {"wait-top KeyValueStoreEditor", "wait-until settled 20", "kv-log flags"});
    Add(&script, Click("Back"));
    Add(&script, {"wait-top MainMenu"});
    // Tick order.
    Add(&script, {"sel1-tokens Damage_Fire,poison,DAMAGE_ice,blunt chosen=blunt", "wait-top EditorTokenSelector",
                  "wait 20"});
    Add(&script, {"box-pixels boxes Token_blunt", "box-pixels boxes Token_poison", "wait 2"});
    Add(&script, Click("Token_poison"));
    Add(&script, Click("Token_Damage_Fire"));
    Add(&script, Click("Select"));
    Add(&script, {"wait-top MainMenu"});
    // A filter, "SelectAll", an untick, the backdrop.
    Add(&script, {"sel1-tokens Damage_Fire,poison,DAMAGE_ice,blunt chosen=blunt", "wait-top EditorTokenSelector",
                  "wait-until settled 20", "click-comp Filter", "wait 2", "type dam", "wait 3"});
    Add(&script, Click("SelectAll"));
    Add(&script, {"comps all Filter Token_Damage_Fire Token_poison Token_DAMAGE_ice Token_blunt",
                  "click-comp Filter", "wait 2"});
    Add(&script, Erase(3));
    Add(&script, Click("Token_DAMAGE_ice"));
    Add(&script, ClickBackdrop());
    Add(&script, {"wait-top MainMenu"});
    // The callback: Escape answers nothing, nothing ticked answers the empty text.
    Add(&script, {"sel1-tokens one,two callback", "wait-top EditorTokenSelector", "wait-until settled 20"});
    Add(&script, Click("Token_two"));
    Add(&script, {"keys Escape", "wait-top MainMenu"});
    Add(&script, {"sel1-tokens one,two callback", "wait-top EditorTokenSelector", "wait-until settled 20",
                  "comps again Token_two"});
    Add(&script, Click("Select"));
    Add(&script, {"wait-top MainMenu"});

    LogOnFailure failure_log;
    const ChildRun run = RunBench(script, options);
    failure_log.log = run.log;

    EXPECT_EQ(ReadComp(run, "flags", "Title").text, "Toggle Flags");
    EXPECT_EQ(ReadComp(run, "flags", "Token_PERSISTENT").check, 1);
    EXPECT_EQ(ReadComp(run, "flags", "Token_SAVE_STATE").check, 0);
    EXPECT_EQ(ReadComp(run, "flags", "Token_NO_REPLICATION").check, 0);
    EXPECT_TRUE(ReadComp(run, "flags", "Token_NO_REPLICATION").shown);
    const std::string count = Item(run, "flags", "kv");
    EXPECT_EQ(count.substr(0, count.find('|', count.find('|') + 1)), "count|INTEGER");
    EXPECT_NE(count.find("PERSISTENT"), std::string::npos) << count;
    EXPECT_NE(count.find("NO_REPLICATION"), std::string::npos) << count;

    const std::vector<std::string> answers = Items(run, "answer", "message RunTokens");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], "blunt,poison,Damage_Fire") << "the order they were ticked";
    EXPECT_GT(BoxGreen(run, "boxes", "Token_blunt"), 10.0f) << "a ticked token shows its tick";
    EXPECT_LT(BoxGreen(run, "boxes", "Token_poison"), 6.0f) << "an unticked one an empty box";
    EXPECT_EQ(ReadComp(run, "all", "Filter").text, "dam");
    EXPECT_TRUE(ReadComp(run, "all", "Token_Damage_Fire").own);
    EXPECT_TRUE(ReadComp(run, "all", "Token_DAMAGE_ice").own);
    EXPECT_FALSE(ReadComp(run, "all", "Token_poison").own) << "filtered out";
    EXPECT_EQ(ReadComp(run, "all", "Token_DAMAGE_ice").check, 1);
    EXPECT_EQ(ReadComp(run, "all", "Token_poison").check, 0);
    EXPECT_EQ(ReadComp(run, "all", "Token_blunt").check, 1) << "a hidden tick stays";
    EXPECT_EQ(answers[1], "Damage_Fire,blunt") << "list order after SelectAll, the untick taken out";

    EXPECT_EQ(ReadComp(run, "again", "Token_two").check, 0) << "a new opening starts from the chosen tokens";
    EXPECT_EQ(Items(run, "answer", "callback"), std::vector<std::string>{""});
}

}  // namespace
