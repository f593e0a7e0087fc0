// A health bar drawn by the real renderer on a headless context with the project's bar
// pictures, read back: the fill in the main colour up to the target, the part just lost in the
// change colour, the empty background after the fill's end, and nothing outside the bar.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/core/program.h"
#include "engine/data/file_system.h"
#include "engine/data/search_paths.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "game/modules/indicator.h"
#include "platform/linux/linux_options.h"
#include "tests/framework/ui/ui_gl_fixture.h"

namespace indicator_gl_test {

using ui_test::kHeight;
using ui_test::kWidth;

const char* const kFull = "ui/gfx/player-hp-bar-full.png";
const char* const kEmpty = "ui/gfx/player-hp-bar-empty.png";

class IndicatorGLTest : public ui_test::UIGLTest {
protected:
    void SetUp() override {
        UIGLTest::SetUp();
        if (HasFatalFailure()) return;
        char pattern[] = "/tmp/indicator-gl-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        user_root_ = pattern;
        saved_options_ = DRI_LinuxOptions;
        saved_configured_ = DRI_ConfiguredProgram;
        saved_program_ = DRI_Program;
        res_ = std::string(GLOOMKIN_SOURCE_DIR) + "/res";
        DRI_LinuxOptions.res_dir = res_.c_str();
        DRI_LinuxOptions.user_dir = user_root_.c_str();
        snprintf(DRI_ConfiguredProgram.developer_name, sizeof(DRI_ConfiguredProgram.developer_name), "dev");
        snprintf(DRI_ConfiguredProgram.user_dir_name, sizeof(DRI_ConfiguredProgram.user_dir_name), "game");
        memset(&program_, 0, sizeof program_);
        program_.parameters.width = kWidth;
        program_.parameters.height = kHeight;
        DRI_Program = &program_;
        engine_.With(&dr_api_t::fs, DRI_FillFileSystemTable);
        ASSERT_TRUE(DRI_InitFileSystem());
        DRI_InitUserDirectories();
        DR_FileSystem_AddSearchPath("res://", false);
        filesystem_ = true;
    }
    void TearDown() override {
        // The pictures outlive the renderer; released, they hibernate and the next test's
        // renderer gives them new textures.
        for (const char* name : {kFull, kEmpty}) {
            dr_bitmap_t* bitmap = graphics_->DR_Graphics_GetBitmapWithCacheMode(name, DR_CACHE_LOOKUP_ONLY);
            for (int i = 0; bitmap && bitmap->references > 0 && i < 100000; i++) {
                graphics_->DR_Graphics_ReleaseBitmap(bitmap);
            }
        }
        UIGLTest::TearDown();
        if (!filesystem_) return;
        DRI_ShutdownFileSystem();
        DR_FileSystem_RemoveSearchPath("res://");
        DRI_LinuxOptions = saved_options_;
        DRI_ConfiguredProgram = saved_configured_;
        DRI_Program = saved_program_;
        const std::string command = "rm -rf '" + user_root_ + "'";
        ASSERT_EQ(0, system(command.c_str()));
    }

    dr_program_t program_{};
    dr_program_t* saved_program_ = nullptr;
    LinuxOptions saved_options_;
    dr_program_t saved_configured_;
    std::string res_, user_root_;
    bool filesystem_ = false;
};

// The fill's red body: bright red, little green or blue.
bool Red(const unsigned char* p) { return p[0] > 150 && p[1] < 70 && p[2] < 70; }
// The same red at the half-grey change colour.
bool DimRed(const unsigned char* p) { return p[0] > 70 && p[0] < 120 && p[1] < 40 && p[2] < 40; }
// The empty background at half alpha over black.
bool Dark(const unsigned char* p) { return p[0] > 8 && p[0] < 40 && p[0] >= p[1]; }
bool Black(const unsigned char* p) { return p[0] + p[1] + p[2] == 0; }

TEST_F(IndicatorGLTest, AFallingBarShowsTheLostPartInTheChangeColourUpToTheRightCap) {
    BarSolid bar;
    bar.foreground = graphics_->DR_Graphics_GetBitmap(kFull);
    bar.background = graphics_->DR_Graphics_GetBitmap(kEmpty);
    ASSERT_NE(nullptr, bar.foreground);
    ASSERT_NE(nullptr, bar.background);
    ASSERT_EQ(6, bar.background->height);
    bar.width = 100.0f;  // 88 pixels between the 6-pixel caps
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    memcpy(bar.second_color, grey, sizeof grey);
    bar.displayed = 80.0f;
    bar.target = 50.0f;
    graphics_->DR_Graphics_ClearRGB(0, 0, 0);
    bar.Draw(20.0f, 40.0f);
    const std::vector<unsigned char> frame = ReadFrame();

    // The fill runs 20..26 (cap), 26..70 (kept), 70..96.4 (lost), 96.4..102.4 (cap); the
    // background to 120. Sampled on the fill's middle row.
    const struct {
        int x;
        bool (*test)(const unsigned char*);
        const char* what;
    } samples[] = {
        {30, Red, "kept part"},  {60, Red, "kept part"},    {75, DimRed, "lost part"},
        {92, DimRed, "lost part"}, {99, DimRed, "right cap"}, {108, Dark, "background"},
        {117, Dark, "background"}, {130, Black, "outside"},   {10, Black, "outside"},
    };
    for (const auto& s : samples) {
        const unsigned char* p = Pixel(frame, s.x, 43);
        EXPECT_TRUE(s.test(p)) << s.what << " at x " << s.x << ": " << int(p[0]) << "," << int(p[1]) << ","
                               << int(p[2]);
    }
    for (int x = 0; x < kWidth; x++) {
        EXPECT_TRUE(Black(Pixel(frame, x, 38))) << "above the bar at x " << x;
        EXPECT_TRUE(Black(Pixel(frame, x, 47))) << "below the bar at x " << x;
    }
}

}  // namespace indicator_gl_test
