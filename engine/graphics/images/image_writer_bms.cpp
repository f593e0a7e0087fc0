#include "engine/graphics/images/image_writer_bms.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/data/file_system.h"
#include "engine/data/memory_file.h"
#include "engine/graphics/images/image_loader_bms.h"
#include "engine/graphics/images/image_reports.h"
#include "engine/graphics/images/image_writer_png.h"
#include "engine/graphics/services/bitmap.h"

bool ImageWriterBMS::Put(const void* source, size_t count) {
    if (Write(source, count)) return true;
    DRI_ImagePopup(2, "ImageWriterBMS: %s - '%s'.", "failed to write to destination", FileName());
    return false;
}

bool ImageWriterBMS::PutInt(int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                              static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    return Put(bytes, 4);
}

bool ImageWriterBMS::PutFloat(float value) {
    int32_t bits;
    memcpy(&bits, &value, 4);
    return PutInt(bits);
}

bool ImageWriterBMS::WriteBitmap(dr_bitmap_t* bitmap, int argument) {
    (void)argument;
    const dr_bitmap_t* atlas = bitmap ? bitmap->atlas : nullptr;
    if (!bitmap || bitmap->frame_count <= 0 || !bitmap->frames || !atlas || !atlas->pixels ||
        atlas->pixel_width <= 0 || atlas->pixel_height <= 0) {
        DRI_ImagePopup(2, "ImageWriterBMS: %s - '%s'.", "failed to write to destination", FileName());
        return false;
    }
    static const char kChunk[8] = {'A', 'T', 'L', 'A', 'S', 0, 0, 0};
    if (!Put(DRI_BMS_SIGNATURE, sizeof DRI_BMS_SIGNATURE) || !PutInt(bitmap->frame_count) || !Put("RGBA", 4) ||
        !Put(kChunk, 8) || !PutInt(0)) {
        return false;
    }
    for (int i = 0; i < bitmap->frame_count; i++) {
        const dr_bitmap_t& frame = bitmap->frames[i];
        const float* source = frame.same_as ? frame.same_as->source : frame.source;
        if (!PutInt(frame.width) || !PutInt(frame.height) || !PutInt(frame.current_frame) ||
            !PutFloat(frame.frames_per_second)) {
            return false;
        }
        for (int k = 0; k < 4; k++)
            if (!PutFloat(source[k])) return false;
    }
    // The PNG goes through its own writer into memory first; its size then precedes it.
    DRFileSystem::MemoryFile staged(0, true);
    char* name = strdup(FileName());
    if (!name) return false;
    dr_file_t staged_file{name, 0, &staged};
    bool encoded;
    {
        const size_t width = static_cast<size_t>(atlas->pixel_width);
        std::vector<uint8_t*> rows(static_cast<size_t>(atlas->pixel_height));
        uint8_t* pixels = reinterpret_cast<uint8_t*>(atlas->pixels);
        for (size_t y = 0; y < rows.size(); y++) rows[y] = pixels + y * width * 4;
        ImageWriterPNG png(&staged_file);
        encoded = png.WriteRows(const_cast<dr_bitmap_t*>(atlas), rows.data(), 100);
    }
    free(name);
    if (!encoded) return false;
    const int64_t size = staged.GetSize();
    return Put("PNG", 4) && PutInt(static_cast<int32_t>(size)) && Put(staged.GetData(), static_cast<size_t>(size));
}
