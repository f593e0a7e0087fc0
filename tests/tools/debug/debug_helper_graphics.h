// The graphics the debug-tool tests draw into: the recording fake plus the slots it leaves out
// (3D lines, bitmap quads and the colour and depth getters), with the colour, alpha and
// default depth kept so that the getters answer what was last set. The clock is a fake too.
#pragma once

#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "tests/support/test_engine.h"

namespace debug_tools_test {

inline uint32_t& Clock() {
    static uint32_t now = 0;
    return now;
}
inline uint32_t FakeTime() { return Clock(); }
inline int64_t FakeTimeNanoseconds() { return static_cast<int64_t>(Clock()) * 1000000; }

inline dr_color_t& CurrentColor() {
    static dr_color_t color{1, 1, 1, 1};
    return color;
}
inline float& CurrentDepth() {
    static float depth = 0.5f;
    return depth;
}

struct Line3D {
    float from[3], to[3];
    uint32_t from_color, to_color;
    float u, v;
};
inline std::vector<Line3D>& Lines3D() {
    static std::vector<Line3D> lines;
    return lines;
}

namespace slots {
inline void SetColor(const float* r, const float* g, const float* b) {
    CurrentColor().r = *r, CurrentColor().g = *g, CurrentColor().b = *b;
    test_support::RecordGraphicsCall("SetColor", {*r, *g, *b});
}
inline void SetAlpha(const float* a) {
    CurrentColor().a = *a;
    test_support::RecordGraphicsCall("SetAlpha", {*a});
}
inline void SetColorWithAlpha(const dr_color_t* c) {
    CurrentColor() = *c;
    test_support::RecordGraphicsCall("SetColorWithAlpha", {c->r, c->g, c->b, c->a});
}
inline dr_color_t GetColor() { return CurrentColor(); }
inline void SetDepthDefault(const float* z) {
    CurrentDepth() = *z;
    test_support::RecordGraphicsCall("SetDepthDefault", {*z});
}
inline float GetDepthDefault() { return CurrentDepth(); }
inline void DrawLine3D(const dr_batch_vertex_t* line) {
    Lines3D().push_back({{line[0].x, line[0].y, line[0].z}, {line[1].x, line[1].y, line[1].z}, line[0].color,
                         line[1].color, line[0].u, line[0].v});
    test_support::RecordGraphicsCall("DrawLine3D", {line[0].x, line[0].y, line[0].z, line[1].x, line[1].y});
}
}  // namespace slots

// Installs the graphics and the clock into the engine table; everything starts empty, the
// colour white and opaque, the clock at start_ms.
inline dr_graphics_api_t* InstallDebugGraphics(test_support::TestEngine& engine, uint32_t start_ms = 10000) {
    engine.Set(&dr_api_t::DR_GetTime, FakeTime).Set(&dr_api_t::DR_GetTimeNanoseconds, FakeTimeNanoseconds);
    dr_graphics_api_t* g = engine.RecordGraphics();
    g->DR_Graphics_SetColor = slots::SetColor;
    g->DR_Graphics_SetAlpha = slots::SetAlpha;
    g->DR_Graphics_SetColorWithAlpha = slots::SetColorWithAlpha;
    g->DR_Graphics_GetColor = slots::GetColor;
    g->DR_Graphics_SetDepthDefault = slots::SetDepthDefault;
    g->DR_Graphics_GetDepthDefault = slots::GetDepthDefault;
    g->DR_Graphics_DrawLine3D = slots::DrawLine3D;
    Clock() = start_ms;
    CurrentColor() = dr_color_t{1, 1, 1, 1};
    CurrentDepth() = 0.5f;
    Lines3D().clear();
    return g;
}

}  // namespace debug_tools_test
