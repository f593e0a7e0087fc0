// The manifest lists and the loading of a search path's manifest.
#include "engine/data/manifest.h"

#include <cstring>
#include <mutex>

#include "engine/core/threading.h"
#include "engine/core/dr_api.h"

Array<DMDatabase*> DRI_Manifests;
Array<DMArray*> DRI_ManifestArrays;

namespace {

// The lists' lock "MANIFESTS"; a process-wide lock stands in before the threading service
// exists. Lock order: DATAMAN is never taken while this one is held.
std::recursive_mutex fallback_lock;

class ManifestLock : public NamedMutexLock {
public:
    ManifestLock() : NamedMutexLock("MANIFESTS", &fallback_lock) {}
};


// Under the lock.
bool IsListed(const char* manifest_path) {
    const uint32_t hash = DMHashName(manifest_path);
    for (DMDatabase* manifest : DRI_Manifests) {
        if (manifest->name_hash == hash && strcmp(manifest->GetFileName(), manifest_path) == 0) return true;
    }
    return false;
}

template <typename T>
void InsertFirst(Array<T>* list, T item) {
    list->Add(item);
    for (int i = list->Count() - 1; i > 0; i--) (*list)[i] = (*list)[i - 1];
    (*list)[0] = item;
}

}  // namespace

String DRI_GetManifestPath(const char* search_path) {
    if (!search_path) return String();
    const char* scheme_end = strstr(search_path, "://");
    if (!scheme_end) return String();
    const char* rest = scheme_end + 3;
    int rest_length = static_cast<int>(strlen(rest));
    if (rest_length > 0 && rest[rest_length - 1] == '/') rest_length--;
    if (rest_length == 0) return String();

    String scheme = String(search_path).Substring(0, static_cast<int>(rest - search_path));
    String name = String(rest).Substring(0, rest_length);
    name.Replace("/", "-");
    return String::Format("%smanifest-%s.xml", scheme.c_str(), name.c_str());
}

void DRI_AddManifest(const char* manifest_path) {
    if (!manifest_path || !manifest_path[0]) return;
    {
        ManifestLock lock;
        std::lock_guard<ManifestLock> guard(lock);
        if (IsListed(manifest_path)) return;
    }
    if (!dr->fs->DR_FileSystem_FileExists(manifest_path)) return;  // most search paths have none

    DMDatabase* manifest = DataManager::GetEngineInstance().GetDatabase(manifest_path);
    DMArray* files = manifest ? manifest->GetArrayAt(0) : nullptr;
    if (!files) return;
    {
        ManifestLock lock;
        std::lock_guard<ManifestLock> guard(lock);
        if (IsListed(manifest_path)) return;  // another thread added it meanwhile
        InsertFirst(&DRI_Manifests, manifest);
        InsertFirst(&DRI_ManifestArrays, files);
    }
    dr->DR_Log(0, "Added manifest '%s'.", manifest_path);
}

void DRI_AddSearchPathManifest(const char* search_path) {
    String manifest_path = DRI_GetManifestPath(search_path);
    if (!manifest_path.IsEmpty()) DRI_AddManifest(manifest_path.c_str());
}

DMNode* DRI_FindManifestNode(const char* relative_path) {
    if (!relative_path) return nullptr;
    ManifestLock lock;
    std::lock_guard<ManifestLock> guard(lock);
    for (DMArray* files : DRI_ManifestArrays) {
        DMNode* node = files->FindNode(relative_path);
        if (node) return node;
    }
    return nullptr;
}
