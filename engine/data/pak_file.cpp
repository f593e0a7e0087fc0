// An open package entry: reads one entry's bytes with positions counted from the entry's
// first byte, either through a handle of its own on the package file or, by position,
// through the handle the package keeps open and shares with its other open entries.
#include "engine/data/pak_file.h"

#include <utility>

#include "engine/data/pak_package.h"

namespace DRFileSystem {

PAKFile::PAKFile(File* package_file, int scheme_index, int64_t data_offset, int64_t data_size)
    : File(scheme_index, false, data_size), package_file(package_file), data_offset(data_offset),
      shared_position_(0) {
    flags = DRI_FILE_FLAG_PACKAGE_ENTRY;
}

PAKFile::PAKFile(std::shared_ptr<File> shared_package_file, int scheme_index, int64_t data_offset,
                 int64_t data_size)
    : File(scheme_index, false, data_size), package_file(nullptr), data_offset(data_offset),
      shared_package_file_(std::move(shared_package_file)), shared_position_(data_offset) {
    flags = DRI_FILE_FLAG_PACKAGE_ENTRY;
}

PAKFile::~PAKFile() { delete package_file; }

File* PAKFile::ReleasePackageFile() {
    File* released = package_file;
    package_file = nullptr;
    shared_package_file_.reset();
    return released;
}

int PAKFile::Flush() { return 0; }

int PAKFile::GetNativeHandle(int64_t* offset) {
    File* handle = package_file ? package_file : shared_package_file_.get();
    if (!handle) return -1;
    const int native = handle->GetNativeHandle(offset);
    if (offset) *offset += data_offset;
    return native;
}

int64_t PAKFile::GetPosition() {
    if (shared_package_file_) return shared_position_ - data_offset;
    if (!package_file) return 0;
    return package_file->GetPosition() - data_offset;
}

size_t PAKFile::Read(void* destination, size_t byte_count) {
    if (!destination) return 0;
    File* handle = package_file ? package_file : shared_package_file_.get();
    if (!handle) return 0;
    // Reading on past the entry would hand out the bytes of the entries behind it.
    const int64_t position = package_file ? package_file->GetPosition() : shared_position_;
    const int64_t left = data_offset + size - position;
    if (left <= 0) return 0;
    if (static_cast<uint64_t>(byte_count) > static_cast<uint64_t>(left)) byte_count = static_cast<size_t>(left);
    if (package_file) return package_file->Read(destination, byte_count);
    const size_t got = shared_package_file_->ReadAt(destination, byte_count, shared_position_);
    if (got == SIZE_MAX) return 0;
    shared_position_ += static_cast<int64_t>(got);
    return got;
}

int PAKFile::Seek(int32_t offset, int origin) {
    if (!package_file && !shared_package_file_) return -1;
    int64_t target;
    switch (origin) {
        case 0: target = data_offset + offset; break;
        case 1: target = (package_file ? package_file->GetPosition() : shared_position_) + offset; break;
        case 2: target = data_offset + size + offset; break;
        default: return -1;
    }
    if (target < data_offset) return -1;
    if (package_file) return SeekFileTo(package_file, target);
    shared_position_ = target;
    return 0;
}

size_t PAKFile::Write(const void*, size_t) { return 0; }

}  // namespace DRFileSystem
