// The world map's decoration of one quest button drawn by the real renderer on a headless
// context with the project's pictures and small font, read back: the wobbling new badge, the
// in-progress badge above the button, the name plate under it (as wide as the title) and the
// reward label inside, each found by its colour in the region the layout puts it in, and nothing
// elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/story.h"
#include "game/modules/gloomkin_game.h"
#include "game/screens/screen_worldmap.h"
#include "engine/core/frame_steps.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/support/project_files.h"
#include "tests/support/gl_read_back.h"

namespace screen_worldmap_draw_gl_test {

const int kWidth = 200, kHeight = 120;
// The button: its origin (top left) and size on screen at scale 1.
const float kLeft = 60.0f, kTop = 30.0f, kButtonW = 80.0f, kButtonH = 50.0f;
const char* const kPictures[] = {"ui/gfx/quests-new.png", "ui/gfx/quests-inprogress.png", "ui/gfx/name-bg.png",
                                 "ui/gfx/bloodstone.png"};

using Pixel = const unsigned char*;

bool Yellow(Pixel p) { return p[0] > 150 && p[1] > 120 && p[2] < 90; }
bool Orange(Pixel p) { return p[0] > 150 && p[1] > 70 && p[1] < 150 && p[2] < 60; }
bool Parchment(Pixel p) { return p[0] > 180 && p[1] > 170 && p[2] > 140 && p[0] >= p[2] + 15; }
// A pixel of a white text in the small font: lit, no channel standing out.
bool Neutral(Pixel p) {
    return p[0] > 100 && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 16;
}
bool Lit(Pixel p) { return p[0] + p[1] + p[2] > 60; }

class WorldmapDrawGLTest : public test_support::RendererStartTest<kWidth, kHeight> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(DRI_RendererOperations->Start());
        ScreenManager& manager = ScreenManager::Instance();
        manager.SetVirtualScreenSize(kWidth, kHeight);
        manager.offset_x = manager.offset_y = 0.0f;
        const float unit = manager.minimum_dimension;
        graphics_->DR_Graphics_SetDepthRange(unit / 50.0f + 0.5f, 0.3f * unit, 0.8f * unit);
        manager.ResetDefaultDepth();
        manager.CaptureUIProjection();
        files_.OpenAsProgram(engine_, "worldmap-gl", kWidth, kHeight);
        if (HasFatalFailure()) return;
        GloomkinResourceCache& cache = GloomkinGame::Instance().resources;
        saved_font_ = cache.font_small;
        cache.font_small = graphics_->DR_Graphics_LoadFont("fonts/small.mft");
        ASSERT_NE(cache.font_small, nullptr);
        Profile::SetCurrent(&profile_);
        world_.emplace();
        biome_.id = "field";
        biome_.key_values.SetKeyValueInteger("min_stones", 500);
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
    }

    void TearDown() override {
        world_.reset();
        Profile::SetCurrent(nullptr);
        GloomkinResourceCache& cache = GloomkinGame::Instance().resources;
        if (cache.font_small && cache.font_small != saved_font_) graphics_->DR_Graphics_ReleaseFont(cache.font_small);
        cache.font_small = saved_font_;
        for (const char* name : kPictures) test_support::ReleaseProjectBitmaps(graphics_, {name});
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        RendererStartTest::TearDown();
        files_.Close();
    }

    // A new quest of the world, not seen yet, titled "Mill".
    Quest* AddQuest() {
        Quest* quest = new Quest;
        quest->biome = &biome_;
        quest->length = 3;
        quest->max_healing_places = 0;
        quest->story = new Story;
        StoryElement* title = new StoryElement("Mill");
        title->name = "location_title_short";
        quest->story->elements.Add(title);
        (*world_)->AddQuest(quest);
        return quest;
    }

    // The quest button of the quest drawn once, its origin at (kLeft, kTop).
    void DrawButton(const Quest* quest) {
        UIComp button;
        button.name = "quest_0";
        button.UpdateNameHash();
        button.user_string = String::Format("%d", quest->world_index);
        button.position_x = kLeft / static_cast<float>(kWidth);
        button.position_y = kTop / static_cast<float>(kHeight);
        button.position_offset_x = button.position_offset_y = 0.0f;
        button.width = kButtonW;
        button.height = kButtonH;
        button.final_scale = 1.0f;
        Screen::PrepareComponent(&button);
        graphics_->DR_Graphics_SetBlend(1);
        map_.OnDrawComp(&button);
    }

    std::vector<unsigned char> ReadFrame() {
        graphics_->DR_Graphics_SyncRenderState();
        return test_support::ReadPixelsTopDown(kWidth, kHeight);
    }

    // Pixels of the box (x0, y0)-(x1, y1) in button units passing the test.
    static int Count(const std::vector<unsigned char>& frame, float x0, float y0, float x1, float y1,
                     const std::function<bool(Pixel)>& test) {
        int count = 0;
        for (int y = std::max(0, static_cast<int>(kTop + y0)); y < std::min(kHeight, static_cast<int>(kTop + y1)); y++) {
            for (int x = std::max(0, static_cast<int>(kLeft + x0)); x < std::min(kWidth, static_cast<int>(kLeft + x1));
                 x++) {
                count += test(&frame[(y * kWidth + x) * 4]);
            }
        }
        return count;
    }

    test_support::ProjectFiles files_;
    dr_font_t* saved_font_ = nullptr;
    DMDatabase database_;
    Profile profile_{&database_};
    std::optional<ScopedWorldState> world_;
    Biome biome_;
    ScreenWorldmap map_;
};

TEST_F(WorldmapDrawGLTest, ANewQuestOfTheRunInProgressShowsBadgesPlateAndLabel) {
    Quest* quest = AddQuest();
    profile_.SetValue("saved_quest", "current", "WORLD_INDEX", "0");
    map_.saved_quest->world_index = quest->world_index;
    map_.transition_phase = 1.0f;
    map_.cycle = 0.0f;
    DrawButton(quest);
    const std::vector<unsigned char> frame = ReadFrame();

    // The new badge round (8, 12), upright while the run is in progress, 16 pixels across.
    EXPECT_GT(Count(frame, 0, 4, 16, 20, Yellow), 60);
    // The in-progress badge round (36, -3), above the button, about 18 pixels across.
    EXPECT_GT(Count(frame, 27, -12, 45, 6, Orange), 60);
    // The plate under the button (from 52 down), as wide as the short title with its ends, about
    // 46 x 24 round (40, 64), with the black name inside its rim.
    EXPECT_GT(Count(frame, 12, 50, 68, 78, Parchment), 400);
    EXPECT_EQ(Count(frame, 12, 80, 68, 100, Parchment), 0) << "the plate is one line high";
    EXPECT_GT(Count(frame, 22, 56, 58, 72, [](Pixel p) { return p[0] + p[1] + p[2] < 200; }), 8);
    // The white reward label round (40, 17).
    EXPECT_GT(Count(frame, 10, 8, 70, 30, Neutral), 20);
    // Nothing left of or right of the button's area.
    EXPECT_EQ(Count(frame, -kLeft, -kTop, -5, 100, Lit), 0);
    EXPECT_EQ(Count(frame, 90, -kTop, 200, 100, Lit), 0);
}

}  // namespace screen_worldmap_draw_gl_test
