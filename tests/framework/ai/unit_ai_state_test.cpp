// The unit state: its clocks, aggro and its cooldown with the boss music, the 1-based attack
// lists and the capabilities combat reads through its slots.
#include "framework/ai/unit_ai_state.h"

#include <map>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/sound.h"
#include "framework/ai/ai_behavior_base.h"
#include "tests/framework/ai/ai_test_fixture.h"

namespace actor_test {

class UnitStateAI : public ActorAIBase {
public:
    UnitStateAI() : ActorAIBase("UnitState") {}
    ActorAI* Clone() const override { return new UnitStateAI(*this); }
    void OnAllocateActor(SOActor* actor) override {
        delete actor->ai_state;
        actor->ai_state = new UnitAIState();
    }
};

class UnitAIStateTest : public GameAITest {
protected:
    void SetUp() override {
        GameAITest::SetUp();
        InstallUnitCombatServices();
    }
    SOActor* UnitActor(const char* tags = "") {
        SOActor* actor = Spawn(Type("actors/u" + std::to_string(count_++) + ".xml", new UnitStateAI()));
        actor->tags.AddTags(tags);
        return actor;
    }
    int count_ = 0;
};

TEST_F(UnitAIStateTest, TheCooldownRunsDownToMinusOneAndBlocksAggroMeanwhile) {
    SOActor* actor = UnitActor();
    UnitAIState* state = SOActor::GetUnitAIState(actor);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(SOActor::GetAttackingAIState(actor), state);
    state->flags = UNIT_STATE_AGGRO | UNIT_STATE_ATTACKING;
    state->SetAggroCooldown(0.5f);
    EXPECT_EQ(state->flags, static_cast<uint32_t>(UNIT_STATE_ATTACKING));
    state->Aggro(actor);
    EXPECT_FALSE(state->flags & UNIT_STATE_AGGRO);
    state->Update(0.25f);
    EXPECT_FLOAT_EQ(state->aggro_cooldown, 0.25f);
    EXPECT_FLOAT_EQ(state->time_since_last_attack, 0.25f);
    state->Update(0.25f);  // exactly 0 is not above 0
    EXPECT_EQ(state->aggro_cooldown, -1.0f);
    state->Aggro(actor);
    EXPECT_TRUE(state->flags & UNIT_STATE_AGGRO);
    EXPECT_TRUE(actor->IsAwake());
}

TEST_F(UnitAIStateTest, BossesAndRevengeTargetsStartTheBossMusic) {
    static std::vector<std::string> played;
    played.clear();
    dr_audio_api_t* audio = services_.engine->Patch(&dr_api_t::audio);
    audio->DR_Audio_GetSound = [](const char* name) -> dr_sound_t* {
        static std::map<std::string, dr_sound_t> sounds;
        dr_sound_t& sound = sounds[name];
        sound.name = const_cast<char*>(sounds.find(name)->first.c_str());
        return &sound;
    };
    audio->DR_Audio_PlayMusic = [](dr_sound_t* track, float, float) { played.push_back(track->name); };
    const struct {
        const char* tags;
        std::vector<std::string> music;
    } cases[] = {{"", {}}, {"BOSS", {"music/boss-theme"}}, {"REVENGE_TARGET", {"music/boss-theme"}},
                 {"BOSS,REVENGE_TARGET", {"music/boss-theme"}}};
    for (const auto& c : cases) {
        SOActor* actor = UnitActor(c.tags);
        played.clear();
        SOActor::GetUnitAIState(actor)->Aggro(actor);
        EXPECT_EQ(played, c.music) << c.tags;
    }
}

TEST_F(UnitAIStateTest, AttackListsAreOneBasedAndCapabilitiesReachCombat) {
    SOActor* actor = UnitActor();
    UnitAIState* state = SOActor::GetUnitAIState(actor);
    state->attack_reach.Add(12.0f);
    state->attack_reach.Add(30.0f);
    const struct {
        int32_t index;
        float reach;
    } cases[] = {{0, 12.0f}, {1, 12.0f}, {2, 30.0f}, {3, 0.0f}};
    for (const auto& c : cases) EXPECT_EQ(state->GetAttackReach(c.index), c.reach) << c.index;
    EXPECT_EQ(state->GetAttackVizInfo(1), nullptr);
    state->AddBattleCapability(5);
    state->AddBattleCapability(5);
    EXPECT_EQ(state->battle_capabilities.Count(), 1);
    EXPECT_TRUE(ActorCombat::HasBattleCapability(actor, 5));
    EXPECT_FALSE(ActorCombat::HasBattleCapability(actor, 6));
    state->speed_multiplier = 1.5f;
    EXPECT_EQ(GetCombatServices().unit_get_speed_multiplier(actor), 1.5f);
    EXPECT_EQ(GetCombatServices().unit_get_attack_reach(actor, 2), 30.0f);
    ActorCombat::SetAttackMultiplier(actor, 2.0f);
    EXPECT_EQ(state->attack_multiplier, 2.0f);
}

}  // namespace actor_test
