// A hash index of a key-value store's values by key, kept while one form is read into the
// store, so that each entry read costs one lookup whatever the store's size.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/data/key_value.h"

class KeyValueStore;

// Answers as KeyValueStore::FindKeyValue does (the first value in store order with the key
// wins) for a store that only grows while the index lives: values added to the store are
// told to the index with Add. Small stores are searched directly; the table is built on
// the first lookup once the store holds more than a few values.
class KeyValueIndex {
public:
    explicit KeyValueIndex(const KeyValueStore* store);
    KeyValueIndex(const KeyValueIndex&) = delete;
    KeyValueIndex& operator=(const KeyValueIndex&) = delete;

    // The store's value with the key, or null; a null key finds nothing.
    KeyValue* Find(const char* key);
    // Sizes the table for this many more values (a form that states its entry count).
    void Reserve(int more);
    // A value just appended to the store.
    void Add(KeyValue* value);
    // KeyValueStore::CreateKeyValue through the index: the popup "KeyValue with key '%s'
    // already exists." and null when the key is here; null for a type that is no value kind.
    KeyValue* Create(KeyValueStore* store, const char* key, int32_t type, const char* text);

private:
    struct Slot {
        KeyValue* value;
        uint32_t hash;
    };

    void Build(size_t expected);
    void Insert(KeyValue* value);
    void Rehash(size_t slot_count);

    const KeyValueStore* store_;
    bool built_;
    size_t used_;
    std::vector<Slot> slots_;  // open addressing, a power of two long, at most half full
};
