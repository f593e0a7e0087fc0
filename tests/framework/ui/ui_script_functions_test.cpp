// The component script functions run in a real script VM owned by a UI set: properties set
// and read in their script types, wrong types leaving values unchanged, the change flags,
// visibility and the position on screen, and VMs without a UI set.
#include "framework/script/ui_script_functions.h"

#include <gtest/gtest.h>

#include <string>

#include <squirrel.h>

#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "engine/startup/services_table.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "framework/ui/ui_set.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace ui_script_functions_test {

// A component that counts the follow-ups a script change asks for.
class Probe : public UIComp {
public:
    Probe() { type = UICOMP_LIGHT; }
    void Refresh() override {
        refreshes++;
        UIComp::Refresh();
    }
    int refreshes = 0;
};

// Describes a script value: "null", "float 0.25", "integer 2", "string abc", "bool true",
// "array 1 2 3".
const char* const kDescribe =
    "function Describe(v) {\n"
    "  if (v == null) return \"null\";\n"
    "  if (typeof v == \"array\") { local s = \"array\"; foreach (x in v) s += \" \" + x; return s; }\n"
    "  return typeof v + \" \" + v;\n"
    "}\n";

class UIScriptFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DRI_InitThreading();
        engine_.Fill(DRI_FillServicesTable).RecordMessages();
        ASSERT_TRUE(SquirrelManager::Instance().Initialize());
        RegisterUIScriptFunctions();
        UICompPropertyRegistry::Build();
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        set_ = new UISet("probe_set");
        ASSERT_NE(nullptr, set_->GetVM());
        probe_ = new Probe;
        probe_->name = "probe";
        probe_->UpdateNameHash();
        set_->AddComponent(probe_);
        ASSERT_TRUE(SquirrelManager::Instance().ExecString(set_->GetVM(), kDescribe));
    }
    void TearDown() override {
        delete set_;
        UICompPropertyRegistry::Clear();
        SquirrelManager::Instance().Shutdown();
    }

    // Runs the statement in the set's VM.
    bool Run(const std::string& statement) {
        return SquirrelManager::Instance().ExecString(set_->GetVM(), statement.c_str());
    }

    // The description of an expression's value in the VM.
    std::string Evaluate(HSQUIRRELVM vm, const std::string& expression) {
        SquirrelManager& scripts = SquirrelManager::Instance();
        if (!scripts.ExecString(vm, ("described <- Describe(" + expression + ");").c_str())) return "<error>";
        const SQInteger top = sq_gettop(vm);
        sq_pushroottable(vm);
        sq_pushstring(vm, "described", -1);
        std::string result = "<missing>";
        const SQChar* text = nullptr;
        if (SQ_SUCCEEDED(sq_get(vm, -2)) && SQ_SUCCEEDED(sq_getstring(vm, -1, &text))) result = text;
        sq_settop(vm, top);
        return result;
    }
    std::string Evaluate(const std::string& expression) { return Evaluate(set_->GetVM(), expression); }

    test_support::TestEngine engine_;
    UISet* set_ = nullptr;
    Probe* probe_ = nullptr;  // owned by the set
};

// Each row sets one property from a script value and reads it back; a value of the wrong
// type leaves the stored value as it was.
TEST_F(UIScriptFunctionsTest, SetAndGetProperties) {
    struct Case {
        const char* what;
        const char* set;       // arguments after the component name
        const char* property;  // read back
        const char* described;
    } cases[] = {
        {"float", "\"position.x\", 0.25", "position.x", "float 0.25"},
        {"float from an integer", "\"position.x\", 2", "position.x", "float 2"},
        {"float from a string is refused", "\"position.x\", \"0.9\"", "position.x", "float 0"},
        {"second name of angle.z", "\"angle\", 1.5", "angle.z", "float 1.5"},
        {"colour from four floats", "\"color\", 0.5, 0.25, 0, 1.0", "color", "array 0.5 0.25 0 1"},
        {"colour with a string part is refused", "\"color\", 0.5, 0.25, \"x\", 0.0", "color", "array 1 1 1 1"},
        {"colour with three parts is refused", "\"color\", 0.5, 0.25, 0.0", "color", "array 1 1 1 1"},
        {"colour part", "\"color.g\", 0.5", "color", "array 1 0.5 1 1"},
        {"enumeration as integer", "\"blend_mode\", 2", "blend_mode", "integer 2"},
        {"enumeration from its name is refused", "\"blend_mode\", \"ADDITIVE\"", "blend_mode", "integer 1"},
        {"flags as integer", "\"align\", 12", "align", "integer 12"},
        {"integer from a float is refused", "\"selection_priority\", 3.5", "selection_priority", "integer 10"},
        {"boolean", "\"interactive\", false", "interactive", "bool false"},
        {"boolean from an integer is refused", "\"interactive\", 0", "interactive", "bool true"},
        {"string", "\"user_string\", \"a\\\\nb\"", "user_string", "string a\\nb"},
        {"empty string reads as null", "\"user_string\", \"\"", "user_string", "null"},
        {"string from a number is refused", "\"tooltip_text\", 5", "tooltip_text", "null"},
        {"component reference has no script form", "\"parent\", \"probe\"", "parent", "null"},
        {"sound with nothing loaded", "\"snd_press\", 5", "snd_press", "null"},
        {"read-only values are still set by scripts", "\"width\", 40.0", "width", "float 40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        probe_->position_x = 0.0f;
        for (float& part : probe_->color) part = 1.0f;
        probe_->blend_mode = UI_BLEND_NORMAL;
        probe_->selection_priority = 10;
        probe_->interactive = true;
        probe_->user_string = nullptr;
        probe_->tooltip_text = nullptr;
        probe_->parent = nullptr;
        ASSERT_TRUE(Run(std::string("UI_SetProperty(\"probe\", ") + c.set + ");"));
        EXPECT_EQ(c.described, Evaluate(std::string("UI_GetProperty(\"probe\", \"") + c.property + "\")"));
    }
}

// After a change the flags ask for: NEEDS_REFRESH refreshes, NAME renews the name hash.
TEST_F(UIScriptFunctionsTest, ChangeFlagsFollowTheChange) {
    struct Case {
        const char* what;
        const char* set;
        int refreshes;
    } cases[] = {
        {"scale needs a refresh", "\"scale\", 2.0", 1},
        {"ui scale modifier needs a refresh", "\"ui_scale_modifier\", 0.5", 1},
        {"refused value: no refresh", "\"scale\", \"big\"", 0},
        {"position needs none", "\"position.y\", 0.5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        probe_->refreshes = 0;
        ASSERT_TRUE(Run(std::string("UI_SetProperty(\"probe\", ") + c.set + ");"));
        EXPECT_EQ(c.refreshes, probe_->refreshes);
    }
    EXPECT_FLOAT_EQ(2.0f, probe_->scale);

    ASSERT_TRUE(Run("UI_SetProperty(\"probe\", \"name\", \"renamed\");"));
    EXPECT_EQ(probe_, set_->FindComponent("renamed"));
    EXPECT_EQ(nullptr, set_->FindComponent("probe"));
    EXPECT_EQ("string renamed", Evaluate("UI_GetProperty(\"renamed\", \"name\")"));
}

TEST_F(UIScriptFunctionsTest, UnknownNamesChangeNothing) {
    struct Case {
        const char* what;
        const char* statement;
        const char* popup;
    } cases[] = {
        {"unknown component", "UI_SetProperty(\"nobody\", \"position.x\", 0.5);", nullptr},
        {"unknown property",
         "UI_SetProperty(\"probe\", \"rectangle.width\", 0.5);",
         "UI_SetProperty('probe', 'rectangle.width', ...) unknown property in UI 'probe_set'."},
        {"property names are case-sensitive", "UI_SetProperty(\"probe\", \"Position.x\", 0.5);",
         "UI_SetProperty('probe', 'Position.x', ...) unknown property in UI 'probe_set'."},
        {"no property name", "UI_SetProperty(\"probe\");", nullptr},
        {"component name not a string", "UI_SetProperty(5, \"position.x\", 0.5);", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::ClearMessages();
        ASSERT_TRUE(Run(c.statement));
        EXPECT_FLOAT_EQ(0.0f, probe_->position_x);
        const auto popups = test_support::Messages(test_support::MessageKind::kPopup);
        if (c.popup) {
            ASSERT_EQ(1u, popups.size());
            EXPECT_EQ(c.popup, popups[0].text);
        } else {
            EXPECT_TRUE(popups.empty());
        }
    }
    test_support::ClearMessages();
    EXPECT_EQ("null", Evaluate("UI_GetProperty(\"probe\", \"nothing\")"));
    const auto logs = test_support::Messages(test_support::MessageKind::kLog);
    ASSERT_EQ(1u, logs.size());
    EXPECT_EQ("UI_GetProperty('probe', 'nothing') unknown property in UI 'probe_set'.", logs[0].text);
    EXPECT_EQ("null", Evaluate("UI_GetProperty(\"nobody\", \"position.x\")"));
}

TEST_F(UIScriptFunctionsTest, VisibilityAndScreenPosition) {
    ASSERT_TRUE(Run("UI_SetVisible(\"probe\", false);"));
    EXPECT_FALSE(probe_->visible);
    ASSERT_TRUE(Run("UI_SetVisibleWithAnimation(\"probe\", true);"));
    EXPECT_EQ(1, probe_->visibility_animation_state);
    ASSERT_TRUE(Run("UI_SetVisible(\"probe\", true);"));
    EXPECT_TRUE(probe_->visible);
    ASSERT_TRUE(Run("UI_SetVisible(\"probe\", \"no\");"));
    EXPECT_TRUE(probe_->visible);

    probe_->position_x = 0.5f;
    probe_->position_y = 0.25f;
    float x = 0, y = 0;
    probe_->GetScreenPosition(&x, &y);
    char expected[96];
    snprintf(expected, sizeof(expected), "array %g %g %g", static_cast<double>(x), static_cast<double>(y),
             static_cast<double>(probe_->GetScreenDepth()));
    EXPECT_EQ(expected, Evaluate("UI_GetComponentPositionOnScreen(\"probe\")"));
    EXPECT_EQ("array 400 150 180", Evaluate("UI_GetComponentPositionOnScreen(\"probe\")"));
    EXPECT_EQ("null", Evaluate("UI_GetComponentPositionOnScreen(\"nobody\")"));
}

// A component property names another component of the same screen; a name none has, or a
// component without a screen, refers to none.
TEST_F(UIScriptFunctionsTest, ComponentReferencesResolveInTheSameScreen) {
    Screen screen;
    screen.ui_set = set_;
    set_->screen = &screen;
    probe_->screen = &screen;
    UIComp* other = new UIComp;
    other->name = "other";
    other->UpdateNameHash();
    set_->AddComponent(other);
    const UIValue* parent = UICompPropertyRegistry::Find(probe_->type, "parent")->descriptor;
    struct Case {
        const char* text;
        bool in_screen;
        UIComp* found;
    } cases[] = {
        {"other", true, other}, {"missing", true, nullptr}, {nullptr, true, nullptr}, {"other", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        probe_->screen = c.in_screen ? &screen : nullptr;
        probe_->parent = other;
        parent->SetFromString(probe_, c.text);
        EXPECT_EQ(c.found, probe_->parent);
    }
    probe_->parent = nullptr;
    probe_->screen = nullptr;
    set_->screen = nullptr;
    screen.ui_set = nullptr;
}

// A VM that belongs to no UI set reaches no component.
TEST_F(UIScriptFunctionsTest, VMWithoutUISetDoesNothing) {
    SquirrelManager& scripts = SquirrelManager::Instance();
    HSQUIRRELVM vm = scripts.CreateVM("plain");
    ASSERT_NE(nullptr, vm);
    ASSERT_TRUE(scripts.ExecString(vm, kDescribe));
    ASSERT_TRUE(scripts.ExecString(vm, "UI_SetProperty(\"probe\", \"position.x\", 0.5);"));
    ASSERT_TRUE(scripts.ExecString(vm, "UI_SetVisible(\"probe\", false);"));
    EXPECT_FLOAT_EQ(0.0f, probe_->position_x);
    EXPECT_TRUE(probe_->visible);
    EXPECT_EQ("null", Evaluate(vm, "UI_GetProperty(\"probe\", \"position.x\")"));
    scripts.DestroyVM(vm);
}

// Functions registered without a return type are recorded as returning "void".
TEST_F(UIScriptFunctionsTest, ScrollTouchfieldToScreenPosition) {
    UICompTouchField* field = static_cast<UICompTouchField*>(UIComp::CreateOfType(UICOMP_TOUCHFIELD));
    field->name = "field";
    field->UpdateNameHash();
    field->scale_type = UI_SCALE_ACTUAL_SIZE;
    field->content_size[1] = 1000.0f;
    field->axis[1].enabled = true;
    set_->AddComponent(field);
    field->UpdateLayout();
    field->UpdatePlacement();
    field->UpdateTransform();
    ASSERT_TRUE(Run("UI_ScrollTouchfieldToScreenPosition(\"field\", 50, 80, 0);"));
    EXPECT_FLOAT_EQ(30.0f, field->GetValueY());  // the point 30 below the centre comes to it
    ASSERT_TRUE(Run("UI_ScrollTouchfieldToScreenPosition(\"probe\", 50, 80, 0);"));  // not a touch field
    ASSERT_TRUE(Run("UI_ScrollTouchfieldToScreenPosition(\"field\", 50, \"x\", 0);"));
    EXPECT_FLOAT_EQ(30.0f, field->GetValueY());
}

TEST_F(UIScriptFunctionsTest, RegisteredTexts) {
    struct Case {
        const char* name;
        const char* return_type;
        const char* parameters;
        const char* help;
    } cases[] = {
        {"UI_SetProperty", "void", "string component_name, string property, <value>",
         "Sets UI component property. Parameter <value> depends on property type (float, string, integer, and so "
         "on)."},
        {"UI_GetProperty", "<value>", "string component_name, string property",
         "Returns the UI component property or null if component or property is not found. Return type depends on "
         "property type."},
        {"UI_SetVisible", "void", "string component_name, boolean visible", "Sets UI component visible instantly."},
        {"UI_SetVisibleWithAnimation", "void", "string component_name, boolean visible",
         "Sets UI component visible with fading in/out animation."},
        {"UI_GetComponentPositionOnScreen", "array[x,y,z]", "string component_name",
         "Returns component position on screen."},
        {"UI_ScrollTouchfieldToScreenPosition", "void", "string component_name, float x, float y, float scroll_duration",
         "Scrolls touchfield to given screen position."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptFunctionRecord* record = SquirrelManager::Instance().FindFunction(c.name);
        ASSERT_NE(nullptr, record);
        EXPECT_STREQ(c.return_type, record->returnType);
        EXPECT_STREQ(c.parameters, record->parameters);
        EXPECT_STREQ(c.help, record->help);
    }
}

}  // namespace ui_script_functions_test
