// Objects the game keeps in a profile: each writes its fields into its own key-value store and
// reads them back from it; a collection keeps such objects as the nodes of one profile array.
#pragma once

#include "engine/core/array.h"
#include "engine/data/key_value_store.h"

class DMArray;
class Profile;

class SaveableData {
public:
    virtual ~SaveableData() = default;
    virtual SaveableData* GetSaveableData() { return this; }
    // Writes the object's fields into key_values.
    virtual void SaveToKeyValues() {}
    // Reads the object's fields from key_values.
    virtual void LoadFromKeyValues() {}

    KeyValueStore key_values;
};

class SaveableDataCollection {
public:
    SaveableDataCollection() = default;
    virtual ~SaveableDataCollection();
    SaveableDataCollection(const SaveableDataCollection&) = delete;
    SaveableDataCollection& operator=(const SaveableDataCollection&) = delete;

    // A new empty item with its construction defaults; the collection owns what it adds.
    virtual SaveableData* CreateItem() = 0;

    // Destroys the items, then makes one item per node of the array, in node order: its store
    // cleared, the node's values read into it, then LoadFromKeyValues. A null array leaves it
    // empty.
    void LoadFromArray(const DMArray* array);
    // Removes the array's old nodes, then each item saves into its store, which is written
    // whole into the node "item_<index>".
    void SaveToArray(DMArray* array);
    // The same through the profile's array of that id: loading from a missing array (or no
    // profile) leaves the collection empty; saving creates the array when it is missing and
    // marks the profile modified.
    void LoadFromProfile(const Profile* profile, const char* array_id);
    void SaveToProfile(Profile* profile, const char* array_id);

    void Add(SaveableData* item) { items.Add(item); }
    // Removes (without destroying) the item at the index; the rest shift down.
    void RemoveAt(int index);
    // Destroys every item.
    void Clear();
    int Count() const { return items.Count(); }

    Array<SaveableData*> items;
};
