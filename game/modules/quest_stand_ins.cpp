// The quest record in the profile, the level generator's parts still to come and the
// profile's marks as the game core uses them until they are built.
#include "game/modules/quest_stand_ins.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "game/levelgen/level_generator.h"

namespace {

// The node of the profile's array, or null.
DMNode* FindProfileNode(const Profile* profile, const char* array_id, const char* node_id) {
    if (!profile || !profile->database) return nullptr;
    return profile->database->FindNode(array_id, node_id);
}

}  // namespace

// ---- Quest. ----

void SaveQuestToProfile(Quest* quest, Profile* profile, const char* array_id, const char* node_id) {
    if (!quest || !profile || !profile->database || !array_id || !node_id) return;
    DMArray* array = profile->database->FindArray(array_id);
    if (!array) array = profile->database->AddArray(array_id);
    if (!array) return;
    DMNode* node = array->GetOrAddNode(node_id);
    if (!node) return;
    node->ClearValues();
    node->SetValue("id", node_id);
    quest->SaveToKeyValues();
    quest->key_values.WriteToNode(node);
    profile->modified = true;
}

bool LoadQuestFromProfile(Quest* quest, const Profile* profile, const char* array_id, const char* node_id) {
    const DMNode* node = FindProfileNode(profile, array_id, node_id);
    if (!quest || !node) return false;
    quest->key_values.Clear();
    quest->key_values.ReadFromNode(node);
    quest->LoadFromKeyValues();
    return true;
}
