// A player's data: finding it from an actor, the slot colours, the skull's return hold time,
// the stat modifiers with their minimum caps, hit points saved and loaded (also during an
// endless challenge), hit points, armour and capabilities with and without an actor, armour
// repair, the copies the game core makes, and the thrown skull's state.
#include "game/saves/player_data.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data/command_words.h"
#include "engine/data/profile.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_combat.h"
#include "framework/ai/ai_state.h"
#include "framework/services/command_words.h"
#include "game/modules/challenge_module.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "game/modules/player_manager.h"
#include "game/saves/item_stash.h"
#include "tests/game/items/items_fixture.h"
#include "tests/game/saves/world_state_support.h"

namespace {

dr_bitmap_t* GetCountedBitmap(const char* name) { return actor_test::FakeLoadBitmap(name, 4); }

SOActor*& ThrownSkull() {
    static SOActor* skull = nullptr;
    return skull;
}
SOActor* AnswerThrownSkull(const SOActor*) { return ThrownSkull(); }

class PlayerDataTest : public items_test::ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        // The game's words follow the framework's (the game registers them at start-up).
        RegisterGameCommandWordTable();
        services_.graphics->DR_Graphics_GetBitmap = GetCountedBitmap;
        for (const char* name : {PlayerData::kBarBackground, PlayerData::kBarForeground}) {
            actor_test::Bitmaps().bitmaps[name].width = 40;
        }
        Profile::SetCurrent(&profile_);
        challenge_ = GloomkinGame::Instance().challenge;
        combat_ = GetCombatServices();
        InstallAICombatServices();
        ThrownSkull() = nullptr;
        GXItem::Services().thrown_skull = AnswerThrownSkull;
        GameSettingsFile("<node id=\"PLAYER_HIT_POINTS\" value=\"300\"/>");
    }
    void TearDown() override {
        for (SOActor* actor : actors_) {
            AttachActorPlayerData(actor, nullptr);
            delete actor->ai_state;
            actor->ai_state = nullptr;
        }
        GloomkinGame& game = GloomkinGame::Instance();
        game.challenge = challenge_;
        ItemStash::Instance().Clear();
        GameSettings::Instance().GetPlayerModifiers().Clear();
        GameSettings::Instance().GetPlayerCapsMin().Clear();
        GetCombatServices() = combat_;
        ThrownSkull() = nullptr;
        Profile::SetCurrent(nullptr);
        ItemsTest::TearDown();
    }

    // The game settings of these nodes, with the default player modifiers and their minimum
    // caps as attributes ("key.FLOAT.name=..."), read into the game's settings cache.
    void GameSettingsFile(const std::string& nodes, const std::string& mods = "", const std::string& caps = "") {
        File("game_settings.xml", "<root><array id=\"GAME_SETTINGS\">" + nodes +
                                      "</array><array id=\"DEFAULT_PLAYER_MODIFIERS\"><node id=\"mods\" " + mods +
                                      "/><node id=\"caps_min\" " + caps + "/></array></root>");
        GameSettings::Instance().GetPlayerModifiers().Clear();
        GameSettings::Instance().GetPlayerCapsMin().Clear();
        GameSettings::Instance().Load(new GloomkinSettingsCache);
    }

    // The game's upgrade table of these upgrade nodes only.
    void OnlyUpgrades(const std::string& nodes) {
        Upgrades::Game().Free();
        GameUpgrades(nodes);
    }

    // An actor of the kind in the stage with a game AI state and the hit points.
    SOActor* Actor(int32_t kind, float hit_points = 100.0f) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = 50.0f, info.position[1] = 50.0f;
        SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        stage_.FinishStageObjectCreation(actor, false);
        GloomkinAIState* state = new GloomkinAIState;
        state->actor_kind = kind;
        actor->ai_state = state;
        actor->attributes.hit_points = hit_points;
        actor->attributes.max_hit_points = hit_points;
        actors_.push_back(actor);
        return actor;
    }
    SOActor* Player(float hit_points = 100.0f) { return Actor(ACTOR_KIND_PLAYER, hit_points); }
    static GloomkinAIState* State(SOActor* actor) { return static_cast<GloomkinAIState*>(actor->ai_state); }

    // Item types SWORD (weapon), VEST (torso, armour 10), CAP (head) and CHARM (trinket).
    void ItemTypes() {
        ItemFile({{"SWORD", "slot=\"WEAPON\"", ""},
                  {"VEST", "slot=\"TORSO\" base_armor=\"10\"", ""},
                  {"CAP", "slot=\"HEAD\"", ""},
                  {"CHARM", "slot=\"TRINKET\"", ""}});
    }
    GXItem* Equip(PlayerData* data, const char* type) {
        GXItem* item = ItemDatabase::Instance().CreateItem(type, 1, -1);
        EXPECT_NE(item, nullptr) << type;
        EXPECT_TRUE(data->EquipItem(item, true)) << type;
        return item;
    }

    const char* SavedHitPoints(int slot) {
        return profile_.GetValue(String::Format("playerdata_%d", slot).c_str(), "player_data", "key.FLOAT.hit_points");
    }

    DMDatabase database_;
    Profile profile_{&database_};
    CombatServices combat_;
    GloomkinModuleChallenge* challenge_ = nullptr;
    std::vector<SOActor*> actors_;
};

TEST_F(PlayerDataTest, OnlyAPlayerActorHasPlayerData) {
    PlayerData data;
    SOActor* player = Player();
    SOActor* unit = Actor(ACTOR_KIND_UNIT);
    SOActor* unattached = Player();
    AttachActorPlayerData(player, &data);
    AttachActorPlayerData(unit, &data);
    const struct {
        const char* who;
        const SOActor* actor;
        const PlayerData* data;
    } cases[] = {{"none", nullptr, nullptr},
                 {"player", player, &data},
                 {"enemy", unit, nullptr},
                 {"player without data", unattached, nullptr}};
    for (const auto& c : cases) EXPECT_EQ(GetActorPlayerData(c.actor), c.data) << c.who;
}

TEST_F(PlayerDataTest, EachSlotHasItsColour) {
    const struct {
        int32_t slot;
        float rgba[4];
    } cases[] = {
        {0, {1.0f, 0.0f, 0.1f, 1.0f}}, {1, {0.0f, 1.0f, 0.0f, 1.0f}}, {2, {0.0f, 1.0f, 1.0f, 1.0f}},
        {3, {1.0f, 0.0f, 1.0f, 1.0f}}, {7, {1.0f, 0.0f, 1.0f, 1.0f}}, {-1, {1.0f, 0.0f, 1.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        PlayerData data;
        data.SetSlot(c.slot);
        EXPECT_EQ(data.stats.player_index, c.slot);
        float rgba[4] = {};
        data.GetColor(rgba);
        for (int i = 0; i < 4; i++) EXPECT_EQ(rgba[i], c.rgba[i]) << "slot " << c.slot << " channel " << i;
    }
}

TEST_F(PlayerDataTest, TheSkullHoldTimeIsShortenedNeverLengthenedAndAtLeastATenth) {
    const struct {
        const char* setting;  // SKULL_RETURN_HOLD_TIME; null: not set
        bool has_modifier;
        float modifier;  // skull_hold_return_time
        float seconds;
    } cases[] = {
        {"2.0", true, -0.5f, 1.5f}, {"2.0", true, 1.0f, 2.0f}, {"2.0", true, -3.0f, 0.1f},
        {"2.0", false, 0.0f, 2.0f}, {nullptr, false, 0.0f, 0.1f},
    };
    for (const auto& c : cases) {
        GameSettingsFile(c.setting ? std::string("<node id=\"SKULL_RETURN_HOLD_TIME\" value=\"") + c.setting + "\"/>"
                                   : std::string());
        PlayerData data;
        if (c.has_modifier) data.stat_modifiers.SetKeyValueFloat("skull_hold_return_time", c.modifier);
        EXPECT_FLOAT_EQ(data.GetSkullReturnHoldTime(), c.seconds)
            << (c.setting ? c.setting : "none") << " " << c.modifier;
    }
}

TEST_F(PlayerDataTest, ModifiersStartFromTheDefaultsAndAreHeldAtTheirMinimumCaps) {
    GameSettingsFile("", "key.FLOAT.move_speed_mul=\"1.0\" key.FLOAT.damage=\"1.0\"",
                     "key.FLOAT.move_speed_mul=\"0.5\" key.FLOAT.damage=\"0.1\" key.FLOAT.heal_mul=\"0.8\"");
    AffixFile({{"HEAVY", "slot=\"WEAPON\" no_leveling=\"1\" key.FLOAT.move_speed_mul=\"-0.7\" "
                         "key.FLOAT.damage=\"0.25\" key.BOOLEAN.master_key=\"true\""}});
    ItemTypes();
    PlayerData data;
    GXItem* sword = Equip(&data, "SWORD");
    sword->AddAffix(ItemDatabase::Instance().CreateAffix("HEAVY", 1, 1));
    data.stat_modifiers.SetKeyValueFloat("left_over", 3.0f);
    data.RebuildStatModifiers();
    const struct {
        const char* key;
        bool present;
        float value;
    } cases[] = {
        {"move_speed_mul", true, 0.5f},  // 1.0 - 0.7 is below its cap
        {"damage", true, 1.25f},
        {"heal_mul", false, 0.0f},  // a cap adds no modifier
        {"left_over", false, 0.0f},
    };
    for (const auto& c : cases) {
        const KeyValueFloat* value = data.stat_modifiers.FindKeyValueFloat(c.key);
        ASSERT_EQ(value != nullptr, c.present) << c.key;
        if (value) {
            EXPECT_FLOAT_EQ(value->value, c.value) << c.key;
        }
    }
    EXPECT_TRUE(data.HasMasterKey());
}

TEST_F(PlayerDataTest, HitPointsAreSavedFromTheActorAndKeptThroughAnEndlessChallenge) {
    SOActor* altar = Actor(ACTOR_KIND_NONE);
    GloomkinModuleChallenge challenge;
    challenge.endless = true;
    challenge.altar.Set(altar);
    const struct {
        const char* run;
        bool with_actor;
        bool endless;
        float actor_hit_points;
        bool has_previous;  // the record held saved hit points from an earlier load
        float previous;
        const char* saved;   // the saved "hit_points"; null: none
        float loaded;        // the loading actor's hit points before the stats are applied
        float applied;       // and after
    } cases[] = {
        {"between levels", false, false, 0.0f, true, 80.0f, nullptr, 10.0f, 10.0f},
        {"a level", true, false, 42.0f, true, 80.0f, "42", 42.0f, 42.0f},
        {"a level, nothing loaded before", true, false, 42.0f, false, 0.0f, "42", 42.0f, 42.0f},
        {"an endless challenge", true, true, 20.0f, true, 77.0f, "77", FLT_MAX, 300.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        GloomkinGame::Instance().challenge = c.endless ? &challenge : nullptr;
        profile_.RemoveArray("playerdata_0");
        PlayerData saving;
        if (c.with_actor) saving.SetPlayer(Player(c.actor_hit_points), 0);
        else saving.SetSlot(0);
        if (c.has_previous) saving.key_values.SetKeyValueFloat("hit_points", c.previous);
        saving.SaveToProfile(0);
        const char* saved = SavedHitPoints(0);
        ASSERT_EQ(saved != nullptr, c.saved != nullptr);
        if (saved) {
            EXPECT_EQ(atof(saved), atof(c.saved));
        }

        PlayerData loading;
        SOActor* target = Player(55.0f);
        loading.SetPlayer(target, 0);
        loading.SaveableData::LoadFromProfile("playerdata_0", "player_data");
        EXPECT_EQ(target->attributes.hit_points, c.loaded);
        loading.ApplyStatsToActor();
        EXPECT_EQ(target->attributes.hit_points, c.applied);
        EXPECT_EQ(target->attributes.max_hit_points, 300.0f);
    }
    GloomkinGame::Instance().challenge = challenge_;
}

TEST_F(PlayerDataTest, ASavedPlayerLoadsItsItemsAndStatsIntoItsActor) {
    ItemTypes();
    GameSettingsFile("<node id=\"PLAYER_HIT_POINTS\" value=\"300\"/>", "key.FLOAT.damage=\"1.0\"");
    {
        PlayerData saving;
        saving.SetPlayer(Player(120.0f), 1);
        Equip(&saving, "SWORD");
        Equip(&saving, "VEST");
        saving.AddCoins(12);
        saving.AddCoins(3);
        saving.AddBloodStones(4);
        saving.SpendBloodStones(1);
        saving.SaveToProfile(1);
    }
    PlayerData loading;
    SOActor* actor = Player(1.0f);
    loading.SetPlayer(actor, 1);
    loading.LoadFromProfile(1);
    const GXItem* sword = loading.inventory.GetItemInSlot(0);
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->GetOwner(), actor);
    EXPECT_TRUE(loading.HasItemInSlot(1));
    EXPECT_FALSE(loading.HasItemInSlot(2));
    EXPECT_EQ(loading.stats.coins, 15);
    EXPECT_EQ(loading.stats.coins_lifetime, 15);
    EXPECT_EQ(loading.GetBloodStones(), 3);
    EXPECT_EQ(loading.stats.player_index, 1);
    EXPECT_FLOAT_EQ(loading.stat_modifiers.GetKeyValueFloat("damage", 0.0f), 1.0f);
    EXPECT_EQ(actor->attributes.hit_points, 120.0f);
    EXPECT_EQ(State(actor)->shield_points, 10.0f);
    EXPECT_EQ(State(actor)->shield_points_max, 10.0f);
}

TEST_F(PlayerDataTest, ADodgeSkillAboveOneGivesDodgeWithoutItems) {
    const struct {
        const char* dodge;  // the DODGE skill's base value
        int32_t capability;
        bool has;
    } cases[] = {
        {"1.2", 28, true},
        {"1.0", 28, false},
        {"1.2", 8, false},
        {"1.0", 0, true},
    };
    for (const auto& c : cases) {
        OnlyUpgrades(std::string("<node id=\"DODGE\" base_level=\"") + c.dodge + "\"/>");
        PlayerData data;
        EXPECT_EQ(data.HasCapability(c.capability), c.has) << c.dodge << " " << c.capability;
    }
}

TEST_F(PlayerDataTest, WithoutAnActorTheWorldStateAndTheItemsAnswer) {
    PlayerData alone;
    EXPECT_EQ(alone.GetHitPoints(), 0.0f) << "no world state, no saved hit points";
    // The world state's upgrade table is the game's from here on.
    ScopedWorldState world;
    GameSettingsFile("<node id=\"PLAYER_HIT_POINTS\" value=\"301\"/>");
    OnlyUpgrades("<node id=\"HEALTH\" base_level=\"1.5\"/><node id=\"LUCK\" base_level=\"1.25\"/>");
    ItemTypes();
    world->data.health[0] = 17;
    world->data.health[3] = 4;
    const struct {
        int32_t slot;
        float hit_points;
    } slots[] = {{0, 17.0f}, {3, 4.0f}, {4, 0.0f}, {-1, 0.0f}};  // no record outside 0-3
    for (const auto& s : slots) {
        PlayerData data;
        data.SetSlot(s.slot);
        EXPECT_EQ(data.GetHitPoints(), s.hit_points) << s.slot;
    }
    PlayerData data;
    GXItem* vest = Equip(&data, "VEST");
    vest->armor = 4.0f;
    int32_t rounded = 0;
    float raw = 0.0f;
    data.GetBaseMaxHitPoints(&rounded, &raw);
    EXPECT_FLOAT_EQ(raw, 451.5f);
    EXPECT_EQ(rounded, 452);  // halves away from zero
    EXPECT_EQ(data.GetMaxHitPoints(), 452.0f);
    EXPECT_EQ(data.GetArmor(), 4.0f);
    EXPECT_EQ(data.GetMaxArmor(), 10.0f);
    EXPECT_FLOAT_EQ(data.GetLuck(), 0.25f);
    data.ApplyStatsToActor();  // no actor: nothing happens
    EXPECT_EQ(vest->armor, 4.0f);
}

TEST_F(PlayerDataTest, WithAnActorTheActorAnswersAndTakesTheStats) {
    ItemTypes();
    SOActor* actor = Player(500.0f);
    PlayerData data;
    data.SetPlayer(actor, 0);
    Equip(&data, "VEST");
    State(actor)->shield_points = 3.0f;
    State(actor)->shield_points_max = 7.0f;
    EXPECT_EQ(data.GetArmor(), 3.0f);
    EXPECT_EQ(data.GetMaxArmor(), 7.0f);
    EXPECT_EQ(data.GetMaxHitPoints(), 500.0f);
    data.ApplyStatsToActor();
    EXPECT_EQ(actor->attributes.max_hit_points, 300.0f);
    EXPECT_EQ(actor->attributes.hit_points, 300.0f);
    EXPECT_EQ(data.GetArmor(), 10.0f);
    EXPECT_EQ(data.GetMaxArmor(), 10.0f);
    actor->attributes.hit_points = -5.0f;
    EXPECT_EQ(data.GetHitPoints(), 0.0f);
}

TEST_F(PlayerDataTest, RepairingArmourAddsAShareOfTheMaximumAndAnAmount) {
    ItemTypes();
    const struct {
        float armor;
        int32_t amount;
        float share;
        float repaired;
    } cases[] = {
        {2.0f, 1, 0.5f, 8.0f},
        {0.0f, 0, 0.25f, 2.0f},  // the whole part of 2.5
        {9.0f, 5, 0.0f, 10.0f},  // never above the item's maximum
        {3.0f, 0, 0.0f, 3.0f},
    };
    for (const auto& c : cases) {
        SOActor* actor = Player(100.0f);
        PlayerData data;
        data.SetPlayer(actor, 0);
        GXItem* vest = Equip(&data, "VEST");
        vest->SetOwner(actor);
        data.ApplyStatsToActor();
        vest->armor = c.armor;
        Command command;
        command.InitWithCommandWord(GetCommandWordId("repair_armor"));
        command.parameters->SetKeyValueInteger("amount", c.amount);
        command.parameters->SetKeyValueFloat("amount_pc", c.share);
        data.HandleCommand(actor, &command);
        EXPECT_EQ(vest->armor, c.repaired) << c.armor << " + " << c.amount << " + " << c.share;
        EXPECT_EQ(State(actor)->shield_points, c.repaired);
    }
}

TEST_F(PlayerDataTest, ACopySharesNothingWithItsSource) {
    ItemTypes();
    SOActor* actor = Player();
    const int releases = actor_test::Bitmaps().release_calls;
    {
        PlayerData source;
        source.SetPlayer(actor, 2);
        source.menu_clock = 1.5f;
        source.key_values.SetKeyValueFloat("hit_points", 33.0f);
        source.stats.key_values.SetKeyValueInteger("GS_COINS", 8);
        source.AddCoins(5);
        source.stat_modifiers.SetKeyValueBoolean("master_key", true);
        const GXItem* sword = Equip(&source, "SWORD");
        PlayerData copy(source);
        EXPECT_EQ(copy.GetSlot(), 2);
        EXPECT_EQ(copy.GetActor(), actor);
        EXPECT_EQ(copy.menu_clock, 1.5f);
        EXPECT_EQ(copy.key_values.GetKeyValueFloat("hit_points", 0.0f), 33.0f);
        EXPECT_EQ(copy.stats.key_values.GetKeyValueInteger("GS_COINS", 0), 8);
        EXPECT_EQ(copy.stats.coins, 5);
        EXPECT_EQ(copy.stats.player_index, 2);
        EXPECT_TRUE(copy.HasMasterKey());
        EXPECT_EQ(copy.bar.background, source.bar.background);
        const GXItem* copied = copy.inventory.GetItemInSlot(0);
        ASSERT_NE(copied, nullptr);
        EXPECT_NE(copied, sword);
        EXPECT_EQ(copied->uid, sword->uid);
        source.stat_modifiers.Clear();
        EXPECT_TRUE(copy.HasMasterKey());
    }
    // The bar's pictures are the engine's shared bitmaps: neither copy gives them back.
    EXPECT_EQ(actor_test::Bitmaps().release_calls, releases);
}

TEST_F(PlayerDataTest, TheWorldStateCopiesTrinketsAndEquipment) {
    ItemTypes();
    PlayerData source;
    Equip(&source, "SWORD");
    GXItem* vest = Equip(&source, "VEST");
    vest->armor = 3.0f;
    const GXItem* charm = Equip(&source, "CHARM");

    SOActor* actor = Player();
    PlayerData player;
    player.SetPlayer(actor, 0);
    ASSERT_TRUE(player.CopyTrinketFrom(source));
    const GXItem* trinket = player.inventory.GetItemInSlot(4);
    ASSERT_NE(trinket, nullptr);
    EXPECT_NE(trinket, charm);
    EXPECT_EQ(trinket->uid, charm->uid);
    EXPECT_EQ(trinket->GetOwner(), actor);
    EXPECT_FALSE(player.HasItemInSlot(0));
    PlayerData empty;
    EXPECT_FALSE(player.CopyTrinketFrom(empty));
    EXPECT_EQ(player.inventory.GetItemInSlot(4), trinket);

    PlayerData stored;
    Equip(&stored, "CAP");
    stored.CopyEquipmentFrom(source);
    EXPECT_FALSE(stored.HasItemInSlot(2));
    for (int slot : {0, 1, 4}) {
        const GXItem* copy = stored.inventory.GetItemInSlot(slot);
        ASSERT_NE(copy, nullptr) << slot;
        EXPECT_NE(copy, source.inventory.GetItemInSlot(slot)) << slot;
    }
    EXPECT_EQ(stored.inventory.GetItemInSlot(1)->armor, 10.0f);
    // Copying from itself keeps what it has.
    stored.CopyEquipmentFrom(stored);
    EXPECT_TRUE(stored.HasItemInSlot(0));
}

TEST_F(PlayerDataTest, AThrownSkullMakesThePlayerHeadless) {
    SOActor* skull = Actor(ACTOR_KIND_THROWN_SKULL);
    Tick(1500);
    const struct {
        const char* case_name;
        bool with_actor;
        SOActor* thrown;
        bool headless;
        float age;
    } cases[] = {
        {"no actor", false, nullptr, true, 0.0f},
        {"skull held", true, nullptr, false, -1.0f},
        {"skull thrown", true, skull, true, 1.5f},
    };
    for (const auto& c : cases) {
        PlayerData data;
        if (c.with_actor) data.SetPlayer(Player(), 0);
        ThrownSkull() = c.thrown;
        EXPECT_EQ(data.IsHeadless(), c.headless) << c.case_name;
        EXPECT_FLOAT_EQ(data.GetThrownSkullAge(), c.age) << c.case_name;
    }
}

// A bought health level raises a living player's maximum, heals it by the level's share of the
// base hit points and saves it; a bought armour level repairs its items in full.
TEST_F(PlayerDataTest, BoughtHealthAndArmourLevelsReachTheLivingPlayers) {
    ItemTypes();
    OnlyUpgrades("<node id=\"HEALTH\" increase_per_level=\"0.1\" max_levels=\"3\"/><node id=\"ARMOR\" max_levels=\"3\"/>");
    PlayerManager& players = GloomkinGame::Instance().players;
    SOActor* actor = Player(200.0f);
    PlayerData data;
    data.SetPlayer(actor, 0);
    AttachActorPlayerData(actor, &data);
    players.players[0].Set(actor);
    GXItem* vest = Equip(&data, "VEST");
    data.ApplyStatsToActor();
    EXPECT_FLOAT_EQ(actor->attributes.max_hit_points, 300.0f);

    Upgrades::Game().BuyLevel("HEALTH", true);
    EXPECT_FLOAT_EQ(actor->attributes.max_hit_points, 330.0f);
    EXPECT_FLOAT_EQ(actor->attributes.hit_points, 230.0f);
    EXPECT_STREQ(SavedHitPoints(0), "230");

    vest->armor = 1.0f;
    data.ApplyStatsToActor();
    Upgrades::Game().BuyLevel("ARMOR", true);
    EXPECT_FLOAT_EQ(vest->armor, 10.0f);
    EXPECT_FLOAT_EQ(State(actor)->shield_points, 10.0f);
    players.players[0].Set(nullptr);
    AttachActorPlayerData(actor, nullptr);
}

}  // namespace
