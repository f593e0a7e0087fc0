// The AI's answers to the actor physics (PhysicsActorAI, framework/physics/physics_actor_ai.h):
// each slot asks the actor's AI, and answers as for an actor without AI when it has none.
#pragma once

// Fills the physics' slots; the AI root class (actor_ai.cpp) does so before main, so every
// program with AIs moves its actors with them.
void InstallPhysicsActorAI();
