// The thrown skull's AI: inert without a hat function, stopped far below the ground, hits
// counted against the hat function's maximum hits, the native hat-function handle of its
// command, the beacon that rolls back to its owner, and the landing on ground without a walkable
// model or on a static model.
#include "framework/physics/physics_implementation.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "tests/game/ai/player_ai_fixture.h"

namespace actor_test {

// A hat function that only records what the skull's AI asks of it.
class RecordingHat : public HatFunction {
public:
    HatFunction* Clone() const override { return new RecordingHat(*this); }
    void Update(SOActor*, float) override { updates++; }
    void UpdateFacing(SOActor*, ActorIntent*) override { facings++; }
    bool CanHit(SOActor*, SOActor*) override { return collides; }
    void OnHit(SOActor*, HatContact* contact) override {
        hits++;
        contact->counts_as_hit = counts;
    }
    void OnGroundHit(SOActor*) override { ground_hooks++; }

    bool collides = true;
    bool counts = true;
    int updates = 0;
    int facings = 0;
    int hits = 0;
    int ground_hooks = 0;
};

class ThrownSkullAITest : public PlayerAITest {
protected:
    SOActor* Skull(SOActor* owner = nullptr) {
        const std::string name = "actors/skull" + std::to_string(skulls_++) + ".xml";
        SOActor* skull = Spawn(TypeWith(name, new ActorAIThrownSkull(),
                                        "<array id=\"ANIMATIONS\"><node id=\"beacon\" wrap_mode=\"LOOP\" "
                                        "forced_animation_length_in_seconds=\"1\"/><node id=\"hit_ground\" "
                                        "forced_animation_length_in_seconds=\"0.3\"/></array>"),
                               ACTOR_FLAG_ALIVE, 200, 100);
        skull->id = "skull";
        skull->owner.Set(owner);
        return skull;
    }
    static ActorAIThrownSkull* SkullAI(SOActor* skull) { return dynamic_cast<ActorAIThrownSkull*>(skull->GetAI()); }
    // Gives the skull the hat function through its command, as the skull throw does.
    void GiveHat(SOActor* skull, const HatFunction& hat) {
        Send(skull, "set_skull_projectile_values", [&](Command* c) { c->reserved = hat.GetHandle(); });
    }
    int skulls_ = 0;
};

TEST_F(ThrownSkullAITest, WithoutAHatFunctionItOnlyClearsItsIntentAndTumbles) {
    SOActor* skull = Skull();
    SOActor* other = SpawnPlayer();
    EXPECT_EQ(SOActor::GetActorKind(skull), ACTOR_KIND_THROWN_SKULL);
    EXPECT_FALSE(skull->GetAI()->BlocksActor(skull, other));
    skull->intent.direction[0] = skull->intent.direction[1] = 5.0f;
    skull->angular_velocity[0] = 1.0f, skull->angular_velocity[1] = 2.0f, skull->angular_velocity[2] = 4.0f;
    skull->transform.position[2] = 5.0f;  // falling onto the ground
    skull->linear_velocity[2] = 30.0f;
    Think(skull, 0.5f);
    EXPECT_EQ(skull->intent.direction[0], 0.0f);
    EXPECT_EQ(skull->intent.direction[1], 0.0f);
    EXPECT_FLOAT_EQ(skull->transform.angles[0], 0.5f);
    EXPECT_FLOAT_EQ(skull->transform.angles[1], 1.0f);
    EXPECT_FLOAT_EQ(skull->transform.angles[2], 2.0f);
    EXPECT_EQ(GetSkullAIState(skull)->bounces, 0);

    // Far below the ground it stops falling and keeps still.
    skull->SetActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY, true);
    skull->transform.position[2] = 100001.0f;
    Think(skull, 0.1f);
    EXPECT_FALSE(skull->HasActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY));
    EXPECT_EQ(skull->linear_velocity[2], 0.0f);
}

TEST_F(ThrownSkullAITest, HitsCountAgainstTheHatFunctionsLimitAndGroundContactsDoNot) {
    SOActor* owner = SpawnPlayer();
    trigger_test::TriggerRecorder& triggers = Triggers(owner);
    SOActor* skull = Skull(owner);
    SOActor* unit = Spawn(Type("actors/unit.xml", new ActorAIBase("Base")));
    State(unit)->actor_kind = ACTOR_KIND_UNIT;
    RecordingHat hat;
    hat.max_hits = 2;
    GiveHat(skull, hat);
    EXPECT_TRUE(skull->GetAI()->BlocksActor(skull, unit));
    skull->GetAI()->TurnTowardsIntent(skull, &skull->intent, 0.1f);
    EXPECT_EQ(hat.facings, 1);
    const auto contact = [&]() {
        PhysicsContact c;
        c.actor = skull;
        c.other = unit;
        skull->GetAI()->OnCollision(skull, &c);
        return c.block;
    };
    EXPECT_FALSE(contact());  // counted, and the flying skull passes through
    skull->linear_velocity[2] = 30.0f;
    skull->GetAI()->OnGroundContact(skull, vec3_t{0, 0, -1});
    EXPECT_FALSE(contact());
    EXPECT_FALSE(contact());
    const SkullAIState* state = GetSkullAIState(skull);
    EXPECT_EQ(state->enemy_hits, 3);
    EXPECT_EQ(state->bounces, 1);
    EXPECT_EQ(hat.hits, 3);
    EXPECT_EQ(hat.ground_hooks, 1);
    EXPECT_TRUE(skull->FindPlayingAnimation("hit_ground"));
    // The first contact, the ground and the second contact; the third is past the limit.
    EXPECT_EQ(triggers.Kinds(), (std::vector<int32_t>{8, 8, 8}));
    ASSERT_EQ(triggers.events.size(), 3u);
    EXPECT_EQ(triggers.events[0].targets, std::vector<SOActor*>{unit});
    EXPECT_TRUE(triggers.events[1].targets.empty());

    // A contact the hat function does not count passes uncounted.
    hat.counts = false;
    EXPECT_FALSE(contact());
    EXPECT_EQ(hat.hits, 4);
    EXPECT_EQ(state->enemy_hits, 3);

    // A recalled skull lets everything through uncounted, the hat function unasked.
    hat.counts = true;
    hat.recalled = true;
    EXPECT_FALSE(contact());
    EXPECT_EQ(hat.hits, 4);
    EXPECT_EQ(state->enemy_hits, 3);
    // On the ground it still bounces, without telling the owner.
    skull->GetAI()->OnGroundContact(skull, vec3_t{0, 0, -1});
    EXPECT_EQ(state->bounces, 2);
    EXPECT_EQ(hat.ground_hooks, 2);
    EXPECT_EQ(triggers.events.size(), 3u);
    // Its hat function decides what it collides with.
    hat.collides = false;
    EXPECT_FALSE(skull->GetAI()->BlocksActor(skull, unit));
}

TEST_F(ThrownSkullAITest, TheCommandNamesTheHatFunctionOnlyByALiveHandle) {
    SOActor* skull = Skull();
    RecordingHat* hat = new RecordingHat();
    Send(skull, "set_skull_projectile_values", [&](Command* c) {
        c->reserved = hat->GetHandle();
        c->parameters->SetKeyValueInteger("item_level", 3);
        c->parameters->SetKeyValueFloat("damage", 40.0f);
        c->parameters->SetKeyValueFloat("knockback", 2.0f);
        c->parameters->SetKeyValueFloat("stagger", 0.5f);
    });
    EXPECT_EQ(SkullAI(skull)->GetHatFunction(), hat);
    const SkullAIState* state = GetSkullAIState(skull);
    EXPECT_EQ(state->item_level, 3);
    EXPECT_FLOAT_EQ(state->damage, 40.0f);
    EXPECT_FLOAT_EQ(state->knockback, 2.0f);
    EXPECT_FLOAT_EQ(state->stagger, 0.5f);
    const uint64_t handle = hat->GetHandle();
    delete hat;  // a deleted hat function is none
    EXPECT_EQ(SkullAI(skull)->GetHatFunction(), nullptr);

    const uint64_t handles[] = {0, handle, handle + 1000, 0xFFFFFFFFFFFFFFFFull};
    for (uint64_t h : handles) {
        Send(skull, "set_skull_projectile_values", [&](Command* c) { c->reserved = h; });
        EXPECT_EQ(SkullAI(skull)->hat_function, 0u) << h;
        EXPECT_EQ(state->item_level, 1);
    }
    // The head item's unequip makes the skull forget the hat function it was handed.
    RecordingHat kept;
    GiveHat(skull, kept);
    EXPECT_EQ(SkullAI(skull)->GetHatFunction(), &kept);
    kept.ForgetSkulls();
    EXPECT_EQ(SkullAI(skull)->GetHatFunction(), nullptr);
    EXPECT_EQ(HatFunction::FromHandle(kept.GetHandle()), &kept);

    // The text form of a command never carries the handle.
    RecordingHat live;
    Command command;
    command.InitWithCommandWord(GetCommandWordId("set_skull_projectile_values"));
    command.reserved = live.GetHandle();
    Command read;
    read.SetFromString(command.ToString().c_str());
    EXPECT_EQ(read.reserved, 0u);
}

TEST_F(ThrownSkullAITest, ABeaconRollsToItsOwnerOnlyWithSkullRoll) {
    const struct {
        float roll;
        float vx;
    } rows[] = {{0.0f, 0.0f}, {50.0f, -50.0f}};
    for (const auto& row : rows) {
        SOActor* owner = SpawnPlayer(100, 100);
        AI(owner)->player_data.stat_modifiers.SetKeyValueFloat("skull_roll", row.roll);
        SOActor* skull = Skull(owner);
        RecordingHat hat;
        GiveHat(skull, hat);
        GetSkullAIState(skull)->beacon = true;
        Think(skull, 0.25f);
        EXPECT_FLOAT_EQ(skull->linear_velocity[0], row.vx) << row.roll;
        EXPECT_FLOAT_EQ(skull->linear_velocity[1], 0.0f);
        EXPECT_FLOAT_EQ(GetSkullAIState(skull)->beacon_level, 0.25f);
        EXPECT_TRUE(skull->FindPlayingAnimation("beacon"));
        EXPECT_EQ(hat.updates, 1);
        // Recalled, the progress runs back three times as fast.
        hat.recalled = true;
        Think(skull, 0.05f);
        EXPECT_FLOAT_EQ(GetSkullAIState(skull)->beacon_level, 0.1f);
        // The owner gone: the beacon fades and the skull stops.
        owner->attributes.hit_points = 0.0f;
        skull->linear_velocity[0] = 10.0f;
        Think(skull, 0.25f);
        EXPECT_FLOAT_EQ(skull->linear_velocity[0], 0.0f);
        ActorAnimationTrack* beacon = skull->FindPlayingAnimation("beacon");
        EXPECT_TRUE(!beacon || beacon->stopping);
        stage_.DeleteStageObject(skull);
        stage_.DeleteStageObject(owner);
    }
}

TEST_F(ThrownSkullAITest, AFallingSkullLandsWhereTheCellHasNoWalkableGround) {
    SOActor* skull = Skull();
    RecordingHat hat;
    GiveHat(skull, hat);
    GroundTileType floor, hole;
    hole.skip_rendering = true;  // no ground model: water, a pit
    StageCell* cell = stage_.GetCellAtPosition(200, 100);
    ASSERT_TRUE(cell);
    const struct {
        GroundTileType* tile;
        float z;
        float vz;
        int bounces;
    } rows[] = {{&hole, 5.0f, 30.0f, 1},  {&hole, 5.0f, -30.0f, 0}, {&hole, 12.0f, 30.0f, 0},
                {&floor, 5.0f, 30.0f, 0}, {nullptr, 5.0f, 30.0f, 0}};
    for (const auto& row : rows) {
        cell->tile_type = row.tile;
        GetSkullAIState(skull)->bounces = 0;
        skull->transform.position[2] = row.z;
        skull->linear_velocity[2] = row.vz;
        Think(skull, 0.01f);
        EXPECT_EQ(GetSkullAIState(skull)->bounces, row.bounces) << row.z << " " << row.vz;
    }
    cell->tile_type = nullptr;
}

TEST_F(ThrownSkullAITest, ARisingSkullLandsOnAStaticPlatformUnderItUnlessThatTakesSides) {
    SOActor* skull = Skull();
    RecordingHat hat;
    GiveHat(skull, hat);
    // A static platform under (200, 100): a box 40 wide whose top is the ground (z -10 .. 0).
    ActorType* type = TypeWith("actors/platform.xml", new ActorAINull(), "");
    const float centre[3] = {0, 0, -5}, size[3] = {40, 40, 10};
    type->collider.SetBox(centre, size);
    const struct {
        float x;
        uint32_t flags;
        int bounces;
    } rows[] = {{200, ACTOR_FLAG_STATIC, 1}, {300, ACTOR_FLAG_STATIC, 0},
                {200, ACTOR_FLAG_STATIC | ACTOR_FLAG_FRIEND_OR_FOE, 0}, {200, 0, 0}};
    for (const auto& row : rows) {
        SOActor* platform = Spawn(type, ACTOR_FLAG_ALIVE | row.flags, row.x, 100);
        GetSkullAIState(skull)->bounces = 0;
        skull->transform.position[2] = 5.0f;
        skull->linear_velocity[2] = 30.0f;
        Think(skull, 0.01f);
        EXPECT_EQ(GetSkullAIState(skull)->bounces, row.bounces) << row.x << " " << row.flags;
        stage_.DeleteStageObject(platform);
    }
}

// The HUD's marker of a thrown skull shows only while it rests as a beacon, with its owner and
// its recall progress; other actors have none.
TEST_F(ThrownSkullAITest, TheHudMarksARestingSkullWithItsOwnerAndRecallProgress) {
    const GloomkinGameServices& services = GloomkinGame::Instance().services;
    ASSERT_TRUE(services.get_skull_marker);
    SOActor* player = SpawnPlayer();
    SOActor* skull = Skull(player);
    SOActor* owner = nullptr;
    float value = -1.0f;
    EXPECT_FALSE(services.get_skull_marker(skull, &owner, &value)) << "in flight";
    SkullAIState* state = GetSkullAIState(skull);
    state->beacon = true;
    state->beacon_level = 0.4f;
    ASSERT_TRUE(services.get_skull_marker(skull, &owner, &value));
    EXPECT_EQ(owner, player);
    EXPECT_FLOAT_EQ(value, 0.4f);
    EXPECT_FALSE(services.get_skull_marker(player, &owner, &value)) << "not a skull";
}

}  // namespace actor_test
