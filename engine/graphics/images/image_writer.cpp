#include "engine/graphics/images/image_writer.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/core/dr_api.h"
#include "engine/data/file_system.h"
#include "engine/data/memory_file.h"
#include "engine/graphics/images/image_loader.h"
#include "engine/graphics/images/image_reports.h"
#include "engine/graphics/images/image_writer_bms.h"
#include "engine/graphics/images/image_writer_jpeg.h"
#include "engine/graphics/images/image_writer_png.h"
#include "engine/graphics/images/image_writer_tga.h"
#include "engine/graphics/services/bitmap.h"

bool ImageWriterImplementation::Write(const void* source, size_t count) {
    if (count == 0) return true;
    return dr->fs->DR_FileSystem_WriteFile(source, count, file_) == count;
}

void ImageWriterImplementation::Flush() { dr->fs->DR_FileSystem_FlushFile(file_); }

const char* ImageWriterImplementation::FileName() const { return file_ && file_->path ? file_->path : ""; }

namespace ImageWriter {

ImageWriterImplementation* Create(dr_file_t* file) {
    if (!file) return nullptr;
    const char* name = file->path ? file->path : "";
    const char* extension = DRI_ImagePathExtension(name);
    if (extension) {
        if (strcasecmp(extension, "bms") == 0) return new ImageWriterBMS(file);
        if (strcasecmp(extension, "png") == 0) return new ImageWriterPNG(file);
        if (strcasecmp(extension, "jpg") == 0) return new ImageWriterJPEG(file);
        if (strcasecmp(extension, "tga") == 0) return new ImageWriterTGA(file);
    }
    DRI_ImagePopup(2, "ImageWriter: unsupported file format '%s' - '%s'.", extension ? extension : "(null)", name);
    return nullptr;
}

namespace {

// Hands the bitmap to the writer: rows straight over the pixels when the writer takes them
// as they are, else over a copy in its byte order.
bool Encode(ImageWriterImplementation* writer, dr_bitmap_t* bitmap, int argument) {
    if (!writer->WritesRows()) return writer->WriteBitmap(bitmap, argument);
    const size_t width = static_cast<size_t>(bitmap->pixel_width);
    const size_t height = static_cast<size_t>(bitmap->pixel_height);
    const bool keeps_alpha = writer->KeepsAlpha();
    const bool bgr = writer->WantsBGR();
    const size_t pixel_size = keeps_alpha ? 4 : 3;
    uint8_t* const pixels = reinterpret_cast<uint8_t*>(bitmap->pixels);
    uint8_t** rows = static_cast<uint8_t**>(malloc(height * sizeof(uint8_t*)));
    uint8_t* copy = nullptr;
    if (rows && (bgr || !keeps_alpha)) copy = static_cast<uint8_t*>(malloc(width * height * pixel_size));
    if (!rows || ((bgr || !keeps_alpha) && !copy)) {
        free(rows);
        DRI_ImagePopup(2, "ImageWriter: not enough memory to convert the pixels - '%s'.", bitmap->name ? bitmap->name : "");
        return false;
    }
    for (size_t y = 0; y < height; y++) {
        const uint8_t* source = pixels + y * width * 4;
        if (!copy) {
            rows[y] = const_cast<uint8_t*>(source);
            continue;
        }
        uint8_t* row = copy + y * width * pixel_size;
        rows[y] = row;
        for (size_t x = 0; x < width; x++) {
            const uint8_t* in = source + x * 4;
            uint8_t* out = row + x * pixel_size;
            out[0] = bgr ? in[2] : in[0];
            out[1] = in[1];
            out[2] = bgr ? in[0] : in[2];
            if (keeps_alpha) out[3] = in[3];
        }
    }
    const bool written = writer->WriteRows(bitmap, rows, argument);
    free(copy);
    free(rows);
    return written;
}

}  // namespace

bool Save(const char* path, dr_bitmap_t* bitmap, int argument) {
    if (!path || !bitmap || !dr || !dr->fs) return false;
    // A sequence is written from its atlas; its own pixels may be gone.
    const char* extension = DRI_ImagePathExtension(path);
    const bool sequence = extension && strcasecmp(extension, "bms") == 0 && bitmap->frame_count > 0 &&
                          bitmap->atlas && bitmap->atlas->pixels;
    if (!sequence && (!bitmap->pixels || bitmap->pixel_width <= 0 || bitmap->pixel_height <= 0)) {
        DRI_ImagePopup(2, "ImageWriter: no pixel data to save - '%s'.", path);
        return false;
    }
    // The image is encoded into memory under the target's name (which picks the writer and
    // names it in messages); only a complete encoding replaces the file.
    DRFileSystem::MemoryFile staged(0, true);
    char* name = strdup(path);
    if (!name) return false;
    dr_file_t staged_file{name, 0, &staged};
    bool written = false;
    {
        std::unique_ptr<ImageWriterImplementation> writer(Create(&staged_file));
        if (writer) written = Encode(writer.get(), bitmap, argument);
    }
    free(name);
    if (!written) return false;
    if (!DRI_ReplaceFile(path, staged.GetData(), static_cast<size_t>(staged.GetSize()))) {
        DRI_ImagePopup(2, "ImageWriter: failed to open file '%s'.", path);
        return false;
    }
    return true;
}

}  // namespace ImageWriter
