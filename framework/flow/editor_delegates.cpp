// The "Editor" and "PerformanceMeasurement" delegates.
#include "framework/flow/editor_delegates.h"

#include "framework/flow/framework_delegates.h"

#include "engine/core/dr_api.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/performance_camera.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/stage.h"

void CobaltfernDelegateForEditor::DrawOverlay(Stage* stage, SOCamera* camera) {
    (void)stage;
    (void)camera;
    ScreenManager& screens = ScreenManager::Instance();
    for (const char* editor : {"ParticleEffectEditor", "ActorTypeAnimationEvents"}) {
        if (screens.IsNamedScreenInStack(editor)) screens.SendScreenMessageByName(editor, "DrawMarkers", "");
    }
}

void CobaltfernDelegatePerformanceMeasurement::OnStageScreenUpdated(Stage* stage, float dt) {
    (void)dt;
    DrivePerformanceCamera(stage);
}

void CobaltfernDelegatePerformanceMeasurement::DrawAfterStage(Stage* stage) {
    dr_graphics_api_t* graphics = dr ? dr->graphics : nullptr;
    dr_font_t* font = CobaltfernFramework::Instance().engine_resources.small_font;
    if (!stage || !graphics || !font || !graphics->DR_Graphics_DrawText) return;
    ScreenManager& screens = ScreenManager::Instance();
    screens.ResetUIRenderState();
    const float one = 1.0f, zero = 0.0f;
    const int centred = 12;
    graphics->DR_Graphics_SetTextTransform(&one, &one, &zero);
    graphics->DR_Graphics_SetAlpha(&one);
    graphics->DR_Graphics_SetColor(&one, &one, &one);
    graphics->DR_Graphics_SetBlend(1);
    graphics->DR_Graphics_SetTextAlign(&centred);
    const float x = static_cast<float>(screens.virtual_width / 2);
    const float y = 0.9f * static_cast<float>(screens.virtual_height);
    graphics->DR_Graphics_DrawText(font, &x, &y, "%.2f seconds left", stage->fps_measurement.GetSecondsLeft());
}

CobaltfernDelegate* CreateEditorDelegate() { return new CobaltfernDelegateForEditor; }

CobaltfernDelegate* CreatePerformanceMeasurementDelegate() { return new CobaltfernDelegatePerformanceMeasurement; }
