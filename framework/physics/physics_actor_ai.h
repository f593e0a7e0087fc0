// What the actor physics asks of an actor's AI, which lives above physics: the turn and the
// acceleration towards the AI's intent, and its answers to contacts. The AI area fills the
// slots before main (framework/ai/actor_ai.cpp). An empty slot answers as for an actor
// without AI, which every slot also does: no turn, no acceleration, no callback, and it holds
// every other actor back.
#pragma once

#include "engine/core/geometry.h"

class SOActor;
struct PhysicsContact;

struct PhysicsActorAI {
    // The AI turns the actor towards its intent.
    void (*turn_towards_intent)(SOActor* actor, float frame_time) = nullptr;
    // The acceleration the AI asks for towards its intent; false without AI.
    bool (*compute_acceleration)(SOActor* actor, float frame_time, vec3_t* acceleration) = nullptr;
    // The actor came down on the ground.
    void (*on_ground_contact)(SOActor* actor, const vec3_t& ground_normal) = nullptr;
    void (*on_collision)(SOActor* actor, PhysicsContact* contact) = nullptr;
    // Whether the actor holds the other back when the other moves into it.
    bool (*blocks_actor)(SOActor* actor, SOActor* other) = nullptr;
    // Whether the actor's AI took a contact with the other over (the actor then goes back to
    // where it was).
    bool (*on_actor_contact)(SOActor* actor, SOActor* other) = nullptr;
};

PhysicsActorAI& GetPhysicsActorAI();
