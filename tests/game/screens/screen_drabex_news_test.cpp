// The news screen on a real fetched item: what it takes on enter (the picture fitted into the
// news area, the skip text shown as it stands), the swing-in animation, and the clicks (only web
// links open, a skip is reported once, a short link does nothing).
#include "game/screens/screen_drabex_news.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_image.h"
#include "tests/game/screens/news_test_support.h"

namespace game_screens_test {
namespace {

std::string Item(const std::string& link) {
    return "{id=\"spring-sale\" image=\"sale.png\" link=\"" + link +
           "\" variant=\"b\" skip_text=\"Later |b| %s\"}";
}

class DrabexNewsScreenTest : public NewsTest {
protected:
    // The feed fetches the reply's item (or none), then the screen is pushed.
    void Open(const std::string& reply, bool with_news_feature = true) {
        StartNews({"DrabexNews"}, {reply, HttpReply("ok")});
        if (with_news_feature) Features().insert("NEWS");
        NewsBitmaps::Get().Add("images/news/sale.png", 640, 320);
        ASSERT_TRUE(Screen::Preload(&screen_));
        StartAndFetch();
        ScreenManager::Instance().PushScreen(&screen_, 0);
    }

    bool Leaving() { return screen_.leaving || !ScreenManager::Instance().IsScreenInStack(&screen_); }

    void TearDown() override {
        screen_.item = NewsItem();
        NewsTest::TearDown();
    }

    ScreenDrabexNews screen_;
};

TEST_F(DrabexNewsScreenTest, EnteringTakesThePictureFitsItIntoTheAreaAndShowsTheSkipTextAsItStands) {
    Open(HttpReply(Item("https://example.org/sale")));
    EXPECT_TRUE(screen_.item.valid);
    EXPECT_STREQ("spring-sale", screen_.item.id.c_str());
    UICompImage* image = screen_.GetComp<UICompImage>("NewsImage");
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->bitmap, nullptr);
    EXPECT_STREQ("images/news/sale.png", image->bitmap->name);
    // The fitted picture fills the area in one direction and stays inside it in the other.
    const float fitted_width = screen_.fit_scale * image->width;
    const float fitted_height = screen_.fit_scale * image->height;
    EXPECT_LE(fitted_width, 960.0f + 0.01f);
    EXPECT_LE(fitted_height, 480.0f + 0.01f);
    EXPECT_TRUE(fitted_width > 959.99f || fitted_height > 479.99f) << fitted_width << " x " << fitted_height;

    UICompButton* close = screen_.GetComp<UICompButton>("Close");
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->visible);
    // Bars are doubled, so the reply's text is never read as markup; '%' stays as it is.
    EXPECT_STREQ("Later ||b|| %s", close->text.c_str());
}

TEST_F(DrabexNewsScreenTest, ThePictureSwingsInSettlesAndEasesDown) {
    Open(HttpReply(Item("https://example.org/sale")));
    const float pi = 3.14159265f;
    struct Step {
        float dt;  // from the step before (the enter made the step at 0)
        float x, y, angle, scale;  // scale relative to the fit
        bool close_visible;
    } steps[] = {
        {0.0f, 1.0f, -0.7f, 0.37f * pi, 2.0f, false},
        {0.75f, 0.15625f, -0.025f, 0.15625f * 0.37f * pi, 1.15625f, false},
        {0.25f, 0.0f, 0.1f, 0.0f, 1.0f, true},
        {0.25f, 0.0f, 0.1f, 0.0f, 1.0f, true},
        {0.25f, 0.0f, 0.0896f, 0.0f, 0.9896f, true},
        {0.5f, 0.0f, 0.0f, 0.0f, 0.9f, true},
    };
    UIComp* image = screen_.GetComp("NewsImage");
    UIComp* close = screen_.GetComp("Close");
    ASSERT_TRUE(image && close);
    float t = 0.0f;
    for (const Step& step : steps) {
        t += step.dt;
        SCOPED_TRACE(t);
        if (step.dt > 0.0f) screen_.Animate(step.dt);
        EXPECT_NEAR(step.x, image->position_offset_x, 1e-5f);
        EXPECT_NEAR(step.y, image->position_offset_y, 1e-5f);
        EXPECT_NEAR(step.angle, image->angle_z, 1e-5f);
        EXPECT_NEAR(step.scale, image->scale / screen_.fit_scale, 1e-5f);
        EXPECT_EQ(screen_.transition_phase, image->alpha);
        EXPECT_EQ(step.close_visible, close->visible);
    }
}

TEST_F(DrabexNewsScreenTest, OnlyWebLinksOpenAndASkipIsReportedOnce) {
    struct Case {
        const char* name;
        const char* link;
        const char* click;
        const char* opened;  // the "OpenURL" parameter; null: nothing opened
        bool leaves;
        bool skip_reported;  // after the click and a "Close" click
    } cases[] = {
        {"a web link", "https://example.org/sale", "NewsImage", "https://example.org/sale", true, false},
        {"a plain http link", "http://example.org/a", "NewsImage", "http://example.org/a", true, false},
        {"a link of two characters", "ab", "NewsImage", nullptr, false, true},
        {"a file link", "file:///etc/passwd", "NewsImage", nullptr, true, false},
        {"a script link", "javascript:alert(1)", "NewsImage", nullptr, true, false},
        {"closing", "https://example.org/sale", "Close", nullptr, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(HttpReply(Item(c.link)));
        EXPECT_TRUE(Click(&screen_, c.click));
        const std::vector<std::string> opened = NewsWorld::Get().opened;
        EXPECT_EQ(c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{}, opened);
        EXPECT_EQ(c.leaves, Leaving());
        Click(&screen_, "Close");
        EXPECT_TRUE(Leaving());
        const std::vector<std::string> targets = Targets();
        ASSERT_EQ(c.skip_reported ? 2u : 1u, targets.size());
        if (c.skip_reported) {
            EXPECT_EQ("/?campaign_id=spring-sale&variant=b&event=skipped&" + ClientQuery(), targets[1]);
        }
    }
}

TEST_F(DrabexNewsScreenTest, WithoutAnItemThePictureDoesNothingAndCloseLeaves) {
    Open(HttpReply("", 404));
    EXPECT_FALSE(screen_.item.valid);
    UICompImage* image = screen_.GetComp<UICompImage>("NewsImage");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(nullptr, image->bitmap);
    EXPECT_TRUE(Click(&screen_, "NewsImage"));
    EXPECT_FALSE(Leaving());
    EXPECT_TRUE(Click(&screen_, "Close"));
    EXPECT_TRUE(Leaving());
    // Without an id there is nothing to report.
    EXPECT_EQ(1u, Targets().size());
}

TEST_F(DrabexNewsScreenTest, EveryEventIsConsumed) {
    Open(HttpReply(Item("https://example.org/sale")));
    dr_event_t event{};
    EXPECT_TRUE(screen_.OnEvent(&event));
}

TEST_F(DrabexNewsScreenTest, WithoutTheNewsFeatureNoUIIsLoaded) {
    Open(HttpReply(Item("https://example.org/sale")), false);
    EXPECT_EQ(nullptr, screen_.GetComp("NewsImage"));
    EXPECT_EQ(nullptr, screen_.GetComp("Close"));
}

}  // namespace
}  // namespace game_screens_test
