// The statistics module: kills and deaths by the kinds of the killed actor and its killer, damage
// dealt and taken, healing and revives, time outside the hub, money with fractions stored as an
// integer, levels completed except tutorial stages, and the found and seen lists kept in the
// profile.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "game/items/affix_type.h"
#include "game/items/damage_rules.h"
#include "game/items/item_database.h"
#include "game/items/item_game_services.h"
#include "game/items/item_type.h"
#include "game/modules/achievements_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/stats_module.h"
#include "game/saves/player_data.h"
#include "game/saves/world_state.h"
#include "tests/framework/actors/actor_stage_fixture.h"
#include "tests/game/modules/recorded_unlocks.h"

namespace stats_module_test {

class StatsModuleTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        Profile::SetCurrent(&profile_);
        unlock_test::Start();
        File(AffixType::kFile, "<root>" + Type("HASTE", "GLOBAL") + Type("GREED", "GLOBAL") +
                                   Type("CHARM", "TRINKET") + "</root>");
        ItemDatabase::Instance().LoadAffixTypes();
        File(ItemType::kFile, "<root>" + Type("SWORD", "WEAPON") + Type("DEFAULT_HAT", "HEAD") +
                                  Type("AXE", "WEAPON") + "</root>");
        ItemDatabase::Instance().LoadItemTypes();
        InstallItemGameServices(&game_.services);
        stats_ = game_.stats;
    }
    void TearDown() override {
        for (SOActor* actor : actors_) {
            AttachActorPlayerData(actor, nullptr);
            delete actor->ai_state;
            actor->ai_state = nullptr;
        }
        for (std::unique_ptr<PlayerData>& data : data_) data.reset();
        game_.SetWorldState(nullptr);
        RemoveItemGameServices(&game_.services);
        ItemDatabase::Instance().Free();
        ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
        unlock_test::Stop();
        Profile::SetCurrent(nullptr);
        ActorStageTest::TearDown();
    }

    static std::string Type(const char* id, const char* slot) {
        return std::string("<array id=\"") + id + "\"><node id=\"info\" slot=\"" + slot + "\"/></array>";
    }
    static const ItemType* Item(const char* id) { return ItemDatabase::Instance().GetItemType(id); }
    static const AffixType* Perk(const char* id) { return ItemDatabase::Instance().GetAffixType(id); }

    // An actor of the kind (NONE: no actor) on the stage.
    SOActor* Actor(int32_t kind) {
        if (kind == ACTOR_KIND_NONE) return nullptr;
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        stage_.FinishStageObjectCreation(actor, false);
        GloomkinAIState* state = new GloomkinAIState;
        state->actor_kind = kind;
        actor->ai_state = state;
        actors_.push_back(actor);
        return actor;
    }
    // A PLAYER actor in the slot of the game, with its own player data.
    SOActor* Player(int slot) {
        SOActor* actor = Actor(ACTOR_KIND_PLAYER);
        data_[slot].reset(new PlayerData);
        AttachActorPlayerData(actor, data_[slot].get());
        game_.players.players[slot].Set(actor);
        return actor;
    }
    static const GameStats& StatsOf(const SOActor* actor) {
        return dynamic_cast<PlayerData*>(FindActorPlayerData(actor))->stats;
    }
    int32_t Stat(const char* name) const { return profile_.GetStat(name); }

    template <typename T>
    static std::vector<std::string> Ids(const Array<const T*>& list, const char* (*id)(const T*)) {
        std::vector<std::string> ids;
        for (const T* entry : list) ids.push_back(id(entry));
        return ids;
    }
    std::vector<std::string> FoundIds() const {
        return Ids(stats_->GetFoundItemTypes(), game_.services.get_item_type_id);
    }
    std::vector<std::string> UsedIds() const { return Ids(stats_->GetUsedPerks(), game_.services.get_perk_id); }
    std::vector<std::string> SeenIds() const { return Ids(stats_->GetSeenPerks(), game_.services.get_perk_id); }

    GloomkinGame game_;
    GloomkinModuleStats* stats_ = nullptr;
    DMDatabase database_;
    Profile profile_{&database_};
    std::unique_ptr<PlayerData> data_[PlayerManager::kMaxPlayers];
    std::vector<SOActor*> actors_;
};

TEST_F(StatsModuleTest, AKillCountsByTheKindsOfTheKilledActorAndItsLastDamager) {
    const struct {
        const char* what;
        int32_t killed;
        int32_t killer;  // NONE: nothing damaged the killed actor
        bool deflected;  // the killer carries "DEFLECTED"
        int32_t player_kills, player_deaths, trap_kills, deflected_kills;
    } cases[] = {
        {"a unit by a player", ACTOR_KIND_UNIT, ACTOR_KIND_PLAYER, false, 1, 0, 0, 0},
        {"a unit by a trap, no player involved", ACTOR_KIND_UNIT, ACTOR_KIND_TRAP, false, 0, 0, 1, 0},
        {"a unit by a deflected projectile", ACTOR_KIND_UNIT, ACTOR_KIND_PROJECTILE, true, 0, 0, 0, 1},
        {"a unit by another unit", ACTOR_KIND_UNIT, ACTOR_KIND_UNIT, false, 0, 0, 0, 0},
        {"a unit nothing damaged", ACTOR_KIND_UNIT, ACTOR_KIND_NONE, false, 0, 0, 0, 0},
        {"a player by a trap", ACTOR_KIND_PLAYER, ACTOR_KIND_TRAP, false, 0, 1, 0, 0},
        {"a player by a deflected projectile", ACTOR_KIND_PLAYER, ACTOR_KIND_PROJECTILE, true, 0, 1, 0, 0},
        {"a breakable by a player", ACTOR_KIND_BREAKABLE, ACTOR_KIND_PLAYER, false, 0, 0, 0, 0},
    };
    game_.players.count = 2;
    SOActor* killer_player = Player(0);
    SOActor* victim_player = Player(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t kills = StatsOf(killer_player).enemies_killed;
        const int32_t deaths = StatsOf(victim_player).deaths;
        const int32_t trap_kills = stats_->GetEnemiesKilledByTrap();
        const int32_t deflected_kills = stats_->GetEnemiesKilledByDeflectedProjectiles();
        SOActor* killed = c.killed == ACTOR_KIND_PLAYER ? victim_player : Actor(c.killed);
        SOActor* killer = c.killer == ACTOR_KIND_PLAYER ? killer_player : Actor(c.killer);
        if (killer && c.deflected) killer->tags.AddTag("DEFLECTED");
        killed->last_damage.dealer.Set(killer);
        stats_->OnActorKilled(killed);
        EXPECT_EQ(StatsOf(killer_player).enemies_killed - kills, c.player_kills);
        EXPECT_EQ(StatsOf(victim_player).deaths - deaths, c.player_deaths);
        EXPECT_EQ(stats_->GetEnemiesKilledByTrap() - trap_kills, c.trap_kills);
        EXPECT_EQ(stats_->GetEnemiesKilledByDeflectedProjectiles() - deflected_kills, c.deflected_kills);
        EXPECT_EQ(Stat(GloomkinModuleStats::kTrapKillsStat), stats_->GetEnemiesKilledByTrap());
    }
}

TEST_F(StatsModuleTest, DamageCountsForAPlayerDealingToAUnitAndForAPlayerTakingIt) {
    const struct {
        const char* what;
        int32_t dealer, receiver;  // PLAYER: the players of slots 0 and 1
        float dealt, taken;        // the dealing and the receiving player's new counts
    } cases[] = {
        {"player hits unit", ACTOR_KIND_PLAYER, ACTOR_KIND_UNIT, 7.5f, 0.0f},
        {"unit hits player", ACTOR_KIND_UNIT, ACTOR_KIND_PLAYER, 0.0f, 7.5f},
        {"player hits player", ACTOR_KIND_PLAYER, ACTOR_KIND_PLAYER, 0.0f, 7.5f},
        {"player hits breakable", ACTOR_KIND_PLAYER, ACTOR_KIND_BREAKABLE, 0.0f, 0.0f},
        {"no dealer", ACTOR_KIND_NONE, ACTOR_KIND_PLAYER, 0.0f, 0.0f},
    };
    game_.players.count = 2;
    SOActor* players[2] = {Player(0), Player(1)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SOActor* dealer = c.dealer == ACTOR_KIND_PLAYER ? players[0] : Actor(c.dealer);
        SOActor* receiver = c.receiver == ACTOR_KIND_PLAYER ? players[1] : Actor(c.receiver);
        const float dealt = StatsOf(players[0]).damage_dealt;
        const float taken = StatsOf(players[1]).hit_points_lost;
        DamageInfo damage;
        damage.amount = 7.5f;
        damage.dealer.Set(dealer);
        damage.target.Set(receiver);
        stats_->OnDamage(&damage);
        EXPECT_FLOAT_EQ(StatsOf(players[0]).damage_dealt - dealt, c.dealt);
        EXPECT_FLOAT_EQ(StatsOf(players[1]).hit_points_lost - taken, c.taken);
    }
    stats_->OnDamage(nullptr);
}

TEST_F(StatsModuleTest, HealingAndRevivesCountForPlayersOnly) {
    game_.players.count = 1;
    SOActor* player = Player(0);
    SOActor* unit = Actor(ACTOR_KIND_UNIT);
    stats_->AddHealing(unit, player, 4.0f);
    stats_->AddHealing(player, unit, 9.0f);
    stats_->AddReviveDone(unit, player);
    stats_->AddReviveDone(player, unit);
    stats_->AddReviveDone(player, nullptr);
    EXPECT_FLOAT_EQ(StatsOf(player).hit_points_gained, 4.0f);
    EXPECT_EQ(StatsOf(player).revives_done, 1);
}

TEST_F(StatsModuleTest, TheDamageRulesHealingReachesTheHealedPlayersStatistics) {
    // The rules tell the process's game core; the count lands in the player's own data.
    SOActor* player = Player(0);
    player->attributes.max_hit_points = 10.0f;
    player->attributes.hit_points = 10.0f;
    SOActor* unit = Actor(ACTOR_KIND_UNIT);
    DamageRules::HealActor(unit, player, 2.5f);
    DamageRules::HealActor(player, unit, 9.0f);
    EXPECT_FLOAT_EQ(StatsOf(player).hit_points_gained, 2.5f) << "counted at full hit points too";
}

TEST_F(StatsModuleTest, TimeGrowsForEveryPresentPlayerOutsideTheHub) {
    // Slot 1 of three has no player: it gets no time and no entry in the list.
    game_.players.count = 3;
    SOActor* first = Player(0);
    SOActor* third = Player(2);
    const std::vector<const GameStats*> expected = {&StatsOf(first), &StatsOf(third)};
    const Array<GameStats*> listed = stats_->GetPlayersGameStats();
    EXPECT_EQ(std::vector<const GameStats*>(listed.begin(), listed.end()), expected);
    const struct {
        const char* what;
        bool hub;
        double time;  // each present player's time spent afterwards
    } cases[] = {{"a level", false, 0.25}, {"the hub", true, 0.25}, {"a level again", false, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stage_.key_values.SetKeyValueBoolean("is_hub", c.hub);
        stats_->OnStageUpdate(&stage_, 0.25f);
        EXPECT_DOUBLE_EQ(StatsOf(first).time_spent, c.time);
        EXPECT_DOUBLE_EQ(StatsOf(third).time_spent, c.time);
    }
}

TEST_F(StatsModuleTest, MoneyKeepsFractionsIsStoredWholeAndANegativeAmountIsNotTold) {
    // At 100000 already, any amount told to the achievements unlocks "COINS".
    profile_.SetStat(GloomkinModuleStats::kMoneyStat, 100000);
    stats_->OnProfileSelected(nullptr);
    const struct {
        const char* what;
        float amount;
        int32_t money;  // money gained afterwards
        bool told;      // "COINS" unlocked by this amount
    } cases[] = {
        {"negative", -5.0f, 100000, false},
        {"a fraction", 0.75f, 100000, true},
        {"fractions add up", 0.5f, 100001, true},
        {"negative again", -0.5f, 100001, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unlock_test::Unlocked().Clear();
        stats_->AddMoneyGained(&c.amount);
        EXPECT_EQ(stats_->GetMoneyGained(), c.money);
        EXPECT_EQ(unlock_test::Unlocked().Count(), c.told ? 1 : 0);
    }
    stats_->AddMoneyGained(nullptr);
    EXPECT_EQ(stats_->GetMoneyGained(), 100001);
    // 100001.25 is stored and read back as 100001.
    stats_->OnStageLeave(nullptr, &stage_);
    EXPECT_EQ(Stat(GloomkinModuleStats::kMoneyStat), 100001);
    stats_->OnProfileSelected(nullptr);
    const float quarter = 0.25f;
    stats_->AddMoneyGained(&quarter);
    stats_->AddMoneyGained(&quarter);
    stats_->AddMoneyGained(&quarter);
    EXPECT_EQ(stats_->GetMoneyGained(), 100001) << "the stored fraction is gone";
}

TEST_F(StatsModuleTest, LevelsCountUnlessTheStageIsATutorialAndTheCharactersPerkIsUsed) {
    const struct {
        const char* file;
        int32_t counted;
    } cases[] = {
        {"stages/handmade/crypt.xml", 1},
        {"stages/tutorial/first.xml", 0},
        {"stages/tutorial_2.xml", 0},
        {"", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const int32_t before = Stat(GloomkinModuleStats::kLevelsCompletedStat);
        stage_.filename = c.file;
        stats_->OnLevelExit(&stage_, 0, 0);
        EXPECT_EQ(Stat(GloomkinModuleStats::kLevelsCompletedStat) - before, c.counted);
    }
    EXPECT_TRUE(UsedIds().empty()) << "no world state, no character";
    GloomkinModuleWorldState* world = new GloomkinModuleWorldState;
    game_.SetWorldState(world);
    world->data.character_seed = 3;
    world->data.character_perk = Perk("GREED");
    stats_->OnLevelExit(&stage_, 0, 0);
    stats_->OnLevelExit(&stage_, 0, 0);
    EXPECT_EQ(UsedIds(), std::vector<std::string>({"GREED"}));
}

TEST_F(StatsModuleTest, TheListsKeepEachEntryOnceAndComeBackFromTheProfile) {
    stats_->OnProfileSelected(nullptr);
    stats_->AddFoundItemType(Item("AXE"));
    stats_->AddFoundItemType(Item("AXE"));
    stats_->AddFoundItemType(nullptr);
    stats_->AddSeenPerk(Perk("GREED"));
    stats_->AddSeenPerk(Perk("GREED"));
    stats_->AddUsedPerkByName("HASTE");
    stats_->AddUsedPerkByName("HASTE");
    stats_->AddUsedPerkByName("CHARM");  // a trinket, no perk
    stats_->AddUsedPerkByName("NO_SUCH_PERK");
    stats_->AddUsedPerkByName(nullptr);
    EXPECT_EQ(FoundIds(), std::vector<std::string>({"AXE"}));
    EXPECT_EQ(UsedIds(), std::vector<std::string>({"HASTE"}));
    EXPECT_EQ(SeenIds(), std::vector<std::string>({"GREED"}));
    EXPECT_TRUE(stats_->IsPerkSeen(Perk("GREED")));
    EXPECT_FALSE(stats_->IsPerkSeen(Perk("HASTE")));
    stats_->OnStageLeave(nullptr, &stage_);
    EXPECT_STREQ(profile_.GetValue(GloomkinModuleStats::kListArray, GloomkinModuleStats::kFoundItemsNode, "AXE"), "1");
    EXPECT_STREQ(profile_.GetValue(GloomkinModuleStats::kListArray, GloomkinModuleStats::kUsedPerksNode, "HASTE"), "1");
    // Keys no type has, and a repeated key, are read past.
    profile_.SetValue(GloomkinModuleStats::kListArray, GloomkinModuleStats::kFoundItemsNode, "GONE", "1");
    DMArray* lists = profile_.CopyArray(GloomkinModuleStats::kListArray);
    lists->FindNode(GloomkinModuleStats::kSeenPerksNode)->AppendValue("GREED", "1");
    profile_.ReplaceArray(GloomkinModuleStats::kListArray, lists);
    delete lists;
    // A used perk is seen too.
    stats_->OnProfileSelected(nullptr);
    EXPECT_EQ(FoundIds(), std::vector<std::string>({"AXE"}));
    EXPECT_EQ(UsedIds(), std::vector<std::string>({"HASTE"}));
    EXPECT_EQ(SeenIds(), std::vector<std::string>({"HASTE", "GREED"}));
    // A profile without the records has none.
    Profile::SetCurrent(nullptr);
    stats_->OnProfileSelected(nullptr);
    EXPECT_TRUE(FoundIds().empty() && UsedIds().empty() && SeenIds().empty());
    EXPECT_EQ(stats_->GetMoneyGained(), 0);
}

TEST_F(StatsModuleTest, GameStartRecordsTheDefaultWeaponAndHeadAndFreedTypesAreForgotten) {
    game_.StartGame(&stage_);
    EXPECT_EQ(FoundIds(), std::vector<std::string>({"SWORD", "DEFAULT_HAT"}));
    // The item database frees its types: the process's lists of them go with them.
    GloomkinModuleStats* process = GloomkinGame::Instance().stats;
    process->AddFoundItemType(Item("AXE"));
    ItemDatabase::Instance().Free();
    EXPECT_EQ(process->GetFoundItemTypes().Count(), 0);
}

}  // namespace stats_module_test
