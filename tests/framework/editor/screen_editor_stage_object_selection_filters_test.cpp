// The selection filter screen in-process under the stage editor on a real stage and screen
// manager: the type checkboxes it makes (and those the UI file has), the letter keys and their
// checkboxes except while an editbox has the focus, the ground grid square size, "SelectAll" /
// "SelectNone" and the texts as the editor's pointer pick then honours them, and the switches
// of the framework's boolean settings.
#include "framework/editor/screen_editor_stage_object_selection_filters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/data/key_value_kinds.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_editbox.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/key_strokes.h"

namespace screen_editor_stage_object_selection_filters_test {

const int kWidth = 800;
const int kHeight = 600;
const char* const kFile = "editor/ui/EditorStageObjectSelectionFilters.xml";
const int32_t kTypes[] = {SO_TYPE_LIGHT, SO_TYPE_MARKER,           SO_TYPE_ACTOR, SO_TYPE_SOUND_SOURCE,
                          SO_TYPE_DECAL, SO_TYPE_PARTICLE_EMITTER, SO_TYPE_CAMERA};

class SelectionFiltersTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(kWidth, kHeight));
        stage_.Initialize(16, 16, false, 2);
        ASSERT_NO_FATAL_FAILURE(LookDownOnStageMiddle(static_cast<float>(kWidth) / kHeight));
        ASSERT_NO_FATAL_FAILURE(Load(&filters_));
        saved_square_size_ = g_stage_editor_grid_square_size;
    }
    void TearDown() override {
        g_stage_editor_grid_square_size = saved_square_size_;
        for (int key = 1; key < 256; key++) DRI_Engine.key_states[key] = 0;
        PopScreens();
        filters_.reset();
        CloseEditor();
    }
    void AddFiles() override {
        ui_test::UIServices::Files()[kFile] =
            stage_editor_test::ReadProjectFile("res/editor/ui/EditorStageObjectSelectionFilters.xml");
    }
    void Load(std::unique_ptr<ScreenEditorStageObjectSelectionFilters>* screen) {
        *screen = std::make_unique<ScreenEditorStageObjectSelectionFilters>();
        ASSERT_TRUE(Screen::Preload(screen->get()));
        ASSERT_FALSE((*screen)->disabled);
        ASSERT_NE((*screen)->ui_set, nullptr) << "the UI file loads";
    }
    // The editor on the stack with the filter screen above it.
    void Open() {
        if (!manager().IsScreenInStack(editor_.get())) manager().PushScreen(editor_.get());
        manager().PushScreen(filters_.get());
        ASSERT_EQ(manager().GetScreenFromTop(0), filters_.get());
    }
    // The screen leaves as the stack lets it: OnLeave runs once it is gone.
    void Close() {
        manager().PopScreen(filters_.get(), false);
        for (int i = 0; i < 200 && manager().IsScreenInStack(filters_.get()); i++) manager().UpdateScreens(0.1f);
        ASSERT_FALSE(manager().IsScreenInStack(filters_.get()));
    }
    bool Key(int key) {
        const dr_event_t event = test_support::PressKey({}, key);
        const bool consumed = filters_->OnEvent(&event);
        test_support::ReleaseKey({}, key);
        return consumed;
    }
    StageEditorSelection& Selection() { return editor_->GetSelection(); }
    UICompCheckbox* TypeBox(int32_t type) const { return filters_->GetTypeCheckbox(type); }
    UICompEditbox* Field(const char* name) const { return filters_->GetComp<UICompEditbox>(name); }
    // What the editor's pick finds under the object's point.
    StageObject* EditorPicks(const StageObject* object) {
        const vec3_t at = stage_.ProjectStagePointToScreen(GetStagePosition(object));
        manager().screen_stack.Clear();
        manager().screen_stack.Add(editor_.get());
        Selection().PickUnderPointer(at.x, at.y);
        manager().screen_stack.Clear();
        return GetStageObject(Selection().hovered);
    }

    std::unique_ptr<ScreenEditorStageObjectSelectionFilters> filters_;
    int32_t saved_square_size_ = 1;
};

TEST_F(SelectionFiltersTest, TheScreenMakesTheTypeCheckboxesUnderTheAlignerTickedByTheFilters) {
    UIComp* aligner = filters_->GetComp("CheckboxAligner");
    ASSERT_NE(aligner, nullptr);
    for (const char* name : {"SelectionAcceptFilter", "SelectionDenyFilter", "GroundGridSquareSize"}) {
        EXPECT_NE(Field(name), nullptr) << name;
    }
    for (const char* name : {"SelectAll", "SelectNone", "Back", "fader"}) {
        EXPECT_NE(filters_->GetComp(name), nullptr) << name;
    }
    for (int32_t type : kTypes) {
        UICompCheckbox* box = TypeBox(type);
        ASSERT_NE(box, nullptr) << type;
        EXPECT_EQ(box->parent, aligner) << type;
        EXPECT_FALSE(box->save_to_ui_xml) << type;
        EXPECT_FALSE(box->localize) << type;
        EXPECT_TRUE(box->toggle_value_on_click) << type;
        EXPECT_EQ(box->align, UI_ALIGN_VCENTER) << type;
        EXPECT_STREQ(box->text.c_str(), StageObject::TypeToString(type)) << type;
        EXPECT_NE(box->state, 0) << type << ": every type is on at start";
    }
    EXPECT_NE(manager().pointers[0].focus, TypeBox(SO_TYPE_CAMERA)) << "a made checkbox takes no focus";
    EXPECT_EQ(manager().designer_selected, nullptr);

    // A second screen loaded while the editor has lights and decals off ticks those off; a UI
    // file with its own actor checkbox keeps that one and gets the six others.
    Selection().type_filters[SO_TYPE_LIGHT] = false;
    Selection().type_filters[SO_TYPE_DECAL] = false;
    std::string file = ui_test::UIServices::Files()[kFile];
    const std::string own = "\n\t\t<node name=\"SO_ACTOR\" type=\"CHECKBOX\" checkbox.text=\"Own actors\"/>\n";
    file.insert(file.find("<array id=\"COMPONENTS\">") + strlen("<array id=\"COMPONENTS\">"), own);
    ui_test::UIServices::Files()[kFile] = file;
    std::unique_ptr<ScreenEditorStageObjectSelectionFilters> second;
    ASSERT_NO_FATAL_FAILURE(Load(&second));
    for (int32_t type : kTypes) {
        UICompCheckbox* box = second->GetTypeCheckbox(type);
        ASSERT_NE(box, nullptr) << type;
        if (type == SO_TYPE_ACTOR) {
            EXPECT_STREQ(box->text.c_str(), "Own actors");
            EXPECT_EQ(box->parent, nullptr);
            EXPECT_TRUE(box->save_to_ui_xml);
        } else {
            EXPECT_EQ(box->state != 0, type != SO_TYPE_LIGHT && type != SO_TYPE_DECAL) << type;
        }
    }
    int actor_boxes = 0;
    for (int i = 0; i < 64; i++) {
        UIComp* comp = second->GetComp(("checkbox_" + std::to_string(i)).c_str());
        if (comp) actor_boxes++;
    }
    EXPECT_EQ(actor_boxes, 0) << "every made checkbox is renamed";
}

TEST_F(SelectionFiltersTest, LetterKeysToggleTypesAndTheirCheckboxesExceptWhileTyping) {
    Open();
    const struct {
        int key;
        int32_t type;  // 0: no type
    } keys[] = {{'A', SO_TYPE_ACTOR},
                {'C', SO_TYPE_CAMERA},
                {'D', SO_TYPE_DECAL},
                {'L', SO_TYPE_LIGHT},
                {'M', SO_TYPE_MARKER},
                {'P', SO_TYPE_PARTICLE_EMITTER},
                {'S', SO_TYPE_SOUND_SOURCE},
                {'G', 0},
                {'1', 0}};
    for (const auto& k : keys) {
        for (bool expected : {false, true}) {
            EXPECT_TRUE(Key(k.key)) << k.key;
            for (int32_t type : kTypes) {
                const bool on = type == k.type ? expected : true;
                EXPECT_EQ(Selection().type_filters[type], on) << k.key << " type " << type;
                EXPECT_EQ(TypeBox(type)->state != 0, on) << k.key << " type " << type;
            }
        }
    }
    // While an editbox has the focus a key toggles nothing: the texts typed so far go to the
    // editor instead.
    Field("SelectionAcceptFilter")->SetText("%s", "door");
    Field("SelectionDenyFilter")->SetText("%s", "!global");
    manager().SetKeyboardFocusComp(Field("SelectionAcceptFilter"));
    EXPECT_TRUE(Key('L'));
    EXPECT_TRUE(Selection().type_filters[SO_TYPE_LIGHT]);
    EXPECT_NE(TypeBox(SO_TYPE_LIGHT)->state, 0);
    EXPECT_STREQ(Selection().include_filter.c_str(), "door");
    EXPECT_STREQ(Selection().exclude_filter.c_str(), "!global");
    EXPECT_TRUE(Key('F'));
    EXPECT_FALSE(filters_->leaving) << "F types too";
    // Off the editbox F closes the screen; other events are used up as well.
    manager().SetKeyboardFocusComp(nullptr);
    dr_event_t wheel;
    DR_InitEvent(&wheel, DR_EVENT_POINTER_DOWN);
    wheel.pointer.button_key = 510;
    EXPECT_TRUE(filters_->OnEvent(&wheel));
    EXPECT_TRUE(Key('F'));
    EXPECT_TRUE(filters_->leaving || !manager().IsScreenInStack(filters_.get()));
}

TEST_F(SelectionFiltersTest, TheSquareSizeFollowsItsFieldClampedAndEnteringShowsIt) {
    g_stage_editor_grid_square_size = 7;
    Open();
    EXPECT_STREQ(Field("GroundGridSquareSize")->text.c_str(), "7");
    const struct {
        const char* text;
        int32_t size;
    } cases[] = {{"35", 20}, {"20", 20}, {"19", 19}, {"2", 2}, {"1", 1}, {"0", 1}, {"-4", 1}, {"", 1}, {"abc", 1}};
    for (const auto& c : cases) {
        Field("GroundGridSquareSize")->SetText("%s", c.text);
        filters_->OnUpdate(0.0f);
        EXPECT_EQ(g_stage_editor_grid_square_size, c.size) << "'" << c.text << "'";
    }
}

TEST_F(SelectionFiltersTest, SelectNoneAndTheTextsDecideWhatTheEditorCanPick) {
    StageObject* door = stage_editor_test::AddObject(stage_, SO_TYPE_MARKER, "door_a", 400, 400);
    StageObject* wall = stage_editor_test::AddObject(stage_, SO_TYPE_MARKER, "wall_b", 560, 400);
    StageObject* lamp = stage_editor_test::AddObject(stage_, SO_TYPE_LIGHT, "lamp", 480, 560);
    ASSERT_TRUE(door && wall && lamp);
    door->SetGlobal(true, false);
    wall->SetGlobal(false, false);
    lamp->SetGlobal(false, false);

    Open();
    ASSERT_TRUE(filters_->OnClick(filters_->GetComp("SelectNone")));
    for (int32_t type : kTypes) EXPECT_EQ(TypeBox(type)->state, 0) << type;
    ASSERT_NO_FATAL_FAILURE(Close());
    for (StageObject* object : {door, wall, lamp}) EXPECT_EQ(EditorPicks(object), nullptr) << object->id.c_str();

    Open();
    ASSERT_TRUE(filters_->OnClick(filters_->GetComp("SelectAll")));
    for (int32_t type : kTypes) EXPECT_NE(TypeBox(type)->state, 0) << type;
    // A checkbox click sets its type as the box now shows.
    manager().SetCheckboxValue(TypeBox(SO_TYPE_LIGHT), false);
    EXPECT_TRUE(filters_->OnClick(TypeBox(SO_TYPE_LIGHT)));
    ASSERT_NO_FATAL_FAILURE(Close());
    EXPECT_EQ(EditorPicks(door), door);
    EXPECT_EQ(EditorPicks(lamp), nullptr) << "lights are off";

    // The texts reach the editor when the screen is left.
    const struct {
        const char* include;
        const char* exclude;
        std::vector<StageObject*> picked;
    } cases[] = {
        {"door", "", {door}},       {"", "!global", {door}},
        {"", "door", {wall}},       {"MARKER", "", {}},  // type names match in lower case
        {"marker", "wall", {door}}, {"", "", {door, wall}},
    };
    for (const auto& c : cases) {
        Open();
        EXPECT_STREQ(Field("SelectionAcceptFilter")->text.c_str(), Selection().include_filter.c_str());
        Field("SelectionAcceptFilter")->SetText("%s", c.include);
        Field("SelectionDenyFilter")->SetText("%s", c.exclude);
        ASSERT_NO_FATAL_FAILURE(Close());
        std::vector<StageObject*> picked;
        for (StageObject* object : {door, wall}) {
            if (EditorPicks(object) == object) picked.push_back(object);
        }
        EXPECT_EQ(picked, c.picked) << "'" << c.include << "' / '" << c.exclude << "'";
    }
}

TEST_F(SelectionFiltersTest, ToggleCheckboxesShowAndSetTheirBooleanSettings) {
    KeyValueStore& settings = fw().settings;
    ASSERT_NE(filters_->GetComp("Toggle:draw_editor_hud"), nullptr);
    const bool had = settings.FindKeyValue("draw_editor_hud") != nullptr;
    settings.SetKeyValueBoolean("draw_editor_hud", false);
    Open();
    UIComp* toggle = filters_->GetComp("Toggle:draw_editor_hud");
    EXPECT_EQ(manager().GetCheckboxValue(toggle, true), false);
    for (bool on : {true, false}) {
        manager().SetCheckboxValue(toggle, on);
        EXPECT_TRUE(filters_->OnClick(toggle));
        EXPECT_EQ(settings.GetKeyValueBoolean("draw_editor_hud", !on), on);
    }
    // The name runs to the next colon; a setting that is not there is left alone.
    toggle->name = "Toggle:draw_editor_hud:checked";
    toggle->UpdateNameHash();
    manager().SetCheckboxValue(toggle, true);
    EXPECT_TRUE(filters_->OnClick(toggle));
    EXPECT_TRUE(settings.GetKeyValueBoolean("draw_editor_hud", false));
    toggle->name = "Toggle:no_such_setting";
    toggle->UpdateNameHash();
    EXPECT_TRUE(filters_->OnClick(toggle));
    EXPECT_EQ(settings.FindKeyValue("no_such_setting"), nullptr);
    if (!had) settings.RemoveKeyValue("draw_editor_hud");
}

TEST_F(SelectionFiltersTest, BackAndTheFaderClose) {
    for (const char* name : {"Back", "fader", "back"}) {
        Open();
        if (std::string(name) == "back") {
            filters_->OnBackAction();
        } else {
            EXPECT_TRUE(filters_->OnClick(filters_->GetComp(name))) << name;
        }
        EXPECT_TRUE(filters_->leaving || !manager().IsScreenInStack(filters_.get())) << name;
        PopScreens();
    }
}

}  // namespace screen_editor_stage_object_selection_filters_test
