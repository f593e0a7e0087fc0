#include "framework/actors/movement.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/geometry.h"
#include "engine/data/data_manager.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/status_effects.h"

namespace {

Array<Movement>& Movements() {
    static Array<Movement> movements;
    return movements;
}

const char kFile[] = "movements.xml";

bool IsTrueText(const char* text) {
    return text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0);
}

// The actor type's move acceleration, scaled by a unit's speed multiplier.
float BaseMoveAcceleration(SOActor* actor) {
    ActorType* type = actor->GetActorType();
    float acceleration = type ? type->attributes.move_acceleration : actor->attributes.move_acceleration;
    CombatServices& services = GetCombatServices();
    if (ActorCombat::GetActorKind(actor) == COMBAT_KIND_UNIT && services.unit_get_speed_multiplier) {
        acceleration *= services.unit_get_speed_multiplier(actor);
    }
    return acceleration;
}

vec3_t AimDirection(SOActor* actor) {
    CombatServices& services = GetCombatServices();
    vec3_t aim = services.get_player_aim_direction ? services.get_player_aim_direction(actor) : vec3_t{0, 0, 0};
    aim.z = 0.0f;
    return aim;
}

bool AutoPathDirection(SOActor* actor, vec3_t* out) {
    CombatServices& services = GetCombatServices();
    return services.get_auto_path_direction && services.get_auto_path_direction(actor, out);
}

}  // namespace

void Movement::LoadMovements() {
    const DMArray* array = DataManager::GetProgramInstance().GetArray(kFile, "a");
    for (int i = 0; array && i < array->GetNodeCount(); i++) {
        const DMNode* node = array->GetNodeAt(i);
        if (!node) continue;
        Movement movement;
        movement.ReadFromNode(node);
        Movements().Add(std::move(movement));
    }
}

void Movement::ReloadMovements() {
    DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(kFile);
    if (!database) return;
    database->Reload();
    const DMArray* array = database->FindArray("a");
    for (int i = 0; array && i < array->GetNodeCount(); i++) {
        const DMNode* node = array->GetNodeAt(i);
        if (!node) continue;
        if (Movement* known = GetMovement(node->GetId())) {
            known->ReadFromNode(node);
            continue;
        }
        Movement movement;
        movement.ReadFromNode(node);
        Movements().Add(std::move(movement));
    }
}

void Movement::ClearMovements() { Movements().Clear(); }

Movement* Movement::GetMovement(const char* name) {
    for (int i = 0; name && i < Movements().Count(); i++) {
        if (strcmp(Movements()[i].name.c_str(), name) == 0) return &Movements()[i];
    }
    return nullptr;
}

int Movement::GetMovementCount() { return Movements().Count(); }

void Movement::ReadFromNode(const DMNode* node) {
    name = node->GetId() ? node->GetId() : "";
    const char* func = node->GetValue("func");
    function = MOVEMENT_FUNCTION_NONE;
    if (func && strcmp(func, "CURVE") == 0) function = MOVEMENT_FUNCTION_CURVE;
    if (func && strcmp(func, "SQUARED_CURVE") == 0) function = MOVEMENT_FUNCTION_SQUARED_CURVE;
    const char* mul = node->GetValue("speed_mul");
    speed_multiplier = mul ? strtof(mul, nullptr) : 1.0f;
    const char* dir = node->GetValue("move_dir_type");
    move_dir_type = MOVE_DIR_FORWARD;
    if (dir && strcmp(dir, "CONTROL_DIR") == 0) move_dir_type = MOVE_DIR_CONTROL_DIR;
    if (dir && strcmp(dir, "PRIORITY_FORWARD") == 0) move_dir_type = MOVE_DIR_PRIORITY_FORWARD;
    if (dir && strcmp(dir, "PRIORITY_CONTROL_DIR") == 0) move_dir_type = MOVE_DIR_PRIORITY_CONTROL_DIR;
    require_initial_movement = IsTrueText(node->GetValue("require_initial_movement"));
    points.Clear();
    const char* curve = node->GetValue("curve");
    if (!curve) return;
    // Numbers in pairs; an empty number reads as 0, a trailing unpaired one is dropped.
    Array<float> numbers;
    const std::string text = curve;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        numbers.Add(strtof(text.substr(start, end - start).c_str(), nullptr));
        start = end + 1;
    }
    for (int i = 0; i + 1 < numbers.Count(); i += 2) points.Add(MovementPoint{numbers[i], numbers[i + 1]});
}

float Movement::GetValue(float t) const {
    const int n = points.Count();
    if (n == 0) return 0.0f;
    if (t <= 0.0f) return points[0].y;
    if (t >= 1.0f) return points[n - 1].y;
    for (int k = n - 1; k >= 0; k--) {
        if (points[k].x > t) continue;
        if (k == n - 1) return points[k].y;
        const float span = points[k + 1].x - points[k].x;
        if (span <= 0.0f) return points[k].y;
        return points[k].y + (points[k + 1].y - points[k].y) * (t - points[k].x) / span;
    }
    return 0.0f;
}

void Movement::Apply(SOActor* actor, ActorIntent* intent, const ActorAnimationTrack* track) const {
    if (!actor || !intent || !track) return;
    const float* v = actor->linear_velocity;
    if (require_initial_movement && v[0] * v[0] + v[1] * v[1] <= 1.0f) return;
    actor->attributes.move_acceleration = BaseMoveAcceleration(actor) * speed_multiplier;
    if (StatusEffectList* effects = ActorCombat::GetStatusEffects(actor)) {
        effects->ApplySpeedFactor(&actor->attributes.move_acceleration);
    }
    const float length = track->GetLength();
    const float t = length > 0.0f ? track->GetPlaybackPosition() / length : 1.0f;
    const float value = GetValue(t);
    vec3_t d{0, 0, 0};
    switch (move_dir_type) {
        case MOVE_DIR_CONTROL_DIR:
            if (!AutoPathDirection(actor, &d)) d = AimDirection(actor);
            break;
        case MOVE_DIR_PRIORITY_FORWARD:
            d = actor->transform.GetXAxis();
            if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) d = AimDirection(actor);
            break;
        case MOVE_DIR_PRIORITY_CONTROL_DIR:
            if (!AutoPathDirection(actor, &d)) {
                d = AimDirection(actor);
                if (d.x == 0.0f && d.y == 0.0f) d = actor->transform.GetXAxis();
            }
            break;
        default:
            d = actor->transform.GetXAxis();
            break;
    }
    float scale = 0.0f;
    if (function == MOVEMENT_FUNCTION_CURVE) scale = value;
    else if (function == MOVEMENT_FUNCTION_SQUARED_CURVE) scale = value * value;
    else return;
    intent->direction[0] = d.x * scale;
    intent->direction[1] = d.y * scale;
    intent->direction[2] = d.z * scale;
}

float Movement::GetDistance(const SOActor* actor, float t) const {
    const int n = points.Count();
    if (n < 2 || !actor) return 0.0f;
    const float end_value = t <= 0.0f ? points[0].y : GetValue(t);
    float area = 0.0f;
    for (int k = 0; k + 1 < n; k++) {
        const MovementPoint& a = points[k];
        const MovementPoint& b = points[k + 1];
        if (t >= b.x) {
            area += (b.x - a.x) * (a.y + b.y) * 0.5f;
        } else {
            if (t > a.x) area += (t - a.x) * (a.y + end_value) * 0.5f;
            break;
        }
    }
    return area * actor->attributes.max_move_speed * speed_multiplier;
}
