// The game core hands every game event to its modules: each operation calls its hook on every
// module of the list, first to last, with its own arguments; the component-drawing answer is
// the last module's; a module may change the frame's seconds for the modules after it and for
// the caller; the two reserved hooks are never called; an empty list does nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/data/key_value_kinds.h"
#include "framework/actors/damage_info.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/levelgen/story.h"
#include "game/modules/gloomkin_modules.h"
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
        EXPECT_NE(nullptr, typed[i]) << i;
        EXPECT_EQ(typed[i], game.modules[i]) << i;
    }
    EXPECT_EQ(&game.world, game.world_gen->world_state);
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
    for (const Operation& operation : Operations()) operation.call(game);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(game.DrawStageScreenComponent(nullptr));
}

// A language change makes the world state's quests write their stories anew; the old stories
// stay with their quests for the level records that still point at them.
TEST_F(GloomkinGameTest, ALanguageChangeMakesTheCurrentQuestsWriteTheirStoriesAnew) {
    GloomkinGame game;
    for (int i = 0; i < 2; i++) {
        Quest* quest = new Quest();
        quest->story = new Story();
        game.world.AddQuest(quest);
    }
    game.OnLanguageChanged("fr");
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(nullptr, game.world.GetQuest(i)->story) << i;
        EXPECT_EQ(1, game.world.GetQuest(i)->forgotten_stories.Count()) << i;
    }
}

}  // namespace gloomkin_game_test
