// The game's named currencies (coins, bloodstones and any other "currencies.xml" defines): the
// current and all-time amounts, their saved text form, their display with icons and what a
// new game or a death leaves of them.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/core/string_map.h"

struct dr_bitmap_t;
class UICompTextbox;

// One currency as "currencies.xml" defines it (a node of the array "currencies").
struct CurrencyDefinition {
    String name;                  // the node id: "COIN", "BLOODSTONE"
    String display_name;          // "display_name"
    dr_bitmap_t* icon = nullptr;  // the bitmap named by "icon"; null when it could not be had
    float percentage_after_death = 1.0f;  // "percentage_after_death": the share a death keeps
};

class Currencies {
public:
    // Which of the two amount maps a text form is about.
    enum Which : int32_t { kCurrent = 0, kAllTime = 1 };
    // Reset modes: everything to 0, a new game (bloodstones lost), a death.
    enum ResetMode : int32_t { kResetFull = 0, kResetNewGame = 1, kResetAfterDeath = 2 };

    Currencies() = default;
    ~Currencies();
    Currencies(const Currencies&) = delete;
    Currencies& operator=(const Currencies&) = delete;

    // Empties both amount maps, then appends a definition per node of the file's array
    // "currencies" (definitions already here stay) and gives each currency 0 in both maps
    // when it has no entry. A file without nodes leaves the maps empty.
    void LoadDefinitions(const char* file_name);

    // Adds the amount to the current amount; earnings (0 or more) also go to the all-time
    // amount, spending never lowers it. Sums stay within the 32-bit range.
    void ChangeCurrency(const char* name, int32_t amount);
    void SetCurrencyToValue(const char* name, int32_t value);
    void SetAllTimeCurrencyToValue(const char* name, int32_t value);
    // The current amount; an absent name gets an entry with 0. A null name reads 0.
    int32_t GetCurrencyValue(const char* name);
    int32_t GetAllTimeCurrencyValue(const char* name);

    // "NAME;amount;NAME;amount" over the map (kAllTime: all-time amounts, any other value:
    // current ones) in map order; empty for an empty map.
    String GetSaveableString(int32_t which);
    // Reads the text form back into the map: each named currency moves to the end with the
    // amount (0 when the field is missing or no number); names not in the text keep theirs.
    // A null or empty text, or one without ';', changes nothing.
    void SetCurrenciesFromString(const char* text, int32_t which);

    // The amount in the textbox: "%d", or with the icon as inline image markup; "error" when
    // the currency has no definition or no icon.
    void SetCurrencyText(const char* name, UICompTextbox* textbox, bool with_icon);
    // The current amount plus extra as text: "%d", or with the icon from 1000 up as thousands
    // with one decimal ("1.2k"); "error" when the currency has no definition or no icon.
    String GetCurrencyText(const char* name, bool with_icon, int32_t extra_amount);

    // See ResetMode; any other value acts as a full reset.
    void Reset(int32_t mode);

    // The definition of that name (the first one), or null.
    const CurrencyDefinition* GetDefinition(const char* name) const;
    int GetDefinitionCount() const { return definitions.Count(); }

    // The upgrade skill value "BLOODBANK" (the share of bloodstones plus one that a death
    // keeps), from the game's upgrade table. Null reads 1: a death keeps the bloodstones.
    static float (*bloodbank_skill_value)();

    StringIntMap amounts;
    StringIntMap all_time_amounts;
    Array<CurrencyDefinition*> definitions;  // owned, file order
};
