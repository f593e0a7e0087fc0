#include "framework/flow/cobaltfern_framework.h"

CobaltfernFramework& CobaltfernFramework::Instance() {
    static CobaltfernFramework framework;
    return framework;
}

FrameworkServices& FrameworkServices::Instance() { return CobaltfernFramework::Instance(); }
