// The model viewer's viewport: the camera and model transform, drawing the model with its
// overlays and lights, the pointer, wheel and key input, the light and fog controls, the
// vertex inspector and the vertex edits.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/geometry.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/skeleton.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/editor/screen_model_viewer.h"
#include "framework/render/shader_effect.h"
#include "framework/render/shader_effect_post_processing.h"
#include "framework/editor/screen_color_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const int kKeyEnter = 13, kKeyShift = 16, kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;
const int kKeyF5 = 116, kMouseLeft = 510, kMouseRight = 511;
const int kStateCulling = 1, kStateDepthTest = 2, kStateDepthWrite = 4;
const float kPi = 3.14159265f;
const float kRotationPerUnit = 0.02f;
const float kLightSpeed = 100.0f;  // units per second
const float kPickRadius = 4.0f;
const float kPendingTint[4] = {0.2f, 1.0f, 0.3f, 1.0f};
const float kAppliedTint[4] = {1.0f, 1.0f, 1.0f, 1.0f};

ScreenManager& Screens() { return ScreenManager::Instance(); }
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
dr_graphics_api_t* G() { return dr ? dr->graphics : nullptr; }
bool KeyDown(int key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

void Multiply(const float* a, const float* b, float* out) {
    float result[16];
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += a[4 * r + k] * b[4 * k + c];
            result[4 * r + c] = sum;
        }
    }
    memcpy(out, result, sizeof result);
}

dr_matrix4_t ToMatrix(const float* m) {
    dr_matrix4_t matrix;
    memcpy(matrix.m, m, sizeof matrix.m);
    return matrix;
}

void SetColor(float r, float g, float b, float a) {
    G()->DR_Graphics_SetColor(&r, &g, &b);
    G()->DR_Graphics_SetAlpha(&a);
}

void SetDepth(float z) { G()->DR_Graphics_SetDepthDefault(&z); }

void FillRect(float x, float y, float w, float h) { G()->DR_Graphics_DrawRect(&x, &y, &w, &h); }

void Line3D(const float* from, const float* to, uint32_t color) {
    const dr_batch_vertex_t line[2] = {{from[0], from[1], from[2], color, 0, 0}, {to[0], to[1], to[2], color, 0, 0}};
    G()->DR_Graphics_DrawLine3D(line);
}

// A surface's triangle edges in one colour (0xAARRGGBB).
void DrawSurfaceWireframe(const ModelSurface* surface, uint32_t color) {
    if (!surface || !surface->positions || !surface->indices) return;
    for (int t = 0; t + 2 < surface->index_count; t += 3) {
        for (int e = 0; e < 3; e++) {
            const int a = surface->indices[t + e], b = surface->indices[t + (e + 1) % 3];
            if (a >= surface->vertex_count || b >= surface->vertex_count) continue;
            Line3D(surface->positions + 3 * a, surface->positions + 3 * b, color);
        }
    }
}

uint32_t Packed(float r, float g, float b, float a) {
    auto byte = [](float v) { return static_cast<uint32_t>(v <= 0.0f ? 0 : v >= 1.0f ? 255 : v * 255.0f); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

float ReadFloat(const UIComp* comp, float empty_value) {
    if (!comp) return empty_value;
    const String text = Screens().GetCompText(comp, "");
    return text.IsEmpty() ? empty_value : static_cast<float>(atof(text.c_str()));
}

void DrawCircle(float x, float y) {
    for (int k = 0; k < 12; k++) {
        const float a0 = k * kPi / 6.0f, a1 = (k + 1) * kPi / 6.0f;
        const float x0 = x + kPickRadius * std::cos(a0), y0 = y + kPickRadius * std::sin(a0);
        const float x1 = x + kPickRadius * std::cos(a1), y1 = y + kPickRadius * std::sin(a1);
        G()->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1);
    }
}

}  // namespace

namespace model_viewer {

void ParseFloat3(const char* text, char separator, float* out) {
    out[0] = out[1] = out[2] = 0.0f;
    if (!text) return;
    const char* part = text;
    for (int i = 0; i < 3 && part; i++) {
        const char* end = strchr(part, separator);
        const size_t length = end ? static_cast<size_t>(end - part) : strlen(part);
        if (length <= 62) out[i] = static_cast<float>(atof(std::string(part, length).c_str()));
        part = end ? end + 1 : nullptr;
    }
}

void BuildProjection(float width, float height, float* out) {
    const float f = 1.7320509f, n = 16.0f, far_plane = 100000.0f;
    const float aspect = height > 0.0f ? width / height : 1.0f;
    const float m[16] = {f / aspect, 0, 0, 0, 0, -f, 0, 0, 0, 0, far_plane / (far_plane - n),
                         -far_plane * n / (far_plane - n), 0, 0, 1, 0};
    memcpy(out, m, sizeof m);
}

void BuildModelTransform(const float* pan_in, float scale, const float* rotation_in, float* out) {
    const float cx = std::cos(rotation_in[0]), sx = std::sin(rotation_in[0]);
    const float cy = std::cos(rotation_in[1]), sy = std::sin(rotation_in[1]);
    const float cz = std::cos(rotation_in[2]), sz = std::sin(rotation_in[2]);
    const float t[16] = {1, 0, 0, pan_in[0], 0, 1, 0, pan_in[1], 0, 0, 1, pan_in[2], 0, 0, 0, 1};
    const float s[16] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1};
    const float rx[16] = {1, 0, 0, 0, 0, cx, sx, 0, 0, -sx, cx, 0, 0, 0, 0, 1};
    const float ry[16] = {cy, 0, -sy, 0, 0, 1, 0, 0, sy, 0, cy, 0, 0, 0, 0, 1};
    const float rz[16] = {cz, sz, 0, 0, -sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float m[16];
    Multiply(t, s, m);
    Multiply(m, rx, m);
    Multiply(m, ry, m);
    Multiply(m, rz, out);
}

bool ProjectToScreen(const float* clip, const float* p, float width, float height, float* x, float* y) {
    float c[4];
    for (int r = 0; r < 4; r++) c[r] = clip[4 * r] * p[0] + clip[4 * r + 1] * p[1] + clip[4 * r + 2] * p[2] + clip[4 * r + 3];
    if (!(c[3] > 0.0f)) return false;
    *x = (c[0] / c[3] + 1.0f) * 0.5f * width;
    *y = (1.0f - c[1] / c[3]) * 0.5f * height;
    return true;
}

String FormatVertexColor(uint32_t color) {
    return String::Format("%.2x%.2x%.2x%.2x", (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF,
                          (color >> 24) & 0xFF);
}

bool ParseVertexColor(const char* text, uint32_t* color) {
    if (!text) return false;
    if (*text == '#') text++;
    int digits = 0;
    while (isxdigit(static_cast<unsigned char>(text[digits]))) digits++;
    if (digits < 6) return false;
    color_t parsed = {1.0f, 1.0f, 1.0f, 1.0f};
    ParseColorHex(&parsed, text);
    auto byte = [](float v) { return static_cast<uint32_t>(v <= 0.0f ? 0 : v >= 1.0f ? 255 : v * 255.0f); };
    *color = byte(parsed.a) << 24 | byte(parsed.r) << 16 | byte(parsed.g) << 8 | byte(parsed.b);
    return true;
}

}  // namespace model_viewer

namespace {

// The gap between the side panel and the window's right edge, in pixels.
const float kPanelMargin = 4.0f;

}  // namespace

void ScreenModelViewer::GetScreenSize(float* width, float* height) const {
    *width = static_cast<float>(Screens().virtual_width);
    *height = static_cast<float>(Screens().virtual_height);
}

bool ScreenModelViewer::IsLeftButtonDown() const { return KeyDown(kMouseLeft); }

void ScreenModelViewer::OnDraw() {
    dr_graphics_api_t* g = G();
    if (!g) return;
    float width, height;
    GetScreenSize(&width, &height);
    const float shown = transition_phase;
    if (Screens().GetScreenStackIndex(this) != 0) {
        if (shown >= 1.0f) opaque = true;
        if (shown < 1.0f) {
            SetColor(background_color[0], background_color[1], background_color[2], shown);
            FillRect((1.0f - shown) * width, 0.0f, shown * width, height);
        } else {
            g->DR_Graphics_ClearRGB(background_color[0], background_color[1], background_color[2]);
        }
    } else {
        opaque = true;
        g->DR_Graphics_ClearRGB(background_color[0], background_color[1], background_color[2]);
    }
    if (UIComp* title = GetComp("Title")) title->alpha = shown;
    if (UIComp* panel = GetComp("panel")) {
        const float t = 1.0f - shown;
        panel->position_offset_x = t * t * (3.0f - 2.0f * t);
        // The panel stands at the window's right edge and the viewport takes the window left of
        // it: both fit a window of any size.
        const float left = width - panel->width - kPanelMargin;
        if (width > 0.0f && left > 0.0f) panel->position_x = left / width;
        if (UIComp* area = GetComp("Model")) {
            const float area_width = left > 1.0f ? left : 1.0f;
            if (std::fabs(area->width - area_width) > 0.5f || std::fabs(area->height - height) > 0.5f) {
                area->SetSize(area_width, height);
            }
        }
    }
    DrawComponents();
    SetColor(1, 1, 1, 1);
    g->DR_Graphics_SetBlend(1);
}

void ScreenModelViewer::OnDrawComp(UIComp* comp) {
    (void)comp;
    DrawViewport();
}

int ScreenModelViewer::GetSelectedBone() const {
    if (!Is(current_tab.c_str(), "Skeleton") || !model || !model->skeleton) return -1;
    const UICompListbox* bones = GetComp<UICompListbox>("Bones");
    if (!bones) return -1;
    const int count = model->skeleton->bones.Count();
    int index = bones->GetSelectedIndex();
    if (index < 0) index = 0;
    if (index >= count) index = count - 1;
    return index;
}

void ScreenModelViewer::DrawViewport() {
    dr_graphics_api_t* g = G();
    if (!model || !g) return;
    ScreenManager& screens = Screens();
    float width, height;
    GetScreenSize(&width, &height);
    draw_scale = screens.GetSliderValue(GetComp("DrawScale")) * 16.0f;
    model_viewer::BuildProjection(width, height, projection);
    const float v[16] = {1, 0, 0, -camera_position[0], 0, 1, 0, -camera_position[1],
                         0, 0, 1, -camera_position[2], 0, 0, 0, 1};
    memcpy(view, v, sizeof v);
    const dr_matrix4_t projection_matrix = ToMatrix(projection), view_matrix = ToMatrix(view);
    g->DR_Graphics_PushProjectionTransform(&projection_matrix);
    g->DR_Graphics_PushViewTransform(&view_matrix);

    float world[16];
    model_viewer::BuildModelTransform(pan, draw_scale * transition_phase, rotation, world);
    const dr_matrix4_t world_matrix = ToMatrix(world);
    g->DR_Graphics_PushWorldTransform(&world_matrix);
    g->DR_Graphics_SetRenderStateValue(kStateCulling, 2);

    for (int i = 0; i < 2; i++) {
        AnimationSlot& slot = slots[i];
        if (!slot.animation) continue;
        char name[64];
        snprintf(name, sizeof name, "Animation_%d_key", i);
        slot.time = screens.GetSliderValue(GetComp(name)) * slot.animation->length;
        snprintf(name, sizeof name, "Animation_%d_blend_factor", i);
        slot.blend_factor = screens.GetSliderValue(GetComp(name));
        if (!pose) continue;
        if (i == 0) {
            pose->ApplyAnimation(slot.animation, SkeletonAnimation::kLoop, slot.time);
        } else {
            pose->BlendAnimation(slot.animation, SkeletonAnimation::kLoop, slot.time, slot.blend_factor);
        }
    }

    g->DR_Graphics_SetRenderState(kStateDepthTest, 1);
    g->DR_Graphics_SetRenderState(kStateDepthWrite, 1);
    g->DR_Graphics_ClearDepth(1.0f);

    const dr_matrix4_t model_space = g->DR_Graphics_PeekWorldTransform();
    // The instance carries the whole transform: drawing starts from the identity (a null push
    // is the identity itself, not combined).
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    g->DR_Graphics_PushWorldTransform(nullptr);
    if (pose) {
        pose->CalculateMatrices(model_space.m);
        memcpy(instance.transform, identity, sizeof identity);
    } else {
        memcpy(instance.transform, model_space.m, sizeof instance.transform);
    }
    if (instance.IsValid()) model->DrawWithInstance(&instance);
    g->DR_Graphics_PopWorldTransform();
    g->DR_Graphics_SetShader(nullptr);
    const float one = 1.0f, zero = 0.0f;
    const int align = 0;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    g->DR_Graphics_SetTextAlign(&align);
    SetColor(1, 1, 1, 1);
    g->DR_Graphics_SetBlend(1);
    g->DR_Graphics_SetRenderState(kStateDepthWrite, 0);
    g->DR_Graphics_SetRenderState(kStateDepthTest, 0);

    DrawOverlays();

    // The point light's marker in view space, then this frame's lights for the next frame.
    const dr_matrix4_t peeked_world = g->DR_Graphics_PeekWorldTransform();
    const dr_matrix4_t peeked_view = g->DR_Graphics_PeekViewTransform();
    const dr_matrix4_t peeked_projection = g->DR_Graphics_PeekProjectionTransform();
    g->DR_Graphics_PopWorldTransform();
    SetDepth(0.0f);
    SetColor(point_light_color[0], point_light_color[1], point_light_color[2], transition_phase);
    g->DR_Graphics_SetBlend(1);
    SetDepth(point_light_position[2]);
    g->DR_Graphics_SetRenderState(kStateDepthTest, 1);
    g->DR_Graphics_SetRenderState(kStateDepthWrite, 0);
    FillRect(point_light_position[0] - 5.0f, point_light_position[1] - 5.0f, 11.0f, 11.0f);
    WriteLights();

    g->DR_Graphics_SetRenderState(kStateDepthTest, 0);
    g->DR_Graphics_SetRenderState(kStateDepthWrite, 0);
    g->DR_Graphics_PopViewTransform();
    g->DR_Graphics_PopProjectionTransform();
    const ScreenPointer& pointer = screens.pointers[0];
    DrawVertexInspector(peeked_world.m, peeked_view.m, peeked_projection.m, pointer.position[0], pointer.position[1]);
}

void ScreenModelViewer::WriteLights() {
    ScreenManager& screens = Screens();
    StageLightSet& lights = instance.lighting;
    memcpy(lights.ambient, ambient_light_color, sizeof lights.ambient);
    lights.point_count = 0;
    lights.directional_count = 0;
    const float point_intensity = ReadFloat(GetComp("PointLight_intensity"), 1.0f);
    StageLightSet::Point& point = lights.point[0];
    point.position_radius[0] = point_light_position[0];
    point.position_radius[1] = point_light_position[1];
    point.position_radius[2] = point_light_position[2];
    point.position_radius[3] = point_light_radius;
    for (int c = 0; c < 3; c++) point.color[c] = point_light_color[c] * point_intensity;
    point.color[3] = point_light_color[3];
    lights.point_count = screens.GetCheckboxValue(GetComp("LightingEnabledPoint"), false) ? 1 : 0;
    const float directional_intensity = ReadFloat(GetComp("DirectionalLight_intensity"), 1.0f);
    StageLightSet::Directional& directional = lights.directional[0];
    directional.direction[0] = -1.0f;
    directional.direction[1] = 0.0f;
    directional.direction[2] = 0.0f;
    for (int c = 0; c < 3; c++) directional.color[c] = directional_light_color[c] * directional_intensity;
    directional.color[3] = directional_light_color[3];
    lights.directional_count = screens.GetCheckboxValue(GetComp("LightingEnabledDirectional"), false) ? 1 : 0;
}

void ScreenModelViewer::DrawLabel(const float* position, const float* color, float text_scale, const char* text) {
    dr_graphics_api_t* g = G();
    dr_font_t* font = Screens().small_font;
    const int align = 0;
    const float zero = 0.0f;
    g->DR_Graphics_SetTextAlign(&align);
    g->DR_Graphics_SetTextTransform(&text_scale, &text_scale, &zero);
    float w = 0.0f, h = 0.0f;
    if (g->DR_Graphics_GetTextSize) g->DR_Graphics_GetTextSize(font, &w, &h, "%s", text);
    SetColor(0, 0, 0, 0.8f);
    SetDepth(position[2]);
    FillRect(position[0] - 3.0f, position[1] - 3.0f, w + 6.0f, h + 6.0f);
    SetColor(color[0], color[1], color[2], color[3]);
    g->DR_Graphics_DrawText(font, &position[0], &position[1], "%s", text);
}

void ScreenModelViewer::DrawOverlays() {
    ScreenManager& screens = Screens();
    if (screens.GetCheckboxValue(GetComp("DrawWireframe"), false)) {
        const float color[4] = {1, 1, 1, 0.15f};
        model->DrawWireframe(color);
    }
    if (Is(current_tab.c_str(), "Materials")) {
        const UICompDropDownList* materials = GetComp<UICompDropDownList>("Materials");
        const ModelSurfaceMaterial* material = GetSelectedMaterial();
        if (materials && materials->IsOpen() && material) {
            for (const ModelSurface* surface : model->surfaces) {
                if (surface->material != material) continue;
                DrawSurfaceWireframe(surface, Packed(1, 1, 1, 0.5f));
                break;
            }
        }
    } else if (Is(current_tab.c_str(), "Surfaces")) {
        DrawSurfaceWireframe(GetSelectedSurface(), Packed(1, 1, 1, 0.5f));
    }
    if (screens.GetCheckboxValue(GetComp("DrawNormals"), false)) model->DrawNormals();
    if (screens.GetCheckboxValue(GetComp("DrawWorldBaseVectors"), false)) {
        const float origin[3] = {0, 0, 0};
        const float ends[3][3] = {{20, 0, 0}, {0, 20, 0}, {0, 0, 20}};
        const float colors[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
        const char* const labels[3] = {"+X", "+Y", "+Z"};
        for (int a = 0; a < 3; a++) {
            Line3D(origin, ends[a], Packed(colors[a][0], colors[a][1], colors[a][2], 1));
            DrawLabel(ends[a], colors[a], 0.35f, labels[a]);
        }
    }
    const int bone = GetSelectedBone();
    const bool draw_skeleton = screens.GetCheckboxValue(GetComp("DrawSkeleton"), false);
    if (pose) {
        if (bone >= 0 || draw_skeleton) {
            SetColor(1, 1, 1, 1);
            const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            model->DrawPoseSkeleton(pose, identity, false, draw_skeleton);
        }
    } else if (bone >= 0 || (draw_skeleton && model->skeleton)) {
        SetColor(1, 1, 1, 1);
        model->DrawRestSkeleton();
        if (model->skeleton) {
            for (const SkeletonBone* each : model->skeleton->bones) {
                const float position[3] = {each->rest[3], each->rest[7], each->rest[11]};
                const float white[4] = {1, 1, 1, 1};
                DrawLabel(position, white, 0.1f, each->name.c_str());
            }
        }
    }
    if (bone >= 0) DrawSelectedBone(bone);
}

void ScreenModelViewer::DrawSelectedBone(int bone) {
    dr_graphics_api_t* g = G();
    const SkeletonBone* rest_bone = model->skeleton->bones[bone];
    float frame[16];
    if (pose && bone < pose->bones.Count()) {
        memcpy(frame, pose->bones[bone]->bone_matrix, sizeof frame);
    } else {
        memcpy(frame, rest_bone->rest, sizeof frame);
    }
    g->DR_Graphics_SetRenderState(kStateDepthTest, 0);
    g->DR_Graphics_SetRenderState(kStateDepthWrite, 0);
    g->DR_Graphics_SetBlend(1);
    const float origin[3] = {frame[3], frame[7], frame[11]};
    if (pose && bone < pose->bones.Count()) {
        const uint32_t colors[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
        for (int a = 0; a < 3; a++) {
            float axis[3] = {frame[a], frame[4 + a], frame[8 + a]};
            const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
            const float k = length > 0.0f ? 16.0f / length : 0.0f;
            const float end[3] = {origin[0] + axis[0] * k, origin[1] + axis[1] * k, origin[2] + axis[2] * k};
            Line3D(origin, end, colors[a]);
        }
    }
    // The marker faces the camera: the inverse of the rotation part of view x world.
    const dr_matrix4_t world = g->DR_Graphics_PeekWorldTransform();
    float view_world[16];
    Multiply(view, world.m, view_world);
    float facing[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) facing[4 * r + c] = view_world[4 * c + r];
    }
    // Transposed, the rotation part still carries the scale: dividing each column by its squared
    // length makes it the inverse, so the marker keeps its size.
    for (int c = 0; c < 3; c++) {
        const float length = std::sqrt(facing[c] * facing[c] + facing[4 + c] * facing[4 + c] + facing[8 + c] * facing[8 + c]);
        if (length > 0.0f) {
            for (int r = 0; r < 3; r++) facing[4 * r + c] /= length * length;
        }
    }
    facing[3] = origin[0];
    facing[7] = origin[1];
    facing[11] = origin[2];
    const dr_matrix4_t marker = ToMatrix(facing);
    g->DR_Graphics_PushWorldTransform(&marker);
    SetColor(1, 1, 1, 1);
    SetDepth(0.0f);
    FillRect(-2.5f, -2.5f, 5.0f, 5.0f);
    const int align = 0;
    const float one = 1.0f, zero = 0.0f;
    g->DR_Graphics_SetTextAlign(&align);
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    char label[160];
    snprintf(label, sizeof label, "#%d: %s", bone, rest_bone->name.c_str());
    dr_font_t* font = Screens().small_font;
    float w = 0.0f, h = 0.0f;
    if (g->DR_Graphics_GetTextSize) g->DR_Graphics_GetTextSize(font, &w, &h, "%s", label);
    SetColor(0, 0, 0, 0.8f);
    FillRect(17.0f, 17.0f, w + 6.0f, h + 6.0f);
    SetColor(1, 1, 1, 1);
    const float tx = 20.0f, ty = 20.0f;
    g->DR_Graphics_DrawText(font, &tx, &ty, "%s", label);
    g->DR_Graphics_PopWorldTransform();
    g->DR_Graphics_SetRenderState(kStateDepthTest, 1);
    g->DR_Graphics_SetRenderState(kStateDepthWrite, 0);
}

void ScreenModelViewer::DrawVertexInspector(const float* world, const float* view_in, const float* projection_in,
                                            float pointer_x, float pointer_y) {
    dr_graphics_api_t* g = G();
    if (!model || !g) return;
    float width, height;
    GetScreenSize(&width, &height);
    float clip[16];
    Multiply(projection_in, view_in, clip);
    Multiply(clip, world, clip);
    Screens().ResetLineWidth();
    const bool left_down = IsLeftButtonDown();
    for (int i = 0; i < model->surfaces.Count(); i++) {
        const ModelSurface* surface = model->surfaces[i];
        if (!surface->positions) continue;
        for (int j = 0; j < surface->vertex_count; j++) {
            const float* p = surface->positions + 3 * j;
            float x, y;
            if (!model_viewer::ProjectToScreen(clip, p, width, height, &x, &y)) continue;
            const bool selected = i == selected_surface && j == selected_vertex;
            if (selected) DrawCircle(x, y);
            const float dx = pointer_x - x, dy = pointer_y - y;
            if (std::sqrt(dx * dx + dy * dy) >= kPickRadius) continue;
            if (left_down && !selected) {
                selected_surface = i;
                selected_vertex = j;
                RefreshVertexInfo();
            }
            DrawCircle(x, y);
            String text = String::Format("Vertex #%d: %.0f %.0f %.0f", j, p[0], p[1], p[2]);
            if (surface->texture_coordinates) {
                const float* t = surface->texture_coordinates + 2 * j;
                text = String::Format("%s\nTC %.2f %.2f", text.c_str(), t[0], t[1]);
            }
            const struct {
                const float* values;
                const char* format;
            } arrays[3] = {{surface->normals, "%s\nN %.2f %.2f %.2f"},
                           {surface->tangents, "%s\nT %.2f %.2f %.2f"},
                           {surface->bitangents, "%s\nB %.2f %.2f %.2f"}};
            for (const auto& array : arrays) {
                if (!array.values) continue;
                const float* a = array.values + 3 * j;
                text = String::Format(array.format, text.c_str(), a[0], a[1], a[2]);
            }
            if (surface->colors) {
                const uint32_t c = surface->colors[j];
                text = String::Format("%s\nColor R=%d G=%d B=%d A=%d", text.c_str(), (int)((c >> 16) & 0xFF),
                                      (int)((c >> 8) & 0xFF), (int)(c & 0xFF), (int)((c >> 24) & 0xFF));
            }
            const float tx = pointer_x + 20.0f, ty = pointer_y + 20.0f;
            g->DR_Graphics_DrawText(Screens().small_font, &tx, &ty, "%s", text.c_str());
            return;
        }
    }
}

void ScreenModelViewer::RefreshVertexInfo() {
    ScreenManager& screens = Screens();
    screens.SetCompText(GetComp("Vertex_index"), "Vertex");
    screens.SetCompText(GetComp("Vertex_position"), "%s", "");
    screens.SetCompText(GetComp("Vertex_normal"), "%s", "");
    screens.SetCompText(GetComp("Vertex_color"), "%s", "");
    if (!model || selected_surface < 0 || selected_surface >= model->surfaces.Count()) return;
    const ModelSurface* surface = model->surfaces[selected_surface];
    if (selected_vertex < 0 || selected_vertex >= surface->vertex_count) return;
    const int j = selected_vertex;
    screens.SetCompText(GetComp("Vertex_index"), "Vertex #%d", j);
    if (surface->positions) {
        const float* p = surface->positions + 3 * j;
        screens.SetCompText(GetComp("Vertex_position"), "%g;%g;%g", p[0], p[1], p[2]);
    }
    if (surface->normals) {
        const float* n = surface->normals + 3 * j;
        screens.SetCompText(GetComp("Vertex_normal"), "%g;%g;%g", n[0], n[1], n[2]);
    }
    if (surface->colors) {
        screens.SetCompText(GetComp("Vertex_color"), "%s", model_viewer::FormatVertexColor(surface->colors[j]).c_str());
    }
}

void ScreenModelViewer::ApplyVertexEdit(UIComp* editbox) {
    if (!model || !editbox || selected_surface < 0 || selected_surface >= model->surfaces.Count()) return;
    ModelSurface* surface = model->surfaces[selected_surface];
    if (selected_vertex < 0 || selected_vertex >= surface->vertex_count) return;
    const char* name = editbox->name.c_str();
    if (!name || strncmp(name, "Vertex_", 7) != 0) return;
    const String text = Screens().GetCompText(editbox, "");
    const int j = selected_vertex;
    if (Is(name + 7, "position")) {
        if (surface->positions) model_viewer::ParseFloat3(text.c_str(), ';', surface->positions + 3 * j);
    } else if (Is(name + 7, "normal")) {
        if (surface->normals) model_viewer::ParseFloat3(text.c_str(), ';', surface->normals + 3 * j);
    } else if (Is(name + 7, "color")) {
        // Fewer than six hexadecimal digits name no colour: the vertex keeps its own.
        if (surface->colors) model_viewer::ParseVertexColor(text.c_str(), &surface->colors[j]);
    } else {
        return;
    }
    const int kept_surface = selected_surface, kept_vertex = selected_vertex;
    RefreshAfterModelChange();
    selected_surface = kept_surface;
    selected_vertex = kept_vertex;
    RefreshVertexInfo();
}

void ScreenModelViewer::OnEditboxKey(UICompEditbox* editbox, uint32_t character) {
    if (!editbox || character == static_cast<uint32_t>(kKeyEnter)) return;
    memcpy(editbox->color, kPendingTint, sizeof kPendingTint);
}

void ScreenModelViewer::OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (model && comp && comp->type == UICOMP_EDITBOX) memcpy(comp->color, kAppliedTint, sizeof kAppliedTint);
}

bool ScreenModelViewer::OnEvent(const dr_event_t* event) {
    if (!event) return true;
    if (event->type == DR_EVENT_KEY_DOWN && event->key.key == kKeyF5) {
        StandardShaderEffects::Reload();
        RefreshAfterModelChange();
        return true;
    }
    if (event->type == DR_EVENT_KEY_DOWN && event->key.key == kKeyEnter) {
        UIComp* focus = Screens().pointers[0].focus;
        if (focus && focus->type == UICOMP_EDITBOX && focus->screen == this) {
            if (model) memcpy(focus->color, kAppliedTint, sizeof kAppliedTint);
            ApplyVertexEdit(focus);
        }
        return true;
    }
    OnViewportEvent(event);
    return true;
}

bool ScreenModelViewer::OnViewportEvent(const dr_event_t* event) {
    ScreenManager& screens = Screens();
    UIComp* area = GetComp("Model");
    if (!area) return false;
    if (event->type == DR_EVENT_MOUSE_WHEEL) {
        if (!screens.IsCompHoveredByPointer(area)) return false;
        UIComp* slider = GetComp("DrawScale");
        if (!slider) return false;
        float value = screens.GetSliderValue(slider) + event->pointer.wheel_delta * 0.015f / 120.0f;
        value = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
        if (std::isfinite(value)) screens.SetSliderValue(slider, value);
        return true;
    }
    if (event->type != DR_EVENT_POINTER_MOVE && event->type != DR_EVENT_POINTER_UP &&
        event->type != DR_EVENT_POINTER_DOWN) {
        return false;
    }
    const float x = static_cast<float>(event->pointer.x), y = static_cast<float>(event->pointer.y);
    if (!area->ContainsPoint(x, y)) return false;
    const float dx = x - static_cast<float>(event->pointer.previous_x);
    const float dy = y - static_cast<float>(event->pointer.previous_y);
    if (KeyDown(kMouseLeft)) {
        rotation[2] += dx * kRotationPerUnit;
        rotation[0] -= dy * kRotationPerUnit;
        return true;
    }
    if (KeyDown(kMouseRight)) {
        pan[0] += dx;
        pan[1] += dy;
        return true;
    }
    return false;
}

void ScreenModelViewer::UpdateLightKeys(float dt) {
    if (KeyDown(kKeyLeft)) point_light_position[0] -= kLightSpeed * dt;
    if (KeyDown(kKeyRight)) point_light_position[0] += kLightSpeed * dt;
    const bool shift = KeyDown(kKeyShift);
    if (KeyDown(kKeyUp)) {
        if (shift) {
            point_light_position[2] += kLightSpeed * dt;
        } else {
            point_light_position[1] -= kLightSpeed * dt;
        }
    }
    if (KeyDown(kKeyDown)) {
        if (shift) {
            point_light_position[2] -= kLightSpeed * dt;
        } else {
            point_light_position[1] += kLightSpeed * dt;
        }
    }
}

void ScreenModelViewer::ReadLightEditboxes() {
    const UIComp* radius = GetComp("PointLight_radius");
    if (radius) point_light_radius = ReadFloat(radius, point_light_radius);
}

void ScreenModelViewer::UpdateColorSwatches() {
    const struct {
        const char* name;
        const float* color;
    } buttons[4] = {{"AmbientLightColor", ambient_light_color},
                    {"PointLightColor", point_light_color},
                    {"DirectionalLightColor", directional_light_color},
                    {"BackgroundColor", background_color}};
    for (const auto& entry : buttons) {
        UICompButton* button = GetComp<UICompButton>(entry.name);
        if (button) memcpy(button->text_color_idle, entry.color, sizeof button->text_color_idle);
    }
    if (UICompButton* fog = GetComp<UICompButton>("Scene_fog_color")) {
        memcpy(fog->icon_color, ShaderEffectRegistry::Instance().fog_color, sizeof fog->icon_color);
    }
}

void ScreenModelViewer::OpenColorPicker(const char* title, const char* reply_key, float* target) {
    ScreenColorPicker::Show(title, this, reply_key, target, target);
}

bool ScreenModelViewer::ReadColorReply(const char* key, const char* value) {
    float* target = nullptr;
    if (Is(key, "AmbientLightColor")) target = ambient_light_color;
    if (Is(key, "PointLightColor")) target = point_light_color;
    if (Is(key, "DirectionalLightColor")) target = directional_light_color;
    if (Is(key, "BackgroundColor")) target = background_color;
    if (Is(key, "Scene_fog_color")) target = ShaderEffectRegistry::Instance().fog_color;
    if (!target) return false;
    color_t parsed = {1.0f, 1.0f, 1.0f, 1.0f};
    ParseColorFloats(&parsed, value);
    target[0] = parsed.r;
    target[1] = parsed.g;
    target[2] = parsed.b;
    target[3] = parsed.a;
    return true;
}

void ScreenModelViewer::ApplyFogRange(const char* text) {
    ShaderEffectRegistry& registry = ShaderEffectRegistry::Instance();
    const char* separator = text ? strstr(text, "..") : nullptr;
    const std::string near_part = separator ? std::string(text, separator - text) : std::string(text ? text : "");
    registry.fog_range_density[0] = static_cast<float>(atof(near_part.c_str()));
    registry.fog_range_density[1] = separator ? static_cast<float>(atof(separator + 2)) : 0.0f;
}
