// The model component: draws a 3D model inside a screen's UI, optionally animated with a
// skeleton animation on the UI clock and lit by up to eight light components of its screen.
#include "framework/ui/ui_comp_model.h"

#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/geometry.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/ui/ui_comp_light.h"
#include "framework/ui/ui_host.h"
#include "framework/ui/ui_set.h"
#include "framework/ui/ui_shader_effects.h"
#include "framework/ui/ui_value.h"

namespace {

const float kLayoutSize = 16.0f;

// Render states of the graphics service.
const int kStateCulling = 1, kStateDepthTest = 2, kStateDepthWrite = 4;
const int kCullBackFaces = 2;

}  // namespace

UICompModel::UICompModel()
    : model(nullptr), animation_playback_speed(1.0f), instance(nullptr), pose(nullptr), animation(nullptr) {
    type = kType;
    interactive = false;
}

UICompModel::~UICompModel() {
    animation = SkeletonAnimation::Free(animation);
    DestroyInstance();
}

void UICompModel::BuildProperties(UICompPropertyList* list) {
    UICompPropertyRegistry::Append(
        list, "model.model", new UIValueModel(UI_MEMBER(UICompModel, model), UIVALUE_SAVED | UIVALUE_NEEDS_REFRESH));
    UICompPropertyRegistry::Append(
        list, "model.animation",
        new UIValueFile(UI_MEMBER(UICompModel, animation_name), UIVALUE_SAVED | UIVALUE_NEEDS_REFRESH));
    UICompPropertyRegistry::Append(list, "model.animation_playback_speed",
                                   new UIValueFloat(UI_MEMBER(UICompModel, animation_playback_speed), UIVALUE_SAVED));
}

void UICompModel::DestroyInstance() {
    delete instance;
    instance = nullptr;
    delete pose;
    pose = nullptr;
}

UIComp* UICompModel::Clone(const char* new_name) {
    UICompModel* copy = new UICompModel;
    InitClone(copy, new_name);
    copy->model = model ? ModelManager::AddModelReference(model) : nullptr;
    copy->animation_name = animation_name;
    return copy;
}

void UICompModel::SetLoadedModel(Model* new_model) {
    if (new_model == model) return;
    if (IsResourcesLoaded() || cache_mode == UI_CACHE_PRELOAD) {
        if (new_model) ModelManager::AddModelReference(new_model);
        if (model) ModelManager::ReleaseModel(model);
    }
    model = new_model;
    Refresh();
    UpdateLayout();
}

void UICompModel::SetModel(const char* model_name) {
    SetLoadedModel(model_name ? ModelManager::FindOrAddModel(model_name) : nullptr);
}

void UICompModel::SetAnimation(const char* file_name) {
    animation_name = file_name ? file_name : "";
    Refresh();
}

void UICompModel::ChangeResourceState(int32_t mode) {
    if (!model) return;
    if (mode == UI_RESOURCES_ACQUIRE) {
        ModelManager::AddModelReference(model);
    } else if (mode == UI_RESOURCES_RELEASE) {
        DestroyInstance();
        ModelManager::ReleaseModel(model);
    }
}

void UICompModel::Refresh() {
    UIComp::Refresh();
    DestroyInstance();
    if (!model || model->references <= 0) return;

    if (model->IsSkinned()) pose = SkeletonPose::Create(model->skeleton);
    instance = new ModelInstance;
    instance->Init(model, pose);

    // A loaded animation stays only while it is the named one and fits the model's skeleton.
    if (animation && !(strcmp(animation->file_name.c_str(), animation_name.c_str()) == 0 &&
                       animation->IsCompatibleWith(model->skeleton))) {
        animation = SkeletonAnimation::Free(animation);
    }
    if (animation_name.IsEmpty() || !model->IsSkinned()) return;
    if (!animation) {
        animation = SkeletonAnimation::LoadFromFile(animation_name.c_str());
        animation->BindToSkeleton(model->skeleton);
    }
    if (pose) pose->ApplyAnimation(animation, SkeletonAnimation::kLoop, 0.0f);
}

bool UICompModel::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    const UICompModel* source = dynamic_cast<const UICompModel*>(template_comp_in);
    if (source) {
        model = source->model;
        animation_name = source->animation_name;
    }
    UpdateLayout();
    return true;
}

void UICompModel::OnScreenEnter(Screen* entered) {
    (void)entered;
    if (instance) instance->AssignShaderEffects();
}

void UICompModel::UpdateLayout() {
    width = kLayoutSize;
    height = kLayoutSize;
    width_before_scaling = kLayoutSize;
    height_before_scaling = kLayoutSize;
    UpdateScale();
    width = kLayoutSize * final_scale;
    height = kLayoutSize * final_scale;
}

int UICompModel::GatherLights(float* lights) const {
    const UISet* set = GetScreenUISet(screen);
    if (!set) return 0;
    int count = 0;
    for (int i = 0; i < set->GetComponentCount() && count < kMaxLights; i++) {
        const UIComp* comp = set->GetComponent(i);
        if (!comp || comp->type != UICOMP_LIGHT || !comp->IsVisible()) continue;
        const UICompLight* light = dynamic_cast<const UICompLight*>(comp);
        if (!light) continue;
        float* out = lights + 8 * count++;
        light->GetScreenPosition(&out[0], &out[1]);
        out[2] = light->GetScreenDepth();
        out[3] = light->GetScaledRadius();
        for (int c = 0; c < 3; c++) out[4 + c] = light->color[c] * light->color[3];
        out[7] = 1.0f;
    }
    return count;
}

void UICompModel::Draw() {
    if (!model || model->references <= 0 || !dr || !dr->graphics) return;
    dr_graphics_api_t* g = dr->graphics;
    const float drawing_alpha = color[3] * GetFinalAlpha();
    if (!(drawing_alpha > 0.0f)) return;
    if (!instance) {
        Refresh();
        if (instance) instance->Refresh();
    }
    if (!instance || !instance->IsValid()) return;

    g->DR_Graphics_SetColor(&color[0], &color[1], &color[2]);
    g->DR_Graphics_SetAlpha(&drawing_alpha);
    g->DR_Graphics_SetBlend(blend_mode);
    g->DR_Graphics_SetFilterMode(pixel_filter);

    // The model's origin sits at the centre of the component's area.
    float centre[16] = {1, 0, 0, width_before_scaling / 2, 0, 1, 0, height_before_scaling / 2,
                        0, 0, 1, 0, 0, 0, 0, 1};
    dr_matrix4_t world;
    MultiplyMatrices4x4(world.m, transform, centre);
    g->DR_Graphics_PushWorldTransform(&world);

    const float zero = 0.0f;
    g->DR_Graphics_SetDepthDefault(&zero);
    g->DR_Graphics_SetRenderState(kStateDepthTest, 1);
    g->DR_Graphics_SetRenderStateValue(kStateDepthWrite, 1);
    g->DR_Graphics_SetRenderStateValue(kStateCulling, kCullBackFaces);

    const bool edit_mode = UIHost::Instance().edit_mode;
    // The bounds drawing turns culling off again: in edit mode the model draws unculled.
    if (edit_mode) model->DrawBounds();

    // The scene's fog does not reach a model shown in the UI.
    float* fog_color = GetUIShaderEffects().GetFogColor();
    const float saved_fog_strength = fog_color ? fog_color[3] : 0.0f;
    if (fog_color) fog_color[3] = 0.0f;

    float lights[kMaxLights * 8];
    const int light_count = GatherLights(lights);

    float inverse[16];
    const dr_matrix4_t current = g->DR_Graphics_PeekWorldTransform();
    memcpy(inverse, current.m, sizeof(inverse));
    InvertMatrix4(inverse);

    StageLightSet& lighting = instance->lighting;
    memcpy(lighting.ambient, color, sizeof(lighting.ambient));
    lighting.directional_count = 0;
    // A skinned model shades in its own space: the lights move there, their radius scaled by
    // the model's z scale. An unskinned model is lit in screen space.
    if (model->IsSkinned() && light_count > 0) {
        const float z_scale = std::sqrt(current.m[2] * current.m[2] + current.m[6] * current.m[6] +
                                        current.m[10] * current.m[10]);
        for (int i = 0; i < light_count; i++) {
            float* light = lights + 8 * i;
            const float p[3] = {light[0], light[1], light[2]};
            for (int r = 0; r < 3; r++) {
                light[r] = inverse[4 * r] * p[0] + inverse[4 * r + 1] * p[1] + inverse[4 * r + 2] * p[2] +
                           inverse[4 * r + 3];
            }
            if (z_scale > 0.0f) light[3] /= z_scale;
        }
    }
    for (int i = 0; i < light_count; i++) {
        memcpy(lighting.point[i].position_radius, lights + 8 * i, sizeof(float) * 4);
        memcpy(lighting.point[i].color, lights + 8 * i + 4, sizeof(float) * 4);
    }
    lighting.point_count = light_count;

    // The animation follows the UI clock, which stands still in the designer's edit mode.
    if (instance->pose && animation) {
        const float speed = animation_playback_speed;
        if (speed > 0.0f) {
            const double clock = static_cast<double>(UIHost::Instance().ui_clock);
            const double period = std::floor(static_cast<double>(animation->length) / speed * 1000.0);
            const double milliseconds = period >= 1.0 && std::isfinite(period) ? std::fmod(clock, period) : clock;
            instance->pose->ApplyAnimation(animation, SkeletonAnimation::kLoop,
                                           static_cast<float>(milliseconds * 0.001 * speed));
        }
        instance->pose->CalculateMatrices(instance->transform);
    }

    model->DrawWithInstance(instance);
    if (fog_color) fog_color[3] = saved_fog_strength;

    g->DR_Graphics_SetRenderState(kStateDepthTest, 0);
    g->DR_Graphics_SetRenderStateValue(kStateDepthWrite, 0);
    g->DR_Graphics_SetRenderStateValue(kStateCulling, 0);

    if (edit_mode && g->DR_Graphics_DrawLine3D) {
        const uint32_t white = 0xFFFFFFFFu;
        for (int axis = 0; axis < 3; axis++) {
            const float d[3] = {axis == 0 ? 0.25f : 0.0f, axis == 1 ? 0.25f : 0.0f, axis == 2 ? 0.25f : 0.0f};
            const dr_batch_vertex_t line[2] = {{-d[0], -d[1], -d[2], white, 0, 0}, {d[0], d[1], d[2], white, 0, 0}};
            g->DR_Graphics_DrawLine3D(line);
        }
    }

    g->DR_Graphics_PopWorldTransform();
    UIHost::Instance().ResetDefaultDepth();
}
