// Level detailing: every "detailing" marker of a generated stage is an area that receives the
// loot-tip item its prefab location still owes, or decoration from the biome's detailing list:
// one piece in the middle of a small area, or a grid of pieces scattered over a large one.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

class ActorType;
class Biome;
class Stage;
struct LevelInstructions;
struct PrefabLocation;

// One decoration candidate of a biome.
struct DetailEntry {
    ActorType* actor_type = nullptr;  // the actor to create, or null
    String prefab;                    // the prefab to paste when there is no actor type
    float density = 0.025f;           // a grid cell is used when a draw in [0, 1) is above this
    int32_t chance = 1;               // weight in the draw; 0 or less never chosen
    Biome* biome = nullptr;           // the biome whose list holds the entry
    bool cardinal = false;            // rotations restricted to multiples of pi
    float area = 0.0f;                // width x height
    float width = 0.0f, height = 0.0f;
};

// One marker's area.
struct DetailArea {
    int32_t shape = 0;                  // the marker's collider type; 3 (cylinder) is circular
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float width = 0.0f, height = 0.0f;
    float radius = 0.0f;                // circular areas; 0 for boxes
    float angle = 0.0f;
    float area = 0.0f;
    PrefabLocation* location = nullptr; // the prefab location of the marker's group, or null
    int32_t is_treasure = 0;            // 1 for a "treasure" marker
};

class LevelGenerationDetailing {
public:
    // Once at start-up: the detailing lists of every biome of the database, in database order.
    // An entry with neither an actor type nor a prefab, or without a size (its grid would
    // never end), is left out; the latter with a warning.
    void OnEngineOneTimeInitializationComplete();
    // Collects the areas of the stage's "detailing" and "treasure" markers, then fills every
    // "detailing" area: with the last loot tip its prefab location still owes, else with an
    // entry of the instructions' biome (one piece, or a scattered grid for an area at least
    // twice the entry's).
    void PlaceDetails(Stage* stage, const LevelInstructions& instructions);
    // A weighted draw (one index draw of the generator's random) among the biome's entries of
    // chance >= 1 whose smaller side is below the area's larger side; null, without a draw,
    // when none fits. Entries without a size are never chosen.
    DetailEntry* ChooseEntry(const char* biome_id, const DetailArea& area);

    Array<DetailArea> areas;
    Array<DetailEntry> entries;
    bool initialized = false;  // the entries were loaded
};
