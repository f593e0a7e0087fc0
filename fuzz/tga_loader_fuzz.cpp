// Fuzz target for the TGA decoder: any bytes given as a TGA file must be refused or decoded
// the same from memory and from a file, never reaching outside the rows it was given.
//
// The engine's log stays quiet while it runs.
// Seeds are small files written by the image loader tests (IMAGE_SEED_DIR=fuzz).
#include "fuzz/image_loader_fuzz_support.h"

// Runs once before the first input: the engine's own log and popups stay quiet.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DRI_Engine.logging_verbose_level = 100;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return image_fuzz::DecodeBothWays("tga", "res://fuzz.tga", data, size);
}
