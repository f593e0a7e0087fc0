// Game statistics: every counter by its name, the texts of the statistics screen, the
// best-among test of run results and the saved form of the counters.
#include "game/saves/game_stats.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/data/key_value.h"
#include "framework/screens/localization_manager.h"

namespace {

TEST(GameStatsTest, EachNameReadsItsCounter) {
    GameStats stats;
    stats.damage_dealt = 12.75f;
    stats.time_spent = 12.5;
    stats.enemies_killed = 3;
    stats.loot_found = 4;
    stats.xp_from_damage = 5;
    stats.xp_from_kills = 6;
    stats.coins = 7;
    stats.bloodstones = 8;
    stats.coins_lifetime = 9;
    stats.hit_points_gained = 10.5f;
    stats.hit_points_lost = 11.25f;
    stats.deaths = 12;
    stats.revives_done = 13;
    const struct {
        const char* name;
        float value;
    } cases[] = {
        {"GS_DAMAGE_DEALT", 12.75f},
        {"GS_TIME_SPENT", 12.5f},
        {"GS_ENEMIES_KILLED", 3.0f},
        {"GS_LOOT_FOUND", 4.0f},
        {"GS_XP_FROM_DAMAGE", 5.0f},
        {"GS_XP_FROM_KILLS", 6.0f},
        {"GS_COINS", 7.0f},
        {"GS_BLOODSTONES", 8.0f},
        {"GS_COINS_LIFETIME", 9.0f},
        {"GS_HP_INC", 10.5f},
        {"GS_HP_DEC", 11.25f},
        {"GS_DEATHS", 12.0f},
        {"GS_REVIVES_DONE", 13.0f},
        // Names are exact and case-sensitive.
        {"gs_time_spent", -999.0f},
        {"GS_TIME_SPENT ", -999.0f},
        {"GS_COIN", -999.0f},
        {"", -999.0f},
        {nullptr, -999.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stats.GetStatByName(c.name), c.value) << (c.name ? c.name : "null");
    }
}

TEST(GameStatsTest, TheScreenTextsAreWholeNumbersWithSeparators) {
    LocalizationManager& localization = LocalizationManager::Instance();
    const char separator = localization.thousands_separator;
    localization.thousands_separator = ',';
    GameStats stats;
    stats.enemies_killed = 1234567;
    stats.bloodstones = 7;
    stats.coins = -4500;
    stats.time_spent = 99.0;
    const struct {
        float damage;
        int32_t kind;
        const char* text;
    } cases[] = {
        {2.5f, GameStats::kTextDamageDealt, "3"},
        {-2.5f, GameStats::kTextDamageDealt, "-3"},
        {2.49f, GameStats::kTextDamageDealt, "2"},
        {12345.6f, GameStats::kTextDamageDealt, "12,346"},
        {0.0f, GameStats::kTextEnemiesKilled, "1,234,567"},
        {0.0f, GameStats::kTextBloodstones, "7"},
        {0.0f, GameStats::kTextCoins, "-4,500"},
        {0.0f, 1, ""},
        {0.0f, 3, ""},
        {0.0f, 9, ""},
        {0.0f, -1, ""},
    };
    for (const auto& c : cases) {
        stats.damage_dealt = c.damage;
        EXPECT_STREQ(stats.GetStatText(c.kind).c_str(), c.text) << c.kind << " " << c.damage;
    }
    localization.thousands_separator = separator;
}

TEST(GameStatsTest, OnlyAStrictlyHigherCounterIsBest) {
    GameStats first, second, third;
    first.enemies_killed = 5;
    second.enemies_killed = 5;
    third.enemies_killed = 2;
    first.damage_dealt = 40.0f;
    second.damage_dealt = 40.5f;
    third.damage_dealt = -1.0f;
    const Array<GameStats*> all = [&] {
        Array<GameStats*> list;
        for (GameStats* stats : {&first, &second, &third}) list.Add(stats);
        return list;
    }();
    Array<GameStats*> others;
    others.Add(&third);
    Array<GameStats*> only_first;
    only_first.Add(&first);
    const Array<GameStats*> none;
    const struct {
        const GameStats* who;
        const char* name;
        const Array<GameStats*>* list;
        bool best;
    } cases[] = {
        {&first, "GS_ENEMIES_KILLED", &all, false},  // equal to the second
        {&second, "GS_ENEMIES_KILLED", &all, false},
        {&third, "GS_ENEMIES_KILLED", &all, false},
        {&second, "GS_DAMAGE_DEALT", &all, true},
        {&first, "GS_DAMAGE_DEALT", &all, false},
        {&first, "GS_ENEMIES_KILLED", &others, true},  // the list need not hold the object itself
        {&first, "GS_ENEMIES_KILLED", &only_first, true},
        {&first, "GS_ENEMIES_KILLED", &none, true},
        // A name no counter has reads the same for everyone and is never best.
        {&first, "GS_UNKNOWN", &all, false},
        {&first, "GS_UNKNOWN", &only_first, false},
        {&first, nullptr, &none, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.who->IsBestAmong(c.name, *c.list), c.best) << (c.name ? c.name : "null");
    }
}

TEST(GameStatsTest, TenCountersAreSavedEachInItsOwnType) {
    GameStats saved;
    saved.enemies_killed = 3;
    saved.coins = 7;
    saved.bloodstones = 8;
    saved.damage_dealt = 12.75f;
    saved.time_spent = 12.5;
    saved.coins_lifetime = 9;
    saved.hit_points_gained = 10.5f;
    saved.hit_points_lost = 11.25f;
    saved.deaths = 12;
    saved.revives_done = 13;
    saved.loot_found = 4;
    saved.xp_from_damage = 5;
    saved.xp_from_kills = 6;
    saved.key_values.SetKeyValueString("stale", "gone");
    saved.SaveToKeyValues();
    const struct {
        const char* key;
        int32_t type;
        float value;
    } keys[] = {
        {"GS_ENEMIES_KILLED", KEY_VALUE_TYPE_INTEGER, 3}, {"GS_COINS", KEY_VALUE_TYPE_INTEGER, 7},
        {"GS_BLOODSTONES", KEY_VALUE_TYPE_INTEGER, 8},    {"GS_DAMAGE_DEALT", KEY_VALUE_TYPE_FLOAT, 12.75f},
        {"GS_TIME_SPENT", KEY_VALUE_TYPE_FLOAT, 12.5f},   {"GS_COINS_LIFETIME", KEY_VALUE_TYPE_INTEGER, 9},
        {"GS_HP_INC", KEY_VALUE_TYPE_FLOAT, 10.5f},       {"GS_HP_DEC", KEY_VALUE_TYPE_FLOAT, 11.25f},
        {"GS_DEATHS", KEY_VALUE_TYPE_INTEGER, 12},        {"GS_REVIVES_DONE", KEY_VALUE_TYPE_INTEGER, 13},
    };
    ASSERT_EQ(saved.key_values.GetCount(), 10);
    GameStats loaded;
    loaded.key_values.MergeFrom(&saved.key_values);
    loaded.LoadFromKeyValues();
    for (const auto& key : keys) {
        const KeyValue* value = saved.key_values.FindKeyValue(key.key);
        ASSERT_NE(value, nullptr) << key.key;
        EXPECT_EQ(value->GetType(), key.type) << key.key;
        EXPECT_EQ(loaded.GetStatByName(key.key), key.value) << key.key;
    }
    // Loot and experience stay with the run.
    for (const char* name : {"GS_LOOT_FOUND", "GS_XP_FROM_DAMAGE", "GS_XP_FROM_KILLS"}) {
        EXPECT_EQ(loaded.GetStatByName(name), 0.0f) << name;
    }
}

TEST(GameStatsTest, ACounterSavedInTheOtherTypeLoadsAsMissing) {
    GameStats stats;
    stats.coins = 99;
    stats.damage_dealt = 99.0f;
    stats.deaths = 99;
    stats.key_values.SetKeyValueFloat("GS_COINS", 5.0f);
    stats.key_values.SetKeyValueInteger("GS_DAMAGE_DEALT", 3);
    stats.key_values.SetKeyValueString("GS_DEATHS", "4");
    stats.key_values.SetKeyValueInteger("GS_REVIVES_DONE", 2);
    stats.LoadFromKeyValues();
    EXPECT_EQ(stats.coins, 0);
    EXPECT_EQ(stats.damage_dealt, 0.0f);
    EXPECT_EQ(stats.deaths, 0);
    EXPECT_EQ(stats.revives_done, 2);
}

}  // namespace
