// The base delegate's drawing of the running stage: the clear colour from the stage's fog, the
// view through an off-screen target when the render scale or a screen filter needs one, and the
// distance and frustum tests of stage chunks.
#include <cmath>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/screen_filters.h"
#include "framework/physics/roadmaps/grid_pathfinder.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/shader_effect.h"
#include "framework/render/stage_renderer.h"
#include "framework/screens/screen_manager.h"
#include "framework/actors/so_actor.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/debug_helpers.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/so_sound_source.h"
#include "framework/stage/stage.h"

namespace {

const int32_t kColourTargetFormat = 8;
const int32_t kDepthTargetFormat = 3;
// Chunks farther than 6000 units from the camera are not drawn; farther than 10000 they are
// not kept visible.
const float kChunkDrawDistanceSquared = 36000000.0f;
const float kChunkVisibilityDistanceSquared = 100000000.0f;
// The editor's fog fades out between these camera heights.
const float kFogFadeStartHeight = 4000.0f;
const float kFogFadeLength = 3000.0f;

CobaltfernFramework& Framework() { return CobaltfernFramework::Instance(); }

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

float DistanceSquared(const float* a, const float* b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Any enabled, active chain filter that reads the image or wants a target of its own.
bool FilterNeedsScene() {
    const Array<CobaltfernFilter*>& filters = Framework().screen_filters;
    for (int i = 0; i < filters.Count(); i++) {
        CobaltfernFilter* filter = filters[i];
        if (filter && filter->enabled && filter->IsActive() &&
            (filter->RequiresInputTexture() || filter->RequiresRenderTarget())) {
            return true;
        }
    }
    return false;
}

// Creates the target under the name with that size, or resizes the one made before.
dr_bitmap_t* EnsureTarget(dr_bitmap_t* target, const char* name, int32_t format, int width, int height) {
    dr_graphics_api_t* graphics = Graphics();
    if (target) {
        if (target->width != width || target->height != height) graphics->DR_Graphics_ResizeBitmap(target, width, height);
        return target;
    }
    const dr_bitmap_params_t params = RenderTargetParams(format, width, height);
    return graphics->DR_Graphics_CreateBitmap(name, &params);
}

void ResetDrawingState() {
    dr_graphics_api_t* graphics = Graphics();
    graphics->DR_Graphics_SetRenderState(2, 0);
    graphics->DR_Graphics_SetRenderState(4, 0);
    graphics->DR_Graphics_SetBlend(1);
    const float one = 1.0f;
    graphics->DR_Graphics_SetAlpha(&one);
    graphics->DR_Graphics_SetColor(&one, &one, &one);
    ScreenManager::Instance().ResetUIRenderState();
}

// The bitmap over the whole screen area with the current colour.
void DrawOverScreen(dr_bitmap_t* bitmap) {
    dr_graphics_api_t* graphics = Graphics();
    ScreenManager& screens = ScreenManager::Instance();
    const float x0 = screens.offset_x, y0 = screens.offset_y;
    const float x1 = x0 + SOCamera::ScreenWidth(), y1 = y0 + SOCamera::ScreenHeight();
    const float z = graphics->DR_Graphics_GetDepthDefault();
    const dr_color_t colour = graphics->DR_Graphics_GetColor();
    auto byte = [](float value) {
        return static_cast<uint32_t>(std::lround(std::fmin(std::fmax(value, 0.0f), 1.0f) * 255.0f));
    };
    const uint32_t argb = byte(colour.a) << 24 | byte(colour.r) << 16 | byte(colour.g) << 8 | byte(colour.b);
    const dr_batch_vertex_t quad[4] = {
        {x0, y0, z, argb, 0.0f, 0.0f},
        {x1, y0, z, argb, 1.0f, 0.0f},
        {x0, y1, z, argb, 0.0f, 1.0f},
        {x1, y1, z, argb, 1.0f, 1.0f},
    };
    graphics->DR_Graphics_DrawBitmapQuad(bitmap, quad);
}

// A closed line around (x, y) in the stage plane.
void DrawCircle(float x, float y, float radius, int segments) {
    dr_graphics_api_t* graphics = Graphics();
    const float step = 6.2831853f / static_cast<float>(segments);
    for (int i = 0; i < segments; i++) {
        const float x0 = x + radius * std::cos(step * static_cast<float>(i));
        const float y0 = y + radius * std::sin(step * static_cast<float>(i));
        const float x1 = x + radius * std::cos(step * static_cast<float>(i + 1));
        const float y1 = y + radius * std::sin(step * static_cast<float>(i + 1));
        graphics->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1);
    }
}

void SetTint(float red, float green, float blue, float alpha) {
    dr_graphics_api_t* graphics = Graphics();
    graphics->DR_Graphics_SetColor(&red, &green, &blue);
    graphics->DR_Graphics_SetAlpha(&alpha);
}

// A filled square of the side centred on (x, y) in the stage plane, tinted by the temperature
// at alpha 0.8.
void DrawTemperatureSquare(float x, float y, float side, float temperature) {
    const TemperatureColour c = GetTemperatureColour(temperature);
    SetTint(c.red, c.green, c.blue, 0.8f);
    const float left = x - 0.5f * side, top = y - 0.5f * side;
    Graphics()->DR_Graphics_DrawRect(&left, &top, &side, &side);
}

void DrawTemperatureText(dr_font_t* font, float x, float y, float scale, float temperature) {
    dr_graphics_api_t* graphics = Graphics();
    if (!font || !graphics->DR_Graphics_DrawText) return;
    const float angle = 0.0f;
    if (graphics->DR_Graphics_SetTextTransform) graphics->DR_Graphics_SetTextTransform(&scale, &scale, &angle);
    graphics->DR_Graphics_DrawText(font, &x, &y, "%.0f", static_cast<double>(temperature));
}

// Every visible cell's temperature (within 60) as a 30-unit square, the one under the pointer as
// a 60-unit square with its value, then each visible cell's temperature within 120 as text;
// drawn on the ground under the camera's transforms.
void DrawTemperatureGrid(Stage* stage, SOCamera* camera) {
    dr_graphics_api_t* graphics = Graphics();
    if (!graphics || !graphics->DR_Graphics_DrawRect || !stage || !camera) return;
    const float cell = 60.0f;
    dr_font_t* font = graphics->DR_Graphics_GetFont ? graphics->DR_Graphics_GetFont("core/console.mft") : nullptr;
    const int centre_align = 4 | 8;  // centred both ways
    // The plain 2D state of the screens, under the camera's transforms, over whatever the
    // stage drew (no depth test).
    ScreenManager::Instance().ResetUIRenderState();
    if (graphics->DR_Graphics_SetTextAlign) graphics->DR_Graphics_SetTextAlign(&centre_align);
    if (graphics->DR_Graphics_SetRenderState) graphics->DR_Graphics_SetRenderState(2, 0);
    camera->PushTransforms();
    Array<vec3_t> shown;
    for (int32_t row = 0; row < stage->height; row++) {
        for (int32_t column = 0; column < stage->width; column++) {
            const vec3_t centre = {(static_cast<float>(column) + 0.5f) * cell, (static_cast<float>(row) + 0.5f) * cell,
                                   0.0f};
            // On the screen (a cell's width of margin).
            const vec3_t seen = camera->ProjectToScreen(centre);
            if (seen.x < -cell || seen.y < -cell || seen.x > SOCamera::ScreenWidth() + cell ||
                seen.y > SOCamera::ScreenHeight() + cell) {
                continue;
            }
            shown.Add(centre);
            DrawTemperatureSquare(centre.x, centre.y, 30.0f, stage->GetTemperatureModifierAtPosition(centre, cell));
        }
    }
    const ScreenManager& screens = ScreenManager::Instance();
    const vec3_t pointed = stage->ProjectScreenPointToGroundPlane(screens.mouse_x, screens.mouse_y);
    const float here = stage->GetTemperatureModifierAtPosition(pointed, cell);
    DrawTemperatureSquare(pointed.x, pointed.y, cell, here);
    SetTint(1.0f, 1.0f, 1.0f, 1.0f);
    DrawTemperatureText(font, pointed.x, pointed.y, 0.75f, here);
    for (int i = 0; i < shown.Count(); i++) {
        DrawTemperatureText(font, shown[i].x, shown[i].y, 0.5f, stage->GetTemperatureModifierAtPosition(shown[i], 120.0f));
    }
    camera->PopTransforms();
    if (graphics->DR_Graphics_SetRenderState) graphics->DR_Graphics_SetRenderState(2, 1);
    const int top_left = 0;
    if (graphics->DR_Graphics_SetTextAlign) graphics->DR_Graphics_SetTextAlign(&top_left);
}

}  // namespace

dr_bitmap_t** GetEditorSymbols() {
    static dr_bitmap_t* symbols[8] = {};
    return symbols;
}

int EditorCircleSegments(float radius) {
    const int segments = static_cast<int>(radius * 0.5f + 10.0f);
    return segments > 512 ? 512 : segments;
}

void CobaltfernDelegate::DrawStageObjectInEditor(StageObject* object, bool selected) {
    dr_graphics_api_t* graphics = Graphics();
    if (!graphics || !object || !object->stage) return;
    const vec3_t position = {object->transform.stage_position[0], object->transform.stage_position[1],
                             object->transform.stage_position[2]};
    const float x = position.x, y = position.y;
    const float depth = object->stage->GetTerrainHeightAtPosition(position, 10000.0f);
    graphics->DR_Graphics_SetDepthDefault(&depth);
    switch (object->type) {
        case SO_TYPE_LIGHT: {
            const SOLight* light = static_cast<const SOLight*>(object);
            float largest = std::fmax(light->color[0], std::fmax(light->color[1], light->color[2]));
            if (largest <= 0.0f) largest = 1.0f;
            SetTint(light->color[0] / largest, light->color[1] / largest, light->color[2] / largest,
                    std::fmin(std::fmax(light->intensity, 0.0f), 1.0f));
            break;
        }
        case SO_TYPE_SOUND_SOURCE:
        case SO_TYPE_MARKER:
            SetTint(1.0f, 0.6f, 0.0f, 0.5f);
            break;
        case SO_TYPE_PARTICLE_EMITTER:
            SetTint(0.0f, 0.8f, 0.8f, 0.5f);
            break;
        default:
            break;
    }
    const float dot_x = x - 1.5f, dot_y = y - 1.5f, dot_size = 3.0f;
    graphics->DR_Graphics_DrawRect(&dot_x, &dot_y, &dot_size, &dot_size);
    dr_bitmap_t* symbol = object->type >= 0 && object->type < 8 ? GetEditorSymbols()[object->type] : nullptr;
    if (symbol && graphics->DR_Graphics_DrawBitmapRS) {
        const float zero = 0.0f;
        if (object->type == SO_TYPE_LIGHT) {
            // A dark light would vanish on dark ground: a black backing a little smaller first.
            const SOLight* light = static_cast<const SOLight*>(object);
            if ((light->color[0] + light->color[1] + light->color[2]) / 3.0f < 0.35f) {
                const float black = 0.0f, backing = 0.7f;
                const dr_color_t tint = graphics->DR_Graphics_GetColor();
                graphics->DR_Graphics_SetColor(&black, &black, &black);
                graphics->DR_Graphics_DrawBitmapRS(symbol, &x, &y, &zero, &backing);
                graphics->DR_Graphics_SetColor(&tint.r, &tint.g, &tint.b);
            }
        }
        const float scale = 0.75f;
        graphics->DR_Graphics_DrawBitmapRS(symbol, &x, &y, &zero, &scale);
    }
    if (!selected) return;
    switch (object->type) {
        case SO_TYPE_LIGHT: {
            const SOLight* light = static_cast<const SOLight*>(object);
            if (light->light_type == LIGHT_TYPE_POINT || light->light_type == LIGHT_TYPE_SPOT) {
                DrawCircle(x, y, light->radius, EditorCircleSegments(light->radius));
            }
            if (light->light_type == LIGHT_TYPE_SPOT) {
                const float x1 = x + light->direction[0] * light->radius;
                const float y1 = y + light->direction[1] * light->radius;
                graphics->DR_Graphics_DrawLine(&x, &y, &x1, &y1);
            }
            break;
        }
        case SO_TYPE_SOUND_SOURCE: {
            const float radius = static_cast<const SOSoundSource*>(object)->range;
            DrawCircle(x, y, radius, EditorCircleSegments(radius));
            break;
        }
        case SO_TYPE_MARKER: {
            // The label, "type: name" or the name alone, right of the marker.
            const SOMarker* marker = static_cast<const SOMarker*>(object);
            dr_font_t* font = CobaltfernFramework::Instance().engine_resources.small_font;
            if (font && graphics->DR_Graphics_DrawText) {
                const float label_x = x + 18.0f;
                if (!marker->marker_type.IsEmpty()) {
                    graphics->DR_Graphics_DrawText(font, &label_x, &y, "%s: %s", marker->marker_type.c_str(),
                                                   marker->GetId());
                } else {
                    graphics->DR_Graphics_DrawText(font, &label_x, &y, "%s", marker->GetId());
                }
            }
            const float angle = object->transform.GetStageAngle();
            const float x1 = x + std::cos(angle) * 20.0f, y1 = y + std::sin(angle) * 20.0f;
            graphics->DR_Graphics_DrawLine(&x, &y, &x1, &y1);
            break;
        }
        case SO_TYPE_DECAL:
            object->DrawDebug(true);
            break;
        case SO_TYPE_CAMERA:
            DrawCircle(x, y, 16.0f, 18);
            break;
        case SO_TYPE_ACTOR: {
            const SOActor* actor = static_cast<const SOActor*>(object);
            dr_font_t* font = CobaltfernFramework::Instance().engine_resources.small_font;
            if (actor->interactions.Count() > 0 && font && graphics->DR_Graphics_DrawText) {
                const float text_y = y + 8.0f;
                graphics->DR_Graphics_DrawText(font, &x, &text_y, "%d interactions", actor->interactions.Count());
            }
            break;
        }
        case SO_TYPE_PARTICLE_EMITTER:
            // The box of its bounds (min x y z, max x y z) in the current colour.
            DrawWireBox(object->bounds + 4, object->bounds + 7);
            break;
        default:
            break;
    }
}

void CobaltfernDelegate::SetupStageLighting(Stage* stage, SOCamera*) {
    dr_graphics_api_t* graphics = Graphics();
    if (!graphics) return;
    if (!stage) {
        graphics->DR_Graphics_ClearDepth(1.0f);
        return;
    }
    // The fog colour's alpha is its intensity.
    float colour[3] = {0.0f, 0.0f, 0.0f};
    if (stage->fog.enabled) {
        for (int i = 0; i < 3; i++) colour[i] = stage->fog.color[i] * stage->fog.color[3];
    }
    graphics->DR_Graphics_Clear(colour[0], colour[1], colour[2], 1.0f, 1.0f);
}

void CobaltfernDelegate::RenderStage(Screen*, Stage* stage, SOCamera* camera) {
    dr_graphics_api_t* graphics = Graphics();
    if (!graphics || !stage) return;
    CobaltfernFramework& framework = Framework();
    // 1. The cameras keep no render scale of their own: the setting is the scale.
    const float render_scale = framework.GetSettingFloat(SETTING_render_scale);
    // 2. The two capture flags: the frame history's capture switch and the screen manager's
    // forced render target (a screenshot or a captured frame being drawn) want the scene in a
    // texture as well.
    const bool capturing =
        framework.GetSettingBoolean(SETTING_capture_frame_history) || ScreenManager::Instance().force_render_target;
    const bool off_screen = std::fabs(render_scale - 1.0f) >= 0.000001f || capturing || FilterNeedsScene();
    if (off_screen) {
        // 3.
        const int width = static_cast<int>(SOCamera::ScreenWidth() * render_scale);
        const int height = static_cast<int>(SOCamera::ScreenHeight() * render_scale);
        colour_target = EnsureTarget(colour_target, "rt_color", kColourTargetFormat, width, height);
        depth_target = EnsureTarget(depth_target, "rt_depth", kDepthTargetFormat, width, height);
        graphics->DR_Graphics_PushRenderTargetWithDepth(colour_target, depth_target);
        graphics->DR_Graphics_ClearRGB(0.0f, 0.0f, 0.0f);
        stage->Draw(camera);
        graphics->DR_Graphics_PopRenderTargets();
    } else {
        // 4.
        stage->Draw(camera);
    }
    // 5.
    ResetDrawingState();
    // 6.
    if (off_screen) {
        if (dr_bitmap_t* final_image = framework.ApplyScreenFilters(colour_target)) {
            graphics->DR_Graphics_SetBlend(3);
            DrawOverScreen(final_image);
            graphics->DR_Graphics_SetBlend(1);
        }
    } else {
        const Array<CobaltfernFilter*>& filters = framework.screen_filters;
        for (int i = 0; i < filters.Count(); i++) {
            if (filters[i] && filters[i]->enabled && filters[i]->IsActive()) filters[i]->Apply(nullptr, nullptr, nullptr);
        }
    }
    // 7. The cameras have no end-of-frame step: their view is rebuilt when it is next asked.
    // 8. With "draw_pathfinding_connections" on, the debug roadmap (on a stage without roadmaps
    // the grid path finding draws its connections); every roadmap whose "draw_roadmap_<name>"
    // switch is on.
    if (stage && (!stage->roadmaps || !stage->roadmaps->enabled) && stage->grid_pathfinder &&
        framework.GetSettingBoolean(SETTING_draw_pathfinding_connections)) {
        stage->grid_pathfinder->DebugDraw();
    }
    if (stage && stage->roadmaps && stage->roadmaps->enabled) {
        if (framework.GetSettingBoolean(SETTING_draw_pathfinding_connections)) stage->roadmaps->DrawDebugRoadmap();
        const Array<String>& switches = GetRoadmapDrawSwitchNames();
        for (int i = 0; i < switches.Count(); i++) {
            const KeyValueBoolean* on = framework.settings.FindKeyValueBoolean(switches[i].c_str());
            if (on && on->value) stage->roadmaps->DrawRoadmap(i);
        }
    }
    // 9. With "draw_temperatures" on, the temperature grid.
    if (framework.GetSettingBoolean(SETTING_draw_temperatures)) DrawTemperatureGrid(stage, camera);
    // 10. With "show_fps" on, every actor the stage renderer found visible has its renderer
    // draw its debug view.
    if (Framework().GetSettingBoolean(SETTING_show_fps) && stage->renderer) {
        const Array<StageObject*>& actors = stage->renderer->visible_objects[SO_TYPE_ACTOR];
        for (int i = 0; i < actors.Count(); i++) {
            SOActor* actor = static_cast<SOActor*>(actors[i]);
            if (actor->actor_type && actor->actor_type->renderer) actor->actor_type->renderer->DrawDebugText(actor);
        }
    }
    // 11.
    OnStageRendered(stage, camera);
    ScreenManager::Instance().ResetUIRenderState();
}

TemperatureColour GetTemperatureColour(float temperature) {
    const auto clamp = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    const float l = clamp((temperature + 20.0f) / 40.0f);
    const float m = (l - 0.5f) * 2.0f;
    TemperatureColour colour;
    colour.green = clamp(1.0f - std::fabs(m));
    colour.blue = clamp(1.0f - 2.0f * l);
    colour.red = clamp(m + colour.green);
    return colour;
}

bool CobaltfernDelegate::IsChunkVisible(StageChunk* chunk, SOCamera* camera) {
    if (Framework().GetSettingBoolean(SETTING_render_all_stage_chunks)) return true;
    if (!chunk || !camera) return false;
    if (DistanceSquared(chunk->center, camera->transform.stage_position) > kChunkDrawDistanceSquared) return false;
    // Grown so that tall things standing near the chunk's edge still count.
    const float w = static_cast<float>(chunk->width * Stage::GetCellSize());
    const float box[6] = {chunk->bounds_min[0] - 0.8f * w, chunk->bounds_min[1] - 0.8f * w, chunk->bounds_min[2] - w,
                          chunk->bounds_max[0] + 0.8f * w, chunk->bounds_max[1] + 0.8f * w, chunk->bounds_max[2] + w};
    return camera->IsBoxVisible(box);
}

void CobaltfernDelegate::UpdateVisibility(StageChunk* chunk, SOCamera* camera) {
    if (!chunk || !camera) return;
    if (!Framework().GetSettingBoolean(SETTING_render_all_stage_chunks) &&
        DistanceSquared(chunk->center, camera->transform.stage_position) > kChunkVisibilityDistanceSquared) {
        chunk->visibility = 0;
        return;
    }
    chunk->UpdateVisibility(&camera->frustum);
}

float CobaltfernDelegate::GetFogFactor(Stage* stage) {
    if (!stage || !stage->stage_editor_open || (stage->initialised && stage->game_started)) return 1.0f;
    SOCamera* camera = stage->active_camera;
    if (!camera) return 1.0f;
    const float height = std::fabs(camera->transform.stage_position[2]);
    if (height < kFogFadeStartHeight) return 1.0f;
    const float factor = 1.0f - std::fmin((height - kFogFadeStartHeight) / kFogFadeLength, 1.0f);
    ShaderEffectRegistry::Instance().fog_color[3] *= factor;
    return factor;
}
