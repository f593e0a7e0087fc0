// Movements: the records read from their file and read again, the curve's value and the
// distance it carries, and Apply's direction for each direction type.
#include <cmath>

#include "framework/actors/actor_animation.h"
#include "framework/actors/movement.h"
#include "tests/framework/actors/combat_fixture.h"

namespace combat_test {

bool auto_path = false;
vec3_t aim{0, 0, 0};
bool AutoPath(SOActor*, vec3_t* out) {
    if (auto_path) *out = vec3_t{0, 0, -1};
    return auto_path;
}
vec3_t Aim(SOActor*) { return aim; }

class MovementTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        auto_path = false;
        aim = vec3_t{0, 0, 0};
        GetCombatServices().get_auto_path_direction = AutoPath;
        GetCombatServices().get_player_aim_direction = Aim;
        File("movements.xml",
             "<root><array id=\"a\">"
             "<node id=\"hop\" func=\"CURVE\" speed_mul=\"2\" curve=\"0,0,0.5,1,1,0\"/>"
             "<node id=\"dash\" func=\"SQUARED_CURVE\" move_dir_type=\"CONTROL_DIR\" curve=\"0,2,1,2,7\"/>"
             "<node id=\"push\" func=\"CURVE\" move_dir_type=\"PRIORITY_CONTROL_DIR\" curve=\"0,1\"/>"
             "<node id=\"shove\" func=\"CURVE\" move_dir_type=\"PRIORITY_FORWARD\" require_initial_movement=\"TRUE\""
             " curve=\"0,,1,3\"/>"
             "<node id=\"idle\" func=\"WIGGLE\" move_dir_type=\"SIDEWAYS\"/>"
             "<node id=\"hop\" func=\"CURVE\"/>"
             "</array></root>");
        Movement::LoadMovements();
        animation_.length = 2.0f;
        track_.animation = &animation_;
    }
    void TearDown() override {
        Movement::ClearMovements();
        track_.animation = nullptr;
        CombatTest::TearDown();
    }
    ActorAnimation animation_;
    ActorAnimationTrack track_;
};

TEST_F(MovementTest, RecordsFromTheFile) {
    EXPECT_EQ(Movement::GetMovementCount(), 6);
    const Movement* hop = Movement::GetMovement("hop");
    ASSERT_NE(hop, nullptr);
    EXPECT_EQ(hop->points.Count(), 3);  // the first of a name is found
    EXPECT_EQ(hop->speed_multiplier, 2.0f);
    const Movement* dash = Movement::GetMovement("dash");
    EXPECT_EQ(dash->function, MOVEMENT_FUNCTION_SQUARED_CURVE);
    EXPECT_EQ(dash->move_dir_type, MOVE_DIR_CONTROL_DIR);
    EXPECT_EQ(dash->points.Count(), 2);  // the unpaired 7 is dropped
    const Movement* shove = Movement::GetMovement("shove");
    EXPECT_TRUE(shove->require_initial_movement);
    EXPECT_EQ(shove->points[0].y, 0.0f);  // an empty number
    const Movement* idle = Movement::GetMovement("idle");
    EXPECT_EQ(idle->function, MOVEMENT_FUNCTION_NONE);
    EXPECT_EQ(idle->move_dir_type, MOVE_DIR_FORWARD);
    EXPECT_EQ(Movement::GetMovement("nope"), nullptr);
    // The reload reads a known name in place and appends a new one.
    File("movements.xml", "<root><array id=\"a\"><node id=\"hop\" curve=\"0,5\"/><node id=\"new\"/></array></root>");
    Movement::ReloadMovements();
    EXPECT_EQ(Movement::GetMovementCount(), 7);
    EXPECT_EQ(Movement::GetMovement("hop")->points.Count(), 1);
    EXPECT_EQ(Movement::GetMovement("hop")->function, MOVEMENT_FUNCTION_NONE);
    EXPECT_EQ(Movement::GetMovement("hop")->speed_multiplier, 1.0f);
}

TEST_F(MovementTest, CurveValueAndDistance) {
    const Movement* hop = Movement::GetMovement("hop");
    SOActor* actor = Spawn(TypeWithKeys("actors/rat.xml", "", "<node id=\"max_move_speed\" value=\"100\"/>"));
    struct Case {
        float t, value, distance;
    } cases[] = {
        {-1, 0, 0}, {0, 0, 0}, {0.25f, 0.5f, 12.5f}, {0.5f, 1, 50}, {0.75f, 0.5f, 87.5f}, {1, 0, 100}, {2, 0, 100},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(hop->GetValue(c.t), c.value) << c.t;
        EXPECT_FLOAT_EQ(hop->GetDistance(actor, c.t), c.distance) << c.t;  // area x 100 x 2
    }
    EXPECT_EQ(Movement::GetMovement("push")->GetDistance(actor, 1.0f), 0.0f);  // one point
}

TEST_F(MovementTest, ApplyWritesTheIntentAlongItsDirection) {
    SOActor* actor = Spawn(TypeWithKeys("actors/rat.xml", "", "<node id=\"move_acceleration\" value=\"300\"/>"));
    FakeState* state = GiveState(actor, COMBAT_KIND_PLAYER);
    stage_.SetStageObjectAngle(actor, static_cast<float>(M_PI / 2));  // forward is +y
    struct Case {
        const char* name;
        bool auto_path;
        vec3_t aim;
        float position;  // of 2 seconds
        vec3_t intent;
    } cases[] = {
        {"hop", false, {1, 0, 0}, 1.0f, {0, 1, 0}},
        {"hop", false, {1, 0, 0}, 1.5f, {0, 0.5f, 0}},
        {"dash", false, {1, 0, 5}, 0.0f, {4, 0, 0}},  // aim with z = 0, value squared
        {"dash", true, {1, 0, 0}, 0.0f, {0, 0, -4}},  // the route's direction
        {"push", false, {0, 0, 0}, 0.0f, {0, 1, 0}},  // no input: forward
        {"push", false, {0, -1, 0}, 0.0f, {0, -1, 0}},
        {"shove", false, {1, 0, 0}, 2.0f, {0, 3, 0}},  // at the end: the last point
    };
    for (const Case& c : cases) {
        auto_path = c.auto_path;
        aim = c.aim;
        track_.position = c.position;
        ActorIntent intent;
        actor->linear_velocity[0] = 5.0f;
        Movement::GetMovement(c.name)->Apply(actor, &intent, &track_);
        EXPECT_NEAR(intent.direction[0], c.intent.x, 1e-5f) << c.name << " " << c.position;
        EXPECT_NEAR(intent.direction[1], c.intent.y, 1e-5f) << c.name << " " << c.position;
        EXPECT_NEAR(intent.direction[2], c.intent.z, 1e-5f) << c.name << " " << c.position;
    }
    // The acceleration: the type's x the speed multiplier x the slow.
    StatusEffectType slow;
    slow.type = STATUS_EFFECT_SLOW;
    state->effects.Add(actor, &slow, nullptr, 1.0f, 0.5f);
    ActorIntent intent;
    Movement::GetMovement("hop")->Apply(actor, &intent, &track_);
    EXPECT_FLOAT_EQ(actor->attributes.move_acceleration, 300.0f);
    state->effects.Clear(actor);
    // Standing still, a movement that needs initial movement does nothing.
    actor->linear_velocity[0] = 1.0f;
    actor->attributes.move_acceleration = 7.0f;
    intent.Clear();
    Movement::GetMovement("shove")->Apply(actor, &intent, &track_);
    EXPECT_EQ(actor->attributes.move_acceleration, 7.0f);
    EXPECT_EQ(intent.direction[1], 0.0f);
}

}  // namespace combat_test
