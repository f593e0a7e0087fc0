// The back-end class tree of the virtual file system: the defaults of the base system
// and the package registry's lock.
#include "engine/data/file_system_backends.h"

#include "engine/core/threading.h"

namespace DRFileSystem {

bool System::CreateDirectory(int, const char*) { return false; }

bool System::CreateRootDirectory(int) { return false; }

bool System::DeleteDirectory(int, const char*, bool) { return false; }

bool System::DeleteFile(int, const char*) { return false; }

bool System::Mount(int, int) { return false; }

bool System::Unmount(int) { return true; }

PAKSystem::PAKSystem() : mutex(DR_Threading_CreateMutex("PAK_SYSTEM")) {}

PAKSystem::~PAKSystem() {
    DR_Threading_DestroyMutex(mutex);
}

}  // namespace DRFileSystem
