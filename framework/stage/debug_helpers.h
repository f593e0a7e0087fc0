// Timed debug shapes: points, circles, wire boxes, 3D lines and texts that any code leaves in a
// stage to show what it does. Each stage owns one list; the stage's draw pass draws it (with
// "draw_debug_helpers" on) and deletes the shapes whose time is up.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

// One shape. A new shape never expires (expiry 0), is white, opaque and does not fade.
class DebugHelper {
public:
    virtual ~DebugHelper() = default;
    // Resets the 2D drawing state (text transform, alignment, alpha, colour, blend) and draws.
    virtual void Draw() = 0;

    // The colour in force for this shape: with fade on, alpha falls linearly to 0 over the
    // lifetime, reaching 0 at the expiry time; a lifetime below 1e-6 does not fade.
    void ApplyColor() const;
    // The alpha factor of the fade at the time now_ms.
    float FadeFactor(uint32_t now_ms) const;

    int32_t expiry_ms = 0;  // engine time at which the shape goes; 0 or negative: never
    float lifetime = 0.0f;  // seconds, also the span of the fade
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool fade = false;

protected:
    static void ResetDrawingState();
};

// A 3 x 3 white square at (x, y), depth z; its colour and fade are not applied.
class DebugHelperPoint : public DebugHelper {
public:
    DebugHelperPoint(float x, float y, float z) : position{x, y, z} {}
    void Draw() override;
    float position[3];
};

// A circle in the x-y plane at depth z, drawn as min(int(0.5 x radius + 10), 512) segments.
class DebugHelperCircle : public DebugHelper {
public:
    DebugHelperCircle(float x, float y, float z, float radius_) : centre{x, y, z}, radius(radius_) {}
    void Draw() override;
    static int SegmentCount(float radius);
    float centre[3];
    float radius;
};

// The edges of an axis-aligned box (DrawWireBox).
class DebugHelperBox : public DebugHelper {
public:
    DebugHelperBox(const float minimum_[3], const float maximum_[3]);
    void Draw() override;
    float minimum[3];
    float maximum[3];
};

// One 3D line.
class DebugHelperLine : public DebugHelper {
public:
    DebugHelperLine(float x0, float y0, float z0, float x1, float y1, float z1) : from{x0, y0, z0}, to{x1, y1, z1} {}
    void Draw() override;
    float from[3];
    float to[3];
};

// A line of text at (x, y), depth z, in the screen manager's designer font.
class DebugHelperText : public DebugHelper {
public:
    // The text is formatted through a 4095-byte buffer.
    DebugHelperText(float x, float y, float z, const char* format, ...) __attribute__((format(printf, 5, 6)));
    void Draw() override;
    float position[3];
    String text;
    float scale = 1.0f;
};

// The owning list of a stage's shapes, in the order they were added.
class DebugHelperList {
public:
    DebugHelperList() { helpers.shrink = true; }
    ~DebugHelperList() { Clear(); }
    DebugHelperList(const DebugHelperList&) = delete;
    DebugHelperList& operator=(const DebugHelperList&) = delete;

    // Takes the shape: a negative lifetime becomes 86400 s (a day); expiry = now + lifetime.
    void Add(DebugHelper* helper, float lifetime_seconds);
    // Takes the shape as it is (a shape with expiry 0 stays until Clear).
    void Append(DebugHelper* helper);
    // Deletes every shape; the storage stays.
    void Clear();
    // Draws every shape first to last, then deletes (last to first) the ones whose expiry time
    // is at least 1 and not later than the time read once after drawing.
    void DrawAndPrune();

    int Count() const { return helpers.Count(); }
    DebugHelper* Get(int index) const { return helpers[index]; }

private:
    Array<DebugHelper*> helpers;
};

// Draws the twelve edges of the box between the corners in the current colour: every ordered
// pair of distinct corners that agree in exactly two coordinates is one 3D line (so each edge
// is drawn twice, once per direction), both vertices carrying the colour packed as ARGB and
// the texture coordinate (0.5, 0.5).
void DrawWireBox(const float minimum[3], const float maximum[3]);

// The query volumes of the physics and other one-frame debug drawings: each kind becomes the
// nearest timed shape in the active stage's list, drawn once (lifetime 0).
struct DebugShape {
    enum Kind : int32_t { SPHERE = 1, BOX = 2, CONE = 3, SEGMENT = 4 };
    int32_t kind = 0;
    float a[3] = {0, 0, 0};  // sphere and box centre, cone apex, segment start
    float b[3] = {0, 0, 0};  // cone direction (unit), segment end
    float radius = 0.0f;     // sphere, cone and segment radius
    float extra = 0.0f;      // box edge, cone cosine
    float color[4] = {0, 1, 1, 1};
};

class Stage;

namespace DebugShapes {
// Into the stage's list (the active stage's when null): a sphere becomes a circle, a box a
// wire box, a cone two lines from the apex along its rim, a segment a line. Nothing while
// "draw_debug_helpers" is off (the list is pruned only by the draw pass, so shapes added then
// would pile up) or without a stage.
void Add(const DebugShape& shape, Stage* stage = nullptr);
}  // namespace DebugShapes
