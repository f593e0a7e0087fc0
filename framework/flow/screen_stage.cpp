#include "framework/flow/screen_stage.h"

#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/graphics/draw_values.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/game_manager.h"
#include "framework/flow/screen_filters.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/virtual_controls.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"

namespace {

CobaltfernFramework& Framework() { return CobaltfernFramework::Instance(); }
CobaltfernDelegate* ActiveDelegate() { return Framework().GetActiveDelegate(); }
ScreenManager& Screens() { return ScreenManager::Instance(); }
Stage* MainStage() { return Framework().main_stage; }
GameImplementation* Game() { return GetGameStage(); }

bool Setting(EngineSetting setting) {
    return Framework().HasBuilt(CobaltfernFramework::STARTUP_SETTINGS) && Framework().GetSettingBoolean(setting);
}

bool EditorOpen() {
    Stage* stage = MainStage();
    return stage && stage->stage_editor_open;
}

void FlushControllerEvents() { ControllerButtons::Global().SendButtonEvents(); }

}  // namespace

bool ScreenStageTemplate::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenStageTemplate::OnDraw() {
    GameImplementation* game = Game();
    if (Screens().IsNamedScreenInStack("StageEditor")) {
        game->DrawStage();
        return;
    }
    game->DrawBackground();
    if (Setting(SETTING_draw_ui)) {
        DrawComponents();  // the component "Stage" draws the stage through OnDrawComp
    } else {
        game->DrawStage();
    }
    game->DrawForeground();
    if (dr && dr->graphics) {
        draw_values::Alpha(1.0f);
        draw_values::Color(1.0f, 1.0f, 1.0f);
        dr->graphics->DR_Graphics_SetBlend(1);
    }
}

void ScreenStageTemplate::OnDrawComp(UIComp* comp) {
    if (!comp) return;
    if (strcmp(comp->name.c_str(), "Stage") == 0) {
        Game()->DrawStage();
    } else if (CobaltfernDelegate* delegate = ActiveDelegate()) {
        delegate->DrawStageScreenComponent(comp);
    }
}

void ScreenStageTemplate::OnUpdate(float dt) {
    Stage* stage = MainStage();
    if (!stage || !stage->initialised) return;
    ScreenManager& screens = Screens();
    // 1.
    if (screens.GetScreenFromTop(0) == this && !leaving && fully_shown &&
        Framework().settings.GetKeyValueBoolean("stress_test_editor_enter_leave", false)) {
        stress_test_countdown -= dt;
        if (stress_test_countdown < 0.0f) {
            Framework().OpenStageEditor(1);
            stress_test_countdown = 10.0f;
        }
    }
    // 2.
    CobaltfernDelegate* delegate = ActiveDelegate();
    if (!delegate || screens.IsNamedScreenInStack("ModelViewer")) return;
    delegate->OnStageScreenUpdate(stage, this, dt);
    const bool paused = !stage->stage_editor_open && !delegate->IsStageScreenActive(stage, this) &&
                        !screens.IsNamedScreenInStack("EngineSettings") &&
                        !(Setting(SETTING_update_game_in_fly_mode) && screens.IsNamedScreenInStack("EditorFlyMode"));
    // The camera follows the window's shape every frame, so a resize shows at once.
    if (SOCamera* camera = stage->active_camera) {
        float width = 0.0f, height = 0.0f;
        ScreenManager::GetWindowSize(&width, &height);
        if (width > 0.0f && height > 0.0f) camera->aspect = width / height;
        camera->UpdateProjection(0.0f);
    }
    stage->SetPaused(paused);
    if (paused) return;
    Game()->Update(dt);
    if (!stage->stage_editor_open) delegate->OnStageScreenUpdated(stage, dt);
}

void ScreenStageTemplate::OnEnter() {
    FlushControllerEvents();
    const Array<CobaltfernFilter*>& filters = Framework().screen_filters;
    for (int i = 0; i < filters.Count(); i++) filters[i]->Acquire();
    Stage* stage = MainStage();
    if (CobaltfernDelegate* delegate = ActiveDelegate())
        delegate->OnStageScreenEnter(this, stage, stage ? stage->active_camera : nullptr);
    stress_test_countdown = 3.0f * static_cast<float>(rand()) / (static_cast<float>(RAND_MAX) + 1.0f);
}

void ScreenStageTemplate::OnLeave() {
    FlushControllerEvents();
    Stage* stage = MainStage();
    CobaltfernDelegate* delegate = ActiveDelegate();
    if (delegate) delegate->OnStageScreenLeave(this, stage, stage ? stage->active_camera : nullptr);
    const Array<CobaltfernFilter*>& filters = Framework().screen_filters;
    for (int i = 0; i < filters.Count(); i++) filters[i]->Release();
    if (delegate) delegate->OnStageScreenLeft(this, stage);
}

void ScreenStageTemplate::OnAfterReloadUI() {
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->RefreshUI();
}

void ScreenStageTemplate::OnScreenPushedAbove(Screen*) {
    FlushControllerEvents();
    // A touch that began under the new screen must not stay held on the stage.
    VirtualControls::ResetTouches();
}

void ScreenStageTemplate::OnCompFocused(ScreenPointer*, UIComp* comp) {
    if (EditorOpen()) return;
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnStageScreenComponentFocused(comp);
}

void ScreenStageTemplate::OnCompHoverEnter(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    // Pointing at the stage screen's buttons during a performance test spoils its result.
    if (comp) {
        if (Stage* stage = Stage::GetActive()) stage->fps_measurement.MarkCompromised();
    }
}

bool ScreenStageTemplate::OnClick(UIComp* comp) {
    if (Stage* stage = Stage::GetActive()) stage->fps_measurement.MarkCompromised();
    const bool handled = Game()->HandleClick(comp);
    if (!EditorOpen()) {
        if (CobaltfernDelegate* delegate = ActiveDelegate()) return delegate->OnStageScreenClick(comp) || handled;
    }
    return handled;
}

bool ScreenStageTemplate::OnEvent(const dr_event_t* event) {
    if (!event) return false;
    if (event->type == DR_EVENT_FOCUS) FlushControllerEvents();
    if (Screens().GetScreenFromTop(0) != this) return true;
    if (event->type == DR_EVENT_KEY_DOWN && event->key.key == 72 && Setting(SETTING_capture_frame_history) &&
        !Screens().IsNamedScreenInStack("FrameHistory")) {
        Screens().PushScreenByName("FrameHistory", 0);
    }
    return Game()->HandleEvent(const_cast<dr_event_t*>(event));
}

void ScreenStageTemplate::OnScreenMessage(const char* key, const char* value) {
    if (EditorOpen()) return;
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnStageScreenMessage(key, value);
}

namespace {
StageScreenHook stage_screen_hook = nullptr;
}  // namespace

void SetStageScreenHook(StageScreenHook hook) { stage_screen_hook = hook; }

ScreenStage::ScreenStage() { SetName("Stage"); }

bool ScreenStage::OnLoad() {
    const bool loaded = ScreenStageTemplate::OnLoad();
    if (stage_screen_hook) stage_screen_hook(this);
    return loaded;
}

void ScreenStage::OnAfterReloadUI() {
    if (stage_screen_hook) stage_screen_hook(this);
    ScreenStageTemplate::OnAfterReloadUI();
}
