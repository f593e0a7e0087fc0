#include "framework/editor/key_value_editor_rows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/dr_api.h"
#include "framework/screens/screen.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_marker.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

std::string TextOf(const String& text) { return text.text ? text.text : ""; }

// The text a field or label shows, read from its kind's own member.
std::string ShownText(const UIComp* comp) {
    switch (comp->type) {
        case UICOMP_BUTTON: return TextOf(static_cast<const UICompButton*>(comp)->text);
        case UICOMP_CHECKBOX: return TextOf(static_cast<const UICompCheckbox*>(comp)->text);
        case UICOMP_EDITBOX: return TextOf(static_cast<const UICompEditbox*>(comp)->text);
        case UICOMP_TEXTBOX: return TextOf(static_cast<const UICompTextbox*>(comp)->text);
        default: return "(no text)";
    }
}

// What the user typed into a field.
void Type(UIComp* comp, const char* text) {
    switch (comp->type) {
        case UICOMP_BUTTON: static_cast<UICompButton*>(comp)->text = text; break;
        case UICOMP_CHECKBOX: static_cast<UICompCheckbox*>(comp)->text = text; break;
        case UICOMP_EDITBOX: static_cast<UICompEditbox*>(comp)->text = text; break;
        default: ADD_FAILURE() << "no text field in " << comp->name.c_str();
    }
}

bool Checked(const UIComp* comp) {
    return comp->type == UICOMP_CHECKBOX && static_cast<const UICompCheckbox*>(comp)->state != 0;
}

void SetChecked(UIComp* comp, bool on) {
    ASSERT_EQ(UICOMP_CHECKBOX, comp->type);
    static_cast<UICompCheckbox*>(comp)->state = on ? 1 : 0;
}

std::string Setting(UIComp* comp, const char* name) { return TextOf(comp->GetPropertyValueAsString(name)); }

// Each test runs on the core's services with popups recorded and log lines dropped, the
// property registry built, a template set holding the editor templates, and one screen with an
// aligner "rows" as the container.
class KeyValueEditorRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.table()->DR_Popup = test_support::RecordPopup;
        engine_.table()->DR_Log = test_support::IgnoreLog;
        test_support::ClearMessages();
        RegisterUICompPropertyBuilders();
        UICompPropertyRegistry::Build();
        ScreenManager& manager = ScreenManager::Instance();
        templates_.reset(new UISet("templates"));
        manager.template_set = templates_.get();
        const struct {
            const char* name;
            UICompType kind;
        } templates[] = {{"EditorWideThinButton", UICOMP_BUTTON},
                         {"EditorCheckbox", UICOMP_CHECKBOX},
                         {"EditorEditboxWide", UICOMP_EDITBOX},
                         {"EditorSmallTextbox", UICOMP_TEXTBOX}};
        for (const auto& t : templates) templates_->AddComponent(manager.NewComponent(t.name, t.kind));

        screen_.reset(new Screen);
        screen_->SetName("Editor");
        screen_->ui_set = new UISet("editor");
        screen_->ui_set->screen = screen_.get();
        container_ = manager.CreateComponent(UICOMP_ALIGNER, 0, 0, screen_.get());
        ASSERT_NE(nullptr, container_);
        container_->name = "rows";
        container_->UpdateNameHash();
        test_support::ClearMessages();
    }
    void TearDown() override {
        ScreenFilePicker::Close();
        ScreenManager& manager = ScreenManager::Instance();
        manager.DeletePendingComponents();
        manager.designer_selected = nullptr;
        screen_.reset();
        manager.template_set = nullptr;
        templates_.reset();
        UICompPropertyRegistry::Clear();
    }

    UISet* Set() const { return screen_->ui_set; }

    // How many components of the screen carry the name.
    int CountNamed(const char* name) const {
        int count = 0;
        for (UIComp* comp : Set()->components) count += comp->name.c_str() == std::string(name);
        return count;
    }

    UIComp* Find(const char* name) const { return container_->FindDescendant(name); }

    // The popups raised since the fixture was set up, one per line.
    static std::string Popups() {
        std::string popups;
        for (const test_support::RecordedMessage& message : test_support::RecordedMessageList()) {
            if (message.kind == test_support::MessageKind::kPopup) popups += message.text + "\n";
        }
        return popups;
    }

    test_support::TestEngine engine_;
    std::unique_ptr<UISet> templates_;
    std::unique_ptr<Screen> screen_;
    UIComp* container_ = nullptr;
};

std::string Text(const KeyValue* value) {
    String text = value->ToString();
    return text.text ? text.text : "(absent)";
}

TEST_F(KeyValueEditorRowsTest, RowsAreNamedByPrefixTypeAndKey) {
    KeyValueStore store;
    store.SetKeyValueInteger("hp", 7);
    store.SetKeyValueBoolean("on", true);
    KeyValueEditorRows::CreateEditorComponents(&store, container_, "kv_", 320.0f);

    struct Case {
        const char* name;
        UICompType type;
        const char* parent;
        const char* template_name;  // null: none
    };
    const Case cases[] = {
        {"kv_marker_hp", UICOMP_MARKER, "rows", nullptr},
        {"kv_INTEGER.hp", UICOMP_EDITBOX, "kv_marker_hp", "EditorEditboxWide"},
        {"kv_id_hp", UICOMP_TEXTBOX, "kv_INTEGER.hp", "EditorSmallTextbox"},
        {"kv_marker_on", UICOMP_MARKER, "rows", nullptr},
        {"kv_BOOLEAN.on", UICOMP_CHECKBOX, "kv_marker_on", "EditorCheckbox"},
        {"kv_id_on", UICOMP_TEXTBOX, "kv_BOOLEAN.on", "EditorSmallTextbox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIComp* comp = Find(c.name);
        ASSERT_NE(nullptr, comp);
        EXPECT_EQ(KeyValue::HashName(c.name), comp->name_hash);
        EXPECT_EQ(c.type, comp->type);
        EXPECT_EQ(screen_.get(), comp->screen);
        EXPECT_EQ(comp, Set()->FindComponent(c.name)) << "one of the screen's components";
        ASSERT_NE(nullptr, comp->parent);
        EXPECT_STREQ(c.parent, comp->parent->name.c_str());
        const UIComp* expected_template = c.template_name ? ScreenManager::Instance().GetTemplate(c.template_name) : nullptr;
        EXPECT_EQ(expected_template, comp->template_comp);
        EXPECT_FALSE(comp->save_to_ui_xml);
        EXPECT_FALSE(comp->localize);
    }
    // Markers in store order, directly in the container.
    ASSERT_EQ(2, container_->children.Count());
    EXPECT_STREQ("kv_marker_hp", container_->children[0]->name.c_str());
    EXPECT_STREQ("kv_marker_on", container_->children[1]->name.c_str());
    // Labels show the keys; the fields carry their values and show them.
    EXPECT_EQ("hp", ShownText(Find("kv_id_hp")));
    EXPECT_EQ("on", ShownText(Find("kv_id_on")));
    EXPECT_EQ(store.FindKeyValue("hp"), Find("kv_INTEGER.hp")->user_pointer);
    EXPECT_EQ(store.FindKeyValue("on"), Find("kv_BOOLEAN.on")->user_pointer);
    EXPECT_EQ("7", ShownText(Find("kv_INTEGER.hp")));
    EXPECT_TRUE(Checked(Find("kv_BOOLEAN.on")));
    EXPECT_EQ("", Popups());
}

TEST_F(KeyValueEditorRowsTest, RowComponentsGetTheirSettings) {
    KeyValueStore store;
    store.SetKeyValueString("title", "x");
    store.SetKeyValueBoolean("on", false);
    KeyValueEditorRows::CreateEditorComponents(&store, container_, "p.", 250.7f);

    UIComp* marker = Find("p.marker_title");
    UIComp* field = Find("p.STRING.title");
    UIComp* label = Find("p.id_title");
    UIComp* checkbox = Find("p.BOOLEAN.on");
    ASSERT_TRUE(marker && field && label && checkbox);
    ASSERT_EQ(UICOMP_MARKER, marker->type);
    ASSERT_EQ(UICOMP_TEXTBOX, label->type);

    // The marker's area is the row's size.
    EXPECT_FLOAT_EQ(250.7f, static_cast<UICompMarker*>(marker)->area_width);
    EXPECT_FLOAT_EQ(30.0f, static_cast<UICompMarker*>(marker)->area_height);
    EXPECT_EQ(UI_ALIGN_HCENTER, marker->align);
    EXPECT_FLOAT_EQ(1.0f, marker->scale);

    EXPECT_FLOAT_EQ(-0.5f, field->position_x);
    EXPECT_FLOAT_EQ(0.5f, field->position_y);
    EXPECT_FLOAT_EQ(1.0f, field->scale);
    EXPECT_EQ(UI_ALIGN_VCENTER, field->align);
    EXPECT_EQ("64", Setting(field, "editbox.max_chars"));
    EXPECT_EQ("true", Setting(checkbox, "checkbox.toggle_value_on_click"));
    EXPECT_EQ("", ShownText(checkbox));

    EXPECT_FLOAT_EQ(0.015f, label->position_x);
    EXPECT_FLOAT_EQ(-0.122f, label->position_y);
    EXPECT_FLOAT_EQ(0.95f, label->scale);
    EXPECT_EQ(UI_ALIGN_BOTTOM | UI_ALIGN_VCENTER, label->align);
    EXPECT_TRUE(static_cast<UICompTextbox*>(label)->fit_inside_textbox);
    EXPECT_EQ(250, static_cast<UICompTextbox*>(label)->textbox_width);

    const struct {
        const char* name;
        const char* value;
    } container_settings[] = {
        {"aligner.layout", "STACK"},
        {"aligner.automatic_area_width", "false"},
        {"aligner.automatic_area_height", "true"},
        {"aligner.min_padding", "16"},
        {"aligner.align_x_axis", "false"},
        {"aligner.align_y_axis", "true"},
    };
    for (const auto& setting : container_settings) {
        EXPECT_EQ(setting.value, Setting(container_, setting.name)) << setting.name;
    }
    // Settings the component's kind has are its own properties.
    EXPECT_EQ("-0.5", Setting(field, "position.x"));
    EXPECT_EQ("false", Setting(label, "save_to_ui_xml"));
    EXPECT_EQ("", Popups());
}

TEST_F(KeyValueEditorRowsTest, EachKindGetsItsFieldType) {
    struct Case {
        KeyValueType type;
        UICompType field;
        const char* template_name;
    };
    const Case cases[] = {
        {KEY_VALUE_TYPE_ACTOR_TYPE, UICOMP_BUTTON, "EditorWideThinButton"},
        {KEY_VALUE_TYPE_BITMAP, UICOMP_BUTTON, "EditorWideThinButton"},
        {KEY_VALUE_TYPE_PARTICLE_EFFECT, UICOMP_BUTTON, "EditorWideThinButton"},
        {KEY_VALUE_TYPE_SOUND, UICOMP_BUTTON, "EditorWideThinButton"},
        {KEY_VALUE_TYPE_MODEL, UICOMP_BUTTON, "EditorWideThinButton"},
        {KEY_VALUE_TYPE_FILE, UICOMP_BUTTON, "EditorWideThinButton"},
        {KEY_VALUE_TYPE_BOOLEAN, UICOMP_CHECKBOX, "EditorCheckbox"},
        {KEY_VALUE_TYPE_INTEGER, UICOMP_EDITBOX, "EditorEditboxWide"},
        {KEY_VALUE_TYPE_FLOAT, UICOMP_EDITBOX, "EditorEditboxWide"},
        {KEY_VALUE_TYPE_STRING, UICOMP_EDITBOX, "EditorEditboxWide"},
        {KEY_VALUE_TYPE_STAGE, UICOMP_EDITBOX, "EditorEditboxWide"},
        {KEY_VALUE_TYPE_SCRIPT, UICOMP_EDITBOX, "EditorEditboxWide"},
        {KEY_VALUE_TYPE_COLOR, UICOMP_EDITBOX, "EditorEditboxWide"},
        {KEY_VALUE_TYPE_POSITION, UICOMP_EDITBOX, "EditorEditboxWide"},
        {KEY_VALUE_TYPE_FLOAT3, UICOMP_EDITBOX, "EditorEditboxWide"},
        {KEY_VALUE_TYPE_TAGS, UICOMP_EDITBOX, "EditorEditboxWide"},
        {KEY_VALUE_TYPE_TRANSFORM, UICOMP_EDITBOX, "EditorEditboxWide"},
    };
    KeyValueStore store;
    for (const Case& c : cases) {
        String key = String::Format("k%d", (int)c.type);
        store.AddKeyValue(KeyValueStore::NewKeyValue(key.c_str(), c.type));
    }
    KeyValueEditorRows::CreateEditorComponents(&store, container_, "e_", 200.0f);
    for (const Case& c : cases) {
        String field_name = String::Format("e_%s.k%d", KeyValue::GetTypeNameOf(c.type), (int)c.type);
        SCOPED_TRACE(field_name.c_str());
        EXPECT_EQ(c.field, KeyValueEditorRows::GetFieldType(c.type));
        UIComp* field = Find(field_name.c_str());
        ASSERT_NE(nullptr, field);
        EXPECT_EQ(c.field, field->type);
        EXPECT_EQ(ScreenManager::Instance().GetTemplate(c.template_name), field->template_comp);
    }
    EXPECT_EQ((int)(sizeof(cases) / sizeof(cases[0])), container_->children.Count());
    EXPECT_EQ("", Popups());
}

TEST_F(KeyValueEditorRowsTest, RebuildingLeavesOnlyTheNewRows) {
    KeyValueStore store;
    store.SetKeyValueInteger("hp", 1);
    store.SetKeyValueBoolean("on", true);
    ScreenManager& manager = ScreenManager::Instance();
    UIComp* kept = manager.CreateComponent(UICOMP_TEXTBOX, 0, 0, screen_.get());
    kept->SetParent(container_);  // saved with the UI: survives rebuilds
    UIComp* elsewhere = manager.CreateComponent(UICOMP_TEXTBOX, 0, 0, screen_.get());
    elsewhere->save_to_ui_xml = false;  // temporary, but not under the container

    KeyValueEditorRows::CreateEditorComponents(&store, container_, "kv_", 100.0f);
    int first_count = Set()->components.Count();
    screen_->last_selected_comp = Find("kv_INTEGER.hp");
    screen_->selector_on_enter_comp = Find("kv_BOOLEAN.on");
    store.RemoveKeyValue("on");
    store.SetKeyValueFloat("speed", 2.5f);
    KeyValueEditorRows::CreateEditorComponents(&store, container_, "kv_", 100.0f);
    KeyValueEditorRows::CreateEditorComponents(&store, container_, "kv_", 100.0f);
    manager.DeletePendingComponents();

    const char* once[] = {"kv_marker_hp", "kv_INTEGER.hp", "kv_id_hp", "kv_marker_speed", "kv_FLOAT.speed", "kv_id_speed"};
    for (const char* name : once) EXPECT_EQ(1, CountNamed(name)) << name;
    const char* gone[] = {"kv_marker_on", "kv_BOOLEAN.on", "kv_id_on"};
    for (const char* name : gone) EXPECT_EQ(0, CountNamed(name)) << name;
    EXPECT_EQ(first_count, Set()->components.Count());
    // The screen forgets removed rows.
    EXPECT_EQ(nullptr, screen_->last_selected_comp);
    EXPECT_EQ(nullptr, screen_->selector_on_enter_comp);
    EXPECT_EQ(3, container_->children.Count());
    EXPECT_EQ(kept, container_->children[0]);
    EXPECT_EQ(elsewhere, Set()->FindComponent(elsewhere->name.c_str()));
    EXPECT_EQ("2.5", ShownText(Find("kv_FLOAT.speed")));
    // The rebuilt edit boxes have their settings again.
    EXPECT_EQ("64", Setting(Find("kv_FLOAT.speed"), "editbox.max_chars"));
    EXPECT_EQ("64", Setting(Find("kv_INTEGER.hp"), "editbox.max_chars"));
}

TEST_F(KeyValueEditorRowsTest, ContainerOffAScreenGetsNoRows) {
    engine_.table()->DR_Log = test_support::RecordLog;
    KeyValueStore store;
    store.SetKeyValueInteger("hp", 3);
    std::unique_ptr<UIComp> loose(UIComp::CreateOfType(UICOMP_MARKER));
    const int count_before = Set()->components.Count();
    KeyValueEditorRows::CreateEditorComponents(&store, loose.get(), "kv_", 100.0f);
    EXPECT_EQ(0, loose->children.Count());
    EXPECT_EQ(count_before, Set()->components.Count());
    ASSERT_EQ(1u, test_support::RecordedMessageList().size());
    EXPECT_EQ("Editor rows need a container on a screen.", test_support::RecordedMessageList()[0].text);
}

TEST_F(KeyValueEditorRowsTest, NullPrefixReadsAsEmpty) {
    KeyValueStore store;
    store.SetKeyValueInteger("hp", 3);
    KeyValueEditorRows::CreateEditorComponents(&store, container_, nullptr, 100.0f);
    EXPECT_NE(nullptr, Find("marker_hp"));
    EXPECT_NE(nullptr, Find("INTEGER.hp"));
    EXPECT_NE(nullptr, Find("id_hp"));
    Type(Find("INTEGER.hp"), "9");
    KeyValueEditorRows::FromEditorComponents(&store, container_, nullptr, 0);
    EXPECT_EQ(9, store.GetKeyValueInteger("hp", 0));
}

TEST_F(KeyValueEditorRowsTest, ReadingBackSetsValuesFromTheirFields) {
    KeyValueStore store;
    store.SetKeyValueInteger("hp", 5);
    store.SetKeyValueBoolean("on", false);
    store.SetKeyValueString("name", "bob");
    KeyValueEditorRows::CreateEditorComponents(&store, container_, "kv_", 100.0f);

    Type(Find("kv_INTEGER.hp"), "12");
    SetChecked(Find("kv_BOOLEAN.on"), true);
    UIComp* name_field = Find("kv_STRING.name");
    name_field->SetParent(nullptr);  // removed: its value stays
    Type(name_field, "alice");
    KeyValueEditorRows::FromEditorComponents(&store, container_, "kv_", 0);

    EXPECT_EQ(12, store.GetKeyValueInteger("hp", 0));
    EXPECT_TRUE(store.GetKeyValueBoolean("on", false));
    EXPECT_STREQ("bob", store.GetKeyValueString("name", ""));

    // Writing out again shows the values as they are now.
    store.SetKeyValueInteger("hp", 40);
    store.SetKeyValueBoolean("on", false);
    KeyValueEditorRows::ToEditorComponents(&store, container_, "kv_");
    EXPECT_EQ("40", ShownText(Find("kv_INTEGER.hp")));
    EXPECT_FALSE(Checked(Find("kv_BOOLEAN.on")));
}

TEST_F(KeyValueEditorRowsTest, CreateFlagMakesValuesFromDirectChildren) {
    struct Case {
        const char* name;
        UICompType type;
        const char* text;
        bool checked;
        const char* key;        // the key expected to exist afterwards, or null
        const char* expected;   // its text form
    };
    const Case cases[] = {
        {"kv_FLOAT.speed", UICOMP_EDITBOX, "2.5", false, "speed", "2.5"},
        {"kv_BOOLEAN.alive", UICOMP_CHECKBOX, "", true, "alive", "true"},
        {"kv_INTEGER.hp", UICOMP_EDITBOX, "99", false, "hp", "5"},  // already there: kept
        {"xx_INTEGER.other", UICOMP_EDITBOX, "1", false, nullptr, nullptr},
        {"kv_INTEGERnodot", UICOMP_EDITBOX, "1", false, nullptr, nullptr},
        {"kv_NOSUCHTYPE.odd", UICOMP_EDITBOX, "1", false, nullptr, nullptr},
    };
    KeyValueStore store;
    store.SetKeyValueInteger("hp", 5);
    for (const Case& c : cases) {
        UIComp* comp = ScreenManager::Instance().CreateComponent(c.type, 0, 0, screen_.get());
        ASSERT_NE(nullptr, comp);
        comp->name = c.name;
        comp->UpdateNameHash();
        Type(comp, c.text);
        if (c.type == UICOMP_CHECKBOX) SetChecked(comp, c.checked);
        comp->SetParent(container_);
    }
    KeyValueEditorRows::FromEditorComponents(&store, container_, "kv_", 0);
    EXPECT_EQ(1, store.GetCount());
    KeyValueEditorRows::FromEditorComponents(&store, container_, "kv_", 1);
    // hp's own field reads back first; the child creates nothing for a known key.
    EXPECT_EQ(99, store.GetKeyValueInteger("hp", 0));
    store.SetKeyValueInteger("hp", 5);
    for (const Case& c : cases) {
        if (!c.key) continue;
        SCOPED_TRACE(c.name);
        KeyValue* value = store.FindKeyValue(c.key);
        ASSERT_NE(nullptr, value);
        EXPECT_EQ(c.expected, Text(value));
    }
    EXPECT_EQ(3, store.GetCount());
    EXPECT_EQ(nullptr, store.FindKeyValue("other"));
    EXPECT_EQ(nullptr, store.FindKeyValue("odd"));
}

void ExpectNoPicker() { EXPECT_FALSE(ScreenFilePicker::GetRequest().shown); }

TEST_F(KeyValueEditorRowsTest, ClickOnAFileButtonOpensThePicker) {
    KeyValueStore store;
    store.AddKeyValue(KeyValueStore::NewKeyValue("doc", KEY_VALUE_TYPE_FILE));
    store.AddKeyValue(KeyValueStore::NewKeyValue("stage", KEY_VALUE_TYPE_STAGE));
    store.SetKeyValueInteger("hp", 1);
    KeyValueEditorRows::CreateEditorComponents(&store, container_, "kv_", 100.0f);
    UIComp* button = Find("kv_FILE.doc");
    ASSERT_NE(nullptr, button);
    EXPECT_EQ("", ShownText(button));

    // No file filter: nothing happens.
    KeyValueEditorRows::OnEditorComponentClicked(container_, "kv_", Find("kv_INTEGER.hp"));
    ExpectNoPicker();
    // Null prefix, other prefix, not under the container, no value: nothing happens.
    KeyValueEditorRows::OnEditorComponentClicked(container_, nullptr, button);
    ExpectNoPicker();
    KeyValueEditorRows::OnEditorComponentClicked(container_, "zz_", button);
    ExpectNoPicker();
    UIComp* outside = ScreenManager::Instance().CreateComponent(UICOMP_BUTTON, 0, 0, screen_.get());
    outside->name = "kv_FILE.loose";
    outside->UpdateNameHash();
    outside->user_pointer = store.FindKeyValue("doc");
    KeyValueEditorRows::OnEditorComponentClicked(container_, "kv_", outside);
    ExpectNoPicker();
    KeyValueEditorRows::OnEditorComponentClicked(container_, "kv_", Find("kv_id_doc"));
    ExpectNoPicker();

    // The stage value names files in its folder.
    KeyValueEditorRows::OnEditorComponentClicked(container_, "kv_", Find("kv_STAGE.stage"));
    const ScreenFilePickerRequest& request = ScreenFilePicker::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ("stages/", request.search_folder.c_str());
    EXPECT_STREQ("*.xml", request.search_wildcard.c_str());
    EXPECT_TRUE(request.recurse_subdirectories);
    EXPECT_FALSE(request.enable_select_none);
    EXPECT_EQ(Find("kv_STAGE.stage"), request.callback_data);

    KeyValueEditorRows::OnEditorComponentClicked(container_, "kv_", button);
    EXPECT_STREQ("*.*", ScreenFilePicker::GetRequest().search_wildcard.c_str());
    ScreenFilePicker::PickFile("notes/readme.txt");
    EXPECT_EQ("notes/readme.txt", Text(store.FindKeyValue("doc")));
    EXPECT_EQ("notes/readme.txt", ShownText(button));
    ExpectNoPicker();
}

TEST_F(KeyValueEditorRowsTest, ManyRowsAreAllBuiltAndRebuilt) {
    // Rows are renamed once created, so the screen's default names never run out.
    KeyValueStore store;
    for (int i = 0; i < 300; i++) store.SetKeyValueInteger(String::Format("v%d", i).c_str(), i);
    KeyValueEditorRows::CreateEditorComponents(&store, container_, "kv_", 100.0f);
    KeyValueEditorRows::CreateEditorComponents(&store, container_, "kv_", 100.0f);
    EXPECT_EQ(300, container_->children.Count());
    EXPECT_EQ(1 + 3 * 300, Set()->components.Count());
    EXPECT_EQ("299", ShownText(Find("kv_INTEGER.v299")));
    EXPECT_EQ("v299", ShownText(Find("kv_id_v299")));
}

}  // namespace
