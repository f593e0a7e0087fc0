#include "framework/editor/editor_map_drawing.h"

#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/graphics/draw_values.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

uint32_t ColourByte(float value) {
    return static_cast<uint32_t>(std::lround(std::fmin(std::fmax(value, 0.0f), 1.0f) * 255.0f));
}

}  // namespace

bool BeginStageMapDraw(UIComp* map, const Stage* stage, float* width, float* height, float* alpha) {
    if (!map || !stage || stage->width_units <= 0 || stage->height_units <= 0) return false;
    const float aspect = static_cast<float>(stage->width_units) / static_cast<float>(stage->height_units);
    map->SetSize(map->width_before_scaling, map->width_before_scaling / aspect);
    map->Refresh();
    map->UpdateTransform();
    *width = map->width_before_scaling;
    *height = map->height_before_scaling;
    map->PushTransform();
    *alpha = map->GetFinalAlpha();
    draw_values::TextTransform(1.0f, 1.0f, 0.0f);
    draw_values::TextAlign(0);
    draw_values::Color(0.0f, 0.0f, 0.0f);
    draw_values::Alpha(*alpha);
    draw_values::Rect(0.0f, 0.0f, *width, *height);
    return true;
}

void DrawMapImageQuad(dr_bitmap_t* bitmap, float x0, float y0, float x1, float y1) {
    dr_graphics_api_t* g = Graphics();
    if (!bitmap || !g || !g->DR_Graphics_DrawBitmapQuad) return;
    const float z = g->DR_Graphics_GetDepthDefault ? g->DR_Graphics_GetDepthDefault() : 0.0f;
    const dr_color_t c = g->DR_Graphics_GetColor();
    const uint32_t argb = ColourByte(c.a) << 24 | ColourByte(c.r) << 16 | ColourByte(c.g) << 8 | ColourByte(c.b);
    const dr_batch_vertex_t quad[4] = {
        {x0, y0, z, argb, 0.0f, 0.0f},
        {x1, y0, z, argb, 1.0f, 0.0f},
        {x0, y1, z, argb, 0.0f, 1.0f},
        {x1, y1, z, argb, 1.0f, 1.0f},
    };
    g->DR_Graphics_DrawBitmapQuad(bitmap, quad);
}

void DrawMapFrame(float x, float y, float width, float height) {
    draw_values::Line(x, y, x + width, y);
    draw_values::Line(x + width, y, x + width, y + height);
    draw_values::Line(x + width, y + height, x, y + height);
    draw_values::Line(x, y + height, x, y);
}

bool IsRealMapImage(const dr_bitmap_t* image) { return image && image->name && strcmp(image->name, "!NONE") != 0; }
