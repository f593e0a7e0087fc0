#include "engine/graphics/images/image_loader.h"

#include <strings.h>

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/file_system.h"
#include "engine/graphics/images/image_loader_bms.h"
#include "engine/graphics/images/image_loader_jpeg.h"
#include "engine/graphics/images/image_loader_png.h"
#include "engine/graphics/images/image_loader_tga.h"
#include "engine/graphics/images/image_reports.h"
#include "engine/graphics/services/bitmap.h"

ImageLoaderImplementation::ImageLoaderImplementation(dr_file_t* file, const void* data, size_t size)
    : file_(file), memory_(nullptr) {
    if (!file) memory_ = new MemorySource{0, static_cast<const uint8_t*>(data), data ? size : 0};
}

ImageLoaderImplementation::~ImageLoaderImplementation() { delete memory_; }

size_t ImageLoaderImplementation::Read(void* destination, size_t count) {
    if (count == 0) return 0;
    if (memory_) {
        const size_t left = memory_->size - static_cast<size_t>(memory_->position);
        const size_t taken = count < left ? count : left;
        if (taken) memcpy(destination, memory_->data + memory_->position, taken);
        memory_->position += static_cast<int64_t>(taken);
        return taken;
    }
    return dr->fs->DR_FileSystem_ReadFile(destination, count, file_);
}

void ImageLoaderImplementation::Skip(size_t count) {
    if (memory_) {
        // Like a seek on a file, a skip past the end succeeds; the reads after it find nothing.
        const size_t left = memory_->size - static_cast<size_t>(memory_->position);
        memory_->position += static_cast<int64_t>(count < left ? count : left);
        return;
    }
    // The file seeks by at most 2^31 - 1 bytes at a time. A file that cannot seek from its
    // position has the bytes read and dropped instead.
    while (count > 0) {
        const size_t step = count < 0x7fffffff ? count : 0x7fffffff;
        if (dr->fs->DR_FileSystem_SeekFile(file_, static_cast<int32_t>(step), 1) == 0) {
            count -= step;
            continue;
        }
        uint8_t dropped[4096];
        const size_t got = Read(dropped, count < sizeof(dropped) ? count : sizeof(dropped));
        if (got == 0) return;  // past the end, as a seek would be
        count -= got;
    }
}

const char* ImageLoaderImplementation::SourceName() const {
    if (memory_) return "MEMORY";
    return file_ && file_->path ? file_->path : "";
}

int64_t ImageLoaderImplementation::SourceSize() const {
    if (memory_) return static_cast<int64_t>(memory_->size);
    return file_ ? file_->size : 0;
}

ImageLoaderRecord::~ImageLoaderRecord() { Reset(); }

void ImageLoaderRecord::Reset() {
    delete image_loader;
    image_loader = nullptr;
    if (image_file && dr && dr->fs) dr->fs->DR_FileSystem_CloseFile(image_file);
    image_file = nullptr;
}

const char* DRI_ImagePathExtension(const char* path) {
    if (!path) return nullptr;
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* dot = strrchr(name, '.');
    return dot ? dot + 1 : nullptr;
}

namespace ImageLoader {

ImageLoaderImplementation* Create(const char* extension, dr_file_t* file, const void* data, size_t size) {
    const char* name = file ? (file->path ? file->path : "") : "MEMORY";
    if (extension) {
        if (strcasecmp(extension, "bms") == 0) return new ImageLoaderBMS(file, data, size);
        if (strcasecmp(extension, "jpg") == 0) return new ImageLoaderJPEG(file, data, size);
        if (strcasecmp(extension, "png") == 0) return new ImageLoaderPNG(file, data, size);
        if (strcasecmp(extension, "tga") == 0) return new ImageLoaderTGA(file, data, size);
    }
    DRI_ImagePopup(2, "ImageLoader: unsupported file format '%s' - '%s'.", extension ? extension : "(null)", name);
    return nullptr;
}

namespace {

// Creates and initialises the decoder in the record and describes the image in the bitmap.
bool StartDecoder(ImageLoaderRecord* record, const char* extension, const void* data, size_t size,
                  dr_bitmap_t* bitmap) {
    delete record->image_loader;
    record->image_loader = Create(extension, record->image_file, data, size);
    if (!record->image_loader) return false;
    ImageLoaderImplementation* loader = record->image_loader;
    bitmap->frames_per_second = 30.0f;
    if (!loader->Init(bitmap)) {
        const char* name = record->image_file ? record->image_file->path : "MEMORY";
        DRI_ImagePopup(2, "ImageLoader: failed to initialize '%s' loader - '%s'.", extension, name ? name : "");
        return false;
    }
    int32_t width = 0, height = 0;
    loader->GetSize(&width, &height);
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pixel_width = width;
    bitmap->pixel_height = height;
    const int levels = loader->GetMipLevelCount();
    if (levels != 0) bitmap->levels = static_cast<int16_t>(levels);
    bitmap->flags = static_cast<uint16_t>((bitmap->flags & ~1u) | (loader->HasAlpha() ? 1u : 0u));
    return true;
}

}  // namespace

bool OpenFile(ImageLoaderRecord* record, const char* path, dr_bitmap_t* bitmap) {
    if (!record || !path || !bitmap || !dr || !dr->fs) return false;
    if (record->image_file) {
        dr->fs->DR_FileSystem_CloseFile(record->image_file);
        record->image_file = nullptr;
    }
    // The decoder reads the file; it goes before the file it points at.
    delete record->image_loader;
    record->image_loader = nullptr;
    record->image_file = dr->fs->DR_FileSystem_OpenFile(path, "rb");
    if (!record->image_file) {
        DRI_ImagePopup(2, "ImageLoader: failed to open file '%s'.", path);
        return false;
    }
    const char* opened_name = record->image_file->path ? record->image_file->path : path;
    return StartDecoder(record, DRI_ImagePathExtension(opened_name), nullptr, 0, bitmap);
}

bool OpenMemory(ImageLoaderRecord* record, const char* extension, const void* data, size_t size,
                dr_bitmap_t* bitmap) {
    if (!record || !bitmap) return false;
    if (record->image_file) {
        delete record->image_loader;
        record->image_loader = nullptr;
        dr->fs->DR_FileSystem_CloseFile(record->image_file);
        record->image_file = nullptr;
    }
    return StartDecoder(record, extension, data, size, bitmap);
}

}  // namespace ImageLoader
