// Resizing, refreshing, reading back and saving bitmaps.
#include "engine/graphics/services/bitmap_edit.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/service_messages.h"
#include "engine/core/threading.h"
#include "engine/data/http_system.h"
#include "engine/graphics/images/image_writer.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "engine/graphics/services/bitmap_resize.h"

namespace {

enum { kFormatRGBA8 = 7, kFormatRGB8 = 8 };

bool IsRenderTarget(const dr_bitmap_t* bitmap) { return (bitmap->flags & DRI_BITMAP_RENDER_TARGET) != 0; }

// Render targets keep their pixels top row first; GL rows run bottom up, and a texture grown
// to a power of two holds the image in its top rows. Main thread, under the busy flag.
void ReadBackRenderTarget(dr_bitmap_t* bitmap) {
    RendererImplementation* gl = DRI_GetRendererObjects().implementation;
    GL::Texture* texture = bitmap->texture;
    if (!gl || !texture || !gl->gl.glReadPixels) return;
    const int width = bitmap->pixel_width, height = bitmap->pixel_height;
    if (width > bitmap->texture_width || height > bitmap->texture_height) return;
    // Drawing still waiting in the batch belongs in the picture.
    DRI_FlushPendingBatch();
    dr_gl_functions_t& f = gl->gl;
    GLuint framebuffer = 0;
    f.glGenFramebuffers(1, &framebuffer);
    f.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    f.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->name, 0);
    if (f.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        uint8_t* rows = reinterpret_cast<uint8_t*>(bitmap->pixels);
        const size_t stride = (size_t)width * 4;
        const int bottom = bitmap->texture_height - height;
        f.glReadPixels(0, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows);
        // Bottom-up rows turned top first, in place.
        for (int y = 0; y < height / 2; y++) {
            uint8_t* top = rows + (size_t)y * stride;
            std::swap_ranges(top, top + stride, rows + (size_t)(height - 1 - y) * stride);
        }
    } else {
        SERVICE_LOG(2, "CopyBitmapRenderTargetDataToPixels(): cannot read render target '%s'.", bitmap->name ? bitmap->name : "");
    }
    // The renderer's cache still names the framebuffer it bound.
    f.glBindFramebuffer(GL_FRAMEBUFFER, gl->cache.bound_framebuffer);
    f.glDeleteFramebuffers(1, &framebuffer);
}

// A frame that showed the old pixel array shows the new one, so no record keeps a freed array.
void MoveFramePixels(dr_bitmap_t* bitmap, const uint32_t* old_pixels) {
    for (int i = 0; bitmap->frames && i < bitmap->frame_count; i++) {
        dr_bitmap_t* frame = &bitmap->frames[i];
        if (frame->pixels != old_pixels) continue;
        frame->pixels = bitmap->pixels;
        frame->width = frame->pixel_width = bitmap->pixel_width;
        frame->height = frame->pixel_height = bitmap->pixel_height;
    }
}

// Applies no cache mode and then the previous one: a full reload from the bitmap's source.
void Reload(dr_bitmap_t* bitmap) {
    const int previous = bitmap->cache_mode;
    const int frame = bitmap->current_frame;
    DR_Graphics_SetBitmapCacheMode(bitmap, DR_CACHE_NOTHING);
    DR_Graphics_SetBitmapCacheMode(bitmap, previous);
    // The frames were made anew; the bitmap shows the one it showed before.
    if (bitmap->frame_count > 0) DR_Graphics_SetBitmapFrame(bitmap, frame);
}

}  // namespace

String DRI_GetDownloadCachePath(const char* name) { return DRI_HTTPCachePath(name ? name : ""); }

void DR_Graphics_ResizeBitmap(dr_bitmap_t* bitmap, int width, int height) {
    if (!bitmap) return;
    if (bitmap->width == width && bitmap->height == height && bitmap->pixel_width == width &&
        bitmap->pixel_height == height)
        return;
    // A size below 1 is refused before clamping, so it cannot turn into a resize to 1.
    if (width < 1 || height < 1) return;
    const int maximum = DRI_GetMaximumTextureSize();
    if (maximum != 0 && (width > maximum || height > maximum)) {
        SERVICE_POPUP(1, "%s: bitmap '%s' has too large dimension(s) (%i, %i), each dimension is clamped to %i.",
                   "DR_Graphics_ResizeBitmap", bitmap->name ? bitmap->name : "", width, height, maximum);
        if (width > maximum) width = maximum;
        if (height > maximum) height = maximum;
    }
    if (IsRenderTarget(bitmap)) {
        if (DRI_CheckRenderTargetInUse(bitmap, "DR_Graphics_ResizeBitmap: Bitmap '%s' is set as a render target skipping resize"))
            return;
        DRI_AcquireBitmapBusy(bitmap);
        if (bitmap->width != width || bitmap->height != height || bitmap->pixel_width != width ||
            bitmap->pixel_height != height) {
            bitmap->width = bitmap->pixel_width = width;
            bitmap->height = bitmap->pixel_height = height;
            DRI_FreeBitmapPixels(bitmap);
            DRI_ReleaseBitmapGPUTextures(bitmap);
            // A hibernated render target stays without a texture until it is woken.
            if (bitmap->cache_mode & DR_CACHE_TEXTURE) DRI_CreateBitmapTexture(bitmap);
        }
        DRI_ReleaseBitmapBusy(bitmap);
        return;
    }
    DRI_AcquireBitmapBusy(bitmap);
    dr_bitmap_t resized = {};
    if (DR_Bitmaps_Resize(&resized, bitmap, width, height)) {
        uint32_t* old_pixels = bitmap->pixels;
        bitmap->pixels = resized.pixels;
        bitmap->width = resized.width;
        bitmap->height = resized.height;
        bitmap->pixel_width = resized.pixel_width;
        bitmap->pixel_height = resized.pixel_height;
        MoveFramePixels(bitmap, old_pixels);
        free(old_pixels);
    }
    DRI_ReleaseBitmapBusy(bitmap);
}

void DR_Graphics_RefreshBitmap(dr_bitmap_t* bitmap) {
    if (!bitmap || !bitmap->name) return;
    if (strncmp(bitmap->name, "http://", 7) == 0) {
        const String cached = DRI_GetDownloadCachePath(bitmap->name);
        if (dr && dr->fs && dr->fs->DR_FileSystem_DeleteFile) dr->fs->DR_FileSystem_DeleteFile(cached.text);
        Reload(bitmap);
        return;
    }
    if (!DR_Threading_IsMainThread()) {
        SERVICE_POPUP(1, "Refreshing bitmaps from non-main thread is not supported, not refreshing bitmap.");
        return;
    }
    if (IsRenderTarget(bitmap)) {
        SERVICE_LOG(1,
                 "You should use dr_graphics_api_t::CopyBitmapRenderTargetDataToPixels() instead of "
                 "dr_graphics_api_t::RefreshBitmap() to copy bitmap GPU data to pixels.");
        if (DRI_CheckRenderTargetInUse(bitmap, "DR_Graphics_RefreshBitmap: Bitmap '%s' is set as a render target skipping refresh"))
            return;
        DR_Graphics_CopyBitmapRenderTargetDataToPixels(bitmap);
        return;
    }
    if (!(bitmap->flags & DRI_BITMAP_RELOADABLE)) {
        DRI_RefreshBitmapPixels(bitmap);
        return;
    }
    if (bitmap->cache_mode != DR_CACHE_NOTHING) Reload(bitmap);
}

void DR_Graphics_CopyBitmapRenderTargetDataToPixels(dr_bitmap_t* bitmap) {
    if (!bitmap || !IsRenderTarget(bitmap)) return;
    if (bitmap->type != GL::kTexture2D) {
        SERVICE_LOG(2, "CopyBitmapRenderTargetDataToPixels(): unsupported texture type.");
        return;
    }
    if (bitmap->format != kFormatRGBA8 && bitmap->format != kFormatRGB8) {
        SERVICE_LOG(2, "CopyBitmapRenderTargetDataToPixels(): unsupported texture format.");
        return;
    }
    DRI_AcquireBitmapBusy(bitmap);
    if (!bitmap->pixels && bitmap->pixel_width > 0 && bitmap->pixel_height > 0) {
        const size_t bytes = (size_t)bitmap->pixel_width * (size_t)bitmap->pixel_height * 4;
        // Zeroed: a target that cannot be read back holds transparent black, not old memory.
        bitmap->pixels = static_cast<uint32_t*>(calloc(1, bytes));
        if (!bitmap->pixels) SERVICE_LOG(2, "Failed to allocate %zu bytes of memory.", bytes);
    }
    if (bitmap->pixels && DR_Threading_IsMainThread()) ReadBackRenderTarget(bitmap);
    DRI_ReleaseBitmapBusy(bitmap);
}

bool DR_Graphics_SaveBitmap(dr_bitmap_t* bitmap, const char* path, int quality) {
    if (!bitmap) return false;
    if (!bitmap->pixels) {
        if (IsRenderTarget(bitmap))
            SERVICE_LOG(1, "No pixel data present. Call  dr->graphics->CopyBitmapRenderTargetDataToPixels to fetch the data from gpu.");
        SERVICE_LOG(2, "Unable to save bitmap as pixels data is null.");
        return false;
    }
    DRI_AcquireBitmapBusy(bitmap);
    const bool saved = ImageWriter::Save(path, bitmap, quality);
    DRI_ReleaseBitmapBusy(bitmap);
    return saved;
}

void DRI_FillBitmapEditSlots(dr_graphics_api_t* table) {
    table->DR_Graphics_ResizeBitmap = DR_Graphics_ResizeBitmap;
    table->DR_Graphics_RefreshBitmap = DR_Graphics_RefreshBitmap;
    table->DR_Graphics_SaveBitmap = DR_Graphics_SaveBitmap;
    table->DR_Graphics_CopyBitmapRenderTargetDataToPixels = DR_Graphics_CopyBitmapRenderTargetDataToPixels;
}
