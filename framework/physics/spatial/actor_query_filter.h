// Which actors a query keeps: a filter on actors, one on required actor flags, and the
// adapter that lets the spatial queries use an actor filter.
#pragma once

#include <cstdint>

#include "framework/physics/spatial/spatial_database.h"

class PhysicsActor;

class ActorQueryFilter {
public:
    virtual ~ActorQueryFilter() = default;
    // The base keeps every actor.
    virtual bool Accept(PhysicsActor* actor);
};

// Keeps actors whose flag word holds every required bit.
class ActorQueryFilterFlags : public ActorQueryFilter {
public:
    bool Accept(PhysicsActor* actor) override;

    uint32_t required_flags = 0xFFFFFFFFu;
};

// Used only in queries restricted to the actor layer: every object it sees is an actor.
class SpatialQueryFilterActorQueryFilter : public SpatialQueryFilter {
public:
    explicit SpatialQueryFilterActorQueryFilter(ActorQueryFilter* actor_filter) : filter(actor_filter) {}
    bool Accept(StageObject* object) override;

    ActorQueryFilter* filter;  // not owned
};
