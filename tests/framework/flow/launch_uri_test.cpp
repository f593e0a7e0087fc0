// Launch links: a "launch-uri" text event naming "://cobaltfern" reaches the first registered
// delegate (the game's) even when another one is active, and only in developer mode.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/dr_event.h"
#include "engine/core/event_queue.h"
#include "engine/core/program.h"
#include "framework/flow/cobaltfern_delegate.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen_manager.h"
#include "tests/framework/ui/ui_test_services.h"

namespace launch_uri_test {

const char* const kTemplates =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"COMPONENTS\"></array></root>";

class LinkDelegate : public CobaltfernDelegate {
public:
    LinkDelegate(const char* name, std::vector<std::string>* heard) : name_(name), heard_(heard) {}
    const char* GetName() override { return name_; }
    bool HandleLaunchUri(const char* uri) override {
        heard_->push_back(std::string(name_) + " " + uri);
        return true;
    }

private:
    const char* name_;
    std::vector<std::string>* heard_;
};

class LaunchUriTest : public testing::Test {
public:
    static void SetUpTestSuite() {
        services_ = new ui_test::UIServices();
        services_->Start();
        services_->StartScreenManager(kTemplates);
    }
    static void TearDownTestSuite() {
        services_->Stop();
        delete services_;
        services_ = nullptr;
    }
    void SetUp() override {
        saved_program_ = DRI_Program;
        DRI_Program = &program_;
        ScreenManager::Instance().all_screens_preloaded = true;
        fw().initialised = true;
        fw().AddDelegate(new LinkDelegate("Gloomkin", &heard_));
        fw().AddDelegate(new LinkDelegate("Editor", &heard_));
        fw().SetActiveDelegate("Editor");
    }
    void TearDown() override {
        fw().DeleteDelegates();
        fw().initialised = false;
        ScreenManager::Instance().all_screens_preloaded = false;
        DRI_Program = saved_program_;
    }
    static CobaltfernFramework& fw() { return CobaltfernFramework::Instance(); }
    bool Send(const char* key, const char* value) {
        dr_event_t event;
        DR_InitEvent(&event, DR_EVENT_NOTIFICATION);
        event.notification.key = key;
        event.notification.value = value;
        return fw().HandleEvent(&event);
    }

    static ui_test::UIServices* services_;
    dr_program_t program_{};
    dr_program_t* saved_program_ = nullptr;
    std::vector<std::string> heard_;
};

ui_test::UIServices* LaunchUriTest::services_ = nullptr;

TEST_F(LaunchUriTest, OnlyDeveloperModeHandsTheLinkToTheFirstDelegate) {
    const char* link = "gloomkin://cobaltfern/stage-editor?stage=stages/a.xml";
    struct Case {
        const char* name;
        uint8_t developer_mode;
        const char* key;
        const char* value;
        std::vector<std::string> heard;
    } cases[] = {
        {"developer mode", 1, "launch-uri", link, {std::string("Gloomkin ") + link}},
        {"not developer mode", 0, "launch-uri", link, {}},
        {"another link", 1, "launch-uri", "gloomkin://elsewhere/x", {}},
        {"another event", 1, "open-file", link, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard_.clear();
        program_.parameters.developer_mode = c.developer_mode;
        const bool handled = Send(c.key, c.value);
        EXPECT_EQ(c.heard, heard_);
        if (!c.heard.empty()) EXPECT_TRUE(handled);
        EXPECT_EQ(std::string("Editor"), fw().GetActiveDelegate()->GetName());
    }
}

}  // namespace launch_uri_test
