// A hash index of a key-value store's values by key, kept while one form is read into the
// store, so that each entry read costs one lookup whatever the store's size.
#include "engine/data/key_value_index.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/key_value_store.h"

namespace {

// Stores up to this many values are searched directly.
const int kDirectSearchCount = 16;
const size_t kFirstSlotCount = 64;

// The engine's key hash grows by small steps between similar keys ("key10", "key11"), so
// the slot is taken from the high bits of the hash times a large odd constant.
size_t FirstSlot(uint32_t hash, size_t slot_count) {
    const uint64_t mixed = static_cast<uint64_t>(hash) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> 32) & (slot_count - 1);
}

}  // namespace

KeyValueIndex::KeyValueIndex(const KeyValueStore* store) : store_(store), built_(false), used_(0) {}

void KeyValueIndex::Rehash(size_t slot_count) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(slot_count, Slot{nullptr, 0});
    used_ = 0;
    // Old slots are visited in table order, not store order: equal keys never both get in.
    for (const Slot& slot : old) {
        if (slot.value) Insert(slot.value);
    }
}

void KeyValueIndex::Insert(KeyValue* value) {
    if (!value || !value->name.text) return;
    if ((used_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? kFirstSlotCount : slots_.size() * 2);
    const uint32_t hash = static_cast<uint32_t>(value->name_hash);
    const size_t mask = slots_.size() - 1;
    for (size_t i = FirstSlot(hash, slots_.size());; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (!slot.value) {
            slot.value = value;
            slot.hash = hash;
            used_++;
            return;
        }
        // The first value with a key keeps its place.
        if (slot.hash == hash && strcmp(slot.value->name.text, value->name.text) == 0) return;
    }
}

void KeyValueIndex::Build(size_t expected) {
    built_ = true;
    size_t slot_count = kFirstSlotCount;
    while (slot_count < 2 * expected + 2) slot_count *= 2;
    slots_.assign(slot_count, Slot{nullptr, 0});
    used_ = 0;
    for (KeyValue* value : store_->key_values) Insert(value);
}

KeyValue* KeyValueIndex::Find(const char* key) {
    if (!key) return nullptr;
    if (!built_) {
        if (store_->GetCount() <= kDirectSearchCount) return store_->FindKeyValue(key);
        Build(static_cast<size_t>(store_->GetCount()));
    }
    const uint32_t hash = static_cast<uint32_t>(KeyValue::HashName(key));
    const size_t mask = slots_.size() - 1;
    for (size_t i = FirstSlot(hash, slots_.size());; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (!slot.value) return nullptr;
        if (slot.hash == hash && strcmp(slot.value->name.text, key) == 0) return slot.value;
    }
}

void KeyValueIndex::Reserve(int more) {
    if (more <= 0) return;
    const size_t expected = static_cast<size_t>(store_->GetCount()) + static_cast<size_t>(more);
    if (expected <= static_cast<size_t>(kDirectSearchCount)) return;
    if (!built_) {
        Build(expected);
    } else if (2 * expected + 2 > slots_.size()) {
        size_t slot_count = slots_.size();
        while (slot_count < 2 * expected + 2) slot_count *= 2;
        Rehash(slot_count);
    }
}

void KeyValueIndex::Add(KeyValue* value) {
    // Before the table is built the store itself is searched, and it holds the value.
    if (built_) Insert(value);
}

KeyValue* KeyValueIndex::Create(KeyValueStore* store, const char* key, int32_t type, const char* text) {
    if (key && Find(key)) {
        if (dr && dr->DR_Popup) dr->DR_Popup(1, "KeyValue with key '%s' already exists.", key);
        return nullptr;
    }
    KeyValue* value = KeyValueStore::NewKeyValue(key, type);
    if (!value) return nullptr;
    value->FromString(text);
    store->AddKeyValue(value);
    Add(value);
    return value;
}
