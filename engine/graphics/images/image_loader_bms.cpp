#include "engine/graphics/images/image_loader_bms.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/images/image_reports.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_loader.h"

const char DRI_BMS_SIGNATURE[13] = {'D', 'R', '_', 'B', 'm', '_', 'S', 'e', 'q', '_', 'v', '1', '\0'};

namespace {

int32_t LittleInt(const uint8_t* bytes) {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

char* CopyText(const char* text) {
    const size_t size = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(size));
    if (copy) memcpy(copy, text, size);
    return copy;
}

int32_t HashName(const char* name) {
    uint32_t hash = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++) hash = hash * 37u + *p;
    return static_cast<int32_t>(hash);
}

// Both texture coordinates inside the atlas, either way round (NaN is not inside).
bool InsideUnit(float a, float b) { return a >= 0.0f && a <= 1.0f && b >= 0.0f && b <= 1.0f; }

// Up to 8 bytes of a tag as text, unprintable bytes as '?'.
void TagText(const uint8_t* tag, size_t size, char* text) {
    size_t i = 0;
    for (; i < size && tag[i]; i++) text[i] = (tag[i] >= 32 && tag[i] < 127) ? static_cast<char>(tag[i]) : '?';
    text[i] = '\0';
}

}  // namespace

void ImageLoaderBMS::Report(const char* reason) {
    DRI_ImagePopup(2, "ImageLoaderBMS: %s - '%s'.", reason, SourceName());
}

bool ImageLoaderBMS::ReadAll(void* destination, size_t count) {
    const size_t got = Read(destination, count);
    consumed_ += static_cast<int64_t>(got);
    if (got == count) return true;
    Report("failed to read source");
    return false;
}

bool ImageLoaderBMS::ReadInt(int32_t* value) {
    uint8_t bytes[4];
    if (!ReadAll(bytes, 4)) return false;
    *value = LittleInt(bytes);
    return true;
}

bool ImageLoaderBMS::ReadFloat(float* value) {
    int32_t bits;
    if (!ReadInt(&bits)) return false;
    memcpy(value, &bits, 4);
    return true;
}

bool ImageLoaderBMS::Init(dr_bitmap_t* bitmap) {
    bitmap_ = bitmap;
    frame_count_ = 0;
    char signature[sizeof DRI_BMS_SIGNATURE];
    const size_t got = Read(signature, sizeof signature);
    consumed_ += static_cast<int64_t>(got);
    if (got != sizeof signature || memcmp(signature, DRI_BMS_SIGNATURE, sizeof signature) != 0) {
        Report("invalid signature");
        return false;
    }
    return true;
}

bool ImageLoaderBMS::PrepareFrames(int32_t count) {
    if (count <= 0 || count > DRI_BMS_MAX_FRAMES) {
        Report(count == 0 ? "no frames" : "invalid frame count");
        return false;
    }
    // The records and the atlas tag must be there before anything is allocated for them.
    if (Left() < static_cast<int64_t>(count) * 32 + 4) {
        Report("failed to read source");
        return false;
    }
    dr_bitmap_t* bitmap = bitmap_;
    if (bitmap->frames && bitmap->frame_count >= count) {
        // Reused: the records are cleared of what an earlier load left in them.
        for (int i = 0; i < bitmap->frame_count; i++) {
            dr_bitmap_t* frame = &bitmap->frames[i];
            if (frame->pixels == bitmap->pixels) bitmap->pixels = nullptr;
            free(frame->pixels);
            free(frame->name);
            free(frame->source_path);
            memset(frame, 0, sizeof *frame);
        }
    } else {
        dr_bitmap_t* frames = static_cast<dr_bitmap_t*>(calloc(static_cast<size_t>(count), sizeof(dr_bitmap_t)));
        if (!frames) {
            Report("not enough memory");
            return false;
        }
        for (int i = 0; bitmap->frames && i < bitmap->frame_count; i++) {
            if (bitmap->frames[i].pixels == bitmap->pixels) bitmap->pixels = nullptr;
            free(bitmap->frames[i].pixels);
            free(bitmap->frames[i].name);
            free(bitmap->frames[i].source_path);
        }
        free(bitmap->frames);
        bitmap->frames = frames;
    }
    bitmap->frame_count = count;
    frame_count_ = count;
    return true;
}

void ImageLoaderBMS::ResetAtlas() {
    dr_bitmap_t* bitmap = bitmap_;
    if (!bitmap->atlas) bitmap->atlas = static_cast<dr_bitmap_t*>(calloc(1, sizeof(dr_bitmap_t)));
    dr_bitmap_t* atlas = bitmap->atlas;
    if (!atlas) return;
    free(atlas->name);
    free(atlas->pixels);
    atlas->pixels = nullptr;
    char name[600];
    snprintf(name, sizeof name, "atlas:%s", SourceName());
    atlas->name = CopyText(name);
    atlas->name_hash = HashName(name);
    atlas->references = 1;
    atlas->state = 1;
    atlas->depth = 1;
    atlas->format = 7;
    atlas->type = 1;
    atlas->levels = 1;
    atlas->pack_mode = DRI_NO_PADDING;
}

bool ImageLoaderBMS::ReadFrame(dr_bitmap_t* frame) {
    frame->depth = 1;
    frame->format = 7;
    frame->type = 1;
    frame->levels = 1;
    // The frames show the sequence's atlas; the atlas record itself belongs to the sequence
    // bitmap alone, so a frame does not point at it (freeing a frame would free it again).
    if (!ReadInt(&frame->width) || !ReadInt(&frame->height) || !ReadInt(&frame->current_frame) ||
        !ReadFloat(&frame->frames_per_second)) {
        return false;
    }
    for (float& coordinate : frame->source)
        if (!ReadFloat(&coordinate)) return false;
    frame->pixel_width = frame->width;
    frame->pixel_height = frame->height;
    if (frame->width < 0 || frame->height < 0 || frame->width > DRI_IMAGE_MAX_SIZE ||
        frame->height > DRI_IMAGE_MAX_SIZE) {
        Report("invalid frame size");
        return false;
    }
    if (!InsideUnit(frame->source[0], frame->source[2]) || !InsideUnit(frame->source[1], frame->source[3])) {
        Report("frame rectangle outside the atlas");
        return false;
    }
    return true;
}

bool ImageLoaderBMS::ReadRows(uint8_t* const* rows, bool rgba) {
    (void)rows;
    (void)rgba;
    if (!bitmap_) return false;
    int32_t count;
    uint8_t tag[4];
    uint8_t chunk[8];
    if (!ReadInt(&count) || !ReadAll(tag, 4) || !ReadAll(chunk, 8) || !ReadAll(tag, 4)) return false;
    if (!PrepareFrames(count)) return false;
    if (memcmp(chunk, "ATLAS", 6) != 0) {
        char text[9];
        TagText(chunk, 8, text);
        char reason[64];
        snprintf(reason, sizeof reason, "unknown chunk '%s'", text);
        DRI_ImageLog(1, "ImageLoaderBMS: %s - '%s'.", reason, SourceName());
        return false;
    }
    ResetAtlas();
    if (!bitmap_->atlas) {
        Report("not enough memory");
        return false;
    }
    for (int i = 0; i < frame_count_; i++)
        if (!ReadFrame(&bitmap_->frames[i])) return false;
    return ReadAtlas();
}

bool ImageLoaderBMS::ReadAtlas() {
    dr_bitmap_t* atlas = bitmap_->atlas;
    uint8_t tag[4];
    if (!ReadAll(tag, 4)) return false;
    if (memcmp(tag, "PNG", 4) == 0) {
        int32_t size;
        if (!ReadInt(&size)) return false;
        const uint32_t bytes = static_cast<uint32_t>(size);
        // The size must be present before it is allocated.
        if (static_cast<int64_t>(bytes) > Left()) {
            Report("failed to read source");
            return false;
        }
        uint8_t* data = static_cast<uint8_t*>(malloc(bytes ? bytes : 1));
        if (!data) {
            Report("not enough memory");
            return false;
        }
        const bool ok = ReadAll(data, bytes) && DRI_LoadEmbeddedImage(atlas, "png", data, bytes);
        free(data);
        return ok;
    }
    if (memcmp(tag, "RLE", 4) == 0) return ReadRunLengthAtlas(atlas);
    char text[5];
    TagText(tag, 4, text);
    char reason[64];
    snprintf(reason, sizeof reason, "unknown atlas format '%s'", text);
    Report(reason);
    return false;
}

bool ImageLoaderBMS::ReadRunLengthAtlas(dr_bitmap_t* atlas) {
    int32_t width, height;
    if (!ReadInt(&width) || !ReadInt(&height)) return false;
    atlas->width = width;
    atlas->height = height;
    if (width <= 0 || height <= 0 || width > DRI_IMAGE_MAX_SIZE || height > DRI_IMAGE_MAX_SIZE) {
        Report("invalid atlas size");
        return false;
    }
    const int64_t total = static_cast<int64_t>(width) * height;
    // Each run of 5 bytes fills at most 255 pixels: fewer bytes cannot fill the atlas.
    if (Left() < (total + 254) / 255 * 5) {
        Report("failed to read source");
        return false;
    }
    uint8_t* pixels = static_cast<uint8_t*>(malloc(static_cast<size_t>(total) * 4));
    if (!pixels) {
        Report("not enough memory");
        return false;
    }
    atlas->pixel_width = width;
    atlas->pixel_height = height;
    int64_t filled = 0;
    bool ok = true;
    while (ok && filled < total) {
        uint8_t run[5];
        if (!ReadAll(run, 5)) {
            ok = false;
            break;
        }
        if (run[0] > total - filled) {
            ok = false;  // a run past the last pixel
            break;
        }
        for (int k = 0; k < run[0]; k++, filled++) memcpy(pixels + filled * 4, run + 1, 4);
    }
    if (!ok) {
        free(pixels);
        return false;
    }
    free(atlas->pixels);
    atlas->pixels = reinterpret_cast<uint32_t*>(pixels);
    return true;
}
