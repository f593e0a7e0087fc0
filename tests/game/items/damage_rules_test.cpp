// The damage rules on a small stage with real players: which hits land (damage kind, dash,
// dodge), how they are scaled (receive and inflict modifiers, traps, status effects, the
// dealer's multiplier, armour, immunities, upgrades) and rounded, the attack records, area and
// enemy attacks, the enemy bars, and healing with its trigger events and the "custom_heal"
// command.
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/mersenne_twister.h"
#include "engine/data/data_manager.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_queries.h"
#include "framework/ai/ai_services.h"
#include "framework/screens/localization_manager.h"
#include "game/ai/gloomkin_ai_classes.h"
#include "game/items/damage_rules.h"
#include "game/items/item_vocabulary.h"
#include "game/items/upgrades.h"
#include "game/modules/gloomkin_module.h"
#include "tests/game/ai/player_ai_fixture.h"
#include "tests/project_resources.h"

namespace actor_test {

namespace {

const int32_t kFire = 1, kPoison = 2, kSlashing = 10;

// What the notification slot was asked to float.
struct Notice {
    SOActor* actor;
    std::string text;
    float rgba[4];
};
std::vector<Notice>& Notices() {
    static std::vector<Notice> notices;
    return notices;
}
void RecordNotice(SOActor* actor, const char* text, const float* rgba) {
    Notice notice{actor, text ? text : "", {rgba[0], rgba[1], rgba[2], rgba[3]}};
    Notices().push_back(notice);
}

// Every record the modules' damage hook receives.
class DamageRecorder : public GloomkinModule {
public:
    void OnDamage(DamageInfo* damage) override { records.push_back(*damage); }
    std::vector<DamageInfo> records;
};

}  // namespace

class DamageRulesTest : public PlayerAITest {
protected:
    void SetUp() override {
        PlayerAITest::SetUp();
        saved_generator_ = GetAIRandomGenerator();
        GetAIRandomGenerator().Seed(4321);
        InstallDamageRulesAIServices();
        InstallDamageRulesCombatServices();
        GetCombatServices().pop_notification = RecordNotice;
        Notices().clear();
        GloomkinGame& game = GloomkinGame::Instance();
        game.modules.Add(&recorder_);
        game.enemy_bars.Clear();
        game.attack_telegraphs.Clear();
        for (int kind = 0; kind < kEffectKinds; kind++) effect_types_[kind].type = kind;
        File("localization-mappings.xml", "<root><array id=\"TEXTS\"><node id=\"IMMUNE\" text=\"Immune!\"/>"
                                          "<node id=\"DODGED\" text=\"Dodged!\"/></array></root>");
        LocalizationManager::Instance().Init();
        LoadUpgrades("<node id=\"DODGE\" base_level=\"1\" increase_per_level=\"0.1\"/>");
    }
    void TearDown() override {
        GloomkinGame& game = GloomkinGame::Instance();
        for (int i = game.modules.Count() - 1; i >= 0; i--) {
            if (game.modules[i] == &recorder_) game.modules.RemoveAt(i);
        }
        game.enemy_bars.Clear();
        game.attack_telegraphs.Clear();
        Notices().clear();
        DamageRules::Services() = DamageRulesServices();
        ActorCombat::Clear();
        Upgrades::Game().Free();
        DataManager::GetProgramInstance().UnloadDatabaseByName(Upgrades::kFile);
        LocalizationManager::Instance().Shutdown();
        LocalizationManager::Instance().mappings = nullptr;
        DataManager::GetProgramInstance().UnloadDatabaseByName("localization-mappings.xml");
        PlayerAITest::TearDown();
        GetAIRandomGenerator() = saved_generator_;
    }

    // The game's upgrade table of these nodes (replacing the one loaded).
    void LoadUpgrades(const std::string& nodes) {
        Upgrades::Game().Free();
        DataManager::GetProgramInstance().UnloadDatabaseByName(Upgrades::kFile);
        File(Upgrades::kFile, "<root><array id=\"upgrades\">" + nodes + "</array></root>");
        Upgrades::Game().Load();
    }

    static std::string Collider() {
        return "<array id=\"COLLIDER\"><node id=\"type\" value=\"CYLINDER\"/><node id=\"radius_xy\" value=\"10\"/>"
               "<node id=\"min_z\" value=\"-40\"/><node id=\"max_z\" value=\"0\"/></array>";
    }
    // An actor of a type of its own with 100 hit points: with the game AI base and its state of
    // the kind, or without AI for kind 0.
    SOActor* Actor(int32_t kind, float x = 300, float y = 300, bool solid = true, const std::string& custom = "") {
        const std::string name = "actors/rules" + std::to_string(types_++) + ".xml";
        const std::string attributes = std::string("<node id=\"max_hit_points\" value=\"100\"/>") +
                                       (solid ? "<node id=\"actor_flags\" value=\"SOLID\"/>" : "");
        ActorType* type = kind == 0 ? Type(name, nullptr, attributes)
                                    : TypeWith(name, new ActorAIBase("Base"), Collider() + custom, attributes);
        SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE, x, y);
        actor->state = ACTOR_STATE_ALIVE;
        if (kind != 0) State(actor)->actor_kind = kind;
        return actor;
    }
    static KeyValueStore& Mods(SOActor* player) { return AI(player)->player_data.stat_modifiers; }

    // Gives the actor's AI state an active effect of the kind.
    void AddEffect(SOActor* actor, int32_t kind) {
        StatusEffect* effect = new StatusEffect();
        effect->effect_type = &effect_types_[kind];
        effect->remaining = 10.0f;
        State(actor)->status_effects.effects.Add(effect);
    }

    // The draws the AI generator made since it was the given one (up to 8).
    static int DrawsSince(MersenneTwister before) {
        const MersenneTwister& now = GetAIRandomGenerator();
        for (int draws = 0; draws <= 8; draws++) {
            if (before.index == now.index && memcmp(before.state, now.state, sizeof now.state) == 0) return draws;
            before.Next();
        }
        return -1;
    }

    // The amount of the only record the modules saw; -999 when they saw another number.
    float OnlyAmount() const { return recorder_.records.size() == 1 ? recorder_.records[0].amount : -999.0f; }

    static constexpr int kEffectKinds = 12;
    StatusEffectType effect_types_[kEffectKinds];
    DamageRecorder recorder_;
    MersenneTwister saved_generator_;
    int types_ = 0;
};

// ---- Whether a hit lands. ----

TEST_F(DamageRulesTest, PhysicalHitsNeedASolidTargetAndPoisonNeverFlinches) {
    struct Row {
        int32_t type;
        bool solid;
        bool applied;
        float stagger;
    } rows[] = {{kSlashing, false, false, 0}, {kFire, false, true, 1}, {kSlashing, true, true, 1},
                {0, false, false, 0},         {kPoison, true, true, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        recorder_.records.clear();
        SOActor* target = Actor(ACTOR_KIND_UNIT, 300, 300, row.solid);
        DamageRules::DealDamage(Actor(0), target, row.type, 10);
        ASSERT_EQ(recorder_.records.size(), row.applied ? 1u : 0u);
        EXPECT_EQ(target->attributes.hit_points, row.applied ? 90.0f : 100.0f);
        if (row.applied) {
            EXPECT_EQ(recorder_.records[0].stagger, row.stagger);
        }
    }
}

TEST_F(DamageRulesTest, APlayerHitDrawsOneDodgeRollUnlessDashingOrContinuous) {
    // With the "DODGE" skill at its base value 1 and no dodge modifiers the chance is 0: the
    // hit lands, yet the roll is drawn.
    struct Row {
        bool continuous;
        bool dashing;
        int draws;
        bool applied;
    } rows[] = {{false, false, 1, true}, {true, false, 0, true}, {false, true, 0, false}, {true, true, 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.continuous) + " " + std::to_string(row.dashing));
        recorder_.records.clear();
        SOActor* player = SpawnPlayer();
        PState(player)->dash_progress = row.dashing ? 0.5f : -1.0f;
        const MersenneTwister before = GetAIRandomGenerator();
        if (row.continuous) DamageRules::DealContinuousDamage(Actor(ACTOR_KIND_UNIT), player, kSlashing, 10);
        else DamageRules::DealDamage(Actor(ACTOR_KIND_UNIT), player, kSlashing, 10);
        EXPECT_EQ(DrawsSince(before), row.draws);
        EXPECT_EQ(recorder_.records.size(), row.applied ? 1u : 0u);
        EXPECT_EQ(player->attributes.hit_points, row.applied ? 90.0f : 100.0f);
        EXPECT_TRUE(Notices().empty());
        RemovePlayer(player);
        PlayerSlots::Clear();
    }
}

TEST_F(DamageRulesTest, TheDodgeChanceFollowsTheDealersKind) {
    struct Row {
        int32_t dealer_kind;
        const char* modifier;
        bool dodged;
    } rows[] = {{ACTOR_KIND_UNIT, "dodge_chance_melee", true},
                {ACTOR_KIND_PROJECTILE, "dodge_chance_melee", false},
                {ACTOR_KIND_PROJECTILE, "dodge_chance_projectile", true},
                {ACTOR_KIND_UNIT, "dodge_chance_projectile", false},
                {ACTOR_KIND_TRAP, "dodge_chance_melee", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.dealer_kind) + " " + row.modifier);
        recorder_.records.clear();
        Notices().clear();
        SOActor* player = SpawnPlayer(120, 140);
        Mods(player).SetKeyValueFloat(row.modifier, 1.0f);
        trigger_test::TriggerRecorder& triggers = Triggers(player);
        const MersenneTwister before = GetAIRandomGenerator();
        DamageRules::DealDamage(Actor(row.dealer_kind), player, kSlashing, 10);
        EXPECT_EQ(DrawsSince(before), 1);
        EXPECT_EQ(recorder_.records.size(), row.dodged ? 0u : 1u);
        int dodges = 0;
        for (const trigger_test::RecordedEvent& event : triggers.events) {
            if (event.kind != TRIGGER_DODGE) continue;
            dodges++;
            EXPECT_EQ(event.actor, player);
            EXPECT_TRUE(event.targets.empty());
            EXPECT_EQ(event.position.x, 120.0f);
            EXPECT_EQ(event.position.y, 140.0f);
        }
        EXPECT_EQ(dodges, row.dodged ? 1 : 0);
        ASSERT_EQ(Notices().size(), row.dodged ? 1u : 0u);
        if (row.dodged) {
            EXPECT_EQ(Notices()[0].text, "Dodged!");
            EXPECT_EQ(Notices()[0].actor, player);
            for (float channel : Notices()[0].rgba) EXPECT_EQ(channel, 1.0f);
        }
        RemovePlayer(player);
        PlayerSlots::Clear();
    }
}

// ---- Scaling. ----

TEST_F(DamageRulesTest, APlayerReceivesMoreBelowFortyPercentAndFromTraps) {
    struct Row {
        float hit_points;
        int32_t dealer_kind;
        float expected;
    } rows[] = {{39, ACTOR_KIND_UNIT, 20},      {40, ACTOR_KIND_UNIT, 10},     {100, ACTOR_KIND_TRAP, 30},
                {100, ACTOR_KIND_EXPLOSIVE, 30}, {100, ACTOR_KIND_OBSTACLE, 30}, {39, ACTOR_KIND_TRAP, 60},
                {100, ACTOR_KIND_PROJECTILE, 10}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.hit_points) + " " + std::to_string(row.dealer_kind));
        recorder_.records.clear();
        SOActor* player = SpawnPlayer();
        player->attributes.hit_points = row.hit_points;
        Mods(player).SetKeyValueFloat("low_hp_dmg_receive_mul", 2.0f);
        Mods(player).SetKeyValueFloat("trap_damage_mul", 3.0f);
        DamageRules::DealDamage(Actor(row.dealer_kind), player, kSlashing, 10);
        EXPECT_EQ(OnlyAmount(), row.expected);
        RemovePlayer(player);
        PlayerSlots::Clear();
    }
}

TEST_F(DamageRulesTest, APlayersHitsUseItsHitPointsAndReachUnitsThroughItsProjectiles) {
    struct Row {
        float hit_points;
        bool through_projectile;
        float expected;
    } rows[] = {{100, false, 20}, {29, false, 30}, {31, false, 10}, {99, false, 10}, {100, true, 20}, {29, true, 30}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.hit_points) + " " + std::to_string(row.through_projectile));
        recorder_.records.clear();
        SOActor* player = SpawnPlayer();
        player->attributes.hit_points = row.hit_points;
        Mods(player).SetKeyValueFloat("full_hp_dmg_inflict_mul", 2.0f);
        Mods(player).SetKeyValueFloat("low_hp_dmg_inflict_mul", 3.0f);
        SOActor* dealer = player;
        if (row.through_projectile) {
            dealer = Actor(ACTOR_KIND_PROJECTILE);
            dealer->owner.Set(player);
        }
        DamageRules::DealDamage(dealer, Actor(ACTOR_KIND_UNIT), kSlashing, 10);
        EXPECT_EQ(OnlyAmount(), row.expected);
        RemovePlayer(player);
        PlayerSlots::Clear();
    }
}

TEST_F(DamageRulesTest, PlayerMultipliersApplyTypeBonusFrozenArmourAndElementInOrder) {
    LoadUpgrades("<node id=\"DODGE\" base_level=\"1\"/><node id=\"FIRE\" base_level=\"1\" increase_per_level=\"0.5\"/>"
             "<node id=\"POISON\" base_level=\"1\"/><node id=\"NECROTIC\" base_level=\"1\"/>"
             "<node id=\"LIGHTNING\" base_level=\"1\"/>");
    struct Row {
        const char* name;
        int32_t type;
        float amount;
        float armour;
        bool frozen;
        int fire_levels;
        float expected;
    } rows[] = {
        {"fire bonus", kFire, 10, 0, false, 0, 15},
        {"bonus is per type", kSlashing, 10, 0, false, 0, 10},
        {"frozen", kSlashing, 10, 0, true, 0, 20},
        {"armour takes the raised part", kSlashing, 8, 10, false, 0, 13},
        {"armour takes all", kSlashing, 4, 10, false, 0, 8},
        {"fire upgrade", kFire, 10, 0, false, 1, 22.5f},
    };
    SOActor* player = SpawnPlayer();
    Mods(player).SetKeyValueFloat("damage_mul_increase_FIRE", 0.5f);
    Mods(player).SetKeyValueFloat("frozen_enemy_damage_mul", 1.0f);
    Mods(player).SetKeyValueFloat("damage_mul_against_armor", 2.0f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SOActor* target = Actor(ACTOR_KIND_UNIT);
        State(target)->shield_points = row.armour;
        if (row.frozen) AddEffect(target, STATUS_EFFECT_PREVENT_ACTION);
        Upgrades::Game().ResetLevels();
        for (int i = 0; i < row.fire_levels; i++) Upgrades::Game().BuyLevel("FIRE", false);
        EXPECT_FLOAT_EQ(DamageRules::ApplyPlayerMultipliers(player, target, row.amount, row.type), row.expected);
    }
}

TEST_F(DamageRulesTest, TrapsDealDoubleToUnitsRaisedByTheLivingPlayers) {
    struct Row {
        int32_t dealer_kind;
        bool player;
        bool player_alive;
        float expected;
    } rows[] = {{ACTOR_KIND_TRAP, false, false, 20},     {ACTOR_KIND_EXPLOSIVE, false, false, 20},
                {ACTOR_KIND_OBSTACLE, false, false, 20}, {ACTOR_KIND_TRAP, true, true, 30},
                {ACTOR_KIND_TRAP, true, false, 20},      {ACTOR_KIND_UNIT, true, true, 10}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.dealer_kind) + " " + std::to_string(row.player_alive));
        recorder_.records.clear();
        SOActor* player = row.player ? SpawnPlayer(50, 50) : nullptr;
        if (player) {
            Mods(player).SetKeyValueFloat("enemy_trap_damage_mul", 0.5f);
            if (!row.player_alive) player->attributes.hit_points = 0.0f;
        }
        DamageRules::DealDamage(Actor(row.dealer_kind), Actor(ACTOR_KIND_UNIT), kSlashing, 10);
        EXPECT_EQ(OnlyAmount(), row.expected);
        if (player) RemovePlayer(player);
        PlayerSlots::Clear();
    }
}

TEST_F(DamageRulesTest, StatusEffectsAndTheDealersMultiplierScaleTheHit) {
    struct Row {
        const char* name;
        std::vector<int32_t> dealer_effects;
        float dealer_multiplier;
        std::vector<int32_t> target_effects;
        float expected;
    } rows[] = {
        {"two doubles triple", {STATUS_EFFECT_INFLICT_DOUBLE_DAMAGE, STATUS_EFFECT_INFLICT_DOUBLE_DAMAGE}, 1, {}, 30},
        {"double and two halves halve",
         {STATUS_EFFECT_INFLICT_DOUBLE_DAMAGE, STATUS_EFFECT_INFLICT_HALF_DAMAGE, STATUS_EFFECT_INFLICT_HALF_DAMAGE},
         1,
         {},
         5},
        {"double and half cancel", {STATUS_EFFECT_INFLICT_DOUBLE_DAMAGE, STATUS_EFFECT_INFLICT_HALF_DAMAGE}, 1, {}, 10},
        {"multiplier below 1 ignored", {}, 0.5f, {}, 10},
        {"multiplier above 1 applied", {}, 2, {}, 20},
        {"invulnerable", {STATUS_EFFECT_INFLICT_DOUBLE_DAMAGE}, 2, {STATUS_EFFECT_INVULNERABILITY}, 0},
        {"receive double", {}, 1, {STATUS_EFFECT_RECEIVE_DOUBLE_DAMAGE}, 20},
        {"two receive halves", {}, 1, {STATUS_EFFECT_RECEIVE_HALF_DAMAGE, STATUS_EFFECT_RECEIVE_HALF_DAMAGE}, 5},
        {"receive double and half",
         {},
         1,
         {STATUS_EFFECT_RECEIVE_DOUBLE_DAMAGE, STATUS_EFFECT_RECEIVE_HALF_DAMAGE},
         10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        recorder_.records.clear();
        SOActor* dealer = Actor(ACTOR_KIND_UNIT);
        SOActor* target = Actor(ACTOR_KIND_UNIT);
        for (int32_t kind : row.dealer_effects) AddEffect(dealer, kind);
        for (int32_t kind : row.target_effects) AddEffect(target, kind);
        ActorCombat::SetDamageMultiplier(dealer, row.dealer_multiplier);
        DamageRules::DealDamage(dealer, target, kSlashing, 10);
        EXPECT_EQ(OnlyAmount(), row.expected);
    }
}

TEST_F(DamageRulesTest, TheOwnersEffectsCountForItsProjectile) {
    SOActor* owner = Actor(ACTOR_KIND_UNIT);
    AddEffect(owner, STATUS_EFFECT_INFLICT_DOUBLE_DAMAGE);
    SOActor* projectile = Actor(ACTOR_KIND_PROJECTILE);
    projectile->owner.Set(owner);
    DamageRules::DealDamage(projectile, Actor(ACTOR_KIND_UNIT), kSlashing, 10);
    EXPECT_EQ(OnlyAmount(), 20.0f);
}

TEST_F(DamageRulesTest, AmountsRoundHalfAwayFromZero) {
    const float cases[][2] = {{2.5f, 3}, {-2.5f, -3}, {2.49f, 2}, {3.5f, 4}, {-2.51f, -3}, {-0.4f, 0}, {0.5f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        recorder_.records.clear();
        DamageRules::DealDamage(Actor(0), Actor(ACTOR_KIND_UNIT), kSlashing, c[0]);
        EXPECT_EQ(OnlyAmount(), c[1]);
    }
}

// ---- Immunities. ----

TEST_F(DamageRulesTest, TheFireImpsTypeShrugsOffFireQuietly) {
    const std::string file = "actors/enemies/ember-imp.xml";
    const std::string text = ProjectResource(file.c_str());
    ASSERT_FALSE(text.empty());
    ui_test::UIServices::Files()[file] = text;  // the file brings its own prolog
    DataManager::GetProgramInstance().UnloadDatabaseByName(file.c_str());
    files_.insert(file);
    ActorType* type = ActorType::LoadActorType(file.c_str());
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(type->attributes.max_hit_points, 30.0f);
    delete type->ai;
    type->ai = new ActorAIBase("Base");
    ActorCombat::AddActorType(type);
    SOActor* imp = Spawn(type, ACTOR_FLAG_ALIVE, 300, 300);
    State(imp)->actor_kind = ACTOR_KIND_UNIT;
    const float max = imp->attributes.max_hit_points;
    DamageRules::DealDamage(Actor(0), imp, kFire, 10);
    DamageRules::DealDamage(Actor(0), imp, kSlashing, 10);
    ASSERT_EQ(recorder_.records.size(), 2u);
    EXPECT_EQ(recorder_.records[0].amount, 0.0f);
    EXPECT_EQ(recorder_.records[1].amount, 10.0f);
    EXPECT_EQ(imp->attributes.hit_points, max - 10.0f);
    EXPECT_TRUE(Notices().empty());  // the type's entries show no notice
}

TEST_F(DamageRulesTest, AnImmunityNoticeFloatsOncePerCooldown) {
    SOActor* unit = Actor(ACTOR_KIND_UNIT);
    State(unit)->damage_immunities.Add(DamageTypeModifier{kFire, 0.5f, 1, 0.0f});
    DamageTypeModifier& entry = State(unit)->damage_immunities[0];
    for (int i = 0; i < 2; i++) DamageRules::DealDamage(Actor(0), unit, kFire, 10);
    ASSERT_EQ(recorder_.records.size(), 2u);
    EXPECT_EQ(recorder_.records[1].amount, 5.0f);
    EXPECT_EQ(entry.text_cooldown, 1.0f);
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].text, "Immune!");
    EXPECT_EQ(Notices()[0].actor, unit);
    float fire[4] = {0, 0, 0, 0};
    GetDamageTypeColor(kFire, &fire[0], &fire[1], &fire[2], &fire[3]);
    for (int c = 0; c < 4; c++) EXPECT_EQ(Notices()[0].rgba[c], fire[c]);

    entry.text_cooldown = 0.0f;  // the cooldown ran out
    DamageRules::DealDamage(Actor(0), unit, kFire, 10);
    EXPECT_EQ(Notices().size(), 2u);
    entry.text_cooldown = 0.0f;
    unit->SetActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR, true);
    DamageRules::DealDamage(Actor(0), unit, kFire, 10);
    EXPECT_EQ(Notices().size(), 2u);
    EXPECT_EQ(recorder_.records.back().amount, 5.0f);
}

// ---- Attack records. ----

TEST_F(DamageRulesTest, AttackDamageTakesTheSourcesUpgradeAndTheRecordsFields) {
    LoadUpgrades("<node id=\"DODGE\" base_level=\"1\"/><node id=\"WEAPON_DAMAGE\" base_level=\"1\" "
             "increase_per_level=\"0.25\"/>");
    Upgrades::Game().BuyLevel("WEAPON_DAMAGE", false);
    Upgrades::Game().BuyLevel("WEAPON_DAMAGE", false);
    SOActor* player = SpawnPlayer();
    struct Row {
        const char* source;
        bool by_player;
        float expected;
    } rows[] = {{"WEAPON_DAMAGE", true, 15}, {"", true, 10}, {nullptr, true, 10}, {"WEAPON_DAMAGE", false, 10}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.source ? row.source : "null") + " " + std::to_string(row.by_player));
        recorder_.records.clear();
        SOActor* dealer = row.by_player ? player : Actor(ACTOR_KIND_UNIT);
        DamageRules::DealAttackDamage(dealer, Actor(ACTOR_KIND_UNIT), 2, kSlashing, row.source, 3, 10, 0.5f);
        ASSERT_EQ(recorder_.records.size(), 1u);
        const DamageInfo& record = recorder_.records[0];
        EXPECT_EQ(record.amount, row.expected);
        EXPECT_EQ(record.hit_effect_kind, 2);
        EXPECT_EQ(record.impact_size, 3);
        EXPECT_EQ(record.stagger, 0.5f);
        EXPECT_EQ(record.damage_type, kSlashing);
        EXPECT_EQ(record.no_dodge, 0);
        EXPECT_EQ(record.area_marker, 0);
        EXPECT_EQ(GetActor(record.dealer), dealer);
    }
}

// ---- Area damage and enemy attacks. ----

TEST_F(DamageRulesTest, AreaDamageHitsTheKindsInsideWithTheTemplateAndShowsItsImpact) {
    struct Row {
        bool circle;
        int32_t shape;
        float y;  // each case on its own row of the stage
    } rows[] = {{true, ATTACK_SHAPE_CIRCLE, 100}, {false, ATTACK_SHAPE_BOX, 400}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.circle);
        recorder_.records.clear();
        GloomkinGame::Instance().attack_telegraphs.Clear();
        SOActor* dealer = Actor(ACTOR_KIND_UNIT, 400, row.y);
        SOActor* inside = Actor(ACTOR_KIND_UNIT, 420, row.y);
        SOActor* far = Actor(ACTOR_KIND_UNIT, 600, row.y);
        SOActor* other_kind = Actor(ACTOR_KIND_BREAKABLE, 400, row.y + 20);
        Array<int32_t> kinds;
        kinds.Add(ACTOR_KIND_UNIT);
        DamageInfo area;
        area.stagger = 0.0f;
        area.area_marker = 1;
        const vec3_t centre = {400, row.y, -20};
        const int hits = row.circle ? DamageRules::DealDamageInCircle(dealer, centre, kinds, kFire, &area, true, 50, 7)
                                    : DamageRules::DealDamageInBox(dealer, centre, kinds, kFire, &area, true, 50, 7);
        EXPECT_EQ(hits, 1);
        ASSERT_EQ(recorder_.records.size(), 1u);
        EXPECT_EQ(GetActor(recorder_.records[0].target), inside);
        EXPECT_EQ(recorder_.records[0].stagger, 0.0f);
        EXPECT_EQ(recorder_.records[0].area_marker, 1);
        EXPECT_EQ(inside->attributes.hit_points, 93.0f);
        EXPECT_EQ(far->attributes.hit_points, 100.0f);
        EXPECT_EQ(other_kind->attributes.hit_points, 100.0f);
        const Array<AttackVisualizer::Telegraph>& impacts = GloomkinGame::Instance().attack_telegraphs.entries;
        ASSERT_EQ(impacts.Count(), 1);
        EXPECT_EQ(impacts[0].area.shape, row.shape);
        EXPECT_EQ(impacts[0].area.size, 50.0f);
        EXPECT_EQ(impacts[0].area.start[0], 400.0f);
    }
}

TEST_F(DamageRulesTest, EnemyAttacksHitTheControllablePlayersWithinReach) {
    // Attack 1 reaches 20 with 7 FIRE damage; players have radius 16.
    const std::string attack = Custom(
        "<node id=\"damage_1\" type=\"FLOAT\" value=\"7\"/><node id=\"hit_area_1\" type=\"FLOAT\" value=\"20\"/>"
        "<node id=\"damage_type_1\" type=\"STRING\" value=\"FIRE\"/>");
    struct Row {
        bool sweep;
        float player_x;
        bool hit;
    } rows[] = {{false, 236, true}, {false, 237, false}, {true, 235.9f, true}, {true, 236, false}, {true, 150, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.sweep) + " " + std::to_string(row.player_x));
        recorder_.records.clear();
        GloomkinGame::Instance().attack_telegraphs.Clear();
        SOActor* attacker = Actor(ACTOR_KIND_UNIT, 100, 300, true, attack);
        SOActor* player = SpawnPlayer(row.player_x, 300);
        // The circle is around (200, 300); the sweep runs from there back to 20 short of the
        // attacker, (120, 300).
        const vec3_t point = {200, 300, 0};
        if (row.sweep) DamageRules::AttackPlayersInSweep(attacker, point, 1);
        else DamageRules::AttackPlayersInCircle(attacker, point, 1);
        ASSERT_EQ(recorder_.records.size(), row.hit ? 1u : 0u);
        if (row.hit) {
            EXPECT_EQ(recorder_.records[0].amount, 7.0f);
            EXPECT_EQ(recorder_.records[0].damage_type, kFire);
            EXPECT_EQ(GetActor(recorder_.records[0].target), player);
        }
        const Array<AttackVisualizer::Telegraph>& impacts = GloomkinGame::Instance().attack_telegraphs.entries;
        ASSERT_EQ(impacts.Count(), 1);
        EXPECT_EQ(impacts[0].area.shape, row.sweep ? ATTACK_SHAPE_CIRCLE_SWEEP : ATTACK_SHAPE_CIRCLE);
        EXPECT_EQ(impacts[0].area.size, 20.0f);
        RemovePlayer(player);
        PlayerSlots::Clear();
    }
}

// ---- Enemy bars. ----

TEST_F(DamageRulesTest, HitsOnEnemiesShowOnTheirBars) {
    struct Row {
        const char* name;
        int32_t kind;
        float amount;
        bool boss;
        float dying_progress;  // below 0: alive
        bool bar;
        int shown;
    } rows[] = {
        {"unit", ACTOR_KIND_UNIT, 10, false, -1, true, 1},
        {"boss", ACTOR_KIND_UNIT, 10, true, -1, false, 0},
        {"nothing taken", ACTOR_KIND_UNIT, 0, false, -1, false, 0},
        {"small breakable hit", ACTOR_KIND_BREAKABLE, 10, false, -1, true, 1},
        {"breakable broken at once", ACTOR_KIND_BREAKABLE, 100, false, -1, false, 0},
        {"late in dying", ACTOR_KIND_UNIT, 10, false, 0.8f, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GloomkinGame::Instance().enemy_bars.Clear();
        SOActor* target = Actor(row.kind);
        if (row.boss) target->tags.AddTag("BOSS");
        DamageInfo record;
        DamageRules::MakeDamageInfo(&record, Actor(0), target, kFire, row.amount);
        if (row.dying_progress >= 0) target->state = ACTOR_STATE_DYING, target->state_key = row.dying_progress;
        DamageRules::ShowDamageOnBars(record);
        EnemyBarList::Bar* bar = GloomkinGame::Instance().enemy_bars.Find(target);
        ASSERT_EQ(bar != nullptr, row.bar);
        if (bar) {
            EXPECT_EQ(bar->number_count, row.shown);
        }
    }
}

// ---- Healing. ----

TEST_F(DamageRulesTest, HealingAPlayerSendsItsEventsAndStopsAtFullHitPoints) {
    struct Row {
        float hit_points;
        float heal_mul;
        float expected;
        std::vector<int32_t> events;
    } rows[] = {{100, 2, 100, {TRIGGER_HEAL, TRIGGER_HEAL_AT_FULL_HP}},
                {50, 2, 70, {TRIGGER_HEAL}},
                {95, 1, 100, {TRIGGER_HEAL}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hit_points);
        SOActor* player = SpawnPlayer();
        SOActor* healer = Actor(ACTOR_KIND_UNIT);
        player->attributes.hit_points = row.hit_points;
        Mods(player).SetKeyValueFloat("heal_mul", row.heal_mul);
        trigger_test::TriggerRecorder& triggers = Triggers(player);
        DamageRules::HealActor(healer, player, 10);
        EXPECT_EQ(player->attributes.hit_points, row.expected);
        EXPECT_EQ(triggers.Kinds(), row.events);
        for (const trigger_test::RecordedEvent& event : triggers.events) {
            EXPECT_EQ(event.actor, player);
            EXPECT_EQ(event.targets, std::vector<SOActor*>{healer});
        }
        RemovePlayer(player);
        PlayerSlots::Clear();
    }
}

TEST_F(DamageRulesTest, TheCustomHealCommandHealsByAmountOrShareOfTheMaximum) {
    struct Row {
        const char* name;
        bool amount;
        bool percentage;
        float expected;
    } rows[] = {{"amount", true, false, 65}, {"percentage", false, true, 75}, {"amount first", true, true, 65},
                {"neither", false, false, 50}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SOActor* unit = Actor(ACTOR_KIND_UNIT);
        SOActor* healer = Actor(ACTOR_KIND_UNIT);
        unit->attributes.hit_points = 50;
        Send(unit, "custom_heal", [&](Command* command) {
            if (row.amount) command->parameters->SetKeyValueFloat("amount", 15);
            if (row.percentage) command->parameters->SetKeyValueFloat("percentage_amount", 0.25f);
            command->parameters->SetKeyValueStageObjectReference("healer", healer);
        });
        EXPECT_EQ(unit->attributes.hit_points, row.expected);
    }
}

TEST_F(DamageRulesTest, TheCustomHealCommandNamesTheHealerAndIgnoresOtherWords) {
    SOActor* player = SpawnPlayer();
    SOActor* healer = Actor(ACTOR_KIND_UNIT);
    player->attributes.hit_points = 50;
    trigger_test::TriggerRecorder& triggers = Triggers(player);
    const uint16_t other = RegisterCommandWord("not_a_heal", "");
    Command command;
    command.InitWithCommandWord(other);
    command.parameters->SetKeyValueFloat("amount", 15);
    DamageRules::OnCustomHealCommand(player, &command);
    EXPECT_EQ(player->attributes.hit_points, 50.0f);
    command.InitWithCommandWord(GetCommandWordId("custom_heal") ? GetCommandWordId("custom_heal")
                                                                : RegisterCommandWord("custom_heal", ""));
    command.parameters->SetKeyValueFloat("amount", 15);
    command.parameters->SetKeyValueStageObjectReference("healer", healer);
    DamageRules::OnCustomHealCommand(player, &command);
    EXPECT_EQ(player->attributes.hit_points, 65.0f);
    ASSERT_EQ(triggers.Kinds(), std::vector<int32_t>{TRIGGER_HEAL});
    EXPECT_EQ(triggers.events[0].targets, std::vector<SOActor*>{healer});
}

}  // namespace actor_test
