// The perk and rarity choice of the loot: the rarity bands and their limits by completed quests,
// every rule of the perk filter, the low-health priority, the offers stored on a perk altar, the
// character perk filter and the random perk a trigger grants.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/mersenne_twister.h"
#include "engine/data/command_words.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/services/command_words.h"
#include "game/items/item_vocabulary.h"
#include "game/items/loot_module.h"
#include "game/levelgen/quest.h"
#include "game/modules/challenge_module.h"
#include "game/modules/player_manager.h"
#include "game/modules/quest_structure_module.h"
#include "game/saves/player_data.h"
#include "tests/game/ai/player_slots.h"
#include "tests/game/items/items_fixture.h"
#include "tests/game/saves/world_state_support.h"

namespace {

// A seed whose output at position 134 is 0xffffffe5: a roll of exactly 1.0.
constexpr uint32_t kSeedWithRollOfOne = 371965u;

float RollOf(std::mt19937* engine) { return DRI_UnitFloatFromOutput(static_cast<uint32_t>((*engine)())); }

class LootPerksTest : public items_test::ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        RegisterGameCommandWordTable();
        world_.emplace();
        World().data.quests_completed = 6;
        slots_.Begin();
        File("actors/enemy.xml", TypeFile("", "",
                                          "<array id=\"CUSTOM_KEY_VALUES\"><node id=\"compatible_biomes\" "
                                          "type=\"STRING\" value=\"dungeon\"/></array>"));
        enemy_ = ActorType::LoadActorType("actors/enemy.xml");
        player_ = Spawn(Type("actors/player.xml"));
        other_ = Spawn(Type("actors/other.xml"));
        unit_ = Spawn(Type("actors/unit.xml"));
        AttachActorPlayerData(player_, &data_);
        AttachActorPlayerData(other_, &other_data_);
        Reset();
    }
    void TearDown() override {
        Reset();
        AttachActorPlayerData(player_, nullptr);
        AttachActorPlayerData(other_, nullptr);
        actor_test::PlayerSlots::Clear();
        slots_.End();
        world_.reset();
        ItemsTest::TearDown();
    }

    // Back to one player at full health, no perks, no quest, no challenge, world day 0.
    void Reset() {
        GloomkinGame& game = GloomkinGame::Instance();
        for (PlayerData* data : {&data_, &other_data_}) data->ClearPerks();
        World().GetWorldPlayerData(0)->ClearPerks();
        actor_test::PlayerSlots::Clear();
        actor_test::PlayerSlots::Put(player_);
        player_->attributes.max_hit_points = player_->attributes.hit_points = 100.0f;
        game.level_flow.current_quest = nullptr;
        for (LevelInstructions* node : game.quest_structure->nodes) delete node;
        game.quest_structure->nodes.Clear();
        game.challenge->endless = false;
        game.challenge->altar.Set(nullptr);
        LevelGenerator::Get().enemy_spawner.enemy_types.Clear();
        unit_->ai_state = nullptr;
        unit_state_.battle_capabilities.Clear();
        World().data.time = 0;
        World().data.character_seed = -1;
        World().data.character_perk = nullptr;
        stage_.command_queue.Clear();
        rarity_ = RARITY_COMMON;
        no_player_ = false;
    }

    // The affix types of the ids with their attributes, each a GLOBAL perk.
    void Perks(const std::vector<std::pair<std::string, std::string>>& perks) {
        Reset();
        ItemDatabase::Instance().Free();
        std::vector<std::pair<std::string, std::string>> types;
        for (const auto& perk : perks) types.push_back({perk.first, "slot=\"GLOBAL\" " + perk.second});
        AffixFile(types);
    }
    GloomkinModuleWorldState& World() { return **world_; }
    AffixType* Perk(const char* id) { return ItemDatabase::Instance().GetAffixType(id); }
    Array<AffixType*> AllPerks() { return ItemDatabase::Instance().GetAffixTypesForSlot(ITEM_SLOT_GLOBAL, -1, false); }

    // ---- States of the run. ----
    GXItemAffix* Hold(const char* id, PlayerData* data = nullptr, int32_t rarity = 1) {
        GXItemAffix* perk = ItemDatabase::Instance().CreateAffix(id, 1, rarity);
        (data ? data : &data_)->inventory.perks.Add(perk);
        return perk;
    }
    void SecondPlayer() { actor_test::PlayerSlots::Put(other_); }
    void HoldTwice() {
        Hold("R");
        Hold("R");
    }
    // Both players hold an R; the second one is present or not.
    void BothHold(bool present) {
        if (present) SecondPlayer();
        Hold("R");
        Hold("R", &other_data_);
    }
    void Hurt(float hit_points) { player_->attributes.hit_points = hit_points; }
    // A quest on the level of that number, with levels 0 .. count - 1.
    void EnterQuest(int32_t level, int32_t count, bool boss) {
        GloomkinGame& game = GloomkinGame::Instance();
        quest_.current_level = level;
        quest_.has_boss = boss;
        game.level_flow.current_quest = &quest_;
        for (int32_t i = 0; i < count; i++) {
            LevelInstructions* node = new LevelInstructions();
            node->level_number = i;
            game.quest_structure->nodes.Add(node);
        }
    }
    void Endless() {
        GloomkinGame::Instance().challenge->endless = true;
        GloomkinGame::Instance().challenge->altar.Set(unit_);
    }
    void UnitWith(int32_t capability) {
        unit_state_.actor_kind = ACTOR_KIND_UNIT;
        unit_state_.AddBattleCapability(capability);
        unit_->ai_state = &unit_state_;
    }
    void UnitWithoutPlayer() {
        UnitWith(1);
        no_player_ = true;
    }
    void Character(const char* id) {
        World().data.character_seed = 1;
        World().data.character_perk = Perk(id);
    }

    // The loot generator seeded so that wanted holds for the draws from its next output on;
    // wanted draws them from a copy of the sequence.
    void Prime(const std::function<bool(std::mt19937*)>& wanted, uint32_t seed = 1u) {
        std::mt19937 probe(seed);
        for (int k = 0; k < 100000; k++) {
            std::mt19937 copy = probe;
            if (wanted(&copy)) {
                loot_.generator.Seed(seed);
                loot_.generator.engine.discard(static_cast<unsigned long long>(k));
                return;
            }
            probe();
        }
        ADD_FAILURE() << "no such outputs";
    }

    std::string Offer(SOActor* altar, const char* kind, int i) {
        const std::string key = std::string("force_") + kind + "_loot_1_" + std::to_string(i);
        const KeyValueString* value = altar->key_values.FindKeyValueString(key.c_str());
        return value ? altar->key_values.GetKeyValueString(key.c_str(), "") : "(unset)";
    }

    std::optional<ScopedWorldState> world_;
    actor_test::PlayerSlots slots_;
    GloomkinModuleLoot loot_;
    PlayerData data_;
    PlayerData other_data_;
    SOActor* player_ = nullptr;
    SOActor* other_ = nullptr;
    SOActor* unit_ = nullptr;
    UnitAIState unit_state_;
    ActorType* enemy_ = nullptr;
    Quest quest_;
    // The filter's rarity and whether it runs without a player.
    int32_t rarity_ = RARITY_COMMON;
    bool no_player_ = false;
};

TEST_F(LootPerksTest, TheRarityBandsPutEpicOnTopAndFewCompletedQuestsCapTheRarity) {
    const struct {
        const char* band;
        float low, high;  // the rarity roll
        int32_t quests;
        int32_t expected;
        uint32_t seed;
    } cases[] = {
        {"common", 0.0f, 0.82f, 6, RARITY_COMMON, 1u},
        {"rare", 0.84f, 0.92f, 6, RARITY_RARE, 1u},
        {"band below the top", 0.935f, 0.945f, 6, RARITY_LEGENDARY, 1u},
        {"band below the top", 0.935f, 0.945f, 5, RARITY_EPIC, 1u},
        {"band below the top", 0.935f, 0.945f, 3, RARITY_RARE, 1u},
        {"top band", 0.96f, 0.99f, 6, RARITY_EPIC, 1u},
        {"top band", 0.96f, 0.99f, 4, RARITY_EPIC, 1u},
        {"top band", 0.96f, 0.99f, 3, RARITY_RARE, 1u},
        {"roll of 1.0", 1.0f, 1.0f, 6, RARITY_EPIC, kSeedWithRollOfOne},
        {"roll of 1.0", 1.0f, 1.0f, 3, RARITY_RARE, kSeedWithRollOfOne},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.band << ", quests " << c.quests);
        World().data.quests_completed = c.quests;
        uint32_t after = 0;
        Prime(
            [&](std::mt19937* e) {
                const float f = RollOf(e);
                after = static_cast<uint32_t>((*e)());
                return f >= c.low && f <= c.high;
            },
            c.seed);
        EXPECT_EQ(loot_.ChooseRarity(nullptr), c.expected);
        EXPECT_EQ(loot_.generator.Next(), after);  // one draw without a player
    }
}

TEST_F(LootPerksTest, APlayersRarePerkChanceShiftsTheBandsAfterItsLuckRoll) {
    // An increase of 0.83 leaves no common band: a roll of one half is rare.
    data_.stat_modifiers.SetKeyValueFloat("rare_perk_chance_increase", 0.83f);
    uint32_t after = 0;
    Prime([&](std::mt19937* e) {
        (*e)();  // the luck roll (the player's luck is 0)
        const float f = RollOf(e);
        after = static_cast<uint32_t>((*e)());
        return f >= 0.45f && f <= 0.55f;
    });
    EXPECT_EQ(loot_.ChooseRarity(&data_), RARITY_RARE);
    EXPECT_EQ(loot_.generator.Next(), after);
}

TEST_F(LootPerksTest, EachRuleOfThePerkFilterRemovesOnlyInItsState) {
    const std::function<void()> none = [] {};
    const struct {
        std::string attributes;
        std::function<void()> state;
        bool run_pick;
        bool kept;
    } cases[] = {
        {"block_in_endless_challenge=\"1\"", [&] { Endless(); }, true, false},
        {"block_in_endless_challenge=\"1\"", [&] { Endless(); }, false, true},
        {"block_in_endless_challenge=\"1\"", none, true, true},
        {"force_rarity=\"RARITY_RARE\"", none, true, false},
        {"force_rarity=\"RARITY_RARE\"", [&] { rarity_ = RARITY_RARE; }, true, true},
        {"limit_picks_per_run=\"1\"", [&] { data_.inventory.run_picks.Add(Perk("R")); }, false, false},
        {"limit_picks_per_run=\"1\"", none, true, true},
        {"require_damage=\"1\"", none, true, false},
        {"require_damage=\"1\"", [&] { Hurt(50); }, true, true},
        {"require_damage=\"1\"", [&] { Hurt(50); }, false, false},
        {"require_capability=\"DEFLECT\"", none, true, false},
        {"require_capability=\"DEFLECT\"", [&] { Hold("P_BASE"); }, true, true},
        {"require_capability=\"DEFLECT\"", [&] { Hold("P_BASE"); }, false, false},
        {"require_affix=\"P_BASE\"", none, true, false},
        {"require_affix=\"P_BASE\"", [&] { Hold("P_BASE"); }, true, true},
        {"require_affix=\"P_BASE\"", [&] { Hold("P_BASE"); }, false, false},
        {"min_world_day=\"5\"", [&] { World().data.time = 4; }, true, false},
        {"min_world_day=\"5\"", [&] { World().data.time = 5; }, true, true},
        {"min_world_day=\"5\"", [&] { World().data.time = 5; }, false, false},
        {"require_min_players=\"2\"", none, true, false},
        {"require_min_players=\"2\"", [&] { SecondPlayer(); }, true, true},
        {"require_min_players=\"2\"", [&] { SecondPlayer(); }, false, false},
        {"require_min_levels_left=\"2\"", [&] { EnterQuest(1, 3, false); }, true, true},
        {"require_min_levels_left=\"2\"", [&] { EnterQuest(2, 3, false); }, true, false},
        {"require_min_levels_left=\"2\"", [&] { EnterQuest(2, 3, false); }, false, true},
        {"require_min_levels_left=\"2\"", none, true, true},
        {"require_enemy_type_allowed=\"actors/enemy.xml\"", [&] { EnterQuest(0, 1, false); }, true, false},
        {"require_enemy_type_allowed=\"actors/enemy.xml\"",
         [&] {
             EnterQuest(0, 1, false);
             LevelGenerator::Get().enemy_spawner.enemy_types.Add(enemy_);
         },
         true, true},
        {"require_enemy_type_allowed=\"actors/enemy.xml\"", none, true, true},
        {"require_enemy_type_allowed=\"actors/enemy.xml\"", none, false, false},
        {"require_non_boss_quest=\"1\"", [&] { EnterQuest(0, 1, true); }, true, false},
        {"require_non_boss_quest=\"1\"", [&] { EnterQuest(0, 1, false); }, true, true},
        {"require_non_boss_quest=\"1\"", [&] { EnterQuest(0, 1, true); }, false, true},
        {"require_upgradeable_perk=\"1\"", [&] { Hold("P_BASE"); }, true, true},
        {"require_upgradeable_perk=\"1\"", [&] { Hold("P_BASE", nullptr, RARITY_LEGENDARY); }, true, false},
        {"require_upgradeable_perk=\"1\"", none, true, false},
        {"require_upgradeable_perk=\"1\"", [&] { Hold("P_BASE"); }, false, false},
        {"max_stacking=\"2\"", [&] { Hold("R"); }, true, true},
        {"max_stacking=\"2\"", [&] { HoldTwice(); }, true, false},
        {"max_stacking=\"2\"", [&] { HoldTwice(); }, false, true},
        {"max_stacking=\"2\"", [&] { Character("R"); Hold("R"); }, true, false},
        {"max_stacking=\"2\"", [&] { Character("R"); Hold("R")->character_perk = true; }, true, true},
        {"max_stacking_multiplayer=\"2\"", [&] { BothHold(true); }, true, false},
        {"max_stacking_multiplayer=\"2\"", [&] { BothHold(false); }, true, true},
        {"max_stacking_multiplayer=\"2\"", [&] { BothHold(true); }, false, true},
        {"require_enemy_capability=\"DEFLECT\"", [&] { UnitWith(1); }, true, true},
        {"require_enemy_capability=\"DEFLECT\"", [&] { UnitWith(2); }, true, false},
        {"require_enemy_capability=\"DEFLECT\"", [&] { UnitWith(1); }, false, false},
        {"require_enemy_capability=\"DEFLECT\"", [&] { UnitWithoutPlayer(); }, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attributes << (c.run_pick ? ", run pick" : ", not a run pick"));
        Perks({{"P_BASE", "trigger_func=\"DEFLECT_TARGETS\""}, {"R", c.attributes}});
        c.state();
        Array<AffixType*> list;
        list.Add(Perk("R"));
        loot_.FilterPerkCandidates(&list, rarity_, no_player_ ? nullptr : &data_, c.run_pick);
        EXPECT_EQ(list.Count(), c.kept ? 1 : 0);
    }
}

TEST_F(LootPerksTest, APlayerBelowAFifthOfItsHitPointsGetsALowHealthPerkOnHalfTheChoices) {
    const struct {
        float hit_points;
        bool first_half;  // the priority roll is below 0.5
        const char* expected;
    } cases[] = {
        {10.0f, true, "P_LOW"},
        {20.0f, true, "P_PLAIN"},  // not below a fifth
        {10.0f, false, "P_PLAIN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hit_points << (c.first_half ? ", roll below 0.5" : ""));
        Perks({{"P_PLAIN", ""}, {"P_LOW", "priority_condition=\"LOW_HEALTH\""}});
        Hurt(c.hit_points);
        // The index drawn among both perks is 0, the plain one.
        Prime([&](std::mt19937* e) { return (RollOf(e) < 0.5f) == c.first_half && (*e)() % 2u == 0u; });
        EXPECT_EQ(loot_.ChoosePerk(&data_, Array<AffixType*>(), RARITY_COMMON), Perk(c.expected));
    }
}

TEST_F(LootPerksTest, AnAltarKeepsItsOffersAndShowsThemAgainWhenReopened) {
    Perks({{"P_A", ""}, {"P_B", ""}, {"P_C", ""}});
    SOActor* altar = Spawn(Type("actors/altar.xml"));
    loot_.generator.Seed(5u);
    loot_.PreparePerkOffers(&data_, altar, "loot_1");
    std::set<std::string> offered;
    for (int i = 1; i <= 3; i++) {
        offered.insert(Offer(altar, "perk", i));
        EXPECT_NE(GetRarityByName(Offer(altar, "rarity", i).c_str()), 0) << i;
    }
    EXPECT_EQ(offered, (std::set<std::string>{"P_A", "P_B", "P_C"}));  // no random offer repeats
    EXPECT_EQ(Offer(altar, "perk", 4), "(unset)");                     // no perk left for a fourth

    const std::vector<std::string> before = {Offer(altar, "perk", 1), Offer(altar, "perk", 2), Offer(altar, "perk", 3),
                                             Offer(altar, "rarity", 1)};
    loot_.generator.Seed(9u);
    std::mt19937 probe(9u);
    loot_.PreparePerkOffers(&data_, altar, "loot_1");
    EXPECT_EQ(before, (std::vector<std::string>{Offer(altar, "perk", 1), Offer(altar, "perk", 2),
                                                Offer(altar, "perk", 3), Offer(altar, "rarity", 1)}));
    EXPECT_EQ(Offer(altar, "perk", 4), "(unset)");
    EXPECT_EQ(loot_.generator.Next(), static_cast<uint32_t>(probe()));  // nothing drawn again
}

TEST_F(LootPerksTest, AForcedOfferIsKeptWhenItNamesAPerkAndMayRepeatInTheRandomOnes) {
    const struct {
        const char* forced;
        bool known;
    } cases[] = {{"P_B", true}, {"P_GONE", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.forced);
        Perks({{"P_A", ""}, {"P_B", ""}, {"P_C", ""}});
        SOActor* altar = Spawn(Type("actors/altar.xml"));
        altar->key_values.SetKeyValueString("force_perk_loot_1_1", c.forced);
        altar->key_values.SetKeyValueString("force_rarity_loot_1_1", "RARITY_EPIC");
        loot_.PreparePerkOffers(&data_, altar, "loot_1");
        EXPECT_EQ(Offer(altar, "rarity", 1), "RARITY_EPIC");
        std::multiset<std::string> offers;
        for (int i = 1; i <= 4; i++) offers.insert(Offer(altar, "perk", i));
        if (c.known) {
            EXPECT_EQ(Offer(altar, "perk", 1), "P_B");
            EXPECT_EQ(offers, (std::multiset<std::string>{"P_A", "P_B", "P_B", "P_C"}));
        } else {
            EXPECT_EQ(offers, (std::multiset<std::string>{"(unset)", "P_A", "P_B", "P_C"}));
        }
        stage_.DeleteStageObject(altar);
    }
}

TEST_F(LootPerksTest, CharacterPerksAreFilteredOutsideARunWithoutSingleUsePerks) {
    Perks({{"P_PLAIN", ""},
           {"P_ONCE", "single_use=\"1\""},
           {"P_DAMAGE", "require_damage=\"1\""},
           {"P_STACK", "max_stacking=\"1\""}});
    Hold("P_STACK", World().GetWorldPlayerData(0));  // held, yet eligible as a character perk
    Array<AffixType*> list = AllPerks();
    GloomkinModuleLoot::FilterCharacterPerks(&list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], Perk("P_PLAIN"));
    EXPECT_EQ(list[1], Perk("P_STACK"));
}

TEST_F(LootPerksTest, ARandomPerkIsQueuedForTheActorsPlayerAsACommand) {
    const struct {
        bool excluded;
        bool queued;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.excluded);
        Perks({{"P_A", ""}});
        Array<AffixType*> excluded;
        if (c.excluded) excluded.Add(Perk("P_A"));
        loot_.GrantRandomPerk(player_, excluded, RARITY_COMMON);
        std::vector<std::string> types;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            const char* word = GetCommandWordName(entry.command.command_word);
            if (entry.target != player_ || !word || std::string(word) != kPlayerCommandAddPerk) continue;
            types.push_back(entry.command.parameters->GetKeyValueString("type", ""));
        }
        EXPECT_EQ(types, c.queued ? std::vector<std::string>{"P_A"} : std::vector<std::string>{});
    }
}

}  // namespace
