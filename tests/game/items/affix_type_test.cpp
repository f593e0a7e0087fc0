// Affix and perk types: reading "items/affixes.xml", levelled values, capabilities and
// descriptions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "framework/actors/actor_queries.h"
#include "framework/ai/damager_thing.h"
#include "game/items/item_vocabulary.h"
#include "tests/game/items/items_fixture.h"

namespace {

using items_test::ItemsTest;

class AffixTypeTest : public ItemsTest {
protected:
    void TearDown() override {
        DamagerThingType::ClearAll();
        ItemsTest::TearDown();
    }

    // Three biomes a, b and c (in that order) whose key "bonus" adds 0, 1 and 2 (FLOAT 0.0,
    // 0.25 and 0.5); the level being played is in b.
    void ThreeBiomes() {
        OwnBiome("a", "key.INTEGER.min_diff=\"1\" key.INTEGER.bonus=\"0\" key.FLOAT.fbonus=\"0\"");
        OwnBiome("b", "key.INTEGER.min_diff=\"2\" key.INTEGER.bonus=\"1\" key.FLOAT.fbonus=\"0.25\"");
        OwnBiome("c", "key.INTEGER.min_diff=\"3\" key.INTEGER.bonus=\"2\" key.FLOAT.fbonus=\"0.5\"");
        BiomeDatabase::Load();
        LevelGenerator::Get().current.biome = BiomeDatabase::GetBiome("b");
    }

    // Game settings whose default player modifier "heal_mul" is 0.5.
    void PlayerModifiers() {
        File("game_settings.xml", "<root><array id=\"GAME_SETTINGS\"/><array id=\"DEFAULT_PLAYER_MODIFIERS\">"
                                  "<node id=\"mods\" key.FLOAT.heal_mul=\"0.5\"/></array></root>");
        GameSettings::Instance().Load(nullptr);
    }
};

TEST_F(AffixTypeTest, AMinimalNodeGivesTheDefaults) {
    const AffixType* type = Affix("");
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->id, "T");
    EXPECT_TRUE(type->name.IsEmpty());
    EXPECT_TRUE(type->art_note.IsEmpty());
    EXPECT_STREQ(type->trigger_event_text.c_str(), "-");
    EXPECT_EQ(type->trigger_event_kind, 0);
    EXPECT_EQ(type->slot, 6);
    EXPECT_EQ(type->trigger_function, nullptr);
    EXPECT_EQ(type->trigger_function_id, AFFIX_TRIGGER_FUNCTION_NONE);
    EXPECT_FLOAT_EQ(type->trigger_float, 0.0f);
    EXPECT_TRUE(type->trigger_float_upgrade.IsEmpty());
    EXPECT_FALSE(type->trigger_float_rounding);
    EXPECT_EQ(type->attack_visual, nullptr);
    EXPECT_FALSE(type->single_use);
    EXPECT_TRUE(type->status_effect.IsEmpty());
    EXPECT_FLOAT_EQ(type->base_damage, 0.0f);
    EXPECT_FLOAT_EQ(type->base_duration, 1.0f);
    EXPECT_FLOAT_EQ(type->base_armor, 0.0f);
    EXPECT_FLOAT_EQ(type->base_hit_points, 0.0f);
    EXPECT_FLOAT_EQ(type->base_luck, 0.0f);
    EXPECT_FLOAT_EQ(type->override_radius, 0.0f);
    EXPECT_EQ(type->damage_type, 0);
    EXPECT_EQ(type->damager_thing_type, nullptr);
    EXPECT_EQ(type->fx, nullptr);
    EXPECT_EQ(type->key_values.GetCount(), 0);
    EXPECT_EQ(type->icon, nullptr);
    EXPECT_TRUE(type->biome_value_key.IsEmpty());
    EXPECT_FLOAT_EQ(type->event_cooldown, 0.0f);
    EXPECT_EQ(type->forced_rarity, 0);
    EXPECT_FLOAT_EQ(type->modifier_cap_min, -1e8f);
    EXPECT_FALSE(type->no_leveling);
    EXPECT_EQ(type->max_stacking, 0);
    EXPECT_EQ(type->max_stacking_multiplayer, 0);
    EXPECT_FALSE(type->require_damage);
    EXPECT_EQ(type->require_capability, 0);
    EXPECT_EQ(type->require_affix, nullptr);
    EXPECT_EQ(type->require_enemy_type_allowed, nullptr);
    EXPECT_EQ(type->limit_picks_per_run, 9999999);
    EXPECT_EQ(type->require_enemy_capability, 0);
    EXPECT_EQ(type->override_item_model, nullptr);
    EXPECT_EQ(type->require_min_players, 0);
    EXPECT_EQ(type->min_world_day, 0);
    EXPECT_EQ(type->difficulty_level_min, 0);
    EXPECT_EQ(type->difficulty_level_max, 9999999);
    EXPECT_TRUE(type->description.IsEmpty());
    EXPECT_FALSE(type->prefers_low_health);
    EXPECT_FLOAT_EQ(type->GetDuration(7, 4), 1.0f);
}

TEST_F(AffixTypeTest, ValuesReadAsTheirKinds) {
    struct Case {
        const char* attributes;
        bool (*check)(const AffixType&);
    };
    const Case cases[] = {
        {"trigger_on_event=\"DODGE\"", [](const AffixType& t) { return t.trigger_event_kind == 25 && strcmp(t.trigger_event_text.c_str(), "DODGE") == 0; }},
        {"trigger_on_event=\"dodge\"", [](const AffixType& t) { return t.trigger_event_kind == 0 && strcmp(t.trigger_event_text.c_str(), "-") == 0; }},
        {"slot=\"TRINKET\"", [](const AffixType& t) { return t.slot == 4; }},
        {"slot=\"trinket\"", [](const AffixType& t) { return t.slot == 6; }},
        {"single_use=\"TRUE\"", [](const AffixType& t) { return t.single_use; }},
        {"single_use=\"yes\"", [](const AffixType& t) { return !t.single_use; }},
        {"no_leveling=\"1\"", [](const AffixType& t) { return t.no_leveling; }},
        {"max_stacking=\"3x\"", [](const AffixType& t) { return t.max_stacking == 3; }},
        {"max_stacking=\"many\"", [](const AffixType& t) { return t.max_stacking == 0; }},
        {"base_duration=\"short\"", [](const AffixType& t) { return t.base_duration == 0.0f; }},
        {"force_rarity=\"RARITY_EPIC\"", [](const AffixType& t) { return t.forced_rarity == 3; }},
        {"force_rarity=\"EPIC\"", [](const AffixType& t) { return t.forced_rarity == 0; }},
        {"require_capability=\"DAMAGE_TYPE_COLD\"", [](const AffixType& t) { return t.require_capability == 6; }},
        {"require_enemy_capability=\"FLYING\"", [](const AffixType& t) { return t.require_enemy_capability == 0; }},
        {"priority_condition=\"LOW_HEALTH\"", [](const AffixType& t) { return t.prefers_low_health; }},
        {"priority_condition=\"low_health\"", [](const AffixType& t) { return !t.prefers_low_health; }},
        {"trigger_func=\"HEAL\"", [](const AffixType& t) { return t.trigger_function_id == AFFIX_TRIGGER_HEAL; }},
        {"trigger_func=\"Heal\"", [](const AffixType& t) { return t.trigger_function_id == AFFIX_TRIGGER_FUNCTION_NONE; }},
        {"key.FLOAT.damage=\"0.5\" key.INTEGER.skill_increase_FIRE=\"2\" damage=\"9\"",
         [](const AffixType& t) { return t.key_values.GetCount() == 2 && t.key_values.GetKeyValueInteger("skill_increase_FIRE", 0) == 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const AffixType* type = Affix(c.attributes);
        ASSERT_NE(type, nullptr);
        EXPECT_TRUE(c.check(*type));
    }
    // An unknown capability name is logged.
    bool logged = false;
    for (const std::string& text : test_support::Texts(test_support::MessageKind::kLog)) {
        logged = logged || text == "unknown battle capability FLYING";
    }
    EXPECT_TRUE(logged);
}

TEST_F(AffixTypeTest, EveryKnownTriggerFunctionNameHasItsFunction) {
    const char* const names[] = {"AOEDamage", "CircleSweepDamage", "REBIRTH", "DEFLECT_AOE", "DEFLECT_TARGETS",
                                 "STATUS_EFFECT_AOE", "STATUS_EFFECT", "STATUS_EFFECT_PLAYER", "PUDDLE",
                                 "PUDDLES_OVER_TIME", "DAMAGE", "RANDOM_PERK", "HEAL", "GIVE_COINS",
                                 "REPAIR_ARMOR_PERCENTAGE", "REPAIR_ARMOR", "UPGRADE_PERK", "ADD_DASH_CHARGE"};
    for (int32_t id = 0; id < AFFIX_TRIGGER_FUNCTION_COUNT; id++) {
        EXPECT_EQ(GetAffixTriggerFunctionId(names[id]), id) << names[id];
        EXPECT_STREQ(GetAffixTriggerFunctionName(id), names[id]);
        EXPECT_NE(GetAffixTriggerFunction(names[id]), nullptr) << names[id];
    }
    for (const char* other : {"aoedamage", "HEAL ", "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(GetAffixTriggerFunctionId(other), AFFIX_TRIGGER_FUNCTION_NONE);
        EXPECT_EQ(GetAffixTriggerFunction(other), nullptr);
    }
}

TEST_F(AffixTypeTest, DamageTypeFromTheKeyTheDamagerOrTheStatusEffect) {
    StatusEffects();
    DamagerThingType::Register("acid-pool")->damage_type = 3;
    struct Case {
        const char* attributes;
        int32_t damage_type;
    };
    const Case cases[] = {
        {"damage_type=\"FIRE\"", 1},
        {"damage_type=\"RADIANT\"", 12},
        {"damage_type=\"fire\"", 0},
        {"damage_type=\"FIRE\" damager_thing_type=\"acid-pool\" status_effect=\"SLOW\"", 1},
        {"damager_thing_type=\"acid-pool\" status_effect=\"SLOW\"", 3},
        {"damager_thing_type=\"missing\" status_effect=\"SLOW\"", 6},
        {"status_effect=\"POISONED\"", 2},
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        EXPECT_EQ(Affix(c.attributes)->damage_type, c.damage_type);
    }
}

TEST_F(AffixTypeTest, RequiredAffixMustComeEarlierInTheFile) {
    AffixFile({{"A", ""}, {"B", "require_affix=\"A\""}, {"C", "require_affix=\"D\""}, {"D", ""}, {"E", "require_affix=\"E\""}});
    ASSERT_EQ(ItemDatabase::Instance().GetAffixTypeCount(), 5);
    EXPECT_EQ(ItemDatabase::Instance().GetAffixType("B")->require_affix, ItemDatabase::Instance().GetAffixType("A"));
    EXPECT_EQ(ItemDatabase::Instance().GetAffixType("C")->require_affix, nullptr);
    EXPECT_EQ(ItemDatabase::Instance().GetAffixType("E")->require_affix, nullptr);
    EXPECT_EQ(ItemDatabase::Instance().GetAffixTypeAt(3), ItemDatabase::Instance().GetAffixType("D"));
    EXPECT_EQ(ItemDatabase::Instance().GetAffixType("F"), nullptr);
}

TEST_F(AffixTypeTest, OnlyPerksAndTrinketsHoldTheirIcon) {
    actor_test::Bitmaps().bitmaps["ui/gfx/icon.png"].width = 8;
    AffixFile({{"P", "slot=\"GLOBAL\" icon=\"ui/gfx/icon.png\""},
               {"T", "slot=\"TRINKET\" icon=\"ui/gfx/icon.png\""},
               {"W", "slot=\"WEAPON\" icon=\"ui/gfx/icon.png\""},
               {"N", "icon=\"ui/gfx/icon.png\""}});
    EXPECT_NE(ItemDatabase::Instance().GetAffixType("P")->icon, nullptr);
    EXPECT_NE(ItemDatabase::Instance().GetAffixType("T")->icon, nullptr);
    EXPECT_EQ(ItemDatabase::Instance().GetAffixType("W")->icon, nullptr);
    EXPECT_EQ(ItemDatabase::Instance().GetAffixType("N")->icon, nullptr);
    EXPECT_EQ(actor_test::Bitmaps().bitmaps["ui/gfx/icon.png"].references, 2);
    ItemDatabase::Instance().Free();
    EXPECT_EQ(actor_test::Bitmaps().bitmaps["ui/gfx/icon.png"].references, 0);
}

TEST_F(AffixTypeTest, ModifierFloatsLevelWithRarityAndTheCap) {
    ThreeBiomes();
    struct Case {
        const char* attributes;
        float value;
        int32_t level, rarity;
        const char* biome;  // null: the current one (b)
        float expected;
    };
    const Case cases[] = {
        {"value_increase_per_level=\"0.5\"", 1.0f, 1, 1, nullptr, 1.0f},
        {"value_increase_per_level=\"0.5\"", 1.0f, 3, 1, nullptr, 2.0f},
        {"value_increase_per_level=\"0.5\"", 1.0f, 3, 0, nullptr, 2.0f},
        {"value_increase_per_level=\"0.5\"", 1.0f, 3, 3, nullptr, 8.0f},
        {"value_increase_per_level=\"0.5\"", 1.0f, 3, 9, nullptr, 2.0f},
        {"modifier_cap_min=\"0\" value_increase_per_level=\"-0.5\"", 1.0f, 5, 1, nullptr, 0.0f},
        {"modifier_cap_min=\"0\" value_increase_per_level=\"-0.5\" no_leveling=\"1\"", -1.0f, 5, 4, nullptr, -1.0f},
        {"value_increase_per_level=\"0.5\" no_leveling=\"1\"", 1.0f, 9, 4, nullptr, 1.0f},
        {"value_increase_from_biome=\"fbonus\"", 1.0f, 1, 1, nullptr, 1.25f},
        {"value_increase_from_biome=\"fbonus\"", 1.0f, 1, 2, "c", 3.0f},
        {"value_increase_from_biome=\"fbonus\" no_leveling=\"1\"", 1.0f, 4, 2, "c", 1.5f},
        {"value_increase_from_biome=\"missing\"", 1.0f, 1, 1, "c", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " level " + std::to_string(c.level) + " rarity " + std::to_string(c.rarity));
        const Biome* biome = c.biome ? BiomeDatabase::GetBiome(c.biome) : nullptr;
        EXPECT_FLOAT_EQ(Affix(c.attributes)->GetModifierFloat(c.value, c.level, c.rarity, biome), c.expected);
    }
}

TEST_F(AffixTypeTest, ModifierIntegersTruncateAndRiseToTheCap) {
    ThreeBiomes();
    struct Case {
        const char* attributes;
        int32_t value, level, rarity;
        const char* biome;
        int32_t expected;
    };
    const Case cases[] = {
        {"value_increase_per_level=\"1.5\"", 2, 1, 1, nullptr, 2},
        {"value_increase_per_level=\"1.5\"", 2, 2, 1, nullptr, 3},
        {"value_increase_per_level=\"1.5\"", 2, 2, 2, nullptr, 6},
        {"value_increase_per_level=\"-1.5\"", 2, 3, 1, nullptr, -1},
        {"value_increase_per_level=\"-2\" modifier_cap_min=\"-4.7\"", 3, 10, 1, nullptr, -4},
        {"value_increase_per_level=\"-2\" modifier_cap_min=\"-4.7\" no_leveling=\"1\"", 3, 10, 4, nullptr, 3},
        {"value_increase_from_biome=\"bonus\"", 3, 1, 1, nullptr, 4},
        {"value_increase_from_biome=\"bonus\"", 3, 1, 3, "c", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " level " + std::to_string(c.level) + " rarity " + std::to_string(c.rarity));
        const Biome* biome = c.biome ? BiomeDatabase::GetBiome(c.biome) : nullptr;
        EXPECT_EQ(Affix(c.attributes)->GetModifierInt(c.value, c.level, c.rarity, biome), c.expected);
    }
}

TEST_F(AffixTypeTest, ArmourAndHitPointsRoundHalfAwayFromZero) {
    GameUpgrades("<node id=\"ARMOR\" base_level=\"1\" increase_per_level=\"0.1\"/>"
                 "<node id=\"HEALTH\" base_level=\"1\" increase_per_level=\"0.5\"/>");
    struct Case {
        const char* attributes;
        int32_t level, rarity;
        int32_t armor_levels;  // bought levels of ARMOR
        float armor, hit_points;
    };
    const Case cases[] = {
        {"base_armor=\"2.5\" base_hp=\"0.5\"", 1, 1, 0, 3.0f, 1.0f},
        {"base_armor=\"-2.5\" base_hp=\"-0.5\"", 1, 1, 0, -3.0f, -1.0f},
        {"base_armor=\"2.49\" base_hp=\"1.49\"", 1, 1, 0, 2.0f, 1.0f},
        {"base_armor=\"5\"", 1, 1, 1, 6.0f, 0.0f},
        {"base_armor=\"5\" armor_increase_per_level=\"0.25\"", 3, 3, 1, 24.0f, 0.0f},
        {"base_hp=\"10\" hp_increase_per_level=\"2.25\"", 3, 1, 0, 0.0f, 15.0f},
        {"base_armor=\"2.5\" armor_increase_per_level=\"3\" no_leveling=\"1\"", 5, 4, 0, 3.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        StringIntMap levels;
        *levels.GetOrAdd("ARMOR") = c.armor_levels;
        Upgrades::Game().SetLevels(levels);
        const AffixType* type = Affix(c.attributes);
        EXPECT_FLOAT_EQ(type->GetArmor(c.level, c.rarity), c.armor);
        if (std::string(c.attributes).find("base_hp") != std::string::npos) {
            EXPECT_FLOAT_EQ(type->GetHitPoints(c.level, c.rarity), c.hit_points);
        }
    }
}

TEST_F(AffixTypeTest, TheTriggerFloatGrowsWithItsUpgrade) {
    GameUpgrades("<node id=\"FIRE\" base_level=\"1\" increase_per_level=\"0.1\"/>");
    StringIntMap levels;
    *levels.GetOrAdd("FIRE") = 2;
    Upgrades::Game().SetLevels(levels);
    struct Case {
        const char* attributes;
        int32_t level, rarity;
        float expected;
    };
    const Case cases[] = {
        {"trigger_func_float=\"10\"", 4, 2, 20.0f},
        {"trigger_func_float=\"10\" trigger_func_float_increase_with_upgrade=\"FIRE\"", 1, 1, 12.0f},
        {"trigger_func_float=\"10\" trigger_func_float_increase_with_upgrade=\"FIRE\" value_increase_per_level=\"0.5\"", 2, 2, 25.0f},
        {"trigger_func_float=\"2.5\"", 1, 1, 2.5f},
        {"trigger_func_float=\"2.5\" trigger_func_float_rounding=\"1\"", 1, 1, 3.0f},
        {"trigger_func_float=\"-2.5\" trigger_func_float_rounding=\"1\"", 1, 1, -3.0f},
        {"trigger_func_float=\"2.5\" trigger_func_float_rounding=\"1\" no_leveling=\"1\"", 3, 4, 2.5f},
        {"trigger_func_float=\"2.5\" value_increase_per_level=\"1\" no_leveling=\"1\"", 3, 4, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        EXPECT_FLOAT_EQ(Affix(c.attributes)->GetTriggerFuncFloat(c.level, c.rarity), c.expected);
    }
}

TEST_F(AffixTypeTest, LuckAndDamageLevelWithoutRounding) {
    const AffixType* type = Affix("base_luck=\"0.05\" luck_increase_per_level=\"0.01\" base_damage=\"2.5\" "
                                  "damage_increase_per_level=\"0.25\" base_duration=\"3\"");
    EXPECT_FLOAT_EQ(type->GetLuck(1, 1), 0.05f);
    EXPECT_FLOAT_EQ(type->GetLuck(3, 2), 0.14f);
    EXPECT_FLOAT_EQ(type->GetDamage(1, 0), 2.5f);
    EXPECT_FLOAT_EQ(type->GetDamage(3, 4), 18.0f);
    EXPECT_FLOAT_EQ(type->GetDuration(3, 4), 3.0f);
}

TEST_F(AffixTypeTest, CapabilityRules) {
    StatusEffects();
    struct Case {
        const char* attributes;
        int32_t capability;
        bool expected;
    };
    const Case cases[] = {
        {"", 0, true},
        {"", 28, false},
        {"key.FLOAT.dodge_chance_melee=\"0\"", 28, true},
        {"key.FLOAT.dodge_chance_projectile=\"0.1\"", 28, true},
        {"key.INTEGER.skill_increase_DODGE=\"1\"", 28, true},
        {"key.FLOAT.dodge=\"1\"", 28, false},
        {"trigger_func=\"DEFLECT_TARGETS\"", 1, true},
        {"trigger_func=\"DEFLECT_AOE\"", 1, true},
        {"trigger_func=\"DAMAGE\"", 1, false},
        {"", 1, false},
        {"damage_type=\"FIRE\"", 2, true},
        {"damage_type=\"POISON\"", 2, false},
        {"damage_type=\"POISON\"", 5, true},
        {"damage_type=\"ACID\"", 7, true},
        {"damage_type=\"FIRE\" status_effect=\"POISONED\" trigger_func=\"STATUS_EFFECT\"", 5, true},
        {"damage_type=\"FIRE\" status_effect=\"POISONED\" trigger_func=\"STATUS_EFFECT_AOE\"", 5, false},
        {"status_effect=\"POISONED\"", 13, true},
        {"status_effect=\"SLOW\"", 13, false},
        {"status_effect=\"SLOW\"", 21, true},
        {"", 13, false},
        {"status_effect=\"POISONED\"", 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " capability " + std::to_string(c.capability));
        EXPECT_EQ(Affix(c.attributes)->HasCapability(c.capability), c.expected);
    }
}

TEST_F(AffixTypeTest, DescriptionsFillTheirPlaceholders) {
    PlayerModifiers();
    struct Case {
        const char* attributes;
        const char* description;
        int32_t level, rarity;
        const char* expected;
    };
    const Case cases[] = {
        {"", "Lasts {duration}s.", 3, 2, "Lasts 1s."},
        {"base_damage=\"10\" damage_increase_per_level=\"5\" base_duration=\"3\"",
         "{damage} damage for {duration}s, {damage_over_time} in all; {damage}!", 2, 2,
         "30 damage for 3s, 90 in all; 30!"},
        {"base_damage=\"10\" damage_increase_per_level=\"5\" no_leveling=\"1\"", "{damage}", 9, 4, "10"},
        {"base_luck=\"0.05\"", "+{luck} luck", 1, 1, "+5%% luck"},
        {"base_armor=\"2.5\" base_hp=\"7.5\"", "{armor} / {hp}", 1, 1, "3 / 8"},
        {"key.FLOAT.heal_mul=\"2\"", "{heal_mul}{REL} {heal_mul}{PC} {heal_mul}", 1, 1, "400%% 200%% 2"},
        {"key.FLOAT.move_speed=\"0.25\"", "{move_speed}{REL}", 1, 1, "25%%"},
        {"key.FLOAT.heal_mul=\"2\" value_increase_per_level=\"1\"", "{heal_mul}{PC}", 2, 3, "1200%%"},
        {"key.FLOAT.heal_mul=\"-2\" modifier_cap_min=\"0.5\"", "{heal_mul}{PC}", 1, 1, "50%%"},
        // The fixed placeholders come first: a key named "damage" finds "{damage}" already filled.
        {"key.FLOAT.damage=\"2\" base_damage=\"7\"", "{damage}{PC}", 1, 1, "7{PC}"},
        {"key.INTEGER.stacks=\"3\" value_increase_per_level=\"1\"", "{stacks} stacks", 2, 2, "8 stacks"},
        {"key.STRING.name=\"x\"", "{name}", 1, 1, "{name}"},
        {"trigger_func_float=\"0.25\"", "{trigger_func_float}{PC} of {trigger_func_float}", 1, 1, "25%% of 0"},
        {"trigger_func_float=\"3\" value_increase_per_level=\"1\"", "{trigger_func_float}", 3, 2, "10"},
        {"", "100%% sure, {unknown}", 1, 1, "100%% sure, {unknown}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const std::string attributes = std::string(c.attributes) + " description=\"" + c.description + "\"";
        EXPECT_STREQ(Affix(attributes)->GetDescription(c.level, c.rarity).c_str(), c.expected);
    }
}

TEST_F(AffixTypeTest, TheDamageTypePlaceholderPrefersTheRequiredCapability) {
    StatusEffects();
    struct Case {
        const char* attributes;
        int32_t damage_type;  // -1: the placeholder stays
    };
    const Case cases[] = {
        {"require_capability=\"DAMAGE_TYPE_POISON\" damage_type=\"FIRE\"", 2},
        {"damage_type=\"FIRE\"", 1},
        {"require_capability=\"STATUS_EFFECT_SLOW\"", 6},
        {"require_capability=\"STATUS_EFFECT_SLOW\" damage_type=\"LIGHTNING\"", 5},
        {"require_capability=\"ARMOR\"", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::string attributes = std::string(c.attributes) + " description=\"Deals {damage_type}.\"";
        const String expected = c.damage_type < 0 ? String("Deals {damage_type}.")
                                                  : ReplaceDamageTypeTag("Deals {damage_type}.", c.damage_type);
        EXPECT_STREQ(Affix(attributes)->GetDescription(1, 1).c_str(), expected.c_str());
    }
}

TEST_F(AffixTypeTest, TheHubDescribesBiomeValuesPerBiome) {
    ThreeBiomes();
    const AffixType* type = Affix("key.INTEGER.keys=\"3\" value_increase_from_biome=\"bonus\" description=\"{keys} keys\"");
    EXPECT_STREQ(type->GetDescription(1, 1).c_str(), "4 keys");
    GloomkinGame::Instance().is_hub = true;
    EXPECT_STREQ(type->GetDescription(1, 1).c_str(), "3/4/5 keys");
    EXPECT_STREQ(type->GetDescription(1, 2).c_str(), "6/8/10 keys");

    // Without a biome value key the hub shows the one number.
    const AffixType* plain = Affix("key.INTEGER.keys=\"3\" description=\"{keys} keys\"");
    EXPECT_STREQ(plain->GetDescription(1, 1).c_str(), "3 keys");
}

TEST_F(AffixTypeTest, TheProjectTypesAreShownWithTheirIcons) {
    ui_test::UIServices::Files()[Upgrades::kFile] = ProjectResource(Upgrades::kFile);
    Upgrades::Game().Load();
    ui_test::UIServices::Files()[AffixType::kFile] = ProjectResource(AffixType::kFile);
    ASSERT_FALSE(ui_test::UIServices::Files()[AffixType::kFile].empty());
    test_support::ClearMessages();
    ASSERT_GT(ItemDatabase::Instance().LoadAffixTypes(), 0);
    for (int i = 0; i < ItemDatabase::Instance().GetAffixTypeCount(); i++) {
        const AffixType* type = ItemDatabase::Instance().GetAffixTypeAt(i);
        SCOPED_TRACE(type->id);
        EXPECT_TRUE(type->slot == ITEM_SLOT_GLOBAL || type->slot == ITEM_SLOT_TRINKET);
        EXPECT_FALSE(type->name.IsEmpty());
        EXPECT_FALSE(type->description.IsEmpty());
        DataManager& data = DataManager::GetProgramInstance();
        const char* icon = data.GetNodeValue(AffixType::kFile, type->id, "info", "icon");
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(ProjectResource(icon).empty()) << icon;
        // Every placeholder of the description is filled.
        EXPECT_EQ(std::string(type->GetDescription(1, 1).c_str()).find('{'), std::string::npos);
    }
    EXPECT_TRUE(test_support::Texts(test_support::MessageKind::kLog, 1).empty());
}

}  // namespace
