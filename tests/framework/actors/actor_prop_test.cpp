// Props: the three refusals of AddPropWithId, props of moving owners that do not stay STATIC,
// removal that returns every prop actor (a prop's own props too) to the pool, and the mount
// that puts a prop's handle bone on its owner's mount point.
#include <cmath>
#include <cstring>
#include <string>

#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "framework/actors/so_actor.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/render/renderables.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "tests/framework/actors/actor_stage_fixture.h"
#include "tests/project_resources.h"

namespace actor_test {

class ActorPropTest : public ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        GetActorRendererRegistry().Register(new ActorRendererModel());
    }
    void TearDown() override {
        for (SkeletonPose* pose : poses_) delete pose;
        ActorStageTest::TearDown();
    }

    int FreeActors() const { return StageObjectAllocator::Instance()->GetFreeCount(SO_TYPE_ACTOR); }

    static int ConsoleCount(const std::string& part) {
        CobaltfernConsole& console = CobaltfernFramework::Instance().console;
        int count = 0;
        for (int i = 0; i < console.messages.Count(); i++) {
            if (std::string(console.messages[i]->text.c_str()).find(part) != std::string::npos) count++;
        }
        return count;
    }

    // A strip-model type ("root" and "tip", the tip 1.5 above the root on z).
    ActorType* StripType(const std::string& name, const std::string& attributes = "") {
        ui_test::UIServices::Files()["models/strip.model"] = ProjectResource("models/strip.model");
        files_.insert("models/strip.model");
        std::string text = TypeFile(attributes, "<node id=\"model\" value=\"models/strip.model\"/>");
        const std::string null_renderer = "value=\"Null\"/><node id=\"model\"";
        text.replace(text.find(null_renderer), null_renderer.size(), "value=\"Model\"/><node id=\"model\"");
        File(name, text);
        return ActorType::LoadActorType(name.c_str());
    }

    // Gives the actor a pose of its model's skeleton.
    void Pose(SOActor* actor) {
        ASSERT_NE(actor->render_instance, nullptr);
        ASSERT_NE(actor->render_instance->model->skeleton, nullptr);
        SkeletonPose* pose = SkeletonPose::Create(actor->render_instance->model->skeleton);
        pose->CalculateMatrices(nullptr);
        actor->render_instance->pose = pose;
        poses_.push_back(pose);
    }

    std::vector<SkeletonPose*> poses_;
};

TEST_F(ActorPropTest, TheThreeRefusals) {
    ActorType* lantern = Type("actors/lantern.xml");
    SOActor* owner = Spawn(Type("actors/owner.xml"));
    ASSERT_NE(owner->AddPropWithId("lamp", "", lantern, nullptr), nullptr);
    const int free_before = FreeActors();

    EXPECT_EQ(owner->AddPropWithId("lamp", "", lantern, nullptr), nullptr);
    EXPECT_EQ(ConsoleCount("AddPropWithId('lamp', ...): prop with id already found - remove it first."), 1);
    EXPECT_EQ(owner->AddPropWithId("other", "", nullptr, nullptr), nullptr);
    EXPECT_EQ(ConsoleCount("AddPropWithId('other', '', ...): prop actor type is null."), 1);
    EXPECT_EQ(owner->AddPropWithId("", "", lantern, nullptr), nullptr);  // an empty id, silently

    SOActor* skinned = Spawn(StripType("actors/skinned.xml"));
    Pose(skinned);
    EXPECT_EQ(skinned->AddPropWithId("lamp", "elbow", lantern, nullptr), nullptr);
    EXPECT_EQ(ConsoleCount("AddPropWithId('lamp', 'elbow', 'actors/lantern.xml'): bone index not found."), 1);
    ActorProp* on_tip = skinned->AddPropWithId("lamp", "tip", lantern, nullptr);
    ASSERT_NE(on_tip, nullptr);
    EXPECT_EQ(on_tip->bone_index, 1);
    on_tip->SetBoneName("");
    EXPECT_EQ(on_tip->bone_index, -1);
    EXPECT_EQ(FreeActors(), free_before - 1 - 1);  // the skinned owner and its prop
    EXPECT_EQ(owner->props.Count(), 1);
}

TEST_F(ActorPropTest, APropOfAMovingOwnerIsNotStatic) {
    ActorType* lantern = Type("actors/lantern.xml", nullptr, "<node id=\"actor_flags\" value=\"STATIC\"/>");
    SOActor* moving = Spawn(Type("actors/moving.xml"));
    SOActor* still = Spawn(Type("actors/still.xml", nullptr, "<node id=\"actor_flags\" value=\"STATIC\"/>"));
    ActorProp* a = moving->AddPropWithId("a", "", lantern, nullptr);
    ActorProp* b = still->AddPropWithId("b", "", lantern, nullptr);
    ASSERT_TRUE(a && a->actor && b && b->actor);
    EXPECT_FALSE(a->actor->HasActorFlag(ACTOR_FLAG_STATIC));
    EXPECT_TRUE(b->actor->HasActorFlag(ACTOR_FLAG_STATIC));
    EXPECT_TRUE(lantern->attributes.actor_flags & ACTOR_FLAG_STATIC);  // the type keeps its flag
    EXPECT_TRUE(a->actor->HasActorFlag(ACTOR_FLAG_PROP));
    EXPECT_EQ(GetActor(a->actor->owner), moving);
    EXPECT_FALSE(a->actor->HasFlag(SO_FLAG_SAVED));
}

TEST_F(ActorPropTest, RemovalReturnsEveryPropActorToThePool) {
    ActorType* lantern = Type("actors/lantern.xml");
    SOActor* owner = Spawn(Type("actors/owner.xml"));
    const int free_before = FreeActors();
    ActorProp* outer = owner->AddPropWithId("outer", "", lantern, nullptr);
    ASSERT_TRUE(outer && outer->actor);
    ASSERT_NE(outer->actor->AddPropWithId("inner", "", lantern, nullptr), nullptr);
    ASSERT_NE(owner->AddPropWithId("second", "", lantern, nullptr), nullptr);
    EXPECT_EQ(FreeActors(), free_before - 3);

    owner->RemovePropWithId("outer");
    EXPECT_EQ(FreeActors(), free_before - 1);
    EXPECT_EQ(owner->GetPropWithId("outer"), nullptr);
    EXPECT_NE(owner->GetProp(0), nullptr);
    EXPECT_EQ(owner->GetProp(1), nullptr);
    owner->RemoveAllProps();
    EXPECT_EQ(FreeActors(), free_before);
    EXPECT_EQ(owner->props.Count(), 0);

    // The type's props come back with the type and go with the owner.
    File("actors/carrier.xml", TypeFile("", "", "<array id=\"PROPS\"><node id=\"l\" actor_type=\"actors/lantern.xml\"/>"
                                                "<node id=\"off\" enabled=\"0\" actor_type=\"actors/lantern.xml\"/></array>"));
    SOActor* carrier = Spawn(ActorType::LoadActorType("actors/carrier.xml"));
    ASSERT_EQ(carrier->props.Count(), 1);
    const int with_carrier = FreeActors();
    stage_.DeleteStageObject(carrier);
    EXPECT_EQ(FreeActors(), with_carrier + 2);
}

TEST_F(ActorPropTest, TheHandleBoneLandsOnTheMountPoint) {
    SOActor* owner = Spawn(Type("actors/owner.xml"), ACTOR_FLAG_ALIVE, 30, 40);
    ActorProp* prop = owner->AddPropWithId("strip", "", StripType("actors/strip.xml"), nullptr);
    ASSERT_TRUE(prop && prop->actor);
    Pose(prop->actor);
    prop->SetHandleBoneName("tip");
    EXPECT_EQ(prop->handle_bone_index, 1);
    EXPECT_FALSE(prop->mount_computed);
    float base[16] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    prop->SetMountTransform(base);
    prop->UpdateTransform();
    EXPECT_TRUE(prop->mount_computed);
    // The tip rests 1.5 above the root: the prop moves down by that much, then by the base.
    EXPECT_FLOAT_EQ(prop->mount[3], 5.0f);
    EXPECT_FLOAT_EQ(prop->mount[11], -1.5f);
    EXPECT_FLOAT_EQ(prop->actor->transform.stage_position[0], 35.0f);
    EXPECT_FLOAT_EQ(prop->actor->transform.stage_position[1], 40.0f);
    EXPECT_FLOAT_EQ(prop->actor->transform.stage_position[2], -1.5f);
    EXPECT_FLOAT_EQ(prop->actor->transform.GetInverseWorldMatrix()[3], -35.0f);
    prop->actor->render_instance->pose = nullptr;
}

// A prop on a bone of its owner stands where that bone is in the world: the owner's place and
// the bone's joint, with the pose computed in the model's frame as the drawing computes it.
TEST_F(ActorPropTest, APropOnABoneFollowsTheOwnerAndTheBone) {
    SOActor* owner = Spawn(StripType("actors/strip-owner.xml"), ACTOR_FLAG_ALIVE, 30, 40);
    ASSERT_NE(owner->render_instance, nullptr);
    Pose(owner);
    ActorProp* prop = owner->AddPropWithId("held", "tip", Type("actors/held.xml"), nullptr);
    ASSERT_TRUE(prop && prop->actor);
    EXPECT_EQ(prop->bone_index, 1);
    for (const float x : {30.0f, 130.0f}) {
        SCOPED_TRACE(x);
        owner->stage->SetStageObjectPosition(owner, vec3_t{x, 40.0f, 0.0f});
        owner->transform.UpdateMatrices();
        prop->UpdateTransform();
        EXPECT_FLOAT_EQ(prop->actor->transform.stage_position[0], x);
        EXPECT_FLOAT_EQ(prop->actor->transform.stage_position[1], 40.0f);
        EXPECT_FLOAT_EQ(prop->actor->transform.stage_position[2], 1.5f);  // the tip's joint
    }
    owner->render_instance->pose = nullptr;
}

// A bone's world position is the translation of its world transform to the bit, for a turned
// and moved owner and a bent pose, whether the pose was computed in the model's frame or
// under another root.
TEST_F(ActorPropTest, ABonesWorldPositionIsItsTransformsTranslation) {
    SOActor* owner = Spawn(StripType("actors/strip-bones.xml"), ACTOR_FLAG_ALIVE, 30, 40);
    ASSERT_NE(owner->render_instance, nullptr);
    Pose(owner);
    SkeletonPose* pose = owner->render_instance->pose;
    pose->bones[0]->rotation[0] = 0.8f, pose->bones[0]->rotation[3] = 0.6f;  // a turn about z
    pose->bones[1]->rotation[0] = 0.6f, pose->bones[1]->rotation[1] = 0.8f;  // and about x
    pose->bones[1]->position[1] = 0.37f;
    const float other_root[16] = {0, -1, 0, 5, 1, 0, 0, -3, 0, 0, 1, 2, 0, 0, 0, 1};
    struct Case {
        float x, y, angle;
        bool model_frame;
    };
    for (const Case& c : {Case{30.0f, 40.0f, 0.0f, true}, Case{131.3f, -7.25f, 1.1f, true},
                          Case{-12.5f, 901.75f, -2.7f, true}, Case{131.3f, -7.25f, 1.1f, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.angle << " " << c.model_frame);
        owner->stage->SetStageObjectPosition(owner, vec3_t{c.x, c.y, 3.0f});
        owner->transform.angles[2] = c.angle;
        owner->transform.UpdateMatrices();
        pose->CalculateMatrices(c.model_frame ? nullptr : other_root);
        for (int bone = 0; bone < pose->bones.Count(); bone++) {
            float m[16];
            owner->GetBoneTransformByIndex(bone, m);
            const vec3_t p = owner->GetBoneWorldPositionByIndex(bone);
            EXPECT_EQ(memcmp(&p.x, &m[3], sizeof(float)), 0) << bone;
            EXPECT_EQ(memcmp(&p.y, &m[7], sizeof(float)), 0) << bone;
            EXPECT_EQ(memcmp(&p.z, &m[11], sizeof(float)), 0) << bone;
        }
    }
    owner->render_instance->pose = nullptr;
}

// The same to the bit for world matrices of every kind, set whole: zeros of either sign,
// negative and non-unit scales, turns about each axis, a parent's product, and rows holding
// an infinity or a NaN (a NaN only has to be a NaN).
TEST_F(ActorPropTest, ABonesWorldPositionIsItsTransformsTranslationForAnyWorldMatrix) {
    SOActor* owner = Spawn(StripType("actors/strip-bones.xml"), ACTOR_FLAG_ALIVE, 30, 40);
    ASSERT_NE(owner->render_instance, nullptr);
    Pose(owner);
    SkeletonPose* pose = owner->render_instance->pose;
    pose->bones[1]->rotation[0] = 0.6f, pose->bones[1]->rotation[1] = 0.8f;
    pose->bones[1]->position[1] = 0.37f;
    pose->CalculateMatrices(nullptr);
    const float n = std::nanf(""), inf = INFINITY, z = -0.0f;
    struct Case {
        const char* what;
        float world[12];  // the three top rows; the bottom row is 0 0 0 1
    } cases[] = {
        {"translation", {1, 0, 0, 30, 0, 1, 0, -40, 0, 0, 1, 2.5f}},
        {"signed zeros", {1, z, z, z, z, 1, z, z, z, z, 1, z}},
        {"turn about z", {0.6f, -0.8f, 0, 12, 0.8f, 0.6f, 0, 7, 0, 0, 1, 0}},
        {"turns about x and y", {0.36f, 0.48f, -0.8f, 1, -0.8f, 0.6f, 0, 2, 0.48f, 0.64f, 0.6f, 3}},
        {"scale", {2.5f, 0, 0, 1, 0, 2.5f, 0, 1, 0, 0, 2.5f, 1}},
        {"negative scale", {-2, z, z, 5, z, -2, z, 6, z, z, -2, 7}},
        {"parented", {0.12f, -1.9f, 0.3f, 101.5f, 1.7f, 0.2f, -0.4f, -33.25f, 0.05f, 0.5f, 1.8f, 0.75f}},
        {"subnormal entries", {1, 1e-40f, -1e-41f, 4, -1e-40f, 1, 0, 5, 0, 0, 1, 6}},
        {"an infinity", {1, 0, 0, inf, 0, 1, 0, 3, 0, 0, 1, 4}},
        {"a NaN", {1, 0, n, 2, 0, 1, 0, 3, 0, 0, 1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float world[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        memcpy(world, c.world, sizeof c.world);
        owner->transform.SetWorldMatrix(world);
        for (int bone = 0; bone < pose->bones.Count(); bone++) {
            float m[16];
            owner->GetBoneTransformByIndex(bone, m);
            const vec3_t p = owner->GetBoneWorldPositionByIndex(bone);
            const float got[3] = {p.x, p.y, p.z}, want[3] = {m[3], m[7], m[11]};
            for (int i = 0; i < 3; i++) {
                if (std::isnan(got[i]) && std::isnan(want[i])) continue;
                EXPECT_EQ(memcmp(&got[i], &want[i], sizeof(float)), 0) << "bone " << bone << ", axis " << i;
            }
        }
    }
    owner->render_instance->pose = nullptr;
}

TEST_F(ActorPropTest, SwitchModelRefusesOtherSkeletonsAndKeepsCountsBalanced) {
    ui_test::UIServices::Files()["models/cube.model"] = ProjectResource("models/cube.model");
    files_.insert("models/cube.model");
    SOActor* skinned = Spawn(StripType("actors/skinned.xml"));
    Model* strip = skinned->render_instance->model;
    Model* cube = ModelManager::GetModel("models/cube.model");
    ASSERT_TRUE(strip && strip->skeleton && cube && !cube->skeleton);
    const int strip_references = strip->references, cube_references = cube->references;

    skinned->SwitchModel(cube);
    EXPECT_EQ(skinned->render_instance->model, strip);
    EXPECT_EQ(LogCount("Actor Model you switch to needs to have skeleton if the old model had a skeleton "
                       "('models/strip.model' vs 'models/cube.model')"), 1);
    EXPECT_EQ(cube->references, cube_references);

    File("actors/box.xml", TypeFile("", "<node id=\"model\" value=\"models/cube.model\"/>"));
    ActorType* box_type = ActorType::LoadActorType("actors/box.xml");
    box_type->renderer = GetActorRendererRegistry().Get("Model");
    SOActor* box = Spawn(box_type);
    ASSERT_NE(box->render_instance, nullptr);
    box->SwitchModel(strip);
    EXPECT_EQ(box->render_instance->model, box_type->model);
    EXPECT_EQ(strip->references, strip_references);

    // A model without skeleton is taken with a reference and given back on the way home.
    Model* plain = ModelManager::FindOrAddModel("models/plain.model");
    const int plain_references = plain->references;
    box->SwitchModel(plain);
    EXPECT_EQ(box->render_instance->model, plain);
    EXPECT_EQ(plain->references, plain_references + 1);
    box->SwitchModel(box_type->model);
    EXPECT_EQ(plain->references, plain_references);
    EXPECT_EQ(box_type->model->references, cube_references + 1);  // the own model is never counted twice
    ModelManager::ReleaseModel(cube);

    // A switched collider model is referenced until the next switch or the actor goes.
    Model* first = ModelManager::FindOrAddModel("models/first.model");
    Model* second = ModelManager::FindOrAddModel("models/second.model");
    box->SwitchColliderModel("models/first.model");
    EXPECT_EQ(first->references, 1);
    box->SwitchColliderModel("models/second.model");
    EXPECT_EQ(first->references, 0);
    EXPECT_EQ(second->references, 1);
    stage_.DeleteStageObject(box);
    EXPECT_EQ(second->references, 0);
}

}  // namespace actor_test

namespace actor_test {

// The type's ground decal is made once as a ground-following, unsaved child with the type's
// placement, and a second call finds it instead of making another.
TEST_F(ActorPropTest, TheGroundDecalIsMadeOnceWithTheTypesPlacement) {
    DecalType::Create("mud");
    File("actors/muddy.xml",
         TypeFile("", "<node id=\"ground_decal_type\" value=\"mud\"/><node id=\"ground_decal_alpha\" value=\"0.5\"/>"
                      "<node id=\"ground_decal_offset_x\" value=\"4\"/><node id=\"ground_decal_scale\" value=\"2\"/>"));
    SOActor* actor = Spawn(ActorType::LoadActorType("actors/muddy.xml"));
    ASSERT_NE(actor, nullptr);
    ASSERT_EQ(actor->CountChildrenOfType(SO_TYPE_DECAL), 1);
    SODecal* decal = static_cast<SODecal*>(actor->children[0]);
    EXPECT_STREQ(decal->decal_type->id.c_str(), "mud");
    EXPECT_TRUE(decal->ground_following);
    EXPECT_FALSE(decal->IsSaved());
    EXPECT_EQ(decal->sort_layer, 2);
    EXPECT_FLOAT_EQ(decal->color[3], 0.5f);
    EXPECT_FLOAT_EQ(decal->transform.position[0], 4.0f);
    EXPECT_FLOAT_EQ(decal->transform.scale, 2.0f);
    EXPECT_TRUE(decal->HasFlag(SO_FLAG_FINALIZED));
    actor->EnsureGroundDecal(false);
    EXPECT_EQ(actor->CountChildrenOfType(SO_TYPE_DECAL), 1);
    stage_.DeleteStageObject(actor);

    // An unknown decal name is reported once, when the first actor of the type needs it, and
    // the type keeps the placeholder the registry made for it.
    File("actors/swampy.xml", TypeFile("", "<node id=\"ground_decal_type\" value=\"swamp\"/>"));
    ActorType* swampy = ActorType::LoadActorType("actors/swampy.xml");
    EXPECT_EQ(swampy->ground_decal_type, nullptr);
    test_support::ClearMessages();
    SOActor* first = Spawn(swampy);
    SOActor* second = Spawn(swampy);
    int reports = 0;
    for (const std::string& text : test_support::LeveledTexts(test_support::MessageKind::kPopup)) {
        if (text.find("decal type") != std::string::npos) {
            reports++;
            EXPECT_EQ(text, "1 Unknown decal type 'swamp'.");
        }
    }
    EXPECT_EQ(reports, 1);
    ASSERT_NE(swampy->ground_decal_type, nullptr);
    EXPECT_EQ(swampy->ground_decal_type, DecalType::Find("swamp"));
    for (SOActor* each : {first, second}) {
        ASSERT_EQ(each->CountChildrenOfType(SO_TYPE_DECAL), 1);
        EXPECT_EQ(static_cast<SODecal*>(each->children[0])->decal_type, swampy->ground_decal_type);
        stage_.DeleteStageObject(each);
    }
    DecalType::FreeAll();
}

}  // namespace actor_test
