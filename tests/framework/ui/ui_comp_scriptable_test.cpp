// Scriptable components driven by a real script file: the hooks the component calls, custom
// properties through the UI script functions and UI files, the UI designer's save, refresh
// running the script in a new VM, and the native delegates.
#include "framework/ui/ui_comp_scriptable.h"

#include <gtest/gtest.h>
#include <squirrel.h>

#include <string>

#include "engine/audio_input_services/input/key_names.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recorded_messages.h"

namespace ui_comp_scriptable_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

const char* const kScript =
    "trace <- \"run \" + self_name + \" in \" + self_screen;\n"
    "function OnEnter() { trace += \"|enter\"; }\n"
    "function OnLeave() { trace += \"|leave\"; }\n"
    "function OnUpdate(dt) { trace += \"|update \" + dt; }\n"
    "function OnClick() { trace += \"|click\"; }\n"
    "function OnKeyDown(key) { trace += \"|key \" + key; }\n"
    "function OnDraw(alpha) { trace += \"|draw \" + alpha; }\n"
    "function OnUpdateLocalizations() { trace += \"|texts\"; }\n"
    "function OnCustomPropertySet(name, value) {\n"
    "  trace += \"|set \" + name + \"=\" + value + \" (was \" +\n"
    "           UI_GetProperty(self_name, \"scriptable.custom.\" + name) + \")\";\n"
    "}\n";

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

// A delegate that writes what it hears into a shared trace.
std::string delegate_trace;
class TraceDelegate : public UICompScriptableDelegate {
public:
    TraceDelegate() : UICompScriptableDelegate("tracer") {}
    void Init() override { delegate_trace += "|init"; }
    void Shutdown() override { delegate_trace += "|shutdown"; }
    void Attach(UICompScriptable* comp) override { delegate_trace += "|attach " + std::string(comp->name.c_str()); }
    void Detach(UICompScriptable* comp) override { delegate_trace += "|detach " + std::string(comp->name.c_str()); }
    void Update(UICompScriptable*, float) override { delegate_trace += "|update"; }
    void OnClick(UICompScriptable*, void*) override { delegate_trace += "|click"; }
};

class ScriptableTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        services_.StartScreenManager(PROLOG "<root/>\n");
        Files()["ui/comp.nut"] = kScript;
        set_ = new UISet("ui/scripted.xml");
        screen_.ui_set = set_;
        set_->screen = &screen_;
        test_support::ClearMessages();
    }

    void TearDown() override {
        screen_.ui_set = nullptr;
        delete set_;
        services_.Stop();
    }

    static std::map<std::string, std::string>& Files() { return test_support::MemoryFiles().files; }

    // Loads one component from a UI file text into the set and gives it.
    UICompScriptable* Load(const std::string& attributes) {
        const std::string xml = PROLOG "<root><array id=\"COMPONENTS\"><node name=\"comp\" type=\"SCRIPTABLE\" " +
                                attributes + " /></array></root>";
        if (!set_->LoadFromMemory(xml.c_str())) return nullptr;
        return dynamic_cast<UICompScriptable*>(set_->FindComponent("comp"));
    }

    std::string Trace(UICompScriptable* comp) { return Global(comp->GetVM(), "trace"); }

    ui_test::UIServices services_;
    Screen screen_;
    UISet* set_ = nullptr;
};

TEST_F(ScriptableTest, AScriptFileDrivesTheHooks) {
    UICompScriptable* comp = Load("scriptable.script_file=\"ui/comp.nut\"");
    ASSERT_NE(comp, nullptr);
    ASSERT_NE(comp->GetVM(), nullptr);
    EXPECT_EQ(SquirrelManager::Instance().GetVMOwner(comp->GetVM()), set_);
    for (int hook = 0; hook < UICompScriptable::HOOK_COUNT; hook++) {
        EXPECT_EQ(comp->HasHook(hook), hook != UICompScriptable::HOOK_ON_DRAW_SELECTOR)
            << UICompScriptable::GetHookName(hook);
    }
    const std::string run = "run comp in " + std::string(screen_.GetName());
    EXPECT_EQ(Trace(comp), run);

    comp->ChangeResourceState(UI_RESOURCES_ACQUIRE);
    comp->Update(0.5f);
    comp->OnClick(nullptr);
    EXPECT_TRUE(comp->OnKeyDown(65));
    comp->UpdateText();
    comp->Draw();
    comp->ChangeResourceState(UI_RESOURCES_RELEASE);
    EXPECT_EQ(Trace(comp), run + "|enter|update 0.5|click|key " + GetKeyNameByCode(65) + "|texts|draw 1|leave");

    // A refresh runs the script afresh in a new VM: the trace starts again.
    comp->Refresh();
    EXPECT_EQ(Trace(comp), run);
}

// A hook that changes a property needing a refresh replaces the VM it runs in; the call ends on
// the old machine and the component carries on with the new one.
TEST_F(ScriptableTest, AHookMayRefreshItsOwnComponent) {
    Files()["ui/refresh.nut"] =
        "runs <- \"fresh\";\n"
        "function OnClick() { UI_SetProperty(self_name, \"scriptable.delegate_id\", \"nobody\"); runs += \"|clicked\"; "
        "}\n";
    UICompScriptable* comp = Load("scriptable.script_file=\"ui/refresh.nut\"");
    ASSERT_NE(comp, nullptr);
    HSQUIRRELVM before = comp->GetVM();
    comp->OnClick(nullptr);
    SquirrelManager::Instance().DestroyQueuedVMs();
    EXPECT_NE(comp->GetVM(), before);
    EXPECT_EQ(Global(comp->GetVM(), "runs"), "fresh");
    EXPECT_EQ(std::string(comp->delegate_id.c_str()), "nobody");
    comp->OnClick(nullptr);
    SquirrelManager::Instance().DestroyQueuedVMs();
    EXPECT_EQ(Global(comp->GetVM(), "runs"), "fresh");
}

TEST_F(ScriptableTest, WithoutAScriptNothingRuns) {
    UICompScriptable* comp = Load("");
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->GetVM(), nullptr);
    EXPECT_FALSE(comp->OnKeyDown(65));
    comp->Update(0.1f);
    comp->Draw();
    comp->OnClick(nullptr);

    // A missing file leaves a VM without hooks.
    comp->SetScriptFile("ui/missing.nut");
    ASSERT_NE(comp->GetVM(), nullptr);
    for (int hook = 0; hook < UICompScriptable::HOOK_COUNT; hook++) EXPECT_FALSE(comp->HasHook(hook));
    EXPECT_FALSE(comp->OnKeyDown(65));
}

// UI_SetProperty tells the script first (it still reads the old value), then stores the value;
// UI files and SetPropertyValueFromString store silently.
TEST_F(ScriptableTest, CustomPropertiesThroughScriptsAndFiles) {
    UICompScriptable* comp = Load("scriptable.script_file=\"ui/comp.nut\" scriptable.custom.mood=\"calm\"");
    ASSERT_NE(comp, nullptr);
    const std::string run = "run comp in " + std::string(screen_.GetName());
    EXPECT_EQ(Trace(comp), run);
    EXPECT_EQ(std::string(comp->GetPropertyValueAsString("scriptable.custom.mood").c_str()), "calm");
    EXPECT_EQ(std::string(comp->GetPropertyValueAsString("scriptable.custom.unset").c_str()), "");

    SquirrelManager& scripts = SquirrelManager::Instance();
    ASSERT_TRUE(scripts.ExecString(set_->GetVM(), "UI_SetProperty(\"comp\", \"scriptable.custom.mood\", \"angry\");"));
    EXPECT_EQ(Trace(comp), run + "|set mood=angry (was calm)");
    ASSERT_TRUE(scripts.ExecString(set_->GetVM(), "got <- UI_GetProperty(\"comp\", \"scriptable.custom.mood\");"));
    EXPECT_EQ(Global(set_->GetVM(), "got"), "angry");

    comp->SetPropertyValueFromString("scriptable.custom.size", "big");
    EXPECT_EQ(Trace(comp), run + "|set mood=angry (was calm)");
    EXPECT_EQ(std::string(comp->GetPropertyValueAsString("scriptable.custom.size").c_str()), "big");

    // A registered property goes through its descriptor and its flags.
    ASSERT_TRUE(scripts.ExecString(set_->GetVM(), "UI_SetProperty(\"comp\", \"scriptable.area_width\", 64.0);"));
    EXPECT_FLOAT_EQ(comp->area_width, 64.0f);

    // An unknown custom property reads as nothing with a log line.
    ASSERT_TRUE(scripts.ExecString(set_->GetVM(), "none <- UI_GetProperty(\"comp\", \"scriptable.custom.nope\");"));
    EXPECT_EQ(Global(set_->GetVM(), "none"), "<none>");
}

// The designer's save writes the custom properties after the registered ones, so they come back.
TEST_F(ScriptableTest, SavedUIFilesKeepCustomProperties) {
    UICompScriptable* comp = Load("scriptable.custom.mood=\"a \\\"quoted\\\" text\" scriptable.custom.size=\"2\"");
    ASSERT_NE(comp, nullptr);
    const std::string saved = set_->WriteXml().c_str();
    const size_t registered = saved.find("scriptable.area_height");
    const size_t custom = saved.find("scriptable.custom.mood=");
    ASSERT_NE(custom, std::string::npos) << saved;
    EXPECT_TRUE(registered == std::string::npos || registered < custom);

    UISet reloaded("ui/reloaded.xml");
    ASSERT_TRUE(reloaded.LoadFromMemory(saved.c_str()));
    UIComp* again = reloaded.FindComponent("comp");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::string(again->GetPropertyValueAsString("scriptable.custom.mood").c_str()), "a \"quoted\" text");
    EXPECT_EQ(std::string(again->GetPropertyValueAsString("scriptable.custom.size").c_str()), "2");
    EXPECT_EQ(std::string(reloaded.WriteXml().c_str()), saved);

    // A name that cannot be an attribute is left out with a log line; the file stays readable.
    comp->SetPropertyValueFromString("scriptable.custom.bad name\"", "x");
    const std::string with_bad = set_->WriteXml().c_str();
    EXPECT_EQ(with_bad.find("bad name"), std::string::npos);
    EXPECT_FALSE(test_support::Messages(test_support::MessageKind::kLog).empty());
    UISet checked("ui/checked.xml");
    EXPECT_TRUE(checked.LoadFromMemory(with_bad.c_str()));
}

TEST_F(ScriptableTest, TemplatesPassTheirScriptAndPropertiesThroughTheHook) {
    UICompScriptable* source = Load("scriptable.script_file=\"ui/comp.nut\" scriptable.custom.mood=\"calm\"");
    ASSERT_NE(source, nullptr);
    UICompScriptable copy;
    copy.name = "copy";
    copy.screen = &screen_;
    ASSERT_TRUE(copy.CopyValues(source));
    ASSERT_NE(copy.GetVM(), nullptr);
    EXPECT_NE(copy.GetVM(), source->GetVM());
    EXPECT_NE(Trace(&copy).find("|set mood=calm"), std::string::npos) << Trace(&copy);
    EXPECT_EQ(std::string(copy.GetPropertyValueAsString("scriptable.custom.mood").c_str()), "calm");
}

TEST_F(ScriptableTest, DelegatesAreBoundByNameAndToldTheEvents) {
    delegate_trace.clear();
    UICompScriptable::AddDelegate(new TraceDelegate);
    UICompScriptable::InitDelegates();
    UICompScriptable* comp = Load("scriptable.delegate_id=\"tracer\"");
    ASSERT_NE(comp, nullptr);
    ASSERT_NE(comp->bound_delegate, nullptr);
    comp->Update(0.1f);
    comp->OnClick(nullptr);
    comp->delegate_id = "other";
    comp->Refresh();
    EXPECT_EQ(comp->bound_delegate, nullptr);
    UICompScriptable::ShutdownDelegates();
    EXPECT_EQ(delegate_trace, "|init|attach comp|update|click|detach comp|shutdown");
    EXPECT_EQ(UICompScriptable::FindDelegate("tracer"), nullptr);
}

// A component removed from its set, or deleted with it, is detached from its delegate first,
// so the delegate keeps no pointer to it.
TEST_F(ScriptableTest, ADestroyedComponentIsDetachedFromItsDelegate) {
    struct Case {
        const char* what;
        void (*destroy)(UISet* set, UICompScriptable* comp);
    } cases[] = {
        {"removed from its set", [](UISet* set, UICompScriptable* comp) { set->RemoveComponent(comp); }},
        {"its set emptied", [](UISet* set, UICompScriptable*) { set->RemoveAllComponents(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delegate_trace.clear();
        UICompScriptable::AddDelegate(new TraceDelegate);
        UICompScriptable::InitDelegates();
        UICompScriptable* comp = Load("scriptable.delegate_id=\"tracer\"");
        ASSERT_NE(comp, nullptr);
        ASSERT_NE(comp->bound_delegate, nullptr);
        c.destroy(set_, comp);
        EXPECT_EQ(set_->FindComponent("comp"), nullptr);
        EXPECT_EQ(delegate_trace, "|init|attach comp|detach comp");
        UICompScriptable::ShutdownDelegates();
    }
}

TEST_F(ScriptableTest, SetSizeKeepsTheOtherSideForZero) {
    UICompScriptable* comp = Load("scriptable.area_width=\"40\" scriptable.area_height=\"50\"");
    ASSERT_NE(comp, nullptr);
    comp->SetSize(0.0f, 70.0f);
    EXPECT_FLOAT_EQ(comp->area_width, 40.0f);
    EXPECT_FLOAT_EQ(comp->area_height, 70.0f);
    EXPECT_FLOAT_EQ(comp->width_before_scaling, 40.0f);
    EXPECT_FLOAT_EQ(comp->height_before_scaling, 70.0f);
}

}  // namespace ui_comp_scriptable_test
