// Fuzz target for the user-content folder's list of items this player published: any bytes
// give at most the item limit of ids, each a valid item id (so none can name a path outside
// the folder), and reading the ids back from their own saved form gives the same list.
//
// The whole input is the list file. Seeds: small lists in fuzz/published_list_seeds.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/linux/local_ugc_linux.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::set<std::string> ids = LocalUGCLinux::ParsePublishedList(reinterpret_cast<const char*>(data), size);
    if (ids.size() > static_cast<size_t>(LocalUGCLinux::kMaxItems)) abort();
    std::string saved;
    for (const std::string& id : ids) {
        if (!LocalUGCLinux::IsValidId(id.c_str())) abort();
        saved += id + "\n";
    }
    if (LocalUGCLinux::ParsePublishedList(saved.data(), saved.size()) != ids) abort();
    return 0;
}
