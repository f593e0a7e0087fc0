// Shadow maps on a headless renderer: created at the power-of-two size, resized when the size
// changes, cleared to the far depth, the static map made only when the whole stage is covered,
// and released when the light stops casting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/services/bitmap_edit.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/stage/objects/so_light.h"
#include "tests/engine/graphics/bitmap_test_support.h"

namespace {

class SOLightShadowMapTest : public bitmap_test::BitmapTest {
protected:
    void SetUp() override {
        BitmapTest::SetUp();
        DRI_FillBitmapEditSlots(graphics_);
        light_.Reset();
        light_.light_type = LIGHT_TYPE_DIRECTIONAL;
        light_.shadow_method = SHADOW_METHOD_SHADOW_MAP;
    }
    void TearDown() override {
        light_.Release();
        CobaltfernFramework::Instance().settings.RemoveKeyValue("directional_shadows_cover_whole_stage");
        BitmapTest::TearDown();
    }

    // The red channel of one texel of a float colour target, read through a framebuffer of
    // its own; -1 when it cannot be read.
    float ReadDepth(const dr_bitmap_t* map, int x, int y) {
        GLint restore = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &restore);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, map->texture->name, 0);
        float texel[4] = {-1, -1, -1, -1};
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, texel);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, restore);
        glDeleteFramebuffers(1, &framebuffer);
        return texel[0];
    }

    SOLight light_;
};

TEST_F(SOLightShadowMapTest, TheShadowMapFollowsTheRequestedSizeAndIsClearedToTheFarDepth) {
    ASSERT_TRUE(Start());
    struct Case {
        int32_t requested;
        int size;
    } cases[] = {{100, 128}, {40, 64}, {0, 32}, {64, 64}};
    dr_bitmap_t* first = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        light_.shadow_map_size = c.requested;
        light_.UpdateVisuals(nullptr, 0.0f);
        ASSERT_NE(nullptr, light_.shadow_map);
        if (!first) first = light_.shadow_map;
        // One render target per light, resized in place.
        EXPECT_EQ(first, light_.shadow_map);
        EXPECT_EQ(c.size, light_.shadow_map->width);
        EXPECT_EQ(c.size, light_.shadow_map->height);
        EXPECT_NE(nullptr, light_.shadow_map->texture);
        EXPECT_EQ(nullptr, light_.static_shadow_map);
    }
    char name[64];
    snprintf(name, sizeof name, "light_shadow_map_%lx", reinterpret_cast<unsigned long>(&light_));
    EXPECT_STREQ(name, light_.shadow_map->name);

    g_renderer_frame_number = 7;
    light_.RenderShadowMap(nullptr);
    EXPECT_EQ(7u, light_.last_shadow_render);
    EXPECT_EQ(1.0f, ReadDepth(light_.shadow_map, 0, 0));
    EXPECT_EQ(1.0f, ReadDepth(light_.shadow_map, 63, 63));
    EXPECT_EQ(0, AllPopups());
}

TEST_F(SOLightShadowMapTest, CoveringTheWholeStageAddsAStaticMapThatMustBeRenderedAgain) {
    ASSERT_TRUE(Start());
    CobaltfernFramework::Instance().settings.SetKeyValueBoolean("directional_shadows_cover_whole_stage", true);
    light_.shadow_map_size = 256;
    light_.UpdateVisuals(nullptr, 0.0f);
    ASSERT_NE(nullptr, light_.static_shadow_map);
    EXPECT_EQ(256, light_.static_shadow_map->width);
    EXPECT_EQ(0, light_.static_map_rendered);
    light_.static_map_rendered = 1;
    light_.UpdateVisuals(nullptr, 0.0f);
    EXPECT_EQ(1, light_.static_map_rendered);  // same size: kept
    light_.shadow_map_size = 512;
    light_.UpdateVisuals(nullptr, 0.0f);
    EXPECT_EQ(512, light_.static_shadow_map->width);
    EXPECT_EQ(0, light_.static_map_rendered);
    CobaltfernFramework::Instance().settings.SetKeyValueBoolean("directional_shadows_cover_whole_stage", false);
    light_.UpdateVisuals(nullptr, 0.0f);
    EXPECT_EQ(nullptr, light_.static_shadow_map);
    EXPECT_NE(nullptr, light_.shadow_map);
}

TEST_F(SOLightShadowMapTest, ALightThatNoLongerCastsReleasesItsMapsAtItsNextDrawnFrame) {
    ASSERT_TRUE(Start());
    struct Case {
        const char* what;
        int32_t type, method;
        bool enabled;
    } cases[] = {
        {"turned into a point light", LIGHT_TYPE_POINT, SHADOW_METHOD_SHADOW_MAP, true},
        {"shadows off", LIGHT_TYPE_DIRECTIONAL, SHADOW_METHOD_NO_SHADOWS, true},
        {"disabled", LIGHT_TYPE_DIRECTIONAL, SHADOW_METHOD_SHADOW_MAP, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        light_.light_type = LIGHT_TYPE_DIRECTIONAL;
        light_.shadow_method = SHADOW_METHOD_SHADOW_MAP;
        light_.SetFlag(SO_FLAG_ENABLED, true);
        light_.UpdateVisuals(nullptr, 0.0f);
        ASSERT_NE(nullptr, light_.shadow_map);
        dr_bitmap_t* map = light_.shadow_map;
        light_.light_type = c.type;
        light_.shadow_method = c.method;
        light_.SetFlag(SO_FLAG_ENABLED, c.enabled);
        light_.UpdateVisuals(nullptr, 0.0f);
        EXPECT_EQ(nullptr, light_.shadow_map);
        EXPECT_EQ(nullptr, map->name);  // its slot is free again
    }
}

}  // namespace
