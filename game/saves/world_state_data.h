// The world's saved values between runs of one profile: the clock, the records of completed
// and unlocked quests, the character seed and perk, monsters met, trinkets, upgrade levels,
// currencies and the new-game level. Saved as the node "ws" of the profile array
// "world_state"; the world-state module decides when the values change.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/core/string_map.h"
#include "engine/data/saveable_data.h"

class ActorType;
class AffixType;

class WorldStateData : public SaveableData {
public:
    static constexpr int kPlayerSlots = 4;
    // A list field longer than this counts as empty.
    static constexpr int kMaxFieldLength = 1022;

    // The reset values, then the full reset.
    WorldStateData();
    ~WorldStateData() override = default;

    // Clears the store and writes every key.
    void SaveToKeyValues() override;
    // Every field back to its reset value, then every key with its missing default.
    void LoadFromKeyValues() override;
    // Every field back to the value a newly built record has (no log line).
    void SetToResetValues();

    // WS_UPGRADES: the levels in list order, "%d" joined by ",".
    void SetUpgradeLevels(const StringIntMap& levels);
    // WS_UPGRADES against the names: the i-th field is the i-th name's level (0 when missing);
    // nothing at all for an empty text.
    void GetUpgradeLevels(const Array<String>& names, StringIntMap* out) const;

    int32_t gear_vendor_day = -1;                   // WS_GV_DAY
    Array<int32_t> gear_vendor_list;                // WS_GV_LIST
    int32_t character_seed = -1;                    // WS_CHAR_SEED
    const AffixType* character_perk = nullptr;      // WS_CHAR_PERK
    int32_t coins = 0;                              // WS_COINS (old saves only)
    int32_t current_points = 0;                     // WS_CURRENT_POINTS (old saves only)
    int32_t career_points = 0;                      // WS_CAREER_POINTS
    int32_t max_difficulty = 0;                     // WS_MAX_DIFF
    int32_t max_difficulty_career = 0;              // WS_MAX_DIFF-CAREER
    int32_t time = 0;                               // WS_TIME
    int32_t quests_completed = 0;                   // WS_QUESTS_COMPLETED
    String completed_quests;                        // WS_COMPLETED_QUESTS
    String unlocks;                                 // WS_UNLOCKS
    String perma_unlocks;                           // WS_PERMA_UNLOCKS
    Array<const ActorType*> encounters;             // WS_ENCOUNTERS
    int32_t ironman = 0;                            // WS_IRONMAN
    int32_t health[kPlayerSlots] = {0, 0, 0, 0};    // WS_HEALTH_%d
    int32_t seed = 0;                               // WS_SEED
    int32_t last_gear_level = 1;                    // WS_LAST_GEAR_LEVEL
    int32_t new_game_level = 0;                     // WS_NEW_GAME_LEVEL
    int32_t max_new_game_level = 0;                 // WS_MAX_NEW_GAME_LEVEL
    String upgrades;                                // WS_UPGRADES
    Array<const AffixType*> trinkets;               // WS_TRINKETS
    String currencies;                              // WS_CURRENCIES
    String all_time_currencies;                     // WS_ALLTIME_CURRENCIES
    int32_t running_item_uid = -1;                  // WS_RUNNING_ITEM_UID
};

// The partial resets: mode 0 a new world or changed profile, 1 a new game, 2 after a failed
// run. The character survives modes 0 and 2 only while an endless challenge runs.
void WorldStateSaveDataReset(WorldStateData* data, int32_t mode);
// The fields of a comma-separated saved list: one more than the number of commas, a comma at
// the very end ending the count (so every "%s," list reads back as written); an empty text has
// none, and a field longer than WorldStateData::kMaxFieldLength counts as empty.
Array<String> SplitListFields(const char* text);
// Whether an endless challenge run is active: the challenge module's endless flag is set and
// its altar still exists.
bool IsEndlessChallengeRunning();
