// Fuzz target for the binary stage form: any bytes given to StageDefinition as a container must
// load or fail cleanly (a broken container, INFO, manifest, record or cell gives its message and
// an empty or partly read stage), every object made for a record that is not kept must go back to
// its pool, and what was read must write itself and read back.
//
// Seeds: containers written by the stage writer (fuzz/stage_container_seeds): a stage with every
// object kind, a small stage and an object set.
#include <cstdint>
#include <cstring>

#include "fuzz/stage_forms_fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    stage_forms_fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    dr_buffer_t* buffer = DR_CreateBuffer(static_cast<int32_t>(size));
    if (!buffer) return 0;
    if (size) memcpy(buffer->data, data, size);
    buffer->length = static_cast<int32_t>(size);
    Stage* stage = stage_forms_fuzz::TheStage();
    {
        StageDefinition definition(stage);
        definition.LoadFromContainerBuffer(buffer, "fuzz/input.stage");
    }
    // The same bytes as content pasted into the stage read.
    {
        BinaryContainer container;
        buffer->read_position = 0;
        if (container.LoadFromBuffer(buffer, 0)) {
            StageDefinition paste(stage);
            paste.renumber_puids = true;
            paste.ReadContainerContent(&container, 60.0f, 120.0f, 0.7f);
        }
    }
    DR_ReleaseBuffer(buffer);
    stage_forms_fuzz::WriteAndReadAgain(stage);
    return 0;
}
