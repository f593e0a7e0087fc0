// The file of the simulated cloud ("user://simulated.cloud"): a 16-byte tag
// "SIMULATED_CLOUD", an entry count (int32, little-endian), then per entry the key text with
// its NUL, the length (int32, little-endian) and the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using dr_cloud_entries_t = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Reads the entries from file bytes; entries of length 0 are skipped and reading stops where
// the bytes end or an entry does not fit. False (nothing read) for a missing or foreign tag.
bool DRI_ReadSimulatedCloud(const uint8_t* data, size_t size, dr_cloud_entries_t* entries);
// The file bytes of the entries.
std::vector<uint8_t> DRI_WriteSimulatedCloud(const dr_cloud_entries_t& entries);
