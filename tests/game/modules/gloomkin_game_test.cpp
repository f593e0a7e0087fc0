// The game core hands every game event to its modules: each operation calls its hook on every
// module of the list, first to last, with its own arguments; the component-drawing answer is
// the last module's; a module may change the frame's seconds for the modules after it and for
// the caller; the two reserved hooks are never called; an empty list does nothing; the world
// state's and the loot's places stay empty, and are passed over, until a module is put there.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/profile.h"
#include "framework/actors/damage_info.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/items/loot_module.h"
#include "game/levelgen/story.h"
#include "game/modules/gloomkin_modules.h"
#include "game/modules/world_gen_module.h"
#include "game/saves/world_state.h"
#include "tests/framework/ui/ui_test_services.h"

namespace gloomkin_game_test {

std::vector<std::string> g_calls;  // "<module>:<hook>" in call order

// Records every hook it gets, with its name; answers the component hook with its own answer
// and sets the frame's seconds to its own value when it has one.
class RecordingModule : public GloomkinModule {
public:
    explicit RecordingModule(std::string name, bool draw_answer = false, float frame_seconds = -1.0f)
        : name(std::move(name)), draw_answer(draw_answer), frame_seconds(frame_seconds) {}

    void Record(const char* hook) { g_calls.push_back(name + ":" + hook); }

    void OnProfileCreated() override { Record("OnProfileCreated"); }
    void OnProfileSelected(KeyValueStore*) override { Record("OnProfileSelected"); }
    void OnGatherLocalizationStrings() override { Record("OnGatherLocalizationStrings"); }
    void OnGameStart(Stage*) override { Record("OnGameStart"); }
    void OnStageScreenUILoaded(Screen*) override { Record("OnStageScreenUILoaded"); }
    void OnStageLoaded(Stage*) override { Record("OnStageLoaded"); }
    void OnStageUpdated(Stage*, float) override { Record("OnStageUpdated"); }
    void OnStageUpdate(Stage*, float) override { Record("OnStageUpdate"); }
    void OnActorKilled(SOActor*) override { Record("OnActorKilled"); }
    void OnActorDeathFinished(SOActor*) override { Record("OnActorDeathFinished"); }
    void OnInit() override { Record("OnInit"); }
    void ReservedHook1() override { Record("ReservedHook1"); }
    void ReservedHook2() override { Record("ReservedHook2"); }
    void OnStageDraw(Stage*, SOCamera*) override { Record("OnStageDraw"); }
    void OnActorGameStart(SOActor*) override { Record("OnActorGameStart"); }
    void OnStageLeave(Screen*, Stage*) override { Record("OnStageLeave"); }
    void OnCommandWord(uint16_t* word) override {
        Record("OnCommandWord");
        seen_word = *word;
    }
    bool OnDrawComponent(UIComp*) override {
        Record("OnDrawComponent");
        return draw_answer;
    }
    void OnStageViewSetup(Screen*, Stage*, SOCamera*) override { Record("OnStageViewSetup"); }
    void OnStageScreenUpdate(Stage*, Screen*, float) override { Record("OnStageScreenUpdate"); }
    void OnShutdown() override { Record("OnShutdown"); }
    void OnActorPlaced(SOActor*) override { Record("OnActorPlaced"); }
    void OnInteractionDone(Interaction*) override { Record("OnInteractionDone"); }
    void OnFrame(float* dt) override {
        Record("OnFrame");
        seen_seconds = *dt;
        if (frame_seconds >= 0.0f) *dt = frame_seconds;
    }
    void OnStageScreenUIStarted() override { Record("OnStageScreenUIStarted"); }
    void OnLevelExit(Stage*, int32_t flag, int32_t exit_index) override {
        Record("OnLevelExit");
        seen_flag = flag;
        seen_exit = exit_index;
    }
    void OnQuestFailed() override { Record("OnQuestFailed"); }
    void OnQuestStarted(Quest*) override { Record("OnQuestStarted"); }
    void OnDamage(DamageInfo* damage) override {
        Record("OnDamage");
        seen_amount = damage->amount;
        damage->amount = -1.0f;  // the copy is the module's to change
    }
    void OnQuestCompleted(Quest*, int32_t exit_index) override {
        Record("OnQuestCompleted");
        seen_exit = exit_index;
    }
    void OnScreenEnter(Screen*) override { Record("OnScreenEnter"); }
    void OnScreenLeave(Screen*) override { Record("OnScreenLeave"); }

    std::string name;
    bool draw_answer;
    float frame_seconds;
    float seen_seconds = 0.0f;
    uint16_t seen_word = 0;
    int32_t seen_flag = -5, seen_exit = -5;
    float seen_amount = 0.0f;
};

// A real world state that records its frames and tells when it is deleted.
class WatchedWorldState : public GloomkinModuleWorldState {
public:
    explicit WatchedWorldState(bool* deleted) : deleted(deleted) {}
    ~WatchedWorldState() override { *deleted = true; }
    void OnFrame(float*) override { g_calls.push_back("world_state:OnFrame"); }
    bool* deleted;
};

// A real loot module that records its frames and tells when it is deleted.
class WatchedLoot : public GloomkinModuleLoot {
public:
    explicit WatchedLoot(bool* deleted) : deleted(deleted) {}
    ~WatchedLoot() override { *deleted = true; }
    void OnFrame(float*) override { g_calls.push_back("loot:OnFrame"); }
    bool* deleted;
};

// Every operation that ends in a module hook, with the hook it calls.
struct Operation {
    const char* hook;
    std::function<void(GloomkinGame&)> call;
};

std::vector<Operation> Operations() {
    return {
        {"OnProfileCreated", [](GloomkinGame& g) { g.OnProfileCreated(); }},
        {"OnProfileSelected", [](GloomkinGame& g) { g.OnProfileActivated(nullptr); }},
        {"OnGatherLocalizationStrings", [](GloomkinGame& g) { g.CollectLocalizedTexts(); }},
        {"OnGameStart", [](GloomkinGame& g) { g.StartGame(nullptr); }},
        {"OnStageScreenUILoaded", [](GloomkinGame& g) { g.OnStageScreenHook(nullptr); }},
        {"OnStageLoaded", [](GloomkinGame& g) { g.OnStageLoaded(nullptr); }},
        {"OnStageUpdated", [](GloomkinGame& g) { g.OnStageScreenUpdated(nullptr, 0.02f); }},
        // In the hub: outside it a step without living players fails the quest first.
        {"OnStageUpdate", [](GloomkinGame& g) {
             g.is_hub = true;
             g.OnStageUpdate(nullptr, 0.02f);
         }},
        {"OnActorKilled", [](GloomkinGame& g) { g.OnActorKilled(nullptr); }},
        {"OnActorDeathFinished", [](GloomkinGame& g) { g.OnActorDeathAnimationFinished(nullptr); }},
        {"OnInit", [](GloomkinGame& g) { g.Init(); }},
        {"OnStageDraw", [](GloomkinGame& g) { g.DrawBeforeOverlay(nullptr, nullptr); }},
        {"OnActorGameStart", [](GloomkinGame& g) { g.OnActorGameStart(nullptr); }},
        {"OnStageLeave", [](GloomkinGame& g) { g.OnStageScreenLeft(nullptr, nullptr); }},
        {"OnCommandWord",
         [](GloomkinGame& g) {
             Command command;
             command.command_word = 7;
             g.OnStageCommand(&command);
         }},
        {"OnDrawComponent", [](GloomkinGame& g) { g.DrawStageScreenComponent(nullptr); }},
        {"OnStageViewSetup", [](GloomkinGame& g) { g.OnCameraUpdate(nullptr, nullptr, nullptr); }},
        {"OnStageScreenUpdate", [](GloomkinGame& g) { g.OnStageScreenUpdate(nullptr, nullptr, 0.02f); }},
        {"OnShutdown", [](GloomkinGame& g) { g.Shutdown(); }},
        {"OnActorPlaced", [](GloomkinGame& g) { g.OnActorSpawned(nullptr); }},
        {"OnInteractionDone", [](GloomkinGame& g) { g.OnInteractionEnded(nullptr); }},
        {"OnFrame",
         [](GloomkinGame& g) {
             float dt = 0.02f;
             g.Update(&dt);
         }},
        {"OnStageScreenUIStarted", [](GloomkinGame& g) { g.RefreshUI(); }},
        {"OnLevelExit", [](GloomkinGame& g) { g.CompleteLevel(nullptr, 3); }},
        {"OnQuestFailed", [](GloomkinGame& g) { g.FailQuest(); }},
        {"OnQuestStarted", [](GloomkinGame& g) { g.StartQuest(nullptr); }},
        {"OnDamage",
         [](GloomkinGame& g) {
             DamageInfo damage;
             damage.amount = 12.5f;
             g.OnDamage(damage);
             EXPECT_EQ(12.5f, damage.amount);  // the modules get a copy
         }},
        {"OnQuestCompleted", [](GloomkinGame& g) { g.CompleteQuest(nullptr, 2); }},
        {"OnScreenEnter", [](GloomkinGame& g) { g.OnScreenEntered(nullptr); }},
        {"OnScreenLeave", [](GloomkinGame& g) { g.OnScreenPopped(nullptr); }},
    };
}

class GloomkinGameTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        g_calls.clear();
    }
    void TearDown() override { services_.Stop(); }

    // Appends a recording module to the game's list; the game deletes it.
    RecordingModule* Add(GloomkinGame& game, const char* name, bool draw_answer = false, float frame_seconds = -1.0f) {
        RecordingModule* module = new RecordingModule(name, draw_answer, frame_seconds);
        game.modules.Add(module);
        return module;
    }

    ui_test::UIServices services_;
};

// The world state's and the loot's places are left empty (null) for the program to fill.
TEST_F(GloomkinGameTest, TheSeventeenModulesAreListedInCreationOrder) {
    GloomkinGame game;
    const GloomkinModule* typed[] = {
        game.stats,         game.wall_culler, game.actor_cache, game.world_state,    game.world_gen,
        game.minimap,       game.loot,        game.story_util,  game.story_gen,      game.challenge,
        game.fog_of_war,    game.hub_manager, game.achievements, game.quest_structure, game.new_game,
        game.tutorial_manager, game.vibrator,
    };
    ASSERT_EQ(GloomkinGame::kModuleCount, game.modules.Count());
    for (int i = 0; i < GloomkinGame::kModuleCount; i++) {
        EXPECT_EQ(i != GloomkinGame::kWorldStateIndex && i != GloomkinGame::kLootIndex, typed[i] != nullptr) << i;
        EXPECT_EQ(typed[i], game.modules[i]) << i;
    }
    EXPECT_EQ(3, GloomkinGame::kWorldStateIndex);
    EXPECT_EQ(6, GloomkinGame::kLootIndex);
    EXPECT_EQ(nullptr, game.world_gen->WorldState());
    EXPECT_NE(nullptr, game.name_generator);
    // The button table points at the registered ids in the game's action order.
    ASSERT_EQ(GloomkinGame::kButtonCount, game.button_id_count);
    EXPECT_EQ(&g_game_buttons.move, game.button_ids[0]);
    EXPECT_EQ(&g_game_buttons.use, game.button_ids[5]);
    EXPECT_EQ(&g_game_buttons.dash, game.button_ids[6]);
    EXPECT_EQ(&g_game_buttons.report_issue, game.button_ids[15]);
    EXPECT_EQ(-1, game.loadout_request);
    EXPECT_EQ(-1.0f, game.wave_time);
    EXPECT_EQ(-1.0f, game.start_timer);
    EXPECT_EQ(-1.0f, game.continue_timer);
}

TEST_F(GloomkinGameTest, EveryOperationCallsItsHookOnEveryModuleInListOrder) {
    GloomkinGame game;
    // The first recording module comes after the seventeen modules, which override nothing:
    // a hook that reaches it has walked past them.
    RecordingModule* first = Add(game, "first");
    RecordingModule* second = Add(game, "second");
    for (const Operation& operation : Operations()) {
        SCOPED_TRACE(operation.hook);
        g_calls.clear();
        operation.call(game);
        const std::vector<std::string> expected = {std::string("first:") + operation.hook,
                                                   std::string("second:") + operation.hook};
        EXPECT_EQ(expected, g_calls);
    }
    // The arguments arrive as the operation got them; the level exit's flag is always 0.
    EXPECT_EQ(7, first->seen_word);
    EXPECT_EQ(7, second->seen_word);
    EXPECT_EQ(0, second->seen_flag);
    EXPECT_EQ(2, second->seen_exit);  // the quest's completion, after the level exit's 3
    EXPECT_EQ(12.5f, first->seen_amount);
    EXPECT_EQ(-1.0f, second->seen_amount);  // the first module changed the shared copy
}

TEST_F(GloomkinGameTest, TheReservedHooksAreNeverCalled) {
    GloomkinGame game;
    Add(game, "only");
    for (const Operation& operation : Operations()) operation.call(game);
    for (const std::string& call : g_calls) EXPECT_EQ(std::string::npos, call.find("Reserved")) << call;
}

TEST_F(GloomkinGameTest, TheComponentAnswerIsTheLastModulesWhateverTheOthersSaid) {
    const struct {
        bool first, second;
    } kCases[] = {{true, false}, {false, true}, {true, true}, {false, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        GloomkinGame game;
        Add(game, "first", c.first);
        Add(game, "second", c.second);
        EXPECT_EQ(c.second, game.DrawStageScreenComponent(nullptr));
    }
}

TEST_F(GloomkinGameTest, AFrameDeltaChangedByAModuleReachesLaterModulesAndTheCaller) {
    GloomkinGame game;
    RecordingModule* first = Add(game, "first", false, 0.5f);
    RecordingModule* second = Add(game, "second");
    float dt = 0.02f;
    game.Update(&dt);
    EXPECT_EQ(0.02f, first->seen_seconds);
    EXPECT_EQ(0.5f, second->seen_seconds);
    EXPECT_EQ(0.5f, dt);  // the framework's update of the frame then runs with it
}

TEST_F(GloomkinGameTest, AnEmptyModuleListDoesNothing) {
    GloomkinGame game;
    for (int i = 0; i < game.modules.Count(); i++) delete game.modules[i];
    game.modules.Clear();
    // The level flow reaches the quest network through its module's pointer, gone with it.
    game.quest_structure = nullptr;
    // The game core lists the stage's units and traps through the actor cache's, gone too.
    game.actor_cache = nullptr;
    game.achievements = nullptr;  // and the quest flow the achievements'
    for (const Operation& operation : Operations()) operation.call(game);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(game.DrawStageScreenComponent(nullptr));
}

// The hooks pass over the empty place and reach a world state put there at its place, before
// the modules after it; another put there deletes the one before, null empties the place, and
// the game core deletes the one it holds when it goes.
TEST_F(GloomkinGameTest, TheWorldStatesPlaceHoldsTheInstalledModuleAndIsPassedOverWhileEmpty) {
    GloomkinGame game;
    Add(game, "last");
    float dt = 0.02f;
    game.Update(&dt);
    EXPECT_EQ(std::vector<std::string>{"last:OnFrame"}, g_calls);

    bool first_deleted = false, second_deleted = false;
    WatchedWorldState* first = new WatchedWorldState(&first_deleted);
    game.SetWorldState(first);
    EXPECT_EQ(first, game.world_state);
    EXPECT_EQ(first, game.modules[GloomkinGame::kWorldStateIndex]);
    EXPECT_EQ(first, game.world_gen->WorldState());
    g_calls.clear();
    game.Update(&dt);
    EXPECT_EQ((std::vector<std::string>{"world_state:OnFrame", "last:OnFrame"}), g_calls);

    game.SetWorldState(new WatchedWorldState(&second_deleted));
    EXPECT_TRUE(first_deleted);
    EXPECT_FALSE(second_deleted);
    game.SetWorldState(nullptr);
    EXPECT_TRUE(second_deleted);
    EXPECT_EQ(nullptr, game.world_state);
    EXPECT_EQ(nullptr, game.modules[GloomkinGame::kWorldStateIndex]);
    EXPECT_EQ(GloomkinGame::kModuleCount + 1, game.modules.Count());

    bool held_deleted = false;
    {
        GloomkinGame other;
        other.SetWorldState(new WatchedWorldState(&held_deleted));
    }
    EXPECT_TRUE(held_deleted);
}

// The loot's place works the same way: passed over while empty, an installed loot module gets
// the hooks at its place, another or null deletes the one before, and the game core deletes the
// one it holds when it goes.
TEST_F(GloomkinGameTest, TheLootsPlaceHoldsTheInstalledModuleAndIsPassedOverWhileEmpty) {
    GloomkinGame game;
    Add(game, "last");
    bool first_deleted = false, second_deleted = false, held_deleted = false;
    WatchedLoot* first = new WatchedLoot(&first_deleted);
    game.SetLoot(first);
    EXPECT_EQ(first, game.loot);
    EXPECT_EQ(first, game.modules[GloomkinGame::kLootIndex]);
    g_calls.clear();
    float dt = 0.02f;
    game.Update(&dt);
    EXPECT_EQ((std::vector<std::string>{"loot:OnFrame", "last:OnFrame"}), g_calls);

    game.SetLoot(new WatchedLoot(&second_deleted));
    EXPECT_TRUE(first_deleted);
    EXPECT_FALSE(second_deleted);
    game.SetLoot(nullptr);
    EXPECT_TRUE(second_deleted);
    EXPECT_EQ(nullptr, game.loot);
    EXPECT_EQ(nullptr, game.modules[GloomkinGame::kLootIndex]);
    EXPECT_EQ(GloomkinGame::kModuleCount + 1, game.modules.Count());
    {
        GloomkinGame other;
        other.SetLoot(new WatchedLoot(&held_deleted));
    }
    EXPECT_TRUE(held_deleted);
}

// A new profile starts without the players' saved loadouts (the four slots' arrays); the
// profile's other arrays stay.
TEST_F(GloomkinGameTest, ANewProfileDropsTheSavedLoadouts) {
    DMDatabase database;
    Profile profile(&database);
    Profile::SetCurrent(&profile);
    for (const char* array : {"player_saved_loadout_0", "player_saved_loadout_1", "player_saved_loadout_2",
                              "player_saved_loadout_3", "player_saved_loadout_4", "hub_dialogues"}) {
        profile.SetValue(array, "node", "value", "1");
    }
    GloomkinGame game;
    game.OnProfileCreated();
    for (int slot = 0; slot < 4; slot++) {
        const std::string array = "player_saved_loadout_" + std::to_string(slot);
        EXPECT_EQ(nullptr, database.FindArray(array.c_str())) << array;
    }
    EXPECT_NE(nullptr, database.FindArray("player_saved_loadout_4"));
    EXPECT_NE(nullptr, database.FindArray("hub_dialogues"));
    Profile::SetCurrent(nullptr);
}

// A language change makes the world state's quests write their stories anew; the old stories
// stay with their quests for the level records that still point at them.
TEST_F(GloomkinGameTest, ALanguageChangeMakesTheCurrentQuestsWriteTheirStoriesAnew) {
    GloomkinGame game;
    game.OnLanguageChanged("de");  // without a world state: nothing to do
    GloomkinModuleWorldState* world = new GloomkinModuleWorldState;
    game.SetWorldState(world);
    for (int i = 0; i < 2; i++) {
        Quest* quest = new Quest();
        quest->story = new Story();
        world->AddQuest(quest);
    }
    game.OnLanguageChanged("fr");
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(nullptr, world->GetQuestAt(i)->story) << i;
        EXPECT_EQ(1, world->GetQuestAt(i)->forgotten_stories.Count()) << i;
    }
}

}  // namespace gloomkin_game_test
