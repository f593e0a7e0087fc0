// What the stage view overlays compute apart from drawing: the object summary of a chunk and
// the arithmetic of the ground grid (its fade with distance, its emphasised lines and the range
// of chunks a view covers).
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"

class StageObject;

// ---- Drawing helpers the overlay passes share (nothing happens without graphics). ----
// A packed line colour: alpha in the top byte, then red, green, blue, each x 255 truncated.
uint32_t PackOverlayColour(float red, float green, float blue, float alpha);
// The current colour and alpha packed as above.
uint32_t CurrentOverlayColour();
void SetOverlayColour(float red, float green, float blue, float alpha);
void DrawOverlayLine3D(const vec3_t& from, const vec3_t& to, uint32_t argb);
// A closed line of the segments around (x, y) at the default depth, from (x + radius, y).
void DrawOverlayCircle(float x, float y, float radius, int segments);
// The segment count of a circle of the radius: min(512, trunc(radius / 2 + 10)).
int OverlayCircleSegments(float radius);

// The counts of the per-type lists (indexed by type id 0 .. 7) as "2 LIGHTS, 1 ACTORS": every
// non-empty list in type-id order, "UNKNOWN" for id 0; "No objects" when all are empty.
String FormatStageObjectCounts(const Array<StageObject*> lists[8]);

// The ground grid fades out with the distance from the camera to the point under the screen's
// centre: (5000 - distance) / 1000 within 0 .. 1; nothing is drawn at 0.
float GroundGridFade(float distance);

// Whether grid line n is emphasised with the period: every period-th line from 0; with a period
// of 0 (or below) only line 0.
bool IsGroundGridLineEmphasised(int32_t line, int32_t period);

// The chunks a view of [view_min, view_max] covers along one axis, one chunk of margin on each
// side: first <= chunk < end, both within 0 .. chunk_count (empty when first >= end).
void GroundGridChunkRange(float view_min, float view_max, int32_t cells_per_chunk, int32_t chunk_count, int32_t* first,
                          int32_t* end);
