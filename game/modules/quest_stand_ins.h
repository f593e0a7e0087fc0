// What the level flow and the quest outcomes ask of the parts of the game that are not built
// yet: the quest record's place in the profile and the profile's marks.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "game/levelgen/level_instructions.h"
#include "game/levelgen/prefab_placer.h"
#include "game/levelgen/quest.h"

class Profile;

// The quest as the level flow keeps it in the profile's saved-quest entry: the quest's saved
// fields in the node's values (the node's old values are replaced). Loading is false, the quest
// untouched, when the profile or the node is missing.
void SaveQuestToProfile(Quest* quest, Profile* profile, const char* array_id, const char* node_id);
bool LoadQuestFromProfile(Quest* quest, const Profile* profile, const char* array_id, const char* node_id);

