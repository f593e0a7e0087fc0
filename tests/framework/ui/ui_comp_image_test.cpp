// The image component against a small bitmap cache fake: the animation modes over bitmap
// sequences, the saved loop time, the size rules, SetSize, the bitmap references of the
// resource states, the draw cases (forced quad, mirrored, stretched, centred), copies, clones
// and the property entries; and its pixels on the renderer, plain, mirrored and stretched.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/framework/ui/ui_test_texture.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_image.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "tests/support/test_engine.h"

namespace ui_comp_image_test {

// ---- A bitmap cache fake: named records whose reference counts follow the load and release
// calls as the graphics service counts them (cache mode 0 hands back the handle alone).

struct FakeBitmap {
    dr_bitmap_t record{};
    std::string name;
    std::vector<dr_bitmap_t> frames;
};

std::map<std::string, FakeBitmap*>& Bitmaps() {
    static std::map<std::string, FakeBitmap*> bitmaps;
    return bitmaps;
}

struct LoadCall {
    std::string name;
    int cache_mode;
};
std::vector<LoadCall> g_loads;
int g_increases = 0;
int g_releases = 0;
std::vector<int> g_frames_set;
std::vector<std::vector<dr_batch_vertex_t>> g_quads;
struct RSCall {
    float x, y, angle, scale;
    float source[4];
};
std::vector<RSCall> g_rs_calls;
dr_color_t g_color{1, 1, 1, 1};

dr_bitmap_t* LoadBitmap(const char* name, int cache_mode) {
    g_loads.push_back({name ? name : "", cache_mode});
    auto found = Bitmaps().find(name ? name : "");
    if (found == Bitmaps().end()) return nullptr;
    if (cache_mode != 0) found->second->record.references++;
    return &found->second->record;
}
void ReleaseBitmap(dr_bitmap_t* bitmap) {
    g_releases++;
    if (bitmap && bitmap->references > 0) bitmap->references--;
}
void IncreaseBitmapReferenceCount(dr_bitmap_t* bitmap, const int* amount) {
    g_increases++;
    bitmap->references = (int16_t)(bitmap->references + *amount);
}
void SetBitmapFrame(dr_bitmap_t*, int frame) { g_frames_set.push_back(frame); }
void DrawBitmapQuad(dr_bitmap_t*, const dr_batch_vertex_t* quad) { g_quads.emplace_back(quad, quad + 4); }
void DrawBitmapRS(dr_bitmap_t* bitmap, const float* x, const float* y, const float* angle, const float* scale) {
    g_rs_calls.push_back({*x, *y, *angle, *scale, {bitmap->source[0], bitmap->source[1], bitmap->source[2], bitmap->source[3]}});
}
void SetColor(const float* r, const float* g, const float* b) {
    g_color.r = *r;
    g_color.g = *g;
    g_color.b = *b;
    test_support::RecordGraphicsCall("SetColor", {*r, *g, *b});
}
void SetAlpha(const float* a) {
    g_color.a = *a;
    test_support::RecordGraphicsCall("SetAlpha", {*a});
}
dr_color_t GetColor() { return g_color; }
float GetDepthDefault() { return 0.25f; }
void SetFilterMode(int mode) { test_support::RecordGraphicsCall("SetFilterMode", {(float)mode}); }

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        graphics_ = engine_.RecordGraphics();
        graphics_->DR_Graphics_LoadBitmap = LoadBitmap;
        graphics_->DR_Graphics_ReleaseBitmap = ReleaseBitmap;
        graphics_->DR_Graphics_IncreaseBitmapReferenceCount = IncreaseBitmapReferenceCount;
        graphics_->DR_Graphics_SetBitmapFrame = SetBitmapFrame;
        graphics_->DR_Graphics_DrawBitmapQuad = DrawBitmapQuad;
        graphics_->DR_Graphics_DrawBitmapRS = DrawBitmapRS;
        graphics_->DR_Graphics_SetColor = SetColor;
        graphics_->DR_Graphics_SetAlpha = SetAlpha;
        graphics_->DR_Graphics_GetColor = GetColor;
        graphics_->DR_Graphics_GetDepthDefault = GetDepthDefault;
        graphics_->DR_Graphics_SetFilterMode = SetFilterMode;
        g_loads.clear();
        g_increases = g_releases = 0;
        g_frames_set.clear();
        g_quads.clear();
        g_rs_calls.clear();
        g_color = {1, 1, 1, 1};
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        RegisterUICompPropertyBuilders();
        UICompPropertyRegistry::Build();
    }
    void TearDown() override {
        for (auto& entry : Bitmaps()) delete entry.second;
        Bitmaps().clear();
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        UICompPropertyRegistry::Clear();
    }

    // A bitmap of the fake cache; frame_numbers gives it a sequence with those numbers.
    static dr_bitmap_t* AddBitmap(const std::string& name, int width, int height, int references,
                                  const std::vector<int>& frame_numbers = {}, float rate = 30.0f) {
        FakeBitmap* fake = new FakeBitmap;
        fake->name = name;
        fake->record.name = const_cast<char*>(fake->name.c_str());
        fake->record.width = width;
        fake->record.height = height;
        fake->record.references = (int16_t)references;
        fake->record.frames_per_second = rate;
        fake->record.source[0] = 0.1f;
        fake->record.source[1] = 0.2f;
        fake->record.source[2] = 0.3f;
        fake->record.source[3] = 0.4f;
        for (int number : frame_numbers) {
            dr_bitmap_t frame{};
            frame.width = width;
            frame.height = height;
            frame.current_frame = number;
            fake->frames.push_back(frame);
        }
        if (!fake->frames.empty()) {
            fake->record.frames = fake->frames.data();
            fake->record.frame_count = (int32_t)fake->frames.size();
        }
        Bitmaps()[name] = fake;
        return &fake->record;
    }

    static UICompImage* NewImage() {
        UICompImage* image = new UICompImage;
        image->scale_type = UI_SCALE_ACTUAL_SIZE;
        return image;
    }

    test_support::TestEngine engine_;
    dr_graphics_api_t* graphics_ = nullptr;
};

// ---- Animation

TEST_F(ImageTest, AnimationModesFollowTheClock) {
    struct Case {
        const char* what;
        int32_t mode;
        std::vector<int> frame_numbers;  // empty: a plain bitmap; {-1}: no bitmap
        float rate, loop, pause;
        float clock_before, dt;
        int32_t frame_before;
        float clock_after;
        int32_t frame_after;
    } cases[] = {
        {"loop forever: clock 0.3 of 1.0", UI_IMAGE_LOOP_FOREVER, {0, 1, 2, 3}, 30, 1.0f, 0.5f, 0.0f, 0.3f, 0, 0.3f, 1},
        {"loop forever: in the pause the last frame rests", UI_IMAGE_LOOP_FOREVER, {0, 1, 2, 3}, 30, 1.0f, 0.5f, 0.0f,
         1.2f, 0, 1.2f, 3},
        {"loop forever: past loop and pause the clock wraps once", UI_IMAGE_LOOP_FOREVER, {0, 1, 2, 3}, 30, 1.0f, 0.5f,
         1.4f, 0.2f, 3, 0.1f, 0},
        {"loop forever: a plain bitmap is one frame", UI_IMAGE_LOOP_FOREVER, {}, 30, 1.0f, 0.0f, 0.0f, 0.7f, 2, 0.7f, 0},
        {"ping-pong: rising at 0.25", UI_IMAGE_PINGPONG, {0, 1, 2, 3}, 30, 1.0f, 0.0f, 0.0f, 0.25f, 0, 0.25f, 2},
        {"ping-pong: falling at 0.75", UI_IMAGE_PINGPONG, {0, 1, 2, 3}, 30, 1.0f, 0.0f, 0.0f, 0.75f, 0, 0.75f, 2},
        {"ping-pong: falling at 0.9", UI_IMAGE_PINGPONG, {0, 1, 2, 3}, 30, 1.0f, 0.0f, 0.0f, 0.9f, 3, 0.9f, 0},
        {"static keeps its frame and clock", UI_IMAGE_STATIC, {0, 1, 2, 3}, 30, 1.0f, 0.0f, 0.2f, 0.5f, 3, 0.2f, 3},
        {"loop once shows the first frame", UI_IMAGE_LOOP_ONCE, {0, 1, 2, 3}, 30, 1.0f, 0.0f, 0.0f, 0.6f, 3, 0.0f, 0},
        {"nonlinear: target 1 is frame 0", UI_IMAGE_LOOP_FOREVER_NONLINEAR, {0, 2, 5}, 10, 1.0f, 0.0f, 0.0f, 0.15f, 0,
         0.15f, 0},
        {"nonlinear: target 2 is still frame 0", UI_IMAGE_LOOP_FOREVER_NONLINEAR, {0, 2, 5}, 10, 1.0f, 0.0f, 0.0f,
         0.25f, 0, 0.25f, 0},
        {"nonlinear: target 3 is frame 1", UI_IMAGE_LOOP_FOREVER_NONLINEAR, {0, 2, 5}, 10, 1.0f, 0.0f, 0.0f, 0.35f, 0,
         0.35f, 1},
        {"nonlinear: target 0 is at the first number, the last frame", UI_IMAGE_LOOP_FOREVER_NONLINEAR, {0, 2, 5}, 10,
         1.0f, 0.0f, 0.0f, 0.0f, 0, 0.0f, 2},
        {"nonlinear: the clock wraps after the computed 0.6 s", UI_IMAGE_LOOP_FOREVER_NONLINEAR, {0, 2, 5}, 10, 1.0f,
         0.0f, 0.5f, 0.25f, 0, 0.15f, 0},
        {"nonlinear: a sequence without a rate shows frame 0", UI_IMAGE_LOOP_FOREVER_NONLINEAR, {0, 2, 5}, 0, 1.0f,
         0.0f, 0.0f, 0.35f, 2, 0.0f, 0},
        {"loop time 0 stops loop forever at frame 0", UI_IMAGE_LOOP_FOREVER, {0, 1, 2, 3}, 30, 0.0f, 0.0f, 0.2f, 0.3f,
         3, 0.2f, 0},
        {"loop time 0 stops nonlinear at frame 0", UI_IMAGE_LOOP_FOREVER_NONLINEAR, {0, 2, 5}, 10, 0.0f, 0.0f, 0.2f,
         0.3f, 2, 0.2f, 0},
        {"no bitmap: frame 0, clock still", UI_IMAGE_LOOP_FOREVER, {-1}, 30, 1.0f, 0.0f, 0.2f, 0.3f, 3, 0.2f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompImage* image = NewImage();
        if (c.frame_numbers != std::vector<int>{-1}) image->bitmap = AddBitmap(c.what, 8, 8, 1, c.frame_numbers, c.rate);
        image->anim_mode = c.mode;
        image->anim_loop_time = c.loop;
        image->anim_pause_time = c.pause;
        image->anim_key = c.clock_before;
        image->anim_frame = c.frame_before;
        image->Update(c.dt);
        EXPECT_NEAR(c.clock_after, image->anim_key, 1e-5f);
        EXPECT_EQ(c.frame_after, image->anim_frame);
        delete image;
    }
}

TEST_F(ImageTest, NonlinearLoopTimeIsKeptApartFromTheSavedOne) {
    UICompImage* image = NewImage();
    image->bitmap = AddBitmap("seq", 8, 8, 1, {0, 2, 5}, 10);
    image->anim_mode = UI_IMAGE_LOOP_FOREVER_NONLINEAR;
    image->anim_loop_time = 1.0f;
    image->Update(0.1f);
    image->Update(0.1f);
    EXPECT_NEAR(0.6f, image->run_loop_time, 1e-6f);
    // What a UI file saves is the designed value.
    EXPECT_FLOAT_EQ(1.0f, image->anim_loop_time);
    EXPECT_STREQ("1", image->GetPropertyValueAsString("image.anim_loop_time").c_str());
    delete image;
}

// ---- Size

TEST_F(ImageTest, SizeComesFromTheBitmapOrTheForcedSize) {
    struct Case {
        const char* what;
        int bitmap_width, bitmap_height;  // -1: no bitmap
        int32_t force_width, force_height;
        float scale;
        float width_before, height_before, width, height;
    } cases[] = {
        {"no bitmap", -1, -1, 0, 0, 1, 16, 16, 16, 16},
        {"no bitmap, forced width 40", -1, -1, 40, 0, 1, 40, 16, 40, 16},
        {"bitmap size", 64, 32, 0, 0, 1, 64, 32, 64, 32},
        {"a bitmap reporting 0 counts as 16", 0, 32, 0, 0, 1, 16, 32, 16, 32},
        {"forced height over the bitmap's", 64, 32, 0, 50, 1, 64, 50, 64, 50},
        {"scale 2 doubles the drawn size", 64, 32, 10, 0, 2, 10, 32, 20, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompImage* image = NewImage();
        if (c.bitmap_width >= 0) image->bitmap = AddBitmap(c.what, c.bitmap_width, c.bitmap_height, 1);
        image->force_width = c.force_width;
        image->force_height = c.force_height;
        image->scale = c.scale;
        image->UpdateLayout();
        EXPECT_FLOAT_EQ(c.width_before, image->width_before_scaling);
        EXPECT_FLOAT_EQ(c.height_before, image->height_before_scaling);
        EXPECT_FLOAT_EQ(c.width, image->width);
        EXPECT_FLOAT_EQ(c.height, image->height);
        delete image;
    }
}

TEST_F(ImageTest, StretchToCoverScreenTakesTheScreenSize) {
    ScreenManager::Instance().SetVirtualScreenSize(1024, 768);
    UICompImage* image = NewImage();
    image->bitmap = AddBitmap("bg", 64, 32, 1);
    image->scale_type = UI_SCALE_STRETCH_TO_COVER_SCREEN;
    image->scale = 2.0f;
    image->UpdateLayout();
    EXPECT_FLOAT_EQ(1024, image->width);
    EXPECT_FLOAT_EQ(768, image->height);
    EXPECT_FLOAT_EQ(512, image->width_before_scaling);
    EXPECT_FLOAT_EQ(384, image->height_before_scaling);
    delete image;
}

TEST_F(ImageTest, SetSizeForcesOnlyPositiveSides) {
    struct Case {
        float new_width, new_height;
        int32_t force_width, force_height;
        bool can_resize_width, can_resize_height;
    } cases[] = {
        {0, 50, 0, 50, false, true},
        {30.7f, -1, 30, 0, true, false},
        {12, 9, 12, 9, true, true},
        {-3, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.new_width) + " x " + std::to_string(c.new_height));
        UICompImage* image = NewImage();
        image->relayout = false;
        image->SetSize(c.new_width, c.new_height);
        EXPECT_EQ(c.force_width, image->force_width);
        EXPECT_EQ(c.force_height, image->force_height);
        EXPECT_EQ(c.can_resize_width, image->CanResizeWidth());
        EXPECT_EQ(c.can_resize_height, image->CanResizeHeight());
        EXPECT_TRUE(image->relayout);
        delete image;
    }
}

// ---- Resources

TEST_F(ImageTest, ResourceStatesTakeAndDropOneReference) {
    struct Case {
        const char* what;
        int references_before;
        std::vector<int32_t> modes;
        int references_after;
        int loads, increases, releases;
    } cases[] = {
        {"load takes one reference", 1, {UI_RESOURCES_ACQUIRE}, 2, 1, 0, 0},
        {"release drops it again", 1, {UI_RESOURCES_ACQUIRE, UI_RESOURCES_RELEASE}, 1, 1, 0, 1},
        {"load and release cycles keep the count", 1,
         {UI_RESOURCES_ACQUIRE, UI_RESOURCES_RELEASE, UI_RESOURCES_ACQUIRE, UI_RESOURCES_RELEASE}, 1, 2, 0, 2},
        {"above 4 references the count is only raised", 5, {UI_RESOURCES_ACQUIRE}, 6, 0, 1, 0},
        {"exactly 4 references load again", 4, {UI_RESOURCES_ACQUIRE}, 5, 1, 0, 0},
        {"other modes do nothing", 3, {0, 1, 4}, 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_loads.clear();
        g_increases = g_releases = 0;
        dr_bitmap_t* bitmap = AddBitmap(c.what, 20, 10, c.references_before);
        UICompImage* image = NewImage();
        image->bitmap = bitmap;
        for (int32_t mode : c.modes) image->ChangeResourceState(mode);
        EXPECT_EQ(c.references_after, bitmap->references);
        EXPECT_EQ(c.loads, (int)g_loads.size());
        for (const LoadCall& load : g_loads) {
            EXPECT_EQ(c.what, load.name);
            EXPECT_EQ(ScreenManager::Instance().bitmap_cache_mode, load.cache_mode);
        }
        EXPECT_EQ(c.increases, g_increases);
        EXPECT_EQ(c.releases, g_releases);
        // The handle stays after a release, so that the next load finds it by name.
        EXPECT_EQ(bitmap, image->bitmap);
        delete image;
    }
}

TEST_F(ImageTest, LoadWithoutBitmapOnlyLaysOut) {
    UICompImage* image = NewImage();
    image->force_width = 33;
    image->ChangeResourceState(UI_RESOURCES_ACQUIRE);
    image->ChangeResourceState(UI_RESOURCES_RELEASE);
    EXPECT_FLOAT_EQ(33, image->width_before_scaling);
    EXPECT_TRUE(g_loads.empty());
    EXPECT_EQ(0, g_releases);
    delete image;
}

// ---- Drawing

TEST_F(ImageTest, DrawCasesPickQuadMirrorOrCentredBitmap) {
    const float kSource[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    struct Case {
        const char* what;
        int32_t force_width, force_height;
        int32_t draw_mode, scale_type;
        bool quad;
        float source[4];  // texture coordinates the centred draw sees
    } cases[] = {
        {"plain: centred", 0, 0, UI_DRAW_NORMAL, UI_SCALE_ACTUAL_SIZE, false, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"mirrored horizontally", 0, 0, UI_DRAW_MIRRORED_HORIZONTAL, UI_SCALE_ACTUAL_SIZE, false,
         {0.3f, 0.2f, 0.1f, 0.4f}},
        {"mirrored vertically", 0, 0, UI_DRAW_MIRRORED_VERTICAL, UI_SCALE_ACTUAL_SIZE, false, {0.1f, 0.4f, 0.3f, 0.2f}},
        {"a forced size draws stretched and not mirrored", 40, 0, UI_DRAW_MIRRORED_HORIZONTAL, UI_SCALE_ACTUAL_SIZE,
         true, {}},
        {"stretch to cover the screen draws the quad", 0, 0, UI_DRAW_NORMAL, UI_SCALE_STRETCH_TO_COVER_SCREEN, true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_quads.clear();
        g_rs_calls.clear();
        g_frames_set.clear();
        dr_bitmap_t* bitmap = AddBitmap(c.what, 20, 10, 1);
        UICompImage* image = NewImage();
        image->bitmap = bitmap;
        image->force_width = c.force_width;
        image->force_height = c.force_height;
        image->draw_mode = c.draw_mode;
        image->scale_type = c.scale_type;
        image->anim_frame = 2;
        image->Draw();
        EXPECT_EQ(std::vector<int>{2}, g_frames_set);
        // The bitmap's own coordinates are back after the draw.
        for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(kSource[i], bitmap->source[i]);
        if (c.quad) {
            ASSERT_EQ(1u, g_quads.size());
            EXPECT_TRUE(g_rs_calls.empty());
            const float w = image->width_before_scaling, h = image->height_before_scaling;
            const float corners[4][4] = {{0, 0, 0, 0}, {w, 0, 1, 0}, {0, h, 0, 1}, {w, h, 1, 1}};
            for (int i = 0; i < 4; i++) {
                EXPECT_FLOAT_EQ(corners[i][0], g_quads[0][i].x);
                EXPECT_FLOAT_EQ(corners[i][1], g_quads[0][i].y);
                EXPECT_FLOAT_EQ(0.25f, g_quads[0][i].z);
                EXPECT_FLOAT_EQ(corners[i][2], g_quads[0][i].u);
                EXPECT_FLOAT_EQ(corners[i][3], g_quads[0][i].v);
                EXPECT_EQ(0xFFFFFFFFu, g_quads[0][i].color);
            }
        } else {
            ASSERT_EQ(1u, g_rs_calls.size());
            EXPECT_TRUE(g_quads.empty());
            EXPECT_FLOAT_EQ(10, g_rs_calls[0].x);
            EXPECT_FLOAT_EQ(5, g_rs_calls[0].y);
            EXPECT_FLOAT_EQ(0, g_rs_calls[0].angle);
            EXPECT_FLOAT_EQ(1, g_rs_calls[0].scale);
            for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(c.source[i], g_rs_calls[0].source[i]);
        }
        delete image;
    }
}

TEST_F(ImageTest, DrawColourFollowsBlendModeAndAlpha) {
    struct Case {
        const char* what;
        int32_t blend_mode;
        float color[4];
        float alpha;
        bool draws;
        float r, g, b, a;
        uint32_t quad_color;
    } cases[] = {
        {"normal keeps the colour", UI_BLEND_NORMAL, {1.0f, 0.5f, 0.0f, 0.5f}, 1.0f, true, 1.0f, 0.5f, 0.0f, 0.5f,
         0x7FFF7F00u},
        {"multiply premultiplies by the drawing alpha", UI_BLEND_MULTIPLY, {1.0f, 0.5f, 0.0f, 0.5f}, 1.0f, true, 0.5f,
         0.25f, 0.0f, 0.5f, 0x7F7F3F00u},
        {"the component's alpha multiplies in", UI_BLEND_NORMAL, {1.0f, 1.0f, 1.0f, 0.5f}, 0.5f, true, 1.0f, 1.0f, 1.0f,
         0.25f, 0x3FFFFFFFu},
        {"alpha 0 draws nothing", UI_BLEND_NORMAL, {1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::ClearGraphicsCalls();
        g_quads.clear();
        UICompImage* image = NewImage();
        image->bitmap = AddBitmap(c.what, 20, 10, 1);
        image->force_width = 20;
        image->blend_mode = c.blend_mode;
        for (int i = 0; i < 4; i++) image->color[i] = c.color[i];
        image->alpha = c.alpha;
        image->Draw();
        if (!c.draws) {
            EXPECT_TRUE(test_support::GraphicsCalls().empty());
            EXPECT_TRUE(g_quads.empty());
            delete image;
            continue;
        }
        const std::vector<test_support::GraphicsCall> colors = test_support::GraphicsCalls("SetColor");
        ASSERT_EQ(1u, colors.size());
        EXPECT_FLOAT_EQ(c.r, colors[0].values[0]);
        EXPECT_FLOAT_EQ(c.g, colors[0].values[1]);
        EXPECT_FLOAT_EQ(c.b, colors[0].values[2]);
        EXPECT_FLOAT_EQ(c.a, test_support::GraphicsCalls("SetAlpha")[0].values[0]);
        EXPECT_FLOAT_EQ((float)c.blend_mode, test_support::GraphicsCalls("SetBlend")[0].values[0]);
        EXPECT_FLOAT_EQ((float)UI_FILTER_LINEAR, test_support::GraphicsCalls("SetFilterMode")[0].values[0]);
        ASSERT_EQ(1u, g_quads.size());
        EXPECT_EQ(c.quad_color, g_quads[0][0].color);
        delete image;
    }
}

TEST_F(ImageTest, WithoutBitmapOnlyTheStateIsSet) {
    UICompImage* image = NewImage();
    image->Draw();
    EXPECT_EQ(1u, test_support::GraphicsCalls("SetColor").size());
    EXPECT_TRUE(g_frames_set.empty());
    EXPECT_TRUE(g_quads.empty());
    EXPECT_TRUE(g_rs_calls.empty());
    delete image;
}

// ---- Bitmaps, copies and clones

TEST_F(ImageTest, SetBitmapLaysOutAtOnce) {
    dr_bitmap_t* picture = AddBitmap("news.png", 120, 80, 1);
    UICompImage* image = NewImage();
    image->SetBitmap(picture);
    EXPECT_EQ(picture, image->bitmap);
    EXPECT_FLOAT_EQ(120, image->width);
    EXPECT_FLOAT_EQ(80, image->height);
    delete image;
}

TEST_F(ImageTest, CopyTakesTheHandleWithoutAReference) {
    dr_bitmap_t* picture = AddBitmap("perk.png", 30, 20, 1);
    UICompImage* source = NewImage();
    source->bitmap = picture;
    source->force_width = 12;
    UICompImage* copy = NewImage();
    ASSERT_TRUE(copy->CopyValues(source));
    EXPECT_EQ(picture, copy->bitmap);
    EXPECT_EQ(1, picture->references);
    EXPECT_TRUE(g_loads.empty());
    // The forced size is not part of the copy; the size follows the bitmap at once.
    EXPECT_EQ(0, copy->force_width);
    EXPECT_FLOAT_EQ(30, copy->width_before_scaling);
    delete copy;
    delete source;
}

TEST_F(ImageTest, CloneCarriesTheAnimationAndForcedSizeButRestartsTheClock) {
    UICompImage* source = NewImage();
    source->name = "original";
    source->bitmap = AddBitmap("seq", 16, 16, 1, {0, 1, 2});
    source->anim_mode = UI_IMAGE_PINGPONG;
    source->anim_loop_time = 2.5f;
    source->anim_pause_time = 0.5f;
    source->anim_frame = 2;
    source->anim_key = 1.25f;
    source->force_width = 44;
    source->force_height = 22;
    UIComp* clone = source->Clone("copy");
    ASSERT_NE(nullptr, clone);
    ASSERT_EQ(UICOMP_IMAGE, clone->type);
    UICompImage* image = static_cast<UICompImage*>(clone);
    EXPECT_STREQ("copy", image->name.c_str());
    EXPECT_EQ(source->bitmap, image->bitmap);
    EXPECT_EQ(UI_IMAGE_PINGPONG, image->anim_mode);
    EXPECT_FLOAT_EQ(2.5f, image->anim_loop_time);
    EXPECT_FLOAT_EQ(0.5f, image->anim_pause_time);
    EXPECT_EQ(44, image->force_width);
    EXPECT_EQ(22, image->force_height);
    EXPECT_EQ(0, image->anim_frame);
    EXPECT_FLOAT_EQ(0.0f, image->anim_key);
    EXPECT_FALSE(image->interactive);
    delete clone;
    delete source;
}

// ---- Properties

TEST_F(ImageTest, PropertiesFollowTheCommonOnes) {
    struct Row {
        const char* name;
        int32_t kind;
        int32_t flags;
    } rows[] = {
        {"image.bitmap", UIVALUE_KIND_BITMAP, UIVALUE_SAVED},
        {"image.force_width", UIVALUE_KIND_INTEGER, UIVALUE_SAVED},
        {"image.force_height", UIVALUE_KIND_INTEGER, UIVALUE_SAVED},
        {"image.anim_mode", UIVALUE_KIND_ENUMERATION, UIVALUE_SAVED},
        {"image.anim_frame", UIVALUE_KIND_INTEGER, UIVALUE_SAVED},
        {"image.anim_loop_time", UIVALUE_KIND_FLOAT, UIVALUE_SAVED},
        {"image.anim_pause_time", UIVALUE_KIND_FLOAT, UIVALUE_SAVED},
        {"image.anim_key", UIVALUE_KIND_FLOAT, 0},
    };
    const UICompPropertyList* list = UICompPropertyRegistry::GetList(UICOMP_IMAGE);
    ASSERT_NE(nullptr, list);
    const int count = (int)(sizeof rows / sizeof rows[0]);
    ASSERT_EQ(61 + count, list->count);
    for (int i = 0; i < count; i++) {
        const UICompPropertyEntry& entry = list->items[61 + i];
        EXPECT_STREQ(rows[i].name, entry.name);
        EXPECT_EQ(rows[i].kind, entry.descriptor->kind) << rows[i].name;
        EXPECT_EQ(rows[i].flags, entry.descriptor->flags) << rows[i].name;
    }
}

TEST_F(ImageTest, PropertiesByNameReachTheImage) {
    struct Row {
        const char* name;
        const char* text;
        const char* read_back;
    } rows[] = {
        {"image.anim_mode", "LOOP_FOREVER_NONLINEAR", "LOOP_FOREVER_NONLINEAR"},
        {"image.anim_mode", "pingpong", "LOOP_FOREVER"},
        {"image.force_width", "48", "48"},
        {"image.anim_pause_time", "0.25", "0.25"},
        {"image.anim_key", "1.5", "1.5"},
    };
    UICompImage* image = NewImage();
    image->name = "picture";
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " = " + row.text);
        image->SetPropertyValueFromString(row.name, row.text);
        EXPECT_STREQ(row.read_back, image->GetPropertyValueAsString(row.name).c_str());
    }
    delete image;
}

// ---- Pixels on the renderer

const int kScreenWidth = 16, kScreenHeight = 8;

using Rgb = ui_test::TestTexel;

// The texel of the 4 x 4 test bitmap at column x, row y from the top.
Rgb Texel(int x, int y) { return ui_test::TestTextureTexel(x, y); }

class ImagePixelTest : public test_support::RendererStartTest<kScreenWidth, kScreenHeight> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(DRI_RendererOperations->Start());
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        ui_test::UploadTestTexture(&bitmap_, nullptr);
    }
    void TearDown() override {
        ui_test::DeleteTestTexture(&bitmap_);
        RendererStartTest::TearDown();
    }

    // Clears to black, draws the image and checks every screen pixel (x from the left, y from
    // the top) against its expected colour, 1 off at most.
    void ExpectDrawn(UICompImage* image, const std::function<Rgb(int x, int y)>& expected) {
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
        image->Draw();
        graphics_->DR_Graphics_SyncRenderState();
        std::vector<unsigned char> pixels(kScreenWidth * kScreenHeight * 4, 7);
        glReadPixels(0, 0, kScreenWidth, kScreenHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (int y = 0; y < kScreenHeight; y++)
            for (int x = 0; x < kScreenWidth; x++) {
                const unsigned char* p = &pixels[((kScreenHeight - 1 - y) * kScreenWidth + x) * 4];
                const Rgb e = expected(x, y);
                const int got[3] = {p[0], p[1], p[2]}, want[3] = {e.r, e.g, e.b};
                for (int k = 0; k < 3; k++)
                    ASSERT_NEAR(want[k], got[k], 1) << "pixel " << x << "," << y << " channel " << k;
            }
    }

    dr_bitmap_t bitmap_{};
};

TEST_F(ImagePixelTest, MirroredAndStretchedImagesLandPixelForPixel) {
    const Rgb black = {0, 0, 0};
    struct Case {
        const char* what;
        int32_t draw_mode;
        int32_t force_width;
        std::function<Rgb(int, int)> expected;
    } cases[] = {
        {"plain", UI_DRAW_NORMAL, 0, [&](int x, int y) { return x < 4 && y < 4 ? Texel(x, y) : black; }},
        {"mirrored horizontally", UI_DRAW_MIRRORED_HORIZONTAL, 0,
         [&](int x, int y) { return x < 4 && y < 4 ? Texel(3 - x, y) : black; }},
        {"mirrored vertically", UI_DRAW_MIRRORED_VERTICAL, 0,
         [&](int x, int y) { return x < 4 && y < 4 ? Texel(x, 3 - y) : black; }},
        {"forced width 8 stretches, not mirrored", UI_DRAW_MIRRORED_HORIZONTAL, 8,
         [&](int x, int y) { return x < 8 && y < 4 ? Texel(x / 2, y) : black; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompImage* image = new UICompImage;
        image->scale_type = UI_SCALE_ACTUAL_SIZE;
        image->pixel_filter = UI_FILTER_POINT;
        image->bitmap = &bitmap_;
        image->draw_mode = c.draw_mode;
        image->force_width = c.force_width;
        image->UpdateLayout();
        ExpectDrawn(image, c.expected);
        delete image;
    }
}

}  // namespace ui_comp_image_test
