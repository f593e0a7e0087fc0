// Saveable objects and their collections: saving into a profile array's "item_<n>" nodes and
// loading them back through the collection's item factory.
#include "engine/data/saveable_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/key_value.h"
#include "engine/data/profile.h"

namespace {

// A small record: a name and a count saved under their own keys, and how often it loaded.
class Record : public SaveableData {
public:
    Record() = default;
    Record(const char* record_name, int32_t record_count) : name(record_name), count(record_count) {}
    ~Record() override { live--; }

    void SaveToKeyValues() override {
        key_values.Clear();
        key_values.SetKeyValueString("NAME", name.c_str());
        key_values.SetKeyValueInteger("COUNT", count);
    }
    void LoadFromKeyValues() override {
        name = key_values.GetKeyValueString("NAME", "none");
        count = key_values.GetKeyValueInteger("COUNT", -1);
        loads++;
    }

    String name = "fresh";
    int32_t count = 0;
    int loads = 0;
    static int live;
};
int Record::live = 0;

class Records : public SaveableDataCollection {
public:
    SaveableData* CreateItem() override {
        Record::live++;
        return new Record();
    }
    Record* At(int index) const { return static_cast<Record*>(items[index]); }
    Record* Make(const char* name, int32_t count) {
        Record::live++;
        auto* record = new Record(name, count);
        Add(record);
        return record;
    }
};

std::vector<std::string> NodeIds(const DMArray* array) {
    std::vector<std::string> ids;
    for (int i = 0; i < array->GetNodeCount(); i++) ids.push_back(array->GetNodeAt(i)->GetId());
    return ids;
}

class SaveableDataTest : public ::testing::Test {
protected:
    void SetUp() override { Record::live = 0; }
    void TearDown() override { EXPECT_EQ(Record::live, 0); }
};

TEST_F(SaveableDataTest, ASavedCollectionLoadsBackInOrder) {
    DMDatabase database;
    Profile profile(&database);
    {
        Records saved;
        saved.Make("first", 3);
        saved.Make("second", -7);
        saved.Make("", 0);
        saved.SaveToProfile(&profile, "records");
        EXPECT_TRUE(profile.modified);
        // The items keep their own objects; saving only writes.
        EXPECT_EQ(saved.Count(), 3);
    }
    const DMArray* array = database.FindArray("records");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(NodeIds(array), (std::vector<std::string>{"item_0", "item_1", "item_2"}));
    EXPECT_STREQ(array->GetNodeValue("item_1", "key.INTEGER.COUNT"), "-7");

    Records loaded;
    loaded.LoadFromProfile(&profile, "records");
    ASSERT_EQ(loaded.Count(), 3);
    const struct {
        const char* name;
        int32_t count;
    } expected[] = {{"first", 3}, {"second", -7}, {"", 0}};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(loaded.At(i)->name.c_str(), expected[i].name);
        EXPECT_EQ(loaded.At(i)->count, expected[i].count);
        EXPECT_EQ(loaded.At(i)->loads, 1);
    }
}

TEST_F(SaveableDataTest, SavingReplacesTheOldNodes) {
    DMDatabase database;
    Profile profile(&database);
    profile.SetValue("records", "stale", "key.STRING.NAME", "old");
    Records records;
    records.Make("only", 1);
    records.SaveToProfile(&profile, "records");
    EXPECT_EQ(NodeIds(database.FindArray("records")), (std::vector<std::string>{"item_0"}));

    // Fewer items than before leave no node of the longer list behind.
    records.Make("two", 2);
    records.SaveToProfile(&profile, "records");
    records.Clear();
    records.Make("one again", 1);
    records.SaveToProfile(&profile, "records");
    EXPECT_EQ(NodeIds(database.FindArray("records")), (std::vector<std::string>{"item_0"}));
}

TEST_F(SaveableDataTest, LoadingReplacesTheItemsAndClearsEachStore) {
    DMDatabase database;
    Profile profile(&database);
    // A node without values loads the item's defaults; values of other kinds count as missing.
    profile.SetValue("records", "item_0", "key.INTEGER.COUNT", "5");
    database.FindArray("records")->GetOrAddNode("item_1");
    profile.SetValue("records", "item_2", "key.STRING.COUNT", "9");

    Records records;
    records.Make("before", 42);
    records.LoadFromProfile(&profile, "records");
    ASSERT_EQ(records.Count(), 3);
    EXPECT_STREQ(records.At(0)->name.c_str(), "none");
    EXPECT_EQ(records.At(0)->count, 5);
    EXPECT_EQ(records.At(1)->count, -1);
    EXPECT_EQ(records.At(2)->count, -1);

    // A missing array, or no profile, leaves the collection empty.
    records.LoadFromProfile(&profile, "missing");
    EXPECT_EQ(records.Count(), 0);
    records.Make("again", 1);
    records.LoadFromProfile(nullptr, "records");
    EXPECT_EQ(records.Count(), 0);
}

TEST_F(SaveableDataTest, RemoveAtShiftsWithoutDestroying) {
    Records records;
    Record* first = records.Make("a", 1);
    Record* second = records.Make("b", 2);
    Record* third = records.Make("c", 3);
    records.RemoveAt(1);
    records.RemoveAt(5);
    records.RemoveAt(-1);
    ASSERT_EQ(records.Count(), 2);
    EXPECT_EQ(records.At(0), first);
    EXPECT_EQ(records.At(1), third);
    EXPECT_EQ(Record::live, 3);
    delete second;
    records.Clear();
    EXPECT_EQ(records.Count(), 0);
}

}  // namespace
