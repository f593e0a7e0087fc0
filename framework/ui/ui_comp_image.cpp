// The image component: its properties, its size from the bitmap or the forced size, the
// animation clock over a bitmap sequence, its drawing and its share of the bitmap's references.
#include "framework/ui/ui_comp_image.h"

#include <cstdint>
#include <utility>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/ui/ui_host.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }


// The number of frames of a bitmap: a plain bitmap counts as one.
int32_t FrameCount(const dr_bitmap_t* bitmap) {
    return bitmap->frames && bitmap->frame_count > 0 ? bitmap->frame_count : 1;
}

// A colour channel 0..1 as a byte, truncated; out-of-range values are clamped.
uint32_t ChannelByte(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return (uint32_t)scaled;
}

}  // namespace

UICompImage::UICompImage()
    : bitmap(nullptr),
      force_width(0),
      force_height(0),
      anim_mode(UI_IMAGE_LOOP_FOREVER),
      anim_frame(0),
      anim_loop_time(1.0f),
      anim_pause_time(0.0f),
      anim_key(0.0f),
      run_loop_time(0.0f) {
    type = kType;
    interactive = false;
}

void UICompImage::BuildProperties(UICompPropertyList* list) {
    typedef UICompPropertyRegistry R;
    R::Append(list, "image.bitmap", new UIValueBitmap(UI_MEMBER(UICompImage, bitmap), UIVALUE_SAVED));
    R::Append(list, "image.force_width", new UIValueInteger(UI_MEMBER(UICompImage, force_width), UIVALUE_SAVED));
    R::Append(list, "image.force_height", new UIValueInteger(UI_MEMBER(UICompImage, force_height), UIVALUE_SAVED));
    R::Append(list, "image.anim_mode",
              new UIValueEnumeration(UI_MEMBER(UICompImage, anim_mode), UIVALUE_SAVED,
                                     "LOOP_FOREVER,PINGPONG,LOOP_ONCE,LOOP_FOREVER_NONLINEAR,STATIC"));
    R::Append(list, "image.anim_frame", new UIValueInteger(UI_MEMBER(UICompImage, anim_frame), UIVALUE_SAVED));
    R::Append(list, "image.anim_loop_time", new UIValueFloat(UI_MEMBER(UICompImage, anim_loop_time), UIVALUE_SAVED));
    R::Append(list, "image.anim_pause_time",
              new UIValueFloat(UI_MEMBER(UICompImage, anim_pause_time), UIVALUE_SAVED));
    R::Append(list, "image.anim_key", new UIValueFloat(UI_MEMBER(UICompImage, anim_key), 0));
}

void UICompImage::SetBitmap(dr_bitmap_t* new_bitmap) {
    const char* bitmap_name = new_bitmap && new_bitmap->name ? new_bitmap->name : "!NONE";
    UIComp::SetBitmap(&bitmap, bitmap_name);
    UpdateLayout();
}

UIComp* UICompImage::Clone(const char* new_name) {
    UICompImage* copy = new UICompImage;
    InitClone(copy, new_name);
    copy->anim_loop_time = anim_loop_time;
    copy->anim_pause_time = anim_pause_time;
    copy->anim_mode = anim_mode;
    copy->force_width = force_width;
    copy->force_height = force_height;
    copy->anim_frame = 0;
    copy->anim_key = 0.0f;
    return copy;
}

void UICompImage::SetSize(float new_width, float new_height) {
    if (new_width > 0.0f) force_width = UITruncateToInt(new_width);
    if (new_height > 0.0f) force_height = UITruncateToInt(new_height);
    MarkForRelayout();
}

void UICompImage::Update(float dt) {
    if (anim_mode == UI_IMAGE_STATIC) return;
    anim_frame = 0;
    if (!bitmap || anim_loop_time <= 0.0f) return;
    const int32_t n = FrameCount(bitmap);

    if (anim_mode == UI_IMAGE_LOOP_FOREVER_NONLINEAR) {
        // The frames carry their own frame numbers; the sweep lasts from the first to the last
        // number at the sequence's rate. The computed loop time is kept apart from the
        // designed "image.anim_loop_time", which is what UI files save.
        const float rate = bitmap->frames_per_second;
        if (n < 2 || !bitmap->frames || !(rate > 0.0f)) {
            run_loop_time = 0.0f;
            return;
        }
        const int32_t first = bitmap->frames[0].current_frame;
        const int32_t last = bitmap->frames[n - 1].current_frame;
        anim_key += dt;
        run_loop_time = (float)((int64_t)last - (int64_t)first + 1) / rate;
        if (anim_key > run_loop_time + anim_pause_time) anim_key -= run_loop_time + anim_pause_time;
        const int32_t target = UITruncateToInt(anim_key * rate + (float)first);
        anim_frame = n - 1;
        for (int32_t i = 0; i + 1 < n; i++) {
            if (bitmap->frames[i].current_frame < target && target <= bitmap->frames[i + 1].current_frame) {
                anim_frame = i;
                break;
            }
        }
        return;
    }
    if (anim_mode != UI_IMAGE_LOOP_FOREVER && anim_mode != UI_IMAGE_PINGPONG) return;

    anim_key += dt;
    if (anim_key > anim_loop_time + anim_pause_time) anim_key -= anim_loop_time + anim_pause_time;
    const float t = anim_key / anim_loop_time;
    if (t >= 1.0f) {
        // The last frame rests through the pause.
        anim_frame = n - 1;
        return;
    }
    float position = t;
    if (anim_mode == UI_IMAGE_PINGPONG) position = t < 0.5f ? 2.0f * t : 1.0f - 2.0f * (t - 0.5f);
    // At the turn of a ping-pong the index is n; the graphics service takes it modulo n.
    anim_frame = UITruncateToInt(position * (float)n);
}

void UICompImage::DrawQuad(float drawing_alpha) const {
    dr_graphics_api_t* g = Graphics();
    const float w = width_before_scaling, h = height_before_scaling;
    const float z = g->DR_Graphics_GetDepthDefault();
    const dr_color_t current = g->DR_Graphics_GetColor();
    const uint32_t argb = ChannelByte(drawing_alpha) << 24 | ChannelByte(current.r) << 16 |
                          ChannelByte(current.g) << 8 | ChannelByte(current.b);
    const dr_batch_vertex_t quad[4] = {
        {0.0f, 0.0f, z, argb, 0.0f, 0.0f},
        {w, 0.0f, z, argb, 1.0f, 0.0f},
        {0.0f, h, z, argb, 0.0f, 1.0f},
        {w, h, z, argb, 1.0f, 1.0f},
    };
    g->DR_Graphics_DrawBitmapQuad(bitmap, quad);
}

void UICompImage::DrawCentred() const {
    dr_graphics_api_t* g = Graphics();
    const float x = width_before_scaling * 0.5f, y = height_before_scaling * 0.5f;
    const float angle = 0.0f, unit = 1.0f;
    g->DR_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &unit);
}

void UICompImage::Draw() {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    const float drawing_alpha = color[3] * GetFinalAlpha();
    if (drawing_alpha <= 0.0f) return;
    BeginShaderEffect();
    float rgb[3] = {color[0], color[1], color[2]};
    if (UIBlendPremultipliesColor(blend_mode)) {
        for (float& channel : rgb) channel *= drawing_alpha;
    }
    g->DR_Graphics_SetColor(&rgb[0], &rgb[1], &rgb[2]);
    g->DR_Graphics_SetAlpha(&drawing_alpha);
    g->DR_Graphics_SetBlend(blend_mode);
    g->DR_Graphics_SetFilterMode(pixel_filter);
    if (bitmap) {
        g->DR_Graphics_SetBitmapFrame(bitmap, anim_frame);
        // Frames may differ in size.
        UpdateLayout();
        if (force_width > 0 || force_height > 0) {
            DrawQuad(drawing_alpha);
        } else if (draw_mode == UI_DRAW_MIRRORED_HORIZONTAL) {
            std::swap(bitmap->source[0], bitmap->source[2]);
            DrawCentred();
            std::swap(bitmap->source[0], bitmap->source[2]);
        } else if (draw_mode == UI_DRAW_MIRRORED_VERTICAL) {
            std::swap(bitmap->source[1], bitmap->source[3]);
            DrawCentred();
            std::swap(bitmap->source[1], bitmap->source[3]);
        } else if (scale_type == UI_SCALE_STRETCH_TO_COVER_SCREEN) {
            DrawQuad(drawing_alpha);
        } else {
            DrawCentred();
        }
    }
    EndShaderEffect();
}

void UICompImage::ChangeResourceState(int32_t mode) {
    dr_graphics_api_t* g = Graphics();
    if (mode == UI_RESOURCES_RELEASE) {
        // The handle stays, so that the next load takes the reference again by name.
        if (bitmap && g) g->DR_Graphics_ReleaseBitmap(bitmap);
        return;
    }
    if (mode != UI_RESOURCES_ACQUIRE) return;
    // One reference with the cache mode components acquire their bitmaps with. (Cache mode 0
    // would hand back the handle without a reference, and the release above would then drop a
    // reference the image never took.)
    UIAcquireComponentBitmap(&bitmap);
    UpdateLayout();
}

bool UICompImage::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    // The handle without a reference; a mode-2 resource change takes it when the copy lands in
    // a screen whose resources are loaded.
    bitmap = static_cast<const UICompImage*>(template_comp_in)->bitmap;
    UpdateLayout();
    return true;
}

void UICompImage::UpdateLayout() {
    float layout_width = 16.0f, layout_height = 16.0f;
    if (bitmap) {
        if (bitmap->width != 0) layout_width = (float)bitmap->width;
        if (bitmap->height != 0) layout_height = (float)bitmap->height;
    }
    if (force_width > 0) layout_width = (float)force_width;
    if (force_height > 0) layout_height = (float)force_height;
    width_before_scaling = layout_width;
    height_before_scaling = layout_height;
    const float scale_now = UpdateScale();
    width = layout_width * scale_now;
    height = layout_height * scale_now;
    if (scale_type == UI_SCALE_STRETCH_TO_COVER_SCREEN) {
        const UIHost& manager = UIHost::Instance();
        width = (float)manager.virtual_width;
        height = (float)manager.virtual_height;
        const float own = scale_multiplier * scale * GetUIScaleFactor();
        const float divisor = scale_type_factor * own;
        // A scale of 0 leaves nothing to divide by: the sizes before scaling stay finite.
        width_before_scaling = divisor != 0.0f ? width / divisor : 0.0f;
        height_before_scaling = divisor != 0.0f ? height / divisor : 0.0f;
    }
}
