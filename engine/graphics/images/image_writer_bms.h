// The bitmap-sequence writer (".bms"): the header, one record per frame and the sequence's
// atlas as an embedded PNG. A bitmap without frames or without atlas pixels is refused.
#pragma once

#include "engine/graphics/images/image_writer.h"

class ImageWriterBMS : public ImageWriterImplementation {
public:
    explicit ImageWriterBMS(dr_file_t* file) : ImageWriterImplementation(file) {}

    bool KeepsAlpha() override { return true; }
    bool WantsBGR() override { return false; }
    bool WritesRows() override { return false; }
    bool WriteBitmap(dr_bitmap_t* bitmap, int argument) override;

private:
    bool Put(const void* source, size_t count);
    bool PutInt(int32_t value);
    bool PutFloat(float value);
};
