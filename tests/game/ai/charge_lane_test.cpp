// The charge's ground warning: as a charger lowers its shoulder, a lane as wide as it and as
// long as its run lies on the ground ahead of it, in the project's charge record, until the
// run starts; a charger that cannot start its run shows none.
#include <cmath>
#include <string>

#include "framework/actors/actor_animation.h"
#include "game/ai/ai_behavior_attack_charge.h"
#include "game/ai/unit_stand_ins.h"
#include "tests/game/ai/ranged_fixture.h"

namespace actor_test {

class ChargeLaneTest : public RangedTest {
protected:
    void SetUp() override {
        RangedTest::SetUp();
        for (const char* word : {"charge_attack", "charge_attack_end"}) {
            if (!GetCommandWordId(word)) RegisterCommandWord(word, "");
        }
        ProjectFile("viz-infos.xml");
        VizInfo::LoadVizInfos();
        FlattenFloor();
        UnitsGameRandom().Seed(7);
    }

    // A charger at (100, 100) facing +x: radius 10, range 200; its charge winds up for the
    // given time before "charge_attack", with the animation's own record when one is named.
    SOActor* Charger(float wind_up, const char* warn_viz = nullptr) {
        std::string keys;
        if (warn_viz) keys = std::string(" key_values=\"{{STRING,|Q|warn_viz|Q|,|Q|") + warn_viz + "|Q|}}\"";
        const std::string charge = "<node id=\"attack_charge\" category=\"attack\" forced_animation_length_in_seconds=\"1.4\"" +
                                   keys + " event_0_trigger_time=\"" + std::to_string(wind_up) +
                                   "\" event_0_id=\"go\" event_0_command_word=\"charge_attack\"/>";
        ActorType* type = TypeWith("actors/charger" + std::to_string(types_++) + ".xml", new ActorAIUnit(),
                                   "<array id=\"AI_BEHAVIORS\"><node id=\"AttackCharge\"/></array>"
                                   "<array id=\"ANIMATIONS\">" + charge + "</array>" + Collider(10),
                                   "<node id=\"range\" value=\"200\"/><node id=\"damage\" value=\"7\"/>"
                                   "<node id=\"actor_flags\" value=\"SOLID\"/><node id=\"friend_group\" value=\"ENEMIES\"/>");
        SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE, 100, 100);
        actor->state = ACTOR_STATE_ALIVE;
        actor->GetAI()->OnGameStart(actor);
        return actor;
    }
    static AIBehaviorAttackCharge* Charge(SOActor* actor) {
        return static_cast<AIBehaviorAttackCharge*>(ActorAIBehavioralBase::FindBehaviorByName(actor, "AttackCharge"));
    }
    static AttackVisualizer& Telegraphs() { return GloomkinGame::Instance().attack_telegraphs; }
};

TEST_F(ChargeLaneTest, TheLaneLiesAheadAsWideAsTheChargerUntilTheRunStarts) {
    SOActor* charger = Charger(0.5f);
    SOActor* target = Kind(ACTOR_KIND_PLAYER, 280, 100, "PLAYERS", "target");
    SetUnitAttackTarget(charger, target);
    ASSERT_EQ(Telegraphs().entries.Count(), 0);
    Charge(charger)->Think(charger, 0.02f);
    ASSERT_NE(charger->FindPlayingAnimation("attack_charge"), nullptr);
    ASSERT_EQ(Telegraphs().entries.Count(), 1);
    const AttackDamageArea& lane = Telegraphs().entries[0].area;
    EXPECT_EQ(lane.shape, ATTACK_SHAPE_CIRCLE_SWEEP);
    EXPECT_EQ(lane.mode, AttackVisualizer::kModeWarning);
    EXPECT_FLOAT_EQ(lane.size, 10.0f);  // the charger's width
    // From in front of the charger along its facing to the end of its run and its own width.
    const float reach = ActorCombat::GetAttackRangeWithReach(charger, 0);
    EXPECT_NEAR(lane.start[0], 110.0f, 0.01f);
    EXPECT_NEAR(lane.start[1], 100.0f, 0.01f);
    EXPECT_NEAR(lane.end[0], 100.0f + reach + 10.0f, 0.01f);
    EXPECT_NEAR(lane.end[1], 100.0f, 0.01f);
    EXPECT_GT(lane.end[0], target->transform.stage_position[0]);  // the target stands in it
    // The project's charge record: its orange and dashed edges.
    const VizInfo* record = VizInfo::GetVizInfo("charge_lane");
    ASSERT_NE(record, VizInfo::GetDefault());
    EXPECT_TRUE(lane.dashed);
    EXPECT_FLOAT_EQ(lane.color[1], record->color[1]);
    // It runs out as the run starts.
    EXPECT_FLOAT_EQ(lane.time_step, 0.5f);
    Telegraphs().Update(0.45f);
    EXPECT_EQ(Telegraphs().entries.Count(), 1);
    Telegraphs().Update(0.1f);
    EXPECT_EQ(Telegraphs().entries.Count(), 0);
}

TEST_F(ChargeLaneTest, TheAnimationsRecordIsUsedAndABlockedChargeShowsNoLane) {
    SOActor* charger = Charger(0.8f, "ground_slam");
    SOActor* target = Kind(ACTOR_KIND_PLAYER, 280, 100, "PLAYERS", "target");
    SetUnitAttackTarget(charger, target);
    Charge(charger)->Think(charger, 0.02f);
    ASSERT_EQ(Telegraphs().entries.Count(), 1);
    const VizInfo* slam = VizInfo::GetVizInfo("ground_slam");
    EXPECT_FLOAT_EQ(Telegraphs().entries[0].area.color[1], slam->color[1]);
    EXPECT_FLOAT_EQ(Telegraphs().entries[0].area.time_step, 0.8f);
    Telegraphs().Clear();
    stage_.KillActorQuietly(charger);

    // Out of line with the target: no charge, no lane.
    SOActor* other = Charger(0.5f);
    target->transform.stage_position[1] = 200.0f;
    SetUnitAttackTarget(other, target);
    Charge(other)->Think(other, 0.02f);
    EXPECT_EQ(other->FindPlayingAnimation("attack_charge"), nullptr);
    EXPECT_EQ(Telegraphs().entries.Count(), 0);
}

}  // namespace actor_test
