// The transporter and dummy AIs.
#include "game/ai/actor_ai_transporter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/data/command_words.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/stage.h"

namespace {

void SetScale(SOActor* actor, float scale) {
    if (actor->stage) actor->stage->SetStageObjectScale(actor, scale);
    else actor->transform.scale = scale;
}

}  // namespace

// ---- Transporter. ----

void ActorAITransporter::OnAllocateActor(SOActor* actor) {
    ActorAIBase::OnAllocateActor(actor);
    if (GloomkinAIState* state = GetState(actor)) state->actor_kind = ACTOR_KIND_BREAKABLE;
    ApplyActorClassOverride(this, actor);
    progress = 0.0f;
    start = {actor->transform.stage_position[0], actor->transform.stage_position[1],
             actor->transform.stage_position[2]};
    SetScale(actor, 0.01f);
}

void ActorAITransporter::RefreshDestination() {
    StageObject* object = static_cast<StageObject*>(target.Get());
    if (!object || object->type != SO_TYPE_ACTOR) return;
    SOActor* other = static_cast<SOActor*>(object);
    // Up is negative z: the top of the collider is half its height above the centre.
    destination = {other->transform.stage_position[0], other->transform.stage_position[1],
                   other->transform.stage_position[2] - other->collider_bounds.half_height};
}

void ActorAITransporter::OnCommand(SOActor* actor, Command* command) {
    ActorAIBase::OnCommand(actor, command);
    if (!command || !command->command_word) return;
    const char* word = GetCommandWordName(command->command_word);
    if (!word || !CommandWordNameIs(word, "set_transport_pos")) return;
    target = command->object;
    destination = {command->position[0], command->position[1], command->position[2]};
    moving = true;
    RefreshDestination();
}

void ActorAITransporter::OnThink(SOActor* actor, ActorIntent* intent, float frame_time) {
    ActorAIBase::OnThink(actor, intent, frame_time);
    if (!moving || !actor) return;
    progress += frame_time;
    float s = 1.0f;
    if (progress >= 1.0f) {
        progress = 1.0f;
    } else {
        SetScale(actor, std::min(1.0f, progress * 10.0f + 0.01f) * 0.5f);
        s = progress * progress * (3.0f - 2.0f * progress);
    }
    RefreshDestination();
    const vec3_t at = {start.x + (destination.x - start.x) * s, start.y + (destination.y - start.y) * s,
                       start.z + (destination.z - start.z) * s};
    if (actor->stage) actor->stage->SetStageObjectPosition(actor, at);
    if (progress >= 1.0f) {
        // The journey is over: the actor dies with its default death animation, once.
        moving = false;
        KillActor(actor->stage, actor);
    }
}

// ---- Dummy. ----

void ActorAIDummy::OnAllocateActor(SOActor* actor) {
    ActorAIUnit::OnAllocateActor(actor);
    const ActorType* type = actor ? actor->actor_type : nullptr;
    damp_sideways = type ? type->custom_key_values.GetKeyValueFloat("damp_sideways", 0.0f) : 0.0f;
    damp_forward = type ? type->custom_key_values.GetKeyValueFloat("damp_forward", 0.0f) : 0.0f;
}

vec3_t ActorAIDummy::ComputeAcceleration(SOActor* actor, ActorIntent* intent, float frame_time) {
    const ActorAttributes& a = actor->attributes;
    vec3_t result = {intent->direction[0] * a.move_acceleration, intent->direction[1] * a.move_acceleration, 0.0f};
    if (actor->HasActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY)) {
        const vec3_t gravity = GetStageGravity(actor->stage);
        result.x += gravity.x * a.gravity_multiplier;
        result.y += gravity.y * a.gravity_multiplier;
    }
    const float* v = actor->linear_velocity;
    if (actor->on_ground) {
        const float speed_squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        if (speed_squared < 1e-6f) {
            result.x = -v[0];
            result.y = -v[1];
            return result;
        }
        const float angle = actor->transform.GetAngle();
        float fx = std::cos(angle), fy = std::sin(angle);
        const float f_length = std::sqrt(fx * fx + fy * fy);
        if (f_length > 0.0f) {
            fx /= f_length;
            fy /= f_length;
        }
        const float u = fx * v[0] + fy * v[1];
        const float w = fx * v[1] - fy * v[0];
        const float limit = frame_time > 0.0f ? std::sqrt(speed_squared) / frame_time : 0.0f;
        const float g = std::clamp(damp_forward * u, -limit, limit);
        const float h = std::clamp(damp_sideways * w, -limit, limit);
        result.x -= g * fx + h * -fy;
        result.y -= g * fy + h * fx;
    } else {
        result.x -= v[0] * a.dampening_in_air;
        result.y -= v[1] * a.dampening_in_air;
    }
    return result;
}
