// The stage checks before a save: the path's kind, the layout, prefab, treasure-marker and
// marker-placement checks, and the report of a failure in the stage editor.
#include "framework/editor/stage_validation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/command_words.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"

namespace {

// Where no ground tile lies the ground reads this height.
const float kNoGround = 10000.0f;
const float kTreasureProbeNear = 32.0f;
const float kTreasureProbeFar = 64.0f;
const float kTreasureReach = 60.0f;
const float kTreasureSweepRadius = 20.0f;
// Half of a prefab location's cell-sized side per unit of its "size", and its query reach.
const float kHalfCellSide = 30.0f;
const float kPrefabQueryReach = 90.0f;
const float kCellSide = 60.0f;
const float kEnemyHalfHeight = 5.0f;
const int kPlayerMarkerCount = 4;
const int kNeededExits = 3;

bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

unsigned long PuidOf(const StageObject* object) { return static_cast<unsigned long>(object->puid); }

vec3_t StagePositionOf(const StageObject* object) {
    const float* p = object->transform.stage_position;
    return vec3_t{p[0], p[1], p[2]};
}

// A marker's radius: its cylinder's, or the sphere around its box.
float MarkerRadius(const SOMarker* marker) {
    if (marker->collider.kind == MarkerCollider::kBox) return marker->collider.GetBoundingRadius();
    return marker->collider.radius;
}

bool IsObstacle(const SOActor* actor) { return actor && actor->HasActorFlag(ACTOR_FLAG_SOLID); }

// The markers of the stage with the id, in the marker list's order.
Array<SOMarker*> MarkersWithId(const Stage* stage, const char* id) {
    Array<SOMarker*> found;
    for (int i = 0; i < stage->GetStageObjectCount(SO_TYPE_MARKER); i++) {
        StageObject* object = stage->GetStageObject(SO_TYPE_MARKER, i);
        if (object && Is(object->GetId(), id)) found.Add(static_cast<SOMarker*>(object));
    }
    return found;
}

// The query's result array, handed back to the service's pool however the caller leaves.
class ActorQuery {
public:
    ActorQuery(StageQueryService* service, ActorResultArray* result) : service_(service), result_(result) {}
    ~ActorQuery() {
        if (service_ && result_) service_->ReleaseActorResultArray(result_);
    }
    ActorQuery(const ActorQuery&) = delete;
    ActorQuery& operator=(const ActorQuery&) = delete;
    int Count() const { return result_ ? result_->count : 0; }
    SOActor* operator[](int i) const { return result_->items[i]; }

private:
    StageQueryService* service_;
    ActorResultArray* result_;
};

ActorQuery QueryInRadius(Stage* stage, const vec3_t& centre, float radius) {
    StageQueryService* service = stage->query_service;
    return ActorQuery(service, service ? service->QueryActorsInRadius(centre, radius, true) : nullptr);
}

// The first obstacle a sphere at the centre touches, or null.
SOActor* FindObstacleTouchingSphere(Stage* stage, const vec3_t& centre, float radius) {
    BulletCollisionDetection* detection = stage->collision_detection;
    if (!detection) return nullptr;
    ActorQuery found = QueryInRadius(stage, centre, radius);
    for (int i = 0; i < found.Count(); i++) {
        SOActor* actor = found[i];
        if (!IsObstacle(actor)) continue;
        BulletCollisionDetection::CollisionResult result;
        if (detection->SphereTestActor(centre, actor, &result, radius)) return actor;
    }
    return nullptr;
}

// The first obstacle among the actors within the reach that a flat box touches, or null.
SOActor* FindObstacleTouchingBox(Stage* stage, const vec3_t& centre, float reach, const vec3_t& size, float angle) {
    BulletCollisionDetection* detection = stage->collision_detection;
    if (!detection) return nullptr;
    ActorQuery found = QueryInRadius(stage, centre, reach);
    for (int i = 0; i < found.Count(); i++) {
        SOActor* actor = found[i];
        if (!IsObstacle(actor)) continue;
        BulletCollisionDetection::CollisionResult result;
        if (detection->BoxTestActor(size, centre, actor, &result, angle)) return actor;
    }
    return nullptr;
}

int CountExitInteractions(const Stage* stage) {
    int count = 0;
    for (int i = 0; i < stage->GetStageObjectCount(SO_TYPE_ACTOR); i++) {
        const SOActor* actor = static_cast<const SOActor*>(stage->GetStageObject(SO_TYPE_ACTOR, i));
        if (!actor) continue;
        for (const ActorInteraction* interaction : actor->interactions) {
            if (interaction && IsCommandWord(&interaction->command_to_send_to_activator_actor, "exit_marker_reached")) {
                count++;
            }
        }
    }
    return count;
}

bool ReportOn(StageObject* object, const String& message) {
    StageValidation::ReportFailure(object, message.c_str());
    return false;
}

// Whether the circle touches the square of half side f around (x, y): one of its edges, or the
// centre inside.
bool CircleTouchesSquare(const vec3_t& centre, float radius, float x, float y, float f) {
    const vec3_t corners[4] = {{x - f, y - f, 0.0f}, {x + f, y - f, 0.0f}, {x + f, y + f, 0.0f}, {x - f, y + f, 0.0f}};
    const vec3_t flat = {centre.x, centre.y, 0.0f};
    for (int i = 0; i < 4; i++) {
        if (SegmentTouchesCircle(corners[i], corners[(i + 1) % 4], flat, radius)) return true;
    }
    return std::fabs(centre.x - x) < f && std::fabs(centre.y - y) < f;
}

// The point in the object's own frame (its inverse stage transform).
void ToLocal(const StageObject* object, const vec3_t& point, float* local) {
    const float* m = object->transform.GetInverseWorldMatrix();
    for (int row = 0; row < 3; row++) {
        local[row] = m[row * 4] * point.x + m[row * 4 + 1] * point.y + m[row * 4 + 2] * point.z + m[row * 4 + 3];
    }
}

}  // namespace

StageValidation::Kind StageValidation::GetKindForPath(const char* path) {
    if (!path) return kNotValidated;
    if (strstr(path, "layouts/")) return kLayout;
    if (strstr(path, "prefabs/") && !strstr(path, "stages/prefabs/")) return kPrefab;
    return kNotValidated;
}

bool StageValidation::ValidateForSave(Stage* stage, const char* path, RevengeTargetFinder finder) {
    switch (GetKindForPath(path)) {
        case kLayout:
            return ValidateLayout(stage, finder);
        case kPrefab:
            return ValidatePrefab(stage);
        default:
            return true;
    }
}

bool StageValidation::ValidateLayout(Stage* stage, RevengeTargetFinder finder) {
    if (!stage) return true;
    // 1.
    if (!stage->initialised) {
        ShowFailure("Can't validate stage which is not initialized.");
        return false;
    }
    // 2.
    const bool boss = Is(stage->key_values.GetKeyValueString("layout_class", ""), "BOSS");
    // 3.
    if (!boss && finder && !finder(stage)) {
        ShowFailure(
            "No enemy placement for revenge target found (enemy loc with kv string location_hint = REVENGE_TARGET)");
        return false;
    }
    // 4.
    int player_markers = 0;
    for (int i = 0; i < kPlayerMarkerCount; i++) {
        const String id = String::Format("player_marker_%d", i);
        if (stage->GetStageObjectById(id.c_str())) player_markers++;
    }
    if (player_markers < kPlayerMarkerCount) {
        ShowFailure(
            "Some player markers are missing, have four stair entry markers and four grave markers named "
            "player_marker_<0-3> and crypt = true boolean kv for crypt versions");
        return false;
    }
    // 5.
    if (!boss && CountExitInteractions(stage) < kNeededExits) {
        ShowFailure("Need at least 3 exit actors");
        return false;
    }
    // 6.
    return ValidateTreasureMarkers(stage, false) && ValidateMarkerPlacement(stage);
}

bool StageValidation::ValidatePrefab(Stage* stage) {
    if (!stage) return true;
    return ValidateTreasureMarkers(stage, true) && ValidateMarkerPlacement(stage);
}

bool StageValidation::ValidateTreasureMarkers(Stage* stage, bool prefab_mode) {
    if (!stage) return true;
    for (SOMarker* marker : MarkersWithId(stage, "treasure")) {
        const vec3_t p = StagePositionOf(marker);
        const vec3_t a = marker->transform.GetXAxis();
        // 1.
        if (!prefab_mode) {
            const vec3_t near_point = {p.x + kTreasureProbeNear * a.x, p.y + kTreasureProbeNear * a.y, 0.0f};
            const vec3_t far_point = {p.x + kTreasureProbeFar * a.x, p.y + kTreasureProbeFar * a.y, 0.0f};
            if (stage->GetGroundZAtPosition(near_point, kNoGround) > 1.0f ||
                stage->GetGroundZAtPosition(far_point, kNoGround) > 1.0f) {
                return ReportOn(marker,
                                String::Format("treasure marker is pointing at empty tile, puid: %lu", PuidOf(marker)));
            }
        }
        // 2.
        StageQueryService* service = stage->query_service;
        BulletCollisionDetection* detection = stage->collision_detection;
        if (!service || !detection) continue;
        const vec3_t e = {p.x + kTreasureReach * a.x, p.y + kTreasureReach * a.y, p.z + kTreasureReach * a.z};
        const uint32_t flags = ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID;
        ActorQuery found(service, service->QueryActorsAlongSegment(p, e, kTreasureSweepRadius, flags));
        for (int i = 0; i < found.Count(); i++) {
            SOActor* actor = found[i];
            if (!actor) continue;
            BulletCollisionDetection::SweepResult result;
            if (detection->SweepSphereAgainstActor(p, e, actor, &result, kTreasureSweepRadius, 0.0f)) {
                return ReportOn(marker, String::Format("treasure marker is pointing at obstacle, puids: %lu, %lu",
                                                       PuidOf(marker), PuidOf(actor)));
            }
        }
    }
    return true;
}

bool StageValidation::ValidateMarkerPlacement(Stage* stage) {
    if (!stage) return true;
    const Array<SOMarker*> detailing = MarkersWithId(stage, "detailing");
    const Array<SOMarker*> locations = MarkersWithId(stage, "prefab_location");

    // 1. Detailing markers against obstacles.
    for (SOMarker* marker : detailing) {
        const vec3_t c = StagePositionOf(marker);
        const float r = MarkerRadius(marker);
        SOActor* obstacle = nullptr;
        if (marker->collider.kind == MarkerCollider::kBox) {
            const vec3_t size = {std::fabs(marker->collider.box_size[0]), std::fabs(marker->collider.box_size[1]),
                                 2.0f};
            obstacle = FindObstacleTouchingBox(stage, c, r, size, marker->transform.GetStageAngle());
        } else {
            obstacle = FindObstacleTouchingSphere(stage, c, r);
        }
        if (obstacle) {
            return ReportOn(marker, String::Format("detailing marker overlaps obstacle too much, puids: %lu & %lu",
                                                   PuidOf(marker), PuidOf(obstacle)));
        }
    }

    // 2. Prefab locations: each against the one before it in the list, then against obstacles.
    for (int i = 0; i < locations.Count(); i++) {
        SOMarker* location = locations[i];
        const vec3_t at = StagePositionOf(location);
        const int32_t size = location->key_values.GetKeyValueInteger("size", 0);
        if (i > 0) {
            SOMarker* previous = locations[i - 1];
            const vec3_t before = StagePositionOf(previous);
            const int32_t previous_size = previous->key_values.GetKeyValueInteger("size", 0);
            const int32_t t = static_cast<int32_t>(static_cast<float>(size + previous_size) * kHalfCellSide - 0.001f);
            if (std::fabs(at.x - before.x) < static_cast<float>(t) &&
                std::fabs(at.y - before.y) < static_cast<float>(t)) {
                return ReportOn(location, String::Format("two prefab_locations are overlapping, puids: %lu, %lu",
                                                         PuidOf(location), PuidOf(previous)));
            }
        }
        const float side = static_cast<float>(size) * kCellSide - 20.0f;
        const vec3_t box = {side, side, 2.0f};
        if (SOActor* obstacle =
                FindObstacleTouchingBox(stage, at, static_cast<float>(size) * kPrefabQueryReach, box, 0.0f)) {
            return ReportOn(location, String::Format("prefab_location overlaps obstacle too much, puids: %lu & %lu",
                                                     PuidOf(location), PuidOf(obstacle)));
        }
    }

    // 3. Enemy locations.
    const float w = static_cast<float>(stage->width_units), h = static_cast<float>(stage->height_units);
    for (SOMarker* enemy : MarkersWithId(stage, "enemy_location")) {
        const float r = MarkerRadius(enemy);
        const vec3_t p = StagePositionOf(enemy);
        if (p.x < r || p.y < r || p.x > w - r || p.y > h - r) {
            return ReportOn(enemy, String::Format("enemy marker is out of stage, puid: %lu", PuidOf(enemy)));
        }
        for (SOMarker* location : locations) {
            const vec3_t at = StagePositionOf(location);
            const int32_t f = static_cast<int32_t>(
                static_cast<float>(location->key_values.GetKeyValueInteger("size", 0)) * kHalfCellSide);
            if (CircleTouchesSquare(p, r, at.x, at.y, static_cast<float>(f))) {
                return ReportOn(enemy, String::Format("enemy marker overlaps prefab location, puids: %lu & %lu",
                                                      PuidOf(enemy), PuidOf(location)));
            }
        }
        for (SOMarker* marker : detailing) {
            float local[3];
            ToLocal(marker, p, local);
            if (marker->collider.IntersectsCylinder(local, r, 2.0f * kEnemyHalfHeight)) {
                return ReportOn(enemy, String::Format("enemy marker overlaps detailing marker, puids: %lu & %lu",
                                                      PuidOf(enemy), PuidOf(marker)));
            }
        }
        if (SOActor* obstacle = FindObstacleTouchingSphere(stage, p, r)) {
            return ReportOn(enemy, String::Format("enemy marker overlaps obstacle, puids: %lu & %lu", PuidOf(enemy),
                                                  PuidOf(obstacle)));
        }
    }

    // 4.
    if (detailing.Count() == 0 && !Is(stage->key_values.GetKeyValueString("prefab_class", ""), "BOSS")) {
        ShowFailure("must have at least one detailing marker");
        return false;
    }
    return true;
}

void StageValidation::ShowFailure(const char* message) {
    ScreenEditorPopup::Show(kFailTitle, message, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void StageValidation::ReportFailure(StageObject* object, const char* message) {
    // 1.
    ShowFailure(message);
    if (!object) return;
    // 2, 3. The editor shows the one selected object once its message arrives.
    ScreenStageEditor* editor = ScreenStageEditor::Get();
    if (editor && !editor->disabled) {
        editor->ClearSelection();
        editor->GetSelection().Add(object);
    }
    // 4. The camera turns where it stands; the editor camera then centres on the eye point.
    Stage* stage = object->stage;
    SOCamera* camera = stage ? stage->active_camera : nullptr;
    if (!camera) return;
    const vec3_t o = StagePositionOf(camera);
    const vec3_t p = StagePositionOf(object);
    const vec3_t eye = {p.x, p.y, std::min(std::min(p.z - 2200.0f, 10.0f), o.z)};
    const vec3_t target = {p.x, p.y - 10.0f, eye.z + 1000.0f};
    camera->LookAt(eye, target, vec3_t{0.0f, 0.0f, -1.0f});
    stage->SetStageObjectPosition(camera, o);
    if (editor) editor->GetCameraController().target = eye;
}
