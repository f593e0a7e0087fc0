// Binary containers: named byte blocks (segments) bundled into one file or memory block,
// in a plain form or a compressed form, written and read through the file system or buffers.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/buffer.h"
#include "engine/core/string.h"

struct dr_file_t;

// One named block of a container.
struct BinaryContainerSegment {
    String name;
    int32_t stored_size;  // as recorded after "SEGMENT": name length + 1 + data size
    int32_t data_size;
    uint8_t* data;
    // Closing the container frees the data by its allocation mode. Callers may set it to
    // hand over data they added without copying.
    bool owns_data;
};

// Plain form (32-bit fields little-endian; big-endian in files when byte_swap is on):
//   "DRABEX_CONTAINER\0" "VERSION\0" 1 "FILE_SIZE\0" size (written 0)
//   per segment: "SEGMENT\0" stored size, name "\0", data size, data, "SEGMENT_END\0"
//   "CONTAINER_END\0"
// Compressed form: "DRABEX_COMPRESS\0" and a compressed block (buffer.h) of a plain image.
//
// Readers check every field, name and data block against the bytes present; a failed load
// reports through the popup service, closes the container and returns false.
class BinaryContainer {
public:
    // Allocation modes for data the container allocates.
    enum { kAllocateMalloc = 0, kAllocateNewArray = 1 };

    BinaryContainer();
    // Closes the container, so nothing it owns outlives it.
    ~BinaryContainer();
    BinaryContainer(const BinaryContainer&) = delete;
    BinaryContainer& operator=(const BinaryContainer&) = delete;

    // Appends a segment. With copy the data are copied into owned storage; without it the
    // caller's pointer is kept and not owned. Null for a negative size or null data with
    // a positive size, or when storage or the stored size does not fit.
    BinaryContainerSegment* AddSegment(const char* name, const void* data, int32_t size, bool copy);
    // Appends a segment owning the whole content of a file; null when it does not open or
    // cannot be read.
    BinaryContainerSegment* AddSegmentFromFile(const char* name, const char* path);
    // The first segment with exactly this name; null for none or a null name.
    BinaryContainerSegment* FindSegment(const char* name) const;
    // Null when index is outside 0 .. count - 1.
    BinaryContainerSegment* GetSegmentAt(int index) const;
    int GetSegmentCount() const { return segments.Count(); }

    // Reads a plain or compressed container file; segments own their data.
    bool LoadFromFile(const char* path);
    // Reads a plain or compressed image from data + read_position up to length. Segments
    // point into the container's own copy of the image, or, with bit 0 of keep_flags (or
    // a buffer with fixed storage), into the caller's buffer, which must then outlive
    // them unchanged. Loading an image while the container owns an earlier one closes the
    // container first.
    bool LoadFromBuffer(dr_buffer_t* buffer, int keep_flags);
    // False when a file is already open, the file does not open or a write fails.
    bool SaveToFile(const char* path, bool compress);
    // A new buffer (length = image size, read position 0, little-endian) that the caller
    // releases with DR_ReleaseBuffer; null on failure.
    dr_buffer_t* SaveToBuffer(bool compress);
    // Frees owned segment data, deletes every segment, closes the open file and releases
    // the owned input buffer (its storage only when not fixed).
    void Close();

    int allocation_mode;
    Array<BinaryContainerSegment*> segments;
    dr_file_t* file;            // only while reading or writing a file
    dr_buffer_t* input_buffer;  // owned image after reading from memory
    bool byte_swap;             // file fields stored big-endian

private:
    uint8_t* AllocateData(int32_t size) const;
    void FreeData(uint8_t* data) const;
};

// Appends text and its terminating NUL (a lone NUL for null text) at data + length.
// Unless fixed_storage is set, storage that is too small grows to twice the length needed.
// Returns the bytes appended, or -1 (buffer unchanged) when fixed storage has no room or
// growing fails.
int BufferAppendString(dr_buffer_t* buffer, const char* text);
