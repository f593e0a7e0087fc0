// The broad phase shared by the stage queries: the objects of some layers whose bounds box
// meets a box, from the spatial database and from the type lists for objects it does not hold.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/geometry.h"

class Stage;
class StageObject;

// The layer bit of a kind of stage object (its type id), as the broad phase takes layers.
constexpr uint32_t StageObjectLayer(int32_t type) { return 1u << type; }
// The spatial database's objects of the layers whose boxes meet the box (min x y z, max x y z),
// at most capacity of them written to items; the count the database reports, or -1 when the
// stage has no database. With any_order the objects may come in any order (for a caller that
// only asks whether one of them does something); the same objects come either way.
int32_t QuerySpatialDatabaseBox(Stage* stage, uint32_t layers, const float* box, StageObject** items,
                                int32_t capacity, bool any_order = false);
// The spatial database's objects of the layers whose boxes meet the box, at most 16384 of them;
// none when the stage has no database.
std::vector<StageObject*> QuerySpatialDatabaseObjectsInBox(Stage* stage, uint32_t layers, const float* box,
                                                           bool any_order = false);
// Objects of the layers (bit 1 << type id) whose bounds box overlaps box (min x y z, max x y z).
std::vector<StageObject*> QueryStageObjectsInBox(Stage* stage, uint32_t layers, const float* box,
                                                 bool any_order = false);
// The box around the segment widened by radius each way.
void SegmentBox(const vec3_t& from, const vec3_t& to, float radius, float* box);
