// The broad phase shared by the stage queries: the objects of some layers whose bounds box
// meets a box, from the spatial database and from the type lists for objects it does not hold.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/geometry.h"

class Stage;
class StageObject;

// Objects of the layers (bit 1 << type id) whose bounds box overlaps box (min x y z, max x y z).
std::vector<StageObject*> QueryStageObjectsInBox(Stage* stage, uint32_t layers, const float* box);
// The box around the segment widened by radius each way.
void SegmentBox(const vec3_t& from, const vec3_t& to, float radius, float* box);
