// Combat data: attack figures per index, the combat table's damage-type modifiers and spill
// types, battle capabilities and their mappings, the damage record's text, the sweep geometry
// of attack areas, and heal, repair and sacrifice amounts.
#include <cmath>

#include "engine/core/mersenne_twister.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/services/game_settings.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "tests/framework/actors/combat_fixture.h"

namespace combat_test {

TEST_F(CombatTest, AttackFiguresReadTheIndexOrTheActorsOwn) {
    ActorType* type = TypeWithKeys("actors/imp.xml",
                                   "<node id=\"range_1\" type=\"FLOAT\" value=\"40\"/>"
                                   "<node id=\"damage_2\" type=\"FLOAT\" value=\"14\"/>"
                                   "<node id=\"damage_type_2\" type=\"STRING\" value=\"COLD\"/>"
                                   "<node id=\"damage_type_3\" type=\"STRING\" value=\"NOPE\"/>"
                                   "<node id=\"hit_area_1\" type=\"FLOAT\" value=\"10\"/>"
                                   "<node id=\"hit_area_2\" type=\"FLOAT\" value=\"30\"/>"
                                   "<node id=\"hit_area_4\" type=\"FLOAT\" value=\"99\"/>",
                                   "<node id=\"range\" value=\"70\"/><node id=\"damage\" value=\"5\"/>"
                                   "<node id=\"damage_type\" value=\"FIRE\"/>");
    SOActor* imp = Spawn(type);
    ASSERT_NE(imp, nullptr);
    struct Case {
        int index;
        float range, damage, hit_area;
        int damage_type;
    } cases[] = {
        // Index 0: the actor's attributes; the largest hit area up to the first missing key.
        {0, 70, 5, 30, 1},
        {1, 40, 0, 10, 1},
        {2, 0, 14, 30, 6},
        {3, 0, 0, 0, 0},  // a name not in the damage-type table
        {4, 0, 0, 99, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActorCombat::GetAttackRange(imp, c.index), c.range) << c.index;
        EXPECT_EQ(ActorCombat::GetAttackDamage(imp, c.index), c.damage) << c.index;
        EXPECT_EQ(ActorCombat::GetHitArea(imp, c.index), c.hit_area) << c.index;
        EXPECT_EQ(ActorCombat::GetAttackDamageType(imp, c.index), c.damage_type) << c.index;
    }
    // A "hit_area" key answers index 0 itself.
    SOActor* other = Spawn(TypeWithKeys("actors/other.xml", "<node id=\"hit_area\" type=\"FLOAT\" value=\"7\"/>"
                                                            "<node id=\"hit_area_1\" type=\"FLOAT\" value=\"50\"/>"));
    EXPECT_EQ(ActorCombat::GetHitArea(other, 0), 7.0f);
}

TEST_F(CombatTest, TableReadsModifiersAndSpillTypes) {
    ActorType* imp = TypeWithKeys("actors/imp.xml",
                                  "<node id=\"damage_type_mod_FIRE\" type=\"FLOAT\" value=\"0\"/>"
                                  "<node id=\"damage_type_mod_COLD_from_frost\" type=\"FLOAT\" value=\"0.5\"/>"
                                  "<node id=\"damage_type_mod_POISON\" type=\"STRING\" value=\"0\"/>"
                                  "<node id=\"spill_type\" type=\"STRING\" value=\"SPARKS\"/>");
    ActorType* plain = TypeWithKeys("actors/plain.xml", "");
    ActorType* odd = TypeWithKeys("actors/odd.xml", "<node id=\"spill_type\" type=\"STRING\" value=\"INK\"/>");
    ActorCombat::AddActorType(imp);
    ActorCombat::AddActorType(plain);
    ActorCombat::AddActorType(odd);
    SOActor* a = Spawn(imp);
    struct Case {
        int damage_type;
        bool found;
        float factor;
    } cases[] = {{0, false, 0}, {1, true, 0.0f}, {6, true, 0.5f}, {2, false, 0}, {5, false, 0}};
    for (const Case& c : cases) {
        const DamageTypeModifier* modifier = ActorCombat::GetDamageTypeModifier(a, c.damage_type);
        ASSERT_EQ(modifier != nullptr, c.found) << c.damage_type;
        if (modifier) {
            EXPECT_EQ(modifier->damage_factor, c.factor) << c.damage_type;
        }
    }
    EXPECT_EQ(ActorCombat::GetSpillType(a), 6);
    EXPECT_EQ(ActorCombat::GetSpillType(Spawn(plain)), 1);
    EXPECT_EQ(ActorCombat::GetSpillType(Spawn(odd)), 0);
    EXPECT_EQ(ActorCombat::GetSpillType(Spawn(TypeWithKeys("actors/unlisted.xml", ""))), 0);
    // The AI state's immunity comes before the type's.
    FakeState* state = GiveState(a, COMBAT_KIND_UNIT);
    DamageTypeModifier own;
    own.damage_type = 1;
    own.damage_factor = 2.0f;
    state->immunities.Add(own);
    EXPECT_EQ(ActorCombat::GetDamageTypeModifier(a, 1)->damage_factor, 2.0f);
}

TEST_F(CombatTest, CapabilityNamesAndMappings) {
    EXPECT_EQ(ActorCombat::GetBattleCapability("DEFLECT"), 1);
    EXPECT_EQ(ActorCombat::GetBattleCapability("STATUS_EFFECT_DASH"), 23);
    EXPECT_EQ(ActorCombat::GetBattleCapability("DODGE"), 28);
    EXPECT_EQ(ActorCombat::GetBattleCapability(nullptr), 0);
    EXPECT_EQ(ActorCombat::GetBattleCapability("deflect"), 0);
    EXPECT_EQ(LogCount("unknown battle capability deflect"), 1);
    const int pairs[][2] = {{2, 1}, {3, 5}, {4, 4}, {5, 2}, {6, 6}, {7, 3}};
    for (const auto& p : pairs) {
        EXPECT_EQ(ActorCombat::GetDamageTypeOfCapability(p[0]), p[1]);
        EXPECT_EQ(ActorCombat::GetCapabilityOfDamageType(p[1]), p[0]);
    }
    for (int kind = 1; kind <= 11; kind++) {
        EXPECT_EQ(ActorCombat::GetStatusEffectOfCapability(ActorCombat::GetCapabilityOfStatusEffect(kind)), kind);
    }
    EXPECT_EQ(ActorCombat::GetCapabilityOfStatusEffect(8), 21);
    EXPECT_EQ(ActorCombat::GetStatusEffectOfCapability(20), 11);
    EXPECT_EQ(ActorCombat::GetDamageTypeOfCapability(8), 0);
    EXPECT_EQ(ActorCombat::GetStatusEffectOfCapability(24), 0);
    for (int type : {0, 9, 10, 11}) EXPECT_TRUE(ActorCombat::IsPhysicalDamageType(type));
    for (int type : {1, 2, 8, 12}) EXPECT_FALSE(ActorCombat::IsPhysicalDamageType(type));
}

TEST_F(CombatTest, BattleCapabilitiesByKind) {
    ActorType* type = TypeWithKeys("actors/imp.xml", "");
    SOActor* unit = Spawn(type);
    SOActor* player = Spawn(type);
    SOActor* plain = Spawn(type);
    SOActor* fixed = Spawn(type, ACTOR_FLAG_ALIVE | ACTOR_FLAG_STATIC);
    GiveState(unit, COMBAT_KIND_UNIT)->capabilities = {2};
    GiveState(player, COMBAT_KIND_PLAYER)->capabilities = {26};
    GiveState(plain, 4)->capabilities = {2};
    struct Case {
        SOActor* actor;
        int capability;
        bool has;
    } cases[] = {
        {plain, 0, true},  {fixed, 12, false}, {plain, 12, true},  {unit, 2, true},
        {unit, 26, false}, {player, 26, true}, {plain, 2, false},  // neither a unit nor a player
    };
    for (const Case& c : cases) EXPECT_EQ(ActorCombat::HasBattleCapability(c.actor, c.capability), c.has);
    // A unit's level above 1 and a shield give it LEVELED and ARMOR.
    ActorCombat::SetLevel(unit, 3);
    ActorCombat::SetShieldPoints(unit, 5, 10);
    EXPECT_EQ(ActorCombat::GetLevel(unit), 3);
    EXPECT_EQ(ActorCombat::GetMaxShieldPoints(unit), 10.0f);
    EXPECT_TRUE(ActorCombat::HasBattleCapability(unit, 9));
    EXPECT_TRUE(ActorCombat::HasBattleCapability(unit, 8));
    // Without an AI state: the defaults, and setters change nothing.
    ActorCombat::SetDamageMultiplier(fixed, 4);
    EXPECT_EQ(ActorCombat::GetDamageMultiplier(fixed), 1.0f);
    EXPECT_EQ(ActorCombat::GetLevel(fixed), 1);
}

TEST_F(CombatTest, DamageRecordText) {
    ActorType* type = TypeWithKeys("actors/imp.xml", "");
    SOActor* dealer = Spawn(type);
    SOActor* target = Spawn(type);
    EXPECT_STREQ(target->last_damage.ToString().c_str(), "No damage");
    DamageInfo damage;
    damage.time = 100;
    damage.amount = 12.5f;
    damage.damage_type = 1;
    damage.dealer.Set(dealer);
    damage.target.Set(target);
    const std::string expected = "12.5 (FIRE) by PUID #" + std::to_string(dealer->puid) + " (actors/imp.xml)";
    EXPECT_EQ(std::string(damage.ToString().c_str()), expected);
    damage.damage_type = 40;  // outside the table: type 0's name
    stage_.DeleteStageObject(dealer);
    EXPECT_STREQ(damage.ToString().c_str(), "12.5 (UNSPECIFIED)");
}

TEST_F(CombatTest, AttackAreaSweepsFromTheAttackersReach) {
    SOActor* attacker = Spawn(TypeWithKeys("actors/imp.xml", ""), ACTOR_FLAG_ALIVE, 10, 20);
    const AttackDamageArea sweep = MakeAttackDamage(ATTACK_SHAPE_CIRCLE_SWEEP, attacker, nullptr, 1, 4, 10, 30);
    EXPECT_FLOAT_EQ(sweep.start[0], 10);
    EXPECT_FLOAT_EQ(sweep.start[1], 24);
    EXPECT_FLOAT_EQ(sweep.sweep[1], 6);
    EXPECT_FLOAT_EQ(sweep.end[1], 30);
    EXPECT_EQ(sweep.color[1], 0.0f);  // red for a non-player
    EXPECT_TRUE(RefersTo(sweep.attacker, attacker));
    const AttackDamageArea circle = MakeAttackDamage(ATTACK_SHAPE_CIRCLE, attacker, nullptr, 1, 4, 3, 5);
    EXPECT_EQ(circle.start[0], 3.0f);
    EXPECT_EQ(circle.sweep[0], 0.0f);
    EXPECT_EQ(circle.end[1], 0.0f);
    // A player's attack is white; a visualisation's own colour and per-index values win.
    GiveState(attacker, COMBAT_KIND_PLAYER);
    EXPECT_EQ(MakeAttackDamage(ATTACK_SHAPE_CIRCLE, attacker, nullptr, 0, 1, 0, 0).color[1], 1.0f);
    AttackVizInfo viz;
    viz.has_color = true;
    viz.color[0] = 0.25f;
    viz.shake_strengths.Add(3.0f);
    const AttackDamageArea styled = MakeAttackDamage(ATTACK_SHAPE_BOX, attacker, &viz, 0, 1, 0, 0);
    EXPECT_EQ(styled.color[0], 0.25f);
    EXPECT_EQ(styled.shake_strength, 3.0f);
    EXPECT_EQ(MakeAttackDamage(ATTACK_SHAPE_BOX, attacker, &viz, 1, 1, 0, 0).shake_strength, 0.0f);
}

TEST_F(CombatTest, RandomPointsAndPlayerColours) {
    MersenneTwister a, b;
    a.Seed(7);
    b.Seed(7);
    float point[2];
    RandomPointInRect(&a, 100, 200, 10, 20, point);
    const float u1 = static_cast<float>(b.Next() * (1.0 / 4294967296.0));
    const float u2 = static_cast<float>(b.Next() * (1.0 / 4294967296.0));
    EXPECT_FLOAT_EQ(point[0], 100 + u1 * 10 - 5);
    EXPECT_FLOAT_EQ(point[1], 200 + u2 * 20 - 10);
    RandomPointOnCircle(1, 2, 5, point);
    EXPECT_NEAR(std::hypot(point[0] - 1, point[1] - 2), 5.0f, 1e-4f);
    float rgba[4];
    GetPlayerColor(-1, rgba);
    EXPECT_EQ(rgba[0], 1.0f);
    EXPECT_EQ(rgba[1], 0.0f);
    EXPECT_EQ(rgba[2], 1.0f);
    GetPlayerColor(0, rgba);
    EXPECT_FLOAT_EQ(rgba[2], 0.1f);
}

float BaseHitPoints(SOActor*) { return 302.0f; }
float MaxHitPoints(SOActor*) { return 1000.0f; }
int32_t ArmorLevel() { return 2; }
int32_t Biomes() { return 2; }
int32_t BiomeCost(int32_t biome, const char* key, int32_t default_value) {
    return std::string(key) == "sacrifice_cost_altar" ? (biome == 0 ? 3 : 0) : default_value;
}

TEST_F(CombatTest, HealRepairAndSacrificeAmounts) {
    ui_test::UIServices::Files()["game_settings.xml"] =
        "<?xml version=\"1.0\"?>\n<root><array id=\"GAME_SETTINGS\">"
        "<node id=\"POTION_BASE_HEAL_PERC\" value=\"0.25\"/><node id=\"SACRIFICE_HEAL_PERC\" value=\"0.1\"/>"
        "<node id=\"SACRIFICE_HEAL_PER_BIOME\" value=\"0.05\"/><node id=\"BASE_ARMOR_REPAIR\" value=\"10\"/>"
        "<node id=\"ARMOR_REPAIR_PER_UPGRADE\" value=\"2.5\"/></array></root>";
    DataManager::GetProgramInstance().UnloadDatabaseByName("game_settings.xml");
    GameSettings::Instance().Load(nullptr);
    CombatServices& services = GetCombatServices();
    services.player_base_max_hit_points = BaseHitPoints;
    services.player_max_hit_points = MaxHitPoints;
    services.armor_upgrade_level = ArmorLevel;
    SOActor* player = Spawn(TypeWithKeys("actors/player.xml", ""));
    GiveState(player, COMBAT_KIND_PLAYER);
    SOActor* red = Spawn(TypeWithKeys("actors/interactive/potion-red.xml", ""));
    SOActor* full = Spawn(TypeWithKeys("actors/interactive/potion-full.xml", ""));
    SOActor* armor = Spawn(TypeWithKeys("actors/interactive/armor.xml", ""));
    SOActor* shrine = Spawn(TypeWithKeys("actors/interactive/shrine.xml",
                                         "<node id=\"sacrifice_id\" type=\"STRING\" value=\"altar\"/>", "",
                                         "<node id=\"tags\" value=\"SACRIFICE\"/>"));
    // 0.25 x the base 302 = 75.5, rounded half away from zero; the full potion uses the maximum.
    EXPECT_EQ(ActorCombat::GetHealAmount(red, player), 76);
    EXPECT_EQ(ActorCombat::GetHealAmount(full, player), 1000);
    EXPECT_EQ(ActorCombat::GetHealAmount(armor, player), 0);
    EXPECT_EQ(ActorCombat::GetHealAmount(red, nullptr), 0);
    // With no biome unlocked the shrine heals 0.1 - 0.05 of the base and costs 1.
    EXPECT_EQ(ActorCombat::GetHealAmount(shrine, player), 15);
    EXPECT_EQ(ActorCombat::GetSacrificeCost(shrine), 1);
    services.unlocked_biome_count = Biomes;
    services.unlocked_biome_integer = BiomeCost;
    EXPECT_EQ(ActorCombat::GetSacrificeCost(shrine), 3);
    EXPECT_EQ(ActorCombat::GetSacrificeCost(red), 0);
    StateOf(player)->player_values["heal_mul"] = 2.0f;
    EXPECT_EQ(ActorCombat::GetHealAmount(red, player), 151);
    EXPECT_EQ(ActorCombat::GetArmorRepairAmount(armor, player), 15);
    EXPECT_EQ(ActorCombat::GetArmorRepairAmount(red, player), 0);
    GameSettings::Instance().DeleteCache();
}

}  // namespace combat_test
