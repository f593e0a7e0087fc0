// The upgrade table: definitions, bought levels, skill values, prices and texts.
#include "game/items/upgrades.h"

#include <cfloat>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/screens/localization_manager.h"
#include "framework/services/game_settings.h"
#include "framework/stage/stage.h"
#include "game/items/node_values.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/localized_format.h"
#include "game/modules/player_data_base.h"

namespace {

const char* const kArray = "upgrades";
const char* const kDefaultDisplayFormat = "+%.0f";

const DMArray* UpgradesArray() { return DataManager::GetProgramInstance().GetArray(Upgrades::kFile, kArray); }

bool IsEmptyName(const char* name) { return !name || !*name; }

const StringIntMap::Entry* FindEntry(const StringIntMap& map, const char* name) {
    if (!name) return nullptr;
    for (const StringIntMap::Entry* entry : map.entries) {
        if (strcmp(entry->name.c_str(), name) == 0) return entry;
    }
    return nullptr;
}

int32_t FindValue(const StringIntMap& map, const char* name) {
    const StringIntMap::Entry* entry = FindEntry(map, name);
    return entry ? entry->value : 0;
}

// Each comma-separated item as a float; an item that is not a number counts as 0.
void ParsePrices(const char* text, Array<float>* prices) {
    if (!text || !*text) return;
    const char* start = text;
    while (true) {
        prices->Add(item_values::ParseFloat(start));
        const char* comma = strchr(start, ',');
        if (!comma) break;
        start = comma + 1;
    }
}

dr_bitmap_t* LoadIcon(const char* name) {
    if (!name || !*name || !dr || !dr->graphics || !dr->graphics->DR_Graphics_LoadBitmap) return nullptr;
    return dr->graphics->DR_Graphics_LoadBitmap(name, 4);
}

void ReleaseIcon(dr_bitmap_t* icon) {
    if (icon && dr && dr->graphics && dr->graphics->DR_Graphics_ReleaseBitmap) dr->graphics->DR_Graphics_ReleaseBitmap(icon);
}

// A display format is printed with one float: any other conversions would read arguments that
// are not there, so such a format is replaced by the default.
bool TakesOneNumber(const char* format) {
    String conversions;
    return GetFormatConversions(format, &conversions) && strcmp(conversions.c_str(), "f") == 0;
}

UpgradeDefinition* ReadDefinition(const DMNode* node) {
    using namespace item_values;
    UpgradeDefinition* definition = new UpgradeDefinition();
    definition->name = node->GetId();
    if (const char* help = Text(node, "help")) definition->help = help;
    if (const char* format = Text(node, "display_format")) {
        if (TakesOneNumber(format)) {
            definition->display_format = format;
        } else {
            SERVICE_LOG(1, "Upgrade %s display format \"%s\" does not print one number; \"%s\" is used",
                        definition->name.c_str(), format, kDefaultDisplayFormat);
        }
    }
    definition->increase_per_level = Float(node, "increase_per_level", 0.0f);
    definition->price_per_level = Float(node, "price_per_level", 0.0f);
    definition->base_value = Float(node, "base_level", 1.0f);
    definition->max_levels = Integer(node, "max_levels", 1);
    if (const char* display_name = Text(node, "display_name")) definition->display_name = display_name;
    definition->icon = LoadIcon(Text(node, "icon"));
    ParsePrices(Text(node, "level_specific_pricing"), &definition->level_prices);
    const char* endless = Text(node, "endless_upgrades");
    definition->endless = endless && ParseInteger(endless) == 1;
    return definition;
}

// The price list's entry at the index, the last listed price past its end.
float ListedPrice(const Array<float>& prices, int32_t index) {
    if (index < 0) index = 0;
    if (index >= prices.Count()) index = prices.Count() - 1;
    return prices[index];
}

// "HEALTH" bought: every present player is healed by the new level's hit points, its stats
// applied again and saved; a slot without a player actor has the saved hit points of its
// profile record raised instead. Without apply now only the stats are applied again.
void ApplyHealthLevel(float heal, bool apply_now) {
    GloomkinGame& game = GloomkinGame::Instance();
    Profile* profile = Profile::GetCurrent();
    for (int slot = 0; slot < PlayerManager::kMaxPlayers; slot++) {
        SOActor* actor = game.players.GetPlayer(slot);
        PlayerDataBase* data = actor ? game.players.GetPlayerData(slot) : nullptr;
        if (!apply_now) {
            if (data) data->ApplyStatsToActor();
            continue;
        }
        if (data) {
            data->ApplyStatsToActor();
            if (Stage* stage = actor->stage) stage->HealActor(nullptr, actor, heal);
            data->SaveToProfile(slot);
            continue;
        }
        if (!profile || !profile->database) continue;
        const String array_id = String::Format("playerdata_%d", slot);
        if (!profile->database->FindNode(array_id.c_str(), "player_data")) continue;
        const char* saved = profile->GetValue(array_id.c_str(), "player_data", "key.FLOAT.hit_points");
        const float hit_points = item_values::ParseFloat(saved) + heal;
        profile->SetValue(array_id.c_str(), "player_data", "key.FLOAT.hit_points",
                          String::Format("%.0f", hit_points).c_str());
    }
}

// "ARMOR" bought: with apply now every player's equipped items are repaired in full and its
// stats applied again; without, only the stats.
void ApplyArmorLevel(bool apply_now) {
    GloomkinGame& game = GloomkinGame::Instance();
    if (apply_now) {
        game.RestoreAllArmor();
        return;
    }
    for (int slot = 0; slot < PlayerManager::kMaxPlayers; slot++) {
        SOActor* actor = game.players.GetPlayer(slot);
        PlayerDataBase* data = actor ? game.players.GetPlayerData(slot) : nullptr;
        if (data) data->ApplyStatsToActor();
    }
}

// The table the world state registered; null: the fallback.
Upgrades* registered_game_table = nullptr;

}  // namespace

Upgrades::~Upgrades() { Free(); }

Upgrades& Upgrades::Game() {
    if (registered_game_table) return *registered_game_table;
    // Never destroyed: a table loaded into it is freed while the services that give back its
    // icons still exist.
    static Upgrades* fallback = new Upgrades();
    return *fallback;
}

void Upgrades::SetGame(Upgrades* table) { registered_game_table = table; }

UpgradeServices& Upgrades::Services() {
    static UpgradeServices services;
    return services;
}

void Upgrades::Load() {
    if (const DMArray* array = UpgradesArray()) {
        for (int i = 0; i < array->GetNodeCount(); i++) {
            const DMNode* node = array->GetNodeAt(i);
            if (!node || !node->GetId()) continue;
            UpgradeDefinition* definition = ReadDefinition(node);
            const int32_t price_count = definition->level_prices.Count();
            if (price_count > 0 && definition->max_levels >= price_count) {
                SERVICE_LOG(2, "Upgrade %s has %d levels but only %d prices", definition->name.c_str(),
                            definition->max_levels, price_count);
            }
            definitions.Add(definition);
        }
    }
    ResetLevels();
}

void Upgrades::Free() {
    for (UpgradeDefinition* definition : definitions) {
        ReleaseIcon(definition->icon);
        delete definition;
    }
    definitions.Clear();
    CopyLevels(&bought_levels, StringIntMap());
    CopyLevels(&level_limits, StringIntMap());
    names.Clear();
    warned_names_.Clear();
}

void Upgrades::ResetLevels() {
    CopyLevels(&bought_levels, StringIntMap());
    CopyLevels(&level_limits, StringIntMap());
    names.Clear();
    const DMArray* array = UpgradesArray();
    if (!array) return;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        const DMNode* node = array->GetNodeAt(i);
        if (!node || !node->GetId()) continue;
        names.Add(String(node->GetId()));
        *bought_levels.GetOrAdd(node->GetId()) = 0;
        *level_limits.GetOrAdd(node->GetId()) = item_values::Integer(node, "max_levels", 5);
    }
}

Array<String> Upgrades::GetUpgradeNames() const { return names; }

void Upgrades::GetLevels(StringIntMap* out) const {
    if (GloomkinGame::IsDeveloperMode()) SERVICE_DEBUG("printing map GetUpgradeValues");
    CopyLevels(out, bought_levels);
}

void Upgrades::SetLevels(const StringIntMap& levels) { CopyLevels(&bought_levels, levels); }

void Upgrades::CopyLevels(StringIntMap* destination, const StringIntMap& source) {
    if (!destination || destination == &source) return;
    for (StringIntMap::Entry* entry : destination->entries) delete entry;
    destination->entries.Clear();
    for (const StringIntMap::Entry* entry : source.entries) {
        StringIntMap::Entry* copy = new StringIntMap::Entry();
        copy->name = entry->name;
        copy->value = entry->value;
        destination->entries.Add(copy);
    }
}

int32_t Upgrades::GetBoughtLevel(const char* name) const { return IsEmptyName(name) ? 0 : FindValue(bought_levels, name); }

int32_t Upgrades::GetMaxLevel(const char* name) const { return IsEmptyName(name) ? 0 : FindValue(level_limits, name); }

int32_t Upgrades::GetCharacterSkillLevel(const char* name) const {
    if (IsEmptyName(name) || !Services().character_skill_level) return 0;
    return Services().character_skill_level(name);
}

bool Upgrades::IsLevelAvailable(const char* name, int32_t level) const {
    const UpgradeDefinition* definition = DefinitionOrWarn(name);
    if (!definition) return false;
    return definition->endless || level < GetMaxLevel(name);
}

float Upgrades::GetSkillValue(const char* name, const PlayerDataBase* player) const {
    if (IsEmptyName(name)) return 1.0f;
    const UpgradeDefinition* definition = DefinitionOrWarn(name);
    if (!definition) return 1.0f;
    int64_t levels = 0;
    if (player) {
        levels += player->stat_modifiers.GetKeyValueInteger(String::Format("skill_increase_%s", name).c_str(), 0);
    }
    levels += static_cast<int64_t>(GetBoughtLevel(name)) + GetCharacterSkillLevel(name);
    return definition->base_value + definition->increase_per_level * static_cast<float>(levels);
}

float Upgrades::GetPrice(const char* name, int32_t level) const {
    const UpgradeDefinition* definition = DefinitionOrWarn(name);
    if (!definition) return 0.0f;
    const Array<float>& prices = definition->level_prices;
    const int32_t max_levels = definition->max_levels;
    if (definition->endless && level >= max_levels && prices.Count() > 0) {
        return ListedPrice(prices, max_levels) * 0.7f * (static_cast<float>(level) - static_cast<float>(max_levels) + 2.0f);
    }
    if (prices.Count() > 0) return ListedPrice(prices, level);
    const float per_level = definition->price_per_level;
    const float bought = static_cast<float>(GetBoughtLevel(name));
    return 0.5f * per_level + bought * bought * (2.0f * per_level + static_cast<float>(level));
}

bool Upgrades::IsAnyAffordable(int32_t coins) const {
    for (const String& name : names) {
        if (GetPrice(name.c_str(), GetBoughtLevel(name.c_str())) < static_cast<float>(coins)) return true;
    }
    return false;
}

bool Upgrades::HasAnyBought() const {
    for (const StringIntMap::Entry* entry : bought_levels.entries) {
        if (entry->value >= 1) return true;
    }
    return false;
}

bool Upgrades::AreAllMaxed() const {
    for (int i = 0; i < bought_levels.entries.Count(); i++) {
        const int32_t limit = i < level_limits.entries.Count() ? level_limits.entries[i]->value : 0;
        if (bought_levels.entries[i]->value < limit) return false;
    }
    return true;
}

void Upgrades::BuyLevel(const char* name, bool apply_now) {
    if (IsEmptyName(name)) return;
    const UpgradeDefinition* definition = DefinitionOrWarn(name);
    if (!definition) return;
    if (GetBoughtLevel(name) >= GetMaxLevel(name) && !definition->endless) return;
    int32_t* bought = bought_levels.GetOrAdd(name);
    if (*bought < INT32_MAX) (*bought)++;
    if (strcmp(name, "HEALTH") == 0) {
        const float heal = definition->increase_per_level * GameSettings::Instance().GetFloat("PLAYER_HIT_POINTS", 0.0f);
        ApplyHealthLevel(heal, apply_now);
    } else if (strcmp(name, "ARMOR") == 0) {
        ApplyArmorLevel(apply_now);
    }
}

String Upgrades::GetDisplayName(const char* name) const {
    const UpgradeDefinition* definition = FindDefinition(name);
    if (!definition) return String("");
    return LocalizationManager::Localize(definition->display_name.c_str());
}

String Upgrades::GetHelp(const char* name) const {
    const UpgradeDefinition* definition = DefinitionOrWarn(name);
    return definition ? definition->help : String("");
}

String Upgrades::GetIncreaseText(const char* name) const {
    const UpgradeDefinition* definition = DefinitionOrWarn(name);
    if (!definition) return String("");
    return String::Format("+%.0f", definition->increase_per_level * 100.0f);
}

String Upgrades::GetValueText(const char* name, int32_t level, float extra) const {
    const UpgradeDefinition* definition = DefinitionOrWarn(name);
    if (!definition) return String("");
    const float value = definition->base_value - 1.0f + definition->increase_per_level * static_cast<float>(level) + extra;
    return FormatValue(*definition, value * 100.0f);
}

String Upgrades::GetPriceText(const char* name, int32_t coins) const {
    const float price = GetPrice(name, GetBoughtLevel(name));
    const char* colour = price > static_cast<float>(coins) ? "|#ff0000|" : "|#ffff00|";
    return String::Format("%s%.0f|#ffffff||img src='ui/gfx/coin.png' scale=0.5|", colour, price);
}

Array<String> Upgrades::GetStatTexts(const PlayerDataBase* player) const {
    Array<String> texts;
    for (const String& name : names) {
        const UpgradeDefinition* definition = DefinitionOrWarn(name.c_str());
        const String display = GetDisplayName(name.c_str());
        int64_t levels = 0;
        if (player) {
            const String key = String::Format("skill_increase_%s", name.c_str());
            levels += player->stat_modifiers.GetKeyValueInteger(key.c_str(), 0);
        }
        levels += static_cast<int64_t>(GetBoughtLevel(name.c_str())) + GetCharacterSkillLevel(name.c_str());
        float luck = 0.0f;
        if (player && strcmp(name.c_str(), "LUCK") == 0) luck = player->GetInventoryLuck();
        String value;
        if (definition) {
            const float skill = luck + definition->base_value - 1.0f + definition->increase_per_level * static_cast<float>(levels);
            value = FormatValue(*definition, skill * 100.0f);
        }
        texts.Add(String::Format("%s%s %s", levels > 0 ? "|#00ff00|" : "|#ffffff|", display.c_str(), value.c_str()));
    }
    return texts;
}

void Upgrades::CollectLocalizedTexts() const {
    for (const UpgradeDefinition* definition : definitions) {
        LocalizationManager::Localize(definition->display_name.c_str());
        LocalizationManager::Localize(definition->help.c_str());
    }
}

const UpgradeDefinition* Upgrades::FindDefinition(const char* name) const {
    if (IsEmptyName(name)) return nullptr;
    for (const UpgradeDefinition* definition : definitions) {
        if (strcmp(definition->name.c_str(), name) == 0) return definition;
    }
    return nullptr;
}

const UpgradeDefinition* Upgrades::DefinitionOrWarn(const char* name) const {
    if (IsEmptyName(name)) return nullptr;
    const UpgradeDefinition* definition = FindDefinition(name);
    if (definition) return definition;
    for (const String& warned : warned_names_) {
        if (strcmp(warned.c_str(), name) == 0) return nullptr;
    }
    warned_names_.Add(String(name));
    SERVICE_LOG(1, "Upgrade %s is not defined; it counts as a neutral upgrade", name);
    return nullptr;
}

String Upgrades::FormatValue(const UpgradeDefinition& definition, float value) {
    // The format was checked at load to take exactly one floating-point number.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return String::Format(definition.display_format.c_str(), static_cast<double>(value));
#pragma GCC diagnostic pop
}
