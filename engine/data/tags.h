// Tags: the process-wide registry that gives every tag name a small id, and 512-bit tag
// sets over those ids, so that adding, testing and comparing tags are bit operations.
#pragma once

#include <cstdint>

#include "engine/core/string.h"

// The registry of tag names. Entry 0 is "NULL"; ids are entry indices 0 to 255, so at most
// 255 names besides "NULL" can be registered. Names are compared byte for byte and keep their
// id until the process ends. Safe to use from several threads (one internal lock, taken
// last: nothing else is locked while it is held).
class TagRegistry {
public:
    static const int kMaxTags = 256;

    // The id of a name, registering it when new. A null name gives 0. When all 256 entries
    // are in use a new name gets 0 and is not registered; the first such name is logged.
    static int GetTagById(const char* name);

    // The id of a registered name, or -1 for a null or unknown name. Never registers.
    static int FindTagId(const char* name);

    // The name of a registered id, or null for an id outside the registry. Registered
    // names never change, so the text stays valid until the registry is started again.
    static const char* GetTagName(int id);
    // The description shown after the name by tag selectors; empty for every entry today.
    static const char* GetTagDescription(int id);

    // Number of entries in use, "NULL" included (1 to 256).
    static int GetCount();

    // Empties the registry back to its start-up state: only entry 0, "NULL". Runs by
    // itself before first use; call it only while no other thread uses tags.
    static void Start();
};

// A set of tag ids: 512 bits in eight 64-bit words, id i being bit i % 64 of word i / 64.
// Ids passed by number are not range-checked: callers keep them within 0 to 511.
class Tags {
public:
    static const int kWordCount = 8;

    Tags() { Clear(); }
    // Reports the set going away (engine/data/destruction_hook.h): script handles of it go stale.
    ~Tags();
    Tags(const Tags&) = default;
    Tags& operator=(const Tags&) = default;

    void Clear();
    void SetTag(const int& id);
    void ClearTag(const int& id);
    bool HasTag(const int& id) const;
    // Clears the set, then sets the id.
    void SetOnlyTag(const int& id);

    // Registers the name when new and sets its id; returns the id.
    int AddTag(const char* name);
    // Clear or test the id of a registered name; an unknown name is not registered:
    // removing it changes nothing and the set does not contain it.
    void RemoveTag(const char* name);
    bool ContainsTag(const char* name) const;

    void AddAll(const Tags& other);
    void RemoveAll(const Tags& other);
    // Every bit of other is set here (true for an empty other).
    bool ContainsAll(const Tags& other) const;
    // The sets share a bit (false when either is empty).
    bool ContainsAny(const Tags& other) const;
    bool Equals(const Tags& other) const;
    bool IsEmpty() const;

    // Adds every item of a comma-separated list, taken as it stands (no trimming; an empty
    // item is the empty name). Items longer than 511 characters give id 0.
    void AddTags(const char* list);
    // The names of the set ids 1 to count - 1 in id order, joined by ","; the absent text
    // (null) for a set without such ids.
    String ToString() const;

    uint64_t words[kWordCount];
};
