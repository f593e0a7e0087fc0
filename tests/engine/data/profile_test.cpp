// Tests of the profile value operations on its database and of the current profile.
#include "engine/data/profile.h"

#include <gtest/gtest.h>

#include "engine/data/data_manager.h"

namespace {

TEST(ProfileValuesTest, SetValueCreatesArrayAndNodeAndMarksModifiedOnlyOnChange) {
    DMDatabase database;
    Profile profile(&database);
    profile.SetValue("CUSTOM", "stick", "pos_x", "1.50");
    EXPECT_TRUE(profile.modified);
    EXPECT_STREQ("1.50", database.GetNodeValue("CUSTOM", "stick", "pos_x"));
    EXPECT_STREQ("1.50", profile.GetValue("CUSTOM", "stick", "pos_x"));

    profile.modified = false;
    profile.SetValue("CUSTOM", "stick", "pos_x", "1.50");
    EXPECT_FALSE(profile.modified);
    profile.SetValue("CUSTOM", "stick", "pos_x", "2.00");
    EXPECT_TRUE(profile.modified);
    EXPECT_STREQ("2.00", profile.GetValue("CUSTOM", "stick", "pos_x"));
}

TEST(ProfileValuesTest, NullTextRemovesTheKey) {
    DMDatabase database;
    Profile profile(&database);
    profile.SetValue("A", "n", "k", "v");
    profile.modified = false;
    profile.SetValue("A", "n", "missing", nullptr);
    EXPECT_FALSE(profile.modified);
    profile.SetValue("B", "n", "k", nullptr);
    EXPECT_FALSE(profile.modified);
    EXPECT_EQ(nullptr, database.FindArray("B"));
    profile.SetValue("A", "n", "k", nullptr);
    EXPECT_TRUE(profile.modified);
    EXPECT_EQ(nullptr, profile.GetValue("A", "n", "k"));
}

TEST(ProfileValuesTest, IncompleteCallsDoNothing) {
    DMDatabase database;
    Profile profile(&database);
    profile.SetValue("A", nullptr, "k", "v");
    profile.SetValue("A", "n", nullptr, "v");
    EXPECT_FALSE(profile.modified);
    EXPECT_EQ(0, database.GetArrayCount());

    Profile without_database;
    without_database.SetValue("A", "n", "k", "v");
    EXPECT_FALSE(without_database.modified);
    EXPECT_EQ(0, without_database.RemoveArray("A"));
    EXPECT_EQ(nullptr, without_database.CopyArray("A"));
    EXPECT_EQ(nullptr, without_database.GetValue("A", "n", "k"));
}

TEST(ProfileValuesTest, RemoveArrayDeletesIt) {
    DMDatabase database;
    Profile profile(&database);
    profile.SetValue("A", "n", "k", "v");
    profile.SetValue("B", "n", "k", "v");
    profile.modified = false;
    EXPECT_EQ(0, profile.RemoveArray("C"));
    EXPECT_FALSE(profile.modified);
    EXPECT_EQ(1, profile.RemoveArray("A"));
    EXPECT_TRUE(profile.modified);
    EXPECT_EQ(nullptr, database.FindArray("A"));
    EXPECT_NE(nullptr, database.FindArray("B"));
}

TEST(ProfileValuesTest, CopyArrayIsADeepCopy) {
    DMDatabase database;
    Profile profile(&database);
    profile.SetValue("A", "n1", "k", "1");
    profile.SetValue("A", "n2", "k", "2");
    DMArray* copy = profile.CopyArray("A");
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(nullptr, profile.CopyArray("missing"));
    profile.RemoveArray("A");
    ASSERT_EQ(2, copy->GetNodeCount());
    EXPECT_STREQ("2", copy->GetNodeValue("n2", "k"));
    delete copy;
}

TEST(ProfileValuesTest, CurrentProfile) {
    EXPECT_EQ(nullptr, Profile::GetCurrent());
    Profile profile;
    Profile::SetCurrent(&profile);
    EXPECT_EQ(&profile, Profile::GetCurrent());
    Profile::SetCurrent(nullptr);
    EXPECT_EQ(nullptr, Profile::GetCurrent());
}

}  // namespace
