// The stage editor's UI file (res/editor/ui/StageEditor.xml) and its tab database
// (res/editor/editor.xml): the UI loads without complaint, every component the editor looks up
// by name is there with its kind and place, and every tab of the database has its button and
// its group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/screen_template.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/framework/editor/stage_editor_ui_file_fixture.h"
#include "tests/project_resources.h"

namespace {

class StageEditorUIFileTest : public stage_editor_test::StageEditorUIFileFixture {};

// The fonts are left out: the font generator finds a font's glyph strip through the real file
// system, which these in-memory files are not.
TEST_F(StageEditorUIFileTest, TheFileLoadsWithoutAPopup) {
    ASSERT_NE(screen_, nullptr);
    ASSERT_NE(screen_->ui_set, nullptr);
    for (const std::string& popup : test_support::Texts(test_support::MessageKind::kPopup)) {
        EXPECT_NE(popup.find("editor/ui/fonts/"), std::string::npos) << popup;
    }
    // The stage view is drawn before everything else.
    ASSERT_GT(screen_->ui_set->GetComponentCount(), 0);
    EXPECT_STREQ(screen_->ui_set->GetComponent(0)->name.c_str(), "Game");
}

TEST_F(StageEditorUIFileTest, EveryComponentTheEditorLooksUpHasItsKindAndParent) {
    ASSERT_NE(screen_, nullptr);
    const struct {
        const char* name;
        int32_t type;
        const char* parent;  // null: at the root
    } cases[] = {
        {"Game", UICOMP_RECTANGLE, nullptr},
        {"PauseModeText", UICOMP_TEXTBOX, nullptr},
        {"panel_validation", UICOMP_NINEPATCH, nullptr},
        {"Validator_Title", UICOMP_TEXTBOX, "panel_validation"},
        {"Validator_Desc", UICOMP_TEXTBOX, "panel_validation"},
        {"Validator_Prev", UICOMP_BUTTON, "panel_validation"},
        {"Validator_Next", UICOMP_BUTTON, "panel_validation"},
        {"Validator_ViewIssue", UICOMP_BUTTON, "panel_validation"},
        {"Validator_CloseIssue", UICOMP_BUTTON, "panel_validation"},
        {"Editor", UICOMP_IMAGE, nullptr},
        {"EditorSidePanel", UICOMP_NINEPATCH, "Editor"},
        {"EditorTabs", UICOMP_NINEPATCH, "Editor"},
        {"TogglePanel", UICOMP_BUTTON, "EditorTabs"},
        {"TabTitle", UICOMP_TEXTBOX, "Editor"},
        {"ToolTestStage", UICOMP_BUTTON, "TabGroup_Exit"},
        {"ToolShowHelp", UICOMP_BUTTON, "TabGroup_Exit"},
        {"Load", UICOMP_BUTTON, "TabGroup_Exit"},
        {"Save", UICOMP_BUTTON, "TabGroup_Exit"},
        {"SaveAs", UICOMP_BUTTON, "TabGroup_Exit"},
        {"SetStageScript", UICOMP_BUTTON, "TabGroup_Exit"},
        {"SetStageMusic", UICOMP_BUTTON, "TabGroup_Exit"},
        {"SetStageName", UICOMP_BUTTON, "TabGroup_Exit"},
        {"StageName", UICOMP_EDITBOX, "TabGroup_Exit"},
        {"Stage_release_mode", UICOMP_CHECKBOX, "TabGroup_Exit"},
        {"Stage_KeyValues", UICOMP_BUTTON, "TabGroup_Exit"},
        {"Stage_Delegate", UICOMP_DROPDOWNLIST, "TabGroup_Exit"},
        {"NextPUIDPermanent", UICOMP_TEXTBOX, "TabGroup_Exit"},
        {"NumberOfStageObjects", UICOMP_TEXTBOX, "TabGroup_Exit"},
        {"Setting_SnapToGrid", UICOMP_CHECKBOX, "TabGroup_Exit"},
        {"ScriptFilename", UICOMP_TEXTBOX, "TabGroup_Exit"},
        {"ToolSelectAllObjects", UICOMP_BUTTON, "TabGroup_Exit"},
        {"ObjectListFilter", UICOMP_EDITBOX, "TabGroup_ObjectList"},
        {"StageObjectsList", UICOMP_LISTBOX, "TabGroup_ObjectList"},
        {"FilterNumObjects", UICOMP_TEXTBOX, "TabGroup_ObjectList"},
        {"StageObjectsTypeAmounts", UICOMP_LISTBOX, "TabGroup_ObjectList"},
        {"SelectedStageObjectsList", UICOMP_LISTBOX, "TabGroup_Inspect"},
        {"NumSelectedObjects", UICOMP_TEXTBOX, "TabGroup_Inspect"},
        {"StageObjectPropertiesDelete", UICOMP_BUTTON, "TabGroup_Inspect"},
        {"StageObjectPropertiesSetParent", UICOMP_BUTTON, "TabGroup_Inspect"},
        {"Camera_Preview", UICOMP_IMAGE, "TabGroup_Inspect"},
        {"ObjectPaletteFilter", UICOMP_EDITBOX, "TabGroup_AddStageObjects"},
        {"Add_ActorPalette", UICOMP_BUTTON, "TabGroup_AddStageObjects"},
        {"Add_LightPalette", UICOMP_BUTTON, "TabGroup_AddStageObjects"},
        {"Add_SoundSourcePalette", UICOMP_BUTTON, "TabGroup_AddStageObjects"},
        {"Add_MarkerPalette", UICOMP_BUTTON, "TabGroup_AddStageObjects"},
        {"Add_CameraPalette", UICOMP_BUTTON, "TabGroup_AddStageObjects"},
        {"Add_DecalPalette", UICOMP_BUTTON, "TabGroup_AddStageObjects"},
        {"Add_ParticleEmitterPalette", UICOMP_BUTTON, "TabGroup_AddStageObjects"},
        {"Add_PrefabPalette", UICOMP_BUTTON, "TabGroup_AddStageObjects"},
        {"SetGroundTileBrushScript", UICOMP_BUTTON, "TabGroup_Ground"},
        {"SetGroundTileBrushMode_Paint", UICOMP_BUTTON, "TabGroup_Ground"},
        {"SetGroundTileBrushMode_Fill", UICOMP_BUTTON, "TabGroup_Ground"},
        {"TabGroundTileBrushMode_Paint", UICOMP_TEXTBOX, "TabGroup_Ground"},
        {"TabGroundTileBrushMode_Fill", UICOMP_TEXTBOX, "TabGroup_Ground"},
        {"GroundTileBrush_z", UICOMP_EDITBOX, "TabGroup_Ground"},
        {"Tileset_brush_z", UICOMP_EDITBOX, "TabGroup_Walls"},
        {"ColoringRectangle", UICOMP_RECTANGLE, "TabGroup_Coloring"},
    };
    for (const auto& c : cases) {
        UIComp* comp = Comp(c.name);
        ASSERT_NE(comp, nullptr) << c.name;
        EXPECT_EQ(comp->type, c.type) << c.name;
        if (c.parent) {
            ASSERT_NE(comp->parent, nullptr) << c.name;
            EXPECT_STREQ(comp->parent->name.c_str(), c.parent) << c.name;
        } else {
            EXPECT_EQ(comp->parent, nullptr) << c.name;
        }
    }
    // Drawn by the editor itself.
    for (const char* name : {"Game", "Camera_Preview"}) EXPECT_TRUE(Comp(name)->custom_draw) << name;
    // Hidden until the editor shows them.
    for (const char* name : {"PauseModeText", "panel_validation"}) EXPECT_FALSE(Comp(name)->visible) << name;
    EXPECT_STREQ(static_cast<UICompButton*>(Comp("TogglePanel"))->text.c_str(), "<");
    EXPECT_STREQ(static_cast<UICompTextbox*>(Comp("PauseModeText"))->text.c_str(), "Paused game");
}

TEST_F(StageEditorUIFileTest, EveryTabOfTheDatabaseHasItsButtonAndGroup) {
    ASSERT_NE(screen_, nullptr);
    DMArray* tabs = DataManager::GetProgramInstance().GetArray("editor/editor.xml", "tab_titles");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->GetNodeCount(), 9);
    const struct {
        const char* tab;
        const char* palette;  // null: none
    } expected[] = {
        {"Exit", nullptr},     {"Inspect", nullptr},  {"ObjectList", nullptr},
        {"AddStageObjects", nullptr}, {"Ground", "GroundTilePalette"}, {"Coloring", "ColoringPalette"},
        {"Walls", "WallTilePalette"}, {"Scripting", "ScriptBrushPalette"}, {"Decals", "DecalPalette"},
    };
    for (const auto& e : expected) {
        DMNode* node = tabs->FindNode(e.tab);
        ASSERT_NE(node, nullptr) << e.tab;
        ASSERT_NE(node->GetValue("title"), nullptr) << e.tab;
        EXPECT_STRNE(node->GetValue("title"), "") << e.tab;
        if (e.palette) {
            EXPECT_STREQ(node->GetValue("palette_name"), e.palette) << e.tab;
        } else {
            EXPECT_EQ(node->GetValue("palette_name"), nullptr) << e.tab;
        }
        UIComp* button = Comp(("Tab_" + std::string(e.tab)).c_str());
        ASSERT_NE(button, nullptr) << e.tab;
        EXPECT_EQ(button->type, UICOMP_BUTTON) << e.tab;
        EXPECT_STREQ(button->parent ? button->parent->name.c_str() : "", "EditorTabs") << e.tab;
        UIComp* group = Comp(("TabGroup_" + std::string(e.tab)).c_str());
        ASSERT_NE(group, nullptr) << e.tab;
        EXPECT_STREQ(group->parent ? group->parent->name.c_str() : "", "Editor") << e.tab;
    }
    DMArray* templates = DataManager::GetProgramInstance().GetArray("editor/editor.xml", "key_value_templates");
    ASSERT_NE(templates, nullptr);
    ASSERT_EQ(templates->GetNodeCount(), 2);
    EXPECT_STREQ(templates->GetNodeAt(0)->GetId(), "sound_loop");
    EXPECT_STREQ(templates->GetNodeAt(1)->GetId(), "difficulty");
}

}  // namespace
