// Not built yet: every operation answers as a game without a quest.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "game/modules/level_flow.h"

void LevelFlow::FillHealingBag() {}
void LevelFlow::ClearQuest() {}
void LevelFlow::SetQuest(Quest* quest) {}
void LevelFlow::GenerateNetwork(Quest* quest) {}
void LevelFlow::ResetLevels() {}
void LevelFlow::StartLevel() {}
void LevelFlow::SignalLevelComplete(SOActor* exit, int32_t value) {}
void LevelFlow::AdvanceCompletionDelay(Stage* stage, float dt) {}
void LevelFlow::OnLevelCompleted(Stage* stage) {}
void LevelFlow::SaveCurrentQuest() {}
bool LevelFlow::ContinueSavedQuest() { return false; }
void LevelFlow::EndQuest() {}
bool LevelFlow::GenerateLevel(Stage* stage) { return false; }
void LevelFlow::CheckTargetKilled(SOActor* actor) {}
int32_t LevelFlow::GetQuestCurrentLevel() const { return 0; }
int32_t LevelFlow::GetQuestLevelCount() const { return 0; }
int32_t LevelFlow::GetQuestSeed() const { return 0; }
String LevelFlow::GetLevelSourceName() const { return String(); }
bool LevelFlow::IsTutorialDone() { return false; }
String LevelFlow::BuildLevelIconText(const LevelInstructions* instructions, bool all) { return String(); }
