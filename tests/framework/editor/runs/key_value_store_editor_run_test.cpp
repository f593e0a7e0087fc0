// The key-value store editor as a user works it: the real program, started headless in a child
// process on the main menu, the editor opened on a store read from a file written into the run,
// driven by clicks, long presses, typed keys and held keys through SDL's own event queue. The
// bench's steps answer the selectors and pickers for the user; the edited store and the
// components are read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

constexpr char kStoreFile[] = "editor-runs/kv-store.xml";
constexpr char kTooDeep[] =
    "Too deep key value store chain, not showing key value store. This limit can be adjusted if needed.";

std::string StoreFile(const std::string& attributes) {
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"store\">\n<node id=\"values\" " +
           attributes + " />\n</array>\n</root>\n";
}

// A screen named like the actor type editor, which the editor's pickers look for.
constexpr char kActorTypeEditorScreen[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"COMPONENTS\">\n"
    "<node name=\"backdrop\" type=\"RECTANGLE\" inherit=\"DefaultRectangle\" />\n</array>\n</root>\n";

std::vector<std::string> Click(const std::string& name) { return {"click-comp " + name, "wait 3"}; }

// After a picker or selector has gone the mouse first moves onto the component, as a user's
// does: the move that turns the keyboard selector off again is not the click's own.
std::vector<std::string> ClickAfterPicker(const std::string& name) {
    return {"move-comp " + name, "wait 2", "click-comp " + name, "wait 3"};
}

// A click into the editbox (its text selected), the text typed over it and Enter.
std::vector<std::string> TypeInto(const std::string& name, const std::string& text) {
    return {"click-comp " + name, "wait 2", "type " + text, "wait 2", "keys Return", "wait 3"};
}

// The key box of a value just added has the focus with its text selected; the user's typing is
// played after a click elsewhere (the row's value box) and a click back into the key box.
std::vector<std::string> TypeOverNewKey(int row, const std::string& text) {
    std::vector<std::string> steps = Click("value_" + std::to_string(row) + "_value");
    Add(&steps, TypeInto("value_" + std::to_string(row) + "_id", text));
    return steps;
}

std::vector<std::string> OpenStore(const std::string& options = "") {
    return {"kv-open file:" + std::string(kStoreFile) + options, "wait-top KeyValueStoreEditor", "wait 3"};
}

// The edited store's values as "KEY|TYPE|FLAGS|TEXT", in order.
std::vector<std::string> Values(const ChildRun& run, const std::string& label) { return Items(run, label, "kv"); }

std::string Value(const ChildRun& run, const std::string& label, int row) {
    const std::vector<std::string> values = Values(run, label);
    return row < static_cast<int>(values.size()) ? values[row] : "(missing)";
}

bool RedTint(const CompState& comp) { return comp.color[0] == 1.0f && comp.color[1] == 0.0f && comp.color[2] == 0.0f; }

class KeyValueStoreEditorRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// The rows of a store of ten types: each type's component, text and enabling; edits that land
// on Enter, on focus loss and on Back; a rename onto a used key refused; Ctrl+N's sorted type
// names and the PERSISTENT new key typed over; a picked sound without its extension; marks
// that follow their values across a delete; copy and paste captions; clones under free keys;
// the read-only paste popup; and, under a screen named "ActorTypeEditor", the "Not available"
// popup and the text prompt.
TEST_F(KeyValueStoreEditorRunTest, RowsEditsAndTheRowTools) {
    BenchOptions options;
    options.files = {
        {kStoreFile, StoreFile("key.BOOLEAN.on=\"true\" key.INTEGER.count=\"3\" key.FLOAT.speed=\"2.5\" "
                               "key.STRING.title=\"hello\" key.SOUND.step=\"\" key.PATH.route=\"\" "
                               "key.POSITION.spot=\"1,2,3\" key.SCRIPT.think=\"\" key.COLOR.tint=\"1,0,0,1\" "
                               "key.MODEL.shape=\"\"")},
        {"ui/menus/ActorTypeEditor.xml", kActorTypeEditorScreen},
    };
    std::vector<std::string> script = MenuUp();
    Add(&script, OpenStore());
    Add(&script, {"kv-log start",
                  "comps rows StageObjectName HelpText value_0_value value_1_value value_2_value value_3_value "
                  "value_4_value value_5_value value_6_value value_7_value value_8_value value_9_value value_1_type "
                  "value_6_type value_1_flags value_0_delete value_0_template_pick AddValue"});
    // Enter, focus loss, a refused rename.
    Add(&script, TypeInto("value_1_value", "42"));
    Add(&script, {"click-comp value_3_id", "wait 2", "type caption", "wait 2", "comps typed value_3_id"});
    Add(&script, Click("value_0_id"));
    Add(&script, TypeInto("value_2_id", "count"));
    Add(&script, {"kv-log edits", "comps refused value_2_id"});
    // Back applies the typed value; the same store opens again as it was left.
    Add(&script, {"click-comp value_2_value", "wait 2", "type 7.25", "wait 2"});
    Add(&script, Click("Back"));
    Add(&script, {"wait-top MainMenu"});
    Add(&script, OpenStore());
    Add(&script, {"kv-log back"});
    // A picked sound file loses its extension.
    Add(&script, Click("value_4_value"));
    Add(&script, {"pick-file sfx/wind.wav", "wait 3", "kv-log sound", "comps sound value_4_value"});
    // Ctrl+N offers the types; the new value's key is typed over at once.
    Add(&script, Keys("Left Ctrl+N"));
    Add(&script, {"kv-log offered", "kv-select STRING", "wait 3", "kv-log selected"});
    Add(&script, TypeOverNewKey(10, "greeting"));
    Add(&script, {"kv-log added"});
    // Marks follow their values across a delete; copy and paste show their counts.
    Add(&script, Click("value_1_select"));
    Add(&script, Click("value_3_select"));
    Add(&script, Click("value_0_delete"));
    Add(&script, Click("CopyKeyValues"));
    Add(&script, {"comps marks value_0_select value_1_select value_2_select CopyKeyValues PasteKeyValues"});
    // Two long presses on a row's "X" clone it twice under free keys.
    Add(&script, {"hold-comp value_0_delete 1.5", "wait 3", "hold-comp value_0_delete 1.5", "wait 3",
                  "kv-log clones"});
    Add(&script, Click("Back"));
    Add(&script, {"wait-top MainMenu", "push ActorTypeEditor", "wait-top ActorTypeEditor"});
    // Read-only keys: pasting is refused with a popup.
    Add(&script, OpenStore(" keys=0"));
    Add(&script, {"comps readonly value_0_id value_0_value value_0_delete AddValue"});
    Add(&script, Click("PasteKeyValues"));
    Add(&script, {"wait-top PopupMessage", "comps popup Text"});
    Add(&script, Click("Button_0"));
    Add(&script, {"wait-top KeyValueStoreEditor", "wait 3", "kv-log readonly"});
    // Under the actor type editor: paths are not offered, positions are typed.
    Add(&script, Click("value_4_value"));
    Add(&script, {"wait-top EditorPopup", "comps notavailable Title Text"});
    Add(&script, Click("Button_0"));
    Add(&script, {"wait-top KeyValueStoreEditor", "answer 5,6,7", "click-comp value_5_value", "wait 4",
                  "kv-log prompted"});

    LogOnFailure failure_log;
    const ChildRun run = RunBench(script, options);
    failure_log.log = run.log;

    // Each type's component and text; everything enabled with keys and values allowed.
    const std::vector<std::string> start = Values(run, "start");
    ASSERT_EQ(start.size(), 10u);
    EXPECT_EQ(start[0], "on|BOOLEAN|PERSISTENT|true");
    EXPECT_EQ(ReadComp(run, "rows", "StageObjectName").text, "Key Values");
    EXPECT_EQ(ReadComp(run, "rows", "HelpText").text, "A store read from a file.");
    EXPECT_EQ(ReadComp(run, "rows", "value_0_value").text, "true");
    EXPECT_EQ(ReadComp(run, "rows", "value_0_value").check, 1);
    EXPECT_EQ(ReadComp(run, "rows", "value_1_value").text, "3");
    EXPECT_EQ(ReadComp(run, "rows", "value_3_value").text, "hello");
    EXPECT_EQ(ReadComp(run, "rows", "value_4_value").text, "NONE - Pick...");
    EXPECT_EQ(ReadComp(run, "rows", "value_5_value").text, "0 points - Edit...");
    EXPECT_EQ(ReadComp(run, "rows", "value_7_value").text, "(empty)");
    EXPECT_EQ(ReadComp(run, "rows", "value_9_value").text, "NONE - Pick...");
    EXPECT_EQ(ReadComp(run, "rows", "value_1_type").text, "INTEGER");
    EXPECT_EQ(ReadComp(run, "rows", "value_6_type").text, "POSITION");
    EXPECT_EQ(ReadComp(run, "rows", "value_1_flags").text, "PERSISTENT");
    for (int row = 0; row < 10; row++) {
        EXPECT_TRUE(ReadComp(run, "rows", "value_" + std::to_string(row) + "_value").active) << row;
    }
    EXPECT_TRUE(ReadComp(run, "rows", "value_0_delete").shown);
    EXPECT_EQ(ReadComp(run, "rows", "value_0_delete").text, "X");
    EXPECT_FALSE(ReadComp(run, "rows", "value_0_template_pick").found) << "no template serves \"on\"";
    EXPECT_EQ(ReadComp(run, "rows", "AddValue").text, "+ Add New Value");

    // Enter and focus loss apply; the rename onto "count" is refused in red, the key kept.
    EXPECT_EQ(Value(run, "edits", 1), "count|INTEGER|PERSISTENT|42");
    EXPECT_EQ(Value(run, "edits", 3), "caption|STRING|PERSISTENT|hello");
    EXPECT_EQ(Value(run, "edits", 2), "speed|FLOAT|PERSISTENT|2.5");
    EXPECT_TRUE(RedTint(ReadComp(run, "refused", "value_2_id")));
    // Back applied the typed number before leaving.
    EXPECT_EQ(Value(run, "back", 2).substr(0, 16), "speed|FLOAT|PERS");
    EXPECT_NE(Value(run, "back", 2).find("|7.25"), std::string::npos) << Value(run, "back", 2);

    EXPECT_EQ(Value(run, "sound", 4), "step|SOUND|PERSISTENT|sfx/wind");
    EXPECT_EQ(ReadComp(run, "sound", "value_4_value").text, "sfx/wind");

    // Ctrl+N: the 24 type names in order; the new PERSISTENT value took the typed key.
    std::string offered = Item(run, "offered", "value selector");
    EXPECT_EQ(offered.substr(0, offered.find('|', offered.find('|', 2) + 1)), "1|Add New Key Value|AddNewKeyValue");
    const std::string names = offered.substr(offered.rfind('|') + 1);
    std::vector<std::string> listed;
    for (size_t at = 0; at <= names.size();) {
        const size_t end = std::min(names.find(',', at), names.size());
        listed.push_back(names.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(listed.size(), 24u);
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    EXPECT_EQ(listed.front(), "ACTOR_TYPE");
    EXPECT_EQ(listed.back(), "TRANSFORM");
    EXPECT_EQ(Value(run, "selected", 10).rfind("new_", 0), 0u) << Value(run, "selected", 10);
    EXPECT_EQ(Item(run, "selected", "kv focus"), "value_10_id typing selected");
    EXPECT_EQ(Value(run, "added", 10), "greeting|STRING|PERSISTENT|");

    // Marks on "caption" and "spot" (rows 3 and ... after "on" was deleted: rows 0 and 2).
    EXPECT_EQ(ReadComp(run, "marks", "value_0_select").check, 1);
    EXPECT_EQ(ReadComp(run, "marks", "value_1_select").check, 0);
    EXPECT_EQ(ReadComp(run, "marks", "value_2_select").check, 1);
    EXPECT_EQ(ReadComp(run, "marks", "CopyKeyValues").text, "Copy Selected Values (2)");
    EXPECT_EQ(ReadComp(run, "marks", "PasteKeyValues").text.rfind("Paste From Clipboard (2", 0), 0u);

    const std::vector<std::string> clones = Values(run, "clones");
    ASSERT_EQ(clones.size(), 12u);
    EXPECT_EQ(clones[10].substr(0, clones[10].find('|')), "count_clone");
    EXPECT_EQ(clones[11].substr(0, clones[11].find('|')), "count_clone2");
    EXPECT_EQ(clones[11], "count_clone2|INTEGER|PERSISTENT|42");

    // Read-only keys: key boxes off, values on, no "X", no add button, paste refused.
    EXPECT_FALSE(ReadComp(run, "readonly", "value_0_id").active);
    EXPECT_TRUE(ReadComp(run, "readonly", "value_0_value").active);
    EXPECT_FALSE(ReadComp(run, "readonly", "value_0_delete").found);
    EXPECT_FALSE(ReadComp(run, "readonly", "AddValue").found);
    EXPECT_EQ(ReadComp(run, "popup", "Text").text, "Read-only mode. Can't make changes.");
    EXPECT_EQ(Values(run, "readonly").size(), 12u);

    EXPECT_EQ(ReadComp(run, "notavailable", "Title").text, "Not available");
    EXPECT_EQ(ReadComp(run, "notavailable", "Text").text, "This feature is not available outside stage editor.");
    EXPECT_NE(Value(run, "prompted", 5).find("POSITION"), std::string::npos);
    EXPECT_NE(Value(run, "prompted", 5).find("|5"), std::string::npos) << Value(run, "prompted", 5);
}

// Three levels opened through nested stores made with Ctrl+N, a fourth refused with its line,
// a nested leave rebuilding its caller; the templates: the mixed file template refused with its
// line, registered ones on the first level only, picks from the template that earned the
// button, a Pick that appears after a rename and focus loss, and key suggestions by type.
TEST_F(KeyValueStoreEditorRunTest, NestedLevelsAndTemplates) {
    BenchOptions options;
    options.files = {
        {kStoreFile, StoreFile("key.STRING.item_type=\"\" key.STRING.startitem_0=\"\" key.SOUND.sound_loop=\"\" "
                               "key.INTEGER.difficulty=\"1\" key.STRING.label=\"\" key.INTEGER.item_type_count=\"0\"")},
    };
    std::vector<std::string> script = MenuUp();
    Add(&script, OpenStore());
    Add(&script, {"kv-log first",
                  "comps picks TitleTemplatePick value_0_template_pick value_1_template_pick value_2_template_pick "
                  "value_3_template_pick value_4_template_pick value_5_template_pick"});
    Add(&script, Click("value_0_template_pick"));
    Add(&script, {"kv-log picker0", "kv-choose SWORD", "wait 3"});
    Add(&script, ClickAfterPicker("value_1_template_pick"));
    Add(&script, {"kv-choose SWORD", "wait 3"});
    Add(&script, ClickAfterPicker("value_2_template_pick"));
    Add(&script, {"kv-log picker2", "kv-choose wind", "wait 3", "kv-log picked"});
    // A rename to a template's name shows its Pick once the key box lets go.
    Add(&script, {"move-comp value_4_id", "wait 2", "click-comp value_4_id", "wait 2", "type startitem_1", "wait 2"});
    Add(&script, Click("value_5_id"));
    Add(&script, {"wait 3", "comps renamed value_4_template_pick"});
    // The nested levels; the first level's "item_type" value goes along through the clipboard.
    Add(&script, Click("value_0_select"));
    Add(&script, Click("CopyKeyValues"));
    Add(&script, Keys("Left Ctrl+N"));
    Add(&script, {"kv-select KEY_VALUE_STORE", "wait 3", "keys Return", "wait 3"});
    Add(&script, ClickAfterPicker("value_6_value"));
    Add(&script, {"wait-top KeyValueStoreEditorSublevel1", "wait 3"});
    Add(&script, Click("PasteKeyValues"));
    Add(&script, Keys("Left Ctrl+N"));
    Add(&script, {"kv-select KEY_VALUE_STORE", "wait 3", "keys Return", "wait 3", "kv-log nested"});
    Add(&script, ClickAfterPicker("value_1_value"));
    Add(&script, {"wait-top KeyValueStoreEditorSublevel2", "wait 3"});
    Add(&script, Keys("Left Ctrl+N"));
    Add(&script, {"kv-select KEY_VALUE_STORE", "wait 3", "keys Return", "wait 3"});
    Add(&script, ClickAfterPicker("value_0_value"));
    Add(&script, {"wait 3", "kv-log third"});
    Add(&script, Click("Back"));
    Add(&script, {"wait-top KeyValueStoreEditorSublevel1", "wait 3", "comps back value_1_value", "kv-log second"});

    LogOnFailure failure_log;
    const ChildRun run = RunBench(script, options);
    failure_log.log = run.log;

    // The mixed file template is refused with its line; the valid one serves SOUND "sound_loop".
    EXPECT_GE(run.Count("Not all value types match in KeyValue template!"), 1);
    EXPECT_TRUE(ReadComp(run, "picks", "TitleTemplatePick").shown);
    const bool picks[] = {true, true, true, false, false, false};
    for (int row = 0; row < 6; row++) {
        EXPECT_EQ(ReadComp(run, "picks", "value_" + std::to_string(row) + "_template_pick").found, picks[row]) << row;
    }
    EXPECT_EQ(Item(run, "picker0", "key-value picker").rfind("1|Select Value For item_type|SelectedValue|", 0), 0u);
    EXPECT_NE(Item(run, "picker0", "key-value picker").find("SWORD=SWORD"), std::string::npos);
    EXPECT_NE(Item(run, "picker2", "key-value picker").find("wind=sfx/wind"), std::string::npos);
    EXPECT_EQ(Value(run, "picked", 0), "item_type|STRING|PERSISTENT|SWORD");
    EXPECT_EQ(Value(run, "picked", 1), "startitem_0|STRING|PERSISTENT|SWORD,1");
    EXPECT_EQ(Value(run, "picked", 2), "sound_loop|SOUND|PERSISTENT|sfx/wind");
    EXPECT_TRUE(ReadComp(run, "renamed", "value_4_template_pick").found);

    // Key suggestions by type: STRING boxes offer the registered names, INTEGER ones do not.
    const std::string string_names = Item(run, "first", "kv suggestions 4");
    const std::string integer_names = Item(run, "first", "kv suggestions 3");
    EXPECT_NE(string_names.find("startitem_1"), std::string::npos) << string_names;
    EXPECT_EQ(integer_names.find("startitem_1"), std::string::npos) << integer_names;

    // Registered templates serve the first level only.
    EXPECT_EQ(Value(run, "nested", 0), "item_type|STRING|PERSISTENT|SWORD");
    EXPECT_EQ(Item(run, "nested", "kv picks"), "");
    EXPECT_EQ(Item(run, "first", "kv picks"), "0,1,2");
    EXPECT_EQ(Item(run, "third", "kv level"), "KeyValueStoreEditorSublevel2");
    EXPECT_EQ(run.Count(std::string("[POPUP] ") + kTooDeep), 1);
    EXPECT_EQ(Values(run, "third").size(), 1u);
    // Back on the second level its nested row shows the third level's store.
    EXPECT_EQ(ReadComp(run, "back", "value_1_value").text.substr(0, 2), "1:");
    EXPECT_EQ(Item(run, "second", "kv level"), "KeyValueStoreEditorSublevel1");
}

}  // namespace
