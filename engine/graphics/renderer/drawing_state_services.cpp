// The graphics slots of the drawing state (colour, alpha, blend, depth, render states,
// texture units, scissor), the clears, the state cache and the capability and display
// queries. The drawing state lives for the whole process, so the setters work before the
// renderer starts; clears need the backend and do nothing without it. Main thread only.
#include <math.h>
#include <string.h>

#include <algorithm>

#include "engine/core/array.h"
#include "engine/core/engine_state.h"
#include "engine/core/features.h"
#include "engine/core/string.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/graphics/services/bitmap.h"
#include "platform/platform.h"

namespace {

HighLevelRenderer* State() { return DRI_GetRendererObjects().renderer; }
RendererImplementation* Backend() { return DRI_GetRendererObjects().implementation; }

ContextImplementation* Context() {
    RendererImplementation* backend = Backend();
    return backend ? backend->context() : nullptr;
}

// The low 8 bits of the integer part of component x 255 (no clamping); NaN and values
// beyond the int range give 0.
uint8_t ColorByte(float component) {
    const float scaled = component * 255.0f;
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return 0;
    return (uint8_t)(uint32_t)(int32_t)scaled;
}

// The quad template's four corners take the packed colour, byte for byte.
void CopyColorToQuad(HighLevelRenderer* state) {
    uint32_t color;
    memcpy(&color, state->packed_color, sizeof(color));
    for (dr_batch_vertex_t& corner : state->quad) corner.color = color;
}

// The packed colour's bytes are blue, green, red, alpha with bgra set, else red, green,
// blue, alpha.
void StoreColor(bool bgra, float red, float green, float blue) {
    HighLevelRenderer* state = State();
    state->color[0] = red;
    state->color[1] = green;
    state->color[2] = blue;
    state->packed_color[bgra ? 2 : 0] = ColorByte(red);
    state->packed_color[1] = ColorByte(green);
    state->packed_color[bgra ? 0 : 2] = ColorByte(blue);
}

void StoreAlpha(float alpha) {
    HighLevelRenderer* state = State();
    state->color[3] = alpha;
    state->packed_color[3] = ColorByte(alpha);
}

template <bool bgra>
void SetColor(const float* red, const float* green, const float* blue) {
    if (!red || !green || !blue) return;
    StoreColor(bgra, *red, *green, *blue);
    CopyColorToQuad(State());
}

template <bool bgra>
void SetColorWithAlpha(const dr_color_t* color) {
    if (!color) return;
    StoreColor(bgra, color->r, color->g, color->b);
    StoreAlpha(color->a);
    CopyColorToQuad(State());
}

void SetAlpha(const float* alpha) {
    if (!alpha) return;
    float value = *alpha;
    // Clamped to 0..1; NaN counts as 0.
    if (!(value > 0.0f)) value = 0.0f;
    if (value > 1.0f) value = 1.0f;
    StoreAlpha(value);
    CopyColorToQuad(State());
}

dr_color_t GetColor() {
    const float* color = State()->color;
    return dr_color_t{color[0], color[1], color[2], color[3]};
}

float GetAlpha() { return State()->color[3]; }

void SetDepthDefault(const float* z) {
    if (!z) return;
    HighLevelRenderer* state = State();
    state->depth_default = *z;
    for (dr_batch_vertex_t& corner : state->quad) corner.z = *z;
}

float GetDepthDefault() { return State()->depth_default; }

void SetDepthRange(float near_depth, float distance, float far_depth) {
    State()->SetDepthRange(near_depth, distance, far_depth);
}

void SetBlend(int mode) { State()->SetBlend(mode); }
int GetBlend() { return State()->blend; }

void SetRenderState(int state, int value) { State()->SetRenderState(state, value); }

int GetRenderState(int state) {
    if (state < 0 || state >= DRI_RENDER_STATE_COUNT) return 0;
    return State()->render_states[state];
}

bool IsRenderStateEnabled(int state) { return GetRenderState(state) != 0; }

void SetTexture(int unit, dr_bitmap_t* bitmap) { State()->SetTexture(unit, bitmap); }

void SetTextureAddressMode(int unit, int s, int t, int r) { State()->SetTextureAddressMode(unit, s, t, r); }

void SetTextureFilter(int unit, int minification, int magnification, int mip_minification) {
    State()->SetTextureFilter(unit, minification, magnification, mip_minification);
}

void SetFilterMode(int mode) { State()->SetTextureFilter(0, mode, mode, mode); }

int GetFilterMode() { return State()->filters[0][0]; }

bool SetScissorRectangle(int x, int y, int width, int height) {
    State()->SetScissorRectangle(x, y, width, height);
    return true;
}

// ---- State cache

void DiscardStateCache() { State()->ClearScissor(); }

void SyncRenderState() { DRI_PrepareForDraw(); }

// ---- Clears

void Clear(float red, float green, float blue, float alpha, float depth) {
    if (Backend()) State()->Clear(red, green, blue, alpha, depth);
}

void ClearDepth(float depth) {
    if (Backend()) State()->ClearDepth(depth);
}

void ClearRGB(float red, float green, float blue) {
    if (Backend()) State()->ClearRGB(red, green, blue);
}

void ClearRGBA(float red, float green, float blue, float alpha) {
    if (Backend()) State()->ClearRGBA(red, green, blue, alpha);
}

// ---- Queries

int GetMaximumTextureSize() { return DRI_GetMaximumTextureSize(); }

int GetFeatures() {
    RendererImplementation* backend = Backend();
    if (!backend) return 0;
    int features = 0;
    if (backend->HasFeature(DRI_GL_FEATURE_INSTANCED_DRAWING)) features |= 1;
    if (backend->HasFeature(DRI_GL_FEATURE_MULTIPLE_RENDER_TARGETS)) features |= 2;
    return features;
}

bool IsTextureFormatSupported(const dr_bitmap_params_t* params) {
    RendererImplementation* backend = Backend();
    if (!params || !backend) return false;
    if (!backend->IsFormatSampleable(params->format)) return false;
    if (backend->IsFormatRenderable(params->format)) return true;
    return !params->render_target;
}

int GetNumDisplays() {
    ContextImplementation* context = Context();
    return context ? context->GetNumDisplays() : 1;
}

// The mode list and its text, owned here until the next call.
Array<dr_resolution_t> supported_modes;
String supported_modes_text;

const char* GetSupportedResolutions(int display_index) {
    supported_modes.Clear();
    ContextImplementation* context = Context();
    if (context && context->lists_resolutions) context->GetSupportedResolutions(display_index, &supported_modes);
    std::sort(supported_modes.begin(), supported_modes.end(), [](const dr_resolution_t& a, const dr_resolution_t& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    supported_modes_text.Assign("");
    for (int i = 0; i < supported_modes.Count(); i++) {
        const dr_resolution_t& mode = supported_modes.Items()[i];
        supported_modes_text.AppendFormat("%s%ix%i", i > 0 ? "," : "", mode.width, mode.height);
    }
    return supported_modes_text.IsEmpty() ? nullptr : supported_modes_text.c_str();
}

// The remembered interval is DRI_Engine.vertical_sync: 1 from engine start, 0 with
// DISABLE_VSYNC; renderer start hands it to the new context.
void SetVSyncInterval(int interval) {
    if (DRI_ProductFeatureExists("DISABLE_VSYNC")) return;
    const uint8_t remembered = (uint8_t)interval;
    if (remembered == DRI_Engine.vertical_sync) return;
    DRI_Engine.vertical_sync = remembered;
    if (ContextImplementation* context = Context()) context->SetSwapInterval(interval);
}

void GetRenderTargetSize(int* width, int* height) { State()->GetRenderTargetSize(width, height); }

const float* GetViewPosition() { return State()->GetViewPosition(); }

int GetTextureSlotIndex(dr_shader_t* shader, const char* name) {
    if (!shader || !name) return -1;
    const int count = std::min<int>(shader->texture_count, DRI_SHADER_TEXTURE_INPUTS);
    for (int i = 0; i < count; i++)
        if (strcmp(shader->textures[i].name.c_str(), name) == 0) return i;
    return -1;
}

}  // namespace

void DRI_FillDrawingStateSlots(dr_graphics_api_t* t) {
    t->DR_Graphics_Clear = Clear;
    t->DR_Graphics_ClearDepth = ClearDepth;
    t->DR_Graphics_ClearRGB = ClearRGB;
    t->DR_Graphics_ClearRGBA = ClearRGBA;
    t->DR_Graphics_DiscardStateCache = DiscardStateCache;
    t->DR_Graphics_GetAlpha = GetAlpha;
    t->DR_Graphics_GetBlend = GetBlend;
    t->DR_Graphics_GetColor = GetColor;
    t->DR_Graphics_GetDepthDefault = GetDepthDefault;
    t->DR_Graphics_GetNumDisplays = GetNumDisplays;
    t->DR_Graphics_GetFeatures = GetFeatures;
    t->DR_Graphics_GetMaximumTextureSize = GetMaximumTextureSize;
    t->DR_Graphics_GetFilterMode = GetFilterMode;
    t->DR_Graphics_IsRenderStateEnabled = IsRenderStateEnabled;
    t->DR_Graphics_GetRenderState = GetRenderState;
    t->DR_Graphics_GetSupportedResolutions = GetSupportedResolutions;
    t->DR_Graphics_GetTextureSlotIndex = GetTextureSlotIndex;
    t->DR_Graphics_GetRenderTargetSize = GetRenderTargetSize;
    t->DR_Graphics_GetViewPosition = GetViewPosition;
    t->DR_Graphics_IsTextureFormatSupported = IsTextureFormatSupported;
    t->DR_Graphics_SetAlpha = SetAlpha;
    t->DR_Graphics_SetBlend = SetBlend;
    t->DR_Graphics_SetColor = SetColor<true>;
    t->DR_Graphics_SetColorWithAlpha = SetColorWithAlpha<true>;
    t->DR_Graphics_SetDepthDefault = SetDepthDefault;
    t->DR_Graphics_SetDepthRange = SetDepthRange;
    t->DR_Graphics_SetFilterMode = SetFilterMode;
    t->DR_Graphics_SetVSyncInterval = SetVSyncInterval;
    t->DR_Graphics_SetRenderState = SetRenderState;
    t->DR_Graphics_SetRenderStateValue = SetRenderState;
    t->DR_Graphics_SetScissorRectangle = SetScissorRectangle;
    t->DR_Graphics_SetTextureAddressMode = SetTextureAddressMode;
    t->DR_Graphics_SetTextureFilter = SetTextureFilter;
    t->DR_Graphics_SetTexture = SetTexture;
    t->DR_Graphics_SyncRenderState = SyncRenderState;
}

void DRI_FillRGBAColorSlots(dr_graphics_api_t* t) {
    t->DR_Graphics_SetColor = SetColor<false>;
    t->DR_Graphics_SetColorWithAlpha = SetColorWithAlpha<false>;
}
