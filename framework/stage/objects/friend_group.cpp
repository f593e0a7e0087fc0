#include "framework/stage/objects/friend_group.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/array.h"
#include "engine/data/data_manager.h"

namespace {

// The groups in file order; owned. Read once at start-up, before any actor type loads.
Array<FriendGroup*>& Groups() {
    static Array<FriendGroup*> groups;
    return groups;
}

int ReadInteger(const DMNode* node, const char* key) {
    const char* text = node->GetValue(key);
    return text ? atoi(text) : 0;
}

}  // namespace

int FriendGroup::LoadFriendGroups() {
    const DMArray* array = DataManager::GetProgramInstance().GetArray("friend-groups.xml", "FRIEND_GROUPS");
    if (!array) return 0;
    const int count = array->GetNodeCount();
    for (int i = 0; i < count; i++) {
        const DMNode* node = array->GetNodeAt(i);
        FriendGroup* group = new FriendGroup;
        group->name = node->GetId() ? node->GetId() : "";
        group->group_id = ReadInteger(node, "group_id");
        group->tolerance = ReadInteger(node, "tolerance");
        Groups().Add(group);
    }
    return count;
}

FriendGroup* FriendGroup::GetFriendGroup(const char* name) {
    if (!name) return nullptr;
    Array<FriendGroup*>& groups = Groups();
    for (int i = 0; i < groups.Count(); i++) {
        if (strcmp(groups[i]->name.c_str(), name) == 0) return groups[i];
    }
    return nullptr;
}

FriendGroup* FriendGroup::GetFriendGroupByIndex(int index) {
    Array<FriendGroup*>& groups = Groups();
    return index >= 0 && index < groups.Count() ? groups[index] : nullptr;
}

int FriendGroup::GetFriendGroupCount() { return Groups().Count(); }

void FriendGroup::DeleteFriendGroups() {
    Array<FriendGroup*>& groups = Groups();
    for (int i = 0; i < groups.Count(); i++) delete groups[i];
    groups.Clear();
}

void ActorFriendGroup::SetGroup(FriendGroup* new_group) {
    group = new_group;
    group_id = new_group ? new_group->group_id : 0;
    tolerance = new_group ? new_group->tolerance : 0;
}

bool ActorFriendGroup::IsFriendOf(const ActorFriendGroup& other) const {
    int64_t difference = static_cast<int64_t>(other.group_id) - static_cast<int64_t>(group_id);
    if (difference < 0) difference = -difference;
    return difference <= static_cast<int64_t>(tolerance);
}
