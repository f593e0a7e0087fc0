// The actor type renderer properties screen in process: the colour swatch text, the clamped and
// converted numbers (shown values not rounded by being read back), the flags and shadow method,
// the renderer choice with its compatibility warning, blend modes, the decal type with none,
// the option containers by renderer kind, the model viewer and colour picker openers, and the
// preview kept only under the colour picker.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/graphics/models/model.h"
#include "framework/actors/actor_type.h"
#include "framework/editor/screen_actor_type_renderer_properties.h"
#include "framework/render/actor_renderer.h"
#include "framework/editor/screen_color_picker.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/services/factories.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "tests/framework/editor/listed_actor_types_cleanup.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"

namespace {

const char* const kTypeFile = "actors/test/bitmap-figure.xml";

class TestRenderer : public ActorRenderer {
public:
    TestRenderer(const char* id, int kind, bool compatible) : ActorRenderer(id, kind), compatible_(compatible) {}
    bool IsCompatibleWithActorType(ActorType*) override { return compatible_; }

private:
    bool compatible_;
};

// Stands in for the model viewer: takes what it is sent.
class ViewerScreen : public Screen {
public:
    ViewerScreen() { SetName("ModelViewer"); }
    void OnScreenMessage(const char* key, const char* value) override { received = std::string(key) + "=" + value; }
    std::string received;
};

class PlainScreen : public Screen {
public:
    explicit PlainScreen(const char* name) { SetName(name); }
};

TEST(ActorTypeRendererSwatch, EightLowerCaseHexDigitsOfTheTruncatedChannels) {
    struct Case {
        float color[4];
        const char* digits;
    } cases[] = {
        {{1, 0.5f, 0, 1}, "ff7f00ff"},
        {{0, 0, 0, 0}, "00000000"},
        {{0.2f, 0.4f, 0.6f, 0.8f}, "336699cc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(FormatRendererColorSwatch(c.color).c_str()),
                  std::string("Color|#") + c.digits + "||img src='editor/ui/gfx/tab-decals.png'|");
    }
}

class ActorTypeRendererPropertiesTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(800, 600));
        ActorRendererRegistry& registry = GetActorRendererRegistry();
        registry.Clear();
        for (ActorRenderer* renderer :
             {static_cast<ActorRenderer*>(new TestRenderer("Model", ACTOR_RENDERER_MODEL, true)),
              static_cast<ActorRenderer*>(new TestRenderer("Skinned", ACTOR_RENDERER_MODEL_SKINNED, true)),
              static_cast<ActorRenderer*>(new TestRenderer("Bitmap", ACTOR_RENDERER_BITMAP, true)),
              static_cast<ActorRenderer*>(new TestRenderer("Fussy", ACTOR_RENDERER_MODEL, false)),
              static_cast<ActorRenderer*>(new TestRenderer("Null", ACTOR_RENDERER_NONE, true))}) {
            registry.Register(renderer);
        }
        screen_ = std::make_unique<ScreenActorTypeRendererProperties>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        ASSERT_FALSE(screen_->disabled);
        screen_->OnScreenMessage("SetActorType", kTypeFile);
        type_ = screen_->actor_type;
        ASSERT_NE(type_, nullptr);
        type_->renderer = registry.Find("Bitmap");
    }
    void TearDown() override {
        PopScreens();
        screen_.reset();
        ScreenEditorValueSelector::Close();
        ScreenFilePicker::Close();
        ScreenColorPicker::Close();
        if (type_) {
            delete type_->model;
            type_->model = nullptr;
            type_->renderer = nullptr;
            type_->ground_decal_type = nullptr;
        }
        stage_editor_test::ReleaseListedActorTypes();
        DecalType::FreeAll();
        GetActorRendererRegistry().Clear();
        CloseEditor();
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/ActorTypeRendererProperties.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/ActorTypeRendererProperties.xml");
    }
    void Open() {
        manager().PushScreen(screen_.get());
        screen_->transition_phase = 1.0f;
    }
    std::string Text(const char* name) const { return manager().GetCompText(screen_->GetComp(name), "<none>").c_str(); }
    void Type(const char* name, const char* text) { manager().SetCompText(screen_->GetComp(name), "%s", text); }
    bool Shown(const char* name) const {
        const UIComp* comp = screen_->GetComp(name);
        return comp && comp->visible;
    }
    void Click(const char* name) {
        UIComp* comp = screen_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        screen_->OnClick(comp);
    }
    int Warnings(const char* text) const {
        int count = 0;
        for (int i = 0; i < fw().console.messages.Count(); i++) {
            if (strstr(fw().console.messages[i]->text.c_str(), text)) count++;
        }
        return count;
    }

    ActorType* type_ = nullptr;
    std::unique_ptr<ScreenActorTypeRendererProperties> screen_;
};

TEST_F(ActorTypeRendererPropertiesTest, TypedNumbersAreClampedConvertedAndNotRoundedByShowing) {
    Open();
    EXPECT_FALSE(Shown("ActorTypeInfo"));
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
        float ActorType::*value;
        float stored;
    } cases[] = {
        {"Actor_shadow_alpha", "2", "1", &ActorType::shadow_alpha, 1.0f},
        {"Actor_shadow_alpha", "-1", "0", &ActorType::shadow_alpha, 0.0f},
        {"Actor_visual_bounds_size_multiplier", "0", "0.001", &ActorType::visual_bounds_size_multiplier, 0.001f},
        {"Actor_visual_bounds_size_multiplier", "5000", "1000", &ActorType::visual_bounds_size_multiplier, 1000.0f},
        {"Actor_shadow_angle", "180", "180", &ActorType::shadow_angle, 3.14159265f},
        {"Actor_decal_angle", "-90", "-90", &ActorType::ground_decal_angle, -1.57079633f},
        {"Actor_shadow_scale", "-4", "0", &ActorType::shadow_scale, 0.0f},
        {"Actor_decal_scale", "2500", "1000", &ActorType::ground_decal_scale, 1000.0f},
        {"Actor_decal_alpha", "0.25", "0.25", &ActorType::ground_decal_alpha, 0.25f},
        {"Actor_render_scale", "3.5", "3.5", &ActorType::render_scale, 3.5f},
    };
    for (const Case& c : cases) {
        Type(c.field, c.typed);
        Click(c.field);
        EXPECT_FLOAT_EQ(type_->*c.value, c.stored) << c.field << " " << c.typed;
        EXPECT_EQ(Text(c.field), c.shown) << c.field << " " << c.typed;
    }
    Type("Actor_render_offset_z", "-12");
    screen_->OnCompFocusLost(&manager().pointers[0], screen_->GetComp("Actor_render_offset_z"));
    EXPECT_FLOAT_EQ(type_->render_offset[2], -12.0f);

    type_->shadow_offset_x = 1.23456789f;
    type_->shadow_angle = 0.0123456789f;
    screen_->RefreshUI();
    EXPECT_EQ(Text("Actor_shadow_offset_x"), "1.23457");
    Click("Actor_cast_shadows");
    EXPECT_EQ(type_->shadow_offset_x, 1.23456789f);
    EXPECT_EQ(type_->shadow_angle, 0.0123456789f);
}

TEST_F(ActorTypeRendererPropertiesTest, FlagsAndShadowMethodFollowTheirComponents) {
    Open();
    UICompDropDownList* methods = screen_->GetComp<UICompDropDownList>("Actor_shadow_method");
    ASSERT_NE(methods, nullptr);
    EXPECT_EQ(methods->GetSelectedIndex(), ACTOR_SHADOW_COOKIE);
    methods->SetSelectedIndex(ACTOR_SHADOW_WRAP_ON_SURFACE);
    manager().SetCheckboxValue(screen_->GetComp("Actor_has_reflection"), true);
    manager().SetCheckboxValue(screen_->GetComp("Actor_cast_shadows"), false);
    Click("Actor_has_reflection");
    EXPECT_EQ(type_->shadow_method, ACTOR_SHADOW_WRAP_ON_SURFACE);
    EXPECT_TRUE(type_->has_reflection);
    EXPECT_FALSE(type_->cast_shadows);
    EXPECT_TRUE(type_->receive_shadows);
    EXPECT_EQ(screen_->GetComp<UICompDropDownList>("Actor_shadow_method")->GetSelectedIndex(), 2);
}

TEST_F(ActorTypeRendererPropertiesTest, RendererChoiceWarnsWhenIncompatibleAndShowsTheKindsOptions) {
    Open();
    Click("ActorRenderer");
    {
        const ScreenEditorValueSelectorRequest& request = ScreenEditorValueSelector::GetRequest();
        ASSERT_EQ(request.values.Count(), 5);
        EXPECT_STREQ(request.values[0].c_str(), "Model");
        EXPECT_STREQ(request.values[4].c_str(), "Null");
        EXPECT_STREQ(request.selected_value.c_str(), "Bitmap");
        EXPECT_STREQ(request.reply_key.c_str(), "SelectedActorRenderer");
        EXPECT_FALSE(request.select_none_shown);
    }
    struct Case {
        const char* renderer;
        bool bitmap_options, model_options;
    } cases[] = {{"Model", false, true}, {"Skinned", false, true}, {"Bitmap", true, false}, {"Null", false, false}};
    for (const Case& c : cases) {
        screen_->OnScreenMessage("SelectedActorRenderer", c.renderer);
        EXPECT_EQ(Text("ActorRenderer"), c.renderer);
        EXPECT_EQ(Shown("ActorBitmapOptions"), c.bitmap_options) << c.renderer;
        EXPECT_EQ(Shown("ActorModelOptions"), c.model_options) << c.renderer;
    }
    const std::string warning =
        std::string("Actor renderer 'Fussy' is not compatible with actor type '") + kTypeFile + "'!";
    EXPECT_EQ(Warnings(warning.c_str()), 0);
    screen_->OnScreenMessage("SelectedActorRenderer", "Fussy");
    EXPECT_EQ(Warnings(warning.c_str()), 1);
    EXPECT_EQ(type_->renderer, GetActorRendererRegistry().Find("Fussy")) << "taken all the same";
    screen_->OnScreenMessage("SelectedActorRenderer", "NoSuchRenderer");
    EXPECT_EQ(type_->renderer, GetActorRendererRegistry().Find("Fussy"));
}

TEST_F(ActorTypeRendererPropertiesTest, BlendModeDecalTypeAndPickers) {
    Open();
    type_->blend_mode = 12;
    screen_->RefreshUI();
    EXPECT_EQ(Text("BlendMode"), "NORMAL");
    Click("BlendMode");
    {
        const ScreenEditorValueSelectorRequest& request = ScreenEditorValueSelector::GetRequest();
        ASSERT_EQ(request.values.Count(), 9);
        EXPECT_STREQ(request.values[8].c_str(), "MIX_ADD");
        EXPECT_STREQ(request.selected_value.c_str(), "NORMAL") << "a stored number above 8";
    }
    screen_->OnScreenMessage("SelectedBlendMode", "ADDITIVE");
    EXPECT_EQ(type_->blend_mode, 2);
    EXPECT_EQ(Text("BlendMode"), "ADDITIVE");

    EXPECT_EQ(Text("DecalType"), "<none>");
    DecalType::Create("test-puddle");
    Click("DecalType");
    {
        const ScreenEditorValueSelectorRequest& request = ScreenEditorValueSelector::GetRequest();
        ASSERT_EQ(request.values.Count(), DecalType::GetCount());
        EXPECT_TRUE(request.select_none_shown);
        EXPECT_STREQ(request.selected_value.c_str(), "");
    }
    screen_->OnScreenMessage("SelectedDecalType", "test-puddle");
    ASSERT_NE(type_->ground_decal_type, nullptr);
    EXPECT_EQ(Text("DecalType"), "test-puddle");
    // Select-none arrives as an empty text.
    manager().SendScreenMessage(screen_.get(), "SelectedDecalType", nullptr);
    EXPECT_EQ(type_->ground_decal_type, nullptr);
    EXPECT_EQ(Text("DecalType"), "<none>");

    Click("ShadowBitmap");
    EXPECT_STREQ(ScreenFilePicker::GetRequest().search_folder.c_str(), "shadows/");
    EXPECT_STREQ(ScreenFilePicker::GetRequest().reply_key.c_str(), "SelectedShadowBitmap");
    Click("ActorBitmap_b");
    EXPECT_STREQ(ScreenFilePicker::GetRequest().search_folder.c_str(), "");
    EXPECT_STREQ(ScreenFilePicker::GetRequest().search_wildcard.c_str(), "*.png;*.jpg;*.tga;*.bms");
    EXPECT_STREQ(ScreenFilePicker::GetRequest().reply_key.c_str(), "SelectedBitmap_b");
    // What saving writes follows the choices: the names of the bitmaps and of the decal type.
    EXPECT_STREQ(type_->ground_decal_type_name.c_str(), "");
    screen_->OnScreenMessage("SelectedDecalType", "test-puddle");
    EXPECT_STREQ(type_->ground_decal_type_name.c_str(), "test-puddle");
    screen_->OnScreenMessage("SelectedBitmap_b", "textures/figure-b.png");
    screen_->OnScreenMessage("SelectedBitmap_c", "textures/other.png");
    screen_->OnScreenMessage("SelectedShadowBitmap", "shadows/blob.png");
    EXPECT_STREQ(type_->initial_bitmap_b_name.c_str(), "textures/figure-b.png");
    EXPECT_STREQ(type_->initial_bitmap_a_name.c_str(), "") << "no slot c: nothing set";
    EXPECT_STREQ(type_->shadow_bitmap_name.c_str(), "shadows/blob.png");
    manager().SendScreenMessage(screen_.get(), "SelectedBitmap_b", nullptr);
    EXPECT_STREQ(type_->initial_bitmap_b_name.c_str(), "");
    EXPECT_EQ(type_->initial_bitmap_b, nullptr);
    screen_->OnScreenMessage("SelectedShadowBoneId", "spine");
    EXPECT_EQ(Text("ShadowBoneId"), "spine");
    screen_->OnScreenMessage("SelectedShadowBoneId", "");
    EXPECT_EQ(Text("ShadowBoneId"), "(none)");
}

TEST_F(ActorTypeRendererPropertiesTest, ColourPickerEditsInPlaceAndModelViewerGetsTheModel) {
    Open();
    Click("ActorColor");
    const ScreenColorPickerRequest& request = ScreenColorPicker::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(request.title.c_str(), "Select Color");
    EXPECT_STREQ(request.reply_key.c_str(), "SelectedColor");
    EXPECT_EQ(request.edited_color, type_->attributes.color);
    screen_->OnScreenMessage("SelectedColor", "1,0.5,0,1");
    EXPECT_EQ(Text("ActorColor"), "Color|#ff7f00ff||img src='editor/ui/gfx/tab-decals.png'|");

    ViewerScreen viewer;
    ASSERT_TRUE(Screen::Preload(&viewer));
    Click("OpenModelViewer");
    EXPECT_EQ(viewer.received, "") << "no model: nothing opens";
    type_->model = new Model("models/test/figure.model");
    Click("OpenModelViewer");
    EXPECT_EQ(viewer.received, "LoadModel=models/test/figure.model");
    EXPECT_EQ(manager().GetScreenFromTop(0), &viewer);
    // Off every stack before the local viewer goes.
    PopScreens();
}

TEST_F(ActorTypeRendererPropertiesTest, PreviewStaysOnlyUnderTheColourPicker) {
    Open();
    screen_->OnEnter();
    ASSERT_NE(screen_->preview.GetStage(), nullptr);
    EXPECT_TRUE(screen_->preview.paused);
    PlainScreen picker("ColorPicker");
    screen_->OnScreenPushedAbove(&picker);
    EXPECT_NE(screen_->preview.GetStage(), nullptr);
    PlainScreen other("FilePicker");
    screen_->OnScreenPushedAbove(&other);
    EXPECT_EQ(screen_->preview.GetStage(), nullptr);
    screen_->OnBecameTop();
    EXPECT_NE(screen_->preview.GetStage(), nullptr);
    screen_->OnLeave();
    EXPECT_EQ(screen_->preview.GetStage(), nullptr);
}

}  // namespace
