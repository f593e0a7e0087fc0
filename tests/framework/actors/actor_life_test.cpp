// Actor life on a stage: delayed commands in due order, dying bodies that stay, sink or go,
// damage through the delegate and the AIs with redirects, healing and quiet kills.
#include <algorithm>
#include <string>
#include <vector>

#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/particles/particle_system.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "tests/framework/actors/actor_stage_fixture.h"

namespace actor_test {
namespace {

// Lets the test absorb damage or healing and counts the finished death animations.
class LifeDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Life"; }
    void OnDamage(DamageInfo* damage, float) override {
        if (absorb_damage) damage->amount = 0.0f;
    }
    void OnHeal(HealInfo* heal, SOActor*) override { heal->amount *= heal_factor; }
    void OnActorDeathAnimationFinished(SOActor*) override { finished++; }
    bool absorb_damage = false;
    float heal_factor = 1.0f;
    int finished = 0;
};

// An AI that may absorb the damage its actor takes.
class AbsorbingAI : public RecordingAI {
public:
    AbsorbingAI() : RecordingAI("Absorbing", true, 1) {}
    ActorAI* Clone() const override { return new AbsorbingAI(*this); }
    void OnTakeDamage(DamageInfo* damage) override {
        if (absorb) damage->amount = 0.0f;
    }
    bool absorb = false;
};

class ActorLifeTest : public ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        delegate_ = new LifeDelegate();
        CobaltfernFramework::Instance().AddDelegate(delegate_);
        CobaltfernFramework::Instance().SetActiveDelegate("Life");
        word_a_ = RegisterCommandWord("a", "");
        word_b_ = RegisterCommandWord("b", "");
        slide_ = RegisterCommandWord("death_slide_body_underground", "");
        RegisterCommandWord("death_start", "");
        ai_ = new AbsorbingAI();
        type_ = Type("actors/life.xml", ai_);
    }
    void TearDown() override {
        CobaltfernFramework::Instance().DeleteDelegates();
        GroundTileType::DeleteAll();
        ActorStageTest::TearDown();
    }
    SOActor* Alive(uint32_t flags = ACTOR_FLAG_ALIVE | ACTOR_FLAG_PERMANENT) { return Spawn(type_, flags); }
    void DefineDeath(float length) {
        ActorAnimation* animation = new ActorAnimation();
        animation->id = "die";
        animation->category = "DEATH";
        animation->forced_length = length;
        animation->Initialise(nullptr);
        type_->animations.Add(animation);
    }
    // Still particles that live ten seconds in the actor's own system on its origin.
    ParticleSystem* AddParticles(SOActor* actor, int count) {
        ParticleSystem* system = actor->GetLocalParticleSystem(-1, false);
        const float still[3] = {0, 0, 0};
        for (int i = 0; i < count; i++) system->SpawnBitmapParticle(10.0f, 0, &dot_, still, still);
        return system;
    }
    std::vector<uint16_t> QueuedWords() const {
        std::vector<uint16_t> words;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) words.push_back(entry.command.command_word);
        return words;
    }

    LifeDelegate* delegate_ = nullptr;
    AbsorbingAI* ai_ = nullptr;
    ActorType* type_ = nullptr;
    uint16_t word_a_ = 0, word_b_ = 0, slide_ = 0;
    dr_bitmap_t dot_{};
};

TEST_F(ActorLifeTest, DelayedCommandsArriveAfterTheClockPassedTheirDueTimeInSendingOrder) {
    SOActor* actor = Alive();
    Command a, b;
    a.InitWithCommandWord(word_a_);
    b.InitWithCommandWord(word_b_);
    stage_.stage_time = 1000;
    stage_.SendStageObjectCommandDelayed(actor, &b, 0.5f);
    stage_.SendStageObjectCommandDelayed(actor, &a, 0.0f);
    stage_.SendStageObjectCommandDelayed(actor, &b, 0.0f);
    EXPECT_TRUE(actor->HasPendingCommandWord(word_b_));

    // Due exactly now: nothing yet.
    stage_.UpdateActor(actor, 0.016f);
    EXPECT_EQ(stage_.command_queue.Count(), 0);
    Tick(16);
    stage_.UpdateActor(actor, 0.016f);
    EXPECT_EQ(QueuedWords(), (std::vector<uint16_t>{word_a_, word_b_}));
    ASSERT_EQ(actor->delayed_commands.Count(), 1);
    EXPECT_EQ(actor->delayed_commands[0]->due_time, 1500u);

    // A record whose receiver is gone is dropped without delivery.
    stage_.command_queue.Clear();
    SOActor* other = Alive();
    stage_.SendStageObjectCommandDelayed(other, &a, 0.0f);
    actor->delayed_commands.Add(other->delayed_commands[0]);
    other->delayed_commands.Clear();
    stage_.DeleteStageObject(other);
    Tick(600);
    stage_.UpdateActor(actor, 0.016f);
    EXPECT_EQ(QueuedWords(), std::vector<uint16_t>{word_b_});
    EXPECT_EQ(actor->delayed_commands.Count(), 0);
}

TEST_F(ActorLifeTest, ADelayedCommandReachesTheActorInTheStepAfterItsDueStep) {
    StageChunk* chunk = stage_.GetChunk(0);  // the step updates actors of loaded chunks
    chunk->loaded = true;
    chunk->state = CHUNK_STATE_LOADED;
    SOActor* actor = Alive();
    Command a;
    a.InitWithCommandWord(word_a_);
    stage_.SendStageObjectCommandDelayed(actor, &a, 0.0f);
    stage_.Step(0.016f);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "ai a"), 0);
    stage_.Step(0.016f);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "ai a"), 1);
}

TEST_F(ActorLifeTest, EqualCommandsNeedTextsAndIgnoreKeyValues) {
    SOActor* actor = Alive();
    Command with_text;
    with_text.InitWithCommandWord(word_a_);
    with_text.text = "x";
    Command plain;
    plain.InitWithCommandWord(word_a_);
    stage_.SendStageObjectCommandDelayed(actor, &plain, 1.0f);
    stage_.SendStageObjectCommandDelayed(actor, &with_text, 1.0f);
    Command probe = with_text;
    probe.parameters->SetKeyValueFloat("amount", 3.0f);
    EXPECT_EQ(stage_.FindDelayedCommand(actor, &probe), actor->delayed_commands[1]);
    EXPECT_EQ(stage_.FindDelayedCommand(actor, &plain), nullptr);
    EXPECT_EQ(stage_.FindDelayedCommandByWord(actor, word_a_), actor->delayed_commands[0]);
    stage_.RemoveDelayedCommands(actor, &probe);
    EXPECT_EQ(actor->delayed_commands.Count(), 1);
}

TEST_F(ActorLifeTest, ADeadActorWithoutDeathAnimationStaysUnlessItsEndIsDecided) {
    struct Case {
        uint32_t flags;
        int live_particles;
        bool removed;
    } cases[] = {
        {0, 0, false},
        {ACTOR_FLAG_DELETE_ACTOR_AFTER_DEATH, 0, true},
        {ACTOR_FLAG_DELETE_ACTOR_AFTER_DEATH, 5, false},
        {ACTOR_FLAG_DELETE_ACTOR_AFTER_DEATH | ACTOR_FLAG_FADE_OUT_PARTICLES_ON_DEATH, 5, false},
    };
    for (const Case& c : cases) {
        SOActor* actor = Alive(ACTOR_FLAG_ALIVE | ACTOR_FLAG_PERMANENT | c.flags);
        if (c.live_particles) AddParticles(actor, c.live_particles);
        stage_.KillActor(actor);
        EXPECT_EQ(actor->state, ACTOR_STATE_DYING);
        EXPECT_FALSE(actor->HasActorFlag(ACTOR_FLAG_ALIVE));
        stage_.UpdateActor(actor, 0.016f);
        EXPECT_EQ(actor->serial == 0, c.removed) << c.flags;
        if (actor->serial != 0) {
            EXPECT_FLOAT_EQ(actor->state_key, 1.0f);
            EXPECT_EQ(delegate_->finished, 1);
        }
        delegate_->finished = 0;
    }
    // Fading particles hold the removal until their alpha reached 0 (a quarter second).
    SOActor* fading = Alive(ACTOR_FLAG_ALIVE | ACTOR_FLAG_DELETE_ACTOR_AFTER_DEATH | ACTOR_FLAG_FADE_OUT_PARTICLES_ON_DEATH);
    ParticleSystem* system = AddParticles(fading, 1);
    stage_.KillActor(fading);
    Tick(125);
    stage_.UpdateActor(fading, 0.016f);
    ASSERT_NE(fading->serial, 0u);
    EXPECT_FLOAT_EQ(system->alpha, 0.5f);
    Tick(125);
    stage_.UpdateActor(fading, 0.016f);
    EXPECT_EQ(fading->serial, 0u);
}

TEST_F(ActorLifeTest, ADeathAnimationSetsTheProgressUntilItEnds) {
    DefineDeath(1.0f);
    SOActor* actor = Alive(ACTOR_FLAG_ALIVE | ACTOR_FLAG_DELETE_ACTOR_AFTER_DEATH);
    stage_.KillActor(actor);
    ASSERT_NE(actor->FindPlayingAnimationByCategory("DEATH"), nullptr);
    stage_.UpdateActor(actor, 0.25f);
    EXPECT_FLOAT_EQ(actor->state_key, 0.25f);
    EXPECT_EQ(delegate_->finished, 0);
    stage_.UpdateActor(actor, 1.0f);
    EXPECT_EQ(actor->serial, 0u);
    EXPECT_EQ(delegate_->finished, 1);
}

TEST_F(ActorLifeTest, ASinkingBodyIsRemovedOnlyOnceItsTopIsBelowTheGround) {
    struct Case {
        bool ground_tile;
        float ground;
    } cases[] = {{true, 0.0f}, {false, 10000.0f}};
    GroundTileType* tile = GroundTileType::Create("floor");
    for (const Case& c : cases) {
        stage_.GetCell(0, 0)->tile_type = c.ground_tile ? tile : nullptr;
        SOActor* actor = Alive(ACTOR_FLAG_ALIVE | ACTOR_FLAG_DELETE_ACTOR_AFTER_DEATH);
        stage_.SetStageObjectPosition(actor, vec3_t{30, 30, -250});
        stage_.KillActor(actor);
        actor->death_mode = slide_;
        actor->death_mode_time = static_cast<int64_t>(stage_.stage_time) - 4000;  // full speed
        float top = 0.0f;
        int steps = 0;
        while (actor->serial != 0 && steps < 1000) {
            top = actor->bounds[2] - actor->bounds[3];
            EXPECT_LE(top, c.ground);
            stage_.UpdateActor(actor, 1.0f);  // 100 units a step
            steps++;
        }
        EXPECT_EQ(actor->serial, 0u);
        EXPECT_GE(steps, 3);
        EXPECT_GT(top + 100.0f, c.ground);
    }
}

TEST_F(ActorLifeTest, AbsorbedDamageLeavesTheLastDamageAlone) {
    struct Case {
        bool delegate_absorbs, ai_absorbs;
        float hit_points;
    } cases[] = {{false, false, 90.0f}, {true, false, 100.0f}, {false, true, 100.0f}};
    for (const Case& c : cases) {
        SOActor* dealer = Alive();
        SOActor* target = Alive();
        delegate_->absorb_damage = c.delegate_absorbs;
        ai_->absorb = c.ai_absorbs;
        stage_.stage_time = 500;
        EXPECT_EQ(stage_.DealDamage(dealer, target, 3, 10.0f), c.hit_points < 100.0f);
        EXPECT_FLOAT_EQ(target->attributes.hit_points, c.hit_points);
        if (c.hit_points < 100.0f) {
            EXPECT_FLOAT_EQ(target->last_damage.amount, 10.0f);
            EXPECT_EQ(target->last_damage.damage_type, 3);
            EXPECT_EQ(target->last_damage.dealer.Get(), dealer);
            EXPECT_EQ(target->last_damage.time, 500);
        } else {
            EXPECT_EQ(target->last_damage.dealer.Get(), nullptr);
        }
    }
    // Enough damage kills; an indestructible target takes none.
    SOActor* victim = Alive();
    delegate_->absorb_damage = false;
    ai_->absorb = false;
    stage_.DealDamage(nullptr, victim, 0, 150.0f);
    EXPECT_EQ(victim->state, ACTOR_STATE_DYING);
    EXPECT_FLOAT_EQ(victim->attributes.hit_points, -50.0f);
    SOActor* wall = Alive(ACTOR_FLAG_ALIVE | ACTOR_FLAG_INDESTRUCTIBLE);
    EXPECT_FALSE(stage_.DealDamage(nullptr, wall, 0, 150.0f));
    EXPECT_FLOAT_EQ(wall->attributes.hit_points, 100.0f);
}

TEST_F(ActorLifeTest, DamageFollowsRedirectsAndARedirectCycleStopsAtTheRepeatedActor) {
    SOActor* a = Alive();
    SOActor* b = Alive();
    SOActor* c = Alive();
    a->damage_redirect.Set(b);
    b->damage_redirect.Set(c);
    stage_.DealDamage(nullptr, a, 0, 10.0f);
    EXPECT_FLOAT_EQ(c->attributes.hit_points, 90.0f);
    EXPECT_FLOAT_EQ(a->attributes.hit_points, 100.0f);

    // a -> b -> c -> b: b is the first actor met twice and takes the damage.
    c->damage_redirect.Set(b);
    stage_.DealDamage(nullptr, a, 0, 10.0f);
    EXPECT_FLOAT_EQ(b->attributes.hit_points, 90.0f);
    // An actor redirecting to itself takes its own damage.
    a->damage_redirect.Set(a);
    stage_.DealDamage(nullptr, a, 0, 10.0f);
    EXPECT_FLOAT_EQ(a->attributes.hit_points, 90.0f);
}

TEST_F(ActorLifeTest, HealingStaysWithinTheMaximumAndSkipsTheDead) {
    struct Case {
        float hit_points, amount, factor, expected;
    } cases[] = {
        {50, 30, 1, 80}, {90, 30, 1, 100}, {0, 30, 1, 0}, {50, -5, 1, 50}, {50, 30, 0, 50}, {50, 10, 2, 70},
    };
    for (const Case& c : cases) {
        SOActor* actor = Alive();
        actor->attributes.hit_points = c.hit_points;
        delegate_->heal_factor = c.factor;
        stage_.HealActor(nullptr, actor, c.amount);
        EXPECT_FLOAT_EQ(actor->attributes.hit_points, c.expected) << c.hit_points << " " << c.amount;
    }
}

TEST_F(ActorLifeTest, AQuietKillShowsTheLastDeathPoseAtOnceAndKillsChildrenQuietly) {
    DefineDeath(2.0f);
    SOActor* actor = Alive();
    SOActor* child = Alive();
    child->SetParent(actor, false);
    stage_.KillActorQuietly(actor);
    for (SOActor* dead : {actor, child}) {
        EXPECT_EQ(dead->state, ACTOR_STATE_DYING);
        EXPECT_TRUE(dead->HasActorFlag(ACTOR_FLAG_QUIET_DEATH));
        ActorAnimationTrack* track = dead->FindPlayingAnimationByCategory("DEATH");
        ASSERT_NE(track, nullptr);
        EXPECT_FLOAT_EQ(track->GetPlaybackPosition(), 2.0f);
    }
    // Killing a dying actor again does nothing; the death start command waits for each.
    const uint16_t death_start = GetCommandWordId("death_start");
    stage_.KillActor(actor);
    int starts = 0;
    for (const StageCommandQueueEntry& entry : stage_.command_queue) starts += entry.command.command_word == death_start;
    EXPECT_EQ(starts, 2);
    // The next update takes the death as over at once.
    stage_.UpdateActor(actor, 0.016f);
    EXPECT_FLOAT_EQ(actor->state_key, 1.0f);
}

}  // namespace
}  // namespace actor_test
