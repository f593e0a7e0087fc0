// The key ring: the keys the player party holds (shared by all players), by key id, and the
// key types read from the actor types under "actors/keys". Picking up a key adds one; level
// scripts ask for and use keys. Keys of a persistent type are never used up and survive deaths,
// won quests and the hub; the others are lost there. Kept in the profile as array "key_ring",
// node "keys". One instance for the program's lifetime; main thread only.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/saveable_data.h"

struct dr_bitmap_t;

class KeyRing : public SaveableData {
public:
    static constexpr const char* kArray = "key_ring";
    static constexpr const char* kNode = "keys";
    static constexpr const char* kFolder = "actors/keys";

    static KeyRing& Instance();

    // Every "*.xml" actor type of "actors/keys": its "key_id" (STRING, "NONE" without one),
    // "bm_icon" (BITMAP) and "persistent" (BOOLEAN). A later file with the same id takes the
    // icon over.
    void LoadKeyTypes();
    // Forgets the key types (icons and persistent ids) and gives back the ring's own hold on
    // each icon; the held keys stay.
    void FreeKeyTypes();

    void AddKey(const char* id);
    bool HasKey(const char* id) const;
    // One key of the id fewer, never below 0; a persistent key is never used up.
    void UseKey(const char* id);
    void RemoveNonPersistentKeys();
    void Clear();
    // For each held key id (store order) with an icon, the icon once per held key, at most 99
    // times for one id (a saved count can be anything).
    Array<dr_bitmap_t*> GetKeyIcons() const;
    bool IsPersistentKeyId(const char* id) const;
    // The held count of the id; 0 when none was picked up.
    int32_t GetKeyCount(const char* id) const;

    void SaveToKeyValues() override;
    // The saved counts merged into the held ones (a saved value of another type is no key),
    // each marked PERSISTENT by its key type.
    void LoadFromKeyValues() override;

    struct KeyIcon {
        String id;
        dr_bitmap_t* icon = nullptr;
    };

    KeyValueStore held;  // one INTEGER per key id
    Array<KeyIcon> icons;
    Array<String> persistent_ids;
};
