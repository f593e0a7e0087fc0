// Objects the game keeps in a profile: each writes its fields into its own key-value store and
// reads them back from it; the store moves in and out of a node of an array of the current
// profile. A collection keeps such objects as the nodes "item_<index>" of one profile array.
#pragma once

#include "engine/core/array.h"
#include "engine/data/key_value_store.h"

class DMNode;

class SaveableData {
public:
    SaveableData() = default;
    virtual ~SaveableData() = default;
    SaveableData(const SaveableData&) = delete;
    SaveableData& operator=(const SaveableData&) = delete;

    // The object the loads work on; the object itself.
    virtual SaveableData* GetSaveableData() { return this; }
    // Writes the object's fields into key_values (an override clears the store first).
    virtual void SaveToKeyValues() {}
    // Reads the object's fields from key_values, keeping a default for each missing key.
    virtual void LoadFromKeyValues() {}

    // The object into node node_id of array array_id of the current profile: the node then
    // holds exactly the object's values (its id kept); array and node are created when
    // missing, the array with the attribute "init" = "1". Other nodes stay as they were.
    void SaveToProfile(const char* array_id, const char* node_id);
    // The object back from that node; untouched (LoadFromKeyValues not called) when the
    // array or the node is missing.
    void LoadFromProfile(const char* array_id, const char* node_id);
    // Replaces the node's values (its "id" kept) by every value of the store.
    void WriteToNode(DMNode* node);
    // Clears the store and reads the node's values into it, without LoadFromKeyValues.
    void ReadFromNode(const DMNode* node);

    KeyValueStore key_values;
};

// Owns its items.
class SaveableDataCollection {
public:
    SaveableDataCollection() = default;
    virtual ~SaveableDataCollection();
    SaveableDataCollection(const SaveableDataCollection&) = delete;
    SaveableDataCollection& operator=(const SaveableDataCollection&) = delete;

    // A new empty item with its construction defaults.
    virtual SaveableData* CreateItem() { return new SaveableData(); }

    // Null when the index is negative or not below the count.
    SaveableData* GetAt(int index) const { return index >= 0 && index < items.Count() ? items[index] : nullptr; }
    // Appends; the collection owns the item from then on.
    void Add(SaveableData* item) { items.Add(item); }
    // Takes the item at the index out without deleting it (the caller owns it); later items
    // move down by one.
    void RemoveAt(int index);
    // Deletes every item.
    void DeleteAll();
    int Count() const { return items.Count(); }

    // The whole collection as the array of that id in the current profile: its old nodes are
    // replaced by "item_0" .. "item_<count - 1>"; a missing array is created with "init" = "1".
    void SaveToProfile(const char* array_id);
    // Deletes every item, then one item per node of the array, in node order whatever the
    // node ids. A missing array (or no current profile) leaves the collection empty.
    void LoadFromProfile(const char* array_id);

    Array<SaveableData*> items;
};
