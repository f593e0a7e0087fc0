// The minimap's picture: the whole stage rendered once from above into a colour target.
#include <stdint.h>

#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/stage.h"
#include "game/modules/minimap_module.h"

namespace {

// Formats of the targets: colour targets that can be drawn as bitmaps, and the depth target.
const int32_t kColourFormat = 8;
const int32_t kDepthFormat = 3;
// The largest side a render target may have.
const int32_t kMaximumTargetSide = 16383;
// Directional lights whose shadows are switched off while the map renders.
const int kShadowLightCount = 2;

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

void ReleaseTarget(dr_bitmap_t* bitmap) {
    dr_graphics_api_t* graphics = Graphics();
    if (!bitmap || !graphics) return;
    if (graphics->DR_Graphics_ReleaseBitmap) graphics->DR_Graphics_ReleaseBitmap(bitmap);
    if (graphics->DR_Graphics_RemoveBitmapHandle) graphics->DR_Graphics_RemoveBitmapHandle(bitmap);
}

dr_bitmap_t* CreateTarget(const char* name, int32_t format, int32_t width, int32_t height) {
    dr_graphics_api_t* graphics = Graphics();
    if (!graphics || !graphics->DR_Graphics_CreateBitmap) return nullptr;
    const dr_bitmap_params_t params = RenderTargetParams(format, width, height);
    return graphics->DR_Graphics_CreateBitmap(name, &params);
}

// The target at that size: kept when it has it, else released and made again.
void EnsureTarget(dr_bitmap_t** target, const char* name, int32_t width, int32_t height) {
    if (*target && (*target)->width == width && (*target)->height == height) return;
    ReleaseTarget(*target);
    *target = CreateTarget(name, kColourFormat, width, height);
}

dr_bitmap_t* LoadBitmap(const char* name) {
    dr_graphics_api_t* graphics = Graphics();
    return graphics && graphics->DR_Graphics_GetBitmap ? graphics->DR_Graphics_GetBitmap(name) : nullptr;
}

// The stage's first directional lights, in the order they joined it, and their shadow
// intensities; switched off while the map renders.
struct ShadowLights {
    SOLight* lights[kShadowLightCount] = {nullptr, nullptr};
    float intensities[kShadowLightCount] = {0.0f, 0.0f};

    void SwitchOff(Stage* stage) {
        int found = 0;
        for (StageObject* object : stage->type_lists[SO_TYPE_LIGHT]) {
            if (found >= kShadowLightCount) break;
            SOLight* light = static_cast<SOLight*>(object);
            if (!light || light->light_type != LIGHT_TYPE_DIRECTIONAL) continue;
            lights[found] = light;
            intensities[found] = light->shadow_intensity;
            light->shadow_intensity = 0.0f;
            found++;
        }
    }
    void Restore() {
        for (int i = 0; i < kShadowLightCount; i++) {
            if (lights[i]) lights[i]->shadow_intensity = intensities[i];
        }
    }
};

}  // namespace

void GloomkinModuleMinimap::LoadMarkerBitmaps() {
    marker_bitmaps_loaded = true;
    if (!bitmap_dead) bitmap_dead = LoadBitmap("minimap/dead.png");
    if (!bitmap_line) bitmap_line = LoadBitmap("core_game_gfx/line.png");
    if (!bitmap_connector) bitmap_connector = LoadBitmap("core_game_gfx/connector.png");
}

void GloomkinModuleMinimap::RenderStageMap(Stage* stage) {
    // The stage screen's UI can be loaded on the loading thread; rendering belongs to the main
    // thread, whose view set-up renders the map.
    if (!stage || !stage->initialised || !Graphics() || !DR_Threading_IsMainThread()) return;
    LoadMarkerBitmaps();
    // 2. The targets come first: a stage too small or too large for a target keeps its old
    // picture and is left untouched.
    const float pixels_per_cell = kCellUnits / units_per_map_pixel;
    const int32_t width = static_cast<int32_t>(static_cast<float>(stage->chunk_width) * pixels_per_cell);
    const int32_t height = static_cast<int32_t>(static_cast<float>(stage->chunk_height) * pixels_per_cell);
    if (width <= 0 || height <= 0 || width > kMaximumTargetSide || height > kMaximumTargetSide) return;
    EnsureTarget(&colour_target, kColourTargetName, width, height);
    EnsureTarget(&processing_target, kProcessingTargetName, width, height);
    dr_bitmap_t* depth_target = CreateTarget(kDepthTargetName, kDepthFormat, width, height);
    if (!colour_target || !depth_target || !stage->active_camera) {
        ReleaseTarget(depth_target);
        return;
    }
    // 1.
    stage->rendering_map_image = true;
    ShadowLights shadows;
    shadows.SwitchOff(stage);
    const StageFog saved_fog = stage->fog;
    StageFog no_fog = saved_fog;
    no_fog.enabled = false;
    stage->SetFog(no_fog);
    // 3, 4, 5. The objects' per-frame state is brought up to date without a simulation step: a
    // step would run the game's rules (its game-over check among them) from a picture.
    const float view_width = static_cast<float>(stage->chunk_width) * kCellUnits;
    const float view_height = static_cast<float>(stage->chunk_height) * kCellUnits;
    stage->DrawTopDownIntoTargets(stage->GetChunk(0), static_cast<float>(stage->width_units) * 0.5f,
                                  static_cast<float>(stage->height_units) * 0.5f, view_width, view_height,
                                  colour_target, depth_target, false);
    ReleaseTarget(depth_target);
    stage->SetFog(saved_fog);
    stage->rendering_map_image = false;
    shadows.Restore();
}
