// Binary containers: named byte blocks (segments) bundled into one file or memory block,
// in a plain form or a compressed form, written and read through the file system or buffers.
#include "engine/data/binary_container.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/dr_api.h"
#include "engine/data/file_system.h"

namespace {

const char kPlainMagic[] = "DRABEX_CONTAINER";
const char kCompressedMagic[] = "DRABEX_COMPRESS";
const int32_t kVersion = 1;
// Images of this many bytes or fewer cannot be containers.
const int64_t kSmallestImage = 16;
// Room of the plain image buffer, and the fallback when that much is not available.
const int32_t kImageBufferSize = 131072;
const int32_t kImageBufferFallback = 34;
// Longest name read from memory and from a file.
const int kMaxBufferName = 2047;
const int kMaxFileName = 511;

void EncodeInt32(int32_t value, bool big_endian, uint8_t* out) {
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; i++) {
        const int shift = big_endian ? 8 * (3 - i) : 8 * i;
        out[i] = static_cast<uint8_t>(bits >> shift);
    }
}

int32_t DecodeInt32(const uint8_t* in, bool big_endian) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; i++) {
        const int shift = big_endian ? 8 * (3 - i) : 8 * i;
        bits |= static_cast<uint32_t>(in[i]) << shift;
    }
    return static_cast<int32_t>(bits);
}

// Appends bytes, growing unfixed storage to twice the length needed.
bool AppendBytes(dr_buffer_t* buffer, const void* bytes, size_t count) {
    if (!buffer || buffer->length < 0) return false;
    const int64_t needed = static_cast<int64_t>(buffer->length) + static_cast<int64_t>(count);
    if (needed > INT32_MAX) return false;
    if (buffer->capacity < needed || !buffer->data) {
        if (buffer->fixed_storage) return false;
        const int64_t grown = 2 * needed;
        if (grown > INT32_MAX) return false;
        uint8_t* storage = static_cast<uint8_t*>(realloc(buffer->data, static_cast<size_t>(grown)));
        if (!storage) return false;
        buffer->data = storage;
        buffer->capacity = static_cast<int32_t>(grown);
    }
    if (count) memcpy(buffer->data + buffer->length, bytes, count);
    buffer->length = static_cast<int32_t>(needed);
    return true;
}

// Where the plain form is written: a growing buffer or an open file. After the first
// failed write nothing more is written.
class ImageSink {
public:
    ImageSink(dr_buffer_t* buffer, dr_file_t* file, bool big_endian)
        : buffer_(buffer), file_(file), big_endian_(big_endian) {}

    void Bytes(const void* bytes, size_t count) {
        if (!ok_ || count == 0) return;
        if (buffer_) {
            ok_ = AppendBytes(buffer_, bytes, count);
        } else {
            ok_ = dr->fs->DR_FileSystem_WriteFile(bytes, count, file_) == count;
        }
    }
    void Name(const char* text) { Bytes(text, strlen(text) + 1); }
    void Int32(int32_t value) {
        uint8_t bytes[4];
        EncodeInt32(value, big_endian_, bytes);
        Bytes(bytes, sizeof(bytes));
    }
    void Fail() { ok_ = false; }
    bool Ok() const { return ok_; }

private:
    dr_buffer_t* buffer_;
    dr_file_t* file_;
    bool big_endian_;
    bool ok_ = true;
};

bool WritePlainImage(const Array<BinaryContainerSegment*>& segments, ImageSink* sink) {
    sink->Name(kPlainMagic);
    sink->Name("VERSION");
    sink->Int32(kVersion);
    sink->Name("FILE_SIZE");
    sink->Int32(0);
    for (const BinaryContainerSegment* segment : segments) {
        if (segment->data_size < 0 || (!segment->data && segment->data_size > 0)) {
            sink->Fail();
            break;
        }
        sink->Name("SEGMENT");
        sink->Int32(segment->stored_size);
        sink->Bytes(segment->name.c_str(), static_cast<size_t>(segment->name.Length()) + 1);
        sink->Int32(segment->data_size);
        sink->Bytes(segment->data, static_cast<size_t>(segment->data_size));
        sink->Name("SEGMENT_END");
    }
    sink->Name("CONTAINER_END");
    return sink->Ok();
}

// Where a plain image is read from. Every read stays inside the bytes present and never
// moves backwards; a name cut short by the end is returned as far as it goes.
class ImageSource {
public:
    virtual ~ImageSource() {}
    // name has room for kMaxBufferName + 1 characters.
    virtual void ReadName(char* name) = 0;
    virtual bool ReadInt32(int32_t* value) = 0;
    // Reads size bytes (0 <= size <= Remaining()) as the segment's data.
    virtual bool ReadData(BinaryContainerSegment* segment, int32_t size) = 0;
    virtual int64_t Size() const = 0;
    virtual int64_t Remaining() const = 0;
    virtual void ReportSizeMismatch(int32_t recorded) const = 0;
    virtual void ReportEnd() const = 0;
};

// A buffer read from data + read_position up to length.
class BufferSource : public ImageSource {
public:
    explicit BufferSource(dr_buffer_t* buffer) : buffer_(buffer) {}

    void ReadName(char* name) override {
        int32_t position = buffer_->read_position;
        int count = 0;
        if (buffer_->data && position >= 0) {
            while (count < kMaxBufferName && position < buffer_->length && buffer_->data[position]) {
                name[count++] = static_cast<char>(buffer_->data[position++]);
            }
            // Past the terminator, when there is one.
            if (position < buffer_->length) position++;
            buffer_->read_position = position;
        }
        name[count] = '\0';
    }
    bool ReadInt32(int32_t* value) override {
        if (Remaining() < 4) return false;
        *value = DecodeInt32(buffer_->data + buffer_->read_position, buffer_->byte_swap != 0);
        buffer_->read_position += 4;
        return true;
    }
    bool ReadData(BinaryContainerSegment* segment, int32_t size) override {
        // Points into the image; the container's owned copy or the caller's kept buffer.
        segment->data = buffer_->data + buffer_->read_position;
        segment->owns_data = false;
        buffer_->read_position += size;
        return true;
    }
    int64_t Size() const override { return buffer_->length; }
    int64_t Remaining() const override {
        const int32_t position = buffer_->read_position;
        if (!buffer_->data || position < 0 || position >= buffer_->length) return 0;
        return static_cast<int64_t>(buffer_->length) - position;
    }
    void ReportSizeMismatch(int32_t recorded) const override {
        dr->DR_Popup(1, "Buffer size doesn't match the size reported in file. %d != %d.", buffer_->length, recorded);
    }
    void ReportEnd() const override { dr->DR_Popup(1, "Unexpected end of buffer while loading container."); }

private:
    dr_buffer_t* buffer_;
};

// An open file read from its current position, byte by byte for names.
class FileSource : public ImageSource {
public:
    FileSource(dr_file_t* file, bool big_endian, const char* path, const BinaryContainer* container)
        : file_(file), big_endian_(big_endian), path_(path), container_(container) {}

    // Line feeds are skipped; a NUL or carriage return ends the name.
    void ReadName(char* name) override {
        int count = 0;
        while (count < kMaxFileName) {
            uint8_t byte;
            if (position_ >= file_->size || dr->fs->DR_FileSystem_ReadFile(&byte, 1, file_) != 1) break;
            position_++;
            if (byte == '\0' || byte == '\r') break;
            if (byte == '\n') continue;
            name[count++] = static_cast<char>(byte);
        }
        name[count] = '\0';
    }
    bool ReadInt32(int32_t* value) override {
        uint8_t bytes[4];
        if (Remaining() < 4 || dr->fs->DR_FileSystem_ReadFile(bytes, 4, file_) != 4) return false;
        position_ += 4;
        *value = DecodeInt32(bytes, big_endian_);
        return true;
    }
    bool ReadData(BinaryContainerSegment* segment, int32_t size) override {
        segment->owns_data = true;
        if (size == 0) return true;
        uint8_t* data = container_->allocation_mode == BinaryContainer::kAllocateNewArray
                            ? new (std::nothrow) uint8_t[size]
                            : static_cast<uint8_t*>(malloc(static_cast<size_t>(size)));
        if (!data) return false;
        segment->data = data;  // freed by Close on any failure
        const size_t got = dr->fs->DR_FileSystem_ReadFile(data, static_cast<size_t>(size), file_);
        position_ += static_cast<int64_t>(got);
        return got == static_cast<size_t>(size);
    }
    int64_t Size() const override { return file_->size; }
    int64_t Remaining() const override { return position_ < file_->size ? file_->size - position_ : 0; }
    void ReportSizeMismatch(int32_t recorded) const override {
        dr->DR_Popup(1, "File size doesn't match the size reported in file. %d != %d.",
                     static_cast<int>(file_->size), recorded);
    }
    void ReportEnd() const override { dr->DR_Popup(1, "Unexpected end of file in '%s'.", path_); }

private:
    dr_file_t* file_;
    bool big_endian_;
    const char* path_;
    const BinaryContainer* container_;
    int64_t position_ = 0;
};

// Releases an input buffer record; its storage only when the storage is not fixed.
void ReleaseInputBuffer(dr_buffer_t* buffer) {
    if (!buffer) return;
    if (buffer->fixed_storage) {
        free(buffer);
    } else {
        DR_ReleaseBuffer(buffer);
    }
}

// The container's own record of a caller's buffer: a copy of the bytes, or for fixed
// storage a record over the same storage. Null when memory runs out.
dr_buffer_t* MakeInputBuffer(const dr_buffer_t* buffer) {
    if (buffer->fixed_storage) {
        dr_buffer_t* record = DR_CreateBuffer(0);
        if (!record) return nullptr;
        *record = *buffer;
        return record;
    }
    dr_buffer_t* copy = DR_CreateBuffer(buffer->length);
    if (!copy || !copy->data) {
        DR_ReleaseBuffer(copy);
        return nullptr;
    }
    memcpy(copy->data, buffer->data, static_cast<size_t>(buffer->length));
    copy->length = buffer->length;
    copy->read_position = buffer->read_position;
    copy->byte_swap = buffer->byte_swap;
    return copy;
}

// A new empty segment appended to the container; null when memory runs out.
BinaryContainerSegment* AppendSegment(BinaryContainer* container) {
    BinaryContainerSegment* segment = new (std::nothrow) BinaryContainerSegment();
    if (!segment) return nullptr;
    segment->stored_size = 0;
    segment->data_size = 0;
    segment->data = nullptr;
    segment->owns_data = false;
    container->segments.Add(segment);
    return segment;
}

// VERSION, FILE_SIZE and the segments, after the magic. False after its message (or
// silently for another version); the caller closes the container.
bool ReadContainerBody(ImageSource* source, BinaryContainer* container) {
    char name[kMaxBufferName + 1];
    source->ReadName(name);
    if (strcmp(name, "VERSION") != 0) {
        dr->DR_Popup(1, "Expected block 'VERSION', found '%s' instead.", name);
        return false;
    }
    int32_t version = 0;
    if (!source->ReadInt32(&version)) {
        source->ReportEnd();
        return false;
    }
    if (version != kVersion) return false;

    source->ReadName(name);
    if (strcmp(name, "FILE_SIZE") != 0) {
        dr->DR_Popup(1, "Expected block 'FILE_SIZE', found '%s' instead.", name);
        return false;
    }
    int32_t recorded_size = 0;
    if (!source->ReadInt32(&recorded_size)) {
        source->ReportEnd();
        return false;
    }
    if (recorded_size != 0 && recorded_size != source->Size()) {
        source->ReportSizeMismatch(recorded_size);
        return false;
    }

    for (;;) {
        source->ReadName(name);
        if (strcmp(name, "CONTAINER_END") == 0) return true;
        if (strcmp(name, "SEGMENT") != 0) {
            dr->DR_Popup(1, "Unexpected string '%s' found instead of 'SEGMENT'.", name);
            return false;
        }
        BinaryContainerSegment* segment = AppendSegment(container);
        if (!segment) return false;
        int32_t stored_size = 0;
        if (!source->ReadInt32(&stored_size)) {
            source->ReportEnd();
            return false;
        }
        source->ReadName(name);
        segment->name = name;
        int32_t data_size = 0;
        // A negative size or data running past the end cannot be read.
        if (!source->ReadInt32(&data_size) || data_size < 0 || data_size > source->Remaining() ||
            !source->ReadData(segment, data_size)) {
            source->ReportEnd();
            return false;
        }
        segment->stored_size = stored_size;
        segment->data_size = data_size;

        source->ReadName(name);
        if (strcmp(name, "SEGMENT_END") != 0) {
            dr->DR_Popup(1, "Unexpected string '%s' found instead of 'SEGMENT_END'.", name);
            return false;
        }
        if (source->Remaining() <= 2) {
            source->ReportEnd();
            return false;
        }
    }
}

}  // namespace

BinaryContainer::BinaryContainer()
    : allocation_mode(kAllocateMalloc), file(nullptr), input_buffer(nullptr), byte_swap(false) {}

BinaryContainer::~BinaryContainer() { Close(); }

uint8_t* BinaryContainer::AllocateData(int32_t size) const {
    if (size <= 0) return nullptr;
    if (allocation_mode == kAllocateNewArray) return new (std::nothrow) uint8_t[size];
    return static_cast<uint8_t*>(malloc(static_cast<size_t>(size)));
}

void BinaryContainer::FreeData(uint8_t* data) const {
    if (allocation_mode == kAllocateNewArray) {
        delete[] data;
    } else {
        free(data);
    }
}

BinaryContainerSegment* BinaryContainer::AddSegment(const char* name, const void* data, int32_t size, bool copy) {
    if (size < 0 || (!data && size > 0)) return nullptr;
    const String segment_name(name);
    const int64_t stored_size = static_cast<int64_t>(segment_name.Length()) + 1 + size;
    if (stored_size > INT32_MAX) return nullptr;

    uint8_t* storage = static_cast<uint8_t*>(const_cast<void*>(data));
    if (copy) {
        storage = AllocateData(size);
        if (size > 0 && !storage) return nullptr;
        if (size > 0) memcpy(storage, data, static_cast<size_t>(size));
    }
    BinaryContainerSegment* segment = AppendSegment(this);
    if (!segment) {
        if (copy) FreeData(storage);
        return nullptr;
    }
    segment->name = segment_name;
    segment->stored_size = static_cast<int32_t>(stored_size);
    segment->data_size = size;
    segment->data = storage;
    segment->owns_data = copy;
    return segment;
}

BinaryContainerSegment* BinaryContainer::AddSegmentFromFile(const char* name, const char* path) {
    if (!path) return nullptr;
    dr_file_t* source = dr->fs->DR_FileSystem_OpenFile(path, "r");
    if (!source) return nullptr;
    const int64_t size = source->size;
    const int64_t stored_size = static_cast<int64_t>(String(name).Length()) + 1 + size;
    uint8_t* data = nullptr;
    bool read = size >= 0 && stored_size <= INT32_MAX;
    if (read && size > 0) {
        data = AllocateData(static_cast<int32_t>(size));
        read = data && dr->fs->DR_FileSystem_ReadFile(data, static_cast<size_t>(size), source) ==
                           static_cast<size_t>(size);
    }
    dr->fs->DR_FileSystem_CloseFile(source);

    BinaryContainerSegment* segment = read ? AddSegment(name, data, static_cast<int32_t>(size), false) : nullptr;
    if (!segment) {
        FreeData(data);
        return nullptr;
    }
    segment->owns_data = true;
    return segment;
}

BinaryContainerSegment* BinaryContainer::FindSegment(const char* name) const {
    if (!name) return nullptr;
    for (BinaryContainerSegment* segment : segments) {
        if (strcmp(segment->name.c_str(), name) == 0) return segment;
    }
    return nullptr;
}

BinaryContainerSegment* BinaryContainer::GetSegmentAt(int index) const {
    if (index < 0 || index >= segments.Count()) return nullptr;
    return segments[index];
}

void BinaryContainer::Close() {
    for (BinaryContainerSegment* segment : segments) {
        if (segment->owns_data) FreeData(segment->data);
        delete segment;
    }
    segments.Clear();
    if (file) {
        dr->fs->DR_FileSystem_CloseFile(file);
        file = nullptr;
    }
    ReleaseInputBuffer(input_buffer);
    input_buffer = nullptr;
}

bool BinaryContainer::LoadFromFile(const char* path) {
    if (!path || file) return false;
    dr_file_t* opened = dr->fs->DR_FileSystem_OpenFile(path, "r");
    if (!opened) return false;
    if (opened->size <= kSmallestImage) {
        dr->fs->DR_FileSystem_CloseFile(opened);
        return false;
    }
    file = opened;

    FileSource source(file, byte_swap, path, this);
    char magic[kMaxBufferName + 1];
    source.ReadName(magic);

    if (strcmp(magic, kCompressedMagic) == 0) {
        // The whole file becomes a memory image read by LoadFromBuffer.
        const int64_t size = file->size;
        dr_buffer_t* image = size <= INT32_MAX ? DR_CreateBuffer(static_cast<int32_t>(size)) : nullptr;
        const bool read = image && image->data && dr->fs->DR_FileSystem_SeekFile(file, 0, 0) == 0 &&
                          dr->fs->DR_FileSystem_ReadFile(image->data, static_cast<size_t>(size), file) ==
                              static_cast<size_t>(size);
        Close();
        if (!read) {
            DR_ReleaseBuffer(image);
            return false;
        }
        image->length = static_cast<int32_t>(size);
        image->read_position = 0;
        image->byte_swap = 0;
        const bool loaded = LoadFromBuffer(image, 0);
        DR_ReleaseBuffer(image);
        return loaded;
    }
    if (strcmp(magic, kPlainMagic) != 0 || !ReadContainerBody(&source, this)) {
        Close();
        return false;
    }
    dr->fs->DR_FileSystem_CloseFile(file);
    file = nullptr;
    return true;
}

bool BinaryContainer::LoadFromBuffer(dr_buffer_t* buffer, int keep_flags) {
    // The container's own image is already loaded; reading it again would free it.
    if (!buffer || buffer == input_buffer) return false;
    if (buffer->length <= kSmallestImage || !buffer->data) {
        Close();
        return false;
    }

    BufferSource magic_source(buffer);
    char magic[kMaxBufferName + 1];
    magic_source.ReadName(magic);

    const bool compressed = strcmp(magic, kCompressedMagic) == 0;
    dr_buffer_t* owned = nullptr;
    if (compressed) {
        const int64_t rest = magic_source.Remaining();
        owned = rest > 0 ? DR_Decompress(buffer->data + buffer->read_position, static_cast<uint32_t>(rest)) : nullptr;
        if (!owned) {
            Close();
            return false;
        }
        // Handed out with its size in capacity; read from its start.
        owned->length = owned->capacity;
        owned->read_position = 0;
        owned->byte_swap = 0;
        owned->fixed_storage = 0;
    } else if (strcmp(magic, kPlainMagic) == 0) {
        if (!(keep_flags & 1)) {
            owned = MakeInputBuffer(buffer);
            if (!owned) {
                Close();
                return false;
            }
        }
    } else {
        Close();
        return false;
    }

    dr_buffer_t* image = buffer;
    if (owned) {
        // Segments of an earlier image point into it: they go with it.
        if (input_buffer) Close();
        input_buffer = owned;
        image = owned;
    }
    BufferSource source(image);
    if (compressed) {
        source.ReadName(magic);
        if (strcmp(magic, kPlainMagic) != 0) {
            Close();
            return false;
        }
    }
    if (!ReadContainerBody(&source, this)) {
        Close();
        return false;
    }
    return true;
}

dr_buffer_t* BinaryContainer::SaveToBuffer(bool compress) {
    dr_buffer_t* image = DR_CreateBuffer(kImageBufferSize);
    if (!image) return nullptr;
    if (!image->data) {
        image->data = static_cast<uint8_t*>(malloc(kImageBufferFallback));
        image->capacity = image->data ? kImageBufferFallback : 0;
    }
    image->length = 0;
    image->read_position = 0;
    image->byte_swap = 0;
    image->fixed_storage = 0;

    ImageSink sink(image, nullptr, false);
    if (!WritePlainImage(segments, &sink)) {
        DR_ReleaseBuffer(image);
        return nullptr;
    }
    if (!compress) return image;

    dr_buffer_t* block = DR_Compress(image->data, static_cast<uint32_t>(image->length));
    DR_ReleaseBuffer(image);
    if (!block) return nullptr;
    const int64_t size = static_cast<int64_t>(sizeof(kCompressedMagic)) + block->capacity;
    dr_buffer_t* packed = size <= INT32_MAX ? DR_CreateBuffer(static_cast<int32_t>(size)) : nullptr;
    if (!packed || !packed->data) {
        DR_ReleaseBuffer(packed);
        DR_ReleaseBuffer(block);
        return nullptr;
    }
    memcpy(packed->data, kCompressedMagic, sizeof(kCompressedMagic));
    memcpy(packed->data + sizeof(kCompressedMagic), block->data, static_cast<size_t>(block->capacity));
    DR_ReleaseBuffer(block);
    packed->length = static_cast<int32_t>(size);
    packed->read_position = 0;
    return packed;
}

bool BinaryContainer::SaveToFile(const char* path, bool compress) {
    if (!path || file) return false;
    dr_buffer_t* packed = nullptr;
    if (compress) {
        packed = SaveToBuffer(true);
        if (!packed) return false;
    }
    file = dr->fs->DR_FileSystem_OpenFile(path, "w");
    if (!file) {
        DR_ReleaseBuffer(packed);
        return false;
    }

    ImageSink sink(nullptr, file, byte_swap);
    if (packed) {
        sink.Bytes(packed->data, static_cast<size_t>(packed->length));
        DR_ReleaseBuffer(packed);
    } else {
        WritePlainImage(segments, &sink);
    }
    // A failed flush is a failed write too: the bytes may never reach the disk.
    const bool written = sink.Ok() && dr->fs->DR_FileSystem_FlushFile(file) == 0;
    dr->fs->DR_FileSystem_CloseFile(file);
    file = nullptr;
    if (!written) dr->DR_Log(2, "Could not write the container file '%s'.", path);
    return written;
}

int BufferAppendString(dr_buffer_t* buffer, const char* text) {
    if (!text) text = "";
    const size_t count = strlen(text) + 1;
    if (!AppendBytes(buffer, text, count)) return -1;
    return static_cast<int>(count);
}
