// Saveable objects and their collections.
#include "engine/data/saveable_data.h"

SaveableDataCollection::~SaveableDataCollection() { Clear(); }

void SaveableDataCollection::LoadFromArray(const DMArray*) { Clear(); }

void SaveableDataCollection::SaveToArray(DMArray*) {}

void SaveableDataCollection::RemoveAt(int index) {
    if (index >= 0 && index < items.Count()) items.RemoveAt(index);
}

void SaveableDataCollection::Clear() {
    for (SaveableData* item : items) delete item;
    items.Clear();
}
