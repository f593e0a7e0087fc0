// An open package entry: reads one entry's bytes through a handle of its own on the
// package file, with positions counted from the entry's first byte.
#include "engine/data/pak_file.h"

#include "engine/data/pak_package.h"

namespace DRFileSystem {

PAKFile::PAKFile(File* package_file, int scheme_index, int64_t data_offset, int64_t data_size)
    : File(scheme_index, false, data_size), package_file(package_file), data_offset(data_offset) {
    flags = DRI_FILE_FLAG_PACKAGE_ENTRY;
}

PAKFile::~PAKFile() { delete package_file; }

File* PAKFile::ReleasePackageFile() {
    File* released = package_file;
    package_file = nullptr;
    return released;
}

int PAKFile::Flush() { return 0; }

int PAKFile::GetNativeHandle(int64_t* offset) {
    if (!package_file) return -1;
    const int handle = package_file->GetNativeHandle(offset);
    if (offset) *offset += data_offset;
    return handle;
}

int64_t PAKFile::GetPosition() {
    if (!package_file) return 0;
    return package_file->GetPosition() - data_offset;
}

size_t PAKFile::Read(void* destination, size_t byte_count) {
    if (!package_file || !destination) return 0;
    // Reading on past the entry would hand out the bytes of the entries behind it.
    const int64_t left = data_offset + size - package_file->GetPosition();
    if (left <= 0) return 0;
    if (static_cast<uint64_t>(byte_count) > static_cast<uint64_t>(left)) byte_count = static_cast<size_t>(left);
    return package_file->Read(destination, byte_count);
}

int PAKFile::Seek(int32_t offset, int origin) {
    if (!package_file) return -1;
    int64_t target;
    switch (origin) {
        case 0: target = data_offset + offset; break;
        case 1: target = package_file->GetPosition() + offset; break;
        case 2: target = data_offset + size + offset; break;
        default: return -1;
    }
    if (target < data_offset) return -1;
    return SeekFileTo(package_file, target);
}

size_t PAKFile::Write(const void*, size_t) { return 0; }

}  // namespace DRFileSystem
