// The quest record, the quest's level network and the level generator as the game core uses
// them until their own parts exist.
#include "game/modules/quest_stand_ins.h"

void Quest::SaveToProfile(Profile*, const char*, const char*) const {}
bool Quest::LoadFromProfile(const Profile*, const char*, const char*) { return false; }

void QuestStructureStandIn::GenerateNetwork(const Quest*) { nodes.Clear(); }
LevelNetworkNode* QuestStructureStandIn::FindNode(int32_t) { return nullptr; }
LevelNetworkNode* QuestStructureStandIn::GetLastNode() { return nullptr; }
int32_t QuestStructureStandIn::GetHighestLevel() const { return -1; }

void LevelGeneratorStandIn::Reset() {}
bool LevelGeneratorStandIn::HasPrefabLocation(int32_t) const { return false; }
SOMarker* LevelGeneratorStandIn::GetPlayerStartMarker(Stage*, int) { return nullptr; }
bool LevelGeneratorStandIn::GenerateLevel(Stage*, const LevelInstructions&) { return false; }
