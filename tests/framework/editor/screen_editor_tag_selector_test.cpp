// The tag selector in process on the project's UI file over a caller screen: one generated box
// per registered tag that never reaches the UI file, the filter that never hides a ticked tag,
// accepting and cancelling with what reaches the caller's set and the caller, registering a
// tag from the filter (also into a full registry), the help text on hover and the typing that
// moves into the filter.
#include "framework/editor/screen_editor_tag_selector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/tags.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/editor/editor_project_files.h"
#include "tests/framework/ui/ui_test_services.h"

namespace screen_editor_tag_selector_test {

using Lines = std::vector<std::string>;

using editor_test::Development;
using editor_test::ReadProjectFile;

class Caller : public Screen {
public:
    Caller() { SetName("Caller"); }
    void OnScreenMessage(const char* key, const char* value) override {
        replies.push_back(std::string(key) + "=" + (value ? value : "(null)"));
    }
    Lines replies;
};

class ScreenEditorTagSelectorTest : public testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        TagRegistry::Start();
        for (const char* name : {"Fire", "ice", "fireproof", "Metal"}) TagRegistry::GetTagById(name);
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, Development);
        ui_test::UIServices::Files()["editor/ui/EditorTagSelector.xml"] =
            ReadProjectFile("res/editor/ui/EditorTagSelector.xml");
        services_.StartScreenManager(ReadProjectFile("res/ui/templates.xml").c_str());
        selector_ = std::make_unique<ScreenEditorTagSelector>();
        caller_ = std::make_unique<Caller>();
        ASSERT_TRUE(Screen::Preload(selector_.get()));
        ASSERT_TRUE(Screen::Preload(caller_.get()));
        ASSERT_NE(selector_->GetComp("aligner_values"), nullptr) << "the UI file loads";
        manager().PushScreen(caller_.get());
        caller_tags_.Clear();
        caller_tags_.AddTag("Metal");
    }
    void TearDown() override {
        ScreenEditorTagSelector::Close();
        manager().PopAllScreens(false);
        manager().screen_stack.Clear();
        manager().DeletePendingComponents();
        TagRegistry::Start();
        services_.Stop();
        selector_.reset();
        caller_.reset();
    }
    static ScreenManager& manager() { return ScreenManager::Instance(); }

    void Open() {
        ScreenEditorTagSelector::Show("Select tags", caller_.get(), "AnimTags", &caller_tags_);
        ASSERT_EQ(manager().GetScreenFromTop(0), selector_.get());
        Frames(4);
    }
    void Frames(int count) {
        for (int i = 0; i < count; i++) manager().UpdateScreens(0.1f);
    }
    UIComp* Box(const char* tag) const { return selector_->GetComp(String::Format("Token_%s", tag).c_str()); }
    // The boxes shown, each followed by " x" when ticked.
    Lines ShownBoxes() const {
        Lines shown;
        for (int id = 0; id < TagRegistry::GetCount(); id++) {
            const UIComp* box = Box(TagRegistry::GetTagName(id));
            if (box && box->IsVisible()) {
                shown.push_back(std::string(TagRegistry::GetTagName(id)) +
                                (manager().GetCheckboxValue(box, false) ? " x" : ""));
            }
        }
        return shown;
    }
    void TypeFilter(const char* text) {
        manager().SetCompText(selector_->GetComp("Filter"), "%s", text);
        Frames(1);
    }
    void Click(UIComp* comp) {
        ASSERT_NE(comp, nullptr);
        // A box ticks itself on a click before the screen hears of it.
        if (comp->type == UICOMP_CHECKBOX) manager().SetCheckboxValue(comp, !manager().GetCheckboxValue(comp, false));
        selector_->OnClick(comp);
    }
    void Click(const char* name) { Click(selector_->GetComp(name)); }
    void Deliver(const dr_event_t& event) { manager().DeliverEventToScreen(&event, selector_.get()); }
    void Key(int32_t key) {
        dr_event_t event = {};
        event.key.type = DR_EVENT_KEY_DOWN;
        event.key.key = key;
        Deliver(event);
    }
    std::string Text(const char* name) const { return manager().GetCompText(selector_->GetComp(name), "").c_str(); }

    ui_test::UIServices services_;
    std::unique_ptr<ScreenEditorTagSelector> selector_;
    std::unique_ptr<Caller> caller_;
    Tags caller_tags_;
};

TEST_F(ScreenEditorTagSelectorTest, EveryRegisteredTagHasATemporaryBox) {
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(ShownBoxes(), (Lines{"NULL", "Fire", "ice", "fireproof", "Metal x"}));
    for (const char* tag : {"NULL", "Fire", "ice", "fireproof", "Metal"}) {
        const UIComp* box = Box(tag);
        ASSERT_NE(box, nullptr) << tag;
        EXPECT_FALSE(box->save_to_ui_xml) << tag << " never reaches the UI file";
        EXPECT_EQ(box->parent, selector_->GetComp("aligner_values")) << tag;
        EXPECT_STREQ(manager().GetCompText(box, "").c_str(), tag);
    }
    // Opening again rebuilds the boxes instead of adding more.
    ScreenEditorTagSelector::Close();
    ASSERT_NO_FATAL_FAILURE(Open());
    int boxes = 0;
    for (int i = 0; i < selector_->ui_set->GetComponentCount(); i++) {
        if (strncmp(selector_->ui_set->GetComponent(i)->name.c_str(), "Token_", 6) == 0) boxes++;
    }
    EXPECT_EQ(boxes, TagRegistry::GetCount());
}

TEST_F(ScreenEditorTagSelectorTest, TickedTagsStayWhateverTheFilter) {
    struct Case {
        const char* typed;
        Lines shown;
    };
    const Case cases[] = {
        {"FIRE", {"Fire", "fireproof", "Metal x"}},
        {"f i r e p", {"fireproof", "Metal x"}},
        {"ic", {"ice", "Metal x"}},
        {"zzz", {"Metal x"}},
        {"", {"NULL", "Fire", "ice", "fireproof", "Metal x"}},
    };
    ASSERT_NO_FATAL_FAILURE(Open());
    for (const Case& c : cases) {
        TypeFilter(c.typed);
        EXPECT_EQ(ShownBoxes(), c.shown) << c.typed;
        if (strchr(c.typed, ' ')) {
            EXPECT_EQ(Text("Filter"), "firep") << "spaces are taken out of the typed text";
        }
    }
}

TEST_F(ScreenEditorTagSelectorTest, AcceptingWritesTheSetBackAndCancelLeavesIt) {
    enum Action { kSelect, kBackdrop, kEscape, kCancel };
    struct Case {
        Action action;
        bool select_none_first;
        Lines replies;
        const char* caller_set;
    };
    const Case cases[] = {
        {kSelect, false, {"AnimTags=Fire,Metal"}, "Fire,Metal"},
        {kBackdrop, false, {"AnimTags=Fire,Metal"}, "Fire,Metal"},
        {kEscape, false, {"AnimTags=Fire,Metal"}, "Fire,Metal"},
        {kCancel, false, {}, "Metal"},
        {kSelect, true, {"AnimTags="}, "(none)"},
        {kCancel, true, {}, "Metal"},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(static_cast<int>(c.action)) + (c.select_none_first ? " none" : "");
        caller_tags_.Clear();
        caller_tags_.AddTag("Metal");
        caller_->replies.clear();
        ASSERT_NO_FATAL_FAILURE(Open());
        Click(Box("Fire"));
        if (c.select_none_first) {
            Click("SelectNone");
            EXPECT_EQ(ShownBoxes(), (Lines{"NULL", "Fire", "ice", "fireproof", "Metal"})) << label;
            EXPECT_TRUE(caller_->replies.empty()) << label << ": none answers nothing yet";
        }
        EXPECT_TRUE(caller_tags_.ContainsTag("Metal") && !caller_tags_.ContainsTag("Fire")) << label;
        switch (c.action) {
            case kSelect:
                Click("Select");
                break;
            case kBackdrop:
                Click("fader");
                break;
            case kEscape:
                Key(27);
                break;
            case kCancel:
                Click("Cancel");
                break;
        }
        EXPECT_EQ(caller_->replies, c.replies) << label;
        const String text = caller_tags_.ToString();
        EXPECT_STREQ(text.text ? text.text : "(none)", c.caller_set) << label;
        Click("Select");
        EXPECT_EQ(caller_->replies.size(), c.replies.size()) << label << ": one answer per opening";
        Frames(4);
        EXPECT_EQ(manager().GetScreenFromTop(0), caller_.get()) << label;
    }
}

TEST_F(ScreenEditorTagSelectorTest, AddTagRegistersTheFilterText) {
    ASSERT_NO_FATAL_FAILURE(Open());
    UIComp* add = selector_->GetComp("AddTag");
    struct Case {
        const char* typed;
        bool enabled;
    };
    for (const Case& c : {Case{"", false}, Case{"w", false}, Case{"wo", true}, Case{"w o o d", true}}) {
        TypeFilter(c.typed);
        EXPECT_EQ(add->active, c.enabled) << c.typed;
    }
    test_support::ClearMessages();
    Click("AddTag");
    const int id = TagRegistry::FindTagId("wood");
    ASSERT_GT(id, 0);
    // The boxes are made again with the new tag, and read their box and tick bitmaps again.
    Lines prints;
    for (const std::string& text : test_support::Texts(test_support::MessageKind::kDebugPrint))
        if (text.find(" bitmap 'editor/ui/gfx/checkbox") == std::string::npos) prints.push_back(text);
    EXPECT_EQ(prints, (Lines{"Registering tag #" + std::to_string(id + 1) + ": 'wood'"}));
    ASSERT_NE(Box("wood"), nullptr);
    EXPECT_TRUE(manager().GetCheckboxValue(Box("wood"), false));
    EXPECT_TRUE(manager().IsScreenInStack(selector_.get()) && !selector_->leaving) << "the selector stays";
    Click("Select");
    EXPECT_EQ(caller_->replies, (Lines{"AnimTags=Metal,wood"}));
}

TEST_F(ScreenEditorTagSelectorTest, AFullRegistryGivesTheNullTagWhichIsNeverListed) {
    const int full = TagRegistry::kMaxTags;
    for (int i = TagRegistry::GetCount(); i < full; i++) TagRegistry::GetTagById(String::Format("t%d", i).c_str());
    ASSERT_EQ(TagRegistry::GetCount(), full);
    ASSERT_NO_FATAL_FAILURE(Open());
    TypeFilter("onemore");
    Click("AddTag");
    EXPECT_EQ(TagRegistry::FindTagId("onemore"), -1);
    EXPECT_TRUE(selector_->working_set.HasTag(0));
    Click("Select");
    EXPECT_EQ(caller_->replies, (Lines{"AnimTags=Metal"}));
}

TEST_F(ScreenEditorTagSelectorTest, HoverShowsADescriptionOrNothing) {
    ASSERT_NO_FATAL_FAILURE(Open());
    UIComp* help = selector_->GetComp("HelpText");
    for (const char* name : {"Token_Fire", "Select", "Filter"}) {
        manager().SetCompText(help, "%s", "stale");
        selector_->OnCompHoverEnter(&manager().pointers[0], selector_->GetComp(name));
        // The registry's descriptions are all empty.
        EXPECT_EQ(Text("HelpText"), "") << name;
    }
}

// (The typed letters themselves land in the filter in the whole-program run: the edit box
// here has no font, so it takes no typing.)
TEST_F(ScreenEditorTagSelectorTest, TypingALetterMovesIntoTheFilter) {
    ASSERT_NO_FATAL_FAILURE(Open());
    manager().pointers[0].active = true;
    UICompEditbox* filter = selector_->GetComp<UICompEditbox>("Filter");
    struct Case {
        uint8_t character;
        bool moves;
    };
    for (const Case& c : {Case{'-', false}, Case{' ', false}, Case{'i', true}, Case{'C', true}, Case{'7', true}}) {
        manager().SetFocusComp(&manager().pointers[0], Box("ice"));
        ASSERT_FALSE(filter->editing);
        dr_event_t event = {};
        event.character.type = DR_EVENT_CHARACTER;
        event.character.character = c.character;
        Deliver(event);
        EXPECT_EQ(filter->editing, c.moves) << c.character;
        EXPECT_EQ(manager().pointers[0].focus == filter, c.moves) << c.character;
    }
}

}  // namespace screen_editor_tag_selector_test
