// The actor type props editor in process: adding with its numbering, duplicating, removing and
// the selection after it, the typed fields (scale floor, degrees shown and radians stored, values
// not rounded by being shown), the mount matrix, the bone selectors, and refusing a prop that
// would carry the edited type again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "engine/graphics/models/model.h"
#include "engine/graphics/models/skeleton.h"
#include "framework/actors/actor_type.h"
#include "framework/editor/screen_actor_type_props_editor.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/listed_actor_types_cleanup.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"

namespace {

const char* const kCarrier = "actors/test/carrier.xml";
const char* const kHat = "actors/test/hat.xml";
const char* const kBackpack = "actors/test/backpack.xml";

ActorTypeProp* NewProp(const char* id) {
    ActorTypeProp* prop = new ActorTypeProp();
    prop->id = id;
    prop->ComputeMountTransform();
    return prop;
}

Model* NewSkinnedModel(const char* name, std::initializer_list<const char*> bones) {
    Model* model = new Model(name);
    model->skeleton = new Skeleton("test");
    for (const char* bone_name : bones) {
        SkeletonBone* bone = new SkeletonBone();
        bone->name = bone_name;
        model->skeleton->bones.Add(bone);
    }
    return model;
}

TEST(ActorTypePropsIds, DuplicateIdTakesTheFirstFreeNumber) {
    struct Case {
        std::initializer_list<const char*> existing;
        const char* expected;
    } cases[] = {
        {{"hat"}, "hat2"},
        {{"hat", "hat2"}, "hat3"},
        {{"hat", "hat3"}, "hat2"},
    };
    for (const Case& c : cases) {
        Array<ActorTypeProp*> props;
        for (const char* id : c.existing) props.Add(NewProp(id));
        EXPECT_STREQ(MakeDuplicatePropId(props, "hat").c_str(), c.expected);
        for (ActorTypeProp* prop : props) delete prop;
    }
    Array<ActorTypeProp*> full;
    for (int n = 2; n <= 99; n++) full.Add(NewProp(String::Format("hat%d", n).c_str()));
    EXPECT_STREQ(MakeDuplicatePropId(full, "hat").c_str(), "hat99") << "every number taken";
    for (ActorTypeProp* prop : full) delete prop;
}

TEST(ActorTypePropsMount, MatrixIsTranslationScaleAndRotationsInThatOrder) {
    struct Case {
        float offset[3], scale, angles[3];
    } cases[] = {
        {{0, 0, 0}, 1, {0, 0, 0}},
        {{10, -4, 2.5f}, 2, {0.3f, -1.1f, 2.0f}},
        {{-3, 7, 0}, 0.5f, {1.5707964f, 0, 0.25f}},
    };
    for (const Case& c : cases) {
        ActorTypeProp prop;
        memcpy(prop.mount_offset, c.offset, sizeof c.offset);
        prop.mount_scale = c.scale;
        memcpy(prop.mount_rotation, c.angles, sizeof c.angles);
        ScreenActorTypePropsEditor::RebuildMountTransform(&prop);
        // The product written out by hand: each row of T x S is s times a row of the identity
        // plus the offset in the last column, and Rx x Ry x Rz in closed form.
        const double cx = cos(c.angles[0]), sx = sin(c.angles[0]), cy = cos(c.angles[1]), sy = sin(c.angles[1]);
        const double cz = cos(c.angles[2]), sz = sin(c.angles[2]);
        const double r[3][3] = {
            {cy * cz, cy * sz, -sy},
            {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy},
            {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy},
        };
        for (int row = 0; row < 3; row++) {
            for (int column = 0; column < 3; column++) {
                EXPECT_NEAR(prop.mount_transform.m[4 * row + column], c.scale * r[row][column], 1e-5)
                    << row << "," << column;
            }
            EXPECT_NEAR(prop.mount_transform.m[4 * row + 3], c.offset[row], 1e-5);
        }
        EXPECT_FLOAT_EQ(prop.mount_transform.m[15], 1.0f);
    }
}

class ActorTypePropsEditorTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(800, 600));
        screen_ = std::make_unique<ScreenActorTypePropsEditor>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        ASSERT_FALSE(screen_->disabled);
        carrier_ = ActorType::LoadActorTypeOnce(kCarrier);
        carrier_->model = NewSkinnedModel("models/test/carrier.model", {"root", "head", "hand_r"});
        screen_->OnScreenMessage("SetActorType", kCarrier);
        ASSERT_EQ(screen_->actor_type, carrier_);
    }
    void TearDown() override {
        PopScreens();
        screen_.reset();
        ScreenEditorValueSelector::Close();
        ScreenFilePicker::Close();
        for (ActorType* type : {carrier_, ActorType::FindActorType(kHat)}) {
            if (!type || !type->model) continue;
            delete type->model;
            type->model = nullptr;
        }
        stage_editor_test::ReleaseListedActorTypes();
        CloseEditor();
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/ActorTypePropsEditor.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/ActorTypePropsEditor.xml");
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
    bool Enabled(const char* name) const {
        const UIComp* comp = screen_->GetComp(name);
        return comp && comp->active;
    }
    void Click(const char* name) {
        UIComp* comp = screen_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        screen_->OnClick(comp);
    }
    UICompListbox* List() const { return screen_->GetComp<UICompListbox>("Props"); }
    void Select(int index) {
        List()->SetSelectedIndex(index);
        Click("Props");
    }
    std::string Ids() const {
        std::string ids;
        for (const ActorTypeProp* prop : carrier_->props) ids += std::string(ids.empty() ? "" : ",") + prop->id.c_str();
        return ids;
    }
    int Warnings(const char* text) const {
        int count = 0;
        for (int i = 0; i < fw().console.messages.Count(); i++) {
            if (strstr(fw().console.messages[i]->text.c_str(), text)) count++;
        }
        return count;
    }

    ActorType* carrier_ = nullptr;
    std::unique_ptr<ScreenActorTypePropsEditor> screen_;
};

TEST_F(ActorTypePropsEditorTest, AddDuplicateAndRemoveKeepListAndSelectionInStep) {
    Open();
    EXPECT_FALSE(Shown("panel_prop"));
    EXPECT_FALSE(Enabled("RemoveSelectedProp"));
    Click("AddProp");
    ASSERT_EQ(carrier_->props.Count(), 1);
    const ActorTypeProp* added = carrier_->props[0];
    EXPECT_STREQ(added->id.c_str(), "new");
    EXPECT_STREQ(added->mount_bone_id.c_str(), "root");
    EXPECT_TRUE(added->enabled);
    EXPECT_FLOAT_EQ(added->mount_scale, 1.0f);
    EXPECT_EQ(List()->GetSelectedIndex(), 0);
    EXPECT_TRUE(Shown("panel_prop"));
    EXPECT_TRUE(Enabled("RemoveSelectedProp"));
    EXPECT_EQ(Text("SetSelectedPropMountBoneId"), "root");
    EXPECT_EQ(Text("SetSelectedPropHandleBoneId"), "(none)");
    EXPECT_EQ(Text("SetSelectedPropActorType"), "(none)");

    Click("AddProp");
    ASSERT_EQ(carrier_->props.Count(), 2);
    const std::string second = carrier_->props[1]->id.c_str();
    EXPECT_EQ(second.rfind("new_", 0), 0u) << second;
    EXPECT_GT(second.size(), 4u);
    EXPECT_EQ(List()->GetSelectedIndex(), 1);

    // Renamed "hat" with "hat2" present: the duplicate is "hat3", a copy of every field.
    Select(0);
    Type("Prop_id", "hat");
    Type("Prop_mount_offset_z", "-12.5");
    Click("Prop_id");
    carrier_->props[1]->id = "hat2";
    Select(0);
    Click("DuplicateProp");
    EXPECT_EQ(Ids(), "hat,hat2,hat3");
    EXPECT_EQ(List()->GetSelectedIndex(), 2);
    EXPECT_FLOAT_EQ(carrier_->props[2]->mount_offset[2], -12.5f);
    EXPECT_STREQ(List()->GetLine(2)->text.c_str(), "hat3");

    // Five props, the fourth removed: the third is selected.
    carrier_->props.Add(NewProp("d"));
    carrier_->props.Add(NewProp("e"));
    screen_->RefreshUI();
    Select(3);
    Click("RemoveSelectedProp");
    EXPECT_EQ(Ids(), "hat,hat2,hat3,e");
    EXPECT_EQ(List()->GetSelectedIndex(), 2);

    while (carrier_->props.Count() > 1) {
        Select(0);
        Click("RemoveSelectedProp");
    }
    Select(0);
    Click("RemoveSelectedProp");
    EXPECT_EQ(carrier_->props.Count(), 0);
    EXPECT_EQ(List()->GetLineCount(), 0);
    EXPECT_FALSE(Shown("panel_prop"));
    EXPECT_FALSE(Enabled("RemoveSelectedProp"));
    Click("DuplicateProp");
    Click("RemoveSelectedProp");
    EXPECT_EQ(carrier_->props.Count(), 0) << "nothing selected: nothing to do";
}

TEST_F(ActorTypePropsEditorTest, TypedFieldsAreStoredAsTheirUnitsAndShownValuesAreNotRounded) {
    carrier_->props.Add(NewProp("hat"));
    Open();
    Select(0);
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
    } cases[] = {
        {"Prop_mount_scale", "0", "0.01"},
        {"Prop_mount_scale", "-3", "0.01"},
        {"Prop_mount_scale", "2.5", "2.5"},
        {"Prop_mount_rotation_angles_x", "90", "90"},
        {"Prop_mount_rotation_angles_z", "-45", "-45"},
        {"Prop_mount_offset_y", "7.25", "7.25"},
    };
    for (const Case& c : cases) {
        Type(c.field, c.typed);
        dr_event_t enter = {};
        enter.key.type = DR_EVENT_KEY_DOWN;
        enter.key.key = 13;
        screen_->OnEvent(&enter);
        EXPECT_EQ(Text(c.field), c.shown) << c.field << " " << c.typed;
    }
    const ActorTypeProp* prop = carrier_->props[0];
    EXPECT_FLOAT_EQ(prop->mount_scale, 2.5f);
    EXPECT_NEAR(prop->mount_rotation[0], 1.5707963, 1e-6);
    EXPECT_NEAR(prop->mount_rotation[2], -0.7853982, 1e-6);
    EXPECT_FLOAT_EQ(prop->mount_offset[1], 7.25f);
    EXPECT_NEAR(prop->mount_transform.m[7], 7.25f, 1e-6) << "the matrix follows the fields";

    // A value with more digits than "%g" shows stays as it is when the panel is applied.
    carrier_->props[0]->mount_offset[0] = 1.23456789f;
    carrier_->props[0]->mount_rotation[1] = 0.123456789f;
    screen_->RefreshUI();
    EXPECT_EQ(Text("Prop_mount_offset_x"), "1.23457");
    Click("Prop_enabled");
    EXPECT_EQ(prop->mount_offset[0], 1.23456789f);
    EXPECT_EQ(prop->mount_rotation[1], 0.123456789f);

    Click("ResetTransform");
    EXPECT_FLOAT_EQ(prop->mount_scale, 1.0f);
    EXPECT_EQ(prop->mount_offset[0], 0.0f);
    EXPECT_EQ(prop->mount_rotation[0], 0.0f);
    EXPECT_EQ(Text("Prop_mount_scale"), "1");
}

TEST_F(ActorTypePropsEditorTest, BoneSelectorsListTheRightModelAndSelectNoneEmptiesTheBone) {
    carrier_->props.Add(NewProp("hat"));
    ActorType* hat = ActorType::LoadActorTypeOnce(kHat);
    hat->model = NewSkinnedModel("models/test/hat.model", {"brim", "top"});
    Open();
    Select(0);
    Click("SetSelectedPropMountBoneId");
    {
        const ScreenEditorValueSelectorRequest& request = ScreenEditorValueSelector::GetRequest();
        ASSERT_TRUE(request.shown);
        EXPECT_STREQ(request.title.c_str(), "Select Mount Bone Id");
        EXPECT_STREQ(request.reply_key.c_str(), "SelectedPropMountBoneId");
        EXPECT_EQ(request.receiver, screen_.get());
        ASSERT_EQ(request.values.Count(), 3);
        EXPECT_STREQ(request.values[2].c_str(), "hand_r");
        EXPECT_TRUE(request.select_none_shown);
    }
    screen_->OnScreenMessage("SelectedPropMountBoneId", "head");
    EXPECT_EQ(Text("SetSelectedPropMountBoneId"), "head");
    screen_->OnScreenMessage("SelectedPropMountBoneId", nullptr);
    EXPECT_TRUE(carrier_->props[0]->mount_bone_id.IsEmpty());
    EXPECT_EQ(Text("SetSelectedPropMountBoneId"), "(none)");

    Click("SetSelectedPropHandleBoneId");
    EXPECT_EQ(ScreenEditorValueSelector::GetRequest().values.Count(), 0) << "no actor type: no bones";
    Click("SetSelectedPropActorType");
    EXPECT_STREQ(ScreenFilePicker::GetRequest().search_folder.c_str(), "actors");
    EXPECT_STREQ(ScreenFilePicker::GetRequest().reply_key.c_str(), "SelectedPropActorType");
    screen_->OnScreenMessage("SelectedPropActorType", kHat);
    EXPECT_EQ(carrier_->props[0]->actor_type, hat);
    EXPECT_EQ(Text("SetSelectedPropActorType"), "test/hat");
    Click("SetSelectedPropHandleBoneId");
    const ScreenEditorValueSelectorRequest& request = ScreenEditorValueSelector::GetRequest();
    ASSERT_EQ(request.values.Count(), 2);
    EXPECT_STREQ(request.values[0].c_str(), "brim");
    screen_->OnScreenMessage("SelectedPropHandleBoneId", "top");
    EXPECT_STREQ(carrier_->props[0]->handle_bone_id.c_str(), "top");
}

TEST_F(ActorTypePropsEditorTest, APropThatWouldCarryTheEditedTypeAgainIsRefused) {
    carrier_->props.Add(NewProp("slot"));
    ActorType* hat = ActorType::LoadActorTypeOnce(kHat);
    ActorType* backpack = ActorType::LoadActorTypeOnce(kBackpack);
    // The backpack carries the hat, which carries the edited type.
    ActorTypeProp* inner = NewProp("inner");
    inner->actor_type = carrier_;
    hat->props.Add(inner);
    ActorTypeProp* outer = NewProp("outer");
    outer->actor_type = hat;
    backpack->props.Add(outer);
    Open();
    Select(0);
    const char* const warning = ScreenActorTypePropsEditor::kSelfPropWarning;
    for (const char* name : {kCarrier, kHat, kBackpack}) {
        // The console keeps one line for a repeated text: each case starts without it.
        for (CobaltfernConsoleMessage* message : fw().console.messages) delete message;
        fw().console.messages.Clear();
        screen_->OnScreenMessage("SelectedPropActorType", name);
        EXPECT_EQ(carrier_->props[0]->actor_type, nullptr) << name;
        EXPECT_EQ(Warnings(warning), 1) << name;
    }
    EXPECT_TRUE(ActorTypePropsReach(backpack, carrier_));
    EXPECT_FALSE(ActorTypePropsReach(carrier_, hat));
    // Once the hat no longer carries the edited type, both are accepted.
    inner->actor_type = nullptr;
    screen_->OnScreenMessage("SelectedPropActorType", kBackpack);
    EXPECT_EQ(carrier_->props[0]->actor_type, backpack);
}

}  // namespace
