// Tests of StringIntMap and StringMap: lookup, appending, pointer stability
// and null names.
#include "engine/core/string_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(StringIntMapTest, CountersByName) {
    StringIntMap map;
    int* kills = map.GetOrAdd("kills");
    ASSERT_NE(nullptr, kills);
    EXPECT_EQ(0, *kills);
    (*kills)++;
    (*kills)++;
    EXPECT_EQ(2, *map.GetOrAdd("kills"));
    EXPECT_EQ(kills, map.GetOrAdd("kills"));

    int* other = map.GetOrAdd("deaths");
    EXPECT_NE(kills, other);
    EXPECT_EQ(0, *other);
    EXPECT_EQ(0, *map.GetOrAdd("Kills"));  // case-sensitive
    EXPECT_EQ(0, *map.GetOrAdd("kill"));
    EXPECT_EQ(4, map.Count());
}

TEST(StringIntMapTest, PointersSurviveGrowth) {
    StringIntMap map;
    std::vector<int*> values;
    for (int i = 0; i < 100; i++) {
        values.push_back(map.GetOrAdd(("name" + std::to_string(i)).c_str()));
        *values.back() = i;
    }
    for (int i = 0; i < 100; i++) {
        EXPECT_EQ(values[i], map.GetOrAdd(("name" + std::to_string(i)).c_str()));
        EXPECT_EQ(i, *values[i]);
    }
    EXPECT_EQ(100, map.Count());
}

TEST(StringIntMapTest, NullNameAlwaysAddsAndIsNeverFound) {
    StringIntMap map;
    int* first = map.GetOrAdd(nullptr);
    int* second = map.GetOrAdd(nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(2, map.Count());
    EXPECT_EQ(nullptr, map.entries[0]->name.text);
    int* empty = map.GetOrAdd("");
    EXPECT_EQ(empty, map.GetOrAdd(""));
    EXPECT_EQ(3, map.Count());
}

// Names of the map's entries in order.
std::vector<std::string> Names(const StringIntMap& map) {
    std::vector<std::string> names;
    for (const StringIntMap::Entry* entry : map.entries) names.push_back(entry->name.c_str());
    return names;
}

TEST(StringIntMapTest, FindAddsNothingAndRemoveKeepsTheOrder) {
    StringIntMap map;
    for (const char* name : {"a", "b", "c", "d"}) *map.GetOrAdd(name) = name[0];
    EXPECT_EQ(nullptr, map.Find("e"));
    EXPECT_EQ(nullptr, map.Find(nullptr));
    EXPECT_EQ(4, map.Count());
    ASSERT_NE(nullptr, map.Find("c"));
    EXPECT_EQ('c', *map.Find("c"));

    const struct {
        const char* name;
        int removed;
        std::vector<std::string> left;
    } cases[] = {
        {"b", 1, {"a", "c", "d"}},
        {"b", 0, {"a", "c", "d"}},
        {"B", 0, {"a", "c", "d"}},
        {nullptr, 0, {"a", "c", "d"}},
        {"d", 1, {"a", "c"}},
        {"a", 1, {"c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        EXPECT_EQ(c.removed, map.Remove(c.name));
        EXPECT_EQ(c.left, Names(map));
    }
    // A removed name comes back at the end with 0.
    EXPECT_EQ(0, *map.GetOrAdd("b"));
    EXPECT_EQ((std::vector<std::string>{"c", "b"}), Names(map));
    map.Clear();
    EXPECT_EQ(0, map.Count());
    EXPECT_EQ(0, *map.GetOrAdd("c"));
}

TEST(StringMapTest, ValuesByKey) {
    StringMap map;
    String* folder = map.GetOrAdd("last_folder");
    ASSERT_NE(nullptr, folder);
    EXPECT_TRUE(folder->IsEmpty());
    folder->Assign("res://stages/a very long folder name/");
    EXPECT_STREQ("res://stages/a very long folder name/", map.GetOrAdd("last_folder")->c_str());
    EXPECT_EQ(folder, map.GetOrAdd("last_folder"));
    EXPECT_NE(folder, map.GetOrAdd("LAST_FOLDER"));
    EXPECT_NE(map.GetOrAdd(nullptr), map.GetOrAdd(nullptr));
    EXPECT_EQ(4, map.Count());
    EXPECT_STREQ("last_folder", map.entries[0]->key.c_str());
}

}  // namespace
