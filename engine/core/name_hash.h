// The engine's name hash, the one every registry compares names by before their text
// (databases, nodes, key values, packages, files in memory, screens, localisation keys):
// h = h * 37 + byte over the unsigned bytes, from 0, with 32-bit wrap-around.
#pragma once

#include <cstdint>

// One step, for loops that hash a name while they scan it.
inline uint32_t DRI_HashNameStep(uint32_t hash, unsigned char byte) { return hash * 37u + byte; }

// The hash of a whole name; null and empty give 0.
inline uint32_t DRI_HashName(const char* text) {
    uint32_t hash = 0;
    if (!text) return hash;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; c++) hash = DRI_HashNameStep(hash, *c);
    return hash;
}
