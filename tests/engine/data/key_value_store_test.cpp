#include "engine/data/key_value_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"

#include "tests/engine/data/key_value_test_support.h"

namespace {

class KeyValueStoreTest : public PopupRecordingTest {};

// The keys of a store in order, joined by " ".
std::string Keys(const KeyValueStore& store) {
    std::string keys;
    for (int i = 0; i < store.GetCount(); i++) {
        if (!keys.empty()) keys += " ";
        const char* name = store.GetKeyValueAt(i)->GetName();
        keys += name ? name : "(none)";
    }
    return keys;
}

std::string Text(const KeyValue* value) {
    String text = value->ToString();
    return text.text ? text.text : "(absent)";
}

TEST_F(KeyValueStoreTest, GettersGiveTheContentOnlyForTheirOwnType) {
    KeyValueStore store;
    store.SetKeyValueInteger("hp", 5);
    store.SetKeyValueFloat("speed", 2.5f);
    store.SetKeyValueBoolean("alive", true);
    store.SetKeyValueString("name", "bob");
    store.SetKeyValuePosition("at", 1, 2, 3);

    EXPECT_EQ(1.5f, store.GetKeyValueFloat("hp", 1.5f));
    EXPECT_EQ(5.0, store.GetKeyValueNumber("hp", 0.0));
    EXPECT_EQ(2.5, store.GetKeyValueNumber("speed", 0.0));
    EXPECT_EQ(7.0, store.GetKeyValueNumber("missing", 7.0));
    EXPECT_EQ(3.0, store.GetKeyValueNumber(nullptr, 3.0));
    EXPECT_EQ(3.0, store.GetKeyValueNumber("alive", 3.0));
    EXPECT_EQ(9, store.GetKeyValueInteger("speed", 9));
    EXPECT_EQ(5, store.GetKeyValueInteger("hp", 9));
    EXPECT_TRUE(store.GetKeyValueBoolean("alive", false));
    EXPECT_FALSE(store.GetKeyValueBoolean("hp", false));
    EXPECT_STREQ("bob", store.GetKeyValueString("name", "x"));
    EXPECT_STREQ("x", store.GetKeyValueString("hp", "x"));
    vec3_t at = store.GetKeyValuePosition("at", vec3_t{0, 0, 0});
    EXPECT_EQ(3.0f, at.z);
    vec3_t fallback = store.GetKeyValueFloat3("at", vec3_t{7, 8, 9});
    EXPECT_EQ(7.0f, fallback.x);

    EXPECT_EQ(nullptr, store.FindKeyValueFloat("hp"));
    EXPECT_NE(nullptr, store.FindKeyValueInteger("hp"));
    EXPECT_EQ(nullptr, store.FindKeyValueFloat3("at"));
    EXPECT_NE(nullptr, store.FindKeyValuePosition("at"));
    EXPECT_TRUE(Popups().empty());
}

TEST_F(KeyValueStoreTest, CreateKeyValueRefusesAKeyThatIsThereAndTypesThatAreNoKind) {
    KeyValueStore store;
    ASSERT_NE(nullptr, store.CreateKeyValue("hp", KEY_VALUE_TYPE_INTEGER, "5"));

    EXPECT_EQ(nullptr, store.CreateKeyValue("hp", KEY_VALUE_TYPE_FLOAT, "1"));
    ASSERT_EQ(1u, Popups().size());
    EXPECT_EQ("KeyValue with key 'hp' already exists.", Popups()[0]);
    EXPECT_EQ(1, store.GetCount());
    EXPECT_EQ(5, store.GetKeyValueInteger("hp", 0));

    ClearPopups();
    const int kNoKinds[] = {KEY_VALUE_TYPE_INVALID, 25, -1, 99};
    for (int type : kNoKinds) {
        SCOPED_TRACE(type);
        EXPECT_EQ(nullptr, store.CreateKeyValue("new", type, "1"));
    }
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(1, store.GetCount());
}

TEST_F(KeyValueStoreTest, CreateKeyValueSetsTheTextOverTheInitialContent) {
    struct Case {
        int type;
        const char* text;
        const char* expected;
    };
    const Case kCases[] = {
        {KEY_VALUE_TYPE_FLOAT, "2.5", "2.5"},
        {KEY_VALUE_TYPE_INTEGER, nullptr, "0"},
        {KEY_VALUE_TYPE_BOOLEAN, "TRUE", "true"},
        {KEY_VALUE_TYPE_COLOR, nullptr, "1,1,1,1"},
        {KEY_VALUE_TYPE_COLOR, "0.5", "0.5,1,1,1"},
        {KEY_VALUE_TYPE_POSITION, "1,2,3", "1,2,3"},
        {KEY_VALUE_TYPE_STRING, "text", "text"},
        {KEY_VALUE_TYPE_STAGE, nullptr, "(absent)"},
        {KEY_VALUE_TYPE_TRANSFORM, nullptr, "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1,0"},
        {KEY_VALUE_TYPE_KEY_VALUE_STORE, nullptr, "{}"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(KeyValue::GetTypeNameOf(c.type));
        KeyValueStore store;
        store.SetKeyValueInteger("first", 1);
        KeyValue* value = store.CreateKeyValue("k", c.type, c.text);
        ASSERT_NE(nullptr, value);
        EXPECT_EQ(c.type, value->GetType());
        EXPECT_EQ(0u, value->flags);
        EXPECT_EQ(value, store.GetKeyValueAt(1));
        EXPECT_EQ(c.expected, Text(value));
    }
}

TEST_F(KeyValueStoreTest, TheEarlierOfTwoValuesUnderOneKeyIsFoundAndRemovedFirst) {
    KeyValueStore store;
    KeyValueInteger* first = new KeyValueInteger("a");
    KeyValueInteger* second = new KeyValueInteger("a");
    store.AddKeyValue(first);
    store.AddKeyValue(second);

    EXPECT_EQ(first, store.FindKeyValue("a"));
    EXPECT_EQ(1, store.RemoveKeyValue("a"));
    EXPECT_EQ(second, store.FindKeyValue("a"));
    EXPECT_EQ(1, store.RemoveKeyValue("a"));
    EXPECT_EQ(0, store.RemoveKeyValue("a"));
    EXPECT_EQ(0, store.RemoveKeyValue(nullptr));
    EXPECT_EQ(nullptr, store.FindKeyValue(nullptr));
}

TEST_F(KeyValueStoreTest, ValuesWithoutKeyAreNeverFound) {
    KeyValueStore store;
    store.AddKeyValue(new KeyValueInteger(nullptr));
    store.AddKeyValue(new KeyValueInteger(""));
    EXPECT_EQ(store.GetKeyValueAt(1), store.FindKeyValue(""));
    EXPECT_EQ(nullptr, store.FindKeyValueLike(store.GetKeyValueAt(0)));
    EXPECT_EQ(nullptr, store.FindKeyValueLike(nullptr));
}

TEST_F(KeyValueStoreTest, RemovingByIndexOutsideTheValuesChangesNothing) {
    KeyValueStore store;
    store.SetKeyValueInteger("a", 1);
    store.SetKeyValueInteger("b", 2);
    store.SetKeyValueInteger("c", 3);
    store.RemoveKeyValueAt(-1);
    store.RemoveKeyValueAt(3);
    EXPECT_EQ("a b c", Keys(store));
    EXPECT_EQ(nullptr, store.GetKeyValueAt(3));
    EXPECT_EQ(nullptr, store.GetKeyValueAt(-1));
    store.RemoveKeyValueAt(1);
    EXPECT_EQ("a c", Keys(store));
}

TEST_F(KeyValueStoreTest, DetachGivesUpAValueAndDeleteDeletesItEvenWhenNotHeld) {
    KeyValueStore store;
    KeyValue* a = store.SetKeyValueInteger("a", 1);
    store.SetKeyValueInteger("b", 2);

    EXPECT_EQ(1, store.DetachKeyValue(a));
    EXPECT_EQ(0, store.DetachKeyValue(a));
    EXPECT_EQ("b", Keys(store));
    store.DeleteKeyValue(a);  // not held: deleted all the same
    store.DeleteKeyValue(nullptr);

    KeyValue* b = store.GetKeyValueAt(0);
    store.DetachAll();
    EXPECT_EQ(0, store.GetCount());
    delete b;
}

TEST_F(KeyValueStoreTest, SettersReplaceContentKeepFlagsAndRefuseAnotherType) {
    KeyValueStore store;
    KeyValueFloat* speed = store.SetKeyValueFloat("speed", 1.0f);
    ASSERT_NE(nullptr, speed);
    EXPECT_EQ(0u, speed->flags);
    speed->flags = KEY_VALUE_FLAG_PERSISTENT | KEY_VALUE_FLAG_SAVE_STATE;

    EXPECT_EQ(speed, store.SetKeyValueFloat("speed", 3.0f));
    EXPECT_EQ(3.0f, speed->value);
    EXPECT_EQ(static_cast<uint32_t>(KEY_VALUE_FLAG_PERSISTENT | KEY_VALUE_FLAG_SAVE_STATE), speed->flags);

    // A match of another kind is left alone.
    EXPECT_EQ(nullptr, store.SetKeyValueInteger("speed", 7));
    EXPECT_EQ(nullptr, store.SetKeyValueString("speed", "x"));
    EXPECT_EQ(3.0f, speed->value);
    EXPECT_EQ(1, store.GetCount());

    KeyValueColor* color = store.SetKeyValueColor("tint", 0.5f, 0.25f, 1, 0);
    ASSERT_NE(nullptr, color);
    EXPECT_EQ("0.5,0.25,1,0", Text(color));
    EXPECT_EQ("speed tint", Keys(store));
    KeyValueQuaternion* q = store.SetKeyValueQuaternion("turn", 1, 0, 0, 0);
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(1.0f, store.GetKeyValueQuaternion("turn", KeyValueQuaternionData{0, 0, 0, 0}).w);
}

TEST_F(KeyValueStoreTest, MergeCopiesReplicatedValuesIntoMatchesOfTheSameType) {
    KeyValueStore target;
    target.SetKeyValueInteger("a", 1);
    target.SetKeyValueFloat("b", 1.0f)->flags = KEY_VALUE_FLAG_SAVE_STATE;

    KeyValueStore source;
    source.SetKeyValueFloat("a", 9.0f);  // another type: left alone
    source.SetKeyValueFloat("b", 2.0f)->flags = KEY_VALUE_FLAG_PERSISTENT;
    source.SetKeyValueInteger("hidden", 3)->flags = KEY_VALUE_FLAG_NO_REPLICATION;
    source.SetKeyValueString("c", "new");

    target.MergeFrom(&source);
    EXPECT_EQ("a b c", Keys(target));
    EXPECT_EQ(1, target.GetKeyValueInteger("a", 0));
    EXPECT_EQ(2.0f, target.GetKeyValueFloat("b", 0));
    EXPECT_EQ(static_cast<uint32_t>(KEY_VALUE_FLAG_SAVE_STATE), target.FindKeyValue("b")->flags);
    EXPECT_EQ(nullptr, target.FindKeyValue("hidden"));
    // The new value is a copy, not the source's own.
    EXPECT_NE(source.FindKeyValue("c"), target.FindKeyValue("c"));

    target.MergeFrom(nullptr);
    target.MergeFrom(&target);
    EXPECT_EQ("a b c", Keys(target));
}

TEST_F(KeyValueStoreTest, MergeIntoAnEmptyStoreClonesWithoutLookups) {
    KeyValueStore source;
    source.AddKeyValue(new KeyValueInteger("a"));
    source.AddKeyValue(new KeyValueInteger("a"));
    source.SetKeyValueInteger("n", 1)->flags = KEY_VALUE_FLAG_NO_REPLICATION;
    source.SetKeyValueInteger("b", 1);

    KeyValueStore target;
    target.MergeFrom(&source);
    EXPECT_EQ("a a b", Keys(target));
}

TEST_F(KeyValueStoreTest, SyncFollowsTheOtherStore) {
    KeyValueStore target;
    target.SetKeyValueInteger("a", 1);
    target.SetKeyValueInteger("gone", 2);
    target.SetKeyValueInteger("b", 3);
    target.SetKeyValueInteger("local", 4);
    target.AddKeyValue(new KeyValueInteger(nullptr));

    KeyValueStore source;
    source.SetKeyValueInteger("x", 10);
    source.SetKeyValueInteger("b", 30);
    source.SetKeyValueInteger("a", 20);
    source.SetKeyValueInteger("local", 40)->flags = KEY_VALUE_FLAG_NO_REPLICATION;
    source.SetKeyValueInteger("y", 50);

    target.SyncFrom(&source);
    EXPECT_EQ("a b x y", Keys(target));
    EXPECT_EQ(20, target.GetKeyValueInteger("a", 0));
    EXPECT_EQ(30, target.GetKeyValueInteger("b", 0));

    KeyValueStore empty;
    empty.SyncFrom(&source);
    EXPECT_EQ("x b a y", Keys(empty));
}

TEST_F(KeyValueStoreTest, CopyOrAddKeyValue) {
    KeyValueStore store;
    KeyValue* a = store.SetKeyValueInteger("a", 1);
    KeyValueInteger same_type("a");
    same_type.value = 5;
    KeyValueFloat other_type("a");
    other_type.value = 9.0f;
    KeyValueInteger fresh("b");
    fresh.value = 7;

    EXPECT_EQ(a, store.CopyOrAddKeyValue(&same_type));
    EXPECT_EQ(5, store.GetKeyValueInteger("a", 0));
    EXPECT_EQ(a, store.CopyOrAddKeyValue(&other_type));
    EXPECT_EQ(5, store.GetKeyValueInteger("a", 0));
    KeyValue* added = store.CopyOrAddKeyValue(&fresh);
    ASSERT_NE(nullptr, added);
    EXPECT_NE(&fresh, added);
    EXPECT_EQ(7, store.GetKeyValueInteger("b", 0));
}

TEST_F(KeyValueStoreTest, CloneIsDeepAndKeepsEveryValue) {
    KeyValueStore store;
    store.SetKeyValueInteger("a", 1)->flags = KEY_VALUE_FLAG_NO_REPLICATION | KEY_VALUE_FLAG_LOCALIZED;
    store.SetKeyValueString("s", "text");
    KeyValueStore* clone = store.Clone();
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ("a s", Keys(*clone));
    EXPECT_EQ(static_cast<uint32_t>(KEY_VALUE_FLAG_NO_REPLICATION | KEY_VALUE_FLAG_LOCALIZED),
              clone->FindKeyValue("a")->flags);
    clone->SetKeyValueString("s", "changed");
    EXPECT_STREQ("text", store.GetKeyValueString("s", nullptr));
    EXPECT_FALSE(clone->key_values.shrink);
    delete clone;
}

TEST_F(KeyValueStoreTest, FlagsOnAllAndCounts) {
    KeyValueStore store;
    store.SetKeyValueInteger("a", 1);
    store.SetKeyValueInteger("b", 2);
    store.SetKeyValueInteger("c", 3)->flags = KEY_VALUE_FLAG_SAVE_STATE;
    store.SetFlagOnAll(KEY_VALUE_FLAG_PERSISTENT, true);
    EXPECT_EQ(3, store.CountPersistent());
    EXPECT_EQ(1, store.CountWithFlags(KEY_VALUE_FLAG_PERSISTENT | KEY_VALUE_FLAG_SAVE_STATE));
    EXPECT_EQ(3, store.CountWithFlags(0));
    store.SetFlagOnAll(KEY_VALUE_FLAG_PERSISTENT, false);
    EXPECT_EQ(0, store.CountPersistent());
    EXPECT_EQ(static_cast<uint32_t>(KEY_VALUE_FLAG_SAVE_STATE), store.FindKeyValue("c")->flags);
}

TEST_F(KeyValueStoreTest, SortByKeyUsesByteOrder) {
    KeyValueStore store;
    store.SetKeyValueInteger("a", 1);
    store.SetKeyValueInteger("B", 2);
    store.SetKeyValueInteger("_x", 3);
    store.SortByKey();
    EXPECT_EQ("B _x a", Keys(store));
}

TEST_F(KeyValueStoreTest, TransformMovesPointsRotatesVectorsAndMultipliesMatrices) {
    const float kTranslate[16] = {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
    KeyValueStore store;
    store.SetKeyValuePosition("p", 1, 2, 3);
    store.SetKeyValueFloat3("v", 1, 2, 3);
    store.SetKeyValueInteger("i", 4);
    store.TransformKeyValues(kTranslate);
    EXPECT_EQ("11,22,33", Text(store.FindKeyValue("p")));
    EXPECT_EQ("1,2,3", Text(store.FindKeyValue("v")));
    EXPECT_EQ("4", Text(store.FindKeyValue("i")));

    // A quarter turn about z: x goes to y.
    const float kTurn[16] = {0, -1, 0, 5, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    KeyValueStore turned;
    turned.SetKeyValueFloat3("v", 1, 0, 0);
    turned.SetKeyValuePosition("p", 1, 0, 0);
    turned.SetKeyValueQuaternion("q", 1, 0, 0, 0);
    KeyValueTransform* t = new KeyValueTransform("t");
    turned.AddKeyValue(t);
    turned.TransformKeyValues(kTurn);
    vec3_t v = turned.GetKeyValueFloat3("v", vec3_t{9, 9, 9});
    EXPECT_NEAR(0.0f, v.x, 1e-6);
    EXPECT_NEAR(1.0f, v.y, 1e-6);
    vec3_t p = turned.GetKeyValuePosition("p", vec3_t{9, 9, 9});
    EXPECT_NEAR(5.0f, p.x, 1e-6);
    EXPECT_NEAR(1.0f, p.y, 1e-6);
    KeyValueQuaternionData q = turned.GetKeyValueQuaternion("q", KeyValueQuaternionData{0, 0, 0, 0});
    EXPECT_NEAR(std::sqrt(0.5f), q.w, 1e-6);
    EXPECT_NEAR(0.0f, q.x, 1e-6);
    EXPECT_NEAR(0.0f, q.y, 1e-6);
    EXPECT_NEAR(std::sqrt(0.5f), q.z, 1e-6);
    for (int i = 0; i < 16; i++) EXPECT_EQ(kTurn[i], t->matrix[i]) << i;
}

TEST_F(KeyValueStoreTest, TransformOfAQuaternionFollowsEachBranchOfTheRotation) {
    // Half turns about x, y and z take the identity quaternion to the axis quaternion.
    struct Case {
        float m[16];
        float w, x, y, z;
    };
    const Case kCases[] = {
        {{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, 0, 1, 0, 0},
        {{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, 0, 0, 1, 0},
        {{-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0, 0, 0, 1},
    };
    for (const Case& c : kCases) {
        KeyValueStore store;
        store.SetKeyValueQuaternion("q", 1, 0, 0, 0);
        store.TransformKeyValues(c.m);
        KeyValueQuaternionData q = store.GetKeyValueQuaternion("q", KeyValueQuaternionData{9, 9, 9, 9});
        EXPECT_NEAR(c.w, q.w, 1e-6);
        EXPECT_NEAR(c.x, q.x, 1e-6);
        EXPECT_NEAR(c.y, q.y, 1e-6);
        EXPECT_NEAR(c.z, q.z, 1e-6);
    }
}

TEST_F(KeyValueStoreTest, DebugString) {
    KeyValueStore store;
    EXPECT_STREQ("Key value store 'unnamed' keys (0)\n", store.ToDebugString(nullptr).c_str());
    store.SetKeyValueInteger("hp", 5);
    store.SetKeyValueStage("level", nullptr);
    EXPECT_STREQ("Key value store 'unit' keys (2)\nhp = 5\nlevel = \n", store.ToDebugString("unit").c_str());
}

TEST_F(KeyValueStoreTest, SummaryTextFitsTheLimit) {
    KeyValueStore store;
    EXPECT_STREQ("0", store.GetSummaryText(100).c_str());
    store.SetKeyValueInteger("a", 1);
    store.SetKeyValueInteger("b", 2);
    store.SetKeyValueInteger("c", 3);

    struct Case {
        int limit;
        const char* expected;
    };
    const Case kCases[] = {
        {100, "3: a, b, c"}, {10, "3: a, b, c"}, {9, "3: a, ..."},  {7, "3"},
        {0, "3"},           {8, "3: ..."},      {11, "3: a, b, c"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.limit);
        EXPECT_STREQ(c.expected, store.GetSummaryText(c.limit).c_str());
    }

    KeyValueStore long_keys;
    long_keys.SetKeyValueInteger("alpha", 1);
    long_keys.SetKeyValueInteger("beta", 2);
    long_keys.SetKeyValueInteger("gamma", 3);
    for (int limit = 8; limit < 40; limit++) {
        SCOPED_TRACE(limit);
        EXPECT_LE(long_keys.GetSummaryText(limit).Length(), limit);
    }
}

}  // namespace
