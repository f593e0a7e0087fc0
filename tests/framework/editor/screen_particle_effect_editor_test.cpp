// The particle effect editor in-process on a real screen manager over the project's UI file and
// test effects: new and opened effects, the component list's lines and actions with their
// selections, detail levels copied from the file, saving through the native dialog's answers
// (and a failed save reported as one), the parameter rows (class hiding, the filter, the tooltip,
// pending edits, the pickers' and curve editors' answers, the NULL blend), and live particles
// cleared before the components they borrow from are freed or read again.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/root_services.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/editor/screen_particle_effect_editor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_effect.h"
#include "framework/render/particles/particle_effect_component.h"
#include "framework/render/particles/particle_system.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/editor/editor_project_files.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/memory_files.h"

namespace particle_editor_test {

std::string ReadProjectFile(const char* relative) {
    std::ifstream in(std::string(GLOOMKIN_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using editor_test::Development;

dr_string_list_t* OneEmptySearchPath() {
    dr_string_list_t* list = new dr_string_list_t;
    list->count = 1;
    list->items = new char*[1];
    list->items[0] = strdup("");
    return list;
}

std::vector<std::string> g_answers;
const char* AnswerDialog(const char*, const char*, int) {
    static std::string answer;
    if (g_answers.empty()) return nullptr;
    answer = g_answers.front();
    g_answers.erase(g_answers.begin());
    return answer.c_str();
}

// Bitmaps by name, one record each for the run, so that bitmap particles spawn.
dr_bitmap_t* FakeBitmap(const char* name, int) {
    struct Record {
        std::string name;
        dr_bitmap_t bitmap{};
    };
    static std::map<std::string, std::unique_ptr<Record>> bitmaps;
    std::unique_ptr<Record>& slot = bitmaps[name ? name : ""];
    if (!slot) {
        slot.reset(new Record);
        slot->name = name ? name : "";
        slot->bitmap.name = &slot->name[0];
    }
    return &slot->bitmap;
}
dr_bitmap_t* FakeGetBitmap(const char* name) { return FakeBitmap(name, 0); }
void FakeReleaseBitmap(dr_bitmap_t*) {}

const char kSparks[] = "effects/test/bitmap-sparks.xml";
const char kModel[] = "effects/test/model-bits.xml";

class ParticleEffectEditorTest : public testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        // Models a component lets go of are freed, as in the program.
        ModelManager::SetFreeAtZero(true);
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, Development);
        dr_file_system_api_t* fs = services_.engine->Patch(&dr_api_t::fs);
        fs->DR_FileSystem_GetSearchPaths = OneEmptySearchPath;
        fs->DR_FileSystem_ShowNativeFileSelectDialog = AnswerDialog;
        g_answers.clear();
        services_.graphics->DR_Graphics_LoadBitmap = FakeBitmap;
        services_.graphics->DR_Graphics_GetBitmap = FakeGetBitmap;
        services_.graphics->DR_Graphics_ReleaseBitmap = FakeReleaseBitmap;
        auto& files = ui_test::UIServices::Files();
        for (const char* path :
             {"editor/ui/ParticleEffectEditor.xml", "effects/test/bitmap-sparks.xml", "effects/test/model-bits.xml",
              "effects/test/default-only.xml", "particles/test-glow-white.png", "particles/test-glow-red.png",
              "sfx/test/test-tone-low.wav"}) {
            files[path] = ReadProjectFile((std::string("res/") + path).c_str());
        }
        services_.StartScreenManager(ReadProjectFile("res/ui/templates.xml").c_str());
        Framework().console.Initialize();
        editor_ = std::make_unique<ScreenParticleEffectEditor>();
        ASSERT_TRUE(Screen::Preload(editor_.get()));
        ASSERT_FALSE(editor_->disabled);
        editor_->BuildParameterRows();
    }

    void TearDown() override {
        ScreenFilePicker::Close();
        Manager().PopAllScreens(false);
        Manager().screen_stack.Clear();
        for (ParticleSystem* system : systems_) ParticleEffectManager::DestroyParticleSystem(system);
        editor_.reset();
        ParticleEffectManager::Clear();
        ModelManager::FreeAll();
        CobaltfernConsole& console = Framework().console;
        for (int i = 0; i < console.messages.Count(); i++) delete console.messages[i];
        console.messages.Clear();
        if (console.lock) dr->threading->DR_Threading_DestroyMutex(console.lock);
        console.lock = nullptr;
        console.enabled = false;
        services_.Stop();
    }

    static CobaltfernFramework& Framework() { return CobaltfernFramework::Instance(); }
    static ScreenManager& Manager() { return ScreenManager::Instance(); }

    void Click(const char* name) {
        UIComp* comp = editor_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        editor_->OnClick(comp);
    }
    void Open(const char* name) { editor_->OnScreenMessage("SelectEffect", name); }
    UICompListbox* List() const { return editor_->GetComp<UICompListbox>("EffectComponents"); }
    void Select(int index) { List()->SetSelectedIndex(index); }
    int Selected() const { return List()->GetSelectedIndex(); }
    int Count() const {
        const Array<ParticleEffectComponent*>* list = editor_->GetCurrentList();
        return list ? list->Count() : 0;
    }
    // Each line as "text|right text".
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (int i = 0; i < List()->GetLineCount(); i++) {
            const UICompListbox::Line* line = List()->GetLine(i);
            out.push_back(std::string(line->text.c_str()) + "|" + line->right_text.c_str());
        }
        return out;
    }
    std::vector<std::string> LevelLines() const {
        std::vector<std::string> out;
        UICompDropDownList* levels = editor_->GetComp<UICompDropDownList>("DetailLevel");
        for (int i = 0; i < levels->GetLineCount(); i++) out.push_back(levels->GetLine(i)->text.c_str());
        return out;
    }
    bool Visible(const char* name) const {
        const UIComp* comp = editor_->GetComp(name);
        return comp && comp->visible;
    }
    std::vector<std::string> ConsoleTexts() const {
        std::vector<std::string> texts;
        const CobaltfernConsole& console = Framework().console;
        for (int i = 0; i < console.messages.Count(); i++) texts.push_back(console.messages[i]->text.c_str());
        return texts;
    }
    ParticleEffectParameter* Parameter(const char* name) const {
        return editor_->selected_component ? editor_->selected_component->FindParameter(name) : nullptr;
    }
    std::string Value(const char* name) const {
        ParticleEffectParameter* parameter = Parameter(name);
        return parameter ? parameter->ToString().c_str() : "<none>";
    }
    UIComp* Comp(const std::string& name) const { return editor_->GetComp(name.c_str()); }
    // The shown "PARM_" rows' parameter names.
    std::vector<std::string> ShownRows() const {
        std::vector<std::string> out;
        for (int c = 0; c < editor_->ui_set->GetComponentCount(); c++) {
            const UIComp* comp = editor_->ui_set->GetComponent(c);
            if (strncmp(comp->name.c_str(), "PARM_", 5) == 0 && comp->visible) out.push_back(comp->name.c_str() + 5);
        }
        return out;
    }
    static bool Has(const std::vector<std::string>& names, const char* name) {
        for (const std::string& n : names) {
            if (n == name) return true;
        }
        return false;
    }
    ParticleSystem* LocalSystem() {
        ParticleSystem* system = ParticleEffectManager::CreateParticleSystem(nullptr, 0.0f);
        system->on_stage = 0;
        systems_.push_back(system);
        return system;
    }
    static void Spawn(ParticleEffect* effect, ParticleSystem* system) {
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        effect->Spawn(system, origin, 0.0f, 0.0f, 0.0f, 0.0f, nullptr, false);
    }

    ui_test::UIServices services_;
    std::unique_ptr<ScreenParticleEffectEditor> editor_;
    std::vector<ParticleSystem*> systems_;
};

// ---- Free helpers.

TEST(ParticleEffectEditorNames, SavePathsAnswerKeysAndRowNames) {
    struct Case {
        const char* in;
        const char* save_name;
        const char* answer_name;
        const char* row_name;
    } cases[] = {
        {"res://data/effects/fire.xml", "effects/fire.xml", "", "res://data/effects/fire.xml"},
        {"effects/x.xml", "effects/x.xml", "", "effects/x.xml"},
        {"Parm,alpha_curve", "Parm,alpha_curve", "alpha_curve", "Parm,alpha_curve"},
        {"AddParm,sounds,extra", "AddParm,sounds,extra", "sounds", "AddParm,sounds,extra"},
        {"BOOLEAN_immortal", "BOOLEAN_immortal", "", "immortal"},
        {"VALUE_PARM_x", "VALUE_PARM_x", "", "x"},
        {"PARM_VALUE_x", "PARM_VALUE_x", "", "VALUE_x"},
        {"TEXTBOX_class", "TEXTBOX_class", "", "class"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(ParticleEffectNameOfSavePath(c.in).c_str(), c.save_name) << c.in;
        EXPECT_STREQ(ParticleParameterNameOfAnswerKey(c.in).c_str(), c.answer_name) << c.in;
        EXPECT_STREQ(ParticleParameterNameOfRowComp(c.in).c_str(), c.row_name) << c.in;
    }
    const std::string long_name = "Parm," + std::string(2048, 'a');
    EXPECT_STREQ(ParticleParameterNameOfAnswerKey(long_name.c_str()).c_str(), "");
}

// ---- Effects, levels and components.

TEST_F(ParticleEffectEditorTest, NewEffectEditsTheUntitledEffectAndASecondReplacesIt) {
    EXPECT_FALSE(Visible("SaveEffect"));
    Click("NewEffect");
    ParticleEffect* first = editor_->effect;
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->file_name.c_str(), "effects/new-untitled-effect.xml");
    EXPECT_EQ(Lines(), std::vector<std::string>({"#0: BITMAP|"}));
    EXPECT_TRUE(Visible("SaveEffect"));
    EXPECT_EQ(LevelLines(), std::vector<std::string>({"DEFAULT", "Add MEDIUM", "Add LOW"}));
    Click("AddComponent");
    Click("NewEffect");
    EXPECT_NE(editor_->effect, first);
    EXPECT_EQ(ParticleEffectManager::GetEffect("effects/new-untitled-effect.xml"), editor_->effect);
    EXPECT_EQ(Count(), 1);
}

TEST_F(ParticleEffectEditorTest, ListLinesNameClassFilesDisabledAndSounds) {
    Open(kSparks);
    ASSERT_NE(editor_->effect, nullptr);
    EXPECT_EQ(Lines(), std::vector<std::string>(
                           {"#0: BITMAP test-glow-white.png ...|sfx", "#1: [OFF] BITMAP test-glow-red.png|"}));
    Open(kModel);
    EXPECT_EQ(Lines(), std::vector<std::string>({"#0: MODEL cube.model|"}));
    EXPECT_STREQ(Manager().GetCompText(editor_->GetComp("EffectFilename"), "").c_str(), kModel);
}

TEST_F(ParticleEffectEditorTest, AddingALevelCopiesTheFilesDefaultAndRemovingItGoesBackToDefault) {
    Open(kSparks);
    Click("AddComponent");  // not in the file: the new level does not get it
    ASSERT_EQ(Count(), 3);
    UICompDropDownList* levels = editor_->GetComp<UICompDropDownList>("DetailLevel");
    levels->SetSelectedIndex(1);
    Click("DetailLevel");
    EXPECT_EQ(editor_->detail_level, 1);
    EXPECT_EQ(Count(), 2);
    EXPECT_FALSE((*editor_->GetCurrentList())[0]->derived);
    EXPECT_EQ(LevelLines(), std::vector<std::string>({"DEFAULT", "MEDIUM", "Add LOW"}));
    EXPECT_TRUE(Visible("RemoveDetailLevel"));
    Click("RemoveDetailLevel");
    EXPECT_EQ(editor_->detail_level, 0);
    EXPECT_EQ(editor_->effect->GetList(1), nullptr);
    EXPECT_EQ(LevelLines(), std::vector<std::string>({"DEFAULT", "Add MEDIUM", "Add LOW"}));
    EXPECT_FALSE(Visible("RemoveDetailLevel"));
    EXPECT_EQ(Count(), 3);
}

TEST_F(ParticleEffectEditorTest, ALevelGeneratedByASpawnIsReplacedByAFreshCopy) {
    Open(kSparks);
    ParticleSystem* system = LocalSystem();
    ParticleEffectManager::SetDetailLevel(2);
    Spawn(editor_->effect, system);  // builds a thinned LOW list
    ParticleEffectManager::SetDetailLevel(0);
    ASSERT_NE(editor_->effect->GetList(2), nullptr);
    ASSERT_TRUE((*editor_->effect->GetList(2))[0]->derived);
    ASSERT_GT(system->GetParticleCount(), 0);
    UICompDropDownList* levels = editor_->GetComp<UICompDropDownList>("DetailLevel");
    levels->SetSelectedIndex(2);
    Click("DetailLevel");
    ASSERT_NE(editor_->effect->GetList(2), nullptr);
    EXPECT_FALSE((*editor_->effect->GetList(2))[0]->derived);
    // The particles of the freed copy went with it; stepping them is safe.
    EXPECT_EQ(system->GetParticleCount(), 0);
    system->Update(0.1f);
}

TEST_F(ParticleEffectEditorTest, ComponentActionsKeepTheirSelectionRules) {
    struct Case {
        int components;
        int selected;
        const char* action;
        int count_after;
        int selected_after;
    } cases[] = {
        {3, 0, "DuplicateComponent", 4, 1}, {3, 2, "DuplicateComponent", 4, 3}, {3, 0, "RemoveComponent", 2, 0},
        {3, 2, "RemoveComponent", 2, 1},    {1, 0, "RemoveComponent", 1, 0},    {2, 7, "RemoveComponent", 1, 0},
        {2, 1, "AddComponent", 3, 1},
    };
    for (const Case& c : cases) {
        Click("NewEffect");
        for (int i = 1; i < c.components; i++) Click("AddComponent");
        Select(c.selected);
        Click(c.action);
        EXPECT_EQ(Count(), c.count_after) << c.action << " " << c.components << " " << c.selected;
        EXPECT_EQ(Selected(), c.selected_after) << c.action << " " << c.components << " " << c.selected;
    }
}

TEST_F(ParticleEffectEditorTest, DuplicateCopiesTheSetParameters) {
    Open(kSparks);
    Select(0);
    Click("DuplicateComponent");
    ASSERT_EQ(Count(), 3);
    const Array<ParticleEffectComponent*>& list = *editor_->GetCurrentList();
    EXPECT_STREQ(list[2]->bitmaps->ToString().c_str(), list[0]->bitmaps->ToString().c_str());
    EXPECT_STREQ(list[2]->color_curve->ToString().c_str(), list[0]->color_curve->ToString().c_str());
    EXPECT_EQ(Lines()[2], "#2: BITMAP test-glow-white.png ...|sfx");
}

// ---- Files.

TEST_F(ParticleEffectEditorTest, AFailedSaveIsReportedAsOneAndEditsNothingElse) {
    // The in-process file services cannot write the engine's files: every save fails here
    // (the program's runs save for real).
    Open(kSparks);
    Click("SaveEffect");
    EXPECT_EQ(ConsoleTexts(),
              std::vector<std::string>({"Effect 'effects/test/bitmap-sparks.xml' could not be saved."}));
    ParticleEffect* edited = editor_->effect;
    g_answers = {"res://data/effects/a/b"};
    Click("SaveEffectAs");
    EXPECT_EQ(ConsoleTexts().back(), "Effect 'res://data/effects/a/b.xml' could not be saved.");
    EXPECT_EQ(editor_->effect, edited);
    // Without an answer nothing is tried.
    Click("SaveEffectAs");
    EXPECT_EQ(ConsoleTexts().size(), 2u);
}

TEST_F(ParticleEffectEditorTest, ReloadReadsTheFileAgainAndKeepsTheClampedSelection) {
    Open(kSparks);
    Click("AddComponent");
    Click("AddComponent");
    Select(3);
    Click("ReloadEffect");
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(editor_->selected_component, (*editor_->GetCurrentList())[1]);
    Select(1);
    Click("ReloadEffects");
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(editor_->selected_component, (*editor_->GetCurrentList())[1]);
}

// ---- Particles are cleared before what they borrow is freed.

TEST_F(ParticleEffectEditorTest, SystemsHoldingTheEffectsParticlesAreClearedBeforeItsComponentsGo) {
    const char* const actions[] = {"RemoveComponent", "ReloadEffect", "ReloadEffects", "NewEffect"};
    for (const char* action : actions) {
        if (strcmp(action, "NewEffect") == 0) {
            Click("NewEffect");
            editor_->OnScreenMessage("AddParm,bitmaps", "particles/test-glow-white.png");
            Click("AddComponent");
        } else {
            Open(kSparks);
            Click("ReloadEffect");  // as in the file again
        }
        ParticleEffect* edited = editor_->effect;
        ParticleSystem* holding = LocalSystem();
        ParticleSystem* other = LocalSystem();
        Spawn(edited, holding);
        Spawn(ParticleEffectManager::GetEffect("effects/test/default-only.xml"), other);
        ASSERT_GT(holding->GetParticleCount(), 0) << action;
        ASSERT_GT(other->GetParticleCount(), 0) << action;
        EXPECT_TRUE(holding->HoldsParticlesOf(edited));
        EXPECT_FALSE(other->HoldsParticlesOf(edited));
        Select(0);
        Click(action);
        EXPECT_EQ(holding->GetParticleCount(), 0) << action;
        // Reloading every effect clears every system; the others keep theirs.
        if (strcmp(action, "ReloadEffects") != 0) {
            EXPECT_GT(other->GetParticleCount(), 0) << action;
        }
        holding->Update(0.1f);
        other->Update(0.1f);
    }
}

// ---- The parameter panel.

TEST_F(ParticleEffectEditorTest, RowsAreMadeOncePerShownParameterWithTheirWidgets) {
    int listed = 0;
    for (const ParticleEffectParameter* parameter : editor_->defaults_component->parameters) {
        if (!parameter->listed) continue;
        listed++;
        const std::string n = parameter->name.c_str();
        EXPECT_NE(Comp("PARM_" + n), nullptr) << n;
    }
    int rows = 0;
    for (int c = 0; c < editor_->ui_set->GetComponentCount(); c++) {
        if (strncmp(editor_->ui_set->GetComponent(c)->name.c_str(), "PARM_", 5) == 0) rows++;
    }
    EXPECT_EQ(rows, listed);
    editor_->BuildParameterRows();
    int again = 0;
    for (int c = 0; c < editor_->ui_set->GetComponentCount(); c++) {
        if (strncmp(editor_->ui_set->GetComponent(c)->name.c_str(), "PARM_", 5) == 0) again++;
    }
    EXPECT_EQ(again, rows);

    struct Case {
        const char* comp;
        int32_t kind;
        const char* text;
    } cases[] = {
        {"BOOLEAN_immortal", UICOMP_CHECKBOX, nullptr},
        {"VALUE_immortal", -1, nullptr},
        {"TEXTBOX_class", UICOMP_TEXTBOX, nullptr},
        {"VALUE_class", UICOMP_DROPDOWNLIST, nullptr},
        {"VALUE_blend_mode", UICOMP_DROPDOWNLIST, nullptr},
        {"VALUE_age_to_die", UICOMP_EDITBOX, nullptr},
        {"AddVALUE_bitmaps", UICOMP_BUTTON, "+"},
        {"AddVALUE_models", UICOMP_BUTTON, "+"},
        {"AddVALUE_effect_on_death", UICOMP_BUTTON, "..."},
        {"PickCURVE_alpha_curve", UICOMP_BUTTON, "^"},
        {"PickCOLORCURVE_color_curve", UICOMP_BUTTON, "^"},
        {"AddVALUE_sound_event", UICOMP_BUTTON, "Edit..."},
        {"AddVALUE_decals", -1, nullptr},
        {"PARM_sounds", -1, nullptr},
    };
    for (const Case& c : cases) {
        UIComp* comp = Comp(c.comp);
        if (c.kind < 0) {
            EXPECT_EQ(comp, nullptr) << c.comp;
            continue;
        }
        ASSERT_NE(comp, nullptr) << c.comp;
        EXPECT_EQ(comp->type, c.kind) << c.comp;
        if (c.text) {
            EXPECT_STREQ(Manager().GetCompText(comp, "").c_str(), c.text) << c.comp;
        }
    }
    UICompDropDownList* blend = editor_->GetComp<UICompDropDownList>("VALUE_blend_mode");
    ASSERT_EQ(blend->GetLineCount(), 9);
    EXPECT_STREQ(blend->GetLine(0)->id.c_str(), "NULL");
    EXPECT_STREQ(blend->GetLine(8)->id.c_str(), "MIX_ADD");
    EXPECT_STREQ(Comp("PickCURVE_alpha_curve")->user_string.c_str(), "LIMIT");
    EXPECT_STREQ(Comp("PickCURVE_scale_curve")->user_string.c_str(), "NO");
}

TEST_F(ParticleEffectEditorTest, ClassesHideTheirRowsAndTheFilterIsCaseSensitive) {
    Open(kModel);
    std::vector<std::string> shown = ShownRows();
    for (const ParticleEffectParameter* parameter : editor_->selected_component->parameters) {
        if (!parameter->listed) continue;
        const bool hidden = (parameter->only_for_class != 0 && parameter->only_for_class != PARTICLE_CLASS_MODEL) ||
                            (parameter->only_for_class == 0 && parameter->hidden_for_class == PARTICLE_CLASS_MODEL);
        EXPECT_EQ(Has(shown, parameter->name.c_str()), !hidden) << parameter->name.c_str();
    }
    EXPECT_FALSE(Has(shown, "blend_mode"));
    EXPECT_FALSE(Has(shown, "bitmaps"));
    EXPECT_TRUE(Has(shown, "models"));

    Manager().SetCompText(editor_->GetComp("FilterParameters"), "%s", "move");
    editor_->CheckParameterFilter();
    shown = ShownRows();
    ASSERT_FALSE(shown.empty());
    for (const std::string& n : shown) EXPECT_NE(n.find("move"), std::string::npos) << n;
    EXPECT_TRUE(Has(shown, "move_speed"));
    Manager().SetCompText(editor_->GetComp("FilterParameters"), "%s", "MOVE");
    editor_->CheckParameterFilter();
    EXPECT_TRUE(ShownRows().empty());
    Manager().SetCompText(editor_->GetComp("FilterParameters"), "%s", "");
    editor_->CheckParameterFilter();
    EXPECT_TRUE(Has(ShownRows(), "age_to_die"));
}

TEST_F(ParticleEffectEditorTest, TheTooltipShowsTheHoveredParametersHelpAndForm) {
    Open(kSparks);
    struct Case {
        const char* comp;
        const char* tooltip;
    } cases[] = {
        {"BOOLEAN_immortal", "%s (true or false)"},
        {"VALUE_number_of_particles", "Number of particles to spawn. (<int> or <int;int>)"},
        {"Preview", ""},
    };
    for (const Case& c : cases) {
        Manager().pointers[0].active = true;
        Manager().pointers[0].hovered = Comp(c.comp);
        editor_->UpdateTooltip();
        std::string expected = c.tooltip;
        if (expected.find("%s") != std::string::npos) {
            expected.replace(expected.find("%s"), 2, Parameter("immortal")->description.c_str());
        }
        EXPECT_STREQ(Manager().GetCompText(editor_->GetComp("Tooltip"), "").c_str(), expected.c_str()) << c.comp;
    }
    Manager().pointers[0] = ScreenPointer();
}

TEST_F(ParticleEffectEditorTest, TypedValuesStayPendingUntilEnterAndUnsetOnesShowTheDefault) {
    Open(kSparks);
    UICompEditbox* age = editor_->GetComp<UICompEditbox>("VALUE_age_to_die");
    ASSERT_NE(age, nullptr);
    EXPECT_NE(Comp("TEXTBOX_age_to_die"), nullptr);  // always set: a name label, no box
    age->SetText("%s", "7");
    editor_->OnEditboxKey(age, '7');
    EXPECT_FLOAT_EQ(age->color[0], 0.2f);
    EXPECT_FLOAT_EQ(age->color[2], 0.3f);
    EXPECT_EQ(Value("age_to_die"), "3");
    editor_->OnEditboxKey(age, 13);
    EXPECT_EQ(Value("age_to_die"), "7");
    EXPECT_FLOAT_EQ(age->color[0], 1.0f);

    // An unset colour curve shows the defaults component's text, its box clear.
    Select(1);
    Click("EffectComponents");
    const std::string default_curve = editor_->defaults_component->color_curve->ToString().c_str();
    EXPECT_STREQ(Manager().GetCompText(Comp("VALUE_color_curve"), "").c_str(), default_curve.c_str());
    EXPECT_FALSE(Manager().GetCheckboxValue(Comp("BOOLEAN_color_curve"), true));
}

TEST_F(ParticleEffectEditorTest, PickButtonsOpenTheirPickersAndAnswersLandAndStaySet) {
    Open(kModel);
    Click("AddVALUE_models");
    const ScreenFilePickerRequest& request = ScreenFilePicker::GetRequest();
    EXPECT_TRUE(request.shown);
    EXPECT_STREQ(request.search_folder.c_str(), "models");
    EXPECT_STREQ(request.search_wildcard.c_str(), "*.model");
    EXPECT_TRUE(request.recurse_subdirectories);
    EXPECT_FALSE(request.enable_select_none);
    EXPECT_STREQ(request.reply_key.c_str(), "AddParm,models");
    ScreenFilePicker::Close();

    // "+" appends to the list, "..." replaces; each answer ticks the parameter's box.
    editor_->OnScreenMessage("AddParm,models", "models/cube.model");
    EXPECT_EQ(Value("models"), "models/cube.model;models/cube.model");
    EXPECT_EQ(Lines()[0], "#0: MODEL cube.model ...|");
    editor_->OnScreenMessage("AddParm,effect_on_death", kSparks);
    editor_->OnScreenMessage("AddParm,effect_on_death", kModel);
    EXPECT_EQ(Value("effect_on_death"), kModel);
    editor_->OnScreenMessage("Parm,color_curve", "0,1,0,0;1,0,0,1");
    EXPECT_EQ(Value("color_curve"), "0,1,0,0;1,0,0,1");
    editor_->OnScreenMessage("Parm,nothing_like_it", "1");

    // The answers survive the next write-back of the rows even though their boxes were off.
    editor_->ApplyParameterRows(true);
    editor_->UpdateParameterRows(true);
    for (const char* n : {"effect_on_death", "color_curve"}) {
        EXPECT_TRUE(Parameter(n)->ShouldSave()) << n;
        EXPECT_TRUE(Manager().GetCheckboxValue(Comp(std::string("BOOLEAN_") + n), false)) << n;
    }
    EXPECT_EQ(Value("color_curve"), "0,1,0,0;1,0,0,1");
    EXPECT_EQ(Value("effect_on_death"), kModel);
}

TEST_F(ParticleEffectEditorTest, ANullBlendChosenInTheListIsStoredAsNormal) {
    Open(kSparks);
    Manager().SetCheckboxValue(Comp("BOOLEAN_blend_mode"), true);
    UICompDropDownList* blend = editor_->GetComp<UICompDropDownList>("VALUE_blend_mode");
    blend->SetSelectedIndex(0);
    Click("VALUE_blend_mode");
    EXPECT_EQ(Value("blend_mode"), "NORMAL");
    blend->SetSelectedIndex(2);
    Click("VALUE_blend_mode");
    EXPECT_EQ(Value("blend_mode"), "ADDITIVE");
}

// A screen under the stage editor's name that keeps the messages it gets.
class StageEditorStandIn : public Screen {
public:
    StageEditorStandIn() { SetName("StageEditor"); }
    void OnScreenMessage(const char* key, const char* value) override {
        messages.push_back(std::string(key) + "=" + value);
    }
    std::vector<std::string> messages;
};

TEST_F(ParticleEffectEditorTest, LeavingWritesPendingEditsAndAsksAStackedStageEditorForItsUndoState) {
    Open(kSparks);
    UICompEditbox* age = editor_->GetComp<UICompEditbox>("VALUE_age_to_die");
    age->SetText("%s", "9");
    editor_->OnLeave();
    EXPECT_EQ(Value("age_to_die"), "9");

    StageEditorStandIn stage_editor;
    ASSERT_TRUE(Screen::Preload(&stage_editor));
    editor_->OnLeave();
    EXPECT_TRUE(stage_editor.messages.empty());  // not in the stack
    Manager().PushScreen(&stage_editor);
    editor_->OnLeave();
    EXPECT_EQ(stage_editor.messages, std::vector<std::string>({"SetStageFromTopUndoState="}));
    Manager().PopAllScreens(false);
    Manager().screen_stack.Clear();
}

}  // namespace particle_editor_test
