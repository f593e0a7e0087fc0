// The "Editor" and "PerformanceMeasurement" delegates.
#include "framework/flow/editor_delegates.h"

#include "framework/flow/framework_delegates.h"

#include "framework/screens/screen_manager.h"

void CobaltfernDelegateForEditor::DrawOverlay(Stage* stage, SOCamera* camera) {
    (void)stage;
    (void)camera;
    ScreenManager& screens = ScreenManager::Instance();
    for (const char* editor : {"ParticleEffectEditor", "ActorTypeAnimationEvents"}) {
        if (screens.IsNamedScreenInStack(editor)) screens.SendScreenMessageByName(editor, "DrawMarkers", "");
    }
}

void CobaltfernDelegatePerformanceMeasurement::OnStageScreenUpdated(Stage* stage, float dt) {
    (void)stage;
    (void)dt;
    // stand-in(debug_tools): the performance test's camera sweep over the stage (through its
    // "TEST_CAMERA" object) belongs to the performance tests, which are not built; the
    // measured view stays as it is meanwhile.
}

void CobaltfernDelegatePerformanceMeasurement::DrawAfterStage(Stage* stage) {
    (void)stage;
    // stand-in(debug_tools): the performance test and its remaining time do not exist yet, so
    // "%.2f seconds left" is not drawn.
}

CobaltfernDelegate* CreateEditorDelegate() { return new CobaltfernDelegateForEditor; }

CobaltfernDelegate* CreatePerformanceMeasurementDelegate() { return new CobaltfernDelegatePerformanceMeasurement; }
