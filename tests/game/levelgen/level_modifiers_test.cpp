// The level modifiers: names, the random pick, the hooks on generated actors and treasure
// markers, the difficulty and the enemy substitutions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/stage/objects/stage_object.h"
#include "game/levelgen/level_modifiers.h"
#include "tests/game/levelgen/levelgen_fixture.h"

namespace {

using levelgen_test::LevelGenTest;

TEST(LevelModifiersNamesTest, NamesBothWays) {
    const std::pair<int32_t, const char*> names[] = {
        {0, "DOORS_TO_SPIKES"}, {1, "GOLD_RUSH"}, {2, "UNKNOWN"}, {3, "UNKNOWN"}, {4, "UNKNOWN"},
        {5, "UNKNOWN"},         {6, "HARDLEVEL"}, {7, ""},       {9, "UNKNOWN"}, {-1, "UNKNOWN"},
    };
    for (const auto& name : names) EXPECT_STREQ(LevelModifiers::GetName(name.first), name.second) << name.first;

    const std::pair<const char*, int32_t> values[] = {
        {nullptr, 7}, {"", 7}, {"RATS", 7}, {"UNKNOWN", 7}, {"hardlevel", 7},
        {"DOORS_TO_SPIKES", 0}, {"GOLD_RUSH", 1}, {"HARDLEVEL", 6},
    };
    for (const auto& value : values) {
        EXPECT_EQ(LevelModifiers::FromName(value.first), value.second) << (value.first ? value.first : "null");
    }
}

TEST(LevelModifiersNamesTest, TheToolsAndTheRandomPickOfferDoorsAndGold) {
    const Array<int32_t> selectable = LevelModifiers::GetSelectableModifiers();
    ASSERT_EQ(selectable.Count(), 2);
    EXPECT_EQ(selectable[0], LEVEL_MODIFIER_DOORS_TO_SPIKES);
    EXPECT_EQ(selectable[1], LEVEL_MODIFIER_GOLD_RUSH);

    LevelGenerator& generator = LevelGenerator::Get();
    generator.random.Seed(7);
    int seen[2] = {0, 0};
    for (int i = 0; i < 64; i++) {
        const int32_t modifier = LevelModifiers::GetRandomModifier();
        ASSERT_TRUE(modifier == 0 || modifier == 1) << modifier;
        seen[modifier]++;
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    generator.random.Seed(0);
}

TEST(LevelModifiersNamesTest, HardLevelDoublesTheDifficulty) {
    const std::pair<int32_t, float> cases[] = {{LEVEL_MODIFIER_HARDLEVEL, 14.0f}, {LEVEL_MODIFIER_NONE, 7.0f},
                                               {LEVEL_MODIFIER_TROLLS, 7.0f}, {LEVEL_MODIFIER_GOLD_RUSH, 7.0f}};
    for (const auto& c : cases) {
        LevelGenerator::Get().current.modifier = c.first;
        EXPECT_FLOAT_EQ(LevelModifiers::ScaleLevelDifficulty(7.0f), c.second) << c.first;
        EXPECT_FALSE(LevelModifiers::VetoDetail(nullptr));
    }
    LevelGenerator::Get().ResetInstructions();
}

class LevelModifiersTest : public LevelGenTest {
protected:
    ActorType* TypeWithThreat(const std::string& name, const char* threat) {
        const std::string more = threat ? std::string("<array id=\"CUSTOM_KEY_VALUES\"><node id=\"threat_value\" type=\"FLOAT\" value=\"") +
                                              threat + "\"/></array>"
                                        : std::string();
        File(name, TypeFile("", "", more));
        return ActorType::LoadActorType(name.c_str());
    }

    SOActor* SpawnAt(ActorType* type, float x, float y, float angle) {
        SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE, x, y);
        stage_.SetStageObjectAngle(actor, angle);
        return actor;
    }

    static std::vector<SOActor*> ActorsOfType(Stage* stage, const char* name) {
        std::vector<SOActor*> found;
        for (int i = 0; i < stage->GetNumActors(); i++) {
            SOActor* actor = stage->GetActorByIndex(i);
            if (actor && actor->GetActorType() && strcmp(actor->GetActorType()->GetFileName(), name) == 0) {
                found.push_back(actor);
            }
        }
        return found;
    }
};

TEST_F(LevelModifiersTest, TreasureMarkersUnderEachModifier) {
    ActorType* marker_type = Type("actors/markers/treasure.xml");
    Type("actors/interactive/chest-treasure.xml");
    struct Case {
        int32_t modifier;
        std::vector<bool> handled;
    };
    const Case cases[] = {
        {LEVEL_MODIFIER_HARDLEVEL, {true, false, false}},  // one bloodstone chest per generation
        {LEVEL_MODIFIER_GOLD_RUSH, {true, true, true}},
        {LEVEL_MODIFIER_NONE, {false, false, false}},
        {LEVEL_MODIFIER_DOORS_TO_SPIKES, {false, false, false}},
    };
    for (const Case& c : cases) {
        LevelGenerator::Get().current.modifier = c.modifier;
        LevelGenerator::Get().hard_level_chest_placed = false;
        std::vector<SOActor*> markers;
        for (int i = 0; i < 3; i++) markers.push_back(SpawnAt(marker_type, 20.0f + 30.0f * i, 40.0f, 0.5f * i));
        std::vector<bool> handled;
        for (SOActor* marker : markers) handled.push_back(LevelModifiers::OnTreasure(marker, &stage_));
        EXPECT_EQ(handled, c.handled) << c.modifier;

        const std::vector<SOActor*> chests = ActorsOfType(&stage_, "actors/interactive/chest-treasure.xml");
        int expected_chests = 0;
        for (bool h : c.handled) expected_chests += h ? 1 : 0;
        ASSERT_EQ(static_cast<int>(chests.size()), expected_chests) << c.modifier;
        for (size_t i = 0; i < chests.size(); i++) {
            EXPECT_FLOAT_EQ(chests[i]->transform.stage_position[0], markers[i]->transform.stage_position[0]);
            EXPECT_FLOAT_EQ(chests[i]->transform.stage_position[1], 40.0f);
            EXPECT_FLOAT_EQ(chests[i]->transform.GetStageAngle(), markers[i]->transform.GetStageAngle());
            const bool bloodstone = c.modifier == LEVEL_MODIFIER_HARDLEVEL;
            EXPECT_EQ(chests[i]->key_values.GetKeyValueFloat("override_loot_type_chance", 0.0f), bloodstone ? 1.0f : 0.0f);
            EXPECT_STREQ(chests[i]->key_values.GetKeyValueString("override_loot_type", ""), bloodstone ? "bloodstone" : "");
        }
        EXPECT_EQ(LevelGenerator::Get().hard_level_chest_placed, c.modifier == LEVEL_MODIFIER_HARDLEVEL);
        for (SOActor* chest : chests) stage_.DeleteStageObject(chest);
        for (SOActor* marker : markers) stage_.DeleteStageObject(marker);
    }
}

TEST_F(LevelModifiersTest, DoorsToSpikesTurnsCatacombGatesIntoBarricades) {
    ActorType* gate_type = Type("actors/interactive/gate-catacomb-locked-red.xml");
    ActorType* other_type = Type("actors/doors/gate-wood.xml");
    Type("actors/destroyables/terrain-barricade.xml");
    for (int32_t modifier : {LEVEL_MODIFIER_DOORS_TO_SPIKES, LEVEL_MODIFIER_GOLD_RUSH}) {
        LevelGenerator::Get().current.modifier = modifier;
        SOActor* gate = SpawnAt(gate_type, 50.0f, 60.0f, 1.25f);
        SOActor* other = SpawnAt(other_type, 80.0f, 60.0f, 0.0f);
        SOActor* after = LevelModifiers::OnGeneratedActor(gate);
        EXPECT_EQ(LevelModifiers::OnGeneratedActor(other), other);
        const std::vector<SOActor*> barricades = ActorsOfType(&stage_, "actors/destroyables/terrain-barricade.xml");
        if (modifier == LEVEL_MODIFIER_DOORS_TO_SPIKES) {
            ASSERT_EQ(barricades.size(), 1u);
            EXPECT_EQ(after, barricades[0]);
            EXPECT_TRUE(ActorsOfType(&stage_, "actors/interactive/gate-catacomb-locked-red.xml").empty());
            EXPECT_FLOAT_EQ(after->transform.stage_position[0], 50.0f);
            EXPECT_FLOAT_EQ(after->transform.stage_position[1], 60.0f);
            EXPECT_FLOAT_EQ(after->transform.GetStageAngle(), 1.25f);
        } else {
            EXPECT_EQ(after, gate);
            EXPECT_TRUE(barricades.empty());
        }
        stage_.DeleteStageObject(after);
        stage_.DeleteStageObject(other);
    }
}

TEST_F(LevelModifiersTest, EnemySubstitutionFollowsTheThreat) {
    ActorType* rat = TypeWithThreat("actors/enemies/gutter-rat.xml", nullptr);
    ActorType* troll = TypeWithThreat("actors/enemies/minibosses/cave-troll.xml", nullptr);  // threat 1 by default
    ActorType* mage = TypeWithThreat("actors/enemies/fire-mage.xml", "3.0");
    ActorType* weak = TypeWithThreat("actors/enemies/weak.xml", "0.2");
    ActorType* middling = TypeWithThreat("actors/enemies/middling.xml", "0.5");
    ActorType* strong = TypeWithThreat("actors/enemies/strong.xml", "1.5");
    struct Case {
        int32_t modifier;
        ActorType* type;
        ActorType* expected;
    };
    const Case cases[] = {
        {LEVEL_MODIFIER_TROLLS, weak, weak},          // 0.2 x 2.2 = 0.44 < 1
        {LEVEL_MODIFIER_TROLLS, middling, troll},     // 1.1 >= 1
        {LEVEL_MODIFIER_FIRE_MAGES, troll, troll},    // 2.2 < 3
        {LEVEL_MODIFIER_FIRE_MAGES, strong, mage},    // 3.3 >= 3
        {LEVEL_MODIFIER_RATS, strong, rat},
        {LEVEL_MODIFIER_RATS, weak, rat},
        {LEVEL_MODIFIER_HARDLEVEL, weak, weak},
        {LEVEL_MODIFIER_NONE, strong, strong},
    };
    for (const Case& c : cases) {
        LevelGenerator::Get().current.modifier = c.modifier;
        EXPECT_EQ(LevelModifiers::SubstituteEnemyType(c.type), c.expected)
            << c.modifier << " " << c.type->GetFileName();
    }
}

}  // namespace
