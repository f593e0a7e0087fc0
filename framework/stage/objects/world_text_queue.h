// Texts standing in the stage (a text decal's words), queued as copies with the renderer for
// the frame it prepares. The renderer registers its queue before any stage draws; without one
// no text is queued.
#pragma once

#include <cstdint>

class StageRenderer;
struct dr_font_t;

// Queues the text at the stage position (x, y, z) with the angle, scale, font, colour (r, g,
// b, a) and blend mode; a null text is an empty one.
using WorldTextQueue = void (*)(StageRenderer* renderer, const float* position, float angle, float scale,
                                dr_font_t* font, const char* text, const float* colour, int32_t blend_mode);

void SetWorldTextQueue(WorldTextQueue queue);
// Null until the renderer registered its queue.
WorldTextQueue GetWorldTextQueue();
