// The game's application delegate draws the cloud-sync indicator: while a save or a cloud change
// is in progress (the profile manager's cloud progress above 0) and the program has the cloud,
// the cloud and the turning sync arrows stand at the screen's centre, faded in and out.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/features.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen_manager.h"
#include "game/flow/gloomkin_app_delegate.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/profile_manager.h"
#include "tests/framework/ui/ui_test_services.h"

namespace gloomkin_app_delegate_test {

struct DrawnBitmap {
    const dr_bitmap_t* bitmap;
    float x, y, angle, scale;
};
std::vector<DrawnBitmap> g_drawn;
void RecordBitmap(dr_bitmap_t* bitmap, const float* x, const float* y, const float* angle, const float* scale) {
    g_drawn.push_back({bitmap, *x, *y, *angle, *scale});
}

class GloomkinAppDelegateTest : public testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        services_.StartScreenManager(
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"COMPONENTS\"></array></root>");
        services_.graphics->DR_Graphics_DrawBitmapRS = RecordBitmap;
        ScreenManager& screens = ScreenManager::Instance();
        screens.virtual_width = 1280;
        screens.virtual_height = 720;
        screens.ui_scale = 2.0f;
        GloomkinResourceCache& resources = GloomkinGame::Instance().resources;
        saved_cloud_ = resources.bitmap_cloud;
        saved_sync_ = resources.bitmap_cloud_sync;
        resources.bitmap_cloud = &cloud_;
        resources.bitmap_cloud_sync = &sync_;
        saved_progress_ = ProfileManager::Instance().cloud_indicator;
        g_drawn.clear();
    }
    void TearDown() override {
        GloomkinResourceCache& resources = GloomkinGame::Instance().resources;
        resources.bitmap_cloud = saved_cloud_;
        resources.bitmap_cloud_sync = saved_sync_;
        ProfileManager::Instance().cloud_indicator = saved_progress_;
        DRI_ReadCommandLineOptions("--features ");
        services_.Stop();
        g_drawn.clear();
    }

    ui_test::UIServices services_;
    dr_bitmap_t cloud_ = {};
    dr_bitmap_t sync_ = {};
    dr_bitmap_t* saved_cloud_ = nullptr;
    dr_bitmap_t* saved_sync_ = nullptr;
    float saved_progress_ = 0.0f;
};

TEST_F(GloomkinAppDelegateTest, TheCloudAndItsTurningArrowsShowWhileTheCloudProgressRuns) {
    const struct {
        const char* features;
        float progress;
        bool drawn;
        float scale;  // of both images: the fade curve times the UI scale
    } rows[] = {
        {"--features CLOUD", 0.5f, true, 2.0f},   {"--features CLOUD", 0.025f, true, 1.0f},
        {"--features CLOUD", 0.9f, true, 1.0f},   {"--features CLOUD", 0.0f, false, 0.0f},
        {"--features CLOUD", -1.0f, false, 0.0f}, {"--features ", 0.5f, false, 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.features) + " " + std::to_string(row.progress));
        DRI_ReadCommandLineOptions(row.features);
        ProfileManager::Instance().cloud_indicator = row.progress;
        g_drawn.clear();
        // The delegate always takes the indicator over: the screen manager draws no cloud of its own.
        EXPECT_TRUE(GloomkinAppDelegate::Instance().DrawCloudSyncIndicator());
        const float turn = 3.14159265f * static_cast<float>(dr->DR_GetTime() % 2000) / 1000.0f;
        if (!row.drawn) {
            EXPECT_TRUE(g_drawn.empty());
            continue;
        }
        ASSERT_EQ(g_drawn.size(), 2u);
        EXPECT_EQ(g_drawn[0].bitmap, &cloud_);
        EXPECT_EQ(g_drawn[1].bitmap, &sync_);
        for (const DrawnBitmap& drawn : g_drawn) {
            EXPECT_FLOAT_EQ(drawn.x, 640.0f);
            EXPECT_FLOAT_EQ(drawn.y, 360.0f);
            EXPECT_NEAR(drawn.scale, row.scale, 1e-4f);
        }
        EXPECT_FLOAT_EQ(g_drawn[0].angle, 0.0f);
        EXPECT_NEAR(g_drawn[1].angle, turn, 0.02f);
    }
}

}  // namespace gloomkin_app_delegate_test
