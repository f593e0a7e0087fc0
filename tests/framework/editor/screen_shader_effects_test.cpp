// The shader effects screen in process over the project's UI file and a registry of test
// effects: the list and its count, the description of the selected effect by kind, the
// selection kept by name over re-entry, the material's resolved effect under the two switches,
// jumping to it, page keys, and the screen refusing to load outside development (while the
// model viewer, which opens it, loads everywhere).
#include "framework/editor/screen_shader_effects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/dr_event.h"
#include "engine/graphics/renderer/shader.h"
#include "framework/editor/screen_model_viewer.h"
#include "framework/render/shader_effect.h"
#include "framework/render/shader_effect_image.h"
#include "framework/render/shader_effect_surface.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/screen_model_viewer_test_fixture.h"

namespace screen_shader_effects_test {

// A surface-material effect that takes materials by the skinned switch alone (both when
// `any_skinning`), or none at all.
class TestSurfaceEffect : public ShaderEffectModelSurfaceMaterial {
public:
    TestSurfaceEffect(const char* effect_name, int effect_priority, bool wants_skinned, bool any_skinning,
                      bool accepts)
        : ShaderEffectModelSurfaceMaterial(effect_name, nullptr),
          wants_skinned_(wants_skinned),
          any_skinning_(any_skinning),
          accepts_(accepts) {
        priority = effect_priority;
        kind = SHADER_EFFECT_SURFACE_MATERIAL;
        skinned = wants_skinned;
        lit = true;
    }
    bool AcceptsMaterial(const ModelSurfaceMaterial* material, bool skinned_flag, bool shadowed_flag) override {
        (void)shadowed_flag;
        return accepts_ && material && (any_skinning_ || skinned_flag == wants_skinned_);
    }

private:
    bool wants_skinned_, any_skinning_, accepts_;
};

class ShaderEffectsTest : public model_viewer_test::ModelViewerFixture {
protected:
    void SetUp() override {
        ModelViewerFixture::SetUp();
        if (HasFatalFailure()) return;
        shader_skin_.name = const_cast<char*>("shaders/skin.xml");
        shader_plain_.name = const_cast<char*>("shaders/plain.xml");
        shader_text_.name = const_cast<char*>("shaders/text.xml");
        effects_ = std::make_unique<ScreenShaderEffects>();
        ASSERT_TRUE(Screen::Preload(effects_.get()));
        ASSERT_FALSE(effects_->disabled);
        material_.Init();
        material_.name = "body";
    }
    void TearDown() override {
        PopScreens();
        effects_.reset();
        // The stand-in shaders are the test's own.
        for (ShaderEffect* effect : ShaderEffectRegistry::Instance().GetEffects()) effect->shader = nullptr;
        ShaderEffectRegistry::Instance().Shutdown();
        ModelViewerFixture::TearDown();
    }
    void AddFiles() override {
        ModelViewerFixture::AddFiles();
        ui_test::UIServices::Files()["editor/ui/ShaderEffects.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/ShaderEffects.xml");
    }
    // Effects are registered by priority; a stand-in shader is set after registering.
    ShaderEffect* AddSurface(const char* name, int priority, bool skinned, bool any, dr_shader_t* shader,
                             bool accepts = true) {
        ShaderEffect* effect = new TestSurfaceEffect(name, priority, skinned, any, accepts);
        ShaderEffectRegistry::Instance().Add(effect);
        effect->shader = shader;
        return effect;
    }
    void AddStandardSet() {
        AddSurface("Skinned", 5, true, false, &shader_skin_);
        AddSurface("Rigid", 3, false, false, &shader_plain_);
        ShaderEffect* text = new ShaderEffectUI("Text", nullptr);
        text->priority = 1;
        text->kind = SHADER_EFFECT_UI;
        ShaderEffectRegistry::Instance().Add(text);
        text->shader = &shader_text_;
    }
    void Enter() {
        manager().PushScreen(effects_.get());
        effects_->transition_phase = 1.0f;
        effects_->OnUpdate(0.0f);
    }
    void Leave() {
        effects_->OnLeave();
        manager().PopAllScreens(false);
        manager().screen_stack.Clear();
    }
    UICompListbox* List() const { return effects_->GetComp<UICompListbox>("ShaderEffectList"); }
    std::string EffectsText(const char* name) const {
        return manager().GetCompText(effects_->GetComp(name), "<none>").c_str();
    }

    std::unique_ptr<ScreenShaderEffects> effects_;
    dr_shader_t shader_skin_{}, shader_plain_{}, shader_text_{};
    ModelSurfaceMaterial material_;
};

TEST(ShaderEffectTexts, DescriptionsByKind) {
    ShaderEffectModelSurfaceMaterial surface("Lit", nullptr);
    surface.kind = SHADER_EFFECT_SURFACE_MATERIAL;
    surface.lit = true;
    surface.skinned = true;
    EXPECT_STREQ(shader_effects_screen::DescribeEffect(&surface).c_str(),
                 "Specialized Type: '1'\nSupports Lighting: 'true'\nSupports Shadows: 'false'\nSupports Skinning: 'true'\n");
    ShaderEffectUI ui("Text", nullptr);
    ui.kind = SHADER_EFFECT_UI;
    dr_shader_t shader{};
    shader.name = const_cast<char*>("shaders/ui.xml");
    ui.shader = &shader;
    EXPECT_STREQ(shader_effects_screen::DescribeEffect(&ui).c_str(), "Specialized Type: '3'\nShader: 'shaders/ui.xml'\n");
    ui.shader = nullptr;
    EXPECT_STREQ(shader_effects_screen::DescribeEffect(nullptr).c_str(), "");
    ModelSurfaceMaterial material;
    material.name = "body";
    EXPECT_STREQ(shader_effects_screen::DescribeMaterial(&material, nullptr).c_str(),
                 "Id: 'body'\nResolved shader: 'null'\n");
    EXPECT_STREQ(shader_effects_screen::DescribeMaterial(&material, &surface).c_str(),
                 "Id: 'body'\nResolved shader: 'Lit'\n");
}

TEST_F(ShaderEffectsTest, ListsEveryEffectAndDescribesTheSelectedOne) {
    AddStandardSet();
    Enter();
    UICompListbox* list = List();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetLineCount(), 3);
    const char* const texts[3] = {"5: Skinned", "3: Rigid", "1: Text"};
    const char* const ids[3] = {"Skinned", "Rigid", "Text"};
    const char* const rights[3] = {"5", "3", "1"};
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(list->GetLine(i)->text.c_str(), texts[i]);
        EXPECT_STREQ(list->GetLine(i)->id.c_str(), ids[i]);
        EXPECT_STREQ(list->GetLine(i)->right_text.c_str(), rights[i]);
    }
    EXPECT_EQ(EffectsText("NumberOfShaderEffects"), "3 shader effects");
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    EXPECT_EQ(EffectsText("ShaderEffectName"), "");
    EXPECT_EQ(EffectsText("ShaderEffectInfo"), "");
    EXPECT_FALSE(effects_->GetComp("MaterialInfo")->visible);

    const struct {
        int index;
        const char* name;
        const char* info;
    } cases[] = {{0, "Skinned",
                  "Specialized Type: '1'\nShader: 'shaders/skin.xml'\nSupports Lighting: 'true'\n"
                  "Supports Shadows: 'false'\nSupports Skinning: 'true'\n"},
                 {2, "Text", "Specialized Type: '3'\nShader: 'shaders/text.xml'\n"}};
    for (const auto& c : cases) {
        list->SetSelectedIndex(c.index);
        effects_->OnUpdate(0.0f);
        EXPECT_EQ(EffectsText("ShaderEffectName"), c.name);
        EXPECT_EQ(EffectsText("ShaderEffectInfo"), c.info);
    }

    // Re-entering keeps the selection by name, also when the effect moved in the list.
    list->SetSelectedIndex(1);
    Leave();
    AddSurface("First", 9, false, true, &shader_plain_);
    Enter();
    EXPECT_STREQ(List()->GetSelectedLine()->id.c_str(), "Rigid");
    EXPECT_EQ(EffectsText("ShaderEffectName"), "Rigid");
    EXPECT_EQ(EffectsText("NumberOfShaderEffects"), "4 shader effects");

    // Page Down moves by half the visible rows, clamped to the last line.
    // Four visible rows of 20 units: a half page is two lines.
    List()->row_height = 20;
    List()->content_height = 80 + List()->padding_top + List()->padding_bottom;
    ASSERT_EQ(List()->GetVisibleRows(), 4);
    List()->SetSelectedIndex(0);
    dr_event_t page{};
    page.key.type = DR_EVENT_KEY_DOWN;
    page.key.key = 34;
    EXPECT_TRUE(effects_->OnEvent(&page));
    EXPECT_EQ(List()->GetSelectedIndex(), 2);
    EXPECT_TRUE(effects_->OnEvent(&page));
    EXPECT_EQ(List()->GetSelectedIndex(), 3);
}

TEST_F(ShaderEffectsTest, OneEffectIsSelectedAndDescribedOnEntry) {
    AddSurface("Only", 2, false, true, &shader_plain_);
    Enter();
    EXPECT_EQ(List()->GetSelectedIndex(), 0);
    EXPECT_EQ(EffectsText("ShaderEffectName"), "Only");
    EXPECT_EQ(EffectsText("NumberOfShaderEffects"), "1 shader effects");
}

TEST_F(ShaderEffectsTest, TheMaterialResolvesUnderTheSwitchesAndIsShownInTheList) {
    AddStandardSet();
    effects_->OnScreenPointer("model", nullptr);
    effects_->OnScreenPointer("material", &material_);
    Enter();
    UIComp* info = effects_->GetComp("MaterialInfo");
    EXPECT_TRUE(info->visible);
    EXPECT_EQ(EffectsText("MaterialInfo"), "Id: 'body'\nResolved shader: 'Rigid'\n");
    manager().SetCheckboxValue(effects_->GetComp("Skinned"), true);
    effects_->OnUpdate(0.0f);
    EXPECT_EQ(EffectsText("MaterialInfo"), "Id: 'body'\nResolved shader: 'Skinned'\n");
    ASSERT_TRUE(effects_->OnClick(effects_->GetComp("ShowShaderEffect")));
    EXPECT_EQ(List()->GetSelectedIndex(), 0);
    manager().SetCheckboxValue(effects_->GetComp("Skinned"), false);
    ASSERT_TRUE(effects_->OnClick(effects_->GetComp("ShowShaderEffect")));
    EXPECT_EQ(List()->GetSelectedIndex(), 1);
    Leave();
    EXPECT_EQ(effects_->material, nullptr);
    EXPECT_EQ(effects_->model, nullptr);

    // A material no effect takes: the resolved line reads null and the selection stays.
    ShaderEffectRegistry::Instance().Shutdown();
    AddSurface("Picky", 4, false, false, &shader_plain_, false);
    effects_->OnScreenPointer("material", &material_);
    Enter();
    List()->SetSelectedIndex(0);
    effects_->OnUpdate(0.0f);
    EXPECT_EQ(EffectsText("MaterialInfo"), "Id: 'body'\nResolved shader: 'null'\n");
    ASSERT_TRUE(effects_->OnClick(effects_->GetComp("ShowShaderEffect")));
    EXPECT_EQ(List()->GetSelectedIndex(), 0);
}

TEST_F(ShaderEffectsTest, TheViewersButtonHandsItsModelAndMaterialOver) {
    AddStandardSet();
    ASSERT_NO_FATAL_FAILURE(Open());
    Load(model_viewer_test::kFigure);
    ASSERT_TRUE(Click("Tab_Materials"));
    viewer_->GetComp<UICompDropDownList>("Materials")->SetSelectedIndex(1);
    ASSERT_TRUE(Click("ShaderEffects"));
    EXPECT_EQ(manager().GetScreenFromTop(0), effects_.get());
    EXPECT_EQ(effects_->model, viewer_->model);
    EXPECT_EQ(effects_->material, viewer_->model->materials[1]);
    effects_->transition_phase = 1.0f;
    effects_->OnUpdate(0.0f);
    EXPECT_EQ(EffectsText("MaterialInfo"), "Id: 'visor'\nResolved shader: 'Rigid'\n");
    ASSERT_TRUE(effects_->OnClick(effects_->GetComp("Back")));
}

TEST_F(ShaderEffectsTest, OnlyTheViewerLoadsOutsideDevelopment) {
    services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, [](const char*) { return false; });
    ScreenShaderEffects effects;
    ASSERT_TRUE(Screen::Preload(&effects));
    EXPECT_TRUE(effects.disabled);
    EXPECT_EQ(effects.ui_set, nullptr);
    ScreenModelViewer viewer;
    ASSERT_TRUE(Screen::Preload(&viewer));
    EXPECT_FALSE(viewer.disabled);
    EXPECT_NE(viewer.GetComp("Model"), nullptr);
}

}  // namespace screen_shader_effects_test
