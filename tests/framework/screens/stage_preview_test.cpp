// The stage preview on a headless GL context: the camera state across actor types, the zoom's
// easing, the wheel, the pitch clamp, a paused preview, drawing into a component at its final
// scale (read back) and the delegate and main stage given back after every operation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/core/frame_steps.h"
#include "engine/data/key_value_kinds.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/actor_type_cache.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/actor_ai_behavioral_base.h"
#include "framework/actors/ai_behavior.h"
#include "framework/render/actor_renderer.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/stage_preview.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_rectangle.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/stage_object_pools.h"

namespace stage_preview_test {

// A behaviour that counts the thinks of every actor that has it.
class CountingBehavior : public AIBehavior {
public:
    CountingBehavior() : AIBehavior("Counting") {}
    AIBehavior* Clone() const override { return new CountingBehavior(*this); }
    void Think(SOActor*, float) override { thinks++; }
    static int thinks;
};
int CountingBehavior::thinks = 0;

// A delegate that counts its activations; as the preview's it clears what the stage draws
// into to green, so the picture is known.
class NamedDelegate : public CobaltfernDelegate {
public:
    explicit NamedDelegate(const char* name) : name_(name) {}
    const char* GetName() override { return name_; }
    void OnActivated() override { activations++; }
    void DrawOverlay(Stage*, SOCamera*) override {
        if (clears) dr->graphics->DR_Graphics_ClearRGB(0.0f, 1.0f, 0.0f);
        if (watched) watched_flags_drawn = static_cast<int64_t>(watched->attributes.actor_flags);
    }
    int activations = 0;
    bool clears = false;
    // The actor flags the watched actor had while its stage was drawn; -1 until drawn.
    const SOActor* watched = nullptr;
    int64_t watched_flags_drawn = -1;

private:
    const char* name_;
};

std::string ReadSourceFile(const char* path) {
    std::ifstream in(std::string(GLOOMKIN_SOURCE_DIR) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const int kWidth = 160, kHeight = 120;

class StagePreviewTest : public test_support::RendererStartTest<kWidth, kHeight> {
protected:
    void SetUp() override {
        saved_requested_ = DRI_Engine.requested_parameters;
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(DRI_RendererOperations->Start());
        UseVirtualScreen();
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
        test_support::ResetMemoryFiles();
        test_support::InstallMemoryFiles(engine_.Patch(&dr_api_t::fs));
        const std::string stage_file = ReadSourceFile("res/editor/stages/actor-type-preview.xml");
        ASSERT_FALSE(stage_file.empty());
        test_support::MemoryFiles().files[StagePreview::kActorTypeStage] = stage_file;
        GroundTileType::Create("grass");
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        main_ = new NamedDelegate("Main");
        editor_ = new NamedDelegate("Editor");
        framework.AddDelegate(main_);
        framework.AddDelegate(editor_);
        framework.main_stage = &main_stage_;
        Stage::SetActive(&main_stage_);
    }
    void TearDown() override {
        preview_.Release();
        // The last actor of a type parks the type in the framework's type cache; the fixture's
        // own types must not stay there past the fixture.
        for (ActorType* type : {&knight_, &archer_}) {
            while (ActorTypeCache::Instance().parked.Remove(type)) {
            }
        }
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.main_stage = nullptr;
        framework.setting_handles[SETTING_enabled_update] = nullptr;
        Stage::SetActive(nullptr);
        framework.DeleteDelegates();
        GroundTileType::DeleteAll();
        test_support::ResetMemoryFiles();
        ScreenManager& manager = ScreenManager::Instance();
        manager.mouse_x = manager.mouse_y = 0.0f;
        manager.skip_next_time_step = false;
        manager.SetVirtualScreenSize(800, 600);
        RendererStartTest::TearDown();
        // The window size asked for stays as it was for the fixtures of the tests that follow.
        DRI_Engine.requested_parameters = saved_requested_;
    }

    // The virtual screen covers the window, with the UI projection taken from the renderer
    // and a UI scale of 1.
    static void UseVirtualScreen() {
        ScreenManager& manager = ScreenManager::Instance();
        manager.SetVirtualScreenSize(kWidth, kHeight);
        manager.offset_x = manager.offset_y = 0.0f;
        manager.ui_scale = 1.0f;
        manager.SetUIDepthRange();
        manager.ResetDefaultDepth();
        manager.CaptureUIProjection();
    }
    // The frame's pixel at (x, y) from the top, RGBA.
    std::vector<int> Pixel(int x, int y) {
        graphics_->DR_Graphics_SyncRenderState();
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    // The main delegate and the main stage are current again.
    void ExpectRestored(const char* after) {
        EXPECT_EQ(main_, CobaltfernFramework::Instance().GetActiveDelegate()) << after;
        EXPECT_EQ(&main_stage_, Stage::GetActive()) << after;
    }
    void LoadType(ActorType* type) { ASSERT_TRUE(preview_.SetActorType(type)); }
    // The distance a fresh load of the actor-type stage starts from.
    float LoadedDistance() const {
        const SOActor* actor = preview_.GetFocusActor();
        return actor ? (actor->bounds[3] * 1.2f + 100.0f) * 1.5f : 1200.0f;
    }
    static dr_event_t PointerEvent(int32_t type, int32_t x, int32_t y, int32_t previous_x, int32_t previous_y) {
        dr_event_t event = {};
        event.pointer.type = type;
        event.pointer.x = x;
        event.pointer.y = y;
        event.pointer.previous_x = previous_x;
        event.pointer.previous_y = previous_y;
        return event;
    }
    // A rectangle of w x h at (x, y) on the virtual screen with that scale, laid out.
    UICompRectangle* Rectangle(float x, float y, float w, float h, float scale) {
        comp_.scale_type = UI_SCALE_ACTUAL_SIZE;
        comp_.position_x = x / static_cast<float>(ScreenManager::Instance().virtual_width);
        comp_.position_y = y / static_cast<float>(ScreenManager::Instance().virtual_height);
        comp_.rectangle_width = w;
        comp_.rectangle_height = h;
        comp_.scale = scale;
        Screen::PrepareComponent(&comp_);
        return &comp_;
    }

    decltype(DRI_Engine.requested_parameters) saved_requested_ = {};
    KeyValueBoolean update_{"enabled_update"};  // the stage steps only with it on
    test_support::SharedStageObjects allocator_;
    Stage main_stage_;
    NamedDelegate* main_ = nullptr;
    NamedDelegate* editor_ = nullptr;
    StagePreview preview_;
    UICompRectangle comp_;
    ActorType knight_{"actors/knight.xml"};
    ActorType archer_{"actors/archer.xml"};
};

TEST_F(StagePreviewTest, TheSameActorTypeKeepsTheCameraAndAnotherResetsIt) {
    LoadType(&knight_);
    ASSERT_NE(nullptr, preview_.GetStage());
    EXPECT_EQ(&knight_, preview_.actor_type);
    ASSERT_NE(nullptr, preview_.GetFocusActor());
    EXPECT_FLOAT_EQ(180.0f, preview_.GetFocusActor()->transform.stage_position[0]) << "the stage centre";
    EXPECT_FLOAT_EQ(LoadedDistance(), preview_.distance);
    EXPECT_FLOAT_EQ(LoadedDistance(), preview_.target_distance);
    preview_.yaw = 1.0f;
    preview_.pitch = 0.5f;
    preview_.distance = 300.0f;
    preview_.target_distance = 250.0f;
    preview_.pan = vec3_t{10.0f, 20.0f, 30.0f};

    LoadType(&knight_);
    EXPECT_FLOAT_EQ(1.0f, preview_.yaw);
    EXPECT_FLOAT_EQ(0.5f, preview_.pitch);
    EXPECT_FLOAT_EQ(300.0f, preview_.distance);
    EXPECT_FLOAT_EQ(250.0f, preview_.target_distance);
    EXPECT_FLOAT_EQ(20.0f, preview_.pan.y);

    LoadType(&archer_);
    EXPECT_EQ(&archer_, preview_.actor_type);
    EXPECT_FLOAT_EQ(0.0f, preview_.yaw);
    EXPECT_FLOAT_EQ(0.25f, preview_.pitch);
    EXPECT_FLOAT_EQ(LoadedDistance(), preview_.distance);
    EXPECT_FLOAT_EQ(LoadedDistance(), preview_.target_distance);
    EXPECT_FLOAT_EQ(0.0f, preview_.pan.x);
    EXPECT_FLOAT_EQ(0.0f, preview_.pan.z);
}

TEST_F(StagePreviewTest, EachUpdateEasesTheDistanceTowardTheTarget) {
    LoadType(&knight_);
    preview_.distance = 1000.0f;
    preview_.target_distance = 500.0f;
    const float expected[] = {900.0f, 820.0f, 756.0f};
    for (float distance : expected) {
        preview_.Update(0.016f);
        EXPECT_NEAR(distance, preview_.distance, 0.01f);
    }
    EXPECT_FLOAT_EQ(500.0f, preview_.target_distance);
}

TEST_F(StagePreviewTest, WheelNotchesZoomByTenPercentAndPitchStaysInRange) {
    LoadType(&knight_);
    preview_.DrawToComp(Rectangle(0, 0, 100, 50, 1.0f), false, 0.0f);
    ScreenManager& manager = ScreenManager::Instance();
    manager.mouse_x = 50.0f;
    manager.mouse_y = 25.0f;
    preview_.target_distance = 400.0f;
    struct Wheel {
        int16_t delta;
        float target;
    } wheels[] = {{120, 360.0f}, {-120, 396.0f}, {240, 316.8f}};
    for (const Wheel& w : wheels) {
        dr_event_t event = PointerEvent(DR_EVENT_MOUSE_WHEEL, 50, 25, 50, 25);
        event.pointer.wheel_delta = w.delta;
        EXPECT_TRUE(preview_.HandleEvent(&event));
        EXPECT_NEAR(w.target, preview_.target_distance, 0.01f) << w.delta;
    }

    // Dragging with mouse button 0 held: pi / width of pitch per pixel, held to [0.001, 0.6].
    engine_.Set(&dr_api_t::DR_GetKeyStatei, +[](int key) { return key == 510 ? 1 : 0; });
    dr_event_t down = PointerEvent(DR_EVENT_POINTER_DOWN, 50, 25, 50, 25);
    EXPECT_TRUE(preview_.HandleEvent(&down));
    EXPECT_TRUE(preview_.dragging);
    struct Drag {
        int32_t dy;
        float pitch;
    } drags[] = {{2, 0.25f + 3.14159265f / 100.0f * 2.0f}, {100, 0.6f}, {-200, 0.001f}, {-5, 0.001f}};
    for (const Drag& d : drags) {
        dr_event_t move = PointerEvent(DR_EVENT_POINTER_MOVE, 50, 25 + d.dy, 50, 25);
        preview_.HandleEvent(&move);
        EXPECT_NEAR(d.pitch, preview_.pitch, 1e-5f) << d.dy;
    }
    // Outside the component the drag still counts, and the result is the hit test.
    manager.mouse_x = 150.0f;
    dr_event_t up = PointerEvent(DR_EVENT_POINTER_UP, 150, 25, 150, 25);
    EXPECT_FALSE(preview_.HandleEvent(&up));
    EXPECT_FALSE(preview_.dragging);
    manager.mouse_x = manager.mouse_y = 0.0f;
}

TEST_F(StagePreviewTest, APausedPreviewDrawsButDoesNotAdvance) {
    update_.value = true;
    CobaltfernFramework::Instance().setting_handles[SETTING_enabled_update] = &update_;
    LoadType(&knight_);
    Stage* stage = preview_.GetStage();
    preview_.Update(0.1f);
    const uint32_t running = stage->GetTimeMilliseconds();
    EXPECT_GT(running, 0u);
    preview_.paused = true;
    for (int i = 0; i < 3; i++) preview_.Update(0.1f);
    EXPECT_EQ(running, stage->GetTimeMilliseconds());
    const int32_t draws = stage->draw_counter;
    preview_.DrawToComp(Rectangle(0, 0, 40, 20, 1.0f), false, 0.0f);
    EXPECT_EQ(draws + 1, stage->draw_counter);
}

TEST_F(StagePreviewTest, AComponentOfScaleTwoRendersAtTwiceItsSizeAndShowsThePicture) {
    LoadType(&knight_);
    editor_->clears = true;
    UICompRectangle* comp = Rectangle(20, 10, 30, 20, 2.0f);
    ASSERT_FLOAT_EQ(30.0f, comp->width_before_scaling);
    preview_.DrawToComp(comp, false, 0.0f);
    ASSERT_NE(nullptr, preview_.GetColorTarget());
    EXPECT_EQ(60, preview_.GetColorTarget()->width);
    EXPECT_EQ(40, preview_.GetColorTarget()->height);
    EXPECT_EQ(60, preview_.GetDepthTarget()->width);
    EXPECT_EQ(&comp_, preview_.target_comp);

    // The green picture covers the component's 60 x 40 pixels from (20, 10) and nothing else.
    const int inside[][2] = {{22, 12}, {50, 30}, {78, 48}};
    for (const auto& at : inside) {
        const std::vector<int> p = Pixel(at[0], at[1]);
        EXPECT_EQ(0, p[0]) << at[0] << "," << at[1];
        EXPECT_EQ(255, p[1]) << at[0] << "," << at[1];
    }
    const int outside[][2] = {{18, 30}, {82, 30}, {50, 52}};
    for (const auto& at : outside) EXPECT_EQ(0, Pixel(at[0], at[1])[1]) << at[0] << "," << at[1];
}

TEST_F(StagePreviewTest, EveryOperationGivesBackTheDelegateAndTheMainStage) {
    UICompRectangle* comp = Rectangle(0, 0, 40, 20, 1.0f);
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"SetActorType", [&] { preview_.SetActorType(&knight_); }},
        {"Update", [&] { preview_.Update(0.02f); }},
        {"DrawToComp", [&] { preview_.DrawToComp(comp, true, 2.0f); }},
        {"PlayAnimation", [&] { preview_.PlayAnimation("idle"); }},
        {"RefreshActorProps", [&] { preview_.RefreshActorProps(); }},
        {"Reload", [&] { preview_.Reload(); }},
        {"LoadStage", [&] { preview_.LoadStage(StagePreview::kActorTypeStage, nullptr, nullptr); }},
        {"Release", [&] { preview_.Release(); }},
    };
    for (const auto& operation : operations) {
        const int editor_before = editor_->activations;
        operation.second();
        ExpectRestored(operation.first);
        if (strcmp(operation.first, "PlayAnimation") != 0 && strcmp(operation.first, "RefreshActorProps") != 0) {
            EXPECT_GT(editor_->activations, editor_before) << operation.first << " ran under the preview's delegate";
        }
    }
    EXPECT_EQ(nullptr, preview_.GetStage());
    EXPECT_EQ(nullptr, preview_.GetColorTarget());
    // An empty preview does nothing and leaves everything as it was.
    preview_.Update(0.1f);
    dr_event_t event = PointerEvent(DR_EVENT_MOUSE_WHEEL, 0, 0, 0, 0);
    EXPECT_FALSE(preview_.HandleEvent(&event));
    ExpectRestored("empty");
    // Every delegate switch found its delegate and the stage file read without complaint.
    EXPECT_TRUE(test_support::Texts(test_support::MessageKind::kPopup).empty());
}

// The AI switch: off (the default), a behavioural actor of the preview stands still; on, it
// thinks; each load and reload reads the switch, so it is kept until it is changed. The hide
// switch shows the actor while it is drawn and gives its flag back afterwards.
TEST_F(StagePreviewTest, TheAISwitchIsKeptAcrossReloadsAndTheHideSwitchShowsEditorOnlyActors) {
    update_.value = true;
    KeyValueBoolean ai_on("enabled_ai");
    ai_on.value = true;
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    framework.setting_handles[SETTING_enabled_update] = &update_;
    framework.setting_handles[SETTING_enabled_ai] = &ai_on;
    ActorRenderer renderer("Null", ACTOR_RENDERER_NONE);
    ActorType thinker("actors/thinker.xml");
    thinker.ai = new ActorAIBehavioralBase("Behavioral");
    thinker.renderer = &renderer;
    thinker.attributes.behaviors.Add(new CountingBehavior());
    thinker.attributes.actor_flags |= 0x2000;  // ONLY_VISIBLE_IN_EDITOR
    thinker.MarkBuiltInMemory();  // no file is read for it
    EXPECT_FALSE(preview_.ai_thinking) << "off by default";

    const struct {
        const char* step;
        bool ai_thinking;
        std::function<void()> load;
        bool thinks;
    } steps[] = {
        {"default load", false, [&] { preview_.SetActorType(&thinker); }, false},
        {"switched on, same type", true, [&] { preview_.SetActorType(&thinker); }, true},
        {"reload keeps it on", true, [&] { preview_.Reload(); }, true},
        {"stage load keeps it on", true,
         [&] { preview_.LoadStage(StagePreview::kActorTypeStage, &thinker, nullptr); }, true},
        {"switched off, reload", false, [&] { preview_.Reload(); }, false},
    };
    for (const auto& step : steps) {
        preview_.ai_thinking = step.ai_thinking;
        step.load();
        ASSERT_NE(nullptr, preview_.GetFocusActor()) << step.step;
        CountingBehavior::thinks = 0;
        for (int i = 0; i < 5; i++) preview_.Update(0.05f);
        EXPECT_EQ(step.thinks, CountingBehavior::thinks > 0) << step.step << ": " << CountingBehavior::thinks;
        EXPECT_EQ(step.ai_thinking, preview_.ai_thinking) << step.step;
    }
    ExpectRestored("after the AI switch's loads");

    // Hide on: drawn without the editor-only bit, which is back afterwards; off: drawn with it.
    for (const bool hide : {true, false}) {
        preview_.hide = hide;
        preview_.Reload();
        editor_->watched = preview_.GetFocusActor();
        editor_->watched_flags_drawn = -1;
        preview_.DrawToComp(Rectangle(0, 0, 40, 20, 1.0f), false, 0.0f);
        ASSERT_NE(-1, editor_->watched_flags_drawn) << "drawn, hide " << hide;
        EXPECT_EQ(hide ? 0 : 0x2000, editor_->watched_flags_drawn & 0x2000) << "while drawn, hide " << hide;
        EXPECT_EQ(0x2000u, preview_.GetFocusActor()->attributes.actor_flags & 0x2000u) << "afterwards, hide " << hide;
        editor_->watched = nullptr;
    }
    preview_.Release();
    framework.setting_handles[SETTING_enabled_ai] = nullptr;
}

}  // namespace stage_preview_test
