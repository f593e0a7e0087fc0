// The AIs and the damage rules acting together on a headless stage, wired as the program wires
// them: a unit's melee swing hits a player through the rules (the rounded amount comes off, the
// player's reactions run, a dash makes it miss), a player's hit makes a unit flinch, alerts it
// or kills it, and a skull thrown far on its first throw hits harder.
#include <string>
#include <vector>

#include "engine/core/mersenne_twister.h"
#include "framework/actors/actor_combat.h"
#include "framework/render/particles/damage_effects.h"
#include "framework/ai/ai_behavior_base.h"
#include "framework/ai/ai_services.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/render/particles/blood_particle_maker.h"
#include "game/ai/actor_ai_unit.h"
#include "game/ai/gloomkin_ai_classes.h"
#include "game/items/damage_rules.h"
#include "game/items/item_vocabulary.h"
#include "tests/game/ai/damage_recorder.h"
#include "tests/game/ai/player_ai_fixture.h"
#include "tests/game/modules/cached_actors.h"

namespace actor_test {

namespace {

// The damage numbers the hit feedback showed, as texts.
std::vector<std::string>& ShownNumbers() {
    static std::vector<std::string> numbers;
    return numbers;
}

}  // namespace

class CombatSceneTest : public PlayerAITest {
protected:
    void SetUp() override {
        PlayerAITest::SetUp();
        RegisterGloomkinAIClasses();
        InstallUnitCombatServices();
        for (const char* word : {"melee_attack", "reset_route", "player_damaged", "enemy_damaged"}) {
            if (!GetCommandWordId(word)) RegisterCommandWord(word, "");
        }
        InstallDamageRulesCombatServices();
        InstallDamageRulesAIServices();
        ShownNumbers().clear();
        DamageEffects::GetMaker().hooks.show_damage_number = [](SOActor*, const char* text, const float*) {
            ShownNumbers().push_back(text);
        };
    }
    void TearDown() override {
        DamageEffects::GetMaker().hooks = BloodParticleMaker::HitFeedbackHooks();
        DamageEffects::GetMaker().pending_numbers.Clear();
        ShownNumbers().clear();
        DamageRules::Services() = DamageRulesServices();
        PlayerAITest::TearDown();  // the combat services and the rules' asks are emptied there
    }

    // A started unit at (x, 100) facing +x: 50 hit points, a FIRE swing of 12.6 reaching 40
    // ahead with a hit area of 30, a "damaged" animation; with its own key "never_stagger".
    SOActor* Brute(float x, bool never_stagger = false) {
        const std::string name = "actors/brute" + std::to_string(brutes_++) + ".xml";
        const std::string more =
            "<array id=\"AI_BEHAVIORS\"><node id=\"AttackMelee\"/></array>" +
            Custom("<node id=\"hit_area\" type=\"FLOAT\" value=\"30\"/>") +
            "<array id=\"ANIMATIONS\"><node id=\"damaged\" category=\"hurt\" "
            "forced_animation_length_in_seconds=\"0.3\"/></array>"
            "<array id=\"COLLIDER\"><node id=\"type\" value=\"CYLINDER\"/><node id=\"radius_xy\" value=\"10\"/>"
            "<node id=\"min_z\" value=\"-40\"/><node id=\"max_z\" value=\"0\"/></array>";
        const std::string attributes =
            "<node id=\"max_hit_points\" value=\"50\"/><node id=\"actor_flags\" value=\"SOLID\"/>"
            "<node id=\"range\" value=\"40\"/><node id=\"damage\" value=\"12.6\"/>"
            "<node id=\"damage_type\" value=\"FIRE\"/>";
        SOActor* unit = Spawn(TypeWith(name, new ActorAIUnit(), more, attributes), ACTOR_FLAG_ALIVE, x, 100);
        unit->id = "brute";
        unit->attributes.hit_points = 50.0f;
        unit->key_values.SetKeyValueBoolean("never_stagger", never_stagger);
        unit->GetAI()->OnGameStart(unit);
        unit->state = ACTOR_STATE_ALIVE;
        // Play starts for it in the game core too: the actor cache lists it among the units.
        return cached_.Start(unit);
    }
    // The unit swings at its attack event, as its animation's "melee_attack" tells it.
    void Swing(SOActor* unit) {
        UnitAIState* state = SOActor::GetUnitAIState(unit);
        state->flags |= UNIT_STATE_AGGRO;  // the melee behaviour hears commands while aggroed
        static_cast<ActorAIUnit*>(unit->GetAI())->ApplyBehaviorPermissions(unit);
        state->time_since_last_attack = 5.0f;
        Send(unit, "melee_attack");
    }
    // The words queued for the actor, in order.
    std::vector<std::string> QueuedWords(SOActor* actor) {
        std::vector<std::string> words;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            if (entry.target == actor) words.push_back(GetCommandWordName(entry.command.command_word));
        }
        return words;
    }
    // A player's weapon hit on the target, as the item functions deal it.
    static void WeaponHit(SOActor* player, SOActor* target, float amount) {
        DamageRules::DealAttackDamage(player, target, 1, 0, "", 0, amount, 1.0f);
    }

    int brutes_ = 0;
    test_support::CachedActors cached_;
};

TEST_F(CombatSceneTest, AUnitsSwingHitsThePlayerThroughTheRulesAndADashMakesItMiss) {
    SOActor* unit = Brute(100);
    SOActor* player = SpawnPlayer(150, 100);
    trigger_test::TriggerRecorder& triggers = Triggers(player);
    DamageRecorder applied;
    stage_.command_queue.Clear();

    Swing(unit);
    // 12.6 FIRE rounds to 13, which comes off the player's 100.
    const std::string fire = std::to_string(ActorCombat::GetAttackDamageType(unit, 0));
    EXPECT_EQ(applied.lines, std::vector<std::string>{"brute player " + fire + " 13"});
    EXPECT_FLOAT_EQ(player->attributes.hit_points, 87.0f);
    // The player's own reactions and the rules' reactions ran: its affixes heard of the hit,
    // its floating number shows it and the units are told who hit it.
    EXPECT_EQ(triggers.Kinds(), (std::vector<int32_t>{TRIGGER_RECEIVED_DAMAGE, TRIGGER_RECEIVED_DAMAGE_TO_HP}));
    EXPECT_EQ(ShownNumbers(), std::vector<std::string>{"13"});
    ASSERT_EQ(QueuedWords(unit), std::vector<std::string>{"player_damaged"});
    for (const StageCommandQueueEntry& entry : stage_.command_queue) {
        if (entry.target != unit) continue;
        const KeyValueStageObjectReference* damager =
            entry.command.parameters->FindKeyValueStageObjectReference("damager");
        ASSERT_NE(damager, nullptr);
        EXPECT_EQ(GetActor(damager->handle), unit);
    }

    // A dashing player is not hit at all, and no dodge is rolled for it: neither by the swing
    // nor by a direct attack (the FIRE hit would reach it without its body).
    applied.Clear();
    PState(player)->dash_charges = 1.5f;
    AI(player)->StartDash(player);
    ASSERT_GT(PState(player)->dash_progress, 0.0f);
    const MersenneTwister generator_before = GetAIRandomGenerator();
    Swing(unit);
    DamageRules::AttackTarget(unit, player, 0);
    EXPECT_TRUE(applied.records.empty());
    EXPECT_FLOAT_EQ(player->attributes.hit_points, 87.0f);
    MersenneTwister untouched = generator_before;
    EXPECT_EQ(GetAIRandomGenerator().Next(), untouched.Next());
}

TEST_F(CombatSceneTest, APlayersHitMakesAUnitFlinchUnlessItNeverDoesAndALethalOneKillsIt) {
    SOActor* player = SpawnPlayer(150, 100);
    const struct {
        const char* name;
        bool never_stagger;
        float amount;
        bool flinches;
        bool dies;
    } rows[] = {
        {"flinch", false, 30, true, false},
        {"no flinch", true, 30, false, false},
        {"lethal", false, 60, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SOActor* unit = Brute(400, row.never_stagger);
        ASSERT_FALSE(SOActor::GetUnitAIState(unit)->flags & UNIT_STATE_AGGRO);
        // A projectile the unit fired dies with it.
        StageObjectHandle shot;
        shot.Set(DamageRules::ShootProjectile(unit, Type("actors/shot.xml"), vec3_t{1, 0, 0}));
        ASSERT_NE(GetActor(shot), nullptr);
        stage_.command_queue.Clear();
        WeaponHit(player, unit, row.amount);
        EXPECT_EQ(unit->FindPlayingAnimation("damaged") != nullptr, row.flinches);
        if (row.dies) {
            EXPECT_LE(unit->attributes.hit_points, 0.0f);
            EXPECT_FALSE(unit->HasActorFlag(ACTOR_FLAG_SOLID));
            EXPECT_TRUE(unit->HasActorFlag(ACTOR_FLAG_NO_MOMENTUM_FROM_COLLISIONS));
            EXPECT_TRUE(!GetActor(shot) || GetActor(shot)->state == ACTOR_STATE_DYING);
        } else {
            EXPECT_FLOAT_EQ(unit->attributes.hit_points, 20.0f);
            // Hurt, it is alerted (it aggroes and stays awake) and the units hear of it.
            EXPECT_TRUE(SOActor::GetUnitAIState(unit)->flags & UNIT_STATE_AGGRO);
            EXPECT_EQ(QueuedWords(unit), std::vector<std::string>{"enemy_damaged"});
            ASSERT_NE(GetActor(shot), nullptr);
            EXPECT_NE(GetActor(shot)->state, ACTOR_STATE_DYING);
        }
        if (SOActor* left = GetActor(shot)) stage_.KillActorQuietly(left);
        stage_.KillActorQuietly(unit);
    }
}

TEST_F(CombatSceneTest, ASkullThrownFarOnTheFirstThrowHitsHarder) {
    SOActor* player = SpawnPlayer(150, 100);
    KeyValueStore& modifiers = AI(player)->player_data.stat_modifiers;
    modifiers.SetKeyValueFloat("first_skull_throw_damage_mul", 2.0f);
    modifiers.SetKeyValueBoolean("skull_distance_damage", true);
    ActorType* skull_type = Type("actors/skull.xml", new ActorAIThrownSkull());
    const struct {
        float flown;  // how far the skull flew from where it was thrown
        float hit_points_after;
    } throws[] = {
        {500, 100 - 30},  // first throw: 10 x 2 x (1 + 0.5)
        {1500, 70 - 20},  // second throw: 10 x (1 + at most 1)
    };
    SOActor* unit = Brute(800);
    unit->attributes.max_hit_points = unit->attributes.hit_points = 100.0f;
    for (const auto& t : throws) {
        SOActor* skull = Spawn(skull_type, ACTOR_FLAG_ALIVE, 150, 100);
        skull->owner.Set(player);
        SetPlayerThrownSkull(player, skull);
        stage_.SetStageObjectPosition(skull, vec3_t{150.0f + t.flown, 100.0f, 0.0f});
        DamageRules::DealAttackDamage(skull, unit, 1, 0, "", 0, 10.0f, 1.0f);
        EXPECT_FLOAT_EQ(unit->attributes.hit_points, t.hit_points_after) << t.flown;
        SetPlayerThrownSkull(player, nullptr);
        stage_.KillActorQuietly(skull);
    }
}

}  // namespace actor_test
