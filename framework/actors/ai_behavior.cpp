#include "framework/actors/ai_behavior.h"

#include <cstring>

#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "framework/stage/objects/actor_attributes.h"

namespace {

// Attribute records own behaviours: they delete and copy them through these.
[[maybe_unused]] const bool kAttributeBehaviorsRegistered =
    (GetActorAttributeServices().delete_behavior = [](AIBehavior* behavior) { delete behavior; },
     GetActorAttributeServices().clone_behavior = [](const AIBehavior* behavior) { return behavior->Clone(); },
     true);

Array<AIBehavior*>& Registry() {
    static Array<AIBehavior*> registry;
    return registry;
}

}  // namespace

AIBehavior::AIBehavior(const char* behavior_name) : name(behavior_name ? behavior_name : "") {}

AIBehavior::AIBehavior(const AIBehavior& other)
    : name(other.name.c_str()), flags(other.flags), think_interval(other.think_interval) {
    parameters.MergeFrom(&other.parameters);
}

AIBehavior::~AIBehavior() { parameters.Clear(); }

AIBehavior* AIBehavior::GetAIBehavior(const char* behavior_name) {
    if (behavior_name) {
        for (AIBehavior* prototype : Registry()) {
            if (prototype && strcmp(prototype->GetName(), behavior_name) == 0) return prototype;
        }
    }
    if (dr && dr->DR_Popup) dr->DR_Popup(1, "Unknown SOActor AI Behavior '%s'.", behavior_name ? behavior_name : "");
    return nullptr;
}

void AIBehavior::RegisterAIBehavior(AIBehavior* prototype) {
    if (prototype) Registry().Add(prototype);
}

void AIBehavior::ClearAIBehaviors() {
    for (AIBehavior* prototype : Registry()) delete prototype;
    Registry().Clear();
}

int AIBehavior::GetAIBehaviorCount() { return Registry().Count(); }

AIBehavior* AIBehavior::GetAIBehaviorAt(int index) {
    return index >= 0 && index < Registry().Count() ? Registry()[index] : nullptr;
}

bool AIBehavior::IsStateless() const { return true; }
void AIBehavior::OnCloned() {}
void AIBehavior::OnTypeLoaded(ActorType*, const DMArray*) {}
void AIBehavior::OnAllocateActor(SOActor*) {}
void AIBehavior::OnGameStart(SOActor*) {}
void AIBehavior::OnStageStartGame(SOActor*) {}
vec3_t AIBehavior::GetSteering(SOActor*) { return vec3_t{0.0f, 0.0f, 0.0f}; }
void AIBehavior::Think(SOActor*, float) {}
void AIBehavior::OnCollision(SOActor*, PhysicsContact*) {}
void AIBehavior::OnCommand(SOActor*, Command*) {}
void AIBehavior::OnTakeDamage(DamageInfo*) {}
void AIBehavior::OnDeathStart(SOActor*) {}
