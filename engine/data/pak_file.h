// An open package entry: reads one entry's bytes with positions counted from the entry's
// first byte, either through a handle of its own on the package file or, by position,
// through the handle the package keeps open and shares with its other open entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/data/file_system_backends.h"

namespace DRFileSystem {

class PAKFile : public File {
public:
    // Takes over package_file, a handle on the package file used by this entry alone.
    // The entry's bytes are data_size bytes from data_offset. Flags 4, not writable.
    PAKFile(File* package_file, int scheme_index, int64_t data_offset, int64_t data_size);
    // Reads through the package's shared handle (which must read by position, see
    // File::ReadAt), keeping a position of its own; the handle stays open while any
    // entry or the package holds it.
    PAKFile(std::shared_ptr<File> shared_package_file, int scheme_index, int64_t data_offset, int64_t data_size);
    // Destroys the package handle when no system closed it before.
    ~PAKFile() override;

    int Flush() override;
    // The package handle's native handle; adds the data offset to *data_offset.
    int GetNativeHandle(int64_t* offset) override;
    // Position from the entry's first byte.
    int64_t GetPosition() override;
    // Reads from the current position, never past the entry's last byte.
    size_t Read(void* destination, size_t byte_count) override;
    // origin 0 from the entry's start, 1 from the current position, 2 from the entry's
    // end. A position before the entry's start is refused (-1) and nothing moves.
    int Seek(int32_t offset, int origin) override;
    // Entries are read-only: 0.
    size_t Write(const void* source, size_t byte_count) override;

    // Hands the own package handle to the caller (who closes it); the entry reads nothing
    // more. Null for an entry reading through the shared handle.
    File* ReleasePackageFile();

    File* package_file;  // the own handle, or null
    int64_t data_offset;

private:
    std::shared_ptr<File> shared_package_file_;  // the shared handle, or null
    int64_t shared_position_;                    // from the package file's start
};

}  // namespace DRFileSystem
