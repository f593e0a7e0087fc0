// Death, interaction and chest loot on a running stage: coin splits and their delays, bloodstones
// and the flawless bonus, per-player potions, loot-disabled stages, coins by kind, the level-clear
// reward, loot interactions and their popup, treasure creation and its refusal, deed and perk
// altar set-up, and a scripted sequence of kills that gives the same loot for the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/actors/actor_interaction.h"
#include "framework/actors/interaction_instances.h"
#include "framework/actors/actor_ai_null.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "game/ai/actor_ai_breakable.h"
#include "game/items/loot_module.h"
#include "game/items/upgrades.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/quest.h"
#include "game/modules/challenge_module.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "tests/game/ai/scene_fixture.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/support/recorded_messages.h"

namespace {

using actor_test::SceneTest;

const char kCoin[] = "actors/coin.xml";
const char kCoin10[] = "actors/coin_10.xml";
const char kBloodstone[] = "actors/blood-crystal.xml";
const char kPotionRed[] = "actors/interactive/potion-red.xml";
const char kPotionFull[] = "actors/interactive/potion-full.xml";
const char kDeed[] = "actors/interactive/deed.xml";
const char kChest[] = "actors/interactive/chest-common.xml";
const char kArmor[] = "actors/interactive/armor.xml";
const char kAltar[] = "actors/interactive/perk-skeleton.xml";

GloomkinGame& Game() { return GloomkinGame::Instance(); }

// A screen that keeps the messages and pointers sent to it.
class RecordingScreen : public Screen {
public:
    explicit RecordingScreen(const char* screen_name) { SetName(screen_name); }
    void OnScreenMessage(const char* key, const char* value) override {
        messages.push_back(std::string(key) + "=" + (value ? value : ""));
    }
    void OnScreenPointer(const char* key, void* value) override { pointers.push_back({key, value}); }
    std::vector<std::string> messages;
    std::vector<std::pair<std::string, void*>> pointers;
};

std::string FloatValue(const std::string& key, float value) {
    return "<node id=\"" + key + "\" type=\"FLOAT\" value=\"" + std::to_string(value) + "\"/>";
}
std::string TrueValue(const std::string& key) { return "<node id=\"" + key + "\" type=\"BOOLEAN\" value=\"true\"/>"; }

// Upgrades A, B and C with the level limits 2, 3 and 1.
const char kThreeUpgrades[] =
    "<node id=\"A\" max_levels=\"2\"/><node id=\"B\" max_levels=\"3\"/><node id=\"C\" max_levels=\"1\"/>";

class LootDeathTest : public SceneTest {
protected:
    void SetUpScene() override {
        for (const char* name : {kCoin, kCoin10, kBloodstone, kPotionRed, kPotionFull, kDeed, kChest, kArmor, kAltar}) {
            Type(name);
        }
        Settings("");
        test_support::ClearMessages();
    }
    void TearDownScene() override {
        GloomkinGame& game = Game();
        game.announcements.Clear();
        game.level_flow.current_quest = nullptr;
        game.challenge->endless = false;
        game.challenge->altar.Set(nullptr);
        LevelGenerator::Get().current.biome = nullptr;
        world_.reset();
        if (picker_) {
            ScreenManager::Instance().PopAllScreens(false);
            ScreenManager::Instance().screen_stack.Clear();
            picker_.reset();
        }
        Upgrades::Game().Free();
        DataManager::GetProgramInstance().UnloadDatabaseByName(Upgrades::kFile);
        if (localization_) {
            LocalizationManager::Instance().Shutdown();
            LocalizationManager::Instance().mappings = nullptr;
            DataManager::GetProgramInstance().UnloadDatabaseByName("localization-mappings.xml");
        }
        // An empty settings array leaves the settings unread, as before the test.
        File("game_settings.xml", "<root><array id=\"GAME_SETTINGS\"></array></root>");
        GameSettings::Instance().Load(nullptr);
        GameSettings::Instance().DeleteCache();
    }

    // The game settings of these nodes, with the game's settings cache.
    void Settings(const std::string& nodes) {
        File("game_settings.xml", "<root><array id=\"GAME_SETTINGS\">" + nodes + "</array></root>");
        GameSettings::Instance().Load(new GloomkinSettingsCache());
    }
    // The game's upgrade table of these upgrade nodes.
    void GameUpgrades(const std::string& nodes) {
        Upgrades::Game().Free();
        File(Upgrades::kFile, "<root><array id=\"upgrades\">" + nodes + "</array></root>");
        Upgrades::Game().Load();
    }
    // The level's biome, with its key values and coin multiplier.
    Biome* UseBiome(float coin_drop_mul = 1.0f) {
        biome_.coin_drop_mul = coin_drop_mul;
        LevelGenerator::Get().current.biome = &biome_;
        return &biome_;
    }
    void SetEndless(bool on) {
        if (on && !altar_) altar_ = Spawn(Type("actors/loot_test_challenge.xml"), ACTOR_FLAG_ALIVE, 900, 550);
        Game().challenge->endless = on;
        Game().challenge->altar.Set(on ? altar_ : nullptr);
    }
    void Mappings(const std::string& nodes) {
        File("localization-mappings.xml", "<root><array id=\"TEXTS\">" + nodes + "</array></root>");
        LocalizationManager::Instance().Init();
        localization_ = true;
    }

    std::string NextName(const char* kind) {
        return "actors/loot_test_" + std::string(kind) + std::to_string(types_++) + ".xml";
    }
    // A living enemy unit of 100 hit points whose type has the custom key values.
    SOActor* Enemy(const std::string& values, float x = 300, float y = 300) {
        const std::string collider =
            "<array id=\"COLLIDER\"><node id=\"type\" value=\"CYLINDER\"/><node id=\"radius_xy\" value=\"16\"/>"
            "<node id=\"min_z\" value=\"-40\"/><node id=\"max_z\" value=\"0\"/></array>";
        const std::string attributes =
            "<node id=\"max_hit_points\" value=\"100\"/><node id=\"friend_group\" value=\"ENEMIES\"/>";
        ActorType* type = TypeWith(NextName("enemy"), new ActorAIUnit(), collider + Custom(values), attributes);
        SOActor* unit = Spawn(type, ACTOR_FLAG_ALIVE, x, y);
        unit->attributes.hit_points = 100.0f;
        unit->GetAI()->OnGameStart(unit);
        unit->state = ACTOR_STATE_ALIVE;
        return unit;
    }
    SOActor* Breakable(const std::string& values, float x = 400, float y = 300) {
        return Spawn(TypeWith(NextName("crate"), new ActorAIBreakable(), Custom(values)), ACTOR_FLAG_ALIVE, x, y);
    }
    // A plain actor (no kind) whose type has the custom key values.
    SOActor* Prop(const std::string& values, float x = 500, float y = 300) {
        return Spawn(TypeWith(NextName("prop"), new ActorAINull(), Custom(values)), ACTOR_FLAG_ALIVE, x, y);
    }
    SOActor* Player(float x = 200, float y = 300) {
        if (!player_type_) player_type_ = PlayerType();
        return StartedPlayer(x, y, player_type_);
    }
    void Kill(SOActor* dead, SOActor* by) {
        dead->last_damage.dealer.Set(by);
        loot_.OnActorKilled(dead);
    }

    // The queued throws of the type.
    int Queued(const char* type_name) {
        const ActorType* type = ActorType::FindActorType(type_name);
        int count = 0;
        for (const PendingLootThrow& record : loot_.pending_throws) count += record.actor_type == type;
        return count;
    }
    std::vector<float> Delays() {
        std::vector<float> delays;
        for (const PendingLootThrow& record : loot_.pending_throws) delays.push_back(record.delay);
        return delays;
    }
    // The living actors of the type on the stage, oldest first.
    std::vector<SOActor*> ActorsOf(const char* type_name) {
        const ActorType* type = ActorType::FindActorType(type_name);
        std::vector<SOActor*> found;
        for (StageObject* object : stage_.type_lists[SO_TYPE_ACTOR]) {
            auto* actor = static_cast<SOActor*>(object);
            if (actor->serial != 0 && actor->actor_type == type) found.push_back(actor);
        }
        return found;
    }
    void DeleteAll(const char* type_name) {
        for (SOActor* actor : ActorsOf(type_name)) stage_.DeleteStageObject(actor);
    }
    static std::vector<std::string> Popups() { return test_support::Texts(test_support::MessageKind::kPopup, 1); }

    GloomkinModuleLoot loot_;
    Biome biome_;
    std::optional<ScopedWorldState> world_;
    std::unique_ptr<RecordingScreen> picker_;
    ActorType* player_type_ = nullptr;
    SOActor* altar_ = nullptr;
    bool localization_ = false;
    int types_ = 0;
};

// ---- Coins. ----

TEST_F(LootDeathTest, CoinTotalsSplitIntoTenCoinStacksAndCoinsThrownOverEightTenthsOfASecond) {
    struct Row {
        int32_t amount;
        float multiplier;
        float biome_multiplier;  // 0: no biome
        int tens, ones;
    };
    const Row rows[] = {
        {29, 1.0f, 0.0f, 0, 29}, {30, 1.0f, 0.0f, 1, 20},  {45, 1.0f, 0.0f, 2, 25}, {100, 1.0f, 0.0f, 8, 20},
        {20, 1.5f, 0.0f, 1, 20}, {15, 1.0f, 2.0f, 1, 20}, {10, 1.0f, 0.5f, 0, 5},  {0, 1.0f, 0.0f, 0, 0},
    };
    SOActor* source = Enemy("");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.amount);
        loot_.pending_throws.Clear();
        LevelGenerator::Get().current.biome = row.biome_multiplier > 0.0f ? UseBiome(row.biome_multiplier) : nullptr;
        loot_.DropCoins(source, nullptr, row.amount, row.multiplier);
        EXPECT_EQ(Queued(kCoin10), row.tens);
        EXPECT_EQ(Queued(kCoin), row.ones);
        const std::vector<float> delays = Delays();
        ASSERT_EQ(static_cast<int>(delays.size()), row.tens + row.ones);
        const float total = static_cast<float>(row.tens * 10 + row.ones);
        for (size_t i = 0; i < delays.size(); i++) {
            // The stacks come first.
            EXPECT_EQ(loot_.pending_throws[static_cast<int>(i)].actor_type,
                      ActorType::FindActorType(static_cast<int>(i) < row.tens ? kCoin10 : kCoin));
            EXPECT_FLOAT_EQ(delays[i], 0.8f * static_cast<float>(i) / total);
        }
    }
}

TEST_F(LootDeathTest, CoinsOnDeathComeFromBreakablesAndFromUnitsWhileTheEnemyCoinSwitchIsOn) {
    struct Row {
        const char* what;
        bool breakable;
        bool switch_on;
        float chance;
        bool by_skull;
        int coins;
    };
    // A unit of 100 hit points gives 1 + ceil(100 x 0.025) coins; a breakable its coin_mul 1.
    const Row rows[] = {
        {"breakable", true, true, 1.0f, false, 1},
        {"breakable, switch off", true, false, 1.0f, false, 1},
        {"unit", false, true, 1.0f, false, 4},
        {"unit, switch off", false, false, 1.0f, false, 0},
        {"no chance", true, true, -1.0f, false, 0},
        {"unit killed by the skull", false, true, 1.0f, true, 8},
    };
    SOActor* player = Player();
    AI(player)->player_data.key_values.SetKeyValueFloat("skull_kill_coin_mul", 2.0f);
    SOActor* skull = Spawn(TypeWith(NextName("skull"), new ActorAIThrownSkull(), ""), ACTOR_FLAG_ALIVE, 250, 300);
    skull->owner.Set(player);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        loot_.pending_throws.Clear();
        GetGloomkinSettingsCache()->enemy_coins = row.switch_on;
        const std::string values = FloatValue("loot_coins_chance", row.chance);
        SOActor* dead = row.breakable ? Breakable(values) : Enemy(values);
        loot_.DropCoinsOnDeath(dead, row.by_skull ? skull : player);
        EXPECT_EQ(Queued(kCoin) + Queued(kCoin10), row.coins);
        stage_.DeleteStageObject(dead);
    }
}

// ---- Bloodstones. ----

TEST_F(LootDeathTest, BloodstonesComeTwoTenthsApartUpToSevenAndSpreadOverTwoSecondsFromEight) {
    SOActor* source = Enemy("");
    for (int32_t n : {-1, 0, 1, 7, 8, 20}) {
        SCOPED_TRACE(n);
        loot_.pending_throws.Clear();
        loot_.ThrowBloodstones(source, nullptr, n);
        const std::vector<float> delays = Delays();
        ASSERT_EQ(static_cast<int>(delays.size()), std::max(n, 0));
        EXPECT_EQ(Queued(kBloodstone), std::max(n, 0));
        const float step = n <= 7 ? 0.2f : 2.0f / static_cast<float>(n);
        for (size_t i = 0; i < delays.size(); i++) EXPECT_FLOAT_EQ(delays[i], step * static_cast<float>(i));
        if (n >= 8) {
            EXPECT_LT(delays.back(), 2.0f);
        }
    }
}

TEST_F(LootDeathTest, DeathBloodstonesAddTheRevengeBonusesOutsideTheEndlessChallenge) {
    struct Row {
        int32_t own;
        const char* tags;
        bool endless;
        int stones;
    };
    // A revenge target adds the players' extra_bloodstone_from_target (2) and the flawless bonus
    // (the biome's 3 plus player 0's extra 1).
    const Row rows[] = {
        {3, "", false, 3}, {0, "", false, 0}, {3, "", true, 0}, {1, "REVENGE_TARGET", false, 7},
        {1, "REVENGE_TARGET,BOSS", false, 1}, {1, "REVENGE_TARGET", true, 0},
    };
    UseBiome()->key_values.SetKeyValueInteger("flawless_bloodstones", 3);
    SOActor* player = Player();
    AI(player)->player_data.key_values.SetKeyValueInteger("extra_bloodstone_from_target", 2);
    AI(player)->player_data.key_values.SetKeyValueInteger("extra_flawless_bloodstones", 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.tags) + (row.endless ? " endless" : ""));
        loot_.pending_throws.Clear();
        SetEndless(row.endless);
        SOActor* dead = Enemy("");
        dead->key_values.SetKeyValueInteger("bloodstones_on_death", row.own);
        const std::string tags = row.tags;
        for (size_t start = 0; start < tags.size();) {
            const size_t end = std::min(tags.find(',', start), tags.size());
            dead->tags.AddTag(tags.substr(start, end - start).c_str());
            start = end + 1;
        }
        loot_.DropBloodstonesOnDeath(dead, player);
        EXPECT_EQ(Queued(kBloodstone), row.stones);
        EXPECT_EQ(static_cast<int>(loot_.pending_throws.Count()), row.stones);
        stage_.DeleteStageObject(dead);
    }
}

TEST_F(LootDeathTest, TheFlawlessBonusNeedsEveryPlayerSlotAliveWithNoHealthLostSinceTheLevelStarted) {
    struct Row {
        const char* what;
        int32_t slots;
        float hit_points[2];
        int32_t recorded[2];
        int32_t bonus;
    };
    // The biome's 3 plus player 0's extra 1; player 1's extra never counts.
    const Row rows[] = {
        {"unhurt", 2, {100, 90}, {100, 90}, 4},
        {"healed above the record", 2, {100, 100}, {60, 90}, 4},
        {"player 1 lost health", 2, {100, 89}, {100, 90}, 0},
        {"player 1 dead", 2, {100, 0}, {100, 0}, 0},
        {"a slot without a player", 3, {100, 90}, {100, 90}, 0},
    };
    Mappings("<node id=\"ANNOUNCE_FLAWLESS\" text=\"Flawless! +%d\"/>");
    world_.emplace();
    UseBiome()->key_values.SetKeyValueInteger("flawless_bloodstones", 3);
    SOActor* players[2] = {Player(200, 300), Player(200, 400)};
    AI(players[0])->player_data.key_values.SetKeyValueInteger("extra_flawless_bloodstones", 1);
    AI(players[1])->player_data.key_values.SetKeyValueInteger("extra_flawless_bloodstones", 5);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Game().announcements.Clear();
        Game().players.count = row.slots;
        for (int i = 0; i < 2; i++) {
            players[i]->attributes.hit_points = row.hit_points[i];
            (*world_)->data.health[i] = row.recorded[i];
        }
        EXPECT_EQ(loot_.GetFlawlessBonus(), row.bonus);
        const Array<Announcements::Banner>& banners = Game().announcements.queued;
        ASSERT_EQ(banners.Count(), row.bonus > 0 ? 1 : 0);
        if (row.bonus > 0) {
            EXPECT_EQ(banners[0].kind, 2);
            EXPECT_STREQ(banners[0].title.c_str(), "Flawless! +4");
        }
    }
}

// ---- Potions and death loot. ----

TEST_F(LootDeathTest, PerPlayerPotionChancesGrowWithThePlayersAndSeveralPotionsFlyApart) {
    struct Row {
        float chance;
        int32_t players;
        bool per_player;
        int potions;
    };
    // 0.5 with three players is 1.5: always one potion; 1 with three players gives three.
    const Row rows[] = {
        {0.5f, 3, true, 1}, {1.0f, 3, true, 3}, {1.0f, 1, true, 1}, {1.0f, 3, false, 1}, {0.0f, 3, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.chance) + " x " + std::to_string(row.players));
        for (uint32_t seed = 1; seed <= 8; seed++) {
            loot_.generator.Seed(seed);
            Game().players.count = row.players;
            SOActor* dead = Enemy(FloatValue("loot_chance_hp_potion", row.chance));
            loot_.RollChanceDrop(dead, nullptr, "loot_chance_hp_potion", kPotionRed, row.per_player);
            const std::vector<SOActor*> potions = ActorsOf(kPotionRed);
            ASSERT_EQ(static_cast<int>(potions.size()), row.potions);
            for (const SOActor* potion : potions) {
                const float* v = potion->linear_velocity;
                EXPECT_FLOAT_EQ(potion->transform.stage_position[0], dead->transform.stage_position[0]);
                if (row.potions < 2) continue;
                EXPECT_NEAR(std::hypot(v[0], v[1]), 140.0f, 1e-3f);
                EXPECT_FLOAT_EQ(v[2], -378.0f);
            }
            DeleteAll(kPotionRed);
            stage_.DeleteStageObject(dead);
        }
    }
}

TEST_F(LootDeathTest, AStageWithLootDisabledGivesNoLootForDeathsOnIt) {
    GameUpgrades("<node id=\"LUCK\" max_levels=\"3\"/>");
    SOActor* player = Player();
    const std::string values = FloatValue("loot_chance_hp_potion", 1.0f) + FloatValue("loot_chance_scroll", 1.0f) +
                               FloatValue("loot_coins_chance", 1.0f) + TrueValue("level_clear_reward");
    for (bool disabled : {true, false}) {
        SCOPED_TRACE(disabled);
        loot_.pending_throws.Clear();
        stage_.key_values.SetKeyValueBoolean("loot_disabled", disabled);
        SOActor* dead = Enemy(values);
        dead->key_values.SetKeyValueInteger("bloodstones_on_death", 2);
        dead->key_values.SetKeyValueActorType("drop_actor_on_death", ActorType::FindActorType(kPotionFull));
        Kill(dead, player);
        const bool loot = !disabled;
        EXPECT_EQ(loot_.pending_throws.Count() > 0, loot);
        EXPECT_EQ(ActorsOf(kPotionRed).size() > 0, loot);
        EXPECT_EQ(ActorsOf(kPotionFull).size(), loot ? 1u : 0u);
        EXPECT_EQ(ActorsOf(kDeed).size(), loot ? 1u : 0u);
        for (const char* type : {kPotionRed, kPotionFull, kDeed}) DeleteAll(type);
        stage_.DeleteStageObject(dead);
    }
}

TEST_F(LootDeathTest, TheLevelClearRewardIsNeverBloodstonesInABossQuestNorPotionsWhenEveryoneIsHealthy) {
    struct Row {
        bool boss;
        bool hurt;  // player below 80 per cent
        bool stones_possible;
        bool potions_possible;
    };
    const Row rows[] = {
        {false, false, true, false}, {true, false, false, false}, {false, true, true, true}, {true, true, false, true},
    };
    UseBiome()->key_values.SetKeyValueInteger("ordering_number", 3);
    SOActor* player = Player();
    SOActor* dead = Enemy(TrueValue("level_clear_reward"));
    Quest quest;
    Game().level_flow.current_quest = &quest;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.boss ? "boss" : "no boss") + (row.hurt ? ", hurt" : ""));
        quest.has_boss = row.boss;
        player->attributes.hit_points = row.hurt ? 79.0f : 80.0f;
        bool stones_seen = false, potions_seen = false;
        for (uint32_t seed = 1; seed <= 40; seed++) {
            loot_.pending_throws.Clear();
            loot_.generator.Seed(seed);
            loot_.GiveLevelClearReward(dead, player);
            const int stones = Queued(kBloodstone);
            const int potions = static_cast<int>(ActorsOf(kPotionRed).size());
            // Bloodstones: the biome's treasure_bloodstones (1); potions: ordering_number - 1 + players.
            EXPECT_TRUE(stones == 0 || stones == 1);
            EXPECT_TRUE(potions == 0 || potions == 3);
            stones_seen |= stones > 0;
            potions_seen |= potions > 0;
            DeleteAll(kPotionRed);
        }
        EXPECT_EQ(stones_seen, row.stones_possible);
        EXPECT_EQ(potions_seen, row.potions_possible);
    }
    Game().level_flow.current_quest = nullptr;
}

// ---- Loot interactions. ----

TEST_F(LootDeathTest, LootInteractionsGiveWhatTheLootTypeSaysAndAPopupForAnyOther) {
    struct Row {
        const char* id;
        const char* loot_type;
        const char* override_type;  // taken with chance 1 when set
        bool endless;
        const char* popup;  // null: none
        int coins, stones, potions;
    };
    const Row rows[] = {
        {"loot", "", nullptr, false, "loot type  not defined", 0, 0, 0},
        {"loot", "gold", nullptr, false, "loot type gold not defined", 0, 0, 0},
        {"open", "gold", nullptr, false, nullptr, 0, 0, 0},
        {"loot_2", "coin", nullptr, false, nullptr, 1, 0, 0},
        {"loot", "bloodstone", nullptr, false, nullptr, 0, 3, 0},
        {"loot", "potion", nullptr, false, nullptr, 0, 0, 1},
        {"loot", "coin", "bloodstone", false, nullptr, 0, 3, 0},
        {"loot", "coin", "bloodstone", true, nullptr, 1, 0, 0},
        {"loot", "coin", "gold", true, "loot type gold not defined", 0, 0, 0},
        {"loot", "perk", nullptr, false, nullptr, 0, 0, 0},
    };
    UseBiome()->key_values.SetKeyValueInteger("treasure_bloodstones", 3);
    SOActor* player = Player();
    picker_ = std::make_unique<RecordingScreen>("PerkPicker");
    ASSERT_TRUE(Screen::Preload(picker_.get()));
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.id) + " " + row.loot_type + " " + (row.override_type ? row.override_type : ""));
        test_support::ClearMessages();
        loot_.pending_throws.Clear();
        SetEndless(row.endless);
        SOActor* looted = Prop(StringValue("loot_type", row.loot_type));
        if (row.override_type) {
            looted->key_values.SetKeyValueFloat("override_loot_type_chance", 1.0f);
            looted->key_values.SetKeyValueString("override_loot_type", row.override_type);
        }
        ActorInteraction definition;
        definition.id = row.id;
        ActorInteractionInstance interaction(&definition, player, looted);
        loot_.OnInteractionDone(&interaction);
        EXPECT_EQ(Popups(), row.popup ? std::vector<std::string>{row.popup} : std::vector<std::string>{});
        EXPECT_EQ(Queued(kCoin), row.coins);
        EXPECT_EQ(Queued(kBloodstone), row.stones);
        const std::vector<SOActor*> potions = ActorsOf(kPotionRed);
        ASSERT_EQ(static_cast<int>(potions.size()), row.potions);
        for (SOActor* potion : potions) EXPECT_EQ(GloomkinModuleLoot::GetSpawner(potion), looted);
        // A perk altar's offers are prepared under the interaction's id and the picker opens.
        const bool perk = std::string(row.loot_type) == "perk";
        EXPECT_EQ(looted->key_values.FindKeyValueInteger("perk_offers_loot") != nullptr, perk);
        EXPECT_EQ(ScreenManager::Instance().IsScreenInStack(picker_.get()), perk);
        if (perk) {
            const std::vector<std::pair<std::string, void*>> pointers = {
                {"player_data", static_cast<PlayerDataBase*>(&AI(player)->player_data)}, {"looted_actor", looted}};
            EXPECT_EQ(picker_->pointers, pointers);
            EXPECT_EQ(picker_->messages, std::vector<std::string>{"interaction_id=loot"});
        }
        DeleteAll(kPotionRed);
        stage_.DeleteStageObject(looted);
    }
}

// ---- Treasure. ----

TEST_F(LootDeathTest, TreasureIsOfAnAllowedTypeOrRefusedWithAPopupOnceEveryTypeIsExcluded) {
    struct Row {
        const char* what;
        std::vector<const char*> bag;
        std::vector<const char*> excluded;
        bool all_upgrades_maxed;
        const char* made;  // null: refused
    };
    const Row rows[] = {
        {"one allowed type", {kChest, kArmor, kDeed}, {kChest, kArmor}, false, kDeed},
        {"maxed upgrades exclude the deed", {kChest, kArmor, kDeed}, {kChest, kArmor}, true, nullptr},
        {"a repeated type, every type excluded", {kChest, kChest, kArmor}, {kChest, kArmor}, false, nullptr},
        {"an empty bag", {}, {}, false, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test_support::ClearMessages();
        if (row.all_upgrades_maxed) Upgrades::Game().Free();
        else GameUpgrades("<node id=\"LUCK\" max_levels=\"3\"/>");
        GloomkinModuleLoot loot;
        loot.Seed(5);
        for (const char* name : row.bag) loot.treasure_type.Add(1, ShuffleBagEntry{0, String(name), 0.0f});
        loot.treasure_type_count = static_cast<int32_t>(row.bag.size());
        Array<ActorType*> excluded;
        for (const char* name : row.excluded) excluded.Add(ActorType::FindActorType(name));
        SOActor* made = loot.CreateTreasure(excluded, vec3_t{330.0f, 270.0f, 0.0f}, 1.25f);
        if (!row.made) {
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(Popups(), std::vector<std::string>{"trying to create treasure while blocking everything"});
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->actor_type, ActorType::FindActorType(row.made));
        EXPECT_FLOAT_EQ(made->transform.stage_position[0], 330.0f);
        EXPECT_FLOAT_EQ(made->transform.stage_position[1], 270.0f);
        EXPECT_FLOAT_EQ(made->transform.GetStageAngle(), 1.25f);
        EXPECT_TRUE(Popups().empty());
        stage_.DeleteStageObject(made);
    }
}

TEST_F(LootDeathTest, TreasureFromAPartlyDrawnCycleStillFindsTheOneAllowedType) {
    GameUpgrades("<node id=\"LUCK\" max_levels=\"3\"/>");
    Array<ActorType*> excluded;
    excluded.Add(ActorType::FindActorType(kChest));
    for (uint32_t seed = 1; seed <= 20; seed++) {
        SCOPED_TRACE(seed);
        GloomkinModuleLoot loot;
        loot.Seed(static_cast<int32_t>(seed));
        for (const char* name : {kChest, kChest, kArmor}) {
            loot.treasure_type.Add(1, ShuffleBagEntry{0, String(name), 0.0f});
        }
        loot.treasure_type_count = 3;
        // The armour was drawn earlier in this cycle: only a chest is left in it.
        loot.treasure_type.remaining.Clear();
        loot.treasure_type.remaining.Add(ShuffleBagEntry{0, String(kChest), 0.0f});
        SOActor* made = loot.CreateTreasure(excluded, vec3_t{330.0f, 270.0f, 0.0f}, 0.0f);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->actor_type, ActorType::FindActorType(kArmor));
        stage_.DeleteStageObject(made);
    }
    EXPECT_TRUE(Popups().empty());
}

// ---- Deeds and perk altars. ----

TEST_F(LootDeathTest, ADeedNamesAnUpgradeThatIsNotAtItsMaximum) {
    struct Row {
        std::vector<int> bought;  // of A (limit 2), B (limit 3), C (limit 1)
        const char* id;           // null: no id
    };
    const Row rows[] = {{{2, 1, 1}, "B"}, {{0, 3, 1}, "A"}, {{2, 3, 0}, "C"}, {{2, 3, 1}, nullptr}};
    for (const Row& row : rows) {
        GameUpgrades(kThreeUpgrades);
        const char* names[] = {"A", "B", "C"};
        for (size_t i = 0; i < 3; i++) {
            for (int level = 0; level < row.bought[i]; level++) Upgrades::Game().BuyLevel(names[i], false);
        }
        for (uint32_t seed = 1; seed <= 6; seed++) {
            SCOPED_TRACE(std::string(row.id ? row.id : "none") + " seed " + std::to_string(seed));
            loot_.generator.Seed(seed);
            SOActor* deed = Spawn(ActorType::FindActorType(kDeed), ACTOR_FLAG_ALIVE, 330, 270);
            loot_.OnActorPlaced(deed);
            const KeyValueString* id = deed->key_values.FindKeyValueString("id");
            if (row.id) {
                ASSERT_NE(id, nullptr);
                EXPECT_STREQ(deed->key_values.GetKeyValueString("id", ""), row.id);
            } else {
                EXPECT_EQ(id, nullptr);
            }
            stage_.DeleteStageObject(deed);
        }
    }
    // Only deeds are given an upgrade.
    SOActor* other = Prop("");
    loot_.OnActorPlaced(other);
    EXPECT_EQ(other->key_values.FindKeyValueString("id"), nullptr);
}

TEST_F(LootDeathTest, APerkAltarKeepsItsSecondOfferOnlyInCoOpWhenTheDoubleChanceRollSucceeds) {
    struct Row {
        int32_t players;
        float chance;
        bool second_offer;
    };
    const Row rows[] = {{1, 1.0f, false}, {2, 1.0f, true}, {2, 0.0f, false}, {3, 1.0f, true}, {3, -1.0f, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.players) + " players, chance " + std::to_string(row.chance));
        Settings("<node id=\"COOP_DOUBLE_PERK_CHANCE_" + std::to_string(row.players) + "\" value=\"" +
                 std::to_string(row.chance) + "\"/>");
        Game().players.count = row.players;
        loot_.generator.Seed(3);
        SOActor* altar = Spawn(ActorType::FindActorType(kAltar), ACTOR_FLAG_ALIVE, 330, 270);
        for (const char* id : {"loot_1", "loot_2"}) {
            auto* interaction = new ActorInteraction();
            interaction->id = id;
            altar->AddInteraction(interaction);
        }
        loot_.OnActorPlaced(altar);
        EXPECT_TRUE(altar->FindInteraction("loot_1")->enabled);
        EXPECT_EQ(altar->FindInteraction("loot_2")->enabled, row.second_offer);
        stage_.DeleteStageObject(altar);
    }
}

// ---- Reproducible loot. ----

class LootDeathSequenceTest : public LootDeathTest {
protected:
    // A scripted sequence of kills, a chest and the deeds it leaves, on a module of the seed
    // whose treasure bag holds four types: every thing made and queued, described.
    std::vector<std::string> Run(int32_t seed) {
        GloomkinModuleLoot loot;
        for (const char* name : {kChest, kArmor, kPotionFull, kDeed}) {
            loot.treasure_type.Add(1, ShuffleBagEntry{0, String(name), 0.0f});
        }
        loot.treasure_type_count = 4;
        loot.Seed(seed);
        const std::string enemy_values =
            FloatValue("loot_chance_hp_potion", 0.4f) + FloatValue("loot_chance_scroll", 0.5f) +
            FloatValue("loot_coins_chance", 0.6f) + TrueValue("treasure_on_death") +
            FloatValue("loot_chance_item", 0.5f);
        std::vector<SOActor*> victims;
        for (int i = 0; i < 4; i++) victims.push_back(Enemy(enemy_values, 300.0f + 60.0f * i, 300.0f));
        victims.push_back(Breakable(FloatValue("loot_coins_chance", 0.7f) + TrueValue("level_clear_reward")));
        SOActor* chest = Prop(StringValue("loot_type", "coin"));
        chest->key_values.SetKeyValueFloat("override_loot_type_chance", 0.5f);
        chest->key_values.SetKeyValueString("override_loot_type", "potion");
        victims.push_back(chest);
        const Array<StageObject*>& actors = stage_.type_lists[SO_TYPE_ACTOR];
        const std::set<StageObject*> before(actors.begin(), actors.end());

        for (int i = 0; i < 5; i++) {
            victims[static_cast<size_t>(i)]->last_damage.dealer.Set(player_);
            loot.OnActorKilled(victims[static_cast<size_t>(i)]);
        }
        ActorInteraction definition;
        definition.id = "loot";
        ActorInteractionInstance interaction(&definition, player_, chest);
        loot.OnInteractionDone(&interaction);

        std::vector<SOActor*> made;
        for (StageObject* object : actors) {
            if (object->serial != 0 && !before.count(object)) made.push_back(static_cast<SOActor*>(object));
        }
        std::vector<std::string> described;
        for (SOActor* actor : made) {
            loot.OnActorPlaced(actor);
            char angle[32];
            snprintf(angle, sizeof angle, "%.5f", actor->transform.GetStageAngle());
            described.push_back(std::string(actor->actor_type->file_name.c_str()) + " at " + angle + " " +
                                actor->key_values.GetKeyValueString("id", ""));
        }
        std::sort(described.begin(), described.end());
        for (const PendingLootThrow& record : loot.pending_throws) {
            described.push_back("queued " + std::string(record.actor_type->file_name.c_str()) + " after " +
                                std::to_string(record.delay));
        }
        for (SOActor* actor : made) stage_.DeleteStageObject(actor);
        for (SOActor* victim : victims) stage_.DeleteStageObject(victim);
        return described;
    }

    SOActor* player_ = nullptr;
};

TEST_F(LootDeathSequenceTest, TheSameSeedAndBagCyclesGiveTheSameLootForTheSameKills) {
    GameUpgrades(kThreeUpgrades);
    UseBiome()->key_values.SetKeyValueInteger("treasure_bloodstones", 2);
    player_ = Player();
    player_->attributes.hit_points = 50.0f;
    const std::vector<std::string> first = Run(4242);
    const std::vector<std::string> again = Run(4242);
    EXPECT_EQ(first, again);
    // The sequence really rolled: treasure, coins and loot of several kinds came out of it.
    const auto has = [&](const std::string& text) {
        return std::any_of(first.begin(), first.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("queued actors/coin"));
    EXPECT_TRUE(has(kPotionRed) || has(kPotionFull) || has(kChest) || has(kArmor) || has(kDeed));
    EXPECT_GE(first.size(), 6u);
}

}  // namespace
