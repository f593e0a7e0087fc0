// Image decoding: ImageLoader opens an image file (or takes a memory block), picks the decoder
// for the name's extension and copies the image's size and alpha flag into a bitmap; the
// bitmap loader then lets the decoder fill destination rows it provides.
#pragma once

#include <cstddef>
#include <cstdint>

struct dr_bitmap_t;
struct dr_file_t;

// The largest width or height any decoder accepts; bigger headers fail before pixels are
// read, so a small hostile file cannot ask for a huge allocation.
enum { DRI_IMAGE_MAX_SIZE = 16384 };

// One decoder over one open file (not owned) or one memory block (not copied; the caller
// keeps it alive). Every read goes through the file system's read and seek slots, or copies
// from the block.
class ImageLoaderImplementation {
public:
    ImageLoaderImplementation(dr_file_t* file, const void* data, size_t size);
    virtual ~ImageLoaderImplementation();
    ImageLoaderImplementation(const ImageLoaderImplementation&) = delete;
    ImageLoaderImplementation& operator=(const ImageLoaderImplementation&) = delete;

    virtual void GetSize(int32_t* width, int32_t* height) = 0;
    // Mip levels stored in the file; 0 for none.
    virtual int GetMipLevelCount() { return 0; }
    virtual bool HasAlpha() = 0;
    // Reads and checks the header; runs once.
    virtual bool Init(dr_bitmap_t* bitmap) = 0;
    // Decodes the whole image into rows: one pointer per image row (GetSize's height of them),
    // each to width × 4 bytes. rgba: bytes R, G, B, A per pixel; otherwise B, G, R, A.
    // Runs at most once; a failure leaves the rows written so far.
    virtual bool ReadRows(uint8_t* const* rows, bool rgba) {
        (void)rows;
        (void)rgba;
        return false;
    }

protected:
    // Up to count bytes from the source; how many arrived.
    size_t Read(void* destination, size_t count);
    // Moves count bytes forward in the source; past its end like a file seek, after which
    // reads find nothing.
    void Skip(size_t count);
    // The file's path for messages, or "MEMORY" for a block.
    const char* SourceName() const;
    // The whole source's size in bytes (the file's size as opened, or the block's).
    int64_t SourceSize() const;

    dr_file_t* file_;

private:
    // The read state over a memory block; null when reading from a file.
    struct MemorySource {
        int64_t position;
        const uint8_t* data;
        size_t size;
    };
    MemorySource* memory_;
};

// The image half of a bitmap load: the open file the decoder reads (closed on destruction or
// when another file is opened) and the decoder (deleted on destruction or replacement).
struct ImageLoaderRecord {
    ImageLoaderRecord() = default;
    ~ImageLoaderRecord();
    ImageLoaderRecord(const ImageLoaderRecord&) = delete;
    ImageLoaderRecord& operator=(const ImageLoaderRecord&) = delete;

    // Closes the file and deletes the decoder.
    void Reset();

    dr_file_t* image_file = nullptr;
    ImageLoaderImplementation* image_loader = nullptr;
};

namespace ImageLoader {

// The decoder for an extension ("bms", "jpg", "png", "tga", any case; "jpeg" is not one) over
// the file, or over the block when file is null. Null, with a popup, for any other extension.
ImageLoaderImplementation* Create(const char* extension, dr_file_t* file, const void* data, size_t size);

// Opens path for reading, creates and initialises its decoder in the record, and gives the
// bitmap the image's size (width, height, pixel width and height), stored mip levels,
// has-alpha flag (bit 0 of flags) and 30 frames per second. False with a popup on failure.
bool OpenFile(ImageLoaderRecord* record, const char* path, dr_bitmap_t* bitmap);

// The same for an image held in memory; messages name it "MEMORY".
bool OpenMemory(ImageLoaderRecord* record, const char* extension, const void* data, size_t size,
                dr_bitmap_t* bitmap);

}  // namespace ImageLoader

// The extension of a path: the text after the last '.' of its last component; null when
// there is none.
const char* DRI_ImagePathExtension(const char* path);
