// Account manager: commands and events only with the product feature ACCOUNT_MANAGEMENT, sign-in
// and sign-out with the banner, the return to the title through the application delegate, and
// the wait for the primary controller.
#include "framework/flow/account_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/app_delegate.h"
#include "tests/framework/ui/ui_test_services.h"

namespace account_manager_test {

std::set<std::string> g_features;
std::vector<std::string> g_calls;
std::map<int, int> g_keys;

const char* FakeCall(const char* command, const char* parameter) {
    g_calls.push_back(std::string(command) + " " + (parameter ? parameter : ""));
    if (std::string(command) == "GetPlayerOnlineName" && std::string(parameter) == "2") return "Ivy";
    return nullptr;
}
bool FakeFeature(const char* name) { return name && g_features.count(name) > 0; }
int KeyState(int key) { return g_keys.count(key) ? g_keys[key] : 0; }

class RecordingDelegate : public AppDelegate {
public:
    void OnPrimaryUserSignedOut() override { signed_out++; }
    int signed_out = 0;
};

dr_event_t AccountEvent(int controller, bool signed_in, bool primary) {
    dr_event_t event = {};
    event.account.type = DR_EVENT_ACCOUNT;
    event.account.controller = controller;
    event.account.signed_in = signed_in ? 1 : 0;
    event.account.primary_user = primary ? 1 : 0;
    return event;
}

dr_event_t KeyEvent(int type, int key) {
    dr_event_t event = {};
    event.key.type = type;
    event.key.key = key;
    return event;
}

class AccountManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        services_.engine->Set(&dr_api_t::DR_Call, FakeCall)
            .Set(&dr_api_t::DR_ProductFeatureExists, FakeFeature)
            .Set(&dr_api_t::DR_GetKeyStatei, KeyState);
        g_features = {"ACCOUNT_MANAGEMENT"};
        g_calls.clear();
        g_keys.clear();
        SetAppDelegate(&delegate_);
        accounts().SetStartupLoadingFinished(true);
    }
    void TearDown() override {
        accounts().Shutdown();
        SetAppDelegate(nullptr);
        accounts().SetStartupLoadingFinished(false);
        ScreenManager::Instance().active_control_interface = 0;
        services_.Stop();
    }
    static AccountManager& accounts() { return AccountManager::Instance(); }
    bool Send(dr_event_t event) { return accounts().HandleEvent(&event); }

    ui_test::UIServices services_;
    RecordingDelegate delegate_;
};

TEST_F(AccountManagerTest, CommandsOnlyWithTheFeature) {
    struct Case {
        bool feature;
        std::vector<std::string> calls;
    } cases[] = {
        {false, {}},
        {true, {"Accounts PairGamepad,2", "UpdateRichPresence 0,Default", "GetPlayerOnlineName 2",
                "Accounts UnpairGamepad,2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feature);
        g_features.clear();
        if (c.feature) g_features.insert("ACCOUNT_MANAGEMENT");
        g_calls.clear();
        accounts().Initialize();
        EXPECT_NE(nullptr, SquirrelManager::Instance().FindFunction("SignOutPrimaryUser"));
        accounts().PairGamepad(2);
        EXPECT_FALSE(Send(AccountEvent(2, true, true)));
        EXPECT_TRUE(SquirrelManager::Instance().ExecString(SquirrelManager::Instance().GetMainVM(),
                                                           "SignOutPrimaryUser();"));
        EXPECT_EQ(c.calls, g_calls);
        EXPECT_EQ(c.feature, accounts().IsBannerShowing());
        accounts().Shutdown();
    }
}

TEST_F(AccountManagerTest, SignInGreetsAndSignOutShowsTheBanner) {
    accounts().Initialize();
    Send(AccountEvent(2, true, true));
    EXPECT_EQ(2, accounts().GetPrimaryController());
    EXPECT_STREQ("Default", accounts().GetPresenceText());
    EXPECT_STREQ("Welcome Ivy", accounts().GetBanner()->text.c_str());
    Send(AccountEvent(1, true, false));
    EXPECT_STREQ("Welcome Player", accounts().GetBanner()->text.c_str());
    EXPECT_EQ(2, accounts().GetPrimaryController());

    // A user other than the primary one signing out shows the banner only.
    Send(AccountEvent(1, false, false));
    EXPECT_STREQ("You have signed out", accounts().GetBanner()->text.c_str());
    EXPECT_FALSE(accounts().IsReturnToTitlePending());
    accounts().Update(0.1f);
    EXPECT_EQ(0, delegate_.signed_out);
}

TEST_F(AccountManagerTest, PrimarySignOutReachesTheDelegateOnceNoPairingIsInFlight) {
    accounts().Initialize();
    Send(AccountEvent(0, true, true));
    accounts().PairGamepad(1);
    accounts().PairGamepad(1);
    Send(AccountEvent(0, false, true));  // counts one request off; one is still in flight
    EXPECT_EQ(-1, accounts().GetPrimaryController());
    EXPECT_TRUE(accounts().IsReturnToTitlePending());
    accounts().Update(0.1f);
    EXPECT_EQ(0, delegate_.signed_out);
    Send(AccountEvent(1, true, false));
    accounts().Update(0.1f);
    EXPECT_EQ(1, delegate_.signed_out);
    EXPECT_FALSE(accounts().IsReturnToTitlePending());
    accounts().Update(0.1f);
    EXPECT_EQ(1, delegate_.signed_out);
}

TEST_F(AccountManagerTest, BannerEndsAfterItsDuration) {
    accounts().Initialize();
    accounts().SetBannerStyle(nullptr, {0, 0, 0, 1}, {1, 1, 1, 1}, 1.0f, 1.0f);
    Send(AccountEvent(0, true, true));
    // The banner's time runs only once the loading screen has finished the start-up.
    accounts().SetStartupLoadingFinished(false);
    accounts().Update(2.0f);
    EXPECT_TRUE(accounts().IsBannerShowing());
    accounts().SetStartupLoadingFinished(true);
    accounts().Update(0.6f);
    EXPECT_TRUE(accounts().IsBannerShowing());
    accounts().Update(0.6f);
    EXPECT_FALSE(accounts().IsBannerShowing());
}

TEST_F(AccountManagerTest, LostPrimaryControllerHoldsTheGameUntilItsButtonIsReleased) {
    ScreenManager::Instance().active_control_interface = 3;
    accounts().Initialize();
    Send(AccountEvent(1, true, true));
    g_keys[864] = 1;
    accounts().Update(0.1f);
    EXPECT_TRUE(accounts().IsControllerPresent());
    g_keys[864] = 0;
    accounts().Update(0.1f);
    EXPECT_FALSE(accounts().IsControllerPresent());
    EXPECT_TRUE(accounts().IsGamePausedForController());
    EXPECT_TRUE(ScreenManager::Instance().account_hold);

    EXPECT_FALSE(Send(KeyEvent(DR_EVENT_KEY_UP, 826)));  // controller 0's button
    EXPECT_FALSE(Send(KeyEvent(DR_EVENT_KEY_DOWN, 890)));
    EXPECT_TRUE(Send(KeyEvent(DR_EVENT_KEY_UP, 890)));
    EXPECT_TRUE(accounts().IsControllerPresent());
    EXPECT_FALSE(accounts().IsGamePausedForController());
    EXPECT_FALSE(ScreenManager::Instance().account_hold);
}

}  // namespace account_manager_test
