// The game core's part in the camera: it owns the game camera, answers the camera's questions
// about players from the game, and makes the game core's calls to the camera at game start,
// level start, every frame, on actor births, on the "cam_mode" screen message and from its
// draw hook after the stage.
#pragma once

#include "framework/render/cameras/game_camera_controller.h"

class SOActor;
class Stage;
class StageObject;

// The game's answers to the camera: the settings cache holds the blend rate.
class GloomkinCameraHost : public GameCameraHost {
public:
    float GetCameraBlendRate() override;
    void SetCameraBlendRate(float rate) override;
};

// The game core's camera and its calls to it; the game core holds the one the game uses.
class GameCameraCore {
public:
    // The game core's.
    static GameCameraCore& Instance();
    GameCameraCore();

    // Game start: the camera reads its settings.
    void OnGameStart();
    // A level's stage view is set up (nothing while the stage editor is open on it): the
    // camera starts on the stage, from its "override_cam" camera or in the default mode, and the
    // first actor tagged REVENGE_TARGET or BOSS (none without one) is handed back as the level's
    // target for the camera's focus. True when the stage's "override_cam" was taken.
    bool OnStageViewSetup(Stage* stage, SOActor** level_target = nullptr);
    void Update(Stage* stage, float dt);
    // Developer mode: a born actor tagged CAMERA_TARGET (its own tags or its type's) becomes
    // the camera target.
    void OnActorBorn(StageObject* object);
    // The screen message "cam_mode" switches the camera's mode.
    void OnScreenMessage(const char* message, const char* value);
    // The draw hook after the stage: the camera overlays, except in cinema mode.
    void DrawAfterStage();

    GameCamera camera;
    GloomkinCameraHost host;
};

// Whether the game's settings cache has cinema mode on.
bool IsCinemaModeOn();
