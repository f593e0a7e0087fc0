// Upgrades: permanent character skills bought with coins between runs (more hit points, armour,
// luck, dodge, damage of an element...). Each is defined in "upgrades.xml" with a base value, an
// increase per level, a price rule and a level limit; the table keeps how many levels of each
// were bought. Combat, stats and affixes multiply their numbers by an upgrade's skill value:
// base value + increase per level x the levels that apply.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/core/string_map.h"

class PlayerDataBase;
struct dr_bitmap_t;

// One node of the array "upgrades"; the node id is the upgrade's name.
class UpgradeDefinition {
public:
    String name;
    String help;                        // "help": help text id, shown as stored
    String display_format = "+%.0f";    // "display_format": printf format of the value text
    float increase_per_level = 0.0f;    // "increase_per_level"
    float price_per_level = 0.0f;       // "price_per_level": the price formula without level prices
    float base_value = 1.0f;            // "base_level": the skill value at no level
    int32_t max_levels = 1;             // "max_levels": where endless pricing starts
    String display_name;                // "display_name": display name id
    dr_bitmap_t* icon = nullptr;        // "icon", held until the table is freed
    Array<float> level_prices;          // "level_specific_pricing": one price per level from 0
    bool endless = false;               // "endless_upgrades": only a value reading as the integer 1
};

// What the upgrades read from parts of the game that answer through slots.
struct UpgradeServices {
    // The world state's generated character: its skill level of the upgrade name. Unset, no
    // character exists and every character skill level is 0.
    int32_t (*character_skill_level)(const char* name) = nullptr;
};

class Upgrades {
public:
    static constexpr const char* kFile = "upgrades.xml";

    Upgrades() = default;
    ~Upgrades();
    Upgrades(const Upgrades&) = delete;
    Upgrades& operator=(const Upgrades&) = delete;

    // The game's table: the one the world state registered (SetGame), else an empty
    // process-wide fallback table.
    static Upgrades& Game();
    // Registers the table Game() answers with (not owned); null goes back to the fallback.
    static void SetGame(Upgrades* table);
    static UpgradeServices& Services();

    // ---- Loading and levels. ----
    // Appends a definition per node of the array "upgrades" (nodes without an id are skipped),
    // logging at level 2 "Upgrade %s has %d levels but only %d prices" when level prices are
    // given and max levels is not below their count; then ResetLevels.
    void Load();
    // Deletes the definitions (giving back their icons) and empties every list.
    void Free();
    // Empties the bought levels, the level limits and the names; then, for each node of the
    // array "upgrades" in order: its name, bought level 0 and the limit "max_levels" (default 5).
    void ResetLevels();
    Array<String> GetUpgradeNames() const;
    // A copy of the bought levels into the list.
    void GetLevels(StringIntMap* out) const;
    void SetLevels(const StringIntMap& levels);
    // The destination's entries are freed; it becomes an entry-by-entry copy of the source.
    static void CopyLevels(StringIntMap* destination, const StringIntMap& source);

    // ---- Queries. An empty or unknown name gives 0 unless said otherwise. ----
    int32_t GetBoughtLevel(const char* name) const;
    int32_t GetMaxLevel(const char* name) const;
    // 0 when no character is selected, else the character's skill level of that name.
    int32_t GetCharacterSkillLevel(const char* name) const;
    // Endless, or the level below the level limit. False for a name the file does not define.
    bool IsLevelAvailable(const char* name, int32_t level) const;
    // base + increase x (the player's INTEGER modifier "skill_increase_<name>" + bought level +
    // character skill level). 1 for an empty name, and 1 (logged once) for a name the file does
    // not define: such an upgrade is neutral.
    float GetSkillValue(const char* name, const PlayerDataBase* player) const;
    // The price of the level (callers pass the bought level). Endless from max levels on: the
    // price at max levels x 0.7 x (level - max + 2); with level prices: the level's price; else
    // 0.5 p + b^2 (2 p + level) with p the price per level and b the bought level. A level past
    // the price list takes the last listed price.
    float GetPrice(const char* name, int32_t level) const;
    // Some upgrade's price at its bought level is strictly below the coins.
    bool IsAnyAffordable(int32_t coins) const;
    bool HasAnyBought() const;
    // Every bought level is at least the limit at the same position; true for an empty table.
    bool AreAllMaxed() const;

    // ---- Buying. ----
    // One more level, unless the name is empty or unknown, or at its limit and not endless.
    // "HEALTH" and "ARMOR" then reach the live players (see the source).
    void BuyLevel(const char* name, bool apply_now);

    // ---- Texts. ----
    // The localised display name; empty for a name the file does not define.
    String GetDisplayName(const char* name) const;
    String GetHelp(const char* name) const;
    // "+%.0f" of the increase per level x 100.
    String GetIncreaseText(const char* name) const;
    // The display format of (base - 1 + increase x level + extra) x 100.
    String GetValueText(const char* name, int32_t level, float extra) const;
    // The price at the bought level with the coin image, yellow, or red when above the coins.
    String GetPriceText(const char* name, int32_t coins) const;
    // One line per upgrade in table order: its colour (green when any level applies), display
    // name and value.
    Array<String> GetStatTexts(const PlayerDataBase* player) const;
    // Looks up every display name and help so that the localisation records them as used.
    void CollectLocalizedTexts() const;

    // The definition of that name, or null.
    const UpgradeDefinition* FindDefinition(const char* name) const;

    StringIntMap bought_levels;
    StringIntMap level_limits;
    Array<String> names;
    Array<UpgradeDefinition*> definitions;  // owned, file order

private:
    // FindDefinition; a non-empty name without one is logged once.
    const UpgradeDefinition* DefinitionOrWarn(const char* name) const;
    // The value text of a definition through its display format.
    static String FormatValue(const UpgradeDefinition& definition, float value);

    mutable Array<String> warned_names_;  // undefined names already logged
};
