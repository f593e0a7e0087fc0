#include "engine/audio_input_services/platform_services/simulated_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/threading.h"
#include "tests/support/memory_files.h"
#include "tests/support/test_engine.h"

namespace {

std::vector<dr_event_t> g_posted;

void FreeSocialPayload(dr_event_t* event) {
    if (event->type == DR_EVENT_SOCIAL_LOGIN && event->social_login.user) {
        free(event->social_login.user->id);
        free(event->social_login.user->name);
        free(event->social_login.user);
    }
    if (event->type == DR_EVENT_SOCIAL_FRIENDS) {
        for (int i = 0; i < event->social_friends.count; i++) {
            free(event->social_friends.friends[i].id);
            free(event->social_friends.friends[i].name);
        }
        free(event->social_friends.friends);
    }
}

void RecordPost(const dr_event_t* event) { g_posted.push_back(*event); }

std::vector<std::string> g_loaded_bitmaps;
dr_bitmap_t* FakeLoadBitmap(const char* name, int) {
    g_loaded_bitmaps.push_back(name);
    return nullptr;
}

class SimulatedServicesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        engine_.RecordMessages().Set(&dr_api_t::DR_PostEvent, RecordPost);
        test_support::UseMemoryFiles(engine_);
        test_support::ResetMemoryFiles();
        engine_.RecordGraphics()->DR_Graphics_LoadBitmap = FakeLoadBitmap;
        g_posted.clear();
        g_loaded_bitmaps.clear();
    }
    void TearDown() override {
        for (dr_event_t& event : g_posted) FreeSocialPayload(&event);
    }

    static std::string Get(CloudImplementation* cloud, const char* key) {
        dr_buffer_t* buffer = cloud->GetData(key);
        if (!buffer) return "<none>";
        std::string value(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(buffer->capacity));
        DR_ReleaseBuffer(buffer);
        return value;
    }

    test_support::TestEngine engine_;
};

TEST_F(SimulatedServicesTest, CloudValuesSurviveARestartAndRemovedKeysStayRemoved) {
    {
        SimulatedCloudImplementation cloud;
        ASSERT_TRUE(cloud.Initialize());
        cloud.SetData("save", "abc", 3);
        cloud.SetData("gone", "xyz", 3);
        cloud.SetData("save", "abcd", 4);
        cloud.SetData("empty", "", 0);
        cloud.RemoveData("gone");
        cloud.RemoveData("never");
        EXPECT_EQ("abcd", Get(&cloud, "save"));
        EXPECT_EQ("<none>", Get(&cloud, "gone"));
    }
    SimulatedCloudImplementation restarted;
    ASSERT_TRUE(restarted.Initialize());
    EXPECT_EQ("abcd", Get(&restarted, "save"));
    EXPECT_EQ("<none>", Get(&restarted, "gone"));
    EXPECT_EQ("<none>", Get(&restarted, "empty"));  // length 0 is not restored
}

TEST_F(SimulatedServicesTest, AForeignOrCutCloudFileLeavesWhatItCanRead) {
    struct Case {
        std::string file;
        std::string value;  // of key "k"
    } cases[] = {
        {"NOT_A_CLOUD_FILE_AT_ALL", "<none>"},
        {std::string("SIMULATED_CLOUD\0\x01\0\0\0k\0\x02\0\0\0hi", 29), "hi"},
        {std::string("SIMULATED_CLOUD\0\x01\0\0\0k\0\x09\0\0\0hi", 29), "<none>"},
        {std::string("SIMULATED_CLOUD\0\x05\0\0\0k", 22), "<none>"},
    };
    for (const Case& c : cases) {
        test_support::MemoryFiles().files["user://simulated.cloud"] = c.file;
        SimulatedCloudImplementation cloud;
        EXPECT_TRUE(cloud.Initialize());
        EXPECT_EQ(c.value, Get(&cloud, "k"));
    }
}

TEST_F(SimulatedServicesTest, SocialLoginComesFirstThenFriendsSortedByValue) {
    SimulatedSocialImplementation social;
    ASSERT_TRUE(social.Initialize());
    social.RequestFriends();
    EXPECT_TRUE(g_posted.empty());
    social.Login();
    social.Login();  // only from the logged-out state
    ASSERT_EQ(1u, g_posted.size());
    ASSERT_EQ(DR_EVENT_SOCIAL_LOGIN, g_posted[0].type);
    EXPECT_EQ(1, g_posted[0].social_login.logged_in);
    EXPECT_STREQ("Local User", g_posted[0].social_login.user->name);
    social.SetUserValue(1000);
    social.RequestFriends();
    ASSERT_EQ(2u, g_posted.size());
    const dr_social_friends_event_t& friends = g_posted[1].social_friends;
    ASSERT_EQ(11, friends.count);
    EXPECT_EQ(1000, friends.friends[0].value);
    for (int i = 1; i < friends.count; i++) EXPECT_GE(friends.friends[i - 1].value, friends.friends[i].value);
    social.Logout();
    EXPECT_EQ(0, social.GetLoginState());
    social.RequestFriends();
    EXPECT_EQ(2u, g_posted.size());
}

TEST_F(SimulatedServicesTest, ProfilePicturesTakeNumericIdsOnly) {
    SimulatedSocialImplementation social;
    ASSERT_TRUE(social.Initialize());
    for (const char* id : {"12345", "1/../../x", "12?a=b", "", "12 3"}) social.GetProfilePicture(id, 64);
    EXPECT_EQ((std::vector<std::string>{
                  "http://pictures.social.example/12345/picture?width=64&height=64&return_ssl_resources=0"}),
              g_loaded_bitmaps);
}

}  // namespace
