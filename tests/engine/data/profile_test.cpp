// Tests of the profile value operations on its database and of the current profile.
#include "engine/data/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/buffer.h"
#include "engine/data/binary_container.h"
#include "engine/data/data_manager.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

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

// Whether an operation marks the profile modified, starting from a profile holding an
// acknowledged node, a tagged node and the counter "kills" = 5.
TEST(ProfileValuesTest, OnlyRealChangesMarkTheProfileModified) {
    const struct {
        const char* what;
        std::function<void(Profile&)> operation;
        bool modified;
    } rows[] = {
        {"the stored text again", [](Profile& p) { p.SetValue("A", "n", "k", "v"); }, false},
        {"the same text formatted", [](Profile& p) { p.SetValueFormat("A", "n", "k", "%s", "v"); }, false},
        {"a new text", [](Profile& p) { p.SetValue("A", "n", "k", "w"); }, true},
        {"acknowledging again", [](Profile& p) { p.SetAcknowledged("A", "acked", true); }, true},
        {"clearing a missing ack", [](Profile& p) { p.SetAcknowledged("A", "n", false); }, false},
        {"clearing an ack", [](Profile& p) { p.SetAcknowledged("A", "acked", false); }, true},
        {"tagging again", [](Profile& p) { p.SetTagged("A", "tagged"); }, false},
        {"tagging anew", [](Profile& p) { p.SetTagged("A", "n"); }, true},
        {"adding 0 to a counter", [](Profile& p) { EXPECT_EQ(5, p.AddToStat("kills", 0)); }, false},
        {"adding 0 to a missing counter", [](Profile& p) { EXPECT_EQ(0, p.AddToStat("deaths", 0)); }, false},
        {"adding to a counter", [](Profile& p) { EXPECT_EQ(2, p.AddToStat("kills", -3)); }, true},
        {"removing a missing key", [](Profile& p) { EXPECT_EQ(0, p.RemoveValue("A", "n", "none")); }, false},
        {"removing a key", [](Profile& p) { EXPECT_EQ(1, p.RemoveValue("A", "n", "k")); }, true},
        {"removing a missing array", [](Profile& p) { p.ReplaceArray("missing", nullptr); }, false},
        {"an array attribute", [](Profile& p) { p.SetArrayAttribute("fresh", "init", "1"); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DMDatabase database;
        Profile profile(&database);
        profile.SetValue("A", "n", "k", "v");
        profile.SetValue("A", "acked", "ack", "1");
        profile.SetValue("A", "tagged", "tag", "1");
        profile.SetStat("kills", 5);
        profile.modified = false;
        row.operation(profile);
        EXPECT_EQ(row.modified, profile.modified);
    }
}

TEST(ProfileValuesTest, CountersAcknowledgementsAndCreationTimeReadTheirNodes) {
    DMDatabase database;
    Profile profile(&database);
    EXPECT_EQ(0, profile.GetStat("kills"));
    EXPECT_EQ(nullptr, database.FindArray("STATS"));  // adding 0 wrote nothing
    EXPECT_EQ(7, profile.AddToStat("kills", 7));
    EXPECT_STREQ("7", database.GetNodeValue("STATS", "kills", "int"));
    profile.SetStat("kills", 2147483647);
    EXPECT_EQ(-2147483647 - 1, profile.AddToStat("kills", 1));  // 32-bit wrap

    EXPECT_FALSE(profile.IsAcknowledged("A", "n"));
    profile.SetValue("A", "n", "ack", "10");
    EXPECT_TRUE(profile.IsAcknowledged("A", "n"));

    EXPECT_EQ(0, profile.GetTimeCreated());
    profile.SetValue("!INFO", "time_created", "value", "1700000000");
    EXPECT_EQ(1700000000, profile.GetTimeCreated());

    EXPECT_TRUE(profile.HasNode("A", "n"));
    EXPECT_EQ(1, profile.GetNodeCount("A"));
    EXPECT_STREQ("n", profile.GetNodeIdAt("A", 0));
    EXPECT_EQ(nullptr, profile.GetNodeIdAt("A", 1));
    EXPECT_STREQ("10", profile.GetValueAt("A", 0, "ack"));
    EXPECT_EQ(2, profile.GetNumberOfValuesInArrayNode("A", "n"));  // "id" and "ack"
}

TEST(ProfileValuesTest, ReplaceArrayPutsADeepCopyInPlaceOfTheOldArray) {
    DMDatabase database;
    Profile profile(&database);
    profile.SetValue("A", "old", "k", "1");
    profile.SetValue("B", "n", "k", "1");
    DMArray* replacement = profile.CopyArray("A");
    replacement->RemoveNode("old");
    replacement->SetNodeValue("new", "k", "2");
    profile.modified = false;
    profile.ReplaceArray("A", replacement);
    replacement->SetNodeValue("new", "k", "changed afterwards");
    delete replacement;
    EXPECT_TRUE(profile.modified);
    EXPECT_EQ(1, profile.GetNodeCount("A"));
    EXPECT_STREQ("2", profile.GetValue("A", "new", "k"));
    EXPECT_STREQ("1", profile.GetValue("B", "n", "k"));
    profile.ReplaceArray("A", nullptr);
    EXPECT_EQ(nullptr, database.FindArray("A"));
}

TEST(ProfileQueryTest, QueriesAnswerOrReportTheirForm) {
    test_support::TestEngine engine;
    engine.RecordMessages();
    DMDatabase database;
    Profile profile(&database);
    profile.SetValue("story", "intro", "seen", "1");
    const std::string long_part(127, 'x');
    const std::string long_query = "$profile." + long_part + ".intro.seen";
    const struct {
        const char* query;
        const char* answer;
        const char* popup;
    } rows[] = {
        {"$profile.story.intro.seen", "1", nullptr},
        {"$profile.story.intro.seen.ignored", "1", nullptr},
        {"$profile.story.intro.missing", nullptr, nullptr},
        {"plain text", nullptr, nullptr},
        {nullptr, nullptr, nullptr},
        {"$profile.story", nullptr,
         "Profile::QueryValue: '$profile.story' is not properly formatted ($profile.cat.node.value)"},
        {"$game.story.intro.seen", nullptr,
         "Profile::QueryValue: first part ('$game') of '$game.story.intro.seen' is not '$profile'."},
        {long_query.c_str(), nullptr, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.query ? row.query : "(null)");
        test_support::ClearMessages();
        const char* answer = profile.QueryValue(row.query);
        if (row.answer)
            EXPECT_STREQ(row.answer, answer);
        else
            EXPECT_EQ(nullptr, answer);
        std::vector<std::string> expected;
        if (row.popup) expected.push_back(row.popup);
        if (row.query == long_query.c_str()) {
            expected.push_back("Profile::QueryValue: '" + long_query +
                               "' is not properly formatted ($profile.cat.node.value)");
        }
        EXPECT_EQ(expected, test_support::Texts(test_support::MessageKind::kPopup, 1));
    }
}

TEST(ProfileBinaryValuesTest, BinaryValuesRoundTripThroughAContainerImage) {
    DMDatabase database;
    Profile saved(&database);
    const char first[] = "\x01\x02\x00\x03";
    saved.SetBinaryValue("maps", "level1", "fog", const_cast<char*>(first), 4, false);
    auto* owned = static_cast<char*>(malloc(3));
    memcpy(owned, "abc", 3);
    saved.SetBinaryValue("maps", "level2", "fog", owned, 3, true);
    saved.SetBinaryValue("empty", "n", "k", nullptr, 0, false);
    // Setting an address again replaces its entry whole.
    saved.SetBinaryValue("maps", "level1", "fog", const_cast<char*>("xyz"), 3, false);
    EXPECT_TRUE(saved.modified);
    ASSERT_EQ(3, saved.GetBinaryValueCount());

    BinaryContainer out;
    saved.AddBinaryValuesToContainer(&out);
    dr_buffer_t* image = out.SaveToBuffer(false);
    out.Close();
    ASSERT_NE(nullptr, image);

    BinaryContainer in;
    ASSERT_TRUE(in.LoadFromBuffer(image, 0));
    Profile loaded;
    DMDatabase loaded_database;
    loaded.SetDatabase(&loaded_database, &in, false);
    in.Close();
    DR_ReleaseBuffer(image);

    EXPECT_FALSE(loaded.modified);
    ASSERT_EQ(3, loaded.GetBinaryValueCount());
    const struct {
        const char* array;
        const char* node;
        std::string bytes;
    } rows[] = {{"maps", "level1", "xyz"}, {"maps", "level2", "abc"}, {"empty", "n", ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.node);
        const ProfileBinaryValue* value = loaded.GetBinaryValue(row.array, row.node, row.node[0] == 'n' ? "k" : "fog");
        ASSERT_NE(nullptr, value);
        const std::string bytes = value->buffer ? std::string(reinterpret_cast<const char*>(value->buffer->data),
                                                              static_cast<size_t>(value->buffer->length))
                                                : std::string();
        EXPECT_EQ(row.bytes, bytes);
    }
    loaded.SetDatabase(nullptr, nullptr, false);
    EXPECT_EQ(0, loaded.GetBinaryValueCount());
}

TEST(ProfileBinaryValuesTest, SetDatabaseReadsPlayTimeAndUid) {
    const struct {
        const char* time_active;
        const char* uid;
        uint32_t expected_time;
    } rows[] = {{"12345", "-7", 12345}, {nullptr, nullptr, 0}};
    for (const auto& row : rows) {
        DMDatabase database;
        if (row.time_active) database.SetNodeValue("!INFO", "time_active", "value", row.time_active);
        if (row.uid) database.SetNodeValue("!INFO", "uid", "value", row.uid);
        Profile profile;
        const uint32_t uid = profile.SetDatabase(&database, nullptr, true);
        EXPECT_EQ(row.expected_time, profile.time_active);
        EXPECT_EQ(uid, profile.uid);
        EXPECT_TRUE(profile.modified);
        if (row.uid) {
            EXPECT_EQ(static_cast<uint32_t>(-7), uid);
        }
    }
}

}  // namespace

