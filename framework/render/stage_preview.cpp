// The stage preview: loading, stepping and drawing its own stage, and the orbit camera's
// input. Every operation that touches the preview stage makes the preview's delegate active
// and afterwards gives the framework back its main stage and the delegate it had.
#include "framework/render/stage_preview.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/render/screen_filter_chain.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"

namespace {

const int32_t kColorTargetFormat = 8;
const int32_t kDepthTargetFormat = 3;
const uint32_t kActorHiddenFlag = 0x2000;  // ONLY_VISIBLE_IN_EDITOR
const float kPi = 3.14159265f;
const float kMinPitch = 0.001f;
const float kMaxPitch = 0.6f;
const float kActorTurn = 0.3926991f;  // pi / 8
const int32_t kKeyShift = 16, kKeyLeft = 37, kKeyRight = 39;
const int32_t kMouseButton0 = 510, kMouseButton1 = 511;
const int kBlendNormal = 1;

FrameworkServices& Framework() { return FrameworkServices::Instance(); }
dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }
bool IsKeyDown(int32_t key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

vec3_t PositionOf(const StageObject* object) {
    const float* p = object->transform.stage_position;
    return vec3_t{p[0], p[1], p[2]};
}

vec3_t Add(const vec3_t& a, const vec3_t& b) { return vec3_t{a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3_t Scale(const vec3_t& a, float k) { return vec3_t{a.x * k, a.y * k, a.z * k}; }

// The preview's delegate while alive; the main stage and the delegate that was active when it
// ends. The stage pointer is set by the caller where stage code runs.
class PreviewScope {
public:
    explicit PreviewScope(const String& name) {
        FrameworkServices& framework = Framework();
        if (CobaltfernDelegate* previous = framework.GetActiveDelegate()) {
            const char* previous_name = previous->GetName();
            previous_name_.Assign(previous_name ? previous_name : "");
            had_delegate_ = true;
        }
        framework.SetActiveDelegate(name.c_str());
    }
    ~PreviewScope() {
        Stage::SetActive(Framework().main_stage);
        if (had_delegate_) Framework().SetActiveDelegate(previous_name_.c_str());
    }
    PreviewScope(const PreviewScope&) = delete;
    PreviewScope& operator=(const PreviewScope&) = delete;

private:
    String previous_name_;
    bool had_delegate_ = false;
};

// The target under its name at that size: created the first time, resized afterwards.
dr_bitmap_t* EnsureTarget(dr_bitmap_t* target, const char* name, int32_t format, int32_t width, int32_t height) {
    dr_graphics_api_t* graphics = Graphics();
    if (!graphics) return target;
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (target) {
        if (target->width != width || target->height != height) {
            graphics->DR_Graphics_ResizeBitmap(target, width, height);
        }
        return target;
    }
    const dr_bitmap_params_t params = RenderTargetParams(format, width, height);
    return graphics->DR_Graphics_CreateBitmap(name, &params);
}

uint32_t ColourToARGB(const dr_color_t& colour, float alpha) {
    auto byte = [](float value) {
        return static_cast<uint32_t>(std::lround(std::fmin(std::fmax(value, 0.0f), 1.0f) * 255.0f));
    };
    return byte(alpha) << 24 | byte(colour.r) << 16 | byte(colour.g) << 8 | byte(colour.b);
}

void PushCompTransform(UIComp* comp) {
    float matrix[16];
    comp->CalculateTransform(matrix);
    dr_matrix4_t transform;
    for (int i = 0; i < 16; i++) transform.m[i] = matrix[i];
    Graphics()->DR_Graphics_PushWorldTransform(&transform);
    const float zero = 0.0f;
    Graphics()->DR_Graphics_SetDepthDefault(&zero);
}

void PopCompTransform() {
    Graphics()->DR_Graphics_PopWorldTransform();
    ScreenManager::Instance().ResetDefaultDepth();
    Graphics()->DR_Graphics_SetRenderState(4, 0);
}

float Distance(const vec3_t& a, const vec3_t& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The first of the live previews.
StagePreview* g_first_live = nullptr;

}  // namespace

StagePreview::StagePreview() : delegate_name("Editor") {
    next_live = g_first_live;
    if (next_live) next_live->previous_live = this;
    g_first_live = this;
}

StagePreview::~StagePreview() {
    Release();
    if (previous_live) previous_live->next_live = next_live;
    if (next_live) next_live->previous_live = previous_live;
    if (g_first_live == this) g_first_live = next_live;
}

void StagePreview::ReloadAround(void (*reload)()) {
    struct Held {
        StagePreview* preview;
        String file;
        CameraState camera;
        bool was_active;
    };
    std::vector<Held> held;
    Stage* active = Stage::GetActive();
    for (StagePreview* preview = g_first_live; preview; preview = preview->next_live) {
        if (!preview->stage) continue;
        const char* file = preview->actor_type ? kActorTypeStage : preview->stage->filename.c_str();
        held.push_back(Held{preview, String(file), preview->SaveCamera(), preview->stage == active});
    }
    for (Held& entry : held) {
        if (entry.was_active) active = nullptr;
        entry.preview->StagePreview::Release();
    }
    if (reload) reload();
    for (Held& entry : held) {
        entry.preview->LoadAgain(entry.file.c_str());
        entry.preview->RestoreCamera(entry.camera);
        if (entry.was_active) active = entry.preview->stage;
    }
    Stage::SetActive(active ? active : Framework().main_stage);
}

void StagePreview::LoadAgain(const char* file) { LoadStage(file, actor_type, owner_screen); }

SOCamera* StagePreview::GetStageCamera() const { return stage ? stage->active_camera : nullptr; }

void StagePreview::ResetCamera() {
    distance = target_distance = 100.0f;
    yaw = 0.0f;
    pitch = 0.25f;
    pan = vec3_t{0.0f, 0.0f, 0.0f};
}

bool StagePreview::LoadStage(const char* file, ActorType* type, Screen* screen) {
    ScreenManager::Instance().SkipNextTimeStep();
    PreviewScope scope(delegate_name);
    if (stage) Release();
    owner_screen = screen;
    actor_type = type;
    stage = new Stage();
    // The stage's preview flag is the one that makes the actors' AI return from thinking at once.
    stage->preview = !ai_thinking;
    stage->SetOwnerThread();
    dragging = false;

    Stage::SetActive(stage);
    // A file that did not load leaves an empty stage: no actor, no game, nothing to draw.
    const bool loaded = stage->Load(file);
    focus_actor = nullptr;
    if (loaded && type) {
        focus_actor = stage->CreateActor(type, GetFocus(), 0.0f);
    }
    if (loaded) stage->StartGame();
    Stage::SetActive(Framework().main_stage);

    EnsureRenderTargets(200, 100);
    pan = vec3_t{0.0f, 0.0f, 0.0f};
    distance = 1200.0f;
    if (focus_actor) {
        stage->SetStageObjectAngle(focus_actor, actor_angle);
        distance = (focus_actor->bounds[3] * 1.2f + 100.0f) * 1.5f;
    }
    target_distance = distance;
    UpdateCamera();
    return loaded;
}

StagePreview::CameraState StagePreview::SaveCamera() const {
    return CameraState{distance, target_distance, yaw, pitch, pan};
}

void StagePreview::RestoreCamera(const CameraState& state) {
    distance = state.distance;
    target_distance = state.target_distance;
    yaw = state.yaw;
    pitch = state.pitch;
    pan = state.pan;
    UpdateCamera();
}

bool StagePreview::SetActorType(ActorType* type) {
    const bool same = stage && type == actor_type;
    const CameraState kept = SaveCamera();
    if (!same) ResetCamera();
    const bool loaded = LoadStage(kActorTypeStage, type, owner_screen);
    if (same) RestoreCamera(kept);
    return loaded;
}

bool StagePreview::Reload() {
    if (!stage && !actor_type) return false;
    const CameraState kept = SaveCamera();
    const String file(actor_type ? kActorTypeStage : stage->filename.c_str());
    const bool loaded = LoadStage(file.c_str(), actor_type, owner_screen);
    RestoreCamera(kept);
    return loaded;
}

void StagePreview::Release() {
    if (!stage) return;
    PreviewScope scope(delegate_name);
    ScreenManager::Instance().SkipNextTimeStep();
    Stage::SetActive(stage);
    stage->Free();
    delete stage;
    stage = nullptr;
    target_comp = nullptr;
    focus_actor = nullptr;
    Stage::SetActive(Framework().main_stage);
    if (dr_graphics_api_t* graphics = Graphics()) {
        if (color_target) graphics->DR_Graphics_ReleaseBitmap(color_target);
        if (depth_target) graphics->DR_Graphics_ReleaseBitmap(depth_target);
    }
    color_target = depth_target = nullptr;
}

void StagePreview::EnsureRenderTargets(int32_t width, int32_t height) {
    char name[64];
    const unsigned long address = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this));
    snprintf(name, sizeof name, "STAGE_PREVIEW_%lx_COLOR", address);
    color_target = EnsureTarget(color_target, name, kColorTargetFormat, width, height);
    snprintf(name, sizeof name, "STAGE_PREVIEW_%lx_DEPTH", address);
    depth_target = EnsureTarget(depth_target, name, kDepthTargetFormat, width, height);
}

void StagePreview::Update(float dt) {
    if (!stage) return;
    const float step = paused ? 0.0f : dt;
    Stage::SetActive(stage);
    PreviewScope scope(delegate_name);
    if (SOCamera* camera = GetStageCamera()) SetCameraViewFromStageObject(stage, camera, 100.0f, 60.0f);
    stage->Update(step);
    Stage::SetActive(Framework().main_stage);
    distance = distance * 0.8f + target_distance * 0.19999999f;
}

vec3_t StagePreview::GetFocus() const {
    if (focus_actor) return PositionOf(focus_actor);
    if (!stage) return vec3_t{0.0f, 0.0f, 0.0f};
    return vec3_t{static_cast<float>(stage->width_units / 2), static_cast<float>(stage->height_units / 2), 0.0f};
}

void StagePreview::UpdateCamera() {
    SOCamera* camera = GetStageCamera();
    if (!camera) return;
    const vec3_t focus = GetFocus();
    const vec3_t eye = {focus.x + std::cos(yaw) * distance + pan.x, focus.y + std::sin(yaw) * distance + pan.y,
                        focus.z - distance * (pitch * 4.0f + 0.3f) + pan.z};
    const vec3_t target = Add(focus, pan);
    camera->LookAt(eye, target, vec3_t{0.0f, 0.0f, -1.0f});
    stage->SetStageObjectPosition(camera, eye);
    SetCameraViewFromStageObject(stage, camera, 100.0f, 60.0f);
}

void StagePreview::FrameFocusActor() {
    if (!focus_actor) return;
    const float* b = focus_actor->bounds;  // box min x y z at 4..6, max at 7..9, z up negative
    const float height = b[9] - b[6], width = std::fmax(b[7] - b[4], b[8] - b[5]);
    if (!(height > 1.0f) || !(width > 1.0f) || !(height < 100000.0f) || !(width < 100000.0f)) return;
    const vec3_t at = PositionOf(focus_actor);
    pan = vec3_t{0.0f, 0.0f, 0.5f * (b[6] + b[9]) - at.z};
    // The actor's larger side takes 60 % of the 30-degree view; the orbit's distance is the part
    // of the eye's distance along the ground.
    const float along_view = std::fmax(height, width) / 0.6f / (2.0f * std::tan(kPi / 12.0f));
    const float lift = pitch * 4.0f + 0.3f;
    distance = target_distance = along_view / std::sqrt(1.0f + lift * lift);
    UpdateCamera();
}

void StagePreview::DrawToComp(UIComp* comp, bool apply_screen_filters, float border) {
    if (!comp || !Graphics()) return;
    target_comp = comp;
    PushCompTransform(comp);
    Render(stage, comp->width_before_scaling, comp->height_before_scaling, apply_screen_filters, comp->GetFinalAlpha(),
           comp->final_scale, border);
    PopCompTransform();
}

void StagePreview::Render(Stage* preview_stage, float width, float height, bool apply_screen_filters, float alpha,
                          float scale, float border) {
    PreviewScope scope(delegate_name);
    // The editor-only flag is one of the actor's flags (its attributes), which its drawing
    // reads; the stage object's own flags have no such bit.
    const bool hiding = hide && focus_actor;
    const uint32_t old_bit = focus_actor ? focus_actor->attributes.actor_flags & kActorHiddenFlag : 0;
    if (hiding) focus_actor->attributes.actor_flags &= ~kActorHiddenFlag;
    dr_bitmap_t* image = nullptr;
    SOCamera* camera = preview_stage ? preview_stage->active_camera : nullptr;
    if (preview_stage && camera && height > 0.0f) {
        EnsureRenderTargets(static_cast<int32_t>(width * scale), static_cast<int32_t>(height * scale));
        Stage::SetActive(preview_stage);
        UpdateCamera();
        const vec3_t seen = focus_actor ? PositionOf(focus_actor) : Add(GetFocus(), vec3_t{0.0f, 0.0f, -60.0f});
        const float far_value = Distance(camera->GetPosition(), seen) + 800.0f;
        camera->SetPerspective(40.0f, far_value, 0.5235988f, width / height);
        preview_stage->DrawToRenderTarget(camera, color_target, depth_target);
        image = color_target;
        if (apply_screen_filters && image) image = GetScreenFilterChain().Apply(image);
    }
    DrawImage(image, width, height, alpha, border);
    if (hiding) focus_actor->attributes.actor_flags |= old_bit;
}

void StagePreview::DrawImage(dr_bitmap_t* image, float width, float height, float alpha, float border) {
    dr_graphics_api_t* graphics = Graphics();
    if (!graphics) return;
    const float one = 1.0f, zero = 0.0f;
    graphics->DR_Graphics_SetTextTransform(&one, &one, &zero);
    const int align = 0;
    graphics->DR_Graphics_SetTextAlign(&align);
    graphics->DR_Graphics_SetColor(&one, &one, &one);
    graphics->DR_Graphics_SetBlend(kBlendNormal);
    graphics->DR_Graphics_SetDepthDefault(&zero);
    graphics->DR_Graphics_SetAlpha(&alpha);
    if (image) {
        const uint32_t argb = ColourToARGB(graphics->DR_Graphics_GetColor(), graphics->DR_Graphics_GetAlpha());
        const dr_batch_vertex_t quad[4] = {
            {0.0f, 0.0f, 0.0f, argb, 0.0f, 0.0f},
            {width, 0.0f, 0.0f, argb, 1.0f, 0.0f},
            {0.0f, height, 0.0f, argb, 0.0f, 1.0f},
            {width, height, 0.0f, argb, 1.0f, 1.0f},
        };
        graphics->DR_Graphics_DrawBitmapQuad(image, quad);
    }
    if (border <= 0.0f) return;
    const float rects[4][4] = {{0.0f, 0.0f, width, border},
                               {0.0f, height - border, width, border},
                               {0.0f, 0.0f, border, height},
                               {width - border, 0.0f, border, height}};
    for (const float* r : rects) graphics->DR_Graphics_DrawRect(&r[0], &r[1], &r[2], &r[3]);
}

void StagePreview::DrawStageCameraToComp(UIComp* comp, SOCamera* camera) {
    Stage* current = Stage::GetActive();
    if (!comp || !camera || !current || !Graphics()) return;
    target_comp = comp;
    PushCompTransform(comp);
    const int32_t w = static_cast<int32_t>(comp->width_before_scaling);
    const int32_t h = static_cast<int32_t>(comp->height_before_scaling);
    if (w > 0 && h > 0) {
        camera->aspect = static_cast<float>(w) / static_cast<float>(h);
        camera->UpdateProjection(0.0f);
        EnsureRenderTargets(w, h);
        current->DrawToRenderTarget(camera, color_target, depth_target);
        DrawImage(color_target, static_cast<float>(w), static_cast<float>(h), comp->GetFinalAlpha(), 0.0f);
    }
    PopCompTransform();
}

bool StagePreview::HandleEvent(const dr_event_t* event) {
    if (!event || !target_comp || !stage) return false;
    ScreenManager& manager = ScreenManager::Instance();
    const bool inside = target_comp->ContainsPoint(manager.mouse_x, manager.mouse_y);
    if (!inside && !dragging) return inside;
    switch (event->type) {
        case DR_EVENT_POINTER_DOWN: dragging = true; break;
        case DR_EVENT_POINTER_UP: dragging = false; break;
        case DR_EVENT_MOUSE_WHEEL:
            target_distance += target_distance * -0.1f * (static_cast<float>(event->pointer.wheel_delta) / 120.0f);
            break;
        case DR_EVENT_POINTER_MOVE:
            if (dragging) HandleDrag(event);
            break;
        case DR_EVENT_KEY_DOWN:
            if (inside && focus_actor && (event->key.key == kKeyLeft || event->key.key == kKeyRight)) {
                actor_angle += event->key.key == kKeyLeft ? -kActorTurn : kActorTurn;
                stage->SetStageObjectAngle(focus_actor, actor_angle);
            }
            break;
        default: break;
    }
    return inside;
}

void StagePreview::HandleDrag(const dr_event_t* event) {
    const float width = target_comp->width_before_scaling;
    if (width <= 0.0f) return;
    const float dx = static_cast<float>(event->pointer.x - event->pointer.previous_x);
    const float dy = static_cast<float>(event->pointer.y - event->pointer.previous_y);
    if (IsKeyDown(kMouseButton0)) {
        yaw += kPi / width * dx;
        pitch = std::fmin(std::fmax(pitch + kPi / width * dy, kMinPitch), kMaxPitch);
        return;
    }
    SOCamera* camera = GetStageCamera();
    if (!IsKeyDown(kMouseButton1) || !camera) return;
    // Panning follows the picture: sideways along the camera's right axis, up and down along
    // its screen-up axis.
    const float k = distance * 0.7f / width;
    const vec3_t delta = Add(Scale(camera->GetRightAxis(), -k * dx), Scale(camera->GetUpAxis(), k * dy));
    if (IsKeyDown(kKeyShift) && focus_actor) {
        const vec3_t position = PositionOf(focus_actor);
        PreviewScope scope(delegate_name);
        stage->SetStageObjectPosition(focus_actor, Add(position, Scale(delta, -1.0f)));
        return;
    }
    pan = Add(pan, delta);
}

void StagePreview::PlayAnimation(const char* id) {
    if (!focus_actor || !actor_type || !stage) return;
    PreviewScope scope(delegate_name);
    focus_actor->StopAllAnimations();
    ActorAnimation* definition = actor_type->FindAnimation(id);
    if (!definition) return;
    Stage::SetActive(stage);
    if (definition->play_on_create) {
        focus_actor->PlayAnimationWithDelayPlaybackSpeedAndPosition(id, definition->play_on_create_delay, 1.0f, 0.0f);
    } else {
        focus_actor->PlayAnimation(id);
    }
}

void StagePreview::RefreshActorProps() {
    if (!focus_actor || !stage) return;
    PreviewScope scope(delegate_name);
    Stage::SetActive(stage);
    focus_actor->RemoveAllProps();
    focus_actor->AddTypeProps();
}
