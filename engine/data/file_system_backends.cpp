// The back-end class tree of the virtual file system: the defaults of the base system
// (the package-aware native base lives in pak_system.h).
#include "engine/data/file_system_backends.h"

namespace DRFileSystem {

bool System::CreateDirectory(int, const char*) { return false; }

bool System::CreateRootDirectory(int) { return false; }

bool System::DeleteDirectory(int, const char*, bool) { return false; }

bool System::DeleteFile(int, const char*) { return false; }

bool System::Mount(int, int) { return false; }

bool System::Unmount(int) { return true; }

}  // namespace DRFileSystem
