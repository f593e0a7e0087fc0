// What the level flow and the quest outcomes ask of the parts of the game that are not built
// yet: the quest record's place in the profile, the world state and the profile's marks.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "game/levelgen/level_instructions.h"
#include "game/levelgen/prefab_placer.h"
#include "game/levelgen/quest.h"
#include "game/modules/world_state_stand_in.h"

class Profile;

// The quest as the level flow keeps it in the profile's saved-quest entry: the quest's saved
// fields in the node's values (the node's old values are replaced). Loading is false, the quest
// untouched, when the profile or the node is missing.
void SaveQuestToProfile(Quest* quest, Profile* profile, const char* array_id, const char* node_id);
bool LoadQuestFromProfile(Quest* quest, const Profile* profile, const char* array_id, const char* node_id);

// stand-in(saves): the profile subsystem's acknowledged marks, statistics and saving, until the
// profile manager exists. A mark is acknowledged when its node's value "ack" is "1"; a statistic
// is the value "value" of node <name> in the array "stats". Every call is on the main thread.
struct ProfileSavesStandIn {
    static bool IsAcknowledged(const char* array_id, const char* node_id);
    static void SetAcknowledged(const char* array_id, const char* node_id);
    // Adds to the current profile's statistic (a missing one counts as 0).
    static void AddToStat(const char* name, int32_t amount);
    static int32_t GetStat(const char* name);
    // ProfileManager::SaveProfiles: counts the calls until profiles are written to disk.
    static void SaveProfiles() { save_count++; }
    static int32_t save_count;
};
