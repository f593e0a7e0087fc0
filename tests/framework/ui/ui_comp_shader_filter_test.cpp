// The shader filter component against a fake engine: when it asks for the screen texture, its
// layout and size, what a template passes on, its render targets' names and life, and the
// report without the screen manager's colour target.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_comp_shader_filter.h"
#include "tests/support/test_engine.h"

namespace ui_comp_shader_filter_test {

std::vector<std::string> g_created;
std::vector<dr_bitmap_t*> g_released;
dr_bitmap_t g_targets[4];

dr_bitmap_t* FakeCreate(const char* name, const dr_bitmap_params_t* params) {
    dr_bitmap_t* target = &g_targets[g_created.size() % 4];
    target->width = target->pixel_width = params->width;
    target->height = target->pixel_height = params->height;
    g_created.push_back(name + std::string(" ") + std::to_string(params->width) + "x" +
                        std::to_string(params->height) + " format " + std::to_string(params->format) +
                        (params->render_target ? " target" : ""));
    return target;
}
void FakeRelease(dr_bitmap_t* bitmap) { g_released.push_back(bitmap); }

class ShaderFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        dr_graphics_api_t* g = engine_.RecordGraphics();
        g->DR_Graphics_CreateBitmap = FakeCreate;
        g->DR_Graphics_ReleaseBitmap = FakeRelease;
        g_created.clear();
        g_released.clear();
        ScreenManager& manager = ScreenManager::Instance();
        manager.SetVirtualScreenSize(800, 600);
        manager.clear_all_once = false;
        RegisterUICompPropertyBuilders();
        UICompPropertyRegistry::Build();
    }
    void TearDown() override {
        ScreenManager::Instance().clear_all_once = false;
        UICompPropertyRegistry::Clear();
    }

    test_support::TestEngine engine_;
};

TEST_F(ShaderFilterTest, AsksForTheScreenTextureOnlyWhenAPassWouldDraw) {
    struct Case {
        const char* what;
        float alpha;
        bool blur, hsb, fader;
        bool needs;
    } cases[] = {
        {"blur", 1.0f, true, false, false, true},
        {"colour pass alone", 1.0f, false, true, false, true},
        {"both passes off, fader on", 1.0f, false, false, true, false},
        {"faded out", 0.001f, true, true, false, false},
        {"barely visible", 0.002f, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompShaderFilter filter;
        filter.alpha = c.alpha;
        filter.blur_enabled = c.blur;
        filter.hsb_enabled = c.hsb;
        filter.fader_enabled = c.fader;
        filter.Refresh();
        EXPECT_EQ(c.needs, filter.NeedsScreenTexture());
    }
}

TEST_F(ShaderFilterTest, LayoutCoversTheScreenOrKeepsItsRectangle) {
    UICompShaderFilter filter;
    filter.scale_type = UI_SCALE_ACTUAL_SIZE;
    filter.covers_screen = false;
    filter.scale = 2.0f;
    filter.SetSize(0.0f, 30.0f);
    EXPECT_EQ(200.0f, filter.rectangle_width) << "a width of 0 leaves the width";
    EXPECT_EQ(400.0f, filter.width);
    EXPECT_EQ(60.0f, filter.height);
    filter.SetPropertyValueFromString("shaderfilter.rectangle_height", "0");
    filter.UpdateLayout();
    EXPECT_EQ(1.0f, filter.rectangle_height);

    // Covering: the virtual screen, and the rectangle becomes it in unscaled units.
    filter.covers_screen = true;
    filter.UpdateLayout();
    EXPECT_EQ(800.0f, filter.width);
    EXPECT_EQ(600.0f, filter.height);
    EXPECT_EQ(400.0f, filter.rectangle_width);
    EXPECT_EQ(300.0f, filter.rectangle_height);
    EXPECT_FALSE(ScreenManager::Instance().clear_all_once);

    // With caching every layout marks the cache stale and asks for a full redraw.
    filter.cache_results = true;
    filter.UpdateLayout();
    EXPECT_TRUE(filter.cache_stale);
    EXPECT_TRUE(ScreenManager::Instance().clear_all_once);
}

TEST_F(ShaderFilterTest, TemplatePassesOnEverythingButCaching) {
    UICompShaderFilter source;
    source.covers_screen = false;
    source.cache_results = true;
    source.rectangle_width = 120.0f;
    source.blur_amount = 2.5f;
    source.blur_num_passes = 5;
    source.hsb_enabled = true;
    source.hsb_hue = 0.25f;
    source.fader_enabled = true;
    UIComp* clone = source.Clone("copy");
    UICompShaderFilter* copy = dynamic_cast<UICompShaderFilter*>(clone);
    ASSERT_NE(nullptr, copy);
    EXPECT_FALSE(copy->covers_screen);
    EXPECT_FALSE(copy->cache_results);
    EXPECT_EQ(120.0f, copy->rectangle_width);
    EXPECT_EQ(2.5f, copy->blur_amount);
    EXPECT_EQ(5, copy->blur_num_passes);
    EXPECT_TRUE(copy->hsb_enabled);
    EXPECT_EQ(0.25f, copy->hsb_hue);
    EXPECT_TRUE(copy->fader_enabled);
    EXPECT_FALSE(copy->interactive);
    delete clone;
}

TEST_F(ShaderFilterTest, RenderTargetsLiveBetweenLoadAndRelease) {
    UICompShaderFilter filter;
    filter.covers_screen = false;
    filter.rectangle_width = 150.9f;
    filter.ChangeResourceState(UI_RESOURCES_ACQUIRE);
    char expected[64];
    snprintf(expected, sizeof(expected), "MEM_%llx 150x100 format 8 target",
             (unsigned long long)(uintptr_t)&filter);
    ASSERT_EQ(1u, g_created.size());
    EXPECT_EQ(expected, g_created[0]);
    EXPECT_EQ(-1.0f, filter.last_drawn_alpha);
    ASSERT_NE(nullptr, filter.work_target);

    // Caching output needs a full-alpha cached draw of a covering, caching filter.
    dr_bitmap_t cache = {};
    filter.cache_target = &cache;
    filter.cache_results = true;
    filter.covers_screen = true;
    filter.last_drawn_alpha = 1.0f;
    EXPECT_TRUE(filter.HasFilterOutput());
    filter.last_drawn_alpha = 0.9f;
    EXPECT_FALSE(filter.HasFilterOutput());

    dr_bitmap_t* work = filter.work_target;
    filter.ChangeResourceState(UI_RESOURCES_RELEASE);
    EXPECT_EQ((std::vector<dr_bitmap_t*>{work, &cache}), g_released);
    EXPECT_EQ(nullptr, filter.work_target);
    EXPECT_EQ(nullptr, filter.cache_target);
    EXPECT_EQ(-1.0f, filter.last_drawn_alpha);
}

TEST_F(ShaderFilterTest, DrawWithoutTheScreenTextureIsReported) {
    ScreenManager::Instance().render_target_color = nullptr;
    UICompShaderFilter filter;
    filter.Draw();
    EXPECT_EQ((std::vector<std::string>{"sman.bm_render_target_color null @ UICompShaderFilter::Draw()"}),
              test_support::Texts(test_support::MessageKind::kPopup));
}

}  // namespace ui_comp_shader_filter_test
