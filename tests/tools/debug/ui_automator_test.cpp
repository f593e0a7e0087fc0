// The UI automator's step machine in process: where the script may come from, the wait of
// 0.5 s once a step's screen conditions hold, skips and gotos, the order of a step's actions,
// key events posted 0.2 s apart, and its place in the screen manager.
#include "tools/debug/ui_automator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"

namespace ui_automator_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

const char kTemplates[] = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";
const char kScriptPath[] = "res://ui-automator.xml";

// What happened, in order: clicks, script lines and posted key events, each with the time of
// the automator's clock at that moment.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}
float g_clock = 0.0f;
bool g_feature_on = true;

std::string At(const std::string& what) {
    return what + " @" + std::to_string(static_cast<int>(g_clock * 1000.0f + 0.5f));
}

SQInteger sqf_AutomatorTestLog(HSQUIRRELVM vm) {
    const SQChar* text = nullptr;
    if (sq_gettop(vm) >= 2 && SQ_SUCCEEDED(sq_getstring(vm, 2, &text))) Log().push_back(At(text));
    return 0;
}

void RecordPostedEvent(const dr_event_t* event) {
    Log().push_back(At((event->type == DR_EVENT_KEY_DOWN ? "down " : "up ") + std::to_string(event->key.key)));
}

bool FakeFeature(const char* name) { return g_feature_on && std::string(name) == "UI_AUTOMATOR"; }

// A component at a fixed window point.
class PointComp : public UIComp {
public:
    PointComp(const char* comp_name, float x, float y) : x_(x), y_(y) {
        type = UICOMP_BUTTON;
        name = comp_name;
        UpdateNameHash();
    }
    void GetScreenPosition(float* x, float* y) const override { *x = x_, *y = y_; }

private:
    float x_, y_;
};

class NamedScreen : public Screen {
public:
    explicit NamedScreen(const char* screen_name) {
        SetName(screen_name);
        ui_set = new UISet("ui/automator-test.xml");
        ui_set->screen = this;
        preloaded = active = true;
        leaving = false;
        transition_phase = 1.0f;
    }
    PointComp* Add(const char* comp_name, float x, float y) {
        auto* comp = new PointComp(comp_name, x, y);
        comp->screen = this;
        ui_set->AddComponent(comp);
        return comp;
    }
    bool OnClick(UIComp* comp) override {
        Log().push_back(At("click " + std::string(name.c_str()) + "." + comp->name.c_str()));
        return false;
    }
};

class UIAutomatorTest : public testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        services_.engine->Set(&dr_api_t::DR_PostEvent, RecordPostedEvent)
            .Set(&dr_api_t::DR_ProductFeatureExists, FakeFeature);
        SquirrelManager::Instance().AddFunction("AutomatorTestLog", sqf_AutomatorTestLog, "", "string text",
                                                "test log");
        services_.StartScreenManager(kTemplates);
        Log().clear();
        g_clock = 0.0f;
        g_feature_on = true;
        first_ = std::make_unique<NamedScreen>("First");
        second_ = std::make_unique<NamedScreen>("Second");
        first_->Add("go", 100.0f, 50.0f);
        ScreenManager::Instance().screen_stack.Add(first_.get());
    }
    void TearDown() override {
        automator().Shutdown();
        DataManager::GetProgramInstance().UnloadDatabaseByName(kScriptPath);
        ScreenManager& manager = ScreenManager::Instance();
        manager.screen_stack.Clear();
        manager.ResetPointers();
        first_.reset();
        second_.reset();
        services_.Stop();
    }

    static UIAutomator& automator() { return UIAutomator::Instance(); }

    // Starts the automator on a script of the given steps.
    void StartWith(const std::string& steps) {
        ui_test::UIServices::Files()[kScriptPath] = PROLOG "<root><array id=\"steps\">" + steps + "</array></root>";
        automator().Init();
    }
    // Runs the automator for seconds in steps of 0.125 s (exact in binary, so no sum drifts).
    void Run(float seconds) {
        for (float t = 0.0f; t < seconds; t += 0.125f) {
            g_clock += 0.125f;
            automator().Update(0.125f);
        }
    }

    ui_test::UIServices services_;
    std::unique_ptr<NamedScreen> first_, second_;
};

// The script is read from the game's own content only, and only with the feature on.
TEST_F(UIAutomatorTest, ScriptComesOnlyFromResourcesAndOnlyWithTheFeature) {
    struct Case {
        const char* what;
        const char* path;
        bool feature;
        bool enabled, loaded;
    } cases[] = {
        {"res:// with the feature", "res://ui-automator.xml", true, true, true},
        {"feature off", "res://ui-automator.xml", false, false, false},
        {"search paths only", "ui-automator.xml", true, true, false},
        {"user directory only", "user://ui-automator.xml", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui_test::UIServices::Files().clear();
        ui_test::UIServices::Files()[c.path] =
            PROLOG "<root><array id=\"steps\">"
                   "<node action_run_script=\"AutomatorTestLog(&quot;ran&quot;);\" /></array></root>";
        g_feature_on = c.feature;
        automator().Init();
        EXPECT_EQ(c.enabled, automator().IsEnabled());
        EXPECT_EQ(c.loaded, automator().script != nullptr);
        EXPECT_EQ(&automator(), ScreenManager::Instance().ui_automator);
        Log().clear();
        Run(1.0f);
        EXPECT_EQ(c.loaded, !Log().empty());
        DataManager::GetProgramInstance().UnloadDatabaseByName(c.path);
    }
    automator().Shutdown();
    EXPECT_EQ(nullptr, ScreenManager::Instance().ui_automator);
}

// A step acts 0.5 s after its top screen is there, staying and fully shown; skips, gotos and
// the end of the script follow.
TEST_F(UIAutomatorTest, StepsActHalfASecondAfterTheirConditionsHold) {
    struct Case {
        const char* what;
        std::string steps;
        float seconds;
        std::vector<std::string> expected;
    } cases[] = {
        {"one step per half second, then idle",
         "<node action_run_script=\"AutomatorTestLog(&quot;a&quot;);\" />"
         "<node action_run_script=\"AutomatorTestLog(&quot;b&quot;);\" />",
         3.0f, {"a @500", "b @1000"}},
        {"a skip takes one update and no wait",
         "<node skip_if_top_screen=\"Second\" action_run_script=\"AutomatorTestLog(&quot;skipped&quot;);\" />"
         "<node skip_if_top_screen=\"First\" action_run_script=\"AutomatorTestLog(&quot;kept&quot;);\" />",
         2.0f, {"kept @625"}},
        {"a goto to a missing id starts again at the first node",
         "<node id=\"one\" action_run_script=\"AutomatorTestLog(&quot;one&quot;);\" />"
         "<node id=\"two\" action_goto_node_id=\"nowhere\" action_run_script=\"AutomatorTestLog(&quot;two&quot;);\" />",
         2.0f, {"one @500", "two @1000", "one @1500", "two @2000"}},
        {"a goto jumps over nodes",
         "<node id=\"one\" action_goto_node_id=\"three\" action_run_script=\"AutomatorTestLog(&quot;one&quot;);\" />"
         "<node id=\"two\" action_run_script=\"AutomatorTestLog(&quot;two&quot;);\" />"
         "<node id=\"three\" action_run_script=\"AutomatorTestLog(&quot;three&quot;);\" />",
         3.0f, {"one @500", "three @1000"}},
        {"a screen that never comes blocks the script",
         "<node top_screen=\"Nowhere\" action_run_script=\"AutomatorTestLog(&quot;never&quot;);\" />"
         "<node action_run_script=\"AutomatorTestLog(&quot;after&quot;);\" />",
         3.0f, {}},
        {"a missing component clicks nothing but the step is done",
         "<node action_click_comp=\"missing\" />"
         "<node action_click_comp=\"go\" />",
         2.0f, {"click First.go @1000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartWith(c.steps);
        Log().clear();
        g_clock = 0.0f;
        Run(c.seconds);
        EXPECT_EQ(c.expected, Log());
        DataManager::GetProgramInstance().UnloadDatabaseByName(kScriptPath);
    }
}

// The wait starts only once the top screen is fully shown and not leaving, and with the wanted
// name on top.
TEST_F(UIAutomatorTest, WaitStartsWhenTheTopScreenSettles) {
    StartWith("<node top_screen=\"Second\" action_run_script=\"AutomatorTestLog(&quot;acted&quot;);\" />");
    ScreenManager& manager = ScreenManager::Instance();
    Run(1.0f);  // "First" on top
    second_->transition_phase = 0.5f;
    manager.screen_stack.Add(second_.get());
    Run(1.0f);  // still fading in
    second_->transition_phase = 1.0f;
    second_->leaving = true;
    Run(1.0f);  // leaving
    second_->leaving = false;
    Run(0.375f);
    EXPECT_TRUE(Log().empty());
    Run(0.125f);
    EXPECT_EQ(std::vector<std::string>{"acted @3500"}, Log());
}

// One step with all three actions: click, key and script in that order, the key's events 0.2 s
// apart on the updates after it; the next step's wait starts once both are posted.
TEST_F(UIAutomatorTest, ActionsRunInOrderAndKeyEventsPlayOutBeforeTheNextStep) {
    struct Case {
        const char* key;
        std::vector<std::string> expected;
    } cases[] = {
        {"ESCAPE", {"click First.go @500", "script @500", "down 27 @625", "up 27 @875", "next @1375"}},
        {"NO_SUCH_KEY", {"click First.go @500", "script @500", "next @1000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        StartWith(std::string("<node action_click_comp=\"go\" action_key_press=\"") + c.key +
                  "\" action_run_script=\"AutomatorTestLog(&quot;script&quot;);\" />"
                  "<node action_run_script=\"AutomatorTestLog(&quot;next&quot;);\" />");
        Log().clear();
        g_clock = 0.0f;
        Run(2.0f);
        EXPECT_EQ(c.expected, Log());
        DataManager::GetProgramInstance().UnloadDatabaseByName(kScriptPath);
    }
}

// A held key goes down in one step and up in a later one: the steps between run while it is
// held, as a player walks while holding a movement key.
TEST_F(UIAutomatorTest, AHeldKeyStaysDownUntilItsReleaseStep) {
    StartWith("<node action_key_down=\"D\" />"
              "<node action_run_script=\"AutomatorTestLog(&quot;held&quot;);\" />"
              "<node action_key_up=\"D\" />"
              "<node action_key_down=\"NO_SUCH_KEY\" />"
              "<node action_run_script=\"AutomatorTestLog(&quot;end&quot;);\" />");
    Log().clear();
    g_clock = 0.0f;
    Run(4.0f);
    // A key name that names no key posts nothing.
    EXPECT_EQ((std::vector<std::string>{"down 68 @625", "held @1125", "up 68 @1875", "end @2875"}), Log());
}

// The tooltip text and marker of each kind of action alone.
TEST_F(UIAutomatorTest, EachActionNamesItselfAtItsMarker) {
    ScreenManager& manager = ScreenManager::Instance();
    const float centre_x = manager.offset_x + manager.virtual_width / 2.0f;
    const float centre_y = manager.offset_y + manager.virtual_height / 2.0f;
    struct Case {
        const char* step;
        const char* last_action;
        float x, y;
    } cases[] = {
        {"<node action_click_comp=\"go\" />", "Click 'go'", 100.0f, 50.0f},
        {"<node action_key_press=\"SPACE\" />", "Press 'SPACE'", centre_x, centre_y},
        {"<node action_key_press=\"NO_SUCH_KEY\" />", "Press 'NO_SUCH_KEY'", centre_x, centre_y},
        {"<node action_run_script=\"local x = 1;\" />", "Script 'local x = 1;'", centre_x, centre_y},
        {"<node action_click_comp=\"go\" action_key_press=\"SPACE\" />", "Press 'SPACE'", centre_x, centre_y},
        {"<node action_click_comp=\"missing\" />", "", -1000.0f, -1000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        StartWith(c.step);
        Run(0.5f);
        EXPECT_STREQ(c.last_action, automator().last_action.c_str());
        EXPECT_FLOAT_EQ(c.x, automator().marker_x);
        EXPECT_FLOAT_EQ(c.y, automator().marker_y);
        DataManager::GetProgramInstance().UnloadDatabaseByName(kScriptPath);
    }
}

// The screen manager runs the installed automator at the start of each update step.
TEST_F(UIAutomatorTest, ScreenManagerRunsTheInstalledAutomator) {
    StartWith("<node top_screen=\"First\" action_click_comp=\"go\" />");
    ScreenManager& manager = ScreenManager::Instance();
    for (int i = 0; i < 4; i++) {
        g_clock += 0.125f;
        manager.UpdateScreens(0.125f);
    }
    EXPECT_EQ(std::vector<std::string>{"click First.go @500"}, Log());
    automator().Shutdown();
    EXPECT_EQ(nullptr, manager.ui_automator);
}

}  // namespace ui_automator_test
