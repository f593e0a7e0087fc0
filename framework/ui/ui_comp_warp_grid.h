// The warp grid component: one bitmap drawn through a grid of vertices that a warp (wind, heat
// haze or an alpha ripple) displaces every frame.
#pragma once

#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

struct dr_bitmap_t;
struct dr_batch_vertex_t;

enum UIWarpType : int32_t {
    UI_WARP_NONE = 0,
    UI_WARP_WIND = 1,
    UI_WARP_RIPPLE = 2,
    UI_WARP_HEAT_HAZE = 3,
    UI_WARP_ALPHA_RIPPLE = 4  // "APLHA_RIPPLE" in UI files
};

class UICompWarpGrid : public UIComp {
public:
    static const int32_t kType = UICOMP_WARPGRID;
    static constexpr const char* kClassName = "UICompWarpGrid";
    // Widths and heights above this are refused.
    static const int32_t kMaxGridSide = 1024;

    UICompWarpGrid();
    ~UICompWarpGrid() override;

    UIComp* Clone(const char* new_name) override;
    void Update(float dt) override;
    void Draw() override;
    void ChangeResourceState(int32_t mode) override;
    void ResizeToDesignerPointer(float dt) override;
    void Refresh() override;
    bool CopyValues(const UIComp* template_comp) override;
    void UpdateLayout() override;

    static void BuildProperties(UICompPropertyList* list);

    // Sets the grid size and (re)allocates the vertex arrays, then lays out the base vertices;
    // a side above 1024 (or negative) is refused with a popup and nothing changes.
    void AllocateGridVertices(int32_t grid_width, int32_t grid_height);
    // Base vertices over the bitmap's pixel size (nothing without a bitmap or arrays).
    void LayoutBaseVertices();
    // Copies the base vertices over the warped ones and displaces them by the warp.
    void WarpVertices();

    dr_bitmap_t* bitmap;             // "warpgrid.bitmap"
    int32_t warp_type;               // "warpgrid.warp_type"
    double warp_akey;                // "warpgrid.warp_akey": warp time
    double warp_time_multiplier;     // "warpgrid.warp_time_multiplier"
    float warp_angle;                // "warpgrid.warp_angle", radians
    float warp_power;                // "warpgrid.warp_power"
    float warp_source_pos[2];        // "warpgrid.warp_source_pos"
    float warp_target_pos[2];        // "warpgrid.warp_target_pos"
    int32_t grid_size[2];            // "warpgrid.grid_size": vertices across and down

    dr_batch_vertex_t* base_vertices;
    dr_batch_vertex_t* warped_vertices;
    int32_t vertex_count;
    int32_t allocated_width, allocated_height;

private:
    void FreeVertices();
    void DrawOverlay() const;
};
