// The game's camera controller: every frame it decides where the stage's active camera stands
// and looks, from the players, the actor tagged as camera target, bosses, interactions and the
// level's own "override_cam" camera. It owns the camera shakes and screen overlays
// (camera_shakes.h), places the stage's sound listener and widens the fog for multiplayer
// framing. One instance belongs to the game core. Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/data/key_value_kinds.h"
#include "framework/render/cameras/camera_shakes.h"
#include "framework/stage/stage.h"

class KeyValuePath;
class SOActor;
class SOCamera;
class StageObject;
struct dr_bitmap_t;

// A player's remote-interaction entry: the objects it reaches and its progress 0..1.
struct GameCameraRemoteTargets {
    Array<StageObjectHandle> objects;
    float progress = 0.0f;
};

// An interaction a player performs: the actor that owns it (its "target_%d" key values name
// the objects to frame) and the seconds since it started.
struct GameCameraInteraction {
    SOActor* owner = nullptr;
    float elapsed = 0.0f;
};

// What the controller asks of the game core: its players, start markers and interactions. The
// defaults describe a game without players (a camera without a game); the program gives the
// camera a host backed by the game core. The camera blend rate lives in the game's settings
// cache.
class GameCameraHost {
public:
    virtual ~GameCameraHost() = default;
    // The number of players playing (1 to 4 in a game; 0 here).
    virtual int GetPlayerCount() { return 0; }
    // The player actor of a slot, or null.
    virtual SOActor* GetPlayer(int) { return nullptr; }
    // The player actor of a slot while it is alive with hit points above 0, or null.
    virtual SOActor* GetLivingPlayer(int index);
    // Whether a revive command waits for the player.
    virtual bool IsRevivePending(SOActor*) { return false; }
    // The player actor's time stamp (-10000 until the actor code sets it).
    virtual int32_t GetActorTimeStamp(SOActor*) { return -10000; }
    // The start marker of a player slot, or null.
    virtual StageObject* GetPlayerStartMarker(Stage*, int) { return nullptr; }
    // The player's remote-interaction entries.
    virtual void GetRemoteTargets(SOActor*, Array<GameCameraRemoteTargets>*) {}
    // The active interactions the player performs.
    virtual void GetInteractions(SOActor*, Array<GameCameraInteraction>*) {}
    // The settings cache's camera blend rate ("cam_lerp").
    virtual float GetCameraBlendRate() { return blend_rate; }
    virtual void SetCameraBlendRate(float rate) { blend_rate = rate; }

private:
    float blend_rate = 1.0f;
};

enum GameCameraMode : int32_t {
    GAME_CAMERA_DEFAULT = 0,
    GAME_CAMERA_STATIC = 1,
    GAME_CAMERA_FOLLOW_TARGET = 2,
    GAME_CAMERA_RELATIVE_TO_TARGET = 3,
    GAME_CAMERA_STATIC_TURN = 4,
    GAME_CAMERA_PATH = 5,
};

// The angle reduced to 65536 steps of a full turn, within (-pi, pi].
float QuantiseCameraAngle(float angle);

class GameCamera {
public:
    GameCamera();
    ~GameCamera();
    GameCamera(const GameCamera&) = delete;
    GameCamera& operator=(const GameCamera&) = delete;

    // The game core's view of players and interactions; null gives the host without players.
    void SetHost(GameCameraHost* new_host) { host = new_host ? new_host : &default_host; }
    GameCameraHost* GetHost() const { return host; }

    // ---- Calls of the game core. ----
    void LoadSettings();
    void OnStageStart(Stage* stage);
    void StartFromStageCamera(Stage* stage, SOCamera* camera);
    // mode_text null: only the target, the boss check and the stopped flight.
    void SetMode(const char* mode_text, Stage* stage);
    void SetCameraTarget(SOActor* actor);
    // Also known as FocusOnActor (the taunt focus).
    void SetFocus(Stage* stage, StageObject* object);
    void Update(Stage* stage, float dt);
    void HoldInteractionView();
    void StopStageCameraAnimation();
    void ShowModePopup(SOCamera* camera);

    // The seconds the camera still looks at its focus, also known as the taunt focus timer,
    // the hold value and the camera fade: aggro, announcements, tutorials and player input wait
    // while it is above 0.01.
    float GetFocusTime() const { return focus_time; }

    // ---- Camera effects (camera_shakes.cpp). ----
    void AddShake(float x, float y, float strength, float frequency, float duration);
    void AddOverlay(dr_bitmap_t* bitmap, bool replace, bool allow_duplicates, float duration, float alpha);
    vec3_t UpdateShakes(float dt);
    void UpdateOverlays(float dt);
    void DrawOverlays();
    // Destroys every shake and overlay.
    void ClearEffects();

    // ---- Steps of the update (public for the game's tools). ----
    vec3_t FrameGroup();
    vec3_t FollowRemoteTargets(const vec3_t& p);
    vec3_t FollowInteractionTargets(const vec3_t& p, float dt);
    void UpdateManualControls(float dt);
    // The field-of-view animation a stage camera's key values ask for.
    void StepFieldOfView(float dt);
    // The camera target, else player 1, else player 1's start marker; null when all miss.
    StageObject* FindTarget(Stage* stage);

    // ---- Fields. ----
    StageObjectHandle focus{};
    float focus_time = 0.0f;
    vec3_t last_eye = {0, 0, 0};
    bool disabled = false;
    Array<CamOverlay*> overlays;  // owned
    Array<CamShake*> shakes;      // owned
    vec3_t angles = {0, 0, 0};
    vec3_t default_angles = {0, 0, 0};
    float fov = 0.5235988f;
    float fov_speed = 0.0f;
    float fov_acceleration = 0.0f;
    float fov_previous_speed = 0.0f;
    float fov_stop_at = -1.0f;
    float default_fov = 0.5235988f;
    float default_distance = 800.0f;
    float base_distance = 800.0f;
    bool boss_present = false;
    float distance = 800.0f;
    float group_distance = 0.0f;
    float lowest_level = 0.0f;
    float far_z = 2000.0f;
    float default_far_z = 2000.0f;
    float near_z = 100.0f;
    float default_near_z = 100.0f;
    KeyValuePath* path = nullptr;  // not owned
    vec3_t interaction_point = {0, 0, 0};
    float interaction_weight = 0.0f;
    float interaction_hold = -1.0f;
    vec3_t offset = {0, 0, 0};
    vec3_t stored_position = {0, 0, 0};
    vec3_t stored_angles = {0, 0, 0};
    float start_yaw = 0.0f;
    float start_pitch = 0.0f;
    int32_t mode = GAME_CAMERA_DEFAULT;
    StageObject* target = nullptr;  // not owned
    StageObjectHandle camera_target{};
    vec3_t previous_target_position = {0, 0, 0};
    float previous_target_angle = 0.0f;
    float target_blend = 0.0f;
    float target_blend_speed = 1.0f;
    float sound_listener_distance_mul = 0.0f;
    float sound_listener_radius = 0.0f;
    StageFog base_fog;

private:
    // The stage the controller last worked on: SetMode without a stage and the shakes use it.
    Stage* stage_ = nullptr;
    GameCameraHost default_host;
    GameCameraHost* host = &default_host;
    // The default-mode distance from the settings, with the boss bonus.
    float ComputeBaseDistance() const;
    // Where p plus at most 150 units towards the average of the sum lands.
    static vec3_t PullTowards(const vec3_t& p, const vec3_t& average);
};
