#include "framework/flow/cobaltfern_framework.h"

#include "framework/flow/framework_hosts.h"
#include "framework/screens/screen.h"
#include "framework/services/program_info.h"

namespace {

// Every program holding the framework object answers the lower areas' interfaces from the start.
[[maybe_unused]] const bool kFrameworkHostsRegistered = (RegisterFrameworkHosts(), true);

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
