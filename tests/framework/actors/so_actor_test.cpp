// The actor stage object: taking a type, its AI shared or cloned, copying, deallocation,
// flag and debug texts, its physics part, awake and sleep, thinking steps, ballistic aim and
// command delivery.
#include <cmath>
#include <cstring>

#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "tests/framework/actors/actor_stage_fixture.h"

namespace actor_test {

using SOActorTest = ActorStageTest;

TEST_F(SOActorTest, StartsBornOrAliveByPermanenceAndIsSavedOnlyWhenPermanentAndAlive) {
    ActorType* type = Type("actors/a.xml", nullptr, "<node id=\"max_hit_points\" value=\"7\"/>");
    SOActor* born = Spawn(type, ACTOR_FLAG_ALIVE);
    SOActor* permanent = Spawn(type, ACTOR_FLAG_ALIVE | ACTOR_FLAG_PERMANENT);
    ASSERT_NE(born, nullptr);
    ASSERT_NE(permanent, nullptr);
    EXPECT_EQ(born->state, ACTOR_STATE_BIRTH);
    EXPECT_EQ(permanent->state, ACTOR_STATE_ALIVE);
    EXPECT_EQ(permanent->state_key, 0.0f);
    EXPECT_FLOAT_EQ(born->attributes.hit_points, 7.0f);
    EXPECT_STREQ(born->GetAI()->GetName(), "Null");

    // Birth ends at the first actor step with key 0; then the key runs by the step time.
    stage_.UpdateActor(born, 0.25f);
    EXPECT_EQ(born->state, ACTOR_STATE_ALIVE);
    EXPECT_EQ(born->state_key, 0.0f);
    stage_.UpdateActor(born, 0.75f);
    stage_.UpdateActor(born, 0.5f);
    EXPECT_FLOAT_EQ(born->state_key, 0.25f);

    EXPECT_FALSE(born->IsSaved());
    EXPECT_TRUE(permanent->IsSaved());
    permanent->attributes.hit_points = 0.0f;
    EXPECT_FALSE(permanent->IsSaved());
}

TEST_F(SOActorTest, SharedAIIsTheTypesAndAClonedOneIsDeletedOnceWithTheActor) {
    RecordingAI* shared_ai = new RecordingAI("Shared", true);
    RecordingAI* own_ai = new RecordingAI("Own", false);
    ActorType* shared_type = Type("actors/shared.xml", shared_ai);
    ActorType* own_type = Type("actors/own.xml", own_ai);
    const int live_before = RecordingAI::live;

    SOActor* a = Spawn(shared_type);
    SOActor* b = Spawn(own_type);
    EXPECT_EQ(a->GetAI(), shared_ai);
    ASSERT_NE(b->GetAI(), own_ai);
    RecordingAI* clone = static_cast<RecordingAI*>(b->GetAI());
    EXPECT_EQ(clone->cloned, 1);
    EXPECT_EQ(clone->allocated, 1);
    EXPECT_EQ(RecordingAI::live, live_before + 1);
    EXPECT_EQ(own_type->GetReferenceCount(), 2);  // the load and the actor

    StageObjectHandle handle;
    handle.Set(b);
    EXPECT_EQ(handle.Get(), b);
    stage_.DeleteStageObject(b);
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(b->serial, 0u);
    EXPECT_EQ(RecordingAI::live, live_before);
    EXPECT_EQ(own_type->GetReferenceCount(), 1);
    stage_.DeleteStageObject(a);
    EXPECT_EQ(shared_ai->deallocated, 1);
    EXPECT_EQ(RecordingAI::live, live_before);  // the shared one is the type's
}

TEST_F(SOActorTest, CopyingAnActorOfAnotherTypeExchangesTypeAndAIOnce) {
    ActorType* first = Type("actors/first.xml", new RecordingAI("First", false));
    ActorType* second = Type("actors/second.xml", new RecordingAI("Second", false));
    SOActor* target = Spawn(first);
    SOActor* source = Spawn(second, ACTOR_FLAG_ALIVE | ACTOR_FLAG_PERMANENT);
    source->transform.position[0] = 99.0f;
    const int live_before = RecordingAI::live;  // the two types' copies and two clones
    RecordingAI* old_clone = static_cast<RecordingAI*>(target->GetAI());
    EXPECT_EQ(old_clone->deallocated, 0);

    target->CopyFrom(source);
    EXPECT_EQ(target->GetActorType(), second);
    EXPECT_STREQ(target->GetAI()->GetName(), "Second");
    EXPECT_NE(target->GetAI(), source->GetAI());
    EXPECT_EQ(RecordingAI::live, live_before);  // the old clone went, one new clone came
    EXPECT_EQ(first->GetReferenceCount(), 1);
    EXPECT_EQ(second->GetReferenceCount(), 3);
    EXPECT_TRUE(target->HasActorFlag(ACTOR_FLAG_PERMANENT));
    EXPECT_EQ(target->state, ACTOR_STATE_ALIVE);
    EXPECT_EQ(target->transform.position[0], 99.0f);

    // The same type again copies only the flags.
    source->SetActorFlag(ACTOR_FLAG_STATIC, true);
    RecordingAI* clone = static_cast<RecordingAI*>(target->GetAI());
    target->CopyFrom(source);
    EXPECT_EQ(target->GetAI(), clone);
    EXPECT_TRUE(target->HasActorFlag(ACTOR_FLAG_STATIC));
    EXPECT_EQ(second->GetReferenceCount(), 3);
}

TEST_F(SOActorTest, FlagTextsAndFirstFlagNames) {
    EXPECT_STREQ(SOActor::ActorFlagsToString(0).c_str(), "");
    EXPECT_STREQ(SOActor::ActorFlagsToString(1u << 28).c_str(), "");
    EXPECT_STREQ(SOActor::ActorFlagsToString(ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID).c_str(), "STATIC,SOLID");
    EXPECT_EQ(SOActor::ActorFlagsFromString("STATIC, SOLID"), ACTOR_FLAG_STATIC);
    EXPECT_EQ(SOActor::ActorFlagsFromString("PROP,ALIVE,nope"), ACTOR_FLAG_PROP | ACTOR_FLAG_ALIVE);
    const struct {
        uint32_t bits;
        const char* name;
    } cases[] = {
        {ACTOR_FLAG_STATIC | ACTOR_FLAG_PROJECTILE, "PROJECTILE"},
        {ACTOR_FLAG_PERMANENT | ACTOR_FLAG_FRIEND_OR_FOE, "FRIEND_OR_FOE"},
        {ACTOR_FLAG_SOLID | ACTOR_FLAG_PERMANENT, "PERMANENT"},
        {ACTOR_FLAG_SEETHROUGH | ACTOR_FLAG_ALIVE, "SEETHROUGH"},
        {ACTOR_FLAG_ALIVE | ACTOR_FLAG_AFFECTED_BY_GRAVITY, "AFFECTED_BY_GRAVITY"},
        {(1u << 28) | ACTOR_FLAG_IGNORE_COLLIDER_WHEN_PICKING, "IGNORE_COLLIDER_WHEN_PICKING"},
        {1u << 28, nullptr},
        {0, nullptr},
    };
    for (const auto& c : cases) {
        const char* name = SOActor::GetActorFlagName(c.bits);
        if (c.name) {
            ASSERT_NE(name, nullptr) << c.bits;
            EXPECT_STREQ(name, c.name);
        } else {
            EXPECT_EQ(name, nullptr) << c.bits;
        }
    }
}

// The physics reads actors through their physics part: the same object at the same address,
// answering for the actor's type.
TEST_F(SOActorTest, ThePhysicsPartIsTheActorAndAnswersForItsType) {
    ActorType* type = Type("actors/trap.xml");
    type->custom_key_values.SetKeyValueFloat("damager_thing_size", 40.0f);
    SOActor* actor = Spawn(type);
    ASSERT_NE(actor, nullptr);
    PhysicsActor* physics = actor;
    EXPECT_EQ(static_cast<void*>(physics), static_cast<void*>(actor));
    EXPECT_EQ(AsPhysicsActor(actor), physics);
    EXPECT_EQ(AsSOActor(physics), actor);
    EXPECT_EQ(physics->GetTypeCollider(), &type->collider);
    EXPECT_FLOAT_EQ(physics->GetDamagerThingSize(), 40.0f * actor->transform.GetStageScale());

    StageObjectCreateInfo info;
    info.type = SO_TYPE_ACTOR;
    PhysicsActor* untyped = static_cast<SOActor*>(stage_.CreateStageObject(info));
    ASSERT_NE(untyped, nullptr);
    EXPECT_EQ(untyped->GetTypeCollider(), nullptr);
    EXPECT_FLOAT_EQ(untyped->GetDamagerThingSize(), 0.0f);
}

TEST_F(SOActorTest, DebugTextsNameTheTypeAndState) {
    SOActor* actor = Spawn(Type("actors/debug.xml"), ACTOR_FLAG_ALIVE | ACTOR_FLAG_PERMANENT);
    actor->linear_velocity[0] = 1.0f;
    actor->linear_velocity[1] = 2.0f;
    actor->linear_velocity[2] = 3.0f;
    const String lines = actor->GetDebugInfo(true);
    EXPECT_NE(strstr(lines.c_str(), "Actor_state=1:akey=0\n"), nullptr) << lines.c_str();
    EXPECT_NE(strstr(lines.c_str(), "Awake_index=-1\n"), nullptr);
    // Every comma is followed by a blank, so the velocity's blanks double.
    EXPECT_NE(strstr(lines.c_str(), "linear_velocity=(1.00,  2.00,  3.00)\n"), nullptr);
    EXPECT_NE(strstr(lines.c_str(), "num_decals=0\n"), nullptr);
    EXPECT_NE(strstr(lines.c_str(), "Last damage info: "), nullptr);
    const String one_line = actor->GetDebugInfo(false);
    EXPECT_EQ(strchr(one_line.c_str(), '\n'), nullptr);
    EXPECT_NE(strstr(actor->GetDescription().c_str(), " type='actors/debug.xml'"), nullptr);

    SOActor* bare = static_cast<SOActor*>(allocator_->Allocate(SO_TYPE_ACTOR));
    ASSERT_NE(bare, nullptr);
    EXPECT_NE(strstr(bare->GetDescription().c_str(), " type='null'"), nullptr);
    allocator_->Free(bare);
}

TEST_F(SOActorTest, AnActorTakenAgainFromThePoolKeepsNothingOfItsLastUse) {
    SOActor* actor = static_cast<SOActor*>(allocator_->Allocate(SO_TYPE_ACTOR));
    ASSERT_NE(actor, nullptr);
    actor->SetActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR | ACTOR_FLAG_STATIC, true);
    actor->attributes.hit_points = 3.0f;
    actor->state = ACTOR_STATE_DYING;
    allocator_->Free(actor);
    SOActor* again = static_cast<SOActor*>(allocator_->Allocate(SO_TYPE_ACTOR));
    ASSERT_EQ(again, actor);  // the slot freed last is taken first
    EXPECT_EQ(again->attributes.actor_flags, 0u);
    EXPECT_EQ(again->attributes.hit_points, 100.0f);
    EXPECT_EQ(again->state, ACTOR_STATE_BIRTH);
    allocator_->Free(again);
}

TEST_F(SOActorTest, ThinkStepsFollowThePhaseAndIntervalZeroNeverThinks) {
    RecordingAI* every_third = new RecordingAI("Third", true, 3);
    SOActor* actor = Spawn(Type("actors/third.xml", every_third));
    SOActor* still = Spawn(Type("actors/still.xml"));  // Null: interval 0
    std::vector<uint32_t> steps;
    for (uint32_t step = 0; step < 9; step++) {
        if (actor->IsThinkStep(step)) steps.push_back(step);
        EXPECT_FALSE(still->IsThinkStep(step));
    }
    const uint32_t phase = actor->think_phase % 3;
    EXPECT_EQ(steps, (std::vector<uint32_t>{phase, phase + 3, phase + 6}));
    // The phase is (B mod 65535) | ((A mod 65535) << 16) of two generator outputs.
    EXPECT_LT(actor->think_phase & 0xFFFFu, 65535u);
    EXPECT_LT(actor->think_phase >> 16, 65535u);

    actor->PrepareFirstThink();
    actor->Think(0.1f);
    EXPECT_EQ(actor->think_count, 1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"think"});
}

TEST_F(SOActorTest, BeforeItsFirstThinkAnActorIsPlacedOnTheStagesGround) {
    // One tiled cell whose ground lies at z = -40 (z grows downward); the rest has no ground.
    GroundTileType::DeleteAll();
    GroundTileType* stone = GroundTileType::Create("stone");
    StageCell* cell = stage_.GetCell(1, 1);
    cell->SetHeight(-40.0f);
    cell->tile_type = stone;
    ActorType* type = Type("actors/placed.xml");
    const struct {
        float x, y, z;
        uint32_t flags;
        bool on_ground;
        float placed_z;
    } cases[] = {
        {90, 90, -39.5f, ACTOR_FLAG_ALIVE, true, -40.0f},   // less than a unit above: put down
        {90, 90, -30.0f, ACTOR_FLAG_ALIVE, true, -40.0f},   // under the ground: lifted onto it
        {90, 90, -41.0f, ACTOR_FLAG_ALIVE, false, -41.0f},  // a unit above: starts in the air
        {90, 90, -90.0f, ACTOR_FLAG_ALIVE | ACTOR_FLAG_STAYS_ON_GROUND, true, -90.0f},
        {200, 150, 0.0f, ACTOR_FLAG_ALIVE, false, 0.0f},    // no ground under it
        {90, 90, -30.0f, ACTOR_FLAG_ALIVE | ACTOR_FLAG_PROJECTILE, false, -30.0f},
    };
    for (const auto& c : cases) {
        SOActor* actor = Spawn(type, c.flags, c.x, c.y);
        ASSERT_NE(actor, nullptr);
        stage_.SetStageObjectPosition(actor, vec3_t{c.x, c.y, c.z});
        actor->on_ground = false;
        actor->PrepareFirstThink();
        EXPECT_EQ(actor->on_ground, c.on_ground) << c.z << " flags " << c.flags;
        EXPECT_FLOAT_EQ(actor->transform.stage_position[2], c.placed_z) << c.z << " flags " << c.flags;
        stage_.DeleteStageObject(actor);
    }
    cell->tile_type = nullptr;
    GroundTileType::DeleteAll();
}

TEST_F(SOActorTest, AStaticActorThatMayBeBakedMarksItsChunksTerrainWhenItsCacheEntryGoes) {
    const struct {
        const char* file;
        uint32_t flags;
        const char* renderer;
        bool marks;
    } cases[] = {
        {"actors/rock.xml", ACTOR_FLAG_ALIVE | ACTOR_FLAG_STATIC, "", true},
        {"actors/mover.xml", ACTOR_FLAG_ALIVE, "", false},
        {"actors/uncached.xml", ACTOR_FLAG_ALIVE | ACTOR_FLAG_STATIC,
         "<node id=\"allow_static_caching\" value=\"false\"/>", false},
    };
    for (const auto& c : cases) {
        File(c.file, TypeFile("", c.renderer));
        SOActor* actor = Spawn(ActorType::LoadActorType(c.file), c.flags);
        ASSERT_NE(actor, nullptr);
        StageChunk* chunk = actor->GetChunk();
        ASSERT_NE(chunk, nullptr);
        chunk->ClearDirty(CHUNK_DIRTY_TERRAIN);
        actor->ReleaseStaticCacheEntry();
        EXPECT_EQ((chunk->dirty & CHUNK_DIRTY_TERRAIN) != 0, c.marks) << c.file;
        EXPECT_EQ(actor->static_cache_entry, nullptr);
        EXPECT_EQ(actor->static_cache_index, -1);
        stage_.DeleteStageObject(actor);
    }
}

TEST_F(SOActorTest, AShadowAreaBeyondTheIntRangeCoversTheWholeStage) {
    // Shadow scales a type file can give: the cells under the shadow lie beyond any int. Cells
    // beyond the stage belong to its edge chunks, all loaded here; an area without finite
    // bounds is never loaded.
    ActorType* type = Type("actors/shadowed.xml");
    dr_bitmap_t shadow{};
    shadow.width = 16;
    shadow.height = 8;
    type->shadow_method = ACTOR_SHADOW_WRAP_ON_SURFACE;
    type->shadow_bitmap = &shadow;
    const struct {
        float scale;
        bool loaded;
    } cases[] = {{1.0f, true}, {1.0e30f, true}, {-1.0e30f, true}, {INFINITY, false}, {NAN, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        type->shadow_scale = c.scale;
        SOActor* actor = Spawn(type);
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(actor->IsShadowAreaLoaded(), c.loaded);
        stage_.DeleteStageObject(actor);
    }
    type->shadow_scale = 1.0f;
    type->shadow_bitmap = nullptr;
}

TEST_F(SOActorTest, AwakeListKeepAwakeSetAwakeAndSleep) {
    RecordingAI* thinking = new RecordingAI("Thinking", true, 1);
    ActorType* type = Type("actors/awake.xml", thinking, "<node id=\"time_awake_after_leaving_view_in_secs\" value=\"2\"/>");
    SOActor* actor = Spawn(type);
    ASSERT_TRUE(actor->IsChunkLoaded());
    ASSERT_TRUE(actor->IsAwake());  // it thinks, so creation wakes it
    EXPECT_EQ(stage_.awake_actors[actor->awake_index], actor);

    // KeepAwake only ever extends.
    stage_.stage_time = 1000;
    actor->KeepAwake(2.0f);
    EXPECT_EQ(actor->awake_until, 3000);
    actor->KeepAwake(0.5f);
    EXPECT_EQ(actor->awake_until, 3000);
    actor->KeepAwake(0.0019f);  // 1.9 ms truncates to 1
    EXPECT_EQ(actor->awake_until, 3000);

    // Sleep: past awake_until, and the last draw longer ago than the delay.
    const int64_t delay = actor->attributes.time_awake_after_leaving_view_ms;
    ASSERT_EQ(delay, 2000);
    stage_.stage_time = 3001;
    EXPECT_FALSE(actor->MayFallAsleep(3000));
    EXPECT_FALSE(actor->MayFallAsleep(3000 + delay));
    EXPECT_TRUE(actor->MayFallAsleep(3001 + delay));
    actor->attributes.time_awake_after_leaving_view_ms = -1;
    EXPECT_FALSE(actor->MayFallAsleep(100000));
    // Negative times compare as numbers, not as wrapped clock values.
    actor->attributes.time_awake_after_leaving_view_ms = 2000;
    actor->awake_until = -10000;
    stage_.stage_time = 0;
    EXPECT_TRUE(actor->MayFallAsleep(0));
    stage_.stage_time = 3001;
    actor->awake_until = 3000;
    actor->attributes.time_awake_after_leaving_view_ms = 2000;

    actor->SetAwake(false);
    EXPECT_FALSE(actor->IsAwake());
    EXPECT_EQ(actor->awake_until, -5000);
    EXPECT_FALSE(actor->HasFlag(SO_FLAG_AWAKE));
    EXPECT_EQ(stage_.awake_actors.Count(), 0);
    actor->SetAwake(true);
    EXPECT_TRUE(actor->IsAwake());
    EXPECT_EQ(actor->awake_until, 3001);

    // A prop never joins the list, but its time and flag still change.
    SOActor* prop = Spawn(Type("actors/prop.xml"), ACTOR_FLAG_ALIVE | ACTOR_FLAG_PROP);
    EXPECT_FALSE(prop->IsAwake());
    prop->KeepAwake(1.0f);
    EXPECT_FALSE(prop->IsAwake());
    EXPECT_TRUE(prop->HasFlag(SO_FLAG_AWAKE));
    EXPECT_EQ(prop->awake_until, 4001);
    EXPECT_EQ(stage_.awake_actors.Count(), 1);
}

TEST_F(SOActorTest, DrawnThinkingActorsStayAwakeAndStillOnesDoNot) {
    SOActor* thinking = Spawn(Type("actors/t.xml", new RecordingAI("T", true, 1)));
    SOActor* born = Spawn(Type("actors/s.xml"));
    SOActor* still = Spawn(Type("actors/s.xml"), ACTOR_FLAG_ALIVE | ACTOR_FLAG_PERMANENT);
    EXPECT_TRUE(thinking->IsAwake());
    EXPECT_TRUE(born->IsAwake());  // awake until its birth is over
    EXPECT_FALSE(still->IsAwake());  // Null never thinks
    stage_.stage_time = 5000;
    thinking->UpdateVisuals(nullptr, 0.016f);
    still->UpdateVisuals(nullptr, 0.016f);
    EXPECT_EQ(thinking->awake_until, 5000);
    EXPECT_NE(still->awake_until, 5000);
}

TEST_F(SOActorTest, BallisticAimLandsOnTargetsInReachAndFallsShortOutOfReach) {
    SOActor* actor = Spawn(Type("actors/ball.xml"));
    const float g = 2520.0f;
    const struct {
        vec3_t target;
        float speed;
    } in_reach[] = {{{330, 30, 0}, 1000}, {{30, 230, -50}, 1200}, {{-100, -100, 20}, 1200}};
    for (const auto& c : in_reach) {
        const vec3_t v = actor->SetBallisticVelocityTowards(c.target, c.speed);
        EXPECT_EQ(v.x, actor->linear_velocity[0]);
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), c.speed, 0.01f);
        EXPECT_LT(v.z, 0.0f);  // thrown upwards
        const float dx = c.target.x - actor->transform.stage_position[0];
        const float dy = c.target.y - actor->transform.stage_position[1];
        const float t = std::sqrt(dx * dx + dy * dy) / std::sqrt(v.x * v.x + v.y * v.y);
        const float z = actor->transform.stage_position[2] + v.z * t + 0.5f * g * t * t;
        EXPECT_NEAR(z, c.target.z, 0.5f);
    }
    // Out of reach: the k = 0 arc, phi = atan2(v^2, g d).
    const float v = 100.0f, d = 5000.0f;
    const vec3_t far = actor->SetBallisticVelocityTowards(vec3_t{30 + d, 30, 0}, v);
    const float phi = std::atan2(v * v, g * d);
    EXPECT_NEAR(far.x, std::cos(phi) * v, 1e-3f);
    EXPECT_NEAR(far.y, 0.0f, 1e-3f);
    EXPECT_NEAR(far.z, -std::sin(phi) * v, 1e-3f);
}

// Takes the command first when told to.
class CommandDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Commands"; }
    bool ProcessActorCommand(SOActor*, Command* command) override {
        Calls().push_back(std::string("delegate ") + GetCommandWordName(command->command_word));
        return handles;
    }
    bool handles = false;
};

TEST_F(SOActorTest, CommandsReachDelegateThenAIThenPropsAndStopOnceTheActorIsDeleted) {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    CommandDelegate* delegate = new CommandDelegate();
    framework.AddDelegate(delegate);
    const uint16_t open = RegisterCommandWord("open", "");
    RecordingAI* ai = new RecordingAI("Cmd", true, 1);
    ActorType* type = Type("actors/cmd.xml", ai);
    SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE | ACTOR_FLAG_SEND_COMMANDS_TO_PROPS);
    ASSERT_NE(actor->AddPropWithId("p", "", Type("actors/cmdprop.xml", new RecordingAI("Prop", true, 1)), nullptr), nullptr);
    Command command;
    command.InitWithCommandWord(open);

    actor->HandleCommand(&command);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"delegate open", "ai open", "delegate open", "ai open"}));

    Calls().clear();
    delegate->handles = true;
    actor->HandleCommand(&command);
    EXPECT_EQ(Calls(), std::vector<std::string>{"delegate open"});

    Calls().clear();
    delegate->handles = false;
    ai->delete_on_command = true;
    actor->HandleCommand(&command);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"delegate open", "ai open"}));
    EXPECT_EQ(actor->serial, 0u);
    framework.DeleteDelegates();
}

TEST_F(SOActorTest, ACommandWakesASleepingActorForOneSecond) {
    const uint16_t open = RegisterCommandWord("open", "");
    SOActor* actor = Spawn(Type("actors/wake.xml", new RecordingAI("Wake", true, 1)));
    actor->SetAwake(false);
    stage_.stage_time = 7000;
    stage_.SendActorCommandWord(actor, open);
    EXPECT_TRUE(actor->IsAwake());
    EXPECT_EQ(actor->awake_until, 8000);
    ASSERT_EQ(stage_.command_queue.Count(), 1);
}

// A hundred thinking actors in a stage driven step by step: thinking is spread over the steps,
// they fall asleep when not drawn and a command wakes one again.
TEST_F(SOActorTest, AHundredActorsSpreadTheirThinkingSleepOutOfViewAndWakeOnACommand) {
    const uint16_t open = RegisterCommandWord("open", "");
    RecordingAI* ai = new RecordingAI("Crowd", true, 4);
    ActorType* type = Type("actors/crowd.xml", ai, "<node id=\"time_awake_after_leaving_view_in_secs\" value=\"0.5\"/>");
    std::vector<SOActor*> actors;
    for (int i = 0; i < 100; i++) {
        actors.push_back(Spawn(type, ACTOR_FLAG_ALIVE, 30.0f + static_cast<float>(i % 10) * 50.0f,
                               30.0f + static_cast<float>(i / 10) * 50.0f));
        ASSERT_NE(actors.back(), nullptr);
    }
    ASSERT_EQ(stage_.awake_actors.Count(), 100);
    for (SOActor* actor : actors) stage_.UpdateActor(actor, 0.016f);  // birth ends

    std::vector<int> per_step;
    for (int step = 0; step < 60 && stage_.awake_actors.Count() > 0; step++) {
        Tick(16);
        // Frames go on but none of them draws these actors.
        const int64_t frame_clock = stage_.stage_time;
        for (int i = stage_.awake_actors.Count() - 1; i >= 0; i--) {
            SOActor* actor = static_cast<SOActor*>(stage_.awake_actors[i]);
            if (actor->MayFallAsleep(frame_clock)) actor->SetAwake(false);
        }
        Calls().clear();
        for (int i = 0; i < stage_.awake_actors.Count(); i++) {
            SOActor* actor = static_cast<SOActor*>(stage_.awake_actors[i]);
            if (actor->state == ACTOR_STATE_ALIVE && actor->IsThinkStep(static_cast<uint32_t>(stage_.step_counter))) {
                if (actor->think_count == 0) actor->PrepareFirstThink();
                actor->Think(0.016f);
            }
        }
        per_step.push_back(static_cast<int>(Calls().size()));
    }
    // Every awake step thinks about a quarter of them, never all at once.
    ASSERT_GE(per_step.size(), 4u);
    int first_four = 0;
    for (int i = 0; i < 4; i++) {
        EXPECT_LT(per_step[static_cast<size_t>(i)], 100);
        first_four += per_step[static_cast<size_t>(i)];
    }
    EXPECT_EQ(first_four, 100);
    // 500 ms after their last wake-up they are all asleep.
    EXPECT_EQ(stage_.awake_actors.Count(), 0);
    EXPECT_LE(stage_.stage_time, 16u * 34u);

    stage_.SendActorCommandWord(actors[42], open);
    EXPECT_TRUE(actors[42]->IsAwake());
    EXPECT_EQ(stage_.awake_actors.Count(), 1);
    Calls().clear();
    actors[42]->HandleCommand(&stage_.command_queue[0].command);
    EXPECT_EQ(Calls(), std::vector<std::string>{"ai open"});
}

}  // namespace actor_test
