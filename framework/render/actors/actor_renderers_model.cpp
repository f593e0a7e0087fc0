#include "framework/render/actors/actor_renderers_model.h"

#include <cmath>
#include <cstring>

#include "engine/core/string.h"
#include "engine/core/dr_api.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "engine/data/tags.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/physics/collider_model.h"
#include "framework/render/stage_renderer.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/stage.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

const char* ActorName(const SOActor* actor) {
    if (!actor->id.IsEmpty()) return actor->id.c_str();
    return actor->actor_type ? actor->actor_type->GetFileName() : "";
}

void ModelBounds(const Model* model, ActorRenderBounds* out) {
    for (int i = 0; i < 3; i++) {
        out->centre[i] = model->sphere_center[i];
        out->box_min[i] = model->bounds_min[i];
        out->box_max[i] = model->bounds_max[i];
    }
    out->radius = model->sphere_radius;
}

void ApplyOverrideStore(SOActor* actor, const KeyValueStore& store) {
    ActorModelRenderable& r = actor->model_renderable;
    for (int i = 0; i < store.GetCount(); i++) {
        KeyValue* value = store.GetKeyValueAt(i);
        const char* name = value ? value->GetName() : nullptr;
        if (!name) continue;
        if (TextStartsWith(name, "color_glow_material_")) {
            if (value->GetType() != KEY_VALUE_TYPE_COLOR) continue;
            const KeyValueColor* c = static_cast<const KeyValueColor*>(value);
            const float rgba[4] = {c->red, c->green, c->blue, c->alpha};
            r.SetMaterialGlowColor(name + strlen("color_glow_material_"), rgba);
        } else if (TextStartsWith(name, "color_material_")) {
            if (value->GetType() != KEY_VALUE_TYPE_COLOR) continue;
            const KeyValueColor* c = static_cast<const KeyValueColor*>(value);
            const float rgba[4] = {c->red, c->green, c->blue, c->alpha};
            r.SetMaterialColor(name + strlen("color_material_"), rgba);
        } else if (TextStartsWith(name, "mtl_tex_")) {
            if (value->GetType() != KEY_VALUE_TYPE_BITMAP) continue;
            const char* rest = name + strlen("mtl_tex_");
            static const char* const kWords[] = {"diffuse", "normal", "specular", "glow", "sphere", "custom"};
            int slot = 0;
            size_t word_length = 0;
            for (int w = 0; w < 6 && slot == 0; w++) {
                const size_t n = strlen(kWords[w]);
                if (strncmp(rest, kWords[w], n) == 0) slot = TextureSlotFromWord(rest, n), word_length = n;
            }
            FrameworkServices& framework = FrameworkServices::Instance();
            if (slot == 0) {
                framework.PrintWarning("Unknown texture slot id in key value '%s' for overriding actor %s material.", name,
                                       ActorName(actor));
                continue;
            }
            // The id starts one character after the slot word; the separator itself is not checked.
            const char* id = rest[word_length] ? rest + word_length + 1 : rest + word_length;
            if (!r.OverrideMaterialTexture(id, slot, static_cast<const KeyValueBitmap*>(value)->bitmap)) {
                framework.PrintWarning("Unknown material id '%s' in key value '%s' for overriding actor %s material.", id,
                                       name, ActorName(actor));
            }
        }
    }
}

}  // namespace

int TextureSlotFromWord(const char* word, size_t length) {
    static const char* const kWords[] = {"diffuse", "normal", "specular", "glow", "sphere", "custom"};
    for (int i = 0; i < 6; i++) {
        if (strlen(kWords[i]) == length && strncmp(word, kWords[i], length) == 0) return i + 1;
    }
    return 0;
}

void GetActorTypeVisualBounds(const ActorType* type, ActorRenderBounds* out) {
    memset(out, 0, sizeof(*out));
    if (!type) return;
    // An actor type's visual bounds are its collider's local box and sphere: the type keeps no
    // drawing bounds of its own, and the collider is what the type file says about its size.
    ColliderBounds b;
    type->collider.GetBounds(&b);
    for (int i = 0; i < 3; i++) {
        out->centre[i] = b.centre[i];
        out->box_min[i] = b.centre[i] - b.half_extents[i];
        out->box_max[i] = b.centre[i] + b.half_extents[i];
    }
    out->radius = b.bounding_radius;
}

void ScaleRenderBounds(ActorRenderBounds* bounds, float m) {
    if (m == 1.0f) return;
    bounds->radius *= m;
    for (int i = 0; i < 3; i++) {
        const float grow = (m - 1.0f) * (bounds->box_max[i] - bounds->box_min[i]);
        bounds->box_min[i] -= grow;
        bounds->box_max[i] += grow;
    }
}

void MergeRenderBounds(ActorRenderBounds* a, const ActorRenderBounds& b) {
    const float dx = b.centre[0] - a->centre[0], dy = b.centre[1] - a->centre[1], dz = b.centre[2] - a->centre[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d >= 1e-6f) {
        if (d + b.radius <= a->radius) {
            // a holds b.
        } else if (d + a->radius <= b.radius) {
            memcpy(a->centre, b.centre, sizeof a->centre);
            a->radius = b.radius;
        } else {
            const float r = 0.5f * (d + a->radius + b.radius);
            const float t = (r - a->radius) / d;
            a->centre[0] += dx * t, a->centre[1] += dy * t, a->centre[2] += dz * t;
            a->radius = r;
        }
    } else {
        a->radius = std::fmax(a->radius, b.radius);
    }
    for (int i = 0; i < 3; i++) {
        a->box_min[i] = std::fmin(a->box_min[i], b.box_min[i]);
        a->box_max[i] = std::fmax(a->box_max[i], b.box_max[i]);
    }
}

// ---- ActorRendererModel ----

void ActorRendererModel::FinishBounds(SOActor* actor, ActorRenderBounds* out) {
    ScaleRenderBounds(out, actor->actor_type->visual_bounds_size_multiplier);
    ActorRenderBounds type_bounds;
    GetActorTypeVisualBounds(actor->actor_type, &type_bounds);
    MergeRenderBounds(out, type_bounds);
}

void ActorRendererModel::GetLocalBounds(SOActor* actor, ActorRenderBounds* out) {
    if (!actor || !out) return;
    const Model* model = actor->model_renderable.model;
    if (!model) {
        GetActorTypeVisualBounds(actor->actor_type, out);
        return;
    }
    ModelBounds(model, out);
    FinishBounds(actor, out);
}

void ActorRendererModel::ApplyMaterialOverrides(SOActor* actor) {
    if (!actor || !actor->model_renderable.model) return;
    if (actor->actor_type) ApplyOverrideStore(actor, actor->actor_type->custom_key_values);
    ApplyOverrideStore(actor, actor->key_values);
    actor->model_renderable.RefreshShaderEffects();
}

void ActorRendererModel::ComputeModelMatrix(SOActor* actor, float* out) {
    const float* w = actor->transform.world_matrix;
    const float s = actor->render_scale;
    const float* o = actor->render_offset;
    // A drawing placed on the ground stands at the ground height.
    const float lift = GetActorGroundOffset(actor);
    if (std::fabs(s - 1.0f) <= 1e-6f && o[0] == 0.0f && o[1] == 0.0f && o[2] == 0.0f) {
        memcpy(out, w, 16 * sizeof(float));
        out[11] += lift;
        return;
    }
    const float m[16] = {s, 0, 0, o[0], 0, s, 0, o[1], 0, 0, s, o[2], 0, 0, 0, 1};
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += w[r * 4 + k] * m[k * 4 + c];
            out[r * 4 + c] = sum;
        }
    }
    out[11] += lift;
}

void ActorRendererModel::UpdateRenderBounds(SOActor* actor) {
    if (!actor) return;
    ActorModelRenderable& r = actor->model_renderable;
    if (!r.model) {
        ActorRenderer::UpdateRenderBounds(actor);
        return;
    }
    const int ground_tile = r.ground_tile_tag;
    if (actor->stage && r.HasMaterialWithTag(ground_tile)) {
        const StageCell* cell = actor->stage->GetCellAtPosition(actor->transform.stage_position[0],
                                                                actor->transform.stage_position[1]);
        if (cell && cell->tile_type) r.BorrowMaterialForTaggedSurfaces(ground_tile, &cell->tile_type->material);
    }
    float m[16];
    ComputeModelMatrix(actor, m);
    // SetTransform keeps the instance's transform equal to the renderable's.
    r.SetTransform(m);
    r.light_parameters_valid = false;
    ActorRenderer::UpdateRenderBounds(actor);
}

void ActorRendererModel::UpdateRenderable(SOActor* actor) {
    if (actor) actor->model_renderable.UpdateForDraw();
}

void ActorRendererModel::AttachActor(SOActor* actor) {
    if (!actor || !actor->actor_type) return;
    ActorType* t = actor->actor_type;
    actor->model_renderable.SetModel(t->model, t->receive_shadows);
    if (t->model && !IsSkinnedRenderer()) {
        actor->model_renderable.SetColorForTaggedMaterials(TagRegistry::GetTagById("COLORABLE"), actor->attributes.color);
    }
}

void ActorRendererModel::DetachActor(SOActor* actor) {
    if (actor) actor->model_renderable.Clear();
}

void ActorRendererModel::Render(SOActor* actor, StageRenderer* renderer) {
    if (!actor || !renderer) return;
    DrawShadow(actor, renderer);
    ActorModelRenderable& r = actor->model_renderable;
    if (!r.model || !r.enabled) return;
    StageLightSet& set = r.instance.lighting;
    const float* ambient = actor->stage ? actor->stage->ambient_light : r.ambient;
    for (int i = 0; i < 4; i++) set.ambient[i] = ambient[i] + r.additive_ambient[i];
    if (set.directional_count > 0) {
        set.directional_count = 0;
        if (g_actor_light_set_directionals) g_actor_light_set_directionals(&set);
    }
    renderer->bucket_sets[0].AddModelInstance(&r.instance);
}

bool ActorRendererModel::IsCompatibleWithActorType(ActorType* type) { return type && type->model; }

void ActorRendererModel::DrawPreview(ActorType* type, bool draw_collider, float size) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !type || !type->model) return;
    Model* model = type->model;
    const float wx = model->bounds_max[0] - model->bounds_min[0];
    const float wy = model->bounds_max[1] - model->bounds_min[1];
    const float hz = model->bounds_max[2] - model->bounds_min[2];
    float f = std::fmin(wx > 0.0f ? size / wx : 1.0f, wy > 0.0f ? size / wy : 1.0f);
    f = std::fmin(std::fmax(f, 0.0f), 1.0f);
    f = std::fmin(f, hz > 0.0f ? 1.2f * size / hz : f) * (model->skeleton ? 1.3f : 1.1f);
    const float cx = 0.5f * (model->bounds_min[0] + model->bounds_max[0]);
    const float cy = 0.5f * (model->bounds_min[1] + model->bounds_max[1]);
    const float rz_c = std::cos(1.5707964f), rz_s = std::sin(1.5707964f);
    const float ry_c = 0.809017f, ry_s = 0.587785f;
    const float rz[16] = {rz_c, -rz_s, 0, 0, rz_s, rz_c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float ry[16] = {ry_c, 0, ry_s, 0, 0, 1, 0, 0, -ry_s, 0, ry_c, 0, 0, 0, 0, 1};
    const float sc[16] = {f, 0, 0, 0, 0, f, 0, 0, 0, 0, f, 0, 0, 0, 0, 1};
    const float tr[16] = {1, 0, 0, 0.25f * size - cx, 0, 1, 0, -cy, 0, 0, 1, -model->bounds_max[2], 0, 0, 0, 1};
    auto multiply = [](const float* a, const float* b, float* out) {
        float r[16];
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                float sum = 0.0f;
                for (int k = 0; k < 4; k++) sum += a[i * 4 + k] * b[k * 4 + j];
                r[i * 4 + j] = sum;
            }
        memcpy(out, r, sizeof r);
    };
    dr_matrix4_t preview;
    multiply(rz, ry, preview.m);
    multiply(preview.m, sc, preview.m);
    multiply(preview.m, tr, preview.m);
    g->DR_Graphics_PushWorldTransform(&preview);
    g->DR_Graphics_SetBlend(1);
    if (g->DR_Graphics_SetRenderStateValue) {
        g->DR_Graphics_SetRenderStateValue(1, 2);
        g->DR_Graphics_SetRenderStateValue(2, 1);
        g->DR_Graphics_SetRenderStateValue(4, 1);
    }
    ModelInstance instance;
    instance.Init(model, nullptr);
    instance.lighting.ambient[0] = instance.lighting.ambient[1] = instance.lighting.ambient[2] = 0.75f;
    instance.lighting.ambient[3] = 1.0f;
    for (int i = 0; i < instance.record_count; i++) {
        const ModelSurfaceMaterial* material = instance.records[i].material;
        if (!material) continue;
        String key;
        key.AppendFormat("color_material_%s", material->name.c_str());
        const color_t white = {1, 1, 1, 1};
        const color_t c = type->custom_key_values.GetKeyValueColor(key.c_str(), white);
        const float rgba[4] = {c.r, c.g, c.b, c.a};
        memcpy(instance.records[i].color, rgba, sizeof rgba);
    }
    instance.Draw();
    if (draw_collider) type->collider.DebugDraw(0xFFFFFFFFu, nullptr);
    g->DR_Graphics_PopWorldTransform();
    g->DR_Graphics_SetBlend(1);
    if (g->DR_Graphics_SetRenderStateValue) {
        g->DR_Graphics_SetRenderStateValue(1, 0);
        g->DR_Graphics_SetRenderStateValue(4, 0);
    }
}

// ---- Walls ----

void ActorRendererWall::Animate(SOActor* actor, float) {
    if (!actor || !actor->model_renderable.model) return;
    ModelInstance& instance = actor->model_renderable.instance;
    for (int i = 0; i < instance.record_count; i++) {
        float* c = instance.records[i].color;
        c[0] = c[1] = c[2] = 1.0f;
        c[3] = actor->wall_cull_alpha;
    }
}

void ActorRendererWallcullSkinned::Animate(SOActor* actor, float) {
    if (!actor || !actor->model_renderable.model) return;
    ModelInstance& instance = actor->model_renderable.instance;
    for (int i = 0; i < instance.record_count; i++) {
        float* c = instance.records[i].color;
        c[0] = c[1] = c[2] = 1.0f;
        c[3] = actor->wall_cull_alpha;
    }
}

// ---- ActorRendererModelSkinned ----

void ActorRendererModelSkinned::SkinnedBounds(SOActor* actor, ActorRenderBounds* out) {
    ActorModelRenderable& r = actor->model_renderable;
    if (!r.model) {
        GetActorTypeVisualBounds(actor->actor_type, out);
        return;
    }
    ModelBounds(r.model, out);
    if (r.pose && r.pose->bones.Count() > 0) {
        r.UpdatePoseMatrices();
        const vec3_t root = actor->GetBoneWorldPositionByIndex(0);
        const float* p = actor->transform.stage_position;
        const float delta[3] = {root.x - p[0], root.y - p[1], root.z - p[2]};
        for (int i = 0; i < 3; i++) {
            out->centre[i] += delta[i];
            out->box_min[i] += delta[i];
            out->box_max[i] += delta[i];
        }
    }
}

void ActorRendererModelSkinned::GetLocalBounds(SOActor* actor, ActorRenderBounds* out) {
    if (!actor || !out) return;
    SkinnedBounds(actor, out);
    FinishBounds(actor, out);
}

void ActorRendererModelSkinned::UpdateRenderable(SOActor* actor) {
    if (!actor) return;
    ActorModelRenderable& r = actor->model_renderable;
    if (!r.pose) return;
    float m[16];
    ComputeModelMatrix(actor, m);
    r.SetTransform(m);
    r.UpdateForDraw();
}

void ActorRendererModelSkinned::AttachActor(SOActor* actor) {
    if (!actor || !actor->actor_type) return;
    actor->model_renderable.SetModel(actor->actor_type->model, actor->actor_type->receive_shadows);
}

bool ActorRendererModelSkinned::CanRemoveAfterDeath(SOActor* actor, float) {
    if (!actor || !actor->model_renderable.model) return true;
    return actor->HasActorFlag(ACTOR_FLAG_DELETE_ACTOR_AFTER_DEATH);
}

bool ActorRendererModelSkinned::IsCompatibleWithActorType(ActorType* type) {
    return type && type->model && type->model->skeleton;
}

// ---- ActorRendererUnit ----

void ActorRendererUnit::GetLocalBounds(SOActor* actor, ActorRenderBounds* out) {
    if (!actor || !out) return;
    ActorRendererModelSkinned::GetLocalBounds(actor, out);
    // A point the drawing reaches: a sphere of radius 1 and a box of +-1 around it.
    auto reach = [out](float x, float y, float z) {
        ActorRenderBounds point;
        point.centre[0] = x, point.centre[1] = y, point.centre[2] = z;
        point.radius = 1.0f;
        for (int i = 0; i < 3; i++) {
            point.box_min[i] = point.centre[i] - 1.0f;
            point.box_max[i] = point.centre[i] + 1.0f;
        }
        MergeRenderBounds(out, point);
    };
    if (actor->state == ACTOR_STATE_DYING) {
        const float d = actor->transform.stage_position[2] - actor->collider_bounds.centre[2];
        reach(-3.0f * d, 0.0f, 0.0f);  // the corpse falls over
    }
    // The unit's extra bound points: the end points of its beams, in its own coordinates.
    if (const UnitAIState* state = SOActor::GetUnitAIState(actor)) {
        for (const vec3_t& p : state->attack_hit_list) reach(p.x, p.y, p.z);
    }
}
