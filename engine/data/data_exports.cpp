// The data layer's table of what it asks of the layers above.
#include "engine/data/data_exports.h"

#include "engine/core/log.h"

dr_data_exports_t DRI_DataExports = {};

void DRI_ReportEmptyDataExport(const char* slot_name, std::atomic<bool>* reported) {
    if (!reported->exchange(true)) DR_Log(1, "Data export '%s' is not available.", slot_name);
}
