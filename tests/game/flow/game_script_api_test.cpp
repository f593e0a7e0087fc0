// The game's own script functions, called by scripts in a real machine against the main stage
// with player actors, the key ring and a world state: their registration, keys, bloodstones,
// skulls, notifications, door speeds, player events, collectibles and the game's flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/flow/cobaltfern_framework.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/game_settings.h"
#include "game/ai/actor_ai_collectible.h"
#include "game/ai/actor_ai_player.h"
#include "game/flow/game_script_api.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/modules/hub_manager_module.h"
#include "game/saves/key_ring.h"
#include "tests/framework/script/script_test_services.h"
#include "tests/game/ai/player_ai_fixture.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/project_resources.h"

namespace actor_test {

class GameScriptAPITest : public PlayerAITest {
protected:
    void SetUp() override {
        PlayerAITest::SetUp();
        ASSERT_TRUE(SquirrelManager::Instance().Initialize());
        RegisterGameScriptAPI();
        CobaltfernFramework::Instance().main_stage = &stage_;
        vm_ = SquirrelManager::Instance().CreateVM("GameScriptAPITest");
        ASSERT_NE(nullptr, vm_);
        saved_item_services_ = GXItem::Services();
        test_support::ClearMessages(test_support::MessageKind::kPopup);
    }
    void TearDown() override {
        SquirrelManager::Instance().DestroyVM(vm_);
        SquirrelManager::Instance().Shutdown();
        CobaltfernFramework::Instance().main_stage = nullptr;
        KeyRing::Instance().Clear();
        GloomkinGame& game = GloomkinGame::Instance();
        for (ActorNotificationManager::ActorQueue* queue : game.notifications.queues) delete queue;
        game.notifications.queues.Clear();
        game.players.game_over_state = 0;
        game.skull_throw_enabled = false;
        ResetGameCameraPause();
        GXItem::Services() = saved_item_services_;
        PlayerAITest::TearDown();
    }

    std::string Eval(const std::string& expression) { return script_test::Eval(vm_, expression); }
    static std::string H(const StageObject* object) { return std::to_string(object->GetHandle()); }
    static PlayerData& Data(SOActor* player) { return AI(player)->player_data; }
    static size_t PopupCount() { return test_support::Messages(test_support::MessageKind::kPopup).size(); }
    static int PopupsContaining(const char* text) { return script_test::Current().CountPopupsContaining(text); }

    // A plain actor without player data (a door, an altar, an interactive).
    SOActor* Thing(float x = 200, float y = 200) {
        if (!thing_type_) thing_type_ = TypeWith("actors/thing.xml", new ActorAINull(), "");
        return Spawn(thing_type_, ACTOR_FLAG_ALIVE, x, y);
    }
    StageObject* Light() {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_LIGHT;
        StageObject* light = stage_.CreateStageObject(info);
        stage_.FinishStageObjectCreation(light, false);
        return light;
    }

    HSQUIRRELVM vm_ = nullptr;
    ActorType* thing_type_ = nullptr;
    ItemServices saved_item_services_;
};

// ---- Registration ----

TEST_F(GameScriptAPITest, RegistersTheGameFunctionsInOrderWithTheirTextsOnce) {
    struct Texts {
        const char* name;
        const char* returns;
        const char* parameters;
    };
    const Texts expected[] = {
        {"GenerateLevel", "todo", "todo"},
        {"InitializeEmptyStage", "void", "integer cells_width, integer cells_height"},
        {"HasKey", "bool", "string key_id"},
        {"HasMasterKey", "bool", "void"},
        {"ConsumeKey", "void", "string key_id"},
        {"UpdateRoadmapsAroundPoint", "void", "float x, float y, float r"},
        {"UpdateRoadmapsAroundPointAddOnly", "void", "float x, float y, float r"},
        {"PopNotification", "void", "Actor, text message"},
        {"Pause", "void", ""},
        {"OnRemoteInteractionSuccessful", "void", ""},
        {"GetDoorSpeedForUser", "float", "Actor"},
        {"GetGameSettingFloat", "float", "string, float"},
        {"DoesCollectibleContainItem", "bool", "Actor"},
        {"DoesCollectibleContainAffix", "bool", "Actor"},
        {"GetNumberOfBloodStones", "int", ""},
        {"SpendBloodStones", "void", "int"},
        {"SendSimplePlayerEvent", "void", "string, Actor"},
        {"StartChallenge", "void", "Actor"},
        {"IsChallengeActive", "bool", "void"},
        {"StartFirstQuest", "void", "void"},
        {"GoToMetagame", "void", "void"},
        {"ShouldHubFriendTalkInteractionBeAvailable", "bool", "Actor friend, Actor interactor"},
        {"ShouldHubObjectInteractionBeAvailable", "bool", "Actor friend, Actor interactor"},
        {"OnHubFriendTalk", "void", "Actor friend, Actor interactor"},
        {"GetTimeAliveOfThrownSkull", "float", "int player_num"},
        {"RequestPause", "void", "void"},
        {"IsPlayerStatusAlive", "bool", "void"},
        {"LogDesignEvent", "void", "string logentry <class>:<subclass>:<subsubclass>"},
        {"RequestLoadoutForPlayer", "void", "StageObjectReference player"},
        {"GetHealAmountFromInteractive", "int", "StageObjectReference interactive, StageObjectReference "},
        {"GetRepairAmountFromInteractive", "int", "StageObjectReference interactive, StageObjectReference "},
        {"GetNumberOfUpgrades", "int", "string id"},
        {"GetSacrificeCostForInteractive", "int", "StageObjectRefetence interactive"},
        {"EnableHeadThrow", "void", "void"},
        {"IsRenderingScreenshot", "bool", "void"},
        {"ReviveDeadPlayer", "void", "Actor corpse, Actor reviver"},
        {"PushCharacterPerkChanger", "void", "Actor altar, Actor player"},
        {"AwakenAllCollectibles", "void", "void"},
    };
    SquirrelManager& manager = SquirrelManager::Instance();
    const int count = manager.GetFunctionCount();
    RegisterGameScriptAPI();
    EXPECT_EQ(count, manager.GetFunctionCount());
    int previous = -1;
    for (const Texts& texts : expected) {
        SCOPED_TRACE(texts.name);
        const int index = script_test::RegistryIndex(texts.name);
        ASSERT_GT(index, previous);
        previous = index;
        const ScriptFunctionRecord* record = manager.GetFunction(index);
        EXPECT_STREQ(texts.returns, record->returnType);
        EXPECT_STREQ(texts.parameters, record->parameters);
    }
    // The set is registered as one block, in a row.
    EXPECT_EQ(script_test::RegistryIndex("GenerateLevel") + 37, script_test::RegistryIndex("AwakenAllCollectibles"));
    EXPECT_STREQ("generate level", manager.FindFunction("GenerateLevel")->help);
    EXPECT_STREQ("toggles stage update (un)paused", manager.FindFunction("Pause")->help);
    EXPECT_STREQ("sets all collectible actors awake", manager.FindFunction("AwakenAllCollectibles")->help);
}

// ---- Keys ----

// A key the ring lacks falls back to the master key, which only a living player outside the
// hub brings.
TEST_F(GameScriptAPITest, HasKeyFallsBackToTheMasterKeyOfALivingPlayerOutsideTheHub) {
    SOActor* player = SpawnPlayer();
    KeyRing::Instance().AddKey("red");
    const struct {
        const char* key;
        bool master_key;
        bool hub;
        float hit_points;
        const char* has_key;
        const char* has_master_key;
    } rows[] = {
        {"red", false, false, 100, "bool true", "bool false"},
        {"red", false, true, 100, "bool true", "bool false"},
        {"blue", false, false, 100, "bool false", "bool false"},
        {"blue", true, false, 100, "bool true", "bool true"},
        {"blue", true, true, 100, "bool false", "bool false"},
        {"blue", true, false, 0, "bool false", "bool false"},
    };
    GloomkinGame& game = GloomkinGame::Instance();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.key) + (row.master_key ? " master" : "") + (row.hub ? " hub" : "") +
                     " hp " + std::to_string(row.hit_points));
        Data(player).stat_modifiers.SetKeyValueBoolean("master_key", row.master_key);
        game.is_hub = row.hub;
        player->attributes.hit_points = row.hit_points;
        EXPECT_EQ(row.has_key, Eval(std::string("HasKey(\"") + row.key + "\")"));
        EXPECT_EQ(row.has_master_key, Eval("HasMasterKey()"));
    }
    game.is_hub = false;
    // The key id is the last argument; without one the script gets null.
    EXPECT_EQ("bool true", Eval("HasKey(7, \"red\")"));
    EXPECT_EQ("null", Eval("HasKey()"));
}

TEST_F(GameScriptAPITest, ConsumeKeyUsesOneKeyUpAndLeavesAPersistentKey) {
    KeyRing& ring = KeyRing::Instance();
    ring.AddKey("red");
    ring.AddKey("red");
    ring.AddKey("bone");
    ring.held.FindKeyValueInteger("bone")->SetFlag(KEY_VALUE_FLAG_PERSISTENT, true);
    for (int i = 0; i < 3; i++) Eval("ConsumeKey(\"red\")");
    for (int i = 0; i < 2; i++) Eval("ConsumeKey(\"bone\")");
    Eval("ConsumeKey(\"green\")");
    EXPECT_EQ(0, ring.GetKeyCount("red"));
    EXPECT_EQ(1, ring.GetKeyCount("bone"));
    EXPECT_EQ(0, ring.GetKeyCount("green"));
}

// ---- Bloodstones ----

TEST_F(GameScriptAPITest, SpendingBloodStonesTakesThePlayersCarriedOnesFirst) {
    ScopedWorldState world;
    SOActor* player = SpawnPlayer();
    SOActor* thing = Thing();
    const struct {
        std::string call;
        int carried_after;
        int shared_after;
    } rows[] = {
        {"SpendBloodStones(10, " + H(player) + ")", 0, 14},
        {"SpendBloodStones(3, " + H(player) + ")", 1, 20},
        {"SpendBloodStones(10)", 4, 10},
        {"SpendBloodStones(10, null)", 4, 10},
        {"SpendBloodStones(10, " + H(thing) + ")", 4, 10},
        {"SpendBloodStones(\"ten\", " + H(player) + ")", 4, 20},
        {"SpendBloodStones()", 4, 20},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        Data(player).stats.bloodstones = 4;
        world->currencies.SetCurrencyToValue("BLOODSTONE", 20);
        EXPECT_EQ("null", Eval(row.call));
        EXPECT_EQ(row.carried_after, Data(player).GetBloodStones());
        EXPECT_EQ(row.shared_after, world->GetBloodStones());
    }
}

TEST_F(GameScriptAPITest, TheNumberOfBloodStonesAddsThoseTheGivenPlayerCarries) {
    ScopedWorldState world;
    SOActor* player = SpawnPlayer();
    Data(player).stats.bloodstones = 4;
    world->AddBloodStones(9);
    EXPECT_EQ("integer 9", Eval("GetNumberOfBloodStones()"));
    EXPECT_EQ("integer 13", Eval("GetNumberOfBloodStones(" + H(player) + ")"));
    EXPECT_EQ("integer 9", Eval("GetNumberOfBloodStones(" + H(Thing()) + ")"));
}

// ---- Thrown skulls ----

TEST_F(GameScriptAPITest, TheThrownSkullsAgeNeedsAPlayerAtTheIndex) {
    GXItem::Services().thrown_skull = GetPlayerThrownSkull;
    GXItem::Services().set_thrown_skull = SetPlayerThrownSkull;
    SpawnPlayer(100, 100);
    SOActor* thrower = SpawnPlayer(300, 100);
    SetPlayerThrownSkull(thrower, Thing(320, 100));
    ASSERT_EQ(2, GloomkinGame::Instance().players.count);
    // Indexes outside the player slots never reach the player list.
    for (const char* index : {"7", "-1", "4", "2", "1000000000000", "0"}) {
        SCOPED_TRACE(index);
        EXPECT_EQ("float -1", Eval(std::string("GetTimeAliveOfThrownSkull(") + index + ")"));
    }
    const std::string age = Eval("GetTimeAliveOfThrownSkull(1)");
    ASSERT_EQ(0u, age.find("float "));
    const float seconds = std::stof(age.substr(6));
    EXPECT_GE(seconds, 0.0f);
    EXPECT_LT(seconds, 60.0f);
    EXPECT_EQ("null", Eval("GetTimeAliveOfThrownSkull(\"one\")"));
    SetPlayerThrownSkull(thrower, nullptr);
}

// ---- Notifications ----

TEST_F(GameScriptAPITest, NotificationsFloatOnlyAtActorsInWhite) {
    ActorNotificationManager& notifications = GloomkinGame::Instance().notifications;
    SOActor* actor = Thing();
    StageObject* light = Light();
    ASSERT_NE(nullptr, light);
    EXPECT_EQ("null", Eval("PopNotification(" + H(light) + ", \"lit\")"));
    EXPECT_EQ("null", Eval("PopNotification(0, \"nobody\")"));
    EXPECT_EQ(0, notifications.queues.Count());
    EXPECT_EQ(0u, PopupCount());

    EXPECT_EQ("null", Eval("PopNotification(" + H(actor) + ", \"HELLO\")"));
    ActorNotificationManager::ActorQueue* queue = notifications.FindQueue(actor);
    ASSERT_NE(nullptr, queue);
    ASSERT_EQ(1, queue->notifications.Count());
    EXPECT_STREQ("HELLO", queue->notifications[0].text.c_str());
    for (float channel : queue->notifications[0].colour) EXPECT_EQ(1.0f, channel);

    // The strict reader names the bad argument.
    EXPECT_EQ("null", Eval("PopNotification(\"" + H(actor) + "\", \"again\")"));
    EXPECT_EQ(1u, PopupCount());
    EXPECT_NE(std::string::npos, test_support::Messages(test_support::MessageKind::kPopup)[0].text.find(
                                     "Error reading parameter #1 for Squirrel function 'PopNotification'"));
    EXPECT_EQ(1, queue->notifications.Count());
}

// ---- Doors, settings and collectibles ----

TEST_F(GameScriptAPITest, DoorSpeedIsOneButForPlayers) {
    SOActor* player = SpawnPlayer();
    SOActor* quick = SpawnPlayer(300, 100);
    Data(quick).stat_modifiers.SetKeyValueFloat("interaction_speed", 0.5f);
    const struct {
        std::string argument;
        const char* speed;
    } rows[] = {
        {H(Thing()), "float 1"},
        {H(Light()), "float 1"},
        {"0", "float 1"},
        {"", "float 1"},
        // A player without the key gets the store's default of 1 added.
        {H(player), "float 2"},
        {H(quick), "float 1.5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.argument);
        EXPECT_EQ(row.speed, Eval("GetDoorSpeedForUser(" + row.argument + ")"));
    }
}

TEST_F(GameScriptAPITest, GameSettingFloatsNeedANameAndADefault) {
    EXPECT_EQ("float 2.5", Eval("GetGameSettingFloat(\"NO_SUCH_SETTING\", 2.5)"));
    EXPECT_EQ("float 3", Eval("GetGameSettingFloat(\"NO_SUCH_SETTING\", 3)"));
    EXPECT_EQ("null", Eval("GetGameSettingFloat(\"NO_SUCH_SETTING\")"));
    EXPECT_EQ("null", Eval("GetGameSettingFloat(2.5, \"NO_SUCH_SETTING\")"));
}

TEST_F(GameScriptAPITest, CollectiblesTellWhetherTheyCarryAnItemOrAnAffix) {
    ActorType* type = TypeWith("actors/loot.xml", new ActorAICollectible(), "");
    SOActor* with_item = Spawn(type, ACTOR_FLAG_ALIVE, 100, 100);
    SOActor* with_affix = Spawn(type, ACTOR_FLAG_ALIVE, 200, 100);
    SOActor* empty = Spawn(type, ACTOR_FLAG_ALIVE, 300, 100);
    CarryInCollectible(with_item, new GXItem(), nullptr);
    CarryInCollectible(with_affix, nullptr, new GXItemAffix());
    const struct {
        std::string argument;
        const char* item;
        const char* affix;
    } rows[] = {
        {H(with_item), "bool true", "bool false"},
        {H(with_affix), "bool false", "bool true"},
        {H(empty), "bool false", "bool false"},
        {H(Thing()), "bool false", "bool false"},
        {"null", "bool false", "bool false"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.argument);
        EXPECT_EQ(row.item, Eval("DoesCollectibleContainItem(" + row.argument + ")"));
        EXPECT_EQ(row.affix, Eval("DoesCollectibleContainAffix(" + row.argument + ")"));
    }
}

// ---- Player events ----

TEST_F(GameScriptAPITest, SimplePlayerEventsReachThePlayersAffixesAtItsPosition) {
    SOActor* player = SpawnPlayer(140, 120);
    Triggers(player);
    Eval("SendSimplePlayerEvent(\"DASH\", " + H(player) + ")");
    Eval("SendSimplePlayerEvent(\"LEVEL_START\", " + H(player) + ")");
    Eval("SendSimplePlayerEvent(\"DASH\", " + H(Thing()) + ")");
    Eval("SendSimplePlayerEvent(\"" + H(player) + "\")");
    EXPECT_EQ(std::vector<int32_t>({1, 12}), TriggerKinds(player));
    const trigger_test::RecordedEvent& dash = Triggers(player).events.at(0);
    EXPECT_EQ(player, dash.actor);
    EXPECT_EQ(140.0f, dash.position.x);
    EXPECT_EQ(120.0f, dash.position.y);
}

// ---- Flags and requests ----

TEST_F(GameScriptAPITest, TheGameFlagsFollowTheirFunctions) {
    GloomkinGame& game = GloomkinGame::Instance();
    EXPECT_FALSE(IsGameCameraPauseSet());
    Eval("Pause()");
    EXPECT_TRUE(IsGameCameraPauseSet());
    Eval("Pause()");
    EXPECT_FALSE(IsGameCameraPauseSet());

    Eval("RequestPause()");
    EXPECT_TRUE(game.pause_requested);
    Eval("EnableHeadThrow()");
    EXPECT_TRUE(game.skull_throw_enabled);
    Eval("SetAlternativePlayerType(\"actors/test/alternative-player.xml\")");
    ASSERT_NE(game.alternative_player_type, nullptr);
    EXPECT_STREQ("actors/test/alternative-player.xml", game.alternative_player_type->GetFileName());
    Eval("SetAlternativePlayerType(\"\")");
    EXPECT_EQ(game.alternative_player_type, nullptr);

    for (int state : {0, 1, 2}) {
        game.players.game_over_state = state;
        EXPECT_EQ(state == 0 ? "bool true" : "bool false", Eval("IsPlayerStatusAlive()")) << state;
    }
    EXPECT_EQ("bool false", Eval("IsRenderingScreenshot()"));
}

// A successful remote interaction holds the camera's interaction focus, once and only while it
// has one.
TEST_F(GameScriptAPITest, ARemoteInteractionHoldsTheCamerasFocus) {
    GameCamera& camera = GloomkinGame::Instance().camera.camera;
    const struct {
        vec3_t point;
        float hold_before;
        float hold_after;
    } rows[] = {
        {{0, 0, 0}, -1.0f, -1.0f},
        {{50, 60, 0}, -1.0f, 1.4f},
        {{50, 60, 0}, 0.5f, 0.5f},
    };
    for (const auto& row : rows) {
        camera.interaction_point = row.point;
        camera.interaction_hold = row.hold_before;
        Eval("OnRemoteInteractionSuccessful()");
        EXPECT_FLOAT_EQ(row.hold_after, camera.interaction_hold) << row.point.x << " " << row.hold_before;
    }
    camera.interaction_point = vec3_t{0, 0, 0};
    camera.interaction_hold = -1.0f;
}

// Only an index of an existing player opens a loadout (here without a "Loadout" screen, whose
// lookup reports it), so a script's index never reaches past the player list.
TEST_F(GameScriptAPITest, LoadoutRequestsOutsideThePlayerSlotsDoNothing) {
    SpawnPlayer();
    test_support::ClearMessages(test_support::MessageKind::kPopup);
    for (const char* argument : {"7", "-1", "4", "1", "1000000000000"}) {
        SCOPED_TRACE(argument);
        EXPECT_EQ("null", Eval(std::string("RequestLoadoutForPlayer(") + argument + ")"));
    }
    EXPECT_EQ(0, PopupsContaining("'Loadout'"));
    EXPECT_EQ("null", Eval("RequestLoadoutForPlayer(0)"));
    EXPECT_LT(0, PopupsContaining("'Loadout'"));
    // Text is no index: the handle reader reports it and the first player's loadout opens.
    test_support::ClearMessages(test_support::MessageKind::kPopup);
    EXPECT_EQ("null", Eval("RequestLoadoutForPlayer(\"first\")"));
    EXPECT_EQ(1, PopupsContaining("SquirrelAPI_GetStageObjectFromSQVM (#2)"));
    EXPECT_LT(0, PopupsContaining("'Loadout'"));
}

// ---- Interactives, upgrades, challenges and the hub ----

TEST_F(GameScriptAPITest, InteractiveAmountsNeedTheirActors) {
    SOActor* player = SpawnPlayer();
    SOActor* fountain = Thing();
    const std::string both = H(fountain) + ", " + H(player);
    const struct {
        std::string call;
        const char* result;
    } rows[] = {
        {"GetHealAmountFromInteractive(" + both + ")", "integer 0"},
        {"GetHealAmountFromInteractive(" + H(fountain) + ")", "null"},
        {"GetHealAmountFromInteractive(0, " + H(player) + ")", "null"},
        {"GetRepairAmountFromInteractive(" + both + ")", "integer 0"},
        {"GetRepairAmountFromInteractive(" + H(player) + ")", "null"},
        {"GetSacrificeCostForInteractive(" + H(fountain) + ")", "integer 0"},
        {"GetSacrificeCostForInteractive(0)", "null"},
        {"GetSacrificeCostForInteractive(" + H(Light()) + ")", "null"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.result, Eval(row.call)) << row.call;
}

TEST_F(GameScriptAPITest, UpgradesCountTheirBoughtLevels) {
    ScopedWorldState world;
    StringIntMap levels;
    *levels.GetOrAdd("ARMOR") = 2;
    world->upgrades.SetLevels(levels);
    EXPECT_EQ("integer 2", Eval("GetNumberOfUpgrades(\"ARMOR\")"));
    EXPECT_EQ("integer 0", Eval("GetNumberOfUpgrades(\"LUCK\")"));
    EXPECT_EQ("null", Eval("GetNumberOfUpgrades()"));
}

TEST_F(GameScriptAPITest, AChallengeStartsOnlyFromAnActor) {
    EXPECT_EQ("bool false", Eval("IsChallengeActive()"));
    Eval("StartChallenge(" + H(Light()) + ")");
    Eval("StartChallenge(0)");
    EXPECT_EQ("bool false", Eval("IsChallengeActive()"));
}

TEST_F(GameScriptAPITest, HubTalksNeedTheFriendAndTheInteractor) {
    SOActor* player = SpawnPlayer();
    SOActor* friend_actor = Thing();
    const std::string both = "(" + H(friend_actor) + ", " + H(player) + ")";
    // Nothing is selected to say.
    EXPECT_EQ("bool false", Eval("ShouldHubFriendTalkInteractionBeAvailable" + both));
    const bool object_available =
        GloomkinGame::Instance().hub_manager->IsHubObjectInteractionAvailable(friend_actor, player);
    EXPECT_EQ(object_available ? "bool true" : "bool false", Eval("ShouldHubObjectInteractionBeAvailable" + both));
    EXPECT_EQ("null", Eval("OnHubFriendTalk" + both));
    EXPECT_FALSE(GloomkinGame::Instance().hub_manager->IsTalking());
    EXPECT_EQ("null", Eval("ShouldHubFriendTalkInteractionBeAvailable(" + H(player) + ")"));
    EXPECT_EQ("null", Eval("ShouldHubObjectInteractionBeAvailable()"));
}

// The hub friend's own interaction script offers the talk while a conversation waits and starts
// it with the player who used it.
TEST_F(GameScriptAPITest, TheHubFriendsInteractionScriptStartsTheSelectedTalk) {
    ASSERT_TRUE(SquirrelManager::Instance().ExecString(
        vm_, ProjectResource("scripts/interactions/hub-friend.nut").c_str()));
    SOActor* player = SpawnPlayer();
    SOActor* friend_actor = Thing();
    const std::string both = "(" + H(friend_actor) + ", " + H(player) + ")";
    GloomkinModuleHubManager* hub = GloomkinGame::Instance().hub_manager;
    HubDialogue dialogue;
    dialogue.name = "script_talk";
    dialogue.lines.Add(HubDialogueLine());
    dialogue.lines[0].text = "Hello there";
    hub->selected = &dialogue;
    hub->friend_actor.Set(friend_actor);
    EXPECT_EQ("bool true", Eval("IsInteractionAvailable" + both));
    Eval("OnInteraction" + both);
    EXPECT_TRUE(hub->IsTalking());
    EXPECT_EQ(hub->talk_player.Get(), player);
    EXPECT_EQ("bool false", Eval("IsInteractionAvailable" + both));
    hub->talking = false;
    hub->selected = nullptr;
    hub->friend_actor.Set(nullptr);
    hub->talk_player.Set(nullptr);
    hub->talker.Set(nullptr);
    hub->fade = hub->line_progress = hub->line_time = 0.0f;
}

}  // namespace actor_test
