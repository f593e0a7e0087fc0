// The slot stand-in's report.
#include "engine/core/missing_service.h"

#include "engine/core/log.h"

void DRI_ReportMissingService(const char* slot_name, std::atomic<bool>* reported) {
    if (!reported->exchange(true)) DR_Log(1, "Engine service '%s' is not available.", slot_name);
}
