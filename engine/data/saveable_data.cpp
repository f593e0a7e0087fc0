// Saveable objects and their collections.
#include "engine/data/saveable_data.h"

#include <cstdio>

#include "engine/data/data_manager.h"
#include "engine/data/key_value.h"
#include "engine/data/profile.h"

SaveableDataCollection::~SaveableDataCollection() { Clear(); }

void SaveableDataCollection::LoadFromArray(const DMArray* array) {
    Clear();
    if (!array) return;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        const DMNode* node = array->GetNodeAt(i);
        if (!node) continue;
        SaveableData* item = CreateItem();
        if (!item) continue;
        item->key_values.Clear();
        item->key_values.ReadFromNode(node);
        item->LoadFromKeyValues();
        items.Add(item);
    }
}

void SaveableDataCollection::SaveToArray(DMArray* array) {
    if (!array) return;
    array->ClearNodes();
    for (int i = 0; i < items.Count(); i++) {
        SaveableData* item = items[i];
        if (!item) continue;
        item->SaveToKeyValues();
        // Everything the item put in its store is what it saves; the node form writes only
        // persistent values.
        item->key_values.SetFlagOnAll(KEY_VALUE_FLAG_PERSISTENT, true);
        char node_id[32];
        snprintf(node_id, sizeof(node_id), "item_%d", i);
        item->key_values.WriteToNode(array->GetOrAddNode(node_id));
    }
}

void SaveableDataCollection::LoadFromProfile(const Profile* profile, const char* array_id) {
    const DMArray* array = profile && profile->database && array_id ? profile->database->FindArray(array_id) : nullptr;
    LoadFromArray(array);
}

void SaveableDataCollection::SaveToProfile(Profile* profile, const char* array_id) {
    if (!profile || !profile->database || !array_id) return;
    DMArray* array = profile->database->FindArray(array_id);
    if (!array) array = profile->database->AddArray(array_id);
    if (!array) return;
    SaveToArray(array);
    profile->modified = true;
}

void SaveableDataCollection::RemoveAt(int index) {
    if (index >= 0 && index < items.Count()) items.RemoveAt(index);
}

void SaveableDataCollection::Clear() {
    for (SaveableData* item : items) delete item;
    items.Clear();
}
