// The texture of one bitmap, frame or atlas: its size (a one-pixel border by pack mode, powers of
// two for mipmaps), mip levels, the buffer filled from pixels or the decoder, the border, the
// source rectangle and the renderer texture.
#include <stdlib.h>
#include <string.h>

#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap_loader.h"
#include "engine/graphics/services/bitmap_registry.h"

namespace {

// Textures made from pixels are 8-bit RGBA whatever the bitmap's format.
enum { kUploadFormat = 7 };

bool IsPowerOfTwoOrZero(uint32_t value) { return (value & (value - 1)) == 0; }

uint32_t NextPowerOfTwo(uint32_t value) {
    if (value == 0) return 0;
    uint32_t result = 1;
    while (result < value && result < (1u << 30)) result <<= 1;
    return result;
}

int SignificantBits(uint32_t value) {
    int bits = 0;
    for (; value; value >>= 1) bits++;
    return bits;
}

const char* Source(const BitmapLoader* loader) {
    if (!loader->source_path.IsEmpty()) return loader->source_path.c_str();
    if (loader->target->source_path) return loader->target->source_path;
    return loader->target->name ? loader->target->name : "";
}

}  // namespace

void BitmapLoader::CalculatePadding(bool power_of_two) {
    padding_x = padding_y = 0;
    if (target->pack_mode == DRI_NO_PADDING) return;
    padding_x = padding_y = 1;
    // Large sides that are powers of two, or that the border would push past one, go without.
    auto keep = [power_of_two](uint32_t size, uint32_t padding) {
        if (size < 1024) return padding;
        if (IsPowerOfTwoOrZero(size)) return 0u;
        if (power_of_two && NextPowerOfTwo(size) < size + 2 * padding) return 0u;
        return padding;
    };
    padding_x = keep(texture_width, padding_x);
    padding_y = keep(texture_height, padding_y);
}

void BitmapLoader::CalculateTextureSize() {
    dr_bitmap_t* bitmap = target;
    texture_width = (uint32_t)bitmap->pixel_width;
    texture_height = (uint32_t)bitmap->pixel_height;
    padding_x = padding_y = 0;
    if (bitmap->type == GL::kTextureCubeMap) {
        // Six square faces stacked top to bottom; no border, no growth.
        texture_height /= 6;
        bitmap->pack_mode = DRI_NO_PADDING;
        return;
    }
    const bool mipmaps = bitmap->levels != 1;
    if (IsPowerOfTwoOrZero(texture_width) && IsPowerOfTwoOrZero(texture_height)) {
        bitmap->pack_mode = DRI_NO_PADDING;
    } else if (bitmap->name && strstr(bitmap->name, "textures/")) {
        bitmap->pack_mode = DRI_NO_PADDING;
    } else {
        if (bitmap->pack_mode == DRI_PAD_EXPAND_TRANSPARENT && !(bitmap->flags & DRI_BITMAP_ALPHA))
            bitmap->pack_mode = DRI_PAD_EXPAND;
        CalculatePadding(mipmaps);
        if (padding_x == 0 && padding_y == 0) bitmap->pack_mode = DRI_NO_PADDING;
        texture_width += 2 * padding_x;
        texture_height += 2 * padding_y;
    }
    if (mipmaps) {
        texture_width = NextPowerOfTwo(texture_width);
        texture_height = NextPowerOfTwo(texture_height);
    }
}

void BitmapLoader::FillPadding() {
    uint8_t* buffer = rows.empty() ? nullptr : rows[0];
    if (!buffer) return;
    const int32_t mode = target->pack_mode;
    const bool tiled = mode == DRI_PAD_EXPAND_TILED;
    const bool transparent = mode == DRI_PAD_EXPAND_TRANSPARENT;
    const uint32_t width = (uint32_t)target->pixel_width, height = (uint32_t)target->pixel_height;
    const size_t row_span = (size_t)width * 4;
    auto pixel = [&](uint32_t x, uint32_t y) { return buffer + (size_t)y * stride + (size_t)x * 4; };
    // The border hugs the image, which starts at (padding x, padding y); a texture grown to powers
    // of two keeps zeros beyond it. Tiled images wrap: each border holds the opposite edge.
    if (padding_y) {
        const uint32_t first = padding_y, last = padding_y + height - 1;
        memcpy(pixel(padding_x, first - 1), pixel(padding_x, tiled ? last : first), row_span);
        memcpy(pixel(padding_x, last + 1), pixel(padding_x, tiled ? first : last), row_span);
        if (transparent)
            for (uint32_t x = 0; x < width; x++) {
                pixel(padding_x + x, first - 1)[3] = 0;
                pixel(padding_x + x, last + 1)[3] = 0;
            }
    }
    if (padding_x) {
        const uint32_t first = padding_x, last = padding_x + width - 1;
        for (uint32_t y = padding_y - (padding_y ? 1 : 0); y < padding_y + height + padding_y; y++) {
            memcpy(pixel(first - 1, y), pixel(tiled ? last : first, y), 4);
            memcpy(pixel(last + 1, y), pixel(tiled ? first : last, y), 4);
            if (transparent) {
                pixel(first - 1, y)[3] = 0;
                pixel(last + 1, y)[3] = 0;
            }
        }
    }
}

bool BitmapLoader::UploadImage(bool from_pixels, bool keep_pixels) {
    dr_bitmap_t* bitmap = target;
    if (from_pixels && !bitmap->pixels) {
        DRI_BitmapLoaderReport(true, 2, "pixel data does not exist", Source(this));
        return false;
    }
    if (bitmap->has_texture) {
        DRI_BitmapLoaderReport(false, 1, "bitmap is already loaded in renderer", Source(this));
        return true;
    }
    RendererImplementation* gl = DRI_GetRendererObjects().implementation;
    const bool cube = bitmap->type == GL::kTextureCubeMap;
    if (!gl || bitmap->pixel_width <= 0 || bitmap->pixel_height <= 0 || (!from_pixels && !image.image_loader) ||
        (cube && bitmap->pixel_height < 6)) {
        DRI_BitmapLoaderReport(true, 2, "failed to load bitmap to renderer", Source(this));
        return false;
    }
    CalculateTextureSize();

    const int requested = bitmap->levels;
    int32_t levels = 1;
    if (requested != 1 && texture_width >= 17 && texture_height >= 17) {
        int bits = SignificantBits(texture_width | texture_height);
        if (bits > 15) bits = 15;
        levels = requested <= 0 ? bits : (requested < bits ? requested : bits);
    }
    bitmap->levels = (int16_t)levels;

    // A cube map's buffer holds all six faces.
    const uint32_t buffer_height = cube ? (uint32_t)bitmap->pixel_height : texture_height;
    stride = texture_width * 4;
    const size_t size = (size_t)stride * buffer_height;
    const bool grown = (uint32_t)bitmap->pixel_width < texture_width - 2 * padding_x ||
                       (uint32_t)bitmap->pixel_height < texture_height - 2 * padding_y;
    uint8_t* buffer = static_cast<uint8_t*>(grown ? calloc(size, 1) : malloc(size));
    if (!buffer) {
        DRI_BitmapLoaderReport(true, 2, "failed to load bitmap to renderer", Source(this));
        return false;
    }
    const size_t row_bytes = (size_t)bitmap->pixel_width * 4;
    rows.resize((size_t)bitmap->pixel_height);
    for (int k = 0; k < bitmap->pixel_height; k++)
        rows[(size_t)k] = buffer + (padding_y + (size_t)k) * stride + (size_t)padding_x * 4;

    bool filled = true;
    if (from_pixels) {
        const uint8_t* pixels = reinterpret_cast<const uint8_t*>(bitmap->pixels);
        for (int k = 0; k < bitmap->pixel_height; k++)
            memcpy(rows[(size_t)k], pixels + (size_t)k * row_bytes, row_bytes);
    } else {
        filled = image.image_loader->ReadRows(rows.data(), true);
    }
    if (filled && keep_pixels && !from_pixels) {
        uint8_t* copy = static_cast<uint8_t*>(malloc(row_bytes * (size_t)bitmap->pixel_height));
        if (copy) {
            for (int k = 0; k < bitmap->pixel_height; k++)
                memcpy(copy + (size_t)k * row_bytes, rows[(size_t)k], row_bytes);
            free(bitmap->pixels);
            bitmap->pixels = reinterpret_cast<uint32_t*>(copy);
        } else {
            filled = false;
        }
    }

    GL::Texture* texture = nullptr;
    if (filled) {
        if (padding_x || padding_y) {
            rows.assign(1, buffer);
            FillPadding();
        }
        dr_gl_texture_extent_t extent = {};
        texture = gl->CreateTexture(bitmap->type, kUploadFormat, (int32_t)texture_width, (int32_t)texture_height,
                                    &levels, &extent);
        if (texture) {
            gl->UploadTexture(texture, kUploadFormat, (int32_t)texture_width, (int32_t)texture_height, levels,
                              bitmap->type, buffer, false);
            texture->mipmaps_up_to_date = true;
            bitmap->levels = (int16_t)levels;
            bitmap->texture = texture;
            bitmap->texture_width = (int32_t)texture_width;
            bitmap->texture_height = (int32_t)texture_height;
            bitmap->source[0] = (float)padding_x / (float)texture_width;
            bitmap->source[1] = (float)padding_y / (float)texture_height;
            bitmap->source[2] = (float)((uint32_t)bitmap->pixel_width + padding_x) / (float)texture_width;
            bitmap->source[3] = cube ? 1.0f
                                     : (float)((uint32_t)bitmap->pixel_height + padding_y) / (float)texture_height;
            bitmap->has_texture = 1;
        }
    }
    free(buffer);
    rows.clear();
    if (!texture) DRI_BitmapLoaderReport(true, 2, "failed to load bitmap to renderer", Source(this));
    return texture != nullptr;
}
