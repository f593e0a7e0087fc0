// The game camera controller on a headless stage with stand-in players: the default view and
// its zoom and boss bonus, the chase, target blends, the focus, the interaction hold, the modes
// a level camera or "cam_mode" chooses, the path mode, the mode popup, the far plane, the
// two-player framing with its fog, and the sound listener.
#include "framework/render/cameras/game_camera_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/program.h"
#include "engine/data/data_exports.h"
#include "engine/data/key_value_path.h"
#include "engine/data/tags.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/spatial/spatial_database.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace {

const float kWidth = 800.0f;
const float kHeight = 600.0f;
const float kPitch = -0.6597344f;

float Distance(const vec3_t& a, const vec3_t& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
vec3_t Minus(const vec3_t& a, const vec3_t& b) { return vec3_t{a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3_t Along(const vec3_t& p, const vec3_t& f, float d) { return vec3_t{p.x + f.x * d, p.y + f.y * d, p.z + f.z * d}; }
void ExpectNear(const vec3_t& a, const vec3_t& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Players in slots, all alive unless their hit points say otherwise.
class TestHost : public GameCameraHost {
public:
    int GetPlayerCount() override { return static_cast<int>(players.size()); }
    SOActor* GetPlayer(int index) override {
        return index >= 0 && index < static_cast<int>(players.size()) ? players[index] : nullptr;
    }
    void GetInteractions(SOActor* player, Array<GameCameraInteraction>* out) override {
        if (player == interacting) out->Add(interaction);
    }
    void GetRemoteTargets(SOActor* player, Array<GameCameraRemoteTargets>* out) override {
        if (player == interacting) out->Add(remote);
    }
    int32_t GetActorTimeStamp(SOActor* player) override {
        for (size_t i = 0; i < players.size(); i++) {
            if (players[i] == player && i < stamps.size()) return stamps[i];
        }
        return -10000;
    }
    std::vector<SOActor*> players;
    std::vector<int32_t> stamps;
    GameCameraRemoteTargets remote;
    SOActor* interacting = nullptr;
    GameCameraInteraction interaction;
};

class GameCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        FillStageDataExports(&DRI_DataExports);
        program_.parameters.width = static_cast<int>(kWidth);
        program_.parameters.height = static_cast<int>(kHeight);
        previous_ = DRI_Program;
        DRI_Program = &program_;
        stage_.Initialize(25, 25, false, 2);
        stage_.game_mode = true;
        stage_.game_started = true;
        camera_ = stage_.active_camera;
        ASSERT_NE(camera_, nullptr);
        if (!camera_->spatial_link) stage_.spatial_database->Add(camera_);
        CobaltfernFramework::Instance().settings.Clear();
        controller_.SetHost(&host_);
        controller_.LoadSettings();
        controller_.OnStageStart(&stage_);
    }
    void TearDown() override {
        controller_.ClearEffects();
        CobaltfernFramework::Instance().settings.Clear();
        for (StageObject* object : placed_) {
            if (object->spatial_link) stage_.spatial_database->Remove(object);
        }
        if (camera_ && camera_->spatial_link) stage_.spatial_database->Remove(camera_);
        stage_.Free();
        DRI_Program = previous_;
        ClearStageDataExports(&DRI_DataExports);
    }
    StageObject* Create(int32_t type, const vec3_t& at) {
        StageObjectCreateInfo info;
        info.type = type;
        info.position[0] = at.x, info.position[1] = at.y, info.position[2] = at.z;
        StageObject* object = stage_.CreateStageObject(info);
        if (!object) return nullptr;
        stage_.FinishStageObjectCreation(object, false);
        if (!object->spatial_link) stage_.spatial_database->Add(object);
        placed_.push_back(object);
        return object;
    }
    SOActor* Actor(const vec3_t& at, const char* tag = nullptr) {
        SOActor* actor = static_cast<SOActor*>(Create(SO_TYPE_ACTOR, at));
        if (actor) actor->attributes.hit_points = 100.0f;
        if (actor && tag) actor->tags.SetTag(TagRegistry::GetTagById(tag));
        return actor;
    }
    SOActor* Player(const vec3_t& at) {
        SOActor* actor = Actor(at);
        host_.players.push_back(actor);
        return actor;
    }
    // A level camera at the position with the given angles and key values.
    SOCamera* LevelCamera(const vec3_t& at, const vec3_t& angles) {
        SOCamera* camera = static_cast<SOCamera*>(Create(SO_TYPE_CAMERA, at));
        camera->SetAngles(angles.x, angles.y, angles.z);
        camera->SetId("override_cam");
        return camera;
    }
    // Where the default view of a look point puts the eye.
    vec3_t DefaultEye(const vec3_t& look, float distance) {
        camera_->SetRotationEuler(controller_.default_angles);
        return Along(look, camera_->GetForwardAxis(), -distance);
    }
    void Run(int frames, float dt) {
        for (int i = 0; i < frames; i++) controller_.Update(&stage_, dt);
    }

    test_support::TestEngine engine_;
    dr_program_t program_{};
    dr_program_t* previous_ = nullptr;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
    SOCamera* camera_ = nullptr;
    TestHost host_;
    GameCamera controller_;
    std::vector<StageObject*> placed_;
};

TEST_F(GameCameraTest, DefaultViewTakesZoomAndBossBonus) {
    const vec3_t look = {600, 600, 0};
    Player(look);
    const struct {
        float zoom;
        bool boss;
        bool alternate;
        float distance;
    } rows[] = {
        {0.0f, false, false, 800.0f},
        {1.0f, false, false, 640.0f},
        {1.0f, true, false, 740.0f},
        {0.0f, false, true, 800.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.distance);
        KeyValueStore& settings = CobaltfernFramework::Instance().settings;
        settings.SetKeyValueFloat("cam_zoom", row.zoom);
        settings.SetKeyValueBoolean("gloomkin_aternate_camera_mode", row.alternate);
        SOActor* boss = row.boss ? Actor({100, 100, 0}, "BOSS") : nullptr;
        controller_.LoadSettings();
        controller_.SetMode("default", &stage_);
        EXPECT_EQ(controller_.mode, GAME_CAMERA_DEFAULT);
        EXPECT_FLOAT_EQ(controller_.angles.y, kPitch);
        EXPECT_FLOAT_EQ(controller_.angles.z, row.alternate ? 0.78539816f : 0.0f);
        EXPECT_FLOAT_EQ(controller_.distance, row.distance);
        EXPECT_NEAR(Distance(camera_->GetPosition(), look), row.distance, 0.01f);
        ExpectNear(camera_->GetPosition(), DefaultEye(look, row.distance), 0.01f, "eye");
        // The per-frame distance keeps the bonus.
        Run(1, 0.5f);
        EXPECT_NEAR(Distance(camera_->GetPosition(), look), row.distance, 0.05f);
        if (boss) boss->tags.Clear();
    }
}

TEST_F(GameCameraTest, ChaseCapsItsSpeedAndLandsOnTheWantedEye) {
    const vec3_t look = {600, 600, 0};
    Player(look);
    controller_.SetMode("default", &stage_);
    const vec3_t wanted = camera_->GetPosition();
    const struct {
        float away;
        float dt;
        float left;
    } rows[] = {
        {2000.0f, 0.1f, 2000.0f - 522.0f},  // 6.5 x 800 + 20 units per second
        {300.0f, 0.01f, 300.0f - 19.7f},    // 6.5 x 300 + 20
        {1.0f, 0.05f, 0.0f},                // a step would pass it: lands
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.away);
        controller_.last_eye = vec3_t{wanted.x + row.away, wanted.y, wanted.z};
        Run(1, row.dt);
        EXPECT_NEAR(Distance(camera_->GetPosition(), wanted), row.left, 0.05f);
        EXPECT_NEAR(camera_->GetPosition().y, wanted.y, 0.01f);
        controller_.last_eye = wanted;
    }
}

TEST_F(GameCameraTest, TargetSwitchBlendsOnlyAfterAPositionWasRecorded) {
    SOActor* first = Actor({0, 600, 0});
    SOActor* second = Actor({1000, 600, 0});
    host_.SetCameraBlendRate(2.0f);
    // The first target of a level is taken at once.
    controller_.SetCameraTarget(first);
    EXPECT_EQ(controller_.target_blend, 0.0f);
    controller_.SetMode("default", &stage_);
    Run(1, 0.25f);
    ExpectNear(controller_.previous_target_position, vec3_t{0, 600, 0}, 0.001f, "recorded");
    // Then a switch blends over 1 / rate seconds with a smoothstep.
    controller_.SetCameraTarget(second);
    EXPECT_EQ(controller_.target_blend, 1.0f);
    EXPECT_EQ(controller_.target_blend_speed, 2.0f);
    Run(1, 0.25f);
    EXPECT_FLOAT_EQ(controller_.target_blend, 0.5f);
    ExpectNear(camera_->GetPosition(), DefaultEye({500, 600, 0}, 800.0f), 0.05f, "halfway");
    Run(1, 0.25f);
    ExpectNear(camera_->GetPosition(), DefaultEye({1000, 600, 0}, 800.0f), 0.05f, "arrived");
    EXPECT_LE(controller_.target_blend, 0.0f);
}

TEST_F(GameCameraTest, FocusFadesOverTheEndOfItsLifeAndPullsTo600) {
    const vec3_t player = {600, 600, 0};
    const vec3_t boss_at = {900, 600, 0};
    Player(player);
    SOActor* boss = Actor(boss_at, "BOSS");
    controller_.SetMode("default", &stage_);
    controller_.SetFocus(&stage_, boss);
    EXPECT_EQ(controller_.GetFocusTime(), 2.0f);
    ExpectNear(camera_->GetPosition(), DefaultEye(boss_at, 900.0f), 0.05f, "jump");
    // Half a second of focus passes per second; the last focus second blends back.
    const struct {
        float seconds;
        float weight;
    } rows[] = {{2.0f, 1.0f}, {3.0f, 0.5f}, {4.0f, 0.0f}};
    float elapsed = 0.0f;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seconds);
        while (elapsed < row.seconds - 1e-4f) {
            Run(1, 0.5f);
            elapsed += 0.5f;
        }
        const float base = 900.0f;  // the boss bonus
        EXPECT_NEAR(controller_.distance, 600.0f * row.weight + base * (1.0f - row.weight), 0.01f);
        const vec3_t look = {player.x + (boss_at.x - player.x) * row.weight, 600, 0};
        ExpectNear(camera_->GetPosition(), DefaultEye(look, controller_.distance), 0.05f, "eye");
    }
    EXPECT_EQ(controller_.GetFocusTime(), 0.0f);
    EXPECT_EQ(controller_.focus.Get(), nullptr);
    controller_.SetFocus(&stage_, nullptr);
    EXPECT_EQ(controller_.GetFocusTime(), 0.0f);
}

// A stage's own camera (static, following, on a path) does not frame the focus, yet the focus
// runs out at the same pace: the players' input is held while it lasts.
TEST_F(GameCameraTest, AFocusRunsOutInEveryMode) {
    Player({600, 600, 0});
    SOActor* boss = Actor({900, 600, 0}, "BOSS");
    for (const char* mode : {"default", "static", "follow_target", "relative_to_target", "path"}) {
        SCOPED_TRACE(mode);
        controller_.SetMode(mode, &stage_);
        controller_.SetFocus(&stage_, boss);
        Run(7, 0.5f);
        EXPECT_GT(controller_.GetFocusTime(), 0.0f);
        Run(2, 0.5f);
        EXPECT_EQ(controller_.GetFocusTime(), 0.0f);
        EXPECT_EQ(controller_.focus.Get(), nullptr);
    }
}

TEST_F(GameCameraTest, TauntingFocusLastsHalfTheTauntAndAMoment) {
    SOActor* boss = Actor({900, 600, 0}, "BOSS");
    ActorAnimation taunt;
    taunt.id.Assign("taunt");
    taunt.length = 6.0f;
    const struct {
        float speed, focus_time;
    } rows[] = {{2.0f, 2.48f}, {0.5f, 6.98f}, {0.0f, 3.98f}, {4.0f, 2.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.speed);
        ActorAnimationTrack track;
        track.animation = &taunt;
        track.playback_speed = row.speed;
        SOActor::InsertAnimationTrack(&boss->animation_tracks, 0, std::move(track));
        controller_.SetFocus(&stage_, boss);
        EXPECT_NEAR(controller_.GetFocusTime(), row.focus_time, 1e-5f);
        SOActor::RemoveAnimationTrack(&boss->animation_tracks, 0);
    }
}

TEST_F(GameCameraTest, InteractionFramingAndItsHold) {
    SOActor* player = Player({600, 600, 0});
    SOActor* owner = Actor({0, 0, 0});
    SOActor* lever = Actor({700, 600, 0});
    owner->key_values.SetKeyValueStageObjectReference("target_1", lever);
    host_.interacting = player;
    host_.interaction = GameCameraInteraction{owner, 2.0f};
    controller_.SetMode("default", &stage_);
    const vec3_t p = {600, 600, 0};
    // The midpoint of player and lever at full weight, up to 20 % further out.
    vec3_t q = controller_.FollowInteractionTargets(p, 0.1f);
    ExpectNear(q, vec3_t{650, 600, 0}, 0.001f, "framed");
    EXPECT_FLOAT_EQ(controller_.distance, 960.0f);
    // A successful remote interaction holds the view for 1.4 s once the interaction ends.
    host_.interacting = nullptr;
    controller_.HoldInteractionView();
    EXPECT_FLOAT_EQ(controller_.interaction_hold, 1.4f);
    controller_.interaction_hold = 1.0f;
    controller_.HoldInteractionView();  // running: unchanged
    EXPECT_FLOAT_EQ(controller_.interaction_hold, 1.0f);
    controller_.interaction_hold = 1.4f;
    q = controller_.FollowInteractionTargets(p, 1.0f);
    ExpectNear(q, vec3_t{650, 600, 0}, 0.001f, "held");
    q = controller_.FollowInteractionTargets(p, 1.0f);
    ExpectNear(q, vec3_t{650, 600, 0}, 0.001f, "last held frame");
    EXPECT_LT(controller_.interaction_hold, 0.0f);
    ExpectNear(controller_.interaction_point, vec3_t{0, 0, 0}, 0.0f, "cleared");
    q = controller_.FollowInteractionTargets(p, 1.0f);
    ExpectNear(q, p, 0.0f, "released");
    EXPECT_FLOAT_EQ(controller_.distance, 800.0f);
    // Without a remembered point the hold does not start.
    controller_.HoldInteractionView();
    EXPECT_LT(controller_.interaction_hold, 0.0f);
}

TEST(GameCameraAngles, AreQuantisedToAFullTurnOf65536Steps) {
    const struct {
        float angle, expected;
    } rows[] = {{-0.1f, -0.1f}, {3.2f, -3.0831853f}, {0.0f, 0.0f}, {6.2831853f, 0.0f}, {NAN, 0.0f}, {1e30f, 0.0f}};
    for (const auto& row : rows) EXPECT_NEAR(QuantiseCameraAngle(row.angle), row.expected, 2e-4f) << row.angle;
}

TEST_F(GameCameraTest, LevelCameraChoosesTheMode) {
    const vec3_t level_eye = {600, 300, -400};
    const vec3_t level_angles = {0.0f, -0.5f, 0.3f};
    SOActor* target = Actor({600, 600, 0}, "CAMERA_TARGET");
    SOCamera* level = LevelCamera(level_eye, level_angles);
    level->near_z = 20.0f;
    level->far_z = 4000.0f;
    level->fov = 0.9f;
    level->key_values.SetKeyValueFloat("lerp_mul", 3.0f);
    const struct {
        const char* text;
        int32_t mode;
    } rows[] = {{"static", GAME_CAMERA_STATIC},
                {"follow_target", GAME_CAMERA_FOLLOW_TARGET},
                {"relative_to_target", GAME_CAMERA_RELATIVE_TO_TARGET},
                {"static_turn", GAME_CAMERA_STATIC_TURN},
                {"default", GAME_CAMERA_DEFAULT}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        stage_.SetStageObjectPosition(target, vec3_t{600, 600, 0});
        stage_.SetStageObjectAngle(target, 0.0f);
        level->key_values.SetKeyValueString("cam_mode", row.text);
        controller_.StartFromStageCamera(&stage_, level);
        EXPECT_EQ(controller_.mode, row.mode);
        EXPECT_EQ(host_.GetCameraBlendRate(), 3.0f);
        EXPECT_EQ(controller_.camera_target.Get(), target);
        if (row.mode == GAME_CAMERA_DEFAULT) continue;
        EXPECT_EQ(controller_.near_z, 20.0f);
        EXPECT_EQ(controller_.fov, 0.9f);
        ExpectNear(camera_->GetPosition(), level_eye, 0.01f, "starts at the level camera");
        // The target moves a quarter turn away and turns a quarter turn.
        stage_.SetStageObjectPosition(target, vec3_t{800, 600, 0});
        stage_.SetStageObjectAngle(target, 1.5707964f);
        Run(1, 0.5f);
        const vec3_t eye = camera_->GetPosition();
        const vec3_t angles = camera_->GetStageAngles();
        switch (row.mode) {
            case GAME_CAMERA_STATIC:
                ExpectNear(eye, level_eye, 0.01f, "static");
                EXPECT_NEAR(angles.z, level_angles.z, 1e-4f);
                break;
            case GAME_CAMERA_FOLLOW_TARGET:
                ExpectNear(eye, vec3_t{800, 300, -400}, 0.01f, "follows");
                EXPECT_NEAR(angles.z, level_angles.z, 1e-4f);
                break;
            case GAME_CAMERA_RELATIVE_TO_TARGET:
                // (0, -300, -400) from the target turns with it to (300, 0, -400).
                ExpectNear(eye, vec3_t{1100, 600, -400}, 0.05f, "turns with the target");
                EXPECT_NEAR(controller_.angles.z, level_angles.z + QuantiseCameraAngle(1.5707964f), 1e-4f);
                break;
            case GAME_CAMERA_STATIC_TURN: {
                ExpectNear(eye, level_eye, 0.01f, "stays");
                // The yaw from the target to the camera went from -90 to about -124 degrees.
                const float turned = QuantiseCameraAngle(std::atan2(-300.0f, -200.0f)) -
                                     QuantiseCameraAngle(std::atan2(-300.0f, 0.0f));
                EXPECT_NEAR(controller_.angles.z, level_angles.z + turned, 1e-4f);
                break;
            }
        }
    }
}

TEST_F(GameCameraTest, PathModeQueuesItsPathOnce) {
    Actor({600, 600, 0}, "CAMERA_TARGET");
    SOCamera* level = LevelCamera({600, 300, -400}, {0, -0.5f, 0});
    KeyValuePath* flight = new KeyValuePath("path", nullptr);
    for (int i = 0; i < 3; i++) {
        PathNode node;
        node.x = 100.0f * i;
        node.values = new KeyValueStore;
        node.values->SetKeyValueQuaternion("rotation", 1, 0, 0, 0);
        flight->path.nodes.Add(node);
    }
    level->key_values.AddKeyValue(flight);
    level->key_values.SetKeyValueString("cam_mode", "path");
    controller_.StartFromStageCamera(&stage_, level);
    EXPECT_EQ(controller_.mode, GAME_CAMERA_PATH);
    EXPECT_EQ(controller_.path, flight);
    Run(3, 0.01f);
    EXPECT_EQ(camera_->animation_queue.Count(), 1);
    EXPECT_EQ(controller_.path, nullptr);
    EXPECT_TRUE(camera_->animation.running);
    // Any other mode stops the flight.
    controller_.SetMode("static", nullptr);
    EXPECT_FALSE(camera_->animation.running);
}

// The game's override-camera stage: its camera's keys set the blend rate, the field-of-view
// animation and the path, which the path mode queues relative to the target.
TEST_F(GameCameraTest, OverrideCameraStageFileSetsTheController) {
    std::ifstream file(GLOOMKIN_SOURCE_DIR "/res/stages/camera_override.xml", std::ios::binary);
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    const std::string xml = text.str();
    // Loading rebuilds the stage.
    for (StageObject* object : placed_) stage_.spatial_database->Remove(object);
    placed_.clear();
    if (camera_->spatial_link) stage_.spatial_database->Remove(camera_);
    camera_ = nullptr;
    ASSERT_TRUE(stage_.LoadFromXMLBuffer(xml.data(), xml.size(), "stages/camera_override.xml"));
    camera_ = stage_.active_camera;
    ASSERT_NE(camera_, nullptr);
    if (!camera_->spatial_link) stage_.spatial_database->Add(camera_);
    SOCamera* level = static_cast<SOCamera*>(stage_.GetStageObjectByTypeAndId(SO_TYPE_CAMERA, "override_cam"));
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level, camera_);
    Player({360, 360, 0});
    controller_.StartFromStageCamera(&stage_, level);
    EXPECT_EQ(controller_.mode, GAME_CAMERA_PATH);
    EXPECT_FLOAT_EQ(host_.GetCameraBlendRate(), 1.5f);
    EXPECT_FLOAT_EQ(controller_.fov_speed, 0.05f);
    EXPECT_FLOAT_EQ(controller_.fov_stop_at, 50.0f * 3.14159265f / 180.0f);
    EXPECT_FLOAT_EQ(controller_.near_z, 20.0f);
    EXPECT_FLOAT_EQ(controller_.far_z, 4000.0f);
    ASSERT_NE(controller_.path, nullptr);
    EXPECT_EQ(controller_.path->path.nodes.Count(), 3);
    ExpectNear(camera_->GetPosition(), vec3_t{360, 120, -500}, 0.01f, "starts at the level camera");
    Run(1, 0.01f);
    EXPECT_EQ(camera_->animation_queue.Count(), 1);
    EXPECT_TRUE(camera_->animation.running);
}

TEST_F(GameCameraTest, ModePopupDisablesTheControllerUntilAModeArrives) {
    const vec3_t look = {600, 600, 0};
    Player(look);
    SOCamera* level = LevelCamera({600, 300, -400}, {0, -0.5f, 0});
    controller_.SetMode("default", &stage_);
    const vec3_t before = camera_->GetPosition();
    controller_.ShowModePopup(level);
    EXPECT_TRUE(controller_.disabled);
    stage_.SetStageObjectPosition(host_.players[0], vec3_t{1000, 600, 0});
    Run(2, 0.5f);
    ExpectNear(camera_->GetPosition(), before, 0.0f, "stays while disabled");
    controller_.SetMode("static", nullptr);
    EXPECT_FALSE(controller_.disabled);
    Run(1, 0.5f);
    ExpectNear(camera_->GetPosition(), vec3_t{600, 300, -400}, 0.01f, "static at the level camera");
}

TEST_F(GameCameraTest, FarPlaneReachesTheLowestLevelAlongTheTopCentreRay) {
    Player({600, 600, 0});
    Actor({0, 0, 150}, "WATERPLANE");
    controller_.OnStageStart(&stage_);
    EXPECT_EQ(controller_.lowest_level, 150.0f);
    controller_.SetMode("default", &stage_);
    Run(2, 0.5f);
    // The view axis is tilted 37.8 degrees off the vertical; the top edge of the 30-degree view
    // descends 15 degrees less steeply than the axis.
    const float height = 150.0f - camera_->GetPosition().z;
    const float axis_descent = std::asin(camera_->GetForwardAxis().z);
    EXPECT_NEAR(axis_descent, 1.5707963f - 0.6597344f, 1e-3f);
    EXPECT_NEAR(controller_.far_z, height / std::sin(axis_descent - 0.2617994f), 0.5f);
    EXPECT_EQ(camera_->far_z, controller_.far_z);
    // A view whose top ray runs level keeps a finite far plane beyond the near one.
    controller_.default_angles.y = -0.2617994f;
    controller_.angles = controller_.default_angles;
    Run(2, 0.5f);
    EXPECT_TRUE(std::isfinite(controller_.far_z));
    EXPECT_GT(controller_.far_z, controller_.near_z);
}

TEST_F(GameCameraTest, TwoPlayersAreFramedAndTheFogWidens) {
    Player({400, 600, 0});
    Player({1400, 600, 0});
    stage_.fog = StageFog{true, {1, 1, 1, 1}, 100.0f, 5000.0f};
    controller_.OnStageStart(&stage_);
    controller_.SetMode("default", &stage_);
    Run(3, 0.5f);
    camera_->SetRotationEuler(controller_.default_angles);
    const vec3_t f = camera_->GetForwardAxis();
    const vec3_t centre = {900, 600, 0};
    const vec3_t probe = Along(centre, f, -800.0f);
    float m = 0.0f;
    for (SOActor* player : host_.players) {
        const float* at = player->transform.stage_position;
        const vec3_t d = Minus(probe, vec3_t{at[0], at[1], at[2]});
        m = std::max(m, d.x * d.x + d.y * d.y + d.z * d.z);
    }
    const float group = std::min(std::max(m / 800.0f + 50.0f, 800.0f), 2000.0f);
    EXPECT_GT(group, 800.0f);
    EXPECT_NEAR(controller_.distance, group, 0.01f);
    const float k = 0.35f * (group - 800.0f);
    const vec3_t look = {centre.x - f.x * k, centre.y - f.y * k, 0};
    ExpectNear(camera_->GetPosition(), Along(look, f, -group), 0.1f, "framed");
    // The ground under the screen centre is the look point, the group distance away.
    EXPECT_NEAR(stage_.fog.range_start, 100.0f + (group - 800.0f) * 1.3f, 0.5f);
    EXPECT_NEAR(stage_.fog.range_end, 5000.0f + (group - 800.0f) * 1.3f, 0.5f);
}

TEST_F(GameCameraTest, WithEveryPlayerDownTheLastOneToFallIsFramed) {
    Player({400, 600, 0});
    Player({1400, 600, 0});
    Player({900, 900, 0});
    for (SOActor* player : host_.players) player->attributes.hit_points = 0.0f;
    host_.stamps = {7, 3, 7};  // a tie keeps the earlier slot
    controller_.SetMode("default", &stage_);
    const vec3_t look = controller_.FrameGroup();
    // The lone player sits 800 units from the probe: 850 units, pushed 17.5 units further.
    EXPECT_NEAR(controller_.distance, 850.0f, 0.01f);
    const vec3_t f = camera_->GetForwardAxis();
    ExpectNear(look, vec3_t{400 - f.x * 17.5f, 600 - f.y * 17.5f, 0}, 0.01f, "the first slot of stamp 7");
}

TEST_F(GameCameraTest, RemoteTargetsPullTheLookPoint) {
    SOActor* player = Player({600, 600, 0});
    SOActor* far_target = Actor({1000, 600, 0});
    host_.interacting = player;
    host_.remote.objects.Add(StageObjectHandle{});
    host_.remote.objects[0].Set(far_target);
    const struct {
        float progress;
        vec3_t look;
    } rows[] = {
        {0.5f, {750, 600, 0}},        // full weight: at most 150 units towards it
        {1.0f / 6.0f, {700, 600, 0}},  // half weight: the midpoint of 600 and 800
        {0.0f, {600, 600, 0}},        // no weight: the player itself
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.progress);
        host_.remote.progress = row.progress;
        ExpectNear(controller_.FollowRemoteTargets(vec3_t{600, 600, 0}), row.look, 0.01f, "look");
    }
}

TEST(GameCameraManualControls, DeveloperKeysSteerTheCameraOnTheStageScreen) {
    test_support::TestEngine engine;
    Screen stage_screen;
    stage_screen.name.Assign("Stage");
    Screen menu_screen;
    menu_screen.name.Assign("MainMenu");
    const struct {
        bool developer;
        Screen* top;
        std::vector<int> keys;
        float distance, yaw, fov, near_z, far_z;  // changes after half a second
    } rows[] = {
        {true, &stage_screen, {33, 39, 107}, 50.0f, 0.125f, 0.125f, 0.0f, 0.0f},  // Page Up, Right, pad plus
        {true, &stage_screen, {34, 37, 109}, -50.0f, -0.125f, -0.125f, 0.0f, 0.0f},
        {true, &stage_screen, {90, 107}, 0.0f, 0.0f, 0.0f, 25.0f, 0.0f},      // Z: the near plane
        {true, &stage_screen, {90, 16, 107}, 0.0f, 0.0f, 0.0f, 0.0f, 50.0f},  // Z and Shift: the far plane
        {false, &stage_screen, {33, 39, 107}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {true, &menu_screen, {33, 39, 107}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    Array<Screen*>& stack = ScreenManager::Instance().screen_stack;
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.developer << " " << row.top->name.c_str() << " " << row.keys[0]);
        GameCamera camera;
        const GameCamera before;
        DRI_Engine.developer_mode = row.developer;
        for (int key : row.keys) DRI_Engine.key_states[key] = 1;
        stack.Add(row.top);
        camera.UpdateManualControls(0.5f);
        stack.RemoveAt(stack.Count() - 1);
        for (int key : row.keys) DRI_Engine.key_states[key] = 0;
        DRI_Engine.developer_mode = false;
        EXPECT_FLOAT_EQ(camera.distance - before.distance, row.distance);
        EXPECT_FLOAT_EQ(camera.angles.z - before.angles.z, row.yaw);
        EXPECT_FLOAT_EQ(camera.fov - before.fov, row.fov);
        EXPECT_FLOAT_EQ(camera.near_z - before.near_z, row.near_z);
        EXPECT_FLOAT_EQ(camera.far_z - before.far_z, row.far_z);
    }
}

TEST_F(GameCameraTest, ListenerSitsOnTheViewingAxis) {
    const vec3_t look = {600, 600, 0};
    Player(look);
    controller_.SetMode("default", &stage_);
    Run(2, 0.5f);
    const vec3_t f = camera_->GetForwardAxis();
    const float* heard = stage_.sound_listener.position;
    // 0.95 of the distance ahead of the eye: 40 units short of the look point.
    ExpectNear(vec3_t{heard[0], heard[1], heard[2]}, Along(look, f, -40.0f), 0.05f, "listener");
    EXPECT_NEAR(stage_.sound_listener.distance_offset, 100.0f, 1e-4f);
}

TEST_F(GameCameraTest, WithoutAnyTargetTheCameraStays) {
    controller_.SetMode("default", &stage_);
    const vec3_t before = camera_->GetPosition();
    Run(2, 0.5f);
    ExpectNear(camera_->GetPosition(), before, 0.0f, "no target");
}

TEST(GameCameraFieldOfView, AnimationRunsToItsStopAndHaltsOnASignChange) {
    const struct {
        float speed, acceleration, stop_degrees;
        int steps;
        float fov;
    } rows[] = {
        {0.1f, 0.0f, -1.0f, 5, 0.5235988f + 0.05f},           // 0.1 rad/s for half a second
        {0.1f, 0.0f, 31.0f, 5, 31.0f * 3.14159265f / 180.0f},  // stops at 31 degrees
        {-0.1f, 0.0f, 29.0f, 5, 29.0f * 3.14159265f / 180.0f},
        {0.1f, -1.0f, -1.0f, 5, 0.5235988f},                    // slows to 0, then halts instead of turning back
        {0.0f, 1.0f, -1.0f, 5, 0.5235988f},                     // no speed: nothing moves
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.speed << " " << row.acceleration << " " << row.stop_degrees);
        GameCamera camera;
        camera.fov_speed = camera.fov_previous_speed = row.speed;
        camera.fov_acceleration = row.acceleration;
        camera.fov_stop_at = row.stop_degrees > 0.0f ? row.stop_degrees * 3.14159265f / 180.0f : -1.0f;
        for (int i = 0; i < row.steps; i++) camera.StepFieldOfView(0.1f);
        EXPECT_NEAR(camera.fov, row.fov, 1e-4f);
    }
}

// ---- Shakes and overlays. ----

class CameraShakesTest : public GameCameraTest {
protected:
    void SetUp() override {
        GameCameraTest::SetUp();
        Player({600, 600, 0});
        controller_.SetMode("default", &stage_);
    }
};

TEST_F(CameraShakesTest, StrengthFadesWithDistanceFromTheScreenCentre) {
    const struct {
        float away;
        float amplitude;  // 0: dropped
    } rows[] = {{250.0f, 1.0f}, {550.0f, 0.5f}, {750.0f, 0.0f} /* 0.1 */, {800.0f, 0.0f}, {1200.0f, 0.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.away);
        controller_.ClearEffects();
        controller_.AddShake(600.0f + row.away, 600.0f, 1.0f, 24.0f, 1.0f);
        if (row.amplitude == 0.0f) {
            EXPECT_EQ(controller_.shakes.Count(), 0);
            continue;
        }
        ASSERT_EQ(controller_.shakes.Count(), 1);
        for (int k = 0; k < 3; k++) EXPECT_NEAR(controller_.shakes[0]->amplitude[k], row.amplitude, 0.01f);
        EXPECT_EQ(controller_.shakes[0]->frequency[0], 24.0f);
    }
}

TEST_F(CameraShakesTest, ActiveShakesShareTheStrength) {
    for (int i = 0; i < 3; i++) controller_.AddShake(600, 600, 10.0f, 24.0f, 1.0f);
    ASSERT_EQ(controller_.shakes.Count(), 3);
    EXPECT_FLOAT_EQ(controller_.shakes[2]->amplitude[0], 10.0f / 3.0f);
    controller_.AddShake(600, 600, 0.6f, 24.0f, 1.0f);  // 0.15: dropped
    EXPECT_EQ(controller_.shakes.Count(), 3);
}

TEST_F(CameraShakesTest, OffsetStaysWithinTheAmplitudeAndEndsAtZero) {
    CamShake shake(0.5f, 3.0f, 7.0f);
    for (int i = 0; i < 9; i++) {
        shake.Update(0.05f);
        for (int k = 0; k < 3; k++) EXPECT_LE(std::fabs(shake.offset[k]), 3.0f);
    }
    shake.Update(0.05f);
    for (int k = 0; k < 3; k++) EXPECT_EQ(shake.offset[k], 0.0f);
    // The controller drops an expired shake and returns the sum of the others.
    controller_.AddShake(600, 600, 2.0f, 24.0f, 0.1f);
    ASSERT_EQ(controller_.shakes.Count(), 1);
    const vec3_t moved = controller_.UpdateShakes(0.05f);
    const float* o = controller_.shakes[0]->offset;
    ExpectNear(moved, vec3_t{o[0], o[1], o[2]}, 0.0f, "sum");
    ExpectNear(controller_.UpdateShakes(0.06f), vec3_t{0, 0, 0}, 0.0f, "expired");
    EXPECT_EQ(controller_.shakes.Count(), 0);
}

TEST_F(CameraShakesTest, ShakesMoveTheCameraOnlyWhenSwitchedOn) {
    Run(2, 0.5f);
    const vec3_t rest = camera_->GetPosition();
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        CobaltfernFramework::Instance().settings.SetKeyValueBoolean("cam_shakes", on);
        controller_.ClearEffects();
        controller_.AddShake(600, 600, 50.0f, 3.0f, 10.0f);
        ASSERT_EQ(controller_.shakes.Count(), 1);
        Run(1, 0.01f);
        EXPECT_EQ(controller_.shakes[0]->elapsed, on ? 0.01f : 0.0f);
        const float moved = Distance(camera_->GetPosition(), rest);
        if (on) {
            EXPECT_GT(moved, 0.0f);
        } else {
            EXPECT_EQ(moved, 0.0f);
        }
        // The next frame starts from the unshaken eye.
        EXPECT_NEAR(Distance(controller_.last_eye, rest), 0.0f, 0.001f);
    }
}

TEST(CameraOverlays, FollowTheReplaceAndDuplicateRules) {
    GameCamera controller_;
    dr_bitmap_t* a = reinterpret_cast<dr_bitmap_t*>(0x10);
    dr_bitmap_t* b = reinterpret_cast<dr_bitmap_t*>(0x20);
    const struct {
        bool replace, duplicates;
        int count_of_a;  // after two overlays of a were already there
        int total;
    } rows[] = {
        {true, true, 1, 2},    // both of a go, the new one comes
        {false, false, 2, 3},  // a exists: nothing is added
        {false, true, 3, 4},   // added beside them
        {true, false, 2, 3},   // the newest of a makes way for the new one
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.replace << row.duplicates);
        controller_.ClearEffects();
        controller_.AddOverlay(a, false, true, 1.0f, 1.0f);
        controller_.AddOverlay(b, false, true, 1.0f, 1.0f);
        controller_.AddOverlay(a, false, true, 1.0f, 1.0f);
        controller_.overlays[2]->elapsed = 0.5f;
        controller_.AddOverlay(a, row.replace, row.duplicates, 2.0f, 0.5f);
        int count = 0;
        for (int i = 0; i < controller_.overlays.Count(); i++) count += controller_.overlays[i]->bitmap == a;
        EXPECT_EQ(count, row.count_of_a);
        EXPECT_EQ(controller_.overlays.Count(), row.total);
        // The survivors keep their order.
        EXPECT_EQ(controller_.overlays[0]->bitmap, row.replace && row.duplicates ? b : a);
    }
    // Overlays expire like shakes.
    controller_.ClearEffects();
    controller_.AddOverlay(a, false, false, 0.2f, 1.0f);
    controller_.UpdateOverlays(0.1f);
    EXPECT_EQ(controller_.overlays.Count(), 1);
    controller_.UpdateOverlays(0.1f);
    EXPECT_EQ(controller_.overlays.Count(), 0);
}

TEST(CameraOverlays, FlashInAndOut) {
    CamOverlay overlay(2.0f, nullptr, 0.8f);
    const struct {
        float elapsed;
        int alpha;
    } rows[] = {{0.0f, 0}, {0.1f, 102}, {0.2f, 204}, {1.1f, 102}, {2.0f, 0}, {3.0f, 0}};
    for (const auto& row : rows) {
        overlay.elapsed = row.elapsed;
        EXPECT_NEAR(overlay.GetAlphaByte(), row.alpha, 1) << row.elapsed;
    }
}

TEST_F(CameraShakesTest, ALevelStartDestroysTheEffects) {
    controller_.AddShake(600, 600, 5.0f, 24.0f, 1.0f);
    controller_.AddOverlay(reinterpret_cast<dr_bitmap_t*>(0x10), false, false, 1.0f, 1.0f);
    controller_.OnStageStart(&stage_);
    EXPECT_EQ(controller_.shakes.Count(), 0);
    EXPECT_EQ(controller_.overlays.Count(), 0);
}

}  // namespace
