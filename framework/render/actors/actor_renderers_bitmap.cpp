#include "framework/render/actors/actor_renderers_bitmap.h"

#include <cmath>
#include <cstring>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_store.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/render/actors/actor_shadows.h"
#include "framework/render/stage_renderer.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen.h"
#include "framework/services/engine_resources.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"

String (*g_floating_text_button_tags)(const char* text, int player, float scale) = nullptr;

namespace {

const float kTwoPi = 6.2831853f;

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The renderer that draws billboards: the main stage's, else the one handed in.
StageRenderer* MainRenderer(StageRenderer* given) {
    Stage* main = FrameworkServices::Instance().main_stage;
    return main && main->renderer ? main->renderer : given;
}

float LifeProgress(const SOActor* actor) { return actor->state_key; }

// The billboard quad: P - R h + U l, P + R h + U l, P - R h, P + R h.
void BuildBillboard(QuadVertex* out, const float* p, const SOCamera* camera, float width_scale, float height_scale,
                    const dr_bitmap_t* bitmap, uint32_t colour) {
    vec3_t r = {1, 0, 0}, u = {0, 0, -1};
    if (camera) r = camera->GetRightAxis(), u = camera->GetUpAxis();
    const float h = width_scale * static_cast<float>(bitmap->width) * 0.5f;
    const float l = height_scale * static_cast<float>(bitmap->height);
    const float sx[4] = {-1, 1, -1, 1}, up[4] = {1, 1, 0, 0};
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; i++) {
        out[i].x = p[0] + sx[i] * r.x * h + up[i] * u.x * l;
        out[i].y = p[1] + sx[i] * r.y * h + up[i] * u.y * l;
        out[i].z = p[2] + sx[i] * r.z * h + up[i] * u.z * l;
        out[i].color = colour;
        out[i].u = uv[i][0];
        out[i].v = uv[i][1];
    }
}

// The sprite colour: light colour x actor colour, alpha as given.
uint32_t SpriteColour(SOActor* actor, float alpha) {
    float light[4];
    GetActorLightColour(actor, light);
    const float* c = actor->attributes.color;
    return PackQuadColor(Clamp01(light[0] * c[0]), Clamp01(light[1] * c[1]), Clamp01(light[2] * c[2]), Clamp01(alpha));
}

}  // namespace

dr_bitmap_t* SelectBitmapFrame(dr_bitmap_t* bitmap, float progress) {
    if (!bitmap || bitmap->frame_count <= 1 || !bitmap->frames) return bitmap;
    float f = std::floor(progress * static_cast<float>(bitmap->frame_count));
    if (!(f >= -1e9f && f <= 1e9f)) f = 0.0f;
    int index = static_cast<int>(f) % bitmap->frame_count;
    if (index < 0) index += bitmap->frame_count;
    return &bitmap->frames[index];
}

void GetActorLightColour(SOActor* actor, float* rgba) {
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 1.0f;
    if (!actor || !actor->stage) return;
    const float* p = actor->transform.stage_position;
    actor->stage->GetLightColorAtPoint(vec3_t{p[0], p[1], p[2]}, true, false, 0.0f, rgba);
}

// ---- ActorRendererBitmap ----

void ActorRendererBitmap::GetLocalBounds(SOActor* actor, ActorRenderBounds* out) {
    if (!actor || !out) return;
    ActorRenderBounds type_bounds;
    GetActorTypeVisualBounds(actor->actor_type, &type_bounds);
    const dr_bitmap_t* a = actor->bitmap_sequence_a;
    if (!a) {
        *out = type_bounds;
        return;
    }
    const float r = actor->render_scale * static_cast<float>(std::max(a->width, a->height)) * 0.5f;
    memset(out, 0, sizeof(*out));
    out->radius = r;
    for (int i = 0; i < 3; i++) out->box_min[i] = -r, out->box_max[i] = r;
    MergeRenderBounds(out, type_bounds);
}

void ActorRendererBitmap::Render(SOActor* actor, StageRenderer* renderer) {
    if (!actor || !renderer || !actor->actor_type) return;
    DrawShadow(actor, renderer);
    float s = actor->transform.GetStageScale() * actor->render_scale;
    if (actor->state == ACTOR_STATE_BIRTH) {
        s *= Clamp01(LifeProgress(actor) * 2.0f);
    } else if (actor->state != ACTOR_STATE_ALIVE && actor->state != ACTOR_STATE_DYING) {
        return;
    }
    float light[4];
    GetActorLightColour(actor, light);
    const float* c = actor->attributes.color;
    const float colour[4] = {light[0] * c[0], light[1] * c[1], light[2] * c[2], light[3]};
    StageRenderer* main = MainRenderer(renderer);
    const float* p = actor->transform.stage_position;
    for (dr_bitmap_t* bitmap : {actor->bitmap_sequence_a, actor->bitmap_sequence_b}) {
        if (!bitmap) continue;
        dr_bitmap_t* frame = SelectBitmapFrame(bitmap, LifeProgress(actor));
        main->GetQuadBatcherForLayer(p[2])->AddRotatedQuad(frame, p[0], p[1], p[2], actor->transform.GetStageAngle(), s,
                                                           actor->actor_type->blend_mode, colour);
    }
}

void ActorRendererBitmap::DrawPreview(ActorType* type, bool draw_collider, float size) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !type) return;
    const float one = 1.0f, zero = 0.0f;
    g->DR_Graphics_SetColor(&one, &one, &one);
    if (type->shadow_bitmap) {
        const float alpha = type->shadow_alpha * 0.5f;
        g->DR_Graphics_SetAlpha(&alpha);
        g->DR_Graphics_SetDepthDefault(&zero);
        g->DR_Graphics_DrawBitmapRS(type->shadow_bitmap, &type->shadow_offset_x, &type->shadow_offset_y, &type->shadow_angle,
                                    &type->shadow_scale);
    }
    g->DR_Graphics_SetAlpha(&one);
    const dr_bitmap_t* fit = type->initial_bitmap_b ? type->initial_bitmap_b : type->initial_bitmap_a;
    float d = fit && std::max(fit->width, fit->height) > 0 ? size / static_cast<float>(std::max(fit->width, fit->height))
                                                           : size;
    d = std::fmin(d, 1.0f);
    g->DR_Graphics_SetBlend(type->blend_mode);
    const float depth_b = -24.0f;
    if (type->initial_bitmap_a) {
        g->DR_Graphics_SetDepthDefault(&zero);
        g->DR_Graphics_DrawBitmapRS(SelectBitmapFrame(type->initial_bitmap_a, 0.0f), &zero, &zero, &zero, &d);
    }
    if (type->initial_bitmap_b) {
        g->DR_Graphics_SetDepthDefault(&depth_b);
        g->DR_Graphics_DrawBitmapRS(SelectBitmapFrame(type->initial_bitmap_b, 0.0f), &zero, &zero, &zero, &d);
    }
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    const int align = 0;
    g->DR_Graphics_SetTextAlign(&align);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(1);
    if (draw_collider) type->collider.DebugDraw(0xFFFFFFFFu, nullptr);
}

bool ActorRendererBitmap::IsCompatibleWithActorType(ActorType* type) {
    return type && (type->initial_bitmap_a || type->initial_bitmap_b);
}

// ---- ActorRendererBitmapBillboard ----

void ActorRendererBitmapBillboard::GetLocalBounds(SOActor* actor, ActorRenderBounds* out) {
    if (!actor || !out) return;
    const dr_bitmap_t* a = actor->bitmap_sequence_a;
    if (!a) {
        GetActorTypeVisualBounds(actor->actor_type, out);
        return;
    }
    const float r = static_cast<float>(std::max(a->width, a->height));
    memset(out, 0, sizeof(*out));
    out->radius = r;
    for (int i = 0; i < 3; i++) out->box_min[i] = -r, out->box_max[i] = r;
}

void ActorRendererBitmapBillboard::DrawShadow(SOActor* actor, StageRenderer* renderer) {
    if (!actor || !renderer || !actor->actor_type) return;
    const ActorType* t = actor->actor_type;
    if (t->shadow_method != ACTOR_SHADOW_COOKIE || !t->shadow_bitmap || actor->HasActorFlag(ACTOR_FLAG_PROP)) return;
    const bool changing = actor->state == ACTOR_STATE_BIRTH || actor->state == ACTOR_STATE_DYING;
    if (changing && actor->state_key < 1.0f) actor->shadow_bake_pending = true;
    // The camera's x axis decides the turn: a = pi/2 - acos(n).
    float n = 1.0f;
    if (renderer->camera) {
        const vec3_t x_axis = renderer->camera->GetRightAxis();
        const float length = std::sqrt(x_axis.x * x_axis.x + x_axis.y * x_axis.y);
        n = length > 0.0f ? x_axis.x / length : x_axis.x;
    }
    n = std::fmin(std::fmax(n, -1.0f), 1.0f);
    const float turn = 1.5707964f - std::acos(n);
    if (actor->shadow_bake_pending) {
        if (actor->state != ACTOR_STATE_BIRTH) actor->shadow_bake_pending = false;
        float x, y, ground;
        GetActorShadowAnchor(actor, &x, &y, &ground);
        const float c = std::cos(turn), s = std::sin(turn);
        x += t->shadow_offset_x * c - t->shadow_offset_y * s;
        y += t->shadow_offset_x * s + t->shadow_offset_y * c;
        const float d = std::fabs(actor->transform.stage_position[2] - ground);
        float e = actor->transform.GetStageScale(), h = 1.0f;
        if (actor->state == ACTOR_STATE_DYING) {
            h = 1.0f - Clamp01((actor->state_key - 0.5f) * 2.0f);
        } else if (actor->state == ACTOR_STATE_BIRTH) {
            e *= Clamp01(actor->state_key * 2.0f);
        }
        const CookieShadowShape shape = ComputeCookieShadowShape(d, e, h, t->shadow_scale, t->shadow_alpha);
        actor->shadow_visible = shape.alpha > 0.001f;
        if (actor->shadow_visible) {
            const float colour[4] = {1, 1, 1, shape.alpha};
            BuildRotatedQuad(actor->shadow_quad, t->shadow_bitmap, x, y, ground, turn + t->shadow_angle, shape.size, colour);
        }
    }
    if (actor->shadow_visible) renderer->quad_batchers[0].AddQuad(t->shadow_bitmap, actor->shadow_quad, BLEND_NORMAL);
}

void ActorRendererBitmapBillboard::Render(SOActor* actor, StageRenderer* renderer) {
    if (!actor || !renderer || !actor->actor_type) return;
    DrawShadow(actor, renderer);
    float s = actor->transform.scale * actor->render_scale;
    if (actor->state == ACTOR_STATE_BIRTH) {
        s *= Clamp01(LifeProgress(actor) * 2.0f);
    } else if (actor->state != ACTOR_STATE_ALIVE && actor->state != ACTOR_STATE_DYING) {
        return;
    }
    if (!actor->bitmap_sequence_a) return;
    dr_bitmap_t* frame = SelectBitmapFrame(actor->bitmap_sequence_a, LifeProgress(actor));
    float light[4];
    GetActorLightColour(actor, light);
    const uint32_t colour = SpriteColour(actor, light[3]);
    const float* o = actor->actor_type->render_offset;
    const float* sp = actor->transform.stage_position;
    const float p[3] = {sp[0] + o[0], sp[1] + o[1], sp[2] + o[2]};
    StageRenderer* main = MainRenderer(renderer);
    QuadVertex quad[4];
    BuildBillboard(quad, p, main->camera, s, s, frame, colour);
    main->sorted_quads.Add(frame, quad, actor->actor_type->blend_mode);
}

// ---- ActorRendererBitmapBillboardUnit ----

void ActorRendererBitmapBillboardUnit::Animate(SOActor* actor, float dt) {
    if (!actor) return;
    const float vx = actor->linear_velocity[0], vy = actor->linear_velocity[1];
    // The rate the skeletal walk cycles use; a standing unit keeps its phase.
    float phase = actor->walk_phase + std::sqrt(vx * vx + vy * vy) * 0.005f * dt;
    phase -= std::floor(phase);
    actor->walk_phase = std::isfinite(phase) ? phase : 0.0f;
}

void ActorRendererBitmapBillboardUnit::Render(SOActor* actor, StageRenderer* renderer) {
    if (!actor || !renderer || !actor->actor_type) return;
    DrawShadow(actor, renderer);
    float s = actor->transform.scale * actor->render_scale;
    float a;
    if (actor->state == ACTOR_STATE_DYING) {
        a = 1.0f - Clamp01((LifeProgress(actor) - 0.5f) * 2.0f);
    } else if (actor->state == ACTOR_STATE_ALIVE) {
        a = actor->attributes.color[3];
    } else if (actor->state == ACTOR_STATE_BIRTH) {
        const float k = Clamp01(LifeProgress(actor) * 2.0f);
        s *= k;
        a = actor->attributes.color[3] * (1.0f - k);
    } else {
        return;
    }
    if (!actor->bitmap_sequence_a) return;
    dr_bitmap_t* frame = SelectBitmapFrame(actor->bitmap_sequence_a, LifeProgress(actor));
    float light[4];
    GetActorLightColour(actor, light);
    const uint32_t colour = SpriteColour(actor, a * light[3]);
    const float vx = actor->linear_velocity[0];
    if (vx < -0.15f) {
        actor->sprite_facing = -1;
    } else if (vx > 0.15f) {
        actor->sprite_facing = 1;
    }
    const float w = kTwoPi * actor->random_phase;
    const float bob = std::sin(kTwoPi * actor->walk_phase + w);
    const float seconds = actor->stage ? static_cast<float>(actor->stage->stage_time) / 1000.0f : 0.0f;
    const float q = 0.02f * std::sin(w + kTwoPi * seconds);
    const float* sp = actor->transform.stage_position;
    const float p[3] = {sp[0], sp[1], sp[2] + 4.0f - 3.0f * bob * bob};
    StageRenderer* main = MainRenderer(renderer);
    QuadVertex quad[4];
    BuildBillboard(quad, p, main->camera, s + q, s - q, frame, colour);
    if (actor->sprite_facing < 0) {
        for (QuadVertex& v : quad) v.u = 1.0f - v.u;
    }
    main->sorted_quads.Add(frame, quad, actor->actor_type->blend_mode);
    const int32_t hit = actor->last_damage.time;
    const int64_t now = actor->stage ? static_cast<int64_t>(actor->stage->stage_time) : 0;
    const int64_t elapsed = now - hit;
    if (hit >= 0 && elapsed >= 0 && elapsed <= 299) {
        const uint32_t alpha = static_cast<uint32_t>((1.0f - static_cast<float>(elapsed) / 300.0f) * 255.0f);
        for (QuadVertex& v : quad) v.color = alpha << 24 | 0x00FFFFFFu;
        main->GetQuadBatcherForLayer(-100.0f)->AddQuad(frame, quad, BLEND_ADDITIVE);
    }
}

// ---- ActorRendererFloatingText ----

void ActorRendererFloatingText::LoadAssets() { font = GetEngineResources().small_font; }

String ActorRendererFloatingText::GetText(SOActor* actor) {
    String text = actor->GetKeyValueString("text", "");
    const KeyValue* value = actor->key_values.FindKeyValue("text");
    if (!value && actor->actor_type) value = actor->actor_type->custom_key_values.FindKeyValue("text");
    if (value && value->HasFlag(KEY_VALUE_FLAG_LOCALIZED) && !text.IsEmpty()) text = LocalizationManager::Localize(text.c_str());
    text.Replace("{LF}", "\n");
    return text;
}

bool ActorRendererFloatingText::IsShownToControlType(const char* required, const char* restricted, int control_type) {
    // Each comma-separated item is mapped on its own; an item over 1022 characters counts as empty.
    auto any_maps = [control_type](const char* list) {
        const char* p = list;
        while (p && *p) {
            const char* end = strchr(p, ',');
            const size_t length = end ? static_cast<size_t>(end - p) : strlen(p);
            char item[1023];
            const size_t kept = length > 1022 ? 0 : length;
            memcpy(item, p, kept);
            item[kept] = '\0';
            if (ControllerButtons::GetControlTypeByName(item) == control_type) return true;
            if (!end) break;
            p = end + 1;
        }
        return false;
    };
    if (required && *required && !any_maps(required)) return false;
    if (restricted && *restricted && any_maps(restricted)) return false;
    return true;
}

void ActorRendererFloatingText::GetLocalBounds(SOActor* actor, ActorRenderBounds* out) {
    if (!actor || !out) return;
    const String text = GetText(actor);
    dr_graphics_api_t* g = Graphics();
    if (text.IsEmpty() || !g || !g->DR_Graphics_GetTextSize) {
        GetActorTypeVisualBounds(actor->actor_type, out);
        return;
    }
    const float zero = 0.0f, one = 1.0f;
    g->DR_Graphics_SetTextWrapWidth(&zero);
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    float w = 0.0f, h = 0.0f;
    g->DR_Graphics_GetTextSize(font, &w, &h, "%s", text.c_str());
    memset(out, 0, sizeof(*out));
    out->radius = std::fmax(w, h);
    out->box_min[0] = -w / 2, out->box_min[1] = -h / 2, out->box_min[2] = -5.0f;
    out->box_max[0] = w / 2, out->box_max[1] = h / 2, out->box_max[2] = 5.0f;
}

void ActorRendererFloatingText::Render(SOActor* actor, StageRenderer* renderer) {
    if (!actor || !renderer) return;
    const bool cinema_only = actor->GetKeyValueBoolean("only_visible_in_cinema_mode", false);
    if (cinema_only && !(actor->stage && actor->stage->stage_editor_open)) return;
    Stage* main = FrameworkServices::Instance().main_stage;
    if (main && main->rendering_map_image) return;
    DrawShadow(actor, renderer);
    renderer->AddToPassList(3, actor);
}

void ActorRendererFloatingText::DrawOverlay(SOActor* actor, StageRenderer*, int) {
    dr_graphics_api_t* g = Graphics();
    if (!actor || !g) return;
    String text = GetText(actor);
    if (text.IsEmpty()) return;
    const int t = ControllerButtons::Global().GetLastControlType(0);
    const String required = actor->GetKeyValueString("required_controller_types", "");
    const String restricted = actor->GetKeyValueString("restricted_controller_types", "");
    if (!IsShownToControlType(required.c_str(), restricted.c_str(), t)) return;
    float alpha = actor->GetKeyValueFloat("alpha", 1.0f);
    if (g_floating_text_button_tags) {
        text = g_floating_text_button_tags(text.c_str(), 0, t == ControllerButtons::TOUCH ? 1.1f : 0.5f);
    }
    text.Replace("img scale", "img offset=5 scale");
    if (Screen* stage_screen = Screen::FindScreen("Stage")) {
        if (const UIComp* shader = stage_screen->GetComp("control_shader")) alpha *= 1.0f - shader->GetFinalAlpha();
    }
    const float width = actor->GetKeyValueFloat("textbox_width", 0.0f);
    g->DR_Graphics_SetShader(nullptr);
    dr_matrix4_t world;
    memcpy(world.m, actor->transform.world_matrix, sizeof world.m);
    g->DR_Graphics_PushWorldTransform(&world);
    const int culling = g->DR_Graphics_GetRenderState ? g->DR_Graphics_GetRenderState(1) : 0;
    if (g->DR_Graphics_SetRenderStateValue) g->DR_Graphics_SetRenderStateValue(1, 0);
    g->DR_Graphics_SetBlend(1);
    g->DR_Graphics_SetTextWrapWidth(&width);
    const float one = 1.0f, zero = 0.0f;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    const int centred = 12;
    g->DR_Graphics_SetTextAlign(&centred);
    g->DR_Graphics_SetAlpha(&alpha);
    g->DR_Graphics_DrawText(font, &zero, &zero, "%s", text.c_str());
    g->DR_Graphics_SetAlpha(&one);
    if (g->DR_Graphics_SetRenderStateValue) g->DR_Graphics_SetRenderStateValue(1, culling);
    g->DR_Graphics_PopWorldTransform();
}
