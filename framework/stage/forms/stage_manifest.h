// The tables a binary stage container carries in front of its objects: the names of the actor
// types, decal types, ground tile types and sound scapes its records refer to by index, and per
// stage object type the persistent ids of the stored objects.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/buffer.h"

class ActorType;
class DecalType;
class GroundTileType;
class SoundScape;
class Stage;
class StageChunk;
class StageObject;
class StageByteReader;

// One stored object: its object once created, and its persistent id.
struct StageManifestEntry {
    StageObject* object = nullptr;
    uint32_t puid = 0;
};

class StageManifest {
public:
    StageManifest();
    // Clears the tables, releasing the references they hold.
    ~StageManifest();
    StageManifest(const StageManifest&) = delete;
    StageManifest& operator=(const StageManifest&) = delete;

    // Empties the PUID lists, releases every actor type and sound scape of the tables, empties
    // the tables and clears present.
    void Clear();
    // The tables of a whole stage (single-chunk stages).
    void BuildFromStage(Stage* stage);
    // The tables of one chunk of a multichunk stage: only its own objects that are not global.
    void BuildFromChunk(StageChunk* chunk);
    // The segment data in a new buffer (content in length) the caller releases with
    // DR_ReleaseBuffer; null when no memory can be had or a table holds more than 65535
    // entries (its count would not fit the 16-bit field).
    dr_buffer_t* Write() const;
    // Parses segment data within the reader's bounds. False for an unknown table name or data
    // that ends inside a table; the tables read so far stay.
    bool Read(StageByteReader* reader);
    // Creates an object of the entry's type with the entry's PUID for every entry (types in
    // order) and stores it in the entry; an entry whose object cannot be made stays null.
    void CreateObjects(Stage* stage);
    // The object of the first entry with that PUID (types 1..7 in order); null when none.
    StageObject* FindCreatedObject(uint32_t puid) const;
    int CountPUIDs() const;

    // Index of a resource in its table, or 0xFFFF when it is not there.
    uint16_t IndexOfActorType(const ActorType* type) const;
    uint16_t IndexOfDecalType(const DecalType* type) const;
    uint16_t IndexOfGroundTileType(const GroundTileType* type) const;
    uint16_t IndexOfSoundScape(const SoundScape* scape) const;

    Array<StageManifestEntry> puids[8];     // by type id 1..7; 0 unused
    Array<ActorType*> actor_types;          // one reference each
    Array<DecalType*> decal_types;
    Array<GroundTileType*> ground_tile_types;
    Array<SoundScape*> sound_scapes;        // one reference on the sounds each; null entries hold none
    bool present = false;
};
