// The transporter's journey onto a point or an actor, its growth and its end, and the dummy's
// forward and sideways damping.
#include <cmath>

#include "framework/actors/so_actor.h"
#include "game/ai/actor_ai_transporter.h"
#include "game/ai/gloomkin_ai_classes.h"
#include "tests/framework/ai/ai_test_fixture.h"

namespace actor_test {

class TransporterTest : public GameAITest {
protected:
    SOActor* Transporter() {
        ActorType* type = Type("actors/transporter.xml", new ActorAITransporter());
        return Spawn(type, ACTOR_FLAG_ALIVE, 30, 30);
    }
    static ActorAITransporter* AI(SOActor* actor) { return static_cast<ActorAITransporter*>(actor->GetAI()); }
    void Think(SOActor* actor, float dt) { actor->GetAI()->OnThink(actor, &actor->intent, dt); }
    void SendTo(SOActor* actor, float x, float y, SOActor* target) {
        Send(actor, "set_transport_pos", [&](Command* c) {
            c->position[0] = x;
            c->position[1] = y;
            c->position[2] = 0;
            c->object.Set(target);
        });
    }
    static float X(SOActor* actor) { return actor->transform.stage_position[0]; }
};

TEST_F(TransporterTest, TheGameRegistersTheTransporterAndTheDummy) {
    RegisterGloomkinAIClasses();
    ASSERT_NE(ActorAI::GetActorAI("Transporter"), nullptr);
    ASSERT_NE(ActorAI::GetActorAI("Dummy"), nullptr);
    EXPECT_FALSE(ActorAI::GetActorAI("Transporter")->IsShared());
    EXPECT_FALSE(ActorAI::GetActorAI("Dummy")->IsShared());
}

TEST_F(TransporterTest, ItStaysWithoutADestinationThenCarriesItsActorInOneSecondAndKillsIt) {
    SOActor* actor = Transporter();
    EXPECT_EQ(SOActor::GetActorKind(actor), ACTOR_KIND_BREAKABLE);
    Think(actor, 0.5f);
    EXPECT_FLOAT_EQ(X(actor), 30.0f);
    EXPECT_FLOAT_EQ(actor->transform.scale, 0.01f);

    SendTo(actor, 130, 30, nullptr);
    struct Step {
        float dt, x, scale;
    };
    // Progress 0.05, 0.099, 0.5: smoothstep positions; the scale reaches 0.5 at 0.099.
    const Step steps[] = {{0.05f, 30 + 100 * 0.00725f, 0.255f}, {0.049f, 30 + 100 * 0.0274624f, 0.5f},
                          {0.401f, 80.0f, 0.5f}};
    for (const Step& s : steps) {
        Think(actor, s.dt);
        EXPECT_NEAR(X(actor), s.x, 1e-3);
        EXPECT_NEAR(actor->transform.scale, s.scale, 1e-5);
        EXPECT_NE(actor->state, ACTOR_STATE_DYING);
    }
    Think(actor, 0.6f);
    EXPECT_FLOAT_EQ(X(actor), 130.0f);
    EXPECT_EQ(actor->state, ACTOR_STATE_DYING);
}

TEST_F(TransporterTest, AMovingTargetIsFollowedAndADeadOneLeavesItsLastPlace) {
    SOActor* actor = Transporter();
    ActorType* target_type = Type("actors/target.xml");
    SOActor* target = Spawn(target_type, ACTOR_FLAG_ALIVE, 200, 30);
    SendTo(actor, 0, 0, target);
    EXPECT_FLOAT_EQ(AI(actor)->destination.x, 200.0f);
    stage_.SetStageObjectPosition(target, vec3_t{230, 30, 0});
    Think(actor, 0.5f);
    EXPECT_NEAR(X(actor), 130.0f, 1e-3);  // half way to the target's new place
    stage_.DeleteStageObject(target);
    Think(actor, 0.6f);
    EXPECT_FLOAT_EQ(X(actor), 230.0f);
}

class DummyTest : public GameAITest {};

TEST_F(DummyTest, GroundMotionIsDampedForwardAndSidewaysApart) {
    ActorType* type = TypeWith("actors/dummy.xml", new ActorAIDummy(),
                               Custom("<node id=\"damp_forward\" type=\"FLOAT\" flags=\"PERSISTENT\" value=\"2\"/>"
                                      "<node id=\"damp_sideways\" type=\"FLOAT\" flags=\"PERSISTENT\" value=\"4\"/>"));
    ActorType* slippery = TypeWith("actors/slippery.xml", new ActorAIDummy(), "");
    SOActor* dummy = Spawn(type);
    SOActor* slider = Spawn(slippery);
    dummy->attributes.dampening_in_air = 0.5f;
    struct Case {
        const char* what;
        SOActor* actor;
        bool on_ground;
        float vx, vy, vz, dt;
        float ax, ay;
    };
    const Case cases[] = {
        // Facing +x: forward speed 10 damped by 2, sideways 5 by 4.
        {"damped", dummy, true, 10, 5, 3, 0.1f, -20, -20},
        // The limit |v| / dt holds each part: 100.00125 against 200 forward, not against 2 sideways.
        {"limited", dummy, true, 100, 0.5f, 0, 1.0f, -100.00125f, -2},
        {"residual drift", dummy, true, 0.0005f, -0.0004f, 0.0001f, 0.01f, -0.0005f, 0.0004f},
        {"undamped", slider, true, 10, 5, 0, 0.1f, 0, 0},
        {"in the air", dummy, false, 10, 5, 3, 0.1f, -5, -2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.actor->on_ground = c.on_ground;
        c.actor->linear_velocity[0] = c.vx;
        c.actor->linear_velocity[1] = c.vy;
        c.actor->linear_velocity[2] = c.vz;
        ActorIntent idle;
        const vec3_t a = c.actor->GetAI()->ComputeAcceleration(c.actor, &idle, c.dt);
        EXPECT_NEAR(a.x, c.ax, 1e-4);
        EXPECT_NEAR(a.y, c.ay, 1e-4);
        EXPECT_EQ(a.z, 0.0f);
    }
}

}  // namespace actor_test
