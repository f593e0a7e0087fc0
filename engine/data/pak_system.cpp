// The native systems' package registry: a directory directly below a scheme's base can be
// shipped as one package file (B/data.pak for B/data/...) whose entries stand in for loose files.
#include "engine/data/pak_system.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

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

// The open package file as its entries share it: positional reads through the file, and
// one block of the file's bytes kept from the last small read, so that small entries read
// one after another cost one read of the file per block (as a buffered stream would).
// The block has its own lock, taken by no other code while held (a leaf in the lock order).
class PackageBlockFile : public File {
public:
    explicit PackageBlockFile(File* file)
        : File(file->scheme_index, false, file->size), file_(file), mutex_(DRI_CreateCoreMutex("PAK_BLOCK")),
          block_(static_cast<uint8_t*>(malloc(kBlockSize))), block_start_(0), block_length_(0) {
        flags = file->flags;
    }
    ~PackageBlockFile() override {
        free(block_);
        DR_Threading_DestroyMutex(mutex_);
        delete file_;
    }

    int Flush() override { return 0; }
    int GetNativeHandle(int64_t* offset) override { return file_->GetNativeHandle(offset); }
    // Positions belong to the entries; the shared file has none of its own.
    int64_t GetPosition() override { return 0; }
    size_t Read(void*, size_t) override { return 0; }
    int Seek(int32_t, int) override { return -1; }
    size_t Write(const void*, size_t) override { return 0; }

    size_t ReadAt(void* destination, size_t byte_count, int64_t position) override {
        if (!destination || position < 0) return 0;
        if (byte_count >= kSmallRead || !block_ || !mutex_) return file_->ReadAt(destination, byte_count, position);
        RegistryLock lock(mutex_);
        if (position < block_start_ || position + static_cast<int64_t>(byte_count) > block_start_ +
                                                                                   static_cast<int64_t>(block_length_)) {
            const size_t got = file_->ReadAt(block_, kBlockSize, position);
            if (got == SIZE_MAX) return got;
            block_start_ = position;
            block_length_ = got;
        }
        const int64_t available = block_start_ + static_cast<int64_t>(block_length_) - position;
        const size_t copied = available <= 0 ? 0
                              : static_cast<uint64_t>(available) < byte_count ? static_cast<size_t>(available)
                                                                             : byte_count;
        if (copied > 0) memcpy(destination, block_ + (position - block_start_), copied);
        return copied;
    }

private:
    // Reads shorter than this go through the block; longer ones straight to the file.
    static const size_t kSmallRead = 2048;
    static const size_t kBlockSize = 8192;

    File* file_;
    dr_mutex_t* mutex_;  // guards the block
    uint8_t* block_;
    int64_t block_start_;
    size_t block_length_;
};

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
    // Package files are plain files: destroying the object closes it. A file that reads by
    // position is shared with the entries through a block of recently read bytes.
    char probe = 0;
    package->reads_by_position = file->ReadAt(&probe, 0, 0) != SIZE_MAX;
    package->shared_file = package->reads_by_position ? std::shared_ptr<File>(new PackageBlockFile(file))
                                                      : std::shared_ptr<File>(file);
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
    // Entries read by position through the package's open file: no new handle, no seek.
    if (package->reads_by_position) {
        return new PAKFile(package->shared_file, index, entry->data_offset, entry->data_size);
    }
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
    // The file closes once the entries still reading through it are closed too.
    delete package;
    return true;
}

void PAKSystem::ClosePackages() {
    RegistryLock lock(mutex);
    // Each package file closes now, or once the entries still reading through it are closed.
    for (PAKPackage* package : packages) delete package;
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
