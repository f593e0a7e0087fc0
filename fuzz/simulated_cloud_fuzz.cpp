// Fuzz target for the simulated cloud file reader: any bytes must be refused or read into
// entries that lie inside the input, none of them empty; written out again and read back,
// the entries must come back unchanged.
//
// Seeds: small cloud files in fuzz/simulated_cloud_seeds.
#include <cstdint>
#include <cstdlib>

#include "engine/audio_input_services/platform_services/simulated_cloud_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dr_cloud_entries_t entries;
    if (!DRI_ReadSimulatedCloud(data, size, &entries)) {
        if (!entries.empty()) abort();
        return 0;
    }
    size_t bytes = 0;
    for (const auto& entry : entries) {
        if (entry.second.empty()) abort();
        bytes += entry.first.size() + 1 + 4 + entry.second.size();
    }
    if (bytes > size) abort();
    const std::vector<uint8_t> written = DRI_WriteSimulatedCloud(entries);
    dr_cloud_entries_t again;
    if (!DRI_ReadSimulatedCloud(written.data(), written.size(), &again) || again != entries) abort();
    return 0;
}
