// The generated skeleton character: perk, name and skills from one seed.
#include "game/saves/character_generator.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/random_generator.h"
#include "framework/services/game_settings.h"
#include "game/items/affix_type.h"
#include "game/items/item_database.h"
#include "game/items/item_vocabulary.h"
#include "game/items/loot_module.h"
#include "game/levelgen/story.h"
#include "game/levelgen/story_generator.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/world_state_data.h"

namespace {

// The seed's perk among the candidates: for seed 0 the one the game setting
// DEFAULT_CHARACTER_PERK names, else (or when it names none of them) a draw; a single
// candidate is taken without a draw.
AffixType* PickPerk(int32_t seed, const Array<AffixType*>& candidates, RandomGenerator* random) {
    if (candidates.Count() == 0) return nullptr;
    if (seed == 0) {
        const char* wanted = GameSettings::Instance().GetString("DEFAULT_CHARACTER_PERK");
        for (AffixType* type : candidates) {
            if (wanted && type->id && strcmp(type->id, wanted) == 0) return type;
        }
    }
    if (candidates.Count() == 1) return candidates[0];
    const uint32_t count = static_cast<uint32_t>(candidates.Count());
    return candidates[static_cast<int>(random->Next() % count)];
}

// Each field of "skill_values" with the field of "skill_names" at the same place (empty when
// missing) as the skill's name.
void ReadSkills(const KeyValueStore& values, StringIntMap* skills) {
    if (!values.FindKeyValueString("skill_values") || !values.FindKeyValueString("skill_names")) return;
    const Array<String> levels = SplitListFields(values.GetKeyValueString("skill_values", ""));
    const Array<String> names = SplitListFields(values.GetKeyValueString("skill_names", ""));
    for (int i = 0; i < levels.Count(); i++) {
        const char* name = i < names.Count() ? names[i].c_str() : "";
        *skills->GetOrAdd(name) = atoi(levels[i].c_str());
    }
}

StoryElement* GenerateNameElement(int32_t seed) {
    return StoryGenerator::GenerateText(seed, kCharacterNamesFile, kCharacterNamesRoot, "name");
}

}  // namespace

void GeneratedCharacter::Clear() {
    seed = -1;
    perk = nullptr;
    name = "";
    skills.Clear();
}

void FilterCharacterPerks(Array<AffixType*>* list) { GloomkinModuleLoot::FilterCharacterPerks(list); }

void GenerateCharacter(int32_t seed, const AffixType* perk, GeneratedCharacter* out) {
    if (!out) return;
    out->Clear();
    // The game core's generator, reseeded, so the same seed always draws the same perk.
    RandomGenerator* random = GloomkinGame::Instance().name_generator;
    std::unique_ptr<RandomGenerator> own;
    if (!random) {
        own.reset(new RandomGenerator);
        random = own.get();
    }
    random->Seed(static_cast<uint32_t>(seed));
    out->seed = seed;
    if (perk) {
        out->perk = perk;
    } else {
        Array<AffixType*> candidates = ItemDatabase::Instance().GetAffixTypesForSlot(ITEM_SLOT_GLOBAL, 1, false);
        FilterCharacterPerks(&candidates);
        out->perk = PickPerk(seed, candidates, random);
    }
    StoryElement* element = GenerateNameElement(seed);
    if (!element) return;
    StoryElement::ComposeText(element, &out->name);
    ReadSkills(element->key_values, &out->skills);
    delete element;
}

String GenerateCharacterName(int32_t seed) {
    String name;
    StoryElement* element = GenerateNameElement(seed);
    if (!element) return name;
    StoryElement::ComposeText(element, &name);
    delete element;
    return name;
}
