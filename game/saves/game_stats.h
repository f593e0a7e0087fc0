// A block of game statistics (the world's, or one player's): the counters, their lookup by "GS_"
// name, their text form, the best-among test for per-player distinctions, and the saved form
// of the counters a profile keeps.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/saveable_data.h"

class GameStats : public SaveableData {
public:
    // Clears the store and writes INTEGER "GS_ENEMIES_KILLED", "GS_COINS", "GS_BLOODSTONES",
    // FLOAT "GS_DAMAGE_DEALT", "GS_TIME_SPENT", INTEGER "GS_COINS_LIFETIME", FLOAT "GS_HP_INC",
    // "GS_HP_DEC", INTEGER "GS_DEATHS", "GS_REVIVES_DONE". Loot and experience are not saved.
    void SaveToKeyValues() override;
    // The same ten keys, each only in its own type (0 when missing or of the other type).
    void LoadFromKeyValues() override;
    // Every counter back to 0 (the player index stays).
    void Reset();

    // The kinds GetStatText formats; every other kind gives an empty text.
    enum TextKind : int32_t {
        kTextDamageDealt = 0,
        kTextEnemiesKilled = 2,
        kTextBloodstones = 7,
        kTextCoins = 8,
    };
    // What GetStatByName reads for a name no counter has.
    static constexpr float kUnknownStat = -999.0f;

    // The counter of that name as a float (exact, case-sensitive: "GS_DAMAGE_DEALT" ..
    // "GS_REVIVES_DONE"); null or any other name gives kUnknownStat. Other places call this
    // GetStatValue.
    float GetStatByName(const char* name) const;
    // The counter of the kind as a decimal text with the language's thousands separators;
    // damage dealt rounded to the nearest integer, halves away from zero.
    String GetStatText(int32_t kind) const;
    // Whether this counter is strictly above the same counter of every other entry of the list
    // (this object and null entries are skipped); true when there is no other. A name no
    // counter has is never best.
    bool IsBestAmong(const char* name, const Array<GameStats*>& list) const;

    int32_t player_index = 0;       // the owning player's slot; not saved
    float damage_dealt = 0.0f;      // GS_DAMAGE_DEALT
    double time_spent = 0.0;        // GS_TIME_SPENT, in seconds
    int32_t enemies_killed = 0;     // GS_ENEMIES_KILLED
    int32_t loot_found = 0;         // GS_LOOT_FOUND
    int32_t xp_from_damage = 0;     // GS_XP_FROM_DAMAGE
    int32_t xp_from_kills = 0;      // GS_XP_FROM_KILLS
    int32_t coins = 0;              // GS_COINS
    int32_t bloodstones = 0;        // GS_BLOODSTONES
    int32_t coins_lifetime = 0;     // GS_COINS_LIFETIME
    float hit_points_gained = 0.0f; // GS_HP_INC
    float hit_points_lost = 0.0f;   // GS_HP_DEC
    int32_t deaths = 0;             // GS_DEATHS
    int32_t revives_done = 0;       // GS_REVIVES_DONE

private:
    // The counter of that name; false for a name no counter has.
    bool FindStat(const char* name, float* value) const;
};
