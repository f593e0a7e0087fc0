// The editors' entry points: the key-value editor on the first free level (and the popup when
// all three are stacked) with its messages, the interaction editor, the delegate's tool buttons
// and clicks, development-only screens, the comma join and the re-save of every actor type.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/features.h"
#include "engine/core/root_services.h"
#include "framework/actors/actor_interaction.h"
#include "framework/editor/editor_entry_points.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/editor_tool.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/actors/actor_test_services.h"

namespace editor_entry_points_test {

using Lines = std::vector<std::string>;
using test_support::MessageKind;

const char* const kTemplates =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"COMPONENTS\"></array></root>";

// Twelve text boxes "tool0".."tool11".
std::string ToolButtonsUI() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"COMPONENTS\">";
    for (int i = 0; i < 12; i++) xml += "<node name=\"tool" + std::to_string(i) + "\" type=\"TEXTBOX\" />";
    return xml + "</array></root>";
}

// A screen that records the messages and pointers it is sent.
class RecordingScreen : public Screen {
public:
    RecordingScreen(const char* screen_name, const char* ui_file = nullptr) : file(ui_file ? ui_file : "") {
        SetName(screen_name);
    }
    bool OnLoad() override { return file.empty() || LoadUIFromFile(file.c_str()); }
    void OnScreenMessage(const char* key, const char* value) override {
        heard.push_back(std::string(key) + "=" + value);
    }
    void OnScreenPointer(const char* key, void* value) override {
        heard.push_back(std::string(key) + "@");
        pointers.push_back(value);
    }
    std::string file;
    Lines heard;
    std::vector<void*> pointers;
};

// The game's delegate: offers its tools whatever the category asked, and records clicks.
class ToolDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Game"; }
    Array<EditorTool*> GetEditorTools(int32_t category) override {
        asked.push_back(category);
        Array<EditorTool*> list;
        for (EditorTool& tool : tools) list.Add(&tool);
        return list;
    }
    void OnEditorToolClicked(EditorTool* tool) override { clicked.push_back(tool->name.c_str()); }

    void AddTool(const std::string& name, int32_t category) {
        EditorTool tool;
        tool.name = name.c_str();
        tool.category = category;
        tool.label = ("Label " + name).c_str();
        tool.tooltip_text = ("Tip " + name).c_str();
        tools.push_back(tool);
    }
    std::vector<EditorTool> tools;
    std::vector<int32_t> asked;
    Lines clicked;
};

class EditorEntryPointsTest : public actor_test::ActorTest {
protected:
    void SetUp() override {
        ActorTest::SetUp();
        services_.StartScreenManager(kTemplates);
        ui_test::UIServices::Files()["ui/tools.xml"] = ToolButtonsUI();
    }
    void TearDown() override {
        ClearStack();
        Screen::UnloadAllScreens();
        screens_.clear();
        CobaltfernFramework::Instance().DeleteDelegates();
        ActorTest::TearDown();
    }

    static void ClearStack() {
        ScreenManager& sm = ScreenManager::Instance();
        sm.PopAllScreens(false);
        sm.screen_stack.Clear();
    }

    RecordingScreen* Make(const char* screen_name, const char* ui_file = nullptr) {
        screens_.push_back(std::make_unique<RecordingScreen>(screen_name, ui_file));
        EXPECT_TRUE(Screen::Preload(screens_.back().get()));
        return screens_.back().get();
    }

    static Lines StackNames() {
        Lines names;
        const Array<Screen*>& stack = ScreenManager::Instance().screen_stack;
        for (int i = 0; i < stack.Count(); i++) names.push_back(stack[i]->GetName());
        return names;
    }

    static int PopupsSaying(const std::string& text) {
        int n = 0;
        for (const auto& message : test_support::Messages(MessageKind::kPopup)) n += message.text == text;
        return n;
    }

    std::vector<std::unique_ptr<RecordingScreen>> screens_;
};

const char* const kTooDeep =
    "Too deep key value store chain, not showing key value store. This limit can be adjusted if needed.";

TEST_F(EditorEntryPointsTest, KeyValueEditorOpensOnTheFirstLevelNotStacked) {
    const char* const levels[] = {"KeyValueStoreEditor", "KeyValueStoreEditorSublevel1",
                                  "KeyValueStoreEditorSublevel2"};
    for (const char* name : levels) Make(name);
    struct Case {
        std::vector<int> stacked;  // levels already in the stack
        const char* expected;      // null: none free
    };
    const Case cases[] = {
        {{}, "KeyValueStoreEditor"},
        {{0}, "KeyValueStoreEditorSublevel1"},
        {{0, 1}, "KeyValueStoreEditorSublevel2"},
        {{1}, "KeyValueStoreEditor"},
        {{0, 1, 2}, nullptr},
    };
    ScreenManager& sm = ScreenManager::Instance();
    for (const Case& c : cases) {
        ClearStack();
        test_support::ClearMessages();
        for (int level : c.stacked) sm.PushScreen(screens_[level].get(), 0);
        Screen* free_screen = editor_entry_points::GetFreeKeyValueStoreEditor();
        EXPECT_STREQ(free_screen ? free_screen->GetName() : nullptr, c.expected) << c.stacked.size();
        EXPECT_EQ(PopupsSaying(kTooDeep), c.expected ? 0 : 1);
    }

    // With all three stacked nothing opens.
    KeyValueStore store;
    EXPECT_EQ(editor_entry_points::OpenKeyValueStoreEditor(&store, "help", "back", true, true), nullptr);
    EXPECT_EQ(StackNames(), (Lines{"KeyValueStoreEditor", "KeyValueStoreEditorSublevel1",
                                   "KeyValueStoreEditorSublevel2"}));
}

TEST_F(EditorEntryPointsTest, KeyValueEditorIsToldItsStoreTextsCallerAndPermissionsThenPushed) {
    RecordingScreen* caller = Make("Caller");
    RecordingScreen* first = Make("KeyValueStoreEditor");
    RecordingScreen* nested = Make("KeyValueStoreEditorSublevel1");
    ScreenManager::Instance().PushScreen(caller, 0);

    EXPECT_EQ(editor_entry_points::OpenKeyValueStoreEditor(nullptr, "help", "back", true, true), nullptr);
    EXPECT_TRUE(first->heard.empty());

    KeyValueStore store;
    EXPECT_EQ(editor_entry_points::OpenKeyValueStoreEditor(&store, "Edit the keys", "Done", true, false), first);
    EXPECT_EQ(first->heard, (Lines{"KeyValueStore@", "HelpText=Edit the keys", "ReturnMessage=Done", "CallerScreen@",
                                   "AllowAddingAndEditingKeys=1", "AllowEditingValues=0"}));
    EXPECT_EQ(first->pointers, (std::vector<void*>{&store, caller}));

    // A stage object's key values open the next level, called from the first editor.
    StageObject* object = reinterpret_cast<StageObject*>(&store);  // passed through, never read
    EXPECT_EQ(editor_entry_points::OpenStageObjectKeyValueEditor(object, "", "", false, true), nested);
    EXPECT_EQ(nested->heard, (Lines{"StageObject@", "HelpText=", "ReturnMessage=", "CallerScreen@",
                                    "AllowAddingAndEditingKeys=0", "AllowEditingValues=1"}));
    EXPECT_EQ(nested->pointers, (std::vector<void*>{object, first}));
    EXPECT_EQ(StackNames(), (Lines{"Caller", "KeyValueStoreEditor", "KeyValueStoreEditorSublevel1"}));
}

TEST_F(EditorEntryPointsTest, InteractionEditorIsGivenTheTypesOrTheActorsInteractions) {
    RecordingScreen* editor = Make("ActorInteractions");
    File("actors/keeper.xml", TypeFile());
    ActorType* type = ActorType::GetLoadedActorType("actors/keeper.xml");
    editor_entry_points::OpenActorTypeInteractions(type);
    EXPECT_EQ(editor->heard, (Lines{"Actor@", "ActorType@", "ActorInteractionSet@"}));
    EXPECT_EQ(editor->pointers, (std::vector<void*>{nullptr, type, &type->interactions}));
    EXPECT_EQ(StackNames(), (Lines{"ActorInteractions"}));
}

TEST_F(EditorEntryPointsTest, ToolButtonsShowTheCategorysToolsUpToTen) {
    struct Case {
        int tools_of_category;  // category 7; one tool of category 3 is always offered too
        std::vector<bool> visible;
        std::vector<std::string> texts, tips, actions;
    };
    const std::string none_tip = "Add tools in your CobaltfernDelegate implementation to enable this button.";
    std::vector<Case> cases;
    {
        Case twelve{12, {}, {}, {}, {}};
        for (int i = 0; i < 10; i++) {
            twelve.visible.push_back(true);
            twelve.texts.push_back("Label t" + std::to_string(i));
            twelve.tips.push_back("Tip t" + std::to_string(i));
            twelve.actions.push_back("t" + std::to_string(i));
        }
        cases.push_back(twelve);
        Case two{2, {true, true}, {"Label t0", "Label t1"}, {"Tip t0", "Tip t1"}, {"t0", "t1"}};
        for (int i = 2; i < 10; i++) {
            two.visible.push_back(false);
            two.texts.push_back("");
            two.tips.push_back("");
            two.actions.push_back("");
        }
        cases.push_back(two);
        Case zero{0, {true}, {"No tools added"}, {none_tip}, {""}};
        for (int i = 1; i < 10; i++) {
            zero.visible.push_back(false);
            zero.texts.push_back("");
            zero.tips.push_back("");
            zero.actions.push_back("");
        }
        cases.push_back(zero);
    }
    ScreenManager& sm = ScreenManager::Instance();
    for (const Case& c : cases) {
        CobaltfernFramework::Instance().DeleteDelegates();
        Screen::UnloadAllScreens();
        screens_.clear();
        RecordingScreen* screen = Make("Tools", "ui/tools.xml");
        auto* delegate = new ToolDelegate;
        delegate->AddTool("other", 3);
        for (int i = 0; i < c.tools_of_category; i++) delegate->AddTool("t" + std::to_string(i), 7);
        CobaltfernFramework::Instance().AddDelegate(delegate);
        // Buttons past ten keep what they had.
        screen->GetComp("tool10")->user_string = "kept";

        editor_entry_points::FillEditorToolButtons(screen, 7, "tool");
        EXPECT_EQ(delegate->asked, (std::vector<int32_t>{7})) << c.tools_of_category;
        for (int i = 0; i < 10; i++) {
            UIComp* comp = screen->GetComp(("tool" + std::to_string(i)).c_str());
            SCOPED_TRACE(std::to_string(c.tools_of_category) + " tools, button " + std::to_string(i));
            EXPECT_EQ(comp->visible, c.visible[i]);
            EXPECT_EQ(std::string(sm.GetCompText(comp, "?").c_str()), c.texts[i]);
            EXPECT_EQ(std::string(comp->tooltip_text.c_str()), c.tips[i]);
            EXPECT_EQ(std::string(comp->user_string.c_str()), c.actions[i]);
        }
        EXPECT_STREQ(screen->GetComp("tool10")->user_string.c_str(), "kept");
    }
}

TEST_F(EditorEntryPointsTest, ButtonsStopAtTheFirstMissingOne) {
    ui_test::UIServices::Files()["ui/gap.xml"] =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"COMPONENTS\">"
        "<node name=\"b0\" type=\"TEXTBOX\" /><node name=\"b2\" type=\"TEXTBOX\" /></array></root>";
    RecordingScreen* screen = Make("Gap", "ui/gap.xml");
    auto* delegate = new ToolDelegate;
    for (int i = 0; i < 3; i++) delegate->AddTool("t" + std::to_string(i), 1);
    CobaltfernFramework::Instance().AddDelegate(delegate);
    editor_entry_points::FillEditorToolButtons(screen, 1, "b");
    EXPECT_STREQ(screen->GetComp("b0")->user_string.c_str(), "t0");
    EXPECT_STREQ(screen->GetComp("b2")->user_string.c_str(), "");
}

TEST_F(EditorEntryPointsTest, AClickGivesTheNamedToolItsContextAndTellsTheDelegate) {
    RecordingScreen* screen = Make("Tools", "ui/tools.xml");
    auto* delegate = new ToolDelegate;
    for (int i = 0; i < 3; i++) delegate->AddTool("t" + std::to_string(i), 5);
    delegate->tools[1].click_context.entries.Add("stale");
    delegate->tools[1].click_context.entries.Add("stale too");
    delegate->tools[1].click_context.entries.Add("stale three");
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    framework.AddDelegate(delegate);
    editor_entry_points::FillEditorToolButtons(screen, 5, "tool");

    EditorToolClickContext context;
    context.data.x = 3.0f;
    context.data.button = 2;
    context.entries.Add("crate");
    context.entries.Add("lamp");
    EditorTool* tool = editor_entry_points::ClickEditorTool(screen->GetComp("tool1"), context);
    ASSERT_EQ(tool, &delegate->tools[1]);
    EXPECT_EQ(tool->click_context.data.x, 3.0f);
    EXPECT_EQ(tool->click_context.data.button, 2);
    ASSERT_EQ(tool->click_context.entries.Count(), 2);
    EXPECT_STREQ(tool->click_context.entries[0].c_str(), "crate");
    EXPECT_STREQ(tool->click_context.entries[1].c_str(), "lamp");
    EXPECT_EQ(delegate->clicked, (Lines{"t1"}));

    // An empty action (a button without a tool) and an unknown name click nothing.
    EXPECT_EQ(editor_entry_points::ClickEditorTool(screen->GetComp("tool4"), context), nullptr);
    screen->GetComp("tool4")->user_string = "gone";
    EXPECT_EQ(editor_entry_points::ClickEditorTool(screen->GetComp("tool4"), context), nullptr);
    EXPECT_EQ(delegate->clicked, (Lines{"t1"}));
}

TEST_F(EditorEntryPointsTest, ScreensDisabledOutsideDevelopmentCannotBePushedOrTold) {
    struct Case {
        const char* features;
        bool pushed;
    };
    const Case cases[] = {
        {"--features ", false},
        {"--features SOMETHING_ELSE", false},
        {"--features COBALTFERN_DEVELOPMENT_ENVIRONMENT", true},
    };
    ScreenManager& sm = ScreenManager::Instance();
    for (const Case& c : cases) {
        ClearStack();
        Screen::UnloadAllScreens();
        screens_.clear();
        DRI_ReadCommandLineOptions(c.features);
        RecordingScreen* editor = Make("SomeEditor");
        CobaltfernFramework::Instance().DisableScreenOutsideDevelopment(editor);
        test_support::ClearMessages();
        sm.PushScreen(editor, 0);
        sm.SendScreenMessage(editor, "key", "value");
        EXPECT_EQ(StackNames(), c.pushed ? Lines{"SomeEditor"} : Lines{}) << c.features;
        EXPECT_EQ(editor->heard, c.pushed ? Lines{"key=value"} : Lines{}) << c.features;
        EXPECT_EQ(PopupsSaying("ScreenManager::PushScreen Trying to push screen 'SomeEditor' which is disabled. "
                               "Not allowed!"),
                  c.pushed ? 0 : 1)
            << c.features;
    }
}

TEST(JoinWithCommasTest, JoinsWithOneCommaBetween) {
    struct Case {
        std::vector<const char*> texts;
        const char* joined;
    };
    const Case cases[] = {
        {{}, ""},
        {{"a"}, "a"},
        {{"a", "b", "c"}, "a,b,c"},
        {{"", "x", ""}, ",x,"},
    };
    for (const Case& c : cases) {
        Array<String> texts;
        for (const char* text : c.texts) texts.Add(text);
        EXPECT_STREQ(JoinWithCommas(texts).c_str(), c.joined) << c.texts.size();
    }
}

// The actor files the batch job finds.
dr_string_list_t* FindActorFiles(const char* path, const char* wildcards, bool recursive) {
    EXPECT_STREQ(path, "actors");
    EXPECT_STREQ(wildcards, "*.xml");
    EXPECT_TRUE(recursive);
    const char* const names[] = {"actors/a.xml", "actors/animation-sets/humanoid.xml", "actors/units/b.xml"};
    // Made as the engine makes its lists, so DR_ReleaseStringList frees it.
    auto* list = new dr_string_list_t;
    list->count = 3;
    list->items = new char*[3];
    for (int i = 0; i < 3; i++) list->items[i] = strdup(names[i]);
    return list;
}

TEST_F(EditorEntryPointsTest, EveryActorTypeButTheAnimationSetsIsLoadedSavedAndReleased) {
    File("actors/a.xml", TypeFile());
    File("actors/units/b.xml", TypeFile());
    File("actors/animation-sets/humanoid.xml", TypeFile());
    const std::string before = ui_test::UIServices::Files()["actors/a.xml"];
    services_.engine->Patch(&dr_api_t::fs)->DR_FileSystem_FindFiles = FindActorFiles;
    test_support::ClearMessages();

    editor_entry_points::LoadAndSaveAllActorTypes();

    Lines prints;
    for (const auto& message : test_support::Messages(MessageKind::kDebugPrint)) {
        if (message.text.rfind("Load", 0) == 0 || message.text.rfind("Saving", 0) == 0) prints.push_back(message.text);
    }
    // Each type is read before it is saved; the last line ends with the elapsed time.
    ASSERT_EQ(prints.size(), 6u) << testing::PrintToString(prints);
    EXPECT_EQ(Lines(prints.begin(), prints.end() - 1),
              (Lines{"Loading and Saving All SOActor Types...", "Loading actor type actors/a.xml assets..",
                     "Saving actor type 'actors/a.xml'...", "Loading actor type actors/units/b.xml assets..",
                     "Saving actor type 'actors/units/b.xml'..."}));
    EXPECT_EQ(prints[5].rfind("Loaded and saved 2 actor types took ", 0), 0u) << prints[5];
    EXPECT_EQ(ActorType::FindActorType("actors/animation-sets/humanoid.xml"), nullptr);
    for (const char* name : {"actors/a.xml", "actors/units/b.xml"}) {
        ASSERT_NE(ActorType::FindActorType(name), nullptr) << name;
        EXPECT_EQ(ActorType::FindActorType(name)->GetReferenceCount(), 0) << name;
    }
    // The in-memory files take no rename, so each save fails: the file stays as it was.
    EXPECT_EQ(ui_test::UIServices::Files()["actors/a.xml"], before);
}

}  // namespace editor_entry_points_test
