// Fuzz target for the XML stage form: any text given to StageDefinition::LoadFromXmlMemory must
// load or fail cleanly whatever its sizes, cells, objects, parents (forward, missing, circular),
// ids and attribute texts, and what was read must write itself and read back.
//
// Seeds: stages written by the XML writer (fuzz/stage_xml_seeds): a stage with every object kind,
// a small stage and an object set.
#include <cstdint>

#include "fuzz/stage_forms_fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    stage_forms_fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    Stage* stage = stage_forms_fuzz::TheStage();
    {
        StageDefinition definition(stage);
        definition.LoadFromXmlMemory(data, size, "fuzz/input.xml");
    }
    stage_forms_fuzz::WriteAndReadAgain(stage);
    return 0;
}
