// The stage's own answer to the markers' actor questions: the stage's query service finds the
// actors, their flags, hit points and collider bounds describe them, and their commands go into
// the stage's actor command queue. Registered with the markers along with the actor kind.
#pragma once

#include "framework/stage/objects/so_marker.h"

class StageMarkerActorSource : public MarkerActorSource {
public:
    void QueryActorsInRadius(Stage* stage, const float* centre, float radius, Array<MarkerActor>* out) override;
    void GetPlayerActors(Stage* stage, Array<MarkerActor>* out) override;
    bool Describe(StageObject* actor, MarkerActor* out) override;
    void QueueActorCommand(Stage* stage, StageObject* actor, const Command& command) override;
};

// The one source the markers fall back on.
StageMarkerActorSource* GetStageMarkerActorSource();
