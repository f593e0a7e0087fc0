// The renderer's part of the lights' shadow maps: the boxes it draws, the active camera's view,
// the actor shadow casters and the effects' shadow textures.
#include "framework/render/light_shadow_rendering.h"

#include <cstring>

#include "framework/render/actors/actor_shadows.h"
#include "framework/render/shader_effect.h"
#include "framework/render/stage_renderer.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"

namespace {

void ForgetShadowMap(dr_bitmap_t* map) { ShaderEffectRegistry::Instance().ForgetGlobalTexture(map); }

void GetDrawnBoxes(const StageRenderer* renderer, float* shadow_box, float* ground_box, bool* ground_valid) {
    memcpy(shadow_box, renderer->shadow_bounds, sizeof renderer->shadow_bounds);
    memcpy(ground_box, renderer->ground_bounds, sizeof renderer->ground_bounds);
    *ground_valid = renderer->ground_bounds_valid;
}

bool GetActiveCameraBox(const Stage* stage, float* box) {
    if (!stage->active_camera) return false;
    stage->active_camera->GetFrustumBounds(box);
    return true;
}

void QueueShadowCasters(SOLight* light, bool skip_baked) { QueueActorShadowCasters(light, skip_baked); }

}  // namespace

const LightShadowRendering* GetRendererLightShadowRendering() {
    static const LightShadowRendering rendering = {ForgetShadowMap, GetDrawnBoxes, GetActiveCameraBox,
                                                   QueueShadowCasters};
    return &rendering;
}
