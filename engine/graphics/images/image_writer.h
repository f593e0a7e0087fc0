// Image encoding: ImageWriter::Save picks the encoder for the path's extension, converts the
// bitmap's RGBA pixels into the rows the encoder wants and replaces the file with the result
// only once the whole image is encoded.
#pragma once

#include <cstddef>
#include <cstdint>

struct dr_bitmap_t;
struct dr_file_t;

// One encoder writing to one open file (not owned) through the file system's write slots.
class ImageWriterImplementation {
public:
    explicit ImageWriterImplementation(dr_file_t* file) : file_(file) {}
    virtual ~ImageWriterImplementation() = default;
    ImageWriterImplementation(const ImageWriterImplementation&) = delete;
    ImageWriterImplementation& operator=(const ImageWriterImplementation&) = delete;

    // The rows carry 4 bytes per pixel (else 3, no alpha).
    virtual bool KeepsAlpha() = 0;
    // Colour bytes in B, G, R order (else R, G, B).
    virtual bool WantsBGR() = 0;
    // Writes from a row list (else from the whole bitmap through WriteBitmap).
    virtual bool WritesRows() = 0;
    virtual bool WriteBitmap(dr_bitmap_t* bitmap, int argument) {
        (void)bitmap;
        (void)argument;
        return false;
    }
    // rows: pixel height pointers, each to pixel width pixels as KeepsAlpha and WantsBGR say.
    virtual bool WriteRows(dr_bitmap_t* bitmap, uint8_t* const* rows, int argument) {
        (void)bitmap;
        (void)rows;
        (void)argument;
        return false;
    }

protected:
    // All count bytes written; false otherwise.
    bool Write(const void* source, size_t count);
    void Flush();
    // The file's path for messages.
    const char* FileName() const;

    dr_file_t* file_;
};

namespace ImageWriter {

// The encoder for the file's extension ("bms", "png", "jpg", "tga", any case); null, with a
// popup, for any other.
ImageWriterImplementation* Create(dr_file_t* file);

// Writes the bitmap's pixels to path in the format its extension names; argument is the JPEG
// quality (0..100), ignored by the other formats. The image is encoded in memory first and
// the file replaced through a temporary sibling, so an unsupported extension or a failed
// write leaves an existing file as it was. False with a popup on failure.
bool Save(const char* path, dr_bitmap_t* bitmap, int argument);

}  // namespace ImageWriter
