// The light index a stage's object placement uses: while a loaded stage's objects are placed,
// the light colour at a point (Stage::GetLightColorAtPoint and GetLightColorAtSurface, which
// every lit decal asks as it is laid) looks only at the lights filed in a grid round the point,
// not at every light of the stage. The answer is the same, light for light and in the same
// order; the grid is built again whenever a light moved, changed its radius, came or went.
#pragma once

class Stage;

// Marks every stage's lights as changed: their positions, radii or lists (SOLight bounds and
// light registration call it).
void NoteStageLightsChanged();

// Within its scope, on this thread, the stage's light colour queries use the light index.
class StageLightIndexScope {
public:
    explicit StageLightIndexScope(Stage* stage);
    ~StageLightIndexScope();
    StageLightIndexScope(const StageLightIndexScope&) = delete;
    StageLightIndexScope& operator=(const StageLightIndexScope&) = delete;

private:
    Stage* previous_;
};
