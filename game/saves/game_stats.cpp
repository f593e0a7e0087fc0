// Game statistics read by name, as text and compared among players.
#include "game/saves/game_stats.h"

#include <cstring>

#include "engine/core/clamped_int.h"
#include "framework/screens/localization_manager.h"

bool GameStats::FindStat(const char* name, float* value) const {
    if (!name) return false;
    const struct {
        const char* name;
        float value;
    } stats[] = {
        {"GS_DAMAGE_DEALT", damage_dealt},
        {"GS_TIME_SPENT", static_cast<float>(time_spent)},
        {"GS_ENEMIES_KILLED", static_cast<float>(enemies_killed)},
        {"GS_LOOT_FOUND", static_cast<float>(loot_found)},
        {"GS_XP_FROM_DAMAGE", static_cast<float>(xp_from_damage)},
        {"GS_XP_FROM_KILLS", static_cast<float>(xp_from_kills)},
        {"GS_COINS", static_cast<float>(coins)},
        {"GS_BLOODSTONES", static_cast<float>(bloodstones)},
        {"GS_COINS_LIFETIME", static_cast<float>(coins_lifetime)},
        {"GS_HP_INC", hit_points_gained},
        {"GS_HP_DEC", hit_points_lost},
        {"GS_DEATHS", static_cast<float>(deaths)},
        {"GS_REVIVES_DONE", static_cast<float>(revives_done)},
    };
    for (const auto& stat : stats) {
        if (strcmp(name, stat.name) == 0) {
            *value = stat.value;
            return true;
        }
    }
    return false;
}

float GameStats::GetStatByName(const char* name) const {
    float value = kUnknownStat;
    return FindStat(name, &value) ? value : kUnknownStat;
}

String GameStats::GetStatText(int32_t kind) const {
    int32_t value = 0;
    switch (kind) {
        case kTextDamageDealt:
            value = RoundToInt(damage_dealt);
            break;
        case kTextEnemiesKilled:
            value = enemies_killed;
            break;
        case kTextBloodstones:
            value = bloodstones;
            break;
        case kTextCoins:
            value = coins;
            break;
        default:
            return String();
    }
    return String(LocalizationManager::Instance().FormatInteger(value));
}

bool GameStats::IsBestAmong(const char* name, const Array<GameStats*>& list) const {
    float own = 0.0f;
    if (!FindStat(name, &own)) return false;
    for (const GameStats* other : list) {
        if (!other || other == this) continue;
        // Not strictly above (equal, below or not comparable): not the best.
        if (!(own > other->GetStatByName(name))) return false;
    }
    return true;
}

void GameStats::SaveToKeyValues() {
    key_values.Clear();
    key_values.SetKeyValueInteger("GS_ENEMIES_KILLED", enemies_killed);
    key_values.SetKeyValueInteger("GS_COINS", coins);
    key_values.SetKeyValueInteger("GS_BLOODSTONES", bloodstones);
    key_values.SetKeyValueFloat("GS_DAMAGE_DEALT", damage_dealt);
    key_values.SetKeyValueFloat("GS_TIME_SPENT", static_cast<float>(time_spent));
    key_values.SetKeyValueInteger("GS_COINS_LIFETIME", coins_lifetime);
    key_values.SetKeyValueFloat("GS_HP_INC", hit_points_gained);
    key_values.SetKeyValueFloat("GS_HP_DEC", hit_points_lost);
    key_values.SetKeyValueInteger("GS_DEATHS", deaths);
    key_values.SetKeyValueInteger("GS_REVIVES_DONE", revives_done);
}

void GameStats::LoadFromKeyValues() {
    enemies_killed = key_values.GetKeyValueInteger("GS_ENEMIES_KILLED", 0);
    coins = key_values.GetKeyValueInteger("GS_COINS", 0);
    bloodstones = key_values.GetKeyValueInteger("GS_BLOODSTONES", 0);
    damage_dealt = key_values.GetKeyValueFloat("GS_DAMAGE_DEALT", 0.0f);
    time_spent = key_values.GetKeyValueFloat("GS_TIME_SPENT", 0.0f);
    coins_lifetime = key_values.GetKeyValueInteger("GS_COINS_LIFETIME", 0);
    hit_points_gained = key_values.GetKeyValueFloat("GS_HP_INC", 0.0f);
    hit_points_lost = key_values.GetKeyValueFloat("GS_HP_DEC", 0.0f);
    deaths = key_values.GetKeyValueInteger("GS_DEATHS", 0);
    revives_done = key_values.GetKeyValueInteger("GS_REVIVES_DONE", 0);
}

void GameStats::Reset() {
    damage_dealt = 0.0f;
    time_spent = 0.0;
    enemies_killed = loot_found = xp_from_damage = xp_from_kills = 0;
    coins = bloodstones = coins_lifetime = 0;
    hit_points_gained = hit_points_lost = 0.0f;
    deaths = revives_done = 0;
}
