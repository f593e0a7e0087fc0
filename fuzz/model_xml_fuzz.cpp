// Fuzz target for the model XML reader: any bytes, read as a model XML file, must be refused
// or give a model whose indices and weights lie inside its arrays.
//
// The engine's log stays quiet while it runs.
// Seeds are a hand-written triangle touching every array and the skinned strip of the model tool.
#include <cstdint>
#include <cstdlib>

#include "fuzz/model_fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    model_fuzz::Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    fuzz_support::CurrentInput() = {data, size};
    Model model;
    if (model.LoadXML("res://input.xml")) model_fuzz::CheckModel(&model);
    return 0;
}
