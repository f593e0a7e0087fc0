// The tutorial quest over the project's biomes: a new game's first quest is the dungeon biome's
// tutorial, on its hand-made stage, added to the world once; once the tutorial is done the first
// quest is another.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/quest.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/world_gen_module.h"
#include "game/saves/world_state.h"
#include "tests/game/levelgen/levelgen_fixture.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/support/profile_services.h"

namespace {

constexpr const char* kBiomeIds[] = {"dungeon", "sewers", "palace", "crypts"};

const char* WorldCompletedQuests() {
    const GloomkinModuleWorldState* world = GetWorldState();
    return world ? world->GetCompletedQuestsText() : "";
}

class TutorialQuestTest : public levelgen_test::LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        for (const char* id : kBiomeIds) ProjectBiome(id);
        BiomeDatabase::Load();
        BiomeDatabase::completed_quests = WorldCompletedQuests;
        Profile::SetCurrent(&profile_);
    }
    void TearDown() override {
        GloomkinGame::Instance().level_flow.ClearQuest();
        Profile::SetCurrent(nullptr);
        BiomeDatabase::completed_quests = nullptr;
        for (const char* id : kBiomeIds) {
            const std::string file = std::string(kFolder) + "/" + id + ".xml";
            DataManager::GetProgramInstance().UnloadDatabaseByName(file.c_str());
        }
        LevelGenTest::TearDown();
    }
    int TutorialCount() const {
        int count = 0;
        for (const Quest* quest : world_->GetQuests()) count += strcmp(quest->id.c_str(), "TUTORIAL") == 0 ? 1 : 0;
        return count;
    }

    DMDatabase database_;
    Profile profile_{&database_};
    ScopedWorldState world_;
    GloomkinModuleWorldGen& world_gen_ = *GloomkinGame::Instance().world_gen;
};

TEST_F(TutorialQuestTest, TheFirstQuestIsTheTutorialStageUntilTheTutorialIsDone) {
    const struct {
        bool tutorial_done;
        bool started_before;  // the first quest was started once already (a retry)
        bool tutorial_chosen;
    } kCases[] = {
        {false, false, true},
        {false, true, true},
        {true, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.tutorial_done) + std::to_string(c.started_before));
        world_gen_.Reset(WorldStateBase::kResetFull);
        profile_.SetAcknowledged("tutorial", "done", c.tutorial_done);
        ASSERT_EQ(0, TutorialCount());
        GloomkinGame& game = GloomkinGame::Instance();
        if (c.started_before) game.StartFirstQuest();
        game.StartFirstQuest();

        const Quest* quest = game.level_flow.current_quest;
        ASSERT_NE(nullptr, quest);
        EXPECT_EQ(c.tutorial_chosen, strcmp(quest->id.c_str(), "TUTORIAL") == 0) << quest->id.c_str();
        EXPECT_EQ(c.tutorial_chosen ? 1 : 0, TutorialCount());
        if (!c.tutorial_chosen) continue;
        EXPECT_STREQ("stages/handmade/tutorial.xml", quest->forced_level.c_str());
        EXPECT_EQ(1, quest->length);
        EXPECT_STREQ("dungeon", quest->biome ? quest->biome->id.c_str() : "");
        EXPECT_TRUE(quest->started);
    }
}

}  // namespace
