// What a directional light's shadow map needs of the renderer and the cameras: the boxes drawn
// this frame and seen by the active camera, the shadow casters queued into the light's depth
// buckets, and the effects letting go of a shadow map about to be destroyed. The renderer
// registers it before any stage draws; without it a light fits its volume to the stage alone,
// unclipped, and queues no casters.
#pragma once

class SOLight;
class Stage;
class StageRenderer;
struct dr_bitmap_t;

struct LightShadowRendering {
    // The effects forget the map (they may hold it as their shadow texture).
    void (*forget_shadow_map)(dr_bitmap_t* map) = nullptr;
    // The box of what the renderer draws this frame and its ground box with whether that is
    // valid (each min x y z, max x y z).
    void (*get_drawn_boxes)(const StageRenderer* renderer, float* shadow_box, float* ground_box,
                            bool* ground_valid) = nullptr;
    // The box the stage's active camera sees; false without an active camera.
    bool (*get_active_camera_box)(const Stage* stage, float* box) = nullptr;
    // Queues the casters standing in the light's shadow box; with skip_baked, not those
    // already in their terrain's cached depth geometry.
    void (*queue_shadow_casters)(SOLight* light, bool skip_baked) = nullptr;
};

void SetLightShadowRendering(const LightShadowRendering* rendering);
// Null until the renderer registered its part.
const LightShadowRendering* GetLightShadowRendering();
