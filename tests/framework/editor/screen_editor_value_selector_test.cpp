// The value selector in process on the project's UI file over a caller screen: the filter
// (case-insensitive, spaces removed), the preselected line, each way of answering or closing
// and what reaches the caller, the description of the selected value under a filter, the
// default receiver, the request the opener keeps, and the screen outside development.
#include "framework/editor/screen_editor_value_selector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/editor_project_files.h"
#include "tests/framework/ui/ui_test_services.h"

namespace screen_editor_value_selector_test {

using Lines = std::vector<std::string>;

using editor_test::ReadProjectFile;

bool g_development = true;
bool Development(const char* name) {
    return g_development && name && strcmp(name, "COBALTFERN_DEVELOPMENT_ENVIRONMENT") == 0;
}

// Records every answer as "key=value" ("key=(null)" for none) and whether the selector was
// still the top screen when it came.
class Caller : public Screen {
public:
    explicit Caller(const char* name) { SetName(name); }
    void OnScreenMessage(const char* key, const char* value) override {
        replies.push_back(std::string(key) + "=" + (value ? value : "(null)"));
        Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
        selector_on_top.push_back(top && strcmp(top->GetName(), ScreenEditorValueSelector::kName) == 0);
    }
    Lines replies;
    std::vector<bool> selector_on_top;
};

Array<String> Texts(const Lines& lines) {
    Array<String> texts;
    for (const std::string& line : lines) texts.Add(String(line.c_str()));
    return texts;
}

const Lines kKinds = {"BOX", "CYLINDER", "SPHERE", "MESH", "CAPSULE"};

class ScreenEditorValueSelectorTest : public testing::Test {
protected:
    void SetUp() override {
        g_development = true;
        services_.Start();
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, Development);
        ui_test::UIServices::Files()["editor/ui/EditorValueSelector.xml"] =
            ReadProjectFile("res/editor/ui/EditorValueSelector.xml");
        services_.StartScreenManager(ReadProjectFile("res/ui/templates.xml").c_str());
        selector_ = std::make_unique<ScreenEditorValueSelector>();
        caller_ = std::make_unique<Caller>("Caller");
        ASSERT_TRUE(Screen::Preload(selector_.get()));
        ASSERT_TRUE(Screen::Preload(caller_.get()));
        ASSERT_FALSE(selector_->disabled);
        ASSERT_NE(List(), nullptr) << "the UI file loads";
        manager().PushScreen(caller_.get());
    }
    void TearDown() override {
        ScreenEditorValueSelector::Close();
        manager().PopAllScreens(false);
        manager().screen_stack.Clear();
        services_.Stop();
        selector_.reset();
        caller_.reset();
        g_development = true;
    }
    static ScreenManager& manager() { return ScreenManager::Instance(); }

    void Open(const char* preselected = nullptr, bool select_none = true, const Lines& descriptions = {}) {
        ScreenEditorValueSelector::Show("Select ColliderType", caller_.get(), "SelectedColliderType", Texts(kKinds),
                                        preselected, select_none, Texts(descriptions));
        ASSERT_EQ(manager().GetScreenFromTop(0), selector_.get());
        Frames(1);
    }
    // Frames of the screens; the selector is fully shown after a quarter of a second.
    void Frames(int count) {
        for (int i = 0; i < count; i++) manager().UpdateScreens(0.1f);
    }
    void Settle() { Frames(4); }
    UICompListbox* List() const { return selector_->GetComp<UICompListbox>("Values"); }
    Lines ShownLines() const {
        Lines lines;
        for (int i = 0; i < List()->GetLineCount(); i++) lines.push_back(List()->GetLine(i)->id.c_str());
        return lines;
    }
    std::string Selected() const {
        const char* id = List()->GetSelectedLineId();
        return id ? id : "(none)";
    }
    std::string Text(const char* name) const { return manager().GetCompText(selector_->GetComp(name), "").c_str(); }
    void TypeFilter(const char* text) {
        manager().SetCompText(selector_->GetComp("Filter"), "%s", text);
        Frames(1);
    }
    void Click(const char* name) { selector_->OnClick(selector_->GetComp(name)); }
    void Key(int32_t key) {
        dr_event_t event = {};
        event.key.type = DR_EVENT_KEY_DOWN;
        event.key.key = key;
        manager().DeliverEventToScreen(&event, selector_.get());
    }
    bool Stacked() const { return manager().IsScreenInStack(selector_.get()) && !selector_->leaving; }

    ui_test::UIServices services_;
    std::unique_ptr<ScreenEditorValueSelector> selector_;
    std::unique_ptr<Caller> caller_;
};

TEST_F(ScreenEditorValueSelectorTest, TheFilterIgnoresCaseAndSpaces) {
    struct Case {
        const char* typed;
        const char* cleaned;
        Lines shown;
    };
    const Case cases[] = {
        {"", "", kKinds},
        {"Cyl", "Cyl", {"CYLINDER"}},
        {"c y l", "cyl", {"CYLINDER"}},
        {"s", "s", {"SPHERE", "MESH", "CAPSULE"}},
        {"ZZ", "ZZ", {}},
    };
    ASSERT_NO_FATAL_FAILURE(Open());
    for (const Case& c : cases) {
        TypeFilter(c.typed);
        EXPECT_EQ(Text("Filter"), c.cleaned) << c.typed;
        EXPECT_EQ(ShownLines(), c.shown) << c.typed;
    }
}

TEST_F(ScreenEditorValueSelectorTest, ThePreselectedLineIsSelectedWhileItIsShown) {
    struct Case {
        const char* preselected;
        const char* filter;
        const char* selected;
    };
    const Case cases[] = {
        {"SPHERE", "", "SPHERE"}, {"SPHERE", "sph", "SPHERE"}, {"SPHERE", "cyl", "(none)"},
        {"TORUS", "", "(none)"},  {nullptr, "", "(none)"},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Open(c.preselected));
        TypeFilter(c.filter);
        EXPECT_EQ(Selected(), c.selected) << (c.preselected ? c.preselected : "null") << " / " << c.filter;
        ScreenEditorValueSelector::Close();
    }
    // Duplicates are allowed; the first line of the value is selected.
    Array<String> twice = Texts({"A", "B", "A"});
    ScreenEditorValueSelector::Show("t", caller_.get(), "k", twice, "A", false);
    EXPECT_EQ(List()->GetSelectedIndex(), 0);
}

TEST_F(ScreenEditorValueSelectorTest, EachWayOfLeavingAnswersAsTheUserMeant) {
    enum Action { kSelect, kSelectNone, kCancel, kBackdrop, kEscape, kEnter, kDoubleClick };
    struct Case {
        Action action;
        bool with_selection;
        Lines replies;
        bool stays;
    };
    const Case cases[] = {
        {kSelect, true, {"SelectedColliderType=MESH"}, false},
        {kSelect, false, {}, false},
        // The screen manager hands a null text on as the empty one.
        {kSelectNone, true, {"SelectedColliderType="}, false},
        {kCancel, true, {}, false},
        {kBackdrop, true, {}, false},
        {kEscape, true, {}, false},
        {kEnter, true, {"SelectedColliderType=MESH"}, false},
        {kEnter, false, {}, true},
        {kDoubleClick, true, {"SelectedColliderType=MESH"}, false},
        {kDoubleClick, false, {}, true},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(static_cast<int>(c.action)) + (c.with_selection ? " selected" : "");
        caller_->replies.clear();
        caller_->selector_on_top.clear();
        ASSERT_NO_FATAL_FAILURE(Open(c.with_selection ? "MESH" : nullptr));
        Settle();
        switch (c.action) {
            case kSelect:
                Click("Select");
                break;
            case kSelectNone:
                Click("SelectNone");
                break;
            case kCancel:
                Click("Cancel");
                break;
            case kBackdrop:
                Click("fader");
                break;
            case kEscape:
                Key(27);
                break;
            case kEnter:
                Key(13);
                break;
            case kDoubleClick:
                selector_->OnDoubleClick(List());
                break;
        }
        EXPECT_EQ(caller_->replies, c.replies) << label;
        EXPECT_EQ(Stacked(), c.stays) << label;
        // The answer comes while the selector is still above the caller.
        for (bool on_top : caller_->selector_on_top) EXPECT_TRUE(on_top) << label;
        // A second click while it fades out answers nothing more.
        if (!c.stays) Click("Select");
        EXPECT_EQ(caller_->replies, c.replies) << label;
        Settle();
        EXPECT_EQ(manager().GetScreenFromTop(0), c.stays ? static_cast<Screen*>(selector_.get()) : caller_.get())
            << label;
        ScreenEditorValueSelector::Close();
    }
}

TEST_F(ScreenEditorValueSelectorTest, KeysMoveTheSelectionFromTheFilter) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Settle();
    TypeFilter("e");
    ASSERT_EQ(ShownLines(), (Lines{"CYLINDER", "SPHERE", "MESH", "CAPSULE"}));
    Key(40);  // arrow down
    Key(40);
    EXPECT_EQ(Selected(), "SPHERE");
    EXPECT_EQ(manager().pointers[0].focus, selector_->GetComp("Filter")) << "typing stays in the filter";
    Key(13);
    EXPECT_EQ(caller_->replies, (Lines{"SelectedColliderType=SPHERE"}));
}

TEST_F(ScreenEditorValueSelectorTest, TheSelectedValueShowsItsOwnDescription) {
    const Lines descriptions = {"a box", "a cylinder", "a sphere"};
    struct Case {
        const char* filter;
        int line;
        const char* shown;
    };
    const Case cases[] = {
        {"", 1, "a cylinder"},  {"", 4, ""},                         // past the descriptions
        {"", -1, ""},                                                // nothing selected
        {"sph", 0, "a sphere"}, {"s", 0, "a sphere"}, {"s", 1, ""},  // MESH has none
    };
    ASSERT_NO_FATAL_FAILURE(Open(nullptr, false, descriptions));
    Settle();
    for (const Case& c : cases) {
        TypeFilter(c.filter);
        List()->SetSelectedIndex(c.line);
        Frames(1);
        EXPECT_EQ(Text("ValueDescription"), c.shown) << c.filter << " line " << c.line;
    }
}

TEST_F(ScreenEditorValueSelectorTest, TheOpenerFillsTheScreenAndKeepsTheRequest) {
    Caller other("Other");
    ASSERT_TRUE(Screen::Preload(&other));
    manager().PushScreen(&other);
    // No receiver: the screen on top while the opener runs.
    ScreenEditorValueSelector::Show("Pick one", nullptr, "Picked", Texts(kKinds), "BOX", false, Texts({"first"}));
    const ScreenEditorValueSelectorRequest& request = ScreenEditorValueSelector::GetRequest();
    EXPECT_TRUE(request.shown);
    EXPECT_EQ(request.receiver, &other);
    EXPECT_EQ(Text("Title"), "Pick one");
    EXPECT_FALSE(selector_->GetComp("SelectNone")->IsVisible());
    EXPECT_EQ(request.second_values.Count(), 1);
    Settle();
    Click("Select");
    EXPECT_EQ(other.replies, (Lines{"Picked=BOX"}));
    EXPECT_TRUE(caller_->replies.empty());
    Settle();
    EXPECT_FALSE(request.shown) << "the request is over once the selector has left";
    EXPECT_EQ(selector_->receiver, nullptr);

    // An opening while the last one still fades out takes its place at once.
    ScreenEditorValueSelector::Show("First", caller_.get(), "One", Texts(kKinds), nullptr, true);
    Settle();
    Click("Cancel");
    ScreenEditorValueSelector::Show("Second", caller_.get(), "Two", Texts({"X"}), "X", true);
    EXPECT_TRUE(Stacked());
    EXPECT_EQ(Text("Title"), "Second");
    EXPECT_TRUE(selector_->GetComp("SelectNone")->IsVisible());
    // Close ends it at once, without an answer; the stack drops it on its next update.
    ScreenEditorValueSelector::Close();
    EXPECT_FALSE(selector_->active);
    Frames(1);
    EXPECT_FALSE(manager().IsScreenInStack(selector_.get()));
    EXPECT_FALSE(request.shown);
    EXPECT_TRUE(caller_->replies.empty());
    manager().PopScreen(&other, false);
}

// A caller that asks again from its answer (a second choice following the first) gets the
// selector open with its second question, under the same key text.
class AskingTwice : public Caller {
public:
    AskingTwice() : Caller("AskingTwice") {}
    void OnScreenMessage(const char* key, const char* value) override {
        Caller::OnScreenMessage(key, value);
        if (replies.size() == 1) {
            Array<String> second;
            second.Add(String("LEFT"));
            second.Add(String("RIGHT"));
            ScreenEditorValueSelector::Show("Which side", this, key, second, "RIGHT", false);
        }
    }
};

TEST_F(ScreenEditorValueSelectorTest, AnAnswerThatOpensTheSelectorAgainKeepsItOpen) {
    AskingTwice caller;
    ASSERT_TRUE(Screen::Preload(&caller));
    ScreenEditorValueSelector::Show("First", &caller, "Picked", Texts(kKinds), "BOX", false);
    Settle();
    Click("Select");
    EXPECT_TRUE(Stacked());
    EXPECT_EQ(Text("Title"), "Which side");
    EXPECT_EQ(ShownLines(), (Lines{"LEFT", "RIGHT"}));
    Settle();
    Key(13);
    EXPECT_EQ(caller.replies, (Lines{"Picked=BOX", "Picked=RIGHT"}));
    EXPECT_FALSE(Stacked());
}

TEST_F(ScreenEditorValueSelectorTest, OutsideDevelopmentTheScreenStaysDisabled) {
    g_development = false;
    ScreenEditorValueSelector outside;
    ASSERT_TRUE(Screen::Preload(&outside));
    EXPECT_TRUE(outside.disabled);
    EXPECT_EQ(outside.ui_set, nullptr);
}

}  // namespace screen_editor_value_selector_test
