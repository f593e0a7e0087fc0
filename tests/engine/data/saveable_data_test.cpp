// Saveable objects and their collections: moving one object in and out of a node of the current
// profile, and a collection in and out of an array's "item_<n>" nodes through its item factory.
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
    void SetUp() override {
        Record::live = 0;
        Profile::SetCurrent(&profile);
    }
    void TearDown() override {
        Profile::SetCurrent(nullptr);
        EXPECT_EQ(Record::live, 0);
    }

    DMDatabase database;
    Profile profile{&database};
};

TEST_F(SaveableDataTest, ASavedCollectionLoadsBackInOrder) {
    {
        Records saved;
        saved.Make("first", 3);
        saved.Make("second", -7);
        saved.Make("", 0);
        saved.SaveToProfile("records");
        EXPECT_TRUE(profile.modified);
        // The items keep their own objects; saving only writes.
        EXPECT_EQ(saved.Count(), 3);
    }
    const DMArray* array = database.FindArray("records");
    ASSERT_NE(array, nullptr);
    EXPECT_STREQ(array->GetAttribute("init"), "1");
    EXPECT_EQ(NodeIds(array), (std::vector<std::string>{"item_0", "item_1", "item_2"}));
    EXPECT_STREQ(array->GetNodeValue("item_1", "key.INTEGER.COUNT"), "-7");

    Records loaded;
    loaded.LoadFromProfile("records");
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

TEST_F(SaveableDataTest, ACollectionSavedShorterLeavesOnlyItsOwnNodes) {
    Records records;
    for (int i = 0; i < 5; i++) records.Make("five", i);
    records.SaveToProfile("records");
    EXPECT_EQ(database.FindArray("records")->GetNodeCount(), 5);
    records.DeleteAll();
    for (int i = 0; i < 3; i++) records.Make("three", i);
    records.SaveToProfile("records");
    EXPECT_EQ(NodeIds(database.FindArray("records")), (std::vector<std::string>{"item_0", "item_1", "item_2"}));
    EXPECT_STREQ(database.GetNodeValue("records", "item_2", "key.STRING.NAME"), "three");
    // Other arrays of the profile are not touched.
    EXPECT_EQ(database.GetArrayCount(), 1);
}

TEST_F(SaveableDataTest, AnExistingArrayWithoutInitKeepsItsAttributesWhenACollectionSaves) {
    profile.SetValue("records", "stale", "key.STRING.NAME", "old");
    Records records;
    records.Make("only", 1);
    records.SaveToProfile("records");
    EXPECT_EQ(NodeIds(database.FindArray("records")), (std::vector<std::string>{"item_0"}));
    EXPECT_EQ(database.FindArray("records")->GetAttribute("init"), nullptr);
}

TEST_F(SaveableDataTest, LoadingReplacesTheItemsOnePerNodeWhateverItsId) {
    // A node without values loads the item's defaults; values of other kinds count as missing.
    profile.SetValue("records", "first", "key.INTEGER.COUNT", "5");
    database.FindArray("records")->GetOrAddNode("zzz");
    profile.SetValue("records", "item_9", "key.STRING.COUNT", "9");

    Records records;
    records.Make("before", 42);
    records.LoadFromProfile("records");
    ASSERT_EQ(records.Count(), 3);
    EXPECT_STREQ(records.At(0)->name.c_str(), "none");
    EXPECT_EQ(records.At(0)->count, 5);
    EXPECT_EQ(records.At(1)->count, -1);
    EXPECT_EQ(records.At(2)->count, -1);

    // A missing array, or no current profile, leaves the collection empty.
    records.LoadFromProfile("missing");
    EXPECT_EQ(records.Count(), 0);
    records.Make("again", 1);
    Profile::SetCurrent(nullptr);
    records.LoadFromProfile("records");
    EXPECT_EQ(records.Count(), 0);
}

TEST_F(SaveableDataTest, GetAtAndRemoveAtKeepTheOrderWithoutDestroying) {
    Records records;
    Record* first = records.Make("a", 1);
    Record* second = records.Make("b", 2);
    Record* third = records.Make("c", 3);
    records.RemoveAt(1);
    records.RemoveAt(5);
    records.RemoveAt(-1);
    ASSERT_EQ(records.Count(), 2);
    EXPECT_EQ(records.GetAt(0), first);
    EXPECT_EQ(records.GetAt(1), third);
    for (int index : {-1, 2}) EXPECT_EQ(records.GetAt(index), nullptr) << index;
    EXPECT_EQ(Record::live, 3);
    delete second;
    records.DeleteAll();
    EXPECT_EQ(records.Count(), 0);
}

TEST_F(SaveableDataTest, ASingleObjectSavesIntoItsNodeAndDropsKeysItNoLongerWrites) {
    {
        Record record("hero", 4);
        Record::live++;
        record.SaveToProfile("world_state", "ws");
    }
    const DMArray* array = database.FindArray("world_state");
    ASSERT_NE(array, nullptr);
    EXPECT_STREQ(array->GetAttribute("init"), "1");
    EXPECT_EQ(NodeIds(array), (std::vector<std::string>{"ws"}));
    EXPECT_STREQ(database.GetNodeValue("world_state", "ws", "key.INTEGER.COUNT"), "4");

    // A neighbour node of the same array survives; a key the object stopped writing goes.
    profile.SetValue("world_state", "other", "kept", "yes");
    class NameOnly : public SaveableData {
    public:
        void SaveToKeyValues() override {
            key_values.Clear();
            key_values.SetKeyValueString("NAME", "renamed");
        }
    } name_only;
    profile.modified = false;
    name_only.SaveToProfile("world_state", "ws");
    EXPECT_TRUE(profile.modified);
    const DMNode* node = database.FindNode("world_state", "ws");
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->GetValue("id"), "ws");
    EXPECT_STREQ(node->GetValue("key.STRING.NAME"), "renamed");
    EXPECT_EQ(node->GetValue("key.INTEGER.COUNT"), nullptr);
    EXPECT_STREQ(database.GetNodeValue("world_state", "other", "kept"), "yes");
}

TEST_F(SaveableDataTest, ASingleObjectLoadsBackAndAMissingNodeLeavesItUntouched) {
    Record saved("hero", 4);
    Record::live++;
    saved.SaveToProfile("world_state", "ws");

    Record loaded;
    Record::live++;
    loaded.LoadFromProfile("world_state", "ws");
    EXPECT_STREQ(loaded.name.c_str(), "hero");
    EXPECT_EQ(loaded.count, 4);
    EXPECT_EQ(loaded.loads, 1);

    const struct {
        const char* array;
        const char* node;
    } missing[] = {{"world_state", "nope"}, {"nowhere", "ws"}};
    for (const auto& row : missing) {
        Record untouched("kept", 9);
        Record::live++;
        untouched.LoadFromProfile(row.array, row.node);
        EXPECT_STREQ(untouched.name.c_str(), "kept") << row.array << "/" << row.node;
        EXPECT_EQ(untouched.loads, 0);
    }
}

TEST_F(SaveableDataTest, ReadFromNodeReplacesTheStoreWithoutLoadingTheFields) {
    profile.SetValue("items", "sword", "key.INTEGER.COUNT", "2");
    Record record("mine", 1);
    Record::live++;
    record.key_values.SetKeyValueString("STALE", "x");
    record.ReadFromNode(database.FindNode("items", "sword"));
    EXPECT_EQ(record.key_values.FindKeyValue("STALE"), nullptr);
    EXPECT_EQ(record.key_values.GetKeyValueInteger("COUNT", 0), 2);
    EXPECT_EQ(record.loads, 0);
    EXPECT_EQ(record.count, 1);
}

}  // namespace
