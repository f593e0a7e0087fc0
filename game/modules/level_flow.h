// The level sequence of the current quest: which level is played, the start of a level (a
// hand-made stage or the generation script), the level-complete signal of an exit, the wait
// for the players' exit animations and the hand-over of the outcome to the game core. It also
// owns the healing bag and keeps the saved quest in the profile. Main thread only.
#pragma once

#include <stdint.h>

#include "engine/core/random_generator.h"
#include "engine/core/string.h"
#include "engine/data/shuffle_bag.h"
#include "game/modules/quest_stand_ins.h"

class GloomkinGame;
class GloomkinModuleQuestStructure;
class SOActor;
class Stage;

class LevelFlow {
public:
    // The next level's value while unset; -1 means the quest is complete after this level.
    static constexpr int32_t kNextLevelUnset = -999;
    static constexpr int32_t kQuestComplete = -1;
    // The script that builds a generated level as a stage.
    static constexpr const char* kGenerationScript = "scripts/level-generation/gloomkin-stub.nut";

    void FillHealingBag();
    void ClearQuest();
    void SetQuest(Quest* quest);
    void GenerateNetwork(Quest* quest);
    void ResetLevels();
    // A level the quest's network does not hold ends the quest (the saved quest is dropped)
    // and returns the players to the hub, with a log line.
    void StartLevel();
    void SignalLevelComplete(SOActor* exit, int32_t value);
    void AdvanceCompletionDelay(Stage* stage, float dt);
    void OnLevelCompleted(Stage* stage);
    void SaveCurrentQuest();
    // False, with the saved quest dropped and a log line, when the profile names no quest the
    // world state has; the caller then returns to the hub.
    bool ContinueSavedQuest();
    void EndQuest();
    // Generates and enters the level into the stage with a copy of the current quest step's
    // instructions (the generator's own record without a quest). False, with nothing done,
    // without a game core or a stage.
    bool GenerateLevel(Stage* stage);
    void CheckTargetKilled(SOActor* actor);

    // The current level: a node index of the quest structure's network.
    int32_t GetQuestCurrentLevel() const;
    // The levels of the network (its highest level number + 1); 0 without a network.
    int32_t GetQuestLevelCount() const;
    int32_t GetQuestSeed() const;
    String GetLevelSourceName() const;
    static bool IsTutorialDone();
    static String BuildLevelIconText(const LevelInstructions* instructions, bool all);
    static int32_t GetGenerationGridUnit() { return 60; }

    ShuffleBag healing_bag;
    float completion_delay = 0.0f;
    RandomGenerator generator;
    bool completion_pending = false;
    int32_t completion_value = 0;
    int32_t next_level = kNextLevelUnset;
    Quest saved_quest;
    Quest* current_quest = nullptr;
    bool tutorial = false;
    bool previous_tutorial = false;

    // The quest structure module of the game core; null without a game core.
    GloomkinModuleQuestStructure* Network() const;

    // The game core that owns this member (set by its constructor); the operations reach the
    // core's other members and hooks through it.
    GloomkinGame* game = nullptr;
};

// Registers the script functions the generation script calls: GenerateLevel() (the current
// quest step's level generated into the active stage; false when there is no stage to build)
// and
// InitializeEmptyStage(cells_width, cells_height). The program registers them with its other
// script functions (level_flow_script.cpp).
void RegisterLevelFlowScriptFunctions();
