// The warp grid component: its properties, the vertex grid over the bitmap, the warps, the
// mesh drawing with the designer overlay and the designer's pointer control of the warp.
#include "framework/ui/ui_comp_warp_grid.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/ui/ui_host.h"
#include "framework/ui/ui_shader_effects.h"
#include "framework/ui/ui_value.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

const uint32_t kOpaqueWhite = 0xFFFFFFFFu;
const int32_t kKeyShift = 16;
const int32_t kKeyMouseLeft = 510;

// The alpha byte of a vertex colour (alpha << 24 | red << 16 | green << 8 | blue).
uint32_t AlphaOf(uint32_t color) { return color >> 24; }
uint32_t WithAlpha(uint32_t color, uint32_t alpha) { return (color & 0x00FFFFFFu) | (alpha & 0xFFu) << 24; }

bool KeyHeld(int32_t key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key); }

void Line3D(float x0, float y0, float x1, float y1, uint32_t color) {
    const dr_batch_vertex_t line[2] = {{x0, y0, 0.0f, color, 0.0f, 0.0f}, {x1, y1, 0.0f, color, 0.0f, 0.0f}};
    dr->graphics->DR_Graphics_DrawLine3D(line);
}

void SetColor(float r, float g, float b) { dr->graphics->DR_Graphics_SetColor(&r, &g, &b); }

void Square(float x, float y) {
    const float side = 3.0f;
    dr->graphics->DR_Graphics_DrawRect(&x, &y, &side, &side);
}

}  // namespace

UICompWarpGrid::UICompWarpGrid()
    : bitmap(nullptr),
      warp_type(UI_WARP_WIND),
      warp_akey(0.0),
      warp_time_multiplier(1.0),
      warp_angle(0.0f),
      warp_power(10.0f),
      warp_source_pos{0.0f, 0.0f},
      warp_target_pos{0.0f, 64.0f},
      grid_size{8, 8},
      base_vertices(nullptr),
      warped_vertices(nullptr),
      vertex_count(0),
      allocated_width(0),
      allocated_height(0) {
    type = kType;
    AllocateGridVertices(8, 8);
}

UICompWarpGrid::~UICompWarpGrid() { FreeVertices(); }

void UICompWarpGrid::BuildProperties(UICompPropertyList* list) {
    typedef UICompPropertyRegistry R;
    typedef UICompWarpGrid W;
    const int32_t s = UIVALUE_SAVED;
    R::Append(list, "warpgrid.bitmap", new UIValueBitmap(UI_MEMBER(W, bitmap), s | UIVALUE_NEEDS_REFRESH));
    R::Append(list, "warpgrid.warp_type",
              new UIValueEnumeration(UI_MEMBER(W, warp_type), s, "NONE,WIND,RIPPLE,HEAT_HAZE,APLHA_RIPPLE"));
    R::Append(list, "warpgrid.warp_akey", new UIValueDouble(UI_MEMBER(W, warp_akey), s));
    R::Append(list, "warpgrid.warp_time_multiplier", new UIValueDouble(UI_MEMBER(W, warp_time_multiplier), s));
    R::Append(list, "warpgrid.warp_angle", new UIValueFloat(UI_MEMBER(W, warp_angle), s));
    R::Append(list, "warpgrid.warp_power", new UIValueFloat(UI_MEMBER(W, warp_power), s));
    R::Append(list, "warpgrid.warp_source_pos", new UIValueFloat2(UI_MEMBER(W, warp_source_pos), s));
    R::Append(list, "warpgrid.warp_target_pos", new UIValueFloat2(UI_MEMBER(W, warp_target_pos), s));
    R::Append(list, "warpgrid.grid_size", new UIValueInteger2(UI_MEMBER(W, grid_size), s));
}

UIComp* UICompWarpGrid::Clone(const char* new_name) {
    UICompWarpGrid* copy = new UICompWarpGrid;
    InitClone(copy, new_name);
    return copy;
}

// ---- Vertex grid ----

void UICompWarpGrid::FreeVertices() {
    free(base_vertices);
    free(warped_vertices);
    base_vertices = warped_vertices = nullptr;
    vertex_count = 0;
    allocated_width = allocated_height = 0;
}

void UICompWarpGrid::AllocateGridVertices(int32_t grid_width, int32_t grid_height) {
    // Negative sides count as too large (the comparison is unsigned).
    if ((uint32_t)grid_width > (uint32_t)kMaxGridSide || (uint32_t)grid_height > (uint32_t)kMaxGridSide) {
        SERVICE_POPUP(1, "UICompWarpGrid::AllocateGridVertices bad parameters (width=%d height=%d).", grid_width,
                      grid_height);
        // The grid in use stays what the properties say.
        grid_size[0] = allocated_width;
        grid_size[1] = allocated_height;
        return;
    }
    grid_size[0] = grid_width;
    grid_size[1] = grid_height;
    if (base_vertices && warped_vertices && allocated_width == grid_width && allocated_height == grid_height) {
        LayoutBaseVertices();
        return;
    }
    FreeVertices();
    const size_t count = (size_t)grid_width * (size_t)grid_height;
    if (count > 0) {
        base_vertices = static_cast<dr_batch_vertex_t*>(calloc(count, sizeof(dr_batch_vertex_t)));
        warped_vertices = static_cast<dr_batch_vertex_t*>(calloc(count, sizeof(dr_batch_vertex_t)));
        if (!base_vertices || !warped_vertices) {
            FreeVertices();
            SERVICE_POPUP(1, "UICompWarpGrid::AllocateGridVertices bad parameters (width=%d height=%d).", grid_width,
                          grid_height);
            return;
        }
    }
    vertex_count = (int32_t)count;
    allocated_width = grid_width;
    allocated_height = grid_height;
    LayoutBaseVertices();
}

void UICompWarpGrid::LayoutBaseVertices() {
    if (!bitmap || !base_vertices) return;
    const float bitmap_width = (float)bitmap->width, bitmap_height = (float)bitmap->height;
    // A grid one vertex wide or high has no cells; its single column or row sits at 0.
    const float columns = allocated_width > 1 ? (float)(allocated_width - 1) : 1.0f;
    const float rows = allocated_height > 1 ? (float)(allocated_height - 1) : 1.0f;
    for (int32_t i = 0; i < allocated_height; i++) {
        for (int32_t j = 0; j < allocated_width; j++) {
            dr_batch_vertex_t& v = base_vertices[i * allocated_width + j];
            v.x = bitmap_width / columns * (float)j;
            v.y = bitmap_height / rows * (float)i;
            v.z = 0.0f;
            v.color = kOpaqueWhite;
            v.u = (float)j / columns;
            v.v = (float)i / rows;
        }
    }
}

void UICompWarpGrid::WarpVertices() {
    if (!base_vertices || !warped_vertices || vertex_count <= 0) return;
    memcpy(warped_vertices, base_vertices, sizeof(dr_batch_vertex_t) * (size_t)vertex_count);
    const float t = (float)warp_akey;
    const float a = warp_angle, p = warp_power;
    const float sx = warp_source_pos[0], sy = warp_source_pos[1];
    const float gx = warp_target_pos[0], gy = warp_target_pos[1];
    const float gap = hypotf(gx - sx, gy - sy);
    const float ca = cosf(a), sa = sinf(a);

    switch (warp_type) {
        case UI_WARP_WIND: {
            const bool radial = gap < 2.0f;
            const float nx = radial ? 0.0f : (gx - sx) / gap, ny = radial ? 0.0f : (gy - sy) / gap;
            for (int32_t k = 0; k < vertex_count; k++) {
                dr_batch_vertex_t& v = warped_vertices[k];
                v.z = 0.0f;
                const float d = radial ? 0.01f * hypotf(v.x - sx, v.y - sy)
                                       : 0.01f * ((v.y - sy) * nx - (v.x - sx) * ny);
                const float dx = d * sinf(2.0f * v.v + t);
                const float dy = p * d * cosf(3.0f * v.u + t);
                v.x += ca * dx - sa * dy;
                v.y += sa * dx + ca * dy;
            }
            break;
        }
        case UI_WARP_RIPPLE:
            // The ripple leaves the grid undisplaced.
            for (int32_t k = 0; k < vertex_count; k++) warped_vertices[k].z = 0.0f;
            break;
        case UI_WARP_HEAT_HAZE: {
            const float reach = gap < 1e-6f ? 10.0f : gap;
            const float r = sinf(3.0f * t);
            const float h = (float)allocated_height;
            for (int32_t i = 0; i < allocated_height; i++) {
                for (int32_t j = 0; j < allocated_width; j++) {
                    dr_batch_vertex_t& v = warped_vertices[i * allocated_width + j];
                    v.z = 0.0f;
                    float falloff = 1.0f - hypotf(v.x - sx, v.y - sy) / reach;
                    falloff = falloff < 0.0f ? 0.0f : (falloff > 1.0f ? 1.0f : falloff);
                    const float w = ((i + j) % 2 != 0 ? 1.0f : -1.0f) * falloff;
                    v.x += sinf((h + (float)i) * 2.5f * t / h) * p * w;
                    v.y += p * r * w / 2.5f;
                }
            }
            break;
        }
        case UI_WARP_ALPHA_RIPPLE:
            for (int32_t k = 0; k < vertex_count; k++) {
                dr_batch_vertex_t& v = warped_vertices[k];
                v.z = 0.0f;
                // The first row (y = 0) has no ripple to divide out and keeps its alpha.
                if (v.y == 0.0f) continue;
                const float b = sinf(t * p * fabsf(scale * v.x - width_before_scaling / 2.0f) / v.y);
                const float factor = (b + 1.0f) / 2.0f;
                v.color = WithAlpha(v.color, (uint32_t)(factor * (float)AlphaOf(v.color)));
            }
            break;
        default: break;
    }

    const float fade = color[3] * GetFinalAlpha();
    for (int32_t k = 0; k < vertex_count; k++) {
        dr_batch_vertex_t& v = warped_vertices[k];
        const float alpha = (float)AlphaOf(v.color) * fade;
        v.color = WithAlpha(v.color, alpha > 0.0f ? (alpha >= 255.0f ? 255u : (uint32_t)alpha) : 0u);
    }
}

// ---- Component operations ----

void UICompWarpGrid::Update(float dt) { warp_akey += warp_time_multiplier * (double)dt; }

void UICompWarpGrid::Refresh() {
    UIComp::Refresh();
    AllocateGridVertices(grid_size[0], grid_size[1]);
}

void UICompWarpGrid::UpdateLayout() {
    float layout_width = 16.0f, layout_height = 16.0f;
    if (bitmap) {
        if (bitmap->width != 0) layout_width = (float)bitmap->width;
        if (bitmap->height != 0) layout_height = (float)bitmap->height;
    }
    width_before_scaling = layout_width;
    height_before_scaling = layout_height;
    const float scale_now = UpdateScale();
    width = layout_width * scale_now;
    height = layout_height * scale_now;
    if (scale_type == UI_SCALE_STRETCH_TO_COVER_SCREEN) {
        const UIHost& manager = UIHost::Instance();
        width = (float)manager.virtual_width;
        height = (float)manager.virtual_height;
    }
}

void UICompWarpGrid::ChangeResourceState(int32_t mode) {
    if (mode == UI_RESOURCES_RELEASE) {
        if (bitmap && Graphics()) Graphics()->DR_Graphics_ReleaseBitmap(bitmap);
        return;
    }
    if (mode != UI_RESOURCES_ACQUIRE) return;
    UIAcquireComponentBitmap(&bitmap);
    UpdateLayout();
    LayoutBaseVertices();
}

bool UICompWarpGrid::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    const UICompWarpGrid* source = dynamic_cast<const UICompWarpGrid*>(template_comp_in);
    if (source) {
        // The handle without a reference; a resource load takes it.
        bitmap = source->bitmap;
        memcpy(warp_source_pos, source->warp_source_pos, sizeof(warp_source_pos));
        memcpy(warp_target_pos, source->warp_target_pos, sizeof(warp_target_pos));
        warp_angle = source->warp_angle;
        warp_power = source->warp_power;
        warp_time_multiplier = source->warp_time_multiplier;
        if (source != this) {
            FreeVertices();
            const size_t count = (size_t)source->vertex_count;
            if (count > 0 && source->base_vertices) {
                base_vertices = static_cast<dr_batch_vertex_t*>(malloc(count * sizeof(dr_batch_vertex_t)));
                warped_vertices = static_cast<dr_batch_vertex_t*>(calloc(count, sizeof(dr_batch_vertex_t)));
                if (base_vertices && warped_vertices) {
                    memcpy(base_vertices, source->base_vertices, count * sizeof(dr_batch_vertex_t));
                    vertex_count = source->vertex_count;
                    allocated_width = source->allocated_width;
                    allocated_height = source->allocated_height;
                } else {
                    FreeVertices();
                }
            }
            grid_size[0] = allocated_width;
            grid_size[1] = allocated_height;
        }
    }
    UpdateLayout();
    return true;
}

void UICompWarpGrid::ResizeToDesignerPointer(float) {
    if (!bitmap) return;
    const UIHost& manager = UIHost::Instance();
    const float pointer_x = manager.mouse_x, pointer_y = manager.mouse_y;
    float origin_x, origin_y;
    GetScreenPosition(&origin_x, &origin_y);
    if (KeyHeld(kKeyMouseLeft)) {
        float* moved = KeyHeld(kKeyShift) ? warp_source_pos : warp_target_pos;
        moved[0] = pointer_x - origin_x;
        moved[1] = pointer_y - origin_y;
    }
    const float mx = origin_x + (warp_source_pos[0] + warp_target_pos[0]) * 0.5f;
    const float my = origin_y + (warp_source_pos[1] + warp_target_pos[1]) * 0.5f;
    warp_angle = atan2f(pointer_y - my, pointer_x - mx);
    warp_power = hypotf(pointer_x - mx, pointer_y - my) / 10.0f;
}

// ---- Drawing ----

void UICompWarpGrid::Draw() {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    const float drawing_alpha = color[3] * GetFinalAlpha();
    if (drawing_alpha <= 0.0f) return;
    float rgb[3] = {color[0], color[1], color[2]};
    if (UIBlendPremultipliesColor(blend_mode)) {
        for (float& channel : rgb) channel *= drawing_alpha;
    }
    g->DR_Graphics_SetColor(&rgb[0], &rgb[1], &rgb[2]);
    g->DR_Graphics_SetAlpha(&drawing_alpha);
    g->DR_Graphics_SetBlend(blend_mode);
    g->DR_Graphics_SetFilterMode(pixel_filter);
    if (!bitmap) return;
    UpdateLayout();
    WarpVertices();
    if (drawing_alpha < 1e-6f || !warped_vertices || vertex_count <= 0) return;
    if (shader_effect) {
        const float time = (float)warp_akey;
        UIShaderEffects& effects = GetUIShaderEffects();
        effects.SetDrawKeys(shader_effect, screen, time, this);
        effects.Bind(shader_effect);
    }
    const int32_t w = allocated_width;
    for (int32_t i = 0; i + 1 < allocated_height; i++) {
        for (int32_t j = 0; j + 1 < w; j++) {
            const dr_batch_vertex_t quad[4] = {warped_vertices[i * w + j], warped_vertices[i * w + j + 1],
                                               warped_vertices[(i + 1) * w + j],
                                               warped_vertices[(i + 1) * w + j + 1]};
            g->DR_Graphics_DrawBitmapQuad(bitmap, quad);
        }
    }
    const UIHost& manager = UIHost::Instance();
    if (manager.edit_mode || (UIDeveloperMode() && KeyHeld(kKeyShift))) DrawOverlay();
    EndShaderEffect();
}

void UICompWarpGrid::DrawOverlay() const {
    const uint32_t grid_color = 164u << 24 | 0x00FFFFFFu;
    const int32_t w = allocated_width;
    for (int32_t i = 0; i < allocated_height; i++) {
        for (int32_t j = 0; j < w; j++) {
            const dr_batch_vertex_t& v = warped_vertices[i * w + j];
            if (j + 1 < w) Line3D(v.x, v.y, warped_vertices[i * w + j + 1].x, warped_vertices[i * w + j + 1].y, grid_color);
            if (i + 1 < allocated_height)
                Line3D(v.x, v.y, warped_vertices[(i + 1) * w + j].x, warped_vertices[(i + 1) * w + j].y, grid_color);
        }
    }
    const float sx = warp_source_pos[0], sy = warp_source_pos[1];
    const float gx = warp_target_pos[0], gy = warp_target_pos[1];
    Line3D(sx, sy, gx, gy, kOpaqueWhite);
    const float mx = (sx + gx) * 0.5f, my = (sy + gy) * 0.5f;
    const uint32_t green = 0xFF00FF00u;
    Line3D(mx, my, mx + 10.0f * warp_power * cosf(warp_angle), my + 10.0f * warp_power * sinf(warp_angle), green);
    SetColor(0.0f, 1.0f, 0.0f);
    Square(sx - 1.0f, sy - 1.0f);
    SetColor(1.0f, 1.0f, 0.0f);
    Square(gx - 1.0f, gy - 1.0f);
    SetColor(1.0f, 1.0f, 1.0f);
}
