// Actor queries: key values with the type as fallback and no kind conversion, pending
// commands, bones that fall back to virtual bones and the world matrix, handle and point
// lists, area shape names and the damage-type colours and markup.
#include <cstring>
#include <string>

#include "engine/data/command_words.h"
#include "framework/actors/actor_queries.h"
#include "framework/screens/localization_manager.h"
#include "tests/framework/actors/actor_stage_fixture.h"

namespace actor_test {

using ActorQueriesTest = ActorStageTest;

TEST_F(ActorQueriesTest, KeyValuesFallBackToTheTypeWithoutConvertingKinds) {
    ActorType* type = Type("actors/q.xml");
    type->custom_key_values.SetKeyValueFloat("speed", 2.5f);
    type->custom_key_values.SetKeyValueString("name", "typed");
    type->custom_key_values.SetKeyValueBoolean("flag", true);
    SOActor* actor = Spawn(type);
    actor->key_values.SetKeyValueInteger("speed", 7);
    actor->key_values.SetKeyValueString("flag", "yes");
    EXPECT_FLOAT_EQ(actor->GetKeyValueFloat("speed", -1.0f), 2.5f);  // the own INTEGER does not count
    EXPECT_EQ(actor->GetKeyValueInteger("speed", -1), 7);
    EXPECT_TRUE(actor->GetKeyValueBoolean("flag", false));
    EXPECT_STREQ(actor->GetKeyValueString("flag", "none").c_str(), "yes");
    EXPECT_STREQ(actor->GetKeyValueString("name", "none").c_str(), "typed");
    EXPECT_STREQ(actor->GetKeyValueString("missing", "none").c_str(), "none");
    EXPECT_EQ(actor->GetKeyValueInteger("missing", 3), 3);
}

TEST_F(ActorQueriesTest, PendingCommandsAreFoundByWordAndByEqualCommand) {
    const uint16_t hit = RegisterCommandWord("hit", "");
    const uint16_t heal = RegisterCommandWord("heal", "");
    SOActor* actor = Spawn(Type("actors/q.xml"));
    SOActor* other = Spawn(Type("actors/q.xml"));
    Command command;
    command.InitWithCommandWord(hit);
    command.integer_value = 3;
    stage_.QueueActorCommand(actor, &command);
    EXPECT_TRUE(actor->HasPendingCommandWord(hit));
    EXPECT_FALSE(actor->HasPendingCommandWord(heal));
    EXPECT_FALSE(other->HasPendingCommandWord(hit));
    EXPECT_TRUE(actor->HasPendingCommand(&command));
    command.integer_value = 4;
    EXPECT_FALSE(actor->HasPendingCommand(&command));
}

TEST_F(ActorQueriesTest, VirtualBonesWithAndWithoutTheRelativeFlag) {
    ActorType* type = Type("actors/q.xml");
    SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE, 30, 40);
    const float stored[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1};
    const float swapped[16] = {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 0, 0, 0, 1};
    for (bool relative : {false, true}) {
        SCOPED_TRACE(relative);
        type->custom_key_values.Clear();
        KeyValueTransform* bone = new KeyValueTransform("vbone_muzzle");
        memcpy(bone->matrix, stored, sizeof stored);
        bone->relative = relative ? 1 : 0;
        type->custom_key_values.AddKeyValue(bone);
        float expected[16];
        if (relative) {
            MultiplyMatrices4x4(expected, actor->transform.world_matrix, swapped);
        } else {
            memcpy(expected, swapped, sizeof expected);
        }
        float got[16];
        actor->GetVirtualBoneTransform("muzzle", got);
        for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(got[i], expected[i]) << i;
        EXPECT_TRUE(actor->HasBone("muzzle"));
    }
    // The actor's own virtual bone comes first.
    KeyValueTransform* own = new KeyValueTransform("vbone_muzzle");
    memset(own->matrix, 0, sizeof own->matrix);
    own->relative = 0;
    actor->key_values.AddKeyValue(own);
    float own_matrix[16];
    actor->GetVirtualBoneTransform("muzzle", own_matrix);
    EXPECT_FLOAT_EQ(own_matrix[3], 0.0f);
    // Without a skinned model every bone is the actor's origin.
    EXPECT_FLOAT_EQ(actor->GetBonePosition("muzzle").x, 30.0f);

    float world[16];
    actor->GetVirtualBoneTransform("nothing", world);
    EXPECT_EQ(memcmp(world, actor->transform.world_matrix, sizeof world), 0);
    EXPECT_FALSE(actor->HasBone("nothing"));
    EXPECT_EQ(actor->FindBoneIndex("nothing"), -1);
    EXPECT_FLOAT_EQ(actor->GetBoneWorldPositionByIndex(-1).x, 30.0f);
    const vec3_t moved = actor->TransformPointByBone("nothing", vec3_t{1, 2, 3});
    EXPECT_FLOAT_EQ(moved.x, 31.0f);
    EXPECT_FLOAT_EQ(moved.y, 42.0f);
}

TEST_F(ActorQueriesTest, HandleListsPointsAndAreaShapes) {
    ActorType* type = Type("actors/q.xml");
    SOActor* a = Spawn(type);
    SOActor* b = Spawn(type);
    ActorHandleList list;
    for (SOActor* actor : {a, b, a}) {
        StageObjectHandle handle;
        handle.Set(actor);
        list.handles.Add(handle);
    }
    EXPECT_TRUE(list.Contains(a));
    list.Remove(a);
    EXPECT_FALSE(list.Contains(a));
    EXPECT_TRUE(list.Contains(b));
    EXPECT_EQ(list.handles.Count(), 1);

    Array<vec3_t> points;
    points.Add(vec3_t{10, 0, -50});
    EXPECT_TRUE(IsAnyPointNear(points, 12, 0, 5.0f));  // the height does not count
    EXPECT_FALSE(IsAnyPointNear(points, 12, 0, 4.0f));  // strictly below the squared radius

    struct Case {
        const char* text;
        bool circle;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"BOX", false}, Case{"box", true}, Case{"CIRCLE", true}}) {
        EXPECT_EQ(IsCircleAreaShape(c.text), c.circle) << (c.text ? c.text : "null");
    }
    EXPECT_STREQ(AreaShapeToString(true), "CIRCLE");
    EXPECT_STREQ(AreaShapeToString(false), "BOX");
}

dr_color_t GreenishColor() { return dr_color_t{0.5f, 1.0f, 0.0f, 1.0f}; }

TEST_F(ActorQueriesTest, DamageTypeColoursAndMarkup) {
    services_.graphics->DR_Graphics_GetColor = GreenishColor;
    struct Case {
        int index;
        const char* colour;
        const char* id;
    };
    const Case cases[] = {
        {1, "ff6600", "DAMAGE_TYPE_FIRE"},     {4, "b200b2", "DAMAGE_TYPE_NECROTIC"},
        {7, "ffe5b2", "DAMAGE_TYPE_BIOBURST"}, {0, "ffffff", "DAMAGE_TYPE_UNSPECIFIED"},
        {9, "ffffff", "DAMAGE_TYPE_PIERCING"}, {13, "ffffff", "DAMAGE_TYPE_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const std::string expected = std::string("|#") + c.colour + "|" +
                                     LocalizationManager::GetTextById(c.id).c_str() + "|#7fff00|";
        EXPECT_STREQ(GetDamageTypeColoredText(c.index).c_str(), expected.c_str());
    }
    const std::string fire = GetDamageTypeColoredText(1).c_str();
    EXPECT_STREQ(ReplaceDamageTypeTag("{damage_type} and {damage_type}", 1).c_str(), (fire + " and " + fire).c_str());

    float r = 0.2f, g = 0.2f, b = 0.2f, a = 0.5f;
    GetDamageTypeColor(0, &r, &g, &b, &a);
    EXPECT_FLOAT_EQ(r, 0.2f);
    EXPECT_FLOAT_EQ(a, 0.5f);
    GetDamageTypeColor(5, &r, &g, &b, &a);
    EXPECT_FLOAT_EQ(r, 0.3f);
    EXPECT_FLOAT_EQ(b, 1.0f);
    EXPECT_FLOAT_EQ(a, 1.0f);
}

}  // namespace actor_test
