// The path component: a line through a list of points, straight or with curved corners, drawn
// with a stretchable line bitmap; the points are saved as text and edited in the UI designer.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/graphics/services/bitmap_strip.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

struct dr_bitmap_t;

// One point of a path, in unscaled units relative to the component's origin.
struct PathPoint {
    float x, y;
    float direction_x, direction_y;  // unit vector to the next point; 0, 0 for the last
    float bend_x, bend_y;            // inner points: neighbours' midpoint minus the point
    float distance;                  // straight length from the first point
};

class UICompPath : public UIComp {
public:
    static const int32_t kType = UICOMP_PATH;
    static constexpr const char* kClassName = "UICompPath";

    UICompPath();
    ~UICompPath() override;

    UIComp* Clone(const char* new_name) override;
    void Draw() override;
    void OnRefreshed() override;
    void ChangeResourceState(int32_t mode) override;
    void ResizeToDesignerPointer(float dt) override;
    bool HandleDesignerEvent(const dr_event_t* event) override;
    void Refresh() override;
    bool IsInsideClipArea() const override { return true; }
    bool CopyValues(const UIComp* template_comp) override;
    void UpdateLayout() override;

    // "path.line_thickness", "path.line_smoothness", "path.bm_line_tripatch", "path.points".
    static void BuildProperties(UICompPropertyList* list);

    // Rebuilds the point list from "path.points": 'x,y' entries separated by ';'; an empty
    // entry or one of 512 characters or more ends the list; a number of 64 characters or more
    // reads as 0. Geometry is left for OnRefreshed.
    void ParsePoints();
    // The point list as text: "%.0f,%.0f" per point, joined by ';'.
    String FormatPoints() const;
    // Directions, distances and bends of the point list.
    void UpdateGeometry();
    // The point at distance along the path, times the final scale.
    void GetPositionAtDistance(bool smooth, float distance, float* x, float* y) const;
    // Point-list edits; the caller runs OnRefreshed afterwards.
    void AddPoint(float x, float y);
    void InsertPoint(int index, float x, float y);
    void RemovePoint(int index);
    // The point nearest to the screen point whose distance is below radius; -1 when none.
    int FindPointNear(float screen_x, float screen_y, float radius) const;

    float line_thickness;        // "path.line_thickness"
    float line_smoothness;       // "path.line_smoothness"
    dr_bitmap_t* bm_line_tripatch;  // "path.bm_line_tripatch"
    String points_text;          // "path.points"
    Array<PathPoint> points;
    int selected_point;          // -1 for none

private:
    // GetPositionAtDistance in unscaled units.
    void PositionAtDistance(bool smooth, float distance, float* x, float* y) const;
    // Total straight length; 0 without points.
    float TotalLength() const;
    // A designer pointer position in unscaled component units.
    void ToComponentUnits(float screen_x, float screen_y, float* x, float* y) const;
    // Straight segments, or the smooth curve in 5-unit pieces, each through draw_piece.
    void DrawSmoothPieces(void (*draw_piece)(void* context, float x0, float y0, float x1, float y1),
                          void* context) const;
    void DrawEditOverlay() const;
};
