// Tags: the process-wide registry that gives every tag name a small id, and 512-bit tag
// sets over those ids, so that adding, testing and comparing tags are bit operations.
#include "engine/data/tags.h"

#include <cstring>
#include <mutex>

#include "engine/core/dr_api.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/core/threading.h"
#include "engine/data/destruction_hook.h"

namespace {

// Longest list item taken as a name; longer items give id 0.
const int kMaxItemLength = 511;

struct TagEntry {
    String name;
    String description;
};

// Guards every field below. Nothing else is locked while it is held.
NamedLockSite registry_lock("TAGS");
TagEntry entries[TagRegistry::kMaxTags];
int entry_count = 0;      // 0 until the registry is started
bool full_reported = false;

// The entries by name: an open-addressed table of entry index + 1 (0 is a free slot), twice as
// many slots as entries so that a probe ends soon.
const int kNameSlots = 2 * TagRegistry::kMaxTags;
int name_slots[kNameSlots];

// Files entry id under its name; a name the string keeps no text for is never found, and is
// not filed. Caller holds the registry lock.
void IndexName(int id) {
    if (!entries[id].name.text) return;
    for (unsigned slot = DRI_HashName(entries[id].name.text) % kNameSlots;; slot = (slot + 1) % kNameSlots) {
        if (name_slots[slot] == 0) {
            name_slots[slot] = id + 1;
            return;
        }
    }
}

// Puts "NULL" into entry 0 on first use. Caller holds the registry lock.
void StartIfNeeded() {
    if (entry_count > 0) return;
    for (int& slot : name_slots) slot = 0;
    entries[0].name = "NULL";
    entries[0].description = "";
    entry_count = 1;
    IndexName(0);
}

// The entry with the name, by its full text; -1 when absent. Caller holds the registry lock.
int FindLocked(const char* name) {
    for (unsigned slot = DRI_HashName(name) % kNameSlots; name_slots[slot] != 0; slot = (slot + 1) % kNameSlots) {
        const int id = name_slots[slot] - 1;
        if (entries[id].name.text && strcmp(entries[id].name.text, name) == 0) return id;
    }
    return -1;
}

}  // namespace

int TagRegistry::GetTagById(const char* name) {
    if (!name) return 0;
    int id;
    bool report_full = false;
    {
        ScopedNamedLock lock(registry_lock);
        StartIfNeeded();
        id = FindLocked(name);
        if (id >= 0) return id;
        if (entry_count >= kMaxTags) {
            report_full = !full_reported;
            full_reported = true;
            id = 0;
        } else {
            id = entry_count;
            entries[id].name = name;
            entries[id].description = "";
            entry_count++;
            IndexName(id);
        }
    }
    // Printed outside the lock: the log takes locks of its own.
    if (report_full) {
        DR_Log(1, "Tag registry is full (%d names): '%s' and later new names read as NULL.", kMaxTags, name);
    } else if (id > 0 && dr && dr->DR_DebugPrint) {
        dr->DR_DebugPrint("Registering tag #%d: '%s'", id + 1, name);
    }
    return id;
}

int TagRegistry::FindTagId(const char* name) {
    if (!name) return -1;
    ScopedNamedLock lock(registry_lock);
    StartIfNeeded();
    return FindLocked(name);
}

const char* TagRegistry::GetTagName(int id) {
    ScopedNamedLock lock(registry_lock);
    StartIfNeeded();
    if (id < 0 || id >= entry_count) return nullptr;
    return entries[id].name.c_str();
}

const char* TagRegistry::GetTagDescription(int id) {
    ScopedNamedLock lock(registry_lock);
    StartIfNeeded();
    if (id < 0 || id >= entry_count) return nullptr;
    return entries[id].description.c_str();
}

int TagRegistry::GetCount() {
    ScopedNamedLock lock(registry_lock);
    StartIfNeeded();
    return entry_count;
}

void TagRegistry::Start() {
    ScopedNamedLock lock(registry_lock);
    for (TagEntry& entry : entries) {
        entry.name = nullptr;
        entry.description = nullptr;
    }
    entry_count = 0;
    full_reported = false;
    StartIfNeeded();
}

Tags::~Tags() { NotifyDataObjectDestroyed(this); }

void Tags::Clear() {
    for (uint64_t& word : words) word = 0;
}

void Tags::SetTag(const int& id) { words[id / 64] |= uint64_t{1} << (id % 64); }

void Tags::ClearTag(const int& id) { words[id / 64] &= ~(uint64_t{1} << (id % 64)); }

bool Tags::HasTag(const int& id) const { return (words[id / 64] >> (id % 64)) & 1; }

void Tags::SetOnlyTag(const int& id) {
    Clear();
    SetTag(id);
}

int Tags::AddTag(const char* name) {
    int id = TagRegistry::GetTagById(name);
    SetTag(id);
    return id;
}

void Tags::RemoveTag(const char* name) {
    int id = TagRegistry::FindTagId(name);
    if (id >= 0) ClearTag(id);
}

bool Tags::ContainsTag(const char* name) const {
    int id = TagRegistry::FindTagId(name);
    return id >= 0 && HasTag(id);
}

void Tags::AddAll(const Tags& other) {
    for (int i = 0; i < kWordCount; i++) words[i] |= other.words[i];
}

void Tags::RemoveAll(const Tags& other) {
    for (int i = 0; i < kWordCount; i++) words[i] &= ~other.words[i];
}

bool Tags::ContainsAll(const Tags& other) const {
    for (int i = 0; i < kWordCount; i++) {
        if ((words[i] & other.words[i]) != other.words[i]) return false;
    }
    return true;
}

bool Tags::ContainsAny(const Tags& other) const {
    for (int i = 0; i < kWordCount; i++) {
        if (words[i] & other.words[i]) return true;
    }
    return false;
}

bool Tags::Equals(const Tags& other) const {
    for (int i = 0; i < kWordCount; i++) {
        if (words[i] != other.words[i]) return false;
    }
    return true;
}

bool Tags::IsEmpty() const {
    for (uint64_t word : words) {
        if (word) return false;
    }
    return true;
}

void Tags::AddTags(const char* list) {
    if (!list || !*list) return;
    char item[kMaxItemLength + 1];
    const char* start = list;
    for (;;) {
        const char* end = strchr(start, ',');
        size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
        if (length > static_cast<size_t>(kMaxItemLength)) {
            SetTag(0);
        } else {
            memcpy(item, start, length);
            item[length] = '\0';
            AddTag(item);
        }
        if (!end) break;
        start = end + 1;
    }
}

String Tags::ToString() const {
    String result;
    int count = TagRegistry::GetCount();
    for (int id = 1; id < count; id++) {
        if (!HasTag(id)) continue;
        const char* name = TagRegistry::GetTagName(id);
        if (!result.text) {
            result = name;
        } else {
            result.AppendFormat(",%s", name);
        }
    }
    return result;
}
