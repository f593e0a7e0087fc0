#include "framework/render/renderables.h"

#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "framework/actors/so_actor.h"
#include "framework/render/stage_renderer.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/engine_resources.h"
#include "framework/stage/objects/so_camera.h"

namespace {

const double kTwoPi = 6.283185307179586;

}  // namespace

float GlowPulse(double seconds) { return static_cast<float>((std::cos(seconds * kTwoPi) + 1.0) * 0.5); }

void StageObjectRenderableGlow::Render(StageRenderer* renderer, StageObject* object) {
    if (!renderer || !object) return;
    QuadBatcher* batcher = renderer->GetQuadBatcherForLayer(-200.0f);
    dr_bitmap_t* bitmap = dr && dr->graphics ? dr->graphics->DR_Graphics_GetBitmap("lights/light-white.png") : nullptr;
    const double seconds = static_cast<double>(ScreenManager::Instance().ui_time) / 1000.0;
    const float g = GlowPulse(seconds);
    const float colour[4] = {g, g, g, g};
    const float* p = object->transform.stage_position;
    batcher->AddRotatedQuad(bitmap, p[0], p[1], p[2], 0.0f, 2.0f, BLEND_MULTIPLY_ADD, colour);
}

bool StageObjectRenderableHealthBar::AppliesToType(int32_t type) const { return type == SO_TYPE_ACTOR; }

void StageObjectRenderableHealthBar::Render(StageRenderer* renderer, StageObject* object) {
    if (!renderer || !object || object->type != SO_TYPE_ACTOR || !renderer->camera) return;
    SOActor* actor = static_cast<SOActor*>(object);
    const float hit_points = actor->attributes.hit_points;
    const float maximum = actor->attributes.max_hit_points;
    if (hit_points <= 0.0f || !(hit_points < maximum)) return;
    QuadBatcher* batcher = renderer->GetQuadBatcherForLayer(-200.0f);
    const vec3_t r = renderer->camera->GetRightAxis();
    const vec3_t up = renderer->camera->GetUpAxis();
    const float right[3] = {r.x, r.y, r.z};
    const float down[3] = {-up.x, -up.y, -up.z};
    const float* a = actor->collider_bounds.centre;
    const float h = actor->collider_bounds.half_height;
    const float px = a[0] - 15.0f * right[0], py = a[1] - 15.0f * right[1], pz = a[2] - (h + 10.0f) - 15.0f * right[2];
    const float background[4] = {0.0f, 0.0f, 0.0f, 0.7f};
    batcher->AddAxisQuad(px - right[0] - down[0], py - right[1] - down[1], pz - right[2] - down[2], 32.0f, 6.0f,
                         BLEND_NORMAL, background, right, down);
    const float fill[4] = {0.9f, 0.0f, 0.0f, 1.0f};
    batcher->AddAxisQuad(px, py, pz, 30.0f * hit_points / maximum, 4.0f, BLEND_NORMAL, fill, right, down);
}

void StageObjectRenderableText::Render(StageRenderer* renderer, StageObject* object) {
    if (!renderer || !object) return;
    const char* const missing = nullptr;
    const char* text = object->key_values.GetKeyValueString("text", missing);
    if (!text) return;
    const float white[4] = {1, 1, 1, 1};
    const float* p = object->transform.stage_position;
    renderer->world_texts.AddCopiedText(p[0], p[1], p[2], 0.0f, 1.0f, GetEngineResources().small_font, text, white,
                                        BLEND_NORMAL);
}
