// The screen manager's busy count and the UI line width: the busy indicator fades in at 3 per
// second while a screen holds the count above 0 and out once the count is back at 0; the count
// never goes below 0; the UI's default line width follows the UI scale.
#include <gtest/gtest.h>

#include "framework/screens/screen_manager.h"
#include "tests/framework/ui/ui_test_services.h"

namespace {

const char kTemplates[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"COMPONENTS\"></array></root>";

class ScreenBusyCountTest : public testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        services_.StartScreenManager(kTemplates);
        manager().busy_count = 0;
        manager().loading_alpha = 0.0f;
        saved_scale_ = manager().ui_scale;
    }
    void TearDown() override {
        manager().busy_count = 0;
        manager().loading_alpha = 0.0f;
        manager().ui_scale = saved_scale_;
        manager().ResetLineWidth();
        services_.Stop();
    }
    static ScreenManager& manager() { return ScreenManager::Instance(); }

    ui_test::UIServices services_;
    float saved_scale_ = 1.0f;
};

TEST_F(ScreenBusyCountTest, IndicatorFadesInWhileBusyAndOutAfterwards) {
    manager().RaiseBusyCount();
    manager().RaiseBusyCount();
    manager().Update(0.1f);
    EXPECT_NEAR(manager().loading_alpha, 0.3f, 1e-5f);
    manager().Update(0.5f);
    EXPECT_FLOAT_EQ(manager().loading_alpha, 1.0f);
    // One of two waiting screens left: still busy.
    manager().LowerBusyCount();
    manager().Update(0.1f);
    EXPECT_FLOAT_EQ(manager().loading_alpha, 1.0f);
    manager().LowerBusyCount();
    manager().Update(0.1f);
    EXPECT_NEAR(manager().loading_alpha, 0.7f, 1e-5f);
    manager().Update(0.5f);
    EXPECT_FLOAT_EQ(manager().loading_alpha, 0.0f);
}

TEST_F(ScreenBusyCountTest, LoweringAnIdleCountKeepsItAtZero) {
    manager().LowerBusyCount();
    EXPECT_EQ(manager().busy_count, 0);
    manager().RaiseBusyCount();
    EXPECT_EQ(manager().busy_count, 1);
    manager().Update(0.1f);
    EXPECT_GT(manager().loading_alpha, 0.0f);
}

TEST_F(ScreenBusyCountTest, ResetLineWidthGivesTheUIDefaultForTheScale) {
    const struct {
        float scale;
        float width;
    } cases[] = {{1.0f, 0.3f}, {2.0f, 0.6f}, {0.5f, 0.15f}};
    for (const auto& c : cases) {
        manager().ui_scale = c.scale;
        manager().line_width = 7.0f;
        manager().ResetLineWidth();
        EXPECT_FLOAT_EQ(manager().line_width, c.width) << c.scale;
    }
}

}  // namespace
