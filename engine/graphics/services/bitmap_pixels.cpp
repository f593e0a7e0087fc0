// Loading a named bitmap into its slot and uploading a bitmap's pixels into textures.
#include "engine/graphics/services/bitmap_pixels.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "engine/core/dr_api.h"
#include "engine/core/log.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap_registry.h"

namespace {

std::atomic<dr_bitmap_load_function_t> load_function{nullptr};

// Uploads from pixels are 8-bit RGBA whatever the bitmap's format.
enum { kUploadFormat = 7 };

int NextPowerOfTwo(int value) {
    int result = 1;
    while (result < value && result < (1 << 30)) result <<= 1;
    return value <= 0 ? value : result;
}

// Number of significant bits of value.
int SignificantBits(uint32_t value) {
    int bits = 0;
    while (value) {
        bits++;
        value >>= 1;
    }
    return bits;
}

const char* SourceName(const dr_bitmap_t* bitmap) {
    if (bitmap->source_path) return bitmap->source_path;
    return bitmap->name ? bitmap->name : "";
}

void LoaderMessage(bool popup, int level, const char* reason, const dr_bitmap_t* bitmap) {
    if (dr && popup && dr->DR_Popup) dr->DR_Popup(level, "BitmapLoader: %s - '%s'.", reason, SourceName(bitmap));
    else if (dr && !popup && dr->DR_Log) dr->DR_Log(level, "BitmapLoader: %s - '%s'.", reason, SourceName(bitmap));
    else if (popup) DR_Popup(level, "BitmapLoader: %s - '%s'.", reason, SourceName(bitmap));
    else DR_Log(level, "BitmapLoader: %s - '%s'.", reason, SourceName(bitmap));
}

// One image from the bitmap's own pixels: the texture size (grown to powers of two when mipmaps
// are asked for), the mip levels, the texture filled from the pixel rows, and the bitmap's GPU
// view (source rectangle with a top-down v).
bool UploadImageFromPixels(dr_bitmap_t* bitmap) {
    if (!bitmap->pixels) {
        LoaderMessage(true, 2, "pixel data does not exist", bitmap);
        return false;
    }
    if (bitmap->has_texture) {
        LoaderMessage(false, 1, "bitmap is already loaded in renderer", bitmap);
        return true;
    }
    RendererImplementation* gl = DRI_GetRendererObjects().implementation;
    if (!gl || bitmap->pixel_width <= 0 || bitmap->pixel_height <= 0) {
        LoaderMessage(true, 2, "failed to load bitmap to renderer", bitmap);
        return false;
    }
    const bool cube = bitmap->type == GL::kTextureCubeMap;
    const int image_width = bitmap->pixel_width;
    const int image_height = cube ? bitmap->pixel_height / 6 : bitmap->pixel_height;
    // stand-in(graphics): every image is uploaded without the one-pixel border of pack modes 0 to 2 until the texture upload of loaded images exists.
    int texture_width = image_width, texture_height = image_height;
    if (!cube && bitmap->levels != 1) {
        texture_width = NextPowerOfTwo(texture_width);
        texture_height = NextPowerOfTwo(texture_height);
    }
    int32_t levels = 1;
    if (bitmap->levels != 1 && texture_width >= 17 && texture_height >= 17) {
        int bits = SignificantBits((uint32_t)texture_width | (uint32_t)texture_height);
        if (bits > 15) bits = 15;
        levels = bitmap->levels == 0 ? bits : (bitmap->levels < bits ? bitmap->levels : bits);
    }
    if (cube && image_height <= 0) {
        LoaderMessage(true, 2, "failed to load bitmap to renderer", bitmap);
        return false;
    }

    // The rows go into a texture-sized buffer when the texture is larger than the image.
    const void* upload = bitmap->pixels;
    uint8_t* buffer = nullptr;
    if (texture_width != image_width || texture_height != image_height) {
        const size_t stride = (size_t)texture_width * 4;
        buffer = static_cast<uint8_t*>(calloc((size_t)texture_height, stride));
        if (!buffer) {
            LoaderMessage(true, 2, "failed to load bitmap to renderer", bitmap);
            return false;
        }
        const uint8_t* source = reinterpret_cast<const uint8_t*>(bitmap->pixels);
        for (int row = 0; row < image_height; row++)
            memcpy(buffer + (size_t)row * stride, source + (size_t)row * image_width * 4, (size_t)image_width * 4);
        upload = buffer;
    }
    dr_gl_texture_extent_t extent = {};
    GL::Texture* texture = gl->CreateTexture(bitmap->type, kUploadFormat, texture_width, texture_height, &levels, &extent);
    if (!texture) {
        free(buffer);
        LoaderMessage(true, 2, "failed to load bitmap to renderer", bitmap);
        return false;
    }
    gl->UploadTexture(texture, kUploadFormat, texture_width, texture_height, levels, bitmap->type, upload, false);
    free(buffer);
    texture->mipmaps_up_to_date = true;
    bitmap->levels = (int16_t)levels;
    bitmap->texture = texture;
    bitmap->texture_width = texture_width;
    bitmap->texture_height = texture_height;
    bitmap->source[0] = 0.0f;
    bitmap->source[1] = 0.0f;
    bitmap->source[2] = (float)image_width / (float)texture_width;
    bitmap->source[3] = (float)image_height / (float)texture_height;
    bitmap->has_texture = 1;
    return true;
}

// A frame that repeats an earlier frame shows that frame's texture.
void CopyGPUView(dr_bitmap_t* to, const dr_bitmap_t* from) {
    to->has_texture = from->has_texture;
    memcpy(to->source, from->source, sizeof to->source);
    to->texture_width = from->texture_width;
    to->texture_height = from->texture_height;
    to->texture = from->texture;
}

}  // namespace

void DRI_SetBitmapLoadFunction(dr_bitmap_load_function_t load) { load_function.store(load); }

bool DRI_LoadBitmapPixels(dr_bitmap_t* bitmap, uint32_t flags) {
    if (dr_bitmap_load_function_t load = load_function.load()) return load(bitmap, flags);
    if (!bitmap || !bitmap->name || bitmap->name[0] == '!' || bitmap->state != DRI_BITMAP_NOT_LOADED) return true;
    bitmap->state = DRI_BITMAP_LOADING;
    // stand-in(graphics): there are no image decoders yet, so no bitmap can be read from its file.
    return false;
}

bool DRI_UploadBitmapImage(dr_bitmap_t* bitmap) {
    if (!bitmap) return false;
    if (bitmap->frame_count <= 0 || !bitmap->frames) return UploadImageFromPixels(bitmap);
    if (bitmap->atlas) {
        if (!UploadImageFromPixels(bitmap->atlas)) return false;
        bitmap->atlas->state = DRI_BITMAP_READY;
        for (int i = 0; i < bitmap->frame_count; i++) {
            dr_bitmap_t* frame = &bitmap->frames[i];
            if (frame->same_as) {
                CopyGPUView(frame, frame->same_as);
                continue;
            }
            // The frame keeps its own place inside the atlas.
            frame->texture = bitmap->atlas->texture;
            frame->texture_width = bitmap->atlas->texture_width;
            frame->texture_height = bitmap->atlas->texture_height;
            frame->has_texture = bitmap->atlas->has_texture;
        }
        return true;
    }
    bool ok = true;
    for (int i = 0; i < bitmap->frame_count; i++) {
        dr_bitmap_t* frame = &bitmap->frames[i];
        if (frame->same_as) {
            CopyGPUView(frame, frame->same_as);
            continue;
        }
        ok = UploadImageFromPixels(frame) && ok;
        frame->state = DRI_BITMAP_READY;
    }
    return ok;
}
