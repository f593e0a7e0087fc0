// The screen manager's templates and components: default templates at start-up, template
// lookup, component creation and naming, re-parenting and templates, component operations,
// UI sets for screens and the interval clock.
#include <cstring>
#include <fstream>
#include <sstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/dr_api.h"
#include "engine/graphics/fonts/font.h"
#include "engine/core/threading.h"
#include "engine/startup/services_table.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_image.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/test_engine.h"
#include "tests/framework/ui/ui_test_services.h"

namespace screen_manager_test {

// Texts the DataManager reads start with the XML declaration.
#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

using test_support::MessageKind;

const char* const kTemplates =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<root>\n"
    "\t<array id=\"COMPONENTS\">\n"
    "\t\t<node name=\"EditorWideThinButton\" type=\"BUTTON\" user_string=\"wide\" />\n"
    "\t\t<node name=\"DefaultTextbox\" type=\"TEXTBOX\" user_string=\"kept\" />\n"
    "\t\t<node name=\"BigRectangle\" type=\"RECTANGLE\" rectangle.width=\"300\" rectangle.height=\"40\" />\n"
    "\t</array>\n"
    "</root>\n";

bool HasPopup(const std::string& part, int level) {
    for (const test_support::RecordedMessage& message : test_support::Messages(MessageKind::kPopup)) {
        if (message.level == level && message.text.find(part) != std::string::npos) return true;
    }
    return false;
}

class ScreenManagerTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        graphics_ = services_.graphics;
        Files()["ui/empty.xml"] = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";
        services_.StartScreenManager(kTemplates);
    }

    void TearDown() override { services_.Stop(); }

    static ScreenManager& manager() { return ScreenManager::Instance(); }
    static std::map<std::string, std::string>& Files() { return test_support::MemoryFiles().files; }

    ui_test::UIServices services_;
    dr_graphics_api_t* graphics_ = nullptr;
};

TEST_F(ScreenManagerTest, StartUpAddsTheMissingDefaultTemplatesAndKeepsExistingOnes) {
    UISet* templates = manager().template_set;
    ASSERT_NE(templates, nullptr);
    // 3 from the file, then one per kind 1..22 except the text box's.
    ASSERT_EQ(templates->GetComponentCount(), 3 + 21);
    UIComp* textbox = manager().GetTemplate("DefaultTextbox");
    EXPECT_EQ(textbox, templates->GetComponent(1));
    EXPECT_EQ(std::string(textbox->user_string.c_str()), "kept");
    for (int32_t kind = 1; kind < UICOMP_TYPE_COUNT; kind++) {
        const std::string wanted = std::string("Default") + UIComp::GetTypeName(kind);
        UIComp* found = manager().GetTemplate(wanted.c_str());
        ASSERT_NE(found, nullptr) << wanted;
        EXPECT_EQ(found->type, kind) << wanted;
    }
    // The created default button starts from the first button template.
    EXPECT_EQ(manager().GetTemplate("DefaultButton")->template_comp, manager().GetTemplate("EditorWideThinButton"));
    EXPECT_EQ(manager().GetDefaultTemplate(UICOMP_BUTTON), manager().GetTemplate("EditorWideThinButton"));
    // No start-up script: nothing is reported about one.
    EXPECT_FALSE(HasPopup("autoexec.nut", 1));
}

TEST_F(ScreenManagerTest, StartUpRunsAnExistingStartUpScript) {
    manager().Shutdown();
    Files()["autoexec.nut"] = "started <- 7;";
    manager().Init(800, 600);
    HSQUIRRELVM vm = SquirrelManager::Instance().GetMainVM();
    sq_pushroottable(vm);
    sq_pushstring(vm, "started", -1);
    SQInteger value = 0;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(vm, -2)));
    sq_getinteger(vm, -1, &value);
    sq_pop(vm, 2);
    EXPECT_EQ(value, 7);
}

TEST_F(ScreenManagerTest, TemplatesAreFoundWhateverTheCase) {
    UIComp* button = manager().GetTemplate("DefaultButton");
    ASSERT_NE(button, nullptr);
    struct Case {
        const char* name;
        UIComp* expected;
    };
    const Case cases[] = {
        {"DefaultButton", button}, {"defaultbutton", button}, {"DEFAULTBUTTON", button},
        {"dEfAuLtBuTtOn", button}, {"DefaultButto", nullptr},  {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(manager().GetTemplate(c.name), c.expected) << (c.name ? c.name : "null");
}

TEST_F(ScreenManagerTest, NewComponentCopiesTheKindsDefaultTemplate) {
    UIComp* none = manager().NewComponent("n", UICOMP_UNKNOWN);
    EXPECT_EQ(none, nullptr);
    UIComp* rect = manager().NewComponent("r", UICOMP_RECTANGLE);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(std::string(rect->name.c_str()), "r");
    EXPECT_EQ(rect->type, UICOMP_RECTANGLE);
    EXPECT_EQ(rect->template_comp, manager().GetDefaultTemplate(UICOMP_RECTANGLE));
    EXPECT_EQ(rect->template_comp, manager().GetTemplate("BigRectangle"));
    delete rect;
}

// A screen with a UI set loaded from a file.
class TestScreen : public Screen {
public:
    TestScreen() {}
    explicit TestScreen(const char* screen_name) { SetName(screen_name); }
    void OnCompRemoved(UIComp* comp) override { removed.push_back(comp->name.c_str()); }
    std::vector<std::string> removed;
};

TEST_F(ScreenManagerTest, CreatedComponentsAreNumberedAndFreedNamesComeBack) {
    TestScreen screen("empty");
    ASSERT_TRUE(screen.LoadUIFromFile(nullptr));
    ASSERT_NE(screen.ui_set, nullptr);
    EXPECT_EQ(std::string(screen.ui_set->name.c_str()), "ui/empty.xml");
    std::vector<std::string> names;
    for (int i = 0; i < 3; i++) {
        UIComp* comp = manager().CreateComponent(UICOMP_BUTTON, 400.0f, 300.0f, &screen);
        ASSERT_NE(comp, nullptr);
        EXPECT_EQ(comp->screen, &screen);
        // The new component is the designer's selection and pointer slot 0's focus.
        EXPECT_EQ(manager().designer_selected, comp);
        EXPECT_EQ(manager().pointers[0].focus, comp);
        names.push_back(comp->name.c_str());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"button_1", "button_2", "button_3"}));
    screen.ui_set->RemoveComponent(screen.GetComp("button_2"));
    EXPECT_EQ(screen.removed, std::vector<std::string>{"button_2"});
    UIComp* again = manager().CreateComponent(UICOMP_BUTTON, 0.0f, 0.0f, &screen);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::string(again->name.c_str()), "button_2");
    UIComp* box = manager().CreateComponent(UICOMP_NINEPATCH, 0.0f, 0.0f, &screen);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(std::string(box->name.c_str()), "ninepatch_1");

    TestScreen bare("bare");
    EXPECT_EQ(manager().CreateComponent(UICOMP_BUTTON, 0.0f, 0.0f, &bare), nullptr);
    EXPECT_EQ(manager().CreateComponent(UICOMP_UNKNOWN, 0.0f, 0.0f, &screen), nullptr);
    EXPECT_EQ(manager().CreateComponent(UICOMP_BUTTON, 0.0f, 0.0f, nullptr), nullptr);
}

TEST_F(ScreenManagerTest, ReParentingUnderADescendantIsRefused) {
    TestScreen screen("empty");
    ASSERT_TRUE(screen.LoadUIFromFile("ui/empty.xml"));
    UIComp* a = manager().CreateComponent(UICOMP_MARKER, 0.0f, 0.0f, &screen);
    UIComp* b = manager().CreateComponent(UICOMP_MARKER, 0.0f, 0.0f, &screen);
    UIComp* c = manager().CreateComponent(UICOMP_MARKER, 0.0f, 0.0f, &screen);
    manager().ChangeComponentParent(b, a);
    manager().ChangeComponentParent(c, b);
    ASSERT_EQ(c->parent, b);
    for (UIComp* wrong : {a, b, c}) {
        test_support::ClearMessages();
        manager().ChangeComponentParent(a, wrong);
        EXPECT_EQ(a->parent, nullptr);
        EXPECT_TRUE(HasPopup(
            "ScreenManager::ChangeComponentParent trying to set component itself as its parent. That's crazy.", 1));
    }
    // Moving a branch elsewhere is fine.
    manager().ChangeComponentParent(c, a);
    EXPECT_EQ(c->parent, a);
    manager().ChangeComponentParent(c, nullptr);
    EXPECT_EQ(c->parent, nullptr);
}

TEST_F(ScreenManagerTest, ReParentingKeepsTheComponentsPlaceOnTheScreen) {
    TestScreen screen("empty");
    ASSERT_TRUE(screen.LoadUIFromFile(nullptr));
    UIComp* frame = manager().CreateComponent(UICOMP_RECTANGLE, 0.0f, 0.0f, &screen);
    UIComp* comp = manager().CreateComponent(UICOMP_MARKER, 0.0f, 0.0f, &screen);
    frame->position_x = 0.5f;
    frame->position_y = 0.5f;
    comp->position_x = 0.25f;
    comp->position_y = 0.75f;
    screen.ui_set->RefreshComponents();
    float x0 = 0.0f, y0 = 0.0f;
    comp->GetScreenPosition(&x0, &y0);
    manager().ChangeComponentParent(comp, frame);
    ASSERT_EQ(comp->parent, frame);
    float x1 = 0.0f, y1 = 0.0f;
    comp->GetScreenPosition(&x1, &y1);
    EXPECT_NEAR(x1, x0, 0.01f);
    EXPECT_NEAR(y1, y0, 0.01f);
    manager().ChangeComponentParent(comp, nullptr);
    EXPECT_NEAR(comp->position_x, 0.25f, 0.0001f);
    EXPECT_NEAR(comp->position_y, 0.75f, 0.0001f);
}

TEST_F(ScreenManagerTest, AChangedTemplateKeepsPlacementAndText) {
    TestScreen screen("empty");
    ASSERT_TRUE(screen.LoadUIFromFile(nullptr));
    UIComp* comp = manager().CreateComponent(UICOMP_BUTTON, 0.0f, 0.0f, &screen);
    comp->position_x = 0.25f;
    comp->position_y = 0.75f;
    manager().SetCompText(comp, "Play %d", 2);
    comp->user_string = "mine";
    UIComp* other = manager().NewComponent("OtherButton", UICOMP_BUTTON);
    other->position_x = 0.9f;
    manager().ChangeComponentInheritTemplate(comp, other);
    EXPECT_EQ(comp->template_comp, other);
    EXPECT_EQ(comp->position_x, 0.25f);
    EXPECT_EQ(comp->position_y, 0.75f);
    EXPECT_EQ(std::string(manager().GetCompText(comp, "").c_str()), "Play 2");
    test_support::ClearMessages();
    manager().ChangeComponentInheritTemplate(nullptr, other);
    EXPECT_TRUE(HasPopup("ScreenManager::ChangeComponentInheritTemplate trying edit null component.", 1));
    manager().ChangeComponentInheritTemplate(comp, nullptr);
    EXPECT_TRUE(HasPopup("ScreenManager::ChangeComponentInheritTemplate trying to inherit null template.", 1));
    delete other;
}

TEST_F(ScreenManagerTest, ComponentOperationsByKind) {
    UICompCheckbox ticked;
    ticked.state = 1;
    UICompCheckbox clear;
    UICompEditbox edit;
    edit.text = "typed";
    UICompImage image;
    struct Case {
        const UIComp* comp;
        const char* value;
    };
    const Case cases[] = {{&ticked, "1"}, {&clear, "0"}, {&edit, "typed"}, {&image, ""}, {nullptr, "dflt"}};
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(manager().GetCompValueAsString(c.comp, "dflt").c_str()), c.value);
    }
    EXPECT_TRUE(manager().GetCheckboxValue(&ticked, false));
    EXPECT_FALSE(manager().GetCheckboxValue(&clear, true));
    EXPECT_TRUE(manager().GetCheckboxValue(&image, true));
    manager().SetCheckboxValue(&clear, true);
    EXPECT_EQ(clear.state, 1);
    EXPECT_EQ(std::string(manager().GetCompText(&image, "none").c_str()), "none");
    EXPECT_EQ(std::string(manager().GetCompText(nullptr, "none").c_str()), "none");

    // Long texts are set whole.
    const std::string long_text(5000, 'x');
    UICompButton button;
    EXPECT_TRUE(manager().SetCompText(&button, "%s!", long_text.c_str()));
    EXPECT_EQ(std::string(button.text.c_str()), long_text + "!");
    UICompTextbox textbox;
    EXPECT_TRUE(manager().SetCompText(&textbox, "%s", long_text.c_str()));
    EXPECT_EQ(std::string(manager().GetCompText(&textbox, "").c_str()), long_text);
    EXPECT_FALSE(manager().SetCompText(nullptr, "x"));

    manager().SetCompEnabled(&button, false);
    EXPECT_FALSE(button.active);
    manager().SetCompVisible(&button, false);
    EXPECT_FALSE(button.visible);
}

TEST_F(ScreenManagerTest, IntervalsElapseWhenAFrameCrossesAMultiple) {
    struct Case {
        int64_t previous, current;
        float interval;
        bool elapsed;
    };
    const Case cases[] = {
        {0, 1000, 0.0009f, false},  // zero milliseconds: never
        {999, 1001, 0.0f, false},   {999, 1001, 1.0f, true},  {1001, 1999, 1.0f, false},
        {1999, 2000, 1.0f, true},   {240, 260, 0.25f, true},  {260, 490, 0.25f, false},
        {0, 1000, -1.0f, false},
    };
    for (const Case& c : cases) {
        manager().previous_ui_time = c.previous;
        manager().ui_time = c.current;
        EXPECT_EQ(manager().IsIntervalElapsed(c.interval), c.elapsed)
            << c.previous << ".." << c.current << " every " << c.interval;
    }
    manager().previous_ui_time = manager().ui_time = 0;
}

TEST_F(ScreenManagerTest, ScreenSetsGetTheirScriptAndReleaseTheVMUnlessKept) {
    Files()["ui/scripted.xml"] = PROLOG "<root><array id=\"COMPONENTS\"><node name=\"a\" type=\"MARKER\" /></array></root>";
    Files()["ui/scripted.nut"] = "function OnLoad() { ::loaded <- true; }\nfunction OnEnter() {}\n";
    for (bool keep : {false, true}) {
        TestScreen screen("scripted");
        screen.keep_script_vm = keep;
        UISet* set = manager().GetUISetForScreen(nullptr, &screen);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(screen.ui_set, set);
        EXPECT_EQ(set->screen, &screen);
        EXPECT_EQ(std::string(set->script_name.c_str()), "ui/scripted.nut");
        EXPECT_TRUE(set->HasHook(UISET_HOOK_ON_LOAD));
        EXPECT_TRUE(set->HasHook(UISET_HOOK_ON_ENTER));
        EXPECT_EQ(set->GetVM() != nullptr, keep);
        EXPECT_EQ(screen.GetComp("a"), set->GetComponent(0));
    }
    // Only the first set without a screen becomes the template set.
    test_support::ClearMessages();
    UISet* loose = manager().GetUISetForScreen("ui/empty.xml", nullptr);
    EXPECT_NE(loose, manager().template_set);
    EXPECT_TRUE(HasPopup("ScreenManager::GetUISetForScreen called with null screen is not allowed.", 2));
    delete loose;
}

TEST_F(ScreenManagerTest, TypedGettersReportAnotherKind) {
    TestScreen screen("empty");
    ASSERT_TRUE(screen.LoadUIFromFile(nullptr));
    manager().CreateComponent(UICOMP_BUTTON, 0.0f, 0.0f, &screen);
    test_support::ClearMessages();
    EXPECT_NE(screen.GetComp<UICompButton>("button_1"), nullptr);
    EXPECT_EQ(screen.GetComp<UICompTextbox>("button_1"), nullptr);
    EXPECT_TRUE(HasPopup("Screen::GetComp UICompTextbox : component 'button_1' type is not 'Textbox'", 1));
    EXPECT_EQ(screen.GetComp<UICompButton>("nothing"), nullptr);
    EXPECT_EQ(test_support::Messages(MessageKind::kPopup).size(), 1u);

    TestScreen unnamed_a, unnamed_b;
    EXPECT_EQ(std::string(unnamed_a.GetName()).rfind("Scr", 0), 0u);
    EXPECT_NE(std::string(unnamed_a.GetName()), std::string(unnamed_b.GetName()));
}

dr_font_t fake_font{};
std::vector<std::string> fonts_asked;
dr_font_t* FakeGetFont(const char* name) {
    fonts_asked.push_back(name ? name : "");
    return &fake_font;
}

std::string ReadSourceFile(const std::string& relative) {
    std::ifstream in(std::string(GLOOMKIN_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(ScreenManagerTest, TheGamesTemplatesAndTitleScreenLoadCleanly) {
    manager().Shutdown();
    // The font is the engine's concern; its name reaches the font service as written.
    graphics_->DR_Graphics_GetFont = FakeGetFont;
    for (const char* file : {"ui/templates.xml", "ui/title.xml", "ui/title.nut"}) {
        Files()[file] = ReadSourceFile(std::string("res/") + file);
        ASSERT_FALSE(Files()[file].empty()) << file;
    }
    test_support::ClearMessages();
    manager().Init(800, 600);
    for (const char* name : {"DefaultButton", "DefaultTextbox", "DefaultImage", "DefaultRectangle", "DefaultMarker",
                             "EditorWideThinButton", "EditorCheckbox", "EditorEditboxWide"}) {
        EXPECT_NE(manager().GetTemplate(name), nullptr) << name;
    }
    EXPECT_EQ(manager().GetTemplate("EditorLabel")->template_comp, manager().GetTemplate("DefaultTextbox"));

    TestScreen title("title");
    ASSERT_TRUE(title.LoadUIFromFile(nullptr));
    ASSERT_EQ(title.ui_set->GetComponentCount(), 7);
    UIComp* frame = title.GetComp("title_frame");
    EXPECT_EQ(title.GetComp("title_pattern")->parent, frame);
    EXPECT_EQ(title.GetComp("title_text")->parent, frame);
    UICompTextbox* name_text = title.GetComp<UICompTextbox>("title_text");
    ASSERT_NE(name_text, nullptr);
    EXPECT_EQ(std::string(name_text->text.c_str()), "Gloomkin");
    EXPECT_EQ(name_text->font, &fake_font);
    // The game's own font, and the editor's small one for the editor's row templates.
    for (const std::string& font : fonts_asked) {
        EXPECT_TRUE(font == "fonts/default.mft" || font == "editor/ui/fonts/small.mft") << font;
    }
    EXPECT_FALSE(fonts_asked.empty());
    EXPECT_EQ(std::string(title.ui_set->script_name.c_str()), "ui/title.nut");
    EXPECT_TRUE(title.ui_set->HasHook(UISET_HOOK_ON_UPDATE));

    // The prompt blinks: after half a second it starts hiding.
    UIComp* prompt = title.GetComp("press_to_start");
    title.ui_set->OnEnter();
    EXPECT_TRUE(prompt->visible);
    title.ui_set->OnUpdate(0.3f);
    EXPECT_TRUE(prompt->visible);
    title.ui_set->OnUpdate(0.3f);
    EXPECT_EQ(prompt->visibility_animation_state, 2);
    // The fader comes up from black towards its resting veil of 0.35 over 0.75 seconds.
    EXPECT_NEAR(title.GetComp("fader")->alpha, 1.0f - 0.65f * 0.8f, 1e-4f);
    EXPECT_TRUE(test_support::Messages(MessageKind::kPopup).empty())
        << test_support::Messages(MessageKind::kPopup)[0].text;
}

}  // namespace screen_manager_test
