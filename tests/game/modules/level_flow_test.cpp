// The level flow of a quest: which stage a level start loads (the hand-made stage, its
// alternative or the generation script), the level-complete signal and its delay, the quest's
// completion when no level follows, the saved quest in the profile and its continuation, the
// tutorial mark, the level icon text and the generation script run as a stage.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/command_words.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/layout_info.h"
#include "game/levelgen/level_generator.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/quest_structure_module.h"
#include "game/saves/world_state.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/profile_services.h"

namespace level_flow_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
const char* const kTemplates = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";
const char* const kStageFile = PROLOG "<root><array id=\"INFO\"><node id=\"cells_width\" value=\"4\" />"
                                      "<node id=\"cells_height\" value=\"4\" /></array></root>";

bool g_developer = false;
bool Developer() { return g_developer; }

// Records the stages the framework is asked to load with the loading screen.
class LoadRecorder : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Gloomkin"; }
    void OnBeforeLoadStageWithLoadingScreen(Stage*, const char* path) override { loads.push_back(path ? path : ""); }
    std::vector<std::string> loads;
};

// Records the outcome hooks the game core hands to its modules.
class OutcomeRecorder : public GloomkinModule {
public:
    void OnLevelExit(Stage*, int32_t, int32_t value) override { level_exits.push_back(value); }
    void OnQuestCompleted(Quest* quest, int32_t value) override {
        completed.push_back(quest);
        completed_values.push_back(value);
    }
    std::vector<int32_t> level_exits;
    std::vector<Quest*> completed;
    std::vector<int32_t> completed_values;
};

// The real world state, counting its saves.
class CountingWorldState : public GloomkinModuleWorldState {
public:
    void SaveWorldState() override {
        saves++;
        GloomkinModuleWorldState::SaveWorldState();
    }
    int32_t saves = 0;
};

std::string ReadSourceFile(const std::string& relative) {
    std::ifstream in(std::string(GLOOMKIN_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A hand-made level; with an alternative, a layout of that file is the level's chosen layout.
// The layouts live for the process, as the layout cache's records do.
LevelInstructions Level(const char* stage_path, const char* alternative = "") {
    static std::deque<LayoutInfo> layouts;
    LevelInstructions level;
    level.mode = LEVEL_MODE_HANDMADE;
    level.stage_path = stage_path;
    if (alternative[0]) {
        layouts.emplace_back();
        layouts.back().path = alternative;
        level.layout = &layouts.back();
    }
    return level;
}

class LevelFlowTest : public testing::Test {
public:
    void SetUp() override {
        g_developer = false;
        services_.Start(Developer);
        for (const char* ui : {"ui/TimelineTransition.xml", "ui/LoadingStage.xml", "ui/Stage.xml"}) Files()[ui] = kTemplates;
        services_.StartScreenManager(kTemplates);
        FillStageDataExports(&DRI_DataExports);
        program_.parameters.width = 800;
        program_.parameters.height = 600;
        previous_program_ = DRI_Program;
        DRI_Program = &program_;
        Profile::SetCurrent(&profile_);
        loads_ = new LoadRecorder;
        CobaltfernFramework::Instance().AddDelegate(loads_);
        outcomes_ = new OutcomeRecorder;
        game_.modules.Add(outcomes_);
        world_ = new CountingWorldState;
        game_.SetWorldState(world_);
        stage_.Initialize(10, 10, false, 2);
        profile_saves_ = std::make_unique<test_support::CountedProfileSaves>();
    }
    void TearDown() override {
        LevelGenerator::Get().ResetInstructions();
        ScreenManager::Instance().screen_stack.Clear();
        if (Stage::GetActive() == &stage_) Stage::SetActive(nullptr);
        stage_.Free();
        CobaltfernFramework::Instance().DeleteDelegates();
        Profile::SetCurrent(nullptr);
        DRI_Program = previous_program_;
        ClearStageDataExports(&DRI_DataExports);
        services_.Stop();
    }

    static std::map<std::string, std::string>& Files() { return ui_test::UIServices::Files(); }
    LevelFlow& flow() { return game_.level_flow; }

    GloomkinModuleQuestStructure& network() { return *game_.quest_structure; }
    // Starts the quest as a quest start does: its network, level 0.
    void StartQuest(Quest* quest) {
        flow().SetQuest(quest);
        flow().ResetLevels();
    }
    // A quest of the length whose every level is the hand-made stage.
    static void HandMadeQuest(Quest* quest, int32_t length, const char* stage_path) {
        quest->length = length;
        quest->forced_level = stage_path;
    }
    // Starts the quest, then gives every level of its network the record's stage, mode and
    // chosen layout.
    void StartQuestOf(Quest* quest, int32_t length, const LevelInstructions& level) {
        quest->length = length;
        StartQuest(quest);
        for (LevelInstructions* node : network().nodes) {
            node->mode = level.mode;
            node->stage_path = level.stage_path;
            node->layout = level.layout;
        }
    }
    // A new level start; forgets earlier load requests.
    void StartLevel() {
        ScreenManager::Instance().screen_stack.Clear();
        loads_->loads.clear();
        flow().StartLevel();
    }
    SOActor* Actor() {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        stage_.FinishStageObjectCreation(actor, false);
        return actor;
    }
    static int Logged(const std::string& text) {
        int count = 0;
        for (const std::string& line : test_support::Texts(test_support::MessageKind::kLog)) count += line == text;
        return count;
    }
    // Steps the completion delay until the core completes the level; the number of steps of dt,
    // or -1 when it has not within the limit.
    int StepsUntilLevelCompleted(float dt, int limit) {
        for (int step = 1; step <= limit; step++) {
            flow().AdvanceCompletionDelay(&stage_, dt);
            if (!outcomes_->level_exits.empty()) return step;
        }
        return -1;
    }

    ui_test::UIServices services_;
    dr_program_t program_{};
    dr_program_t* previous_program_ = nullptr;
    DMDatabase profile_database_;
    Profile profile_{&profile_database_};
    StageObjectAllocator allocator_;
    Stage stage_;
    GloomkinGame game_;
    LoadRecorder* loads_ = nullptr;        // owned by the framework
    OutcomeRecorder* outcomes_ = nullptr;  // owned by the game core
    CountingWorldState* world_ = nullptr;  // owned by the game core
    std::unique_ptr<test_support::CountedProfileSaves> profile_saves_;
};

TEST_F(LevelFlowTest, ALevelStartLoadsTheHandMadeStageItsAlternativeOrTheGenerationScript) {
    Files()["stages/handmade/crypt.xml"] = kStageFile;
    Files()["stages/handmade/alternative.xml"] = kStageFile;
    Files()["stages/handmade/tutorial_1.xml"] = kStageFile;
    const struct {
        const char* name;
        LevelInstructions level;
        const char* loaded;
        int32_t mode;  // the level's record after the start, as the generation script gets it
        bool tutorial;
    } kCases[] = {
        {"the stage exists", Level("stages/handmade/crypt.xml"), "stages/handmade/crypt.xml", LEVEL_MODE_HANDMADE,
         false},
        {"a missing stage with an alternative layout",
         Level("stages/handmade/gone.xml", "stages/handmade/alternative.xml"), LevelFlow::kGenerationScript,
         LEVEL_MODE_LAYOUT, false},
        {"a missing stage and a missing alternative", Level("stages/handmade/gone.xml", "stages/handmade/gone2.xml"),
         LevelFlow::kGenerationScript, LEVEL_MODE_PROCEDURAL, false},
        {"no stage at all", Level(""), LevelFlow::kGenerationScript, LEVEL_MODE_PROCEDURAL, false},
        {"a tutorial stage", Level("stages/handmade/tutorial_1.xml"), "stages/handmade/tutorial_1.xml",
         LEVEL_MODE_HANDMADE, true},
    };
    int32_t started = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Quest quest;
        StartQuestOf(&quest, 1, c.level);
        const int32_t world_saves = world_->saves;
        StartLevel();
        EXPECT_EQ(std::vector<std::string>({c.loaded}), loads_->loads);
        const LevelInstructions* node = network().GetLevel(0);
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(c.mode, node->mode);
        // A hand-made stage is the level the generator plays from the start; a generated one
        // becomes it when the generation script runs.
        if (c.mode == LEVEL_MODE_HANDMADE) {
            EXPECT_STREQ(c.loaded, flow().GetLevelSourceName().c_str());
        }
        EXPECT_EQ(c.tutorial, flow().tutorial);
        EXPECT_EQ(LevelFlow::kQuestComplete, flow().next_level);
        EXPECT_EQ(world_saves + 1, world_->saves);
        EXPECT_EQ(++started, Profile::GetCurrent()->GetStat("LevelStarted"));
    }
}

// The level generator plays the started level's record: its step and place in the quest's
// network (the level index the game core announces), its stage and its biome.
TEST_F(LevelFlowTest, AHandMadeLevelStartHandsTheGeneratorItsRecordAtItsPlaceInTheQuest) {
    Files()["stages/handmade/crypt.xml"] = kStageFile;
    Biome forest;
    forest.id = "forest";
    forest.file = "stages/biomes/forest.xml";
    Quest quest;
    HandMadeQuest(&quest, 3, "stages/handmade/crypt.xml");
    quest.biome = &forest;
    StartQuest(&quest);
    // The start level and the final level, the third step.
    const int32_t last = network().GetLastLevel()->node_index;
    for (int32_t level : {0, last}) {
        SCOPED_TRACE(level);
        StartQuest(&quest);
        quest.current_level = level;
        StartLevel();
        const LevelInstructions& current = LevelGenerator::Get().current;
        EXPECT_EQ(level, current.node_index);
        EXPECT_EQ(level == 0 ? 0 : 2, current.depth);
        EXPECT_STREQ("stages/handmade/crypt.xml", current.stage_path.c_str());
        EXPECT_EQ(&forest, current.biome);
        EXPECT_STREQ("stages/biomes/forest.xml", game_.current_biome_file.c_str());
    }
    flow().EndQuest();
    EXPECT_EQ(-1, LevelGenerator::Get().current.node_index);
    EXPECT_EQ(nullptr, LevelGenerator::Get().current.biome);
}

TEST_F(LevelFlowTest, ALevelMissingFromTheNetworkEndsTheQuestInsteadOfLoadingNothing) {
    Quest quest;
    HandMadeQuest(&quest, 2, "stages/handmade/crypt.xml");
    StartQuest(&quest);
    flow().SaveCurrentQuest();
    ASSERT_NE(nullptr, profile_database_.FindArray("saved_quest"));
    quest.current_level = 5;
    StartLevel();
    EXPECT_EQ(1, Logged("Did not find level from network at 5 (nodes 2)"));
    EXPECT_EQ(nullptr, profile_database_.FindArray("saved_quest"));
    EXPECT_EQ(nullptr, flow().current_quest);
    // Nothing but the hub is loaded.
    for (const std::string& path : loads_->loads) EXPECT_EQ("stages/handmade/hub.xml", path);
}

TEST_F(LevelFlowTest, ALevelStartAfterTheLastLevelCompletesTheQuest) {
    Quest quest;
    HandMadeQuest(&quest, 1, "stages/handmade/crypt.xml");
    StartQuest(&quest);
    flow().next_level = LevelFlow::kQuestComplete;
    flow().completion_value = 1;
    flow().tutorial = true;
    StartLevel();
    EXPECT_EQ(std::vector<Quest*>({&quest}), outcomes_->completed);
    EXPECT_EQ(std::vector<int32_t>({1}), outcomes_->completed_values);
    EXPECT_TRUE(flow().previous_tutorial);
    EXPECT_FALSE(flow().tutorial);
    // A quest completed on a tutorial level goes back to the hub.
    EXPECT_EQ(std::vector<std::string>({"stages/handmade/hub.xml"}), loads_->loads);
    // The level start saves nothing itself: the one save is the world state's, as it takes the
    // won run in.
    EXPECT_EQ(1, world_->saves);
}

// Where the signal sends the quest next, and when the level counts as completed: 0.1 seconds
// after the signal while no player plays an exit animation.
TEST_F(LevelFlowTest, TheCompletionSignalChoosesTheNextLevelAndCompletesAfterItsDelay) {
    // Two levels: the start level leads to the final one.
    Quest quest;
    HandMadeQuest(&quest, 2, "stages/handmade/crypt.xml");
    StartQuest(&quest);
    SOActor* plain_exit = Actor();
    SOActor* numbered_exit = Actor();
    numbered_exit->key_values.SetKeyValueInteger("next_level_id", 2);
    const struct {
        const char* name;
        SOActor* exit;
        int32_t current_level;
        int32_t expected_next;
    } kCases[] = {
        {"an exit without a next level ends the quest", plain_exit, 0, LevelFlow::kQuestComplete},
        {"an exit names the next level", numbered_exit, 0, 2},
        {"no exit: the level's one link", nullptr, 0, 1},
        {"no exit on the last level", nullptr, 1, LevelFlow::kQuestComplete},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        outcomes_->level_exits.clear();
        // The completed level of the row before moved the quest on: each row starts it afresh.
        StartQuest(&quest);
        quest.current_level = c.current_level;
        flow().next_level = LevelFlow::kNextLevelUnset;
        flow().SignalLevelComplete(c.exit, 0);
        EXPECT_EQ(c.expected_next, flow().next_level);
        EXPECT_TRUE(flow().completion_pending);
        // Steps of 0.03 s: 0.09 s still waits, 0.12 s completes.
        EXPECT_EQ(4, StepsUntilLevelCompleted(0.03f, 200));
        EXPECT_EQ(std::vector<int32_t>({0}), outcomes_->level_exits);
        EXPECT_FALSE(flow().completion_pending);
    }
    // The level-complete key's value reaches the outcome.
    outcomes_->level_exits.clear();
    StartQuest(&quest);
    quest.current_level = 0;
    flow().SignalLevelComplete(plain_exit, 1);
    EXPECT_EQ(4, StepsUntilLevelCompleted(0.03f, 200));
    EXPECT_EQ(std::vector<int32_t>({1}), outcomes_->level_exits);
}

TEST_F(LevelFlowTest, AnExitToAnotherStageLoadsItAndLeavesTheQuestAlone) {
    Quest quest;
    HandMadeQuest(&quest, 1, "stages/handmade/crypt.xml");
    StartQuest(&quest);
    SOActor* door = Actor();
    SOActor* trigger = Actor();
    trigger->owner.Set(door);
    door->key_values.SetKeyValueString("exit_stage", "stages/handmade/secret.xml");
    flow().next_level = 7;
    flow().SignalLevelComplete(trigger, 0);
    EXPECT_EQ(std::vector<std::string>({"stages/handmade/secret.xml"}), loads_->loads);
    EXPECT_EQ(7, flow().next_level);
    EXPECT_FALSE(flow().completion_pending);
}

TEST_F(LevelFlowTest, ExitAnimationsHoldTheCompletionForAtMostThreeSeconds) {
    SOActor* player = Actor();
    game_.players.count = 1;
    game_.players.players[0].Set(player);
    // The player's teleport starts later: its delayed start is still pending.
    Command teleport;
    teleport.InitWithCommandWord(GetFrameworkCommandWordId(CW_PLAY_ANIMATION));
    teleport.text.Assign("teleport_away");
    teleport.float_value = 1.0f;
    stage_.SendStageObjectCommandDelayed(player, &teleport, 100.0f);
    ASSERT_TRUE(game_.players.IsExitAnimationRunning());
    Quest quest;
    HandMadeQuest(&quest, 1, "stages/handmade/crypt.xml");
    StartQuest(&quest);
    flow().SignalLevelComplete(nullptr, 0);
    // Steps of 0.25 s: 3.0 s still waits, 3.25 s completes.
    EXPECT_EQ(13, StepsUntilLevelCompleted(0.25f, 100));
}

TEST_F(LevelFlowTest, TheSavedQuestContinuesAsTheWorldStatesQuest) {
    // The world state owns its quests.
    Quest* first = new Quest();
    Quest* second = new Quest();
    first->seed = 11;
    second->seed = 22;
    HandMadeQuest(second, 3, "stages/handmade/crypt.xml");
    Files()["stages/handmade/last.xml"] = kStageFile;
    world_->AddQuest(first);
    world_->AddQuest(second);
    Quest saved;
    saved.seed = 22;
    saved.world_index = 1;
    saved.current_level = 7;  // past the network's last level
    SaveQuestToProfile(&saved, &profile_, "saved_quest", "current");

    ASSERT_TRUE(flow().ContinueSavedQuest());
    EXPECT_EQ(second, flow().current_quest);
    EXPECT_TRUE(second->resumed);
    EXPECT_EQ(7, second->current_level);
    // One level per node of the network: the highest level number + 1.
    EXPECT_EQ(network().GetLastLevel()->level_number + 1, flow().GetQuestLevelCount());
    EXPECT_GT(flow().GetQuestLevelCount(), 3);
    EXPECT_EQ(LevelFlow::kNextLevelUnset, flow().next_level);
    // The continued quest plays the network's last level.
    LevelInstructions* last = network().GetLastLevel();
    ASSERT_NE(nullptr, last);
    ASSERT_LT(last->node_index, 7);
    last->stage_path = "stages/handmade/last.xml";
    StartLevel();
    EXPECT_EQ(last->node_index, second->current_level);
    EXPECT_EQ(std::vector<std::string>({"stages/handmade/last.xml"}), loads_->loads);
}

TEST_F(LevelFlowTest, ASavedQuestTheWorldStateLacksIsDroppedAndADifferentSeedIsLogged) {
    Quest* only = new Quest();  // owned by the world state
    only->seed = 5;
    world_->AddQuest(only);
    const struct {
        const char* name;
        bool developer;
        int32_t world_index;
        bool continued;
        bool logged;  // the different seed is logged
    } kCases[] = {
        {"the world state lacks the quest", true, 4, false, false},
        {"a different seed in developer mode", true, 0, true, true},
        {"a different seed otherwise", false, 0, true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        test_support::ClearMessages();
        g_developer = c.developer;
        flow().current_quest = nullptr;
        Quest saved;
        saved.seed = 9;
        saved.world_index = c.world_index;
        SaveQuestToProfile(&saved, &profile_, "saved_quest", "current");
        EXPECT_EQ(c.continued, flow().ContinueSavedQuest());
        EXPECT_EQ(c.continued ? only : nullptr, flow().current_quest);
        EXPECT_EQ(c.continued, profile_database_.FindArray("saved_quest") != nullptr);
        EXPECT_EQ(c.logged ? 1 : 0, Logged("Saved quest different from world quest 9 vs 5 , index 0"));
    }
}

TEST_F(LevelFlowTest, EndingTheQuestForgetsItAndItsSavedRecord) {
    Quest quest;
    quest.id = "CRYPT_RUN";
    quest.seed = 40;
    quest.retries = 2;
    quest.world_index = 3;
    quest.complete_screen = "QuestComplete";
    HandMadeQuest(&quest, 2, "stages/handmade/crypt.xml");
    StartQuest(&quest);
    quest.current_level = 1;
    EXPECT_EQ(42, flow().GetQuestSeed());
    flow().SaveCurrentQuest();
    Quest read;
    ASSERT_TRUE(LoadQuestFromProfile(&read, &profile_, "saved_quest", "current"));
    EXPECT_STREQ("CRYPT_RUN", read.id.c_str());
    EXPECT_EQ(40, read.seed);
    EXPECT_EQ(2, read.retries);
    EXPECT_EQ(1, read.current_level);
    EXPECT_EQ(3, read.world_index);
    EXPECT_STREQ("QuestComplete", read.complete_screen.c_str());

    flow().EndQuest();
    EXPECT_EQ(nullptr, profile_database_.FindArray("saved_quest"));
    EXPECT_EQ(1, profile_saves_->count());
    EXPECT_EQ(nullptr, flow().current_quest);
    EXPECT_EQ(0, quest.current_level);
    EXPECT_EQ(LevelFlow::kNextLevelUnset, flow().next_level);
    EXPECT_EQ(0, flow().GetQuestCurrentLevel());
    EXPECT_EQ(0, flow().GetQuestSeed());
}

TEST_F(LevelFlowTest, ACompletedLevelAcknowledgesTheTutorialAndMovesTheQuestOn) {
    Quest quest;
    HandMadeQuest(&quest, 1, "stages/handmade/crypt.xml");
    flow().current_quest = &quest;
    flow().next_level = 3;
    stage_.filename = "stages/handmade/crypt.xml";
    flow().OnLevelCompleted(&stage_);
    EXPECT_FALSE(LevelFlow::IsTutorialDone());
    EXPECT_EQ(3, quest.current_level);
    stage_.filename = "stages/handmade/tutorial_2.xml";
    flow().OnLevelCompleted(&stage_);
    EXPECT_TRUE(LevelFlow::IsTutorialDone());
}

TEST_F(LevelFlowTest, TheLevelIconTextShowsEachKindOnceOrEveryLocation) {
    const struct {
        std::vector<int32_t> locations;
        bool all;
        const char* expected;
    } kCases[] = {
        {{TIP_TYPE_PERK, TIP_TYPE_PERK, TIP_TYPE_PERK}, false, "|img src='minimap/corpse.png' scale=0.4|x3"},
        {{TIP_TYPE_PERK}, false, "|img src='minimap/corpse.png' scale=0.4|"},
        {{TIP_TYPE_EXIT, TIP_TYPE_HEALING, TIP_TYPE_PERK, TIP_TYPE_HEALING, TIP_TYPE_PERK, TIP_TYPE_GRAVES}, false,
         "|img src='minimap/healing_fountain.png' scale=0.4||img src='minimap/corpse.png' scale=0.4|x2"},
        {{TIP_TYPE_EXIT, TIP_TYPE_HEALING, TIP_TYPE_HEALING}, true,
         "|img src='minimap/exit.png' scale=0.4||img src='minimap/healing_fountain.png' scale=0.4|"
         "|img src='minimap/healing_fountain.png' scale=0.4|"},
        {{TIP_TYPE_NONE, TIP_TYPE_NONE}, true, ""},
    };
    for (const auto& c : kCases) {
        LevelInstructions level;
        for (int32_t type : c.locations) level.required_features.Add(type);
        EXPECT_STREQ(c.expected, LevelFlow::BuildLevelIconText(&level, c.all).c_str()) << c.expected;
    }
}

// The generation script run as the stage to load asks the game core for the level and, as the
// generator makes nothing yet, builds a small empty grid.
// A level whose stage is missing and whose layout exists is entered through the generation
// script: run as the stage, it hands the generator the quest step's record with its layout.
TEST_F(LevelFlowTest, TheGenerationScriptRunAsAStageEntersTheLevelsLayout) {
    Files()[LevelFlow::kGenerationScript] = ReadSourceFile(std::string("res/") + LevelFlow::kGenerationScript);
    Files()["stages/handmade/alternative.xml"] = kStageFile;
    RegisterLevelFlowScriptFunctions();
    GloomkinGame& game = GloomkinGame::Instance();
    Biome forest;
    forest.id = "forest";
    forest.file = "stages/biomes/forest.xml";
    Quest quest;
    quest.length = 1;
    quest.biome = &forest;
    quest.seed = 77;
    HandMadeQuest(&quest, 1, "stages/handmade/gone.xml");
    game.level_flow.SetQuest(&quest);
    game.level_flow.ResetLevels();
    LevelInstructions& level = *game.quest_structure->GetLevel(0);
    level.layout = Level("", "stages/handmade/alternative.xml").layout;
    level.layout->width = 4.0f;
    level.layout->height = 4.0f;
    loads_->loads.clear();
    game.level_flow.StartLevel();
    EXPECT_EQ(std::vector<std::string>({LevelFlow::kGenerationScript}), loads_->loads);

    Stage::SetActive(&stage_);
    EXPECT_TRUE(stage_.Load(LevelFlow::kGenerationScript));
    const LevelInstructions& current = LevelGenerator::Get().current;
    EXPECT_EQ(LEVEL_MODE_LAYOUT, current.mode);
    EXPECT_EQ(level.layout, current.layout);
    EXPECT_EQ(&forest, current.biome);
    EXPECT_EQ(77, current.seed);
    // The generation ran, so the script's empty grid for a call without a stage did not.
    EXPECT_NE(16, stage_.width);
    EXPECT_EQ(0, SquirrelManager::Instance().GetRunTimeErrorCount());

    game.level_flow.ClearQuest();
    game.quest_structure->GenerateNetwork(nullptr);
    LevelGenerator::Get().ResetInstructions();
}

// The script function is registered with its texts; without a stage it does nothing and
// answers false, so the script's fallback runs.
TEST_F(LevelFlowTest, TheGenerateLevelScriptFunctionIsRegisteredAndNeedsAStage) {
    RegisterLevelFlowScriptFunctions();
    const ScriptFunctionRecord* record = SquirrelManager::Instance().FindFunction("GenerateLevel");
    ASSERT_NE(nullptr, record);
    EXPECT_STREQ("todo", record->returnType);
    EXPECT_STREQ("todo", record->parameters);
    EXPECT_STREQ("generate level", record->help);
    LevelGenerator::Get().current.seed = 5;
    EXPECT_FALSE(GloomkinGame::Instance().level_flow.GenerateLevel(nullptr));
    EXPECT_EQ(5, LevelGenerator::Get().current.seed);
    LevelGenerator::Get().ResetInstructions();
}

}  // namespace level_flow_test
