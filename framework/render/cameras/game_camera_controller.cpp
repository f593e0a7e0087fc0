#include "framework/render/cameras/game_camera_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/key_value_path.h"
#include "engine/data/tags.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/screens/popup_message.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/services/game_settings.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object_handles.h"

namespace {

const float kPi = 3.14159265358979323846f;
const double kTwoPiD = 6.283185307179586;

vec3_t Add(const vec3_t& a, const vec3_t& b) { return vec3_t{a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3_t Sub(const vec3_t& a, const vec3_t& b) { return vec3_t{a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3_t Scale(const vec3_t& a, float s) { return vec3_t{a.x * s, a.y * s, a.z * s}; }
float Dot(const vec3_t& a, const vec3_t& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const vec3_t& a) { return std::sqrt(Dot(a, a)); }
vec3_t Normalise(const vec3_t& a) {
    const float l = Length(a);
    return l > 0.0f ? Scale(a, 1.0f / l) : vec3_t{0, 0, 0};
}
bool IsZero(const vec3_t& a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }
// a (1 - s) + b s.
vec3_t Blend(const vec3_t& a, const vec3_t& b, float s) { return Add(Scale(a, 1.0f - s), Scale(b, s)); }
float Smoothstep(float b) { return b * b * (3.0f - 2.0f * b); }

vec3_t StagePosition(const StageObject* object) {
    const float* p = object->transform.stage_position;
    return vec3_t{p[0], p[1], p[2]};
}

// Whether the actor carries the tag in its own tags or its type's; an unregistered tag (id -1)
// is carried by nobody.
bool ActorHasTag(const SOActor* actor, int tag) {
    if (!actor || tag <= 0) return false;
    if (actor->tags.HasTag(tag)) return true;
    return actor->actor_type && actor->actor_type->tags.HasTag(tag);
}

SOActor* FirstActorWithTag(Stage* stage, const char* tag_name) {
    const int tag = TagRegistry::FindTagId(tag_name);
    if (!stage || tag <= 0) return nullptr;
    for (int i = 0; i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (ActorHasTag(actor, tag)) return actor;
    }
    return nullptr;
}

KeyValueStore& Settings() { return FrameworkServices::Instance().settings; }

float CameraZoom() { return Settings().GetKeyValueFloat("cam_zoom", 0.0f); }

// The screen's width over its height; 1 without a screen.
float ScreenAspect() {
    const float w = SOCamera::ScreenWidth(), h = SOCamera::ScreenHeight();
    return w > 0.0f && h > 0.0f ? w / h : 1.0f;
}

// The raw state of an engine key (bit 0 held, bit 1 pressed since the last read); 0 without
// the input services.
int KeyState(int key) { return dr && dr->DR_GetKeyStatei ? dr->DR_GetKeyStatei(key) : 0; }

bool DeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

}  // namespace

float QuantiseCameraAngle(float angle) {
    // NaN and far-out angles would not convert to an integer: they count as 0 turns.
    double scaled = static_cast<double>(angle) * 10430.378350470453;
    if (!(std::fabs(scaled) < 2147483647.0)) scaled = 0.0;
    const int64_t steps = static_cast<int64_t>(scaled) & 0xFFFF;
    double q = static_cast<double>(steps) * 9.587379924285257e-05;
    if (q > kPi) q -= kTwoPiD;
    if (q < -kPi) q += kTwoPiD;
    return static_cast<float>(q);
}

SOActor* GameCameraHost::GetLivingPlayer(int index) {
    SOActor* player = GetPlayer(index);
    if (!player || player->state == ACTOR_STATE_DYING || !(player->attributes.hit_points > 0.0f)) return nullptr;
    return player;
}

GameCamera::GameCamera() { base_fog = StageFog{false, {1, 1, 1, 1}, 100.0f, 5000.0f}; }

GameCamera::~GameCamera() { ClearEffects(); }

float GameCamera::ComputeBaseDistance() const {
    return default_distance * (1.0f - 0.2f * CameraZoom()) + (boss_present ? 100.0f : 0.0f);
}

void GameCamera::LoadSettings() {
    const bool alternate = Settings().GetKeyValueBoolean("gloomkin_aternate_camera_mode", false);
    default_angles = vec3_t{0.0f, -0.6597344f, alternate ? kPi / 4.0f : 0.0f};
    angles = default_angles;
    GameSettings& settings = GameSettings::Instance();
    sound_listener_distance_mul = settings.GetFloat("sound_listener_distance_mul", 0.95f);
    sound_listener_radius = settings.GetFloat("sound_listener_radius", 100.0f);
    default_distance = settings.GetFloat("CAMERA_DEFAULT_DISTANCE", 800.0f);
}

void GameCamera::OnStageStart(Stage* stage) {
    stage_ = stage;
    if (stage) base_fog = stage->fog;
    ClearEffects();
    target_blend = 0.0f;
    previous_target_position = vec3_t{0, 0, 0};
    lowest_level = 0.0f;
    if (!stage) return;
    const int waterplane = TagRegistry::FindTagId("WATERPLANE");
    const int underground = TagRegistry::FindTagId("UNDERGROUND");
    for (int i = 0; i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (!actor) continue;
        const float z = actor->transform.stage_position[2];
        if (ActorHasTag(actor, waterplane)) {
            lowest_level = std::max(lowest_level, z);
        } else if (ActorHasTag(actor, underground)) {
            float extent;
            const ColliderModel* collider = actor->collider_bounds.collider;
            if (collider && collider->type != ColliderModel::TYPE_NONE) {
                extent = 2.0f * actor->collider_bounds.half_extents[2];
            } else {
                // The model renderable's world box gives the lowest point.
                float box[6];
                actor->model_renderable.GetWorldBox(box);
                extent = box[5];
            }
            lowest_level = std::max(lowest_level, z + extent);
        }
    }
}

StageObject* GameCamera::FindTarget(Stage* stage) {
    if (StageObject* object = GetStageObject(camera_target)) return object;
    if (SOActor* player = host->GetPlayer(0)) return player;
    return host->GetPlayerStartMarker(stage, 0);
}

void GameCamera::StartFromStageCamera(Stage* stage, SOCamera* camera) {
    if (!stage || !camera) return;
    stage_ = stage;
    // 1.
    camera_target.Set(FirstActorWithTag(stage, "CAMERA_TARGET"));
    // 2.
    stored_angles = camera->GetStageAngles();
    stored_position = camera->GetPosition();
    // 3.
    if (SOCamera* active = stage->active_camera) {
        active->SetAngles(stored_angles.x, stored_angles.y, stored_angles.z);
        stage->SetStageObjectPosition(active, stored_position);
    }
    last_eye = stored_position;
    // 4.
    near_z = camera->near_z;
    far_z = camera->far_z;
    fov = camera->fov;
    // 5.
    const KeyValueStore& values = camera->key_values;
    host->SetCameraBlendRate(values.GetKeyValueFloat("lerp_mul", host->GetCameraBlendRate()));
    fov_speed = values.GetKeyValueFloat("fov_change_speed", 0.0f);
    fov_previous_speed = fov_speed;
    fov_acceleration = values.GetKeyValueFloat("fov_change_speed_change_speed", 0.0f);
    fov_stop_at = values.GetKeyValueFloat("fov_stop_at", -1.0f);
    if (fov_stop_at > 0.0f) fov_stop_at *= kPi / 180.0f;
    path = static_cast<KeyValuePath*>(values.FindKeyValuePath("path"));
    // 6.
    SetMode(values.GetKeyValueString("cam_mode", "default"), nullptr);
    // 7.
    target_blend = 0.0f;
    target = nullptr;
}

void GameCamera::SetMode(const char* mode_text, Stage* stage) {
    // 1.
    boss_present = false;
    if (stage) {
        stage_ = stage;
        const int boss = TagRegistry::FindTagId("BOSS");
        if (boss > 0 && stage->query_service) {
            Tags tags;
            tags.SetTag(boss);
            ActorResultArray* found = stage->query_service->QueryActorsWithFlagsAndTags(0, tags);
            if (found) {
                boss_present = found->count > 0;
                stage->query_service->ReleaseActorResultArray(found);
            }
        }
    }
    Stage* s = stage_;
    SOCamera* camera = s ? s->active_camera : nullptr;
    // 2.
    disabled = false;
    target = FindTarget(s);
    // 3. to 8.
    if (mode_text) {
        const vec3_t d = target ? Sub(stored_position, StagePosition(target)) : vec3_t{0, 0, 0};
        if (!strcmp(mode_text, "default")) {
            angles = default_angles;
            mode = GAME_CAMERA_DEFAULT;
            base_distance = ComputeBaseDistance();
            distance = base_distance;
            fov = default_fov;
            far_z = default_far_z;
            near_z = default_near_z;
            fov_speed = fov_acceleration = 0.0f;
            if (target && camera) {
                camera->SetRotationEuler(angles);
                const vec3_t eye = Sub(StagePosition(target), Scale(camera->GetForwardAxis(), distance));
                s->SetStageObjectPosition(camera, eye);
                last_eye = eye;
            }
        } else if (!strcmp(mode_text, "path")) {
            mode = GAME_CAMERA_PATH;
            return;
        } else if (!strcmp(mode_text, "static")) {
            mode = GAME_CAMERA_STATIC;
            angles = stored_angles;
        } else if (!strcmp(mode_text, "follow_target")) {
            mode = GAME_CAMERA_FOLLOW_TARGET;
            angles = stored_angles;
            if (target) offset = d;
        } else if (!strcmp(mode_text, "relative_to_target")) {
            mode = GAME_CAMERA_RELATIVE_TO_TARGET;
            angles = stored_angles;
            if (target) {
                const float t = target->transform.GetStageAngle();
                start_yaw = QuantiseCameraAngle(t);
                const float c = std::cos(t), sn = std::sin(t);
                offset = vec3_t{d.x * c + d.y * sn, d.y * c - d.x * sn, d.z};
            }
        } else if (!strcmp(mode_text, "static_turn")) {
            mode = GAME_CAMERA_STATIC_TURN;
            if (target) {
                offset = d;
                start_yaw = QuantiseCameraAngle(std::atan2(d.y, d.x));
                start_pitch = QuantiseCameraAngle(std::atan2(std::sqrt(d.x * d.x + d.y * d.y), d.z));
            }
            angles = stored_angles;
        }
    }
    // 9.
    StopStageCameraAnimation();
    path = nullptr;
}

void GameCamera::SetCameraTarget(SOActor* actor) {
    camera_target.Set(actor);
    if (!IsZero(previous_target_position)) target_blend = 1.0f;
    target_blend_speed = host->GetCameraBlendRate();
}

void GameCamera::SetFocus(Stage* stage, StageObject* object) {
    if (stage) stage_ = stage;
    if (!object) {
        focus.Set(nullptr);
        focus_time = 0.0f;
        return;
    }
    focus_time = 2.0f;
    if (object->type == SO_TYPE_ACTOR) {
        SOActor* actor = static_cast<SOActor*>(object);
        if (ActorAnimationTrack* taunt = actor->FindPlayingAnimation("taunt")) {
            // The taunt's play time: its length over its playback speed.
            focus_time = std::max(0.5f * taunt->GetScaledLength() + 0.98f, 2.0f);
        }
    }
    focus.Set(object);
    SOCamera* camera = stage_ ? stage_->active_camera : nullptr;
    if (!camera) return;
    const vec3_t eye = Sub(StagePosition(object), Scale(camera->GetForwardAxis(), distance));
    stage_->SetStageObjectPosition(camera, eye);
    last_eye = eye;
}

void GameCamera::HoldInteractionView() {
    if (!IsZero(interaction_point) && interaction_hold < 0.0f) interaction_hold = 1.4f;
}

void GameCamera::StopStageCameraAnimation() {
    if (stage_ && stage_->active_camera) stage_->active_camera->animation.running = false;
}

void GameCamera::ShowModePopup(SOCamera* camera) {
    if (!camera) return;
    Stage* stage = camera->stage ? camera->stage : stage_;
    if (stage && stage->stage_editor_open) return;
    if (stage) stage_ = stage;
    camera_target.Set(FirstActorWithTag(stage, "CAMERA_TARGET"));
    stored_angles = camera->GetStageAngles();
    stored_position = camera->GetPosition();
    PopupMessageRequest request;
    request.message_key.Assign("cam_mode");
    request.title.Assign("Camera Mode");
    request.text.Assign("select camera mode");
    request.target_screen = Screen::FindScreen("Stage");
    static const char* const options[5][2] = {{"default", "Default Game Cam"},
                                              {"static", "Static"},
                                              {"follow_target", "Follow Target"},
                                              {"relative_to_target", "Relative to Target"},
                                              {"static_turn", "Turning Static"}};
    for (const auto& option : options) {
        PopupMessageButton button;
        button.id.Assign(option[0]);
        button.label.Assign(option[1]);
        request.buttons.Add(button);
    }
    ScreenManager::Instance().ShowPopupMessage(request);
    disabled = true;
}

void GameCamera::Update(Stage* stage, float dt) {
    // 1.
    if (disabled || !stage || stage->stage_editor_open) return;
    stage_ = stage;
    SOCamera* camera = stage->active_camera;
    if (!camera) return;
    // A focus in a mode that does not frame it runs out all the same: while it lasts the players'
    // input is held.
    if (mode != GAME_CAMERA_DEFAULT && focus_time > 0.0f) {
        focus_time = std::max(focus_time - 0.5f * dt, 0.0f);
        if (focus_time <= 0.0f) focus.Set(nullptr);
    }
    // 2.
    if (mode == GAME_CAMERA_PATH) {
        StageObject* found = FindTarget(stage);
        if (found && path) {
            camera->AddAnimationToQueue(path, found);
            path = nullptr;
        }
        return;
    }
    // 3.
    base_distance = ComputeBaseDistance();
    const int player_count = host->GetPlayerCount();
    // 4.
    vec3_t p;
    float a = 0.0f;
    if (mode == GAME_CAMERA_DEFAULT && player_count >= 2) {
        p = FrameGroup();
    } else {
        StageObject* found = FindTarget(stage);
        if (!found) return;
        if (target && target != found) {
            camera_target.Set(found);
            if (!IsZero(previous_target_position)) target_blend = 1.0f;
            target_blend_speed = host->GetCameraBlendRate();
        }
        target = found;
        UpdateManualControls(dt);
        p = StagePosition(found);
        a = found->transform.GetStageAngle();
        const bool blending = target_blend > 0.0f;
        if (blending) {
            target_blend -= target_blend_speed * dt;
            if (target_blend > 0.0f) {
                const float s = Smoothstep(target_blend);
                p = Blend(p, previous_target_position, s);
                a = a * (1.0f - s) + previous_target_angle * s;
            }
        }
        if (!blending) {
            previous_target_position = p;
            previous_target_angle = a;
        }
    }
    // 5.
    vec3_t e = {0, 0, 0};
    switch (mode) {
        case GAME_CAMERA_STATIC:
            e = stored_position;
            camera->SetAngles(angles.x, angles.y, angles.z);
            break;
        case GAME_CAMERA_FOLLOW_TARGET:
            e = Add(p, offset);
            camera->SetAngles(angles.x, angles.y, angles.z);
            break;
        case GAME_CAMERA_RELATIVE_TO_TARGET: {
            angles = stored_angles;
            angles.z += QuantiseCameraAngle(a) - start_yaw;
            camera->SetAngles(angles.x, angles.y, angles.z);
            const float c = std::cos(a), sn = std::sin(a);
            e = Add(p, vec3_t{offset.x * c - offset.y * sn, offset.x * sn + offset.y * c, offset.z});
            break;
        }
        case GAME_CAMERA_STATIC_TURN: {
            e = stored_position;
            const vec3_t d = Sub(e, p);
            angles = stored_angles;
            angles.y += QuantiseCameraAngle(std::atan2(std::sqrt(d.x * d.x + d.y * d.y), d.z)) - start_pitch;
            angles.z += QuantiseCameraAngle(std::atan2(d.y, d.x)) - start_yaw;
            camera->SetAngles(angles.x, angles.y, angles.z);
            break;
        }
        default: {
            p = FollowRemoteTargets(p);
            p = FollowInteractionTargets(p, dt);
            focus_time -= 0.5f * dt;
            if (focus_time <= 0.0f) {
                focus_time = 0.0f;
                focus.Set(nullptr);
            }
            if (StageObject* focused = GetStageObject(focus)) {
                const float t = std::min(std::max(focus_time, 0.0f), 1.0f);
                const float s = Smoothstep(t);
                p = Blend(p, StagePosition(focused), s);
                distance = 600.0f * s + (1.0f - s) * (player_count >= 2 ? group_distance : base_distance);
            }
            camera->SetRotationEuler(angles);
            e = Sub(p, Scale(camera->GetForwardAxis(), distance));
            break;
        }
    }
    // 6. Last frame's shake goes away.
    stage->SetStageObjectPosition(camera, last_eye);
    // 7.
    if (mode != GAME_CAMERA_RELATIVE_TO_TARGET) {
        const vec3_t k = camera->GetPosition();
        const vec3_t to_eye = Sub(e, k);
        const float l2 = std::min(Dot(to_eye, to_eye), 640000.0f);
        const float step = (6.5f * std::sqrt(l2) + 20.0f) * dt;
        if (step * step <= l2) e = Add(k, Scale(Normalise(to_eye), step));
        if (player_count >= 2) {
            const vec3_t g = stage->ProjectScreenPointToPlane(SOCamera::ScreenWidth() * 0.5f,
                                                              SOCamera::ScreenHeight() * 0.5f, 0.0f);
            const float extra = (Length(Sub(g, e)) - base_distance) * 1.3f;
            StageFog fog = base_fog;
            fog.range_start += extra;
            fog.range_end += extra;
            stage->SetFog(fog);
        }
    }
    // 8.
    SetCameraViewFromStageObject(stage, camera, sound_listener_distance_mul * distance, sound_listener_radius);
    // 9.
    UpdateOverlays(dt);
    // 10.
    vec3_t shaken = e;
    if (Settings().GetKeyValueBoolean("cam_shakes", true)) shaken = Add(shaken, UpdateShakes(dt));
    // 11.
    stage->SetStageObjectPosition(camera, shaken);
    last_eye = e;
    // 12.
    if (mode == GAME_CAMERA_DEFAULT) {
        const vec3_t eye = camera->GetPosition();
        const vec3_t d = Normalise(Sub(camera->GetPointOnScreenRay(SOCamera::ScreenWidth() * 0.5f, 0.0f, 1.0f), eye));
        const float far_value = std::fabs((lowest_level - eye.z) / d.z);
        // A ray parallel to the ground never meets the lowest level: the default plane is kept.
        far_z = std::isfinite(far_value) && d.z != 0.0f ? far_value : default_far_z;
        far_z = std::max(far_z, near_z + 1.0f);
    }
    // 13.
    camera->SetPerspective(near_z, far_z, fov, ScreenAspect());
}

vec3_t GameCamera::FrameGroup() {
    // 1.
    bool any = false;
    vec3_t box_min = {0, 0, 0}, box_max = {0, 0, 0};
    SOActor* remembered = nullptr;
    int32_t remembered_stamp = 0;
    const int count = host->GetPlayerCount();
    auto grow = [&](const vec3_t& q) {
        if (!any) {
            box_min = box_max = q;
            any = true;
            return;
        }
        box_min = vec3_t{std::min(box_min.x, q.x), std::min(box_min.y, q.y), std::min(box_min.z, q.z)};
        box_max = vec3_t{std::max(box_max.x, q.x), std::max(box_max.y, q.y), std::max(box_max.z, q.z)};
    };
    for (int i = 0; i < count; i++) {
        SOActor* player = host->GetPlayer(i);
        if (!player) continue;
        if (host->GetLivingPlayer(i) || host->IsRevivePending(player)) {
            grow(StagePosition(player));
        } else {
            const int32_t stamp = host->GetActorTimeStamp(player);
            if (!remembered || stamp > remembered_stamp) {
                remembered = player;
                remembered_stamp = stamp;
            }
        }
    }
    // 2.
    const bool lone_dead = !any && remembered;
    if (lone_dead) grow(StagePosition(remembered));
    // 3.
    SOCamera* camera = stage_ ? stage_->active_camera : nullptr;
    vec3_t f = {0, 0, 1};
    if (camera) {
        camera->SetRotationEuler(angles);
        f = camera->GetForwardAxis();
    }
    const vec3_t centre = Scale(Add(box_min, box_max), 0.5f);
    const vec3_t probe = Sub(centre, Scale(f, base_distance));
    // 4.
    float m = 0.0f;
    if (lone_dead) {
        const vec3_t d = Sub(probe, StagePosition(remembered));
        m = Dot(d, d);
    } else {
        for (int i = 0; i < count; i++) {
            SOActor* living = host->GetLivingPlayer(i);
            if (!living) continue;
            const vec3_t d = Sub(probe, StagePosition(living));
            m = std::max(m, Dot(d, d));
        }
    }
    // 5.
    const float spread = base_distance > 0.0f ? m / base_distance : 0.0f;
    group_distance = std::min(std::max(spread + 50.0f, base_distance), 2000.0f);
    distance = group_distance;
    // 6.
    const float k = 0.35f * (group_distance - base_distance);
    return vec3_t{centre.x - f.x * k, centre.y - f.y * k, centre.z};
}

vec3_t GameCamera::PullTowards(const vec3_t& p, const vec3_t& average) {
    const vec3_t h = Scale(Sub(average, p), 0.5f);
    if (h.x * h.x + h.y * h.y > 22500.0f) return Add(p, Scale(Normalise(h), 150.0f));
    return Scale(Add(average, p), 0.5f);
}

vec3_t GameCamera::FollowRemoteTargets(const vec3_t& p) {
    vec3_t sum = {0, 0, 0};
    int n = 0;
    Array<GameCameraRemoteTargets> entries;
    for (int i = 0; i < host->GetPlayerCount(); i++) {
        SOActor* player = host->GetLivingPlayer(i);
        if (!player) continue;
        entries.Clear();
        host->GetRemoteTargets(player, &entries);
        for (int j = 0; j < entries.Count(); j++) {
            const float w = std::sin(kPi * entries[j].progress);
            for (int k = 0; k < entries[j].objects.Count(); k++) {
                StageObject* object = GetStageObject(entries[j].objects[k]);
                if (!object) continue;
                sum = Add(sum, Add(Scale(StagePosition(object), w), Scale(p, 1.0f - w)));
                n++;
            }
        }
    }
    if (n == 0) return p;
    return PullTowards(p, Scale(sum, 1.0f / static_cast<float>(n)));
}

vec3_t GameCamera::FollowInteractionTargets(const vec3_t& p, float dt) {
    // 1.
    float sum_x = 0.0f, sum_y = 0.0f;
    int n = 0;
    float w = 0.0f;
    Array<GameCameraInteraction> interactions;
    char key[16];
    for (int i = 0; i < host->GetPlayerCount(); i++) {
        SOActor* player = host->GetLivingPlayer(i);
        if (!player) continue;
        interactions.Clear();
        host->GetInteractions(player, &interactions);
        for (int j = 0; j < interactions.Count(); j++) {
            SOActor* owner = interactions[j].owner;
            if (!owner) continue;
            for (int number = 1; number <= 98; number++) {
                snprintf(key, sizeof key, "target_%d", number);
                if (!owner->key_values.FindKeyValue(key)) break;
                StageObject* object =
                    static_cast<StageObject*>(owner->key_values.GetKeyValueStageObject(key, nullptr));
                if (!object) continue;
                sum_x += object->transform.stage_position[0];
                sum_y += object->transform.stage_position[1];
                n++;
                interaction_hold = -1.0f;
                w = std::max(w, std::min(std::max(interactions[j].elapsed, 0.0f), 1.0f));
            }
        }
    }
    // 2. and 3.
    vec3_t point = {0, 0, 0};
    if (n > 0) {
        const vec3_t average = {sum_x / n, sum_y / n, 0.0f};
        point = PullTowards(p, average);
        interaction_point = point;
        interaction_weight = w;
    } else if (interaction_hold >= 0.0f) {
        point = interaction_point;
        w = interaction_weight;
        interaction_hold -= dt;
        if (interaction_hold < 0.0f) interaction_point = vec3_t{0, 0, 0};
    }
    // 4.
    const float b = host->GetPlayerCount() >= 2 ? group_distance : base_distance;
    if (w > 0.0f) {
        const float s = Smoothstep(w);
        distance = 1.2f * b * s + b * (1.0f - s);
        return Blend(p, point, s);
    }
    distance = b;
    return p;
}

void GameCamera::StepFieldOfView(float dt) {
    if (fov_speed == 0.0f || (stage_ && stage_->paused)) return;
    fov_speed += fov_acceleration * dt;
    if ((fov_speed >= 0.0f) != (fov_previous_speed >= 0.0f)) fov_speed = 0.0f;
    fov_previous_speed = fov_speed;
    fov += fov_speed * dt;
    if (fov_stop_at > 0.0f) {
        if ((fov_speed > 0.0f && fov >= fov_stop_at) || (fov_speed < 0.0f && fov <= fov_stop_at)) fov = fov_stop_at;
    }
}

void GameCamera::UpdateManualControls(float dt) {
    // A level camera's field-of-view animation runs in every frame the target is followed,
    // not only while the developer controls are live, so players see it too.
    StepFieldOfView(dt);
    if (!DeveloperMode()) return;
    Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
    if (!top || strcmp(top->name.c_str(), "Stage") != 0) return;
    distance += static_cast<float>(KeyState(33) - KeyState(34)) * 100.0f * dt;
    angles.x += static_cast<float>(KeyState(36) - KeyState(35)) * 0.25f * dt;
    angles.y += static_cast<float>(KeyState(38) - KeyState(40)) * 0.25f * dt;
    angles.z += static_cast<float>(KeyState(39) - KeyState(37)) * 0.25f * dt;
    const float k = static_cast<float>(KeyState(107) - KeyState(109));
    if (KeyState(90)) {
        if (KeyState(16)) {
            far_z = std::max(far_z + k * 100.0f * dt, near_z + 1.0f);
        } else {
            near_z = std::max(near_z + k * 50.0f * dt, 1.0f);
        }
    } else {
        fov += k * 0.25f * dt;
    }
}
