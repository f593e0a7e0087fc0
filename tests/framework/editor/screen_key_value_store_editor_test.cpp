// The key-value store editor in-process on a real screen manager over the project's UI file and
// templates: each type's value component, width, enabling and button text, row numbers from
// component names, adding values by type, the row edits read back (renames refused onto used
// keys), the selection marks across a delete, clone keys, copy and paste, picked sound names,
// and the key-value templates (validation, file and registered ones, Pick buttons and picks,
// renames, key-name suggestions).
#include "framework/editor/editor_entry_points.h"
#include "framework/editor/screen_key_value_store_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_path.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_textbox.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"

namespace screen_key_value_store_editor_test {

using Names = std::vector<std::string>;

const char kTemplatesXml[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"key_value_templates\">\n"
    "<node id=\"loop\" key.SOUND.rain=\"ambience/rain\" key.SOUND.wind=\"ambience/wind\" />\n"
    "<node id=\"mixed\" key.STRING.easy=\"easy\" key.INTEGER.hard=\"3\" />\n"
    "<node id=\"empty\" />\n"
    "</array></root>\n";

// The screen the editors are opened from; its name makes it a stage-editor screen.
class Caller : public Screen {
public:
    Caller() { SetName("StageEditorCaller"); }
    void OnScreenMessage(const char* key, const char* value) override {
        messages.push_back(std::string(key ? key : "") + "=" + (value ? value : "(null)"));
    }
    std::vector<std::string> messages;
};

class ScreenKeyValueStoreEditorTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        program_.parameters.developer_mode = true;
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(1280, 720));
        KeyValue::ClearKeyNames();
        ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
        ScreenEditorTokenSelector::Close();
        ScreenKeyValuePicker::Close();
        ScreenFilePicker::Close();
        KeyValueEditorClipboard().Clear();
    }
    void TearDown() override {
        PopScreens();
        levels_.clear();
        caller_.reset();
        ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
        KeyValueEditorClipboard().Clear();
        KeyValueEditorSelection().Clear();
        KeyValue::ClearKeyNames();
        ScreenEditorTokenSelector::Close();
        ScreenKeyValuePicker::Close();
        ScreenFilePicker::Close();
        CloseEditor();
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/KeyValueStoreEditor.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/KeyValueStoreEditor.xml");
        ui_test::UIServices::Files()["editor/editor.xml"] = kTemplatesXml;
    }

    // The four levels, preloaded; the first is returned.
    ScreenKeyValueStoreEditor* MakeLevels() {
        levels_.push_back(std::make_unique<ScreenKeyValueStoreEditor>());
        for (const char* name : {"KeyValueStoreEditorSublevel1", "KeyValueStoreEditorSublevel2",
                                 "KeyValueStoreEditorSublevel3"}) {
            levels_.push_back(std::make_unique<ScreenKeyValueStoreEditorSublevel>(name));
        }
        caller_ = std::make_unique<Caller>();
        EXPECT_TRUE(Screen::Preload(caller_.get()));
        for (auto& level : levels_) {
            EXPECT_TRUE(Screen::Preload(level.get()));
            EXPECT_FALSE(level->disabled);
        }
        return levels_[0].get();
    }
    // The first level open on the store with the permissions, on top of the caller.
    ScreenKeyValueStoreEditor* Open(KeyValueStore* store, bool keys = true, bool values = true) {
        if (levels_.empty()) MakeLevels();
        manager().PushScreen(caller_.get());
        Screen* opened = editor_entry_points::OpenKeyValueStoreEditor(store, "help", "Edited", keys, values);
        EXPECT_EQ(opened, levels_[0].get());
        EXPECT_EQ(manager().GetScreenFromTop(0), opened);
        return levels_[0].get();
    }
    UIComp* Comp(Screen* screen, const std::string& name) const { return screen->GetComp(name.c_str()); }
    std::string Text(Screen* screen, const std::string& name) const {
        return manager().GetCompText(Comp(screen, name), "(none)").c_str();
    }
    static Names Keys(const KeyValueStore& store) {
        Names keys;
        for (int i = 0; i < store.GetCount(); i++) keys.push_back(store.GetKeyValueAt(i)->GetName());
        return keys;
    }
    void Type(ScreenKeyValueStoreEditor* screen, const std::string& name, const char* text) {
        UICompEditbox* box = screen->GetComp<UICompEditbox>(name.c_str());
        ASSERT_NE(box, nullptr) << name;
        box->SetText("%s", text);
    }
    bool Click(ScreenKeyValueStoreEditor* screen, const std::string& name) {
        UIComp* comp = Comp(screen, name);
        EXPECT_NE(comp, nullptr) << name;
        return comp && screen->OnClick(comp);
    }

    std::vector<std::unique_ptr<ScreenKeyValueStoreEditor>> levels_;
    std::unique_ptr<Caller> caller_;
};

// The same without file templates (the value components are then 275 wide).
class ScreenKeyValueStoreEditorPlainTest : public ScreenKeyValueStoreEditorTest {
protected:
    void AddFiles() override {
        ScreenKeyValueStoreEditorTest::AddFiles();
        ui_test::UIServices::Files().erase("editor/editor.xml");
    }
};

TEST(KeyValueEditorTables, EachTypeHasItsValueComponent) {
    const struct {
        int32_t type;
        KeyValueEditorValueKind kind;
    } cases[] = {
        {KEY_VALUE_TYPE_INVALID, KEY_VALUE_EDITOR_VALUE_NONE},
        {KEY_VALUE_TYPE_ACTOR_TYPE, KEY_VALUE_EDITOR_VALUE_BUTTON},
        {KEY_VALUE_TYPE_BITMAP, KEY_VALUE_EDITOR_VALUE_BUTTON},
        {KEY_VALUE_TYPE_BOOLEAN, KEY_VALUE_EDITOR_VALUE_CHECKBOX},
        {KEY_VALUE_TYPE_COLOR, KEY_VALUE_EDITOR_VALUE_BUTTON},
        {KEY_VALUE_TYPE_COMMAND_WORD, KEY_VALUE_EDITOR_VALUE_BUTTON},
        {KEY_VALUE_TYPE_FLOAT, KEY_VALUE_EDITOR_VALUE_EDITBOX},
        {KEY_VALUE_TYPE_INTEGER, KEY_VALUE_EDITOR_VALUE_EDITBOX},
        {KEY_VALUE_TYPE_PARTICLE_EFFECT, KEY_VALUE_EDITOR_VALUE_BUTTON},
        {KEY_VALUE_TYPE_PATH, KEY_VALUE_EDITOR_VALUE_BUTTON},
        {KEY_VALUE_TYPE_POSITION, KEY_VALUE_EDITOR_VALUE_BUTTON},
        {KEY_VALUE_TYPE_SCRIPT, KEY_VALUE_EDITOR_VALUE_BUTTON},
        {KEY_VALUE_TYPE_SOUND, KEY_VALUE_EDITOR_VALUE_BUTTON},
        {KEY_VALUE_TYPE_STAGE, KEY_VALUE_EDITOR_VALUE_BUTTON},
        {KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE, KEY_VALUE_EDITOR_VALUE_BUTTON},
        {KEY_VALUE_TYPE_STRING, KEY_VALUE_EDITOR_VALUE_EDITBOX},
        {KEY_VALUE_TYPE_MODEL, KEY_VALUE_EDITOR_VALUE_BUTTON},
        {KEY_VALUE_TYPE_FILE, KEY_VALUE_EDITOR_VALUE_BUTTON},
        {KEY_VALUE_TYPE_FLOAT3, KEY_VALUE_EDITOR_VALUE_EDITBOX},
        {KEY_VALUE_TYPE_QUATERNION, KEY_VALUE_EDITOR_VALUE_EDITBOX},
        {KEY_VALUE_TYPE_FLOAT2, KEY_VALUE_EDITOR_VALUE_EDITBOX},
        {KEY_VALUE_TYPE_BINARY_DATA, KEY_VALUE_EDITOR_VALUE_EDITBOX},
        {KEY_VALUE_TYPE_TAGS, KEY_VALUE_EDITOR_VALUE_BUTTON},
        {KEY_VALUE_TYPE_KEY_VALUE_STORE, KEY_VALUE_EDITOR_VALUE_BUTTON},
        {KEY_VALUE_TYPE_TRANSFORM, KEY_VALUE_EDITOR_VALUE_BUTTON},
        {25, KEY_VALUE_EDITOR_VALUE_NONE},
    };
    for (const auto& c : cases) EXPECT_EQ(GetKeyValueEditorValueKind(c.type), c.kind) << c.type;
}

TEST(KeyValueEditorTables, ButtonTextsByType) {
    KeyValueStore store;
    store.CreateKeyValue("script", KEY_VALUE_TYPE_SCRIPT, "print(1)\nprint(2)\n");
    store.CreateKeyValue("short", KEY_VALUE_TYPE_SCRIPT, "a\nb");
    store.CreateKeyValue("none", KEY_VALUE_TYPE_SCRIPT, nullptr);
    store.CreateKeyValue("path", KEY_VALUE_TYPE_PATH, nullptr);
    store.CreateKeyValue("model", KEY_VALUE_TYPE_MODEL, nullptr);
    store.CreateKeyValue("stage", KEY_VALUE_TYPE_STAGE, "stages/a.xml");
    store.CreateKeyValue("color", KEY_VALUE_TYPE_COLOR, "1,0.5,0,1");
    store.CreateKeyValue("ref", KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE, nullptr);
    KeyValueKeyValueStore* nested =
        static_cast<KeyValueKeyValueStore*>(store.CreateKeyValue("nested", KEY_VALUE_TYPE_KEY_VALUE_STORE, nullptr));
    ASSERT_NE(nested, nullptr);
    const String empty_summary = nested->store->GetSummaryText(20);
    nested->store->SetKeyValueInteger("a", 1);
    const struct {
        const char* key;
        std::string text;
    } cases[] = {
        {"script", "print(1) print..."},
        {"short", "a b"},
        {"none", "(empty)"},
        {"path", "0 points - Edit..."},
        {"model", "NONE - Pick..."},
        {"stage", "stages/a.xml"},
        {"color", store.FindKeyValue("color")->ToString().c_str()},
        {"ref", "NONE - Pick..."},
        {"nested", nested->store->GetSummaryText(20).c_str()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetKeyValueEditorButtonText(store.FindKeyValue(c.key)).c_str(), c.text) << c.key;
    }
    EXPECT_STRNE(empty_summary.c_str(), "NONE - Pick...") << "an empty nested store shows its summary";
}

TEST(KeyValueEditorTables, RowNumbersAndSuffixesFromNames) {
    const std::string long_number(64, '1');
    const struct {
        std::string name;
        int row;
        const char* suffix;
    } cases[] = {
        {"value_0_id", 0, "id"},
        {"value_12_template_pick", 12, "template_pick"},
        {"value_3", 3, ""},
        {"value_7_", 7, ""},
        {"values_1_id", -1, ""},
        {"new_value_group", -1, ""},
        {"value_" + long_number + "_id", -1, ""},
        {"value_" + std::string(62, '0') + "5_id", 5, "id"},
    };
    for (const auto& c : cases) {
        String suffix;
        const int row = ScreenKeyValueStoreEditor::GetRowIndex(c.name.c_str(), &suffix);
        EXPECT_EQ(row, c.row) << c.name;
        EXPECT_STREQ(suffix.c_str(), c.suffix) << c.name;
    }
    EXPECT_EQ(ScreenKeyValueStoreEditor::GetRowIndex(nullptr, nullptr), -1);
}

TEST(KeyValueEditorTables, ScriptPreviewsAndCloneKeys) {
    EXPECT_STREQ(ScreenKeyValueStoreEditor::GetScriptPreview(nullptr).c_str(), "(empty)");
    EXPECT_STREQ(ScreenKeyValueStoreEditor::GetScriptPreview("").c_str(), "(empty)");
    EXPECT_STREQ(ScreenKeyValueStoreEditor::GetScriptPreview("12345678901234").c_str(), "12345678901234");
    EXPECT_STREQ(ScreenKeyValueStoreEditor::GetScriptPreview("123456789012345").c_str(), "12345678901234...");

    KeyValueStore store;
    store.SetKeyValueInteger("speed", 1);
    EXPECT_STREQ(ScreenKeyValueStoreEditor::GetFreeCloneKey(&store, "speed").c_str(), "speed_clone");
    store.SetKeyValueInteger("speed_clone", 1);
    store.SetKeyValueInteger("speed_clone2", 1);
    EXPECT_STREQ(ScreenKeyValueStoreEditor::GetFreeCloneKey(&store, "speed").c_str(), "speed_clone3");
}

TEST_F(ScreenKeyValueStoreEditorPlainTest, RowsShowEachTypeWithItsWidthTextAndEnabling) {
    KeyValueStore store;
    store.SetKeyValueBoolean("on", false);
    store.SetKeyValueFloat("speed", 2.5f);
    store.SetKeyValueString("line", "a\tb");
    store.CreateKeyValue("model", KEY_VALUE_TYPE_MODEL, nullptr);
    store.CreateKeyValue("ref", KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE, nullptr)
        ->SetFlag(KEY_VALUE_FLAG_PERSISTENT | KEY_VALUE_FLAG_LOCALIZED, true);
    const struct {
        bool keys, values;
    } permissions[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& p : permissions) {
        SCOPED_TRACE(std::string("keys ") + (p.keys ? "on" : "off") + ", values " + (p.values ? "on" : "off"));
        ScreenKeyValueStoreEditor* kv = Open(&store, p.keys, p.values);
        EXPECT_EQ(Text(kv, "StageObjectName"), "Key Values");
        EXPECT_EQ(Text(kv, "HelpText"), "help");
        EXPECT_EQ(Comp(kv, "value_0_value")->type, UICOMP_CHECKBOX);
        EXPECT_EQ(Text(kv, "value_0_value"), "false");
        EXPECT_EQ(Comp(kv, "value_1_value")->type, UICOMP_EDITBOX);
        EXPECT_EQ(kv->GetComp<UICompEditbox>("value_1_value")->ninepatch_width, 275);
        EXPECT_EQ(Text(kv, "value_2_value"), "a\\tb") << "editboxes show the escaped text form";
        EXPECT_EQ(Comp(kv, "value_3_value")->type, UICOMP_BUTTON);
        EXPECT_EQ(Text(kv, "value_3_value"), "NONE - Pick...");
        EXPECT_EQ(kv->GetComp<UICompButton>("value_3_value")->ninepatch_width, 423) << "275 / 0.65";
        EXPECT_EQ(Text(kv, "value_4_type"), "STAGE OBJECT REFERENCE");
        EXPECT_EQ(Text(kv, "value_4_flags"), "PERSISTENT LOCALIZED");
        EXPECT_EQ(Text(kv, "value_0_flags"), "NONE");
        EXPECT_TRUE(Comp(kv, "value_4_flags")->active);
        for (int row = 0; row < 5; row++) {
            EXPECT_EQ(Comp(kv, "value_" + std::to_string(row) + "_id")->active, p.keys) << row;
            EXPECT_EQ(Comp(kv, "value_" + std::to_string(row) + "_value")->active, p.values) << row;
            EXPECT_EQ(Comp(kv, "value_" + std::to_string(row) + "_delete") != nullptr, p.keys && p.values) << row;
            EXPECT_EQ(Comp(kv, "value_" + std::to_string(row) + "_template_pick"), nullptr) << row;
        }
        EXPECT_FALSE(Comp(kv, "TitleTemplatePick")->IsVisible());
        EXPECT_NE(Comp(kv, "new_value_group"), nullptr);
        EXPECT_EQ(Comp(kv, "AddValue") != nullptr, p.keys);
        if (p.keys) {
            EXPECT_EQ(Text(kv, "AddValue"), "+ Add New Value");
        }
        EXPECT_TRUE(Comp(kv, "Add_STAGE_OBJECT_REFERENCE")->IsVisible()) << "opened over a stage-editor screen";
        PopScreens();
        EXPECT_EQ(caller_->messages, (std::vector<std::string>{"Edited="}));
        caller_->messages.clear();
    }
    PopScreens();
}

TEST_F(ScreenKeyValueStoreEditorTest, AddingByTypeTakesTheFirstFreeNewKey) {
    KeyValueStore store;
    ScreenKeyValueStoreEditor* kv = Open(&store);
    Click(kv, "AddValue");
    const ScreenEditorValueSelectorRequest& offered = ScreenEditorValueSelector::GetRequest();
    ASSERT_TRUE(offered.shown);
    EXPECT_STREQ(offered.reply_key.c_str(), "AddNewKeyValue");
    ASSERT_EQ(offered.values.Count(), 24);
    for (int i = 1; i < offered.values.Count(); i++) {
        EXPECT_LT(strcmp(offered.values[i - 1].c_str(), offered.values[i].c_str()), 0) << i;
    }
    EXPECT_FALSE(offered.select_none_shown);

    // The counter goes on across the run; every new key is free.
    manager().SendScreenMessage(kv, "AddNewKeyValue", "BOOLEAN");
    ASSERT_EQ(store.GetCount(), 1);
    const std::string first = store.GetKeyValueAt(0)->GetName();
    ASSERT_EQ(first.rfind("new_", 0), 0u);
    const int next = atoi(first.c_str() + 4) + 1;
    store.SetKeyValueInteger(("new_" + std::to_string(next)).c_str(), 5);
    manager().SendScreenMessage(kv, "AddNewKeyValue", "SOUND");
    manager().SendScreenMessage(kv, "AddNewKeyValue", "NOT_A_TYPE");
    manager().SendScreenMessage(kv, "AddNewKeyValue", "INVALID");
    ASSERT_EQ(store.GetCount(), 3);
    EXPECT_STREQ(store.GetKeyValueAt(2)->GetName(), ("new_" + std::to_string(next + 1)).c_str());
    EXPECT_TRUE(static_cast<KeyValueBoolean*>(store.GetKeyValueAt(0))->value);
    EXPECT_TRUE(store.GetKeyValueAt(0)->HasFlag(KEY_VALUE_FLAG_PERSISTENT));
    EXPECT_EQ(store.GetKeyValueAt(2)->GetType(), KEY_VALUE_TYPE_SOUND);
    EXPECT_TRUE(store.GetKeyValueAt(2)->HasFlag(KEY_VALUE_FLAG_PERSISTENT));
    UICompEditbox* key_box = kv->GetComp<UICompEditbox>("value_2_id");
    ASSERT_NE(key_box, nullptr);
    EXPECT_EQ(manager().pointers[0].focus, key_box);
    EXPECT_TRUE(key_box->select_all) << "typing replaces the new key";
    PopScreens();
}

TEST_F(ScreenKeyValueStoreEditorTest, RowEditsRenameAndSetValuesButRefuseUsedKeys) {
    KeyValueStore store;
    store.SetKeyValueInteger("count", 1);
    store.SetKeyValueString("name", "x");
    store.SetKeyValueFloat3("at", 0.0f, 0.0f, 0.0f);
    ScreenKeyValueStoreEditor* kv = Open(&store);
    const struct {
        const char* typed_key;
        const char* typed_value;
        const char* key;
        const char* value;
    } cases[] = {
        {"amount", "7", "amount", "7"},
        {"9lives", "8", "lives", "8"},
        {"$$$", "", "NewKey", "0"},
        {"name", "3", "NewKey", "3"},  // refused: "name" is row 1's key
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed_key);
        Type(kv, "value_0_id", c.typed_key);
        Type(kv, "value_0_value", c.typed_value);
        kv->ApplyRowEdits();
        EXPECT_STREQ(store.GetKeyValueAt(0)->GetName(), c.key);
        EXPECT_STREQ(store.GetKeyValueAt(0)->ToString().c_str(), c.value);
        const bool refused = strcmp(c.typed_key, "name") == 0;
        EXPECT_EQ(Comp(kv, "value_0_id")->color[1], refused ? 0.0f : 1.0f);
        kv->RebuildRows();
        EXPECT_EQ(Text(kv, "value_0_id"), c.key);
        EXPECT_EQ(Comp(kv, "value_0_id")->color[1], refused ? 0.0f : 1.0f) << "the refusal stays shown";
    }
    EXPECT_EQ(store.FindKeyValue("name"), store.GetKeyValueAt(1)) << "every key still reaches its own value";

    Type(kv, "value_1_id", "");
    Type(kv, "value_1_value", "two\\nlines");
    kv->ApplyRowEdits();
    EXPECT_EQ(std::string(store.GetKeyValueAt(1)->GetName()).rfind("id_", 0), 0u);
    EXPECT_STREQ(store.GetKeyValueAt(1)->ToString().c_str(), "two\nlines");
    EXPECT_EQ(Text(kv, "value_1_id"), store.GetKeyValueAt(1)->GetName());

    // Typing tints the box as pending until the edits are applied.
    UICompEditbox* box = kv->GetComp<UICompEditbox>("value_2_value");
    box->SetText("%s", "1,2,3");
    EXPECT_FLOAT_EQ(box->color[0], 0.2f);
    Click(kv, "Back");
    KeyValueStore expected;
    expected.SetKeyValueFloat3("at", 1.0f, 2.0f, 3.0f);
    EXPECT_STREQ(store.GetKeyValueAt(2)->ToString().c_str(), expected.FindKeyValue("at")->ToString().c_str());
    PopScreens();
}

TEST_F(ScreenKeyValueStoreEditorTest, DeletingMovesTheMarksOfLaterRowsUp) {
    KeyValueStore store;
    for (const char* key : {"a", "b", "c", "d"}) store.SetKeyValueInteger(key, 1);
    ScreenKeyValueStoreEditor* kv = Open(&store);
    Click(kv, "value_1_select");
    Click(kv, "value_3_select");
    EXPECT_EQ(manager().GetCheckboxValue(Comp(kv, "value_3_select"), false), true);
    ASSERT_EQ(kv->GetSelectedValues().Count(), 2);
    Click(kv, "value_0_delete");
    EXPECT_EQ(Keys(store), (Names{"b", "c", "d"}));
    const Array<KeyValue*> selected = kv->GetSelectedValues();
    ASSERT_EQ(selected.Count(), 2);
    EXPECT_STREQ(selected[0]->GetName(), "b");
    EXPECT_STREQ(selected[1]->GetName(), "d");
    EXPECT_TRUE(manager().GetCheckboxValue(Comp(kv, "value_0_select"), false));
    EXPECT_FALSE(manager().GetCheckboxValue(Comp(kv, "value_1_select"), true));
    EXPECT_TRUE(manager().GetCheckboxValue(Comp(kv, "value_2_select"), false));

    Click(kv, "CopyKeyValues");
    EXPECT_EQ(Keys(KeyValueEditorClipboard()), (Names{"b", "d"}));
    kv->OnUpdate(0.0f);
    EXPECT_EQ(Text(kv, "CopyKeyValues"), "Copy Selected Values (2)");
    PopScreens();
}

TEST_F(ScreenKeyValueStoreEditorTest, LongPressesOnDeleteCloneUnderFreeKeys) {
    KeyValueStore store;
    store.SetKeyValueInteger("speed", 4)->SetFlag(KEY_VALUE_FLAG_SAVE_STATE, true);
    ScreenKeyValueStoreEditor* kv = Open(&store);
    for (int i = 0; i < 3; i++) ASSERT_TRUE(kv->OnLongPress(Comp(kv, "value_0_delete")));
    EXPECT_EQ(Keys(store), (Names{"speed", "speed_clone", "speed_clone2", "speed_clone3"}));
    for (int i = 1; i < store.GetCount(); i++) {
        EXPECT_STREQ(store.GetKeyValueAt(i)->ToString().c_str(), "4");
        EXPECT_TRUE(store.GetKeyValueAt(i)->HasFlag(KEY_VALUE_FLAG_SAVE_STATE));
        EXPECT_EQ(store.FindKeyValue(store.GetKeyValueAt(i)->GetName()), store.GetKeyValueAt(i));
    }
    EXPECT_FALSE(kv->OnLongPress(Comp(kv, "Sort")));
    PopScreens();
}

TEST_F(ScreenKeyValueStoreEditorTest, PasteSkipsKeysThereAndIsRefusedReadOnly) {
    KeyValueStore source;
    source.SetKeyValueInteger("a", 1);
    source.SetKeyValueString("b", "text");
    KeyValueStore target;
    target.SetKeyValueFloat("b", 2.0f);
    ScreenKeyValueStoreEditor* kv = Open(&source);
    kv->OnClick(Comp(kv, "SelectAll"));
    Click(kv, "CopyKeyValues");
    PopScreens();
    kv = Open(&target, false, false);
    Click(kv, "PasteKeyValues");
    EXPECT_EQ(Keys(target), (Names{"b"}));
    PopScreens();
    kv = Open(&target);
    Click(kv, "PasteKeyValues");
    EXPECT_EQ(Keys(target), (Names{"b", "a"}));
    EXPECT_EQ(target.FindKeyValue("b")->GetType(), KEY_VALUE_TYPE_FLOAT);

    // The stage editor pastes into stores of its own without opening the editor.
    KeyValueStore object_values;
    object_values.SetKeyValueString("b", "old");
    manager().SendScreenPointer(levels_[0].get(), "PasteValuesToKVSptr", &object_values);
    EXPECT_EQ(Keys(object_values), (Names{"b", "a"}));
    EXPECT_STREQ(object_values.GetKeyValueString("b", ""), "text") << "a match of the same type takes the content";
    PopScreens();
}

// Sound values (whose picked names lose their extension) are checked by the whole-program run,
// where the sounds load.
TEST_F(ScreenKeyValueStoreEditorTest, PickedFilesKeepTheirAudioLookingNames) {
    KeyValueStore store;
    store.CreateKeyValue("stage", KEY_VALUE_TYPE_STAGE, nullptr);
    store.CreateKeyValue("file", KEY_VALUE_TYPE_FILE, nullptr);
    ScreenKeyValueStoreEditor* kv = Open(&store);
    const struct {
        int row;
        const char* wildcard;
        const char* picked;
        const char* text;
    } cases[] = {
        {0, "*.xml;*.stage", "stages/rain.ogg.xml", "stages/rain.ogg.xml"},
        {1, "*.*", "notes/song.mp3.txt", "notes/song.mp3.txt"},
        {1, "*.*", "music/theme.ogg", "music/theme.ogg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picked);
        Click(kv, "value_" + std::to_string(c.row) + "_value");
        const ScreenFilePickerRequest& request = ScreenFilePicker::GetRequest();
        ASSERT_TRUE(request.shown);
        EXPECT_STREQ(request.search_wildcard.c_str(), c.wildcard);
        EXPECT_STREQ(request.reply_key.c_str(), "SelectedValue");
        ScreenFilePicker::PickFile(c.picked);
        EXPECT_STREQ(store.GetKeyValueAt(c.row)->ToString().c_str(), c.text);
        EXPECT_EQ(Text(kv, "value_" + std::to_string(c.row) + "_value"), c.text);
    }
    EXPECT_EQ(kv->current_value, nullptr);
    manager().SendScreenMessage(kv, "SelectedValue", "ignored.ogg");
    EXPECT_STREQ(store.GetKeyValueAt(1)->ToString().c_str(), "music/theme.ogg") << "no value is waiting";
    PopScreens();
}

TEST_F(ScreenKeyValueStoreEditorTest, FlagsAreToggledThroughTheTokenSelector) {
    KeyValueStore store;
    store.SetKeyValueInteger("n", 1)->SetFlag(KEY_VALUE_FLAG_SAVE_STATE, true);
    ScreenKeyValueStoreEditor* kv = Open(&store);
    Click(kv, "value_0_flags");
    const ScreenEditorTokenSelectorRequest& request = ScreenEditorTokenSelector::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(request.title.c_str(), "Toggle Flags");
    EXPECT_STREQ(request.reply_key.c_str(), "EditFlags");
    ASSERT_EQ(request.tokens.Count(), 4);
    EXPECT_STREQ(request.tokens[3].c_str(), "NO_REPLICATION");
    ASSERT_EQ(request.preselected.Count(), 1);
    EXPECT_STREQ(request.preselected[0].c_str(), "SAVE_STATE");
    manager().SendScreenMessage(kv, "EditFlags", "PERSISTENT,NO_REPLICATION");
    EXPECT_EQ(store.GetKeyValueAt(0)->flags, KEY_VALUE_FLAG_PERSISTENT | KEY_VALUE_FLAG_NO_REPLICATION);
    EXPECT_EQ(Text(kv, "value_0_flags"), "PERSISTENT NO_REPLICATION");
    PopScreens();
}

TEST_F(ScreenKeyValueStoreEditorTest, TemplatesAreValidatedFromTheFileAndByRegistration) {
    const struct {
        std::vector<std::pair<int32_t, const char*>> values;
        bool valid;
        int messages;
    } cases[] = {
        {{}, false, 0},
        {{{KEY_VALUE_TYPE_STRING, "a"}}, true, 0},
        {{{KEY_VALUE_TYPE_STRING, "a"}, {KEY_VALUE_TYPE_INTEGER, "2"}}, false, 1},
        {{{KEY_VALUE_TYPE_SOUND, "a"}, {KEY_VALUE_TYPE_SOUND, "b"}}, true, 0},
    };
    for (const auto& c : cases) {
        test_support::ClearMessages();
        KeyValueStore values;
        for (size_t i = 0; i < c.values.size(); i++) {
            values.CreateKeyValue(("k" + std::to_string(i)).c_str(), c.values[i].first, c.values[i].second);
        }
        int32_t type = -1;
        EXPECT_EQ(ValidateKeyValueTemplateValues(&values, &type), c.valid) << c.values.size();
        if (c.valid) {
            EXPECT_EQ(type, c.values[0].first);
        }
        EXPECT_EQ(test_support::CountTexts("Not all value types match in KeyValue template!"), c.messages);
    }

    test_support::ClearMessages();
    KeyValue::ClearKeyNames();
    ScreenKeyValueStoreEditor* first = MakeLevels();
    EXPECT_EQ(test_support::CountTexts("Not all value types match in KeyValue template!"), 4)
        << "each level reads the file and refuses the mixed template";
    KeyValueStore items;
    items.CreateKeyValue("SWORD", KEY_VALUE_TYPE_STRING, "SWORD,1");
    items.CreateKeyValue("HIDDEN", KEY_VALUE_TYPE_STRING, "x")->SetFlag(KEY_VALUE_FLAG_NO_REPLICATION, true);
    ScreenKeyValueStoreEditor::AddKeyValueTemplate("startitem_0", &items);
    items.Clear();
    const KeyValueTemplate* registered = ScreenKeyValueStoreEditor::FindRegisteredTemplate("startitem_0");
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(Keys(registered->values), (Names{"SWORD"})) << "a copy, replicated values only";
    Names first_names, nested_names;
    for (const KeyValueTemplate* offered : first->GetTemplates()) first_names.push_back(offered->name.c_str());
    for (const KeyValueTemplate* offered : levels_[1]->GetTemplates()) nested_names.push_back(offered->name.c_str());
    EXPECT_EQ(first_names, (Names{"loop", "startitem_0"}));
    EXPECT_EQ(nested_names, (Names{"loop"}));
    Names sound_names;
    for (const String& key_name : KeyValue::GetKeyNames(KEY_VALUE_TYPE_SOUND)) sound_names.push_back(key_name.c_str());
    EXPECT_EQ(std::count(sound_names.begin(), sound_names.end(), "loop"), 1) << "template names are key names";
    PopScreens();
}

TEST_F(ScreenKeyValueStoreEditorTest, PickButtonsFollowNameAndTypeAndPickTheTemplateThatEarnedThem) {
    KeyValueStore names;
    names.CreateKeyValue("SWORD", KEY_VALUE_TYPE_STRING, "SWORD");
    ScreenKeyValueStoreEditor::AddKeyValueTemplate("item_type", &names);
    KeyValueStore numbers;
    numbers.CreateKeyValue("one", KEY_VALUE_TYPE_INTEGER, "1");
    numbers.CreateKeyValue("two", KEY_VALUE_TYPE_INTEGER, "2");
    ScreenKeyValueStoreEditor::AddKeyValueTemplate("level", &numbers);
    KeyValueStore level_names;
    level_names.CreateKeyValue("first", KEY_VALUE_TYPE_STRING, "level_a");
    ScreenKeyValueStoreEditor::AddKeyValueTemplate("level", &level_names);

    KeyValueStore store;
    store.SetKeyValueString("item_type", "");
    store.SetKeyValueInteger("item_kind", 0);
    store.SetKeyValueString("level", "");
    store.CreateKeyValue("loop", KEY_VALUE_TYPE_SOUND, nullptr);
    store.SetKeyValueInteger("item_count", 0);
    ScreenKeyValueStoreEditor* kv = Open(&store);
    EXPECT_TRUE(Comp(kv, "TitleTemplatePick")->IsVisible());
    EXPECT_EQ(kv->GetComp<UICompEditbox>("value_0_value")->ninepatch_width, 200);
    const bool picks[] = {true, false, true, true, false};
    for (int row = 0; row < 5; row++) {
        EXPECT_EQ(Comp(kv, "value_" + std::to_string(row) + "_template_pick") != nullptr, picks[row]) << row;
    }

    // The STRING "level" row picks from the STRING template, not the INTEGER one listed first.
    Click(kv, "value_2_template_pick");
    const ScreenKeyValuePickerRequest& request = ScreenKeyValuePicker::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(request.title.c_str(), "Select Value For level");
    ASSERT_NE(request.store, nullptr);
    EXPECT_EQ(Keys(*request.store), (Names{"first"}));
    EXPECT_TRUE(ScreenKeyValuePicker::Choose("first"));
    EXPECT_STREQ(store.FindKeyValue("level")->ToString().c_str(), "level_a");

    // A rename onto a template's name shows the button once the editbox lets go; away, it goes.
    Type(kv, "value_4_id", "item_kind_2");
    kv->OnCompFocusLost(&manager().pointers[0], Comp(kv, "value_4_id"));
    kv->OnUpdate(0.0f);
    EXPECT_EQ(Comp(kv, "value_4_template_pick"), nullptr);
    Type(kv, "value_4_id", "level");
    kv->ApplyRowEdits();
    EXPECT_STREQ(store.GetKeyValueAt(4)->GetName(), "item_kind_2") << "refused: row 2 holds \"level\"";
    store.RemoveKeyValue("level");
    kv->RebuildRows();
    Type(kv, "value_3_id", "level");
    kv->OnCompFocusLost(&manager().pointers[0], Comp(kv, "value_3_id"));
    kv->OnUpdate(0.0f);
    EXPECT_STREQ(store.GetKeyValueAt(3)->GetName(), "level");
    EXPECT_NE(Comp(kv, "value_3_template_pick"), nullptr) << "the INTEGER row now earns the INTEGER template";
    Type(kv, "value_3_id", "plain");
    kv->OnCompFocusLost(&manager().pointers[0], Comp(kv, "value_3_id"));
    kv->OnUpdate(0.0f);
    EXPECT_EQ(Comp(kv, "value_3_template_pick"), nullptr);

    // Without value editing there are no Pick buttons.
    PopScreens();
    kv = Open(&store, true, false);
    EXPECT_EQ(Comp(kv, "value_0_template_pick"), nullptr);
    PopScreens();
}

TEST_F(ScreenKeyValueStoreEditorTest, KeyEditboxesSuggestTheNamesOfTheirType) {
    KeyValue::RegisterKeyName("max_speed", KEY_VALUE_TYPE_FLOAT);
    KeyValue::RegisterKeyName("label", KEY_VALUE_TYPE_STRING);
    KeyValueStore store;
    store.SetKeyValueFloat("speed", 1.0f);
    store.SetKeyValueString("title", "x");
    ScreenKeyValueStoreEditor* kv = Open(&store);
    const struct {
        const char* box;
        Names offered, not_offered;
    } cases[] = {
        {"value_0_id", {"max_speed", "speed"}, {"label", "title"}},
        {"value_1_id", {"label", "title"}, {"max_speed", "speed"}},
    };
    for (const auto& c : cases) {
        const UICompEditbox* box = kv->GetComp<UICompEditbox>(c.box);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->enable_autocompletion) << c.box;
        Names listed;
        for (const String& name : box->completion_list) listed.push_back(name.c_str());
        for (const std::string& name : c.offered)
            EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 1) << c.box << " " << name;
        for (const std::string& name : c.not_offered)
            EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 0) << c.box << " " << name;
    }
    PopScreens();
}

TEST_F(ScreenKeyValueStoreEditorTest, NestedStoresOpenTheNextLevelsUpToThree) {
    KeyValueStore store;
    KeyValueStore* level = &store;
    for (int depth = 0; depth < 3; depth++) {
        KeyValueKeyValueStore* nested = static_cast<KeyValueKeyValueStore*>(
            level->CreateKeyValue("inner", KEY_VALUE_TYPE_KEY_VALUE_STORE, nullptr));
        level = nested->store;
    }
    ScreenKeyValueStoreEditor* kv = Open(&store);
    Click(kv, "value_0_select");
    Click(kv, "value_0_value");
    ASSERT_EQ(manager().GetScreenFromTop(0), levels_[1].get());
    EXPECT_EQ(KeyValueEditorSelection().Count(), 0) << "entering a level clears the shared marks";
    Click(levels_[1].get(), "value_0_value");
    ASSERT_EQ(manager().GetScreenFromTop(0), levels_[2].get());
    test_support::ClearMessages();
    Click(levels_[2].get(), "value_0_value");
    EXPECT_EQ(manager().GetScreenFromTop(0), levels_[2].get());
    EXPECT_EQ(test_support::CountTexts(
                  "Too deep key value store chain, not showing key value store. This limit can be adjusted if needed."),
              1);

    // Leaving a nested level tells its caller, which shows the new summary.
    levels_[2]->store->SetKeyValueInteger("added", 1);
    const KeyValueStore* third = static_cast<KeyValueKeyValueStore*>(levels_[1]->store->GetKeyValueAt(0))->store;
    const String summary = third->GetSummaryText(20);
    manager().PopScreen(levels_[2].get(), false);
    EXPECT_EQ(Text(levels_[1].get(), "value_0_value"), summary.c_str());
    PopScreens();
}

}  // namespace screen_key_value_store_editor_test
