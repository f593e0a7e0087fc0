// The model material overrides screen in process: the model's materials listed with the first
// selected, the swatches from the stored overrides or the model, the colour pickers editing the
// working copy in place, the texture replies, the write-back with the PERSISTENT flag into the
// type or the actor, the stored glow kept, "Reset", and the refusal of a type without a model.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/data/key_value_kinds.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_material.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/screen_model_material_overrides.h"
#include "framework/editor/screen_color_picker.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "tests/framework/editor/listed_actor_types_cleanup.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"

namespace {

ModelSurfaceMaterial* AddMaterial(Model* model, const char* name, float red, float green, float blue) {
    ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
    material->Init();
    material->name = name;
    material->color[0] = red, material->color[1] = green, material->color[2] = blue, material->color[3] = 1.0f;
    model->materials.Add(material);
    return material;
}

std::string ColorText(const KeyValueStore& store, const char* key) {
    const KeyValue* value = store.FindKeyValue(key);
    return value ? std::string(value->ToString().c_str()) : "<none>";
}

class ModelMaterialOverridesTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(800, 600));
        ModelSurfaceMaterial* body = AddMaterial(&model_, "body", 0.5f, 0.25f, 0.0f);
        // The body is diffuse- and normal-mapped; the other slots are unused.
        body->textures[ModelSurfaceMaterial::DIFFUSE].bitmap =
            dr->graphics->DR_Graphics_GetBitmap("models/textures/white.png");
        body->textures[ModelSurfaceMaterial::NORMAL].bitmap = body->textures[ModelSurfaceMaterial::DIFFUSE].bitmap;
        AddMaterial(&model_, "eyes", 1.0f, 0.0f, 0.0f);
        AddMaterial(&model_, "cloth", 0.0f, 0.0f, 1.0f);
        type_.model = &model_;
        screen_ = std::make_unique<ScreenModelMaterialOverrides>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        ASSERT_FALSE(screen_->disabled);
        screen_->actor_type = &type_;
    }
    void TearDown() override {
        PopScreens();
        screen_.reset();
        GroundTileType::DeleteAll();
        ScreenColorPicker::Close();
        ScreenFilePicker::Close();
        stage_.Free();
        type_.model = nullptr;
        CloseEditor();
        // Last, once nothing can park it again.
        stage_editor_test::ForgetParkedActorType(&type_);
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/ModelMaterialOverrides.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/ModelMaterialOverrides.xml");
        ui_test::UIServices::Files()[StagePreview::kActorTypeStage] =
            stage_editor_test::ReadProjectFile("res/editor/stages/actor-type-preview.xml");
    }
    void Open() {
        manager().PushScreen(screen_.get());
        screen_->transition_phase = 1.0f;
    }
    void Leave() { manager().PopScreen(screen_.get(), false); }
    void Click(const char* name) {
        UIComp* comp = screen_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        screen_->OnClick(comp);
    }
    std::string Text(const char* name) const { return manager().GetCompText(screen_->GetComp(name), "<none>").c_str(); }
    std::vector<float> Tint(const char* name) const {
        const UIComp* comp = screen_->GetComp(name);
        if (!comp) return {};
        return {comp->color[0], comp->color[1], comp->color[2], comp->color[3]};
    }
    // The picker sets the colour it was handed, as the user would.
    static void Pick(float red, float green, float blue) {
        float* edited = ScreenColorPicker::GetRequest().edited_color;
        ASSERT_NE(edited, nullptr);
        edited[0] = red, edited[1] = green, edited[2] = blue, edited[3] = 1.0f;
    }

    Model model_{"models/test/overrides.model"};
    ActorType type_{"actors/test/overrides.xml"};
    std::unique_ptr<ScreenModelMaterialOverrides> screen_;
};

TEST_F(ModelMaterialOverridesTest, ListsMaterialsAndShowsTheStoredOrModelColours) {
    type_.custom_key_values.SetKeyValueColor("color_material_eyes", 0.0f, 1.0f, 0.0f, 1.0f);
    type_.custom_key_values.SetKeyValueColor("color_glow_material_body", 0.0f, 0.0f, 1.0f, 1.0f);
    type_.custom_key_values.SetKeyValueColor("unrelated", 0.0f, 0.0f, 0.0f, 1.0f);
    Open();
    const UICompDropDownList* list = screen_->GetComp<UICompDropDownList>("Materials");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetLineCount(), 3);
    EXPECT_STREQ(list->GetLine(2)->id.c_str(), "cloth");
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    EXPECT_STREQ(screen_->selected_material.c_str(), "body");
    EXPECT_EQ(Tint("MaterialColor"), (std::vector<float>{0.5f, 0.25f, 0.0f, 1.0f})) << "the model's own colour";
    EXPECT_EQ(Tint("MaterialGlowColor"), (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f})) << "the stored glow is shown";
    EXPECT_EQ(screen_->overrides.GetCount(), 2) << "only the override keys are gathered";
    EXPECT_EQ(Text("KeyValueStore").rfind("Resulting Key Values... (", 0), 0u) << Text("KeyValueStore");

    ASSERT_NE(screen_->preview.GetFocusActor(), nullptr);
    for (const char* slot : {"diffuse", "normal"}) {
        EXPECT_TRUE(screen_->GetComp((std::string("Texture_") + slot).c_str())->visible) << slot;
    }
    for (const char* slot : {"specular", "glow", "sphere", "custom"}) {
        EXPECT_FALSE(screen_->GetComp((std::string("Texture_") + slot).c_str())->visible) << "unused slot " << slot;
    }
    const_cast<UICompDropDownList*>(list)->SetSelectedIndex(1);
    Click("Materials");
    EXPECT_STREQ(screen_->selected_material.c_str(), "eyes");
    EXPECT_EQ(Tint("MaterialColor"), (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f})) << "the stored override";
    EXPECT_EQ(Tint("MaterialGlowColor"), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_FALSE(screen_->GetComp("Texture_diffuse")->visible) << "the eyes use no texture";
}

TEST_F(ModelMaterialOverridesTest, PickedColourIsWrittenBackAndTheStoredGlowSurvives) {
    type_.custom_key_values.SetKeyValueColor("color_glow_material_body", 0.0f, 0.0f, 1.0f, 1.0f);
    Open();
    Click("MaterialColor");
    const ScreenColorPickerRequest& request = ScreenColorPicker::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(request.title.c_str(), "Select Color Override");
    EXPECT_STREQ(request.reply_key.c_str(), "Color");
    EXPECT_EQ(std::vector<float>(request.initial_color, request.initial_color + 4),
              (std::vector<float>{0.5f, 0.25f, 0.0f, 1.0f}));
    Pick(0.0f, 0.5f, 1.0f);
    // While another screen covers this one, the preview follows the colour being picked.
    ScreenEditorPopup::Show("Covering", "", nullptr, nullptr, nullptr, nullptr, nullptr);
    screen_->OnUpdate(0.0f);
    SOActor* shown = screen_->preview.GetFocusActor();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(ColorText(shown->key_values, "color_material_body"),
              ColorText(screen_->overrides, "color_material_body"));
    const KeyValueColor* live =
        static_cast<const KeyValueColor*>(shown->key_values.FindKeyValue("color_material_body"));
    ASSERT_NE(live, nullptr);
    EXPECT_FLOAT_EQ(live->green, 0.5f);
    manager().PopScreen(popup_.get(), false);
    // The glow picker opened and closed without a change, then "Reset" of this visit's copy.
    Click("MaterialGlowColor");
    EXPECT_STREQ(ScreenColorPicker::GetRequest().title.c_str(), "Select Glow Color Override");
    EXPECT_EQ(std::vector<float>(ScreenColorPicker::GetRequest().initial_color,
                                 ScreenColorPicker::GetRequest().initial_color + 4),
              (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
    ScreenColorPicker::Close();
    Click("Reset");
    EXPECT_EQ(screen_->overrides.FindKeyValue("color_material_body"), nullptr) << "Reset discards the copy";
    Click("MaterialColor");
    Pick(0.0f, 0.5f, 1.0f);
    ScreenColorPicker::Close();
    Click("MaterialGlowColor");
    ScreenColorPicker::Close();
    Leave();
    EXPECT_EQ(ColorText(type_.custom_key_values, "color_material_body"),
              ColorText(screen_->overrides, "color_material_body"));
    const KeyValue* color = type_.custom_key_values.FindKeyValue("color_material_body");
    ASSERT_NE(color, nullptr);
    const KeyValueColor* stored = static_cast<const KeyValueColor*>(color);
    EXPECT_EQ((std::vector<float>{stored->red, stored->green, stored->blue}), (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_TRUE(color->flags & KEY_VALUE_FLAG_PERSISTENT);
    const KeyValueColor* glow =
        static_cast<const KeyValueColor*>(type_.custom_key_values.FindKeyValue("color_glow_material_body"));
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ((std::vector<float>{glow->red, glow->green, glow->blue}), (std::vector<float>{0.0f, 0.0f, 1.0f}))
        << "opening the glow picker does not overwrite the stored glow with white";
}

TEST_F(ModelMaterialOverridesTest, TextureRepliesAndActorWriteBack) {
    SOActor* actor = static_cast<SOActor*>(stage_editor_test::AddObject(stage_, SO_TYPE_ACTOR, "dressed"));
    ASSERT_NE(actor, nullptr);
    actor->key_values.SetKeyValueColor("color_material_cloth", 1.0f, 1.0f, 0.0f, 1.0f);
    screen_->OnScreenPointer("SetActor", actor);
    screen_->actor_type = &type_;  // the bare test actor has no type of its own
    Open();
    Click("Texture_normal");
    const ScreenFilePickerRequest& request = ScreenFilePicker::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(request.search_folder.c_str(), "models/textures");
    EXPECT_STREQ(request.search_wildcard.c_str(), "*.png;*.jpg");
    EXPECT_STREQ(request.reply_key.c_str(), "Texture_normal");
    EXPECT_TRUE(request.enable_select_none);
    screen_->OnScreenMessage("Texture_normal", "models/textures/bumps.png");
    screen_->OnScreenMessage("Texture_diffuse", "");
    const KeyValue* normal = screen_->overrides.FindKeyValue("mtl_tex_normal_body");
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->type, KEY_VALUE_TYPE_BITMAP);
    EXPECT_NE(screen_->overrides.FindKeyValue("mtl_tex_diffuse_body"), nullptr);
    EXPECT_NE(screen_->overrides.FindKeyValue("color_material_cloth"), nullptr) << "gathered from the actor";
    Leave();
    EXPECT_NE(actor->key_values.FindKeyValue("mtl_tex_normal_body"), nullptr) << "written into the actor";
    EXPECT_EQ(type_.custom_key_values.FindKeyValue("mtl_tex_normal_body"), nullptr);
    EXPECT_EQ(screen_->actor, nullptr);
}

TEST_F(ModelMaterialOverridesTest, TypeWithoutModelShowsThePopupAndCloses) {
    type_.model = nullptr;
    Open();
    EXPECT_TRUE(manager().IsScreenInStack(popup_.get()));
    EXPECT_EQ(std::string(manager().GetCompText(popup_->GetComp("Title"), "").c_str()), "No 3D Model");
    EXPECT_EQ(std::string(manager().GetCompText(popup_->GetComp("Text"), "").c_str()),
              "ActorType doesn't have initial model.");
    manager().Update(0.1f);
    EXPECT_FALSE(manager().IsScreenInStack(screen_.get()));
}

}  // namespace
