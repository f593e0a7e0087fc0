// The world-state module: its upgrade table and character skills as the game's, the world
// saved into and loaded back from the current profile (also a save from before the currency
// list), failed runs (normal, against a boss, repeating, in an endless challenge), won runs
// that raise the new-game level, unlocked trinkets, monsters met, the death and full resets
// and the item uids after a reset.
#include "game/saves/world_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/data/profile.h"
#include "framework/actors/actor_type.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/challenge_module.h"
#include "game/saves/item_stash.h"
#include "tests/game/items/items_fixture.h"
#include "tests/game/saves/world_state_support.h"

namespace {

std::vector<std::string>& SentEvents() {
    static std::vector<std::string> events;
    return events;
}
void RecordEvent(int, int, const char* name, const dr_string_list_t*) { SentEvents().push_back(name ? name : ""); }

class WorldStateTest : public items_test::ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        SentEvents().clear();
        services_.engine->Fake(&dr_api_t::statistics)->DR_Statistics_SendEvent = RecordEvent;
        Profile::SetCurrent(&profile_);
        challenge_ = GloomkinGame::Instance().challenge;
        File("currencies.xml", "<root><array id=\"currencies\"><node id=\"COIN\" icon=\"coin.png\"/>"
                               "<node id=\"BLOODSTONE\" icon=\"stone.png\"/></array></root>");
        ItemFile({{"SWORD", "slot=\"WEAPON\"", ""}, {"TRINKET", "slot=\"TRINKET\"", ""}});
        NewWorld();
    }
    void TearDown() override {
        GloomkinGame& game = GloomkinGame::Instance();
        game.level_flow.current_quest = nullptr;
        game.challenge = challenge_;
        game.announcements.Clear();
        // The records hold items of the database the items fixture frees.
        world_.reset();
        ItemStash::Instance().Clear();
        Profile::SetCurrent(nullptr);
        DataManager::GetProgramInstance().UnloadDatabaseByName("currencies.xml");
        SentEvents().clear();
        ItemsTest::TearDown();
    }

    // A new world state in the game core, started up as the program starts it.
    GloomkinModuleWorldState& NewWorld() {
        world_.reset();
        world_.reset(new ScopedWorldState);
        (*world_)->OnInit();
        return World();
    }
    GloomkinModuleWorldState& World() { return **world_; }

    // A quest of the world's list, the one being played.
    Quest* PlayedQuest(const char* id) {
        Quest* quest = new Quest();
        quest->id = id;
        World().AddQuest(quest);
        GloomkinGame::Instance().level_flow.current_quest = quest;
        return quest;
    }

    GXItem* Equip(int32_t slot, const char* type) {
        GXItem* item = ItemDatabase::Instance().CreateItem(type, 1, -1);
        EXPECT_TRUE(World().players[slot].EquipItem(item, true)) << type;
        return item;
    }
    static const char* TypeIn(const PlayerData& record, int32_t item_slot) {
        const GXItem* item = record.inventory.GetItemInSlot(item_slot);
        return item && item->item_type ? item->item_type->id.c_str() : "";
    }

    DMDatabase database_;
    Profile profile_{&database_};
    GloomkinModuleChallenge* challenge_ = nullptr;
    std::unique_ptr<ScopedWorldState> world_;
};

TEST_F(WorldStateTest, WhileItLivesItsUpgradeTableIsTheGamesAndItsCharacterGivesTheSkills) {
    GloomkinModuleWorldState& world = World();
    EXPECT_EQ(&Upgrades::Game(), &world.upgrades);
    *world.character.skills.GetOrAdd("LUCK") = 2;
    EXPECT_EQ(Upgrades::Game().GetCharacterSkillLevel("LUCK"), 0) << "no character";
    world.data.character_seed = 3;
    EXPECT_EQ(Upgrades::Game().GetCharacterSkillLevel("LUCK"), 2);
    const Upgrades* own = &world.upgrades;
    world_.reset();
    EXPECT_NE(&Upgrades::Game(), own);
    EXPECT_EQ(Upgrades::Services().character_skill_level, nullptr);
}

TEST_F(WorldStateTest, TheWorldIsSavedIntoTheProfileAndLoadedBack) {
    GloomkinModuleWorldState& saved = World();
    Quest* quest = new Quest();
    quest->id = "Q1";
    saved.AddQuest(quest);
    saved.data.time = 5;
    saved.world_stats.enemies_killed = 7;
    saved.AddCoins(30);
    saved.AddBloodStones(4);
    Equip(1, "SWORD");
    saved.SaveWorldState();

    GloomkinModuleWorldState& loaded = NewWorld();
    EXPECT_EQ(loaded.GetQuestCount(), 0);
    loaded.LoadWorldState();
    ASSERT_EQ(loaded.GetQuestCount(), 1);
    EXPECT_STREQ(loaded.GetQuestAt(0)->id.c_str(), "Q1");
    EXPECT_EQ(loaded.GetQuestAt(0)->world_index, 0);
    EXPECT_EQ(loaded.GetWorldTime(), 5);
    EXPECT_EQ(loaded.world_stats.enemies_killed, 7);
    EXPECT_EQ(loaded.world_stats.coins_lifetime, 30);
    EXPECT_EQ(loaded.currencies.GetCurrencyValue("COIN"), 30);
    EXPECT_EQ(loaded.GetBloodStones(), 4);
    EXPECT_EQ(loaded.data.career_points, 4);
    EXPECT_STREQ(TypeIn(loaded.players[1], ITEM_SLOT_WEAPON), "SWORD");
    EXPECT_STREQ(TypeIn(loaded.players[0], ITEM_SLOT_WEAPON), "");
    DMArray* loadout = profile_.CopyArray("player_saved_loadout_1");
    EXPECT_NE(loadout, nullptr);
    delete loadout;
}

TEST_F(WorldStateTest, ASaveWithoutTheCurrencyListTakesItsCoinsAndBloodstonesFromTheOldKeys) {
    const struct {
        const char* currencies;  // WS_CURRENCIES
        int32_t coins, bloodstones, all_time_bloodstones;
    } cases[] = {{"", 12, 3, 9}, {"COIN;50;BLOODSTONE;6", 50, 6, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.currencies);
        WorldStateData old;
        old.coins = 12;
        old.current_points = 3;
        old.career_points = 9;
        old.currencies = c.currencies;
        old.SaveToProfile(GloomkinModuleWorldState::kWorldArray, GloomkinModuleWorldState::kWorldNode);
        GloomkinModuleWorldState& world = NewWorld();
        world.LoadWorldState();
        EXPECT_EQ(world.currencies.GetCurrencyValue("COIN"), c.coins);
        EXPECT_EQ(world.GetBloodStones(), c.bloodstones);
        EXPECT_EQ(world.currencies.GetAllTimeCurrencyValue("BLOODSTONE"), c.all_time_bloodstones);
    }
}

TEST_F(WorldStateTest, AFailedRunCostsTheCharacterAndFailsTheQuestUnlessItHoldsOn) {
    StageObjectCreateInfo info;
    info.type = SO_TYPE_ACTOR;
    SOActor* altar = static_cast<SOActor*>(stage_.CreateStageObject(info));
    stage_.FinishStageObjectCreation(altar, false);
    GloomkinModuleChallenge challenge;
    challenge.endless = true;
    challenge.altar.Set(altar);
    const struct {
        const char* run;
        bool has_boss, repeating, endless;
        bool failed, character_kept, world_advanced;
    } cases[] = {
        {"a quest", false, false, false, true, false, true},
        {"a boss quest", true, false, false, false, false, true},
        {"a repeating quest", false, true, false, false, false, true},
        {"an endless challenge", false, false, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        GloomkinModuleWorldState& world = NewWorld();
        GloomkinGame::Instance().challenge = c.endless ? &challenge : challenge_;
        Quest* quest = PlayedQuest("RUN");
        quest->has_boss = c.has_boss;
        quest->repeating = c.repeating;
        world.data.character_seed = 7;
        const int32_t time = world.GetWorldTime();
        world.OnQuestFailed();
        EXPECT_EQ(quest->failed, c.failed);
        EXPECT_EQ(quest->retries, 1);
        EXPECT_EQ(world.GetCharacterSeed(), c.character_kept ? 7 : -1);
        EXPECT_EQ(world.GetWorldTime(), time + (c.world_advanced ? 1 : 0));
        GloomkinGame::Instance().level_flow.current_quest = nullptr;
    }
}

TEST_F(WorldStateTest, EachWonNewGameQuestRaisesTheMaximumNewGameLevelAndTheFirstEndsTheGame) {
    GloomkinModuleWorldState& world = World();
    Quest* quest = PlayedQuest("THRONE");
    quest->increase_new_game = true;
    world.OnQuestCompleted(quest, 0);
    world.OnQuestCompleted(quest, 0);
    EXPECT_EQ(world.GetMaxNewGameLevel(), 2);
    EXPECT_EQ(SentEvents(), std::vector<std::string>({"GameProgressEnd"}));
    EXPECT_TRUE(quest->completed);
    EXPECT_EQ(world.GetQuestsCompleted(), 2);
}

TEST_F(WorldStateTest, ATrinketIsUnlockedOnceAndOnlyATrinket) {
    AffixFile({{"LUCKY", "slot=\"TRINKET\""}, {"SHARP", "slot=\"WEAPON\""}});
    const AffixType* lucky = ItemDatabase::Instance().GetAffixType("LUCKY");
    const AffixType* sharp = ItemDatabase::Instance().GetAffixType("SHARP");
    GloomkinModuleWorldState& world = World();
    world.UnlockTrinket(lucky);
    world.UnlockTrinket(lucky);
    world.UnlockTrinket(sharp);
    EXPECT_EQ(world.data.trinkets.Count(), 1);
    EXPECT_TRUE(world.IsTrinketUnlocked(lucky));
    EXPECT_FALSE(world.IsTrinketUnlocked(sharp));
}

TEST_F(WorldStateTest, AMonsterIsAnnouncedTheFirstTimeItIsMetUnlessKeptOutOfTheBestiary) {
    ActorType rat("actors/rat.xml");
    ActorType ghost("actors/ghost.xml");
    ghost.custom_key_values.SetKeyValueBoolean("in_bestiary", false);
    GloomkinModuleWorldState& world = World();
    EXPECT_FALSE(world.HasEncounter(&rat));
    for (const ActorType* met : {&rat, &rat, &ghost}) world.AddEncounter(met);
    EXPECT_EQ(world.data.encounters.Count(), 2);
    EXPECT_TRUE(world.HasEncounter(&rat));
    EXPECT_TRUE(world.HasEncounter(&ghost));
    EXPECT_FALSE(world.HasEncounter(nullptr));
    const Array<Announcements::Banner>& banners = GloomkinGame::Instance().announcements.queued;
    ASSERT_EQ(banners.Count(), 1);
    EXPECT_EQ(banners[0].kind, 8);
    EXPECT_EQ(banners[0].duration, 3.0f);
    EXPECT_EQ(banners[0].player, -1);
}

TEST_F(WorldStateTest, ADeathResetKeepsTheTrinketAndTheRestOnlyWhenTheSettingSaysSo) {
    AffixFile({{"LUCKY", "slot=\"TRINKET\""}});
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "items kept" : "items lost");
        Settings(std::string("<node id=\"PLAYER_HIT_POINTS\" value=\"300\"/>") +
                 (keep ? "<node id=\"KEEP_ITEMS_AFTER_DEATH\" value=\"1\"/>" : ""));
        GloomkinModuleWorldState& world = NewWorld();
        Equip(0, "SWORD");
        world.EquipTrinket(ItemDatabase::Instance().GetAffixType("LUCKY"));
        world.ResetWorldState(WorldStateBase::kResetAfterDeath);
        EXPECT_STREQ(TypeIn(world.players[0], ITEM_SLOT_WEAPON), keep ? "SWORD" : "");
        for (const PlayerData& record : world.players) EXPECT_STREQ(TypeIn(record, ITEM_SLOT_TRINKET), "TRINKET");
        for (int32_t health : world.data.health) EXPECT_EQ(health, 300);
    }
}

TEST_F(WorldStateTest, AfterAFullResetTheFirstItemUidIsZero) {
    GloomkinModuleWorldState& world = World();
    world.NextItemUid();
    world.NextItemUid();
    world.ResetWorldState(WorldStateBase::kResetFull);
    EXPECT_EQ(world.NextItemUid(), 0);
    EXPECT_EQ(world.NextItemUid(), 1);
}

}  // namespace
