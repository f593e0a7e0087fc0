// Edit boxes, list boxes and drop-down lists loaded from a UI file and driven through the
// screen manager's event entry: typed characters and keys reach the focused edit box, RETURN
// reports a click, keyboard focus locks a list box while a mouse click does not, and the
// component losing the focus is deselected.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_set.h"
#include "tests/engine/graphics/fonts/test_font.h"
#include "tests/framework/ui/ui_test_services.h"

namespace screen_list_input_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

const char* const kTemplates = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";
const char* const kUI = PROLOG
    "<root><array id=\"COMPONENTS\">"
    "<node type=\"EDITBOX\" name=\"name\" editbox.max_chars=\"5\" editbox.text=\"old\"/>"
    "<node type=\"LISTBOX\" name=\"list\"/>"
    "<node type=\"DROPDOWNLIST\" name=\"choice\" drop_down_list.lines=\"a,Alpha;b,Beta\"/>"
    "</array></root>";

class FormScreen : public Screen {
public:
    FormScreen() { SetName("Form"); }
    bool OnLoad() override { return LoadUIFromFile("ui/form.xml"); }
    bool OnClick(UIComp* comp) override {
        clicks.push_back(comp->name.c_str());
        return false;
    }
    void OnEditboxChanged(UICompEditbox*) override { text_changes++; }
    std::vector<std::string> clicks;
    int text_changes = 0;
};

class ScreenListInputTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        ui_test::UIServices::Files()["ui/form.xml"] = kUI;
        services_.StartScreenManager(kTemplates);
        ScreenManager& sm = ScreenManager::Instance();
        for (ScreenPointer& pointer : sm.pointers) pointer = ScreenPointer();
        sm.edit_mode = false;
        sm.all_screens_preloaded = true;  // events reach the screens
        screen_ = std::make_unique<FormScreen>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        sm.PushScreen(screen_.get());
        screen_->transition_phase = 1.0f;
        edit_ = screen_->GetComp<UICompEditbox>("name");
        list_ = screen_->GetComp<UICompListbox>("list");
        choice_ = screen_->GetComp<UICompDropDownList>("choice");
        ASSERT_TRUE(edit_ && list_ && choice_);
        edit_->font = font_.get();
    }
    void TearDown() override {
        ScreenManager& sm = ScreenManager::Instance();
        sm.PopAllScreens(false);
        sm.screen_stack.Clear();
        sm.all_screens_preloaded = false;
        for (ScreenPointer& pointer : sm.pointers) pointer = ScreenPointer();
        Screen::UnloadAllScreens();
        screen_.reset();
        services_.Stop();
    }

    static int Send(dr_event_t event) { return ScreenManager::Instance().HandleEvent(&event); }
    static dr_event_t Character(char c) {
        dr_event_t e{};
        e.character.type = DR_EVENT_CHARACTER;
        e.character.character = (uint8_t)c;
        return e;
    }
    static dr_event_t Key(int key) {
        dr_event_t e{};
        e.key.type = DR_EVENT_KEY_DOWN;
        e.key.key = key;
        return e;
    }

    ui_test::UIServices services_;
    test_support::TestFont font_{false};
    std::unique_ptr<FormScreen> screen_;
    UICompEditbox* edit_ = nullptr;
    UICompListbox* list_ = nullptr;
    UICompDropDownList* choice_ = nullptr;
};

TEST_F(ScreenListInputTest, TypingThroughTheManagerReachesTheFocusedEditBox) {
    ScreenManager& sm = ScreenManager::Instance();
    EXPECT_STREQ("old", edit_->text.c_str());
    sm.pointers[0].active = true;
    sm.SetKeyboardFocusComp(edit_);  // the first slot arriving starts editing, text selected
    ASSERT_TRUE(edit_->editing);
    EXPECT_TRUE(edit_->select_all);
    for (char c : std::string("ab|cdefg")) Send(Character(c));
    EXPECT_STREQ("abcde", edit_->text.c_str());  // the selection replaced, the bar refused, 5 at most
    Send(Key(8));
    EXPECT_STREQ("abcd", edit_->text.c_str());
    EXPECT_EQ(6, screen_->text_changes);  // five characters and the backspace
    Send(Key(13));
    EXPECT_EQ(std::vector<std::string>{"name"}, screen_->clicks);
}

TEST_F(ScreenListInputTest, KeyboardFocusLocksAListBoxAndBackUnlocksIt) {
    ScreenManager& sm = ScreenManager::Instance();
    sm.SetActiveControlInterface(UI_CONTROL_KEYBOARD);
    sm.SetFocusComp(&sm.pointers[1], list_);
    EXPECT_TRUE(list_->locked);
    Send(Key(27));
    EXPECT_FALSE(list_->locked);
    sm.SetActiveControlInterface(UI_CONTROL_MOUSE);
    list_->OnClick(nullptr);
    EXPECT_FALSE(list_->locked);
}

// The component losing the focus is told so: an edit box stops editing and a list box unlocks
// when the focus moves on or is taken away.
TEST_F(ScreenListInputTest, TheComponentLosingTheFocusIsDeselected) {
    ScreenManager& sm = ScreenManager::Instance();
    sm.pointers[0].active = true;
    struct Case {
        const char* what;
        UIComp* first;
        UIComp* next;
    } cases[] = {
        {"edit box to list box", edit_, list_},
        {"list box to edit box", list_, edit_},
        {"edit box to nothing", edit_, nullptr},
        {"list box to nothing", list_, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sm.SetKeyboardFocusComp(c.first);
        ASSERT_TRUE(c.first == edit_ ? edit_->editing : list_->locked);
        sm.SetKeyboardFocusComp(c.next);
        EXPECT_EQ(edit_->editing, c.next == edit_);
        EXPECT_EQ(list_->locked, c.next == list_);
        sm.SetKeyboardFocusComp(nullptr);
    }
}

TEST_F(ScreenListInputTest, DropDownLinesComeFromTheUIFile) {
    ASSERT_EQ(2, choice_->GetLineCount());
    EXPECT_STREQ("Beta", choice_->GetLine(1)->text.c_str());
    EXPECT_EQ("a", std::string(ScreenManager::Instance().GetCompValueAsString(choice_, "").c_str()));
}

}  // namespace screen_list_input_test
