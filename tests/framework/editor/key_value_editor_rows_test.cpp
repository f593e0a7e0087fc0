#include "framework/editor/key_value_editor_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/dr_api.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

// Each test runs on the core's services with popups recorded and log lines dropped.
class KeyValueEditorRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.table()->DR_Popup = test_support::RecordPopup;
        engine_.table()->DR_Log = test_support::IgnoreLog;
        test_support::ClearMessages();
        for (const char* name : {"EditorWideThinButton", "EditorCheckbox", "EditorEditboxWide", "EditorSmallTextbox"}) {
            ScreenManager::AddTemplate(name, UI_COMP_MARKER);
        }
        container_ = ScreenManager::CreateComponent(UI_COMP_MARKER, 0, 0, &screen_);
        container_->name = "rows";
        container_->UpdateNameHash();
    }
    void TearDown() override {
        ScreenFilePicker::Close();
        ScreenManager::ClearTemplates();
    }

    // How many components of the screen carry the name.
    int CountNamed(const char* name) const {
        int count = 0;
        for (UIComp* comp : screen_.ui_set.components) count += comp->name.c_str() == std::string(name);
        return count;
    }

    UIComp* Find(const char* name) const { return container_->FindDescendant(name); }

    test_support::TestEngine engine_;
    UIScreen screen_;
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
        const char* template_name;
    };
    const Case cases[] = {
        {"kv_marker_hp", UI_COMP_MARKER, "rows", ""},
        {"kv_INTEGER.hp", UI_COMP_EDITBOX, "kv_marker_hp", "EditorEditboxWide"},
        {"kv_id_hp", UI_COMP_TEXTBOX, "kv_INTEGER.hp", "EditorSmallTextbox"},
        {"kv_marker_on", UI_COMP_MARKER, "rows", ""},
        {"kv_BOOLEAN.on", UI_COMP_CHECKBOX, "kv_marker_on", "EditorCheckbox"},
        {"kv_id_on", UI_COMP_TEXTBOX, "kv_BOOLEAN.on", "EditorSmallTextbox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIComp* comp = Find(c.name);
        ASSERT_NE(nullptr, comp);
        EXPECT_EQ(KeyValue::HashName(c.name), comp->name_hash);
        EXPECT_EQ(c.type, comp->type);
        ASSERT_NE(nullptr, comp->parent);
        EXPECT_STREQ(c.parent, comp->parent->name.c_str());
        EXPECT_STREQ(c.template_name, comp->template_name.c_str());
        EXPECT_FALSE(comp->GetPropertyBool("save_to_ui_xml", true));
        EXPECT_FALSE(comp->GetPropertyBool("localize", true));
    }
    // Markers in store order, directly in the container.
    ASSERT_EQ(2, container_->children.Count());
    EXPECT_STREQ("kv_marker_hp", container_->children[0]->name.c_str());
    EXPECT_STREQ("kv_marker_on", container_->children[1]->name.c_str());
    // Labels show the keys; the fields carry their values and show them.
    EXPECT_STREQ("hp", Find("kv_id_hp")->text.c_str());
    EXPECT_STREQ("on", Find("kv_id_on")->text.c_str());
    EXPECT_EQ(store.FindKeyValue("hp"), Find("kv_INTEGER.hp")->key_value);
    EXPECT_EQ(store.FindKeyValue("on"), Find("kv_BOOLEAN.on")->key_value);
    EXPECT_STREQ("7", Find("kv_INTEGER.hp")->text.c_str());
    EXPECT_TRUE(Find("kv_BOOLEAN.on")->checked);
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

    EXPECT_FLOAT_EQ(250.7f, marker->width);
    EXPECT_FLOAT_EQ(30.0f, marker->height);
    EXPECT_EQ((uint32_t)UI_ALIGN_HCENTER, marker->align);
    EXPECT_FLOAT_EQ(1.0f, marker->GetPropertyFloat("scale", 0));

    EXPECT_FLOAT_EQ(26.0f, field->height);
    EXPECT_FLOAT_EQ(-0.5f, field->GetPropertyFloat("position.x", 0));
    EXPECT_FLOAT_EQ(0.5f, field->GetPropertyFloat("position.y", 0));
    EXPECT_EQ((uint32_t)UI_ALIGN_VCENTER, field->align);
    EXPECT_STREQ("64", field->GetProperty("editbox.max_chars"));
    EXPECT_TRUE(checkbox->GetPropertyBool("checkbox.toggle_value_on_click", false));
    EXPECT_STREQ("", checkbox->text.c_str());

    EXPECT_FLOAT_EQ(0.015f, label->GetPropertyFloat("position.x", 0));
    EXPECT_FLOAT_EQ(-0.122f, label->GetPropertyFloat("position.y", 0));
    EXPECT_FLOAT_EQ(0.95f, label->GetPropertyFloat("scale", 0));
    EXPECT_EQ((uint32_t)(UI_ALIGN_BOTTOM | UI_ALIGN_VCENTER), label->align);
    EXPECT_TRUE(label->GetPropertyBool("textbox.fit_inside_textbox", false));
    EXPECT_STREQ("250", label->GetProperty("textbox.textbox_width"));

    EXPECT_STREQ("STACK", container_->GetProperty("aligner.layout"));
    EXPECT_FALSE(container_->GetPropertyBool("aligner.automatic_area_width", true));
    EXPECT_TRUE(container_->GetPropertyBool("aligner.automatic_area_height", false));
    EXPECT_FLOAT_EQ(16.0f, container_->GetPropertyFloat("aligner.min_padding", 0));
    EXPECT_FALSE(container_->GetPropertyBool("aligner.align_x_axis", true));
    EXPECT_TRUE(container_->GetPropertyBool("aligner.align_y_axis", false));
}

TEST_F(KeyValueEditorRowsTest, EachKindGetsItsFieldType) {
    struct Case {
        KeyValueType type;
        UICompType field;
        const char* template_name;
    };
    const Case cases[] = {
        {KEY_VALUE_TYPE_ACTOR_TYPE, UI_COMP_BUTTON, "EditorWideThinButton"},
        {KEY_VALUE_TYPE_BITMAP, UI_COMP_BUTTON, "EditorWideThinButton"},
        {KEY_VALUE_TYPE_PARTICLE_EFFECT, UI_COMP_BUTTON, "EditorWideThinButton"},
        {KEY_VALUE_TYPE_SOUND, UI_COMP_BUTTON, "EditorWideThinButton"},
        {KEY_VALUE_TYPE_MODEL, UI_COMP_BUTTON, "EditorWideThinButton"},
        {KEY_VALUE_TYPE_FILE, UI_COMP_BUTTON, "EditorWideThinButton"},
        {KEY_VALUE_TYPE_BOOLEAN, UI_COMP_CHECKBOX, "EditorCheckbox"},
        {KEY_VALUE_TYPE_INTEGER, UI_COMP_EDITBOX, "EditorEditboxWide"},
        {KEY_VALUE_TYPE_FLOAT, UI_COMP_EDITBOX, "EditorEditboxWide"},
        {KEY_VALUE_TYPE_STRING, UI_COMP_EDITBOX, "EditorEditboxWide"},
        {KEY_VALUE_TYPE_STAGE, UI_COMP_EDITBOX, "EditorEditboxWide"},
        {KEY_VALUE_TYPE_SCRIPT, UI_COMP_EDITBOX, "EditorEditboxWide"},
        {KEY_VALUE_TYPE_COLOR, UI_COMP_EDITBOX, "EditorEditboxWide"},
        {KEY_VALUE_TYPE_POSITION, UI_COMP_EDITBOX, "EditorEditboxWide"},
        {KEY_VALUE_TYPE_FLOAT3, UI_COMP_EDITBOX, "EditorEditboxWide"},
        {KEY_VALUE_TYPE_TAGS, UI_COMP_EDITBOX, "EditorEditboxWide"},
        {KEY_VALUE_TYPE_TRANSFORM, UI_COMP_EDITBOX, "EditorEditboxWide"},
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
        EXPECT_STREQ(c.template_name, field->template_name.c_str());
    }
    EXPECT_EQ((int)(sizeof(cases) / sizeof(cases[0])), container_->children.Count());
}

TEST_F(KeyValueEditorRowsTest, RebuildingLeavesOnlyTheNewRows) {
    KeyValueStore store;
    store.SetKeyValueInteger("hp", 1);
    store.SetKeyValueBoolean("on", true);
    UIComp* kept = ScreenManager::CreateComponent(UI_COMP_TEXTBOX, 0, 0, &screen_);
    kept->SetParent(container_);  // saved with the UI: survives rebuilds
    UIComp* elsewhere = ScreenManager::CreateComponent(UI_COMP_TEXTBOX, 0, 0, &screen_);
    elsewhere->SetPropertyBool("save_to_ui_xml", false);  // temporary, but not under the container

    KeyValueEditorRows::CreateEditorComponents(&store, container_, "kv_", 100.0f);
    int first_count = screen_.ui_set.components.Count();
    screen_.focus = Find("kv_INTEGER.hp");
    store.RemoveKeyValue("on");
    store.SetKeyValueFloat("speed", 2.5f);
    KeyValueEditorRows::CreateEditorComponents(&store, container_, "kv_", 100.0f);
    KeyValueEditorRows::CreateEditorComponents(&store, container_, "kv_", 100.0f);
    screen_.ui_set.DeleteQueuedComponents();

    const char* once[] = {"kv_marker_hp", "kv_INTEGER.hp", "kv_id_hp", "kv_marker_speed", "kv_FLOAT.speed", "kv_id_speed"};
    for (const char* name : once) EXPECT_EQ(1, CountNamed(name)) << name;
    const char* gone[] = {"kv_marker_on", "kv_BOOLEAN.on", "kv_id_on"};
    for (const char* name : gone) EXPECT_EQ(0, CountNamed(name)) << name;
    EXPECT_EQ(first_count, screen_.ui_set.components.Count());
    EXPECT_EQ(nullptr, screen_.focus);  // the screen forgets removed rows
    EXPECT_EQ(3, container_->children.Count());
    EXPECT_EQ(kept, container_->children[0]);
    EXPECT_EQ(elsewhere, screen_.ui_set.FindByName(elsewhere->name.c_str()));
    EXPECT_STREQ("2.5", Find("kv_FLOAT.speed")->text.c_str());
}

TEST_F(KeyValueEditorRowsTest, NullPrefixReadsAsEmpty) {
    KeyValueStore store;
    store.SetKeyValueInteger("hp", 3);
    KeyValueEditorRows::CreateEditorComponents(&store, container_, nullptr, 100.0f);
    EXPECT_NE(nullptr, Find("marker_hp"));
    EXPECT_NE(nullptr, Find("INTEGER.hp"));
    EXPECT_NE(nullptr, Find("id_hp"));
    Find("INTEGER.hp")->text = "9";
    KeyValueEditorRows::FromEditorComponents(&store, container_, nullptr, 0);
    EXPECT_EQ(9, store.GetKeyValueInteger("hp", 0));
}

TEST_F(KeyValueEditorRowsTest, ReadingBackSetsValuesFromTheirFields) {
    KeyValueStore store;
    store.SetKeyValueInteger("hp", 5);
    store.SetKeyValueBoolean("on", false);
    store.SetKeyValueString("name", "bob");
    KeyValueEditorRows::CreateEditorComponents(&store, container_, "kv_", 100.0f);

    Find("kv_INTEGER.hp")->text = "12";
    Find("kv_BOOLEAN.on")->checked = true;
    UIComp* name_field = Find("kv_STRING.name");
    name_field->SetParent(nullptr);  // removed: its value stays
    name_field->text = "alice";
    KeyValueEditorRows::FromEditorComponents(&store, container_, "kv_", 0);

    EXPECT_EQ(12, store.GetKeyValueInteger("hp", 0));
    EXPECT_TRUE(store.GetKeyValueBoolean("on", false));
    EXPECT_STREQ("bob", store.GetKeyValueString("name", ""));

    // Writing out again shows the values as they are now.
    store.SetKeyValueInteger("hp", 40);
    store.SetKeyValueBoolean("on", false);
    KeyValueEditorRows::ToEditorComponents(&store, container_, "kv_");
    EXPECT_STREQ("40", Find("kv_INTEGER.hp")->text.c_str());
    EXPECT_FALSE(Find("kv_BOOLEAN.on")->checked);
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
        {"kv_FLOAT.speed", UI_COMP_EDITBOX, "2.5", false, "speed", "2.5"},
        {"kv_BOOLEAN.alive", UI_COMP_CHECKBOX, "", true, "alive", "true"},
        {"kv_INTEGER.hp", UI_COMP_EDITBOX, "99", false, "hp", "5"},  // already there: kept
        {"xx_INTEGER.other", UI_COMP_EDITBOX, "1", false, nullptr, nullptr},
        {"kv_INTEGERnodot", UI_COMP_EDITBOX, "1", false, nullptr, nullptr},
        {"kv_NOSUCHTYPE.odd", UI_COMP_EDITBOX, "1", false, nullptr, nullptr},
    };
    KeyValueStore store;
    store.SetKeyValueInteger("hp", 5);
    for (const Case& c : cases) {
        UIComp* comp = ScreenManager::CreateComponent(c.type, 0, 0, &screen_);
        comp->name = c.name;
        comp->UpdateNameHash();
        comp->text = c.text;
        comp->checked = c.checked;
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
    EXPECT_STREQ("", button->text.c_str());

    // No file filter: nothing happens.
    KeyValueEditorRows::OnEditorComponentClicked(container_, "kv_", Find("kv_INTEGER.hp"));
    ExpectNoPicker();
    // Null prefix, other prefix, not under the container, no value: nothing happens.
    KeyValueEditorRows::OnEditorComponentClicked(container_, nullptr, button);
    ExpectNoPicker();
    KeyValueEditorRows::OnEditorComponentClicked(container_, "zz_", button);
    ExpectNoPicker();
    UIComp* outside = ScreenManager::CreateComponent(UI_COMP_BUTTON, 0, 0, &screen_);
    outside->name = "kv_FILE.loose";
    outside->key_value = store.FindKeyValue("doc");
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
    EXPECT_STREQ("notes/readme.txt", button->text.c_str());
    ExpectNoPicker();
}

TEST_F(KeyValueEditorRowsTest, ManyRowsAreAllBuiltAndRebuilt) {
    // Rows are renamed once created, so the screen's default names never run out.
    KeyValueStore store;
    for (int i = 0; i < 300; i++) store.SetKeyValueInteger(String::Format("v%d", i).c_str(), i);
    KeyValueEditorRows::CreateEditorComponents(&store, container_, "kv_", 100.0f);
    KeyValueEditorRows::CreateEditorComponents(&store, container_, "kv_", 100.0f);
    EXPECT_EQ(300, container_->children.Count());
    EXPECT_EQ(1 + 3 * 300, screen_.ui_set.components.Count());
    EXPECT_STREQ("299", Find("kv_INTEGER.v299")->text.c_str());
}

}  // namespace
