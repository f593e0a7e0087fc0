// What the editor's stage map views share when they draw a stage's map into a marker: the
// marker sized to the stage's aspect on a black field, images drawn as quads in the current
// colour, and rectangle frames.
#pragma once

struct dr_bitmap_t;
class Stage;
class UIComp;

// Sizes the map marker to the stage's aspect (its width kept), pushes its transform and fills
// it black at its alpha, leaving the text transform plain; the marker's width, height and
// alpha come back. False, with nothing pushed, for a stage without a size.
bool BeginStageMapDraw(UIComp* map, const Stage* stage, float* width, float* height, float* alpha);
// The bitmap as one quad over (x0, y0)-(x1, y1) in the current colour, texture 0..1.
void DrawMapImageQuad(dr_bitmap_t* bitmap, float x0, float y0, float x1, float y1);
// The four edges of the rectangle at (x, y) of that width and height.
void DrawMapFrame(float x, float y, float width, float height);
// Whether the image is one of its own, not the placeholder of a missing one.
bool IsRealMapImage(const dr_bitmap_t* image);
