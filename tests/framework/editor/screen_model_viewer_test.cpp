// The model viewer in process over the project's UI file: the shown model's statistics, bone
// texts and tabs, the skeleton name box, the animation slots (foreign skeletons dropped, play,
// speed, wrap, additive), leaving with or without the stage editor, and the text helpers.
#include "framework/editor/screen_model_viewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/graphics/models/model.h"
#include "engine/graphics/models/skeleton.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/screen_model_viewer_test_fixture.h"
#include "tests/support/recorded_messages.h"

namespace screen_model_viewer_test {

using model_viewer_test::kBlock;
using model_viewer_test::kCurl;
using model_viewer_test::kFigure;
using model_viewer_test::kFigureXml;
using model_viewer_test::kStrip;
using model_viewer_test::kSway;

class ModelViewerTest : public model_viewer_test::ModelViewerFixture {};

TEST(ModelViewerTexts, ShownModelName) {
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {{"models/test/a.model", "test/a.model"}, {"modelsX/a.model", "modelsX/a.model"},
                 {"models", "models"},                    {"models/", ""},
                 {"other/models/a.model", "other/models/a.model"}};
    for (const auto& c : cases) EXPECT_STREQ(model_viewer::ShownModelName(c.name).c_str(), c.shown) << c.name;
}

TEST(ModelViewerTexts, ParseFloat3) {
    const std::string long_part(63, '1');
    const struct {
        std::string text;
        float expected[3];
    } cases[] = {{"1;2;3", {1, 2, 3}},       {"1.5;-2", {1.5f, -2, 0}},     {"", {0, 0, 0}},
                 {"x;4;5e1", {0, 4, 50}},    {long_part + ";7;8", {0, 7, 8}}, {"1;2;3;4", {1, 2, 3}}};
    for (const auto& c : cases) {
        float out[3] = {9, 9, 9};
        model_viewer::ParseFloat3(c.text.c_str(), ';', out);
        for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(out[i], c.expected[i]) << c.text << " part " << i;
    }
}

TEST(ModelViewerTexts, SaveAsFileNameAndAdditiveSlot) {
    EXPECT_STREQ(model_viewer::SaveAsFileName("models/a").c_str(), "models/a.model");
    EXPECT_STREQ(model_viewer::SaveAsFileName("").c_str(), ".model");
    EXPECT_STREQ(model_viewer::SaveAsFileName("a.xml").c_str(), "a.xml");
    EXPECT_STREQ(model_viewer::SaveAsFileName("a.model.bak").c_str(), "a.model.bak");
    const struct {
        std::string name;
        int slot;
    } cases[] = {{"ConvertAnimationSequenceToAdditive_1", 1},
                 {"ConvertAnimationSequenceToAdditive_0", 0},
                 {"ConvertAnimationSequenceToAdditive_", 0},
                 {"Convert" + std::string(60, 'x') + "_1", -1},
                 {"NoUnderscore", -1}};
    for (const auto& c : cases) EXPECT_EQ(model_viewer::AdditiveSlotFromName(c.name.c_str()), c.slot) << c.name;
}

TEST(ModelViewerTexts, VertexColourHex) {
    EXPECT_STREQ(model_viewer::FormatVertexColor(0x80FF2010u).c_str(), "ff201080");
    const struct {
        const char* text;
        bool read;
        uint32_t colour;
    } cases[] = {{"ff201080", true, 0x80FF2010u}, {"#00ff00", true, 0xFF00FF00u}, {"0000ff", true, 0xFF0000FFu},
                 {"fff", false, 0x12345678u},     {"", false, 0x12345678u},      {"zz00ff00", false, 0x12345678u}};
    for (const auto& c : cases) {
        uint32_t colour = 0x12345678u;
        EXPECT_EQ(model_viewer::ParseVertexColor(c.text, &colour), c.read) << c.text;
        EXPECT_EQ(colour, c.colour) << c.text;
    }
}

TEST_F(ModelViewerTest, StatisticsSurfacesAndBonesInBothForms) {
    ASSERT_NO_FATAL_FAILURE(Open());
    // The model XML reader drops the weights of a surface all on "root" at 1 ("legs").
    const struct {
        const char* path;
        const char* weights;
    } forms[] = {{kFigure, "Vertex Weights: 16"}, {kFigureXml, "Vertex Weights: 12"}};
    for (const auto& form : forms) {
        const char* path = form.path;
        SCOPED_TRACE(path);
        Load(path);
        ASSERT_NE(viewer_->model, nullptr);
        EXPECT_EQ(Text("ModelName"), std::string(path + 7));
        EXPECT_EQ(Text("ModelVertices"), "Vertices: 12");
        EXPECT_EQ(Text("ModelTriangles"), "Triangles: 6");
        EXPECT_EQ(Text("ModelSurfaces"), "Surfaces: 3");
        EXPECT_EQ(Text("ModelBones"), "Bones: 3");
        EXPECT_EQ(Text("NumberOfBones"), "3 Bones");
        EXPECT_EQ(Text("ModelVertexWeights"), form.weights);
        EXPECT_EQ(Text("Skeleton_name"), "figure");
        const UICompDropDownList* surfaces = viewer_->GetComp<UICompDropDownList>("Surfaces");
        ASSERT_NE(surfaces, nullptr);
        ASSERT_EQ(surfaces->GetLineCount(), 3);
        EXPECT_STREQ(surfaces->GetLine(1)->id.c_str(), "1");
        EXPECT_STREQ(surfaces->GetLine(1)->text.c_str(), "torso");
        const UICompListbox* bones = viewer_->GetComp<UICompListbox>("Bones");
        ASSERT_NE(bones, nullptr);
        ASSERT_EQ(bones->GetLineCount(), 3);
        EXPECT_STREQ(bones->GetLine(2)->text.c_str(), "spine");
        EXPECT_EQ(bones->GetSelectedIndex(), 0);
        EXPECT_TRUE(Shown("BoneInfoGroup"));
        EXPECT_EQ(Text("BoneId"), "root");
        EXPECT_EQ(Text("BoneParentId"), "<no parent>");
        EXPECT_EQ(Text("BonePosition"), "x=0.00 y=0.00 z=0.00");
    }
    // The binary form brings the skeleton's bone groups.
    Load(kFigure);
    const UICompDropDownList* groups = viewer_->GetComp<UICompDropDownList>("BoneGroups");
    ASSERT_NE(groups, nullptr);
    ASSERT_EQ(groups->GetLineCount(), 1);
    EXPECT_STREQ(groups->GetLine(0)->text.c_str(), "TorsoOnly");

    // A click on "Bones" describes the selected bone; the selected surface's details follow.
    UICompListbox* bones = viewer_->GetComp<UICompListbox>("Bones");
    bones->SetSelectedIndex(2);
    ASSERT_TRUE(Click("Bones"));
    EXPECT_EQ(Text("BoneId"), "spine");
    EXPECT_EQ(Text("BoneParentId"), "hip-root");
    EXPECT_EQ(Text("BonePosition"), "x=0.00 y=-20.00 z=0.00");
    EXPECT_EQ(Text("BoneRotation"),
              "x-axis: (1.00 0.00 0.00)\ny-axis: (0.00 1.00 0.00)\nz-axis: (0.00 0.00 1.00)\n");
    viewer_->GetComp<UICompDropDownList>("Surfaces")->SetSelectedIndex(1);
    ASSERT_TRUE(Click("Surfaces"));
    EXPECT_EQ(Text("Surface_num_vertices"), "Vertices: 4");
    EXPECT_EQ(Text("Surface_num_triangles"), "Triangles: 2");
    EXPECT_EQ(Text("Surface_num_vertex_weights"), "Vertex Weights: 8");
    EXPECT_EQ(Text("Surface_shader_effect"), "Shader Effect: NONE");

    // A rigid model: no skeleton, so a "Bones" click hides the bone details.
    Load(kBlock);
    EXPECT_EQ(Text("ModelBones"), "Bones: 0");
    EXPECT_EQ(Text("NumberOfBones"), "0 Bones");
    EXPECT_EQ(viewer_->GetComp<UICompListbox>("Bones")->GetLineCount(), 0);
    ASSERT_TRUE(Click("Bones"));
    EXPECT_FALSE(Shown("BoneInfoGroup"));
}

TEST_F(ModelViewerTest, TabsFollowTheModelAndTheTabButtons) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const struct {
        const char* model;  // null: none
        bool skeleton_tabs, model_tabs;
    } cases[] = {{nullptr, false, false}, {kBlock, false, true}, {kFigure, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model ? c.model : "no model");
        if (c.model) Load(c.model);
        if (!c.model) viewer_->SetModel(nullptr);
        viewer_->OnUpdate(0.0f);
        for (const char* name : {"Tab_Skeleton", "Tab_Animation"}) EXPECT_EQ(Shown(name), c.skeleton_tabs) << name;
        for (const char* name : {"Tab_Materials", "Tab_Surfaces", "ReloadModel", "SaveModel", "SaveModelAs",
                                 "model_details", "ModelDetails"}) {
            EXPECT_EQ(Shown(name), c.model_tabs) << name;
        }
    }
    EXPECT_STREQ(viewer_->current_tab.c_str(), "File");
    ASSERT_TRUE(Click("Tab_Skeleton"));
    EXPECT_STREQ(viewer_->current_tab.c_str(), "Skeleton");
    EXPECT_EQ(Text("TabTitle"), "Skeleton");
    for (const char* tab : {"File", "Skeleton", "Materials", "Surfaces", "Animation"}) {
        const std::string group = std::string("TabGroup_") + tab, button = std::string("Tab_") + tab;
        const bool current = strcmp(tab, "Skeleton") == 0;
        EXPECT_EQ(Shown(group.c_str()), current) << group;
        EXPECT_EQ(Comp(button.c_str())->active, !current) << button;
    }
    viewer_->ShowTab(nullptr);
    for (const char* tab : {"File", "Skeleton", "Materials"}) {
        EXPECT_FALSE(Shown((std::string("TabGroup_") + tab).c_str())) << tab;
        EXPECT_TRUE(Comp((std::string("Tab_") + tab).c_str())->active) << tab;
    }
}

// The name box renames the shared skeleton only with a new, non-empty name: an emptied box
// leaves the name (and the hash animations are matched by) alone.
TEST_F(ModelViewerTest, SkeletonNameBoxRenamesOnlyWithANewName) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Load(kFigure);
    Skeleton* skeleton = viewer_->model->skeleton;
    ASSERT_NE(skeleton, nullptr);
    const int32_t hash = skeleton->name_hash;
    SetText("Skeleton_name", "");
    viewer_->OnUpdate(0.0f);
    EXPECT_STREQ(skeleton->name.c_str(), "figure");
    EXPECT_EQ(skeleton->name_hash, hash);
    SetText("Skeleton_name", "figure-renamed");
    viewer_->OnUpdate(0.0f);
    EXPECT_STREQ(skeleton->name.c_str(), "figure-renamed");
    EXPECT_EQ(skeleton->name_hash, SkeletonNameHash("figure-renamed"));
}

TEST_F(ModelViewerTest, AnimationSlotsPlayWrapAndDropForeignSkeletons) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Load(kFigure);
    ASSERT_TRUE(Click("LoadAnimationSequence_0"));
    const ScreenFilePickerRequest& picker = ScreenFilePicker::GetRequest();
    EXPECT_TRUE(picker.shown);
    EXPECT_STREQ(picker.search_folder.c_str(), "models/animations");
    EXPECT_STREQ(picker.search_wildcard.c_str(), "figure*.anim;figure*.xml");
    EXPECT_FALSE(picker.recurse_subdirectories);
    EXPECT_STREQ(picker.reply_key.c_str(), "LoadAnimationSequence_0");
    ScreenFilePicker::Close();

    viewer_->OnScreenMessage("LoadAnimationSequence_0", kSway);
    viewer_->OnScreenMessage("LoadAnimationSequence_1", kCurl);
    viewer_->OnScreenMessage("LoadAnimationSequence_2", kSway);  // no such slot
    ASSERT_NE(viewer_->slots[0].animation, nullptr);
    ASSERT_NE(viewer_->slots[1].animation, nullptr);
    EXPECT_EQ(Text("LoadAnimationSequence_0"), "sway");
    EXPECT_EQ(Text("Animation_0_length"), "2.00");
    EXPECT_TRUE(Shown("Animation_1_controls"));
    // The strip's curl was bound to the figure's skeleton when loaded into the figure.
    EXPECT_TRUE(viewer_->slots[1].animation->IsCompatibleWith(viewer_->model->skeleton));

    // Speed 0.5 plays one second per second: a 2 s animation's key goes 0.5 per second and wraps.
    manager().SetSliderValue(Comp("Speed"), 0.5f);
    manager().SetCheckboxValue(Comp("Animation_0_play"), true);
    manager().SetCheckboxValue(Comp("Animation_1_play"), false);
    const struct {
        float dt, key;
    } steps[] = {{1.0f, 0.5f}, {0.5f, 0.75f}, {1.0f, 0.25f}};
    for (const auto& step : steps) {
        viewer_->OnUpdate(step.dt);
        EXPECT_NEAR(manager().GetSliderValue(Comp("Animation_0_key")), step.key, 1e-5f);
    }
    EXPECT_FLOAT_EQ(viewer_->slots[1].time, 0.0f);

    // Additive conversion of a loaded slot only.
    ASSERT_TRUE(Click("ConvertAnimationSequenceToAdditive_0"));
    EXPECT_TRUE(viewer_->slots[0].animation->additive);
    EXPECT_FALSE(viewer_->slots[1].animation->additive);

    // The same skeleton in the other form keeps the slots; another skeleton empties them.
    Load(kFigureXml);
    EXPECT_NE(viewer_->slots[0].animation, nullptr);
    Load(kStrip);
    EXPECT_EQ(viewer_->slots[0].animation, nullptr);
    EXPECT_EQ(viewer_->slots[1].animation, nullptr);
    EXPECT_EQ(Text("LoadAnimationSequence_0"), "Load Animation...");
    EXPECT_EQ(Text("Animation_0_length"), "0.00");
    EXPECT_FALSE(Shown("Animation_0_controls"));

    // A file that cannot be read empties the slot.
    viewer_->OnScreenMessage("LoadAnimationSequence_0", "models/test/missing.anim");
    EXPECT_EQ(viewer_->slots[0].animation, nullptr);
    EXPECT_EQ(Text("LoadAnimationSequence_0"), "Load Animation...");
}

TEST_F(ModelViewerTest, LoadModelPickerAndEnterDefaults) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const struct {
        bool shift;
        const char* wildcard;
    } cases[] = {{false, "*.model"}, {true, "*.model;*.xml"}};
    for (const auto& c : cases) {
        DRI_Engine.key_states[16] = c.shift ? 1 : 0;
        ASSERT_TRUE(Click("LoadModel"));
        const ScreenFilePickerRequest& picker = ScreenFilePicker::GetRequest();
        EXPECT_STREQ(picker.search_folder.c_str(), "models/");
        EXPECT_STREQ(picker.search_wildcard.c_str(), c.wildcard);
        EXPECT_TRUE(picker.recurse_subdirectories);
        EXPECT_FALSE(picker.enable_select_none);
        EXPECT_STREQ(picker.reply_key.c_str(), "LoadModel");
        ScreenFilePicker::Close();
    }
    DRI_Engine.key_states[16] = 0;
    EXPECT_FLOAT_EQ(viewer_->camera_position[2], -400.0f);
    EXPECT_EQ(Text("PointLight_intensity"), "1");
    EXPECT_EQ(Text("PointLight_radius"), "500");
    EXPECT_TRUE(manager().GetCheckboxValue(Comp("LightingEnabledPoint"), false));
    EXPECT_FLOAT_EQ(viewer_->ambient_light_color[0], 0.4f);
    EXPECT_FLOAT_EQ(viewer_->point_light_position[2], -138.0f);
    // A model sets the zoom to 10 / bounding radius.
    Load(kBlock);
    EXPECT_NEAR(manager().GetSliderValue(Comp("DrawScale")), 10.0f / std::sqrt(800.0f), 1e-4f);
}

// A screen that counts the messages it is sent.
class CountingScreen : public Screen {
public:
    explicit CountingScreen(const char* screen_name) { SetName(screen_name); }
    void OnScreenMessage(const char* key, const char* value) override {
        (void)value;
        if (key && strcmp(key, "SetStageFromTopUndoState") == 0) restores++;
    }
    int restores = 0;
};

TEST_F(ModelViewerTest, LeavingRestoresTheStageEditorsStageOnlyWithoutTheActorTypeEditor) {
    editor_.reset();  // the counting screen stands for the stage editor
    CountingScreen stage_editor("StageEditor");
    CountingScreen actor_type_editor("ActorTypeEditor");
    const struct {
        bool stage_editor, actor_type_editor, sent;
    } cases[] = {{false, false, false}, {true, false, true}, {true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stage_editor << c.actor_type_editor);
        manager().screen_stack.Clear();
        if (c.stage_editor) manager().screen_stack.Add(&stage_editor);
        if (c.actor_type_editor) manager().screen_stack.Add(&actor_type_editor);
        manager().screen_stack.Add(viewer_.get());
        const int before = stage_editor.restores;
        Load(kBlock);
        viewer_->OnLeave();
        EXPECT_EQ(viewer_->model, nullptr);
        EXPECT_EQ(stage_editor.restores - before, c.sent ? 1 : 0);
        manager().screen_stack.Clear();
    }
}

}  // namespace screen_model_viewer_test
