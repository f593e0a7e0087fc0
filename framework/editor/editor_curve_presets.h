// What the float and colour curve editors share: the presets file and its saving, preset names,
// the preset list's filter, the 52 x 42 preset thumbnails, the graph area of the "Visual" marker
// with its frame and grid, and the rules for placing a node among the others.
#pragma once

#include "engine/core/string.h"

class DMDatabase;
class DMNode;
class Screen;
struct dr_bitmap_t;

namespace editor_curves {

// Both editors keep their presets in one file, each in an array of its own.
constexpr const char* kPresetFile = "editor/preset_curves.xml";
constexpr const char* kPresetSavePath = "res://data/editor/preset_curves.xml";
constexpr int kThumbnailWidth = 52;
constexpr int kThumbnailHeight = 42;
// A press this near a node (and this far outside the graph) still reaches it.
constexpr float kHitRadius = 10.0f;
// An inserted node keeps more than this much time from its neighbours.
constexpr float kInsertGap = 0.02f;
// A dragged node keeps this much time from its neighbours.
constexpr float kOrderGap = 0.001f;
constexpr int kKeyEscape = 27;
constexpr int kKeyShift = 16;
constexpr int kLeftButton = 510;
// The orange of the curve, its nodes and the thumbnails.
constexpr float kOrange[3] = {1.0f, 0.5647059f, 0.0f};

// Letters A-Z and a-z, digits and '_', at least one.
bool IsValidPresetName(const char* name);
// The value as the presets file keeps it: written with "%g" and read back.
float StoredValue(float value);
// The number under the key of the node ("t%d" and the like of the index); false when missing.
// A text that is no number reads 0, as does NaN.
bool ReadPresetNumber(const DMNode* node, const char* key_format, int index, float* out);
// Whether the name passes the filter (case-sensitive; an empty filter passes every name).
bool PassesFilter(const char* name, const char* filter);
// The "Filter" edit box of the screen with its blanks removed (written back when it had some);
// true, with *filter replaced, when that text differs from *filter.
bool UpdateFilter(Screen* screen, String* filter);

// Writes the database over the presets file where the search paths find it; in the
// development environment beside its source, a missing file where new content goes. A failed
// save takes the node just set out of the array again (and the array, when the save made it),
// so that memory holds nothing the file does not; false then.
bool SavePresets(DMDatabase* database, const char* array_id, const char* node_id, bool array_existed);

// The popups "Invalid curve" of a curve of that many nodes from first_t to last_t; true when
// it has at least two nodes from t = 0 to t = 1.
bool CheckCurve(int node_count, float first_t, float last_t);

// A preset thumbnail: the 52 x 42 colour render target of that name, pushed as the render
// target and cleared to (0.225, 0.225, 0.225); null (nothing pushed) when it cannot be made.
dr_bitmap_t* BeginThumbnail(const char* name);
void EndThumbnail();
void ReleaseBitmap(dr_bitmap_t** bitmap);

// The graph: the "Visual" marker's area on the screen.
struct GraphArea {
    bool valid = false;
    float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
    float ui_scale = 1.0f;  // the marker's effective scale
    float bottom() const { return top + height; }
    // The point grown by the margin on every side lies inside.
    bool Contains(float x, float y, float margin) const;
    // Time and value of a screen point, each clamped to 0..1.
    float TimeAt(float x) const;
    float ValueAt(float y) const;
    float XOf(float t) const { return left + t * width; }
    float YOf(float v) const { return bottom() - v * height; }
};
GraphArea GetGraphArea(const Screen* screen);
// The frame in (0.75, 0.75, 0.75) at half the alpha, then the nine vertical and nine
// horizontal grid lines at 0.3 of it.
void DrawGraphFrame(const GraphArea& area, float alpha);

float Clamp01(float value);
// To the nearest tenth (floor of value x 10 + 0.5, over 10).
float SnapToTenth(float value);

// Where a node of time u goes among nodes of ascending times (time_of(i) for i < count): the
// index before the first node later than u when u keeps more than the gap from it and from
// the node before it (the first node's predecessor counts as -0.1); after the last node when
// u is more than the gap after it, or in any case with one node or none. -1: nowhere.
template <typename TimeOf>
int InsertionIndex(int count, const TimeOf& time_of, float u) {
    for (int j = 0; j < count; j++) {
        const float t = time_of(j);
        if (!(u < t)) continue;
        const float previous = j == 0 ? -0.1f : time_of(j - 1);
        return u - previous > kInsertGap && t - u > kInsertGap ? j : -1;
    }
    if (count <= 1) return count;
    return u > time_of(count - 1) + kInsertGap ? count : -1;
}

// The time of a dragged node kept after its predecessor and before its successor.
template <typename TimeOf>
float KeepOrder(int count, const TimeOf& time_of, int index, float t) {
    if (index > 0 && time_of(index - 1) >= t) t = time_of(index - 1) + kOrderGap;
    if (index + 1 < count && time_of(index + 1) <= t) t = time_of(index + 1) - kOrderGap;
    return t;
}

}  // namespace editor_curves
