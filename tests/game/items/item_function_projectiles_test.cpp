// The shooting and the ballistic item functions on a small stage with a real player: the fan of
// shots over an attack's action moments, what each projectile carries, the ballistic target
// points drawn from the player's route-cache nodes, and a function without a projectile type.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/mersenne_twister.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_store.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/actor_ai_base.h"
#include "framework/ai/viz_info.h"
#include "framework/physics/roadmaps/roadmap.h"
#include "framework/physics/roadmaps/route_cache.h"
#include "framework/stage/gameplay_random.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "game/items/gx_item.h"
#include "game/items/item_function_projectiles.h"
#include "game/items/item_type.h"
#include "game/modules/combat_random.h"
#include "tests/game/ai/player_ai_fixture.h"
#include "tests/support/recorded_messages.h"

namespace actor_test {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kFrame = 0.125f;

// What a spawned projectile was handed through the item functions' services slot.
struct HandedValues {
    SOActor* projectile;
    std::string source;
    bool primary;
    int32_t impact_sounds;
    VizInfo* viz;
};

std::vector<HandedValues>& Handed() {
    static std::vector<HandedValues> handed;
    return handed;
}

void RecordHanded(SOActor* projectile, const char* source, bool primary, int32_t impact_sounds, VizInfo* viz) {
    Handed().push_back(HandedValues{projectile, source ? source : "", primary, impact_sounds, viz});
}

// A one-second attack animation with an action moment at each of the times.
std::string AttackAnimation(const std::string& id, const std::vector<std::pair<const char*, float>>& events) {
    std::string text = "<node id=\"" + id + "\" category=\"ATTACK\" forced_animation_length_in_seconds=\"1\"";
    for (size_t i = 0; i < events.size(); i++) {
        const std::string event = "event_" + std::to_string(i);
        text += " " + event + "_trigger_time=\"" + std::to_string(events[i].second) + "\" " + event + "_id=\"" +
                events[i].first + "\"";
    }
    return text + "/>";
}

int RoundedDegrees(float radians) {
    float degrees = radians * 180.0f / kPi;
    while (degrees < -180.0f) degrees += 360.0f;
    while (degrees > 180.0f) degrees -= 360.0f;
    return static_cast<int>(std::lround(degrees));
}

// One ballistic scatter from the draws: distance then angle.
vec3_t Scatter(const vec3_t& base, MersenneTwister& draws) {
    const float distance = DRI_UnitFloatFromOutput(draws.Next()) * 20.0f;
    const float angle = DRI_UnitFloatFromOutput(draws.Next()) * 6.2831855f;
    return vec3_t{base.x + distance * std::cos(angle), base.y + distance * std::sin(angle), base.z};
}

MersenneTwister Draws(uint32_t seed) {
    MersenneTwister draws;
    draws.Seed(seed);
    return draws;
}

// The first seed from 1 on whose draws the test accepts.
uint32_t SeedWhere(const std::function<bool(MersenneTwister&)>& accepts) {
    for (uint32_t seed = 1; seed < 10000; seed++) {
        MersenneTwister draws = Draws(seed);
        if (accepts(draws)) return seed;
    }
    ADD_FAILURE() << "no seed gives the case";
    return 0;
}

float DistanceXY(const vec3_t& a, const RoutePoint2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

void ExpectPoint(const vec3_t& actual, const vec3_t& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

}  // namespace

class ProjectileFunctionsTest : public PlayerAITest {
protected:
    void SetUp() override {
        PlayerAITest::SetUp();
        saved_services_ = GXItemFunction::Services();
        GXItemFunction::Services().set_projectile_values = RecordHanded;
        saved_generator_ = GetCombatRandomGenerator();
        Handed().clear();
        const std::string volley = AttackAnimation("volley", {{"action", 0.2f}, {"action2", 0.5f}, {"action3", 0.8f}});
        player_ = SpawnPlayer(100, 100, PlayerType(volley + AttackAnimation("lob", {{"action", 0.5f}})));
        bolt_ = TypeWith("actors/bolt.xml", new ActorAIBase("Base"), "", "<node id=\"max_move_speed\" value=\"300\"/>");
        weapon_array_.SetAttribute("id", "bow");
        weapon_array_.GetOrAddNode("info")->SetValue("slot", "WEAPON");
        weapon_type_.reset(new ItemType(&weapon_array_, Array<AffixType*>()));
        item_.item_type = weapon_type_.get();
        item_.level = 2;
        item_.owner.Set(player_);
    }
    void TearDown() override {
        functions_.clear();
        item_.owner.Set(nullptr);
        item_.item_type = nullptr;
        if (GloomkinAIState* state = State(player_)) {
            stage_.roadmaps->ReleaseRouteCache(state->route_cache);
            state->route_cache = nullptr;
        }
        Handed().clear();
        GetCombatRandomGenerator() = saved_generator_;
        GXItemFunction::Services() = saved_services_;
        PlayerAITest::TearDown();
    }

    // A function of the kind over the animation: damage 7 + 3 per level above 1, damage types
    // 4 and 9, impact sounds 3, the default visualisation record; the keys filled by the caller.
    template <typename Function>
    Function& Make(const char* animation, const std::function<void(KeyValueStore&)>& keys, bool primary = true) {
        ItemFunctionDescription description;
        description.is_primary = primary ? 1 : 0;
        description.animations = animation;
        description.damages.Add(7.0f);
        description.damages_inc_per_level.Add(3.0f);
        description.knockbacks.Add(0.0f);
        description.knockback_from_circle_center.Add(1);
        description.stagger_muls.Add(1.0f);
        description.damage_types.Add(4);
        description.damage_types.Add(9);  // one entry more than the damages
        description.impact_sounds = 3;
        description.viz_info = VizInfo::GetDefault();
        keys(description.key_values);
        Function* function = new Function(&item_);
        functions_.emplace_back(function);
        function->Init(description);
        function->ResolveAnimations(player_);
        return *function;
    }
    GXItemFunctionShootProjectiles& Shooter(float angle, float increment) {
        return Make<GXItemFunctionShootProjectiles>("volley", [&](KeyValueStore& keys) {
            keys.SetKeyValueActorType("projectile", bolt_);
            keys.SetKeyValueFloat("angle", angle);
            keys.SetKeyValueFloat("angle_increment", increment);
        });
    }
    GXItemFunctionBallisticProjectiles& Lobber(int32_t count, bool primary = true) {
        return Make<GXItemFunctionBallisticProjectiles>(
            "lob",
            [&](KeyValueStore& keys) {
                keys.SetKeyValueActorType("projectile", bolt_);
                keys.SetKeyValueInteger("num_projectiles", count);
                keys.SetKeyValueFloat("velocity", 400.0f);
            },
            primary);
    }

    void Frame(GXItemFunction& function) {
        function.Update(player_, &player_->intent, kFrame);
        player_->UpdateAnimations(kFrame);
    }
    void Face(float degrees) { stage_.SetStageObjectAngle(player_, degrees * kPi / 180.0f); }
    // The flight direction of each handed projectile in whole degrees.
    static std::vector<int> FlightAngles() {
        std::vector<int> angles;
        for (const HandedValues& values : Handed()) {
            angles.push_back(RoundedDegrees(std::atan2(values.projectile->linear_velocity[1],
                                                       values.projectile->linear_velocity[0])));
        }
        return angles;
    }

    // The player's route cache reaches exactly these nodes.
    void RouteNodes(const std::vector<RoutePoint2>& nodes) {
        GloomkinAIState* state = State(player_);
        ASSERT_NE(state, nullptr);
        if (!state->route_cache) {
            state->route_cache = stage_.roadmaps->CreateRouteCache("walk16", GetStagePosition(player_), 1.0f);
        }
        RouteCache* cache = state->route_cache;
        ASSERT_NE(cache, nullptr);
        for (std::vector<RouteRecord>& slot : cache->records) slot.clear();
        for (size_t slot = 0; slot < cache->records.size(); slot++) {
            if (!cache->roadmap->section_list[slot]) continue;
            for (const RoutePoint2& node : nodes) {
                RouteRecord record;
                record.reached = true;
                record.position[0] = node.x;
                record.position[1] = node.y;
                cache->records[slot].push_back(record);
            }
            return;
        }
        FAIL() << "the roadmap has no section";
    }
    // The nodes in the order the next shuffle after seeding the play generator with seed gives; seeded so again.
    std::vector<RoutePoint2> ShuffledNodes(unsigned seed) {
        SeedGameplayRandom(seed);
        Array<RoutePoint2> nodes;
        GetShuffledRouteCacheNodesFromActorAIState(player_, &nodes);
        SeedGameplayRandom(seed);
        return std::vector<RoutePoint2>(nodes.begin(), nodes.end());
    }
    // The n target points of the player's volley drawn after seeding the combat generator.
    Array<vec3_t> Choose(uint32_t seed, int32_t n) {
        GetCombatRandomGenerator().Seed(seed);
        Array<vec3_t> points;
        GXItemFunctionBallisticProjectiles::ChooseTargetPoints(player_, n, &points);
        return points;
    }

    SOActor* player_ = nullptr;
    ActorType* bolt_ = nullptr;
    DMArray weapon_array_;
    std::unique_ptr<ItemType> weapon_type_;
    GXItem item_;
    std::vector<std::unique_ptr<GXItemFunction>> functions_;
    ItemFunctionServices saved_services_;
    MersenneTwister saved_generator_;
};

TEST_F(ProjectileFunctionsTest, ShotsFanOutOverTheActionMomentsAndOnlyANewAttackRestartsTheFan) {
    const struct {
        int press_frame;  // a second press before this frame; -1: none
        std::vector<int> angles;
    } rows[] = {
        {-1, {40, 30, 20}},
        {2, {40, 30, 20}},               // during the attack, which is not interruptible
        {10, {40, 30, 20, 40, 30, 20}},  // after it ended: a new attack, the fan from the start
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.press_frame);
        Handed().clear();
        GXItemFunctionShootProjectiles& shooter = Shooter(10, -10);
        Face(30);
        shooter.Attack(player_);
        for (int frame = 0; frame < 20; frame++) {
            if (frame == row.press_frame) {
                const int32_t counter = shooter.shot_counter;
                shooter.Attack(player_);
                EXPECT_EQ(shooter.shot_counter, row.press_frame == 2 ? counter : 0);
            }
            Frame(shooter);
        }
        EXPECT_EQ(FlightAngles(), row.angles);
        EXPECT_EQ(shooter.shot_counter, 3);
        ASSERT_FALSE(Handed().empty());
        const float* velocity = Handed()[0].projectile->linear_velocity;
        EXPECT_NEAR(std::hypot(velocity[0], velocity[1]), 300.0f, 1e-3f);
    }
}

TEST_F(ProjectileFunctionsTest, EachProjectileCarriesTheActionsDamageTypeSourceAndFlag) {
    const struct {
        bool ballistic, primary;
        int32_t index;
        float damage;
        int32_t damage_type;
        const char* source;
        bool viz;
    } rows[] = {
        {false, true, 0, 10, 4, "WEAPON_DAMAGE", false},
        {true, false, 0, 10, 4, "SPECIAL_DAMAGE", true},
        {false, true, 1, 0, 9, "WEAPON_DAMAGE", false},  // past the damages
        {true, true, 2, 0, 0, "WEAPON_DAMAGE", true},    // past both lists
    };
    RouteNodes({{300, 100}});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ballistic);
        SCOPED_TRACE(row.index);
        Handed().clear();
        GXItemFunction& function =
            row.ballistic ? static_cast<GXItemFunction&>(Lobber(1, row.primary)) : Shooter(0, 0);
        function.DoAction(player_, row.index);
        ASSERT_EQ(Handed().size(), 1u);
        const HandedValues& values = Handed()[0];
        EXPECT_FLOAT_EQ(values.projectile->attributes.damage, row.damage);
        EXPECT_EQ(values.projectile->attributes.damage_type, row.damage_type);
        EXPECT_EQ(values.projectile->actor_type, bolt_);
        EXPECT_EQ(values.source, row.source);
        EXPECT_EQ(values.primary, row.primary);
        EXPECT_EQ(values.impact_sounds, 3);
        EXPECT_EQ(values.viz, row.viz ? VizInfo::GetDefault() : nullptr);
    }
}

TEST_F(ProjectileFunctionsTest, WithOneRouteNodeTheFirstPointLiesNearItAndTheOthersNearTheAttacker) {
    const RoutePoint2 node = {300, 200};
    RouteNodes({node});
    stage_.SetStageObjectPosition(player_, vec3_t{100, 100, 12});
    const Array<vec3_t> points = Choose(7, 3);
    // The only candidate is the last one: no pick is drawn, only the scatters.
    MersenneTwister draws = Draws(7);
    const vec3_t attacker = GetStagePosition(player_);
    const vec3_t expected[] = {Scatter(vec3_t{node.x, node.y, 0}, draws), Scatter(attacker, draws),
                               Scatter(attacker, draws)};
    ASSERT_EQ(points.Count(), 3);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        ExpectPoint(points[i], expected[i]);
    }
    EXPECT_LE(DistanceXY(points[0], node), 20.0f);
    for (int i = 1; i < 3; i++) EXPECT_LE(std::hypot(points[i].x - attacker.x, points[i].y - attacker.y), 20.0f);
    EXPECT_EQ(GetCombatRandomGenerator().Next(), draws.Next());

    // The volley launches one projectile onto each of these points.
    GXItemFunctionBallisticProjectiles& lobber = Lobber(3);
    GetCombatRandomGenerator().Seed(7);
    lobber.DoAction(player_, 0);
    ASSERT_EQ(Handed().size(), 3u);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const float* velocity = Handed()[static_cast<size_t>(i)].projectile->linear_velocity;
        EXPECT_NEAR(std::atan2(velocity[1], velocity[0]),
                    std::atan2(expected[i].y - attacker.y, expected[i].x - attacker.x), 1e-4f);
        EXPECT_NEAR(std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]),
                    400.0f, 1e-2f);
    }
}

TEST_F(ProjectileFunctionsTest, OfTwoCandidates50ApartTheSecondPointAlwaysTakesTheLastOne) {
    RouteNodes({{300, 200}, {350, 200}});
    const std::vector<RoutePoint2> order = ShuffledNodes(5);
    ASSERT_EQ(order.size(), 2u);
    const vec3_t first = {order[0].x, order[0].y, 0}, last = {order[1].x, order[1].y, 0};
    const struct {
        const char* name;
        uint32_t first_pick;
    } rows[] = {
        // The last candidate lies 50 to 51 from the first point: refused while the test
        // distance is 99 to 51, taken on the 50th try at 50.
        {"the first point takes the other candidate", 0},
        // The last candidate lies within 20 of the first point: refused at every tested
        // distance down to 49, taken by the untested 52nd pick.
        {"the first point takes the last candidate too", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const uint32_t seed = SeedWhere([&](MersenneTwister& draws) {
            if (draws.Next() % 2u != row.first_pick) return false;
            const float gap = DistanceXY(Scatter(row.first_pick ? last : first, draws), order[1]);
            return row.first_pick ? gap < 49.0f : gap >= 50.0f && gap < 51.0f;
        });
        SeedGameplayRandom(5);
        const Array<vec3_t> points = Choose(seed, 2);
        MersenneTwister draws = Draws(seed);
        draws.Next();  // the first pick
        const vec3_t p0 = Scatter(row.first_pick ? last : first, draws);
        const vec3_t p1 = Scatter(last, draws);  // the last candidate needs no pick
        ASSERT_EQ(points.Count(), 2);
        ExpectPoint(points[0], p0);
        ExpectPoint(points[1], p1);
        EXPECT_EQ(GetCombatRandomGenerator().Next(), draws.Next());
    }
}

TEST_F(ProjectileFunctionsTest, ACandidate50FromTheFirstPointIsTakenOnTheFiftiethTry) {
    // The two other candidates share one place 50 from the first: each try picks one of them
    // with a draw, refused while the test distance is 99 down to 51.
    const RoutePoint2 near = {300, 200}, far = {350, 200};
    RouteNodes({near, far, far});
    unsigned shuffle = 1;
    while (shuffle < 1000 && ShuffledNodes(shuffle)[0].x != near.x) shuffle++;
    const uint32_t seed = SeedWhere([&](MersenneTwister& draws) {
        if (draws.Next() % 3u != 0) return false;
        const float gap = DistanceXY(Scatter(vec3_t{near.x, near.y, 0}, draws), far);
        return gap >= 50.0f && gap < 51.0f;
    });
    SeedGameplayRandom(shuffle);
    const Array<vec3_t> points = Choose(seed, 2);
    MersenneTwister draws = Draws(seed);
    draws.Next();  // the first pick: the near candidate
    const vec3_t p0 = Scatter(vec3_t{near.x, near.y, 0}, draws);
    for (int pick = 0; pick < 50; pick++) draws.Next();
    const vec3_t p1 = Scatter(vec3_t{far.x, far.y, 0}, draws);
    ASSERT_EQ(points.Count(), 2);
    ExpectPoint(points[0], p0);
    ExpectPoint(points[1], p1);
    EXPECT_EQ(GetCombatRandomGenerator().Next(), draws.Next());
}

TEST_F(ProjectileFunctionsTest, AmongCloseCandidatesTheSecondPointIsTheUntestedFiftySecondPick) {
    RouteNodes({{300, 200}, {301, 200}, {300, 201}});
    const std::vector<RoutePoint2> order = ShuffledNodes(9);
    ASSERT_EQ(order.size(), 3u);
    auto ground = [&](size_t k) { return vec3_t{order[k].x, order[k].y, 0}; };
    const Array<vec3_t> points = Choose(3, 2);
    MersenneTwister draws = Draws(3);
    const vec3_t p0 = Scatter(ground(draws.Next() % 3u), draws);
    // Every candidate lies within 49 of the first point: 51 tested picks are refused.
    for (int refused = 0; refused < 51; refused++) draws.Next();
    const size_t taken = 1 + draws.Next() % 2u;
    const vec3_t p1 = Scatter(ground(taken), draws);
    ASSERT_EQ(points.Count(), 2);
    ExpectPoint(points[0], p0);
    ExpectPoint(points[1], p1);
    EXPECT_EQ(GetCombatRandomGenerator().Next(), draws.Next());
}

TEST_F(ProjectileFunctionsTest, AFunctionWithoutProjectileTypeFiresNothingAndSaysSoOnce) {
    RouteNodes({{300, 200}});
    const struct {
        bool ballistic;
        const char* line;
    } rows[] = {
        {false, "SHOOT_PROJECTILES of item type 'bow' has no projectile type: nothing is fired"},
        {true, "BALLISTIC_PROJECTILES of item type 'bow' has no projectile type: nothing is fired"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        test_support::ClearMessages();
        GXItemFunction& function =
            row.ballistic
                ? static_cast<GXItemFunction&>(Make<GXItemFunctionBallisticProjectiles>("lob", [](KeyValueStore& keys) {
                      keys.SetKeyValueInteger("num_projectiles", 2);
                  }))
                : Make<GXItemFunctionShootProjectiles>("volley", [](KeyValueStore&) {});
        const int actors = stage_.GetNumActors();
        GetCombatRandomGenerator().Seed(11);
        function.DoAction(player_, 0);
        function.DoAction(player_, 0);
        EXPECT_TRUE(Handed().empty());
        EXPECT_EQ(stage_.GetNumActors(), actors);
        EXPECT_EQ(test_support::Texts(test_support::MessageKind::kLog, 1), std::vector<std::string>{row.line});
        MersenneTwister draws = Draws(11);
        EXPECT_EQ(GetCombatRandomGenerator().Next(), draws.Next());  // no points were drawn
    }
}

}  // namespace actor_test
