#pragma once
// Small helpers the stage's own source files share: the active delegate, engine settings,
// whether an object is alive and whether the caller is on the main thread.

#include "engine/core/dr_api.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/stage_object.h"

namespace stage_internal {

inline CobaltfernDelegate* ActiveDelegate() { return FrameworkServices::Instance().GetActiveDelegate(); }

inline bool Setting(EngineSetting setting) { return FrameworkServices::Instance().GetSettingBoolean(setting); }

// An object is alive while its serial is not 0.
inline bool Exists(const StageObject* object) { return object && object->serial != 0; }

// True on the main thread, and when no threading service is installed (tests).
inline bool OnMainThread() {
    return !dr || !dr->threading || !dr->threading->DR_Threading_IsMainThread ||
           dr->threading->DR_Threading_IsMainThread();
}

}  // namespace stage_internal
