// The stage editor's side panel on a UI file of the test's own over a real stage: the object
// list filter, the object list's lines, marks, scroll and type counts, selecting similar lights
// by a long press, the tabs, the palette choice and its filter, the inspector with two objects
// selected, the stage properties and the panel's slide.
#include "framework/editor/screen_stage_editor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/editor_palette.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/stage_object_pools.h"

namespace stage_editor_panel_test {

using Lines = std::vector<std::string>;
using stage_editor_test::ReadProjectFile;

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

const char* const kTemplates = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";

// The panel's components that these tests read; the object list shows ten rows.
const char* const kUI = PROLOG
    "<root><array id=\"COMPONENTS\">"
    "<node type=\"RECTANGLE\" name=\"Editor\"/>"
    "<node type=\"RECTANGLE\" name=\"EditorSidePanel\"/>"
    "<node type=\"BUTTON\" name=\"TogglePanel\" localize=\"false\"/>"
    "<node type=\"TEXTBOX\" name=\"PauseModeText\" localize=\"false\"/>"
    "<node type=\"TEXTBOX\" name=\"TabTitle\" localize=\"false\"/>"
    "<node type=\"BUTTON\" name=\"Tab_Exit\" localize=\"false\"/>"
    "<node type=\"BUTTON\" name=\"Tab_Walls\" localize=\"false\"/>"
    "<node type=\"BUTTON\" name=\"Tab_Scripting\" localize=\"false\"/>"
    "<node type=\"RECTANGLE\" name=\"TabGroup_Exit\"/>"
    "<node type=\"RECTANGLE\" name=\"TabGroup_Walls\"/>"
    "<node type=\"RECTANGLE\" name=\"TabGroup_Scripting\"/>"
    "<node type=\"BUTTON\" name=\"Add_ActorPalette\" localize=\"false\"/>"
    "<node type=\"BUTTON\" name=\"Add_LightPalette\" localize=\"false\"/>"
    "<node type=\"EDITBOX\" name=\"ObjectPaletteFilter\"/>"
    "<node type=\"EDITBOX\" name=\"ObjectListFilter\"/>"
    "<node type=\"LISTBOX\" name=\"StageObjectsList\" listbox.content_height=\"140\"/>"
    "<node type=\"LISTBOX\" name=\"SelectedStageObjectsList\"/>"
    "<node type=\"LISTBOX\" name=\"StageObjectsTypeAmounts\"/>"
    "<node type=\"TEXTBOX\" name=\"FilterNumObjects\" localize=\"false\"/>"
    "<node type=\"TEXTBOX\" name=\"NumSelectedObjects\" localize=\"false\"/>"
    "<node type=\"BUTTON\" name=\"Save\" localize=\"false\"/>"
    "<node type=\"BUTTON\" name=\"SetStageScript\" localize=\"false\"/>"
    "<node type=\"BUTTON\" name=\"SetStageMusic\" localize=\"false\"/>"
    "<node type=\"BUTTON\" name=\"Stage_KeyValues\" localize=\"false\"/>"
    "<node type=\"BUTTON\" name=\"SetGroundTileBrushScript\" localize=\"false\"/>"
    "</array></root>";

// A palette that reports its name, filter and words and records the filters it is given.
class FakePalette : public EditorPalette {
public:
    FakePalette(const char* name, const char* filter) : name_(name), filter_(filter) {}
    const char* GetName() const override { return name_; }
    String GetFilter() const override { return String(filter_.c_str()); }
    void SetFilter(const char* filter, int) override {
        filter_ = filter ? filter : "";
        given.push_back(filter_);
    }
    Lines given;

private:
    const char* name_;
    std::string filter_;
};

class StageEditorPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        ui_test::UIServices::Files()["editor/ui/StageEditor.xml"] = kUI;
        ui_test::UIServices::Files()["editor/editor.xml"] = ReadProjectFile("res/editor/editor.xml");
        services_.StartScreenManager(kTemplates);
        Stage::SetActive(&stage_);
        FillStageDataExports(&DRI_DataExports);
        stage_.Initialize(16, 16, false, 2);
        editor_ = std::make_unique<ScreenStageEditor>();
        ASSERT_TRUE(editor_->LoadUI("editor/ui"));
    }
    void TearDown() override {
        ScreenManager& manager = ScreenManager::Instance();
        manager.screen_stack.Clear();
        manager.x_scale = manager.y_scale = 1.0f;
        editor_.reset();
        stage_.Free();
        ClearStageDataExports(&DRI_DataExports);
        Stage::SetActive(nullptr);
        services_.Stop();
    }

    StageObject* Add(int32_t type, const char* id) { return stage_editor_test::AddDeletable(stage_, type, id); }
    SOLight* AddLight(const char* id, int32_t kind, float r, float g, float b, float intensity) {
        SOLight* light = static_cast<SOLight*>(Add(SO_TYPE_LIGHT, id));
        if (!light) return nullptr;
        light->light_type = kind;
        light->color[0] = r, light->color[1] = g, light->color[2] = b;
        light->intensity = intensity;
        return light;
    }

    UICompListbox* List(const char* name) { return editor_->GetComp<UICompListbox>(name); }
    static Lines Texts(const UICompListbox* list) {
        Lines lines;
        for (int i = 0; i < list->GetLineCount(); i++) {
            const UICompListbox::Line* line = list->GetLine(i);
            lines.push_back(std::string(line->text.c_str()) + "|" + line->right_text.c_str());
        }
        return lines;
    }
    static std::string Line(const StageObject* object, const char* text, const char* type) {
        return std::to_string(object->puid) + " " + text + "|" + type;
    }
    int RowOf(const StageObject* object) {
        UICompListbox* list = List("StageObjectsList");
        for (int i = 0; i < list->GetLineCount(); i++) {
            if (list->GetLine(i)->user_pointer == object) return i;
        }
        return -1;
    }
    std::string Text(const char* name) {
        return ScreenManager::Instance().GetCompText(editor_->GetComp(name), "").c_str();
    }
    Lines SelectedIds() {
        Lines ids;
        StageEditorSelection& selection = editor_->GetSelection();
        for (int i = 0; i < selection.Count(); i++) ids.push_back(selection.Get(i) ? selection.Get(i)->GetId() : "");
        return ids;
    }

    ui_test::UIServices services_;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
    std::unique_ptr<ScreenStageEditor> editor_;
};

TEST_F(StageEditorPanelTest, TheListFilterMatchesAnyCommaSeparatedTerm) {
    StageObject* door = Add(SO_TYPE_MARKER, "door_1");
    StageObject* lamp = AddLight("lamp", 1, 1, 1, 1, 1);
    StageObject* crate = Add(SO_TYPE_MARKER, "crate");
    crate->key_values.SetKeyValueBoolean("door_width", true);
    StageObject* tree = Add(SO_TYPE_MARKER, "tree");

    struct Case {
        const char* filter;
        bool door, lamp, crate, tree;
    };
    const Case cases[] = {
        {"", true, true, true, true},
        {"door,light", true, true, true, false},  // id, lower-case type name, key value name
        {"a,", true, true, true, true},           // the empty last term matches everything
        {"zzz", false, false, false, false},
        {"Door", false, false, false, false},     // case-sensitive
        {"zzz,tree", false, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenStageEditor::ObjectMatchesListFilter(door, c.filter), c.door) << c.filter;
        EXPECT_EQ(ScreenStageEditor::ObjectMatchesListFilter(lamp, c.filter), c.lamp) << c.filter;
        EXPECT_EQ(ScreenStageEditor::ObjectMatchesListFilter(crate, c.filter), c.crate) << c.filter;
        EXPECT_EQ(ScreenStageEditor::ObjectMatchesListFilter(tree, c.filter), c.tree) << c.filter;
    }

    // The list takes the filter field's text.
    editor_->GetComp<UICompEditbox>("ObjectListFilter")->SetText("door,light");
    editor_->RefreshStageObjectList();
    EXPECT_EQ(Texts(List("StageObjectsList")),
              (Lines{Line(lamp, "POINT lamp ", "LIGHT"), Line(door, "door_1 ", "MARKER"),
                     Line(crate, "crate ", "MARKER")}));
    EXPECT_EQ(Text("FilterNumObjects"), "3 objects");
}

TEST_F(StageEditorPanelTest, TheObjectListNamesKindsLeavesOutTypelessActorsAndCountsTypes) {
    ActorType door_type("actors/door.xml");
    SOLight* point = AddLight("p", 1, 1, 1, 1, 1);
    SOLight* directional = AddLight("d", 2, 1, 1, 1, 1);
    SOLight* spot = AddLight("s", 3, 1, 1, 1, 1);
    SOLight* odd = AddLight("", 7, 1, 1, 1, 1);
    StageObject* marker = Add(SO_TYPE_MARKER, "spawn");
    SOActor* typed = static_cast<SOActor*>(Add(SO_TYPE_ACTOR, "front"));
    typed->actor_type = &door_type;
    Add(SO_TYPE_ACTOR, "ghost");

    editor_->RefreshStageObjectList();
    UICompListbox* list = List("StageObjectsList");
    EXPECT_EQ(Texts(list), (Lines{
                               Line(point, "POINT p ", "LIGHT"),
                               Line(directional, "DIRECTIONAL d ", "LIGHT"),
                               Line(spot, "SPOT s ", "LIGHT"),
                               Line(odd, "UNKNOWN  ", "LIGHT"),
                               Line(marker, "spawn ", "MARKER"),
                               Line(typed, "actors/door.xml front ", "ACTOR"),
                               Line(stage_.base_camera, "BASE_CAMERA ", "CAMERA"),
                           }));
    EXPECT_EQ(list->GetLine(5)->user_pointer, typed);
    EXPECT_EQ(Text("FilterNumObjects"), "7 objects");
    EXPECT_EQ(Texts(List("StageObjectsTypeAmounts")),
              (Lines{"LIGHT|4", "MARKER|1", "ACTOR|2", "SOUND_SOURCE|0", "DECAL|0", "PARTICLE_EMITTER|0", "CAMERA|1",
                     "TOTAL|8"}));
    typed->actor_type = nullptr;
}

TEST_F(StageEditorPanelTest, TheListMarksTheSelectionAndEndsScrolledToItsFirstLine) {
    std::vector<StageObject*> markers;
    for (int i = 0; i < 60; i++) markers.push_back(Add(SO_TYPE_MARKER, ("m" + std::to_string(i)).c_str()));
    editor_->GetSelection().Add(markers[50]);
    editor_->GetSelection().Add(markers[3]);
    editor_->RefreshStageObjectList();
    UICompListbox* list = List("StageObjectsList");

    // Showing the row alone scrolls it into view; rebuilding the list ends at the top.
    editor_->ShowObjectInObjectList(markers[50]);
    EXPECT_GT(list->scroll_position, 0.0f);
    editor_->RefreshStageObjectList();
    EXPECT_EQ(list->GetSelectedIndex(), RowOf(markers[50]));
    EXPECT_EQ(list->scroll_position, 0.0f);
    EXPECT_TRUE(list->allow_toggling_lines);
    std::vector<int> marked;
    for (int i = 0; i < list->GetLineCount(); i++) {
        if (list->GetLine(i)->toggled) marked.push_back(i);
    }
    EXPECT_EQ(marked, (std::vector<int>{RowOf(markers[3]), RowOf(markers[50])}));

    editor_->ShowObjectInObjectList(nullptr);
    EXPECT_EQ(list->GetSelectedIndex(), -1);
}

// The count of the selection follows it, for one selected object as for none and many.
TEST_F(StageEditorPanelTest, TheSelectionCountFollowsTheSelection) {
    StageObject* a = Add(SO_TYPE_MARKER, "a");
    StageObject* b = Add(SO_TYPE_MARKER, "b");
    const struct {
        std::vector<StageObject*> selected;
        const char* count;
    } cases[] = {{{a}, "1"}, {{a, b}, "2"}, {{}, "0"}, {{b}, "1"}};
    for (const auto& c : cases) {
        editor_->GetSelection().Clear();
        for (StageObject* object : c.selected) editor_->GetSelection().Add(object);
        editor_->UpdateInspectorFromSelection();
        EXPECT_EQ(Text("NumSelectedObjects"), c.count) << c.selected.size();
    }
}

TEST_F(StageEditorPanelTest, ALongPressOnALightLineSelectsLightsOfTheSameColourAndIntensity) {
    SOLight* a = AddLight("a", 1, 1.0f, 0.5f, 0.25f, 2.0f);
    AddLight("b", 2, 1.0f, 0.5f, 0.25f, 2.0f);           // another kind, same colour: similar
    AddLight("brighter", 1, 1.0f, 0.5f, 0.25f, 3.0f);
    AddLight("bluer", 1, 1.0f, 0.5f, 0.26f, 2.0f);
    Add(SO_TYPE_MARKER, "a");
    editor_->RefreshStageObjectList();
    UICompListbox* list = List("StageObjectsList");

    list->SetSelectedIndex(RowOf(a));
    editor_->SelectSimilarFromObjectList();
    EXPECT_EQ(SelectedIds(), (Lines{"a", "b"}));
    EXPECT_EQ(List("SelectedStageObjectsList")->GetLineCount(), 2);
    EXPECT_EQ(Text("NumSelectedObjects"), "2");

    // A line whose object was deleted since the list was built selects nothing.
    const int row = RowOf(a);
    editor_->GetSelection().Clear();
    stage_.DeleteStageObject(a);
    list->SetSelectedIndex(row);
    editor_->SelectSimilarFromObjectList();
    EXPECT_TRUE(SelectedIds().empty());
}

TEST_F(StageEditorPanelTest, TabsSetTheTitleTheButtonsAndGroupsAndPaintingTabsEmptyTheSelection) {
    StageObject* marker = Add(SO_TYPE_MARKER, "m");
    struct Case {
        const char* tab;
        const char* title;
        bool keeps_selection;
    };
    const Case cases[] = {
        {"Exit", "Stage", true},
        {"Walls", "Walls", false},
        {"Scripting", "Scripting", false},
        {"NoSuchTab", "???", true},
    };
    const char* const tabs[] = {"Exit", "Walls", "Scripting"};
    for (const Case& c : cases) {
        editor_->GetSelection().Add(marker);
        editor_->SelectTab(c.tab);
        EXPECT_EQ(Text("TabTitle"), c.title) << c.tab;
        EXPECT_EQ(editor_->GetSelection().Count(), c.keeps_selection ? 1 : 0) << c.tab;
        EXPECT_STREQ(editor_->current_tab.c_str(), c.tab);
        for (const char* tab : tabs) {
            const bool current = std::string(tab) == c.tab;
            UIComp* button = editor_->GetComp((std::string("Tab_") + tab).c_str());
            UIComp* group = editor_->GetComp((std::string("TabGroup_") + tab).c_str());
            EXPECT_EQ(button->active, !current) << c.tab << " " << tab;
            EXPECT_EQ(group->visible, current) << c.tab << " " << tab;
            EXPECT_EQ(group->position_offset_x, current ? 0.0f : 2.0f) << c.tab << " " << tab;
        }
    }
}

TEST_F(StageEditorPanelTest, APaletteBringsItsFilterAndWordsAndTheFieldFollowsBack) {
    FakePalette actors("ActorPalette", "");
    FakePalette lights("LightPalette", "lamp");
    FakePalette walls("WallTilePalette", "");
    lights.filter_suggestions.Add(String("lamp"));
    lights.filter_suggestions.Add(String("torch"));
    editor_->palettes.Add(&actors);
    editor_->palettes.Add(&lights);
    editor_->palettes.Add(&walls);

    editor_->SelectPalette("LightPalette");
    UICompEditbox* field = editor_->GetComp<UICompEditbox>("ObjectPaletteFilter");
    EXPECT_STREQ(field->text.c_str(), "lamp");
    EXPECT_TRUE(field->enable_autocompletion);
    ASSERT_EQ(field->completion_list.Count(), 2);
    EXPECT_STREQ(field->completion_list[1].c_str(), "torch");
    EXPECT_FALSE(editor_->GetComp("Add_LightPalette")->active);
    EXPECT_TRUE(editor_->GetComp("Add_ActorPalette")->active);

    struct Case {
        const char* tab;
        EditorPalette* active;
    };
    const Case cases[] = {
        {"AddStageObjects", &lights}, {"Walls", &walls}, {"Exit", nullptr}, {"Ground", nullptr}};
    for (const Case& c : cases) {
        editor_->current_tab = c.tab;
        EXPECT_EQ(editor_->GetActivePalette(), c.active) << c.tab;
    }

    // Only on the tab that places objects, and only a changed text reaches the palette.
    editor_->current_tab = "Walls";
    field->SetText("torch");
    editor_->SyncPaletteFilter();
    EXPECT_TRUE(lights.given.empty());
    editor_->current_tab = "AddStageObjects";
    editor_->SyncPaletteFilter();
    editor_->SyncPaletteFilter();
    EXPECT_EQ(lights.given, (Lines{"torch"}));
    editor_->palettes.Clear();
}

TEST_F(StageEditorPanelTest, WithTwoObjectsSelectedTheInspectorHasNoTargetAndTheListNamesBoth) {
    StageObject* a = Add(SO_TYPE_MARKER, "a");
    StageObject* ghost = Add(SO_TYPE_ACTOR, "ghost");
    editor_->GetSelection().Add(a);
    editor_->UpdateInspectorFromSelection();
    EXPECT_EQ(GetStageObject(editor_->inspector.object), a);

    editor_->GetSelection().Add(ghost);
    editor_->UpdateInspectorFromSelection();
    EXPECT_EQ(GetStageObject(editor_->inspector.object), nullptr);
    // The selected list names every selected object, a typeless actor too.
    EXPECT_EQ(Texts(List("SelectedStageObjectsList")),
              (Lines{Line(a, "a ", "MARKER"), Line(ghost, " ghost ", "ACTOR")}));
    EXPECT_EQ(Text("NumSelectedObjects"), "2");
}

TEST_F(StageEditorPanelTest, TheStagePropertiesShowShortNamesAndNone) {
    struct Case {
        const char* file;
        bool save_shown;
        const char* save_text;
    };
    const Case cases[] = {
        {"res://data/stages/town.xml", true, "Save town.xml"},
        {"", false, nullptr},
    };
    for (const Case& c : cases) {
        stage_.filename = c.file;
        editor_->RefreshPanel();
        EXPECT_EQ(editor_->GetComp("Save")->visible, c.save_shown) << c.file;
        if (c.save_text) {
            EXPECT_EQ(Text("Save"), c.save_text);
        }
    }
    EXPECT_EQ(Text("SetStageScript"), "(none)");
    EXPECT_EQ(Text("SetStageMusic"), "(none)");
    EXPECT_EQ(Text("Stage_KeyValues"), "Edit... (0)");

    stage_.SetStageScript("scripts/stage-scripts/intro.nut");
    stage_.music_track = "music/town";
    stage_.key_values.SetKeyValueBoolean("fog", true);
    editor_->ground_tile_brush.script_path = "scripts/ground-tile-brushes/hills.nut";
    editor_->RefreshPanel();
    EXPECT_EQ(Text("SetStageScript"), "intro.nut");
    EXPECT_EQ(Text("SetStageMusic"), "music/town");
    EXPECT_EQ(Text("Stage_KeyValues"), "Edit... (1: fog)");
    EXPECT_EQ(Text("SetGroundTileBrushScript"), "hills.nut");
}

TEST_F(StageEditorPanelTest, TenSecondsOfSidePanelUpdatePutThePanelAtItsEnd) {
    ScreenManager& manager = ScreenManager::Instance();
    struct Case {
        bool top, open;
        uint32_t mode;
        float x_scale, y_scale;
        float offset;
        const char* toggle;
    };
    const Case cases[] = {
        {false, true, ScreenStageEditor::kModeRestartStage, 1, 1, 0.5f * 1.3f / 1.4f, ">"},
        {true, true, ScreenStageEditor::kModeRestartStage, 1, 1, 0.0f, ">"},
        {true, false, ScreenStageEditor::kModeRestartStage, 1, 1, 0.2415f * 1.3f / 1.4f, "<"},
        {true, false, ScreenStageEditor::kModeEditCurrentStage, 2, 1.5f, 0.2415f * 1.5f * 0.65f / 1.4f, "<"},
        {true, false, ScreenStageEditor::kModeRestartStage, 0.5f, 1, 0.2415f * 1.38f / 1.4f, "<"},
    };
    for (const Case& c : cases) {
        manager.screen_stack.Clear();
        if (c.top) manager.screen_stack.Add(editor_.get());
        manager.x_scale = c.x_scale, manager.y_scale = c.y_scale;
        editor_->mode = c.mode;
        editor_->side_panel_open = c.open;
        editor_->side_panel_slide = 0.5f;
        editor_->UpdateSidePanel(10.0f);
        const std::string what = std::string(c.top ? "top" : "below") + (c.open ? " open" : " closed");
        EXPECT_NEAR(editor_->GetComp("Editor")->position_offset_x, c.offset, 1e-6f) << what;
        EXPECT_EQ(Text("TogglePanel"), c.toggle) << what;
        const bool paused = c.mode == ScreenStageEditor::kModeEditCurrentStage;
        EXPECT_EQ(editor_->GetComp("PauseModeText")->visible, paused) << what;
        EXPECT_EQ(editor_->GetComp("EditorSidePanel")->color[1], paused ? 0.3f : 1.0f) << what;
    }
}

TEST_F(StageEditorPanelTest, TheProjectUIFileTakesThePanelSetUpWithoutComplaint) {
    delete editor_->ui_set;
    editor_->ui_set = nullptr;
    ui_test::UIServices::Files()["editor/ui/StageEditor.xml"] = ReadProjectFile("res/editor/ui/StageEditor.xml");
    ASSERT_TRUE(editor_->LoadUI("editor/ui"));
    stage_.filename = "res://data/stages/town.xml";
    test_support::ClearMessages(test_support::MessageKind::kPopup);

    // The panel's part of the editor's set-up.
    editor_->SetGroundTileBrushMode("Paint");
    editor_->side_panel_open = false;
    editor_->side_panel_slide = 0.0f;
    editor_->UpdateSidePanel(10.0f);
    editor_->SelectTab("Exit");
    editor_->SelectPalette("ActorPalette");
    editor_->RefreshPanel();

    Lines popups;
    for (const test_support::RecordedMessage& message : test_support::Messages()) {
        if (message.kind == test_support::MessageKind::kPopup) popups.push_back(message.text);
    }
    EXPECT_EQ(popups, Lines{});
    EXPECT_EQ(Text("TabTitle"), "Stage");
    EXPECT_EQ(Text("Save"), "Save town.xml");
    EXPECT_TRUE(editor_->GetComp("TabGroup_Exit")->visible);
    EXPECT_FALSE(editor_->GetComp("TabGroup_Walls")->visible);
    EXPECT_FALSE(editor_->GetComp("Tab_Exit")->active);
    EXPECT_FALSE(editor_->GetComp("SetGroundTileBrushMode_Paint")->active);
    EXPECT_TRUE(editor_->GetComp("SetGroundTileBrushMode_Fill")->active);
    EXPECT_TRUE(editor_->GetComp("TabGroundTileBrushMode_Paint")->visible);
    EXPECT_FALSE(editor_->GetComp("TabGroundTileBrushMode_Fill")->visible);
    EXPECT_EQ(Texts(List("StageObjectsTypeAmounts")).back(), "TOTAL|1");
}

}  // namespace stage_editor_panel_test
