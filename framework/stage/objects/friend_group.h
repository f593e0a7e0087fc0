// Friend groups: every group has a numeric id and a tolerance, and a holder counts another as
// a friend when the two ids are close enough. The groups come from "friend-groups.xml".
#pragma once

#include <cstdint>

#include "engine/core/string.h"

class FriendGroup {
public:
    String name;
    int32_t group_id = 0;
    int32_t tolerance = 0;

    // Appends one group per node of FRIEND_GROUPS in "friend-groups.xml"; the number of nodes
    // read, 0 when the array is missing.
    static int LoadFriendGroups();
    // The first group of that name; null for a null or unknown name.
    static FriendGroup* GetFriendGroup(const char* name);
    // Null outside 0 .. count - 1. Index 0 is the default group.
    static FriendGroup* GetFriendGroupByIndex(int index);
    static int GetFriendGroupCount();
    // Frees every group (framework shutdown).
    static void DeleteFriendGroups();
};

// The friend group an actor's attributes carry: the group and copies of its id and tolerance,
// so that two holders compare without following the pointer.
class ActorFriendGroup {
public:
    FriendGroup* group = nullptr;  // not owned
    int32_t group_id = 0;
    int32_t tolerance = 0;

    // Points at the group and copies its id and tolerance; null clears all three.
    void SetGroup(FriendGroup* new_group);
    // |other id - own id| <= own tolerance, in 64 bits. Not symmetric: the asking holder's
    // tolerance decides; a negative tolerance makes a holder friend of nobody.
    bool IsFriendOf(const ActorFriendGroup& other) const;
};
