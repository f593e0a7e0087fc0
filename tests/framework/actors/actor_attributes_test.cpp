// The attribute record: reset values against the reader's defaults, dampening fallbacks,
// time-awake rounding and its write rule, flag and mask texts, hit points written as the
// maximum, the friend-group fallback, and the key-value form.
#include <memory>
#include <string>

#include "engine/data/key_value_store.h"
#include "framework/stage/objects/actor_flags.h"
#include "tests/framework/actors/actor_test_services.h"

namespace actor_test {

class ActorAttributesTest : public ActorTest {
protected:
    void SetUp() override {
        ActorTest::SetUp();
        File("friend-groups.xml",
             "<root><array id=\"FRIEND_GROUPS\"><node id=\"NEUTRAL\"/><node id=\"ENEMIES\" group_id=\"100\" tolerance=\"10\"/>"
             "</array></root>");
        FriendGroup::LoadFriendGroups();
    }

    // An ATTRIBUTES array of "key=value" nodes, read into a fresh record.
    void Read(ActorAttributes* record, std::initializer_list<std::pair<const char*, const char*>> nodes) {
        DMArray array;
        for (const auto& node : nodes) array.GetOrAddNode(node.first)->SetValue("value", node.second);
        record->ReadFromArray(&array, "actors/test.xml");
    }

    static const char* Written(const DMArray& array, const char* key) { return array.GetNodeValue(key, "value"); }
};

TEST_F(ActorAttributesTest, ResetValuesDifferFromTheReadersDefaults) {
    ActorAttributes record;
    struct Case {
        const char* key;
        float ActorAttributes::*field;
        float reset;
        float read;
    };
    const Case cases[] = {
        {"friction", &ActorAttributes::friction, 0.5f, 0.2f},
        {"max_move_speed", &ActorAttributes::max_move_speed, 200.0f, 1.0f},
        {"aggro_radius", &ActorAttributes::aggro_radius, 500.0f, 128.0f},
        {"friend_avoidance_radius", &ActorAttributes::friend_avoidance_radius, 30.0f, 10.0f},
        {"range", &ActorAttributes::range, 100.0f, 400.0f},
        {"mass", &ActorAttributes::mass, 100.0f, 100.0f},
        {"move_acceleration", &ActorAttributes::move_acceleration, 200.0f, 200.0f},
        {"restitution_coefficient", &ActorAttributes::restitution_coefficient, 0.5f, 0.5f},
    };
    for (const Case& c : cases) EXPECT_EQ(record.*c.field, c.reset) << c.key;
    Read(&record, {{"friend_group", "NEUTRAL"}});
    for (const Case& c : cases) EXPECT_EQ(record.*c.field, c.read) << c.key;
    EXPECT_EQ(record.time_awake_after_leaving_view_ms, 4000);
    EXPECT_EQ(record.damage_type_accept_mask, -1);
    record.Reset();
    for (const Case& c : cases) EXPECT_EQ(record.*c.field, c.reset) << c.key;
    EXPECT_EQ(record.friend_group.group, nullptr);
}

TEST_F(ActorAttributesTest, DampeningFallsBackToTheCommonFactor) {
    struct Case {
        const char* common;
        const char* air;
        float ground_expected, air_expected;
    };
    const Case cases[] = {{nullptr, nullptr, 0.0f, 0.0f}, {"0.3", nullptr, 0.3f, 0.3f}, {"0.3", "0.1", 0.3f, 0.1f}};
    for (const Case& c : cases) {
        ActorAttributes record;
        DMArray array;
        if (c.common) array.GetOrAddNode("dampening_factor")->SetValue("value", c.common);
        if (c.air) array.GetOrAddNode("dampening_factor_on_air")->SetValue("value", c.air);
        record.ReadFromArray(&array, "actors/test.xml");
        EXPECT_FLOAT_EQ(record.dampening_on_ground, c.ground_expected);
        EXPECT_FLOAT_EQ(record.dampening_in_air, c.air_expected);
    }
}

TEST_F(ActorAttributesTest, TimeAwakeRoundsToMillisecondsAndWritesOnlyWhenNotFourSeconds) {
    struct Case {
        const char* text;  // null: absent
        int milliseconds;
        const char* written;  // null: not written
    };
    const Case cases[] = {
        {nullptr, 4000, nullptr}, {"4", 4000, nullptr}, {"2.5", 2500, "2.5"},    {"-0.0004", 0, "0"},
        {"0.0005", 1, "0.001"},   {"-0.0006", -1, "-1"}, {"-3", -3000, "-1"},
        // Beyond the int range: held at its ends; not a number: 0.
        {"1e300", INT32_MAX, "2.14748e+06"}, {"-1e300", INT32_MIN, "-1"}, {"nan", 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(absent)");
        ActorAttributes record;
        if (c.text) Read(&record, {{"time_awake_after_leaving_view_in_secs", c.text}});
        else Read(&record, {});
        EXPECT_EQ(record.time_awake_after_leaving_view_ms, c.milliseconds);
        DMArray out;
        record.WriteToArray(&out);
        const char* written = Written(out, "time_awake_after_leaving_view_in_secs");
        if (c.written) EXPECT_STREQ(written, c.written);
        else EXPECT_EQ(written, nullptr);
    }
}

TEST_F(ActorAttributesTest, FlagAndMaskTexts) {
    struct Case {
        const char* text;
        uint32_t (*parse)(const char*);
        uint32_t bits;
    };
    auto persistency = [](const char* text) { return PersistencyFlagNames().Parse(text); };
    auto mask = [](const char* text) { return static_cast<uint32_t>(ParseDamageTypeMask(text)); };
    const Case cases[] = {
        {"PERMANENT_TRANSFORM,NOT_A_FLAG", persistency, 2u},
        {"*", persistency, 0xFFu},
        {nullptr, persistency, 0u},
        {"*FIRE", mask, 0xFFFFFFFFu},
        {"UNSPECIFIED,FIRE", mask, 3u},
        {"", mask, 0u},
        {"NOPE", mask, 1u},
        {",RADIANT", mask, 1u | (1u << 12)},
        {"STATIC,SOLID", ActorFlagsFromString, 5u},
        {"STATIC, SOLID", ActorFlagsFromString, 1u},
        {"", ActorFlagsFromString, 0u},
    };
    for (const Case& c : cases) EXPECT_EQ(c.parse(c.text), c.bits) << (c.text ? c.text : "(null)");

    EXPECT_STREQ(DamageTypeMaskToString(3).c_str(), "UNSPECIFIED,FIRE");
    EXPECT_EQ(ParseDamageTypeMask(DamageTypeMaskToString(0x1234).c_str()), 0x1234);
    EXPECT_STREQ(DamageTypeMaskToString(0x1FFF).c_str(), "*");
    EXPECT_STREQ(DamageTypeMaskToString(-1).c_str(), "*");
    EXPECT_EQ(PersistencyFlagNames().Parse(PersistencyFlagNames().ToString(0x41).c_str()), 0x41u);
    EXPECT_STREQ(PersistencyFlagNames().ToString(0).c_str(), "");
    char text[256];
    ActorFlagsToString(5u, text, sizeof text);
    EXPECT_STREQ(text, "STATIC,SOLID");
    ActorFlagsToString(1u << 28, text, sizeof text);
    EXPECT_STREQ(text, "");
    ActorFlagsToString(0x8000041u, text, sizeof text);
    EXPECT_EQ(ActorFlagsFromString(text), 0x8000041u);
}

TEST_F(ActorAttributesTest, WritingReadsBackTheSameRecord) {
    ActorAttributes record;
    Read(&record, {{"actor_flags", "STATIC,SOLID"},
                   {"persistency_flags", "PERMANENT_DEATH_STATE"},
                   {"max_hit_points", "80"},
                   {"damage_type", "FIRE"},
                   {"damage_type_accept_mask", "FIRE,COLD"},
                   {"friend_group", "ENEMIES"}});
    record.hit_points = 12.0f;
    DMArray out;
    record.WriteToArray(&out);
    EXPECT_EQ(Written(out, "hit_points"), nullptr);
    EXPECT_STREQ(Written(out, "max_hit_points"), "80");
    EXPECT_STREQ(Written(out, "damage_type"), "FIRE");
    EXPECT_STREQ(Written(out, "friend_group"), "ENEMIES");
    ActorAttributes back;
    back.ReadFromArray(&out, "actors/test.xml");
    EXPECT_EQ(back.actor_flags, 5u);
    EXPECT_EQ(back.persistency_flags, 1u);
    EXPECT_FLOAT_EQ(back.hit_points, 80.0f);
    EXPECT_EQ(back.damage_type, 1);
    EXPECT_EQ(back.damage_type_accept_mask, (1 << 1) | (1 << 6));
    EXPECT_EQ(back.friend_group.group_id, 100);
}

TEST_F(ActorAttributesTest, UnknownFriendGroupTakesTheFirstGroupWithAWarning) {
    ActorAttributes record;
    Read(&record, {{"friend_group", "GHOSTS"}});
    EXPECT_EQ(record.friend_group.group, FriendGroup::GetFriendGroupByIndex(0));
    EXPECT_EQ(LogCount("Unknown friend group 'GHOSTS' for 'actors/test.xml'. Using default group 'NEUTRAL' instead."), 1);
}

TEST_F(ActorAttributesTest, WithoutAnyFriendGroupTheHolderStaysCleared) {
    FriendGroup::DeleteFriendGroups();
    ActorAttributes record;
    record.friend_group.group_id = 7;
    Read(&record, {{"friend_group", "GHOSTS"}});
    EXPECT_EQ(record.friend_group.group, nullptr);
    EXPECT_EQ(record.friend_group.group_id, 0);
    EXPECT_EQ(LogCount("Unknown friend group 'GHOSTS' for 'actors/test.xml'. No friend group is defined"), 1);
}

TEST_F(ActorAttributesTest, KeyValueFormKeepsFieldsOfMissingKeys) {
    ActorAttributes record;
    record.actor_flags = 5u;
    record.mass = 3.0f;
    record.hit_points = 9.0f;
    std::unique_ptr<KeyValueStore> store(record.ToKeyValueStore());
    EXPECT_STREQ(store->GetKeyValueString("flags", nullptr), "STATIC,SOLID");
    ActorAttributes back;
    back.FromKeyValueStore(store.get());
    EXPECT_EQ(back.actor_flags, 5u);
    EXPECT_FLOAT_EQ(back.mass, 3.0f);
    EXPECT_FLOAT_EQ(back.hit_points, 9.0f);
    KeyValueStore partial;
    partial.SetKeyValueInteger("mass", 50);  // another type: kept
    back.FromKeyValueStore(&partial);
    EXPECT_FLOAT_EQ(back.mass, 3.0f);
    EXPECT_EQ(back.actor_flags, 5u);
}

}  // namespace actor_test
