// Saveable objects and their collections, moved in and out of the current profile through a
// working copy of the array, which replaces the profile's array in one step.
#include "engine/data/saveable_data.h"

#include <cstdio>

#include "engine/core/string.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value.h"
#include "engine/data/profile.h"

void SaveableData::WriteToNode(DMNode* node) {
    if (!node) return;
    const String id = node->GetId() ? node->GetId() : "";
    node->ClearValues();
    node->SetValue("id", id.c_str());
    // Everything the object put in its store is what it saves, whatever flags the values had.
    key_values.SetFlagOnAll(KEY_VALUE_FLAG_PERSISTENT, true);
    key_values.WriteToNode(node);
}

void SaveableData::ReadFromNode(const DMNode* node) {
    key_values.Clear();
    key_values.ReadFromNode(node);
}

void SaveableData::SaveToProfile(const char* array_id, const char* node_id) {
    Profile* profile = Profile::GetCurrent();
    if (!profile || !profile->database || !array_id || !node_id) return;
    DMArray* copy = profile->CopyArray(array_id);
    if (!copy || !copy->GetAttribute("init")) {
        delete copy;
        profile->SetArrayAttribute(array_id, "init", "1");
        copy = profile->CopyArray(array_id);
        if (!copy) return;
    }
    DMNode* node = copy->GetOrAddNode(node_id);
    SaveToKeyValues();
    WriteToNode(node);
    profile->ReplaceArray(array_id, copy);
    delete copy;
}

void SaveableData::LoadFromProfile(const char* array_id, const char* node_id) {
    const Profile* profile = Profile::GetCurrent();
    if (!profile || !node_id) return;
    DMArray* copy = profile->CopyArray(array_id);
    if (!copy) return;
    const DMNode* node = copy->FindNode(node_id);
    if (node) {
        SaveableData* target = GetSaveableData();
        target->ReadFromNode(node);
        target->LoadFromKeyValues();
    }
    delete copy;
}

SaveableDataCollection::~SaveableDataCollection() { DeleteAll(); }

void SaveableDataCollection::RemoveAt(int index) {
    if (index >= 0 && index < items.Count()) items.RemoveAt(index);
}

void SaveableDataCollection::DeleteAll() {
    for (SaveableData* item : items) delete item;
    items.Clear();
}

void SaveableDataCollection::SaveToProfile(const char* array_id) {
    Profile* profile = Profile::GetCurrent();
    if (!profile || !profile->database || !array_id) return;
    DMArray* copy = profile->CopyArray(array_id);
    if (!copy) {
        profile->SetArrayAttribute(array_id, "init", "1");
        copy = profile->CopyArray(array_id);
        if (!copy) return;
    }
    copy->ClearNodes();
    for (int i = 0; i < items.Count(); i++) {
        SaveableData* item = items[i];
        char node_id[32];
        snprintf(node_id, sizeof(node_id), "item_%d", i);
        DMNode* node = copy->GetOrAddNode(node_id);
        if (!item) continue;
        item->SaveToKeyValues();
        item->WriteToNode(node);
    }
    profile->ReplaceArray(array_id, copy);
    delete copy;
}

void SaveableDataCollection::LoadFromProfile(const char* array_id) {
    DeleteAll();
    const Profile* profile = Profile::GetCurrent();
    DMArray* copy = profile ? profile->CopyArray(array_id) : nullptr;
    if (!copy) return;
    for (int i = 0; i < copy->GetNodeCount(); i++) {
        SaveableData* item = CreateItem();
        if (!item) continue;
        item->ReadFromNode(copy->GetNodeAt(i));
        item->LoadFromKeyValues();
        Add(item);
    }
    delete copy;
}
