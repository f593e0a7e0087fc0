// The native systems' package registry: a directory directly below a scheme's base can be
// shipped as one package file (B/data.pak for B/data/...) whose entries stand in for loose files.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/file_system_backends.h"
#include "engine/data/pak_package.h"

struct dr_file_info_t;
struct dr_mutex_t;

namespace DRFileSystem {

// The native systems' common base. A package is read on the first request that needs it
// and stays registered, its file open, until the system is destroyed; a package that
// cannot be read is not remembered, so the next request tries its file again.
// The operations below each hold the registry lock for their whole run; it is taken after
// the search-path mutex.
class PAKSystem : public System {
public:
    PAKSystem();
    // Closes every registered package.
    ~PAKSystem() override;

    // Whether a scheme consults packages: every one except logs, save and user.
    static bool UsesPackages(int index);

    // The package file of a native path: the path up to the first '/' after the first name
    // below the scheme's base directory, plus ".pak" (B/data/a/b.xml gives B/data.pak). Empty
    // when the path has no such '/' (a name directly below the base, or the base itself).
    virtual String GetPackagePath(int index, const char* native_path);
    // The folded entry name of a native path inside a package: what follows the package's
    // directory and its '/' (B/data/Stages/A.xml gives stages/a.xml); empty when none.
    static String GetEntryName(const char* package_path, const char* native_path);

    // The lookups of the native system's operations. A native path ending in ".pak" or
    // ".obb" is never looked up inside a package.
    // True when a package holds the path's entry.
    bool PackageFileExists(int index, const char* native_path);
    // For an entry: the record's size and modification time are set (nothing else) and true.
    bool GetPackageFileInfo(int index, const char* native_path, dr_file_info_t* info);
    // A PAKFile reading the path's entry: by position through the package's open file when
    // that file can (several threads may then read entries at once), otherwise through a new
    // handle on the package file. Null when there is no entry or no handle can be opened.
    File* OpenEntry(int index, const char* native_path);
    // Lists the package entries below a native directory (given without trailing '/').
    // The results are the virtual directory cut after its first name below the scheme
    // (nothing for a relative one) followed by each entry's name as written.
    void FindPackageFiles(int index, const char* virtual_directory, const char* native_directory,
                          const Array<String>& wildcards, bool recursive, Array<String>* results);

    // Reads and registers the package that holds the native path now, unless it is
    // registered already. True when it is registered afterwards.
    bool LoadPackage(int index, const char* native_path);
    // Forgets the registered package of that package file and closes its file once no
    // entry opened from it reads through it; open entries keep reading. True when one was
    // registered.
    bool UnloadPackage(const char* package_path);
    // Closes every registered package file and empties the registry.
    void ClosePackages();

    dr_mutex_t* mutex;            // this system's own lock on the registry
    Array<PAKPackage*> packages;  // the registry, by package path

private:
    // The registered package of a package path, or the one read now; null when there is
    // none or it cannot be read. Called with the lock held.
    PAKPackage* FindPackage(int index, const String& package_path);
    // The registry index of a package path, -1 when it is not registered.
    int FindRegistered(const String& package_path) const;
};

}  // namespace DRFileSystem

// Reads the package file of a resource package now ("data-hd" reads the file data-hd.pak
// below the resource base), so that its entries answer lookups below "res://data-hd/"
// from here on. Packages are also read by the first lookup that needs them, so this only
// moves that work forward. True when the package is registered; false when no package file
// is there or it cannot be read (the loose files below "res://data-hd/" are used).
bool DRI_MountPackage(const char* name);
// Forgets the registered package of a resource package and closes its file; the next
// lookup below "res://<name>/" reads the package file afresh. Entries open now keep
// reading. True when a package was registered.
bool DRI_UnmountPackage(const char* name);
