#include "framework/flow/cobaltfern_framework.h"

#include "framework/flow/framework_stage_parts.h"
#include "framework/stage/stage_parts.h"

namespace {

// Every stage takes its parts from the framework's maker. It is installed beside the framework
// object, which every stage reaches, so each program and test that makes stages has it.
[[maybe_unused]] const bool kStagePartsInstalled = (SetStageParts(&GetFrameworkStageParts()), true);

}  // namespace

CobaltfernFramework& CobaltfernFramework::Instance() {
    static CobaltfernFramework framework;
    return framework;
}

FrameworkServices& FrameworkServices::Instance() { return CobaltfernFramework::Instance(); }
