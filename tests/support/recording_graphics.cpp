// The recording graphics slots, the renderer operations behind them, and their call record.
#include "tests/support/recording_graphics.h"

#include <GLES2/gl2.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/core/array.h"

namespace {

// The default depth at load and after each program Draw.
constexpr float kDefaultDepth = 0.5f;
// The blend mode the frame restores after each program Draw.
constexpr int32_t kFrameBlendMode = 1;

Array<dr_recorded_graphics_call_t> calls;  // main thread only
std::atomic<int> queued_resource_entries{0};

dr_matrix4_t Identity() {
    dr_matrix4_t matrix = {};
    matrix.m[0] = matrix.m[5] = matrix.m[10] = matrix.m[15] = 1.0f;
    return matrix;
}

// a x b: b is applied first.
dr_matrix4_t Multiply(const dr_matrix4_t& a, const dr_matrix4_t& b) {
    dr_matrix4_t result = {};
    for (int row = 0; row < 4; row++) {
        for (int column = 0; column < 4; column++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += a.m[row * 4 + k] * b.m[k * 4 + column];
            result.m[row * 4 + column] = sum;
        }
    }
    return result;
}

constexpr dr_recording_graphics_state_t LoadState() {
    dr_recording_graphics_state_t load = {};
    load.color = dr_color_t{1.0f, 1.0f, 1.0f, 1.0f};
    load.depth_default = kDefaultDepth;
    load.world_top = load.view_top = load.projection_top = load.render_target_top = -1;
    return load;
}

// Constant-initialised, so the slots work before any other code runs.
dr_recording_graphics_state_t state = LoadState();

void Record(const char* name, std::initializer_list<float> values = {}, const char* text = nullptr) {
    if (calls.Count() >= DRI_RECORDING_MAX_CALLS) {
        state.dropped_calls++;
        return;
    }
    dr_recorded_graphics_call_t call = {};
    call.name = name;
    for (float value : values) {
        if (call.value_count == 5) break;
        call.values[call.value_count++] = value;
    }
    if (text) snprintf(call.text, sizeof(call.text), "%s", text);
    calls.Add(call);
}

void Popup(const char* text) {
    if (dr) dr->DR_Popup(1, "%s", text);
}

// A clear reaches the GPU only while a GL context is current on this thread.
void ClearThroughGL(float red, float green, float blue, float alpha, bool with_depth, float depth) {
    if (!glGetString(GL_VERSION)) return;
    glClearColor(red, green, blue, alpha);
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    GLboolean depth_writes = GL_TRUE;
    if (with_depth) {
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
        glDepthMask(GL_TRUE);
        glClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    glClear(mask);
    if (with_depth) glDepthMask(depth_writes);
    state.gl_clears++;
}

void DrawColorDefaults() { state.color = dr_color_t{1.0f, 1.0f, 1.0f, 1.0f}; }

// --- Clears ---

void Clear(float red, float green, float blue, float alpha, float depth) {
    Record("Clear", {red, green, blue, alpha, depth});
    ClearThroughGL(red, green, blue, alpha, true, depth);
}

void ClearRGB(float red, float green, float blue) {
    Record("ClearRGB", {red, green, blue});
    ClearThroughGL(red, green, blue, 1.0f, false, 0.0f);
}

void ClearRGBA(float red, float green, float blue, float alpha) {
    Record("ClearRGBA", {red, green, blue, alpha});
    ClearThroughGL(red, green, blue, alpha, false, 0.0f);
}

// --- Drawing state ---

void SetAlpha(const float* alpha) {
    Record("SetAlpha", {*alpha});
    float value = *alpha;
    if (value < 0.0f) value = 0.0f;
    if (value > 1.0f) value = 1.0f;
    state.color.a = value;
}

float GetAlpha() { return state.color.a; }

void SetColor(const float* red, const float* green, const float* blue) {
    Record("SetColor", {*red, *green, *blue});
    state.color.r = *red;
    state.color.g = *green;
    state.color.b = *blue;
}

void SetColorWithAlpha(const dr_color_t* color) {
    Record("SetColorWithAlpha", {color->r, color->g, color->b, color->a});
    state.color = *color;
}

dr_color_t GetColor() { return state.color; }

void SetBlend(int mode) {
    Record("SetBlend", {static_cast<float>(mode)});
    state.blend = mode;
}

int GetBlend() { return state.blend; }

// --- Shapes and text: recorded only ---

void DrawRect(const float* x, const float* y, const float* width, const float* height) {
    Record("DrawRect", {*x, *y, *width, *height});
}

void DrawLine(const float* x0, const float* y0, const float* x1, const float* y1) {
    Record("DrawLine", {*x0, *y0, *x1, *y1});
}

// The formatted text, at most 4095 characters; empty when the format is null or fails.
void FormatText(char (&text)[4096], const char* format, va_list args) {
    text[0] = '\0';
    if (format && vsnprintf(text, sizeof(text), format, args) < 0) text[0] = '\0';
}

float DrawText(dr_font_t* font, const float* x, const float* y, const char* format, ...) {
    (void)font;
    char text[4096];
    va_list args;
    va_start(args, format);
    FormatText(text, format, args);
    va_end(args);
    Record("DrawText", {*x, *y}, text);
    return static_cast<float>(strlen(text) * DRI_RECORDING_CHARACTER_WIDTH);
}

void GetTextSize(dr_font_t* font, float* width, float* height, const char* format, ...) {
    (void)font;
    char text[4096];
    va_list args;
    va_start(args, format);
    FormatText(text, format, args);
    va_end(args);
    if (width) *width = static_cast<float>(strlen(text) * DRI_RECORDING_CHARACTER_WIDTH);
    if (height) *height = static_cast<float>(DRI_RECORDING_LINE_HEIGHT);
}

void SetTextAlign(const int* flags) { Record("SetTextAlign", {static_cast<float>(*flags)}); }
void SetTextWrapWidth(const float* width) { Record("SetTextWrapWidth", {*width}); }

void SetTextTransform(const float* x_scale, const float* y_scale, const float* angle) {
    Record("SetTextTransform", {*x_scale, *y_scale, *angle});
}

void SetDepthDefault(const float* z) {
    Record("SetDepthDefault", {*z});
    state.depth_default = *z;
}

float GetDepthDefault() { return state.depth_default; }

// --- Transform stacks ---

void PushProjectionTransform(const dr_matrix4_t* matrix) {
    Record("PushProjectionTransform");
    if (state.projection_top >= DRI_RECORDING_STACK_SIZE - 1) {
        Popup("HighLevelRenderer::PushProjectionTransform(): Attempting to push to full stack.");
        return;
    }
    state.projection[++state.projection_top] = matrix ? *matrix : Identity();
}

void PopProjectionTransform() {
    Record("PopProjectionTransform");
    if (state.projection_top < 0) {
        Popup("HighLevelRenderer::PopProjectionTransform(): Attempting to pop from empty stack.");
        return;
    }
    state.projection_top--;
}

// The default projection of this fake is the identity.
dr_matrix4_t PeekProjectionTransform() {
    return state.projection_top >= 0 ? state.projection[state.projection_top] : Identity();
}

void PushViewTransform(const dr_matrix4_t* matrix) {
    Record("PushViewTransform");
    if (state.view_top >= DRI_RECORDING_STACK_SIZE - 1) {
        Popup("HighLevelRenderer::PushViewTransform(): Attempting to push to full stack.");
        return;
    }
    state.view[++state.view_top] = matrix ? *matrix : Identity();
}

// The base entry is never popped.
void PopViewTransform() {
    Record("PopViewTransform");
    if (state.view_top <= 0) {
        Popup("HighLevelRenderer::PopViewTransform(): Attempting to pop from empty stack.");
        return;
    }
    state.view_top--;
}

dr_matrix4_t PeekViewTransform() { return state.view_top >= 0 ? state.view[state.view_top] : Identity(); }

// The pushed transform applies inside the current one; null pushes the identity itself.
void PushWorld(const dr_matrix4_t* matrix) {
    if (state.world_top >= DRI_RECORDING_STACK_SIZE - 1) {
        Popup("HighLevelRenderer::PushWorldTransform(): Attempting to push to full stack.");
        return;
    }
    const dr_matrix4_t current = state.world_top >= 0 ? state.world[state.world_top] : Identity();
    state.world[state.world_top + 1] = matrix ? Multiply(current, *matrix) : Identity();
    state.world_top++;
}

void PopWorld() {
    if (state.world_top <= 0) {
        Popup("HighLevelRenderer::PopWorldTransform(): Attempting to pop from empty stack.");
        return;
    }
    state.world_top--;
}

void PushWorldTransform(const dr_matrix4_t* matrix) {
    Record("PushWorldTransform");
    PushWorld(matrix);
}

void PopWorldTransform() {
    Record("PopWorldTransform");
    PopWorld();
}

dr_matrix4_t PeekWorldTransform() { return state.world_top >= 0 ? state.world[state.world_top] : Identity(); }

// --- Render targets ---

// A render target comes with its own default projection and an identity world transform.
void PushTargets(dr_bitmap_t* color_target) {
    if (state.render_target_top >= DRI_RECORDING_STACK_SIZE - 1) {
        Popup("HighLevelRenderer::PushRenderTargets(): Attempting to push to full stack.");
    } else {
        state.render_targets[++state.render_target_top] = color_target;
    }
    if (state.projection_top >= DRI_RECORDING_STACK_SIZE - 1) {
        Popup("HighLevelRenderer::PushProjectionTransform(): Attempting to push to full stack.");
    } else {
        state.projection[++state.projection_top] = Identity();
    }
    PushWorld(nullptr);
}

void PushRenderTarget(dr_bitmap_t* color_target) {
    Record("PushRenderTarget");
    PushTargets(color_target);
}

void PushRenderTargets(const dr_render_target_set_t* targets) {
    (void)targets;
    Record("PushRenderTargets");
    PushTargets(nullptr);
}

void PushRenderTargetWithDepth(dr_bitmap_t* color_target, dr_bitmap_t* depth_target) {
    (void)depth_target;
    Record("PushRenderTargetWithDepth");
    PushTargets(color_target);
}

// The screen entry is never popped; the world and projection pushed with the target are.
void PopRenderTargets() {
    Record("PopRenderTargets");
    if (state.render_target_top <= 0) {
        Popup("HighLevelRenderer::PopRenderTargets(): Attempting to pop from empty stack.");
    } else {
        state.render_target_top--;
    }
    PopWorld();
    if (state.projection_top < 0) {
        Popup("HighLevelRenderer::PopProjectionTransform(): Attempting to pop from empty stack.");
    } else {
        state.projection_top--;
    }
}

dr_bitmap_t* PeekRenderTargets() {
    return state.render_target_top >= 0 ? state.render_targets[state.render_target_top] : nullptr;
}

// --- Renderer operations ---

bool Start() {
    state.world[0] = Identity();
    state.view[0] = Identity();
    state.render_targets[0] = nullptr;
    state.world_top = state.view_top = state.render_target_top = 0;
    return true;
}

void Stop() {
    state.color = dr_color_t{};
    state.blend = 0;
    state.world_top = state.view_top = state.render_target_top = -1;
}

void BeginFrame() {
    calls.Clear();
    state.dropped_calls = 0;
    DrawColorDefaults();
    state.frames_begun++;
}

void ResetDrawingState() {
    DrawColorDefaults();
    state.blend = kFrameBlendMode;
    state.depth_default = kDefaultDepth;
}

void GetStackDepths(dr_render_stack_depths_t* depths) {
    depths->world = state.world_top;
    depths->view = state.view_top;
    depths->projection = state.projection_top;
    depths->render_targets = state.render_target_top;
}

int ProcessQueues(int max_entries) {
    if (max_entries <= 0) return 0;
    int queued = queued_resource_entries.load();
    int taken;
    do {
        taken = queued < max_entries ? queued : max_entries;
        if (taken <= 0) return 0;
    } while (!queued_resource_entries.compare_exchange_weak(queued, queued - taken));
    state.resource_entries_done += taken;
    return taken;
}

void EndFrame() { state.frames_ended++; }

const dr_renderer_operations_t kOperations = {
    Start, Stop, BeginFrame, ResetDrawingState, GetStackDepths, ProcessQueues, EndFrame,
    true,  // stand_in
};

}  // namespace

void DRI_FillRecordingGraphicsTable(dr_graphics_api_t* table) {
    table->DR_Graphics_Clear = Clear;
    table->DR_Graphics_ClearRGB = ClearRGB;
    table->DR_Graphics_ClearRGBA = ClearRGBA;
    table->DR_Graphics_SetAlpha = SetAlpha;
    table->DR_Graphics_GetAlpha = GetAlpha;
    table->DR_Graphics_SetColor = SetColor;
    table->DR_Graphics_SetColorWithAlpha = SetColorWithAlpha;
    table->DR_Graphics_GetColor = GetColor;
    table->DR_Graphics_SetBlend = SetBlend;
    table->DR_Graphics_GetBlend = GetBlend;
    table->DR_Graphics_SetDepthDefault = SetDepthDefault;
    table->DR_Graphics_GetDepthDefault = GetDepthDefault;
    table->DR_Graphics_PushProjectionTransform = PushProjectionTransform;
    table->DR_Graphics_PopProjectionTransform = PopProjectionTransform;
    table->DR_Graphics_PeekProjectionTransform = PeekProjectionTransform;
    table->DR_Graphics_PushViewTransform = PushViewTransform;
    table->DR_Graphics_PopViewTransform = PopViewTransform;
    table->DR_Graphics_PeekViewTransform = PeekViewTransform;
    table->DR_Graphics_PushWorldTransform = PushWorldTransform;
    table->DR_Graphics_PopWorldTransform = PopWorldTransform;
    table->DR_Graphics_PeekWorldTransform = PeekWorldTransform;
    table->DR_Graphics_PushRenderTarget = PushRenderTarget;
    table->DR_Graphics_PushRenderTargets = PushRenderTargets;
    table->DR_Graphics_PushRenderTargetWithDepth = PushRenderTargetWithDepth;
    table->DR_Graphics_PopRenderTargets = PopRenderTargets;
    table->DR_Graphics_PeekRenderTargets = PeekRenderTargets;
    DRI_RendererOperations = &kOperations;
}

void DRI_FillRecordingShapeAndTextSlots(dr_graphics_api_t* table) {
    table->DR_Graphics_DrawRect = DrawRect;
    table->DR_Graphics_DrawLine = DrawLine;
    table->DR_Graphics_DrawText = DrawText;
    table->DR_Graphics_GetTextSize = GetTextSize;
    table->DR_Graphics_SetTextAlign = SetTextAlign;
    table->DR_Graphics_SetTextWrapWidth = SetTextWrapWidth;
    table->DR_Graphics_SetTextTransform = SetTextTransform;
}

const dr_recording_graphics_state_t* DRI_GetRecordingGraphicsState() { return &state; }

int DRI_GetRecordedGraphicsCallCount() { return calls.Count(); }

const dr_recorded_graphics_call_t* DRI_GetRecordedGraphicsCall(int index) {
    if (index < 0 || index >= calls.Count()) return nullptr;
    return &calls[index];
}

void DRI_QueueRecordingResourceEntry() { queued_resource_entries.fetch_add(1); }

int DRI_GetQueuedRecordingResourceEntries() { return queued_resource_entries.load(); }

void DRI_ResetRecordingGraphics() {
    state = LoadState();
    calls.Clear();
    queued_resource_entries.store(0);
}
