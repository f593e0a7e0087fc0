// The command-word selector in-process on a real screen manager over the project's UI file and
// templates: every registered word listed by id with the caller's word selected, the filter
// (spaces taken out, names lowered, the filter as typed), the details of the selected word, the
// ways that answer (written into the command and sent) and those that do not, and "KeyValues"
// completing the command's parameters from the word's declared ones in the key-value store
// editor, with the count shown when that editor closes. Without a command the button does
// nothing.
#include "framework/editor/screen_editor_command_word_selector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/data/command_words.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/key_strokes.h"

namespace screen_editor_command_word_selector_test {

using Names = std::vector<std::string>;

// The words these tests add to the process-wide registry; other tests' words stay there too.
struct Word {
    const char* name;
    const char* help;
};
const Word kWords[] = {
    {"cwsel_heal", "Heals by [FLOAT amount] from [STRING healer]."},
    {"cwsel_custom_heal", "Custom heal of [INTEGER points]."},
    {"CwSel_Loud", "Shouts."},
    {"cwsel_take_all", "Sets every key value {all_key_values} and [STRING label]."},
};

// The screen the selector is opened from: it records the answers.
class Caller : public Screen {
public:
    Caller() { SetName("CommandWordCaller"); }
    void OnScreenMessage(const char* key, const char* value) override {
        messages.push_back(std::string(key ? key : "") + "=" + (value ? value : "(null)"));
    }
    std::vector<std::string> messages;
};

class CommandWordSelectorTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        program_.parameters.developer_mode = true;
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(1280, 720));
        if (GetCommandWordCount() == 0) RegisterCommandWord("null", "Null command.");
        for (const Word& word : kWords) RegisterCommandWord(word.name, word.help);
        ScreenEditorCommandWordSelector::Close();
        caller_ = std::make_unique<Caller>();
        ASSERT_TRUE(Screen::Preload(caller_.get()));
        selector_ = std::make_unique<ScreenEditorCommandWordSelector>();
        ASSERT_TRUE(Screen::Preload(selector_.get()));
        ASSERT_FALSE(selector_->disabled);
        ASSERT_NE(selector_->ui_set, nullptr) << "the UI file loads";
        editor_levels_.push_back(std::make_unique<ScreenKeyValueStoreEditor>());
        for (const char* name : {"KeyValueStoreEditorSublevel1", "KeyValueStoreEditorSublevel2"}) {
            editor_levels_.push_back(std::make_unique<ScreenKeyValueStoreEditorSublevel>(name));
        }
        for (auto& level : editor_levels_) ASSERT_TRUE(Screen::Preload(level.get()));
        manager().PushScreen(caller_.get());
    }
    void TearDown() override {
        PopScreens();
        ScreenEditorCommandWordSelector::Close();
        editor_levels_.clear();
        selector_.reset();
        caller_.reset();
        CloseEditor();
    }
    void AddFiles() override {
        for (const char* file : {"EditorCommandWordSelector", "KeyValueStoreEditor"}) {
            const std::string path = std::string("editor/ui/") + file + ".xml";
            ui_test::UIServices::Files()[path] = stage_editor_test::ReadProjectFile(("res/" + path).c_str());
        }
    }

    static uint16_t Id(const char* name) { return GetCommandWordId(name); }
    // Every registered name in id order that holds the text.
    static Names RegisteredNamesWith(const std::string& part) {
        Names names;
        for (int id = 0; id < GetCommandWordCount(); id++) {
            const std::string name = GetCommandWordName(static_cast<uint16_t>(id));
            if (name.find(part) != std::string::npos) names.push_back(name);
        }
        return names;
    }
    void Open(Command* command, bool key_values = true) {
        ScreenEditorCommandWordSelector::Show("Pick A Word", nullptr, "Picked", command, key_values);
        ASSERT_EQ(manager().GetScreenFromTop(0), selector_.get());
    }
    UICompListbox* List() const { return selector_->GetComp<UICompListbox>("Values"); }
    Names Lines() const {
        Names lines;
        for (int i = 0; List() && i < List()->GetLineCount(); i++) lines.push_back(List()->GetLine(i)->id.c_str());
        return lines;
    }
    std::string Selected() const {
        const char* id = List() ? List()->GetSelectedLineId() : nullptr;
        return id ? id : "(none)";
    }
    std::string Text(Screen* screen, const char* name) const {
        return manager().GetCompText(screen->GetComp(name), "(none)").c_str();
    }
    void TypeFilter(const char* text) {
        UICompEditbox* box = selector_->GetComp<UICompEditbox>("Filter");
        ASSERT_NE(box, nullptr);
        box->SetText("%s", text);
        selector_->OnUpdate(0.0f);
    }
    void SelectLine(const char* name) {
        List()->SelectLineById(name);
        ASSERT_EQ(Selected(), name);
    }
    bool Click(const char* name) {
        UIComp* comp = selector_->GetComp(name);
        EXPECT_NE(comp, nullptr) << name;
        return comp && selector_->OnClick(comp);
    }
    void Key(int key) {
        const dr_event_t event = test_support::PressKey({}, key);
        EXPECT_TRUE(selector_->OnEvent(&event));
        test_support::ReleaseKey({}, key);
    }
    // The stack runs until the selector has left or the frames run out.
    bool Leaves() {
        for (int i = 0; i < 200 && manager().IsScreenInStack(selector_.get()); i++) manager().UpdateScreens(0.1f);
        return !manager().IsScreenInStack(selector_.get());
    }
    static Names Keys(const KeyValueStore* store) {
        Names keys;
        for (int i = 0; i < store->GetCount(); i++) keys.push_back(store->GetKeyValueAt(i)->GetName());
        return keys;
    }

    std::unique_ptr<Caller> caller_;
    std::unique_ptr<ScreenEditorCommandWordSelector> selector_;
    std::vector<std::unique_ptr<ScreenKeyValueStoreEditor>> editor_levels_;
};

TEST_F(CommandWordSelectorTest, EveryWordIsListedByIdWithTheCommandsWordSelectedAndDescribed) {
    Command command;
    command.command_word = Id("cwsel_custom_heal");
    Open(&command);
    EXPECT_EQ(Text(selector_.get(), "Title"), "Pick A Word");
    EXPECT_EQ(Lines(), RegisteredNamesWith(""));
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines()[0], "null");
    EXPECT_EQ(Selected(), "cwsel_custom_heal");
    EXPECT_EQ(Text(selector_.get(), "CommandWord"), "cwsel_custom_heal");
    EXPECT_EQ(Text(selector_.get(), "HelpText"), GetCommandWord(Id("cwsel_custom_heal"))->help.c_str());
    EXPECT_EQ(Text(selector_.get(), "KeyValues"), "Edit key values... (0)");
    const ScreenEditorCommandWordSelectorRequest& request = ScreenEditorCommandWordSelector::GetRequest();
    EXPECT_TRUE(request.shown);
    EXPECT_EQ(request.receiver, caller_.get()) << "no receiver: the caller on top";
    EXPECT_EQ(request.command, &command);

    // The details follow the selection; without one they describe "null".
    SelectLine("cwsel_heal");
    selector_->OnUpdate(0.0f);
    EXPECT_EQ(Text(selector_.get(), "CommandWord"), "cwsel_heal");
    List()->ClearSelection();
    selector_->OnUpdate(0.0f);
    EXPECT_EQ(Text(selector_.get(), "CommandWord"), "null");
    EXPECT_EQ(selector_->GetSelectedCommandWord(), 0);
}

TEST_F(CommandWordSelectorTest, TheFilterLowersTheNamesButNotWhatIsTyped) {
    Command command;
    command.command_word = Id("cwsel_heal");
    Open(&command);
    const struct {
        const char* typed;
        const char* shown;  // the filter as it is left in the editbox
        Names lines;
        const char* selected;
    } cases[] = {
        {"cwsel_", "cwsel_", {"cwsel_heal", "cwsel_custom_heal", "CwSel_Loud", "cwsel_take_all"}, "cwsel_heal"},
        {"cwsel heal", "cwselheal", {}, "(none)"},
        {"cw sel_ heal", "cwsel_heal", {"cwsel_heal"}, "cwsel_heal"},
        {"_heal", "_heal", RegisteredNamesWith("_heal"), "cwsel_heal"},
        {"sel_loud", "sel_loud", {"CwSel_Loud"}, "(none)"},
        {"CWSEL", "CWSEL", {}, "(none)"},
        {"", "", RegisteredNamesWith(""), "cwsel_heal"},
    };
    for (const auto& c : cases) {
        TypeFilter(c.typed);
        EXPECT_EQ(Text(selector_.get(), "Filter"), c.shown) << c.typed;
        EXPECT_STREQ(selector_->filter.c_str() ? selector_->filter.c_str() : "", c.shown) << c.typed;
        EXPECT_EQ(Lines(), c.lines) << c.typed;
        EXPECT_EQ(Selected(), c.selected) << c.typed << ": the command's word stays selected while it shows";
    }
}

TEST_F(CommandWordSelectorTest, SelectTheBackdropEnterAndADoubleClickAnswerEscapeAndCancelDoNot) {
    const struct {
        const char* how;
        bool answers;
    } cases[] = {
        {"Select", true}, {"fader", true}, {"enter", true}, {"double", true}, {"escape", false}, {"Cancel", false},
    };
    for (const auto& c : cases) {
        Command command;
        command.command_word = Id("cwsel_heal");
        Open(&command);
        SelectLine("CwSel_Loud");
        if (std::string(c.how) == "enter") {
            Key(13);
        } else if (std::string(c.how) == "escape") {
            Key(27);
        } else if (std::string(c.how) == "double") {
            EXPECT_TRUE(selector_->OnDoubleClick(List()));
        } else {
            EXPECT_TRUE(Click(c.how));
        }
        if (c.answers) {
            ASSERT_EQ(caller_->messages.size(), 1u) << c.how;
            EXPECT_EQ(caller_->messages[0], "Picked=CwSel_Loud") << c.how;
            EXPECT_EQ(command.command_word, Id("CwSel_Loud")) << c.how;
        } else {
            EXPECT_TRUE(caller_->messages.empty()) << c.how;
            EXPECT_EQ(command.command_word, Id("cwsel_heal")) << c.how << ": the command keeps its word";
        }
        EXPECT_TRUE(Leaves()) << c.how;
        EXPECT_FALSE(ScreenEditorCommandWordSelector::GetRequest().shown) << c.how;
        EXPECT_EQ(selector_->target, nullptr) << c.how << ": the command is let go on leaving";
        caller_->messages.clear();
    }
    // A double click elsewhere is not the selector's.
    Command command;
    Open(&command);
    EXPECT_FALSE(selector_->OnDoubleClick(selector_->GetComp("Title")));
    EXPECT_FALSE(selector_->leaving);
}

TEST_F(CommandWordSelectorTest, WithoutASelectedLineOrACommandNothingIsWrittenButTheSelectorStillCloses) {
    Command command;
    command.command_word = Id("cwsel_heal");
    Open(&command);
    TypeFilter("cwsel_custom");
    ASSERT_EQ(Selected(), "(none)");
    EXPECT_TRUE(Click("Select"));
    EXPECT_TRUE(caller_->messages.empty());
    EXPECT_EQ(command.command_word, Id("cwsel_heal"));
    EXPECT_TRUE(Leaves());

    // No command: the answer is still sent.
    ScreenEditorCommandWordSelector::Show("No Command", caller_.get(), "Bare", nullptr, false);
    SelectLine("cwsel_heal");
    Key(13);
    EXPECT_EQ(caller_->messages, Names{"Bare=cwsel_heal"});
    EXPECT_TRUE(Leaves());
}

TEST_F(CommandWordSelectorTest, KeyValuesCompletesTheDeclaredParametersAndDropsTheOthersUnlessTheWordTakesAll) {
    const struct {
        const char* word;
        Names after;  // the command has "old" (INTEGER 7) and "amount" (FLOAT 2) before
    } cases[] = {
        {"cwsel_heal", {"amount", "healer"}},
        {"cwsel_custom_heal", {"points"}},
        {"cwsel_take_all", {"old", "amount", "label"}},
        {"CwSel_Loud", {}},
    };
    for (const auto& c : cases) {
        Command command;
        command.command_word = Id("null");
        command.parameters->SetKeyValueInteger("old", 7);
        command.parameters->SetKeyValueFloat("amount", 2.0f);
        Open(&command);
        SelectLine(c.word);
        EXPECT_TRUE(Click("KeyValues"));
        EXPECT_EQ(command.command_word, Id(c.word)) << c.word << ": written at once";
        EXPECT_TRUE(caller_->messages.empty()) << c.word;
        EXPECT_EQ(Keys(command.parameters), c.after) << c.word;
        if (const KeyValueFloat* amount = command.parameters->FindKeyValueFloat("amount")) {
            EXPECT_FLOAT_EQ(amount->value, 2.0f) << c.word << ": a parameter already there keeps its value";
        }
        // Added parameters are copies of the declared ones, of the declared type.
        const KeyValueStore* declared = GetCommandWord(Id(c.word))->parameters;
        for (int i = 0; i < declared->GetCount(); i++) {
            const KeyValue* own = command.parameters->FindKeyValue(declared->GetKeyValueAt(i)->GetName());
            ASSERT_NE(own, nullptr) << c.word;
            EXPECT_NE(own, declared->GetKeyValueAt(i)) << c.word;
            EXPECT_EQ(own->GetType(), declared->GetKeyValueAt(i)->GetType()) << c.word;
        }
        // The key-value store editor is on top, on the command's parameters, under the word's help.
        Screen* top = manager().GetScreenFromTop(0);
        ASSERT_EQ(top, editor_levels_[0].get()) << c.word;
        EXPECT_EQ(editor_levels_[0]->store, command.parameters) << c.word;
        const std::string header = std::string(c.word) + ": " + GetCommandWord(Id(c.word))->help.c_str();
        EXPECT_EQ(Text(top, "HelpText"), header) << c.word;

        // Back in the selector the button counts the parameters; a cancel keeps the word.
        manager().PopScreen(top, false);
        manager().UpdateScreens(0.1f);
        ASSERT_EQ(manager().GetScreenFromTop(0), selector_.get()) << c.word;
        EXPECT_EQ(Text(selector_.get(), "KeyValues"),
                  "Edit key values... (" + std::to_string(c.after.size()) + ")")
            << c.word;
        EXPECT_TRUE(Click("Cancel"));
        EXPECT_TRUE(Leaves()) << c.word;
        EXPECT_EQ(command.command_word, Id(c.word)) << c.word << ": the cancel does not undo the word";
        EXPECT_TRUE(caller_->messages.empty()) << c.word;
        PopScreens();
        manager().PushScreen(caller_.get());
    }
}

TEST_F(CommandWordSelectorTest, WithoutACommandOrWithTheButtonHiddenKeyValuesOpensNothing) {
    // No command: the button shown still has nothing to edit.
    ScreenEditorCommandWordSelector::Show("No Command", caller_.get(), "Bare", nullptr, true);
    SelectLine("cwsel_heal");
    EXPECT_TRUE(Click("KeyValues"));
    EXPECT_EQ(manager().GetScreenFromTop(0), selector_.get()) << "no key-value store editor";
    EXPECT_FALSE(selector_->leaving);
    EXPECT_TRUE(Click("Cancel"));
    EXPECT_TRUE(Leaves());

    // The caller hid the button: only the word is the selector's, the parameters stay.
    Command command;
    command.parameters->SetKeyValueInteger("old", 7);
    Open(&command, false);
    UIComp* button = selector_->GetComp("KeyValues");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->visible);
    SelectLine("cwsel_heal");
    EXPECT_TRUE(Click("KeyValues"));
    EXPECT_EQ(manager().GetScreenFromTop(0), selector_.get());
    EXPECT_EQ(Keys(command.parameters), Names{"old"});
    EXPECT_TRUE(Click("Select"));
    EXPECT_EQ(command.command_word, Id("cwsel_heal"));
    EXPECT_EQ(Keys(command.parameters), Names{"old"});
    EXPECT_EQ(caller_->messages, Names{"Picked=cwsel_heal"});
}

TEST_F(CommandWordSelectorTest, ASecondOpeningWhileItIsUpLeavesTheFirstCallersCommand) {
    // The key-value store editor opened from the selector may hold a command word of its own.
    Command outer, inner;
    outer.command_word = Id("cwsel_heal");
    inner.command_word = Id("CwSel_Loud");
    Open(&outer);
    ScreenEditorCommandWordSelector::Show("Inner", caller_.get(), "Inner", &inner, true);
    EXPECT_EQ(selector_->target, &outer);
    EXPECT_EQ(ScreenEditorCommandWordSelector::GetRequest().command, &outer);
    EXPECT_EQ(Text(selector_.get(), "Title"), "Pick A Word");
    SelectLine("cwsel_custom_heal");
    EXPECT_TRUE(Click("Select"));
    EXPECT_EQ(caller_->messages, Names{"Picked=cwsel_custom_heal"});
    EXPECT_EQ(outer.command_word, Id("cwsel_custom_heal"));
    EXPECT_EQ(inner.command_word, Id("CwSel_Loud"));
    EXPECT_TRUE(Leaves());
}

TEST_F(CommandWordSelectorTest, KeysMoveTheListSelectionAndGiveTheFilterTheFocus) {
    Command command;
    command.command_word = Id("cwsel_heal");
    Open(&command);
    TypeFilter("cwsel_");
    UIComp* field = selector_->GetComp("Filter");
    manager().SetKeyboardFocusComp(List());
    Key(40);  // arrow down
    EXPECT_EQ(Selected(), "cwsel_custom_heal");
    EXPECT_EQ(manager().pointers[0].focus, field);
    Key(38);  // arrow up
    EXPECT_EQ(Selected(), "cwsel_heal");
    // Other events are used up without effect.
    dr_event_t up = test_support::KeyEvent(DR_EVENT_KEY_UP, 27);
    EXPECT_TRUE(selector_->OnEvent(&up));
    EXPECT_FALSE(selector_->leaving);
}

// The stand-in's requests still work where no selector screen exists.
TEST(CommandWordSelectorRequest, IsKeptWithoutTheScreen) {
    Command command;
    ScreenEditorCommandWordSelector::Show("Title", nullptr, "Key", &command, true);
    const ScreenEditorCommandWordSelectorRequest& request = ScreenEditorCommandWordSelector::GetRequest();
    EXPECT_TRUE(request.shown);
    EXPECT_STREQ(request.title.c_str(), "Title");
    EXPECT_STREQ(request.reply_key.c_str(), "Key");
    EXPECT_EQ(request.command, &command);
    EXPECT_TRUE(request.key_values_shown);
    ScreenEditorCommandWordSelector::Close();
    EXPECT_FALSE(ScreenEditorCommandWordSelector::GetRequest().shown);
    EXPECT_EQ(ScreenEditorCommandWordSelector::GetRequest().command, nullptr);
}

}  // namespace screen_editor_command_word_selector_test
