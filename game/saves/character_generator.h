// The run's generated skeleton character, fully determined by one seed: the seed picks a perk
// (unless one is given), a name from the name grammar "character_names.xml" and skill bonuses
// that join the upgrade table's skill values. The game core's name generator is reseeded for
// every character, so the same seed always gives the same character.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/core/string_map.h"

class AffixType;

struct GeneratedCharacter {
    GeneratedCharacter() = default;
    GeneratedCharacter(const GeneratedCharacter&) = delete;
    GeneratedCharacter& operator=(const GeneratedCharacter&) = delete;
    // Back to no character: seed -1, no perk, no name, no skills.
    void Clear();

    int32_t seed = -1;
    const AffixType* perk = nullptr;
    String name;
    StringIntMap skills;  // upgrade name -> bonus level
};

// The name grammar and its root.
constexpr const char* kCharacterNamesFile = "character_names.xml";
constexpr const char* kCharacterNamesRoot = "GENERATED_NAME";

// The character of the seed into the record (its old contents replaced). A given perk is kept
// as it is; without one the seed picks among the character perks (seed 0 takes the game
// setting DEFAULT_CHARACTER_PERK when it names one of them).
void GenerateCharacter(int32_t seed, const AffixType* perk, GeneratedCharacter* out);
// Only the name of the seed's character; empty when the grammar yields nothing.
String GenerateCharacterName(int32_t seed);
// The perk types a character may get, out of the list (kept in order): the loot's filter for
// character perks (GloomkinModuleLoot::FilterCharacterPerks).
void FilterCharacterPerks(Array<AffixType*>* list);
