// Tests of ShuffleBag: drawing without replacement, cycles, and keeping the remaining
// entries in the current profile (including the older saved form).
#include "engine/data/shuffle_bag.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

#include "engine/core/buffer.h"
#include "engine/data/profile.h"
#include "engine/data/data_manager.h"

namespace {

ShuffleBagEntry Entry(int id, const char* name, float value) {
    ShuffleBagEntry entry;
    entry.id = id;
    entry.name = name;
    entry.value = value;
    return entry;
}

using Key = std::tuple<int, std::string, float>;

std::map<Key, int> Multiset(const Array<ShuffleBagEntry>& entries) {
    std::map<Key, int> counts;
    for (const ShuffleBagEntry& e : entries) counts[Key(e.id, e.name.c_str(), e.value)]++;
    return counts;
}

// A profile with its own database, current for the test's length.
class ShuffleBagProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        profile.database = &database;
        Profile::SetCurrent(&profile);
    }
    void TearDown() override { Profile::SetCurrent(nullptr); }

    DMDatabase database;
    Profile profile;
};

TEST(ShuffleBagTest, EmptyBagGivesTheNoEntry) {
    ShuffleBag bag;
    for (int i = 0; i < 2; i++) {
        const ShuffleBagEntry entry = bag.Draw();
        EXPECT_EQ(-1, entry.id);
        EXPECT_TRUE(entry.name.IsEmpty());
        EXPECT_EQ(0.0f, entry.value);
    }
    EXPECT_EQ(0, bag.remaining.Count());
}

TEST(ShuffleBagTest, EachCycleDrawsEveryCopyOnce) {
    ShuffleBag bag;
    bag.generator.Seed(11);
    bag.Add(2, Entry(1, "a", 0.0f));
    bag.Add(1, Entry(2, "b", 0.0f));
    bag.Add(0, Entry(3, "never", 0.0f));
    EXPECT_EQ(3, bag.all.Count());
    for (int cycle = 0; cycle < 50; cycle++) {
        std::map<int, int> drawn;
        for (int i = 0; i < 3; i++) drawn[bag.Draw().id]++;
        ASSERT_EQ(2, drawn[1]) << cycle;
        ASSERT_EQ(1, drawn[2]) << cycle;
        ASSERT_EQ(0, bag.remaining.Count());
    }
    bag.Draw();
    EXPECT_EQ(2, bag.remaining.Count());  // a new cycle began
}

TEST(ShuffleBagTest, BagsDrawAlikeUntilReseeded) {
    ShuffleBag a;
    ShuffleBag b;
    for (int i = 0; i < 20; i++) {
        a.Add(1, Entry(i, "x", 0.0f));
        b.Add(1, Entry(i, "x", 0.0f));
    }
    for (int i = 0; i < 20; i++) ASSERT_EQ(a.Draw().id, b.Draw().id);

    ShuffleBag c;
    ShuffleBag d;
    c.generator.Seed(1000);
    d.generator.Seed(1001);
    for (int i = 0; i < 20; i++) {
        c.Add(1, Entry(i, "x", 0.0f));
        d.Add(1, Entry(i, "x", 0.0f));
    }
    bool differ = false;
    for (int i = 0; i < 20; i++) differ = differ || c.Draw().id != d.Draw().id;
    EXPECT_TRUE(differ);
}

TEST(ShuffleBagTest, RefillRestoresAllInOrder) {
    ShuffleBag bag;
    bag.Add(1, Entry(1, "a", 0.0f));
    bag.Add(1, Entry(2, "b", 0.0f));
    bag.Draw();
    bag.Refill();
    ASSERT_EQ(2, bag.remaining.Count());
    EXPECT_EQ(1, bag.remaining[0].id);
    EXPECT_EQ(2, bag.remaining[1].id);
}

TEST_F(ShuffleBagProfileTest, SaveWritesOneNodePerDistinctEntry) {
    ShuffleBag bag;
    bag.name = "chest";
    bag.Add(2, Entry(1, "a", 0.0f));
    bag.Add(1, Entry(2, "b", 0.0f));
    bag.SaveState();
    EXPECT_TRUE(profile.modified);
    const DMArray* saved = database.FindArray("lootbag_chest");
    ASSERT_NE(nullptr, saved);
    ASSERT_EQ(2, saved->GetNodeCount());
    const DMNode* first = saved->GetNodeAt(0);
    EXPECT_STREQ("a", first->GetValue("name"));
    EXPECT_STREQ("1", first->GetValue("entry_id"));
    EXPECT_STREQ("0", first->GetValue("value"));
    EXPECT_STREQ("2", first->GetValue("num"));
    const DMNode* second = saved->GetNodeAt(1);
    EXPECT_STREQ("b", second->GetValue("name"));
    EXPECT_STREQ("2", second->GetValue("entry_id"));
    EXPECT_STREQ("1", second->GetValue("num"));

    ShuffleBag loaded;
    loaded.name = "chest";
    loaded.LoadState();
    EXPECT_EQ(Multiset(bag.remaining), Multiset(loaded.remaining));
    EXPECT_EQ(3, loaded.remaining.Count());
}

TEST_F(ShuffleBagProfileTest, SavingAgainReplacesTheSavedCycle) {
    ShuffleBag bag;
    bag.name = "b";
    for (int i = 0; i < 4; i++) bag.Add(1, Entry(i, "e", 0.0f));
    bag.SaveState();
    bag.Draw();
    bag.Draw();
    bag.SaveState();
    EXPECT_EQ(2, database.GetNodeCount("lootbag_b"));
    ShuffleBag loaded;
    loaded.name = "b";
    loaded.LoadState();
    EXPECT_EQ(Multiset(bag.remaining), Multiset(loaded.remaining));
}

TEST_F(ShuffleBagProfileTest, EntriesComeBackWhole) {
    // Names with '_', values beyond six decimals and entries that print alike.
    const ShuffleBagEntry entries[] = {
        Entry(7, "fire_sword_2", 0.1f),
        Entry(7, "fire", 0.1f),
        Entry(-3, "", 1e-7f),
        Entry(-3, "", 0.0f),
        Entry(12, "a_12_0.000000", 0.0f),
        Entry(12, "a", 0.0f),
        Entry(0, "quote\"<amp&>", -123456.789f),
    };
    ShuffleBag bag;
    bag.name = "mixed_bag";
    int copies = 1;
    for (const ShuffleBagEntry& e : entries) bag.Add(copies++, e);
    bag.Draw();
    bag.SaveState();

    // Through the database's text form too, as a saved profile file would be.
    dr_buffer_t* text = database.SerializeToXml();
    ASSERT_NE(nullptr, text);
    DMDatabase reread;
    ASSERT_TRUE(reread.LoadFromMemory(text->data, text->length));
    DR_ReleaseBuffer(text);

    for (DMDatabase* db : {&database, &reread}) {
        profile.database = db;
        ShuffleBag loaded;
        loaded.name = "mixed_bag";
        loaded.LoadState();
        EXPECT_EQ(Multiset(bag.remaining), Multiset(loaded.remaining));
    }
}

TEST_F(ShuffleBagProfileTest, OlderSavedFormStillLoads) {
    struct Case {
        const char* node_id;
        const char* num;
        int id;
        const char* name;
        float value;
        int copies;
    };
    const std::string long_name(1023, 'n');
    const std::string longest_name(1022, 'n');
    const std::string long_id = long_name + "_4_1.0";
    const std::string longest_id = longest_name + "_4_1.0";
    const Case cases[] = {
        {"a_1_0.500000", "2", 1, "a", 0.5f, 2},
        {"b_-2_3.250000", "1", -2, "b", 3.25f, 1},
        {"noparts", "1", -1, "noparts", 0.0f, 1},
        {"c_9", "1", 9, "c", 0.0f, 1},
        {"d_x_y", "1", 0, "d", 0.0f, 1},
        {"nonum_1_0.000000", nullptr, 0, nullptr, 0.0f, 0},
        {"zero_1_0.000000", "0", 0, nullptr, 0.0f, 0},
        {long_id.c_str(), "1", 4, "", 1.0f, 1},
        {longest_id.c_str(), "1", 4, longest_name.c_str(), 1.0f, 1},
    };
    std::map<Key, int> expected;
    for (const Case& c : cases) {
        if (c.num) {
            database.SetNodeValue("lootbag_old", c.node_id, "num", c.num);
        } else {
            database.SetNodeValue("lootbag_old", c.node_id, "other", "1");
        }
        if (c.copies > 0) expected[Key(c.id, c.name, c.value)] += c.copies;
    }
    ShuffleBag bag;
    bag.name = "old";
    bag.Add(1, Entry(100, "z", 0.0f));
    bag.LoadState();
    EXPECT_EQ(expected, Multiset(bag.remaining));
}

TEST_F(ShuffleBagProfileTest, ADamagedCountRestoresNoMoreThanTheLimit) {
    // A count up to the largest integer in an edited save: the cycle stops at its limit (the
    // whole bag, or 4096 entries for a small bag) instead of filling memory.
    database.SetNodeValue("lootbag_big", "a_1_0.000000", "num", "2147483647");
    ShuffleBag bag;
    bag.name = "big";
    bag.Add(2, Entry(1, "a", 0.0f));
    bag.LoadState();
    EXPECT_EQ(4096, bag.remaining.Count());
}

TEST_F(ShuffleBagProfileTest, MissingSavedStateStartsAFreshCycle) {
    ShuffleBag bag;
    bag.name = "none";
    bag.Add(3, Entry(1, "a", 0.0f));
    bag.Draw();
    bag.Draw();
    bag.LoadState();
    EXPECT_EQ(3, bag.remaining.Count());
}

TEST(ShuffleBagTest, WithoutProfileSavingDoesNothingAndLoadingRefills) {
    ASSERT_EQ(nullptr, Profile::GetCurrent());
    ShuffleBag bag;
    bag.Add(2, Entry(1, "a", 0.0f));
    bag.Draw();
    bag.SaveState();
    bag.LoadState();
    EXPECT_EQ(2, bag.remaining.Count());
}

}  // namespace
