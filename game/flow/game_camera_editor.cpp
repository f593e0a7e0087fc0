#include "game/flow/game_camera_editor.h"

#include "engine/core/dr_event.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "game/modules/game_camera_core.h"

void GameCameraEditor::OnEditorPlayModeChanged(bool now_playing) {
    if (mode_counter < 1) mode_counter = 1;
    playing = now_playing;
    if (now_playing) GameCameraCore::Instance().camera.disabled = false;
}

bool GameCameraEditor::OnFlyModeInput(Stage* stage, const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN || event->key.key != kModeKey) return false;
    if (!stage || stage->stage_editor_open || !stage->active_camera) return false;
    GameCameraCore::Instance().camera.ShowModePopup(stage->active_camera);
    mode_counter++;
    return false;
}

GameCameraEditor& GetGameCameraEditor() {
    static GameCameraEditor editor;
    return editor;
}
