// The native systems' package registry: a directory directly below a scheme's base can be
// shipped as one package file (B/data.pak for B/data/...) whose entries stand in for loose files.
#include "engine/data/pak_system.h"

#include <cstring>

#include "engine/core/threading.h"
#include "engine/data/file_system.h"
#include "engine/data/pak_file.h"
#include "engine/data/path_rules.h"

namespace DRFileSystem {

namespace {

class RegistryLock {
public:
    explicit RegistryLock(dr_mutex_t* mutex) : mutex_(mutex) { DR_Threading_LockMutex(mutex_); }
    ~RegistryLock() { DR_Threading_UnlockMutex(mutex_); }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

private:
    dr_mutex_t* mutex_;
};

bool EndsWith(const char* text, const char* suffix) {
    const size_t length = strlen(text);
    const size_t suffix_length = strlen(suffix);
    return length >= suffix_length && memcmp(text + length - suffix_length, suffix, suffix_length) == 0;
}

// Package files are always found on the disk, and a package cannot hold packages.
bool IsPackageFileName(const char* native_path) {
    return EndsWith(native_path, ".pak") || EndsWith(native_path, ".obb");
}

const char kPackageExtension[] = ".pak";
const int kPackageExtensionLength = 4;

}  // namespace

// A lock of its own, outside the named registry: systems come and go independently.
PAKSystem::PAKSystem() : mutex(DRI_CreateCoreMutex("PAK_SYSTEM")) {}

PAKSystem::~PAKSystem() {
    ClosePackages();
    DR_Threading_DestroyMutex(mutex);
}

bool PAKSystem::UsesPackages(int index) {
    return index >= 0 && index < DRI_SCHEME_TABLE_SIZE && index != DRI_SCHEME_LOGS && index != DRI_SCHEME_SAVE &&
           index != DRI_SCHEME_USER;
}

String PAKSystem::GetPackagePath(int index, const char* native_path) {
    if (!native_path || index < 0 || index >= DRI_SCHEME_TABLE_SIZE) return String();
    const String& base = DRI_BasePaths[index];
    const size_t base_length = static_cast<size_t>(base.Length());
    const size_t length = strlen(native_path);
    if (base_length == 0 || length <= base_length || strncmp(native_path, base.c_str(), base_length) != 0) {
        return String();
    }
    // Only paths below the base: "/r/x" is below "/r", "/rx" is not.
    if (base.c_str()[base_length - 1] != '/' && native_path[base_length] != '/') return String();
    const char* slash = strchr(native_path + base_length + 1, '/');
    if (!slash) return String();
    return String(native_path).Substring(0, static_cast<int>(slash - native_path)) + kPackageExtension;
}

String PAKSystem::GetEntryName(const char* package_path, const char* native_path) {
    if (!package_path || !native_path) return String();
    const size_t package_length = strlen(package_path);
    if (package_length <= static_cast<size_t>(kPackageExtensionLength)) return String();
    const size_t directory_length = package_length - kPackageExtensionLength;
    if (strncmp(native_path, package_path, directory_length) != 0 || native_path[directory_length] != '/') {
        return String();
    }
    return FoldPAKName(native_path + directory_length + 1);
}

int PAKSystem::FindRegistered(const String& package_path) const {
    const uint32_t hash = PAKHashName(package_path.c_str());
    for (int i = 0; i < packages.Count(); i++) {
        const PAKPackage* package = packages[i];
        if (package->path_hash == hash && package->path.Length() == package_path.Length() &&
            strcmp(package->path.c_str(), package_path.c_str()) == 0) {
            return i;
        }
    }
    return -1;
}

PAKPackage* PAKSystem::FindPackage(int index, const String& package_path) {
    if (package_path.IsEmpty()) return nullptr;
    const int registered = FindRegistered(package_path);
    if (registered >= 0) return packages[registered];

    // The name ends in ".pak", so this opens the plain file.
    File* file = OpenFile(index, package_path.c_str(), DRI_FILE_KIND_READ);
    if (!file) return nullptr;
    PAKPackage* package = new PAKPackage();
    if (!ReadPAK(package_path.c_str(), file, package)) {
        delete package;
        CloseFile(index, file);
        return nullptr;
    }
    package->path = package_path;
    package->path_hash = PAKHashName(package_path.c_str());
    package->file = file;
    packages.Add(package);
    return package;
}

bool PAKSystem::PackageFileExists(int index, const char* native_path) {
    if (!native_path || !UsesPackages(index) || IsPackageFileName(native_path)) return false;
    const String package_path = GetPackagePath(index, native_path);
    if (package_path.IsEmpty()) return false;
    const String entry_name = GetEntryName(package_path.c_str(), native_path);
    RegistryLock lock(mutex);
    const PAKPackage* package = FindPackage(index, package_path);
    return package && !entry_name.IsEmpty() && package->FindEntry(entry_name.c_str());
}

bool PAKSystem::GetPackageFileInfo(int index, const char* native_path, dr_file_info_t* info) {
    if (!native_path || !info || !UsesPackages(index) || IsPackageFileName(native_path)) return false;
    const String package_path = GetPackagePath(index, native_path);
    if (package_path.IsEmpty()) return false;
    const String entry_name = GetEntryName(package_path.c_str(), native_path);
    RegistryLock lock(mutex);
    const PAKPackage* package = FindPackage(index, package_path);
    const PAKEntry* entry = package && !entry_name.IsEmpty() ? package->FindEntry(entry_name.c_str()) : nullptr;
    if (!entry) return false;
    info->size = static_cast<int64_t>(entry->data_size);
    info->modification_time = static_cast<int32_t>(entry->modification_time);
    return true;
}

File* PAKSystem::OpenEntry(int index, const char* native_path) {
    if (!native_path || !UsesPackages(index) || IsPackageFileName(native_path)) return nullptr;
    const String package_path = GetPackagePath(index, native_path);
    if (package_path.IsEmpty()) return nullptr;
    const String entry_name = GetEntryName(package_path.c_str(), native_path);
    if (entry_name.IsEmpty()) return nullptr;
    RegistryLock lock(mutex);
    const PAKPackage* package = FindPackage(index, package_path);
    const PAKEntry* entry = package ? package->FindEntry(entry_name.c_str()) : nullptr;
    if (!entry) return nullptr;
    File* handle = OpenFile(index, package->path.c_str(), DRI_FILE_KIND_READ);
    if (!handle) return nullptr;
    if (SeekFileTo(handle, entry->data_offset) != 0) {
        CloseFile(index, handle);
        return nullptr;
    }
    return new PAKFile(handle, index, entry->data_offset, entry->data_size);
}

void PAKSystem::FindPackageFiles(int index, const char* virtual_directory, const char* native_directory,
                                 const Array<String>& wildcards, bool recursive, Array<String>* results) {
    if (!virtual_directory || !native_directory || !results || !UsesPackages(index)) return;
    const String package_path = GetPackagePath(index, native_directory);
    if (package_path.IsEmpty()) return;
    const String directory = GetEntryName(package_path.c_str(), native_directory);

    // "res://data/stages/" gives "res://data/"; a relative directory gives nothing.
    String prefix;
    if (DRI_GetPathScheme(virtual_directory) != DRI_SCHEME_RELATIVE) {
        const char* rest = DRI_GetPathRest(virtual_directory);
        const char* slash = strchr(rest, '/');
        prefix = slash ? String(virtual_directory).Substring(0, static_cast<int>(slash + 1 - virtual_directory))
                       : String(virtual_directory);
    }

    RegistryLock lock(mutex);
    const PAKPackage* package = FindPackage(index, package_path);
    if (package) package->ListEntries(directory.c_str(), prefix.c_str(), wildcards, recursive, results);
}

bool PAKSystem::LoadPackage(int index, const char* native_path) {
    if (!native_path || !UsesPackages(index)) return false;
    const String package_path = GetPackagePath(index, native_path);
    RegistryLock lock(mutex);
    return FindPackage(index, package_path) != nullptr;
}

bool PAKSystem::UnloadPackage(const char* package_path) {
    if (!package_path) return false;
    RegistryLock lock(mutex);
    const int registered = FindRegistered(String(package_path));
    if (registered < 0) return false;
    PAKPackage* package = packages[registered];
    packages.RemoveAt(registered);
    delete package->file;
    delete package;
    return true;
}

void PAKSystem::ClosePackages() {
    RegistryLock lock(mutex);
    // Package files are plain files: destroying the object closes it.
    for (PAKPackage* package : packages) {
        delete package->file;
        delete package;
    }
    packages.Clear();
}

}  // namespace DRFileSystem

namespace {

// The native path inside a resource package's directory: B/<name>/.
String PackageDirectory(const char* name) {
    if (!name || !name[0]) return String();
    const String directory = String("res://") + name + "/";
    if (!DRI_CheckPath(directory.c_str(), true, false)) return String();
    return ConvertPathToNativePath(DRI_SCHEME_RES, directory.c_str());
}

DRFileSystem::PAKSystem* ResourceSystem() {
    return dynamic_cast<DRFileSystem::PAKSystem*>(DRI_FileSystems[DRI_SCHEME_RES]);
}

}  // namespace

bool DRI_MountPackage(const char* name) {
    DRFileSystem::PAKSystem* system = ResourceSystem();
    const String directory = PackageDirectory(name);
    if (!system || directory.IsEmpty()) return false;
    return system->LoadPackage(DRI_SCHEME_RES, directory.c_str());
}

bool DRI_UnmountPackage(const char* name) {
    DRFileSystem::PAKSystem* system = ResourceSystem();
    const String directory = PackageDirectory(name);
    if (!system || directory.IsEmpty()) return false;
    const String package_path = system->GetPackagePath(DRI_SCHEME_RES, directory.c_str());
    return !package_path.IsEmpty() && system->UnloadPackage(package_path.c_str());
}
