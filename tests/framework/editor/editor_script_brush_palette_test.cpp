// The script brush palette over the editor fixture with the project's editor UI: one entry and
// one list line per brush file, each brush in its own initialised VM, the help text with its
// default, the settings' summary and rows read back on a click, CONTROL opening the script in
// the code editor, and reloads and unloads that leave no VM behind.
#include "framework/editor/editor_script_brush_palette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "framework/editor/key_value_editor_rows.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/script_api_data_families.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/recording_graphics.h"

namespace editor_script_brush_palette_test {

const int kControl = 17;

// The brushes, in the order the file search returns them.
const char* const kPaths[] = {
    "scripts/script-brushes/scatter-rocks.nut",
    "scripts/script-brushes/no-help.nut",
    "scripts/script-brushes/empty-help.nut",
    "scripts/script-brushes/number-help.nut",
};
const char* const kScripts[] = {
    "function GetHelpText() { return \"Scatters rocks.\"; }\n"
    "function OnInitialize(values) {\n"
    "  if (BRUSH_RADIUS != 10) throw \"radius\";\n"
    "  Record(\"init rocks\");\n"
    "  KeyValueStore_SetKeyValueString(values, \"label\", \"rock\");\n"
    "  KeyValueStore_SetKeyValueInteger(values, \"count\", 3);\n"
    "}\n"
    "function OnActivated(values) { Record(\"activated \" + KeyValueStore_GetKeyValueAsString(values, \"label\")); }\n",
    "function OnInitialize(values) { Record(\"init plain\"); }\n",
    "function GetHelpText() { return \"\"; }\n",
    "function GetHelpText() { return 5; }\n",
};

std::string& Recorded() {
    static std::string calls;
    return calls;
}

SQInteger RecordNative(HSQUIRRELVM vm) {
    const SQChar* text = nullptr;
    if (SQ_SUCCEEDED(sq_getstring(vm, 2, &text)) && text) Recorded() += text;
    Recorded() += ";";
    return 0;
}

// The fake listing's own list, which is never released; every other list (the search paths the
// script compiler asks for) goes to the engine's release.
dr_string_list_t& BrushList() {
    static dr_string_list_t list;
    return list;
}

void (*engine_release)(dr_string_list_t*) = nullptr;

void ReleaseUnlessBrushList(dr_string_list_t* released) {
    if (released != &BrushList() && engine_release) engine_release(released);
}

dr_string_list_t* FindBrushFiles(const char* path, const char* wildcards, bool recursive) {
    static std::vector<std::string> names;
    static std::vector<char*> items;
    dr_string_list_t& list = BrushList();
    if (!path || strcmp(path, "scripts/script-brushes/") != 0 || strcmp(wildcards, "*.nut") != 0 || recursive) {
        return nullptr;
    }
    names.assign(std::begin(kPaths), std::end(kPaths));
    items.clear();
    for (std::string& name : names) items.push_back(&name[0]);
    list.items = items.data();
    list.count = static_cast<int>(items.size());
    return &list;
}

// The key-value store editor's stand-in: keeps the stores it is pointed at.
class StoreEditorScreen : public Screen {
public:
    StoreEditorScreen() { SetName("KeyValueStoreEditor"); }
    void OnScreenPointer(const char* key, void* value) override {
        if (key && strcmp(key, "KeyValueStore") == 0) stores.push_back(value);
    }
    std::vector<void*> stores;
};

class ScriptBrushPaletteTest : public stage_editor_test::StageEditorProjectUIFixture {
protected:
    void SetUp() override {
        StageEditorProjectUIFixture::SetUp();
        for (int i = 0; i < 4; i++) ui_test::UIServices::Files()[kPaths[i]] = kScripts[i];
        SquirrelManager::Instance().AddFunction("Record", RecordNative, "", "", "");
        RegisterKeyValueStoreScriptAPI();
        saved_find_ = dr->fs->DR_FileSystem_FindFiles;
        dr->fs->DR_FileSystem_FindFiles = FindBrushFiles;
        saved_release_ = dr->DR_ReleaseStringList;
        engine_release = saved_release_;
        dr->DR_ReleaseStringList = ReleaseUnlessBrushList;
        machines_ = SquirrelManager::Instance().GetVMCount();
        palette_ = FindPalette();
        ASSERT_NE(palette_, nullptr);
        Recorded().clear();
        test_support::ClearMessages();
        ScreenCodeEditor::Close();
    }
    void TearDown() override {
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        ScreenCodeEditor::Close();
        dr->fs->DR_FileSystem_FindFiles = saved_find_;
        dr->DR_ReleaseStringList = saved_release_;
        StageEditorProjectUIFixture::TearDown();
    }

    EditorScriptBrushPalette* FindPalette() {
        for (EditorPalette* palette : editor_->palettes) {
            if (palette && strcmp(palette->GetName(), "ScriptBrushPalette") == 0) {
                return static_cast<EditorScriptBrushPalette*>(palette);
            }
        }
        return nullptr;
    }
    void Load() {
        palette_->SetFilter(nullptr, 0);
        ASSERT_EQ(palette_->GetEntryCount(), 4);
    }
    static std::string TakeCalls() {
        std::string calls = Recorded();
        Recorded().clear();
        return calls;
    }
    UICompListbox* List() { return editor_->GetComp<UICompListbox>("ScriptBrushList"); }
    std::string Text(const char* name) { return manager().GetCompText(editor_->GetComp(name), "").c_str(); }
    UIComp* Field(const char* key) {
        KeyValue* value = palette_->GetSelectedEntry()->item.values->FindKeyValue(key);
        if (!value) return nullptr;
        const String name = KeyValueEditorRows::GetFieldName("SBKVS_", value->GetTypeName(), key);
        UIComp* aligner = editor_->GetComp("aligner_script_brush_values");
        return aligner ? aligner->FindDescendant(name.c_str()) : nullptr;
    }

    EditorScriptBrushPalette* palette_ = nullptr;
    int machines_ = 0;
    dr_string_list_t* (*saved_find_)(const char*, const char*, bool) = nullptr;
    void (*saved_release_)(dr_string_list_t*) = nullptr;
};

TEST_F(ScriptBrushPaletteTest, EveryBrushFileIsAnInitialisedEntryAndANamedLine) {
    ASSERT_NO_FATAL_FAILURE(Load());
    EXPECT_EQ(TakeCalls(), "init rocks;init plain;");
    EXPECT_EQ(SquirrelManager::Instance().GetVMCount(), machines_ + 4);
    const char* const names[] = {"scatter rocks", "no help", "empty help", "number help"};
    ASSERT_EQ(List()->GetLineCount(), 4);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(kPaths[i]);
        EXPECT_STREQ(List()->GetLine(i)->text.c_str(), names[i]);
        EXPECT_NE(List()->GetLineById(kPaths[i]), nullptr);
        EXPECT_EQ(List()->GetLineById(kPaths[i]), List()->GetLine(i));
        EXPECT_STREQ(palette_->GetEntry(i)->key.c_str(), kPaths[i]);
        EXPECT_STREQ(palette_->GetEntry(i)->item.script.c_str(), kPaths[i]);
    }
    // The store the script filled is the entry's.
    const KeyValueStore* rocks = palette_->GetEntry(0)->item.values;
    ASSERT_NE(rocks->FindKeyValue("label"), nullptr);
    EXPECT_STREQ(rocks->FindKeyValue("label")->ToString().c_str(), "rock");
    EXPECT_EQ(palette_->GetEntry(1)->item.values->GetCount(), 0);
    // No line chosen, no entry; nothing is placed.
    List()->SetSelectedIndex(-1);
    EXPECT_EQ(palette_->GetSelectedEntry(), nullptr);
    EXPECT_EQ(palette_->CreateStageObject(), nullptr);
}

TEST_F(ScriptBrushPaletteTest, TheItemButtonShowsTheBrushNameSmallAndAnEntryWithoutScriptQuestionMarks) {
    ASSERT_NO_FATAL_FAILURE(Load());
    DRI_ResetRecordingGraphics();
    DRI_FillRecordingShapeAndTextSlots(services_.graphics);
    UIComp* button = editor_->GetComp("ScriptBrush_KeyValues");
    ASSERT_NE(button, nullptr);
    palette_->DrawEntry(palette_->GetEntry(0), button);
    EditorScriptBrushPalette::Entry unnamed;
    palette_->DrawEntry(&unnamed, button);
    std::vector<std::string> drawn;
    float scale = 0.0f, angle = 0.0f;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        if (strcmp(call->name, "SetTextTransform") == 0) scale = call->values[0], angle = call->values[2];
        if (strcmp(call->name, "DrawText") == 0) {
            drawn.push_back(std::string(call->text) + " " + std::to_string(scale) + " " + std::to_string(angle));
        }
    }
    EXPECT_EQ(drawn, (std::vector<std::string>{"scatter rocks 0.750000 0.000000", "??? 1.000000 0.785398"}));
}

TEST_F(ScriptBrushPaletteTest, TheHelpTextIsTheScriptsStringOrTheDefault) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const struct {
        int index;
        const char* text;
        int popups;
    } cases[] = {
        {0, "Scatters rocks.", 0},
        {1, EditorScriptBrushPalette::kDefaultHelpText, 0},
        {2, EditorScriptBrushPalette::kDefaultHelpText, 0},
        {3, EditorScriptBrushPalette::kDefaultHelpText, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        test_support::ClearMessages();
        palette_->SetSelectedIndex(c.index);
        EXPECT_EQ(List()->GetSelectedIndex(), c.index);
        EXPECT_EQ(Text("ScriptBrushHelpText"), c.text);
        EXPECT_EQ(test_support::CountMessagesOfKind(test_support::MessageKind::kPopup), c.popups);
    }
    // An index without an entry changes nothing.
    palette_->SetSelectedIndex(4);
    EXPECT_EQ(List()->GetSelectedIndex(), 3);
}

TEST_F(ScriptBrushPaletteTest, TheSettingsShowTheirSummaryAndRowsAndAClickReadsThemBack) {
    ASSERT_NO_FATAL_FAILURE(Load());
    palette_->SetSelectedIndex(0);
    EXPECT_EQ(Text("ScriptBrush_KeyValues"), "Key Values.. (2: label, count)");
    UIComp* label = Field("label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(manager().GetCompText(label, "").c_str(), std::string("rock"));
    manager().SetCompText(label, "%s", "pebble");
    palette_->OnClick(editor_->GetComp("ScriptBrush_radius"));
    EXPECT_STREQ(palette_->GetEntry(0)->item.values->FindKeyValue("label")->ToString().c_str(), "pebble");
    // The brush hears its settings when it becomes the active one again.
    TakeCalls();
    palette_->OnEditorResumed();
    EXPECT_EQ(TakeCalls(), "activated pebble;");
    // A brush without settings: an empty summary.
    palette_->SetSelectedIndex(1);
    EXPECT_EQ(Text("ScriptBrush_KeyValues"), "Key Values.. (0)");
}

TEST_F(ScriptBrushPaletteTest, KeyValuesEditsTheStoreOfTheSelectedLinesBrush) {
    ASSERT_NO_FATAL_FAILURE(Load());
    StoreEditorScreen store_editor;
    ASSERT_TRUE(Screen::Preload(&store_editor));
    palette_->SetSelectedIndex(0);
    UIComp* button = editor_->GetComp("ScriptBrush_KeyValues");
    List()->SetSelectedIndex(-1);
    editor_->OnClick(button);
    EXPECT_TRUE(store_editor.stores.empty());
    List()->SetSelectedIndex(1);
    editor_->OnClick(button);
    EXPECT_EQ(palette_->GetSelectedIndex(), 1);
    EXPECT_EQ(Text("ScriptBrushHelpText"), EditorScriptBrushPalette::kDefaultHelpText);
    EXPECT_EQ(store_editor.stores, (std::vector<void*>{palette_->GetEntry(1)->item.values}));
    manager().PopAllScreens(false);
    manager().screen_stack.Clear();
}

TEST_F(ScriptBrushPaletteTest, PickingALineShowsItsHelpAndWithControlOpensTheScript) {
    ASSERT_NO_FATAL_FAILURE(Load());
    List()->SetSelectedIndex(0);
    palette_->OnClick(List());
    EXPECT_EQ(Text("ScriptBrushHelpText"), "Scatters rocks.");
    EXPECT_FALSE(ScreenCodeEditor::GetRequest().shown);

    DRI_Engine.key_states[kControl] = 1;
    List()->SetSelectedIndex(1);
    palette_->OnClick(List());
    EXPECT_EQ(Text("ScriptBrushHelpText"), EditorScriptBrushPalette::kDefaultHelpText);
    const ScreenCodeEditorRequest& request = ScreenCodeEditor::GetRequest();
    EXPECT_TRUE(request.shown);
    EXPECT_STREQ(request.title.c_str(), kPaths[1]);
    EXPECT_STREQ(request.file_path.c_str(), kPaths[1]);
    EXPECT_STREQ(request.reply_key.c_str(), "ScriptBrushUpdated");
    EXPECT_EQ(request.receiver, editor_.get());
}

TEST_F(ScriptBrushPaletteTest, AReloadInitialisesFreshStoresAndUnloadingLeavesNoVM) {
    ASSERT_NO_FATAL_FAILURE(Load());
    palette_->GetEntry(0)->item.values->CreateKeyValue("typed", KeyValue::GetTypeFromName("STRING"), "x");
    TakeCalls();
    palette_->SetFilter("CLEAROUT", 0);
    EXPECT_EQ(palette_->GetEntryCount(), 0);
    EXPECT_EQ(List()->GetLineCount(), 4);  // the list names every file, whatever the filter keeps
    palette_->SetFilter("", 0);
    ASSERT_EQ(palette_->GetEntryCount(), 4);
    EXPECT_EQ(TakeCalls(), "init rocks;init plain;init rocks;init plain;");
    EXPECT_EQ(palette_->GetEntry(0)->item.values->FindKeyValue("typed"), nullptr);
    EXPECT_EQ(SquirrelManager::Instance().GetVMCount(), machines_ + 4);
    palette_->OnEditorUnload();
    EXPECT_EQ(palette_->GetEntryCount(), 0);
    EXPECT_EQ(SquirrelManager::Instance().GetVMCount(), machines_);
}

}  // namespace editor_script_brush_palette_test
