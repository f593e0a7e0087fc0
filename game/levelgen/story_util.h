// Story text selection: picks entries of text-source databases for stories and tags as a pure
// function of a seed, the array's name and the eligible entries (filtered by the quest's biome,
// difficulty and forced feature), and copies a chosen entry's values and features into a story.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/mersenne_twister.h"
#include "engine/core/string.h"

class DMArray;
class DMNode;
class KeyValueStore;
class Quest;
class StoryElement;

// The game's story utility module forwards to the one instance (Get). Main thread only: every
// pick reseeds the one pick generator.
class StoryUtil {
public:
    static StoryUtil& Get();

    void SetSeed(int32_t seed) { base_seed = seed; }
    int32_t GetSeed() const { return base_seed; }
    // The array of the database file (loaded on first use), or null.
    static DMArray* GetEntryArray(const char* array_id, const char* file);
    // The entries a pick may choose: none without the array; the only node of a one-node array
    // unfiltered; otherwise the nodes the quest's biome, base difficulty and forced feature
    // allow (without a quest: every node, or only the general ones when some are exclusive to
    // a feature).
    static Array<DMNode*> GetEligibleEntries(const char* file, const char* array_id, const Quest* quest);
    // A pick among the eligible entries; null when there is none. Seed -1 uses the base seed.
    DMNode* PickFilteredEntry(const char* array_id, const char* file, const Quest* quest, int32_t seed);
    // With a quest, PickFilteredEntry; without one, a pick among every node of the array.
    DMNode* PickEntry(const char* array_id, const char* file, const Quest* quest, int32_t seed);
    // Each value of the entry, "id" included, as a STRING value when the store has none of that key.
    static void CopyEntryValues(const DMNode* entry, KeyValueStore* store);
    // The entry's "additional_features" and "forced_features" appended to the element's lists.
    static void AddEntryFeatures(const DMNode* entry, StoryElement* element);
    // An ASCII a-z first character becomes upper case.
    static void CapitalizeFirst(String* text);

    MersenneTwister pick_generator;  // reseeded before every pick
    int32_t base_seed = -1;

private:
    // The candidate of a pick: reseeds with seed (or the base seed) + the array id's hash and
    // takes the next output modulo the count (no draw for one candidate).
    DMNode* PickAmong(const Array<DMNode*>& candidates, const char* array_id, int32_t seed);
};
