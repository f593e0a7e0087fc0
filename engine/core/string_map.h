// Small maps from a name to an int counter or to a String, searched linearly, kept in
// insertion order. Entries never move, so returned pointers live until their entry is removed.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

class StringIntMap {
public:
    struct Entry {
        String name;
        int32_t value;
    };

    StringIntMap() {}
    ~StringIntMap();
    StringIntMap(const StringIntMap&) = delete;
    StringIntMap& operator=(const StringIntMap&) = delete;

    // The counter named name (exact, case-sensitive), appended with value 0
    // when missing. A null name is never found: each call adds an entry.
    int32_t* GetOrAdd(const char* name);
    // The counter named name, or null when there is none (nothing is added).
    int32_t* Find(const char* name) const;
    // Deletes the first entry named name, keeping the order of the others; 1 when one was
    // removed, else 0.
    int Remove(const char* name);
    // Deletes every entry.
    void Clear();
    int Count() const { return entries.count; }

    Array<Entry*> entries;
};

class StringMap {
public:
    struct Entry {
        String key;
        String value;
    };

    StringMap() {}
    ~StringMap();
    StringMap(const StringMap&) = delete;
    StringMap& operator=(const StringMap&) = delete;

    // The value stored under key (exact, case-sensitive), appended empty when
    // missing. A null key is never found: each call adds an entry.
    String* GetOrAdd(const char* key);
    int Count() const { return entries.count; }

    Array<Entry*> entries;
};
