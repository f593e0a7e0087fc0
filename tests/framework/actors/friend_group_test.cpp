// Friend groups: reading friend-groups.xml with its defaults, lookups by name and index, and
// the one-sided friend test.
#include "tests/framework/actors/actor_test_services.h"

namespace actor_test {

using FriendGroupTest = ActorTest;

TEST_F(FriendGroupTest, ReadsGroupsInFileOrderWithZeroDefaults) {
    File("friend-groups.xml",
         "<root><array id=\"FRIEND_GROUPS\"><node id=\"player\"/><node id=\"enemies\" group_id=\"100\" tolerance=\"10\"/>"
         "<node id=\"player\" group_id=\"5\"/></array></root>");
    EXPECT_EQ(FriendGroup::LoadFriendGroups(), 3);
    ASSERT_EQ(FriendGroup::GetFriendGroupCount(), 3);
    EXPECT_EQ(FriendGroup::GetFriendGroup("player"), FriendGroup::GetFriendGroupByIndex(0));  // the first of two
    EXPECT_EQ(FriendGroup::GetFriendGroup("player")->group_id, 0);
    EXPECT_EQ(FriendGroup::GetFriendGroup("enemies")->tolerance, 10);
    EXPECT_EQ(FriendGroup::GetFriendGroup(nullptr), nullptr);
    EXPECT_EQ(FriendGroup::GetFriendGroup("Player"), nullptr);
    EXPECT_EQ(FriendGroup::GetFriendGroupByIndex(-1), nullptr);
    EXPECT_EQ(FriendGroup::GetFriendGroupByIndex(3), nullptr);
}

TEST_F(FriendGroupTest, MissingArrayReadsNothing) {
    File("friend-groups.xml", "<root/>");
    EXPECT_EQ(FriendGroup::LoadFriendGroups(), 0);
    EXPECT_EQ(FriendGroup::GetFriendGroupByIndex(0), nullptr);
}

TEST_F(FriendGroupTest, TheAskingHoldersToleranceDecides) {
    struct Case {
        int32_t id, tolerance, other_id;
        bool friends;
    };
    const Case cases[] = {
        {100, 10, 105, true},  {100, 10, 111, false}, {0, 0, 0, true},         {0, 0, 100, false},
        {0, 5, 3, true},       {3, 1, 0, false},      {7, -1, 7, false},       {INT32_MIN, 0, INT32_MAX, false},
        {INT32_MAX, 2147483647, 0, true},
    };
    for (const Case& c : cases) {
        ActorFriendGroup holder, other;
        holder.group_id = c.id;
        holder.tolerance = c.tolerance;
        other.group_id = c.other_id;
        EXPECT_EQ(holder.IsFriendOf(other), c.friends) << c.id << " " << c.tolerance << " " << c.other_id;
    }
}

TEST_F(FriendGroupTest, SetGroupCopiesIdAndToleranceAndNullClears) {
    FriendGroup group;
    group.group_id = 100;
    group.tolerance = 10;
    ActorFriendGroup holder;
    holder.SetGroup(&group);
    EXPECT_EQ(holder.group, &group);
    EXPECT_EQ(holder.group_id, 100);
    EXPECT_EQ(holder.tolerance, 10);
    holder.SetGroup(nullptr);
    EXPECT_EQ(holder.group, nullptr);
    EXPECT_EQ(holder.group_id, 0);
    EXPECT_EQ(holder.tolerance, 0);
    ActorFriendGroup zero;
    zero.group_id = 0;
    EXPECT_TRUE(holder.IsFriendOf(zero));
}

}  // namespace actor_test
