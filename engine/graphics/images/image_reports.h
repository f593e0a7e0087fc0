// The reports of the image loaders and writers: popups for failures, log lines for warnings,
// both silent while the services table has no such slot.
#pragma once

void DRI_ImagePopup(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void DRI_ImageLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
