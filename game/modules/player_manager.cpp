// Not built yet: every operation answers as a game without players.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "game/modules/player_manager.h"

SOActor* PlayerManager::GetPlayer(int index) const { return nullptr; }
SOActor* PlayerManager::GetLivingPlayer(int index) const { return nullptr; }
SOActor* PlayerManager::GetControllablePlayer(int index) const { return nullptr; }
SOActor* PlayerManager::GetFirstLivingPlayer() const { return nullptr; }
int32_t PlayerManager::GetPlayerIndex(const SOActor* actor) const { return 0; }
PlayerData* PlayerManager::GetPlayerData(int index) const { return nullptr; }
PlayerData* PlayerManager::GetPlayerDataOfActor(SOActor* actor) const { return nullptr; }
int32_t PlayerManager::GetPlayerCount() const { return 0; }
int32_t PlayerManager::CountControllablePlayers() const { return 0; }
int32_t PlayerManager::CountInitialisedPlayerSlots() { return 0; }
SOActor* PlayerManager::FindNearestPlayer(const vec3_t& position, bool controllable_only) const { return nullptr; }
bool PlayerManager::HasCapability(int32_t kind) const { return false; }
bool PlayerManager::HasMasterKey() const { return false; }
bool PlayerManager::IsExitAnimationRunning() const { return false; }
bool PlayerManager::IsBusy() const { return false; }
bool PlayerManager::IsAnyPlayerUsingLevelClearPortal() const { return false; }
float PlayerManager::GetBirthFade(SOActor* player) const { return 0; }
bool PlayerManager::IsLiving(const SOActor* actor) { return false; }
bool PlayerManager::IsControllable(SOActor* actor) { return false; }
void PlayerManager::CreatePlayers(Stage* stage) {}
void PlayerManager::BindPlayerHuds(Stage* stage) {}
void PlayerManager::LoadPlayers() {}
void PlayerManager::SavePlayerData() {}
void PlayerManager::ClearHandles() {}
void PlayerManager::GiveStageStartItems(KeyValueStore* values) {}
void PlayerManager::GiveMarkerStartItems(KeyValueStore* values, int slot) {}
void PlayerManager::GiveDefaultItems() {}
void PlayerManager::PrepareQuestStart() {}
void PlayerManager::TriggerAffixes(int32_t kind, int index) {}
void PlayerManager::GiveCharacterPerk() {}
void PlayerManager::StartBirth(bool hub) {}
void PlayerManager::Revive(SOActor* dead, SOActor* reviver) {}
void PlayerManager::ReviveDeadPlayers() {}
void PlayerManager::ReviveAfterVictory() {}
void PlayerManager::RestoreAllToFullHealth() {}
void PlayerManager::Step(Stage* stage, float dt) {}
void PlayerManager::CheckGameOver() {}
void PlayerManager::PlayVictoryLoop(int first) {}
void PlayerManager::StopVictoryLoop() {}
void PlayerManager::CollectImportantCollectibles() {}
void PlayerManager::TeleportAway() {}
void PlayerManager::EquipTrinketOnPlayers() {}
void PlayerManager::StoreEquipmentForDeath() {}
void PlayerManager::StoreTrinketForDeath() {}
void PlayerManager::ResetStoredAffixFlags() {}
void PlayerManager::ResetPlayerStats() {}
void PlayerManager::ClearPlayerInventories() {}
void PlayerManager::ClearSavedPlayerArrays() {}
void PlayerManager::SendCommandToAllPlayers() {}
void PlayerManager::ApplyStatsToAll() {}
void PlayerManager::DrawPlayerHud(UIComp* comp, float alpha) {}
void PlayerManager::SendPerksToScreen(Screen* screen, int index) {}
void PlayerManager::RefreshPlayerBar(SOActor* player) {}
