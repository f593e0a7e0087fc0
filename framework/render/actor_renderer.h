// The render area's part of actor renderers: the defaults of their drawing operations (in the
// interface the actors call, framework/actors/actor_renderer.h), the relighting and ground offset
// the renderers share, and "Missing", the renderer of actor types that failed to load.
#pragma once

#include "framework/actors/actor_renderer.h"

class SOActor;
class Stage;
class StageRenderer;

// A light that moved or changed reaches new actors and leaves others: every actor of the stage
// whose collider reaches the sphere gathers its lights again and refreshes its renderer before
// it is next drawn. Returns how many were marked.
int RelightActorsInSphere(Stage* stage, const float* centre, float radius);

// How far the actor's drawing is moved down (+z) or up to stand on the ground it was placed on:
// the placed ground height less the actor's own height; 0 for an actor never placed.
float GetActorGroundOffset(const SOActor* actor);

// The renderer of actor types whose file is missing or invalid: a red pulsing "MISSING!".
class ActorRendererMissing : public ActorRenderer {
public:
    ActorRendererMissing() : ActorRenderer("Missing", ACTOR_RENDERER_NONE) {}
    void Render(SOActor* actor, StageRenderer* renderer) override;
};

// The size factor of the "MISSING!" text at a time of the global animation clock in seconds.
float MissingTextPulse(double seconds);
