// The charge and leap attacks: one hit per player per charge inside the danger window, blocked
// charges not started, random charges turning before they run, the aggro pause on contact; the
// leap's phases and easing, its landing tests, the refusals that change the choice, flee leaps,
// the faster follow leap, and the puddle and single explosion on landing.
#include <cmath>
#include <string>
#include <vector>

#include "engine/data/path_data.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/status_effects.h"
#include "framework/physics/physics_implementation.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "game/ai/ai_behavior_attack_charge.h"
#include "game/ai/ai_behavior_leap.h"
#include "game/ai/heavy_attack_stand_ins.h"
#include "game/ai/unit_stand_ins.h"
#include "tests/game/ai/game_roadmaps_fixture.h"
#include "tests/game/ai/ranged_fixture.h"
#include "tests/game/modules/cached_actors.h"
#include "tests/support/recorded_messages.h"

namespace actor_test {

class HeavyAttackTest : public RangedTest {
protected:
    void SetUp() override {
        RangedTest::SetUp();
        for (const char* word : {"charge_attack", "charge_attack_end", "explode", "reset_leap_charge_timer",
                                 "follow_path"}) {
            if (!GetCommandWordId(word)) RegisterCommandWord(word, "");
        }
        FlattenFloor();
        HeavyAutoPathFlag() = false;
        UnitsGameRandom().Seed(7);
    }
    void TearDown() override {
        HeavyAutoPathFlag() = false;
        RangedTest::TearDown();
    }

    // A unit running the behaviour at (x, y) facing +x: radius 10, range 200, damage 7,
    // turn speed 2.
    SOActor* Unit(const char* behavior, const std::string& keys, const std::string& animations, float x, float y,
                  const char* id) {
        ActorType* type = TypeWith("actors/heavy" + std::to_string(types_++) + ".xml", new ActorAIUnit(),
                                   Custom(keys) + "<array id=\"AI_BEHAVIORS\"><node id=\"" + behavior +
                                       "\"/></array><array id=\"ANIMATIONS\">" + animations + "</array>" +
                                       Collider(10),
                                   "<node id=\"range\" value=\"200\"/><node id=\"damage\" value=\"7\"/>"
                                   "<node id=\"turn_speed\" value=\"2\"/><node id=\"actor_flags\" value=\"SOLID\"/>"
                                   "<node id=\"friend_group\" value=\"ENEMIES\"/>");
        SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE, x, y);
        actor->id = id;
        actor->state = ACTOR_STATE_ALIVE;
        return actor;
    }
    // A static solid obstacle: a cylinder of the radius from z = top up to 0.
    SOActor* Blocker(float x, float y, float radius, float top = -40.0f) {
        const std::string collider = "<array id=\"COLLIDER\"><node id=\"type\" value=\"CYLINDER\"/>"
                                     "<node id=\"radius_xy\" value=\"" + std::to_string(radius) +
                                     "\"/><node id=\"min_z\" value=\"" + std::to_string(top) +
                                     "\"/><node id=\"max_z\" value=\"0\"/></array>";
        SOActor* actor = Spawn(TypeWith("actors/blocker" + std::to_string(types_++) + ".xml", new ActorAIBase("Base"),
                                        collider, "<node id=\"actor_flags\" value=\"SOLID,STATIC\"/>"),
                               ACTOR_FLAG_ALIVE | ACTOR_FLAG_STATIC, x, y);
        actor->state = ACTOR_STATE_ALIVE;
        actor->id = "blocker";
        return actor;
    }
    // A living player with 100 hit points, in the next player slot.
    SOActor* Player(float x, float y, const char* id) {
        SOActor* player = Kind(ACTOR_KIND_PLAYER, x, y, "PLAYERS", id);
        player->attributes.max_hit_points = player->attributes.hit_points = 100.0f;
        return player;
    }
    // Delivers the command word straight to the behaviour.
    static void Word(AIBehavior* behavior, SOActor* actor, const char* word) {
        Command command;
        command.InitWithCommandWord(GetCommandWordId(word));
        behavior->OnCommand(actor, &command);
    }
    // Takes the actor's tracks that were stopped off at once.
    void Settle(SOActor* actor) { stage_.UpdateActor(actor, 0.0f); }
    static bool Attacking(SOActor* actor) { return SOActor::GetUnitAIState(actor)->flags & UNIT_STATE_ATTACKING; }
    static float Angle(SOActor* actor) { return actor->transform.GetAngle(); }

};

// ---- Charge. ----

class AttackChargeTest : public HeavyAttackTest {
protected:
    SOActor* Charger(bool random_charges = false, float x = 100, float y = 100) {
        SOActor* actor = Unit("AttackCharge", Boolean("random_charges", random_charges),
                              Animation("attack_charge", 1.0f, "attack") + Animation("haunt", 1.0f), x, y, "charger");
        actor->GetAI()->OnGameStart(actor);
        return actor;
    }
    static AIBehaviorAttackCharge* Charge(SOActor* actor) {
        return static_cast<AIBehaviorAttackCharge*>(ActorAIBehavioralBase::FindBehaviorByName(actor, "AttackCharge"));
    }
    static bool Charging(SOActor* actor) { return actor->FindPlayingAnimation("attack_charge") != nullptr; }
    void Collide(SOActor* actor, SOActor* other, PhysicsContact* contact) {
        contact->actor = actor;
        contact->other = other;
        contact->block = true;
        Charge(actor)->OnCollision(actor, contact);
    }
};

TEST_F(AttackChargeTest, EachPlayerIsHitOncePerChargeInsideTheDangerWindow) {
    SOActor* charger = Charger();
    SOActor* first = Player(300, 100, "first");
    SOActor* second = Player(300, 140, "second");
    SOActor* unit = Kind(ACTOR_KIND_UNIT, 300, 180, "ENEMIES", "unit");
    SetUnitAttackTarget(charger, first);
    Charge(charger)->Think(charger, 0.02f);
    ASSERT_TRUE(Charging(charger));
    ASSERT_TRUE(Attacking(charger));

    PhysicsContact contact;
    Collide(charger, first, &contact);  // before the window: a plain push
    EXPECT_TRUE(contact.block);
    Word(Charge(charger), charger, "charge_attack");
    for (SOActor* other : {first, first, second, unit}) {
        Collide(charger, other, &contact);
        EXPECT_EQ(contact.block, other == unit) << other->id.c_str();
    }
    Word(Charge(charger), charger, "charge_attack_end");
    Collide(charger, second, &contact);
    EXPECT_TRUE(contact.block);
    EXPECT_FLOAT_EQ(first->attributes.hit_points, 93.0f);
    EXPECT_FLOAT_EQ(second->attributes.hit_points, 93.0f);

    // A new charge starts with an empty list and a closed window.
    Charge(charger)->Think(charger, 0.02f);
    EXPECT_EQ(Charge(charger)->hit_players.Count(), 0);
    EXPECT_FALSE(Charge(charger)->charge_danger);
}

TEST_F(AttackChargeTest, AChargeStartsOnlyAlongAClearLineAtTheTarget) {
    const struct {
        float target_y;
        bool blocked;
        bool flyer;
        bool attacking_before;
        bool charges;
        bool attacking_after;
    } cases[] = {
        {100, false, false, false, true, true},
        {160, false, false, true, false, false},  // out of line: ATTACKING cleared
        {100, true, false, false, false, false},  // blocked: not started, ATTACKING left as it was
        {100, true, false, true, false, true},
        {100, true, true, false, true, true},  // a flyer passes over the low obstacle
    };
    for (const auto& c : cases) {
        SOActor* charger = Charger();
        if (c.flyer) charger->tags.AddTag("FLYER");
        SOActor* target = Player(280, c.target_y, "target");
        SOActor* blocker = c.blocked ? Blocker(190, 100, 16, -10) : nullptr;
        SetUnitAttackTarget(charger, target);
        if (c.attacking_before) SOActor::GetUnitAIState(charger)->flags |= UNIT_STATE_ATTACKING;
        Charge(charger)->Think(charger, 0.02f);
        EXPECT_EQ(Charging(charger), c.charges) << c.target_y << c.blocked << c.flyer;
        EXPECT_EQ(Attacking(charger), c.attacking_after) << c.target_y << c.blocked << c.flyer;
        for (SOActor* actor : {charger, target, blocker}) {
            if (actor) stage_.KillActorQuietly(actor);
        }
        PlayerSlots::Clear();
    }
}

TEST_F(AttackChargeTest, ContactPausesTheAggroAndBreaksNothingWithoutAnInteraction) {
    SOActor* charger = Charger();
    SOActor* target = Player(120, 100, "target");
    SetUnitAttackTarget(charger, target);
    UnitAIState* state = SOActor::GetUnitAIState(charger);
    state->flags |= UNIT_STATE_AGGRO;
    Charge(charger)->Think(charger, 0.02f);
    EXPECT_FALSE(state->flags & UNIT_STATE_AGGRO);
    EXPECT_GE(state->aggro_cooldown, 2.0f);
    EXPECT_LT(state->aggro_cooldown, 3.0f);
    EXPECT_FALSE(Charging(charger));
    EXPECT_EQ(charger->FindPlayingAnimation("haunt"), nullptr);
}

TEST_F(AttackChargeTest, RandomChargesTurnInTheLastHalfSecondThenRun) {
    SOActor* charger = Charger(true, 500, 300);
    AIBehaviorAttackCharge* charge = Charge(charger);
    charge->charge_timer = 0.7f;
    charge->Think(charger, 0.1f);
    ASSERT_TRUE(charge->direction_chosen);
    const float chosen = charge->charge_angle;
    EXPECT_FLOAT_EQ(Angle(charger), 0.0f);  // 0.6 s to go: no turning yet
    charge->Think(charger, 0.2f);           // 0.4 s to go: a turn of at most 2 x 0.2
    const float turned = std::remainder(Angle(charger), 6.2831853f);
    const float wanted = std::remainder(chosen, 6.2831853f);
    EXPECT_NEAR(std::fabs(turned), std::fmin(0.4f, std::fabs(wanted)), 2e-3f);
    EXPECT_FALSE(Charging(charger));
    charge->Think(charger, 0.5f);
    EXPECT_TRUE(Charging(charger));
    EXPECT_FALSE(charge->direction_chosen);
    EXPECT_GE(charge->charge_timer, 2.0f);
}

TEST_F(AttackChargeTest, ABlockedRandomDirectionIsDrawnAgainAndNoChargeStarts) {
    SOActor* charger = Charger(true, 500, 300);
    // A ring of obstacles blocks every direction within the charge's reach.
    for (int i = 0; i < 8; i++) {
        const float angle = 6.2831853f * static_cast<float>(i) / 8.0f;
        Blocker(500.0f + 100.0f * std::cos(angle), 300.0f + 100.0f * std::sin(angle), 50.0f);
    }
    AIBehaviorAttackCharge* charge = Charge(charger);
    charge->charge_timer = 0.1f;
    std::vector<float> angles;
    for (int i = 0; i < 3; i++) {
        charge->Think(charger, 0.2f);
        angles.push_back(charge->charge_angle);
    }
    EXPECT_FALSE(charge->direction_chosen);
    EXPECT_FALSE(Charging(charger));
    EXPECT_NE(angles[0], angles[1]);
    EXPECT_NE(angles[1], angles[2]);
}

// ---- Leap. ----

class LeapTest : public HeavyAttackTest {
protected:
    void SetUp() override {
        HeavyAttackTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(GiveStageGameRoadmaps(stage_));  // leapers follow their paths on them
    }
    void TearDown() override {
        RemoveStageGameRoadmaps(stage_);
        HeavyAttackTest::TearDown();
    }
    // A unit with the leap behaviour; its "attack_leap_charge" lasts 1 s with "damage" at 0.4
    // and "land" at 0.8 (so the wind-up and the flight both take 0.4 s).
    SOActor* Leaper(const char* behavior = "AttackLeapCharge", const std::string& keys = "", float x = 300,
                    float y = 300, std::vector<std::pair<const char*, float>> events = {{"damage", 0.4f},
                                                                                         {"land", 0.8f}}) {
        SOActor* actor = Unit(behavior, Float("leap_charge_range", 200.0f) + Float("leap_interval_rand", 0.0f) + keys,
                              Animation("attack_leap_charge", 1.0f, "attack"), x, y, "leaper");
        ActorAnimation* animation = actor->actor_type->FindAnimation("attack_leap_charge");
        if (animation && animation->events.Count() == 0) {
            for (const auto& entry : events) {
                ActorAnimationEvent* event = new ActorAnimationEvent();
                event->id = entry.first;
                event->trigger_time = entry.second;
                animation->AddEvent(event);
            }
        }
        test_support::ClearMessages();
        actor->GetAI()->OnGameStart(actor);
        return actor;
    }
    static AIBehaviorAttackLeapCharge* Leap(SOActor* actor, const char* name = "AttackLeapCharge") {
        return static_cast<AIBehaviorAttackLeapCharge*>(ActorAIBehavioralBase::FindBehaviorByName(actor, name));
    }
    static bool Leaping(SOActor* actor) { return actor->FindPlayingAnimation("attack_leap_charge") != nullptr; }
    static float Distance(const vec3_t& a, const vec3_t& b) { return std::hypot(a.x - b.x, a.y - b.y); }
    int QueuedCommands(SOActor* actor, const char* word) {
        int count = 0;
        for (int i = 0; i < stage_.command_queue.Count(); i++) {
            const StageCommandQueueEntry& entry = stage_.command_queue[i];
            count += entry.target == actor && entry.command.command_word == GetCommandWordId(word);
        }
        return count;
    }
};

TEST_F(LeapTest, TheLeapWindsUpTurningThenFliesStraightAndLandsOnce) {
    SOActor* leaper = Leaper();
    SOActor* player = Player(300, 400, "player");
    AIBehaviorAttackLeapCharge* leap = Leap(leaper);
    EXPECT_FLOAT_EQ(leap->progress_rate, 2.5f);
    EXPECT_FLOAT_EQ(leap->windup_length, 1.0f);

    leap->TryLeap(leaper, 200.0f, 200.0f, 0.0f, 1.0f);  // straight towards +y, over the player
    ASSERT_TRUE(Leaping(leaper));
    EXPECT_TRUE(Attacking(leaper));
    EXPECT_FLOAT_EQ(leap->leap_progress, 2.0f);
    const float quarter_turn = 1.5707964f;
    EXPECT_FLOAT_EQ(leap->leap_angle, quarter_turn);

    // Half the wind-up: the eased turn is half done; the actor stays where it was.
    leap->Think(leaper, 0.2f);
    EXPECT_NEAR(Angle(leaper), quarter_turn * 0.5f, 1e-4f);
    EXPECT_TRUE(leaper->HasActorFlag(ACTOR_FLAG_SOLID));
    leap->Think(leaper, 0.2f);
    // Half the flight: halfway, not solid, the player passed over is hit.
    leap->Think(leaper, 0.2f);
    EXPECT_NEAR(UnitPosition(leaper).y, 400.0f, 1e-2f);
    EXPECT_FALSE(leaper->HasActorFlag(ACTOR_FLAG_SOLID));
    EXPECT_FLOAT_EQ(player->attributes.hit_points, 93.0f);
    leap->Think(leaper, 0.2f);
    EXPECT_NEAR(UnitPosition(leaper).y, 500.0f, 1e-2f);
    EXPECT_NEAR(Angle(leaper), quarter_turn, 1e-4f);
    EXPECT_TRUE(leaper->HasActorFlag(ACTOR_FLAG_SOLID));
    EXPECT_FLOAT_EQ(leap->leap_progress, 0.0f);
    EXPECT_FLOAT_EQ(leap->leap_timer, 1.0f);  // the interval again (no spread)
    EXPECT_FLOAT_EQ(player->attributes.hit_points, 93.0f);
}

TEST_F(LeapTest, ALeapStoppedBeforeLandingEndsWhereTheActorIs) {
    SOActor* leaper = Leaper("AttackLeapCharge", Boolean("explode_on_leap", true));
    AIBehaviorAttackLeapCharge* leap = Leap(leaper);
    leap->TryLeap(leaper, 200.0f, 200.0f, 1.0f, 0.0f);
    leap->Think(leaper, 0.5f);  // into the flight
    EXPECT_FALSE(leaper->HasActorFlag(ACTOR_FLAG_SOLID));
    const vec3_t where = UnitPosition(leaper);
    leaper->StopAnimationWithFade("attack_leap_charge", 0.0f);
    Settle(leaper);
    ASSERT_FALSE(Leaping(leaper));
    leap->leap_timer = -0.5f;
    leap->Think(leaper, 0.0f);  // not playing any more: solid again, a new leap is tried
    EXPECT_TRUE(leaper->HasActorFlag(ACTOR_FLAG_SOLID));
    EXPECT_EQ(QueuedCommands(leaper, "explode"), 0);
    EXPECT_NEAR(Distance(leap->leap_start, where), 0.0f, 1e-3f);
}

TEST_F(LeapTest, LandingNeedsGroundInsideTheStageAndNoBlockerOrTrap) {
    SOActor* leaper = Leaper();
    AIBehaviorAttackLeapCharge* leap = Leap(leaper);
    SOActor* wall = Blocker(300, 450, 20);
    SOActor* trap = Kind(ACTOR_KIND_TRAP, 100, 300, "ENEMIES", "trap");
    trap->SetActorFlag(ACTOR_FLAG_SOLID, false);
    test_support::CachedActors cached;
    cached.Start(trap);
    if (StageCell* cell = stage_.GetCellAtPosition(500, 100)) cell->tile_type = nullptr;
    const struct {
        float x, y;
        bool lands;
    } cases[] = {
        {450, 300, true},   // clear ground
        {-20, 300, false},  // outside the stage
        {500, 100, false},  // no ground
        {300, 450, false},  // a blocker on the point
        {300, 550, false},  // a blocker on the way
        {100, 300, false},  // a trap
    };
    for (const auto& c : cases) {
        leap->leap_start = UnitPosition(leaper);
        EXPECT_EQ(leap->CanLandAt(leaper, vec3_t{c.x, c.y, 0.0f}), c.lands) << c.x << " " << c.y;
    }
    (void)wall;
}

TEST_F(LeapTest, RefusalsChangeTheChoiceOfTheLandingPoint) {
    // The target 100 units ahead (+x); the leaper's radius is 10, its range 200.
    const struct {
        int32_t failed_before;
        float min, max;
        bool at_target;
    } cases[] = {
        {0, 140.0f, 200.0f, true}, {5, 140.0f, 200.0f, true}, {6, 90.0f, 91.0f, true},
        {9, 90.0f, 91.0f, true},   {10, 100.0f, 200.0f, false},
    };
    for (const auto& c : cases) {
        SOActor* leaper = Leaper();
        SOActor* target = Player(400, 300, "target");
        SetUnitAttackTarget(leaper, target);
        AIBehaviorAttackLeapCharge* leap = Leap(leaper);
        leap->failed_tries = c.failed_before;
        leap->StartLeap(leaper);
        if (leap->failed_tries == 0) {
            const float d = Distance(leap->leap_start, leap->leap_target);
            EXPECT_GE(d, c.min - 1e-3f) << c.failed_before;
            EXPECT_LE(d, c.max + 1e-3f) << c.failed_before;
            if (c.at_target) {
                EXPECT_NEAR(leap->leap_target.y, 300.0f, 1e-3f) << c.failed_before;
            }
        } else {
            // A refused point counts and retries shortly.
            EXPECT_EQ(leap->failed_tries, c.failed_before + 1);
            EXPECT_FLOAT_EQ(leap->leap_timer, 0.01f);
        }
        stage_.KillActorQuietly(target);
        stage_.KillActorQuietly(leaper);
        PlayerSlots::Clear();
    }
}

TEST_F(LeapTest, ARefusedPointCountsAndASuccessResetsTheCount) {
    SOActor* leaper = Leaper("AttackLeapCharge", "", 300, 300);
    AIBehaviorAttackLeapCharge* leap = Leap(leaper);
    leap->TryLeap(leaper, 400.0f, 400.0f, -1.0f, 0.0f);  // outside the stage
    leap->TryLeap(leaper, 400.0f, 400.0f, -1.0f, 0.0f);
    EXPECT_EQ(leap->failed_tries, 2);
    EXPECT_FALSE(Leaping(leaper));
    leap->TryLeap(leaper, 100.0f, 100.0f, 1.0f, 0.0f);
    EXPECT_EQ(leap->failed_tries, 0);
    EXPECT_TRUE(Leaping(leaper));
}

TEST_F(LeapTest, AFleeingLeaperWaitsBrieflyAndLeapsAwayFromTheNearestPlayer) {
    SOActor* leaper = Leaper();
    Player(250, 300, "near");
    Player(600, 300, "far");
    State(leaper)->status_effects.Apply(leaper, "FLEE", nullptr, 10.0f, 0.0f);
    ASSERT_TRUE(SOActor::HasStatusEffect(leaper, kStatusEffectFlee));
    AIBehaviorAttackLeapCharge* leap = Leap(leaper);
    leap->leap_timer = 3.0f;
    leap->Think(leaper, 0.02f);
    EXPECT_FLOAT_EQ(leap->leap_timer, 0.1f);
    leap->ResetTimer(leaper);
    EXPECT_FLOAT_EQ(leap->leap_timer, 0.1f);
    leap->StartLeap(leaper);
    ASSERT_TRUE(Leaping(leaper));
    EXPECT_GT(leap->leap_target.x, 300.0f + 150.0f - 1e-3f);
    EXPECT_LT(leap->leap_target.x, 300.0f + 200.0f + 1e-3f);
    EXPECT_NEAR(leap->leap_target.y, 300.0f, 1e-3f);
}

TEST_F(LeapTest, FollowLeapsWaitAtMostHalfASecondAndPlayFaster) {
    SOActor* leaper = Leaper("LeapFollowPlayer");
    Player(700, 300, "player");
    AIBehaviorLeapFollowPlayer* leap =
        static_cast<AIBehaviorLeapFollowPlayer*>(Leap(leaper, "LeapFollowPlayer"));
    leap->leap_timer = 5.0f;
    leap->Think(leaper, 0.1f);
    EXPECT_NEAR(leap->leap_timer, 0.6f - 0.14f, 1e-5f);
    for (int i = 0; i < 4 && !Leaping(leaper); i++) leap->Think(leaper, 0.1f);
    ASSERT_TRUE(Leaping(leaper));
    ASSERT_GE(leap->follow_path.Count(), 2);
    const float d = Distance(leap->leap_start, leap->leap_target);
    EXPECT_GE(d, 150.0f - 1e-3f);
    EXPECT_LE(d, 250.0f + 1e-3f);
    ActorAnimationTrack* track = leaper->FindPlayingAnimation("attack_leap_charge");
    leap->Think(leaper, 0.1f);
    EXPECT_FLOAT_EQ(track->playback_speed, 1.4f * track->base_speed);
    // The flight rates follow the track speed; the think runs 1.4 times as far.
    EXPECT_NEAR(leap->leap_progress, 2.0f - 0.1f * 1.4f * leap->progress_rate, 1e-4f);
}

TEST_F(LeapTest, LandingLeavesAnAcidPuddleAndExplodesOnlyOnce) {
    const struct {
        bool acid_known;
        int puddles;
        bool logged;
    } cases[] = {{true, 1, false}, {false, 0, true}};
    for (const auto& c : cases) {
        DamagerThingManager::Clear();
        DamagerThingType::ClearAll();
        if (c.acid_known) DamagerThingType::Register("ACID");
        SOActor* leaper = Leaper("AttackLeapCharge",
                                 Boolean("puddle_on_leap", true) + Float("puddle_size", 30.0f) +
                                     Float("puddle_damage", 4.0f) + Boolean("explode_on_leap", true));
        test_support::ClearMessages();
        AIBehaviorAttackLeapCharge* leap = Leap(leaper);
        leap->OnLanded(leaper);
        leap->OnLanded(leaper);
        EXPECT_EQ(QueuedCommands(leaper, "explode"), 1);
        EXPECT_EQ(DamagerThingManager::GetCount(), 2 * c.puddles);
        if (c.puddles) {
            DamagerThing* puddle = DamagerThingManager::GetAt(0);
            EXPECT_FLOAT_EQ(puddle->size, 30.0f);
            EXPECT_FLOAT_EQ(puddle->damage_per_tick, 4.0f * DamagerThing::kTickInterval);
            EXPECT_FLOAT_EQ(puddle->lifetime, 5.0f);
            EXPECT_FLOAT_EQ(puddle->x, 300.0f);
        }
        bool logged = false;
        for (const std::string& line : test_support::LeveledTexts(test_support::MessageKind::kLog)) {
            logged = logged || line == "1 Unknown damager thing type 'ACID'.";
        }
        EXPECT_EQ(logged, c.logged);
        stage_.command_queue.Clear();
        stage_.KillActorQuietly(leaper);
    }
}

TEST_F(LeapTest, WithoutAFlightBetweenTheEventsThereIsNoLeap) {
    const std::vector<std::pair<const char*, float>> missing_land = {{"damage", 0.4f}};
    const std::vector<std::pair<const char*, float>> land_first = {{"land", 0.2f}, {"damage", 0.4f}};
    for (const auto& events : {missing_land, land_first}) {
        SOActor* leaper = Leaper("AttackLeapCharge", "", 300, 300, events);
        const std::vector<std::string> popups = test_support::LeveledTexts(test_support::MessageKind::kPopup);
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0].rfind("1 no 'damage' and/or 'land' event for enemy attack anim ", 0), 0u) << popups[0];
        AIBehaviorAttackLeapCharge* leap = Leap(leaper);
        leap->leap_timer = -1.0f;
        leap->Think(leaper, 0.02f);
        EXPECT_FALSE(Leaping(leaper));
        EXPECT_FALSE(std::isnan(UnitPosition(leaper).x));
        stage_.KillActorQuietly(leaper);
    }
}

TEST_F(LeapTest, CommandsResetTheTimer) {
    SOActor* leaper = Leaper();
    AIBehaviorAttackLeapCharge* leap = Leap(leaper);
    leap->leap_timer = 3.0f;
    Send(leaper, "reset_leap_charge_timer");
    EXPECT_FLOAT_EQ(leap->leap_timer, -1.0f);
    leaper->key_values.AddKeyValue(new KeyValueFloat("leap_delay"));
    leaper->key_values.SetKeyValueFloat("leap_delay", 0.75f);
    Send(leaper, "follow_path", [](Command* command) { command->boolean_value = 1; });
    EXPECT_FLOAT_EQ(leap->leap_timer, 0.75f);
}

TEST_F(LeapTest, AutoPathLeapsWalkTheNodesInOrderAndStopAtTheEnd) {
    HeavyAutoPathFlag() = true;
    SOActor* leaper = Leaper();
    PathData path;
    for (float x : {400.0f, 500.0f}) {
        PathNode node;
        node.x = x;
        node.y = 300.0f;
        path.nodes.Add(node);
    }
    path.looping = false;
    SOActor::GetUnitAIState(leaper)->path_nodes = &path;
    AIBehaviorAttackLeapCharge* leap = Leap(leaper);
    EXPECT_FLOAT_EQ(leap->leap_timer, -1.0f);
    for (float x : {400.0f, 500.0f}) {
        leap->StartLeap(leaper);
        EXPECT_NEAR(leap->leap_target.x, x, 1e-3f);
        stage_.SetStageObjectPosition(leaper, leap->leap_target);
    }
    // At the end of a path that does not loop: no new landing point.
    leap->StartLeap(leaper);
    EXPECT_EQ(leap->path_index, 2);
    EXPECT_NEAR(leap->leap_target.x, 500.0f, 1e-3f);
    path.looping = true;
    leap->StartLeap(leaper);
    EXPECT_NEAR(leap->leap_target.x, 400.0f, 1e-3f);
    SOActor::GetUnitAIState(leaper)->path_nodes = nullptr;
    path.nodes.Clear();
}

}  // namespace actor_test
