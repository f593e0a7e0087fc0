#include "framework/services/framework_services.h"
#include "framework/stage/debug_helpers.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/stage.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

uint32_t Now() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : 0; }

const float kEndlessSeconds = 86400.0f;
const int kMaxCircleSegments = 512;

// A colour channel as a byte: the float times 255, truncated (kept in 0..255).
uint32_t ChannelByte(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint32_t>(scaled);
}

void SetDepth(float z) {
    if (dr_graphics_api_t* g = Graphics()) g->DR_Graphics_SetDepthDefault(&z);
}

void Line2D(float x0, float y0, float x1, float y1) { Graphics()->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1); }

void Line3D(const float from[3], const float to[3], uint32_t argb) {
    const dr_batch_vertex_t line[2] = {{from[0], from[1], from[2], argb, 0.5f, 0.5f},
                                       {to[0], to[1], to[2], argb, 0.5f, 0.5f}};
    Graphics()->DR_Graphics_DrawLine3D(line);
}

uint32_t CurrentArgb() {
    const dr_color_t c = Graphics()->DR_Graphics_GetColor();
    return ChannelByte(c.a) << 24 | ChannelByte(c.r) << 16 | ChannelByte(c.g) << 8 | ChannelByte(c.b);
}

}  // namespace

// ---- The shapes. ----

void DebugHelper::ResetDrawingState() {
    dr_graphics_api_t* g = Graphics();
    const float one = 1.0f, zero = 0.0f;
    const int align = 0;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    g->DR_Graphics_SetTextAlign(&align);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(1);
}

float DebugHelper::FadeFactor(uint32_t now_ms) const {
    if (!fade || lifetime < 1e-6f) return 1.0f;
    const float left = static_cast<float>(static_cast<int64_t>(expiry_ms) - static_cast<int64_t>(now_ms));
    const float f = left / 1000.0f / lifetime;
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

void DebugHelper::ApplyColor() const {
    dr_color_t c{color[0], color[1], color[2], color[3]};
    if (fade) c.a *= FadeFactor(Now());
    Graphics()->DR_Graphics_SetColorWithAlpha(&c);
}

void DebugHelperPoint::Draw() {
    ResetDrawingState();
    SetDepth(position[2]);
    const float x = position[0] - 1.0f, y = position[1] - 1.0f, size = 3.0f;
    Graphics()->DR_Graphics_DrawRect(&x, &y, &size, &size);
}

int DebugHelperCircle::SegmentCount(float radius) {
    const int n = static_cast<int>(0.5f * radius + 10.0f);
    return n < kMaxCircleSegments ? n : kMaxCircleSegments;
}

void DebugHelperCircle::Draw() {
    ResetDrawingState();
    SetDepth(centre[2]);
    ApplyColor();
    const int n = SegmentCount(radius);
    if (n < 1) return;
    float px = centre[0] + radius, py = centre[1];
    const float step = 2.0f * static_cast<float>(M_PI) / static_cast<float>(n);
    for (int i = 1; i <= n; i++) {
        const float angle = step * static_cast<float>(i);
        const float x = centre[0] + radius * cosf(angle), y = centre[1] + radius * sinf(angle);
        Line2D(px, py, x, y);
        px = x, py = y;
    }
}

DebugHelperBox::DebugHelperBox(const float minimum_[3], const float maximum_[3]) {
    for (int i = 0; i < 3; i++) minimum[i] = minimum_[i], maximum[i] = maximum_[i];
}

void DebugHelperBox::Draw() {
    ResetDrawingState();
    ApplyColor();
    DrawWireBox(minimum, maximum);
}

void DebugHelperLine::Draw() {
    ResetDrawingState();
    ApplyColor();
    Line3D(from, to, CurrentArgb());
}

DebugHelperText::DebugHelperText(float x, float y, float z, const char* format, ...) : position{x, y, z} {
    if (!format) return;
    char buffer[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    text = buffer;
}

void DebugHelperText::Draw() {
    ResetDrawingState();
    SetDepth(position[2]);
    ApplyColor();
    dr_graphics_api_t* g = Graphics();
    const float zero = 0.0f;
    const int align = 0;
    g->DR_Graphics_SetTextTransform(&scale, &scale, &zero);
    g->DR_Graphics_SetTextAlign(&align);
    dr_font_t* font = ScreenManager::Instance().designer_font;
    if (font) g->DR_Graphics_DrawText(font, &position[0], &position[1], "%s", text.c_str());
}

// ---- The list. ----

void DebugHelperList::Add(DebugHelper* helper, float lifetime_seconds) {
    if (!helper) return;
    if (lifetime_seconds < 0.0f) lifetime_seconds = kEndlessSeconds;
    helper->lifetime = lifetime_seconds;
    helper->expiry_ms = static_cast<int32_t>(Now() + static_cast<int32_t>(lifetime_seconds * 1000.0f));
    Append(helper);
}

void DebugHelperList::Append(DebugHelper* helper) {
    if (helper) helpers.Add(helper);
}

void DebugHelperList::Clear() {
    for (int i = 0; i < helpers.Count(); i++) delete helpers[i];
    helpers.Clear();
}

void DebugHelperList::DrawAndPrune() {
    if (Graphics()) {
        for (int i = 0; i < helpers.Count(); i++) helpers[i]->Draw();
    }
    const int64_t now = Now();
    for (int i = helpers.Count() - 1; i >= 0; i--) {
        const int32_t expiry = helpers[i]->expiry_ms;
        if (expiry >= 1 && expiry <= now) {
            delete helpers[i];
            helpers.RemoveAt(i);
        }
    }
}

// ---- Free functions. ----

void DrawWireBox(const float minimum[3], const float maximum[3]) {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    const uint32_t argb = CurrentArgb();
    float corners[8][3];
    for (int i = 0; i < 8; i++) {
        corners[i][0] = (i & 1) ? maximum[0] : minimum[0];
        corners[i][1] = (i & 2) ? maximum[1] : minimum[1];
        corners[i][2] = (i & 4) ? maximum[2] : minimum[2];
    }
    for (int i = 0; i < 8; i++) {
        for (int j = 0; j < 8; j++) {
            if (i == j) continue;
            int same = 0;
            for (int axis = 0; axis < 3; axis++) {
                if (fabsf(corners[i][axis] - corners[j][axis]) < 1e-6f) same++;
            }
            if (same == 2) Line3D(corners[i], corners[j], argb);
        }
    }
}

namespace DebugShapes {

void Add(const DebugShape& shape, Stage* stage) {
    if (!FrameworkServices::Instance().GetSettingBoolean(SETTING_draw_debug_helpers)) return;
    if (!stage) stage = Stage::GetActive();
    if (!stage) return;
    DebugHelper* helper = nullptr;
    switch (shape.kind) {
    case DebugShape::SPHERE:
        helper = new DebugHelperCircle(shape.a[0], shape.a[1], shape.a[2], shape.radius);
        break;
    case DebugShape::BOX: {
        const float half = shape.extra * 0.5f;
        const float minimum[3] = {shape.a[0] - half, shape.a[1] - half, shape.a[2] - half};
        const float maximum[3] = {shape.a[0] + half, shape.a[1] + half, shape.a[2] + half};
        helper = new DebugHelperBox(minimum, maximum);
        break;
    }
    case DebugShape::CONE: {
        // Two lines from the apex to opposite points of the rim in the x-y plane.
        const float cosine = shape.extra < -1.0f ? -1.0f : (shape.extra > 1.0f ? 1.0f : shape.extra);
        const float sine = sqrtf(1.0f - cosine * cosine);
        const float dx = shape.b[0], dy = shape.b[1], dz = shape.b[2];
        for (int side = -1; side <= 1; side += 2) {
            const float s = sine * static_cast<float>(side);
            const float rx = dx * cosine - dy * s, ry = dx * s + dy * cosine;
            DebugHelperLine* line = new DebugHelperLine(shape.a[0], shape.a[1], shape.a[2],
                                                        shape.a[0] + rx * shape.radius, shape.a[1] + ry * shape.radius,
                                                        shape.a[2] + dz * cosine * shape.radius);
            for (int c = 0; c < 4; c++) line->color[c] = shape.color[c];
            stage->debug_helpers.Add(line, 0.0f);
        }
        return;
    }
    case DebugShape::SEGMENT:
        helper = new DebugHelperLine(shape.a[0], shape.a[1], shape.a[2], shape.b[0], shape.b[1], shape.b[2]);
        break;
    default:
        return;
    }
    for (int c = 0; c < 4; c++) helper->color[c] = shape.color[c];
    stage->debug_helpers.Add(helper, 0.0f);
}

}  // namespace DebugShapes
