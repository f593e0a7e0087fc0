// Small maps from a name to an int counter or to a String, searched linearly, kept in
// insertion order. Entries never move, so returned pointers live until their entry is removed.
#include "engine/core/string_map.h"

#include <cstring>

namespace {

// Index of the first entry whose name equals name, or -1.
template <typename EntryT, String EntryT::*kName>
int FindEntry(const Array<EntryT*>& entries, const char* name) {
    if (entries.count == 0 || !name) return -1;
    for (int i = 0; i < entries.count; i++) {
        const String& entry_name = entries.items[i]->*kName;
        if (entry_name.text && strcmp(entry_name.text, name) == 0) return i;
    }
    return -1;
}

}  // namespace

StringIntMap::~StringIntMap() {
    for (Entry* entry : entries) delete entry;
}

int32_t* StringIntMap::GetOrAdd(const char* name) {
    int found = FindEntry<Entry, &Entry::name>(entries, name);
    if (found >= 0) return &entries.items[found]->value;
    Entry* entry = new Entry();
    entry->name.Assign(name);
    entry->value = 0;
    entries.Add(entry);
    return &entry->value;
}

int32_t* StringIntMap::Find(const char* name) const {
    const int found = FindEntry<Entry, &Entry::name>(entries, name);
    return found >= 0 ? &entries.items[found]->value : nullptr;
}

int StringIntMap::Remove(const char* name) {
    const int found = FindEntry<Entry, &Entry::name>(entries, name);
    if (found < 0) return 0;
    delete entries.items[found];
    entries.RemoveAt(found);
    return 1;
}

void StringIntMap::Clear() {
    for (Entry* entry : entries) delete entry;
    entries.Clear();
}

StringMap::~StringMap() {
    for (Entry* entry : entries) delete entry;
}

String* StringMap::GetOrAdd(const char* key) {
    int found = FindEntry<Entry, &Entry::key>(entries, key);
    if (found >= 0) return &entries.items[found]->value;
    Entry* entry = new Entry();
    entry->key.Assign(key);
    entries.Add(entry);
    return &entry->value;
}
