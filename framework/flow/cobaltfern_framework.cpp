#include "framework/flow/cobaltfern_framework.h"

#include "framework/flow/framework_hosts.h"
#include "framework/flow/framework_stage_parts.h"
#include "framework/screens/screen.h"
#include "framework/services/program_info.h"
#include "framework/stage/stage_parts.h"

namespace {

// Every program holding the framework object answers the lower areas' interfaces from the start.
[[maybe_unused]] const bool kFrameworkHostsRegistered = (RegisterFrameworkHosts(), true);
// Every stage takes its parts from the framework's maker. It is installed beside the framework
// object, which every stage reaches, so each program and test that makes stages has it.
[[maybe_unused]] const bool kStagePartsInstalled = (SetStageParts(&GetFrameworkStageParts()), true);

}  // namespace

CobaltfernFramework& CobaltfernFramework::Instance() {
    static CobaltfernFramework framework;
    return framework;
}

FrameworkServices& FrameworkServices::Instance() { return CobaltfernFramework::Instance(); }

void CobaltfernFramework::DisableScreenOutsideDevelopment(Screen* screen) {
    if (!screen) return;
    if (!ProgramInfo::ProductFeatureExists("COBALTFERN_DEVELOPMENT_ENVIRONMENT")) screen->disabled = true;
}
