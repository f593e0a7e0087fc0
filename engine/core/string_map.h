// Small maps from a name to an int counter or to a String, searched linearly.
// Entries never move or go away, so returned pointers live as long as the map.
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
