// Skeletons, skeleton animations and poses without a GPU: bone hierarchies and bone groups,
// time mapping, additive animations, both animation file forms read back from in-memory files,
// and the pose's blending and skinning matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/data/binary_container.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/models/skeleton.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"
#include "tools/modelgen/model_fixtures.h"

namespace {

using test_support::MessageKind;

std::vector<std::string> Popups() { return test_support::Texts(MessageKind::kPopup); }

class SkeletonTest : public testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        engine_.Set(&dr_api_t::DR_IsDeveloperModeEnabled, DeveloperModeOff);
        test_support::UseMemoryFiles(engine_);
    }
    static bool DeveloperModeOff() { return false; }
    std::string& File(const std::string& path) { return test_support::MemoryFiles().files[path]; }
    // The "SKELETON" array of an XML text, read through the engine's DataManager.
    const DMArray* SkeletonArray(const std::string& path, const std::string& bones) {
        File(path) = "<?xml version=\"1.0\"?>\n<root><array id=\"SKELETON\">" + bones + "</array></root>";
        DMDatabase* database = DataManager::GetEngineInstance().GetDatabase(path.c_str());
        return database ? database->FindArray("SKELETON") : nullptr;
    }

    test_support::TestEngine engine_;
};

// A bone node at a translation with identity rotation.
std::string Bone(const char* id, const char* parent, float x, float y, float z) {
    char text[512];
    snprintf(text, sizeof(text),
             "<node id=\"%s\"%s%s%s m11=\"1\" m22=\"1\" m33=\"1\" m44=\"1\" m14=\"%g\" m24=\"%g\" m34=\"%g\" />", id,
             parent ? " parent=\"" : "", parent ? parent : "", parent ? "\"" : "", x, y, z);
    return text;
}

TEST_F(SkeletonTest, LoadFromArrayLinksParentsAndReports) {
    const DMArray* array = SkeletonArray("skel/a.xml", Bone("root", nullptr, 0, 0, 0) + Bone("arm", "hand", 0, 0, 1) +
                                                           Bone("hand", "root", 0, 3, 4) + Bone("arm", "root", 9, 9, 9) +
                                                           Bone("1st", "root", 0, 0, 0) + Bone("odd-name", "root", 0, 0, 0));
    ASSERT_NE(nullptr, array);
    Skeleton skeleton("s");
    skeleton.LoadFromArray(array);
    ASSERT_EQ(5, skeleton.bones.Count());
    EXPECT_EQ(2, skeleton.bones[1]->parent_index);  // the parent listed after its child
    EXPECT_EQ(skeleton.bones[2], skeleton.bones[1]->parent);
    EXPECT_FLOAT_EQ(5.0f, skeleton.bones[2]->length);
    EXPECT_FLOAT_EQ(std::sqrt(18.0f), skeleton.bones[1]->length);
    ASSERT_EQ(3, skeleton.bones[0]->children.Count());
    EXPECT_EQ(2, skeleton.bones[0]->children[0]);
    EXPECT_EQ(3, skeleton.bones[0]->children[1]);
    EXPECT_EQ(4, skeleton.bones[0]->children[2]);
    EXPECT_EQ(0, skeleton.bones[0]->inverse_rest[3]);
    EXPECT_FLOAT_EQ(-4.0f, skeleton.bones[2]->inverse_rest[11]);
    EXPECT_EQ(skeleton.bones[0], skeleton.GetRootBone());
    EXPECT_EQ((std::vector<std::string>{"Skeleton has multiple bones with same id 'arm'.",
                                        "Skeleton 'Skeleton::LoadFromArray' bone #3 id can't start with a number. Start "
                                        "with A..Z or a..z instead. Allowed characters are a..z A..Z 0..9 and _."}),
              Popups());
    EXPECT_EQ(SkeletonNameHash("s"), skeleton.name_hash);
    EXPECT_EQ(0, SkeletonNameHash(""));
    EXPECT_EQ((int32_t)('a' * 37 + 'b'), SkeletonNameHash("ab"));
}

TEST_F(SkeletonTest, UnknownParentLeavesTheBoneOnTopAndStopsValidation) {
    const DMArray* array = SkeletonArray("skel/b.xml", Bone("root", nullptr, 0, 0, 0) + Bone("lost", "nowhere", 0, 0, 0) +
                                                           Bone("", "root", 0, 0, 0));
    Skeleton skeleton("s");
    skeleton.LoadFromArray(array);
    ASSERT_EQ(3, skeleton.bones.Count());
    EXPECT_EQ(-1, skeleton.bones[1]->parent_index);
    EXPECT_EQ((std::vector<std::string>{"Skeleton 's' bone 'lost' has unknown parent bone 'nowhere'.",
                                        "Skeleton 'Skeleton::LoadFromArray' bone 'lost' doesn't have 'root' bone as its "
                                        "topmost parent. Hierarchy needs to start with 'root' bone."}),
              Popups());
    test_support::ClearMessages();
    Skeleton empty("e");
    empty.Validate("label");
    EXPECT_EQ((std::vector<std::string>{"Skeleton 'label' is missing root bone."}), Popups());
}

TEST_F(SkeletonTest, BoneGroupWeights) {
    // root - spine - head, root - leg
    const DMArray* array = SkeletonArray("skel/c.xml", Bone("root", nullptr, 0, 0, 0) + Bone("spine", "root", 0, 1, 0) +
                                                           Bone("head", "spine", 0, 2, 0) + Bone("leg", "root", 0, -1, 0));
    Skeleton skeleton("body");
    skeleton.LoadFromArray(array);
    File("models/skeletons/body.xml") =
        "<?xml version=\"1.0\"?>\n<root>"
        "<array id=\"BoneGroup_upper\" initial_state=\"LOCK_ALL_BONES\">"
        "<node id=\"spine\" recursive=\"true\" blend_factor=\"0.5\" /></array>"
        "<array id=\"other\"><node id=\"leg\" /></array>"
        "<array id=\"BoneGroup_override\" initial_state=\"UNLOCK_ALL_BONES\">"
        "<node id=\"root\" recursive=\"1\" blend_factor=\"0.25\" /><node id=\"head\" blend_factor=\"0.75\" />"
        "<node id=\"tail\" /></array>"
        "<array id=\"BoneGroup_odd\" initial_state=\"locked\"><node id=\"leg\" blend_factor=\"0\" recursive=\"yes\" /></array>"
        "</root>";
    skeleton.LoadBoneGroups("models/skeletons/body.xml");
    ASSERT_EQ(3, skeleton.bone_groups.Count());
    struct Case {
        const char* name;
        int state;
        std::vector<float> weights;
    } cases[] = {
        {"upper", BoneGroup::kLockAllBones, {0, 0.5f, 0.5f, 0}},
        {"override", BoneGroup::kUnlockAllBones, {0.25f, 0.25f, 0.75f, 0.25f}},
        {"odd", BoneGroup::kInitialNone, {1, 1, 1, 0}},
    };
    for (int g = 0; g < 3; g++) {
        const BoneGroup* group = skeleton.bone_groups[g];
        EXPECT_STREQ(cases[g].name, group->name.c_str());
        EXPECT_EQ(SkeletonNameHash(cases[g].name), group->name_hash);
        EXPECT_EQ(cases[g].state, group->initial_state) << cases[g].name;
        std::vector<float> weights(group->bone_weights.begin(), group->bone_weights.end());
        EXPECT_EQ(cases[g].weights, weights) << cases[g].name;
    }
    EXPECT_EQ((std::vector<std::string>{"Bone group 'override' bone 'tail' not found in skeleton 'body'.",
                                        "Unknown bone initial state 'locked' in 'models/skeletons/body.xml'."}),
              Popups());
    // The pose takes a group's weights; a missing file leaves no groups and says nothing.
    SkeletonPose* pose = SkeletonPose::Create(&skeleton);
    pose->SetBoneWeights(skeleton.bone_groups[0]);
    EXPECT_FLOAT_EQ(0.5f, pose->bones[2]->weight);
    pose->ResetBoneWeights();
    EXPECT_FLOAT_EQ(1.0f, pose->bones[0]->weight);
    delete pose;
    test_support::ClearMessages();
    skeleton.LoadBoneGroups("models/skeletons/none.xml");
    EXPECT_EQ(0, skeleton.bone_groups.Count());
    EXPECT_TRUE(Popups().empty());
}

TEST_F(SkeletonTest, CloneOwnsItsLinks) {
    Model model("strip");
    model_fixtures::BuildSkinnedStrip(&model);
    Skeleton* copy = model.skeleton->Clone();
    model.Free();
    ASSERT_EQ(2, copy->bones.Count());
    EXPECT_EQ(copy->bones[0], copy->bones[1]->parent);
    EXPECT_EQ(1, copy->bones[0]->children[0]);
    EXPECT_FLOAT_EQ(1.5f, copy->bones[1]->length);
    EXPECT_EQ(SkeletonNameHash("strip"), copy->name_hash);
    delete copy;
}

// ---- Animations

SkeletonAnimation* StripAnimation() {
    SkeletonAnimation* animation = new SkeletonAnimation;
    model_fixtures::BuildStripAnimation(animation);
    return animation;
}

TEST(SkeletonAnimationTime, MapsTimeToFrames) {
    SkeletonAnimation* animation = StripAnimation();  // 4 frames at 4 per second
    struct Case {
        int mode;
        float time;
        int a, b;
        float u;
    } cases[] = {
        {SkeletonAnimation::kLoop, 0.875f, 3, 0, 0.5f},      // last frame blends halfway into frame 0
        {SkeletonAnimation::kLoop, 1.125f, 0, 1, 0.5f},
        {SkeletonAnimation::kLoop, 0.3125f, 1, 2, 0.25f},
        {SkeletonAnimation::kLoop, -0.125f, 3, 0, 0.5f},     // negative times wrap from the end
        {SkeletonAnimation::kLoop, -1.25f, 3, 0, 0.0f},
        {SkeletonAnimation::kPlayOnce, -0.5f, 0, 1, 0.0f},   // clamped to the first frame
        {SkeletonAnimation::kPlayOnce, 0.625f, 2, 3, 0.5f},
        {SkeletonAnimation::kPlayOnce, 0.875f, 3, 3, 0.5f},
        {SkeletonAnimation::kPlayOnce, 7.0f, 3, 3, 1.0f},    // past the length holds the last frame
    };
    for (const Case& c : cases) {
        int a = -9, b = -9;
        float u = -9;
        animation->MapTime(c.mode, c.time, &a, &b, &u);
        EXPECT_EQ(c.a, a) << c.mode << " " << c.time;
        EXPECT_EQ(c.b, b) << c.mode << " " << c.time;
        EXPECT_NEAR(c.u, u, 1e-5f) << c.mode << " " << c.time;
    }
    // A loop blend at a fractional frame: root's x halfway between 0.3 and 0.
    SkeletonAnimationKey root = animation->SampleRootKey(SkeletonAnimation::kLoop, 0.875f);
    EXPECT_NEAR(0.15f, root.position[0], 1e-6f);
    // One frame gives that frame at every time in both modes.
    while (animation->frames.Count() > 1) {
        delete animation->frames[1];
        animation->frames.RemoveAt(1);
    }
    for (int mode : {0, 1}) {
        for (float time : {-3.0f, 0.0f, 0.6f, 9.0f}) {
            int a, b;
            float u;
            animation->MapTime(mode, time, &a, &b, &u);
            EXPECT_EQ(0, a);
            EXPECT_EQ(0, b);
        }
    }
    SkeletonAnimation::Free(animation);
}

TEST(SkeletonAnimationTime, WrapModeNames) {
    test_support::TestEngine engine;
    engine.RecordMessages();
    EXPECT_EQ(0, SkeletonAnimation::ParseWrapMode("LOOP"));
    EXPECT_EQ(1, SkeletonAnimation::ParseWrapMode("PLAY_ONCE"));
    EXPECT_EQ(1, SkeletonAnimation::ParseWrapMode("loop"));
    EXPECT_EQ((std::vector<std::string>{"Unknown wrap mode 'loop'."}), Popups());
    EXPECT_STREQ("LOOP", SkeletonAnimation::GetWrapModeName(0));
    EXPECT_STREQ("PLAY_ONCE", SkeletonAnimation::GetWrapModeName(7));
}

void ExpectKeysNear(const SkeletonAnimationKey& a, const SkeletonAnimationKey& b, float tolerance) {
    for (int i = 0; i < 3; i++) EXPECT_NEAR(a.position[i], b.position[i], tolerance);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(a.rotation[i], b.rotation[i], tolerance);
    EXPECT_NEAR(a.scale, b.scale, tolerance);
}

void ExpectSameAnimation(const SkeletonAnimation& a, const SkeletonAnimation& b, float tolerance) {
    EXPECT_STREQ(a.animation_name.c_str(), b.animation_name.c_str());
    EXPECT_STREQ(a.skeleton.c_str(), b.skeleton.c_str());
    EXPECT_EQ(a.frames_per_second, b.frames_per_second);
    EXPECT_EQ(a.additive, b.additive);
    EXPECT_FLOAT_EQ(a.length, b.length);
    ASSERT_EQ(a.bone_names.Count(), b.bone_names.Count());
    for (int i = 0; i < a.bone_names.Count(); i++) EXPECT_STREQ(a.bone_names[i].c_str(), b.bone_names[i].c_str());
    ASSERT_EQ(a.reference_frame.Count(), b.reference_frame.Count());
    for (int k = 0; k < a.reference_frame.Count(); k++) ExpectKeysNear(a.reference_frame[k], b.reference_frame[k], tolerance);
    ASSERT_EQ(a.frames.Count(), b.frames.Count());
    for (int f = 0; f < a.frames.Count(); f++) {
        ASSERT_EQ(a.frames[f]->keys.Count(), b.frames[f]->keys.Count());
        for (int k = 0; k < a.frames[f]->keys.Count(); k++) {
            ExpectKeysNear(a.frames[f]->keys[k], b.frames[f]->keys[k], tolerance);
            EXPECT_EQ(k, b.frames[f]->keys[k].bone_index);
        }
    }
}

TEST(SkeletonAnimationAdditive, FrameZeroIsIdentity) {
    SkeletonAnimation* source = StripAnimation();
    SkeletonAnimation* additive = StripAnimation();
    for (SkeletonAnimationFrame* frame : additive->frames) frame->keys[0].scale = 2.0f;
    for (SkeletonAnimationFrame* frame : source->frames) frame->keys[0].scale = 2.0f;
    additive->frames[0]->keys[1].position[1] = 0.5f;
    source->frames[0]->keys[1].position[1] = 0.5f;
    additive->MakeAdditive();
    EXPECT_TRUE(additive->additive);
    ASSERT_EQ(2, additive->reference_frame.Count());
    for (const SkeletonAnimationKey& key : additive->frames[0]->keys) ExpectKeysNear(SkeletonAnimationKey::Identity(0), key, 1e-6f);
    // Reference frame then each key on the right reproduces the source animation.
    Model model("strip");
    model_fixtures::BuildSkinnedStrip(&model);
    additive->BindToSkeleton(model.skeleton);
    source->BindToSkeleton(model.skeleton);
    SkeletonPose* a = SkeletonPose::Create(model.skeleton);
    SkeletonPose* b = SkeletonPose::Create(model.skeleton);
    a->ApplyAnimation(source, SkeletonAnimation::kPlayOnce, 0.5f);
    b->ApplyAnimation(additive, SkeletonAnimation::kPlayOnce, 0.5f);
    for (int i = 0; i < 2; i++) {
        for (int k = 0; k < 3; k++) EXPECT_NEAR(a->bones[i]->position[k], b->bones[i]->position[k], 1e-5f);
        for (int k = 0; k < 4; k++) EXPECT_NEAR(a->bones[i]->rotation[k], b->bones[i]->rotation[k], 1e-5f);
        EXPECT_NEAR(a->bones[i]->scale, b->bones[i]->scale, 1e-5f);
    }
    delete a;
    delete b;
    SkeletonAnimation::Free(source);
    SkeletonAnimation::Free(additive);
}

TEST(SkeletonAnimationBinding, BindsByNameAndChecksCompatibility) {
    Model model("strip");
    model_fixtures::BuildSkinnedStrip(&model);
    SkeletonAnimation* animation = StripAnimation();
    animation->bone_names[0] = "missing";
    EXPECT_FALSE(animation->IsCompatibleWith(model.skeleton));
    animation->BindToSkeleton(model.skeleton);
    EXPECT_EQ(-1, animation->frames[2]->keys[0].bone_index);
    EXPECT_EQ(1, animation->frames[2]->keys[1].bone_index);
    EXPECT_TRUE(animation->IsCompatibleWith(model.skeleton));
    Skeleton other("strip");
    EXPECT_FALSE(animation->IsCompatibleWith(&other));
    EXPECT_FALSE(animation->IsCompatibleWith(nullptr));
    // Keys bound to -1 are ignored by the pose.
    SkeletonPose* pose = SkeletonPose::Create(model.skeleton);
    pose->ApplyAnimation(animation, SkeletonAnimation::kLoop, 0.75f);
    EXPECT_EQ(0.0f, pose->bones[0]->position[0]);
    EXPECT_NE(1.0f, pose->bones[1]->rotation[0]);
    delete pose;
    SkeletonAnimation::Free(animation);
}

class AnimationFileTest : public SkeletonTest {};

TEST_F(AnimationFileTest, UncompressedRoundTripIsExact) {
    SkeletonAnimation* animation = StripAnimation();
    animation->frames[1]->keys[1].scale = 1.00001f;
    animation->MakeAdditive();
    ASSERT_TRUE(animation->SaveToFileAsContainer("anims/plain.anim", "UNCOMPRESSED"));
    SkeletonAnimation* loaded = SkeletonAnimation::LoadFromFile("anims/plain.anim");
    ExpectSameAnimation(*animation, *loaded, 0.0f);
    SkeletonAnimation::Free(loaded);
    SkeletonAnimation::Free(animation);
}

TEST_F(AnimationFileTest, CompressedDeltaSegmentBytesAndRoundTrip) {
    SkeletonAnimation animation;
    animation.animation_name = "a";
    animation.skeleton = "s";
    animation.frames_per_second = 29.5f;  // stored rounded: 30
    animation.bone_names.Add(String("b0"));
    animation.bone_names.Add(String("b1"));
    animation.bone_names.Add(String("b2"));
    SkeletonAnimationFrame* frame = new SkeletonAnimationFrame;
    SkeletonAnimationKey k0 = SkeletonAnimationKey::Identity(0), k1 = k0, k2 = k0;
    k0.position[0] = 2.0f;    // the first key stores all eight values
    k1.position[0] = 2.00005f;  // within 1e-4 of the running value: not stored
    k1.position[1] = 0.5f;
    k2.position[1] = 0.0f;      // x and y sit at 0, which differs from the running 2 and 0.5: stored
    k2.scale = 3.0f;
    frame->keys.Add(k0), frame->keys.Add(k1), frame->keys.Add(k2);
    animation.frames.Add(frame);
    ASSERT_TRUE(animation.SaveToFileAsContainer("anims/delta.anim", "COMPRESSED_DELTA"));

    BinaryContainer container;
    ASSERT_TRUE(container.LoadFromFile("anims/delta.anim"));
    const BinaryContainerSegment* info = container.FindSegment("INFO");
    ASSERT_NE(nullptr, info);
    std::string info_bytes(reinterpret_cast<const char*>(info->data), (size_t)info->data_size);
    static const char kInfo[] = "version\0\1\0\0\0animation_name\0a\0frames_per_second\0\x1e\0\0\0skeleton\0s\0tags\0";
    EXPECT_EQ(std::string(kInfo, sizeof(kInfo)), info_bytes);
    EXPECT_EQ(nullptr, container.FindSegment("REFERENCE_FRAME"));
    const BinaryContainerSegment* frames = container.FindSegment("FRAMES");
    ASSERT_NE(nullptr, frames);
    std::vector<uint8_t> expected;
    auto text = [&](const char* t) { expected.insert(expected.end(), t, t + strlen(t) + 1); };
    auto i32 = [&](int32_t v) { expected.insert(expected.end(), (uint8_t*)&v, (uint8_t*)&v + 4); };
    auto f32 = [&](float v) { expected.insert(expected.end(), (uint8_t*)&v, (uint8_t*)&v + 4); };
    text("compression_method");
    text("COMPRESSED_DELTA");
    i32(1);
    i32(0);
    expected.push_back(0xFF);
    for (float v : {2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}) f32(v);
    expected.push_back(0x02);  // position y only
    f32(0.5f);
    expected.push_back(0x83);  // position x, y and scale
    f32(0.0f);
    f32(0.0f);
    f32(3.0f);
    EXPECT_EQ(expected, std::vector<uint8_t>(frames->data, frames->data + frames->data_size));

    SkeletonAnimation loaded;
    ASSERT_TRUE(loaded.LoadFromContainer("anims/delta.anim"));
    EXPECT_EQ(30.0f, loaded.frames_per_second);
    loaded.frames_per_second = animation.frames_per_second;
    animation.length = loaded.length = 1.0f;
    ExpectSameAnimation(animation, loaded, 1e-4f);
    ExpectKeysNear(k0, loaded.frames[0]->keys[0], 0.0f);
    EXPECT_EQ(2.0f, loaded.frames[0]->keys[1].position[0]);
}

TEST_F(AnimationFileTest, CompressedDeltaRoundTripOfTheFixture) {
    SkeletonAnimation* animation = StripAnimation();
    ASSERT_TRUE(animation->SaveToFile("anims/strip.anim"));
    SkeletonAnimation* loaded = SkeletonAnimation::LoadFromFile("anims/strip.anim");
    ExpectSameAnimation(*animation, *loaded, 1e-4f);
    for (int f = 0; f < 4; f++) ExpectKeysNear(animation->frames[f]->keys[0], loaded->frames[f]->keys[0], 0.0f);
    SkeletonAnimation::Free(loaded);
    SkeletonAnimation::Free(animation);
}

TEST_F(AnimationFileTest, XmlRoundTripAndTags) {
    SkeletonAnimation* animation = StripAnimation();
    animation->frames[2]->keys[1].scale = 1.5f;
    animation->MakeAdditive();
    ASSERT_TRUE(animation->SaveToFile("anims/strip-xml.xml"));
    EXPECT_NE(std::string::npos, File("anims/strip-xml.xml").find("  <node id=\"tags\" value=\"ADDITIVE\" />\n"));
    SkeletonAnimation* loaded = SkeletonAnimation::LoadFromFile("anims/strip-xml.xml");
    ExpectSameAnimation(*animation, *loaded, 1e-6f);
    SkeletonAnimation::Free(loaded);
    SkeletonAnimation::Free(animation);

    struct Case {
        const char* tags;
        bool additive;
    } cases[] = {{"LOOPING;ADDITIVE", true}, {"ADDITIVE", true}, {"NONADDITIVE", false}, {"ADDITIVES, X", false}};
    int n = 0;
    for (const Case& c : cases) {
        std::string path = "anims/tags" + std::to_string(n++) + ".xml";
        File(path) = std::string("<?xml version=\"1.0\"?>\n<root><array id=\"INFO\"><node id=\"tags\" value=\"") + c.tags +
                     "\" /></array><array id=\"BONES\"><node id=\"root\" /></array>"
                     "<array id=\"FRAME_0\"><node px=\"1\" /><node px=\"2\" /></array><array id=\"FRAME_1\"></array></root>";
        SkeletonAnimation* tagged = SkeletonAnimation::LoadFromFile(path.c_str());
        EXPECT_EQ(c.additive, tagged->additive) << c.tags;
        EXPECT_EQ(30.0f, tagged->frames_per_second);
        EXPECT_FLOAT_EQ(2.0f / 30.0f, tagged->length);  // the empty frame array still counts
        ASSERT_EQ(1, tagged->frames.Count());
        EXPECT_EQ(1, tagged->frames[0]->keys.Count());  // keys beyond the bone names are dropped
        SkeletonAnimation::Free(tagged);
    }
}

TEST_F(AnimationFileTest, SavingReportsFailures) {
    SkeletonAnimation* animation = StripAnimation();
    test_support::MemoryFiles().read_only = true;
    EXPECT_FALSE(animation->SaveToFile("anims/locked.anim"));
    EXPECT_FALSE(animation->SaveToFile("anims/locked.xml"));
    test_support::MemoryFiles().read_only = false;
    EXPECT_FALSE(animation->SaveToFileAsContainer("anims/x.anim", "ZIP"));
    animation->skeleton = "";
    EXPECT_FALSE(animation->SaveToFile("anims/x.anim"));
    EXPECT_FALSE(animation->SaveToFile("anims/x.bin"));
    EXPECT_EQ((std::vector<std::string>{
                  "SaveToFileAsContainer: animation 'anims/x.anim' compression method 'ZIP' is not valid: not saving to file.",
                  "Animation 'anims/x.anim' is not valid: not saving to file.",
                  "Unknown animation save format 'anims/x.bin'."}),
              Popups());
    EXPECT_EQ(0u, test_support::MemoryFiles().files.count("anims/x.anim"));
    SkeletonAnimation::Free(animation);
}

// Replaces one segment of a saved ".anim" file.
void ReplaceSegment(const char* path, const char* segment, const std::vector<uint8_t>& bytes) {
    BinaryContainer in;
    ASSERT_TRUE(in.LoadFromFile(path));
    BinaryContainer out;
    for (int i = 0; i < in.GetSegmentCount(); i++) {
        const BinaryContainerSegment* s = in.GetSegmentAt(i);
        if (strcmp(s->name.c_str(), segment) == 0) out.AddSegment(segment, bytes.data(), (int32_t)bytes.size(), true);
        else out.AddSegment(s->name.c_str(), s->data, s->data_size, true);
    }
    ASSERT_TRUE(out.SaveToFile(path, false));
}

TEST_F(AnimationFileTest, BrokenContainersAreRefusedWithinTheirBytes) {
    auto frames_segment = [](int32_t frame_count, int32_t first_number, size_t key_bytes) {
        std::vector<uint8_t> bytes;
        const char* method = "compression_method\0UNCOMPRESSED";
        bytes.insert(bytes.end(), method, method + 32);
        bytes.insert(bytes.end(), (uint8_t*)&frame_count, (uint8_t*)&frame_count + 4);
        bytes.insert(bytes.end(), (uint8_t*)&first_number, (uint8_t*)&first_number + 4);
        bytes.resize(bytes.size() + key_bytes, 0);
        return bytes;
    };
    const int32_t huge = 0x7FFFFFFF;
    std::vector<uint8_t> huge_bones((uint8_t*)&huge, (uint8_t*)&huge + 4);
    std::vector<uint8_t> unterminated = {1, 0, 0, 0, 'r', 'o'};
    struct Case {
        const char* segment;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"FRAMES", frames_segment(1, 1, 64), "Animation 'anims/broken.anim' frames are corrupted. Not loading."},
        {"FRAMES", frames_segment(huge, 0, 64), "Animation 'anims/broken.anim' frames are corrupted. Not loading."},
        {"FRAMES", frames_segment(1, 0, 40), "Animation 'anims/broken.anim' frames are corrupted. Not loading."},
        {"BONES", huge_bones, "Animation 'anims/broken.anim' segment 'BONES' is shorter than its contents. Not loading."},
        {"BONES", unterminated, "Animation 'anims/broken.anim' segment 'BONES' is shorter than its contents. Not loading."},
        {"REFERENCE_FRAME", std::vector<uint8_t>(40, 0),
         "Animation 'anims/broken.anim' segment 'REFERENCE_FRAME' is shorter than its contents. Not loading."},
    };
    for (const Case& c : cases) {
        SkeletonAnimation* animation = StripAnimation();
        animation->MakeAdditive();
        ASSERT_TRUE(animation->SaveToFileAsContainer("anims/broken.anim", "UNCOMPRESSED"));
        SkeletonAnimation::Free(animation);
        ReplaceSegment("anims/broken.anim", c.segment, c.bytes);
        test_support::ClearMessages();
        SkeletonAnimation* loaded = SkeletonAnimation::LoadFromFile("anims/broken.anim");
        EXPECT_EQ(0, loaded->frames.Count()) << c.message;
        EXPECT_EQ((std::vector<std::string>{c.message}), Popups());
        SkeletonAnimation::Free(loaded);
    }
    test_support::ClearMessages();
    SkeletonAnimation* missing = SkeletonAnimation::LoadFromFile("anims/none.anim");
    EXPECT_EQ(0, missing->frames.Count());
    EXPECT_EQ((std::vector<std::string>{"Animation file 'anims/none.anim' not found."}), Popups());
    SkeletonAnimation::Free(missing);
}

TEST_F(AnimationFileTest, AdditiveByName) {
    SkeletonAnimation* animation = StripAnimation();
    ASSERT_TRUE(animation->SaveToFile("anims/strip-additive.anim"));
    SkeletonAnimation::Free(animation);
    SkeletonAnimation* loaded = SkeletonAnimation::LoadFromFile("anims/strip-additive.anim");
    EXPECT_TRUE(loaded->additive);
    for (const SkeletonAnimationKey& key : loaded->frames[0]->keys) ExpectKeysNear(SkeletonAnimationKey::Identity(0), key, 1e-6f);
    SkeletonAnimation::Free(loaded);
    SkeletonAnimation* placeholder = SkeletonAnimation::CreatePlaceholder("x.anim");
    EXPECT_STREQ("PLACEHOLDER", placeholder->animation_name.c_str());
    EXPECT_EQ(30.0f, placeholder->frames_per_second);
    EXPECT_EQ(1.0f, placeholder->length);
    EXPECT_EQ(nullptr, SkeletonAnimation::Free(placeholder));
}

// ---- Poses

void ExpectMatrixNear(const float* expected, const float* actual, float tolerance) {
    for (int k = 0; k < 16; k++) EXPECT_NEAR(expected[k], actual[k], tolerance) << k;
}

TEST(SkeletonPoseMatrices, IdentityPoseGivesTheRootTransform) {
    Model model("strip");
    model_fixtures::BuildSkinnedStrip(&model);
    // A rotated rest matrix for the tip, so the inverse is not a plain translation.
    float* rest = model.skeleton->bones[1]->rest;
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    rest[0] = c, rest[1] = -s, rest[4] = s, rest[5] = c;
    memcpy(model.skeleton->bones[1]->inverse_rest, rest, 64);
    InvertMatrix4(model.skeleton->bones[1]->inverse_rest);
    SkeletonPose* pose = SkeletonPose::Create(model.skeleton);
    EXPECT_TRUE(pose->changed);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (SkeletonPoseBone* bone : pose->bones) ExpectMatrixNear(identity, bone->skinning_matrix, 1e-6f);
    const float root[16] = {0, -2, 0, 5, 2, 0, 0, -1, 0, 0, 2, 3, 0, 0, 0, 1};
    pose->CalculateMatrices(root);
    for (SkeletonPoseBone* bone : pose->bones) ExpectMatrixNear(root, bone->skinning_matrix, 1e-5f);
    // The tip's bone matrix is root o rest.
    EXPECT_NEAR(root[2] * 1.5f + root[3], pose->bones[1]->bone_matrix[3], 1e-5f);
    EXPECT_NEAR(root[10] * 1.5f + root[11], pose->bones[1]->bone_matrix[11], 1e-5f);
    // A scale of 2 doubles the length of the local axes.
    pose->bones[0]->scale = 2.0f;
    pose->CalculateMatrices(identity);
    EXPECT_FLOAT_EQ(2.0f, pose->bones[0]->bone_matrix[0]);
    EXPECT_FLOAT_EQ(2.0f, pose->bones[0]->bone_matrix[10]);
    delete pose;
}

TEST(SkeletonPoseBlending, WeightsAndBlendWeights) {
    Model model("strip");
    model_fixtures::BuildSkinnedStrip(&model);
    SkeletonAnimation* animation = StripAnimation();
    animation->BindToSkeleton(model.skeleton);
    SkeletonPose* pose = SkeletonPose::Create(model.skeleton);
    pose->bones[0]->weight = 0.5f;
    pose->bones[1]->weight = 0.0f;
    pose->ApplyAnimation(animation, SkeletonAnimation::kPlayOnce, 0.75f);  // frame 3: root x 0.3
    EXPECT_NEAR(0.15f, pose->bones[0]->position[0], 1e-6f);
    EXPECT_EQ(1.0f, pose->bones[1]->rotation[0]);
    pose->BlendAnimation(animation, SkeletonAnimation::kPlayOnce, 0.75f, 0.5f);
    EXPECT_NEAR(0.225f, pose->bones[0]->position[0], 1e-6f);
    EXPECT_EQ(1.0f, pose->bones[1]->rotation[0]);
    pose->ApplyKeys(animation->frames[1]->keys);
    EXPECT_NEAR(0.1625f, pose->bones[0]->position[0], 1e-6f);
    EXPECT_EQ(1.0f, pose->bones[1]->rotation[0]);

    // A blend weight of 1 is exactly ApplyAnimation; 0 leaves even the changed flag.
    SkeletonPose* other = SkeletonPose::Create(model.skeleton);
    pose->ResetBoneWeights();
    pose->BlendAnimation(animation, SkeletonAnimation::kLoop, 0.4f, 1.0f);
    other->ApplyAnimation(animation, SkeletonAnimation::kLoop, 0.4f);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(0, memcmp(other->bones[i]->position, pose->bones[i]->position, 12));
        EXPECT_EQ(0, memcmp(other->bones[i]->rotation, pose->bones[i]->rotation, 16));
    }
    other->changed = false;
    other->BlendAnimation(animation, SkeletonAnimation::kLoop, 0.4f, 0.0f);
    EXPECT_FALSE(other->changed);

    // An additive key with w below 0 is applied through its negation.
    SkeletonAnimation additive;
    additive.additive = true;
    additive.bone_names.Add(String("tip"));
    SkeletonAnimationFrame* frame = new SkeletonAnimationFrame;
    SkeletonAnimationKey key = SkeletonAnimationKey::Identity(0);
    key.rotation[0] = -std::cos(0.25f), key.rotation[3] = -std::sin(0.25f);
    frame->keys.Add(key);
    additive.frames.Add(frame);
    additive.BindToSkeleton(model.skeleton);
    SkeletonPose* added = SkeletonPose::Create(model.skeleton);
    added->BlendAnimation(&additive, SkeletonAnimation::kLoop, 0.0f, 1.0f);
    EXPECT_NEAR(std::cos(0.25f), added->bones[1]->rotation[0], 1e-6f);
    EXPECT_NEAR(std::sin(0.25f), added->bones[1]->rotation[3], 1e-6f);
    delete added;
    delete other;
    delete pose;
    SkeletonAnimation::Free(animation);
}

// A pose is told when an animation at a time sets every bone anew: then what the pose held
// before does not reach the result.
TEST(SkeletonPoseBlending, KeptArcsSampleToTheBitOfArcsWorkedOut) {
    Model model("strip");
    model_fixtures::BuildSkinnedStrip(&model);
    // The same animations with and without the arcs kept: plain, additive, and one whose keys
    // changed after its arcs were kept (those arcs no longer match and are worked out).
    SkeletonAnimation* plain[2] = {StripAnimation(), StripAnimation()};
    SkeletonAnimation* additive[2] = {StripAnimation(), StripAnimation()};
    SkeletonAnimation* changed[2] = {StripAnimation(), StripAnimation()};
    for (int kept = 0; kept < 2; kept++) {
        for (SkeletonAnimation* animation : {plain[kept], additive[kept], changed[kept]}) {
            animation->BindToSkeleton(model.skeleton);
        }
        additive[kept]->MakeAdditive();
        if (kept) {
            for (SkeletonAnimation* animation : {plain[kept], additive[kept], changed[kept]}) animation->KeepArcs();
        }
        for (SkeletonAnimationFrame* frame : changed[kept]->frames) {
            frame->keys[1].rotation[1] = 0.25f;
            frame->keys[1].rotation[0] = std::sqrt(1.0f - 0.25f * 0.25f - frame->keys[1].rotation[2] * frame->keys[1].rotation[2]);
        }
    }
    ASSERT_EQ(plain[1]->frames[3]->arcs_to_next.Count(), 2);  // the last frame's arcs lead to the first
    EXPECT_EQ(plain[0]->frames[3]->arcs_to_next.Count(), 0);
    struct Case {
        int wrap_mode;
        float time, weight;
    } const cases[] = {
        {SkeletonAnimation::kLoop, 0.1f, 1.0f},     {SkeletonAnimation::kLoop, 0.9f, 1.0f},  // frames 3 and 0
        {SkeletonAnimation::kLoop, 0.6f, 0.4f},     {SkeletonAnimation::kPlayOnce, 0.3f, 1.0f},
        {SkeletonAnimation::kPlayOnce, 5.0f, 0.7f},  // the last frame twice
    };
    for (const Case& c : cases) {
        for (SkeletonAnimation** pair : {plain, additive, changed}) {
            SCOPED_TRACE(testing::Message() << "time " << c.time << " weight " << c.weight << " "
                                            << (pair == plain ? "plain" : pair == additive ? "additive" : "changed"));
            SkeletonPose* poses[2] = {SkeletonPose::Create(model.skeleton), SkeletonPose::Create(model.skeleton)};
            for (int kept = 0; kept < 2; kept++) {
                poses[kept]->bones[1]->rotation[0] = 0.6f, poses[kept]->bones[1]->rotation[3] = 0.8f;
                poses[kept]->BlendAnimation(pair[kept], c.wrap_mode, c.time, c.weight);
            }
            for (int i = 0; i < poses[0]->bones.Count(); i++) {
                EXPECT_EQ(0, memcmp(poses[0]->bones[i]->position, poses[1]->bones[i]->position, 12)) << i;
                EXPECT_EQ(0, memcmp(poses[0]->bones[i]->rotation, poses[1]->bones[i]->rotation, 16)) << i;
                EXPECT_EQ(poses[0]->bones[i]->scale, poses[1]->bones[i]->scale) << i;
            }
            delete poses[0];
            delete poses[1];
        }
    }
    for (SkeletonAnimation** pair : {plain, additive, changed}) {
        SkeletonAnimation::Free(pair[0]);
        SkeletonAnimation::Free(pair[1]);
    }
}

TEST(SkeletonPoseBlending, SamplesEveryBoneOnlyWhenBothFramesKeyEachBone) {
    Model model("strip");
    model_fixtures::BuildSkinnedStrip(&model);
    SkeletonAnimation* full = StripAnimation();
    full->BindToSkeleton(model.skeleton);
    SkeletonAnimation* gap = StripAnimation();  // frame 2 keys the root twice and not the tip
    gap->BindToSkeleton(model.skeleton);
    gap->frames[2]->keys[1].bone_index = 0;
    SkeletonAnimation* stray = StripAnimation();  // frame 1 keys a bone the skeleton lacks
    stray->BindToSkeleton(model.skeleton);
    stray->frames[1]->keys[1].bone_index = 7;
    SkeletonAnimation* additive = StripAnimation();
    additive->BindToSkeleton(model.skeleton);
    additive->MakeAdditive();
    SkeletonAnimation empty;
    SkeletonPose* pose = SkeletonPose::Create(model.skeleton);
    struct Case {
        const SkeletonAnimation* animation;
        int wrap_mode;
        float time;
        bool every_bone;
    } const cases[] = {
        {full, SkeletonAnimation::kLoop, 0.1f, true},
        {full, SkeletonAnimation::kLoop, 0.9f, true},      // frames 3 and 0
        {full, SkeletonAnimation::kPlayOnce, 5.0f, true},  // the last frame twice
        {gap, SkeletonAnimation::kLoop, 0.1f, true},       // frames 0 and 1
        {gap, SkeletonAnimation::kLoop, 0.6f, false},      // frame 2 first
        {stray, SkeletonAnimation::kLoop, 0.3f, false},
        {stray, SkeletonAnimation::kLoop, 0.6f, true},
        {additive, SkeletonAnimation::kLoop, 0.1f, false},
        {&empty, SkeletonAnimation::kLoop, 0.1f, false},
        {nullptr, SkeletonAnimation::kLoop, 0.1f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "time " << c.time << " wrap " << c.wrap_mode);
        EXPECT_EQ(c.every_bone, pose->SamplesEveryBone(c.animation, c.wrap_mode, c.time));
        if (!c.every_bone) continue;
        // Two poses that held different values end equal to the bit.
        SkeletonPose* other = SkeletonPose::Create(model.skeleton);
        for (SkeletonPoseBone* bone : other->bones) {
            bone->position[1] = 3.0f;
            bone->rotation[0] = 0.6f, bone->rotation[1] = 0.8f;
            bone->scale = 2.0f;
        }
        pose->ResetBoneWeights();
        pose->ApplyAnimation(c.animation, c.wrap_mode, c.time);
        other->ApplyAnimation(c.animation, c.wrap_mode, c.time);
        for (int i = 0; i < pose->bones.Count(); i++) {
            EXPECT_EQ(0, memcmp(other->bones[i]->position, pose->bones[i]->position, 12));
            EXPECT_EQ(0, memcmp(other->bones[i]->rotation, pose->bones[i]->rotation, 16));
            EXPECT_EQ(other->bones[i]->scale, pose->bones[i]->scale);
        }
        delete other;
    }
    delete pose;
    for (SkeletonAnimation* animation : {full, gap, stray, additive}) SkeletonAnimation::Free(animation);
}

}  // namespace
