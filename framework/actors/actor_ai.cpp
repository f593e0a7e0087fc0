#include "framework/actors/actor_ai.h"

#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai_physics.h"
#include "framework/stage/stage.h"

namespace {

const float kTwoPi = 6.28318530717958647692f;
const float kPi = 3.14159265358979323846f;

Array<ActorAI*>& Registry() {
    static Array<ActorAI*> registry;
    return registry;
}

// The actor physics asks the AIs through its slots, filled before any AI exists.
[[maybe_unused]] const bool kPhysicsActorAIInstalled = (InstallPhysicsActorAI(), true);

}  // namespace

float WrapAngle16(float angle) {
    const int64_t turns = static_cast<int64_t>(static_cast<double>(angle) * 65536.0 / (2.0 * 3.14159265358979323846));
    float wrapped = static_cast<float>(turns & 0xFFFF) * kTwoPi / 65536.0f;
    if (wrapped < -kPi) wrapped += kTwoPi;
    if (wrapped > kPi) wrapped -= kTwoPi;
    return wrapped;
}

ActorAI::ActorAI(const char* ai_name) : name(ai_name ? ai_name : "") {}

ActorAI::ActorAI(const ActorAI& other) : name(other.name.c_str()) { parameters.MergeFrom(&other.parameters); }

ActorAI::~ActorAI() { parameters.Clear(); }

ActorAI* ActorAI::GetActorAI(const char* ai_name) {
    if (!ai_name) return nullptr;
    for (ActorAI* prototype : Registry()) {
        if (prototype && strcmp(prototype->GetName(), ai_name) == 0) return prototype;
    }
    if (dr && dr->DR_Popup) dr->DR_Popup(1, "Unknown SOActor AI '%s'.", ai_name);
    return nullptr;
}

void ActorAI::RegisterActorAI(ActorAI* prototype) {
    if (prototype) Registry().Add(prototype);
}

void ActorAI::ClearActorAIs() {
    Array<ActorAI*>& registry = Registry();
    for (ActorAI* prototype : registry) prototype->ReleaseResources();
    for (ActorAI* prototype : registry) delete prototype;
    registry.Clear();
}

int ActorAI::GetActorAICount() { return Registry().Count(); }

ActorAI* ActorAI::GetActorAIAt(int index) {
    return index >= 0 && index < Registry().Count() ? Registry()[index] : nullptr;
}

String ActorAI::GetDescription() const { return String("Implement YourActorAI::GetDescription()."); }
bool ActorAI::IsShared() const { return true; }
bool ActorAI::SupportsBehaviors() const { return false; }
bool ActorAI::SupportsEmbeddedScript() const { return false; }
void ActorAI::OnCloned() {}
void ActorAI::ReleaseResources() {}
void ActorAI::OnTypeLoaded(ActorType*) {}
void ActorAI::OnAllocateActor(SOActor*) {}
void ActorAI::OnDeallocateActor(SOActor*) {}

void ActorAI::AddTypeProps(SOActor* actor) {
    ActorType* type = actor ? actor->actor_type : nullptr;
    if (!type) return;
    for (int i = 0; i < type->props.Count(); i++) {
        const ActorTypeProp* entry = type->props[i];
        if (!entry->enabled) continue;
        ActorProp* prop =
            actor->AddPropWithId(entry->id.c_str(), entry->mount_bone_id.c_str(), entry->actor_type, entry->handle_bone_id.c_str());
        if (prop) prop->SetMountTransform(entry->mount_transform.m);
    }
}

void ActorAI::OnStageLoaded(SOActor*) {}
void ActorAI::OnGameStart(SOActor*) {}
void ActorAI::OnGameEnd(SOActor*) {}
void ActorAI::OnStageStartGame(SOActor*) {}
void ActorAI::OnFirstThink(SOActor*) {}
void ActorAI::OnThink(SOActor*, ActorIntent*, float) {}

void ActorAI::TurnTowardsIntent(SOActor* actor, ActorIntent* intent, float frame_time) {
    float x = intent->direction[0];
    float y = intent->direction[1];
    const float length_squared = x * x + y * y;
    if (!(length_squared > 0.01f)) return;
    const float length = std::sqrt(length_squared);
    x /= length;
    y /= length;
    const float angle = actor->transform.GetAngle();
    const float fx = std::cos(angle) - x;
    const float fy = std::sin(angle) - y;
    const float chord = std::sqrt(fx * fx + fy * fy);
    const float step = frame_time * actor->attributes.turn_speed * chord;
    const float difference = WrapAngle16(WrapAngle16(std::atan2(y, x)) - WrapAngle16(angle));
    float turn;
    if (std::fabs(difference) < std::fabs(step)) {
        turn = difference;
    } else {
        turn = difference >= 0.0f ? std::fabs(step) : -std::fabs(step);
    }
    actor->transform.SetAngle(angle + turn);
}

vec3_t ActorAI::ComputeAcceleration(SOActor* actor, ActorIntent* intent, float) {
    const ActorAttributes& a = actor->attributes;
    vec3_t result = {intent->direction[0] * a.move_acceleration, intent->direction[1] * a.move_acceleration,
                     intent->direction[2] * a.move_acceleration};
    if (actor->HasActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY)) {
        const vec3_t gravity = GetStageGravity(actor->stage);
        result.x += gravity.x * a.gravity_multiplier;
        result.y += gravity.y * a.gravity_multiplier;
        result.z += gravity.z * a.gravity_multiplier;
    }
    const float dampening = actor->on_ground ? a.dampening_on_ground : a.dampening_in_air;
    result.x -= actor->linear_velocity[0] * dampening;
    result.y -= actor->linear_velocity[1] * dampening;
    result.z -= actor->linear_velocity[2] * dampening;
    return result;
}

bool ActorAI::OnActorContact(SOActor*, SOActor*) { return false; }
void ActorAI::OnGroundContact(SOActor*, const vec3_t&) {}
void ActorAI::OnCollision(SOActor*, PhysicsContact*) {}
bool ActorAI::BlocksActor(SOActor*, SOActor*) { return true; }
void ActorAI::OnDeathStart(SOActor*) {}

void ActorAI::OnDeathAnimationDone(SOActor* actor) {
    if (actor->HasActorFlag(ACTOR_FLAG_SET_NONSOLID_ON_DEATH_END)) actor->SetActorFlag(ACTOR_FLAG_SOLID, false);
}

void ActorAI::OnRemoveDeadActor(SOActor*) {}

void ActorAI::OnCommand(SOActor* actor, Command* command) {
    if (!command || !command->command_word) return;
    const char* word = GetCommandWordName(command->command_word);
    if (!word) return;
    if (CommandWordNameIs(word, "self_destruct")) {
        KillActor(actor->stage, actor);
    } else if (CommandWordNameIs(word, "death_slide_body_underground")) {
        actor->death_mode = command->command_word;
        actor->death_mode_time = command->queue_time;
        if (actor->state != ACTOR_STATE_DYING) {
            actor->death_time = actor->stage ? static_cast<int64_t>(actor->stage->GetTimeMilliseconds()) : 0;
            actor->state = ACTOR_STATE_DYING;
            actor->state_key = 0.0f;
        }
    }
}

void ActorAI::OnDealDamage(DamageInfo*) {}

void ActorAI::OnTakeDamage(DamageInfo* damage) {
    if (!damage) return;
    SOActor* target = static_cast<SOActor*>(damage->target.Get());
    if (!target) return;
    const uint32_t bit = 1u << (static_cast<uint32_t>(damage->damage_type) % 32u);
    if ((static_cast<uint32_t>(target->attributes.damage_type_accept_mask) & bit) == 0) damage->amount = 0.0f;
    if (damage->amount < target->attributes.minimum_damage_threshold) damage->amount = 0.0f;
}

void ActorAI::OnAnimationEnded(ActorAnimationTrack*) {}

bool ActorAI::CanSee(SOActor* actor, SOActor* target, int32_t pass_through) {
    if (!actor || !target || !actor->stage) return false;
    if (!actor->stage->HasLineOfSightBetweenActors(actor, target, static_cast<uint32_t>(pass_through))) return false;
    const float angle = std::atan2(target->transform.position[1] - actor->transform.position[1],
                                   target->transform.position[0] - actor->transform.position[0]);
    const float difference = WrapAngle16(WrapAngle16(angle) - actor->attributes.target_angle);
    return std::fabs(difference) <= 0.7853982f;
}

bool ActorAI::KeepsActive(SOActor*) { return false; }
bool ActorAI::MayIdle() { return true; }
int32_t ActorAI::GetThinkInterval() { return 1; }
void ActorAI::LoadAssets() {}

void ActorAI::OnActorRegistered(SOActor*) {}
void ActorAI::OnActorKeyValuesEdited(SOActor*) {}
void ActorAI::ForwardStageObjectCall(void*, void*) {}
