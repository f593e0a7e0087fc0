// The world's saved values: their key table, the save order, loading with the missing
// defaults, the partial resets and the upgrade levels text.
#include "game/saves/world_state_data.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/service_messages.h"
#include "engine/core/string_tokenizer.h"
#include "framework/actors/actor_type.h"
#include "game/items/affix_type.h"
#include "game/items/item_database.h"
#include "game/modules/challenge_module.h"
#include "game/modules/gloomkin_game.h"

namespace {

// An INTEGER key, its field and the value a save without the key gives.
struct IntegerKey {
    const char* key;
    int32_t* field;
    int32_t missing;
};

constexpr int kIntegerKeyCount = 18;
constexpr int32_t kMissingHealth = 200;

// The INTEGER keys in save order; WS_MAX_NEW_GAME_LEVEL, written last of all, is the last row.
void GetIntegerKeys(WorldStateData* data, IntegerKey (&keys)[kIntegerKeyCount]) {
    const IntegerKey table[kIntegerKeyCount] = {
        {"WS_COINS", &data->coins, 0},
        {"WS_CAREER_POINTS", &data->career_points, 0},
        {"WS_CURRENT_POINTS", &data->current_points, 0},
        {"WS_MAX_DIFF", &data->max_difficulty, 0},
        {"WS_MAX_DIFF-CAREER", &data->max_difficulty_career, 0},
        {"WS_TIME", &data->time, 0},
        {"WS_NEW_GAME_LEVEL", &data->new_game_level, 0},
        {"WS_QUESTS_COMPLETED", &data->quests_completed, 0},
        {"WS_RUNNING_ITEM_UID", &data->running_item_uid, 0},
        {"WS_IRONMAN", &data->ironman, 0},
        {"WS_GV_DAY", &data->gear_vendor_day, -1},
        {"WS_HEALTH_0", &data->health[0], kMissingHealth},
        {"WS_HEALTH_1", &data->health[1], kMissingHealth},
        {"WS_HEALTH_2", &data->health[2], kMissingHealth},
        {"WS_HEALTH_3", &data->health[3], kMissingHealth},
        {"WS_SEED", &data->seed, 0},
        {"WS_LAST_GEAR_LEVEL", &data->last_gear_level, 1},
        {"WS_MAX_NEW_GAME_LEVEL", &data->max_new_game_level, 0},
    };
    for (int i = 0; i < kIntegerKeyCount; i++) keys[i] = table[i];
}

// The number of fields of a comma-separated list: one more than the number of commas, a comma
// at the very end ending the count (so every "%s," list reads back as written); an empty text
// has none.
int CountListFields(const char* text) {
    if (!text || !*text) return 0;
    int count = 1;
    for (const char* c = text; *c; c++) {
        if (*c == ',' && c[1] != '\0') count++;
    }
    return count;
}

// A 32-bit value saved as its unsigned reading: its low 32 bits, so "-1" and "4294967295" are
// the same value.
int32_t ParseLow32Bits(const char* text) {
    const long long value = strtoll(text ? text : "", nullptr, 10);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(value)));
}

const char* StringOrEmpty(const KeyValueStore& store, const char* key) {
    return store.GetKeyValueString(key, "");
}

void ReadEncounters(const char* text, Array<const ActorType*>* out) {
    for (const String& name : SplitListFields(text)) {
        if (const ActorType* type = ActorType::GetActorType(name.c_str())) out->Add(type);
    }
}

void ReadTrinkets(const char* text, Array<const AffixType*>* out) {
    for (const String& name : SplitListFields(text)) {
        if (const AffixType* type = ItemDatabase::Instance().GetAffixType(name.c_str())) out->Add(type);
    }
}

// The gear vendor's sold offers, one per token of the shared tokenizer (a token it cannot give,
// being too long, is -1). Counted as the other lists: the comma that ends every saved list adds
// no entry, where the tokenizer's own count would add an empty token read as offer 0 at every
// load.
void ReadGearVendorList(const char* text, Array<int32_t>* out) {
    const int count = CountListFields(text);
    StringTokenizer tokenizer(text, ",");
    for (int i = 0; i < count; i++) {
        const char* token = tokenizer.GetToken(i);
        out->Add(token ? atoi(token) : -1);
    }
}

}  // namespace

Array<String> SplitListFields(const char* text) {
    Array<String> fields;
    if (!text || !*text) return fields;
    for (const char* start = text;;) {
        const char* comma = strchr(start, ',');
        const size_t length = comma ? static_cast<size_t>(comma - start) : strlen(start);
        if (length > static_cast<size_t>(WorldStateData::kMaxFieldLength)) {
            fields.Add(String(""));
        } else {
            fields.Add(String(std::string(start, length).c_str()));
        }
        if (!comma || comma[1] == '\0') break;
        start = comma + 1;
    }
    return fields;
}

WorldStateData::WorldStateData() { WorldStateSaveDataReset(this, 0); }

void WorldStateData::SetToResetValues() {
    gear_vendor_day = -1;
    gear_vendor_list.Clear();
    character_seed = -1;
    character_perk = nullptr;
    coins = current_points = career_points = 0;
    max_difficulty = max_difficulty_career = 0;
    time = quests_completed = 0;
    completed_quests = "";
    unlocks = "";
    perma_unlocks = "";
    encounters.Clear();
    ironman = 0;
    for (int32_t& hit_points : health) hit_points = 0;
    seed = 0;
    last_gear_level = 1;
    new_game_level = max_new_game_level = 0;
    upgrades = "";
    trinkets.Clear();
    currencies = "";
    all_time_currencies = "";
    running_item_uid = -1;
}

void WorldStateData::SaveToKeyValues() {
    key_values.Clear();
    IntegerKey keys[kIntegerKeyCount];
    GetIntegerKeys(this, keys);
    // Every INTEGER key but the last, which closes the record.
    for (int i = 0; i < kIntegerKeyCount - 1; i++) key_values.SetKeyValueInteger(keys[i].key, *keys[i].field);
    key_values.SetKeyValueString("WS_COMPLETED_QUESTS", completed_quests.c_str());
    key_values.SetKeyValueString("WS_UNLOCKS", unlocks.c_str());
    key_values.SetKeyValueString("WS_PERMA_UNLOCKS", perma_unlocks.c_str());
    key_values.SetKeyValueString("WS_UPGRADES", upgrades.c_str());
    key_values.SetKeyValueString("WS_CHAR_SEED", String::Format("%u", static_cast<uint32_t>(character_seed)).c_str());
    if (character_perk) key_values.SetKeyValueString("WS_CHAR_PERK", character_perk->id ? character_perk->id : "");
    key_values.SetKeyValueString("WS_CURRENCIES", currencies.c_str());
    key_values.SetKeyValueString("WS_ALLTIME_CURRENCIES", all_time_currencies.c_str());
    String text;
    for (const ActorType* type : encounters) text.AppendFormat("%s,", type->GetFileName());
    key_values.SetKeyValueString("WS_ENCOUNTERS", text.c_str());
    text = "";
    for (const AffixType* type : trinkets) text.AppendFormat("%s,", type->id ? type->id : "");
    key_values.SetKeyValueString("WS_TRINKETS", text.c_str());
    text = "";
    for (int32_t index : gear_vendor_list) text.AppendFormat("%d,", index);
    key_values.SetKeyValueString("WS_GV_LIST", text.c_str());
    key_values.SetKeyValueInteger(keys[kIntegerKeyCount - 1].key, *keys[kIntegerKeyCount - 1].field);
}

void WorldStateData::LoadFromKeyValues() {
    SetToResetValues();
    IntegerKey keys[kIntegerKeyCount];
    GetIntegerKeys(this, keys);
    for (const IntegerKey& key : keys) *key.field = key_values.GetKeyValueInteger(key.key, key.missing);
    completed_quests = StringOrEmpty(key_values, "WS_COMPLETED_QUESTS");
    upgrades = StringOrEmpty(key_values, "WS_UPGRADES");
    unlocks = StringOrEmpty(key_values, "WS_UNLOCKS");
    perma_unlocks = StringOrEmpty(key_values, "WS_PERMA_UNLOCKS");
    ReadEncounters(StringOrEmpty(key_values, "WS_ENCOUNTERS"), &encounters);
    ReadTrinkets(StringOrEmpty(key_values, "WS_TRINKETS"), &trinkets);
    character_seed = ParseLow32Bits(key_values.GetKeyValueString("WS_CHAR_SEED", "-1"));
    character_perk = ItemDatabase::Instance().GetAffixType(key_values.GetKeyValueString("WS_CHAR_PERK", "null"));
    currencies = StringOrEmpty(key_values, "WS_CURRENCIES");
    all_time_currencies = StringOrEmpty(key_values, "WS_ALLTIME_CURRENCIES");
    ReadGearVendorList(StringOrEmpty(key_values, "WS_GV_LIST"), &gear_vendor_list);
}

void WorldStateData::SetUpgradeLevels(const StringIntMap& levels) {
    String text;
    for (int i = 0; i < levels.entries.Count(); i++) {
        text.AppendFormat("%s%d", i == 0 ? "" : ",", levels.entries[i]->value);
    }
    upgrades = text;
}

void WorldStateData::GetUpgradeLevels(const Array<String>& names, StringIntMap* out) const {
    if (!out || upgrades.IsEmpty()) return;
    const Array<String> fields = SplitListFields(upgrades.c_str());
    for (int i = 0; i < names.Count(); i++) {
        *out->GetOrAdd(names[i].c_str()) = i < fields.Count() ? atoi(fields[i].c_str()) : 0;
    }
}

void WorldStateSaveDataReset(WorldStateData* data, int32_t mode) {
    if (!data) return;
    if (mode == 0 || mode == 1) {
        data->completed_quests = "";
        data->perma_unlocks = "";
    }
    if (mode == 0) {
        data->coins = data->career_points = data->max_difficulty_career = 0;
        data->upgrades = "";
        data->running_item_uid = -1;
        data->trinkets.Clear();
        data->encounters.Clear();
        data->time = data->quests_completed = 0;
        data->new_game_level = data->max_new_game_level = 0;
        SERVICE_DEBUG("WorldStateSaveDataReset - profile change reset");
    }
    if (mode == 0 || mode == 2) {
        data->currencies = "";
        data->all_time_currencies = "";
        // An endless challenge keeps its character through the death that ends it.
        if (!IsEndlessChallengeRunning()) {
            data->character_seed = -1;
            data->character_perk = nullptr;
        }
    }
    data->current_points = data->max_difficulty = data->ironman = data->seed = 0;
    for (int32_t& hit_points : data->health) hit_points = 0;
    data->last_gear_level = 1;
    data->unlocks = "";
    SERVICE_DEBUG("WorldStateSaveDataReset - reset");
}

bool IsEndlessChallengeRunning() {
    const GloomkinModuleChallenge* challenge = GloomkinGame::Instance().challenge;
    return challenge && challenge->HoldsLevelOpen();
}
