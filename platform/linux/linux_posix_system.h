// The Linux variant of the native file back end (standing in for the mobile device's):
// directory operations, and listings of loose files, since development content is not packed.
#pragma once

#include "engine/data/posix_system.h"

namespace DRFileSystem {

class LinuxPOSIXSystem : public POSIXSystem {
public:
    bool CreateDirectory(int index, const char* native_path) override;
    bool CreateRootDirectory(int index) override;
    // Removes an empty directory only.
    bool DeleteDirectory(int index, const char* native_path, bool with_files) override;
    bool DeleteFile(int index, const char* native_path) override;
    // res, cache and docs list the regular files below the directory; logs, save and user
    // report that listing is not available there.
    void FindFiles(int index, const char* virtual_directory, const char* native_directory,
                   const Array<String>& wildcards, bool recursive, Array<String>* results) override;
};

}  // namespace DRFileSystem
