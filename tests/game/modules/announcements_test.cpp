// The banner queue: banners added together show one after the other, each sound at its start;
// a banner fades in and out over its time with the light flash in its first fifth; a wide
// title is held to 40 % of the screen; the anchor by kind, and nothing without both anchors or
// while the controls overlay shows; the countdown waits while the camera shows a taunt.
#include <gtest/gtest.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <array>
#include <string>
#include <vector>

#include "engine/core/program.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "framework/ui/ui_comp.h"
#include "game/modules/announcements.h"
#include "game/modules/gloomkin_game.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recording_graphics.h"

namespace announcements_test {

// What the banner drawing hands the graphics: texts with their place, alpha, colour and text
// scale, the light flash's scales, the world transforms pushed, and the sounds played.
struct Drawn {
    std::string text;
    float x, y, alpha, scale;
    float colour[3];
};
std::vector<Drawn> g_texts;
std::vector<float> g_flashes;
std::vector<std::array<float, 16>> g_transforms;
std::vector<const dr_sound_t*> g_sounds;
float g_text_scale = 1.0f;

void SetTextTransform(const float* x_scale, const float*, const float*) { g_text_scale = *x_scale; }

std::string Format(const char* format, va_list args) {
    char text[512];
    vsnprintf(text, sizeof(text), format, args);
    return text;
}

// Eight pixels a character at the text scale.
float TextWidth(dr_font_t*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = Format(format, args);
    va_end(args);
    return static_cast<float>(text.size()) * 8.0f * g_text_scale;
}

float DrawText(dr_font_t*, const float* x, const float* y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const dr_color_t c = DRI_GetRecordingGraphicsState()->color;
    g_texts.push_back({Format(format, args), *x, *y, c.a, g_text_scale, {c.r, c.g, c.b}});
    va_end(args);
    return 0.0f;
}

void DrawBitmapRS(dr_bitmap_t*, const float*, const float*, const float*, const float* scale) {
    g_flashes.push_back(*scale);
}

void PushWorldTransform(const dr_matrix4_t* matrix) {
    std::array<float, 16> m;
    memcpy(m.data(), matrix->m, sizeof(float) * 16);
    g_transforms.push_back(m);
}
void PopWorldTransform() {}

uint64_t PlaySound(dr_sound_t* sound, float, float, float) {
    g_sounds.push_back(sound);
    return 1;
}

std::array<float, 16> TransformOf(const UIComp& comp) {
    std::array<float, 16> m;
    comp.CalculateTransform(m.data());
    return m;
}

class AnnouncementsTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        services_.graphics->DR_Graphics_SetTextTransform = SetTextTransform;
        services_.graphics->DR_Graphics_GetTextWidth = TextWidth;
        services_.graphics->DR_Graphics_DrawText = DrawText;
        services_.graphics->DR_Graphics_DrawBitmapRS = DrawBitmapRS;
        services_.graphics->DR_Graphics_PushWorldTransform = PushWorldTransform;
        services_.graphics->DR_Graphics_PopWorldTransform = PopWorldTransform;
        services_.engine->Patch(&dr_api_t::audio)->DR_Audio_PlaySound = PlaySound;
        FillStageDataExports(&DRI_DataExports);
        program_.parameters.width = 800;
        program_.parameters.height = 600;
        previous_program_ = DRI_Program;
        DRI_Program = &program_;
        stage_.Initialize(20, 20, false, 2);
        second_.position_x = 0.25f;  // the anchors' transforms differ
        banners_.first_anchor = &first_;
        banners_.second_anchor = &second_;
        banners_.font = reinterpret_cast<dr_font_t*>(&first_);  // any font: the fakes only record
        banners_.light = reinterpret_cast<dr_bitmap_t*>(&second_);
        Reset();
    }
    void TearDown() override {
        Reset();
        stage_.Free();
        DRI_Program = previous_program_;
        ClearStageDataExports(&DRI_DataExports);
        services_.Stop();
    }
    static void Reset() {
        g_texts.clear();
        g_flashes.clear();
        g_transforms.clear();
        g_sounds.clear();
        g_text_scale = 1.0f;
    }

    ui_test::UIServices services_;
    dr_program_t program_{};
    dr_program_t* previous_program_ = nullptr;
    StageObjectAllocator allocator_;
    Stage stage_;
    UIComp first_, second_;
    Announcements banners_;
};

TEST_F(AnnouncementsTest, BannersAddedTogetherShowInTurnEachSoundAtItsStart) {
    int sound_a = 0, sound_b = 0;
    dr_sound_t* a = reinterpret_cast<dr_sound_t*>(&sound_a);
    dr_sound_t* b = reinterpret_cast<dr_sound_t*>(&sound_b);
    banners_.Add(1, "FIRST", "", a, nullptr, 1.0f);
    banners_.Add(2, "SECOND", "", b, nullptr, 1.0f);
    EXPECT_TRUE(g_sounds.empty());
    banners_.Update(0.5f);
    EXPECT_EQ(g_sounds, std::vector<const dr_sound_t*>{a});
    ASSERT_EQ(banners_.queued.Count(), 2);
    EXPECT_STREQ(banners_.queued[0].title.c_str(), "FIRST");
    banners_.Update(0.5f);  // the first one's time is up
    ASSERT_EQ(banners_.queued.Count(), 1);
    EXPECT_STREQ(banners_.queued[0].title.c_str(), "SECOND");
    EXPECT_EQ(g_sounds.size(), 1u) << "the second waits for its start";
    banners_.Update(0.1f);
    EXPECT_EQ(g_sounds, (std::vector<const dr_sound_t*>{a, b}));
    EXPECT_NEAR(banners_.queued[0].remaining, 0.9f, 1e-5f);
}

TEST_F(AnnouncementsTest, AFourSecondBannerFadesInAndOutWithTheFlashInItsFirstFifth) {
    const struct {
        float elapsed;
        float alpha;  // of the title; < 0: nothing drawn
        bool flash;
    } kCases[] = {
        {0.001f, 0.0f, true}, {0.4f, 0.309f, true}, {0.9f, 0.649f, false},
        {2.0f, 1.0f, false},  {3.999f, 0.0f, false}, {4.0f, -1.0f, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.elapsed);
        Reset();
        banners_.Clear();
        banners_.Add(1, "LEVEL", "", nullptr, nullptr, 4.0f);
        banners_.Update(c.elapsed);
        banners_.Draw(1.0f);
        EXPECT_EQ(!g_flashes.empty(), c.flash);
        if (c.alpha < 0.0f) {
            EXPECT_TRUE(g_texts.empty());
            continue;
        }
        ASSERT_EQ(g_texts.size(), 1u);
        EXPECT_NEAR(g_texts[0].alpha, c.alpha, 2e-3f);
    }
}

TEST_F(AnnouncementsTest, TheTitleSlidesThroughTheAnchorWithTheTextBelowIt) {
    banners_.Add(1, "TITLE", "SUB", nullptr, nullptr, 4.0f);
    banners_.Update(2.0f);
    banners_.Draw(0.5f);
    ASSERT_EQ(g_texts.size(), 2u);
    EXPECT_EQ(g_texts[0].text, "TITLE");
    EXPECT_EQ(g_texts[0].y, 0.0f);  // at its middle the title rests on the anchor
    EXPECT_FLOAT_EQ(g_texts[0].alpha, 0.5f);
    EXPECT_FLOAT_EQ(g_texts[0].scale, 2.4f);
    EXPECT_EQ(g_texts[1].text, "SUB");
    EXPECT_EQ(g_texts[1].y, 50.0f);
    EXPECT_FLOAT_EQ(g_texts[1].scale, 0.8f);
    Reset();
    banners_.Clear();
    banners_.Add(1, "TITLE", "", nullptr, nullptr, 4.0f);
    banners_.Update(0.5f);  // an eighth in: the title is still coming down from above
    banners_.Draw(1.0f);
    ASSERT_EQ(g_texts.size(), 1u);
    EXPECT_NEAR(g_texts[0].y, -20.0f * 0.1335f, 0.01f);
}

TEST_F(AnnouncementsTest, AWideTitleIsHeldToFortyPercentOfTheScreen) {
    const struct {
        const char* title;
        float width;  // drawn, in pixels
    } kCases[] = {
        {"SHORT", 5 * 8 * 2.4f},
        {"A TITLE FAR TOO LONG TO FIT ACROSS FORTY PERCENT OF THE SCREEN", 0.4f * 800.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        Reset();
        banners_.Clear();
        banners_.Add(1, c.title, "", nullptr, nullptr, 2.0f);
        banners_.Update(1.0f);
        banners_.Draw(1.0f);
        ASSERT_EQ(g_texts.size(), 1u);
        EXPECT_NEAR(static_cast<float>(strlen(c.title)) * 8.0f * g_texts[0].scale, c.width, 0.01f);
    }
}

TEST_F(AnnouncementsTest, TheKindChoosesTheAnchorAndNothingShowsWithoutBoth) {
    const struct {
        const char* name;
        int32_t kind;
        bool second_present;
        float shader_visibility;  // -1: no controls overlay
        int anchor;               // 1 or 2; 0: nothing drawn
    } kCases[] = {
        {"level start", 1, true, -1, 1},
        {"a new monster", 8, true, -1, 2},
        {"a new monster without the second anchor", 8, false, -1, 0},
        {"level start without the second anchor", 1, false, -1, 0},
        {"the controls overlay hidden", 1, true, 0, 1},
        {"the controls overlay showing", 1, true, 1, 0},
    };
    UIComp shader;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Reset();
        banners_.Clear();
        banners_.second_anchor = c.second_present ? &second_ : nullptr;
        shader.visibility_value = c.shader_visibility;
        banners_.control_shader = c.shader_visibility >= 0.0f ? &shader : nullptr;
        banners_.Add(c.kind, "SEEN", "", nullptr, nullptr, 3.0f);
        banners_.Update(1.5f);
        banners_.Draw(1.0f);
        if (c.anchor == 0) {
            EXPECT_TRUE(g_texts.empty());
            EXPECT_TRUE(g_transforms.empty());
            continue;
        }
        ASSERT_EQ(g_texts.size(), 1u);
        ASSERT_EQ(g_transforms.size(), 1u);
        EXPECT_EQ(g_transforms[0], TransformOf(c.anchor == 1 ? first_ : second_));
    }
    banners_.control_shader = nullptr;
}

TEST_F(AnnouncementsTest, TrinketsAndPerksHaveTheirColoursOtherKindsAreWhite) {
    const struct {
        int32_t kind;
        float r, g, b;
    } kCases[] = {{1, 1, 1, 1}, {5, 0.94f, 0.4f, 0.2f}, {6, 0.0f, 0.9f, 0.5f}, {7, 1, 1, 1}, {8, 1, 1, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kind);
        Reset();
        banners_.Clear();
        banners_.Add(c.kind, "HUE", "", nullptr, nullptr, 2.0f);
        banners_.Update(1.0f);
        banners_.Draw(1.0f);
        ASSERT_EQ(g_texts.size(), 1u);
        EXPECT_FLOAT_EQ(g_texts[0].colour[0], c.r);
        EXPECT_FLOAT_EQ(g_texts[0].colour[1], c.g);
        EXPECT_FLOAT_EQ(g_texts[0].colour[2], c.b);
    }
}

TEST_F(AnnouncementsTest, TheCountdownWaitsWhileTheCameraShowsATaunt) {
    GloomkinGame game;
    game.announcements.Add(1, "WAIT", "", nullptr, nullptr, 2.0f);
    game.camera.camera.focus_time = 1.0f;
    game.OnStageScreenUpdated(&stage_, 0.5f);
    EXPECT_EQ(game.announcements.queued[0].remaining, 2.0f);
    game.camera.camera.focus_time = 0.0f;
    game.OnStageScreenUpdated(&stage_, 0.5f);
    EXPECT_EQ(game.announcements.queued[0].remaining, 1.5f);
}

}  // namespace announcements_test
