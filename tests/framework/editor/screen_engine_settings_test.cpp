// The engine settings screen in-process on a real screen manager over the project's UI file: the
// rows it makes for each setting type, the name filter, the values written back on a click and on
// leaving, the screen filter chain's buttons and messages and its save, screenshot mode both
// ways, the stage rebuild only while the editor is open on the stage, and the keyboard.
#include "framework/editor/screen_engine_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_kinds.h"
#include "framework/flow/screen_filters.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/key_strokes.h"

namespace screen_engine_settings_test {

using Names = std::vector<std::string>;

class BaseDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Base"; }
};

class ScreenEngineSettingsTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(1280, 720));
        screen_ = std::make_unique<ScreenEngineSettings>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        ASSERT_FALSE(screen_->disabled);
        ASSERT_NE(screen_->GetComp("setting_aligner"), nullptr) << "the UI file loads";
        KeyValueStore& settings = fw().settings;
        ASSERT_EQ(settings.GetCount(), 0);
        Handle(SETTING_draw_ui, settings.SetKeyValueBoolean("draw_ui", true));
        Handle(SETTING_show_fps, settings.SetKeyValueBoolean("show_fps", true));
        Handle(SETTING_draw_interaction_tooltips, settings.SetKeyValueBoolean("draw_interaction_tooltips", true));
        settings.SetKeyValueBoolean("draw_editor_hud", false);
        Handle(SETTING_render_scale, settings.SetKeyValueFloat("render_scale", 1.0f));
        settings.SetKeyValueInteger("particle_limit", 64);
        settings.SetKeyValueString("language", "en");
        settings.SetKeyValueColor("clear_color", 0.25f, 0.5f, 0.75f, 1.0f);
        settings.SetKeyValuePosition("start_point", 1.0f, 2.0f, 3.0f);
        fw().AddDelegate(new BaseDelegate());
        CobaltfernFilterRegistry::AddBuiltInFilters();
        for (const char* name : {"Noise", "Blur", "Vignette"})
            fw().screen_filters.Add(CobaltfernFilterRegistry::Find(name));
        CobaltfernFilterRegistry::Find("Blur")->enabled = false;
        CobaltfernFilterRegistry::Find("Noise")->enabled = true;
        CobaltfernFilterRegistry::Find("Vignette")->enabled = true;
        CobaltfernFilterRegistry::Find("Pixelated")->enabled = false;
        ui_test::UIServices::Files()["screen-filters.xml"] =
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"DEFAULT\"></array></root>\n";
        ScreenEditorValueSelector::Close();
    }
    void TearDown() override {
        PopScreens();
        screen_.reset();
        ScreenEditorValueSelector::Close();
        fw().screen_filters.Clear();
        CobaltfernFilterRegistry::DestroyAll();
        DataManager::GetProgramInstance().UnloadDatabaseByName("screen-filters.xml");
        fw().DeleteDelegates();
        for (KeyValue*& handle : fw().setting_handles) handle = nullptr;
        fw().settings.Clear();
        CloseEditor();
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/EngineSettings.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/EngineSettings.xml");
    }
    static void Handle(EngineSetting setting, KeyValue* value) { fw().setting_handles[setting] = value; }

    void Open() {
        manager().PushScreen(screen_.get());
        ASSERT_EQ(manager().GetScreenFromTop(0), screen_.get());
    }
    bool Click(const char* name) {
        UIComp* comp = screen_->GetComp(name);
        EXPECT_NE(comp, nullptr) << name;
        return screen_->OnClick(comp);
    }
    UICompListbox* List() const { return screen_->GetComp<UICompListbox>("ScreenFilters"); }
    // The chain's names, an enabled filter's name followed by " x".
    static Names Chain() {
        Names names;
        for (int i = 0; i < fw().screen_filters.Count(); i++) {
            const CobaltfernFilter* filter = fw().screen_filters[i];
            names.push_back(std::string(filter->GetName()) + (filter->enabled ? " x" : ""));
        }
        return names;
    }
    // The list's lines in the same form.
    Names Lines() const {
        Names lines;
        for (int i = 0; i < List()->GetLineCount(); i++) {
            const UICompListbox::Line* line = List()->GetLine(i);
            std::string text = line->text.c_str();
            if (line->right_text.text) text += std::string(" ") + line->right_text.c_str();
            lines.push_back(text);
        }
        return lines;
    }
    bool Boolean(const char* key) const { return fw().settings.GetKeyValueBoolean(key, false); }
    // The generated rows (components not saved with the UI file) by name.
    Names Rows(bool shown_only) const {
        Names rows;
        for (int i = 0; i < screen_->ui_set->GetComponentCount(); i++) {
            const UIComp* comp = screen_->ui_set->GetComponent(i);
            if (comp->save_to_ui_xml || (shown_only && !comp->IsVisible())) continue;
            rows.push_back(comp->name.c_str());
        }
        return rows;
    }

    std::unique_ptr<ScreenEngineSettings> screen_;
};

TEST_F(ScreenEngineSettingsTest, EachBooleanNumberAndTextGetsItsRowAndOtherTypesNone) {
    ASSERT_NO_FATAL_FAILURE(Open());
    UIComp* aligner = screen_->GetComp("setting_aligner");
    EXPECT_EQ(Rows(false), (Names{"BOOLEAN_draw_ui", "BOOLEAN_show_fps", "BOOLEAN_draw_interaction_tooltips",
                                  "BOOLEAN_draw_editor_hud", "FLOAT_render_scale", "title_FLOAT_render_scale",
                                  "INTEGER_particle_limit", "title_INTEGER_particle_limit", "STRING_language",
                                  "title_STRING_language"}));
    const struct {
        const char* name;
        int32_t kind;
        bool checked;
    } checkboxes[] = {{"BOOLEAN_draw_ui", UICOMP_CHECKBOX, true}, {"BOOLEAN_draw_editor_hud", UICOMP_CHECKBOX, false}};
    for (const auto& row : checkboxes) {
        UICompCheckbox* box = screen_->GetComp<UICompCheckbox>(row.name);
        ASSERT_NE(box, nullptr) << row.name;
        EXPECT_EQ(box->parent, aligner);
        EXPECT_EQ(box->align, UI_ALIGN_VCENTER);
        EXPECT_TRUE(box->toggle_value_on_click);
        EXPECT_EQ(box->state != 0, row.checked) << row.name;
        EXPECT_STREQ(box->text.c_str(), row.name + strlen("BOOLEAN_"));
    }
    const struct {
        const char* name;
        const char* key;
        const char* text;
    } editboxes[] = {
        {"FLOAT_render_scale", "render_scale", nullptr},
        {"INTEGER_particle_limit", "particle_limit", "64"},
        {"STRING_language", "language", "en"},
    };
    for (const auto& row : editboxes) {
        UICompEditbox* box = screen_->GetComp<UICompEditbox>(row.name);
        ASSERT_NE(box, nullptr) << row.name;
        EXPECT_EQ(box->parent, aligner);
        if (row.text) {
            EXPECT_STREQ(box->text.c_str(), row.text);
        }
        UICompTextbox* title = screen_->GetComp<UICompTextbox>((std::string("title_") + row.name).c_str());
        ASSERT_NE(title, nullptr) << row.name;
        EXPECT_EQ(title->parent, box);
        EXPECT_FLOAT_EQ(title->position_x, 1.05f);
        EXPECT_STREQ(title->text.c_str(), row.key);
    }
    // Rows are kept between visits; a setting added meanwhile gets its row on the next entry.
    manager().PopScreen(screen_.get(), false);
    manager().screen_stack.Clear();
    fw().settings.SetKeyValueBoolean("draw_later", true);
    ASSERT_NO_FATAL_FAILURE(Open());
    const Names rows = Rows(false);
    EXPECT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows.back(), "BOOLEAN_draw_later");
}

TEST_F(ScreenEngineSettingsTest, TheNameFilterShowsOnlyRowsWhoseNamesContainTheText) {
    ASSERT_NO_FATAL_FAILURE(Open());
    UICompEditbox* filter = screen_->GetComp<UICompEditbox>("Filter");
    const struct {
        const char* text;
        Names shown;
    } rows[] = {
        {"draw", {"BOOLEAN_draw_ui", "BOOLEAN_draw_interaction_tooltips", "BOOLEAN_draw_editor_hud"}},
        {"render", {"FLOAT_render_scale", "title_FLOAT_render_scale"}},
        {"particle", {"INTEGER_particle_limit", "title_INTEGER_particle_limit"}},
        // A title shows only with its editbox.
        {"title_", {}},
        {"DRAW", {}},
        {"", Rows(false)},
    };
    for (const auto& row : rows) {
        filter->SetText("%s", row.text);
        screen_->OnUpdate(0.0f);
        EXPECT_EQ(Rows(true), row.shown) << "'" << row.text << "'";
        EXPECT_TRUE(screen_->GetComp("Back")->IsVisible()) << "the UI file's components stay";
    }
}

TEST_F(ScreenEngineSettingsTest, RowsAreWrittenBackOnEveryClickAndOnLeaving) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto edit = [&](bool draw_ui, const char* scale, const char* limit, const char* language) {
        manager().SetCheckboxValue(screen_->GetComp("BOOLEAN_draw_ui"), draw_ui);
        screen_->GetComp<UICompEditbox>("FLOAT_render_scale")->SetText("%s", scale);
        screen_->GetComp<UICompEditbox>("INTEGER_particle_limit")->SetText("%s", limit);
        screen_->GetComp<UICompEditbox>("STRING_language")->SetText("%s", language);
    };
    edit(false, "1.5", "12", "fi");
    EXPECT_TRUE(Boolean("draw_ui")) << "nothing is written before a click";
    // A click on a checkbox row itself matches no button and still writes every row.
    EXPECT_TRUE(Click("BOOLEAN_draw_editor_hud"));
    EXPECT_FALSE(Boolean("draw_ui"));
    EXPECT_FLOAT_EQ(fw().settings.GetKeyValueFloat("render_scale", 0.0f), 1.5f);
    EXPECT_EQ(fw().settings.GetKeyValueInteger("particle_limit", 0), 12);
    EXPECT_STREQ(fw().settings.GetKeyValueString("language", ""), "fi");

    edit(true, "0.5", "7", "sv");
    manager().PopScreen(screen_.get(), false);
    EXPECT_TRUE(Boolean("draw_ui")) << "leaving";
    EXPECT_FLOAT_EQ(fw().settings.GetKeyValueFloat("render_scale", 0.0f), 0.5f);
    EXPECT_EQ(fw().settings.GetKeyValueInteger("particle_limit", 0), 7);
    EXPECT_STREQ(fw().settings.GetKeyValueString("language", ""), "sv");
    // The types without rows are left as they were.
    const color_t color = fw().settings.GetKeyValueColor("clear_color", color_t{});
    EXPECT_FLOAT_EQ(color.g, 0.5f);
    EXPECT_FLOAT_EQ(fw().settings.GetKeyValuePosition("start_point", vec3_t{}).z, 3.0f);
}

TEST_F(ScreenEngineSettingsTest, TheChainIsArrangedFromTheListAndSavedAsItStands) {
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Lines(), (Names{"Noise x", "Blur", "Vignette x"}));
    // (selected line, -1 for none; the button or "+name" for the reply message; the chain
    // afterwards; the selected line afterwards)
    const struct {
        int select;
        const char* action;
        Names chain;
        int selected;
    } steps[] = {
        {0, "MoveUpScreenFilter", {"Noise x", "Blur", "Vignette x"}, 0},
        {2, "MoveDownScreenFilter", {"Noise x", "Blur", "Vignette x"}, 2},
        {0, "MoveDownScreenFilter", {"Blur", "Noise x", "Vignette x"}, 1},
        {2, "MoveUpScreenFilter", {"Blur", "Vignette x", "Noise x"}, 1},
        {0, "ToggleScreenFilter", {"Blur x", "Vignette x", "Noise x"}, 0},
        {-1, "ToggleScreenFilter", {"Blur x", "Vignette x", "Noise x"}, -1},
        {1, "RemoveScreenFilter", {"Blur x", "Noise x"}, 1},
        {-1, "RemoveScreenFilter", {"Blur x", "Noise x"}, -1},
        {1, "+Nothing", {"Blur x", "Noise x"}, 1},
        {1, "+Vignette", {"Blur x", "Vignette x", "Noise x"}, 1},
        {-1, "+Pixelated", {"Blur x", "Vignette x", "Noise x", "Pixelated"}, -1},
        {3, "RemoveScreenFilter", {"Blur x", "Vignette x", "Noise x"}, -1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.action);
        List()->SetSelectedIndex(step.select);
        if (step.action[0] == '+') {
            manager().SendScreenMessage(screen_.get(), "AddScreenFilter", step.action + 1);
        } else {
            EXPECT_TRUE(Click(step.action));
        }
        EXPECT_EQ(Chain(), step.chain);
        EXPECT_EQ(Lines(), step.chain);
        EXPECT_EQ(List()->GetSelectedIndex(), step.selected);
    }
    EXPECT_NE(CobaltfernFilterRegistry::Find("Pixelated"), nullptr) << "a removed filter stays registered";
    // A double click on the list switches the selected filter too.
    List()->SetSelectedIndex(2);
    EXPECT_TRUE(screen_->OnDoubleClick(List()));
    EXPECT_EQ(Chain(), (Names{"Blur x", "Vignette x", "Noise"}));

    // Reloading reads the file again, not the copy kept since it was last read.
    DataManager::GetProgramInstance().GetDatabase("screen-filters.xml");
    ui_test::UIServices::Files()["screen-filters.xml"] =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"DEFAULT\">"
        "<node filter=\"Bloom\" enabled=\"0\"/><node filter=\"Noise\"/></array></root>\n";
    List()->SetSelectedIndex(2);
    EXPECT_TRUE(Click("ReloadScreenFilters"));
    EXPECT_EQ(Lines(), (Names{"Bloom", "Noise x"}));
    EXPECT_EQ(List()->GetSelectedIndex(), -1) << "the selected line is gone";
}

TEST_F(ScreenEngineSettingsTest, AddScreenFilterOffersEveryRegisteredFilter) {
    ASSERT_NO_FATAL_FAILURE(Open());
    for (const int select : {1, -1}) {
        List()->SetSelectedIndex(select);
        EXPECT_TRUE(Click("AddScreenFilter"));
        const ScreenEditorValueSelectorRequest& request = ScreenEditorValueSelector::GetRequest();
        ASSERT_TRUE(request.shown);
        EXPECT_STREQ(request.title.c_str(), "Add screen filter");
        EXPECT_EQ(request.receiver, screen_.get());
        EXPECT_STREQ(request.reply_key.c_str(), "AddScreenFilter");
        ASSERT_EQ(request.values.Count(), CobaltfernFilterRegistry::GetAll().Count());
        EXPECT_STREQ(request.values[0].c_str(), "Pixelated");
        EXPECT_STREQ(request.selected_value.c_str(), select == 1 ? "Blur" : "");
        EXPECT_FALSE(request.select_none_shown);
        ScreenEditorValueSelector::Close();
    }
}

TEST_F(ScreenEngineSettingsTest, ScreenshotModeFollowsTheFrameCounterBothWays) {
    ASSERT_NO_FATAL_FAILURE(Open());
    fw().settings.SetKeyValueBoolean("draw_ui", false);
    const struct {
        bool on;  // screenshot mode goes on
    } rows[] = {{true}, {false}, {true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.on ? "on" : "off");
        EXPECT_TRUE(Click("ToggleScreenshotMode"));
        for (const char* key : {"draw_ui", "show_fps", "draw_interaction_tooltips"}) {
            EXPECT_EQ(Boolean(key), !row.on) << key;
            EXPECT_EQ(manager().GetCheckboxValue(screen_->GetComp((std::string("BOOLEAN_") + key).c_str()), row.on),
                      !row.on)
                << "the checkbox shows it";
        }
        EXPECT_FLOAT_EQ(fw().settings.GetKeyValueFloat("render_scale", 0.0f), row.on ? 2.0f : 1.0f);
        const KeyValue* scale = fw().settings.FindKeyValue("render_scale");
        EXPECT_STREQ(screen_->GetComp<UICompEditbox>("FLOAT_render_scale")->text.c_str(), scale->ToString().c_str());
    }
}

TEST_F(ScreenEngineSettingsTest, TheStageIsRebuiltOnlyWhileTheEditorIsOpenOnIt) {
    ASSERT_NO_FATAL_FAILURE(Open());
    for (const bool open : {false, true}) {
        stage_.stage_editor_open = open;
        const int before = Undo().GetCount();
        EXPECT_TRUE(Click("ReinitActiveStage"));
        EXPECT_EQ(Undo().GetCount(), before + (open ? 1 : 0)) << (open ? "open" : "closed");
    }
    stage_.stage_editor_open = false;
}

TEST_F(ScreenEngineSettingsTest, TypingALetterStartsTheFilterAndEscapeLeaves) {
    ASSERT_NO_FATAL_FAILURE(Open());
    UICompEditbox* filter = screen_->GetComp<UICompEditbox>("Filter");
    UICompEditbox* language = screen_->GetComp<UICompEditbox>("STRING_language");
    const auto type = [&](uint8_t character) {
        dr_event_t event;
        DR_InitEvent(&event, DR_EVENT_CHARACTER);
        event.character.character = character;
        return screen_->OnEvent(&event);
    };
    const struct {
        UICompEditbox* focus;  // before the character
        bool typing;           // into that editbox
        uint8_t character;
        bool starts;
    } rows[] = {
        {nullptr, false, 'd', true},  {filter, false, '7', true},   {nullptr, false, '-', false},
        {language, true, 'd', false}, {language, false, 'q', true},
    };
    for (const auto& row : rows) {
        manager().ResetPointers();
        filter->editing = false;
        language->editing = false;
        manager().pointers[0].focus = row.focus;
        if (row.focus) row.focus->editing = row.typing;
        EXPECT_TRUE(type(row.character));
        EXPECT_EQ(filter->editing, row.starts) << row.character;
        EXPECT_EQ(manager().pointers[0].focus == filter, row.starts) << row.character;
        EXPECT_EQ(manager().pointers[0].hovered == filter, row.starts) << row.character;
    }
    // DOWN while the filter has the keyboard hands it back to the pointers, hovering the filter.
    manager().SetKeyboardFocusComp(filter);
    const dr_event_t down = test_support::PressKey({}, 40);
    EXPECT_TRUE(screen_->OnEvent(&down));
    test_support::ReleaseKey({}, 40);
    EXPECT_EQ(manager().pointers[0].focus, nullptr);
    EXPECT_EQ(manager().pointers[0].hovered, filter);
    dr_event_t escape = test_support::PressKey({}, 27);
    test_support::ReleaseKey({}, 27);
    EXPECT_TRUE(screen_->OnEvent(&escape));
    EXPECT_TRUE(screen_->leaving);
}

}  // namespace screen_engine_settings_test
