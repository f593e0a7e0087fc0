// A screen made from a UI file and its event script, with a scriptable component running a
// script of its own, driven through the screen manager: the set's VM is released after loading
// and rebuilt by the next hook; enter, update, click and screen messages reach both scripts.
#include <gtest/gtest.h>
#include <squirrel.h>

#include <string>

#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/screen_template.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp_scriptable.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"

namespace scripted_screen_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

std::string Global(HSQUIRRELVM vm, const char* global) {
    if (!vm) return "<no vm>";
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, global, -1);
    std::string text = "<none>";
    const SQChar* value = nullptr;
    if (SQ_SUCCEEDED(sq_get(vm, -2)) && SQ_SUCCEEDED(sq_getstring(vm, -1, &value))) text = value;
    sq_settop(vm, top);
    return text;
}

class ScriptedScreenTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        services_.StartScreenManager(PROLOG "<root/>\n");
        ScreenManager::Instance().all_screens_preloaded = false;
        ui_test::UIServices::Files()["ui/scripted.xml"] =
            PROLOG "<root><array id=\"COMPONENTS\"><node name=\"orb\" type=\"SCRIPTABLE\" interactive=\"true\" "
                   "scriptable.script_file=\"ui/orb.nut\" /></array></root>";
        ui_test::UIServices::Files()["ui/scripted.nut"] =
            "trace <- \"run\";\n"
            "function OnLoad() { trace += \"|load\"; }\n"
            "function OnEnter() { trace += \"|enter\"; }\n"
            "function OnUpdate(dt) { if (trace.find(\"|update\") == null) trace += \"|update\"; }\n"
            "function OnClick(name) { trace += \"|click \" + name; }\n"
            "function OnScreenMessage(key, value) { trace += \"|message \" + key + \"=\" + value; }\n";
        ui_test::UIServices::Files()["ui/orb.nut"] =
            "trace <- \"run\";\n"
            "function OnEnter() { trace += \"|enter\"; }\n"
            "function OnUpdate(dt) { if (trace.find(\"|update\") == null) trace += \"|update\"; }\n"
            "function OnClick() { trace += \"|click\"; UI_SetProperty(self_name, \"scriptable.custom.hits\", \"1\"); }\n";
    }
    void TearDown() override {
        ScreenManager& manager = ScreenManager::Instance();
        manager.PopAllScreens(false);
        manager.screen_stack.Clear();
        manager.all_screens_preloaded = false;
        services_.Stop();
    }

    ui_test::UIServices services_;
};

TEST_F(ScriptedScreenTest, EventScriptAndComponentScriptFollowTheScreen) {
    ScreenManager& manager = ScreenManager::Instance();
    ScreenTemplate* screen = manager.CreateScreenFromUIFile("Scripted", "ui/scripted.xml");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(manager.PreloadScreen(screen));
    UISet* set = screen->ui_set;
    ASSERT_NE(set, nullptr);
    // Loaded and OnLoad run, then released: the screen does not keep its VM.
    EXPECT_EQ(set->GetVM(), nullptr);
    UICompScriptable* orb = screen->GetComp<UICompScriptable>("orb");
    ASSERT_NE(orb, nullptr);
    ASSERT_NE(orb->GetVM(), nullptr);
    EXPECT_EQ(SquirrelManager::Instance().GetVMOwner(orb->GetVM()), set);

    manager.PushScreen(screen, 0);
    for (int i = 0; i < 5; i++) manager.UpdateScreens(0.1f);
    ASSERT_NE(set->GetVM(), nullptr);  // rebuilt by the first hook after the release
    manager.ClickComp(orb, set);
    manager.SendScreenMessage(screen, "key", "value", 0.0f);

    EXPECT_EQ(Global(set->GetVM(), "trace"), "run|enter|update|click orb|message key=value");
    // The component's script hears the enter (after the refresh of the enter procedure ran it
    // afresh), its updates and the click, in the order the screen manager gives them.
    const std::string orb_trace = Global(orb->GetVM(), "trace");
    for (const char* heard : {"run|", "|enter", "|update", "|click"}) {
        EXPECT_NE(orb_trace.find(heard), std::string::npos) << heard << " in " << orb_trace;
    }
    EXPECT_EQ(std::string(orb->GetPropertyValueAsString("scriptable.custom.hits").c_str()), "1");
}

// Two clicks on one component make a double click when the screens' updates between them sum
// to less than the double-click time, however long or short those updates took to run.
TEST_F(ScriptedScreenTest, DoubleClickTimeIsTheScreensUpdateTime) {
    ui_test::UIServices::Files()["ui/scripted.nut"] =
        "trace <- \"\";\n"
        "function OnDoubleClick(name) { trace += \"|double \" + name; }\n";
    ScreenManager& manager = ScreenManager::Instance();
    ScreenTemplate* screen = manager.CreateScreenFromUIFile("Scripted", "ui/scripted.xml");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(manager.PreloadScreen(screen));
    UISet* set = screen->ui_set;
    UICompScriptable* orb = screen->GetComp<UICompScriptable>("orb");
    ASSERT_NE(orb, nullptr);
    manager.PushScreen(screen, 0);
    for (int i = 0; i < 5; i++) manager.UpdateScreens(0.1f);
    const struct {
        int updates;
        float step;
        bool doubled;
    } cases[] = {{2, 0.02f, true}, {1, 0.3f, true}, {5, 0.1f, false}, {2, 0.25f, false}};
    std::string expected;
    for (const auto& c : cases) {
        for (int i = 0; i < 10; i++) manager.UpdateScreens(0.1f);  // apart from the last pair
        manager.ClickComp(orb, set);
        for (int i = 0; i < c.updates; i++) manager.UpdateScreens(c.step);
        manager.ClickComp(orb, set);
        if (c.doubled) expected += "|double orb";
        EXPECT_EQ(set->GetVM() ? Global(set->GetVM(), "trace") : "", expected)
            << c.updates << " updates of " << c.step << " s";
    }
}

}  // namespace scripted_screen_test
