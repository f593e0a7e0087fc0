#include "engine/graphics/images/image_reports.h"

#include <cstdarg>
#include <cstdio>

#include "engine/core/dr_api.h"

namespace {

// Longer texts are cut; the reasons and names reported here are short.
enum { kReportSize = 1024 };

}  // namespace

void DRI_ImagePopup(int level, const char* format, ...) {
    if (!dr || !dr->DR_Popup) return;
    char text[kReportSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    dr->DR_Popup(level, "%s", text);
}

void DRI_ImageLog(int level, const char* format, ...) {
    if (!dr || !dr->DR_Log) return;
    char text[kReportSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    dr->DR_Log(level, "%s", text);
}
