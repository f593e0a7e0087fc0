#include "framework/stage/objects/stage_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/render/particles/particle_effect.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_particle_emitter.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::MessageKind;

const float kPi = 3.14159265f;

class StageObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        stage_.Initialize(40, 20, true, 2);
        test_support::ClearMessages();
    }
    void TearDown() override { stage_.Free(); }

    StageObject* Create(int32_t type, float x, float y, float angle = 0.0f, float scale = 1.0f) {
        StageObjectCreateInfo info;
        info.type = type;
        info.position[0] = x;
        info.position[1] = y;
        info.angles[2] = angle;
        info.scale = scale;
        StageObject* object = stage_.CreateStageObject(info);
        if (object) stage_.FinishStageObjectCreation(object, true);
        return object;
    }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
};

void ExpectNear(const float* actual, std::vector<float> expected, const char* what) {
    for (size_t i = 0; i < expected.size(); i++) EXPECT_NEAR(actual[i], expected[i], 1e-3f) << what << " " << i;
}

TEST(StageObjectTransformTest, LocalMatricesFollowTranslationScaleAndRotations) {
    struct Case {
        float position[3], angles[3], scale;
        float point[3], expected[3];
    } cases[] = {
        {{10, 20, 30}, {0, 0, 0}, 1, {1, 2, 3}, {11, 22, 33}},
        {{0, 0, 0}, {0, 0, kPi / 2}, 1, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {0, 0, 0}, 3, {1, 2, 3}, {3, 6, 9}},
        // The x and y angles turn the other way.
        {{0, 0, 0}, {kPi / 2, 0, 0}, 1, {0, 1, 0}, {0, 0, -1}},
        {{0, 0, 0}, {0, kPi / 2, 0}, 1, {1, 0, 0}, {0, 0, 1}},
        {{5, 0, 0}, {0, 0, kPi}, 2, {1, 0, 0}, {3, 0, 0}},
    };
    for (const Case& c : cases) {
        StageObjectTransform t;
        for (int i = 0; i < 3; i++) {
            t.position[i] = c.position[i];
            t.angles[i] = c.angles[i];
        }
        t.scale = c.scale;
        t.UpdateMatrices();
        float p[3];
        for (int row = 0; row < 3; row++) {
            const float* m = t.world_matrix + row * 4;
            p[row] = m[0] * c.point[0] + m[1] * c.point[1] + m[2] * c.point[2] + m[3];
        }
        ExpectNear(p, {c.expected[0], c.expected[1], c.expected[2]}, "point");
        float product[16];
        MultiplyMatrices4x4(product, t.world_matrix, t.GetInverseWorldMatrix());
        ExpectNear(product, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "identity");
        // The quaternion is the same rotation: it turns (1, 0, 0) like the matrix does.
        float q[4];
        t.GetRotationQuaternion(q);
        const float w = q[0], x = q[1], y = q[2], z = q[3];
        const float rotated_x[3] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)};
        ExpectNear(rotated_x, {t.world_matrix[0] / c.scale, t.world_matrix[4] / c.scale, t.world_matrix[8] / c.scale},
                   "quaternion");
    }
}

// A turn about z alone gives, bit for bit, the matrix of the three rotations multiplied out
// (Rz x Ry x Rx with cosines of 1 and signed zero sines), zeros of either sign included; a NaN
// entry only has to be a NaN.
TEST(StageObjectTransformTest, TurnsAboutZAloneMatchTheFullProduct) {
    const float kNaN = std::nanf(""), kInfinity = INFINITY;
    struct Case {
        float angles[3], scale;
    } cases[] = {
        {{0, 0, 0}, 1},          {{-0.0f, -0.0f, -0.0f}, 1}, {{0, -0.0f, 1e-30f}, 1},  {{0, 0, kPi / 2}, 2.5f},
        {{0, 0, -kPi}, 1},       {{-0.0f, 0, 3 * kPi}, 0.5f}, {{0, 0, -123.456f}, 1},   {{0, 0, 1e20f}, 1},
        {{0, 0, kNaN}, 1},       {{0, 0, kInfinity}, 1},     {{0, 0, 0.25f}, -2},       {{0.3f, 0, 0.25f}, 1},
        {{0, -0.7f, 0.25f}, 1},  {{kNaN, 0, 1}, 1},
    };
    for (const Case& c : cases) {
        StageObjectTransform t;
        for (int i = 0; i < 3; i++) {
            t.position[i] = 10.0f * (i + 1);
            t.angles[i] = c.angles[i];
        }
        t.scale = c.scale;
        float local[16];
        t.GetLocalMatrix(local);
        const float* a = c.angles;
        const float cz = std::cos(a[2]), sz = std::sin(a[2]);
        const float cy = a[1] == 0.0f ? 1.0f : std::cos(-a[1]), sy = a[1] == 0.0f ? -a[1] : std::sin(-a[1]);
        const float cx = a[0] == 0.0f ? 1.0f : std::cos(-a[0]), sx = a[0] == 0.0f ? -a[0] : std::sin(-a[0]);
        const float rz[16] = {cz, -sz, 0, 0, sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float ry[16] = {cy, 0, sy, 0, 0, 1, 0, 0, -sy, 0, cy, 0, 0, 0, 0, 1};
        const float rx[16] = {1, 0, 0, 0, 0, cx, -sx, 0, 0, sx, cx, 0, 0, 0, 0, 1};
        float rotation[16];
        MultiplyMatrices4x4(rotation, rz, ry);
        MultiplyMatrices4x4(rotation, rotation, rx);
        float expected[16] = {0, 0, 0, t.position[0], 0, 0, 0, t.position[1], 0, 0, 0, t.position[2], 0, 0, 0, 1};
        for (int row = 0; row < 3; row++) {
            for (int column = 0; column < 3; column++) expected[row * 4 + column] = rotation[row * 4 + column] * c.scale;
        }
        for (int i = 0; i < 16; i++) {
            uint32_t got, want;
            memcpy(&got, &local[i], sizeof got);
            memcpy(&want, &expected[i], sizeof want);
            // A NaN's sign bit depends on the order the compiler gives a sum's operands: any NaN
            // matches any NaN, every other value bit for bit.
            if (std::isnan(local[i]) && std::isnan(expected[i])) continue;
            EXPECT_EQ(got, want) << "angles " << a[0] << " " << a[1] << " " << a[2] << ", entry " << i;
        }
    }
}

// The inverse read after any change is, bit for bit, InvertMatrix4 of the world matrix as it
// stands: after an update, a second update before any read, a whole matrix set, a copy and a
// reset, for translations, turns about each axis, scales of either sign and a parent's chain.
TEST(StageObjectTransformTest, TheInverseReadIsTheInverseOfTheCurrentWorldMatrix) {
    struct Case {
        const char* what;
        float position[3], angles[3], scale;
        bool parented;
    } cases[] = {
        {"translation", {10, -20, 30}, {0, 0, 0}, 1, false},
        {"turn about z", {1, 2, 3}, {0, 0, 0.7f}, 1, false},
        {"turns about x and y", {1, 2, 3}, {0.3f, -1.1f, 2}, 1, false},
        {"scale", {0, 0, 0}, {0, 0, -2.5f}, 3.5f, false},
        {"negative scale", {4, 5, 6}, {0, 0, 1}, -2, false},
        {"signed zeros", {-0.0f, 0, -0.0f}, {-0.0f, 0, -0.0f}, 1, false},
        {"parented", {7, 8, 9}, {0.2f, 0, 1.3f}, 0.5f, true},
    };
    auto expect_inverse_of_world = [](const StageObjectTransform& t, const char* what, const char* when) {
        float want[16];
        memcpy(want, t.world_matrix, sizeof want);
        InvertMatrix4(want);
        const float* got = t.GetInverseWorldMatrix();
        EXPECT_EQ(0, memcmp(want, got, sizeof want)) << what << ": " << when;
        float copied[16];
        t.GetInverseWorldMatrix(copied);
        EXPECT_EQ(0, memcmp(want, copied, sizeof want)) << what << ": " << when << " (copied out)";
    };
    for (const Case& c : cases) {
        StageObjectTransform parent;
        parent.position[0] = -50;
        parent.angles[2] = 0.9f;
        parent.scale = 2;
        parent.UpdateMatrices();
        StageObjectTransform t;
        if (c.parented) t.parent_transform = &parent;
        for (int i = 0; i < 3; i++) {
            t.position[i] = c.position[i];
            t.angles[i] = c.angles[i];
        }
        t.scale = c.scale;
        t.UpdateMatrices();
        expect_inverse_of_world(t, c.what, "updated");
        // Moved twice between reads: the read follows the last move.
        t.position[0] += 3;
        t.UpdateMatrices();
        t.angles[2] += 0.5f;
        t.UpdateMatrices();
        expect_inverse_of_world(t, c.what, "updated twice");
        StageObjectTransform copy;
        t.position[1] -= 1;
        t.UpdateMatrices();
        copy = t;  // copied before its inverse was read
        expect_inverse_of_world(copy, c.what, "copied");
        float placed[16];
        MultiplyMatrices4x4(placed, parent.world_matrix, t.world_matrix);
        t.SetWorldMatrix(placed);
        expect_inverse_of_world(t, c.what, "set whole");
        t.ResetKeepingParent();
        expect_inverse_of_world(t, c.what, "reset");
    }
}

TEST_F(StageObjectTest, ChildMatricesComposeWithTheParents) {
    StageObject* parent = Create(SO_TYPE_MARKER, 100, 50, kPi / 2, 2.0f);
    StageObject* child = Create(SO_TYPE_MARKER, 10, 0, kPi / 4);
    ASSERT_TRUE(parent && child);
    child->SetParent(parent, true);
    EXPECT_EQ(child->GetParent(), parent);
    EXPECT_EQ(child->transform.parent_transform, &parent->transform);
    ASSERT_EQ(parent->children.Count(), 1);
    ExpectNear(child->transform.stage_position, {100, 70, 0}, "stage position");
    EXPECT_NEAR(child->transform.GetStageAngle(), 3 * kPi / 4, 1e-5f);
    EXPECT_NEAR(child->transform.GetStageScale(), 2.0f, 1e-6f);
    const vec3_t x_axis = child->transform.GetXAxis();
    EXPECT_NEAR(x_axis.x, -std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(x_axis.y, std::sqrt(0.5f), 1e-5f);

    // Moving the parent moves the child.
    stage_.SetStageObjectPosition(parent, vec3_t{200, 50, 0});
    ExpectNear(child->transform.stage_position, {200, 70, 0}, "after the move");

    // Reparenting keeping the stage transform leaves the child where it is.
    child->SetParentKeepingStageTransform(nullptr, true);
    EXPECT_EQ(child->GetParent(), nullptr);
    ExpectNear(child->transform.stage_position, {200, 70, 0}, "kept");
    EXPECT_NEAR(child->transform.GetAngle(), 3 * kPi / 4, 1e-5f);
    EXPECT_NEAR(child->transform.scale, 2.0f, 1e-6f);
}

TEST_F(StageObjectTest, AChildOfADeletedParentKeepsItsStagePositionAndAngle) {
    StageObject* parent = Create(SO_TYPE_MARKER, 100, 50, kPi / 2, 2.0f);
    StageObject* child = Create(SO_TYPE_MARKER, 10, 0, 0.1f);
    child->SetParent(parent, true);
    child->DetachFromParentKeepingStageTransform();
    EXPECT_EQ(parent->children.Count(), 0);
    ExpectNear(child->transform.stage_position, {100, 70, 0}, "stage position");
    EXPECT_NEAR(child->transform.GetAngle(), kPi / 2 + 0.1f, 1e-5f);
    EXPECT_EQ(child->transform.GetStageScale(), 1.0f);
}

TEST_F(StageObjectTest, SetParentRefusesItselfAncestorsAndCycles) {
    StageObject* grandparent = Create(SO_TYPE_MARKER, 0, 0);
    StageObject* parent = Create(SO_TYPE_MARKER, 0, 0);
    StageObject* child = Create(SO_TYPE_MARKER, 0, 0);
    parent->SetParent(grandparent, true);
    child->SetParent(parent, true);
    test_support::ClearMessages();

    struct Case {
        StageObject* object;
        StageObject* new_parent;
        const char* popup;
    } cases[] = {
        {child, child, "StageObject::SetParent Trying to parent object %#d to itself. Not doing that."},
        {child, grandparent, "StageObject::SetParent Trying to parent stage object %#d to its ancestor. Not doing that."},
        {grandparent, child,
         "StageObject::SetParent New parent is ancestor of this stage object (ref #%d). Not setting reference as it "
         "would result in circular reference loop."},
    };
    for (const Case& c : cases) {
        StageObject* before = c.object->GetParent();
        test_support::ClearMessages();
        c.object->SetParent(c.new_parent, true);
        EXPECT_EQ(c.object->GetParent(), before);
        char expected[512];
        snprintf(expected, sizeof expected, c.popup, c.object->handle_index);
        EXPECT_EQ(test_support::LeveledTexts(MessageKind::kPopup), std::vector<std::string>{"1 " + std::string(expected)});
    }
    EXPECT_EQ(grandparent->children.Count(), 1);
    EXPECT_EQ(parent->children.Count(), 1);
    // Moving up the chain goes through no parent.
    child->SetParent(nullptr, true);
    child->SetParent(grandparent, true);
    EXPECT_EQ(child->GetParent(), grandparent);
    EXPECT_EQ(grandparent->CountChildrenOfType(SO_TYPE_MARKER), 2);
}

TEST_F(StageObjectTest, ObjectsAreFiledIntoTheChunkUnderTheirRoot) {
    StageObject* marker = Create(SO_TYPE_MARKER, 1500, 100);
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->IsGlobal());  // taken objects are global until filed
    marker->SetGlobal(false, true);
    EXPECT_FALSE(marker->IsGlobal());
    EXPECT_EQ(marker->chunk_index, 1);
    EXPECT_EQ(marker->birth_chunk_index, 1);
    StageChunk* east = stage_.GetChunk(1);
    StageChunk* west = stage_.GetChunk(0);
    ASSERT_EQ(east->objects[SO_TYPE_MARKER].Count(), 1);
    EXPECT_EQ(east->objects[SO_TYPE_MARKER][0], marker);
    EXPECT_EQ(marker->chunk_list_index, 0);
    EXPECT_EQ(marker->GetChunk(), east);

    // Moves follow the object into another chunk while its chunk is loaded.
    east->loaded = true;
    east->state = CHUNK_STATE_LOADED;

    // A child follows its root, not its own position.
    StageObject* child = Create(SO_TYPE_LIGHT, -1400, 0);
    child->SetParent(marker, true);
    EXPECT_EQ(child->chunk_index, 1);
    EXPECT_FALSE(child->IsGlobal());

    stage_.SetStageObjectPosition(marker, vec3_t{100, 100, 0});
    EXPECT_EQ(marker->chunk_index, 0);
    EXPECT_EQ(child->chunk_index, 0);
    EXPECT_EQ(east->objects[SO_TYPE_MARKER].Count(), 0);
    EXPECT_EQ(west->objects[SO_TYPE_MARKER].Count(), 1);
    EXPECT_EQ(west->objects[SO_TYPE_LIGHT].Count(), 1);
    EXPECT_EQ(marker->birth_chunk_index, 1);
    // Left its birth chunk: in the world although its chunk is not loaded.
    east->loaded = false;
    EXPECT_TRUE(marker->IsInWorld());
    EXPECT_NE(east->dirty & CHUNK_DIRTY_OBJECTS, 0u);
}

// A prop actor is kept out of its chunk's lists and only knows the chunk's index; other actors
// are filed like every object.
TEST_F(StageObjectTest, PropActorsOnlyKeepTheirChunkIndex) {
    struct Case {
        const char* what;
        uint32_t flags;
        int listed;
    } cases[] = {
        {"solid actor", ACTOR_FLAG_SOLID, 1},
        {"prop", ACTOR_FLAG_PROP, 0},
        {"solid prop", ACTOR_FLAG_SOLID | ACTOR_FLAG_PROP, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = 1500;
        info.position[1] = 100;
        SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        ASSERT_NE(actor, nullptr);
        actor->attributes.actor_flags = c.flags;
        stage_.FinishStageObjectCreation(actor, true);
        actor->SetGlobal(false, true);
        EXPECT_EQ(actor->chunk_index, 1);
        EXPECT_EQ(stage_.GetChunk(1)->objects[SO_TYPE_ACTOR].Count(), c.listed);
        EXPECT_EQ(actor->chunk_list_index >= 0, c.listed == 1);
        stage_.DeleteStageObject(actor);
    }
}

TEST_F(StageObjectTest, DeletingAnObjectDeletesItsChildrenAndInvalidatesHandles) {
    StageObject* parent = Create(SO_TYPE_MARKER, 10, 10);
    StageObject* child = Create(SO_TYPE_LIGHT, 0, 0);
    child->SetParent(parent, true);
    const so_handle parent_handle = parent->GetHandle();
    const so_handle child_handle = child->GetHandle();
    EXPECT_EQ(stage_.GetStageObjectByHandle(child_handle), child);
    stage_.DeleteStageObject(parent);
    EXPECT_EQ(parent->serial, 0u);
    EXPECT_EQ(child->serial, 0u);
    EXPECT_EQ(stage_.GetStageObjectByHandle(parent_handle), nullptr);
    EXPECT_EQ(stage_.GetStageObjectByHandle(child_handle), nullptr);
    EXPECT_EQ(stage_.GetStageObjectCount(SO_TYPE_MARKER), 0);
    EXPECT_EQ(stage_.GetStageObjectCount(SO_TYPE_LIGHT), 0);
    // The slot is reused by the next object, whose serial differs.
    StageObject* next = Create(SO_TYPE_MARKER, 0, 0);
    EXPECT_EQ(static_cast<uint32_t>(next->handle_index), parent_handle & 0x1FFFFu);
    EXPECT_EQ(stage_.GetStageObjectByHandle(parent_handle), nullptr);
}

TEST_F(StageObjectTest, TypeNamesAndIdentity) {
    const struct {
        int32_t type;
        const char* name;
    } types[] = {{1, "LIGHT"}, {2, "MARKER"}, {3, "ACTOR"}, {4, "SOUND_SOURCE"}, {5, "DECAL"},
                 {6, "PARTICLE_EMITTER"}, {7, "CAMERA"}};
    for (const auto& t : types) {
        EXPECT_STREQ(StageObject::TypeToString(t.type), t.name);
        EXPECT_EQ(StageObject::TypeFromString(t.name), t.type);
    }
    EXPECT_STREQ(StageObject::TypeToString(0), "UNKNOWN");
    EXPECT_STREQ(StageObject::TypeToString(8), "UNKNOWN");
    EXPECT_EQ(StageObject::TypeFromString(nullptr), 0);
    EXPECT_EQ(StageObject::TypeFromString("light"), 0);
    EXPECT_STREQ(StageObject::PersistencyToString(4), "ERROR");

    StageObject object;
    object.puid = 0;
    EXPECT_EQ(object.GetPUIDRandomValue(), 0.0f);
    object.puid = 1;
    EXPECT_NEAR(object.GetPUIDRandomValue(), (1103515245u % 65535u) / 65535.0f, 1e-6f);
    object.SetId("  \tgate_1 \r\n");
    EXPECT_STREQ(object.GetId(), "gate_1");
    object.SetId(" \t ");
    EXPECT_STREQ(object.GetId(), "");
    object.handle_index = 5;
    object.serial = 0x4003;
    EXPECT_EQ(object.GetHandle(), 5u + (3u << 17));
}

TEST_F(StageObjectTest, DebugTextsDescribeTheObject) {
    StageObject* marker = Create(SO_TYPE_MARKER, 1500, 100);
    marker->SetGlobal(false, true);
    marker->SetId("door");
    EXPECT_STREQ(marker->GetDescription().c_str(), "MARKER id='door' pos=(1500,100,0)");
    const std::string debug = marker->GetDebugDescription().c_str();
    EXPECT_EQ(debug, "MARKER PUID=" + std::to_string(marker->puid) + " id='door' chunk=1@(1,0) pos=(1500,100,0)");
    const std::string info = marker->GetDebugInfo(false).c_str();
    EXPECT_EQ(info.find('\n'), std::string::npos);
    EXPECT_NE(info.find("called_on_finalize_creation=1 "), std::string::npos);
    EXPECT_NE(info.find("Chunk=1@(1,0):loaded=0; "), std::string::npos);
    EXPECT_NE(std::string(marker->GetDebugInfo(true).c_str()).find("Persistency_state=RESOLVED_ALIVE\n"),
              std::string::npos);
    EXPECT_TRUE(marker->MatchesSearchText("marker"));
    EXPECT_TRUE(marker->MatchesSearchText("!global"));
    EXPECT_FALSE(marker->MatchesSearchText("MARKER"));
    EXPECT_FALSE(marker->MatchesSearchText(nullptr));
}

// The search also reads each kind's own name: the light type (lower-cased), the actor's type
// and display name, the decal type and the particle effect.
TEST_F(StageObjectTest, TheSearchReadsEachKindsOwnName) {
    ActorType actor_type("actors/goblin.xml");
    actor_type.display_name.Assign("Green Goblin");
    DecalType decal_type;
    decal_type.id.Assign("blood-splat");
    ParticleEffect effect("effects/sparks.xml");
    SOLight* light = static_cast<SOLight*>(Create(SO_TYPE_LIGHT, 0, 0));
    light->light_type = LIGHT_TYPE_SPOT;
    SOActor* actor = static_cast<SOActor*>(Create(SO_TYPE_ACTOR, 0, 0));
    actor->actor_type = &actor_type;
    SODecal* decal = static_cast<SODecal*>(Create(SO_TYPE_DECAL, 0, 0));
    decal->decal_type = &decal_type;
    SOParticleEmitter* emitter = static_cast<SOParticleEmitter*>(Create(SO_TYPE_PARTICLE_EMITTER, 0, 0));
    emitter->effect = &effect;
    struct Case {
        StageObject* object;
        const char* text;
        bool found;
    } cases[] = {
        {light, "spot", true},         {light, "SPOT", false},         {actor, "goblin.xml", true},
        {actor, "Green", true},        {actor, "missing", false},      {decal, "splat", true},
        {decal, "sparks", false},      {emitter, "sparks", true},      {emitter, "splat", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.found, c.object->MatchesSearchText(c.text)) << c.text;
    actor->actor_type = nullptr;
    decal->decal_type = nullptr;
    emitter->effect = nullptr;
}

}  // namespace
