// The game core's quest start, level clear and quest outcomes: how a quest begins, continues
// and ends, the level-clear and victory sequences and the return to the hub.
#include "game/modules/gloomkin_game.h"

void GloomkinGame::OnActorKilled(SOActor* actor) {
    CallHook(&GloomkinModule::OnActorKilled, actor);
}

void GloomkinGame::OnActorDeathAnimationFinished(SOActor* actor) {
    CallHook(&GloomkinModule::OnActorDeathFinished, actor);
}

void GloomkinGame::CompleteLevel(Stage* stage, int32_t exit_index) {
    CallHook(&GloomkinModule::OnLevelExit, stage, 0, exit_index);
}

void GloomkinGame::FailQuest() {
    CallHook(&GloomkinModule::OnQuestFailed);
}

void GloomkinGame::StartQuest(Quest* quest) {
    CallHook(&GloomkinModule::OnQuestStarted, quest);
}

void GloomkinGame::CompleteQuest(Quest* quest, int32_t exit_index) {
    CallHook(&GloomkinModule::OnQuestCompleted, quest, exit_index);
}

void GloomkinGame::StartStoryOrHub() {}
void GloomkinGame::StartFirstQuest() {}
void GloomkinGame::StartQuestDelayed(Quest*, int32_t) {}
void GloomkinGame::ContinueQuestDelayed(Quest*, int32_t) {}
void GloomkinGame::ContinueSavedQuestNow() {}
void GloomkinGame::ReturnToHub(bool) {}
void GloomkinGame::OpenLoadout(int32_t) {}
void GloomkinGame::OnPlayerUsedExit(SOActor*) {}
void GloomkinGame::OnTargetKilled(SOActor*) {}
void GloomkinGame::StartVictoryLoop(int32_t) {}
void GloomkinGame::EndVictoryLoop() {}
void GloomkinGame::FinishVictory() {}
void GloomkinGame::KeepCollectiblesAwake() {}
void GloomkinGame::HealAllPlayers(float) {}
void GloomkinGame::SpendBloodStones(SOActor*, int32_t) {}
void GloomkinGame::OpenCharacterPerkChanger(SOActor*, SOActor*) {}
void GloomkinGame::SaveRunAchievementState() {}
void GloomkinGame::RestoreAllArmor() {}
void GloomkinGame::AnnouncePerkPicked(const char*, int32_t, int32_t) {}
void GloomkinGame::Announce(int32_t kind, const char* title, const char* text, int32_t flags, int32_t player, float duration) {
    announcements.Queue(kind, title, text, flags, player, duration);
}
void GloomkinGame::RunPendingQuestTimers(float) {}
